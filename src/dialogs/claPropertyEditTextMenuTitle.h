#pragma once

#include "claPropertyEditText.h"

// The text of a page's navigation menu entry ("MenuTitle"), switched by "HasMenuTitle". Menus
// are part of every page, so a change also stamps the project's modification date.
class claPropertyEditTextMenuTitle : public claPropertyEditText {
 public:
  claPropertyEditTextMenuTitle(claDynamicVariables* record, claProject* project);

  // The project's "ModificationDate" becomes now; a plain assignment that undo does not take back.
  static void StampProject(claProject* project);

 protected:
  void ValueChanged() override;
  bool CheckboxAction(bool value) override;
};
