/*
 * Keeps the installed instance in a plain pointer, which that instance's destructor clears so that
 * Current falls back to the built-in one.
 */
#include "claRememberedSizes.h"

namespace {
claRememberedSizes* gCurrent = nullptr;
}

claRememberedSizes::~claRememberedSizes() {
  if (gCurrent == this) gCurrent = nullptr;
}

claRememberedSizes& claRememberedSizes::Current() {
  static claRememberedSizes builtIn;
  return gCurrent ? *gCurrent : builtIn;
}

void claRememberedSizes::SetCurrent(claRememberedSizes* sizes) { gCurrent = sizes; }
