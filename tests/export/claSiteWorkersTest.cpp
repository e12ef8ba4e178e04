// The site build shares its work out over the processors: texts made ahead, pictures rendered on
// the pool, files written on the writer's threads. None of that may change a byte of the site: a
// run that does everything on its own thread is the reference. And a page whose export throws
// stops the run, whichever way it works, with one program error and no page file half-written.
#include "claServerFileNames.h"
#include "claShopFixture.h"
#include "claFolderSnapshot.h"
#include "ScopedEnv.h"

#include "claFormElement.h"
#include "claItemForm.h"
#include "claItemGallery.h"
#include "claException.h"
#include "claItemPicture.h"
#include "claItemText.h"
#include "claItemWalk.h"
#include "claStyledText.h"
#include "claPageTurns.h"
#include "claThreadBudget.h"

#include <QBuffer>
#include <algorithm>
#include <QMap>
#include <QPainter>
#include <gtest/gtest.h>
#include <dirent.h>
#include <sched.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using claServerFileNames::kManifest;

namespace {

using Workers = claSiteBuild::Workers;

QByteArray Png(int width, int height, QColor colour) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(colour);
  QPainter(&picture).fillRect(0, 0, width / 3, height / 2, Qt::white);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

// The clock dates what the site is made of (media as they are inserted, stores the user's answers
// fill), and the pages carry the latest date of their items: every time of the seconds `from` to
// `to` that the site's files spell, as a page's date in its style sheet's address or as a file's
// date in the manifest, becomes one mark; and so does the day, as the sitemap spells it, of two
// runs on either side of midnight.
// A build with a memo of content dates of its own, empty: the files it dates by what they hold
// carry its own clock, as MaskClock expects, whatever build of the same site ran before it.
struct OwnContentDates {
  QTemporaryDir cache;
  ScopedEnv env{"XDG_CACHE_HOME", cache.path()};
};

void MaskDigests(QMap<QString, QByteArray>& files) { CheckAndMaskDigests(files, QString(kManifest)); }

void MaskClock(QMap<QString, QByteArray>& files, qint64 from, qint64 to) {
  const auto mask = [&files](const QDateTime& at, const QString& format) {
    for (const QDateTime& t : {at, at.toLocalTime()}) {
      const QByteArray spelt = t.toString(format).toUtf8();
      for (QByteArray& bytes : files) bytes.replace(spelt, "<the run's clock>");
    }
  };
  for (qint64 s = from; s <= to; ++s)
    for (const QString& format : {QStringLiteral("yyyyMMddHHmmss"), QStringLiteral("yyyy-MM-dd HH:mm:ss")})
      mask(QDateTime::fromSecsSinceEpoch(s, Qt::UTC), format);
  for (const qint64 s : {from, to}) mask(QDateTime::fromSecsSinceEpoch(s, Qt::UTC), QStringLiteral("yyyy-MM-dd"));
}

// A site that meets what the run hands out in the order of its pages: every item kind, twice;
// enough texts for several threads to make them; two different photos under one name, shown on
// several pages at several sizes; site icons of two colours, whose manifests are numbered; a shop;
// a form without its recipient, which the run asks for on its sheet; and an alias page.
struct Site : claShopFixture {
  claPage* start = nullptr;

  // `pages` pages after the start page, with `texts` texts each.
  explicit Site(const QString& aliasTarget, int pages = 12, int texts = 3) {
    // This version's own project: the run keeps the stored dates, which the pages carry.
    project->Dyn().Assign(u"SolvantoVersion", Host().ShortVersion());
    project->Dyn().Assign(u"ModificationDate", claDate{1700000000.0});
    // Drawn for each new project; the pages' cookie notices carry it.
    project->Dyn().Assign(u"WebsiteId", qint64(728310));
    project->Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
    project->Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
    project->Dyn().Assign(u"SitemapXmlCreate", true);
    project->Dyn().Assign(u"RobotsTxtCreate", true);
    Shop().Dyn()->Assign(Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    const qint64 icon = project->Media().InsertMedia(Png(64, 64, Qt::darkGreen), QStringLiteral("icon.png"),
                                                     QImage(), QString());
    project->Dyn().Assign(u"MetaTagIcon", icon);
    project->Dyn().Assign(u"MetaTagBackgroundColor", claColor(0x33, 0x66, 0x99));
    const qint64 red = project->Media().InsertMedia(Png(240, 160, Qt::red), QStringLiteral("photo.png"), QImage(),
                                                    QString());
    const qint64 blue = project->Media().InsertMedia(Png(300, 200, Qt::blue), QStringLiteral("photo.png"), QImage(),
                                                     QString());

    start = AddPage(QStringLiteral("index"));
    AddCart(start);
    AddProduct(start, QStringLiteral("A-1"), QStringLiteral("Mug"), 9.5);
    AddProduct(start, QStringLiteral("B-2"), QStringLiteral("Cup"), 4.25, 140);
    auto* form = Add<claItemForm>("Form", start, 20, 200, 400, 200);
    form->Dyn().Assign(u"Type", qint64(0));
    form->Dyn().Assign(u"HasPrivacyOptIn", false);
    form->Dyn().Assign(u"Email", QString());
    form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr))
        ->Record()
        .Assign(u"Name", QStringLiteral("name"));

    const QStringList types = claItemFactory::Types();
    for (int n = 1; n <= pages; ++n) {
      claPage* page = AddPage(QStringLiteral("p%1").arg(n));
      if (n % 4 == 0) {
        page->Dyn().Assign(u"MetaTagHasBackgroundColor", true);
        page->Dyn().Assign(u"MetaTagBackgroundColor", claColor(0, 0, 0));
      }
      qint64 top = 10;
      for (int t = 0; t < texts; ++t) {
        const QString text = QStringLiteral("Page %1 text %2 <&>|d~1|f~Arial|x~0|c~000000000|s~%3|z~5|t~0~20~0|\\")
                                 .arg(n)
                                 .arg(t)
                                 .arg(12 + t * 2);
        Add<claPageItem>("Text", page, 10, top, 600, 40)->Dyn().Assign(u"Text", text.toUtf8());
        top += 50;
      }
      for (int p = 0; p < 2; ++p) {
        auto* picture = Add<claItemPicture>("Picture", page, 620, 10 + p * 220, 120 + 40 * ((n + p) % 3), 80 + p * 20);
        picture->Dyn().Assign(u"FileId", (n + p) % 2 ? red : blue);
      }
      // Every kind on two pages: a kind's run memo is made by the first and read by the second.
      if (n == 3 || n == 9)
        for (const QString& type : types) {
          claPageItem* item = Add<claPageItem>(type.toLatin1().constData(), page, 10, top, 200, 100);
          // A new shape draws its colour.
          if (type == u"Shape") item->Dyn().Assign(u"FillColor", claColor(0x80, 0x40, 0x00));
          top += 110;
        }
    }
    claPage* alias = AddPage(QStringLiteral("brochure.pdf"));
    alias->Dyn().Assign(u"Alias", aliasTarget);
    // Whatever else the build asks for, it gets an address that every field takes.
    for (int i = 0; i < 40; ++i) host.values << QStringLiteral("owner@example.com");
    StampAsMadeAt(1700000000.0);
  }

  claSiteBuild::Result Run(Workers workers, size_t windowTexts = claSiteBuild::Request{}.windowTexts) {
    return claSiteBuild(*project,
                        {.folder = Out(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Site"),
                         .workers = workers, .windowTexts = windowTexts},
                        &progress)
        .Run();
  }
};

// The alias page's target in `temp`, dated, as the manifest lists it; empty when it cannot be written.
QString WriteBrochure(const QTemporaryDir& temp) {
  const QString brochure = temp.path() + QStringLiteral("/brochure.pdf");
  QFile f(brochure);
  if (!f.open(QIODevice::WriteOnly) || f.write("%PDF-1.4 a brochure") < 0 || !f.flush()) return {};
  // The copy keeps the date, which the manifest lists.
  if (!f.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime)) return {};
  return brochure;
}

// The site of `pages` pages with `texts` texts each, built on one thread (`built[0]`) and on the
// pool (`built[1]`), each from a project of its own.
void BuildBothWays(int pages, int texts, QMap<QString, QByteArray> (&built)[2]) {
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  const Workers ways[2] = {Workers::OneThread, Workers::Pool};
  for (int w = 0; w < 2; ++w) {
    SCOPED_TRACE(w == 0 ? "one thread" : "pool");
    const OwnContentDates dates;
    const qint64 began = QDateTime::currentSecsSinceEpoch();
    Site site(brochure, pages, texts);
    const claSiteBuild::Result result = site.Run(ways[w]);
    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(result.ending, claSiteBuild::Ending::Built)
        << result.failure.toStdString() << site.host.programErrors.join(u'\n').toStdString();
    // The form's recipient was asked on the one sheet, before the round that built the site.
    ASSERT_EQ(site.host.sheets.size(), 1);
    EXPECT_TRUE(site.host.programErrors.isEmpty()) << site.host.programErrors.join(u'\n').toStdString();
    built[w] = FolderSnapshot(site.Out());
    MaskDigests(built[w]);
    MaskClock(built[w], began, ended);
  }
}

void ExpectSame(const QMap<QString, QByteArray>& one, const QMap<QString, QByteArray>& pool) {
  EXPECT_EQ(pool.keys(), one.keys());
  for (auto it = one.cbegin(); it != one.cend(); ++it)
    EXPECT_TRUE(pool.value(it.key()) == it.value()) << it.key().toStdString() << " differs";
}

}  // namespace

TEST(SiteWorkers, TheRunOnThePoolWritesTheSiteOfTheRunOnOneThread) {
  QMap<QString, QByteArray> built[2];
  BuildBothWays(12, 3, built);
  if (HasFatalFailure()) return;
  const QMap<QString, QByteArray>& one = built[0];
  // The site holds what the comparison is about.
  ASSERT_TRUE(one.contains(QStringLiteral("p12.html")));
  ASSERT_TRUE(one.contains(QStringLiteral("brochure.pdf")));
  ASSERT_TRUE(one.contains(QString(kManifest)));
  int photos = 0, manifests = 0;
  for (auto it = one.cbegin(); it != one.cend(); ++it) {
    photos += it.key().contains(QStringLiteral("photo"));
    manifests += it.key().contains(QStringLiteral("manifest_"));
  }
  EXPECT_GE(photos, 2) << "the two photos of one name";
  EXPECT_EQ(manifests, 2) << "the icons of two colours";
  EXPECT_TRUE(one.value(QStringLiteral("p7.html")).contains("Page 7 text 2 &lt;&amp;&gt;"));

  ExpectSame(one, built[1]);
}

// Hundreds of pages: their texts fill more than one window, so a window's texts are built and let
// go while pages of the window before are written, and every writer's thread has pages to write.
TEST(SiteWorkers, ASiteOfHundredsOfPagesIsTheSameOnThePoolAsOnOneThread) {
  QMap<QString, QByteArray> built[2];
  BuildBothWays(330, 13, built);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(built[0].contains(QStringLiteral("p330.html")));
  EXPECT_TRUE(built[0].value(QStringLiteral("p330.html")).contains("Page 330 text 12 &lt;&amp;&gt;"));
  ExpectSame(built[0], built[1]);
}

namespace {
// The processors the calling thread may run on, narrowed to the first `count` of them while one
// lives; the build's threads and the budget go by the calling thread's.
class Processors {
 public:
  explicit Processors(int count) {
    sched_getaffinity(0, sizeof mAll, &mAll);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&some) < count; ++c)
      if (CPU_ISSET(c, &mAll)) CPU_SET(c, &some);
    mSet = sched_setaffinity(0, sizeof some, &some) == 0;
  }
  ~Processors() { sched_setaffinity(0, sizeof mAll, &mAll); }
  bool Set() const { return mSet; }

 private:
  cpu_set_t mAll;
  bool mSet = false;
};
}  // namespace

// The pages are exported side by side by as many threads as the processors allow, each page
// committed in page order by whichever thread finishes the page before it, in windows of a few
// texts: on any number of processors the site is the one-thread run's, byte for byte.
TEST(SiteWorkers, TheSiteIsTheSameOnOneTwoFourAndFifteenProcessors) {
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  constexpr int kPages = 90, kTexts = 3;
  constexpr size_t kWindowTexts = 48;
  const auto build = [&](Workers workers, int processors) {
    const Processors pinned(processors);
    EXPECT_TRUE(pinned.Set());
    const OwnContentDates dates;
    const qint64 began = QDateTime::currentSecsSinceEpoch();
    Site site(brochure, kPages, kTexts);
    const claSiteBuild::Result result = site.Run(workers, kWindowTexts);
    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(result.ending, claSiteBuild::Ending::Built)
        << result.failure.toStdString() << site.host.programErrors.join(u'\n').toStdString();
    EXPECT_TRUE(site.host.programErrors.isEmpty()) << site.host.programErrors.join(u'\n').toStdString();
    QMap<QString, QByteArray> files = FolderSnapshot(site.Out());
    MaskDigests(files);
    MaskClock(files, began, ended);
    return files;
  };
  const QMap<QString, QByteArray> one = build(Workers::OneThread, CPU_SETSIZE);
  ASSERT_TRUE(one.contains(QStringLiteral("p%1.html").arg(kPages)));
  for (const int processors : {1, 2, 4, 15}) {
    SCOPED_TRACE(testing::Message() << processors << " processors");
    ExpectSame(one, build(Workers::Pool, processors));
  }
}

namespace {
const char kTemplateText[] = "Shown On Every Page";

// The site with its pages' areas based on one template area that holds a text, also inside a group;
// the search item of the site's every-kind pages reads every page's texts.
void AddTemplateText(Site& site) {
  claProject& project = *site.project;
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("Band")));
  claPageArea& band = *project.TemplateArea.back();
  band.Dyn().Assign(u"Width", qint64(980));
  band.Dyn().Assign(u"Height", qint64(60));
  band.Dyn().Assign(u"ModificationDate", claDate{1700000000.0});
  auto group = claItemFactory::Create(QStringLiteral("Group"), &project, nullptr);
  for (claPageItem* holder : {static_cast<claPageItem*>(nullptr), group.get()}) {
    auto text = claItemFactory::Create(QStringLiteral("Text"), &project, nullptr);
    claDynamicVariables& d = text->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Width", qint64(400));
    d.Assign(u"Height", qint64(30));
    d.Assign(u"ModificationDate", claDate{1700000000.0});
    d.Assign(u"Text", QStringLiteral("%1 %2|d~1|f~Arial|x~0|c~000000000|s~12|z~5|t~0~20~0|\\")
                          .arg(QLatin1String(kTemplateText), holder ? QStringLiteral("grouped") : QStringLiteral("alone"))
                          .toUtf8());
    text->CallSetBase(&project);
    if (holder) holder->GroupItems()->push_back(std::move(text));
    else band.Space[0]->Item.push_back(std::move(text));
  }
  group->Dyn().Assign(u"Id", project.GetId());
  group->Dyn().Assign(u"Width", qint64(400));
  group->Dyn().Assign(u"Height", qint64(30));
  group->Dyn().Assign(u"Top", qint64(30));
  group->Dyn().Assign(u"ModificationDate", claDate{1700000000.0});
  group->CallSetBase(&project);
  band.Space[0]->Item.push_back(std::move(group));
  const qint64 id = band.Dyn().GetInt(u"Id");
  for (size_t p = 1; p < project.Page.size(); ++p)
    for (size_t a = 1; a < project.Page[p]->Area.size(); ++a) project.Page[p]->Area[a]->Dyn().Assign(u"TemplateArea", id);
}

// The texts of the pages' own areas, and whether each is built.
std::vector<bool> OwnTextsBuilt(const claProject& project) {
  std::vector<bool> built;
  for (size_t p = 1; p < project.Page.size(); ++p)
    for (size_t a = 1; a < project.Page[p]->Area.size(); ++a)
      for (const auto& space : project.Page[p]->Area[a]->Space)
        claItemWalk::Each(space->Item, [&](claPageItem& item) {
          if (auto* text = dynamic_cast<claItemText*>(&item)) built.push_back(text->Text().Initialized);
        });
  return built;
}
}  // namespace

// A template text is exported by every page that shows it, from the one text prepared for the
// first; the search index reads every page's texts after the pages. Windows of a few texts, which
// let go of each page's texts after their pages, give the site of one window for all of them, and
// the index does not build the texts that the windows let go of.
TEST(SiteWorkers, ATemplateTextAndTheSearchIndexAreTheSameInSmallWindowsAsInOne) {
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  struct Way {
    const char* name;
    Workers workers;
    size_t windowTexts;
  };
  const Way ways[] = {
      {"one window on the pool", Workers::Pool, size_t(-1)},
      {"windows of 5 texts on the pool", Workers::Pool, 5},
      {"windows of 5 texts on one thread", Workers::OneThread, 5},
  };
  QMap<QString, QByteArray> built[std::size(ways)];
  for (size_t w = 0; w < std::size(ways); ++w) {
    SCOPED_TRACE(ways[w].name);
    const OwnContentDates dates;
    const qint64 began = QDateTime::currentSecsSinceEpoch();
    Site site(brochure, 30, 3);
    AddTemplateText(site);
    const claSiteBuild::Result result = site.Run(ways[w].workers, ways[w].windowTexts);
    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(result.ending, claSiteBuild::Ending::Built)
        << result.failure.toStdString() << site.host.programErrors.join(u'\n').toStdString();
    const std::vector<bool> own = OwnTextsBuilt(*site.project);
    ASSERT_GE(own.size(), 90u);
    EXPECT_EQ(std::count(own.begin(), own.end(), true), 0) << "every window let go of its pages' texts";
    built[w] = FolderSnapshot(site.Out());
    MaskDigests(built[w]);
    MaskClock(built[w], began, ended);
  }
  const QMap<QString, QByteArray>& one = built[0];
  const QByteArray index = one.value(QStringLiteral("support/search/indexes/website.txt"));
  ASSERT_FALSE(index.isEmpty()) << one.keys().join(u' ').toStdString();
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(n);
    const QByteArray page = one.value(QStringLiteral("p%1.html").arg(n));
    EXPECT_TRUE(page.contains("Shown On Every Page alone"));
    EXPECT_TRUE(page.contains("Shown On Every Page grouped"));
    EXPECT_TRUE(index.contains(QStringLiteral("page %1 text 2 <&>").arg(n).toUtf8()));
  }
  EXPECT_TRUE(index.contains("shown on every page alone"));
  for (size_t w = 1; w < std::size(ways); ++w) {
    SCOPED_TRACE(ways[w].name);
    ExpectSame(one, built[w]);
  }
}

// Many windows of pages: the pages' threads, and those that build each window's texts and fit its
// frames, are started once for the run, not again for every window. What a run starts is then no
// function of how many windows its pages fill: the same site in many small windows starts no more
// threads than in a few larger ones, nor those than in a single window (whose first and only
// window's texts give the most work to helpers). On every number of processors, and the site stays
// the one a single thread writes.
TEST(SiteWorkers, ARunOfManyWindowsStartsItsThreadsOnce) {
  const int usable = claThreadBudget::UsableProcessors();
  if (usable < 2) GTEST_SKIP() << "one processor: the run starts no threads";
  claThreadBudget& budget = claThreadBudget::Process();
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  constexpr int kPages = 240;
  // Texts a window holds: every text of the site, twelve windows' worth, seventy-two windows' worth.
  constexpr size_t kWindows[] = {size_t(-1), 60, 10};
  const auto build = [&](Workers workers, size_t windowTexts, quint64* started) {
    const OwnContentDates dates;
    const qint64 began = QDateTime::currentSecsSinceEpoch();
    Site site(brochure, kPages, 3);
    const quint64 before = budget.Started();
    const claSiteBuild::Result result = site.Run(workers, windowTexts);
    if (started) *started = budget.Started() - before;
    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(result.ending, claSiteBuild::Ending::Built)
        << result.failure.toStdString() << site.host.programErrors.join(u'\n').toStdString();
    QMap<QString, QByteArray> files = FolderSnapshot(site.Out());
    MaskDigests(files);
    MaskClock(files, began, ended);
    return files;
  };
  std::vector<int> counts;
  for (const int processors : {2, 3, 6, usable})
    if (processors <= usable && std::find(counts.begin(), counts.end(), processors) == counts.end()) counts.push_back(processors);
  for (const int processors : counts) {
    SCOPED_TRACE(testing::Message() << processors << " processors");
    const Processors pinned(processors);
    ASSERT_TRUE(pinned.Set());
    quint64 started[std::size(kWindows)] = {};
    for (size_t w = 0; w < std::size(kWindows); ++w) build(Workers::Pool, kWindows[w], &started[w]);
    EXPECT_GT(started[0], 0u) << "the run started no threads of its own";
    EXPECT_LE(started[1], started[0]) << "threads started for every window";
    EXPECT_LE(started[2], started[1]) << "threads started for every window";
  }
  ExpectSame(build(Workers::OneThread, kWindows[1], nullptr), build(Workers::Pool, kWindows[1], nullptr));
}

namespace {
// An item whose export fails half-way through its page, after the page's head and the items
// before it were written into the page.
class FailingItem : public claPageItem {
 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  void Event_Export(claHtmlFile&, claCreateWebsite&, qint64, qint64) override {
    throw claIOException(QStringLiteral("The failing item cannot be exported."));
  }
};
}  // namespace

TEST(SiteWorkers, APageWhoseExportThrowsStopsTheRunWithOneErrorAndNoHalfWrittenPage) {
  for (const Workers workers : {Workers::OneThread, Workers::Pool}) {
    SCOPED_TRACE(workers == Workers::Pool ? "pool" : "one thread");
    QTemporaryDir temp;
    Site site(temp.path() + QStringLiteral("/none.pdf"));
    claPage* broken = site.project->Page[5].get();
    ASSERT_EQ(broken->Dyn().GetString(u"Name"), QStringLiteral("p4"));
    auto item = claPageItem::New<FailingItem>(site.project.get(), nullptr, site.project->GetId());
    item->Dyn().Assign(u"Width", qint64(50));
    item->Dyn().Assign(u"Height", qint64(50));
    site.AreaOf(broken).Space[0]->Item.push_back(std::move(item));

    const claSiteBuild::Result result = site.Run(workers);
    EXPECT_EQ(result.ending, claSiteBuild::Ending::Failed);
    EXPECT_TRUE(result.failure.contains(QStringLiteral("failing item"))) << result.failure.toStdString();
    EXPECT_EQ(site.host.programErrors.size(), 1);
    // The pages before it are whole; its own file holds nothing of it, and none after it is there.
    const QMap<QString, QByteArray> files = FolderSnapshot(site.Out());
    for (int n = 1; n <= 3; ++n)
      EXPECT_TRUE(files.value(QStringLiteral("p%1.html").arg(n)).trimmed().endsWith("</html>")) << n;
    EXPECT_TRUE(files.value(QStringLiteral("p4.html")).isEmpty());
    for (int n = 5; n <= 12; ++n) EXPECT_FALSE(files.contains(QStringLiteral("p%1.html").arg(n))) << n;
  }
}

namespace {
// Items of two pages that meet while both pages are being exported: the first waits until the
// second has begun. Pages exported one after the other never meet, and the first gives up.
struct Meeting {
  std::mutex lock;
  std::condition_variable changed;
  int begun = 0;
  bool met = false;
};

class MeetingItem : public claPageItem {
 public:
  Meeting* meeting = nullptr;
  bool waits = false;

 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  void Event_Export(claHtmlFile&, claCreateWebsite&, qint64, qint64) override {
    std::unique_lock lock(meeting->lock);
    ++meeting->begun;
    meeting->changed.notify_all();
    if (waits) meeting->met = meeting->changed.wait_for(lock, std::chrono::seconds(60), [this] { return meeting->begun >= 2; });
  }
};
}  // namespace

// The pool exports the pages side by side, and what they write is still the one-thread run's.
TEST(SiteWorkers, ThePoolExportsPagesSideBySide) {
  if (claThreadBudget::UsableProcessors() < 2) GTEST_SKIP() << "one processor";
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  Site site(brochure);
  Meeting meeting;
  for (const int n : {1, 2}) {
    claPage* page = site.project->Page[size_t(n + 1)].get();
    ASSERT_EQ(page->Dyn().GetString(u"Name"), QStringLiteral("p%1").arg(n));
    auto item = claPageItem::New<MeetingItem>(site.project.get(), nullptr, site.project->GetId());
    item->meeting = &meeting;
    item->waits = n == 1;
    // First on its page: before the pictures, whose new names wait for the pages before.
    auto& items = site.AreaOf(page).Space[0]->Item;
    items.insert(items.begin() + 1, std::move(item));
  }
  const claSiteBuild::Result result = site.Run(Workers::Pool);
  ASSERT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
  EXPECT_TRUE(meeting.met) << "the first page's export ended before the second page's began";
}

namespace {
// On its page, in the page's turn (every page before it committed): counts the texts of `before`'s
// own areas that are still built.
class TextsProbe : public claPageItem {
 public:
  std::vector<const claPage*> before;
  int stillBuilt = -1;

 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  void Event_Export(claHtmlFile&, claCreateWebsite&, qint64, qint64) override {
    claPageTurns::AwaitTurn();
    stillBuilt = 0;
    for (const claPage* page : before)
      for (size_t a = 1; a < page->Area.size(); ++a)
        for (const auto& space : page->Area[a]->Space)
          claItemWalk::Each(space->Item, [this](claPageItem& item) {
            if (auto* text = dynamic_cast<claItemText*>(&item)) stillBuilt += text->Text().Initialized;
          });
  }
};
}  // namespace

// A page's own texts, built with its window's, were kept until the window's last page was written:
// a window of a large site held thousands. Each page exported side by side lets go of them once it
// is written, while the pages after it in the window go on.
TEST(SiteWorkers, APageLetsGoOfItsOwnTextsOnceItIsWrittenNotAtItsWindowsEnd) {
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  constexpr int kPages = 20;
  Site site(brochure, kPages, 3);
  // The pages p1 to p19 (after the start page, which is written on its own before the others).
  auto probe = claPageItem::New<TextsProbe>(site.project.get(), nullptr, site.project->GetId());
  TextsProbe& seen = *probe;
  for (int n = 1; n < kPages; ++n) seen.before.push_back(site.project->Page[size_t(n + 1)].get());
  claPage* last = site.project->Page[size_t(kPages + 1)].get();
  ASSERT_EQ(last->Dyn().GetString(u"Name"), QStringLiteral("p%1").arg(kPages));
  site.AreaOf(last).Space[0]->Item.push_back(std::move(probe));
  // One window for the whole site.
  const claSiteBuild::Result result = site.Run(Workers::Pool, 100000);
  ASSERT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
  EXPECT_EQ(seen.stillBuilt, 0) << "texts of the pages written before the last page are still built";
  // And the site is the one-thread run's all the same (the other tests compare it byte for byte).
  EXPECT_TRUE(FolderSnapshot(site.Out()).value(QStringLiteral("p19.html")).contains("Page 19 text 2 &lt;&amp;&gt;"));
}

namespace {
// The threads of the process as the system lists them.
int ThreadsNow() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  closedir(tasks);
  return count;
}
}  // namespace

// Every gallery rendered its pictures on a thread per processor of the machine, beside the
// pages' threads and whatever the process might run on: pinned to one processor, a site of ten
// galleries ran over a hundred threads. Pages and renderings share one budget of the processors
// the process may use, so the build runs on its own thread and a few of the writers'.
TEST(SiteWorkers, TenGalleriesPinnedToOneProcessorBuildWithAFewThreadsBesideTheBuildsOwn) {
  claShopFixture site;
  int hue = 0;
  for (int g = 0; g < 10; ++g) {
    claPage* page = site.AddPage(QStringLiteral("gallery%1").arg(g));
    auto* gallery = site.Add<claItemGallery>("Gallery", page, 10, 10, 600, 300);
    QStringList ids;
    for (int p = 0; p < 12; ++p, hue += 3)
      ids << QString::number(site.project->Media().InsertMedia(Png(480, 360, QColor::fromHsv(hue % 360, 200, 200)),
                                                                QStringLiteral("photo%1.png").arg(hue), QImage(),
                                                                QString()));
    gallery->Dyn().Assign(u"SourceMedia", ids.join(u' '));
    gallery->CallClearBuffer();
    ASSERT_EQ(gallery->Count(), 12);
  }
  // Sampled from a thread that is not pinned, as long as the build runs.
  std::atomic<bool> building{true};
  std::atomic<int> peak{0};
  std::thread sampler([&] {
    while (building.load()) peak.store(std::max(peak.load(), ThreadsNow()));
  });
  const int before = ThreadsNow();
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const claSiteBuild::Result result =
      claSiteBuild(*site.project, {.folder = site.Out(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Site")},
                   &site.progress)
          .Run();
  sched_setaffinity(0, sizeof all, &all);
  building = false;
  sampler.join();
  ASSERT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
  // Every picture made into its gallery's files, beside the ten pages.
  const QMap<QString, QByteArray> files = FolderSnapshot(site.Out());
  EXPECT_GE(files.size(), 10 + 120) << files.keys().join(u' ').toStdString();
  // The file writer's thread, the pool's picture thread, the texts let go on a thread of their own.
  EXPECT_LE(peak.load() - before, 4) << "threads beside the " << before << " before the build";
}

namespace {
// On its page: whether the texts of `later` (pages of the window after its own) are built, and
// how tall the frame of `grows` (a text of those pages) is, when the page is exported.
class NextWindowProbe : public claPageItem {
 public:
  std::vector<const claPage*> later;
  const claPageItem* grows = nullptr;
  int built = -1, texts = 0;
  qint64 height = 0;

 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  // The run's every round exports the page: what the last one saw counts.
  void Event_Export(claHtmlFile&, claCreateWebsite&, qint64, qint64) override {
    built = 0;
    texts = 0;
    for (const claPage* page : later)
      for (size_t a = 1; a < page->Area.size(); ++a)
        for (const auto& space : page->Area[a]->Space)
          claItemWalk::Each(space->Item, [this](claPageItem& item) {
            // Text items only: kinds built on texts (a button's caption) make their own when exported.
            if (auto* text = dynamic_cast<claItemText*>(&item); text && item.Type() == u"Text") {
              ++texts;
              built += text->Text().Initialized;
            }
          });
    height = grows->Dyn().GetInt(u"Height");
  }
};

constexpr size_t kSmallWindow = 12;  // four pages of three texts

// A text of page `n` far too long for its frame, with a picture below it that its growth pushes.
claPageItem* AddGrowingText(Site& site, int n) {
  claPage* page = site.project->Page[size_t(n + 1)].get();
  QString words;
  for (int w = 0; w < 60; ++w) words += QStringLiteral("word%1 ").arg(w);
  claPageItem* text = site.Add<claPageItem>("Text", page, 10, 400, 120, 12);
  text->Dyn().Assign(u"Text", (words + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~5|t~0~20~0|\\")).toUtf8());
  site.Add<claPageItem>("Shape", page, 10, 420, 100, 30)->Dyn().Assign(u"FillColor", claColor(0x10, 0x20, 0x30));
  return text;
}
}  // namespace

// The next window's texts are built and its frames fitted while this window's pages are exported,
// not after them with every processor but one idle: on a single processor the build's thread does
// all of it before the window's first page. Whatever the processors, the site (the growths and
// the pushes of the fitted frames included) is the one-thread run's.
TEST(SiteWorkers, TheNextWindowIsPreparedWhileThePagesOfThisOneAreExported) {
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  constexpr int kPages = 40;
  struct Seen {
    int built = -1, texts = 0;
    qint64 height = 0;
  };
  const auto build = [&](Workers workers, int processors, Seen* seen) {
    const Processors pinned(processors);
    EXPECT_TRUE(pinned.Set());
    const OwnContentDates dates;
    const qint64 began = QDateTime::currentSecsSinceEpoch();
    Site site(brochure, kPages, 3);
    // Windows of the start page and p1 to p4, then p5 to p8, then p9 to p12.
    const claPageItem* grows = AddGrowingText(site, 10);
    AddGrowingText(site, 25);
    auto probe = claPageItem::New<NextWindowProbe>(site.project.get(), nullptr, site.project->GetId());
    NextWindowProbe& own = *probe;
    for (int n = 9; n <= 12; ++n) own.later.push_back(site.project->Page[size_t(n + 1)].get());
    own.grows = grows;
    site.AreaOf(site.project->Page[6].get()).Space[0]->Item.push_back(std::move(probe));
    const claSiteBuild::Result result = site.Run(workers, kSmallWindow);
    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(result.ending, claSiteBuild::Ending::Built)
        << result.failure.toStdString() << site.host.programErrors.join(u'\n').toStdString();
    EXPECT_GT(grows->Dyn().GetInt(u"Height"), 12) << "the long text's frame did not grow";
    if (seen) *seen = Seen{own.built, own.texts, own.height};
    QMap<QString, QByteArray> files = FolderSnapshot(site.Out());
    MaskDigests(files);
    MaskClock(files, began, ended);
    return files;
  };
  const QMap<QString, QByteArray> one = build(Workers::OneThread, CPU_SETSIZE, nullptr);
  ASSERT_TRUE(one.contains(QStringLiteral("p%1.html").arg(kPages)));
  {
    SCOPED_TRACE("1 processor");
    Seen seen;
    ExpectSame(one, build(Workers::Pool, 1, &seen));
    EXPECT_GE(seen.texts, 13);
    EXPECT_EQ(seen.built, seen.texts) << "p5 was exported before the texts of p9 to p12 were built";
    EXPECT_GT(seen.height, 12) << "p5 was exported before the frames of p9 to p12 were fitted";
  }
  for (const int processors : {4, 15}) {
    SCOPED_TRACE(testing::Message() << processors << " processors");
    ExpectSame(one, build(Workers::Pool, processors, nullptr));
  }
}

namespace {
// Cancels the run when its page is exported, as a blog area does when the user cancels its sheet.
class CancellingItem : public claPageItem {
 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  void Event_Export(claHtmlFile&, claCreateWebsite& website, qint64, qint64) override { website.CancelBuild = true; }
};
}  // namespace

// A run that ends in the middle of its pages, while the next window is being prepared beside
// them, ends as it always did (cancelled: nothing kept; a page's failure: one program error, the
// pages before it whole) and leaves no thread of its own running.
TEST(SiteWorkers, ARunEndedMidWayWhileTheNextWindowIsPreparedEndsAsBeforeAndLeavesNoThread) {
  QTemporaryDir temp;
  const QString brochure = WriteBrochure(temp);
  ASSERT_FALSE(brochure.isEmpty());
  {
    // The pool's own threads, which outlive a run, are there before the rows are counted.
    const OwnContentDates dates;
    Site warm(brochure, 20, 3);
    ASSERT_EQ(warm.Run(Workers::Pool, kSmallWindow).ending, claSiteBuild::Ending::Built);
  }
  const struct {
    const char* name;
    bool cancels;
    int page;
    claSiteBuild::Ending ending;
  } rows[] = {
      {"cancelled in the second window", true, 6, claSiteBuild::Ending::Cancelled},
      {"cancelled on the first page of a window", true, 9, claSiteBuild::Ending::Cancelled},
      {"a page fails in the third window", false, 11, claSiteBuild::Ending::Failed},
      {"a page fails on the last page before a window", false, 8, claSiteBuild::Ending::Failed},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const OwnContentDates dates;
    Site site(brochure, 40, 3);
    std::unique_ptr<claPageItem> item;
    if (row.cancels) item = claPageItem::New<CancellingItem>(site.project.get(), nullptr, site.project->GetId());
    else item = claPageItem::New<FailingItem>(site.project.get(), nullptr, site.project->GetId());
    item->Dyn().Assign(u"Width", qint64(50));
    item->Dyn().Assign(u"Height", qint64(50));
    claPage* page = site.project->Page[size_t(row.page + 1)].get();
    site.AreaOf(page).Space[0]->Item.push_back(std::move(item));
    const int before = ThreadsNow();
    const claSiteBuild::Result result = site.Run(Workers::Pool, kSmallWindow);
    EXPECT_LE(ThreadsNow(), before) << "threads of the run still running";
    EXPECT_EQ(claThreadBudget::Process().Busy(), 0);
    EXPECT_EQ(result.ending, row.ending) << result.failure.toStdString();
    const QMap<QString, QByteArray> files = FolderSnapshot(site.Out());
    if (row.cancels) {
      EXPECT_TRUE(site.host.programErrors.isEmpty()) << site.host.programErrors.join(u'\n').toStdString();
      EXPECT_FALSE(files.contains(QStringLiteral("p1.html"))) << "a cancelled run kept its pages";
    } else {
      EXPECT_EQ(site.host.programErrors.size(), 1);
      for (int n = 1; n < row.page; ++n)
        EXPECT_TRUE(files.value(QStringLiteral("p%1.html").arg(n)).trimmed().endsWith("</html>")) << n;
      EXPECT_TRUE(files.value(QStringLiteral("p%1.html").arg(row.page)).isEmpty());
      EXPECT_FALSE(files.contains(QStringLiteral("p%1.html").arg(row.page + 1)));
    }
  }
}


// The build tells each page's file once it is on the disk whole, by its path below the output
// root and its size, from whichever thread wrote it; every name it tells is one the output holds.
TEST(SiteWorkers, TheBuildTellsEachPageFileOnceItIsWrittenWhole) {
  claShopFixture site;
  for (int p = 0; p < 12; ++p) site.AddPage(QStringLiteral("p%1").arg(p));
  std::mutex lock;
  QStringList told;
  QStringList notWhole;
  const QDir root(site.Out());
  claSiteBuild::Request request{.folder = site.Out(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Site")};
  request.fileWritten = [&](const QString& relative, qint64 size) {
    const qint64 there = QFileInfo(root.filePath(relative)).size();
    const std::lock_guard<std::mutex> guard(lock);
    told.append(relative);
    if (there != size || size <= 0) notWhole.append(relative);
  };
  const claSiteBuild::Result result = claSiteBuild(*site.project, request, &site.progress).Run();
  ASSERT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
  const QMap<QString, QByteArray> files = FolderSnapshot(site.Out());
  for (int p = 0; p < 12; ++p) EXPECT_TRUE(told.contains(QStringLiteral("p%1.html").arg(p))) << p << ": " << told.join(u' ').toStdString();
  for (const QString& name : std::as_const(told)) {
    EXPECT_FALSE(QDir::isAbsolutePath(name) || name.startsWith(QStringLiteral(".."))) << name.toStdString();
    EXPECT_TRUE(files.contains(name)) << name.toStdString() << " is not in the output";
  }
  EXPECT_TRUE(notWhole.isEmpty()) << "told before it was whole: " << notWhole.join(u' ').toStdString();
}
