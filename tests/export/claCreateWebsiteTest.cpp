// The build context: output folders, page files, addresses between files and address tokens.
#include "BuildFixture.h"
#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"
#include "claItemLinkShape.h"
#include "claSiteFileSync.h"
#include "claSolvantoInfoFile.h"
#include "claTextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {
int Mode(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}
}  // namespace

using CreateWebsiteFolders = BuildFixture;

TEST_F(CreateWebsiteFolders, APreviewContextMakesTheRootTheSupportFolderAndAnEmptySiteStylesheetOnly) {
  auto c = Context(BuildKind::Preview);
  EXPECT_TRUE(c->Preview);
  EXPECT_FALSE(c->Publish);
  EXPECT_EQ(QDir(Out()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"support"});
  EXPECT_EQ(QDir(Out() + "/support").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"global_style.css"});
  EXPECT_EQ(QFileInfo(Out() + "/support/global_style.css").size(), 0);
  EXPECT_FALSE(QFileInfo::exists(Out() + "/media"));  // the media folder waits for its first use
  EXPECT_EQ(c->GetMediaFolder(), Out() + "/media");
  EXPECT_TRUE(QFileInfo(Out() + "/media").isDir());
}

TEST_F(CreateWebsiteFolders, TheSupportFolderIsResolvedOnce) {
  auto c = Context();
  const QString first = c->GetSupportFolder();
  QDir(first).removeRecursively();
  EXPECT_EQ(c->GetSupportFolder(), first);
  EXPECT_FALSE(QFileInfo::exists(first));
}

// Visitor data must not be writable by every user of the server.
TEST_F(CreateWebsiteFolders, TheSavedFolderIsMadeOwnerWritableOnlyAndAnExistingOneKeepsItsMode) {
  auto c = Context();
  const QString saved = c->GetSavedFolder();
  EXPECT_EQ(saved, Out() + "/support/saved");
  EXPECT_EQ(Mode(saved), 0755);
  ::chmod(QFile::encodeName(saved).constData(), 0700);
  c->GetSavedFolder();
  EXPECT_EQ(Mode(saved), 0700);
}

// A cancelled export into a folder the user chose must not take the user's files with it.
TEST_F(CreateWebsiteFolders, DeletingTheOutputOfACancelledRunRemovesOnlyWhatTheRunMade) {
  QDir().mkpath(Out() + "/mine");
  WriteFile(Out() + "/mine/notes.txt", "keep");
  WriteFile(Out() + "/index.html", "old");
  auto c = Context();
  WriteFile(Out() + "/index.html", "new");  // replaced by the run: stays, as replaced
  AddPage(1, 0, "home", true);
  claPage* page = AddPage(2, 1, "team");
  claPage* about = AddPage(3, 1, "about", true);
  page->Dyn().Assign(u"Parent", qint64(3));
  claTextFile file(c->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  file.Close();
  ASSERT_TRUE(QFileInfo::exists(Out() + "/about/team.html"));
  Q_UNUSED(about);
  c->DeleteOwnOutput();
  EXPECT_EQ(Read(Out() + "/mine/notes.txt"), "keep");
  EXPECT_TRUE(QFileInfo::exists(Out() + "/index.html"));
  EXPECT_FALSE(QFileInfo::exists(Out() + "/about"));
  EXPECT_FALSE(QFileInfo::exists(Out() + "/support"));
}

// The second names a run keeps of the files it found reach into sub-folders, and go with the run
// that keeps its output.
TEST_F(CreateWebsiteFolders, NestedFilesARunReplacedComeBackWhenItIsCancelledAndNoBackupOutlivesARun) {
  QDir().mkpath(Out() + "/a/b");
  WriteFile(Out() + "/a/b/deep.html", "old deep");
  WriteFile(Out() + "/a/keep.txt", "untouched");
  WriteFile(Out() + "/top.html", "old top");
  const auto replace = [](const QString& path, const QString& text) {
    claTextFile file(path, QDateTime::currentDateTime(), QStringConverter::Utf8);
    file.Write(text);
    file.Close();
  };
  const auto backups = [this] {
    return QDir(Out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter("backup");
  };
  {
    auto c = Context();
    replace(Out() + "/a/b/deep.html", "new deep");
    replace(Out() + "/a/b/made.html", "made");
    c->DeleteOwnOutput();
  }
  EXPECT_EQ(Read(Out() + "/a/b/deep.html"), "old deep");
  EXPECT_FALSE(QFileInfo::exists(Out() + "/a/b/made.html"));
  EXPECT_EQ(Read(Out() + "/a/keep.txt"), "untouched");
  EXPECT_EQ(backups(), QStringList());
  {
    auto c = Context();
    replace(Out() + "/a/b/deep.html", "new deep");
  }
  EXPECT_EQ(Read(Out() + "/a/b/deep.html"), "new deep");
  EXPECT_EQ(Read(Out() + "/a/keep.txt"), "untouched");
  EXPECT_EQ(Read(Out() + "/top.html"), "old top");
  EXPECT_EQ(backups(), QStringList());
}

// A cancelled rebuild puts back every file its writers replaced, whichever writer it was, with its
// content and date; the files it left alone are never touched, not even given a second name.
TEST_F(CreateWebsiteFolders, ACancelledRebuildPutsBackWhatItsWritersReplacedAndTouchesNothingElse) {
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1100000000, Qt::UTC);
  const QString script = Host().DataFolder().filePath("changeImage.js");
  claCreateWebsite* site = nullptr;  // the run, once it has begun
  struct Case {
    const char* file;  // relative to the output root
    QByteArray before;
    std::function<void(const QString& path)> write;  // the run's writer
    bool replaced;
  };
  const QString same = "<svg/>\n";
  const Case cases[] = {
      {"index.html", "old page",
       [](const QString& path) {
         claTextFile file(path, QDateTime::currentDateTime(), QStringConverter::Utf8);
         file.Write(QStringLiteral("new page"));
         file.Close();
       },
       true},
      {"media/changed.svg", "<svg>old</svg>",
       [](const QString& path) { claTextFile::WriteWhenChanged(path, u"<svg>new</svg>", QDateTime::currentDateTime(), QStringConverter::Utf8); },
       true},
      {"media/same.svg", "<svg/>\r\n",
       [&](const QString& path) { claTextFile::WriteWhenChanged(path, same, old, QStringConverter::Utf8); }, false},
      {"media/mark.svg", "old mark",
       [](const QString& path) { claSiteFileSync::WriteWhenChanged(path, "new mark", QDateTime()); }, true},
      {"media/kept.svg", "kept mark",
       [](const QString& path) { claSiteFileSync::WriteWhenChanged(path, "kept mark", QDateTime()); }, false},
      {"support/changeImage.js", "old script",
       [&](const QString& path) { claSiteFileSync::CopyFileWhenChanged(script, path); }, true},
      {"support/deep/copy.js", "old copy",
       [&](const QString& path) { claHost::CopyFile(script, QFileInfo(path).path(), QString("copy.js")); }, true},
      {"support/pixel.png", "not a picture", [&site](const QString&) { claItemLinkShape::RequirePixel(*site); }, true},
      {"support/mine.txt", "the user's", [](const QString&) {}, false},
  };
  const auto inode = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  std::vector<ino_t> inodes;
  for (const Case& c : cases) {
    const QString path = Out() + "/" + c.file;
    QDir().mkpath(QFileInfo(path).path());
    WriteFile(path, c.before);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    f.close();
    inodes.push_back(inode(path));
  }
  const auto backups = [this] {
    return QDir(Out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter("backup");
  };
  auto c = Context();
  site = c.get();
  EXPECT_EQ(backups(), QStringList());  // nothing is kept before a writer replaces it
  for (const Case& row : cases) row.write(Out() + "/" + row.file);
  WriteFile(Out() + "/made.html", "made by the run");
  // Only the replaced files have second names.
  const QStringList made = backups();
  ASSERT_EQ(made.size(), 1);
  QStringList kept;
  QDirIterator it(Out() + "/" + made.front(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) kept << QDir(Out() + "/" + made.front()).relativeFilePath(it.next());
  kept.sort();
  QStringList replaced;
  for (const Case& row : cases)
    if (row.replaced) replaced << row.file;
  replaced.sort();
  EXPECT_EQ(kept, replaced);

  c->DeleteOwnOutput();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& row = cases[i];
    SCOPED_TRACE(row.file);
    const QString path = Out() + "/" + row.file;
    EXPECT_EQ(Read(path), row.before);
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
    if (!row.replaced) {
      EXPECT_EQ(inode(path), inodes[i]);
    }
  }
  EXPECT_FALSE(QFileInfo::exists(Out() + "/made.html"));
  EXPECT_EQ(backups(), QStringList());
}

TEST_F(CreateWebsiteFolders, DeletingTheOutputOfARunThatMadeItsRootRemovesTheRoot) {
  auto c = Context();
  c->GetMediaFolder();
  c->DeleteOwnOutput();
  EXPECT_FALSE(QFileInfo::exists(Out()));
}

// A support file an earlier build (of an older program, or a hand) left in the folder is brought
// up to date; one that holds the right bytes keeps its date, so an upload leaves it alone.
TEST_F(CreateWebsiteFolders, SupportResourcesAreBroughtUpToDateAndOnlyChangedFilesAreWritten) {
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
  const auto data = [](const QString& rel) { return Read(Host().DataFolder().filePath(rel)); };
  const auto setDate = [&old](const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  };
  const auto inode = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  enum Outcome { Written, Untouched, Fails };
  struct Case {
    const char* name;
    const char* resource;
    const char* file;  // the file looked at, relative to the support folder
    std::function<void(const QString& support)> before;
    Outcome outcome;
    bool needsPermissions = false;  // a case that root's rights would pass
  };
  const QString same = "changeImage.js";
  const Case cases[] = {
      {"missing", "changeImage.js", "changeImage.js", [](const QString&) {}, Written},
      {"stale", "changeImage.js", "changeImage.js",
       [](const QString& s) { WriteFile(s + "/changeImage.js", "old script"); }, Written},
      {"stale of the same size", "changeImage.js", "changeImage.js",
       [&](const QString& s) { WriteFile(s + "/changeImage.js", QByteArray(data(same).size(), 'x')); }, Written},
      {"identical", "changeImage.js", "changeImage.js",
       [&](const QString& s) {
         WriteFile(s + "/changeImage.js", data(same));
         setDate(s + "/changeImage.js");
       },
       Untouched},
      {"a link in its place", "changeImage.js", "changeImage.js",
       [&](const QString& s) {
         WriteFile(s + "/elsewhere.js", data(same));
         ASSERT_TRUE(QFile::link(s + "/elsewhere.js", s + "/changeImage.js"));
       },
       Written},
      {"stale in a folder", "jquery", "jquery/jquery-window-load.js",
       [](const QString& s) {
         QDir().mkpath(s + "/jquery");
         WriteFile(s + "/jquery/jquery-window-load.js", "old");
         WriteFile(s + "/jquery/mine.js", "mine");
       },
       Written},
      {"identical in a folder", "jquery", "jquery/jquery-window-load.js",
       [&](const QString& s) {
         QDir().mkpath(s + "/jquery");
         WriteFile(s + "/jquery/jquery-window-load.js", data("jquery/jquery-window-load.js"));
         setDate(s + "/jquery/jquery-window-load.js");
       },
       Untouched},
      // The library is larger than one piece of the comparison.
      {"identical over several pieces", "jquery", "jquery/jquery-3.7.1.min.js",
       [&](const QString& s) {
         QDir().mkpath(s + "/jquery");
         WriteFile(s + "/jquery/jquery-3.7.1.min.js", data("jquery/jquery-3.7.1.min.js"));
         setDate(s + "/jquery/jquery-3.7.1.min.js");
       },
       Untouched},
      {"stale in its last piece", "jquery", "jquery/jquery-3.7.1.min.js",
       [&](const QString& s) {
         QDir().mkpath(s + "/jquery");
         QByteArray bytes = data("jquery/jquery-3.7.1.min.js");
         ASSERT_GT(bytes.size(), 65536);
         bytes[bytes.size() - 1] = bytes[bytes.size() - 1] == 'x' ? 'y' : 'x';
         WriteFile(s + "/jquery/jquery-3.7.1.min.js", bytes);
       },
       Written},
      {"a folder where the file goes", "changeImage.js", "changeImage.js",
       [](const QString& s) { QDir().mkpath(s + "/changeImage.js"); }, Fails},
      {"a file where the folder goes", "jquery", "jquery", [](const QString& s) { WriteFile(s + "/jquery", "x"); },
       Fails},
      {"a read-only folder", "jquery", "jquery/jquery-window-load.js",
       [](const QString& s) {
         QDir().mkpath(s + "/jquery");
         WriteFile(s + "/jquery/jquery-window-load.js", "old");
         ::chmod(QFile::encodeName(s + "/jquery").constData(), 0555);
       },
       Fails, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && ::geteuid() == 0) continue;  // root writes into any folder
    QDir(Out()).removeRecursively();
    const QString support = Out() + "/support";
    QDir().mkpath(support);
    c.before(support);
    const QString path = support + "/" + c.file;
    const ino_t before = inode(path);
    auto site = Context();
    if (c.outcome == Fails) {
      EXPECT_THROW(site->RequireSupportResource(c.resource), claIOException);
      ::chmod(QFile::encodeName(support + "/jquery").constData(), 0755);
      continue;
    }
    EXPECT_EQ(site->RequireSupportResource(c.resource), support + "/" + c.resource);
    EXPECT_EQ(Read(path), data(c.file));
    EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    if (c.outcome == Untouched) {
      EXPECT_EQ(QFileInfo(path).lastModified(), old);
      EXPECT_EQ(inode(path), before);
    } else {
      EXPECT_EQ(QFileInfo(path).lastModified(), QFileInfo(Host().DataFolder().filePath(c.file)).lastModified());
    }
    if (QFileInfo::exists(support + "/jquery/mine.js")) {
      EXPECT_EQ(Read(support + "/jquery/mine.js"), "mine");
    }
    // Looked at once a run: a later change in the same run is not chased.
    WriteFile(path, "changed meanwhile");
    site->RequireSupportResource(c.resource);
    EXPECT_EQ(Read(path), "changed meanwhile");
  }
}

using PageFiles = BuildFixture;

TEST_F(PageFiles, PagesBecomeFoldersAndFilesOfTheSiteTree) {
  claPage* start = AddPage(1, 0, "home", true);
  claPage* about = AddPage(2, 1, "about", true);
  claPage* team = AddPage(3, 2, "team");
  claPage* members = AddPage(4, 1, "members");
  members->Dyn().Assign(u"HasPasswordProtection", true);
  claPage* folder = AddPage(5, 1, "docs");
  folder->Dyn().Assign(u"Directory", true);
  claPage* alias = AddPage(6, 1, "brochure.pdf");
  alias->Dyn().Assign(u"Alias", QByteArray("file:///somewhere/brochure.pdf"));
  claPage* plain = AddPage(7, 3, "deep");  // below a page without sub-pages
  auto c = Context();

  struct Case {
    claPage* page;
    QString file;
  };
  const Case cases[] = {
      {start, "index.html"},          {about, "about/index.html"}, {team, "about/team.html"},
      {members, "members.php"},       {folder, "docs/index.html"}, {alias, "brochure.pdf"},
      {plain, "about/deep.html"},
  };
  for (const Case& k : cases) EXPECT_EQ(c->GetFileOfPage(k.page), Out() + "/" + k.file) << k.file.toStdString();
  EXPECT_TRUE(QFileInfo(Out() + "/docs").isDir());  // made although nothing is written yet
  EXPECT_EQ(c->GetFileOfPage(nullptr), QString());

  start->Dyn().Assign(u"HasSubPages", false);
  EXPECT_EQ(c->GetFileOfPage(start), Out() + "/home.html");
}

TEST_F(PageFiles, APreviewGivesEveryPageTheHtmlSuffix) {
  claPage* members = AddPage(4, 1, "members");
  members->Dyn().Assign(u"HasPasswordProtection", true);
  auto c = Context(BuildKind::Preview);
  EXPECT_EQ(c->GetFileOfPage(members), Out() + "/members.html");
}

// A damaged file with a parent loop once made the walk endless.
TEST_F(PageFiles, AParentLoopEndsTheWalk) {
  AddPage(2, 3, "a", true);
  claPage* b = AddPage(3, 2, "b", true);
  auto c = Context();
  const QString file = c->GetFileOfPage(b);
  EXPECT_TRUE(file.startsWith(Out() + "/")) << file.toStdString();
  EXPECT_TRUE(file.endsWith("/index.html"));
}

// A page name is one file name: it can never reach outside the output folder.
TEST_F(PageFiles, UnsafePageAndFolderNamesAreRefused) {
  for (const QString& name : {QStringLiteral(".."), QStringLiteral("a/../../etc"), QStringLiteral("x\ny")}) {
    project.Page.clear();
    project.Page.emplace_back();
    AddPage(1, 0, "home", true);
    claPage* folder = AddPage(2, 1, name, true);
    claPage* child = AddPage(3, 2, "child");
    auto c = Context();
    EXPECT_THROW(c->GetFileOfPage(child), claFormatException) << name.toStdString();
    EXPECT_THROW(c->GetFileOfPage(folder), claFormatException);
  }
  EXPECT_FALSE(QFileInfo::exists(temp.path() + "/etc"));
}

using Addresses = BuildFixture;

TEST_F(Addresses, RelativeShortAndAbsoluteAddressesBetweenOutputFiles) {
  AddPage(1, 0, "home", true);
  AddPage(2, 1, "about", true);
  AddPage(3, 2, "team");
  AddPage(4, 1, "contact");
  auto c = Context();
  const QString team = c->GetFileOfPage(project.GetPage(3));
  const QString aboutIndex = c->GetFileOfPage(project.GetPage(2));
  const QString rootIndex = c->GetFileOfPage(project.GetPage(1));
  const QString contact = c->GetFileOfPage(project.GetPage(4));
  const QString support = c->GetSupportFolder();
  const QString style = c->StyleFile->OutputFile();

  struct Case {
    QString from, to;
    bool shortPaths;
    QString address;
  };
  project.Dyn().Assign(u"UseShortPaths", true);
  const Case cases[] = {
      {team, aboutIndex, false, "index.html"},
      {team, rootIndex, false, "../index.html"},
      {team, support, false, "../support/"},
      {team, style, false, "../support/global_style.css"},
      {team, aboutIndex, true, "../about"},
      {team, rootIndex, true, "../"},
      {contact, rootIndex, true, "./"},
      {contact, aboutIndex, true, "about/"},
      {team, team, false, "team.html"},
      {rootIndex, rootIndex, true, ""},
      {team, QString(), false, ""},
      {team, Out() + "/about/indexes.html", true, "../about"},  // a prefix test on the bare name
  };
  for (const Case& k : cases)
    EXPECT_EQ(c->GetPathToFile(k.from, k.to, false, k.shortPaths), k.address) << k.to.toStdString();

  project.Dyn().Assign(u"PageUrl", QByteArray("https://example.com/site"));
  EXPECT_EQ(c->GetPathToFile(contact, team, true, false), "/site/about/team.html");
  project.Dyn().Assign(u"PageUrl", QByteArray("https://example.com"));
  EXPECT_EQ(c->GetPathToFile(contact, team, true, false), "/about/team.html");
}

// Linux file names are case-sensitive: two names differing in case are two files.
TEST_F(Addresses, PathsDifferingOnlyInCaseAreDifferentFiles) {
  auto c = Context();
  EXPECT_EQ(c->GetPathToFile(Out() + "/About.html", Out() + "/about.html", false, false), "about.html");
  EXPECT_EQ(c->GetPathToFile(Out() + "/A/x.html", Out() + "/a/y.html", false, false), "../a/y.html");
}

TEST_F(Addresses, APreviewKeepsAddressesRelativeAndLong) {
  AddPage(1, 0, "home", true);
  AddPage(4, 1, "contact");
  project.Dyn().Assign(u"UseShortPaths", true);
  project.Dyn().Assign(u"PageUrl", QByteArray("https://example.com/site"));
  auto c = Context(BuildKind::Preview);
  const QString contact = c->GetFileOfPage(project.GetPage(4));
  EXPECT_EQ(c->GetPathToFile(contact, c->GetFileOfPage(project.GetPage(1)), true, true), "index.html");
}

// Addresses of items already on the disk are remembered for the run; an item that is not there
// yet is looked at again, so a folder made later still gets its trailing "/".
TEST_F(Addresses, AFolderMadeAfterItsFirstAddressIsAddressedAsAFolder) {
  auto c = Context();
  const QString from = Out() + "/a.html";
  const QString later = Out() + "/later";
  EXPECT_EQ(c->GetPathToFile(from, later, false, false), "later");
  ASSERT_TRUE(QDir().mkpath(later));
  EXPECT_EQ(c->GetPathToFile(from, later, false, false), "later/");
  EXPECT_EQ(c->GetPathToFile(from, later, false, false), "later/");
  EXPECT_EQ(c->GetPathToFile(later + "/x.html", Out() + "/b.html", false, false), "../b.html");
}

// The address of a numbered file made from its stem's must be the one made in full, wherever the
// linking file lies, whatever the index name and however the folder's name is written.
TEST_F(Addresses, ANumberedFileHasTheAddressItsFullPathGives) {
  struct Case {
    QString from, stem, index;
    bool shortPaths, absolute;
  };
  const QString media = Out() + "/media";
  const Case cases[] = {
      {Out() + "/index.html", media + "/itemShape", "index", false, false},
      {Out() + "/a/b/page.html", media + "/itemShape", "index", true, false},
      {media + "/page.html", media + "/itemShape", "index", true, false},
      {media + "/itemShape5.svg/x.html", media + "/itemShape", "index", false, false},  // inside a look-alike
      {media + "/itemShapes/x.html", media + "/itemShape", "index", false, false},
      {Out() + "/index.html", media + "/itemShape", "item", true, false},        // the index begins the stem
      {Out() + "/index.html", media + "/itemShape", "itemShape1", true, false},  // the stem begins the index
      {Out() + "/index.html", media + "/itemShape", "", true, false},
      {Out() + "/x.html", Out() + "/my \"media\" & co/itemShape", "index", false, false},
      {Out() + "/x.html", Out() + "/m\u00e9dia/itemShape", "index", false, false},
      {Out() + "/x.html", media + "/itemShape", "index", false, true},
  };
  for (const Case& k : cases) {
    project.Dyn().Assign(u"UseShortPaths", k.shortPaths);
    project.Dyn().Assign(u"IndexFileName", k.index);
    // `full` knows nothing recorded: it asks the disk, where no such file is.
    auto c = Context(), full = Context();
    for (const QString& tail : {QStringLiteral("1.svg"), QStringLiteral("5.svg"), QStringLiteral("12.svg")}) {
      c->RecordWrittenFile(k.stem, tail);
      EXPECT_EQ(c->NumberedFileAddress(k.from, k.stem, tail, k.absolute),
                claCreateWebsite::GetHtmlAddressString(full->GetPathToFile(k.from, k.stem + tail, k.absolute, true)))
          << k.from.toStdString() << " " << k.stem.toStdString() << tail.toStdString() << " index "
          << k.index.toStdString();
    }
  }
}

TEST_F(Addresses, NamesWithBlanksAndQuotesArePercentEncoded) {
  auto c = Context();
  EXPECT_EQ(c->GetPathToFile(Out() + "/a.html", Out() + "/my \"file\".html", false, false), "my%20%22file%22.html");
  // A page that links to itself: its "#" would otherwise end the address there.
  const QString self = Out() + "/a\"b#c.html";
  EXPECT_EQ(c->GetPathToFile(self, self, false, false), "a%22b%23c.html");
}

TEST_F(Addresses, ThePathPartOfTheSiteAddress) {
  auto c = Context(BuildKind::Preview);
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.com", ""}, {"http://example.com/a/b", "/a/b"}, {"", ""}, {"https://x.org/", ""}};
  for (const auto& [url, path] : cases) {
    project.Dyn().Assign(u"PageUrl", QByteArray(url));
    EXPECT_EQ(c->GetPageUrlPath(QString(), false), QString::fromLatin1(path)) << url;
  }
}

using AddressTokens = BuildFixture;

// Absolute addresses in a publish run carry the path token; the page that receives it must be
// rewritten, or the token would be published.
TEST_F(AddressTokens, EveryFileThatReceivesATokenIsRecordedAndRewrittenWithItsDate) {
  AddPage(1, 0, "home", true);
  AddPage(2, 1, "about", true);
  AddPage(3, 2, "team");
  auto c = Context(BuildKind::Publish);
  const QString team = c->GetFileOfPage(project.GetPage(3));
  const QString robots = Out() + "/robots.txt";
  const QDateTime date = QDateTime::currentDateTime().addDays(-3);

  claTextFile page(team, date, QStringConverter::Utf8);
  page.WriteLine(QStringLiteral("<a href=\"") + c->GetPathToFile(team, team, true, false) + u"\">");
  claTextFile text(robots, date, QStringConverter::Utf8);
  text.WriteLine(QStringLiteral("Sitemap: ") + c->GetPageUrl(robots, false, false) + u"/sitemap.xml");
  page.Close();
  text.Close();
  EXPECT_EQ(Read(team), "<a href=\"<!%PLACEHOLDER#PAGEURLPATH%!>/about/team.html\">\r\n");
  EXPECT_EQ(c->PageUrlPlaceholderFiles(), (QStringList{team, robots}));

  project.Dyn().Assign(u"PageUrl", QByteArray("https://example.com/site"));
  EXPECT_TRUE(c->PageUrlPlaceHolderReplace().isEmpty());
  EXPECT_EQ(Read(team), "<a href=\"/site/about/team.html\">\r\n");
  EXPECT_EQ(Read(robots), "Sitemap: https://example.com/site/sitemap.xml\r\n");
  EXPECT_EQ(QFileInfo(team).lastModified().toSecsSinceEpoch(), date.toSecsSinceEpoch());

  QFile::remove(robots);
  EXPECT_EQ(c->PageUrlPlaceHolderReplace(), QStringList{robots});  // told, not skipped silently
}

// Each form of the site's address, as a build writes it and as a publish fills it in behind the
// writers' escapers, is the same text, whatever form the user typed the address in.
TEST_F(AddressTokens, APublishFillsEachFormWithTheBytesABuildWrites) {
  using Form = claCreateWebsite::SiteAddressForm;
  using Need = claCreateWebsite::SiteAddressNeed;
  const struct {
    const char* typed;
    const char* withSlash;
    const char* withoutSlash;
    const char* path;
  } rows[] = {
      {"https://example.com", "https://example.com/", "https://example.com", ""},
      {"http://example.org/", "http://example.org/", "http://example.org", ""},
      {"https://example.org/shop//", "https://example.org/shop/", "https://example.org/shop", "/shop"},
      {" https://x.org/it's & \"me\" <$> ", "https://x.org/it%27s%20%26%20%22me%22%20%3C%24%3E/",
       "https://x.org/it%27s%20%26%20%22me%22%20%3C%24%3E", "/it%27s%20%26%20%22me%22%20%3C%24%3E"},
  };
  const QString file = Out() + "/support/writers.txt";
  // What the writers of the site make of each form: the form alone, beside escaped text, and through
  // each escaper.
  const auto written = [&](claCreateWebsite& c) {
    QString text;
    for (const Form form : {Form::WithSlash, Form::WithoutSlash, Form::Path, Form::RootAddress, Form::RootPath}) {
      const QString a = c.SiteAddress(file, form, Need::Known);
      text += a + u'|' + c.GetPhpArgumentString(a + u"/x\"") + u'|' + claCreateWebsite::GetPhpSingleQuotedString(a) +
              u'|' + claCreateWebsite::GetXmlString(a + u"/a&b") + u'|' + claCreateWebsite::GetHtmlAddressString(a + u"/a\"b") +
              u'|' + claCreateWebsite::GetJavaScriptString(a + u"/</script>") + u';';
    }
    return text;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    project.Dyn().Assign(u"PageUrl", QByteArray(row.typed));
    QString built;
    {
      auto c = Context(BuildKind::Export);
      EXPECT_EQ(c->SiteAddress(file, Form::WithSlash, Need::Known), QString::fromLatin1(row.withSlash));
      EXPECT_EQ(c->SiteAddress(file, Form::WithoutSlash, Need::Known), QString::fromLatin1(row.withoutSlash));
      EXPECT_EQ(c->SiteAddress(file, Form::Path, Need::Known), QString::fromLatin1(row.path));
      built = written(*c);
    }
    auto c = Context(BuildKind::Publish);
    QDir().mkpath(Out() + "/support");
    claTextFile out(file, QDateTime::currentDateTime(), QStringConverter::Utf8);
    out.Write(written(*c));
    out.Close();
    EXPECT_TRUE(QString::fromUtf8(Read(file)).contains(u"<!%PLACEHOLDER#PAGEURL"));
    EXPECT_EQ(c->PageUrlPlaceholderFiles(), QStringList{file});
    EXPECT_TRUE(c->PageUrlPlaceHolderReplace().isEmpty());
    EXPECT_EQ(QString::fromUtf8(Read(file)).toStdString(), built.toStdString());
  }
}

TEST_F(AddressTokens, OutsideAPublishRunTheAddressIsWrittenAsItIs) {
  project.Dyn().Assign(u"PageUrl", QByteArray("https://example.com"));
  auto c = Context();
  EXPECT_EQ(c->GetPageUrl(Out() + "/robots.txt", false, false), "https://example.com");
  EXPECT_TRUE(c->PageUrlPlaceholderFiles().isEmpty());
}

// The site's dot-files are its own (".htaccess" keeps a folder unlisted) and are listed; what
// version control and editors leave beside them is not, nor walked, nor a run's mark.
TEST_F(AddressTokens, TheManifestListsTheSitesDotFilesButNotToolFiles) {
  auto c = Context();
  QDir().mkpath(Out() + "/.hidden");
  WriteFile(Out() + "/.hidden/inside.txt", "x");
  WriteFile(Out() + "/.htaccess", "x");
  QDir().mkpath(Out() + "/.git");
  WriteFile(Out() + "/.git/config", "x");
  WriteFile(Out() + "/.DS_Store", "x");
  WriteFile(Out() + "/.solvanto-writing", "x");
  WriteFile(Out() + "/.hidden/.solvanto-writing.gone-x", "x");
  WriteFile(Out() + "/index.html~", "x");
  WriteFile(Out() + "/index.html", "x");
  claSolvantoInfoFile manifest;
  c->FillSolvantoInfoFile(c->GetProjectFolder(), manifest);
  EXPECT_EQ(manifest.Entries().keys(), (QStringList{".hidden/", ".hidden/inside.txt", ".htaccess", "index.html", "support/",
                                                    "support/global_style.css"}));
  EXPECT_TRUE(manifest.Entries().value("support/").IsFolder);
}

// The manifest's date, kind and permissions are what the file system says of each item, also
// for items that share a modification time and for one that does not.
TEST_F(AddressTokens, ManifestEntriesCarryEachItemsDateKindAndPermissions) {
  auto c = Context();
  QDir().mkpath(Out() + "/folder");
  WriteFile(Out() + "/a.html", "a");
  WriteFile(Out() + "/b.html", "b");
  WriteFile(Out() + "/folder/c.html", "c");
  const QDateTime shared = QDateTime::fromString("2024-03-01T10:20:30", Qt::ISODate);
  const QDateTime other = QDateTime::fromString("2023-11-05T23:59:58", Qt::ISODate);
  const std::pair<const char*, QDateTime> times[] = {{"a.html", shared}, {"b.html", shared}, {"folder/c.html", other}};
  for (const auto& [name, time] : times) {
    QFile f(Out() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
  }
  ::chmod(QFile::encodeName(Out() + "/b.html").constData(), 0640);
  ::chmod(QFile::encodeName(Out() + "/folder").constData(), 0750);
  claSolvantoInfoFile manifest;
  c->FillSolvantoInfoFile(c->GetProjectFolder(), manifest);
  struct Row {
    const char* path;
    const char* date;  // null: the folder's own, as the walk left it
    bool folder;
    int permissions;
  };
  const QString folderDate = QFileInfo(Out() + "/folder").lastModified().toString("yyyy-MM-dd HH:mm:ss");
  for (const Row& row : {Row{"a.html", "2024-03-01 10:20:30", false, Mode(Out() + "/a.html")},
                         Row{"b.html", "2024-03-01 10:20:30", false, 0640},
                         Row{"folder/c.html", "2023-11-05 23:59:58", false, Mode(Out() + "/folder/c.html")},
                         Row{"folder/", nullptr, true, 0750}}) {
    const claSolvantoInfoFile::Entry* e = manifest.GetFileInfo(row.path);
    ASSERT_TRUE(e) << row.path;
    EXPECT_EQ(e->ModificationDate, row.date ? QString(row.date) : folderDate) << row.path;
    EXPECT_EQ(e->IsFolder, row.folder) << row.path;
    EXPECT_EQ(e->Permissions, row.permissions) << row.path;
  }
}

// A numbered file is compared through its folder: one with the same bytes and date stays as it
// is; one that differs in either, or a link at its name, is replaced by a new file, and a cancelled
// run puts back the files it replaced; the target of a link is never written.
TEST_F(CreateWebsiteFolders, ANumberedFileIsLeftAloneWhenTheSameAndReplacedOtherwise) {
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  const QString outside = temp.path() + "/outside.svg";
  struct Case {
    const char* name;
    QByteArray before;   // written by an earlier run with `date`; null: a link to `outside`
    QByteArray now;      // what this run writes
    qint64 dateShift;    // milliseconds this run's date lies after the earlier one's
    bool kept;           // the earlier file stays as it was, not even replaced by an equal one
  };
  const Case cases[] = {{"same", "<svg/>", "<svg/>", 0, true},
                        {"changed", "<svg/>", "<svg a/>", 0, false},
                        {"redated", "<svg/>", "<svg/>", 1, false},
                        {"grown", "<svg/>", "<svg/>x", 0, false},
                        {"linked", QByteArray(), "<svg/>", 0, false}};
  WriteFile(outside, "<svg/>");  // what the run writes, with its date: only a followed link finds it the same
  {
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
  }
  const auto Tail = [](const char* name) -> QString { return QString::fromLatin1(name) + QStringLiteral(".svg"); };
  {
    auto c = Context();
    for (const Case& k : cases)
      if (!k.before.isNull()) c->WriteNumberedFileWhenChanged(c->GetMediaFolder() + "/item", Tail(k.name), k.before, date);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(Out() + "/media/itemlinked.svg").constData()), 0);
    c->KeepOutput();
  }
  const auto inode = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
  };
  std::map<std::string, qint64> before;
  for (const Case& k : cases) before[k.name] = inode(Out() + "/media/item" + k.name + ".svg");
  auto c = Context();
  for (const Case& k : cases) {
    const QString path = Out() + "/media/item" + k.name + ".svg";
    c->WriteNumberedFileWhenChanged(c->GetMediaFolder() + "/item", Tail(k.name), k.now, date.addMSecs(k.dateShift));
    EXPECT_EQ(Read(path), k.now) << k.name;
    // A replaced file is a new one: the earlier one lives on under its second name meanwhile.
    if (!k.before.isNull()) EXPECT_EQ(inode(path) == before[k.name], k.kept) << k.name;
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << k.name;
    EXPECT_EQ(QFileInfo(path).lastModified().toMSecsSinceEpoch(), date.addMSecs(k.dateShift).toMSecsSinceEpoch()) << k.name;
    // Its address is known from then on as a file's.
    EXPECT_EQ(c->GetPathToFile(Out() + "/index.html", path, false, false), "media/item" + Tail(k.name));
  }
  EXPECT_EQ(Read(outside), "<svg/>");
  c->DeleteOwnOutput();
  for (const Case& k : cases)
    if (!k.before.isNull()) EXPECT_EQ(Read(Out() + "/media/item" + k.name + ".svg"), k.before) << k.name;
  EXPECT_EQ(Read(outside), "<svg/>");
}

// A rebuild's manifest lists the numbered files it found unchanged as the disk holds them, as a walk
// of its own would: with the dates of the ones it rewrote, a file that turned into a folder behind
// the run's back as a folder, and the user's own files among them with their permissions.
TEST_F(CreateWebsiteFolders, ARebuildsManifestListsItsNumberedFilesAsTheDiskHoldsThem) {
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  const QDateTime later = date.addSecs(100);
  const char* names[] = {"same.svg", "changed.svg", "redated.svg", "folded.svg"};
  {
    auto c = Context();
    for (const char* name : names)
      c->WriteNumberedFileWhenChanged(c->GetMediaFolder() + "/item", QString::fromLatin1(name), "<svg/>", date);
    c->KeepOutput();
  }
  WriteFile(Out() + "/media/mine.txt", "the user's");
  ::chmod(QFile::encodeName(Out() + "/media/mine.txt").constData(), 0640);
  auto c = Context();
  const QString stem = c->GetMediaFolder() + "/item";
  for (const char* name : names) c->WriteNumberedFileWhenChanged(stem, QString::fromLatin1(name), "<svg/>", date);
  c->WriteNumberedFileWhenChanged(stem, u"changed.svg", "<svg a/>", date);
  c->WriteNumberedFileWhenChanged(stem, u"redated.svg", "<svg/>", later);
  ASSERT_TRUE(QFile::remove(Out() + "/media/itemfolded.svg"));
  ASSERT_TRUE(QDir().mkdir(Out() + "/media/itemfolded.svg"));
  c->KeepOutput();

  claSolvantoInfoFile listed;
  c->FillSolvantoInfoFile(c->GetProjectFolder(), listed);
  claSolvantoInfoFile walked;  // by a context that found nothing unchanged
  auto other = Context();
  const QString css = "support/global_style.css";  // made anew by every context
  other->FillSolvantoInfoFile(other->GetProjectFolder(), walked);
  claSolvantoInfoFile relisted;
  c->FillSolvantoInfoFile(c->GetProjectFolder(), relisted);
  ASSERT_EQ(relisted.Entries().keys(), walked.Entries().keys());
  for (auto it = walked.Entries().cbegin(); it != walked.Entries().cend(); ++it) {
    const claSolvantoInfoFile::Entry& e = relisted.Entries()[it.key()];
    EXPECT_EQ(e.ModificationDate, it->ModificationDate) << it.key().toStdString();
    EXPECT_EQ(e.IsFolder, it->IsFolder) << it.key().toStdString();
    EXPECT_EQ(e.Permissions, it->Permissions) << it.key().toStdString();
  }
  const auto dateOf = [](const QDateTime& d) { return d.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"); };
  ASSERT_TRUE(listed.GetFileInfo("media/itemsame.svg") && listed.GetFileInfo("media/itemredated.svg"));
  EXPECT_EQ(listed.GetFileInfo("media/itemsame.svg")->ModificationDate, dateOf(date));
  EXPECT_EQ(listed.GetFileInfo("media/itemredated.svg")->ModificationDate, dateOf(later));
  ASSERT_TRUE(listed.GetFileInfo("media/itemfolded.svg/"));
  EXPECT_TRUE(listed.GetFileInfo("media/itemfolded.svg/")->IsFolder);
  EXPECT_FALSE(listed.GetFileInfo("media/itemfolded.svg"));
  ASSERT_TRUE(listed.GetFileInfo("media/mine.txt"));
  EXPECT_EQ(listed.GetFileInfo("media/mine.txt")->Permissions, 0640);
  EXPECT_TRUE(listed.GetFileInfo(css));
}

// The manifest names every entry by the address a link from the root gives it, names that need
// percent-encoding and dot-folders with their content included.
TEST_F(AddressTokens, ManifestEntriesAreNamedAsTheAddressFromTheRoot) {
  auto c = Context();
  for (const char* folder : {"x y", "x y/\xc3\xa4#", ".hidden/in side", ".svn"}) QDir().mkpath(Out() + "/" + QString::fromUtf8(folder));
  const char* files[] = {"a b.html", "\xc3\xbc%.html", "x y/c&d;e.html", "x y/\xc3\xa4#/f?.txt", ".hidden/in side/g h.txt",
                         "[i]{j}.css", ".svn/entries"};
  for (const char* name : files) WriteFile(Out() + "/" + QString::fromUtf8(name), "x");
  claSolvantoInfoFile manifest;
  c->FillSolvantoInfoFile(c->GetProjectFolder(), manifest);
  QStringList expected;
  QDirIterator it(Out(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!QDir(Out()).relativeFilePath(path).startsWith(QLatin1String(".svn")))
      expected << c->GetPathToFile(c->GetProjectFolder(), path, false, false);
  }
  expected.sort();
  EXPECT_EQ(manifest.Entries().keys(), expected);
  EXPECT_TRUE(manifest.Entries().contains("x%20y/%C3%A4%23/f%3F.txt"));
  EXPECT_TRUE(manifest.Entries().contains("x%20y/%C3%A4%23/"));
  EXPECT_TRUE(manifest.Entries().contains(".hidden/in%20side/g%20h.txt"));
  EXPECT_TRUE(manifest.Entries().contains(".hidden/"));
  EXPECT_FALSE(manifest.Entries().contains(".svn/entries"));
}

// Items of one second share its date text, whatever their milliseconds; the next second has its own.
TEST_F(AddressTokens, ManifestDatesAreTheLocalSecondsOfEachItem) {
  auto c = Context();
  const QDateTime base = QDateTime::fromString("2024-03-31T01:59:59", Qt::ISODate);
  const std::pair<const char*, qint64> times[] = {{"a.html", 0}, {"b.html", 999}, {"c.html", 1000}, {"d.html", 3600500},
                                                  {"e.html", -1}};
  for (const auto& [name, offset] : times) {
    WriteFile(Out() + "/" + name, "x");
    QFile f(Out() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(base.addMSecs(offset), QFileDevice::FileModificationTime));
  }
  claSolvantoInfoFile manifest;
  c->FillSolvantoInfoFile(c->GetProjectFolder(), manifest);
  for (const auto& [name, offset] : times) {
    const claSolvantoInfoFile::Entry* e = manifest.GetFileInfo(name);
    ASSERT_TRUE(e) << name;
    EXPECT_EQ(e->ModificationDate, QFileInfo(Out() + "/" + name).lastModified().toString("yyyy-MM-dd HH:mm:ss")) << name;
  }
  EXPECT_EQ(manifest.GetFileInfo("a.html")->ModificationDate, manifest.GetFileInfo("b.html")->ModificationDate);
  EXPECT_NE(manifest.GetFileInfo("b.html")->ModificationDate, manifest.GetFileInfo("c.html")->ModificationDate);
  EXPECT_NE(manifest.GetFileInfo("e.html")->ModificationDate, manifest.GetFileInfo("a.html")->ModificationDate);
}

// The query is fourteen digits, the same in every call of one run. What it stands for, the
// stylesheet's bytes from build to build, is a matter of whole builds (UnchangedSite).
TEST(CreateWebsiteDates, TheCacheQueryIsFourteenDigitsAndTheSameInEveryCall) {
  QTemporaryDir temp;
  claProject project;
  project.Page.emplace_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claCreateWebsite c(&project, temp.path(), BuildKind::Export);
  const QString first = c.GetCdateParam();
  EXPECT_TRUE(QRegularExpression("^\\?cdate=[0-9]{14}$").match(first).hasMatch()) << first.toStdString();
  EXPECT_EQ(c.GetCdateParam(), first);
}

// The manifest lists its entries in the order of their addresses, however they came, and an entry
// entered again under the same address replaces the earlier one, also after the manifest was read.
TEST(Manifest, EntriesAreListedByAddressAndALaterEntryReplacesAnEarlierOne) {
  const auto stat = [](int mode, qint64 seconds) {
    struct stat st {};
    st.st_mode = mode;
    st.st_mtim.tv_sec = seconds;
    return st;
  };
  claSolvantoInfoFile manifest;
  const QStringList came{"b.html", "a/", "a/z.png", "B.html", QString::fromUtf8("\xc3\xa9.html"), "a-b.html", "a"};
  for (const QString& path : came) manifest.AddFile(stat(S_IFREG | 0644, 1700000000), path);
  manifest.AddFile(stat(S_IFDIR | 0755, 1700000000), "a/");  // the folder again, now as one
  QStringList sorted = came;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(manifest.Entries().keys(), sorted);
  ASSERT_TRUE(manifest.GetFileInfo("a/"));
  EXPECT_TRUE(manifest.GetFileInfo("a/")->IsFolder);
  EXPECT_EQ(manifest.GetFileInfo("a/")->Permissions, 0755);

  // Entered after a read: in its place, and what was read before is still there to change.
  claSolvantoInfoFile::Entry* first = manifest.GetFileInfo("b.html");
  manifest.AddFile(stat(S_IFREG | 0600, 1700000000), "a/y.png");
  manifest.AddFile(stat(S_IFREG | 0600, 1700000000), "B.html");
  first->Permissions = 0700;
  sorted << "a/y.png";
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(manifest.Entries().keys(), sorted);
  EXPECT_EQ(manifest.GetFileInfo("b.html")->Permissions, 0700);
  EXPECT_EQ(manifest.GetFileInfo("B.html")->Permissions, 0600);

  QStringList listed;
  for (const QString& line : manifest.GetData("1").split(u'\r').mid(4, sorted.size()))
    listed << line.section(u'\t', 1, 1);
  EXPECT_EQ(listed, sorted);
}

// Pages exported on several threads ask one run for the same page files, addresses, folders and
// numbered files at once: each must get what a run on one thread answers, and every numbered
// file must be on the disk whole, as the manifest's walk later lists it.
TEST_F(Addresses, ThreadsAskingAtOnceGetTheAnswersOfOneThread) {
  project.Dyn().Assign(u"UseShortPaths", true);
  std::vector<claPage*> pages{AddPage(1, 0, "home")};
  for (qint64 id = 2; id <= 13; ++id) pages.push_back(AddPage(id, id <= 4 ? 1 : 2 + id % 3, QStringLiteral("p%1").arg(id), id <= 4));
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
  constexpr int kThreads = 8;
  constexpr int kShapes = 24;

  // Everything a page asks, in the order a page asks it, as one string per question.
  const auto ask = [&](claCreateWebsite& c, size_t first, std::map<QString, QString>& answers) {
    for (size_t i = 0; i < pages.size(); ++i) {
      const claPage* from = pages[(first + i) % pages.size()];
      const QString fromFile = c.GetFileOfPage(from);
      const QString key = QString::number(from->Dyn().GetInt(u"Id"));
      for (const claPage* to : pages) {
        const QString pair = key + u'>' + QString::number(to->Dyn().GetInt(u"Id"));
        answers[pair] = c.LinkToPage(fromFile, to, false).address;
        answers[pair + u"/path"] = c.GetPathToFile(fromFile, c.GetFileOfPage(to), false, true);
      }
      answers[key + u"/media"] = c.GetPathToFile(fromFile, c.GetMediaFolder(), false, false);
      answers[key + u"/saved"] = c.GetPathToFile(fromFile, c.GetSavedFolder(), false, false);
      answers[key + u"/resource"] = c.GetPathToFile(fromFile, c.RequireSupportResource("changeImage.js"), false, true);
      for (int s = 0; s < kShapes; ++s) {
        const QString tail = QString::number(s) + QStringLiteral(".svg");
        const QString stem = c.GetMediaFolder() + (s % 2 ? QStringLiteral("/itemShape") : QStringLiteral("/mark"));
        c.WriteNumberedFileWhenChanged(stem, tail, QByteArray("<svg id=\"") + tail.toLatin1() + "\"/>", date);
        answers[key + u"/shape" + tail + (s % 2 ? u"a" : u"b")] = c.NumberedFileAddress(fromFile, stem, tail, false);
      }
    }
  };

  std::map<QString, QString> expected;
  {
    claCreateWebsite one(&project, temp.path() + "/one", BuildKind::Export);
    ask(one, 0, expected);
  }
  auto c = Context();
  std::vector<std::map<QString, QString>> got(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      try {
        ask(*c, size_t(t) * 5, got[size_t(t)]);
      } catch (const std::exception&) {
        ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(failures.load(), 0);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[size_t(t)], expected) << "thread " << t;
  for (int s = 0; s < kShapes; ++s) {
    const QString tail = QString::number(s) + QStringLiteral(".svg");
    EXPECT_EQ(Read(Out() + (s % 2 ? "/media/itemShape" : "/media/mark") + tail), QByteArray("<svg id=\"") + tail.toLatin1() + "\"/>");
  }
  EXPECT_EQ(Mode(Out() + "/support/saved"), 0755);
}

// The heading of the pages the site's scripts answer with: the project's title, else the start
// page's own title; a start page that keeps the title every new page gets (in any language) names
// the site by the project's file, else by its address's host.
TEST_F(Addresses, TheSitesNameIsItsTitleItsStartPagesOwnTitleItsFileOrItsHost) {
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  claPage* home = AddPage(1, 0, "index");
  const QString untouched = Multilingual::GetString(QStringLiteral("PageDefaultTitle"));
  ASSERT_EQ(untouched, QStringLiteral("New Page"));
  const struct {
    const char* name;
    QString projectTitle, pageTitle, address, expected;
    QString file = QString();
  } cases[] = {
      {"the project's title", QStringLiteral("Tea & Pots"), QStringLiteral("Welcome"), QStringLiteral("https://shop.example/"), QStringLiteral("Tea & Pots")},
      {"the start page's own title", QString(), QStringLiteral("Welcome"), QStringLiteral("https://shop.example/"), QStringLiteral("Welcome")},
      {"a start page of the default title", QString(), untouched, QStringLiteral("https://www.shop.example/club/"), QStringLiteral("www.shop.example")},
      {"a start page without a title", QString(), QString(), QStringLiteral("http://shop.example:8080/"), QStringLiteral("shop.example")},
      {"no address either", QString(), untouched, QString(), untouched},
      {"the default title of another language", QString(), QStringLiteral("Neue Seite"), QStringLiteral("https://laden.example/"),
       QStringLiteral("laden.example")},
      {"the project's file before the host", QString(), untouched, QStringLiteral("https://shop.example/"),
       QStringLiteral("Meadow Garden Centre"), QStringLiteral("/home/u/Sites/Meadow Garden Centre.svp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project.Dyn().Assign(u"MetaTagTitle", c.projectTitle);
    project.Dyn().Assign(u"PageUrl", c.address);
    home->Dyn().Assign(u"Title", c.pageTitle);
    project.File = c.file;
    EXPECT_EQ(Context()->SiteName(), c.expected);
  }
}
