/*
 * Stamps the project through the menu title row's static helper, whatever the new value.
 */
#include "claPropertyEditCheckboxPagePasswordProtection.h"

#include "claPropertyEditTextMenuTitle.h"

bool claPropertyEditCheckboxPagePasswordProtection::CheckboxAction(bool) {
  claPropertyEditTextMenuTitle::StampProject(Base());
  return false;
}
