/*
 * Checks the menu bar's captions, visibility, undo wording and shortcuts without showing a window
 * or routing a command. Captions come from the language table loaded at the time, through the item
 * and key pairs of MenuCaptions. Shortcuts come from the bar's own Entries and pass through
 * ShortcutFromTable. The language table is shared by the process, so the tests that compare
 * captions load the one they need, and it must be in place before LocalizeMenu runs.
 */
#include "Multilingual.h"
#include "claException.h"
#include "claMenuBar.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

const QString kMultilingual = QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual");

// A table in which every menu key's text is the key itself, and the program's name where it goes.
void LoadKeyEchoTable() {
  QString text;
  for (const Multilingual::MenuCaption& c : Multilingual::MenuCaptions()) {
    // For the key MenuAppAbout this writes "MenuAppAbout: MenuAppAbout <!%PLACEHOLDER#1%!>", which
    // becomes "MenuAppAbout Solvanto". An item that is not given the program's name keeps an empty
    // placeholder, hence the trailing space in expectations such as "MenuFile ".
    text += c.key + ": " + c.key + " <!%PLACEHOLDER#1%!>\n";
  }
  Multilingual::LoadLanguageText(text);
}

}  // namespace

TEST(MenuBar, CaptionsComeFromTheirKeys) {
  LoadKeyEchoTable();
  claMenuBar bar;
  Multilingual::LocalizeMenu(bar, "Solvanto");

  struct Case {
    const char* item;
    const char* caption;
  };
  // Item names and keys do not always correspond: EditClear reads MenuEditDelete, and WindowTools
  // reads MenuWindowItems. The spellings MenuEditPastAndMatchStyle and MenuEditDublicate are the
  // keys actually looked up, so tidying them here would break the match.
  const Case cases[] = {
      {"FileMenu", "MenuFile "},
      {"FileNew", "MenuFileNew "},
      {"FileOpenRecent", "MenuFileOpenRecent "},
      {"ExportDesign", "MenuExportDesign "},
      {"HelpMenu", "MenuHelp "},
      {"ArrangeAlignObjects", "MenuArrangeAlignObjects "},
      {"EditPasteAndMatchStyle", "MenuEditPastAndMatchStyle "},
      {"EditClear", "MenuEditDelete "},
      {"EditDuplicate", "MenuEditDublicate "},
      {"EditDeselectAll", "MenuEditDeSelectAll "},
      {"EditPreferences", "MenuAppPreferences "},
      {"FormatBringForward", "MenuBringForward "},
      {"FormatBringToFront", "MenuBringToFront "},
      {"FormatSendBackward", "MenuSendBackward "},
      {"FormatSendToBack", "MenuSendToBack "},
      {"FormatPreview", "MenuViewPreview "},
      {"WindowTools", "MenuWindowItems "},
      {"HelpAboutApp", "MenuAppAbout Solvanto"},
      {"HelpHelp", "MenuHelpHelp Solvanto"},
      {"HelpAppManual", "MenuHelpAppManual Solvanto"},
      {"HelpAppNews", "MenuHelpAppNews Solvanto"},
      {"HelpAppTutorial", "MenuHelpAppTutorial Solvanto"},
      {"HelpTrevaluxNews", "MenuHelpTrevaluxNews "},
      {"HelpReleaseNotes", "MenuHelpReleaseNotes "},
      {"EditFind", "MenuEditFind "},
      {"EditFindagain", "MenuEditFindagain "},
      // The item the table does not caption keeps its own.
      {"HelpSolvantoMarsk", "Solvanto-Community"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bar.Item(c.item)->text(), QString::fromUtf8(c.caption)) << c.item;
  }
  // A menu's title is its action's text.
  EXPECT_EQ(bar.Item("EditMenu")->menu()->title(), "MenuEdit ");
}

// The same bar is localized twice, which shows that a second language overwrites the captions of
// the first.
TEST(MenuBar, EnglishAndGermanCaptions) {
  claMenuBar bar;
  Multilingual::LoadLanguageFile(kMultilingual + "/01 en/strings.txt");
  Multilingual::LocalizeMenu(bar, "Solvanto");
  EXPECT_EQ(bar.Item("FileMenu")->text(), "File");
  EXPECT_EQ(bar.Item("HelpAboutApp")->text(), "About Solvanto");
  EXPECT_EQ(bar.Item("FileQuit")->text(), "Quit");

  Multilingual::LoadLanguageFile(kMultilingual + "/02 de/strings.txt");
  Multilingual::LocalizeMenu(bar, "Solvanto");
  EXPECT_EQ(bar.Item("FileMenu")->text(), "Datei");
  EXPECT_EQ(bar.Item("HelpAboutApp")->text(), QString::fromUtf8("Über Solvanto"));
  // The German table words Quit for this desktop in a "LINUX" line above the general one.
  EXPECT_EQ(bar.Item("FileQuit")->text(), "Beenden");
  // Every item of the Help and Edit menus speaks German, the hidden find items too.
  EXPECT_EQ(bar.Item("HelpReleaseNotes")->text(), "Versionshinweise");
  EXPECT_EQ(bar.Item("EditFind")->text(), QString::fromUtf8("Finden…"));
  EXPECT_EQ(bar.Item("EditFindagain")->text(), "Erneut finden");
}

// A key the table lacks empties the caption; the item keeps neither its earlier text nor the key's
// name.
TEST(MenuBar, MissingKeyGivesAnEmptyCaption) {
  Multilingual::LoadLanguageText(u"MenuFile: File");
  claMenuBar bar;
  Multilingual::LocalizeMenu(bar, "Solvanto");
  EXPECT_EQ(bar.Item("FileMenu")->text(), "File");
  EXPECT_EQ(bar.Item("FileNew")->text(), QString());
  EXPECT_EQ(bar.Item("HelpReleaseNotes")->text(), QString());
}

// A plain QMenuBar is built by hand because claMenuBar has all the captioned items. Captions are
// set in the order of the caption list: FileNew precedes the absent FileOpen and is renamed, while
// FileClose follows it and keeps "c". What was set before the exception is not rolled back.
TEST(MenuBar, MissingItemStopsLocalizingThere) {
  Multilingual::LoadLanguageText(u"MenuFile: File\nMenuFileNew: New\nMenuFileOpen: Open");
  QMenuBar bar;
  QMenu* file = bar.addMenu("f");
  file->menuAction()->setObjectName("FileMenu");
  file->addAction("n")->setObjectName("FileNew");
  QAction* later = file->addAction("c");
  later->setObjectName("FileClose");
  try {
    Multilingual::LocalizeMenu(bar, "Solvanto");
    // FAIL returns from the test at once, so the checks after the try block run only when the
    // exception was thrown.
    FAIL() << "LocalizeMenu accepted a menu bar without FileOpen";
  } catch (const claNilObjectException& e) {
    EXPECT_TRUE(e.Message().contains("FileOpen")) << e.Message().toStdString();
  }
  EXPECT_EQ(file->title(), "File");
  EXPECT_EQ(bar.findChild<QAction*>("FileNew")->text(), "New");
  EXPECT_EQ(later->text(), "c");
}

// Item throws for an unknown name, while HasItem answers without throwing, so code that is unsure
// of a name asks HasItem first.
TEST(MenuBar, ItemLookupAndHiddenItems) {
  claMenuBar bar;
  EXPECT_THROW(bar.Item("FileFrobnicate"), claNilObjectException);
  for (const Multilingual::MenuCaption& c : Multilingual::MenuCaptions()) {
    EXPECT_TRUE(bar.HasItem(c.item)) << c.item.toStdString();
  }

  // The argument is the language: the community item shows for "de" and hides for "en", on the
  // same bar. The find items are hidden under both.
  bar.EnableMenuItems("de");
  EXPECT_FALSE(bar.Item("EditFind")->isVisible());
  EXPECT_FALSE(bar.Item("EditFindagain")->isVisible());
  EXPECT_TRUE(bar.Item("HelpSolvantoMarsk")->isVisible());
  bar.EnableMenuItems("en");
  EXPECT_FALSE(bar.Item("HelpSolvantoMarsk")->isVisible());
  EXPECT_FALSE(bar.Item("EditFind")->isVisible());
}

TEST(MenuBar, UndoAndRedoItemsNameTheirStep) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claProject project;
  auto* page = new claPage(&project, nullptr, 3, 0, QStringLiteral("Home"));
  project.Page.emplace_back(page);
  claMenuBar bar;
  QAction* undo = bar.Item("EditUndo");
  QAction* redo = bar.Item("EditRedo");
  EXPECT_FALSE(undo->isEnabled());

  // With no step recorded yet, the caption is the bare "Undo" and the item stays off, even though
  // undoing is allowed by the second argument.
  bar.EnableUndoItems(project.UndoManager(), true);
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_FALSE(undo->isEnabled());
  // The order matters: StopStep comes first, and the name it is given belongs to the change that
  // follows. Setting the page's name afterwards therefore yields "Undo Move".
  project.UndoManager()->StopStep(Multilingual::GetString("UndoMove"));
  page->Dyn().SetValue(u"Name", QStringLiteral("Start"));
  bar.EnableUndoItems(project.UndoManager(), true);
  EXPECT_EQ(undo->text(), "Undo Move");
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  bar.EnableUndoItems(project.UndoManager(), false);  // the code page is shown
  // The step still exists, yet passing false switches the item off. Both a step and the permission
  // are needed.
  EXPECT_FALSE(undo->isEnabled());

  // Undoing the only step moves it to the other side: Redo takes over the name "Move" and Undo has
  // nothing left.
  project.UndoManager()->Undo();
  bar.EnableUndoItems(project.UndoManager(), true);
  EXPECT_EQ(redo->text(), "Redo Move");
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_FALSE(undo->isEnabled());
}

// The table's words are the other desktop's; here Cmd is Ctrl, Option is Alt and Control is Meta.
TEST(MenuBar, ShortcutsTranslateTheTablesWords) {
  struct Case {
    const char* table;
    const char* ours;
  };
  // Control becomes Meta because Ctrl is already taken by Cmd; otherwise "Cmd+Control+F" would
  // lose a modifier. The comma cases matter because Qt also uses a comma to separate the strokes
  // of a longer sequence, and here it has to remain a key.
  const Case cases[] = {
      {"Cmd+N", "Ctrl+N"},
      {"Cmd+Shift+S", "Ctrl+Shift+S"},
      {"Cmd+Option+F", "Ctrl+Alt+F"},
      {"Cmd+Shift+Option+V", "Ctrl+Shift+Alt+V"},
      {"Cmd+Control+F", "Ctrl+Meta+F"},
      {"Cmd+?", "Ctrl+?"},
      {"Cmd+,", "Ctrl+,"},
      {"Cmd+Shift+,", "Ctrl+Shift+,"},
      {"Cmd+1", "Ctrl+1"},
      {"", ""},
      {"Hyper+X", ""},  // a word the table never uses gives no shortcut rather than a wrong one
  };
  for (const Case& c : cases)
    EXPECT_EQ(claMenuBar::ShortcutFromTable(c.table), QKeySequence(c.ours, QKeySequence::PortableText)) << c.table;
}

// Every item carries the table's shortcut and a caption of the language table (never its name),
// and no two items of one bar answer the same keys.
TEST(MenuBar, EveryItemHasTheTablesShortcutAndACaption) {
  Multilingual::LoadLanguageFile(kMultilingual + "/01 en/strings.txt");
  claMenuBar bar;
  bar.Localize("Solvanto");
  // Maps a shortcut to the item that claimed it first, so a clash can be reported with both names.
  QHash<QKeySequence, QString> taken;
  int withShortcut = 0;
  for (const claMenuBar::Entry& e : claMenuBar::Entries()) {
    QAction* item = bar.Item(e.name);
    // Separators have an entry and a name too, but no caption to check, so they leave the loop
    // here.
    if (e.kind == claMenuBar::Kind::Separator) {
      EXPECT_TRUE(item->isSeparator()) << e.name;
      continue;
    }
    EXPECT_FALSE(item->text().isEmpty()) << e.name;
    // A caption equal to the item's name would mean that the item was never captioned.
    EXPECT_NE(item->text(), QString::fromLatin1(e.name)) << e.name;
    EXPECT_EQ(item->shortcut(), claMenuBar::ShortcutFromTable(e.shortcut)) << e.name;
    // Items without a shortcut share the same empty sequence and would be reported as clashing if
    // they went further.
    if (item->shortcut().isEmpty()) continue;
    ++withShortcut;
    EXPECT_FALSE(taken.contains(item->shortcut()))
        << e.name << " and " << taken.value(item->shortcut()).toStdString() << " share a shortcut";
    taken.insert(item->shortcut(), e.name);
  }
  // An entry that gains or loses a shortcut changes this number, so it must be updated together
  // with the table.
  EXPECT_EQ(withShortcut, 42);
  // The pins of the table that users meet first.
  const std::pair<const char*, const char*> pins[] = {
      {"FileNew", "Ctrl+N"},          {"EditUndo", "Ctrl+Z"},       {"EditRedo", "Ctrl+Shift+Z"},
      {"FileClose", "Ctrl+W"},        {"FileQuit", "Ctrl+Q"},       {"FormatAlignmentGuides", "Ctrl+,"},
      {"FormatPreview", "Ctrl+B"},    {"ViewDesign", "Ctrl+R"},     {"WindowMinimize", "Ctrl+M"},
      {"EditPreferences", ""},        {"HelpHelp", "Ctrl+?"},
  };
  // These expected keys are written out independently of the table. The loop above takes its
  // expectation from the table itself and would not notice a wrong entry there.
  for (const auto& [name, keys] : pins)
    EXPECT_EQ(bar.Item(name)->shortcut(), QKeySequence(keys, QKeySequence::PortableText)) << name;
  EXPECT_EQ(bar.Item("EditUndo")->text(), "Undo");
  EXPECT_EQ(bar.Item("EditRedo")->text(), "Redo");
  // Six menus, in the table's order.
  QStringList menus;
  for (QAction* title : bar.actions()) menus << title->objectName();
  EXPECT_EQ(menus, (QStringList{"FileMenu", "EditMenu", "ArrangeMenu", "ViewMenu", "WindowMenu", "HelpMenu"}));
  // A submenu's entry must belong to the submenu, not to the bar or to the Arrange menu above it.
  EXPECT_EQ(bar.Item("AlignObjectsLeft")->parent(), bar.Item("ArrangeAlignObjects")->menu());
}
