// How a menu command finds its handler (focused control, window, application), the enabling pass
// before a menu shows, the contextual copies and their click data, and the application's Help and
// Window commands.
#include "Multilingual.h"
#include "claApplication.h"
#include "claMenuBar.h"
#include "claMenuCommandTarget.h"
#include "claTestUserInterface.h"
#include "claWindowMenuWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Records what it was asked to run, in a shared log.
struct Handlers {
  QStringList names;
  QStringList* log = nullptr;
  QString who;
  bool Has(const QString& name) const { return names.contains(name); }
  bool Run(const QString& name) {
    *log << who + QLatin1Char(':') + name + QLatin1Char(':') + claMenuBar::ClickData().toString();
    return true;
  }
};

class Control : public QLineEdit, public claMenuCommandTarget {
 public:
  explicit Control(QWidget* parent) : QLineEdit(parent) {}
  bool HasMenuHandler(const QString& name) const override { return h.Has(name); }
  bool RunMenuHandler(const QString& name) override { return h.Run(name); }
  void EnableMenuItems(claMenuBar& bar) override {
    *h.log << QStringLiteral("enable control");
    bar.Item(QStringLiteral("EditCopy"))->setEnabled(true);
    if (bar.HasItem(QStringLiteral("AlignObjectsTop"))) bar.Item(QStringLiteral("AlignObjectsTop"))->setEnabled(enableAlign);
  }
  Handlers h;
  bool enableAlign = false;
};

class Window : public claWindowMenuWindow {
 public:
  Window() {
    bar = new claMenuBar(this);
    setMenuBar(bar);
    control = new Control(this);
    setCentralWidget(control);
  }
  bool HasMenuHandler(const QString& name) const override { return h.Has(name) || claWindowMenuWindow::HasMenuHandler(name); }
  bool RunMenuHandler(const QString& name) override {
    return h.Has(name) ? h.Run(name) : claWindowMenuWindow::RunMenuHandler(name);
  }
  void EnableMenuItems(claMenuBar&) override { *h.log << QStringLiteral("enable window"); }
  claMenuBar* bar = nullptr;
  Control* control = nullptr;
  Handlers h;
};

class MenuRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    for (const char* name : kAppNames)
      claMenuBar::SetApplicationHandler(QString::fromLatin1(name), [this, name] {
        log << QStringLiteral("app:") + QString::fromLatin1(name) + QLatin1Char(':') + claMenuBar::ClickData().toString();
        return true;
      });
    window = new Window;
    window->h = {{"EditCopy", "FileSave", "ExportWebsite"}, &log, "window"};
    window->control->h = {{"EditCopy", "EditPaste"}, &log, "control"};
    window->show();
    QApplication::setActiveWindow(window);
    window->control->setFocus();
  }
  void TearDown() override {
    for (const char* name : kAppNames) claMenuBar::SetApplicationHandler(QString::fromLatin1(name), nullptr);
    delete window;
    App().OpenAddress = nullptr;
    App().HelpUrlSuffix.clear();
  }
  static constexpr const char* kAppNames[] = {"FileNew", "EditCopy", "HelpHelp"};
  QStringList log;
  Window* window = nullptr;
};

}  // namespace

// The first level with a handler runs the command, and only that one.
TEST_F(MenuRouting, TheFocusedControlThenTheWindowThenTheApplication) {
  ASSERT_EQ(QApplication::focusWidget(), window->control);
  struct Case {
    const char* item;
    const char* ran;  // empty: nobody
  };
  const Case cases[] = {
      {"EditCopy", "control:EditCopy:"},  // all three have it: the control wins
      {"EditPaste", "control:EditPaste:"},
      {"FileSave", "window:FileSave:"},
      {"FileNew", "app:FileNew:"},
      {"HelpHelp", "app:HelpHelp:"},
      {"EditDuplicate", ""},  // nobody has it
  };
  for (const Case& c : cases) {
    log.clear();
    const bool handled = window->bar->Route(c.item);
    EXPECT_EQ(handled, *c.ran != 0) << c.item;
    EXPECT_EQ(log.join(u','), QString::fromLatin1(c.ran)) << c.item;
  }
  // A control of another window, even with the focus there, is not this bar's.
  Window other;
  other.h = {{}, &log, "other window"};
  other.control->h = {{"EditCopy"}, &log, "other control"};
  other.show();
  QApplication::setActiveWindow(&other);
  other.control->setFocus();
  log.clear();
  window->bar->Route("EditCopy");
  EXPECT_EQ(log, QStringList{"window:EditCopy:"});
  // File > Close is every window's own.
  window->bar->Route("FileClose");
  EXPECT_FALSE(window->isVisible());
}

// Click data reaches only the command chosen from the contextual menu that carries it; the menu
// bar's item runs the same command without it, also while the contextual menu still exists.
TEST_F(MenuRouting, ClickDataStaysWithItsContextualMenu) {
  QMenu menu;
  window->bar->RunEnablingPass();
  window->bar->AddContextualMenuEdit(&menu, QStringLiteral("picture 7"));
  QStringList visible;
  for (QAction* action : menu.actions()) {
    if (action->isVisible()) visible << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_NE(action, window->bar->HasItem(action->objectName()) ? window->bar->Item(action->objectName()) : nullptr)
        << "a copy, not the bar's own item";
  }
  EXPECT_EQ(visible, (QStringList{"EditCut", "EditCopy", "EditPaste", "EditPasteAndMatchStyle", "EditClear",
                                  "EditDuplicate", "-", "EditSelectAll", "EditDeselectAll"}));
  QAction* copy = menu.findChild<QAction*>("EditCopy");
  ASSERT_NE(copy, nullptr);
  // A copy shows the state the pass gave the item: Copy has handlers, Duplicate none.
  EXPECT_TRUE(copy->isEnabled());
  EXPECT_FALSE(menu.findChild<QAction*>("EditDuplicate")->isEnabled());

  log.clear();
  copy->trigger();
  window->bar->Item("EditCopy")->trigger();
  EXPECT_EQ(log, (QStringList{"control:EditCopy:picture 7", "control:EditCopy:"}));
  EXPECT_FALSE(claMenuBar::ClickData().isValid()) << "the data lasts only while its command runs";

  // Closing the menu empties the data of every copy.
  menu.popup(QPoint(0, 0));
  menu.hide();
  QCoreApplication::processEvents();
  for (QAction* action : menu.actions()) EXPECT_FALSE(action->data().isValid()) << action->objectName().toStdString();
}

// One pass: items from their flags and the reachable handlers, then the control's, the window's
// and last the application's enabling, which reads what the others set.
TEST_F(MenuRouting, TheEnablingPassSetsFlagsThenAsksControlWindowAndApplication) {
  window->bar->RunEnablingPass();
  EXPECT_EQ(log, (QStringList{"enable control", "enable window"}));
  const claMenuBar& bar = *window->bar;
  struct Case {
    const char* item;
    bool enabled;
  };
  const Case cases[] = {
      {"FileNew", true},            // auto, the application has it
      {"FileSaveAs", false},        // auto, nobody has it
      {"FileSave", false},          // not auto: only an enabling event turns it on
      {"EditCopy", true},           // not auto: the control's enabling turns it on
      {"EditPaste", false},         // not auto, and no enabling turns it on
      {"ExportWebsite", true},      // auto, the window has it
      {"ExportDesign", false},
      {"FileExport", true},         // a submenu follows its entries
      {"AlignObjectsTop", false},
      {"ArrangeAlignObjects", false},
      {"ArrangeDistributeObjects", false},
      {"FileClose", true},          // every Window-menu window closes
      {"FileQuit", true},           // the platform's
      {"WindowMinimize", true},     // the frontmost window is an ordinary one
      {"WindowZoom", true},
  };
  for (const Case& c : cases) EXPECT_EQ(bar.Item(c.item)->isEnabled(), c.enabled) << c.item;
  EXPECT_FALSE(bar.Item("EditFind")->isVisible());
  EXPECT_FALSE(bar.Item("EditFindagain")->isVisible());

  // What the control enables, the application's part sees in the same pass.
  window->control->enableAlign = true;
  window->bar->RunEnablingPass();
  EXPECT_TRUE(bar.Item("AlignObjectsTop")->isEnabled());
  EXPECT_TRUE(bar.Item("ArrangeAlignObjects")->isEnabled());

  // Without a window in front, Minimise and Zoom stay off.
  window->hide();
  window->bar->RunEnablingPass();
  EXPECT_FALSE(bar.Item("WindowMinimize")->isEnabled());
  EXPECT_FALSE(bar.Item("WindowZoom")->isEnabled());
}

// A language file is outside input: only an http(s) address with a host goes to the browser.
TEST_F(MenuRouting, HelpAddressesOpenOnlyWhenTheyAreWebAddresses) {
  QStringList opened;
  App().OpenAddress = [&opened](const QUrl& url) { opened << url.toString(); };
  App().HelpUrlSuffix = QStringLiteral("?lang=en");
  struct Case {
    const char* text;  // the language file's value of HelpManualUrl; null: no such line
    const char* opened;
  };
  const Case cases[] = {
      {"https://www.example.org/manual/", "https://www.example.org/manual/?lang=en"},
      {"http://www.example.org/manual", "http://www.example.org/manual?lang=en"},
      {nullptr, ""},
      {"", ""},
      {"javascript:alert(1)//", ""},
      {"file:///etc/passwd#", ""},
      {"ftp://www.example.org/", ""},
      {"www.example.org/manual", ""},
      {"https:///no-host", ""},
  };
  for (const Case& c : cases) {
    opened.clear();
    Multilingual::LoadLanguageText(c.text ? QStringLiteral("HelpManualUrl: ") + QString::fromUtf8(c.text) : QString());
    App().OpenHelpAddress(QStringLiteral("HelpManualUrl"), true);
    EXPECT_EQ(opened.join(u','), QString::fromLatin1(c.opened)) << (c.text ? c.text : "(missing)");
  }
  // The support page never takes the suffix.
  opened.clear();
  Multilingual::LoadLanguageText(u"HelpSupportUrl: https://www.example.org/support/");
  App().OpenHelpAddress(QStringLiteral("HelpSupportUrl"), false);
  EXPECT_EQ(opened, QStringList{"https://www.example.org/support/"});
}

// The community item opens its address only when one is set and is a web address.
TEST_F(MenuRouting, CommunityItemOpensOnlyAWebAddress) {
  QStringList told, opened;
  App().ShowInformation = [&told](const QString& text) { told << text; };
  App().OpenAddress = [&opened](const QUrl& url) { opened << url.toString(); };
  App().AddMenuHandlers();
  claMenuBar bar;
  struct Case {
    const char* item;
    QString community;
    QString told;
    const char* opened;
  };
  const Case cases[] = {
      {"HelpSolvantoMarsk", {}, Multilingual::GetString(QStringLiteral("AppCommunityUnavailable")), ""},
      {"HelpSolvantoMarsk", QStringLiteral("javascript:alert(1)"),
       Multilingual::GetString(QStringLiteral("AppCommunityUnavailable")), ""},
      {"HelpSolvantoMarsk", QStringLiteral("https://forum.example.org/"), {}, "https://forum.example.org/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    told.clear();
    opened.clear();
    App().CommunityAddress = c.community;
    EXPECT_TRUE(claMenuBar::HasApplicationHandler(QString::fromLatin1(c.item)));
    EXPECT_TRUE(bar.Route(QString::fromLatin1(c.item)));
    EXPECT_EQ(told, c.told.isEmpty() ? QStringList() : QStringList{c.told});
    EXPECT_EQ(opened.join(u','), QString::fromLatin1(c.opened));
  }
  App().ShowInformation = nullptr;
  App().CommunityAddress.clear();
}

// Minimise takes every ordinary window down, Zoom only the front one; Bring All to Front brings
// the minimised back.
TEST_F(MenuRouting, WindowCommandsActOnOrdinaryWindows) {
  Window second;
  second.h.log = &log;
  second.control->h.log = &log;
  second.show();
  QApplication::setActiveWindow(&second);
  ASSERT_TRUE(App().WindowZoom());
  EXPECT_TRUE(second.isMaximized());
  EXPECT_FALSE(window->isMaximized());
  ASSERT_TRUE(App().WindowMinimize());
  EXPECT_TRUE(second.isMinimized());
  EXPECT_TRUE(window->isMinimized());
  ASSERT_TRUE(App().WindowBringAllToFront());
  EXPECT_FALSE(second.isMinimized());
  EXPECT_FALSE(window->isMinimized());
}

// The Open dialog once offered "*..svp": no project file matched it.
TEST(ApplicationObject, TheOpenDialogOffersProjectAndDesignFiles) {
  EXPECT_EQ(claApplication::OpenFileFilter(), "Solvanto (*.svp *.svd)");
}

TEST(ApplicationObject, VersionAndScalingWithoutAWindow) {
  EXPECT_EQ(App().GetNonReleaseVersion(), 960);
  EXPECT_EQ(claApplication::GetScalingFactor(nullptr), 1.0f);
  QWidget window;
  EXPECT_GE(claApplication::GetScalingFactor(&window), 1.0f);
}
