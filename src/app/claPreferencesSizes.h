#pragma once

#include "claRememberedSizes.h"

class claPreferences;

// The remembered window sizes kept in the settings record ("ResizableDialogWidth/Height",
// "WindowMenuWindowWidth/Height",
// "ProjectWidth", "ToolsHeight", "PropertiesWidth"), so they reach the settings file.
class claPreferencesSizes : public claRememberedSizes {
 public:
  explicit claPreferencesSizes(claPreferences& preferences) : mPreferences(preferences) {}

  QSize ResizableDialogSize() const override;
  void SetResizableDialogSize(const QSize& size) override;
  QSize WindowMenuWindowSize() const override;
  void SetWindowMenuWindowSize(const QSize& size) override;
  qint64 ProjectWidth() const override;
  void SetProjectWidth(qint64 width) override;
  qint64 ToolsHeight() const override;
  void SetToolsHeight(qint64 height) override;
  qint64 PropertiesWidth() const override;
  void SetPropertiesWidth(qint64 width) override;

 private:
  claPreferences& mPreferences;
};
