// An unchanged re-publish costs what the best clients pay: a --publish of a project file whose
// last publish left the server whole logs in once, reads the folder's listing and manifest and
// says goodbye, with nothing stored and nothing asked of any file; after one page changed, the
// next sends that page and the manifests, over one connection, and the server holds what
// --build makes. Over FTP (pyftpdlib) and SFTP (OpenSSH), each read from the server's own log.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"

#include "integration/PhpTestSite.h"

#include "claCommandLine.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claScriptEnvironment.h"
#include "claServerFileNames.h"
#include "claSiteFixtures.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <set>

namespace {

using claServerFileNames::kManifest;
using claServerFileNames::kManifestAside;
using claServerFileNames::kServerCheck;

// What one --publish asked of the server, from the lines its log gained meanwhile.
struct Asked {
  std::set<QString> stored;     // the paths written, below the site's folder
  std::set<QString> looked;     // the site's files asked about (FTP: SIZE; SFTP: a stat or an open to read; not folders)
  int connections = 0;          // logins
  QString lines;                // for the messages
};

// A server of one protocol, the site's folder on it, and how the project names it.
class Target {
 public:
  virtual ~Target() = default;
  virtual void Aim(claProject& project, const QString& address) = 0;
  virtual QProcessEnvironment Login() = 0;
  // The site's folder on the server.
  virtual QString Folder() const = 0;
  // What the log gained since the last call.
  virtual Asked Since() = 0;
};

// What `log` gained past its first `read` bytes; `read` then counts them too.
QString Gained(const QString& log, qsizetype& read) {
  const QByteArray all = ReadAll(log);
  const QString text = QString::fromUtf8(all.mid(read));
  read = all.size();
  return text;
}

QString Below(const QString& path, const QString& folder) {
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

class FtpTarget : public Target {
 public:
  // `faults`: ftp_server.py's further options (a far server's "--delay-ms").
  explicit FtpTarget(QTemporaryDir& temp, const QStringList& faults = {})
      : mRemote(temp.filePath(QStringLiteral("ftp-remote"))), mLog(temp.filePath(QStringLiteral("ftp.log"))) {
    QDir().mkpath(mRemote + QStringLiteral("/site"));
    mServer = std::make_unique<claPyFtpd>(mRemote, mLog, QString(), nullptr, QStringList{QStringLiteral("--log-sessions")} + faults);
  }
  void Aim(claProject& project, const QString& address) override {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(mServer->Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
    project.Dyn().SetValue(u"PageUrl", address.toUtf8());
  }
  QProcessEnvironment Login() override {
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claPyFtpd::Password());
    return env;
  }
  QString Folder() const override { return mRemote + QStringLiteral("/site"); }
  Asked Since() override {
    Asked asked;
    const QString text = asked.lines = Gained(mLog, mRead);
    for (const QString& line : text.split(u'\n')) {
      const QString arg = line.section(u' ', 1);
      if (line.startsWith(QStringLiteral("LOGGED IN"))) ++asked.connections;
      else if (line.startsWith(QStringLiteral("STOR ")) || line.startsWith(QStringLiteral("APPE ")))
        asked.stored.insert(Below(arg, QStringLiteral("/site")));
      else if (line.startsWith(QStringLiteral("SIZE ")) || line.startsWith(QStringLiteral("MDTM ")))
        asked.looked.insert(Below(arg, QStringLiteral("/site")));
    }
    return asked;
  }

 private:
  QString mRemote;
  QString mLog;
  qsizetype mRead = 0;
  std::unique_ptr<claPyFtpd> mServer;
};

class SftpTarget : public Target {
 public:
  explicit SftpTarget(QTemporaryDir& temp)
      : mHome(temp.filePath(QStringLiteral("sftp-home"))), mRequests(temp.filePath(QStringLiteral("sftp-requests.log"))),
        mUser(temp.filePath(QStringLiteral("user"))), mNoAgent(temp.filePath(QStringLiteral("no-agent"))) {
    QDir().mkpath(mHome + QStringLiteral("/www"));
    const QString sshd = temp.filePath(QStringLiteral("sshd"));
    QDir().mkpath(sshd);
    const QString sftpServer = QStandardPaths::findExecutable(QStringLiteral("sftp-server"), {QStringLiteral("/usr/lib/openssh")});
    EXPECT_FALSE(sftpServer.isEmpty()) << "OpenSSH's sftp-server is not installed";
    mServer = std::make_unique<claSshd>(mHome, sshd, 0, QStringLiteral("%1 -e -l VERBOSE 2>>'%2'").arg(sftpServer, mRequests));
  }
  void Aim(claProject& project, const QString& address) override {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(mServer->Port));
    project.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/www/"));
    project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
    project.Dyn().SetValue(u"PageUrl", address.toUtf8());
  }
  QProcessEnvironment Login() override { return mServer->ClientUser(mUser, mNoAgent); }
  QString Folder() const override { return mHome + QStringLiteral("/www"); }
  Asked Since() override {
    Asked asked;
    const QString text = asked.lines = Gained(mRequests, mRead);
    asked.connections = int(text.count(QStringLiteral("session opened for local user")));
    static const QRegularExpression kNamed(QStringLiteral("^.*?(open|stat name|lstat name|setstat name|rename old) \"([^\"]+)\"(.*)$"));
    for (const QString& line : text.split(u'\n')) {
      const QRegularExpressionMatch m = kNamed.match(line);
      if (!m.hasMatch()) continue;
      const QString path = Below(m.captured(2), Folder());
      if (path == m.captured(2)) continue;  // not below the site's folder
      // A folder's stat is its entry, as FTP's CWD: no file of the site is asked about.
      if (path.endsWith(u'/')) continue;
      if (m.captured(1) == u"open" && m.captured(3).contains(QStringLiteral("WRITE"))) asked.stored.insert(path);
      else if (m.captured(1) == u"rename old") asked.stored.insert(Below(m.captured(3).section(u'"', 1, 1), Folder()));
      else if (m.captured(1) != u"setstat name") asked.looked.insert(path);
    }
    return asked;
  }

 private:
  QString mHome;
  QString mRequests;
  QString mUser;
  QString mNoAgent;
  qsizetype mRead = 0;
  std::unique_ptr<claSshd> mServer;
};

// A site of a few pages, each with an area of its own.
void MakeSite(claProject& project) {
  project.Dyn().Assign(u"WebsiteId", qint64(8123));
  claSiteFixtures::BuildFixtureB(project);
  for (const char* name : {"about", "contact", "news", "archive"}) {
    claPage* page = claSiteFixtures::AddPage(project, 0, QString::fromLatin1(name), QString::fromLatin1(name).toUpper());
    claSiteFixtures::AddArea(project, *page, 980, 300);
  }
}

claPage* PageNamed(claProject& project, const QString& name) {
  for (const auto& page : project.Page)
    if (page && page->Dyn().GetString(u"Name") == name) return page.get();
  return nullptr;
}

// The protocols every case runs over, each with a server of its own.
const struct Protocol {
  const char* name;
  std::function<std::unique_ptr<Target>(QTemporaryDir&)> make;
} kProtocols[] = {
    {"FTP", [](QTemporaryDir& temp) { return std::make_unique<FtpTarget>(temp); }},
    {"SFTP", [](QTemporaryDir& temp) { return std::make_unique<SftpTarget>(temp); }},
};

class Republish : public claScriptTest {
 protected:
  // The site's files, the manifest and an export's listing aside.
  static QMap<QString, QByteArray> SiteFiles(const QString& root) {
    QMap<QString, QByteArray> tree = Tree(root);
    tree.remove(QString(kManifest));
    tree.remove(QStringLiteral("solvanto_export.txt"));
    return tree;
  }

  // The site of MakeSite aimed at `target` (its address `address`), saved as projectFile in the
  // folder `folder` of its own.
  void SaveSite(claProject& project, Target& target, const QString& address, const QString& folder) {
    projectFile = mTemp.filePath(folder + QStringLiteral("/Site.svp"));
    QDir().mkpath(QFileInfo(projectFile).absolutePath());
    MakeSite(project);
    target.Aim(project, address);
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  // The server holds what --build makes of the saved project, byte for byte.
  void ExpectTheBuild(const QString& remote, const QString& name) {
    const QString built = mTemp.filePath(QStringLiteral("built-") + name);
    const Outcome build = RunProgram({QStringLiteral("--build"), projectFile, built}, {});
    ASSERT_EQ(build.status, 0) << build.errors.toStdString();
    const QMap<QString, QByteArray> expected = SiteFiles(built);
    const QMap<QString, QByteArray> published = SiteFiles(remote);
    EXPECT_EQ(QStringList(published.keys()).join(u' ').toStdString(), QStringList(expected.keys()).join(u' ').toStdString());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_EQ(published.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    EXPECT_GT(expected.size(), 5);
  }
};

std::string Shown(const std::set<QString>& paths) {
  QStringList list(paths.begin(), paths.end());
  return list.join(u' ').toStdString();
}

}  // namespace

TEST_F(Republish, AnUnchangedSiteIsOneLoginAndItsManifestAndAChangedPageGoesAlone) {
  SOLVANTO_REQUIRE_PHP();
  for (const Protocol& protocol : kProtocols) {
    SCOPED_TRACE(protocol.name);
    const std::unique_ptr<Target> target = protocol.make(mTemp);
    ASSERT_FALSE(HasFatalFailure());
    claPhpServer web(target->Folder());
    claProject project;
    ASSERT_NO_FATAL_FAILURE(SaveSite(project, *target, web.Address() + u'/', QString::fromLatin1(protocol.name)));

    Outcome outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target->Login());
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    const Asked first = target->Since();
    EXPECT_GT(first.stored.size(), 5u) << first.lines.toStdString();

    // Unchanged: one login, nothing stored, no file of the site asked about but the manifest.
    outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target->Login());
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    Asked again = target->Since();
    EXPECT_EQ(again.connections, 1) << again.lines.toStdString();
    EXPECT_EQ(Shown(again.stored), "") << again.lines.toStdString();
    again.looked.erase(QString(kManifest));
    EXPECT_EQ(Shown(again.looked), "") << again.lines.toStdString();
    ExpectTheBuild(target->Folder(), QString::fromLatin1(protocol.name) + QStringLiteral("-unchanged"));

    // One page's own text changes: that page goes, with the manifests (and the server check's
    // probe, which is no file of the site), over the run's one connection.
    PageNamed(project, QStringLiteral("contact"))->Dyn().Assign(u"MetaTagDescription", QStringLiteral("Write to us"));
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
    outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target->Login());
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    Asked changed = target->Since();
    for (const QLatin1StringView own : {kManifest, kManifestAside, kServerCheck}) changed.stored.erase(QString(own));
    EXPECT_EQ(Shown(changed.stored), "contact.html") << changed.lines.toStdString();
    EXPECT_EQ(changed.connections, 1) << changed.lines.toStdString();
    ExpectTheBuild(target->Folder(), QString::fromLatin1(protocol.name) + QStringLiteral("-changed"));

    // The same again is unchanged once more.
    outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target->Login());
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    again = target->Since();
    EXPECT_EQ(again.connections, 1) << again.lines.toStdString();
    EXPECT_EQ(Shown(again.stored), "") << again.lines.toStdString();
  }
}

// A file the server lost, or holds cut short, while its manifest stays goes again in the next
// publish, whether that publish finds its record (the server's manifest the one it sent) or
// builds the site anew: the run compares the server's listing of every folder with the manifest
// it trusts, each file by its exact path and size, and the server equals --build after it.
TEST_F(Republish, APageDeletedAndOneCutOnTheServerGoAgainWithOrWithoutTheRecord) {
  SOLVANTO_REQUIRE_PHP();
  for (const Protocol& protocol : kProtocols) {
    SCOPED_TRACE(protocol.name);
    const std::unique_ptr<Target> target = protocol.make(mTemp);
    ASSERT_FALSE(HasFatalFailure());
    claPhpServer web(target->Folder());
    claProject project;
    ASSERT_NO_FATAL_FAILURE(
        SaveSite(project, *target, web.Address() + u'/', QString::fromLatin1(protocol.name) + QStringLiteral("-lost")));
    // The records of this protocol's runs in a cache folder of their own.
    const QString cache = mTemp.filePath(QStringLiteral("cache-%1").arg(QString::fromLatin1(protocol.name)));
    QProcessEnvironment login = target->Login();
    login.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    Outcome outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    target->Since();
    // The start page at the top and a page in a folder below it.
    const QMap<QString, QByteArray> published = SiteFiles(target->Folder());
    QString below;
    for (auto it = published.cbegin(); it != published.cend() && below.isEmpty(); ++it)
      if (it.key().contains(u'/') && it.key().endsWith(QStringLiteral(".php")) && it.value().size() > 20) below = it.key();
    ASSERT_FALSE(below.isEmpty()) << QStringList(published.keys()).join(u' ').toStdString();
    ASSERT_TRUE(published.contains(QStringLiteral("index.html")));
    for (const bool record : {true, false}) {
      SCOPED_TRACE(record ? "the record kept" : "without the record");
      if (!record) ASSERT_TRUE(QDir(cache).removeRecursively());
      ASSERT_TRUE(QFile::remove(target->Folder() + QStringLiteral("/index.html")));
      ASSERT_TRUE(QFile::resize(target->Folder() + u'/' + below, published.value(below).size() / 2));
      outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
      ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
      const Asked again = target->Since();
      EXPECT_EQ(again.stored.count(QStringLiteral("index.html")), 1u) << Shown(again.stored) << again.lines.toStdString();
      EXPECT_EQ(again.stored.count(below), 1u) << Shown(again.stored);
      ExpectTheBuild(target->Folder(), QString::fromLatin1(protocol.name) + (record ? QStringLiteral("-lost") : QStringLiteral("-lost-new")));
    }
    // Whole again, the next publish is unchanged: nothing stored.
    outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    const Asked whole = target->Since();
    EXPECT_EQ(Shown(whole.stored), "") << whole.lines.toStdString();
    EXPECT_EQ(whole.connections, 1) << whole.lines.toStdString();
  }
}

// A site of many folders on a far server: the walk before the unchanged re-publish's shortcut,
// and the one before a publish leaves files alone, list its folders over connections of their
// own beside the run's, and decide as one connection does: unchanged, nothing goes; a page lost
// from a folder below, it goes again, with the record kept and without it.
TEST_F(Republish, ManyFoldersAreListedOverSeveralConnectionsAndDecideTheSame) {
  SOLVANTO_REQUIRE_PHP();
  FtpTarget target(mTemp, {QStringLiteral("--delay-ms"), QStringLiteral("10")});
  claPhpServer web(target.Folder());
  claProject project;
  project.Dyn().Assign(u"WebsiteId", qint64(8124));
  claPage* start = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
  claSiteFixtures::AddArea(project, *start, 980, 300);
  for (int n = 0; n < 24; ++n) {
    claPage* folder = claSiteFixtures::AddPage(project, start->Dyn().GetInt(u"Id"), QStringLiteral("folder_%1").arg(n),
                                               QStringLiteral("Folder %1").arg(n), true);
    claSiteFixtures::AddArea(project, *folder, 980, 300);
    claPage* page = claSiteFixtures::AddPage(project, folder->Dyn().GetInt(u"Id"), QStringLiteral("page_%1").arg(n),
                                             QStringLiteral("Page %1").arg(n));
    claSiteFixtures::AddArea(project, *page, 980, 300);
  }
  target.Aim(project, web.Address() + u'/');
  ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  const QString cache = mTemp.filePath(QStringLiteral("cache-many"));
  QProcessEnvironment login = target.Login();
  login.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
  Outcome outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  target.Since();
  const QMap<QString, QByteArray> published = SiteFiles(target.Folder());
  QStringList folders;
  for (const QString& file : published.keys())
    if (file.contains(u'/') && !folders.contains(file.section(u'/', 0, -2))) folders.append(file.section(u'/', 0, -2));
  ASSERT_GT(folders.size(), int(claFtpSocket::kFoldersListedAlone)) << folders.join(u' ').toStdString();
  const QString below = QStringLiteral("folder_17/page_17.html");
  ASSERT_TRUE(published.contains(below)) << QStringList(published.keys()).join(u' ').toStdString();

  // Unchanged: nothing goes, and the listings went over more connections than the run's.
  outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  Asked again = target.Since();
  EXPECT_EQ(Shown(again.stored), "") << again.lines.toStdString();
  EXPECT_GT(again.connections, 2) << again.lines.toStdString();
  ExpectTheBuild(target.Folder(), QStringLiteral("many-unchanged"));

  for (const bool record : {true, false}) {
    SCOPED_TRACE(record ? "the record kept" : "without the record");
    if (!record) ASSERT_TRUE(QDir(cache).removeRecursively());
    ASSERT_TRUE(QFile::remove(target.Folder() + u'/' + below));
    outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    const Asked lost = target.Since();
    EXPECT_EQ(lost.stored.count(below), 1u) << Shown(lost.stored) << lost.lines.toStdString();
    EXPECT_GT(lost.connections, 2) << lost.lines.toStdString();
    ExpectTheBuild(target.Folder(), record ? QStringLiteral("many-lost") : QStringLiteral("many-lost-new"));
  }
}

namespace {

// Every file below `root` dated `seconds` earlier: the last publish as if it went a while ago, so
// that a write on the server now is later than it, at any resolution of the listings' dates.
void DateBack(const QString& root, int seconds) {
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    const QDateTime modified = QFileInfo(file).lastModified();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << file.fileName().toStdString();
    ASSERT_TRUE(file.setFileTime(modified.addSecs(-seconds), QFileDevice::FileModificationTime));
  }
}

// The same bytes' count with one byte changed, as another writer's edit on the server.
void EditInPlace(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  QByteArray bytes = file.readAll();
  ASSERT_GT(bytes.size(), 10);
  const qsizetype at = bytes.toLower().indexOf("<body");
  ASSERT_GE(at, 0) << path.toStdString();
  bytes[at + 1] = bytes[at + 1] == 'b' ? 'B' : 'b';
  ASSERT_TRUE(file.seek(0));
  ASSERT_EQ(file.write(bytes), bytes.size());
}


}  // namespace

// What another writer did on the server is known by what the listings say of each file, its size
// and its date, whatever the manifest says: a folder deleted there is made again before anything
// goes into it, and a page written there at the same size is put back; each in the first publish
// after, with the record kept and without it, and the server then equals --build.
TEST_F(Republish, WhatAnotherWriterDidOnTheServerIsMendedInTheFirstPublishAfter) {
  SOLVANTO_REQUIRE_PHP();
  struct Change {
    const char* name;
    // Changes the server's folder; answers the paths the next publish must store.
    std::function<QStringList(const QString& folder, const QString& below)> make;
  };
  const Change changes[] = {
      {"a folder deleted",
       [](const QString& folder, const QString& below) {
         const QString gone = below.section(u'/', 0, -2);
         EXPECT_TRUE(QDir(folder + u'/' + gone).removeRecursively());
         return QStringList{below};
       }},
      {"a page edited at the same size",
       [](const QString& folder, const QString&) {
         DateBack(folder, 600);
         EditInPlace(folder + QStringLiteral("/index.html"));
         return QStringList{QStringLiteral("index.html")};
       }},
  };
  for (const Protocol& protocol : kProtocols) {
    SCOPED_TRACE(protocol.name);
    const QString name = QString::fromLatin1(protocol.name);
    const std::unique_ptr<Target> target = protocol.make(mTemp);
    ASSERT_FALSE(HasFatalFailure());
    claPhpServer web(target->Folder());
    claProject project;
    ASSERT_NO_FATAL_FAILURE(SaveSite(project, *target, web.Address() + u'/', name + QStringLiteral("-writer")));
    const QString cache = mTemp.filePath(QStringLiteral("cache-writer-") + name);
    QProcessEnvironment login = target->Login();
    login.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    Outcome outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    target->Since();
    QString below;
    for (const QString& file : SiteFiles(target->Folder()).keys())
      if (below.isEmpty() && file.count(u'/') == 1 && file.endsWith(QStringLiteral(".php"))) below = file;
    ASSERT_FALSE(below.isEmpty());
    for (const Change& change : changes)
      for (const bool record : {true, false}) {
        SCOPED_TRACE(std::string(change.name) + (record ? ", the record kept" : ", without the record"));
        if (!record) ASSERT_TRUE(QDir(cache).removeRecursively());
        const QStringList due = change.make(target->Folder(), below);
        ASSERT_FALSE(HasFatalFailure());
        outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
        const Asked again = target->Since();
        EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString() << again.lines.toStdString();
        for (const QString& path : due) EXPECT_EQ(again.stored.count(path), 1u) << path.toStdString() << " " << Shown(again.stored);
        ExpectTheBuild(target->Folder(), name + QStringLiteral("-writer"));
        // Whole again, the next publish is unchanged.
        outcome = RunProgram({QStringLiteral("--publish"), projectFile}, login);
        EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
        const Asked whole = target->Since();
        EXPECT_EQ(Shown(whole.stored), "") << whole.lines.toStdString();
      }
  }
}

// A server whose listings date nothing cannot show another writer's page at the same size: the
// unchanged re-publish's shortcut is not taken there, and the run compares what it builds.
TEST_F(Republish, AServerThatDatesNothingIsNeverTakenForUnchanged) {
  SOLVANTO_REQUIRE_PHP();
  FtpTarget target(mTemp, {QStringLiteral("--no-dates")});
  claPhpServer web(target.Folder());
  claProject project;
  ASSERT_NO_FATAL_FAILURE(SaveSite(project, target, web.Address() + u'/', QStringLiteral("no-dates")));
  Outcome outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target.Login());
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  target.Since();
  outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target.Login());
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  const Asked again = target.Since();
  // The server check's probe goes up only in a run that builds and publishes.
  EXPECT_EQ(again.stored.count(QString(kServerCheck)), 1u) << again.lines.toStdString();
  ExpectTheBuild(target.Folder(), QStringLiteral("no-dates"));
}

// The unchanged re-publish asks the server the least it can: one listing command for each folder
// (no CWD into it, no second listing of the site's folder) and one read of the manifest, as the
// real server's own log shows.
TEST_F(Republish, AnUnchangedRepublishListsEachFolderOnceAndReadsTheManifestOnce) {
  SOLVANTO_REQUIRE_PHP();
  FtpTarget target(mTemp);
  claPhpServer web(target.Folder());
  claProject project;
  ASSERT_NO_FATAL_FAILURE(SaveSite(project, target, web.Address() + u'/', QStringLiteral("listings")));
  Outcome outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target.Login());
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  target.Since();
  QSet<QString> folders{QString()};
  for (const QString& file : SiteFiles(target.Folder()).keys())
    for (qsizetype slash = file.indexOf(u'/'); slash > 0; slash = file.indexOf(u'/', slash + 1)) folders.insert(file.left(slash));
  ASSERT_GT(folders.size(), 2);

  outcome = RunProgram({QStringLiteral("--publish"), projectFile}, target.Login());
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  const Asked again = target.Since();
  ASSERT_EQ(Shown(again.stored), "") << again.lines.toStdString();
  int listings = 0;
  int manifestReads = 0;
  int folderChanges = 0;
  for (const QString& line : again.lines.split(u'\n')) {
    const QString command = line.section(u' ', 0, 0);
    if (command == u"MLSD" || command == u"LIST" || command == u"NLST") ++listings;
    else if (command == u"CWD") ++folderChanges;
    else if (command == u"RETR" && line.endsWith(QString(kManifest))) ++manifestReads;
  }
  EXPECT_EQ(listings, int(folders.size())) << again.lines.toStdString();
  EXPECT_EQ(manifestReads, 1) << again.lines.toStdString();
  // The site's folder is entered once, after the login; the others are listed by their path.
  EXPECT_LE(folderChanges, 1) << again.lines.toStdString();
}
