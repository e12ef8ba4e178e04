// Pages read on several threads: the project is the one read page after page, and a damaged file
// says what the one-thread read says, with the same place.
#include "NoThreadStarts.h"
#include "Multilingual.h"
#include "ProjectFileBytes.h"
#include "claAlignmentGuide.h"
#include "claBinaryStream.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPageRecords.h"
#include "claProject.h"
#include "claSpace.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <string_view>
#include <gtest/gtest.h>

namespace {
constexpr int kPages = 120;
constexpr int kMiddle = 20;
const char* const kTypes[] = {"Shape", "Text", "Picture", "Frame", "Menu", "Media", "Code", "Counter", "Gallery",
                              "Form", "Path", "Product", "Cart", "Search", "SocialMarketing", "Animation",
                              "LinkShape", "Button", "3d", "SomethingNew"};

std::unique_ptr<claPageItem> Item(claProject& p, const char* type) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &p, std::make_unique<claDynamicVariables>(&p));
  item->Dyn().Assign(u"Id", p.GetId());
  return item;
}

// Pages in sections of five, each with two areas of items of every type in turn, a group of two,
// alignment guides and a code snippet; the middle page has a name and a colour setting of its own
// that the damage cases find in the file.
std::unique_ptr<claProject> Site(int pages = kPages) {
  auto p = std::make_unique<claProject>();
  qint64 section = 0;
  int type = 0;
  for (int i = 1; i <= pages; ++i) {
    const qint64 id = p->GetId();
    auto page = std::make_unique<claPage>(p.get(), std::make_unique<claDynamicVariables>(p.get()), id,
                                          i % 5 == 1 ? 0 : section, QStringLiteral("page%1").arg(i));
    if (i % 5 == 1) section = id;
    for (int a = 0; a < 2; ++a) {
      auto area = std::make_unique<claPageArea>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(),
                                                QString());
      claSpace::ItemList& items = area->Space.front()->Item;
      for (int k = 0; k < 3; ++k) items.push_back(Item(*p, kTypes[type++ % std::size(kTypes)]));
      auto group = Item(*p, "Group");
      for (int k = 0; k < 2; ++k) {
        auto member = Item(*p, "Text");
        member->Dyn().Assign(u"Group", group->Dyn().GetInt(u"Id"));
        group->GroupItems()->push_back(std::move(member));
      }
      items.push_back(std::move(group));
      area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(10 * i, a));
      area->SkipToSpace(0);
      page->Area.push_back(std::move(area));
    }
    auto snippet = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>(nullptr));
    snippet->Dyn().Assign(u"Code", QByteArray(QByteArray("<i>") + QByteArray::number(i) + "</i>"));
    page->Snippets().Snippet.push_back(std::move(snippet));
    p->Page.push_back(std::move(page));
  }
  if (pages >= kMiddle) {
    p->Page[kMiddle]->Dyn().Assign(u"Name", QStringLiteral("MiddlePageName"));
    p->Page[kMiddle]->Dyn().Assign(u"ZzColour", claColor(17, 34, 51));
  }
  return p;
}

QByteArray Bytes(claProject& p) { return ProjectFileBytes(p); }

claProjectFile::ReadResult Read(const QByteArray& bytes, claPageReading reading) {
  return ReadProjectFileBytes(bytes, false, QStringLiteral("test.svp"), reading);
}

// The page records alone, as the file holds them, and where each starts.
QByteArray PageRecords(claProject& p, std::vector<qint64>& starts) {
  QByteArray bytes;
  claBinaryStream stream(&bytes);
  for (size_t i = 1; i < p.Page.size(); ++i) {
    starts.push_back(stream.Position());
    p.Page[i]->Save(stream, false);
  }
  starts.push_back(stream.Position());
  stream.Close();
  return bytes;
}

class PageRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
};
}  // namespace

std::optional<claPageRecords::Layout> Scan(QByteArrayView records, qint32 count, qint64 version) {
  const QByteArray bytes = records.toByteArray();
  claBinaryStream stream(bytes);
  auto layout = claPageRecords::Scan(stream, count, version);
  EXPECT_EQ(stream.Position(), 0) << "the scan moved the stream";
  return layout;
}

TEST_F(PageRecordsTest, TheScanFindsWhereEveryPageRecordStarts) {
  auto site = Site();
  std::vector<qint64> starts;
  const QByteArray records = PageRecords(*site, starts);
  const auto layout = Scan(records, kPages, claProjectFile::kFormatVersion);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->starts, starts);
  EXPECT_TRUE(layout->ownIds);
  // Fewer bytes than the records take, or more records than the bytes hold, is no layout.
  EXPECT_FALSE(Scan(QByteArrayView(records).first(records.size() - 1), kPages, claProjectFile::kFormatVersion));
  EXPECT_FALSE(Scan(records, kPages + 1, claProjectFile::kFormatVersion));
  // Records of format 7 hold no snippets: these, read so, run out of step.
  const auto seven = Scan(records, kPages, 7);
  EXPECT_FALSE(seven && seven->starts == starts);
}

// The pages go to the project only when every one was read as the scan found it; otherwise the
// stream and the project are left as they were, for the one-thread read to start where the pages
// start (a project half filled, or a stream moved on, would make that read report another place).
TEST_F(PageRecordsTest, AReadOnThreadsTakesEveryPageOrLeavesStreamAndProjectUntouched) {
  struct Case {
    const char* name;
    std::function<void(claProject&)> change;
    qint64 varSet;
    bool threads;
  } cases[] = {
      {"whole records", [](claProject&) {}, 0, true},
      {"an item without an id", [](claProject& p) { p.Page[7]->Area[2]->Space.front()->Item[1]->Dyn().Assign(u"Id", qint64(0)); },
       0, false},
      {"an area whose id is the text 0",
       [](claProject& p) { p.Page[9]->Area[1]->Dyn().Assign(u"Id", QStringLiteral("0")); }, 0, false},
      {"a colour out of range on the last page",
       [](claProject& p) { p.Page[kPages]->Dyn().Assign(u"ZzColour", claColor(1, 2, 3)); }, 0, false},
      {"a variant set active on the reading thread", [](claProject&) {}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A project as a file gives it: its pages save to the bytes they were read from.
    auto site = Read(Bytes(*Site()), claPageReading::OneThread).project;
    ASSERT_TRUE(site);
    c.change(*site);
    std::vector<qint64> starts;
    QByteArray records = PageRecords(*site, starts);
    if (std::string_view(c.name).starts_with("a colour")) {
      // The scan follows the layout only: a value the store refuses is found by the page reader.
      const qsizetype at = records.lastIndexOf("ZzColour") + 8;
      ASSERT_GT(at, 8);
      const quint32 bad = qToLittleEndian(quint32(300));
      records.replace(at, 4, reinterpret_cast<const char*>(&bad), 4);
    }
    claProject project;
    project.ReadingFile = true;
    project.FileVersion = claProjectFile::kFormatVersion;
    const qint64 counter = project.Dyn().GetInt(u"IdCounter");
    claBinaryStream stream(records);
    bool read = false;
    {
      claVarSetScope set(c.varSet);
      read = claPageRecords::Read(stream, project, kPages);
    }
    ASSERT_EQ(read, c.threads);
    EXPECT_EQ(project.Dyn().GetInt(u"IdCounter"), counter);
    if (!read) {
      EXPECT_EQ(stream.Position(), 0);
      EXPECT_EQ(project.Page.size(), 1u);
      continue;
    }
    EXPECT_EQ(stream.Position(), starts.back());
    ASSERT_EQ(project.Page.size(), site->Page.size());
    for (size_t i = 1; i < project.Page.size(); ++i) {
      QByteArray saved;
      claBinaryStream out(&saved);
      project.Page[i]->Save(out, false);
      out.Close();
      ASSERT_EQ(saved, records.mid(starts[i - 1], starts[i] - starts[i - 1])) << "page " << i;
    }
  }
}

TEST_F(PageRecordsTest, ThreadsReadTheProjectOneThreadReads) {
  const QByteArray file = Bytes(*Read(Bytes(*Site()), claPageReading::OneThread).project);
  // Several of the stream's device buffers, and several windows of records handed to the pool:
  // the scan reads ahead through refills that move the buffer under it.
  ASSERT_GT(file.size(), 3 * 1024 * 1024);
  const auto one = Read(file, claPageReading::OneThread);
  const auto threads = Read(file, claPageReading::Threads);
  ASSERT_TRUE(one.project) << one.error.toStdString();
  ASSERT_TRUE(threads.project) << threads.error.toStdString();
  ASSERT_EQ(threads.project->Page.size(), size_t(kPages) + 1);
  for (size_t i = 1; i < one.project->Page.size(); ++i)
    EXPECT_EQ(threads.project->Page[i]->Dyn().GetInt(u"Id"), one.project->Page[i]->Dyn().GetInt(u"Id")) << i;
  EXPECT_EQ(threads.project->Dyn().GetInt(u"IdCounter"), one.project->Dyn().GetInt(u"IdCounter"));
  EXPECT_EQ(Bytes(*threads.project), Bytes(*one.project));
}

// With no thread to be had, the reading thread reads the pages itself: a pool that could not
// start its thread lost the pages handed to it, and the read waited for them for ever.
TEST_F(PageRecordsTest, AReadOnThreadsWithNoThreadToBeHadReadsEveryPageItself) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer sizes a thread's room by the stack that refuses it";
#endif
#endif
  const QByteArray file = Bytes(*Read(Bytes(*Site()), claPageReading::OneThread).project);
  const auto one = Read(file, claPageReading::OneThread);
  claProjectFile::ReadResult threads;
  {
    const NoThreadStarts none;
    ASSERT_TRUE(none.Set());
    threads = Read(file, claPageReading::Threads);
  }
  ASSERT_TRUE(threads.project) << threads.error.toStdString();
  ASSERT_EQ(threads.project->Page.size(), size_t(kPages) + 1);
  EXPECT_EQ(Bytes(*threads.project), Bytes(*one.project));
}

// Records without an id draw theirs from the project's counter in the order they are read: a read
// on threads must not hand them out in the order the threads reach them.
TEST_F(PageRecordsTest, AreasAndItemsWithoutIdsTakeTheirIdsInPageOrder) {
  auto site = Site();
  site->Page[3]->Area[1]->Space.front()->Item[2]->Dyn().Assign(u"Id", qint64(0));
  site->Page[25]->Area[2]->Dyn().Assign(u"Id", qint64(0));
  (*site->Page[31]->Area[1]->Space.front()->Item[4]->GroupItems())[1]->Dyn().Assign(u"Id", qint64(0));
  std::vector<qint64> starts;
  const auto layout = Scan(PageRecords(*site, starts), kPages, claProjectFile::kFormatVersion);
  ASSERT_TRUE(layout);
  EXPECT_FALSE(layout->ownIds);

  const QByteArray file = Bytes(*site);
  const auto one = Read(file, claPageReading::OneThread);
  const auto threads = Read(file, claPageReading::Threads);
  ASSERT_TRUE(one.project) << one.error.toStdString();
  ASSERT_TRUE(threads.project) << threads.error.toStdString();
  const qint64 given = one.project->Page[3]->Area[1]->Space.front()->Item[2]->Dyn().GetInt(u"Id");
  EXPECT_NE(given, 0);
  EXPECT_LT(given, one.project->Page[25]->Area[2]->Dyn().GetInt(u"Id"));
  EXPECT_EQ(Bytes(*threads.project), Bytes(*one.project));
}

TEST_F(PageRecordsTest, ADamagedPageInTheMiddleReportsTheOneThreadReadsFirstError) {
  const QByteArray file = Bytes(*Site());
  // The middle page's "Name" entry: Int32 tag, the key record, Int32 length, the text.
  const qsizetype name = file.indexOf("MiddlePageName");
  const qsizetype nameTag = name - 4 - 5 - 4;
  const qsizetype colour = file.indexOf("ZzColour") + 8;
  ASSERT_GT(name, 0);
  ASSERT_EQ(file.mid(nameTag + 4, 5), QByteArray("\x04Name"));
  const auto int32 = [](QByteArray bytes, qsizetype at, qint32 v) {
    const quint32 u = qToLittleEndian(quint32(v));
    bytes.replace(at, 4, reinterpret_cast<const char*>(&u), 4);
    return bytes;
  };
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"an entry of an unknown kind", int32(file, nameTag, 77)},
      {"a colour component out of range", int32(file, colour, 300)},
      {"a text longer than the file", int32(file, name - 4, 0x7fffff00)},
      {"a negative text length", int32(file, name - 4, -3)},
      {"the file cut inside the page", file.left(name + 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto one = Read(c.bytes, claPageReading::OneThread);
    ASSERT_FALSE(one.project);
    ASSERT_FALSE(one.error.isEmpty());
    const auto threads = Read(c.bytes, claPageReading::Threads);
    EXPECT_FALSE(threads.project);
    EXPECT_EQ(threads.error.toStdString(), one.error.toStdString());
  }
}

// Cuts of a small file, at a stride and at every byte near each page record's edges, and random
// damage to it: the threads open what one thread opens and refuse what it refuses, with the same
// words.
TEST_F(PageRecordsTest, CutsAndRandomDamageEndAsTheOneThreadRead) {
  auto site = Site(3);
  const QByteArray file = Bytes(*site);
  std::vector<qint64> starts;
  const QByteArray records = PageRecords(*site, starts);
  const qsizetype base = file.indexOf(records);
  ASSERT_GT(base, 0);
  std::vector<qsizetype> cuts;
  for (qsizetype n = 0; n < file.size(); n += 41) cuts.push_back(n);
  for (qint64 start : starts)
    for (qsizetype d = -6; d <= 6; ++d) cuts.push_back(base + start + d);
  for (qsizetype n : cuts) {
    const QByteArray cut = file.left(n);
    const auto threads = Read(cut, claPageReading::Threads);
    ASSERT_FALSE(threads.project) << "a file cut after " << n << " bytes opened";
    ASSERT_EQ(threads.error.toStdString(), Read(cut, claPageReading::OneThread).error.toStdString()) << n;
  }
  QRandomGenerator random(1913);
  for (int round = 0; round < 300; ++round) {
    QByteArray damaged = file;
    for (int f = 1 + random.bounded(4); f > 0; --f)
      damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
    const auto one = Read(damaged, claPageReading::OneThread);
    const auto threads = Read(damaged, claPageReading::Threads);
    ASSERT_EQ(bool(threads.project), bool(one.project)) << "round " << round;
    ASSERT_EQ(threads.error.toStdString(), one.error.toStdString()) << "round " << round;
    if (one.project) {
      ASSERT_EQ(threads.project->Page.size(), one.project->Page.size()) << "round " << round;
      ASSERT_EQ(Bytes(*threads.project), Bytes(*one.project)) << "round " << round;
    }
  }
}
