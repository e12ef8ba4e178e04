#include "claSiteFileSync.h"
#include "Multilingual.h"
#include "claWaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

// Writes `bytes` as the file `path`, making the folders above it.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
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

// A folder of the program's data brought up to date in an earlier build's folder takes what its
// links lead to, as its first copy does: a file link's bytes, a folder link's files; a link that
// leads nowhere or back up is left out and named, and an older copy's link is replaced, never
// written through.
TEST(SiteFileSync, AFolderBroughtUpToDateTakesWhatItsLinksLeadTo) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString root = temp.path();
  Write(root + "/data/plain.js", "plain");
  Write(root + "/aside/linked.js", "linked");
  Write(root + "/aside/shelf/inner.js", "inner");
  Write(root + "/elsewhere/inner.js", "not to be written");
  ASSERT_TRUE(QFile::link(root + "/aside/linked.js", root + "/data/linked.js"));
  ASSERT_TRUE(QFile::link(root + "/aside/shelf", root + "/data/shelf"));
  ASSERT_TRUE(QFile::link(root + "/gone.js", root + "/data/nowhere.js"));
  ASSERT_TRUE(QFile::link(root + "/data", root + "/data/up"));
  // What an earlier build left: its copy of the folder link as a link.
  QDir().mkpath(root + "/site");
  ASSERT_TRUE(QFile::link(root + "/elsewhere", root + "/site/shelf"));

  const QStringList told = claSiteFileSync::CopyWhenChanged(root + "/data", root + "/site");
  const auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
  };
  EXPECT_EQ(read(root + "/site/plain.js"), QByteArray("plain"));
  EXPECT_EQ(read(root + "/site/linked.js"), QByteArray("linked"));
  EXPECT_FALSE(QFileInfo(root + "/site/linked.js").isSymLink());
  EXPECT_FALSE(QFileInfo(root + "/site/shelf").isSymLink());
  EXPECT_EQ(read(root + "/site/shelf/inner.js"), QByteArray("inner"));
  EXPECT_EQ(read(root + "/elsewhere/inner.js"), QByteArray("not to be written"));
  EXPECT_FALSE(QFileInfo(root + "/site/nowhere.js").isSymLink() || QFileInfo::exists(root + "/site/nowhere.js"));
  EXPECT_FALSE(QFileInfo::exists(root + "/site/up"));
  ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
  EXPECT_EQ(told.filter(QStringLiteral("/data/nowhere.js")).size(), 1) << told.join(u'\n').toStdString();
  EXPECT_EQ(told.filter(QStringLiteral("/data/up")).size(), 1) << told.join(u'\n').toStdString();
}

// A folder from outside may be another site's while that one is built, its run's mark inside
// (and one taken aside, in a folder below): every copy a build makes into a site leaves each mark
// out, a link named as one and a folder of that name included, and copies everything else.
TEST(SiteFileSync, NoCopyIntoASiteBringsARunsMarkAlong) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString root = temp.path();
  const QString outside = root + "/other-site";
  Write(outside + "/index.html", "page");
  Write(outside + "/.htaccess", "Options -Indexes");
  Write(outside + "/.solvanto-writing", "4711 1700000000 host\n");
  Write(outside + "/media/pic.png", "png");
  Write(outside + "/media/.solvanto-writing.gone-4711", "4711 1700000000 host\n");
  Write(outside + "/media/.solvanto-writing/inside.txt", "a folder of the mark's name");
  Write(root + "/elsewhere.txt", "led to");
  ASSERT_TRUE(QFile::link(root + "/elsewhere.txt", outside + "/media/.solvanto-writing.gone-1"));
  const QStringList kept{".htaccess", "index.html", "media", "media/pic.png"};

  const struct {
    const char* name;
    std::function<QStringList(const QString& target)> copy;
  } copies[] = {
      {"a whole copy", [&](const QString& target) { return claSiteFileSync::CopyIntoSite(outside, QFileInfo(target).path(), QFileInfo(target).fileName()); }},
      {"a copy of what is not there yet", [&](const QString& target) { return claSiteFileSync::CopyWhenChanged(outside, target); }},
      {"a copy over an earlier one",
       [&](const QString& target) {
         Write(target + "/index.html", "older page");
         return claSiteFileSync::CopyWhenChanged(outside, target);
       }},
      {"a folder brought up to date", [&](const QString& target) { return claSiteFileSync::CopyFolderWhenChanged(outside, target); }},
  };
  int n = 0;
  for (const auto& row : copies) {
    SCOPED_TRACE(row.name);
    const QString target = root + QStringLiteral("/site%1/files").arg(n++);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QStringList told = row.copy(target);
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    QStringList found;
    QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(target).relativeFilePath(it.next());
    found.sort();
    EXPECT_EQ(found, kept);
    QFile page(target + "/index.html");
    EXPECT_TRUE(page.open(QIODevice::ReadOnly) && page.readAll() == "page");
  }
}
