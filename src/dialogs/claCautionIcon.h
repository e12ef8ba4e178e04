#pragma once

#include <QWidget>

// The caution icon beside a field whose value needs a word of warning: the caution picture drawn at
// half its pixel size (it is drawn for double resolution) while enabled, its message as the
// tooltip, and on a click a box with the message and its explanation. Disabled, it draws nothing
// and has no tooltip. The owner shows and hides it; the icon knows nothing of the field.
class claCautionIcon : public QWidget {
  Q_OBJECT
 public:
  // Opens the explanation box, modal for the application.
  void Explain();

 protected:
  explicit claCautionIcon(QWidget* parent);
  // The warning, the box's title (empty: none) and the explanation, read at each use, so they
  // follow the current language and the project's settings.
  virtual QString Message() const = 0;
  virtual QString Title() const { return {}; }
  virtual QString Explanation() const = 0;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateToolTip();
};
