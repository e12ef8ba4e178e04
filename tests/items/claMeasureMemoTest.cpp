// A frame's measure remembered by what it is a function of: the same inputs answer as the
// measure would without measuring, any changed input (the text, a run's font, the width, a
// template) measures again, a sitemap's pages are drawn once for many sitemaps, and the memo's
// file survives the process, ignores what another program or damage left, and costs nothing
// but time when it cannot be written.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claItemGrowth.h"
#include "claItemPath.h"
#include "claItemText.h"
#include "claMeasureMemo.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray Runs(const QString& text, int size, const QString& font = QStringLiteral("Arial")) {
  return (text + QStringLiteral("|d~1|f~%2|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size).arg(font)).toUtf8();
}

const QString kWords = QStringLiteral("Words enough to need several lines in a frame of this width, and more. ");

class MeasureMemo : public ::testing::Test {
 public:
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    project.Dyn().Assign(u"IdCounter", qint64(100));
    page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    area = claSiteFixtures::AddArea(project, *page, 980, 400);
    claMeasureMemo::Process().Clear();
  }
  void TearDown() override { claMeasureMemo::Process().Clear(); }

  claItemText* AddText(const QByteArray& runs, qint64 width, qint64 left = 20, qint64 top = 20) {
    auto store = std::make_unique<claDynamicVariables>(&project);
    store->Assign(u"Text", runs);
    auto text = claPageItem::New<claItemText>(&project, std::move(store), project.GetId());
    text->Dyn().Assign(u"Left", left);
    text->Dyn().Assign(u"Top", top);
    text->Dyn().Assign(u"Width", width);
    text->Dyn().Assign(u"Height", qint64(20));
    claItemText* raw = text.get();
    area->Item().push_back(std::move(text));
    return raw;
  }
};

struct Measured {
  qint64 width, height;
  bool operator==(const Measured&) const = default;
};

Measured Measure(claPageItem& item) {
  item.MeasureContent();
  return {item.MinWidth, item.MinHeight};
}

// What the measure answers with nothing remembered.
Measured Fresh(claPageItem& item) {
  claMeasureMemo::Process().Clear();
  return Measure(item);
}

}  // namespace

// Each row changes one input of a measured text (or none, in another item at another place):
// the memo answers only when every input is the same, and its answer is the measure's own.
TEST_F(MeasureMemo, AHitOnlyForTheSameInputsAndItAnswersAsTheMeasure) {
  const struct Case {
    const char* name;
    std::function<void(MeasureMemo&, claItemText&)> change;
    bool hit;
  } cases[] = {
      {"the same text in another item at another place", [](MeasureMemo&, claItemText&) {}, true},
      {"the frame moved and made taller",
       [](MeasureMemo&, claItemText& t) {
         t.Dyn().Assign(u"Top", qint64(300));
         t.Dyn().Assign(u"Height", qint64(90));
       },
       true},
      {"one more word", [](MeasureMemo&, claItemText& t) { t.Dyn().Assign(u"Text", Runs(kWords + kWords + "More", 15)); },
       false},
      {"a run's size", [](MeasureMemo&, claItemText& t) { t.Dyn().Assign(u"Text", Runs(kWords + kWords, 28)); }, false},
      {"a run's font",
       [](MeasureMemo&, claItemText& t) {
         t.Dyn().Assign(u"Text", Runs(kWords + kWords, 15, QStringLiteral("Courier New")));
       },
       false},
      {"a narrower frame", [](MeasureMemo&, claItemText& t) { t.Dyn().Assign(u"Width", qint64(160)); }, false},
      {"a padding", [](MeasureMemo&, claItemText& t) { t.Dyn().Assign(u"PaddingLeft", qint64(40)); }, false},
      {"a template's size",
       [](MeasureMemo& m, claItemText&) {
         m.project.FontTemplates().Store(claFontTemplates::kMaster)->Assign(u"Size", qint64(40));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area->Item().resize(1);
    claMeasureMemo::Process().Clear();
    claItemText& first = *AddText(Runs(kWords + kWords, 15), 300);
    const Measured measured = Measure(first);
    ASSERT_EQ(claMeasureMemo::Process().Misses(), 1u);
    claItemText& second = *AddText(Runs(kWords + kWords, 15), 300, 500, 100);
    c.change(*this, second);
    const quint64 hits = claMeasureMemo::Process().Hits();
    const Measured again = Measure(second);
    EXPECT_EQ(claMeasureMemo::Process().Hits() - hits, c.hit ? 1u : 0u);
    if (c.hit) EXPECT_EQ(again, measured);
    EXPECT_EQ(again, Fresh(second)) << "the memo answered otherwise than the measure";
  }
}

// A text being edited is measured from its live runs every time.
TEST_F(MeasureMemo, ATextBeingEditedIsAlwaysMeasured) {
  claItemText& text = *AddText(Runs(kWords, 15), 300);
  Measure(text);
  ASSERT_TRUE(text.CallEditActivate(-32000, -32000));
  const quint64 hits = claMeasureMemo::Process().Hits();
  Measure(text);
  EXPECT_EQ(claMeasureMemo::Process().Hits(), hits);
  text.CallEditDeactivate(-32000, -32000);
}

// A site with a sitemap of every page on each page: the fit draws the pages for the first
// sitemap and answers the others from the memo; a page renamed measures again.
TEST_F(MeasureMemo, ManySitemapsOfTheSamePagesAreDrawnOnce) {
  std::vector<claPageItem*> maps;
  page->Dyn().Assign(u"HasSubPages", true);
  const qint64 base = page->Dyn().GetInt(u"Id");
  for (int i = 0; i < 30; ++i) {
    claPage* p = claSiteFixtures::AddPage(project, base, QStringLiteral("p%1").arg(i), QStringLiteral("Page %1").arg(i));
    p->Dyn().Assign(u"MenuTitle", QStringLiteral("Page %1").arg(i));
    claPageArea* a = claSiteFixtures::AddArea(project, *p, 980, 100);
    claPageItem* map = claSiteFixtures::AddTypedItem(project, *a, QStringLiteral("Path"), 20, 20, 400, 20);
    map->Dyn().Assign(u"Type", qint64(claItemPath::Sitemap));
    map->Dyn().Assign(u"BaseFolder", base);
    maps.push_back(map);
  }
  claItemGrowth::FitAll(project);
  EXPECT_LE(claMeasureMemo::Process().Misses(), 2u) << "a sitemap drew the pages for itself";
  EXPECT_GE(claMeasureMemo::Process().Hits(), 28u);
  const Measured before = Measure(*maps[5]);
  EXPECT_EQ(before, Fresh(*maps[5]));
  project.Page[3]->Dyn().Assign(u"MenuTitle", QStringLiteral("A much longer title of the third page than any before"));
  const quint64 misses = claMeasureMemo::Process().Misses();
  Measure(*maps[5]);
  EXPECT_EQ(claMeasureMemo::Process().Misses(), misses + 1) << "a renamed page was not measured again";
}

// The file: what one process wrote the next one reads; a file of another program, a damaged one
// and a folder that cannot be written each leave a working memo.
TEST(MeasureMemoFile, ReadBackIgnoredWhenForeignOrDamagedAndSafeWhenUnwritable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("cache/measures.bin"));
  claMeasureMemo::Inputs a, b;
  a.Add(QStringLiteral("first"));
  b.Add(QStringLiteral("second"));
  const QByteArray keyA = a.Digest(), keyB = b.Digest();
  {
    claMeasureMemo memo;
    EXPECT_FALSE(memo.UseFile(file)) << "nothing to read yet";
    memo.Remember(keyA, {120, 48}, claMeasureMemo::Keep::Durable);
    memo.Remember(keyB, {7, 9}, claMeasureMemo::Keep::Session);
    ASSERT_TRUE(memo.Write());
  }
  {
    claMeasureMemo memo;
    ASSERT_TRUE(memo.UseFile(file));
    EXPECT_EQ(memo.Find(keyA), (claMeasureMemo::Needs{120, 48}));
    EXPECT_FALSE(memo.Find(keyB)) << "a session's answer went into the file";
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray good = f.readAll();
  f.close();
  const struct Case {
    const char* name;
    QByteArray bytes;
  } bad[] = {
      {"another program's stamp", good.left(8) + QByteArray(20, 'x') + good.mid(28)},
      {"cut short", good.left(good.size() - 5)},
      {"a count larger than what follows", good.left(28) + QByteArray("\xff\xff\xff\x00\x00\x00\x00\x00", 8) + good.mid(36)},
      {"empty", QByteArray()},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.bytes);
    out.close();
    claMeasureMemo memo;
    EXPECT_FALSE(memo.UseFile(file));
    EXPECT_FALSE(memo.Find(keyA));
    memo.Remember(keyA, {1, 2}, claMeasureMemo::Keep::Durable);
    EXPECT_EQ(memo.Find(keyA), (claMeasureMemo::Needs{1, 2}));
    EXPECT_TRUE(memo.Write()) << "the damaged file is replaced whole";
  }
  // A folder that cannot be made: its parent is a file.
  QFile blocker(dir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  claMeasureMemo memo;
  EXPECT_FALSE(memo.UseFile(dir.filePath(QStringLiteral("blocker/measures.bin"))));
  memo.Remember(keyA, {3, 4}, claMeasureMemo::Keep::Durable);
  EXPECT_FALSE(memo.Write());
  EXPECT_EQ(memo.Find(keyA), (claMeasureMemo::Needs{3, 4})) << "the memo lives on in memory";
}
