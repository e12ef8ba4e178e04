/*
 * Checks the adapter that hands window sizes from the settings record to the dialogs: sizes read
 * through it come from the record's fields, and a closed dialog's size is written back to them.
 */
#include "claDialogWindow.h"
#include "claPreferences.h"
#include "claPreferencesSizes.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class PreferencesSizes : public ::testing::Test {
 protected:
  void SetUp() override {
    mOldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", mDir.path().toUtf8());
    prefs = std::make_unique<claPreferences>(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
    sizes = std::make_unique<claPreferencesSizes>(*prefs);
  }
  void TearDown() override {
    // The current sizes are a global pointer. The fixture's members are destroyed only after
    // TearDown, so the pointer must be taken back here, before its object goes.
    claRememberedSizes::SetCurrent(nullptr);
    qputenv("XDG_CONFIG_HOME", mOldConfig);
  }
  QTemporaryDir mDir;
  QByteArray mOldConfig;
  std::unique_ptr<claPreferences> prefs;
  std::unique_ptr<claPreferencesSizes> sizes;
};

TEST_F(PreferencesSizes, WindowBasesReadAndWriteTheRecordsFields) {
  EXPECT_EQ(sizes->WindowMenuWindowSize(), QSize(980, 620));
  EXPECT_EQ(sizes->ResizableDialogSize(), QSize(0, 0));

  claRememberedSizes::SetCurrent(sizes.get());
  claDialogWindow dialog;
  dialog.SetResizeable(true);
  dialog.resize(321, 234);
  dialog.show();
  dialog.close();
  EXPECT_EQ(prefs->ResizableDialogWidth, 321);
  EXPECT_EQ(prefs->ResizableDialogHeight, 234);
}

TEST_F(PreferencesSizes, ValuesOutsideAWidgetsRangeAreClamped) {
  prefs->WindowMenuWindowWidth = -5;
  // The value is 2 to the power of 40, beyond a 32-bit int. It must be clamped while still 64 bits
  // wide: cut to its low 32 bits first, it would be 0 and not the maximum.
  prefs->WindowMenuWindowHeight = qint64(1) << 40;
  EXPECT_EQ(sizes->WindowMenuWindowSize(), QSize(0, QWIDGETSIZE_MAX));
}

}  // namespace
