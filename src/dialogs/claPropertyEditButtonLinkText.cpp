/*
 * Carries a link edit or toggle over to the selected text by restyling its "Link" group, once the
 * base class has done its part.
 */
#include "claPropertyEditButtonLinkText.h"

#include "claSelectionRows.h"

// The key is fixed to "Link" and no project is passed, so the refresh after a toggle goes through
// the link object.
claPropertyEditButtonLinkText::claPropertyEditButtonLinkText(claDynamicVariables* record, const QString& caption,
                                                             claLink* link, claItemText* itemText,
                                                             const QString& checkBoxKey)
    : claPropertyEditButtonLink(record, caption, QStringLiteral("Link"), link, QString(), nullptr, checkBoxKey),
      mItemText(itemText) {}

// The "Link" group carries both "HasLink" and "Link".
void claPropertyEditButtonLinkText::LinkAction() { claSelectionRows::Restyle(mItemText, {QStringLiteral("Link")}); }
void claPropertyEditButtonLinkText::LinkCheckBoxAction() {
  claSelectionRows::Restyle(mItemText, {QStringLiteral("Link")});
}
