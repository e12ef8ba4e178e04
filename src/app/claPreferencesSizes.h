#pragma once

#include "claRememberedSizes.h"

class claPreferences;

// The remembered window sizes kept in the settings record ("ResizableDialogWidth/Height",
// "WindowMenuWindowWidth/Height"), so they reach the settings file.
class claPreferencesSizes : public claRememberedSizes {
 public:
  explicit claPreferencesSizes(claPreferences& preferences) : mPreferences(preferences) {}

  QSize ResizableDialogSize() const override;
  void SetResizableDialogSize(const QSize& size) override;
  QSize WindowMenuWindowSize() const override;
  void SetWindowMenuWindowSize(const QSize& size) override;

 private:
  claPreferences& mPreferences;
};
