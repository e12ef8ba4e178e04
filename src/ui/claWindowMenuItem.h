#pragma once

#include <QAction>
#include <QPointer>

class claWindowMenuWindow;

// The Window-menu entry of one open claWindowMenuWindow. The window owns it; every Window menu
// that the window bases fill shows the same entry.
class claWindowMenuItem : public QAction {
  Q_OBJECT
 public:
  explicit claWindowMenuItem(claWindowMenuWindow* window);
  ~claWindowMenuItem() override;

  claWindowMenuWindow* Window() const;

  // Brings the entry up to date before a menu shows it: the window's title, checked when the
  // window is the frontmost ordinary window.
  virtual void EnableMenu();

 protected:
  // Choosing the entry brings its window to the front; answers false (not a command).
  virtual bool Event_Action();

 private:
  QPointer<claWindowMenuWindow> w;
};
