// The journal end to end on a loaded project: scripted edits of every recorded kind, a save, then
// undo of everything gives the fixture back byte for byte, and redo of everything the saved state.
#include "ProjectFileBytes.h"
#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray Bytes(claProject& p) { return ProjectFileBytes(p); }

std::unique_ptr<claProject> Read(const QByteArray& bytes) {
  auto result = ReadProjectFileBytes(bytes, false, QStringLiteral("fixture.svp"));
  if (!result.project) ADD_FAILURE() << result.error.toStdString();
  return std::move(result.project);
}

void Mask(claDynamicVariables& d) {
  for (const char16_t* key : {u"IdCounter", u"ModificationDate"})
    if (d.HasKey(key)) d.Assign(key, qint64(0));
}

void MaskArea(claPageArea& area) {
  Mask(area.Dyn());
  for (const auto& space : area.Space)
    for (size_t i = 1; i < space->Item.size(); ++i) Mask(space->Item[i]->Dyn());
}

void MaskPages(std::vector<std::unique_ptr<claPage>>& pages) {
  for (size_t i = 1; i < pages.size(); ++i) {
    Mask(pages[i]->Dyn());
    for (size_t a = 1; a < pages[i]->Area.size(); ++a) MaskArea(*pages[i]->Area[a]);
  }
}

// The project's file with the counter and the modification stamps, which edits move on by design,
// set to 0 in a copy; the project itself is not touched.
QByteArray Masked(claProject& p) {
  auto copy = Read(Bytes(p));
  if (!copy) return QByteArray();
  Mask(copy->Dyn());
  MaskPages(copy->Page);
  MaskPages(copy->TemplatePage);
  for (size_t i = 1; i < copy->TemplateArea.size(); ++i) MaskArea(*copy->TemplateArea[i]);
  return Bytes(*copy);
}

std::unique_ptr<claPageItem> NewItem(claProject& p, const char* type) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &p, std::make_unique<claDynamicVariables>(&p));
  item->Dyn().Assign(u"Id", p.GetId());
  item->Dyn().Assign(u"Left", qint64(10));
  return item;
}

QByteArray FixtureFile() {
  claProject p;
  for (int i = 0; i < 3; ++i) {
    p.Page.push_back(std::make_unique<claPage>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), 0,
                                               QStringLiteral("page%1").arg(i)));
    claPage& page = *p.Page.back();
    for (int a = 0; a < 3; ++a) {
      page.Area.push_back(std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), QString()));
      for (const char* type : {"Shape", "Text", "Unheard"}) page.Area.back()->Space.front()->Item.push_back(NewItem(p, type));
    }
  }
  p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), QString()));
  // Page 3 alone uses this entry: deleting the page leaves it to be pruned.
  const qint64 key = p.Media().InsertMedia(QByteArray(300, 'm'), QStringLiteral("menu.png"), QImage(), QString());
  p.Page[3]->Dyn().Assign(u"MenuPicture", key);
  return Bytes(p);
}
}  // namespace

TEST(claUndoGoldenTest, UndoAllGivesTheFixtureAndRedoAllTheSavedProject) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  auto project = Read(FixtureFile());
  ASSERT_TRUE(project);
  claProject& p = *project;
  claUndoManager& journal = *p.UndoManager();
  const QByteArray fixture = Masked(p);
  ASSERT_FALSE(fixture.isEmpty());

  // Properties of the project, a page, an area and an item.
  journal.StopStep(QStringLiteral("Modification"));
  p.Dyn().SetValue(u"IndexFileName", QByteArray("start"));
  p.Page[1]->Dyn().SetValue(u"Name", QByteArray("home"));
  p.Page[1]->Area[2]->Dyn().SetValue(u"HtmlId", QByteArray("news"));
  p.Page[1]->Area[1]->Space.front()->Item[2]->Dyn().SetValue(u"Left", qint64(99));

  // An item added, another removed.
  journal.StopStep(QStringLiteral("Insert"));
  claPageArea& area = *p.Page[2]->Area[1];
  auto added = NewItem(p, "Shape");
  claPageItem& addedRef = *added;
  area.Space.front()->Item.push_back(std::move(added));
  journal.ChangeAddItem(addedRef, area, static_cast<qint64>(area.Space.front()->Item.size()) - 1);
  addedRef.Dyn().SetValue(u"Left", qint64(5));
  journal.StopStep(QStringLiteral("Delete"));
  journal.ChangeRemoveItem(*area.Space.front()->Item[1], area, 1);
  area.Space.front()->Item.erase(area.Space.front()->Item.begin() + 1);

  // An area moved from the top to the bottom of its page.
  journal.StopStep(QStringLiteral("Move"));
  claPage& page = *p.Page[1];
  journal.ChangeRemoveArea(*page.Area[1], page, 1);
  auto moved = std::move(page.Area[1]);
  page.Area.erase(page.Area.begin() + 1);
  page.Area.push_back(std::move(moved));
  journal.ChangeAddArea(*page.Area.back(), page, static_cast<qint64>(page.Area.size()) - 1);

  // A page deleted; saving then prunes the media entry only it used.
  journal.StopStep(QStringLiteral("Delete page"));
  journal.ChangeRemovePage(*p.Page[3], 3);
  p.Page.erase(p.Page.begin() + 3);
  QTemporaryDir dir;
  ASSERT_EQ(claProjectFile::Save(p, dir.filePath(QStringLiteral("site.svp")), false),
            claProjectFile::SaveResult::Saved);
  EXPECT_EQ(p.Media().Count(), 0);
  const QByteArray saved = Masked(p);
  ASSERT_NE(saved, fixture);

  int undos = 0;
  while (journal.Pos() >= 0 && undos < 100) {
    journal.Undo();
    ++undos;
  }
  EXPECT_EQ(undos, 5);
  EXPECT_EQ(p.Media().Count(), 1);
  EXPECT_EQ(Masked(p), fixture);

  for (int i = 0; i < undos; ++i) journal.Redo();
  EXPECT_EQ(journal.Pos(), journal.Records() - 1);
  EXPECT_EQ(Masked(p), saved);

  // And back once more: the rebuilt objects are whole and found again by their ids.
  while (journal.Pos() >= 0) journal.Undo();
  EXPECT_EQ(Masked(p), fixture);
}
