#include "claPropertyEditButtonContentPageItem.h"

#include "Multilingual.h"
#include "claPageArea.h"

claPropertyEditButtonContentPageItem::claPropertyEditButtonContentPageItem(claPageArea* area)
    : claPropertyEditButton(nullptr, Multilingual::GetString(QStringLiteral("ContexualMenuEditContent")),
                            Multilingual::GetString(QStringLiteral("ButtonEdit")), nullptr, QString()),
      mArea(area) {}

bool claPropertyEditButtonContentPageItem::Action() {
  // No click position, as undo and redo start the editing: the item starts at its text's start.
  // The area reports the new selection, which rebuilds the panel.
  if (mArea) mArea->StartEdit(-32000, -32000);
  return false;
}
