// A fit of many frames measures the items whose needs are their own side by side before it grows
// them one after the other: each such item is measured once, on the program's threads, and the
// fit then takes that answer instead of measuring again; an item changed since is measured anew;
// and the frames, the pushes and the site a build writes are those of a fit that measures every
// item itself, for every kind of item a site holds.
#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItemForm.h"
#include "claItemGrowth.h"
#include "claItemPath.h"
#include "claItemText.h"
#include "claMeasureMemo.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claThreadBudget.h"
#include "claToolItem.h"
#include "claToolItemFormElement.h"
#include "claWaitFor.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

QByteArray Runs(const QString& text, int size) {
  return (text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size)).toUtf8();
}

// A text of `n` sentences: each text of a fixture needs a height of its own.
QString Sentences(int n) {
  QString s;
  for (int i = 0; i <= n; ++i) s += QStringLiteral("Sentence %1 of a text that wraps in its narrow frame. ").arg(i);
  return s;
}

// A text that counts its measures and the threads they ran on.
class CountedText : public claItemText {
 public:
  CountedText() = default;
  std::atomic<int> measures{0};
  static std::mutex lock;
  static std::set<std::thread::id> threads;
  // While set, a measure waits (once, a while) for a measure on a second thread: on a busy machine
  // one thread may take every text before another one starts, which would tell nothing of whether
  // the texts can be measured side by side. Measured one after the other, nobody comes.
  static bool waitForCompany;
  static bool waited;
  static std::condition_variable joined;

 protected:
  void Event_CalculateMinMax() override {
    ++measures;
    {
      std::unique_lock guard(lock);
      threads.insert(std::this_thread::get_id());
      joined.notify_all();
      if (waitForCompany && !waited) {
        waited = true;
        joined.wait_for(guard, std::chrono::milliseconds(claScaled(kEventTurn)), [] { return threads.size() > 1; });
      }
    }
    claItemText::Event_CalculateMinMax();
  }
};
std::mutex CountedText::lock;
std::set<std::thread::id> CountedText::threads;
bool CountedText::waitForCompany = false;
bool CountedText::waited = false;
std::condition_variable CountedText::joined;

class MeasureMemoSideBySide : public ::testing::Test {
 public:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    claMeasureMemo::Process().Clear();
  }
  void TearDown() override { claMeasureMemo::Process().Clear(); }
};

template <class T = claItemText>
T* AddText(claProject& project, claPageArea& area, int sentences, qint64 top, qint64 left = 20) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  const qint64 id = project.GetId();
  // The id makes every text's words its own: no two share an answer of the memo.
  store->Assign(u"Text", Runs(Sentences(sentences) + QStringLiteral("Item %1.").arg(id), 14));
  auto made = claPageItem::New<T>(&project, std::move(store), id);
  T* text = made.get();
  area.Space[0]->Item.push_back(std::move(made));
  text->CallSetBase(&project);
  text->Dyn().Assign(u"Left", left);
  text->Dyn().Assign(u"Top", top);
  text->Dyn().Assign(u"Width", qint64(160));
  text->Dyn().Assign(u"Height", qint64(10));
  return text;
}

// Every frame of the project by item id: what a fit wrote.
std::map<qint64, std::vector<qint64>> Frames(const claProject& project) {
  std::map<qint64, std::vector<qint64>> out;
  const auto area = [&](const claPageArea& a) {
    for (const auto& space : a.Space)
      for (size_t i = 1; i < space->Item.size(); ++i) {
        const claDynamicVariables& d = space->Item[i]->Dyn();
        out[d.GetInt(u"Id")] = {d.GetInt(u"Left"), d.GetInt(u"Top"), d.GetInt(u"Width"), d.GetInt(u"Height")};
      }
  };
  for (size_t i = 1; i < project.Page.size(); ++i)
    for (size_t j = 1; j < project.Page[i]->Area.size(); ++j) area(*project.Page[i]->Area[j]);
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) area(*project.TemplateArea[i]);
  return out;
}

// Every file of a built site by its path, the site's change stamp in the addresses of its styles
// and scripts left out (two builds stamp it a second or more apart).
std::map<QString, QByteArray> SiteFiles(const QString& folder) {
  static const QRegularExpression kStamp(QStringLiteral("\\?cdate=[0-9]{14}"));
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.endsWith(u".html") && !path.endsWith(u".css")) continue;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    files[path.mid(folder.size())] = QString::fromUtf8(f.readAll()).replace(kStamp, QStringLiteral("?cdate=")).toUtf8();
  }
  return files;
}

enum class Kind { Text, TemplateText, Form, Button, Menu, Sitemap };
struct Case {
  const char* name;
  Kind kind;
};

// A site of a few pages whose frames were all saved too small: on each page a column of texts that
// push one another and, beside them, items of `kind`.
void MakeSite(claProject& project, Kind kind) {
  project.Dyn().Assign(u"IdCounter", qint64(100));
  claPage* home = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
  const qint64 homeId = home->Dyn().GetInt(u"Id");
  claPageArea* shared = nullptr;
  if (kind == Kind::TemplateText) {
    project.TemplateArea.push_back(std::make_unique<claPageArea>(
        &project, std::make_unique<claDynamicVariables>(&project), project.GetId(), QStringLiteral("Header")));
    shared = project.TemplateArea.back().get();
    shared->Dyn().Assign(u"Width", qint64(980));
    shared->Dyn().Assign(u"Height", qint64(40));
    for (int i = 0; i < 24; ++i) AddText(project, *shared, i % 5, 20 + 14 * i, 700);
  }
  for (int p = 0; p < 4; ++p) {
    claPage* page = p == 0 ? home
                           : claSiteFixtures::AddPage(project, homeId, QStringLiteral("page%1").arg(p),
                                                      QStringLiteral("Page %1").arg(p));
    page->Dyn().Assign(u"MenuTitle", QStringLiteral("Page number %1 of the site").arg(p));
    claPageArea* area = claSiteFixtures::AddArea(project, *page, 980, 60);
    if (shared) area->Dyn().Assign(u"TemplateArea", shared->Id());
    for (int i = 0; i < 20; ++i) AddText(project, *area, (i * 7 + p) % 6, 20 + 12 * i);
    for (int i = 0; i < 3; ++i) {
      const qint64 top = 20 + 60 * i;
      switch (kind) {
        case Kind::Text:
        case Kind::TemplateText:
          break;
        case Kind::Form: {
          claPageItem* form = claSiteFixtures::AddTypedItem(project, *area, QStringLiteral("Form"), 300, top, 300, 10);
          claToolItemForm::SetDefaultElements(static_cast<claItemForm&>(*form));
          static_cast<claItemForm&>(*form).SaveContent();
          form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
          form->Dyn().Assign(u"HasPrivacyOptIn", false);
          break;
        }
        case Kind::Button: {
          claPageItem* button = claSiteFixtures::AddTypedItem(project, *area, QStringLiteral("Button"), 300, top, 20, 5);
          button->Dyn().Assign(u"ButtonCaption", QStringLiteral("Send the order %1 now").arg(i));
          break;
        }
        case Kind::Menu:
          claSiteFixtures::AddTypedItem(project, *area, QStringLiteral("Menu"), 300, top, 40, 5);
          break;
        case Kind::Sitemap: {
          claPageItem* map = claSiteFixtures::AddTypedItem(project, *area, QStringLiteral("Path"), 300, top, 200, 5);
          map->Dyn().Assign(u"Type", qint64(claItemPath::Sitemap));
          map->Dyn().Assign(u"BaseFolder", homeId);
          break;
        }
      }
    }
  }
}

}  // namespace

// The texts of a fit, among them one named twice (as a list of a shared area's items may): each
// is measured once, side by side on the program's threads, and the fit looks none of them up
// again; the frames it writes are those of a fit that measures each text itself.
TEST_F(MeasureMemoSideBySide, EachTextIsMeasuredOnceSideBySideAndFittedAsOneByOne) {
  if (claThreadBudget::Process().Threads() < 2) GTEST_SKIP() << "one processor: the fit measures every item itself";
  const auto make = [](claProject& project, std::vector<CountedText*>& texts) {
    project.Dyn().Assign(u"IdCounter", qint64(100));
    claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    claPageArea* area = claSiteFixtures::AddArea(project, *page, 980, 60);
    for (int i = 0; i < 64; ++i) texts.push_back(AddText<CountedText>(project, *area, i % 9, 20 + 12 * i, 20 + 170 * (i % 5)));
    return area;
  };
  claProject alone, ahead;
  std::vector<CountedText*> aloneTexts, aheadTexts;
  claPageArea* aloneArea = make(alone, aloneTexts);
  claPageArea* aheadArea = make(ahead, aheadTexts);
  ASSERT_EQ(Frames(alone), Frames(ahead));

  EXPECT_GT(claItemGrowth::FitAreas(alone, {aloneArea}, claItemGrowth::Measure::OnThisThread), 0);
  claMeasureMemo::Process().Clear();
  CountedText::threads.clear();
  CountedText::waitForCompany = claThreadBudget::Process().Threads() > 1;
  CountedText::waited = false;
  const int grown = claItemGrowth::FitAreas(ahead, {aheadArea, aheadArea}, claItemGrowth::Measure::SideBySide);
  CountedText::waitForCompany = false;
  EXPECT_GT(grown, 0);
  for (size_t i = 0; i < aheadTexts.size(); ++i) EXPECT_EQ(aheadTexts[i]->measures.load(), 1) << "text " << i;
  EXPECT_EQ(claMeasureMemo::Process().Misses(), aheadTexts.size());
  EXPECT_EQ(claMeasureMemo::Process().Hits(), 0u) << "the fit asked the memo again for a text measured ahead";
  if (claThreadBudget::Process().Threads() > 1) {
    EXPECT_GT(CountedText::threads.size(), 1u) << "the texts were measured one after the other";
  }
  EXPECT_EQ(Frames(alone), Frames(ahead)) << "the growths and pushes differ from a fit that measures each text itself";
  EXPECT_EQ(claItemGrowth::FitAll(ahead), 0) << "a frame was left too small";
}

// An answer measured ahead holds only while the item's settings are those it was measured with:
// a text made narrower (or given other words) after its measure is measured again by the fit.
TEST_F(MeasureMemoSideBySide, AnItemChangedAfterItsMeasureIsMeasuredAgain) {
  claProject project;
  project.Dyn().Assign(u"IdCounter", qint64(100));
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
  claPageArea* area = claSiteFixtures::AddArea(project, *page, 980, 60);
  std::vector<claPageItem*> items;
  for (int i = 0; i < 40; ++i) items.push_back(AddText(project, *area, i % 4, 20 + 200 * (i % 4), 20 + 240 * (i / 10)));
  claPageItem* form = claSiteFixtures::AddTypedItem(project, *area, QStringLiteral("Form"), 20, 900, 300, 10);
  items.push_back(form);
  const claItemGrowth::MeasuredSideBySide measured(items);
  if (claThreadBudget::Process().Threads() < 2) GTEST_SKIP() << "one processor: the fit measures every item itself";
  EXPECT_EQ(measured.Count(), 40u) << "only the texts' needs are their own";
  EXPECT_FALSE(measured.For(*form)) << "a form is measured by the fit";
  items[3]->MeasureContent();
  ASSERT_TRUE(measured.For(*items[3]));
  EXPECT_EQ(measured.For(*items[3])->height, items[3]->MinHeight);
  EXPECT_EQ(measured.For(*items[3])->width, items[3]->MinWidth);
  // Moved and pushed, the text needs what it needed.
  items[5]->Dyn().SetValue(u"Top", qint64(700));
  EXPECT_TRUE(measured.For(*items[5]));
  items[7]->Dyn().SetValue(u"Width", qint64(60));
  EXPECT_FALSE(measured.For(*items[7])) << "a narrower text kept the answer of its former width";
  items[9]->Dyn().SetValue(u"Text", Runs(Sentences(12), 14));
  EXPECT_FALSE(measured.For(*items[9])) << "a longer text kept the answer of its former words";
  {
    const claVarSetScope phone(2);
    EXPECT_FALSE(measured.For(*items[3])) << "an answer of the base values read in another variant set";
  }
}

class ContentFitSideBySide : public MeasureMemoSideBySide, public ::testing::WithParamInterface<Case> {};

// A build on the pool (its windows' texts measured side by side) and a build on one thread (every
// item measured by the fit itself) of the same site saved too small write the same frames into
// the document and the same pages.
TEST_P(ContentFitSideBySide, ABuildOnThePoolFitsAndWritesAsABuildOnOneThread) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  std::map<qint64, std::vector<qint64>> frames[2];
  std::map<QString, QByteArray> files[2];
  const claSiteBuild::Workers workers[2] = {claSiteBuild::Workers::Pool, claSiteBuild::Workers::OneThread};
  for (int run = 0; run < 2; ++run) {
    claMeasureMemo::Process().Clear();
    claProject project;
    MakeSite(project, GetParam().kind);
    const std::map<qint64, std::vector<qint64>> saved = Frames(project);
    const QString out = folder.filePath(QString::number(run));
    claSiteBuild::Request request{.folder = out, .workers = workers[run], .windowTexts = 24};
    claPerformProgress progress;
    const claSiteBuild::Result result = claSiteBuild(project, request, &progress).Run();
    ASSERT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
    frames[run] = Frames(project);
    EXPECT_NE(frames[run], saved) << "nothing was fitted";
    EXPECT_EQ(claItemGrowth::FitAll(project), 0) << "a frame was left too small";
    files[run] = SiteFiles(out);
  }
  EXPECT_EQ(frames[0], frames[1]);
  ASSERT_FALSE(files[0].empty());
  ASSERT_EQ(files[0].size(), files[1].size());
  for (const auto& [path, bytes] : files[0]) EXPECT_EQ(bytes.toStdString(), files[1][path].toStdString()) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContentFitSideBySide,
                         ::testing::Values(Case{"plain_text", Kind::Text}, Case{"template_text", Kind::TemplateText},
                                           Case{"form", Kind::Form}, Case{"button_label", Kind::Button},
                                           Case{"menu_label", Kind::Menu}, Case{"sitemap", Kind::Sitemap}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
