// A --publish that finds the server holding the last publish sends nothing only while everything
// its build reads from outside the project file is what that build read: an alias page's file or
// folder, a picture an alias page stands for, the fonts in a folder the user's fonts.conf names,
// what a link in an alias folder or in the program's data leads to, the fonts another environment
// names. After any of them changes, the next --publish sends what changed and the server holds
// what --build makes now; with nothing changed it sends nothing. Over FTP (pyftpdlib) and SFTP
// (OpenSSH), each read from the server's own log.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"

#include "claCommandLine.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claScriptEnvironment.h"
#include "claServerFileNames.h"
#include "claSiteFixtures.h"
#include "claTestPictures.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using claServerFileNames::kManifest;
using claServerFileNames::kManifestAside;
using claServerFileNames::kServerCheck;

const QString kFonts = QStringLiteral(SOLVANTO_TESTS_DIR "/integration/fonts/");

// What one --publish wrote on the server and how often it logged in, from its log.
struct Sent {
  std::set<QString> written;  // every path written
  std::set<QString> stored;   // the site's files among them: the manifests and the server check left out
  int connections = 0;
  QString lines;
};

QString Below(const QString& path, const QString& folder) {
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

class Server {
 public:
  virtual ~Server() = default;
  virtual void Aim(claProject& project) = 0;
  virtual QProcessEnvironment Login() = 0;
  virtual QString Folder() const = 0;
  // What the log gained since the last call.
  Sent Since() {
    const QByteArray all = ReadAll(Log());
    Sent sent;
    sent.lines = QString::fromUtf8(all.mid(mRead));
    mRead = all.size();
    Read(sent);
    sent.stored = sent.written;
    for (const QLatin1StringView own : {kManifest, kManifestAside, kServerCheck}) sent.stored.erase(QString(own));
    return sent;
  }

 protected:
  virtual QString Log() const = 0;
  virtual void Read(Sent& sent) const = 0;

 private:
  qsizetype mRead = 0;
};

class FtpServer : public Server {
 public:
  explicit FtpServer(const QString& place) : mRemote(place + QStringLiteral("/ftp-remote")), mLog(place + QStringLiteral("/ftp.log")) {
    QDir().mkpath(mRemote + QStringLiteral("/site"));
    mServer = std::make_unique<claPyFtpd>(mRemote, mLog, QString(), nullptr, QStringList{QStringLiteral("--log-sessions")});
  }
  void Aim(claProject& project) override {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(mServer->Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
  }
  QProcessEnvironment Login() override {
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claPyFtpd::Password());
    return env;
  }
  QString Folder() const override { return mRemote + QStringLiteral("/site"); }

 protected:
  QString Log() const override { return mLog; }
  void Read(Sent& sent) const override {
    for (const QString& line : sent.lines.split(u'\n')) {
      if (line.startsWith(QStringLiteral("LOGGED IN"))) ++sent.connections;
      else if (line.startsWith(QStringLiteral("STOR ")) || line.startsWith(QStringLiteral("APPE ")))
        sent.written.insert(Below(line.section(u' ', 1), QStringLiteral("/site")));
    }
  }

 private:
  QString mRemote;
  QString mLog;
  std::unique_ptr<claPyFtpd> mServer;
};

class SftpServer : public Server {
 public:
  explicit SftpServer(const QString& place)
      : mHome(place + QStringLiteral("/sftp-home")), mRequests(place + QStringLiteral("/sftp-requests.log")),
        mUser(place + QStringLiteral("/user")), mNoAgent(place + QStringLiteral("/no-agent")) {
    QDir().mkpath(mHome + QStringLiteral("/www"));
    QDir().mkpath(place + QStringLiteral("/sshd"));
    const QString sftpServer = QStandardPaths::findExecutable(QStringLiteral("sftp-server"), {QStringLiteral("/usr/lib/openssh")});
    EXPECT_FALSE(sftpServer.isEmpty()) << "OpenSSH's sftp-server is not installed";
    mServer = std::make_unique<claSshd>(mHome, place + QStringLiteral("/sshd"), 0,
                                        QStringLiteral("%1 -e -l VERBOSE 2>>'%2'").arg(sftpServer, mRequests));
  }
  void Aim(claProject& project) override {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(mServer->Port));
    project.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/www/"));
    project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
  }
  QProcessEnvironment Login() override { return mServer->ClientUser(mUser, mNoAgent); }
  QString Folder() const override { return mHome + QStringLiteral("/www"); }

 protected:
  QString Log() const override { return mRequests; }
  void Read(Sent& sent) const override {
    sent.connections = int(sent.lines.count(QStringLiteral("session opened for local user")));
    static const QRegularExpression kNamed(QStringLiteral("^.*?(open|rename old) \"([^\"]+)\"(.*)$"));
    for (const QString& line : sent.lines.split(u'\n')) {
      const QRegularExpressionMatch m = kNamed.match(line);
      if (!m.hasMatch()) continue;
      if (m.captured(1) == u"open" && m.captured(3).contains(QStringLiteral("WRITE")))
        sent.written.insert(Below(m.captured(2), Folder()));
      else if (m.captured(1) == u"rename old")
        sent.written.insert(Below(m.captured(3).section(u'"', 1, 1), Folder()));
    }
  }

 private:
  QString mHome;
  QString mRequests;
  QString mUser;
  QString mNoAgent;
  std::unique_ptr<claSshd> mServer;
};

// Bytes written into the file that is there (same inode), its modification date put back: to a
// reader of sizes and dates nothing changed.
void RewriteKeepingTheDate(const QString& path, const QByteArray& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0) << path.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The same bytes with one byte in the middle turned over.
QByteArray Flipped(QByteArray bytes) {
  bytes[bytes.size() / 2] = char(~bytes.at(bytes.size() / 2));
  return bytes;
}

// What one row of the table lays out beside the project: the alias pages' file, folder and
// picture, and the folder of fonts its fonts.conf names.
struct Place {
  QString root;
  QString Outside(const QString& name) const { return root + QStringLiteral("/outside/") + name; }
  QString Fonts() const { return root + QStringLiteral("/fonts"); }
  // A configuration file the row's fonts.conf includes if it is there.
  QString MoreConf() const { return root + QStringLiteral("/more-fonts.conf"); }
  // The program's data folder of a row that lays one out: the runs of that row read it.
  QString Data() const { return root + QStringLiteral("/data"); }
  // fontconfig's folder of the user's data (XDG_DATA_HOME), whose "fonts" the configuration names.
  QString Share() const { return root + QStringLiteral("/share"); }
};

// A fonts.conf naming the system's fonts, `fonts` and the user's data folder's fonts, with the
// caches below `root`; `include` is read where it is there.
QByteArray FontsConf(const QString& root, const QString& fonts, const QString& include) {
  return QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                        "<dir>/usr/share/fonts</dir>\n<dir>%1</dir>\n<dir prefix=\"xdg\">fonts</dir>\n"
                        "<cachedir>%2</cachedir>\n<include ignore_missing=\"yes\">%3</include>\n</fontconfig>\n")
      .arg(fonts, root + QStringLiteral("/fontcache"), include)
      .toUtf8();
}

// `link` made a symbolic link to `target`.
void Link(const QString& target, const QString& link) {
  QDir().mkpath(QFileInfo(link).absolutePath());
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0) << link.toStdString();
}

// The program's data folder copied for a row, with `link` in place of the data's own entry of
// that name, leading to a copy of it beside the row's data.
void DataWithLink(const Place& place, const QString& name) {
  QProcess copy;
  copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral(SOLVANTO_DATA_FOLDER), place.Data()});
  ASSERT_TRUE(copy.waitForFinished(60000) && copy.exitCode() == 0) << copy.readAllStandardError().toStdString();
  const QString aside = place.root + QStringLiteral("/linked-data/") + name;
  QDir().mkpath(QFileInfo(aside).absolutePath());
  ASSERT_EQ(::rename(QFile::encodeName(place.Data() + u'/' + name).constData(), QFile::encodeName(aside).constData()), 0);
  Link(aside, place.Data() + u'/' + name);
}

// The line of `output` that names `what`; empty for none.
QString LineNaming(const QString& output, const QString& what) {
  for (const QString& line : output.split(u'\n'))
    if (line.contains(what)) return line;
  return {};
}

struct Row {
  const char* name;
  bool sftp;
  std::function<void(const Place&)> before;  // laid out before the first publish
  std::function<void(const Place&)> change;  // between the first publish and the second
  const char* sent;                           // a file the second publish must send ("" none;
                                              // "*" at least one)
  // The environment of the second publish and the build compared, moved from the first's.
  std::function<void(const Place&, QProcessEnvironment&)> moved = nullptr;
  // A warning the first publish and a --build then both tell, by a text of its line ("" none).
  const char* warned = "";
};

class RepublishInputs : public claScriptTest {
 protected:
  // The project of `place`: a few pages whose texts are set in the test font, and three alias
  // pages (a file, a folder, a picture) whose files lie outside the project's folder.
  void SaveProject(const Place& place, Server& server) {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(8124));
    claSiteFixtures::BuildFixtureB(project);
    for (const char* name : {"about", "contact", "news"}) {
      claPage* page = claSiteFixtures::AddPage(project, 0, QString::fromLatin1(name), QString::fromLatin1(name).toUpper());
      claPageArea* area = claSiteFixtures::AddArea(project, *page, 980, 300);
      // Many lines in a narrow frame: the fonts a text is measured with decide how many, and with
      // them the frame's height.
      claPageItem* text = claSiteFixtures::AddTypedItem(project, *area, QStringLiteral("Text"), 20, 20, 160, 40);
      const QString words = QStringLiteral("A text of the page %1 set in the test font, long enough to break over many lines. ")
                                .arg(QString::fromLatin1(name))
                                .repeated(6);
      text->Dyn().Assign(u"Text", (words + QStringLiteral("|de~1|d~1|fe~1|f~Solvanto Test Sans|x~0|c~000000000|se~1|s~18|"
                                                          "be~1|z~8|t~0~20~0|\\"))
                                      .toUtf8());
    }
    const struct {
      const char* name;
      const char* reference;
      bool folder;
    } aliases[] = {{"notes.txt", "../outside/notes.txt", false},
                   {"docs", "../outside/docs/", true},
                   {"photo.png", "../outside/photo.png", false}};
    for (const auto& alias : aliases) {
      claPage* page = claSiteFixtures::AddPage(project, 0, QString::fromLatin1(alias.name), QString::fromLatin1(alias.name));
      page->Dyn().Assign(u"Alias", QString::fromLatin1(alias.reference));
      if (alias.folder) page->Dyn().Assign(u"AliasIsFolder", true);
    }
    server.Aim(project);
    project.Dyn().SetValue(u"PageUrl", QByteArrayLiteral("https://example.com/"));
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
    ASSERT_TRUE(QFile::exists(place.Outside(QStringLiteral("notes.txt"))));
  }

  // The surroundings of every run of a row: its login, its fonts.conf (the system's fonts and the
  // row's own folder, the caches below the row) and its own cache folder.
  QProcessEnvironment Surroundings(const Place& place, Server& server) {
    QProcessEnvironment env = server.Login();
    const QString conf = place.root + QStringLiteral("/fonts.conf");
    WriteAll(conf, FontsConf(place.root, place.Fonts(), place.MoreConf()));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), place.root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), place.Share());
    if (QFileInfo(place.Data()).isDir()) env.insert(QStringLiteral("SOLVANTO_DATA_DIR"), place.Data());
    return env;
  }

  // The site's files on the server are what --build makes of the project now, byte for byte.
  void ExpectTheBuild(const QString& remote, const Place& place, const QProcessEnvironment& env) {
    const QString built = place.root + QStringLiteral("/built");
    const Outcome build = RunProgram({QStringLiteral("--build"), projectFile, built}, env);
    ASSERT_EQ(build.status, 0) << build.errors.toStdString();
    const auto files = [](const QString& root) {
      QMap<QString, QByteArray> tree = Tree(root);
      tree.remove(QString(kManifest));
      tree.remove(QStringLiteral("solvanto_export.txt"));
      return tree;
    };
    const QMap<QString, QByteArray> expected = files(built);
    const QMap<QString, QByteArray> published = files(remote);
    // A link in the build would go up as whatever the uploader finds there, or as an empty folder.
    for (QDirIterator it(built, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
      EXPECT_FALSE(QFileInfo(it.next()).isSymLink()) << it.filePath().toStdString() << " is a link in the build";
    EXPECT_EQ(QStringList(published.keys()).join(u' ').toStdString(), QStringList(expected.keys()).join(u' ').toStdString());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(published.value(it.key()) == it.value()) << it.key().toStdString() << " differs from the build's";
    EXPECT_TRUE(expected.contains(QStringLiteral("docs/readme.txt")));
  }
};

std::string Shown(const std::set<QString>& paths) { return QStringList(paths.begin(), paths.end()).join(u' ').toStdString(); }

}  // namespace

TEST_F(RepublishInputs, WhatTheBuildReadOutsideTheProjectDecidesTheUnchangedRepublish) {
  const auto nothing = [](const Place&) {};
  const auto installFont = [](const Place& place) {
    ASSERT_TRUE(QFile::copy(kFonts + QStringLiteral("SolvantoTestSans.ttf"), place.Fonts() + QStringLiteral("/SolvantoTestSans.ttf")));
  };
  std::vector<Row> rows = {
      {"nothing changed", false, nothing, nothing, ""},
      {"an alias file at another size", false, nothing,
       [](const Place& p) { WriteAll(p.Outside(QStringLiteral("notes.txt")), "Notes, second and longer version\n"); },
       "notes.txt"},
      {"an alias file at the same size and date", false, nothing,
       [](const Place& p) { RewriteKeepingTheDate(p.Outside(QStringLiteral("notes.txt")), "Notes, version 2\n"); },
       "notes.txt"},
      {"an alias folder with a file added", false, nothing,
       [](const Place& p) { WriteAll(p.Outside(QStringLiteral("docs/added.txt")), "added\n"); }, "docs/added.txt"},
      {"an alias folder's file at the same size and date", false, nothing,
       [](const Place& p) { RewriteKeepingTheDate(p.Outside(QStringLiteral("docs/readme.txt")), "Read me, too!\n"); },
       "docs/readme.txt"},
      {"an alias picture at the same size and date", false, nothing,
       [](const Place& p) {
         RewriteKeepingTheDate(p.Outside(QStringLiteral("photo.png")), Flipped(ReadAll(p.Outside(QStringLiteral("photo.png")))));
       },
       "photo.png"},
      {"a font installed in a folder fonts.conf names", false, nothing, installFont, "*"},
      // As a font manager updates a font: the other file written beside it and renamed over it.
      {"a font replaced in place", false, installFont,
       [](const Place& p) {
         const QString font = p.Fonts() + QStringLiteral("/SolvantoTestSans.ttf");
         WriteAll(font + QStringLiteral(".new"), ReadAll(kFonts + QStringLiteral("SolvantoTestSans-Bold.ttf")));
         ASSERT_EQ(::rename(QFile::encodeName(font + QStringLiteral(".new")).constData(), QFile::encodeName(font).constData()), 0);
       },
       "*"},
      {"a configuration file fonts.conf includes made, naming a folder with a font", false, nothing,
       [](const Place& p) {
         const QString folder = p.root + QStringLiteral("/more-fonts");
         QDir().mkpath(folder);
         ASSERT_TRUE(QFile::copy(kFonts + QStringLiteral("SolvantoTestSans.ttf"), folder + QStringLiteral("/Sans.ttf")));
         WriteAll(p.MoreConf(), QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                               "<fontconfig><dir>%1</dir></fontconfig>\n")
                                    .arg(folder)
                                    .toUtf8());
       },
       "*"},
      {"over SFTP, an alias file at the same size and date", true, nothing,
       [](const Place& p) { RewriteKeepingTheDate(p.Outside(QStringLiteral("notes.txt")), "Notes, version 3\n"); },
       "notes.txt"},
  };
  // What a build reads through a link, and the fonts another environment names: each over FTP and
  // over SFTP.
  const auto otherFonts = [](const QString& folder) {
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(kFonts + QStringLiteral("SolvantoTestSans.ttf"), folder + QStringLiteral("/SolvantoTestSans.ttf")));
  };
  const Row linked[] = {
      {"a file link in an alias folder, its file at the same size and date",
       false,
       [](const Place& p) {
         WriteAll(p.Outside(QStringLiteral("linked.txt")), "Linked, version 1\n");
         Link(p.Outside(QStringLiteral("linked.txt")), p.Outside(QStringLiteral("docs/linked.txt")));
       },
       [](const Place& p) { RewriteKeepingTheDate(p.Outside(QStringLiteral("linked.txt")), "Linked, version 2\n"); },
       "docs/linked.txt"},
      {"a folder link in an alias folder, a file in its folder at the same size and date",
       false,
       [](const Place& p) {
         WriteAll(p.Outside(QStringLiteral("shelf/inner.txt")), "Inner, version 1\n");
         Link(p.Outside(QStringLiteral("shelf")), p.Outside(QStringLiteral("docs/shelf")));
       },
       [](const Place& p) { RewriteKeepingTheDate(p.Outside(QStringLiteral("shelf/inner.txt")), "Inner, version 2\n"); },
       "docs/shelf/inner.txt"},
      // Told alike by the build and the publish, the rest sent; once it leads somewhere, sent too.
      {"a link in an alias folder that leads nowhere, then to a file",
       false,
       [](const Place& p) { Link(p.Outside(QStringLiteral("gone.txt")), p.Outside(QStringLiteral("docs/broken.txt"))); },
       [](const Place& p) { WriteAll(p.Outside(QStringLiteral("gone.txt")), "Found at last\n"); },
       "docs/broken.txt",
       nullptr,
       "broken.txt"},
      {"a file link in the program's data, its file at the same size and date",
       false,
       [](const Place& p) { DataWithLink(p, QStringLiteral("jquery/jquery-window-load.js")); },
       [](const Place& p) {
         const QString file = p.root + QStringLiteral("/linked-data/jquery/jquery-window-load.js");
         RewriteKeepingTheDate(file, Flipped(ReadAll(file)));
       },
       "support/jquery/jquery-window-load.js"},
      {"a folder link in the program's data, a file in its folder at the same size and date",
       false,
       [](const Place& p) { DataWithLink(p, QStringLiteral("jquery")); },
       [](const Place& p) {
         const QString file = p.root + QStringLiteral("/linked-data/jquery/jquery-window-load.js");
         RewriteKeepingTheDate(file, Flipped(ReadAll(file)));
       },
       "support/jquery/jquery-window-load.js"},
      {"FONTCONFIG_FILE naming other fonts",
       false,
       nothing,
       [otherFonts](const Place& p) { otherFonts(p.root + QStringLiteral("/other-fonts")); },
       "*",
       [](const Place& p, QProcessEnvironment& env) {
         const QString conf = p.root + QStringLiteral("/other-fonts.conf");
         WriteAll(conf, FontsConf(p.root, p.root + QStringLiteral("/other-fonts"), p.MoreConf()));
         env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
       }},
      {"XDG_DATA_HOME naming other fonts",
       false,
       nothing,
       [otherFonts](const Place& p) { otherFonts(p.root + QStringLiteral("/other-share/fonts")); },
       "*",
       [](const Place& p, QProcessEnvironment& env) { env.insert(QStringLiteral("XDG_DATA_HOME"), p.root + QStringLiteral("/other-share")); }},
  };
  for (const bool sftp : {false, true})
    for (Row row : linked) {
      row.sftp = sftp;
      rows.push_back(row);
    }
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.sftp ? " (SFTP)" : " (FTP)"));
    const Place place{mTemp.filePath(QStringLiteral("row%1").arg(++number))};
    projectFile = place.root + QStringLiteral("/project/Site.svp");
    for (const QString& folder : {QFileInfo(projectFile).absolutePath(), place.Outside(QStringLiteral("docs")), place.Fonts()})
      QDir().mkpath(folder);
    WriteAll(place.Outside(QStringLiteral("notes.txt")), "Notes, version 1\n");
    WriteAll(place.Outside(QStringLiteral("docs/readme.txt")), "Read me first\n");
    WriteAll(place.Outside(QStringLiteral("photo.png")), claTestPng(64, 48, Qt::darkCyan));
    row.before(place);
    std::unique_ptr<Server> server;
    if (row.sftp)
      server = std::make_unique<SftpServer>(place.root);
    else
      server = std::make_unique<FtpServer>(place.root);
    ASSERT_FALSE(HasFatalFailure());
    SaveProject(place, *server);
    ASSERT_FALSE(HasFatalFailure());
    const QProcessEnvironment env = Surroundings(place, *server);

    Outcome outcome = RunProgram({QStringLiteral("--publish"), projectFile}, env);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    const Sent first = server->Since();
    ASSERT_TRUE(first.stored.count(QStringLiteral("notes.txt"))) << first.lines.toStdString();
    if (*row.warned) {
      const QString published = LineNaming(outcome.errors, QString::fromLatin1(row.warned));
      EXPECT_FALSE(published.isEmpty()) << outcome.errors.toStdString();
      const Outcome build = RunProgram({QStringLiteral("--build"), projectFile, place.root + QStringLiteral("/built-first")}, env);
      EXPECT_EQ(build.status, 0) << build.errors.toStdString();
      EXPECT_EQ(LineNaming(build.errors, QString::fromLatin1(row.warned)).toStdString(), published.toStdString());
      ExpectTheBuild(server->Folder(), place, env);
    }

    row.change(place);
    ASSERT_FALSE(HasFatalFailure());
    QProcessEnvironment now = env;
    if (row.moved) row.moved(place, now);
    ASSERT_FALSE(HasFatalFailure());
    outcome = RunProgram({QStringLiteral("--publish"), projectFile}, now);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    const Sent second = server->Since();
    const std::string sent = row.sent;
    if (sent.empty()) {
      // One login, the listing and the manifest read, nothing written: not even a manifest.
      EXPECT_EQ(Shown(second.written), "") << second.lines.toStdString();
      EXPECT_EQ(second.connections, 1) << second.lines.toStdString();
    } else if (sent == "*") {
      EXPECT_FALSE(second.stored.empty()) << second.lines.toStdString();
    } else {
      EXPECT_TRUE(second.stored.count(QString::fromStdString(sent))) << Shown(second.stored) << "\n" << second.lines.toStdString();
    }
    ExpectTheBuild(server->Folder(), place, now);
  }
}
