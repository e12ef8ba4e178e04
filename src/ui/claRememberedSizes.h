#pragma once

#include <QSize>

// The window sizes the program remembers across runs: one shared by every resizable modal dialog,
// one shared by the Window-menu windows that do not opt out (the document windows), and the three
// side panels of the document windows. A window size whose width or height is below 1 counts as none.
//
// The program installs one that keeps the sizes in the settings record (SetCurrent); without one,
// as in tests, the sizes live in a built-in instance that starts at the settings' defaults.
class claRememberedSizes {
 public:
  virtual ~claRememberedSizes();

  virtual QSize ResizableDialogSize() const { return mDialog; }
  virtual void SetResizableDialogSize(const QSize& size) { mDialog = size; }
  virtual QSize WindowMenuWindowSize() const { return mWindow; }
  virtual void SetWindowMenuWindowSize(const QSize& size) { mWindow = size; }
  // The document windows' project column width, palette height and property column width.
  virtual qint64 ProjectWidth() const { return mProjectWidth; }
  virtual void SetProjectWidth(qint64 width) { mProjectWidth = width; }
  virtual qint64 ToolsHeight() const { return mToolsHeight; }
  virtual void SetToolsHeight(qint64 height) { mToolsHeight = height; }
  virtual qint64 PropertiesWidth() const { return mPropertiesWidth; }
  virtual void SetPropertiesWidth(qint64 width) { mPropertiesWidth = width; }

  // The instance the window bases use. Not owned; nullptr goes back to the built-in one.
  static claRememberedSizes& Current();
  static void SetCurrent(claRememberedSizes* sizes);

 private:
  QSize mDialog{0, 0};
  QSize mWindow{980, 620};
  qint64 mProjectWidth = 170;
  qint64 mToolsHeight = 180;
  qint64 mPropertiesWidth = 210;
};
