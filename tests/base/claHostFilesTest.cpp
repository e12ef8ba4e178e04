/*
 * Exercises claHost's file functions on a real file system: copying, deleting, finding free names,
 * writing through a save stream, and turning items into stored references and back. The tests run
 * on one fixture, which gives each of them its own temporary folder, small helpers to write and
 * read files in it, and a cleared test user interface. A test typically lays out files, makes the
 * call, then checks bytes, leftovers, return values or recorded messages. Some tests change state
 * beyond their folder, such as process limits, signal handling, permissions, file flags or the
 * current user, and must put it back before they end, or later tests and the folder's removal
 * suffer.
 */
#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"
#include "claTestUserInterface.h"
#include "support/claOtherUserFolder.h"
#include "support/claUnprivilegedUser.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// GoogleTest builds a new fixture object for each test, so no files carry over from one test to
// the next.
class HostFiles : public ::testing::Test {
 protected:
  // Made on disk when the fixture is built and deleted with its contents when the fixture ends.
  // Deletion needs write permission on the folders inside, which is why tests that lock something
  // unlock it again.
  QTemporaryDir temp;
  // Plain joining without cleaning: a trailing slash in the argument survives, and the copy test
  // relies on that to pass a destination such as "out/".
  QString Path(const QString& relative) const { return temp.path() + u'/' + relative; }
  // Creates missing parent folders and replaces an existing file's content. The bytes are flushed
  // when f goes out of scope, so they are on disk once the call returns. A failed ASSERT here
  // leaves this helper, not the calling test.
  void Write(const QString& relative, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
    QFile f(Path(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that cannot be opened yields "<missing>" rather than an empty array, so a comparison
  // tells a lost file from an empty one.
  QByteArray Read(const QString& relative) const {
    QFile f(Path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  void SetUp() override {
    // Several tests check the exact number of messages or questions, so the shared recorder has to
    // start empty.
    TestUserInterface().Clear();
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER) + QStringLiteral("/Multilingual/01 en/strings.txt"));
  }
  void TearDown() override {
    Multilingual::LoadLanguageText(u"");
    TestUserInterface().Clear();
  }
};
}  // namespace

// The destination may be a folder, an existing file or a path that does not exist yet, each with
// and without a new name. With "old.txt" and the new name "b.txt", the bytes land in b.txt in the
// same folder and old.txt must be gone afterwards.
TEST_F(HostFiles, CopyFilePicksItsTargetByWhatTheDestinationIs) {
  const struct {
    const char* name;
    const char* destination;  // created as a folder when it ends in "/", as a file holding "old" otherwise
    bool createDestination;
    const char* newName;
    const char* copy;  // where the bytes must arrive
    const char* gone;  // what must no longer exist, or ""
  } cases[] = {
      {"into a folder", "out/", true, "", "out/a.txt", ""},
      {"into a folder, renamed", "out/", true, "b.txt", "out/b.txt", ""},
      {"over a file", "old.txt", true, "", "old.txt", ""},
      {"beside a file, renamed", "old.txt", true, "b.txt", "b.txt", "old.txt"},
      {"to a new path", "new.txt", false, "", "new.txt", ""},
      {"beside a new path, renamed", "new.txt", false, "b.txt", "b.txt", "new.txt"},
  };
  for (const auto& c : cases) {
    // Every case starts from an empty folder. QTemporaryDir keeps its path after remove(), so the
    // folder can be made again in the same place and is still deleted at the end.
    temp.remove();
    ASSERT_TRUE(QDir().mkpath(temp.path()));
    Write(QStringLiteral("src/a.txt"), "new bytes");
    const QString dest = QString::fromLatin1(c.destination);
    if (c.createDestination) {
      if (dest.endsWith(u'/'))
        QDir().mkpath(Path(dest));
      else
        Write(dest, "old");
    }
    claHost::CopyFile(Path(QStringLiteral("src/a.txt")), Path(dest), QString::fromLatin1(c.newName));
    EXPECT_EQ(Read(QString::fromLatin1(c.copy)), QByteArray("new bytes")) << c.name;
    // An empty entry starts with the terminating zero, so the check is skipped for cases that list
    // nothing to disappear.
    if (*c.gone) EXPECT_FALSE(QFileInfo::exists(Path(QString::fromLatin1(c.gone)))) << c.name;
    EXPECT_FALSE(QFileInfo::exists(Path(QString::fromLatin1(c.copy)) + QStringLiteral(".copying"))) << c.name;
  }
}

// What a site gets of a linked file or folder is what the link leads to: a link copied as a link
// is published as whatever the uploader finds, or as an empty folder, and its target's changes
// are never seen.
TEST_F(HostFiles, CopyFileCopiesATreeWithDatesLeavingJunkAndFollowingLinks) {
  Write(QStringLiteral("site/index.html"), "<p>");
  Write(QStringLiteral("site/img/logo.png"), "png");
  // The two junk files differ in case and in depth, so both the name comparison and the descent
  // into subfolders are covered.
  Write(QStringLiteral("site/.DS_Store"), "junk");
  Write(QStringLiteral("site/img/.ds_store"), "junk");
  Write(QStringLiteral("outside/secret.txt"), "secret");
  Write(QStringLiteral("note.txt"), "note");
  // Relative link targets count from the folder holding the link: site/away with "../outside"
  // leads to the outside folder next to site.
  ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), Path(QStringLiteral("site/away"))));
  ASSERT_TRUE(QFile::link(QStringLiteral("../note.txt"), Path(QStringLiteral("site/note.txt"))));
  // This link leads to site/img itself and the next one to site, so a copy that simply followed
  // them would descend without end.
  ASSERT_TRUE(QFile::link(QStringLiteral("."), Path(QStringLiteral("site/img/loop"))));
  ASSERT_TRUE(QFile::link(QStringLiteral(".."), Path(QStringLiteral("site/img/up"))));
  // A dangling link. QFileInfo::exists() is false for one even when the link itself is there,
  // hence the additional isSymLink() test further down.
  ASSERT_TRUE(QFile::link(QStringLiteral("gone.txt"), Path(QStringLiteral("site/img/nowhere.txt"))));
  // A fixed time in the past and in whole seconds: a copy stamped with the time of copying could
  // not match it, and coarse file system timestamps do not disturb the comparison.
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1500000000);
  for (const char* name : {"site/index.html", "note.txt"}) {
    // Setting a file time needs an open file, and ReadWrite opens it without truncating, so the
    // content written above stays.
    QFile f(Path(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  // The returned list names what was left out. It must hold exactly three entries, so the junk
  // files are dropped without a mention while the three unusable links are reported.
  const QStringList told = claHost::CopyFile(Path(QStringLiteral("site")), Path(QStringLiteral("copy")), QString());
  EXPECT_EQ(Read(QStringLiteral("copy/index.html")), QByteArray("<p>"));
  EXPECT_EQ(Read(QStringLiteral("copy/img/logo.png")), QByteArray("png"));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("copy/.DS_Store"))));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("copy/img/.ds_store"))));
  EXPECT_EQ(QFileInfo(Path(QStringLiteral("copy/index.html"))).lastModified(), old);
  // A file link arrives as its file's bytes and date, a folder link as a folder with its files.
  const QFileInfo note(Path(QStringLiteral("copy/note.txt")));
  EXPECT_FALSE(note.isSymLink());
  EXPECT_EQ(Read(QStringLiteral("copy/note.txt")), QByteArray("note"));
  // The date expected is that of the linked file, which was set above, not that of the link, which
  // was created just now.
  EXPECT_EQ(note.lastModified(), old);
  const QFileInfo away(Path(QStringLiteral("copy/away")));
  EXPECT_TRUE(away.isDir() && !away.isSymLink());
  EXPECT_EQ(Read(QStringLiteral("copy/away/secret.txt")), QByteArray("secret"));
  // The links back up and the one that leads nowhere are left out, each named.
  for (const char* name : {"copy/img/loop", "copy/img/up", "copy/img/nowhere.txt"})
    EXPECT_FALSE(QFileInfo(Path(QString::fromLatin1(name))).exists() || QFileInfo(Path(QString::fromLatin1(name))).isSymLink())
        << name;
  ASSERT_EQ(told.size(), 3) << told.join(u'\n').toStdString();
  for (const char* name : {"loop", "up", "nowhere.txt"})
    EXPECT_EQ(told.filter(QStringLiteral("/img/") + QString::fromLatin1(name)).size(), 1) << name << " " << told.join(u'\n').toStdString();
}

// Copying a folder into itself would keep finding its own output as new input, so the call has to
// throw.
TEST_F(HostFiles, CopyFileRefusesAFolderIntoItsOwnTree) {
  Write(QStringLiteral("site/a.txt"), "a");
  const QString site = Path(QStringLiteral("site"));
  EXPECT_THROW(claHost::CopyFile(site, site, QString()), claIOException);
  // The destination is an existing folder, so the new name makes the target site/inner, which lies
  // inside the source.
  EXPECT_THROW(claHost::CopyFile(site, site, QStringLiteral("inner")), claIOException);
  // The target does not exist yet, so the check has to work on paths and cannot depend on finding
  // the folder on disk.
  EXPECT_THROW(claHost::CopyFile(site, Path(QStringLiteral("site/deep/er")), QString()), claIOException);
  // The refusal has to come before anything is created.
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("site/inner"))));
  // A sibling whose name merely begins like the source is not inside it.
  claHost::CopyFile(site, Path(QStringLiteral("site2")), QString());
  EXPECT_EQ(Read(QStringLiteral("site2/a.txt")), QByteArray("a"));
}

// A write that fails halfway (the disk fills up) must lose neither the old target nor leave a part
// of the new one: a file size limit makes the write fail for every user, root included.
TEST_F(HostFiles, AFailedCopyLeavesTheOldTargetWhole) {
  // Three MiB against a limit of one MiB: the copy gets well under way before a write fails.
  Write(QStringLiteral("big.bin"), QByteArray(3 * 1024 * 1024, 'n'));
  Write(QStringLiteral("target.bin"), "old and precious");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  // Lowering the soft limit alone lets the process raise it again afterwards without special
  // rights.
  limited.rlim_cur = 1024 * 1024;
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write returns an error instead, and that is the path under test.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // EXPECT rather than ASSERT, so that the limit and the handler are restored even when this check
  // fails.
  EXPECT_THROW(claHost::CopyFile(Path(QStringLiteral("big.bin")), Path(QStringLiteral("target.bin")), QString()),
               claIOException);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(Read(QStringLiteral("target.bin")), QByteArray("old and precious"));
  // The two files are big.bin and target.bin.
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(), 2) << "no part of the copy stays behind";
}

TEST_F(HostFiles, CopyFileStreamsALargeFileWhole) {
  // The odd 17 bytes keep the size from being a multiple of any usual buffer size, so the last
  // block read is a partial one.
  QByteArray big(5 * 1024 * 1024 + 17, '\0');
  // The pattern runs 0, 31, 62 and so on, wrapping at 251: index 8 gives 248, index 9 gives 279 -
  // 251 = 28. It repeats every 251 bytes, which fits no power-of-two block, so a block lost,
  // doubled or swapped shows up in the comparison.
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 31 % 251);
  Write(QStringLiteral("big.bin"), big);
  claHost::CopyFile(Path(QStringLiteral("big.bin")), Path(QStringLiteral("copy.bin")), QString());
  EXPECT_EQ(Read(QStringLiteral("copy.bin")), big);
}

TEST_F(HostFiles, CopyFileSkipsPipes) {
  Write(QStringLiteral("site/a.txt"), "a");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("site/pipe"))).constData(), 0600), 0);
  claHost::CopyFile(Path(QStringLiteral("site")), Path(QStringLiteral("copy")), QString());  // would hang on reading it
  EXPECT_EQ(Read(QStringLiteral("copy/a.txt")), QByteArray("a"));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("copy/pipe"))));
}

TEST_F(HostFiles, DeleteFolderRemovesLinksNotWhatTheyPointTo) {
  Write(QStringLiteral("keep/precious.txt"), "p");
  Write(QStringLiteral("gone/sub/a.txt"), "a");
  // The link sits below a subfolder, so the recursive part of the deletion is what meets it.
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("keep")), Path(QStringLiteral("gone/sub/link"))));
  EXPECT_EQ(claHost::DeleteFolder(Path(QStringLiteral("gone")), true), 0);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("gone"))));
  EXPECT_EQ(Read(QStringLiteral("keep/precious.txt")), QByteArray("p"));
  // A missing folder and an empty path both count as success, so callers need not check
  // beforehand.
  EXPECT_EQ(claHost::DeleteFolder(Path(QStringLiteral("missing")), false), 0);
  EXPECT_EQ(claHost::DeleteFolder(QString(), false), 0);
  Write(QStringLiteral("plain.txt"), "x");
  // A path naming a plain file is deleted as well.
  EXPECT_EQ(claHost::DeleteFolder(Path(QStringLiteral("plain.txt")), false), 0);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("plain.txt"))));
}

namespace {
// Makes `file` undeletable: by its folder's permissions, or for root (whom permissions do not stop)
// by the file system's immutable flag. False where neither works.
bool LockFile(const QString& file, bool lock) {
  // The effective user decides, since that is what the kernel checks permissions against.
  if (::geteuid() != 0) {
    const QString folder = QFileInfo(file).absolutePath();
    // Removing an entry needs write permission on its folder; the file's own mode does not matter.
    // This locks everything in the folder, so the file to be locked should sit in a folder of its
    // own.
    const auto rx = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    return QFile::setPermissions(folder, lock ? rx : rx | QFileDevice::WriteOwner);
  }
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // Changes the immutable bit alone and keeps the file's other flags.
  flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  // Skipped when reading the flags failed, because flags would then start from zero and writing it
  // would wipe the others.
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

TEST_F(HostFiles, DeleteFolderStopsOrGoesOnAtAnUndeletableEntry) {
  for (const bool goOn : {false, true}) {
    // The tree is built anew in each round, as the last line of the loop deletes it.
    Write(QStringLiteral("t/locked/a.txt"), "a");
    Write(QStringLiteral("t/b.txt"), "b");
    Write(QStringLiteral("t/sub/c.txt"), "c");
    const QString locked = Path(QStringLiteral("t/locked/a.txt"));
    if (!LockFile(locked, true)) GTEST_SKIP() << "no way to make a file undeletable here";
    const qint64 code = claHost::DeleteFolder(Path(QStringLiteral("t")), goOn);
    // Unlocks before any check, so that the tree and the temporary folder can be removed whatever
    // the outcome.
    LockFile(locked, false);
    EXPECT_NE(code, 0) << goOn;
    EXPECT_TRUE(QFileInfo::exists(locked)) << goOn;
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("t/b.txt")))) << "files go before folders";
    // The sub folder survives exactly when the deletion stops at the first failure, which means
    // t/locked has to be handled before t/sub. With goOn set, the failure is still reported in the
    // code, but the rest of the tree goes.
    EXPECT_EQ(QFileInfo::exists(Path(QStringLiteral("t/sub"))), !goOn) << goOn;
    // With the lock lifted, the same call succeeds, which also clears the way for the next round.
    EXPECT_EQ(claHost::DeleteFolder(Path(QStringLiteral("t")), false), 0);
  }
}

TEST_F(HostFiles, GetNotUsedNameCountsUpFromTheBareName) {
  for (const char* taken : {"index.html", "index 1.html", "photo.jpg", "photo 1.jpg", "README", "archive.tar.gz",
                            "Report.pdf"})
    Write(QString::fromLatin1(taken), "x");
  // A number goes before the last suffix alone, so archive.tar.gz becomes "archive.tar 1.gz". A
  // given extension replaces the name's own before the search, as report.txt with pdf gives
  // report.pdf, but a name without a suffix, like README, gets none. With index.html and "index
  // 1.html" taken, the count reaches 2.
  const struct {
    const char* name;
    const char* extension;
    const char* expected;
  } cases[] = {{"index.html", "", "index 2.html"},    {"photo.jpg", "", "photo 2.jpg"},
               {"free.html", "", "free.html"},        {"report.txt", "pdf", "report.pdf"},
               {"README", "txt", "README 1"},         {"archive.tar.gz", "", "archive.tar 1.gz"},
               {".hidden", "", ".hidden"}};
  for (const auto& c : cases)
    EXPECT_EQ(claHost::GetNotUsedName(QString::fromLatin1(c.name), temp.path(), QString::fromLatin1(c.extension)),
              QString::fromLatin1(c.expected))
        << c.name << " (case counts: Report.pdf does not take report.pdf)";
}

TEST_F(HostFiles, CreateBinaryStreamWritesBesideAndTellsWhyItCannot) {
  Write(QStringLiteral("doc.svp"), "old");
  {
    // QSaveFile collects the bytes in a temporary file and puts it in place of the target on
    // commit(). The second argument permits replacing an existing file.
    std::unique_ptr<QSaveFile> stream = claHost::CreateBinaryStream(Path(QStringLiteral("doc.svp")), true);
    ASSERT_TRUE(stream);
    stream->write("new");
    EXPECT_EQ(Read(QStringLiteral("doc.svp")), QByteArray("old")) << "untouched until committed";
    ASSERT_TRUE(stream->commit());
  }
  EXPECT_EQ(Read(QStringLiteral("doc.svp")), QByteArray("new"));
  // Without permission to replace, an existing file yields a null stream and one message to the
  // user. The count below also shows that the successful call above said nothing.
  EXPECT_FALSE(claHost::CreateBinaryStream(Path(QStringLiteral("doc.svp")), false));
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages().constLast().contains(QStringLiteral("doc.svp")));
  // Root may write into a folder regardless of its permissions, so this part would not fail as
  // intended there.
  if (::geteuid() != 0) {
    QDir().mkpath(Path(QStringLiteral("ro")));
    QFile::setPermissions(Path(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(claHost::CreateBinaryStream(Path(QStringLiteral("ro/new.svp")), true));
    EXPECT_EQ(TestUserInterface().Messages().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("ro/new.svp"))));
    // Restores write permission so that the temporary folder can be deleted.
    QFile::setPermissions(Path(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
  }
}

TEST_F(HostFiles, StoredReferencesAreRelativeToTheProjectAndReadBack) {
  Write(QStringLiteral("Users/user/Site/site.svp"), "p");
  Write(QStringLiteral("Users/user/Site/logo.png"), "x");
  Write(QStringLiteral("Users/user/Site/img/a b.png"), "x");
  Write(QStringLiteral("Users/user/Docs/info.pdf"), "x");
  Write(QStringLiteral("Users/user/site/other.png"), "x");  // differs from Site only in case
  const QString project = Path(QStringLiteral("Users/user/Site/site.svp"));
  // References are counted from the folder holding the project file, percent-encoded, and end in a
  // slash for folders. From Users/user/Site, the folder Users/user/Docs is one step up and then
  // down, giving "../Docs/", and the project's own folder becomes "./".
  const struct {
    const char* item;
    const char* reference;
  } cases[] = {{"Users/user/Site/logo.png", "logo.png"},
               {"Users/user/Site/img/a b.png", "img/a%20b.png"},
               {"Users/user/Docs/info.pdf", "../Docs/info.pdf"},
               {"Users/user/Docs", "../Docs/"},
               {"Users/user", "../"},
               {"Users/user/Site", "./"},
               {"Users/user/site/other.png", "../site/other.png"}};
  for (const auto& c : cases) {
    const QString item = Path(QString::fromLatin1(c.item));
    const QString reference = claHost::GetRelativePath(item, project);
    EXPECT_EQ(reference, QString::fromLatin1(c.reference)) << c.item;
    // Reading back yields the absolute path without the folder's trailing slash: "../Docs/"
    // returns the path ending in Users/user/Docs.
    EXPECT_EQ(claHost::GetRelativeFile(reference, project), QDir::cleanPath(item)) << c.item;
  }
}

TEST_F(HostFiles, StoredReferencesNameOnlyWhatExists) {
  Write(QStringLiteral("Site/site.svp"), "p");
  Write(QStringLiteral("Site/img/a.png"), "x");
  Write(QStringLiteral("Site/img/100% b.png"), "x");
  const QString project = Path(QStringLiteral("Site/site.svp"));
  const QString a = Path(QStringLiteral("Site/img/a.png"));
  // An empty found value means the reference leads to nothing. The name "100% b.png" must be found
  // both as written and encoded as "100%25%20b.png", so a percent sign that starts no valid escape
  // has to be taken literally. Names have to match in case, and a relative reference needs a
  // project file to start from.
  const struct {
    const char* name;
    QString reference;
    QString projectFile;
    QString found;
  } cases[] = {
      {"doubled separators", QStringLiteral("img//a.png"), project, a},
      {"plain, as earlier versions wrote it", QStringLiteral("img/100% b.png"), project, Path(QStringLiteral("Site/img/100% b.png"))},
      {"encoded", QStringLiteral("img/100%25%20b.png"), project, Path(QStringLiteral("Site/img/100% b.png"))},
      {"moved away", QStringLiteral("../Docs/info.pdf"), project, QString()},
      {"case differs", QStringLiteral("IMG/a.png"), project, QString()},
      {"a file address", QUrl::fromLocalFile(a).toString(), QString(), a},
      {"a file address of nothing", QUrl::fromLocalFile(Path(QStringLiteral("gone.png"))).toString(), QString(), QString()},
      {"relative without a project file", QStringLiteral("img/a.png"), QString(), QString()},
      {"malformed encoding", QStringLiteral("img/%zz.png"), project, QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(claHost::GetRelativeFile(c.reference, c.projectFile), c.found) << c.name;
  // Without a project file the reference is the item's address, and reads back as the item.
  const QString address = claHost::GetRelativePath(Path(QStringLiteral("Site/img")), QString());
  EXPECT_TRUE(address.startsWith(QLatin1String("file:///"))) << address.toStdString();
  EXPECT_TRUE(address.endsWith(u'/'));
  // The address ends in a slash because the item is a folder, but the path read back does not.
  EXPECT_EQ(claHost::GetRelativeFile(address, QString()), Path(QStringLiteral("Site/img")));
}

// Checked as a user who cannot read the file: root reads every file, and CI runs as root.
TEST_F(HostFiles, AnUnreadableReferenceIsNotHandedOut) {
  claUnprivilegedUser user;
  // A folder of its own is needed, because QTemporaryDir makes its folder accessible to its owner
  // alone and another user could not pass through it.
  const claOtherUserFolder own(user.Uid());
  ASSERT_TRUE(own.IsValid()) << "no temporary folder that another user may pass through";
  const QString project = own.FilePath(QStringLiteral("Site/site.svp")), locked = own.FilePath(QStringLiteral("Site/locked.pdf"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(project).absolutePath()));
  for (const QString& file : {project, locked}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  // Comes after the files are written, while the test still runs as its original user.
  own.GiveToUser();
  // Leaves the owner write permission and nobody read permission.
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
  ASSERT_TRUE(user.Enter()) << user.Why().toStdString();
  // Confirms the setup: if the file were still readable, the empty result expected below would
  // prove nothing about permissions.
  ASSERT_FALSE(QFileInfo(locked).isReadable()) << "the user still reads the file";
  claHost host;
  bool changed = false;
  EXPECT_EQ(host.GetFolderItemFromSaveInfo(QStringLiteral("locked.pdf"), project, nullptr, changed, QStringLiteral("Locked"), false),
            QString());
  EXPECT_FALSE(changed);
  // The counterpart: a readable file in the same folder is returned in full, so the empty answer
  // above comes from the missing read permission and not from a failed search.
  EXPECT_EQ(host.GetFolderItemFromSaveInfo(QStringLiteral("site.svp"), project, nullptr, changed, QString(), false), project);
  user.Leave();
}

TEST_F(HostFiles, OverwritingAnEarlierFormatIsAskedByName) {
  for (const bool answer : {true, false}) {
    // Cleared in each round so that the question count covers that round alone.
    TestUserInterface().Clear();
    TestUserInterface().SetQuestionAnswer(answer);
    EXPECT_EQ(Host().GetAllowOverwiteEarlierVersionFile(QStringLiteral("old site.svp")), answer);
    ASSERT_EQ(TestUserInterface().Questions().size(), 1);
    EXPECT_TRUE(TestUserInterface().Questions().constFirst().contains(QStringLiteral("old site.svp")));
    // The file name passed in has no "4.0" in it, so the version has to come from the question's
    // own wording.
    EXPECT_TRUE(TestUserInterface().Questions().constFirst().contains(QStringLiteral("4.0")));
  }
  TestUserInterface().Clear();
}

// A link where the copy goes must not carry the bytes to wherever it points.
TEST_F(HostFiles, CopyFileReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
  Write(QStringLiteral("a.txt"), "new");
  Write(QStringLiteral("elsewhere.txt"), "keep");
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere.txt")), Path(QStringLiteral("out.txt"))));
  claHost::CopyFile(Path(QStringLiteral("a.txt")), Path(QStringLiteral("out.txt")), QString());
  // Reading out.txt follows links and would give "new" even if the bytes had gone through to
  // elsewhere.txt. This check and the one on elsewhere.txt are what tell the two apart.
  EXPECT_FALSE(QFileInfo(Path(QStringLiteral("out.txt"))).isSymLink());
  EXPECT_EQ(Read(QStringLiteral("out.txt")), QByteArray("new"));
  EXPECT_EQ(Read(QStringLiteral("elsewhere.txt")), QByteArray("keep"));
}
