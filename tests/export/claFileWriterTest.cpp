// Files written on the writer's threads: the same bytes and dates as a file written on the spot, in
// the order handed over for one name, and a failure reported by Finish.
#include "claFileWriter.h"

#include "NoThreadStarts.h"

#include "claException.h"
#include "claTextFile.h"
#include "claThreadBudget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages "page<n>.html" in `temp`, each holding "page <n>", handed to `writer`.
void WritePages(claFileWriter& writer, const QTemporaryDir& temp, int count) {
  for (int n = 0; n < count; ++n) {
    claTextFile file(temp.filePath(QStringLiteral("page%1.html").arg(n)), QDateTime(), QStringConverter::Utf8, &writer);
    file.Write(QStringLiteral("page %1").arg(n));
    file.Close();
  }
}

void ExpectPages(const QTemporaryDir& temp, int count) {
  for (int n = 0; n < count; ++n)
    EXPECT_EQ(Read(temp.filePath(QStringLiteral("page%1.html").arg(n))), QStringLiteral("page %1").arg(n).toUtf8());
}

// The kinds of content a page's file is made of: text to encode at the end, bytes encoded as they
// come, a large block handed over whole, and half of a pair left waiting at the end.
struct Content {
  const char* name;
  QStringConverter::Encoding encoding;
  std::function<void(claTextFile&, int)> write;
};

const Content kContents[] = {
    {"Latin-1 text", QStringConverter::Latin1,
     [](claTextFile& f, int n) {
       f.WriteLine(QStringLiteral("caf\u00e9 %1").arg(n));
       f.Write(QStringLiteral("x\ny\r"));
     }},
    {"UTF-8 lines", QStringConverter::Utf8,
     [](claTextFile& f, int n) {
       f.WriteLine(QStringLiteral("<p>\u00fcber %1 \U0001F600</p>").arg(n));
       f.Write(QStringLiteral("a\rb\n"));
     }},
    {"UTF-8 large block", QStringConverter::Utf8,
     [](claTextFile& f, int n) {
       f.WriteLine(QStringLiteral("<head>"));
       f.WriteUtf8(QByteArray(20000, char('a' + n % 26)));
       f.WriteLine(QStringLiteral("</html>"));
     }},
    {"UTF-8 with a lone half at the end", QStringConverter::Utf8,
     [](claTextFile& f, int n) {
       f.Write(QString::number(n));
       f.Write(QStringView(u"\xD83D", 1));
     }},
};
}  // namespace

TEST(FileWriter, FilesWrittenOnItsThreadsHoldWhatTheyHoldWrittenOnTheSpot) {
  QTemporaryDir temp;
  const QString here = temp.filePath(QStringLiteral("here")), there = temp.filePath(QStringLiteral("there"));
  ASSERT_TRUE(QDir().mkpath(here) && QDir().mkpath(there));
  const QDateTime date(QDate(2023, 5, 6), QTime(7, 8, 9));
  constexpr int kFiles = 40;  // more than the lanes queue, so that the build waits for room
  {
    claFileWriter writer(3);
    for (int n = 0; n < kFiles; ++n) {
      const Content& c = kContents[n % std::size(kContents)];
      const QString name = QStringLiteral("/page%1.html").arg(n);
      claTextFile direct(here + name, date, c.encoding);
      c.write(direct, n);
      direct.Close();
      claTextFile later(there + name, date, c.encoding, &writer);
      c.write(later, n);
      EXPECT_FALSE(QFileInfo::exists(there + name)) << "made before it was closed";
      later.Close();
    }
    writer.Finish();
    EXPECT_FALSE(writer.Failed());
  }
  for (int n = 0; n < kFiles; ++n) {
    SCOPED_TRACE(kContents[n % std::size(kContents)].name);
    const QString name = QStringLiteral("/page%1.html").arg(n);
    EXPECT_EQ(Read(there + name), Read(here + name));
    EXPECT_FALSE(Read(there + name).isEmpty());
    EXPECT_EQ(QFileInfo(there + name).lastModified(), date);
  }
}

// Two documents of one name (two pages that the site names alike): the later one is the file, as
// when the build wrote them itself, however the other names keep the threads busy.
TEST(FileWriter, TheLastFileHandedOverUnderANameIsTheOneOnTheDisk) {
  QTemporaryDir temp;
  const QString shared = temp.filePath(QStringLiteral("same.html"));
  claFileWriter writer(4);
  for (int n = 0; n < 60; ++n) {
    claTextFile file(shared, QDateTime(), QStringConverter::Utf8, &writer);
    file.Write(QStringLiteral("version %1").arg(n));
    file.Close();
    claTextFile other(temp.filePath(QStringLiteral("other%1.html").arg(n)), QDateTime(), QStringConverter::Utf8, &writer);
    other.Write(QString(5000, u'o'));
    other.Close();
  }
  writer.Finish();
  EXPECT_EQ(Read(shared), QByteArray("version 59"));
}

// A file that cannot be made (a folder stands under its name) fails the writer with the reason;
// the files handed over with it are written all the same, and a file dropped without Close is
// written empty with its date, as the build's own files are.
TEST(FileWriter, AFileThatCannotBeMadeIsReportedByFinishAndTheOthersAreWritten) {
  QTemporaryDir temp;
  const QString folder = temp.filePath(QStringLiteral("folder.html"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QDateTime date(QDate(2020, 1, 2), QTime(3, 4, 5));
  claFileWriter writer(2);
  {
    claTextFile blocked(folder, date, QStringConverter::Utf8, &writer);
    blocked.Write(QStringLiteral("lost"));
    blocked.Close();
  }
  {
    claTextFile fine(temp.filePath(QStringLiteral("fine.html")), date, QStringConverter::Utf8, &writer);
    fine.Write(QStringLiteral("fine"));
    fine.Close();
  }
  {
    claTextFile dropped(temp.filePath(QStringLiteral("dropped.html")), date, QStringConverter::Utf8, &writer);
    dropped.Write(QStringLiteral("never written"));
  }
  try {
    writer.Finish();
    ADD_FAILURE() << "the failed file was not reported";
  } catch (const claIOException& e) {
    EXPECT_TRUE(e.Message().contains(folder)) << e.Message().toStdString();
  }
  EXPECT_TRUE(writer.Failed());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(Read(temp.filePath(QStringLiteral("fine.html"))), QByteArray("fine"));
  EXPECT_TRUE(QFileInfo::exists(temp.filePath(QStringLiteral("dropped.html"))));
  EXPECT_EQ(Read(temp.filePath(QStringLiteral("dropped.html"))), QByteArray());
  EXPECT_EQ(QFileInfo(temp.filePath(QStringLiteral("dropped.html"))).lastModified(), date);
}

// With no thread to be had (a task limit, an address-space cap) the writer's first lane that could
// not start threw out of the build, and one after started lanes aborted the program: the lanes
// that start take every file, and with none the build's own thread writes them.
TEST(FileWriter, WithNoThreadToBeHadEveryFileIsWrittenOnTheBuildsThread) {
  SOLVANTO_REQUIRE_THREAD_REFUSAL();
  QTemporaryDir temp;
  const QString blocked = temp.filePath(QStringLiteral("folder.html"));
  ASSERT_TRUE(QDir().mkpath(blocked));
  {
    const NoThreadStarts none;
    ASSERT_TRUE(none.Set());
    claFileWriter writer(3);
    WritePages(writer, temp, 20);
    writer.Finish();
    EXPECT_FALSE(writer.Failed());
    {
      claTextFile file(blocked, QDateTime(), QStringConverter::Utf8, &writer);
      file.Write(QStringLiteral("lost"));
      file.Close();
    }
    EXPECT_TRUE(writer.Failed());
    EXPECT_THROW(writer.Finish(), claIOException);
  }
  ExpectPages(temp, 20);
}

// The lanes are threads of the budget the build's pages and pictures share: the writer started
// them beside the budget's count, so that a build ran more threads than the processors it had.
// The budget sees each lane while the writer lives, a writer takes no more than its room, and with
// no room the build's thread writes every file.
TEST(FileWriter, ItsLanesAreCountedInTheThreadBudget) {
  const struct {
    const char* name;
    int budget;  // threads in all, the build's own counted
    int lanes;   // asked for
    int counted;
  } cases[] = {
      {"room for every lane", 8, 3, 3},
      {"room for fewer lanes than asked", 3, 4, 2},
      {"no room beside the build's thread", 1, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    claThreadBudget budget(c.budget);
    {
      claFileWriter writer(c.lanes, budget);
      EXPECT_EQ(budget.Busy(), c.counted);
      EXPECT_EQ(budget.Run(8, [] {}), size_t(c.budget - 1 - c.counted)) << "work beside it takes only what is left";
      WritePages(writer, temp, 20);
      writer.Finish();
      EXPECT_FALSE(writer.Failed());
    }
    EXPECT_EQ(budget.Busy(), 0) << "the lanes' room is back once the writer is gone";
    ExpectPages(temp, 20);
  }
}

// A lane whose thread the system refuses gives its room back at once: the budget's count keeps to
// the threads there are, the pages' threads get the room, and the build's thread writes the files.
TEST(FileWriter, ALaneThatCannotStartGivesItsRoomBackToTheBudget) {
  SOLVANTO_REQUIRE_THREAD_REFUSAL();
  QTemporaryDir temp;
  claThreadBudget budget(6);
  {
    std::optional<claFileWriter> writer;
    {
      const NoThreadStarts none;
      ASSERT_TRUE(none.Set());
      writer.emplace(4, budget);
      EXPECT_EQ(budget.Busy(), 0);
    }
    EXPECT_EQ(budget.Run(8, [] {}), size_t(5)) << "the refused lanes' room is back";
    WritePages(*writer, temp, 20);
    writer->Finish();
    EXPECT_FALSE(writer->Failed());
  }
  EXPECT_EQ(budget.Busy(), 0);
  ExpectPages(temp, 20);
}

// A lane held up by one slow file (here a pipe nobody reads yet, a disk that stalls in a real
// build) kept every thread that handed files over waiting for its queue, however many processors
// sat idle: the threads that hand files over write them themselves, and the lane's files keep
// their order.
TEST(FileWriter, ALaneHeldUpByOneFileLetsTheThreadsThatHandOverWriteTheirOwn) {
  QTemporaryDir temp;
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const QByteArray slow(1 << 20, 's');  // far more than a pipe holds
  claFileWriter writer(1);
  const auto holdUp = [&] {
    claTextFile held(QStringLiteral("/proc/self/fd/%1").arg(pipe[1]), QDateTime(), QStringConverter::Utf8, &writer);
    held.WriteUtf8(slow);
    held.Close();
  };
  // Where the budget leaves the writer no lane (one processor), the thread that hands a file over
  // writes it itself, and would wait in the pipe until it is read: that file goes on a thread of
  // its own then. Otherwise the lane holds it before any page is handed over.
  std::thread holding;
  if (claThreadBudget::Process().Threads() > 1)
    holdUp();
  else
    holding = std::thread(holdUp);
  constexpr int kFiles = 40;  // many times what the lane queues
  std::promise<void> handedOver;
  std::future<void> handed = handedOver.get_future();
  std::thread hands([&] {
    WritePages(writer, temp, kFiles);
    handedOver.set_value();
  });
  // The lane is still in its first file: nobody read the pipe yet.
  const bool wroteThemselves = handed.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  EXPECT_TRUE(wroteThemselves) << "the thread handing files over waited for the held-up lane";
  int onTheDisk = 0;
  for (int n = 0; n < kFiles; ++n) onTheDisk += QFileInfo::exists(temp.filePath(QStringLiteral("page%1.html").arg(n)));
  if (wroteThemselves) EXPECT_GT(onTheDisk, 0) << "written while the lane was held up";
  QByteArray read;
  char buffer[65536];
  while (read.size() < slow.size()) {
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    read.append(buffer, n);
  }
  hands.join();
  if (holding.joinable()) holding.join();
  writer.Finish();
  ::close(pipe[0]);
  ::close(pipe[1]);
  EXPECT_EQ(read, slow);
  ExpectPages(temp, kFiles);
}
