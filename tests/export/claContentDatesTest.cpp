// The memo of the dates of files dated by what they hold: a path keeps its date while its content
// stays, a changed content gets the run's time, never in the future and never earlier than the
// path's former date; a memo that is missing or damaged dates everything at the run's time.
#include "claContentDates.h"

#include "claWaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray Content(const char* text) { return QByteArray(text); }

// Returns once the clock shows a later second than `after`, so that a date of the run's time
// tells a later run from an earlier one.
void NextSecond(qint64 after) {
  ASSERT_TRUE(WaitFor([after] { return QDateTime::currentSecsSinceEpoch() > after; }, 20000));
}

struct Memo {
  QTemporaryDir temp;
  QString store = temp.filePath(QStringLiteral("cache/Solvanto/content-dates.txt"));
  QString root = temp.filePath(QStringLiteral("site"));
  QString File(const char* name) const { return root + u'/' + QString::fromLatin1(name); }
  // One run that dates `files` (name, content) and keeps what it met; the dates, in order.
  // The run's time goes to `time`.
  std::vector<qint64> Run(const std::vector<std::pair<const char*, const char*>>& files, const QString& site = {},
                          BuildKind kind = BuildKind::Publish, const QString& into = {}, qint64* time = nullptr) {
    claContentDates run(store, site, kind, into.isEmpty() ? root : into);
    if (time) *time = run.RunTime();
    std::vector<qint64> dates;
    for (const auto& [name, content] : files)
      dates.push_back(run.DateOf((into.isEmpty() ? root : into) + u'/' + QString::fromLatin1(name), Content(content))
                          .toSecsSinceEpoch());
    EXPECT_TRUE(run.Save());
    return dates;
  }
};

}  // namespace

// Over runs a second apart, for one path: what each run's date must be, given the run's time.
TEST(ContentDates, APathKeepsItsDateWhileItsContentStaysAndMovesForwardWhenItChanges) {
  struct Case {
    const char* name;
    std::vector<const char*> contents;  // of robots.txt, one a run
    // For each run: the index of the run whose time is its date.
    std::vector<int> datedAtRun;
  } cases[] = {
      {"unchanged", {"a", "a", "a"}, {0, 0, 0}},
      {"changed", {"a", "b"}, {0, 1}},
      {"changed back: never the older date again", {"a", "b", "a"}, {0, 1, 2}},
      {"changed and kept", {"a", "b", "b", "c"}, {0, 1, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memo memo;
    std::vector<qint64> times, dates;
    for (const char* content : c.contents) {
      if (!times.empty()) NextSecond(times.back());
      const qint64 before = QDateTime::currentSecsSinceEpoch();
      qint64 time = 0;
      dates.push_back(memo.Run({{"robots.txt", content}}, {}, BuildKind::Publish, {}, &time).front());
      EXPECT_GE(time, before);
      times.push_back(time);
      EXPECT_LE(dates.back(), QDateTime::currentSecsSinceEpoch()) << "a date in the future";
    }
    for (size_t i = 0; i < dates.size(); ++i) {
      EXPECT_EQ(dates[i], times[size_t(c.datedAtRun[i])]) << "run " << i;
      if (i > 0) EXPECT_GE(dates[i], dates[i - 1]) << "run " << i << " dated earlier than the one before";
    }
  }
}

// A path is the site's (the project file's) and the kind of build's own: the same content under
// the same name in another site or kind of build keeps no date of this one, and every other path
// keeps its own. A path is the place below the output folder, whatever folder a run builds into.
TEST(ContentDates, APathIsOneSitesAndOneKindOfBuildsWhateverFolderItIsBuiltInto) {
  Memo memo;
  const qint64 first = memo.Run({{"robots.txt", "a"}, {"sitemap.xml", "s"}}, QStringLiteral("/p/one.solvanto")).front();
  NextSecond(QDateTime::currentSecsSinceEpoch());
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  const QString other = memo.temp.filePath(QStringLiteral("publish_temp_12345"));
  EXPECT_EQ(memo.Run({{"robots.txt", "a"}}, QStringLiteral("/p/one.solvanto"), BuildKind::Publish, other).front(), first);
  EXPECT_GE(memo.Run({{"robots.txt", "a"}}, QStringLiteral("/p/two.solvanto")).front(), second);
  EXPECT_GE(memo.Run({{"robots.txt", "a"}}, QStringLiteral("/p/one.solvanto"), BuildKind::Export).front(), second);
  // The site, the other kind and the other site left the first one's paths as they were.
  EXPECT_EQ(memo.Run({{"sitemap.xml", "s"}, {"robots.txt", "a"}}, QStringLiteral("/p/one.solvanto")),
            (std::vector<qint64>{first, first}));
}

// A memo that cannot be trusted as a whole is none: every file is dated at the run's time, and
// the run's Save replaces it with a sound one. A date ahead of the clock is dropped alone.
TEST(ContentDates, ADamagedOrMissingMemoDatesEveryFileAtTheRunsTime) {
  struct Case {
    const char* name;
    std::function<QByteArray(const QByteArray& sound)> damage;
    bool found;
  } cases[] = {
      {"missing", [](const QByteArray&) { return QByteArray(); }, false},
      {"empty", [](const QByteArray&) { return QByteArray(""); }, false},
      {"garbage", [](const QByteArray&) { return QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10); }, false},
      {"another form", [](const QByteArray& s) { return QByteArray(s).replace("dates 1", "dates 9"); }, false},
      {"cut short", [](const QByteArray& s) { return s.left(s.size() - 5); }, false},
      {"a field gone", [](const QByteArray& s) { return QByteArray(s).replace(s.lastIndexOf(' '), 1, ""); }, false},
      {"a date that is no number", [](const QByteArray& s) { return QByteArray(s).replace(s.lastIndexOf(' ') - 3, 1, "x"); },
       false},
      {"too large", [](const QByteArray& s) -> QByteArray { return s + QByteArray(2 * 1024 * 1024, '\n'); }, false},
      {"dated in the future",
       [](const QByteArray& s) {
         QList<QByteArray> lines = s.split('\n');
         QList<QByteArray> fields = lines[1].split(' ');
         fields[2] = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 86400 * 365);
         lines[1] = fields.join(' ');
         return lines.join('\n');
       },
       true},
  };
  // Every memo damaged first, then one second waited for all of them.
  std::vector<std::unique_ptr<Memo>> memos;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memo& memo = *memos.emplace_back(std::make_unique<Memo>());
    memo.Run({{"robots.txt", "a"}});
    QFile file(memo.store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sound = file.readAll();
    file.close();
    const QByteArray damaged = c.damage(sound);
    if (damaged.isNull()) {
      ASSERT_TRUE(QFile::remove(memo.store));
    } else {
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(damaged);
      file.close();
    }
  }
  NextSecond(QDateTime::currentSecsSinceEpoch());
  const qint64 started = QDateTime::currentSecsSinceEpoch();
  for (size_t i = 0; i < memos.size(); ++i) {
    const Case& c = cases[i];
    const Memo& memo = *memos[i];
    SCOPED_TRACE(c.name);
    {
      claContentDates run(memo.store, QString(), BuildKind::Publish, memo.root);
      EXPECT_EQ(run.Found(), c.found);
      const qint64 date = run.DateOf(memo.File("robots.txt"), Content("a")).toSecsSinceEpoch();
      EXPECT_GE(date, started);
      EXPECT_LE(date, QDateTime::currentSecsSinceEpoch());
      ASSERT_TRUE(run.Save());
    }
    claContentDates next(memo.store, QString(), BuildKind::Publish, memo.root);
    EXPECT_TRUE(next.Found());
  }
}

// The memo keeps the paths met last and no more than its bound: a site of many paths, then
// another that fills the bound, leaves the newest run's paths with their dates.
TEST(ContentDates, TheMemoKeepsAtMostItsBoundOfThePathsMetLast) {
  Memo memo;
  const int n = claContentDates::kMaxEntries;
  {
    claContentDates run(memo.store, QStringLiteral("old"), BuildKind::Publish, memo.root);
    for (int i = 0; i < 100; ++i) run.DateOf(memo.root + QStringLiteral("/old%1").arg(i), Content("x"));
    ASSERT_TRUE(run.Save());
  }
  NextSecond(QDateTime::currentSecsSinceEpoch());
  qint64 date = 0;
  {
    claContentDates run(memo.store, QStringLiteral("new"), BuildKind::Publish, memo.root);
    for (int i = 0; i < n; ++i) date = run.DateOf(memo.root + QStringLiteral("/new%1").arg(i), Content("x")).toSecsSinceEpoch();
    ASSERT_TRUE(run.Save());
  }
  QFile file(memo.store);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().count('\n'), n + 1);  // the header and the bound
  NextSecond(QDateTime::currentSecsSinceEpoch());
  claContentDates run(memo.store, QStringLiteral("new"), BuildKind::Publish, memo.root);
  for (int i : {0, n / 2, n - 1})
    EXPECT_EQ(run.DateOf(memo.root + QStringLiteral("/new%1").arg(i), Content("x")).toSecsSinceEpoch(), date) << i;
  claContentDates old(memo.store, QStringLiteral("old"), BuildKind::Publish, memo.root);
  EXPECT_EQ(old.DateOf(memo.root + QStringLiteral("/old0"), Content("x")).toSecsSinceEpoch(), old.RunTime());
}

// Pages on many threads ask at once: each gets what one thread asking alone gets, and the memo
// written is the same file.
TEST(ContentDates, ManyThreadsAskingAtOnceGetWhatOneThreadGets) {
  constexpr int kFiles = 2000;
  Memo one, many;
  // The run before: every file, half of which change in the next run.
  {
    claContentDates before(one.store, QString(), BuildKind::Publish, one.root);
    for (int i = 0; i < kFiles; ++i) before.DateOf(one.root + QStringLiteral("/f%1").arg(i), QByteArray::number(i));
    ASSERT_TRUE(before.Save());
  }
  ASSERT_TRUE(QDir().mkpath(QFileInfo(many.store).absolutePath()));
  ASSERT_TRUE(QFile::copy(one.store, many.store));
  NextSecond(QDateTime::currentSecsSinceEpoch());
  const auto ask = [](claContentDates& run, const QString& root, int from, int step, std::vector<qint64>& dates) {
    for (int i = from; i < kFiles; i += step)
      dates[size_t(i)] =
          run.DateOf(root + QStringLiteral("/f%1").arg(i), QByteArray::number(i % 2 ? -i : i)).toSecsSinceEpoch();
  };
  // Two runs of one second, so that their dates and memos can be compared byte for byte.
  std::unique_ptr<claContentDates> a, b;
  do {
    a = std::make_unique<claContentDates>(one.store, QString(), BuildKind::Publish, one.root);
    b = std::make_unique<claContentDates>(many.store, QString(), BuildKind::Publish, many.root);
  } while (a->RunTime() != b->RunTime());
  std::vector<qint64> alone(kFiles), together(kFiles);
  ask(*a, one.root, 0, 1, alone);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { ask(*b, many.root, t, 8, together); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(alone, together);
  EXPECT_LT(alone[0], a->RunTime()) << "an unchanged file keeps its date";
  EXPECT_EQ(alone[1], a->RunTime()) << "a changed file is dated at the run's time";
  ASSERT_TRUE(a->Save());
  ASSERT_TRUE(b->Save());
  QFile x(one.store), y(many.store);
  ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
  EXPECT_EQ(x.readAll(), y.readAll());
}

// A wall clock set back while a run goes, or since the run that wrote the memo: no date is given
// more than a second ahead of the clock the run meets, and the run's wait for its latest date
// ends within the second on the monotonic clock, however far the wall clock went back.
TEST(ContentDates, AClockSetBackGetsNoDateAheadOfItAndNoWaitPastASecond) {
  struct Case {
    const char* name;
    qint64 backBeforeRun;  // seconds, between the memo's run and this one
    qint64 backDuringRun;  // seconds, after the run began
  } cases[] = {
      {"20 s back during the run", 0, 20},
      {"120 s back during the run", 0, 120},
      {"120 s back since the memo's run", 120, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memo memo;
    std::atomic<qint64> offset{0};
    const claContentDates::WallClock clock = [&offset] { return QDateTime::currentMSecsSinceEpoch() + offset.load(); };
    {
      claContentDates before(memo.store, QString(), BuildKind::Publish, memo.root, clock);
      before.DateOf(memo.File("changed.css"), Content("a"));
      before.DateOf(memo.File("kept.css"), Content("k"));
      ASSERT_TRUE(before.Save());
      before.WaitTillPast();
    }
    offset -= c.backBeforeRun * 1000;
    claContentDates run(memo.store, QString(), BuildKind::Publish, memo.root, clock);
    offset -= c.backDuringRun * 1000;
    const qint64 changed = run.DateOf(memo.File("changed.css"), Content("b")).toSecsSinceEpoch();
    const qint64 kept = run.DateOf(memo.File("kept.css"), Content("k")).toSecsSinceEpoch();
    const qint64 fresh = run.DateOf(memo.File("new.css"), Content("n")).toSecsSinceEpoch();
    const qint64 now = clock() / 1000;
    for (const qint64 date : {changed, kept, fresh}) EXPECT_LE(date, now + claContentDates::kMostAhead);
    // The wait ends once the clock shows the latest date or a second has gone by: a run that
    // waited for the wall clock to come back would take as long as the clock went back.
    const auto began = std::chrono::steady_clock::now();
    run.WaitTillPast();
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_LT(waited, std::chrono::seconds(c.backDuringRun + c.backBeforeRun) / 2)
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    ASSERT_TRUE(run.Save());
    // The memo keeps nothing ahead of the clock either.
    claContentDates next(memo.store, QString(), BuildKind::Publish, memo.root, clock);
    EXPECT_LE(next.DateOf(memo.File("changed.css"), Content("b")).toSecsSinceEpoch(),
              clock() / 1000 + claContentDates::kMostAhead);
  }
}
