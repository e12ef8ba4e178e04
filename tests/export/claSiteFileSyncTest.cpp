#include "claSiteFileSync.h"
#include "claWaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
const QByteArray kBytes = "<svg fill=\"#000000\"></svg>\n";

void Put(const QByteArray& path, const QByteArray& bytes, int flags) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | flags, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  ::close(fd);
}

void SetModified(const QByteArray& path, const struct timespec& when) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}
}  // namespace

// A build compares the files it derives with what it would write, and a file it has found to hold
// its bytes is not read again while it stays unchanged: whatever changes it afterwards, even
// keeping its size and its date, must make it differ, and only that.
TEST(SiteFileSync, AFileFoundEqualBeforeDiffersOnceAnythingChangesIt) {
  const struct timespec date {1700000000, 123456789};
  const QByteArray other = QByteArray(kBytes).replace("000000", "ff0080");
  struct Case {
    const char* what;
    std::function<void(const QByteArray& path, const QByteArray& folder)> change;
    QByteArray wanted;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"left alone", [](const QByteArray&, const QByteArray&) {}, kBytes, true},
      {"rewritten in place, size and date kept",
       [&](const QByteArray& path, const QByteArray&) {
         Put(path, other, 0);
         SetModified(path, date);
       },
       kBytes, false},
      {"replaced by a new file, size and date kept",
       [&](const QByteArray& path, const QByteArray& folder) {
         const QByteArray spare = folder + "/spare";
         Put(spare, other, O_CREAT | O_TRUNC);
         SetModified(spare, date);
         ASSERT_EQ(::rename(spare.constData(), path.constData()), 0);
       },
       kBytes, false},
      {"asked about other bytes of its size", [](const QByteArray&, const QByteArray&) {}, other, false},
      {"given other permissions",
       [](const QByteArray& path, const QByteArray&) { ASSERT_EQ(::chmod(path.constData(), 0600), 0); }, kBytes,
       true},
      {"given another date", [](const QByteArray& path, const QByteArray&) { SetModified(path, {1700000001, 0}); },
       kBytes, false},
      {"replaced by a link to a file that holds the bytes",
       [&](const QByteArray& path, const QByteArray& folder) {
         Put(folder + "/target", kBytes, O_CREAT | O_TRUNC);
         SetModified(folder + "/target", date);
         ASSERT_EQ(::unlink(path.constData()), 0);
         ASSERT_EQ(::symlink("target", path.constData()), 0);
       },
       kBytes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray path = folder + "/mark.svg";
    Put(path, kBytes, O_CREAT | O_TRUNC);
    SetModified(path, date);
    // Past the clock's step, so that the comparisons below may remember the file.
    ASSERT_TRUE(WaitTillTheCoarseClockPassesNow());
    ASSERT_TRUE(claSiteFileSync::HoldsExactly(path, kBytes, &date));
    ASSERT_TRUE(claSiteFileSync::HoldsExactly(path, kBytes, &date));
    struct stat seen {};
    ASSERT_TRUE(claSiteFileSync::HoldsExactlyAt(AT_FDCWD, path, kBytes, &date, &seen));
    struct stat now {};
    ASSERT_EQ(::stat(path.constData(), &now), 0);
    EXPECT_EQ(seen.st_ino, now.st_ino);
    EXPECT_EQ(seen.st_size, now.st_size);
    c.change(path, folder);
    EXPECT_EQ(claSiteFileSync::HoldsExactly(path, c.wanted, &date), c.holds);
    EXPECT_EQ(claSiteFileSync::HoldsExactly(path, c.wanted, &date), c.holds);
    // Without a date to match, a file of the same bytes holds them whatever its date.
    if (c.wanted == kBytes && c.holds) EXPECT_TRUE(claSiteFileSync::HoldsExactly(QString::fromLocal8Bit(path), kBytes));
  }
}
