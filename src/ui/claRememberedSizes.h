#pragma once

#include <QSize>

// The two window sizes the program remembers across runs: one shared by every resizable modal
// dialog, one shared by the Window-menu windows that do not opt out (the document windows).
// A size whose width or height is below 1 counts as none.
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

  // The instance the window bases use. Not owned; nullptr goes back to the built-in one.
  static claRememberedSizes& Current();
  static void SetCurrent(claRememberedSizes* sizes);

 private:
  QSize mDialog{0, 0};
  QSize mWindow{980, 620};
};
