#include "claTextFieldSelectAll.h"

#include <QAction>

claTextFieldSelectAll::claTextFieldSelectAll(QWidget* parent) : QLineEdit(parent) {}

void claTextFieldSelectAll::Event_EnableMenuItems(QAction* editSelectAll, QAction* editDeselectAll) {
  const qsizetype n = text().size();
  const qsizetype s = hasSelectedText() ? selectedText().size() : 0;
  if (editSelectAll) editSelectAll->setEnabled(n >= 1 && s < n);
  if (editDeselectAll) editDeselectAll->setEnabled(s >= 1);
}

bool claTextFieldSelectAll::_EditSelectAll_Action() {
  selectAll();
  return true;
}

bool claTextFieldSelectAll::_EditDeselectAll_Action() {
  const int start = selectionStart();
  if (start >= 0) setCursorPosition(start);
  else deselect();
  return true;
}
