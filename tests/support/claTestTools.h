#pragma once

// Tests that need an outside program (Chromium, the Nu Html Checker) fail when it is missing: CI
// must not pass on tests that did not run. A developer without the programs sets
// SOLVANTO_ALLOW_MISSING_TOOLS to have those tests skipped instead.
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

inline bool claMissingToolsAllowed() { return !qEnvironmentVariableIsEmpty("SOLVANTO_ALLOW_MISSING_TOOLS"); }

// Ends the test at once when `present` is false: skipped where missing tools are allowed, failed
// everywhere else. `why` names what is missing.
#define SOLVANTO_REQUIRE_TOOL(present, why)                                                          \
  do {                                                                                               \
    if (!(present)) {                                                                                \
      if (claMissingToolsAllowed()) GTEST_SKIP() << (why).toStdString();                             \
      FAIL() << (why).toStdString() << " (run scripts/install.sh, or set SOLVANTO_ALLOW_MISSING_TOOLS" \
             << " to skip this test)";                                                               \
    }                                                                                                \
  } while (false)
