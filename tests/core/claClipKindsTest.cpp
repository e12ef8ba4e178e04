// The three clip kinds made from real files: which class and name a file name gives, each kind's
// icon rule, the picture clip's size percentage; then the icon loader's walk (a failing clip, a
// second scan, a stop in the middle) and the palettes' refresh timer.
#include "JobTestSupport.h"
#include "support/claTestGate.h"
#include "claClipBackground.h"
#include "claClipCounter.h"
#include "claClipPicture.h"
#include "claClips.h"
#include "claClipsLoaderRefreshTimer.h"
#include "claClipsLoaderThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

void SavePicture(const QString& path, QSize size, const char* format = nullptr) {
  QImage picture(size, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(path, format));
}


enum class Class { Picture, Counter, Background };

Class ClassOf(const claClip& clip) {
  if (dynamic_cast<const claClipCounter*>(&clip)) return Class::Counter;
  if (dynamic_cast<const claClipBackground*>(&clip)) return Class::Background;
  EXPECT_NE(dynamic_cast<const claClipPicture*>(&clip), nullptr) << clip.File.toStdString();
  return Class::Picture;
}

// A clip whose icon takes its time, or whose making throws, as a broken decoder would. With a
// gate, its icon is made only once the test opens the gate (or a deadline passes): the walk is
// held at this clip for as long as the test needs. One that holds until the stop keeps the walk
// at it until the loader is asked to stop (or a deadline passes), and notes that it saw the ask.
class TestClip : public claClip {
 public:
  TestClip(const QString& name, int sleepMs, bool throws, std::atomic<int>* calls,
           const claTestGate* gate = nullptr)
      : claClip(name, QImage(), name + ".png"), mSleep(sleepMs), mThrows(throws), mCalls(calls), mGate(gate) {}
  static std::unique_ptr<TestClip> HoldingUntilTheStop(const QString& name, std::atomic<int>* calls) {
    auto clip = std::make_unique<TestClip>(name, 0, false, calls);
    clip->mHoldsUntilStop = true;
    return clip;
  }
  bool SawTheStop() const { return mSawStop; }

 protected:
  QImage Event_LoadIcon() const override {
    if (mCalls) ++*mCalls;
    if (mSleep) QThread::msleep(mSleep);
    if (mGate) mGate->Wait();
    if (mHoldsUntilStop) {
      // On the loader's thread: its interruption flag is the stop's ask.
      const QDeadlineTimer deadline(claScaled(kEventTurn));
      while (!QThread::currentThread()->isInterruptionRequested() && !deadline.hasExpired()) QThread::msleep(5);
      mSawStop = QThread::currentThread()->isInterruptionRequested();
    }
    if (mThrows) throw std::runtime_error("broken clip");
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    return icon;
  }

 private:
  int mSleep;
  bool mThrows;
  std::atomic<int>* mCalls;
  const claTestGate* mGate;
  bool mHoldsUntilStop = false;
  mutable std::atomic<bool> mSawStop{false};
};

}  // namespace

TEST(ClipKinds, TheFileNameGivesTheClassAndEachKindMakesItsOwnIcon) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const struct Case {
    const char* file;
    QSize picture;  // empty: the file holds no picture
    Class kind;
    const char* name;
    QSize icon;  // empty: no icon
  } cases[] = {
      {"Sun.png", {120, 30}, Class::Picture, "Sun", {60, 15}},
      {"Arrow.50.png", {30, 120}, Class::Picture, "Arrow", {15, 60}},
      {"Wide.png", {200, 100}, Class::Picture, "Wide", {60, 30}},
      {"Small.png", {50, 50}, Class::Picture, "Small", {50, 50}},
      {"Tall.jpg", {61, 200}, Class::Picture, "Tall", {18, 60}},
      {"Line.png", {1000, 1}, Class::Picture, "Line", {}},
      {"Sky.background.blue.png", {10, 10}, Class::Picture, "Sky", {10, 10}},
      {"Digits.counter.png", {320, 45}, Class::Counter, "Digits", {41, 28}},
      {"Odd.COUNTER.png", {405, 60}, Class::Counter, "Odd", {41, 28}},
      {"counter.png", {8, 16}, Class::Counter, "counter", {41, 82}},
      {"Sky.background.jpg", {20, 10}, Class::Background, "Sky", {32, 32}},
      {"background.jpeg", {500, 400}, Class::Background, "background", {32, 32}},
      {"Broken.counter.png", {}, Class::Counter, "Broken", {}},
      {"Broken.png", {}, Class::Picture, "Broken", {}},
  };
  for (const Case& c : cases) {
    const QString path = folder.filePath(QString::fromLatin1(c.file));
    if (c.picture.isEmpty()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("not a picture");
    } else {
      SavePicture(path, c.picture);
    }
    const std::unique_ptr<claClip> clip = claClips::NewClip(path);
    EXPECT_EQ(ClassOf(*clip), c.kind) << c.file;
    EXPECT_EQ(clip->Type, claClip::KindOf(QString::fromLatin1(c.file))) << c.file;
    EXPECT_EQ(clip->Name, QString::fromLatin1(c.name)) << c.file;
    EXPECT_EQ(clip->File, path);
    const QImage icon = clip->CallLoadIcon(QString());
    EXPECT_EQ(icon.isNull() ? QSize() : icon.size(), c.icon) << c.file;
    // Making the icon leaves the clip as it was: the main thread puts the icon in.
    EXPECT_TRUE(clip->Icon.isNull());
    EXPECT_TRUE(clip->Media.isEmpty());
  }
}

TEST(ClipKinds, AnSvgClipIsRasterisedForItsIconAndContent) {
  QTemporaryDir folder;
  const QString path = folder.filePath("Ring.svg");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60"><circle cx="30" cy="30" r="25" fill="red"/></svg>)");
  f.close();
  std::unique_ptr<claClip> clip = claClips::NewClip(path);
  EXPECT_EQ(clip->CallLoadIcon(QString()).size(), QSize(60, 30));
  ASSERT_TRUE(clip->CallLoad());
  EXPECT_EQ(clip->Image.size(), QSize(120, 60));
}

TEST(ClipKinds, ThePictureClipsNameGivesTheItemsSize) {
  const struct Case {
    const char* file;
    QSize picture;
    QSize item;
  } cases[] = {
      {"logo.50.png", {300, 200}, {150, 100}},    {"logo.33.png", {301, 200}, {99, 66}},
      {"logo.150.png", {300, 200}, {450, 300}},   {"logo.png", {300, 200}, {300, 200}},
      {"my.logo.png", {300, 200}, {300, 200}},    {"a.b.50.png", {300, 200}, {300, 200}},
      {"logo.0.png", {300, 200}, {3, 2}},         {"logo.-20.png", {300, 200}, {3, 2}},
      {"logo.100000.png", {30, 20}, {300, 200}},  {"logo.nan.png", {30, 20}, {30, 20}},
      {"logo.1.png", {50, 50}, {1, 1}},           {"logo.2.png", {30, 20}, {1, 1}},
      {"logo.1000.png", {2000, 10}, {10000, 100}},
  };
  QTemporaryDir folder;
  for (const Case& c : cases) {
    const QString path = folder.filePath(QString::fromLatin1(c.file));
    SavePicture(path, c.picture, "PNG");
    claClipPicture clip(path);
    EXPECT_FALSE(clip.ItemSize().isValid()) << "no size before the picture is read";
    ASSERT_TRUE(clip.CallLoad()) << c.file;
    EXPECT_EQ(clip.ItemSize(), c.item) << c.file;
  }
  EXPECT_EQ(claClipPicture::ScaledSize({20000, 20000}, 100), QSize(10000, 10000));
}

// One broken clip must not end the walk: the palettes would never get their last repaint.
TEST(ClipLoader, AFailingClipCostsOnlyItsOwnIconAndTheWalkFinishes) {
  claClips clips;
  claClipsLoaderRefreshTimer* timer = clips.ClipsLoader().RefreshTimer();
  int refreshes = 0;
  timer->Refresh = [&] { ++refreshes; };
  std::vector<claClip*> queued;
  for (int i = 0; i < 5; ++i) {
    auto clip = std::make_unique<TestClip>(QStringLiteral("c%1").arg(i), 0, i == 2, nullptr);
    queued.push_back(clip.get());
    clips.Add(std::move(clip));
  }
  clips.ClipsLoader().Load(queued, QString());
  EXPECT_FALSE(clips.LoaderFinished);
  ASSERT_TRUE(WaitFor([&] { return clips.ClipsLoader().Finished(); }, 10000));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(queued[size_t(i)]->Icon.isNull(), i == 2) << i;
  // The last repaint comes at once, then the timer is off.
  ASSERT_TRUE(WaitFor([&] { return refreshes == 1; }, 10000));
  EXPECT_FALSE(timer->isActive());
}

TEST(ClipLoader, ScansOfTheSameFoldersDuringAWalkJoinItAndListNothingTwice) {
  QTemporaryDir folder, cache;
  SavePicture(folder.filePath("Sun.png"), {10, 10});
  SavePicture(folder.filePath("Digits.counter.png"), {100, 10});
  claClips clips;
  // A slow clip first keeps the walk going while the folders are scanned again.
  std::atomic<int> calls{0};
  claTestGate open;
  auto slow = std::make_unique<TestClip>(QStringLiteral("slow"), 0, false, &calls, &open);
  claClip* slowClip = slow.get();
  clips.Add(std::move(slow));
  clips.ClipsLoader().Load({slowClip}, QString());
  ASSERT_TRUE(WaitFor([&] { return calls.load() == 1; }, 10000));
  clips.LoadClips({folder.path()}, cache.path());
  SavePicture(folder.filePath("Moon.png"), {12, 12});
  clips.LoadClips({folder.path(), folder.path()}, cache.path());
  EXPECT_EQ(clips.ClipsLoader().Walks(), 1) << "the scans joined the walk going";
  EXPECT_EQ(clips.Clip.size(), 5u);  // the empty slot, the slow clip, Digits, Sun, Moon
  EXPECT_EQ(clips.TotalClipsPicture(), 3);
  EXPECT_EQ(clips.TotalClipsCounter(), 1);
  open.Open();
  ASSERT_TRUE(WaitFor([&] { return clips.ClipsLoader().Finished(); }, 10000));
  for (size_t i = 1; i < clips.Clip.size(); ++i) EXPECT_FALSE(clips.Clip[i]->Icon.isNull()) << i;
  EXPECT_EQ(calls.load(), 1);

  // A scan after the walk ended starts another, for what is new only.
  SavePicture(folder.filePath("Star.png"), {14, 14});
  clips.LoadClips({folder.path()}, cache.path());
  EXPECT_EQ(clips.ClipsLoader().Walks(), 2);
  ASSERT_TRUE(WaitFor([&] { return clips.ClipsLoader().Finished(); }, 10000));
  EXPECT_EQ(clips.Clip.size(), 6u);
  EXPECT_FALSE(clips.ClipNamed("Star.png")->Icon.isNull());
}

// The library going away in the middle of a walk: the thread is joined before the clips go, and
// icons still queued for the main thread are dropped with the loader.
TEST(ClipLoader, StoppingInTheMiddleJoinsTheThreadAndLeavesTheRestUnloaded) {
  std::atomic<int> calls{0};
  {
    claClips clips;
    std::vector<claClip*> queued;
    // The second clip holds the walk until the stop is asked, so the stop lands in the middle
    // however the threads are scheduled; the clips after it are what a walk going on would reach.
    const int total = 5;
    TestClip* holding = nullptr;
    for (int i = 0; i < total; ++i) {
      const QString name = QStringLiteral("c%1").arg(i);
      auto clip = i == 1 ? TestClip::HoldingUntilTheStop(name, &calls) : std::make_unique<TestClip>(name, 0, false, &calls);
      if (i == 1) holding = clip.get();
      queued.push_back(clip.get());
      clips.Add(std::move(clip));
    }
    clips.ClipsLoader().Load(queued, QString());
    ASSERT_TRUE(WaitFor([&] { return calls.load() == 2; }, kEventTurn, "the walk to reach the holding clip"));
    clips.ClipsLoader().Stop();
    EXPECT_FALSE(clips.ClipsLoader().isRunning());
    EXPECT_TRUE(holding->SawTheStop()) << "the clip in hand was not told of the stop";
    const int made = calls.load();
    EXPECT_EQ(made, 2) << "the walk took another clip after the stop";
    QCoreApplication::processEvents();
    EXPECT_FALSE(clips.ClipsLoader().Finished()) << "a stopped walk has not offered every clip its icon";
    // Queued behind whatever the walk sent before the stop: once it has run, all of that has been
    // handled too, and a walk that something took up again would show in the count.
    bool handled = false;
    QMetaObject::invokeMethod(&clips.ClipsLoader(), [&handled] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return handled; }, 10000));
    EXPECT_FALSE(clips.ClipsLoader().isRunning());
    EXPECT_FALSE(clips.ClipsLoader().Finished());
    EXPECT_EQ(calls.load(), made) << "nothing runs after the stop";
    // Stopped again while it runs, by the library's end.
    clips.ClipsLoader().Load({queued.back()}, QString());
  }
  // Late icons of the gone library must not arrive anywhere.
  QCoreApplication::processEvents();
}

TEST(ClipLoaderRefreshTimer, RepeatsFromItsCreationThenFiresOnceMoreAfterTheLoaderAndStops) {
  EXPECT_EQ(claClipsLoaderRefreshTimer().Period(), 3000);
  claClipsLoaderRefreshTimer timer(nullptr, 20);
  EXPECT_TRUE(timer.isActive()) << "firing from its creation, before any load";
  EXPECT_FALSE(timer.isSingleShot());
  int refreshes = 0;
  timer.Refresh = [&] { ++refreshes; };
  ASSERT_TRUE(WaitFor([&] { return refreshes >= 3; }, 10000));
  timer.LoaderFinished();
  const int before = refreshes;
  ASSERT_TRUE(WaitFor([&] { return !timer.isActive(); }, 10000)) << "the timer went on after its last firing";
  EXPECT_EQ(refreshes, before + 1);
  // A witness of the same period, started after the last firing: once it has fired twice, a timer
  // that went on repeating would have fired in between.
  QTimer witness;
  int witnessed = 0;
  QObject::connect(&witness, &QTimer::timeout, [&witnessed] { ++witnessed; });
  witness.start(timer.Period());
  ASSERT_TRUE(WaitFor([&] { return witnessed >= 2; }, 10000));
  EXPECT_EQ(refreshes, before + 1) << "off after its last firing";
  EXPECT_FALSE(timer.isActive());
  // Another load repeats again.
  timer.LoaderStarted();
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 20);
  ASSERT_TRUE(WaitFor([&] { return refreshes >= before + 3; }, 10000));
}

// What a palette shows at a repaint: a clip file added during the run has its icon at the first
// firing after the scan that found it, one period later at the most.
TEST(ClipLoaderRefreshTimer, ANewClipFileShowsAtTheNextFiring) {
  QTemporaryDir folder, cache;
  SavePicture(folder.filePath("Sun.png"), {10, 10});
  claClips clips;
  claClipsLoaderRefreshTimer* timer = clips.ClipsLoader().RefreshTimer();
  timer->SetPeriod(1000);
  std::vector<QStringList> firings;
  timer->Refresh = [&] {
    QStringList shown;
    for (qint64 n = 1; n <= clips.TotalClipsPicture(); ++n)
      if (!clips.PictureClip(n)->Icon.isNull()) shown << clips.PictureClip(n)->Name;
    firings.push_back(shown);
  };
  clips.LoadClips({folder.path()}, cache.path());
  ASSERT_TRUE(WaitFor([&] { return clips.LoaderFinished && !timer->isActive(); }, 10000));
  ASSERT_FALSE(firings.empty());
  EXPECT_EQ(firings.back(), QStringList{"Sun"});

  SavePicture(folder.filePath("Moon.png"), {10, 10});
  firings.clear();
  clips.LoadClips({folder.path()}, cache.path());
  EXPECT_TRUE(timer->isActive());
  ASSERT_TRUE(WaitFor([&] { return !firings.empty(); }, 5000));
  EXPECT_EQ(firings.front(), (QStringList{"Sun", "Moon"}));
  ASSERT_TRUE(WaitFor([&] { return !timer->isActive(); }, 5000));
}
