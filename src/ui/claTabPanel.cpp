#include "claTabPanel.h"

claTabPanel::claTabPanel(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    const int before = mShown;
    mShown = index;
    // The first tab appearing, or the last going, is the panel being built or emptied, not a
    // change of the shown tab.
    if (before < 0 || index < 0) return;
    Event_Change();
  });
}

void claTabPanel::Event_Change() {
  if (isEnabled()) {
    OldValue = Value();
    Q_EMIT Change();
    return;
  }
  // Setting the index back reports a change once more; that run finds OldValue shown already.
  if (Value() != OldValue && OldValue >= 0 && OldValue < count()) setCurrentIndex(OldValue);
}
