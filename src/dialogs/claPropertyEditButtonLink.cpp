/*
 * Edits a stored link through the owner's link object and writes it back under its key. Subclasses
 * join in through two hooks, one after a write and one after a check box toggle.
 */
#include "claPropertyEditButtonLink.h"

#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claLink.h"
#include "claProject.h"

claPropertyEditButtonLink::claPropertyEditButtonLink(claDynamicVariables* record, const QString& caption,
                                                     const QString& linkKey, claLink* link,
                                                     const QString& buttonCaption, claProject* project,
                                                     const QString& checkBoxKey)
    : claPropertyEditButton(record, caption, buttonCaption, project, checkBoxKey),
      mLink(link),
      mLinkProperty(linkKey) {}

bool claPropertyEditButtonLink::Action() {
  if (!mLink || !Dyn()) return false;
  const QString stored = ReadValue(mLinkProperty, claValue(QByteArray())).ToString();
  // The dialog works on the link object, so it must first hold the record's value.
  mLink->Link = stored;
  // An unchanged link is treated like a cancelled dialog: no undo step, no write, no LinkAction.
  if (!mLink->Edit() || mLink->Link == stored) return false;
  OpenUndoStep();
  Dyn()->SetValue(mLinkProperty, mLink->Link);
  LinkAction();
  return true;
}

bool claPropertyEditButtonLink::CheckboxAction(bool) {
  if (mLink && mLink->Base && mLink->Base->Editor) mLink->Base->Editor->UpdateSelection(true);
  LinkCheckBoxAction();
  return false;
}
