/*
 * Builds small projects from lists of id and parent pairs, lets the repair find and delete the
 * pages that have no path of parents to the start page, and compares the ids that are left. The
 * first test calls the search and the removal directly, one project per case. The second goes
 * through Run, which asks the user first, with three documents open at once. An undo manager that
 * only keeps a log shows in which order the pages went, and the shared test user interface holds
 * the questions and messages, so it is cleared between the steps.
 */
#include "claOrphanPageRepair.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "claUndoManager.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Stands in for the undo manager and writes down the calls in their order. The step's name is left
// out of the log, so the expectations don't depend on the language in use.
class PageJournal : public claUndoManager {
 public:
  QStringList log;
  void StopStep(const QString& name) override { log << "Step"; }
  void ChangeRemovePage(claPage& page, qint64 position) override {
    log << QString("RemovePage %1 at %2").arg(page.Dyn().GetInt(u"Id")).arg(position);
  }
};

// A project whose page list holds pages given as {id, parent} in this order.
struct Site {
  explicit Site(std::initializer_list<std::pair<qint64, qint64>> pages) {
    auto j = std::make_unique<PageJournal>();
    // The raw pointer is taken before the move, since j is null afterwards. The project owns the
    // journal, so the pointer is good only while the project keeps this manager.
    journal = j.get();
    project.SetUndoManager(std::move(j));
    for (auto [id, parent] : pages) project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, QString()));
  }
  QString Ids() const {
    QStringList ids;
    // The given pages begin at index 1. The positions in the journal count the same way: of the
    // pages 1, 6 and 7, page 7 stands at 3.
    for (size_t i = 1; i < project.Page.size(); ++i) ids << QString::number(project.Page[i]->Dyn().GetInt(u"Id"));
    return ids.join(',');
  }
  claProject project;
  PageJournal* journal;
};

TEST(claOrphanPageRepairTest, KeepsConnectedPagesAndDeletesTheRest) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<qint64, qint64>> pages;
    const char* left;
  };
  // An existing parent is not enough to stay. In the loop case 2 and 3 name each other and 4 hangs
  // on 2, so each has a parent in the list, yet no path leads to 1.
  const Case cases[] = {
      {"a sound tree", {{1, 0}, {2, 1}, {3, 2}}, "1,2,3"},
      {"a missing parent takes its subtree", {{1, 0}, {5, 1}, {6, 77}, {7, 6}, {8, 7}}, "1,5"},
      {"subtree listed before its root", {{8, 7}, {1, 0}, {7, 6}, {6, 77}}, "1"},
      {"a second root", {{1, 0}, {4, 0}, {9, 4}}, "1"},
      {"a loop of parents", {{1, 0}, {2, 3}, {3, 2}, {4, 2}}, "1"},
      {"a page that is its own parent", {{1, 0}, {2, 2}}, "1"},
      // Damaged: the start page names a page below it as its parent. It is the root all the same.
      {"the start page is never deleted", {{1, 2}, {2, 1}, {3, 2}}, "1,2,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site(c.pages);
    claOrphanPageRepair::Remove(site.project, claOrphanPageRepair::FindOrphans(site.project));
    EXPECT_EQ(site.Ids(), QString::fromLatin1(c.left));
  }
}

TEST(claOrphanPageRepairTest, AsksOnceNamingEachDocumentAndRecordsOneUndoableStepInEach) {
  TestUserInterface().Clear();
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  Site sound({{1, 0}, {2, 1}});
  Site damaged({{1, 0}, {6, 77}, {7, 6}});
  Site looped({{1, 0}, {2, 3}, {3, 2}});
  const std::vector<claOrphanPageRepair::Document> open = {
      {"Sound.svp", &sound.project}, {"Damaged.svp", &damaged.project}, {"Looped.svp", &looped.project}};

  // Answering no must leave the pages and the journal untouched and give a count of 0.
  TestUserInterface().SetQuestionAnswer(false);
  EXPECT_EQ(claOrphanPageRepair::Run(open), 0);
  EXPECT_EQ(damaged.Ids(), "1,6,7");
  EXPECT_TRUE(damaged.journal->log.isEmpty());
  // One question for all, naming each document that has such pages, and no other.
  ASSERT_EQ(TestUserInterface().Questions().size(), 1);
  const QString question = TestUserInterface().Questions().first();
  EXPECT_TRUE(question.contains(QString::fromUtf8("“Damaged.svp”: 2 pages"))) << question.toStdString();
  EXPECT_TRUE(question.contains(QString::fromUtf8("“Looped.svp”: 2 pages"))) << question.toStdString();
  EXPECT_FALSE(question.contains("Sound.svp")) << question.toStdString();
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());

  TestUserInterface().Clear();
  TestUserInterface().SetQuestionAnswer(true);
  // The result is the sum over all documents: 2 pages of the damaged one and 2 of the looped one.
  EXPECT_EQ(claOrphanPageRepair::Run(open), 4);
  EXPECT_EQ(TestUserInterface().Questions().size(), 1);
  EXPECT_EQ(damaged.Ids(), "1");
  EXPECT_EQ(looped.Ids(), "1");
  EXPECT_EQ(sound.Ids(), "1,2");
  // One step comes before both removals, so a single undo covers them. Page 7 at 3 goes before
  // page 6 at 2: taking the higher position first leaves the lower one valid.
  EXPECT_EQ(damaged.journal->log, QStringList({"Step", "RemovePage 7 at 3", "RemovePage 6 at 2"}));
  EXPECT_TRUE(sound.journal->log.isEmpty());
  // One report, naming what went where.
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages().first().contains(QString::fromUtf8("“Damaged.svp”: 2 pages")));

  // Nothing to clean: one word, no question.
  TestUserInterface().Clear();
  EXPECT_EQ(claOrphanPageRepair::Run(open), 0);
  EXPECT_TRUE(TestUserInterface().Questions().isEmpty());
  EXPECT_EQ(TestUserInterface().Messages(), QStringList({"0 Not connected pages found and deleted."}));
  TestUserInterface().Clear();
}

}  // namespace
