#pragma once

#include "claColor.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

// The colour swatch of a colour field pair: shows ColorValue and opens the colour picker when
// clicked. Its linked text field (Field) shows the colour's code and recolours it as the user types.
class claColorField : public QWidget {
  Q_OBJECT
 public:
  explicit claColorField(QWidget* parent = nullptr);
  ~claColorField() override;

  QPointer<QLineEdit> Field;  // the linked text field, set by the owner
  claColor ColorValue{0, 0, 0};

  void EnsureOpen();

  // Shows `colour`; with updateField the linked field's text becomes its code first. Raises nothing.
  virtual void SetColor(claColor colour, bool updateField);

 Q_SIGNALS:
  void Open();
  void Action();

 protected:
  virtual void Event_Open();
  virtual void Event_MouseUp(int x, int y);
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_Paint(QPainter& g);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool mOpen = false;
  bool mTracking = false;
};
