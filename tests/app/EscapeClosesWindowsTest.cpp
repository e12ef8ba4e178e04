// Escape closes every window that is not a document: the windows of the Edit and Help menus, the
// log and the dialogs that end a publish. Those used to keep Escape to themselves.
#include "claApplication.h"
#include "claMenuBar.h"
#include "winHostingDone.h"
#include "winNews.h"
#include "winProtocol.h"
#include "winPublishDone.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "WebEngineTestSupport.h"
#include "support/claWaitFor.h"

namespace {
// The shown top-level window whose class is `className`, or nullptr.
QWidget* ShownWindow(const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits(className)) return w;
  return nullptr;
}
}  // namespace

TEST(EscapeClosesWindows, EveryWindowButTheDocumentsClosesWithEscape) {
  App().AddMenuHandlers();
  claMenuBar bar;
  const auto route = [&bar](const char* command, const char* className) -> QWidget* {
    return bar.Route(QString::fromLatin1(command)) ? ShownWindow(className) : nullptr;
  };
  const struct {
    const char* name;
    bool webView;
    std::function<QWidget*()> open;
  } cases[] = {
      {"Preferences", false, [&] { return route("EditPreferences", "winPreferences"); }},
      {"About", false, [&] { return route("HelpAboutApp", "winAbout"); }},
      {"Find", false, [&] { return route("EditFind", "winFind"); }},
      {"Help", true, [&] { return route("HelpHelp", "winHelp"); }},
      {"News", true, [] { return static_cast<QWidget*>(winNews::Shared()); }},
      {"protocol log", false, [] { return static_cast<QWidget*>(winProtocol::Instance(true)); }},
      {"publish result", false,
       [] {
         auto* dialog = new winPublishDone;
         dialog->setAttribute(Qt::WA_DeleteOnClose);
         dialog->show();
         return static_cast<QWidget*>(dialog);
       }},
      {"hosting result", false,
       [] {
         auto* dialog = new winHostingDone;
         dialog->setAttribute(Qt::WA_DeleteOnClose);
         dialog->SetAddress(QStringLiteral("https://www.shop.example"));
         dialog->show();
         return static_cast<QWidget*>(dialog);
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    if (row.webView && !kWebViewTests) continue;
    QPointer<QWidget> window = row.open();
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_WAIT_FOR(window->isVisible(), kWindowShown, "the window shown");
    // The key goes where a person's would: to the control holding the focus, which passes on what
    // it does not use.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window.data();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_WAIT_FOR(!window || !window->isVisible(), kWindowShown, "the window closed by Escape");
    if (window) window->close();
  }
}
