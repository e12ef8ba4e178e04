#pragma once

#include <QComboBox>

// A combo box that tells its owner of a new choice only when the chosen row really changed:
// Change is raised when the current index differs from the one last reported (OldIndex), also
// for a change to no row (-1). OldIndex is not reset when the list is refilled, so choosing the
// row of the same number again after a refill is not reported. Typing reaches the owner through
// QComboBox's own text signals unchanged.
class claComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit claComboBox(QWidget* parent = nullptr);

  qint64 OldIndex = -1;  // the index last reported

 Q_SIGNALS:
  void Change();

 private:
  void Event_Change();
};
