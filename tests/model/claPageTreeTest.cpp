// The page tree the project keeps between commands: it follows every way the page list and the
// pages' tree keys change, and rebuilds only when it must.
#include "PageCommandsFixture.h"
#include "claPageTree.h"

namespace {
class PageTree : public PageCommands {
 protected:
  // "id<parent" of the children of `id`, in the order the index gives them.
  QStringList Children(qint64 id) {
    QStringList out;
    const claPageTree& tree = claPageTree::Of(project);
    for (size_t at : tree.ChildrenOf(id)) out << QStringLiteral("%1<%2").arg(tree.IdAt(at)).arg(tree.ParentAt(at));
    return out;
  }
};
}  // namespace

TEST_F(PageTree, FollowsTheListAndRebuildsOnlyWhenTheTreeChanged) {
  AddPage(2, 1, QStringLiteral("a"), true);
  AddPage(3, 2, QStringLiteral("b"));
  EXPECT_EQ(Children(2), QStringList{QStringLiteral("3<2")});
  const quint64 built = claPageTree::Of(project).Rebuilds();

  struct Case {
    const char* what;
    std::function<void()> change;
    QStringList childrenOf2;
    bool rebuilt;
  };
  const Case cases[] = {
      {"a page appended", [&] { AddPage(4, 2, QStringLiteral("c")); }, {"3<2", "4<2"}, false},
      {"another key written", [&] { project.Page[3]->Dyn().SetValue(u"Active", false); }, {"3<2", "4<2"}, false},
      {"a parent written", [&] { project.Page[3]->Dyn().SetValue(u"Parent", qint64(1)); }, {"4<2"}, true},
      {"an id assigned", [&] { project.Page[4]->Dyn().Assign(u"Id", qint64(7)); }, {"7<2"}, true},
      {"pages reordered", [&] {
         AddPage(5, 2, QStringLiteral("d"));
         std::swap(project.Page[4], project.Page[5]);
       }, {"5<2", "7<2"}, true},
      {"a page taken out", [&] { project.Page.erase(project.Page.begin() + 4); }, {"7<2"}, true},
      {"a page appended again", [&] { AddPage(8, 2, QStringLiteral("e")); }, {"7<2", "8<2"}, false},
      {"the last page taken off the end", [&] { project.Page.pop_back(); }, {"7<2"}, false},
      // What the index read of the pages that stay is taken over only while no tree key moved.
      {"a page taken out while one that stays moves", [&] {
         AddPage(9, 2, QStringLiteral("f"));
         EXPECT_EQ(Children(2), (QStringList{"7<2", "9<2"}));
         project.Page.erase(project.Page.begin() + 2);
         project.Page.back()->Dyn().Assign(u"Parent", qint64(1));
       }, {"7<2"}, true},
  };
  quint64 rebuilds = built;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    QStringList expected;
    for (const QString& e : c.childrenOf2) expected << e;
    EXPECT_EQ(Children(2), expected);
    if (c.rebuilt) ++rebuilds;
    EXPECT_EQ(claPageTree::Of(project).Rebuilds(), rebuilds);
  }
}

TEST_F(PageTree, ANewPageWhereAnOldOneWasIsReadAgain) {
  // The same address may come back for a page made after one was freed; the index must not take
  // it for the old page, whatever its store's write count.
  AddPage(2, 1, QStringLiteral("a"));
  EXPECT_EQ(claPageTree::Of(project).PageOf(project, 2), project.Page[2].get());
  for (int round = 0; round < 20; ++round) {
    project.Page.pop_back();
    AddPage(10 + round, 1, QStringLiteral("a"));
    const claPageTree& tree = claPageTree::Of(project);
    EXPECT_EQ(tree.PageOf(project, 10 + round), project.Page[2].get());
    EXPECT_EQ(tree.PageOf(project, 10 + round - 1), nullptr);
  }
}

// Only the pages whose stores wrote a tree key since the last look are read again; whatever
// else wrote such keys meanwhile (a free store, a page's other keys), each page reads as it is.
TEST_F(PageTree, APageThatWroteATreeKeyIsReadAgainAmongUntouchedOnes) {
  for (qint64 id = 2; id <= 6; ++id) AddPage(id, 1, QStringLiteral("p%1").arg(id), id == 3);
  const claPageTree& tree = claPageTree::Of(project);
  const quint64 built = tree.Rebuilds();
  claDynamicVariables elsewhere;
  elsewhere.Assign(u"Parent", qint64(3));
  project.Page[5]->Dyn().SetValue(u"HasSubPages", true);
  project.Page[3]->Dyn().SetValue(u"HasSubPages", false);
  project.Page[4]->Dyn().SetValue(u"Name", QByteArray("renamed"));
  claPageTree::Of(project);
  for (size_t i = 2; i <= 6; ++i) EXPECT_EQ(tree.HasSubPagesAt(i), i == 5) << i;
  EXPECT_EQ(tree.Rebuilds(), built);
  project.Page[6]->Dyn().SetValue(u"Parent", qint64(5));
  EXPECT_EQ(Children(5), QStringList{QStringLiteral("6<5")});
  EXPECT_EQ(Children(1).size(), 4);
}

TEST_F(PageTree, DeactivationOfALargeSubtreeIsUndoneAndRedone) {
  // The owner of every recorded value is found through one walk of the project, not one a value.
  project.Dyn().Assign(u"IdCounter", qint64(100000));  // the areas' and items' ids stay clear of the pages'
  AddPage(2, 1, QStringLiteral("top"), true);
  for (qint64 id = 1000; id < 2000; ++id) AddPage(id, id % 3 == 0 ? 2 : 1, QStringLiteral("p%1").arg(id));
  view.listId = 2;
  ExpectOneUndoableStep([&] { ASSERT_TRUE(Commands().ToggleActivate()); }, T("UndoDeactivate"));
  int inactive = 0;
  for (size_t i = 1; i < project.Page.size(); ++i) inactive += !project.Page[i]->Dyn().GetBool(u"Active");
  EXPECT_EQ(inactive, 1 + 333);
}

TEST_F(PageTree, AStepThatAddsAPageAndEditsItReplaysAfterTheIndexWasBuilt) {
  // The replay keeps the owners it found once it has searched a few times; a page the step brings
  // back after that must still be found for the values the step then writes into it.
  for (qint64 id = 2; id < 12; ++id) AddPage(id, 1, QStringLiteral("p%1").arg(id));
  Journal().StopStep(QStringLiteral("edit"));
  for (qint64 id = 2; id < 12; ++id) project.GetPage(id)->Dyn().SetValue(u"Active", false);
  claPage* copy = Commands().DuplicatePage(5, 1, true);
  ASSERT_NE(copy, nullptr);
  const qint64 copyId = Id(*copy);
  copy->Dyn().SetValue(u"Name", QStringLiteral("copy"));
  const QByteArray edited = Masked();
  Journal().Undo();
  EXPECT_EQ(project.GetPage(copyId), nullptr);
  EXPECT_TRUE(project.GetPage(11)->Dyn().GetBool(u"Active"));
  Journal().Redo();
  ASSERT_NE(project.GetPage(copyId), nullptr);
  EXPECT_EQ(project.GetPage(copyId)->Dyn().GetString(u"Name"), QStringLiteral("copy"));
  EXPECT_EQ(Masked(), edited);
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
}

TEST_F(PageTree, AncestorsAreFoundByStepsAndAChainWithAHoleEndsAtNone) {
  AddPage(2, 1, QStringLiteral("a"), true);
  AddPage(3, 2, QStringLiteral("b"), true);
  AddPage(4, 3, QStringLiteral("c"));
  AddPage(5, 99, QStringLiteral("orphan"));  // its parent is no page
  // A page naming itself: the walk must not loop longer than its steps.
  AddPage(6, 6, QStringLiteral("self"));
  const claPageTree& tree = claPageTree::Of(project);
  struct Case {
    qint64 id, steps, ancestor;  // 0: none
  };
  const Case cases[] = {{4, 0, 4}, {4, 1, 3}, {4, 2, 2}, {4, 3, 1}, {4, 4, 0}, {5, 0, 5},
                        {5, 1, 0}, {42, 0, 0}, {6, 1000, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 up %2").arg(c.id).arg(c.steps).toStdString());
    const size_t at = tree.AncestorPosition(c.id, c.steps);
    EXPECT_EQ(at ? tree.IdAt(at) : 0, c.ancestor);
  }
}

// A rebuild takes over what it read of the pages whose stores wrote no tree key since; a page
// written meanwhile, or a new page in an old one's place, is read again.
TEST_F(PageTree, ARebuildReadsAgainThePagesWrittenSinceAndTheNewOnes) {
  AddPage(2, 1, QStringLiteral("a"), true);
  AddPage(3, 2, QStringLiteral("b"));
  AddPage(4, 2, QStringLiteral("c"));
  AddPage(5, 1, QStringLiteral("d"), true);
  EXPECT_EQ(Children(2), (QStringList{"3<2", "4<2"}));

  // Reordered and re-parented before the index is asked again.
  std::swap(project.Page[3], project.Page[4]);
  project.Page[4]->Dyn().SetValue(u"Parent", qint64(5));
  EXPECT_EQ(Children(2), QStringList{"4<2"});
  EXPECT_EQ(Children(5), QStringList{"3<5"});

  // Page 4 replaced in its place by a new page, which is then all that is left of it.
  AddPage(6, 5, QStringLiteral("e"));
  std::swap(project.Page[3], project.Page.back());
  project.Page.pop_back();
  EXPECT_TRUE(Children(2).isEmpty());
  EXPECT_EQ(Children(5), (QStringList{"6<5", "3<5"}));
  EXPECT_TRUE(claPageTree::Of(project).PagesOf(4).empty());
}
