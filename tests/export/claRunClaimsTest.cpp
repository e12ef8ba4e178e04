#include "claRunClaims.h"

#include "claException.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
constexpr int kThreads = 8;
constexpr int kNames = 40;

QString NameOf(int n) { return QStringLiteral("file%1").arg(n); }

// Runs `ask(thread)` on kThreads threads released together.
template <class Ask> void OnThreads(Ask ask) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      ask(t);
    });
  for (std::thread& thread : threads) thread.join();
}
}  // namespace

// Pages on several threads meet the same media file: one of them writes it, and every other one
// may link it only once it is whole on the disk.
TEST(RunClaims, OneThreadMakesANameAndTheOthersGetItOnlyWhenItIsDone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray bytes(256 * 1024, 'x');
  claRunClaims claims;
  std::vector<std::atomic<int>> makes(kNames);
  std::atomic<int> incomplete{0};
  OnThreads([&](int t) {
    for (int i = 0; i < kNames; ++i) {
      const int n = (i + t * 7) % kNames;  // the threads start at different names
      const QString path = dir.filePath(NameOf(n));
      const bool made = claims.Once(path, [&] {
        ++makes[size_t(n)];
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
      });
      if (!made || QFile(path).size() != bytes.size()) ++incomplete;
    }
  });
  EXPECT_EQ(incomplete.load(), 0);
  for (int n = 0; n < kNames; ++n) {
    EXPECT_EQ(makes[size_t(n)].load(), 1) << n;
    EXPECT_TRUE(claims.IsMade(dir.filePath(NameOf(n))));
  }
}

// A file that cannot be written is the claimer's to report: the user reads of it once, and no
// other page tries it again.
TEST(RunClaims, AFailureIsTheClaimersAndEveryLaterAskerGetsItWithoutTryingAgain) {
  struct Case {
    const char* name;
    bool throws;
  };
  for (const Case& c : {Case{"reported by the make", false}, Case{"thrown by the make", true}}) {
    SCOPED_TRACE(c.name);
    claRunClaims claims;
    std::atomic<int> tries{0};
    std::atomic<int> failed{0};
    std::atomic<int> thrown{0};
    OnThreads([&](int) {
      for (int round = 0; round < 3; ++round) {
        try {
          const bool made = claims.Once(QStringLiteral("media/broken.png"), [&] {
            ++tries;
            if (c.throws) throw claIOException(QStringLiteral("Cannot write broken.png."));
            return false;
          });
          if (!made) ++failed;
        } catch (const claIOException& e) {
          EXPECT_EQ(e.Message(), QStringLiteral("Cannot write broken.png."));
          ++thrown;
        }
      }
    });
    EXPECT_EQ(tries.load(), 1);
    EXPECT_EQ(c.throws ? thrown.load() : failed.load(), kThreads * 3);
    EXPECT_EQ(c.throws ? failed.load() : thrown.load(), 0);
    EXPECT_FALSE(claims.IsMade(QStringLiteral("media/broken.png")));
  }
}

// A support folder's copy makes the support folder first: claims nest, and only a make that
// waits for its own name is a mistake, told at once instead of hanging the run.
TEST(RunClaims, AMakeMayClaimOtherNamesButNotItsOwn) {
  claRunClaims claims;
  std::atomic<int> folderMade{0};
  OnThreads([&](int) {
    EXPECT_TRUE(claims.Once(QStringLiteral("support/jquery"), [&] {
      return claims.Once(QStringLiteral("support"), [&] { return ++folderMade > 0; });
    }));
  });
  EXPECT_EQ(folderMade.load(), 1);
  const auto loop = [&] { return claims.Once(QStringLiteral("loop"), [] { return true; }); };
  EXPECT_THROW(claims.Once(QStringLiteral("loop"), loop), std::logic_error);
}

TEST(RunClaims, ANameMarkedMadeIsNotMadeAgainAndAClaimKeepsItsOutcome) {
  claRunClaims claims;
  EXPECT_FALSE(claims.contains(QStringLiteral("a")));
  claims.insert(QStringLiteral("a"));
  EXPECT_TRUE(claims.contains(QStringLiteral("a")));
  EXPECT_TRUE(claims.Once(QStringLiteral("a"), [] {
    ADD_FAILURE() << "made again";
    return true;
  }));
  EXPECT_FALSE(claims.Once(QStringLiteral("b"), [] { return false; }));
  claims.MarkMade(QStringLiteral("b"));  // the failed claim stands
  EXPECT_FALSE(claims.IsMade(QStringLiteral("b")));
}
