#pragma once

#include "claMenuCommandTarget.h"

#include <QMainWindow>
#include <functional>

class QMenu;
class QShortcut;
class claWindowMenuItem;

// The base of the non-modal windows that the Window menu lists (document, preferences, find,
// log, help, news windows). A window gets its Window-menu entry while it is open, closes the
// start window when it opens, takes and keeps the remembered window size unless it opts out,
// is centred on the main screen, and has the File > Close handler.
//
// Windows are created with new and delete themselves when closed (WA_DeleteOnClose).
class claWindowMenuWindow : public QMainWindow, public claMenuCommandTarget {
  Q_OBJECT
 public:
  explicit claWindowMenuWindow(QWidget* parent = nullptr);
  ~claWindowMenuWindow() override;

  // The handler of File > Close: closes the window; answers true (command handled).
  virtual bool FileClose();
  // Connects a File > Close item that no menu bar routes (a window's own shortcut item) to this
  // window's handler while the window exists.
  void BindFileClose(QAction* fileCloseItem);
  // Gives a window outside the main window's menu bar a File > Close item of its own (its
  // shortcut), bound to this window's handler.
  void AddFileCloseItem();

  // The window's level of the menu bar's routing: File > Close.
  bool HasMenuHandler(const QString& name) const override;
  bool RunMenuHandler(const QString& name) override;

  // This window's entry, from its opening to its closing; nullptr otherwise.
  claWindowMenuItem* MenuItem() const { return h; }

  // Makes `menu` a Window menu: each time it opens, the entries of the open windows are put after
  // its fixed entries, in the order the windows opened. The menu may be any window's.
  static void AttachWindowMenu(QMenu* menu);
  // The open windows of this kind, in the order they opened.
  static QList<claWindowMenuWindow*> OpenWindows();
  // The frontmost ordinary window (a non-modal document-like window or modeless dialog; modal
  // dialogs, tool windows and pop-ups are passed over), or nullptr.
  static QWidget* FrontmostWindow();
  // Every visible top-level window, front to back as far as the activations tell (the windows
  // never activated follow in Qt's order); minimised ones included.
  static QList<QWidget*> WindowsFrontToBack();

  // Run when a window of this kind opens; the program sets it to close the start window if open.
  static void SetStartWindowCloser(std::function<void()> closer);

  void setVisible(bool visible) override;

 protected:
  // Last thing of the opening, after the window was sized and placed.
  virtual void Event_Open() {}
  // When the window closes, after its entry left the Window menu.
  virtual void Event_Close() {}
  // After every resize, after the size was stored where it is.
  virtual void Event_Resized() {}
  // True: the window neither takes nor stores the remembered size.
  virtual bool Event_DontRememberSize() { return false; }
  // At the opening, before the remembered size is applied: build what the size depends on.
  virtual void Event_OpenBeforeResize() {}

  // Whether Escape closes the window as File > Close does: set by the tool-like windows
  // (preferences, find, log, help, news); a document window keeps Escape for its editing. The
  // key is a shortcut of the window, so it closes wherever the focus is, a web page that took
  // the focus with a click included (such a page takes every key it is given).
  void SetClosesOnEscape(bool closes);

  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Reached by the keys the focused control leaves alone (a field does not take Escape).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Opening();
  void RemoveEntry();

  claWindowMenuItem* h = nullptr;
  bool Opend = false;
  // True while Qt delivers the resizes of the first show, which come from the opening itself.
  bool mShowing = false;
  bool mClosesOnEscape = false;
  QShortcut* mEscape = nullptr;
};
