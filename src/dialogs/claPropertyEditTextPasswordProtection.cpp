/*
 * Passes a password change to the menu title row's StampProject, which ignores a null project.
 */
#include "claPropertyEditTextPasswordProtection.h"

#include "claPropertyEditTextMenuTitle.h"

void claPropertyEditTextPasswordProtection::ValueChanged() { claPropertyEditTextMenuTitle::StampProject(Base()); }
