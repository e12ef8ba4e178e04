// The document window's menu bar: which commands it binds to itself, how its items are enabled and
// captioned, the toolbar, and the View, Window and Undo commands it handles itself.
#include "EditorFixture.h"
#include "WebEngineTestSupport.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claCodeTextArea.h"
#include "claHost.h"
#include "claMenuBar.h"
#include "claProjectList.h"
#include "claHtmlPreview.h"
#include "claStartUp.h"
#include "claTestUserInterface.h"
#include "claTextFieldSelectAll.h"
#include "claUndoManager.h"
#include "claWindowMenuWindow.h"
#include "winDocument.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace {
// Captions are looked up in the language file loaded by SetUp, so the tests depend on the key an
// item uses and not on its English wording.
QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
QString N(const char* name) { return QString::fromLatin1(name); }

// A window with a canvas showing nothing; the tests switch pages and set state themselves.
struct Window {
  // Links window, canvas and project to each other by hand. The window owns the project, so the
  // raw pointer is fetched back from it after the move.
  Window() {
    window = std::make_unique<winDocument>();
    window->SetProject(std::make_unique<claProject>());
    project = window->Project();
    canvas = new claEditor(window.get());
    window->canEditor = canvas;
    canvas->SetProject(project);
    project->Editor = canvas;
  }
  // A closed window has let its project go already.
  ~Window() {
    // The project is asked for anew instead of using the `project` field, which may dangle once
    // the window was closed. The link to the canvas is cut here, before the members and with them
    // the window are destroyed.
    if (claProject* shown = window->Project()) shown->Editor = nullptr;
  }
  QAction* Item(const char* name) const { return window->MenuItem(N(name)); }
  // Runs the pass that sets the items' state and captions. A test that changes something calls it
  // before it reads an item, as the items do not follow by themselves.
  void Enable() const { window->Event_EnableMenuItems(); }

  std::unique_ptr<winDocument> window;
  // Borrowed from the window; not to be used after the window has let its project go.
  claProject* project = nullptr;
  claEditor* canvas = nullptr;
};

class WindowMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    // Addresses are noted here instead of being handed to a browser. The hook is static and
    // captures the fixture, so TearDown has to remove it.
    winDocument::OpenAddress = [this](const QUrl& address) { opened << address.toString(); };
  }
  void TearDown() override { winDocument::OpenAddress = nullptr; }

  QStringList opened;
};

// The order matters: BindsOnlyItsOwnCommandsInTheirOrder compares positions in this list. A new
// window command has to be entered at the place where the window binds it.
const QStringList kWindowCommands{
    N("FormatPreview"), N("FileSave"), N("FileSaveAs"), N("WindowProject"), N("WindowProperties"),
    N("ExportDesign"), N("FileRevertToSaved"), N("FormatLockAlignmentGuides"), N("FilePublishWebsiteAs"),
    N("EditUndo"), N("EditRedo"), N("WindowTools"), N("FilePrint"), N("FilePageSetup"), N("FilePublishWebsite"),
    N("ExportWebsite"), N("FormatAlignmentGuides"), N("ViewEnterFullScreen"), N("ViewPreviewInBrowser"),
    N("ViewHideToolbar"), N("ViewShowDistanceMeasurements"), N("ViewDesign"), N("ViewCode"), N("FileClose")};
}  // namespace

TEST_F(WindowMenus, BindsOnlyItsOwnCommandsInTheirOrder) {
  Window w;
  const QStringList bound = w.window->MenuHandlerNames();
  // The commands this window handles itself are always there; the others when the window has them.
  for (const char* own : {"FileSave", "FormatLockAlignmentGuides", "EditUndo", "EditRedo", "FormatAlignmentGuides",
                          "ViewEnterFullScreen", "ViewHideToolbar", "ViewShowDistanceMeasurements", "FileClose"})
    EXPECT_TRUE(bound.contains(N(own))) << own;
  // Starting at -1 lets the command at position 0 pass. Each further one must lie behind the one
  // before: EditUndo at 9, then EditRedo at 10. An unknown name gives -1 and a name bound twice
  // gives the same position again, so neither is greater and both fail.
  qsizetype last = -1;
  for (const QString& name : bound) {
    const qsizetype at = kWindowCommands.indexOf(name);
    EXPECT_GT(at, last) << name.toStdString() << " is no window command or out of order";
    last = at;
  }
  // The application's commands and the canvas's are bound elsewhere.
  for (const char* other : {"FileNew", "FileOpen", "EditPreferences", "HelpHelp", "EditCut", "AlignObjectsLeft"})
    EXPECT_FALSE(bound.contains(N(other))) << other;
  // Items are found by name through submenus; a missing one is none, not a failure.
  EXPECT_NE(w.Item("AlignObjectsLeft"), nullptr);
  EXPECT_NE(w.Item("ExportWebsite"), nullptr);
  EXPECT_EQ(w.Item("NoSuchItem"), nullptr);
  EXPECT_EQ(w.window->menuBar(), w.window->MainMenu());
  // On macOS Qt moves items with these roles into the application menu. HelpHelp has to carry
  // NoRole explicitly, because an action's default role lets Qt guess from its text.
  EXPECT_EQ(w.Item("FileQuit")->menuRole(), QAction::QuitRole);
  EXPECT_EQ(w.Item("EditPreferences")->menuRole(), QAction::PreferencesRole);
  EXPECT_EQ(w.Item("HelpAboutApp")->menuRole(), QAction::AboutRole);
  EXPECT_EQ(w.Item("HelpHelp")->menuRole(), QAction::NoRole);
}

TEST_F(WindowMenus, ACommandActsOnTheWindowItWasChosenInOnly) {
  Window first;
  Window second;
  // Each window has a menu bar of its own, so the item of the second must reach the second's
  // project and leave the first without a change or a changed mark.
  second.Item("FormatLockAlignmentGuides")->trigger();
  EXPECT_TRUE(second.project->Dyn().GetBool(u"LockAlignmentGuides"));
  EXPECT_TRUE(second.window->isWindowModified());
  EXPECT_FALSE(first.project->Dyn().GetBool(u"LockAlignmentGuides"));
  EXPECT_FALSE(first.window->isWindowModified());
}

TEST_F(WindowMenus, SaveAndRevertFollowTheFileAndTheChangedMark) {
  struct Case {
    const char* what;
    bool hasFile;
    bool changed;
    bool save;
    bool revert;
  };
  // Without a file Save is offered even when nothing has changed, since there is no saved copy
  // yet. With a file it needs a change. Revert needs both, a file to go back to and a change to
  // drop.
  const Case cases[] = {
      {"new and untouched", false, false, true, false},
      {"new and changed", false, true, true, false},
      {"saved and untouched", true, false, false, false},
      {"saved and changed", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w;
    if (c.hasFile) w.window->File = QStringLiteral("site.svp");
    if (c.changed) w.window->SetSaveChanged();
    // Enabled beforehand, so that a disabled item afterwards can only come from the pass.
    w.Item("FileRevertToSaved")->setEnabled(true);
    w.Enable();
    EXPECT_EQ(w.Item("FileSave")->isEnabled(), c.save);
    // Revert is expected to be enabled only if the window has bound it as well; an unbound command
    // stays disabled even for a saved and changed document.
    const bool revertBound = w.window->MenuHandlerNames().contains(N("FileRevertToSaved"));
    EXPECT_EQ(w.Item("FileRevertToSaved")->isEnabled(), c.revert && revertBound);
  }
}

TEST_F(WindowMenus, UndoTakesBackTheJournalOnTheDesignPageAndTheTypingInTheCodeView) {
  Window w;
  claUndoManager& journal = *w.project->UndoManager();
  // Names the step that the next change is recorded under; the Undo caption below shows this name.
  journal.StopStep(QStringLiteral("Lock"));
  // The value is set directly and not through the menu command, because that command leaves the
  // journal alone, as TheLockIsSavedWithTheProjectButNotJournaled shows.
  w.project->Dyn().SetValue(u"LockAlignmentGuides", true);
  w.Enable();
  EXPECT_TRUE(w.Item("EditUndo")->isEnabled());
  EXPECT_TRUE(w.Item("EditUndo")->text().contains(QStringLiteral("Lock")));
  EXPECT_FALSE(w.Item("EditRedo")->isEnabled());

  // On the code page the items belong to the code view's text.
  w.window->pagMain->setCurrentIndex(1);
  w.Enable();
  // The code view's typing has no step name, so the caption falls back to the plain one, and
  // "Lock" must not linger from the design page.
  EXPECT_EQ(w.Item("EditUndo")->text(), T("MenuEditUndo"));
  EXPECT_FALSE(w.Item("EditUndo")->isEnabled());
  w.window->txtCode->insertPlainText(QStringLiteral("<b>"));
  w.Enable();
  EXPECT_TRUE(w.Item("EditUndo")->isEnabled());
  // The journal's position is kept to prove that undoing the typing does not also move the
  // journal.
  const qint64 position = journal.Pos();
  w.Item("EditUndo")->trigger();
  EXPECT_EQ(w.window->txtCode->toPlainText(), QString());
  EXPECT_EQ(journal.Pos(), position);
  EXPECT_TRUE(w.project->Dyn().GetBool(u"LockAlignmentGuides"));

  // Back on the design page the journal's step is taken back and brought again.
  w.window->pagMain->setCurrentIndex(0);
  // QAction::trigger does nothing on a disabled item, so this relies on Undo still being enabled
  // from the pass made on the code page.
  w.Item("EditUndo")->trigger();
  EXPECT_FALSE(w.project->Dyn().GetBool(u"LockAlignmentGuides"));
  // Taking back a step is a change to the document too and sets the changed mark.
  EXPECT_TRUE(w.window->isWindowModified());
  w.Enable();
  EXPECT_TRUE(w.Item("EditRedo")->isEnabled());
  EXPECT_TRUE(w.Item("EditRedo")->text().contains(QStringLiteral("Lock")));
  w.Item("EditRedo")->trigger();
  EXPECT_TRUE(w.project->Dyn().GetBool(u"LockAlignmentGuides"));
}

TEST_F(WindowMenus, UndoWithNothingToTakeBackLeavesTheDocumentUnchanged) {
  Window w;
  // With an empty journal both actions have to stop before they mark the window as changed.
  EXPECT_FALSE(w.window->_EditUndo_Action());
  EXPECT_FALSE(w.window->_EditRedo_Action());
  EXPECT_FALSE(w.window->isWindowModified());
}

TEST_F(WindowMenus, TheLockIsSavedWithTheProjectButNotJournaled) {
  Window w;
  claUndoManager& journal = *w.project->UndoManager();
  journal.StopStep(QStringLiteral("Earlier"));
  w.project->Dyn().SetValue(u"PageUrl", QStringLiteral("https://example.org"));
  // Counted after the address was set, so the lock command must add nothing to a journal that
  // already holds a record.
  const qsizetype records = journal.Records();
  // The false returned here is no sign of failure: the next checks show that the lock was set and
  // the window marked.
  EXPECT_FALSE(w.window->_FormatLockAlignmentGuides_Action());
  EXPECT_TRUE(w.project->Dyn().GetBool(u"LockAlignmentGuides"));
  EXPECT_TRUE(w.window->isWindowModified());
  EXPECT_EQ(journal.Records(), records);
  // Undo passes over the lock and takes back the address, the last change that was journaled.
  w.window->_EditUndo_Action();
  EXPECT_TRUE(w.project->Dyn().GetBool(u"LockAlignmentGuides"));
  EXPECT_EQ(w.project->Dyn().GetString(u"PageUrl"), QString());
}

TEST_F(WindowMenus, GuidesAndDistancesSwitchCaptionAndCarryToTheNextWindow) {
  // Both preferences belong to the application and outlive the windows, so they are kept here and
  // put back at the end for the tests that follow.
  const bool guidesBefore = Host().AlignmentGuidesUse();
  const bool distancesBefore = Host().ShowDistanceMeasurements();
  // Pointers to members let both commands run through the same steps. `shownKey` is the caption
  // while the guides or distances are visible and so offers to hide them; `hiddenKey` is the one
  // for the opposite state.
  struct Case {
    const char* item;
    bool claEditor::*flag;
    const char* shownKey;
    const char* hiddenKey;
    bool (claHost::*preference)() const;
  };
  const Case cases[] = {
      {"FormatAlignmentGuides", &claEditor::AlignmentGuideUse, "MenuFormatAlignmentGuidesHide",
       "MenuFormatAlignmentGuides", &claHost::AlignmentGuidesUse},
      {"ViewShowDistanceMeasurements", &claEditor::DistanceMeasurementsShow, "MenuViewShowDistanceMeasurementsHide",
       "MenuViewShowDistanceMeasurements", &claHost::ShowDistanceMeasurements},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Window w;
    // Set directly, so that the first trigger switches off whatever the stored preference was.
    w.canvas->*c.flag = true;
    w.Item(c.item)->trigger();
    EXPECT_FALSE(w.canvas->*c.flag);
    EXPECT_FALSE((Host().*c.preference)());
    w.Enable();
    EXPECT_EQ(w.Item(c.item)->text(), T(c.hiddenKey));
    EXPECT_TRUE(w.Item(c.item)->isEnabled());
    // The next window's canvas starts as this one was left.
    Window next;
    // Opening the canvas is what takes over the preference; until then its flag says nothing about
    // the window before it.
    next.canvas->Event_Open();
    EXPECT_FALSE(next.canvas->*c.flag);
    // The second trigger switches back on, so that both captions and both values of the preference
    // are checked.
    w.Item(c.item)->trigger();
    w.Enable();
    EXPECT_EQ(w.Item(c.item)->text(), T(c.shownKey));
    EXPECT_TRUE((Host().*c.preference)());
    // Off the design page the item is not offered.
    w.window->pagMain->setCurrentIndex(2);
    w.Enable();
    EXPECT_FALSE(w.Item(c.item)->isEnabled());
  }
  winDocument::RememberAlignmentGuidesUse(guidesBefore);
  winDocument::RememberShowDistanceMeasurements(distancesBefore);
}

TEST_F(WindowMenus, TheLockIsOfferedOnlyWithTheGuidesOnAndNamesWhatItWillDo) {
  Window w;
  w.canvas->AlignmentGuideUse = false;
  // The lock is on while the guides are off: the item must be disabled and still carry the caption
  // for unlocking, so the caption follows the lock alone.
  w.project->Dyn().Assign(u"LockAlignmentGuides", true);
  w.Enable();
  EXPECT_FALSE(w.Item("FormatLockAlignmentGuides")->isEnabled());
  EXPECT_EQ(w.Item("FormatLockAlignmentGuides")->text(), T("MenuFormatUnlockAlignmentGuides"));
  w.canvas->AlignmentGuideUse = true;
  w.Enable();
  EXPECT_TRUE(w.Item("FormatLockAlignmentGuides")->isEnabled());
  // The lock is on at this point, so the command releases it and the caption turns to locking.
  w.Item("FormatLockAlignmentGuides")->trigger();
  w.Enable();
  EXPECT_EQ(w.Item("FormatLockAlignmentGuides")->text(), T("MenuFormatLockAlignmentGuides"));
}

TEST_F(WindowMenus, FullScreenAndToolbarItemsNameTheOtherState) {
  Window w;
  w.Enable();
  EXPECT_EQ(w.Item("ViewHideToolbar")->text(), T("MenuViewHideToolbar"));
  EXPECT_EQ(w.Item("ViewEnterFullScreen")->text(), T("MenuViewEnterFullScreen"));
  w.Item("ViewHideToolbar")->trigger();
  w.Item("ViewEnterFullScreen")->trigger();
  w.Enable();
  // The window is never shown on its own in this test before the full screen command. isHidden
  // asks for the toolbar's own state, while isVisible would also depend on its window being
  // visible.
  EXPECT_TRUE(w.window->tolMain->isHidden());
  EXPECT_TRUE(w.window->isFullScreen());
  EXPECT_EQ(w.Item("ViewHideToolbar")->text(), T("MenuViewHideToolbarShow"));
  EXPECT_EQ(w.Item("ViewEnterFullScreen")->text(), T("MenuViewEnterFullScreenExit"));
  w.Item("ViewHideToolbar")->trigger();
  w.Item("ViewEnterFullScreen")->trigger();
  EXPECT_FALSE(w.window->tolMain->isHidden());
  EXPECT_FALSE(w.window->isFullScreen());
}

TEST_F(WindowMenus, ToolbarVisitOpensTheSiteOrLeadsToItsAddress) {
  Window w;
  // Finds a toolbar action by its object name, or null if there is none. The assertions below
  // check two of the names before they are used.
  auto toggle = [&w](const char* name) {
    for (QAction* a : w.window->tolMain->actions())
      if (a->objectName() == QLatin1String(name)) return a;
    // The cast gives this return the same type as the one above, which a lambda without a stated
    // return type requires.
    return static_cast<QAction*>(nullptr);
  };
  ASSERT_NE(toggle("Design"), nullptr);
  ASSERT_NE(toggle("Visit"), nullptr);
  // No address yet, on the code page: back to the design page, where the address is entered.
  w.window->pagMain->setCurrentIndex(1);
  // The checks are set by hand as they would stand on the code page, so that the return to Design
  // can be seen on the buttons and not only on the page index.
  toggle("Design")->setChecked(false);
  toggle("Code")->setChecked(true);
  toggle("Visit")->trigger();
  // The beep tells the user that there is no address to open; nothing may reach the browser hook.
  EXPECT_EQ(TestUserInterface().Beeps(), 1);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(w.window->pagMain->currentIndex(), 0);
  EXPECT_TRUE(toggle("Design")->isChecked());
  EXPECT_FALSE(toggle("Code")->isChecked());
  EXPECT_FALSE(toggle("Preview")->isChecked());

  // With an address the browser opens it and the window stays as it is.
  w.project->Dyn().Assign(u"PageUrl", QStringLiteral("https://www.example.org"));
  w.window->pagMain->setCurrentIndex(1);
  // Here the handler is called directly with the action's name, the same way the names below are
  // tried, including one that no action has.
  w.window->tolMain_Action(N("Visit"));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.example.org")});
  EXPECT_EQ(w.window->pagMain->currentIndex(), 1);

  opened.clear();
  w.window->tolMain_Action(N("Manual"));
  w.window->tolMain_Action(N("Trevalux"));
  w.window->tolMain_Action(N("NoSuchItem"));
  // The unknown name opens nothing. The count of beeps is still the one from the missing address,
  // so none of these three calls beeped.
  EXPECT_EQ(opened, (QStringList{T("HelpManualUrl"), winDocument::MakerWebsite}));
  EXPECT_EQ(TestUserInterface().Beeps(), 1);
}

// The panel's value field and the rename field answer Select All and Deselect All by their own
// rule: nothing to select in an empty or wholly selected text, and Deselect leaves the caret where
// the selection began.
TEST_F(WindowMenus, ASelectAllFieldEnablesAndRunsItsOwnSelectionCommands) {
  Window w;
  auto* field = new claTextFieldSelectAll(w.window.get());
  w.window->show();
  QApplication::processEvents();
  field->setFocus();
  // The window's own focus widget is checked, not the application's, because the latter depends on
  // the window being active on the desktop.
  ASSERT_EQ(w.window->focusWidget(), field);
  w.Enable();
  EXPECT_FALSE(w.Item("EditSelectAll")->isEnabled()) << "an empty text";
  field->setText(QStringLiteral("typed words"));
  w.Enable();
  EXPECT_TRUE(w.Item("EditSelectAll")->isEnabled());
  w.Item("EditSelectAll")->trigger();
  EXPECT_EQ(field->selectedText(), QStringLiteral("typed words"));
  w.Enable();
  EXPECT_FALSE(w.Item("EditSelectAll")->isEnabled()) << "all of it is selected";
  EXPECT_TRUE(w.Item("EditDeselectAll")->isEnabled());
  // Selects "words", five characters from position 6, which puts the caret at 11. After Deselect
  // All it must stand at 6, where the selection began.
  field->setSelection(6, 5);
  w.Item("EditDeselectAll")->trigger();
  EXPECT_FALSE(field->hasSelectedText());
  EXPECT_EQ(field->cursorPosition(), 6);
}

TEST_F(WindowMenus, EditCommandsGoToTheFocusedFieldElseToTheCanvas) {
  Window w;
  auto* field = new QLineEdit(QStringLiteral("typed"), w.window.get());
  // The page lives on the stack and logs the calls that reach it. The canvas only points to it, so
  // it has to be taken out of the canvas again before the test ends.
  RecordingPage page(w.project, nullptr, 1, 0, "Page");
  w.canvas->SetItem(&page, nullptr, false);
  w.window->show();
  QApplication::processEvents();

  field->setFocus();
  ASSERT_EQ(w.window->focusWidget(), field);
  w.Enable();
  EXPECT_FALSE(w.Item("EditCopy")->isEnabled());  // nothing selected in the field
  EXPECT_TRUE(w.Item("EditSelectAll")->isEnabled());
  w.Item("EditSelectAll")->trigger();
  EXPECT_EQ(field->selectedText(), QStringLiteral("typed"));
  w.Enable();
  EXPECT_TRUE(w.Item("EditCopy")->isEnabled());
  EXPECT_FALSE(w.Item("FormatGroup")->isEnabled());
  // With the focus in a text field the canvas's page must not even be asked about its items.
  EXPECT_FALSE(page.log.contains(N("EnableMenuItems")));

  w.canvas->setFocus();
  // Cleared, so that the entry looked for next can only come from the pass made with the focus on
  // the canvas.
  page.log.clear();
  w.Enable();
  EXPECT_TRUE(page.log.contains(N("EnableMenuItems")));
  // Enabled by hand, because trigger does nothing on a disabled item and this test is about where
  // the command goes, not whether it is offered.
  w.Item("EditCut")->setEnabled(true);
  w.Item("EditCut")->trigger();
  EXPECT_TRUE(page.log.contains(N("MenuEditCut")));
  EXPECT_EQ(field->text(), QStringLiteral("typed"));
  w.canvas->SetItem(nullptr, nullptr, false);
}

TEST_F(WindowMenus, AShortcutFindsTheItemsEnabledAsTheMenuWouldShowThem) {
  Window w;
  QAction* save = w.Item("FileSave");
  // Save is enabled by a pass in a new window, even an untouched one. Disabling it by hand
  // therefore makes the item tell whether a pass has run.
  save->setEnabled(false);
  QKeyEvent plain(QEvent::ShortcutOverride, Qt::Key_S, Qt::NoModifier);
  QApplication::sendEvent(w.window->txtCode, &plain);
  EXPECT_FALSE(save->isEnabled());  // typing is no shortcut: no pass for every key
  // Qt sends ShortcutOverride before it looks for a matching shortcut. The items have to be up to
  // date at that moment, or a command would be refused because of a state left from an earlier
  // pass.
  QKeyEvent command(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
  QApplication::sendEvent(w.window->txtCode, &command);
  EXPECT_TRUE(save->isEnabled());
}

TEST_F(WindowMenus, AWindowOfAnotherKindOffersNoProjectCommandButClose) {
  // The cast relies on the tests running under a claApplication.
  claWindowMenuWindow* main = claStartUp::OpenMainWindow(static_cast<claApplication&>(*qApp));
  auto* bar = qobject_cast<claMenuBar*>(main->menuBar());
  ASSERT_NE(bar, nullptr);
  // Emits the signal of the menu bar itself, as this window is no winDocument and has no
  // Event_EnableMenuItems to call through the helper.
  Q_EMIT bar->MenusAboutToShow();
  for (const QString& name : winDocument::WindowCommandNames())
    EXPECT_EQ(bar->Item(name)->isEnabled(), name == QLatin1String("FileClose")) << name.toStdString();
  // The Export submenu is disabled as a whole, while the application's own commands stay
  // available.
  EXPECT_FALSE(bar->Item(N("FileExport"))->isEnabled());
  EXPECT_TRUE(bar->Item(N("EditPreferences"))->isEnabled());
  main->close();
}

TEST_F(WindowMenus, CloseClosesTheWindowItWasChosenIn) {
  Window first;
  Window second;
  first.window->show();
  second.window->show();
  second.Item("FileClose")->trigger();
  // Closing hides the window but does not destroy it, as the helper still owns it; so it can be
  // asked here.
  EXPECT_FALSE(second.window->isVisible());
  EXPECT_TRUE(first.window->isVisible());
  first.window->close();
}

// Deselect All had no way into a text field: the window enabled it for none and handed it to the
// canvas. The code view, the project list's rename field and the panels' fields take it now.
TEST_F(WindowMenus, DeselectAllReachesTheCodeViewTheRenameFieldAndThePanelsFields) {
  Window w;
  auto* code = new claCodeTextArea(w.window.get());
  auto* rename = new claProjectListField(w.window.get());
  auto* line = new QLineEdit(w.window.get());
  auto* area = new QPlainTextEdit(w.window.get());
  w.window->show();
  const QString words = QStringLiteral("some words here");
  // Reads the selection of any of the field kinds used below. QTextEdit and QPlainTextEdit are
  // unrelated classes and need a cast each. The last text equals neither the words nor an empty
  // selection, so an unknown kind fails the checks.
  const auto selected = [](QWidget* field) {
    if (auto* l = qobject_cast<QLineEdit*>(field)) return l->selectedText();
    if (auto* t = qobject_cast<QTextEdit*>(field)) return t->textCursor().selectedText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(field)) return p->textCursor().selectedText();
    return QStringLiteral("(no text field)");
  };
  // Each row brings its own way to fill the field, as the kinds share no common call for it. The
  // functions capture by reference and run only within this test.
  const struct {
    const char* name;
    QWidget* field;
    std::function<void()> fill;
  } cases[] = {
      {"a code view", code, [&] { code->AssignText(words); }},
      {"the rename field", rename,
       [&] {
         rename->show();  // the project list shows it while a name is edited
         rename->setText(words);
       }},
      {"a panel's line", line, [&] { line->setText(words); }},
      {"a panel's text area", area, [&] { area->setPlainText(words); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fill();
    QApplication::processEvents();
    // A hidden widget cannot take the focus, so this is asserted first; otherwise the focus check
    // below would fail without showing why.
    ASSERT_TRUE(c.field->isVisible());
    c.field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(w.window->focusWidget(), c.field)
        << (w.window->focusWidget() ? w.window->focusWidget()->metaObject()->className() : "no focus");
    w.Enable();
    // Filling a field must leave nothing selected, so Deselect All starts disabled.
    EXPECT_FALSE(w.Item("EditDeselectAll")->isEnabled());
    w.Item("EditSelectAll")->trigger();
    EXPECT_EQ(selected(c.field), words);
    w.Enable();
    ASSERT_TRUE(w.Item("EditDeselectAll")->isEnabled());
    w.Item("EditDeselectAll")->trigger();
    EXPECT_EQ(selected(c.field), QString());
    // A new pass is needed after the selection has gone: it has to withdraw Deselect All and offer
    // Select All again, in the field that still has the focus.
    w.Enable();
    EXPECT_FALSE(w.Item("EditDeselectAll")->isEnabled()) << "nothing left to deselect";
    EXPECT_TRUE(w.Item("EditSelectAll")->isEnabled());
  }
}

// The Edit menu passed the preview's web view by: its focus lies in a child widget of the view's
// own, so the window enabled nothing there and sent the commands to the canvas.
TEST_F(WindowMenus, SelectAllAndCopyReachThePreviewsPage) {
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
#ifdef SOLVANTO_WEBENGINE
  QTemporaryDir temp;
  const QString page = temp.filePath(QStringLiteral("site/index.html"));
  // QFile creates the file but not its folder, so the folder has to be made first.
  QDir().mkpath(QFileInfo(page).absolutePath());
  {
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<!DOCTYPE html><html><head><title>Shown</title></head><body><p>Previewed words</p></body></html>");
  }
  Window w;
  w.window->resize(900, 700);
  w.window->show();
  w.window->pagMain->setCurrentIndex(2);
  w.window->htmPreview->LoadPage(page);
  // The web view may not exist yet right after LoadPage, and loading runs on its own. The title
  // turning to "Shown" tells that the page from this file has arrived.
  ASSERT_TRUE(WaitFor([&] { return w.window->htmPreview->WebView() && w.window->htmPreview->WebView()->title() == u"Shown"; }));
  QWebEngineView* view = w.window->htmPreview->WebView();
  // runJavaScript answers later through a callback. The lambda waits for it, so the checks can use
  // the result like that of a plain call.
  const auto script = [view](const QString& code) {
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(code, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    WaitFor([&] { return done; });
    return result.toString();
  };
  // The view hands its focus to an inner widget through its focus proxy, and that is the widget
  // the window then reports. Without a proxy the view itself is used.
  QWidget* inner = view->focusProxy() ? view->focusProxy() : view;
  inner->setFocus();
  ASSERT_TRUE(WaitFor([&] { return w.window->focusWidget() == inner; }));

  w.Enable();
  for (const char* name : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
    EXPECT_TRUE(w.Item(name)->isEnabled()) << name;
  w.Item("EditSelectAll")->trigger();
  // The command takes effect in the page some time after the trigger, so the selection is asked
  // for repeatedly. Copy must wait for this, or it would find nothing selected.
  EXPECT_TRUE(WaitFor([&] { return script(QStringLiteral("window.getSelection().toString().trim()")) == u"Previewed words"; }));
  // Emptied first, so that the words found afterwards can only come from this copy.
  QApplication::clipboard()->clear();
  w.Item("EditCopy")->trigger();
  EXPECT_TRUE(WaitFor([] { return QApplication::clipboard()->text().trimmed() == u"Previewed words"; }));
  w.window->pagMain->setCurrentIndex(0);
#endif
}
