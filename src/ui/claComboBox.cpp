/*
 * Passes QComboBox's index changes on as Change, recording the row before its handlers run.
 */
#include "claComboBox.h"

claComboBox::claComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Event_Change(); });
}

void claComboBox::Event_Change() {
  if (currentIndex() == OldIndex) return;
  OldIndex = currentIndex();
  Q_EMIT Change();
}
