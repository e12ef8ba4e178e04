#include "claWindowMenuItem.h"

#include "claWindowMenuWindow.h"

claWindowMenuItem::claWindowMenuItem(claWindowMenuWindow* window) : QAction(window), w(window) {
  setCheckable(true);
  connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

claWindowMenuItem::~claWindowMenuItem() = default;

claWindowMenuWindow* claWindowMenuItem::Window() const { return w; }

void claWindowMenuItem::EnableMenu() {
  if (!w) return;
  // "[*]" is Qt's placeholder for the modified mark; '&' would turn into a mnemonic.
  QString title = w->windowTitle();
  title.remove(QStringLiteral("[*]"));
  title.replace(QLatin1Char('&'), QStringLiteral("&&"));
  setText(title);
  setChecked(claWindowMenuWindow::FrontmostWindow() == w);
}

bool claWindowMenuItem::Event_Action() {
  if (!w) return false;
  // A chosen entry is not a check box: its mark follows the front window, set at the next showing.
  w->show();
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
  return false;
}
