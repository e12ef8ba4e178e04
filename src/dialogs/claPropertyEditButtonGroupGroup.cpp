#include "claPropertyEditButtonGroupGroup.h"

#include "Multilingual.h"
#include "claPageArea.h"

claPropertyEditButtonGroupGroup::claPropertyEditButtonGroupGroup(claPageArea* area)
    : claPropertyEditButton(nullptr, Multilingual::GetString(QStringLiteral("GroupPropertyGroup")),
                            Multilingual::GetString(QStringLiteral("GroupPropertyGroupGroup")), nullptr, QString()),
      mArea(area) {}

bool claPropertyEditButtonGroupGroup::Action() {
  // The command reports the new selection (the panel rebuilds), marks the document changed and
  // updates the undo menu itself.
  if (mArea) mArea->CallMenuFormatGroup();
  return false;
}
