// The project panel's page commands as the document window runs them: its selection, its changed
// mark, its chooser of external entries and what it tells the project list.
#include "Multilingual.h"
#include "claContextMenu.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "winDocument.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class WindowPageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    window.SetProject(std::make_unique<claProject>());
    project = window.Project();
    project->Dyn().Assign(u"IdCounter", qint64(10));  // past the ids the pages below take
    AddPage(1, 0, "index", true);
    AddPage(2, 1, "a", true);
    AddPage(3, 2, "a1", false);
    QObject::connect(&window, &winDocument::ProjectListSelected, [this](qint64 id) { selected.push_back(id); });
    QObject::connect(&window, &winDocument::ProjectListInvalidated, [this] { ++repaints; });
    winDocument::ChooseAliasItem = [this](winDocument& w, bool folder) {
      EXPECT_EQ(&w, &window);
      asked.push_back(folder);
      return chosen;
    };
  }
  void TearDown() override { winDocument::ChooseAliasItem = nullptr; }

  void AddPage(qint64 id, qint64 parent, const char* name, bool hasSubPages) {
    project->Page.push_back(std::make_unique<claPage>(project, nullptr, id, parent, QString::fromUtf8(name)));
    project->Page.back()->Dyn().Assign(u"HasSubPages", hasSubPages);
  }
  // Chooses the add menu's entry of `key`, as a click in the built menu does.
  void ChooseAddEntry(const QString& key) {
    claContextMenu menu;
    window.canAddPage_ConstructingMenu(menu);
    for (const auto& entry : menu.Entries())
      if (entry.name == key) return entry.action();
    ADD_FAILURE() << "no entry " << key.toStdString();
  }
  QStringList Steps() const { return project->UndoManager()->StepNames(); }

  winDocument window;
  claProject* project = nullptr;
  QString chosen;
  std::vector<bool> asked;
  std::vector<qint64> selected;
  int repaints = 0;
};
}  // namespace

TEST_F(WindowPageCommands, AddMenuEntryAddsSelectsAndMarksTheDocumentChanged) {
  QTemporaryDir dir;
  chosen = dir.path();
  window.SetListId(3);
  ChooseAddEntry(QStringLiteral("DocumentAddExternalFolder"));
  const claPage& added = *project->Page.back();
  EXPECT_TRUE(added.Dyn().GetBool(u"AliasIsFolder"));
  EXPECT_EQ(added.Dyn().GetInt(u"Parent"), 2);
  EXPECT_EQ(asked, std::vector<bool>{true});
  EXPECT_EQ(window.ListId(), added.Dyn().GetInt(u"Id"));
  EXPECT_EQ(selected, std::vector<qint64>{window.ListId()});
  EXPECT_EQ(repaints, 1);
  EXPECT_TRUE(window.isWindowModified());
  EXPECT_TRUE(window.AutosaveContentChanged);
  EXPECT_EQ(Steps(), QStringList{Multilingual::GetString(QStringLiteral("UndoInsert"))});
}

TEST_F(WindowPageCommands, CancelledChoiceLeavesTheWindowAsItWas) {
  window.SetListId(2);
  ChooseAddEntry(QStringLiteral("DocumentAddExternalFile"));
  EXPECT_EQ(asked, std::vector<bool>{false});
  EXPECT_EQ(project->Page.size(), 4u);
  EXPECT_FALSE(window.isWindowModified());
  EXPECT_TRUE(Steps().isEmpty());
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(window.ListId(), 2);
}

TEST_F(WindowPageCommands, ButtonsDuplicateSwitchAndRemoveTheSelection) {
  window.SetListId(2);
  window.canDuplicate_Action();
  const qint64 copy = window.ListId();
  ASSERT_NE(copy, 2);
  EXPECT_EQ(project->Page.size(), 6u);  // the copy of a1 below the copy of a

  window.canActivate_Action();
  EXPECT_FALSE(project->GetPage(copy)->Dyn().GetBool(u"Active"));
  EXPECT_EQ(window.ListId(), copy);

  // With every disclosure open, the copy of a is drawn right after a's subtree: a1 is above it.
  window.canRemove_Action();
  EXPECT_EQ(project->Page.size(), 4u);
  EXPECT_EQ(window.ListId(), 3);
  EXPECT_EQ(selected, (std::vector<qint64>{copy, 3}));
  EXPECT_EQ(repaints, 3);
  EXPECT_EQ(Steps(), (QStringList{Multilingual::GetString(QStringLiteral("UndoDuplicate")),
                                  Multilingual::GetString(QStringLiteral("UndoDeactivate")),
                                  Multilingual::GetString(QStringLiteral("UndoDelete"))}));
  project->UndoManager()->Undo();
  EXPECT_EQ(project->Page.size(), 6u);
}
