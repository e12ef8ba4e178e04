/*
 * Gives rows their neutral defaults and their way to the panel, which is looked up through the
 * section at each call, so a row without either reports to nobody.
 */
#include "claPropertyElement.h"

#include "claPropertiesEdit.h"
#include "claPropertyEditSection.h"

// The number is not read; only the pointer's lifetime counts, as the tokens expire when the row is
// destroyed.
claPropertyElement::claPropertyElement() : mLife(std::make_shared<int>(0)) {}

claPropertyElement::~claPropertyElement() = default;

claPropertiesEdit* claPropertyElement::Panel() const { return mParent ? mParent->Parent() : nullptr; }

void claPropertyElement::ElementEdited() {
  if (claPropertiesEdit* panel = Panel()) panel->ChangeValues();
}

int claPropertyElement::Event_Update(QPainter&, int, int, int) { return 0; }
bool claPropertyElement::Event_ChangeValue(const QString&) { return false; }
void claPropertyElement::Event_AddEnableItem(claPropertyEdit*) {}
int claPropertyElement::Event_GetHeight() { return 0; }
bool claPropertyElement::Event_SetFocus() { return false; }
bool claPropertyElement::Event_MouseDown(int, int) { return false; }
void claPropertyElement::Event_MouseDrag(int, int) {}
void claPropertyElement::Event_MouseUp(int, int) {}
