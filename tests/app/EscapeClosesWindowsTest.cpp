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
#include <QWebEngineView>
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

// A click inside the page gives the focus to the web engine, which takes every key it is handed:
// Escape still closes Help and News.
TEST(EscapeClosesWindows, HelpAndNewsCloseWithEscapeAfterAClickInsideTheirPage) {
  if (!kWebViewTests) GTEST_SKIP() << "no web views in this build";
  App().AddMenuHandlers();
  claMenuBar bar;
  const struct {
    const char* name;
    std::function<QWidget*()> open;
  } cases[] = {
      {"Help", [&] { return bar.Route(QStringLiteral("HelpHelp")) ? ShownWindow("winHelp") : nullptr; }},
      {"News", [] { return static_cast<QWidget*>(winNews::Shared()); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    QPointer<QWidget> window = row.open();
    ASSERT_TRUE(window);
    window->show();
    window->activateWindow();
    ASSERT_WAIT_FOR(window->isVisible() && QApplication::activeWindow() == window, kWindowShown, "the window active");
    auto* view = window->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_WAIT_FOR(view->focusProxy() != nullptr, kPageWait, "the page's own widget");
    QWidget* page = view->focusProxy();
    QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
    ASSERT_WAIT_FOR(page->hasFocus(), kWindowShown, "the page holding the focus after the click");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_WAIT_FOR(!window || !window->isVisible(), kWindowShown, "the window closed by Escape");
    if (window) window->close();
  }
}
