// The program run from a script: --build against the document window's export, --publish against
// a real FTP server (pyftpdlib) with the site's address served by php -S for the server probe.
#define SOLVANTO_PUBLISH_TESTS SOLVANTO_TESTS_DIR "/publish"
#include "publish/claPublishTestSupport.h"
#include "claFolderSnapshot.h"

#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claColor.h"
#include "claCommandLine.h"
#include "claCartProperties.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claItemGallery.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claScriptEnvironment.h"
#include "claServerFileNames.h"
#include "claTestPictures.h"
#include "claSmallDisk.h"
#include "claAddressSpaceRoom.h"
#include "claPageArea.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claHtmlExportThread.h"
#include "claPage.h"
#include "claProject.h"
#include "claPreferencesXml.h"
#include "claProjectFile.h"
#include "claRunOwner.h"
#include "claOutOfMemory.h"
#include "claPerformProgress.h"
#include "claSiteBuild.h"
#include "claTestUserInterface.h"
#include "claOtherUserFolder.h"
#include "winDocument.h"
#include "winPublish.h"
#include "claComboBox.h"
#include "claHost.h"
#include "claPreferences.h"
#include "claUserInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTabWidget>
#include <algorithm>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <grp.h>
#include <sys/personality.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <thread>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;

claTestUserInterface& TestUserInterface();


// glibc records a thread-local object's destructor the first time a thread meets the object, with
// an allocation whose failure ends the process. The records are counted here, by this binary's
// own definition of glibc's function, which comes before glibc's: per thread, those made for an
// object of the program's libraries (whose code names its library's handle).
namespace {
thread_local int tProgramRecords = 0;
bool OfTheProgram(void* dso) {
  Dl_info info{};
  return dso && ::dladdr(dso, &info) && info.dli_fname && std::strstr(info.dli_fname, "libsolvanto");
}
}  // namespace

extern "C" int __cxa_thread_atexit_impl(void (*dtor)(void*), void* object, void* dso) {
  using Real = int (*)(void (*)(void*), void*, void*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl"));
  if (OfTheProgram(dso)) ++tProgramRecords;
  return real(dtor, object, dso);
}

namespace {

struct Outcome {
  int status = -1;
  QString errors;
};

// The lines of a run's output but those that tell its progress ("Building the website", "… 40 %").
QStringList ToldLines(const QString& output) {
  const QString progress = Multilingual::GetString(QStringLiteral("DocumentBuildWebsite"));
  QStringList lines;
  for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts))
    if (!line.startsWith(progress)) lines << line;
  return lines;
}

// An item of `type` at the top of `page`'s area, in the project's library.
claPageItem* AddItem(claProject& project, claPage& page, const char* type, qint64 top) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &project, nullptr);
  item->Dyn().Assign(u"Id", project.GetId());
  for (const auto& [key, value] : {std::pair{u"Left", 20}, {u"Top", int(top)}, {u"Width", 200}, {u"Height", 100}})
    item->Dyn().Assign(key, qint64(value));
  item->CallSetBase(&project);
  claPageItem* raw = item.get();
  page.Area.back()->Space[0]->Item.push_back(std::move(item));
  return raw;
}

// An SFTP server over a temporary home, and the web server that shows its site folder.
struct SftpSite {
  // `extra`: more lines of sshd's configuration.
  explicit SftpSite(const QTemporaryDir& temp, const QString& extra = {})
      : home(temp.filePath(QStringLiteral("server-home"))),
        remote(Made(home + QStringLiteral("/www"))),
        sshd(Made(temp.filePath(QStringLiteral("sshd")))),
        server(home, sshd, 0, QStringLiteral("internal-sftp -l INFO"), extra),
        web(remote) {}
  static QString Made(const QString& folder) {
    QDir().mkpath(folder);
    return folder;
  }
  QString home, remote, sshd;
  claSshd server;
  claPhpServer web;
};

// The scripted FTP server over a temporary folder whose "site" folder the site goes to (its log
// beside it; `faults`: ftp_server.py's options), and the web server that shows that folder.
struct FtpSite {
  explicit FtpSite(const QTemporaryDir& temp, const QStringList& faults = {})
      : remote(temp.filePath(QStringLiteral("remote"))),
        log(temp.filePath(QStringLiteral("ftp.log"))),
        site(SftpSite::Made(remote + QStringLiteral("/site"))),
        server(remote, log, {}, 0, faults),
        web(site) {}
  QString remote, log, site;
  claPyFtpd server;
  claPhpServer web;
};

// The connections of `server` let in that never said goodbye, by their numbers in its timed log
// ("none let in" when none was): one that was still logging in may say it before its password.
QString SessionsLetInWithoutGoodbye(const claPyFtpd& server) {
  QSet<QString> letIn, saidGoodbye;
  static const QRegularExpression numbered(QStringLiteral("^\\d+ \\[(\\d+)\\] (.*)$"));
  for (const QString& line : QString::fromUtf8(ReadAll(server.TimedLog)).split(u'\n')) {
    const QRegularExpressionMatch m = numbered.match(line);
    if (!m.hasMatch()) continue;
    if (m.captured(2).startsWith(QLatin1String("<- 230 "))) letIn.insert(m.captured(1));
    if (m.captured(2) == u"-> QUIT") saidGoodbye.insert(m.captured(1));
  }
  if (letIn.isEmpty()) return QStringLiteral("none let in");
  QStringList without = (letIn - saidGoodbye).values();
  without.sort();
  return without.join(u' ');
}

// The settings file the program reads and writes below `config` (the scripts' own configuration
// folder), empty when none was written, and its counts of the connections servers took.
QString SettingsFileIn(const QString& config) {
  QDirIterator it(config, {QStringLiteral("* Preferences")}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext() ? it.next() : QString();
}

QStringList ConnectionsTakenIn(const QString& file) {
  claPreferencesXml xml({}, {});
  xml.Load(file);
  QStringList entries;
  if (const claPreferencesXml::Node* list = xml.GetItems(QStringLiteral("FtpConnectionsTaken")))
    for (const auto& item : list->Children)
      if (item->IsElement()) entries.append(xml.GetItemValue(item.get(), QString()).toString());
  return entries;
}

class CommandLine : public claScriptTest {
 protected:
  // A project of three pages, saved; `configure` sets its properties before the save.
  void SaveProject(const std::function<void(claProject&)>& configure = {}) {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    const struct {
      qint64 id, parent;
      const char* name;
    } pages[] = {{1, 0, "index"}, {2, 1, "about"}, {3, 1, "contact"}};
    for (const auto& p : pages) {
      project.Page.push_back(std::make_unique<claPage>(&project, nullptr, p.id, p.parent, QString::fromUtf8(p.name)));
      project.Page.back()->Dyn().Assign(u"HasSubPages", p.id == 1);
    }
    if (configure) configure(project);
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  // Five pages, each with a picture, a gallery of it and a text: a build that renders pictures
  // on the picture threads and writes through the file writer's lanes.
  void SaveFivePagesWithPictures() {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    claMedia& media = project.Media();
    for (int i = 0; i < 5; ++i) {
      claPage* page = claSiteFixtures::AddPage(project, i == 0 ? 0 : 1, i == 0 ? QStringLiteral("index") : QStringLiteral("page%1").arg(i),
                                               QStringLiteral("Page %1").arg(i));
      claSiteFixtures::AddArea(project, *page, 980, 1200);
      const qint64 key = media.InsertMedia(claTestPng(300 + i, 200), QStringLiteral("p%1.png").arg(i), QImage(), QString());
      AddItem(project, *page, "Picture", 10)->Dyn().Assign(u"FileId", key);
      auto* gallery = dynamic_cast<claItemGallery*>(AddItem(project, *page, "Gallery", 300));
      ASSERT_TRUE(gallery);
      gallery->InsertAt(1, key);
      AddItem(project, *page, "Text", 500);
    }
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  // `pages` pages, each with a gallery of large photos (which Qt scales in pieces on its pool) and
  // a text; the second holds every item kind the factory knows as well, with what each needs to
  // build without a question.
  void SaveEveryKindWithGalleries(int pages = 4) {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    project.Dyn().SetValue(u"PageUrl", QByteArrayLiteral("https://example.com/"));
    project.Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
    claCartProperties& shop = project.GlobalCartProperties();
    shop.Dyn()->Assign(shop.KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    claMedia& media = project.Media();
    std::vector<qint64> photos;
    for (int i = 0; i < 4; ++i)
      photos.push_back(media.InsertMedia(claTestPng(900 + 40 * i, 700, i % 2 ? Qt::blue : Qt::darkGreen),
                                         QStringLiteral("photo%1.png").arg(i), QImage(), QString()));
    for (int n = 0; n < pages; ++n) {
      claPage* page = claSiteFixtures::AddPage(project, n == 0 ? 0 : 1, n == 0 ? QStringLiteral("index") : QStringLiteral("page%1").arg(n),
                                               QStringLiteral("Page %1").arg(n));
      claSiteFixtures::AddArea(project, *page, 980, 8000);
      auto* gallery = dynamic_cast<claItemGallery*>(AddItem(project, *page, "Gallery", 10));
      ASSERT_TRUE(gallery);
      for (size_t k = 0; k < photos.size(); ++k) gallery->InsertAt(qint64(k) + 1, photos[(k + size_t(n)) % photos.size()]);
      AddItem(project, *page, "Text", 200);
      if (n != 1) continue;
      qint64 top = 320;
      for (const QString& type : claItemFactory::Types()) {
        claPageItem* item = AddItem(project, *page, type.toLatin1().constData(), top);
        if (type == u"Form") {
          item->Dyn().Assign(u"Type", qint64(0));
          item->Dyn().Assign(u"HasPrivacyOptIn", false);
          item->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
        }
        if (type == u"Picture") item->Dyn().Assign(u"FileId", photos.front());
        top += 110;
      }
    }
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  // The folders beside `target` that a build of it makes while it runs.
  static QStringList Stagings(const QString& target) {
    const QFileInfo info(target);
    return QDir(info.absolutePath())
        .entryList({u'.' + info.fileName() + QStringLiteral(".solvanto-export*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // fontconfig short of memory can write an empty cache for a font folder: a capped run keeps its
  // caches in a folder of the test's of its own (`name`), starting from those of the run without a
  // cap ("free", made by the first call). The environment that points a run there.
  QProcessEnvironment FontsOfRun(const QString& name) {
    const QString fonts = mTemp.filePath(QStringLiteral("fontconfig"));
    const QString path = fonts + QStringLiteral("/%1.conf").arg(name);
    QDir().mkpath(fonts + u'/' + name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                              "<dir>/usr/share/fonts</dir>\n<dir>/usr/local/share/fonts</dir>\n"
                              "<cachedir>%1</cachedir>\n</fontconfig>\n")
                   .arg(fonts + u'/' + name)
                   .toUtf8());
    if (name != u"free") {
      for (const QString& cache : QDir(fonts + QStringLiteral("/free")).entryList(QDir::Files)) {
        EXPECT_TRUE(QFile::copy(fonts + QStringLiteral("/free/") + cache, fonts + u'/' + name + u'/' + cache));
      }
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("FONTCONFIG_FILE"), path);
    return env;
  }

  // A project of `pages` pages, each with a photo of a camera's size (4000 x 3000) in a picture and
  // a gallery, and a text.
  void SaveLargePhotos(int pages) {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    claMedia& media = project.Media();
    for (int i = 0; i < pages; ++i) {
      claPage* page = claSiteFixtures::AddPage(project, i == 0 ? 0 : 1, i == 0 ? QStringLiteral("index") : QStringLiteral("page%1").arg(i),
                                               QStringLiteral("Page %1").arg(i));
      claSiteFixtures::AddArea(project, *page, 980, 2400);
      const qint64 key = media.InsertMedia(claTestPng(4000, 3000 - i, i % 2 ? Qt::blue : Qt::darkGreen),
                                           QStringLiteral("photo%1.png").arg(i), QImage(), QString());
      AddItem(project, *page, "Picture", 10)->Dyn().Assign(u"FileId", key);
      auto* gallery = dynamic_cast<claItemGallery*>(AddItem(project, *page, "Gallery", 400));
      ASSERT_TRUE(gallery);
      gallery->InsertAt(1, key);
      AddItem(project, *page, "Text", 900);
    }
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  // The build of projectFile without a cap, which makes the font caches the capped runs start from.
  void BuildWithoutACap() {
    const Outcome unlimited =
        Run({QStringLiteral("--build"), projectFile, mTemp.filePath(QStringLiteral("free/site"))}, FontsOfRun(QStringLiteral("free")));
    ASSERT_EQ(unlimited.status, 0) << unlimited.errors.toStdString();
    ASSERT_FALSE(QDir(mTemp.filePath(QStringLiteral("fontconfig/free"))).isEmpty(QDir::Files))
        << "the run without a cap wrote no font cache";
  }

  // The temporary folder of a capped run into `out`: its own, so that what it leaves there is seen.
  static QString RunsTemp(const QString& out) { return QFileInfo(out).absolutePath() + QStringLiteral("/tmp"); }

  // The build of projectFile into `out` under a cap of `megabytes` on the address space.
  Outcome BuildUnderACap(int megabytes, const QString& out, QProcessEnvironment extra) {
    QProcess process;
    QDir().mkpath(RunsTemp(out));
    extra.insert(QStringLiteral("TMPDIR"), RunsTemp(out));
    process.setProcessEnvironment(Environment(extra));
    process.setChildProcessModifier([bytes = rlim_t(megabytes) << 20] {
      const rlimit cap{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &cap);
    });
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--build"), projectFile, out});
    return Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the build did not end: it hung"));
  }

  // The lowest cap, in steps of 25 MB from `from`, under which the program starts at all: below it
  // the loader or a library's own start-up (before any of the program's code runs) fails, and where
  // that lies depends on the machine's libraries and this build's size, not on the program.
  static int LowestCapTheProgramStartsUnder(int from) {
    for (int megabytes = from; megabytes < 1000; megabytes += 25) {
      QProcess process;
      process.setChildProcessModifier([bytes = rlim_t(megabytes) << 20] {
        const rlimit cap{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &cap);
      });
      process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--help")});
      if (!process.waitForFinished(claScaled(kPublishRun))) {
        process.kill();
        process.waitForFinished();
        continue;
      }
      if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return megabytes;
    }
    return 1000;
  }

  // A build that ended in its time, not by a signal, with the site in `out` or with status 1 and
  // its reason in words, and no build folder left beside `out`, nor anything in its temporary
  // folder (of a capped run).
  void ExpectTheSiteOrItsReason(const Outcome& outcome, const QString& out) {
    ASSERT_NE(outcome.status, -1) << outcome.errors.toStdString();
    ASSERT_NE(outcome.status, -2) << "ended by a signal: " << outcome.errors.toStdString();
    EXPECT_EQ(Stagings(out), QStringList()) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("libgcc_s"))) << outcome.errors.toStdString();
    if (QFileInfo::exists(RunsTemp(out)))
      EXPECT_EQ(QDir(RunsTemp(out)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
          << "left in TMPDIR: " << outcome.errors.toStdString();
    const QStringList told = ToldLines(outcome.errors);
    if (outcome.status == 0) {
      EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Built into"))) << outcome.errors.toStdString();
      EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/index.html")));
      return;
    }
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
    ASSERT_FALSE(told.isEmpty()) << "status 1 and no reason";
    EXPECT_FALSE(told.back().startsWith(QStringLiteral("Built into"))) << outcome.errors.toStdString();
    // The reason on the last line, and short of room it is the memory's (Qt's platform plugin not
    // loaded for it included).
    EXPECT_FALSE(told.back().endsWith(QStringLiteral(" was not built."))) << outcome.errors.toStdString();
    EXPECT_FALSE(told.back().contains(QStringLiteral("cannot go on"))) << outcome.errors.toStdString();
    // Memory in words: no library's name for it, no report of a program error, and the intact
    // pictures of these projects never called damaged.
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("bad_alloc"))) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("damaged"))) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("ProjectBuildException"))))
        << outcome.errors.toStdString();
  }

  // A project whose stored server is `server`'s SFTP, its pages seen at `web`.
  void SaveSftpProject(const claSshd& server, const claPhpServer& web, const QString& folder = QStringLiteral("/www/")) {
    SaveProject([&](claProject& project) {
      project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
      project.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
      project.Dyn().Assign(u"LastPublishPath", folder);
      project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
      project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
    });
  }

  // A project whose stored target is the FTP server on `port`, folder `folder`; `pageUrl` empty:
  // the project names no website address.
  void SaveFtpProject(quint16 port, const QString& folder, const QString& pageUrl) {
    SaveProject([&](claProject& project) {
      project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(port));
      project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
      project.Dyn().Assign(u"LastPublishPath", folder);
      if (!pageUrl.isEmpty()) project.Dyn().SetValue(u"PageUrl", (pageUrl + u'/').toUtf8());
    });
  }

  // The environment of a script for the pyftpdlib server's user: the password, and with
  // `shortTimeout` a reply time-out short enough for the cases of a server that never answers.
  static QProcessEnvironment FtpEnvironment(bool shortTimeout = true) {
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claPyFtpd::Password());
    if (shortTimeout) env.insert(QStringLiteral("SOLVANTO_FTP_REPLY_TIMEOUT_MS"), QStringLiteral("1500"));
    return env;
  }

  // The user's ssh folder for `server`: its authorized key and its host key known.
  QProcessEnvironment SftpUser(const claSshd& server) {
    return server.ClientUser(mTemp.filePath(QStringLiteral("user")), mTemp.filePath(QStringLiteral("no-agent")));
  }

  // Starts `--publish` with its build held before the style sheet until `hold` exists, and waits
  // until the server's `page` is there; false (told) when it never came.
  bool StartHeldPublish(QProcess& process, QProcessEnvironment env, const QString& hold, const QString& page) {
    env.insert(QStringLiteral("SOLVANTO_TEST_HOLD_BUILD"), hold);
    process.setProcessEnvironment(Environment(env));
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--publish"), projectFile});
    if (!process.waitForStarted(claScaled(kServerStart))) return false;
    return WaitFor([&] { return QFileInfo::exists(page) || process.state() == QProcess::NotRunning; }, kPublishRun,
                   "a page on the server while the build is held") &&
           QFileInfo::exists(page);
  }

  // Runs the program and sends it `signal` once `ready` holds (checked while it runs).
  Outcome RunAndSignal(const QStringList& arguments, const QProcessEnvironment& extra,
                       const std::function<bool()>& ready, int signal) {
    QProcess process;
    process.setProcessEnvironment(Environment(extra));
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), arguments);
    if (!process.waitForStarted(claScaled(kServerStart))) return {};
    const bool reached =
        WaitFor([&] { return process.state() == QProcess::NotRunning || ready(); }, kPublishRun, "the moment to signal the run");
    const bool running = process.state() != QProcess::NotRunning;
    if (reached && running) ::kill(pid_t(process.processId()), signal);
    Outcome outcome = Collect(process, WaitFor([&] { return process.state() == QProcess::NotRunning; }, kProgramExit, "the signalled run's end"),
                      QStringLiteral("the program did not end after the signal"));
    if (!running) outcome.errors.prepend(QStringLiteral("(the run ended before the signal could be sent)\n"));
    return outcome;
  }

  // The status and output of a run that `finished`; one that did not is killed and says `overdue`.
  static Outcome Collect(QProcess& process, bool finished, const QString& overdue) {
    Outcome outcome;
    if (!finished) {
      process.kill();
      process.waitForFinished();
      // What it said before it was stopped tells where it stood.
      outcome.errors = overdue + QStringLiteral("; it said:\n") + QString::fromLocal8Bit(process.readAllStandardError()) +
                       QString::fromLocal8Bit(process.readAllStandardOutput());
      return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    outcome.errors = QString::fromLocal8Bit(process.readAllStandardError()) + QString::fromLocal8Bit(process.readAllStandardOutput());
    return outcome;
  }

  // `terminal`: the program runs on a terminal of its own (script's pseudo-terminal), as when a
  // user starts it by hand, so that a prompt that reads the terminal would show and wait.
  Outcome Run(const QStringList& arguments, const QProcessEnvironment& extra = {}, bool terminal = false) {
    QProcess process;
    process.setProcessEnvironment(Environment(extra));
    if (terminal) {
      QString command = QStringLiteral("exec '%1'").arg(QStringLiteral(SOLVANTO_EXECUTABLE));
      for (const QString& argument : arguments) command += QStringLiteral(" '%1'").arg(argument);
      process.start(RequireProgram(QStringLiteral("script")), {"-qec", command, "/dev/null"});
    } else {
      process.start(QStringLiteral(SOLVANTO_EXECUTABLE), arguments);
    }
    // Waits while the test's own servers answer: they run in other processes.
    return Collect(process, process.waitForFinished(claScaled(kPublishRun)),
                   QStringLiteral("the program did not end within %1 s").arg(claScaled(kPublishRun) / 1000));
  }

  // The document window's File > Export of projectFile into `folder`, run as the window runs it:
  // whether the project opened, the export ended and installed the site, and what it told.
  struct WindowExport {
    bool opened = false;
    bool ended = false;
    bool installed = false;
    QString told;
  };
  WindowExport ExportInAWindow(const QString& folder) {
    WindowExport result;
    winDocument window;
    window.SetProject(claProjectFile::Open(projectFile, false));
    result.opened = window.Project() != nullptr;
    if (!result.opened) return result;
    window.File = projectFile;
    window.SuggestionName = QStringLiteral("Site");
    TestUserInterface().Clear();
    TestUserInterface().SetSaveFileAnswer(folder);
    auto job = std::make_shared<claHtmlExportThread>(&window, QStringLiteral("Exporting"));
    job->Run();
    result.ended = WaitFor([&] { return job->IsFinished(); }, kPublishRun, "the window's export");
    TestUserInterface().SetSaveFileAnswer(QString());
    result.installed = result.ended && job->Installed();
    result.told = TestUserInterface().Messages().join(u'\n');
    return result;
  }
};

// The mark a run of this machine and boot had whose process is gone by now: started at the boot's
// first tick, long before this test's processes (claRunOwner's "START~MACHINE").
QString GoneProcessMark() {
  const QString mine = claRunOwner::Mark();
  const QString boot = mine.section(u'~', 0, 0).section(u'.', 0, 0), machine = mine.section(u'~', 1);
  return boot.isEmpty() || machine.isEmpty() ? QString() : boot + QStringLiteral(".1~") + machine;
}

// A site's files, with what is dated by design left out: the manifest's time of writing and the
// modification dates it lists of every file, whatever fields follow the date (mode, content digest).
QMap<QString, QByteArray> Undated(const QString& root) {
  QMap<QString, QByteArray> tree = Tree(root);
  const auto manifest = tree.find(QString(kManifest));
  if (manifest == tree.end()) return tree;
  QList<QByteArray> lines = manifest->split('\r');
  if (lines.size() > 3) lines[3].clear();
  for (QByteArray& line : lines) {
    QList<QByteArray> fields = line.split('\t');
    if (fields.size() >= 3 && (fields[0] == "File" || fields[0] == "Folder")) fields[2].clear();
    line = fields.join('\t');
  }
  *manifest = lines.join('\r');
  return tree;
}

}  // namespace

TEST_F(CommandLine, BuildGivesTheFilesOfTheWindowsExport) {
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());

  // The document window's export, as the user starts it from the menu.
  const QString fromWindow = mTemp.filePath(QStringLiteral("window/site"));
  {
    const WindowExport exported = ExportInAWindow(fromWindow);
    ASSERT_TRUE(exported.opened);
    ASSERT_TRUE(exported.ended) << "the window's export did not end";
    ASSERT_TRUE(exported.installed) << exported.told.toStdString();
  }

  const QString fromScript = mTemp.filePath(QStringLiteral("script/site"));
  const Outcome built = Run({QStringLiteral("--build"), projectFile, fromScript});
  ASSERT_EQ(built.status, 0) << built.errors.toStdString();
  EXPECT_TRUE(built.errors.contains(QStringLiteral("Built into"))) << built.errors.toStdString();

  const QMap<QString, QByteArray> window = Undated(fromWindow);
  const QMap<QString, QByteArray> script = Undated(fromScript);
  for (const QString& file : QStringList{"index.html", "about.html", kManifest})
    EXPECT_TRUE(window.contains(file)) << file.toStdString();
  EXPECT_EQ(window.keys(), script.keys());
  for (auto it = window.cbegin(); it != window.cend(); ++it)
    EXPECT_EQ(script.value(it.key()), it.value()) << it.key().toStdString();

  // A second build into the same folder replaces its own earlier one.
  const Outcome again = Run({QStringLiteral("--build"), projectFile, fromScript});
  EXPECT_EQ(again.status, 0) << again.errors.toStdString();
  EXPECT_EQ(Undated(fromScript).keys(), script.keys());
  EXPECT_TRUE(Undated(fromScript) == script);
}

// Short of memory, a thread of the build that met one of the program's thread-local objects for
// the first time ended the process in glibc ("failed to register TLS destructor") instead of the
// build ending in words, as it starts or later. The program's own objects of a thread need no
// such record: a thread's start and a build of every item kind on it make none.
TEST_F(CommandLine, AThreadOfTheBuildMakesNoRecordThatCanFailForWantOfMemory) {
  SaveEveryKindWithGalleries(2);
  ASSERT_FALSE(HasFatalFailure());
  std::unique_ptr<claProject> project(claProjectFile::Open(projectFile, false));
  ASSERT_TRUE(project);
  const QString out = mTemp.filePath(QStringLiteral("met/site"));
  ASSERT_TRUE(QDir().mkpath(out));
  int atStart = -1, inTheBuild = -1;
  bool ready = false, built = false;
  std::thread thread([&] {
    ready = claOutOfMemory::ThreadReadyForQt();
    atStart = std::exchange(tProgramRecords, 0);
    claPerformProgress progress;
    built = claSiteBuild(*project,
                         {.folder = out, .kind = BuildKind::Export, .websiteName = QStringLiteral("Site"),
                          .workers = claSiteBuild::Workers::OneThread, .readers = claSiteBuild::Readers::BuildOnly},
                         &progress)
                .Run()
                .website != nullptr;
    inTheBuild = tProgramRecords;
  });
  thread.join();
  ASSERT_TRUE(ready);
  ASSERT_TRUE(built);
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/index.html")));
  EXPECT_EQ(atStart, 0) << "a thread's start made records of the program's thread-local objects";
  EXPECT_EQ(inTheBuild, 0) << "thread-local objects of the program's own with a destructor: make them claThreadLocal";
}

TEST_F(CommandLine, ABuildThatCannotBeDoneSaysWhyAndFails) {
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());
  const QString others = mTemp.filePath(QStringLiteral("others"));
  WriteAll(others + QStringLiteral("/notes.txt"), "mine");
  // What is no project file says what it is instead, as a start of the window says it.
  const QString pipe = mTemp.filePath(QStringLiteral("pipe.svp"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString loop = mTemp.filePath(QStringLiteral("loop.svp"));
  ASSERT_TRUE(QFile::link(mTemp.filePath(QStringLiteral("back.svp")), loop));
  ASSERT_TRUE(QFile::link(loop, mTemp.filePath(QStringLiteral("back.svp"))));
  const QString loopFolder = mTemp.filePath(QStringLiteral("loop"));
  ASSERT_TRUE(QFile::link(mTemp.filePath(QStringLiteral("back")), loopFolder));
  ASSERT_TRUE(QFile::link(loopFolder, mTemp.filePath(QStringLiteral("back"))));
  const struct {
    const char* name;
    QStringList arguments;
    int status;
    QString says;
  } cases[] = {
      {"no such project", {"--build", mTemp.filePath("gone.svp"), mTemp.filePath("out")}, claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("AppCommandLineFileMissing"), mTemp.filePath("gone.svp"))},
      {"a folder as the project", {"--build", others, mTemp.filePath("out")}, claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("AppCommandLineFolder"), others)},
      {"a pipe as the project", {"--build", pipe, mTemp.filePath("out")}, claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("AppCommandLineNotRegularFile"), pipe)},
      {"a pipe to publish", {"--publish", pipe}, claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("AppCommandLineNotRegularFile"), pipe)},
      {"a loop of links as the project", {"--build", loop, mTemp.filePath("out")}, claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("AppCommandLineLinkLoop"), loop)},
      {"a loop of links as the folder", {"--build", projectFile, loopFolder}, claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("ProjectExportErrorLinkLoop"), loopFolder)},
      {"a folder below a loop of links", {"--build", projectFile, loopFolder + QStringLiteral("/site")},
       claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("ProjectExportErrorLinkLoop"), loopFolder + QStringLiteral("/site"))},
      {"somebody else's files", {"--build", projectFile, others}, claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("ProjectExportFolderNotEmpty"), others)},
      {"the project's own folder", {"--build", projectFile, QFileInfo(projectFile).absolutePath()},
       claCommandLine::kFailed,
       Multilingual::GetString(QStringLiteral("ProjectExportErrorProjectFolder"), QFileInfo(projectFile).absolutePath())},
      {"a folder missing", {"--build", projectFile}, claCommandLine::kUsage, QStringLiteral("--build takes")},
      {"a target missing", {"--publish"}, claCommandLine::kUsage, QStringLiteral("--publish takes")},
      {"no target remembered", {"--publish", projectFile}, claCommandLine::kFailed,
       QStringLiteral("remembers no publish target")},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(c.says)) << c.name << ": " << outcome.errors.toStdString();
  }
  EXPECT_EQ(ReadAll(others + QStringLiteral("/notes.txt")), QByteArray("mine"));
  EXPECT_EQ(QDir(others).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"notes.txt"});
  EXPECT_FALSE(QFileInfo::exists(mTemp.filePath("out")));
}

// An option nobody knows was taken for a file name and, without a display, ended in an abort
// (status 134): it is told with the usage, before any display is looked for. Qt's own options and
// files whose names start with "-" stay the window's.
TEST_F(CommandLine, AnUnknownOptionGivesTheUsageWithoutADisplay) {
  const QString dashFile = mTemp.filePath(QStringLiteral("-x.svp"));
  WriteAll(dashFile, "");
  const struct {
    const char* name;
    QStringList arguments;
    QString unknown;  // empty: none
  } cases[] = {
      {"two dashes", {"--bogus"}, QStringLiteral("--bogus")},
      {"one dash", {"-q"}, QStringLiteral("-q")},
      {"after a file", {projectFile, "--bogus=1"}, QStringLiteral("--bogus=1")},
      {"after a Qt option and its value", {"-style", "fusion", "--nope"}, QStringLiteral("--nope")},
      {"a Qt option", {"--platform", "offscreen"}, QString()},
      {"a file named with a dash", {dashFile}, QString()},
      {"after the end of the options", {"--", "--bogus"}, QString()},
  };
  for (const auto& c : cases) {
    QStringList arguments{QStringLiteral("solvanto")};
    arguments += c.arguments;
    EXPECT_EQ(claCommandLine::UnknownOption(arguments), c.unknown) << c.name;
    const claCommandLine::Request request = claCommandLine::Parse(arguments);
    EXPECT_EQ(request.mode == claCommandLine::Request::Mode::Usage, !c.unknown.isEmpty()) << c.name;
  }
  const Outcome outcome = Run({QStringLiteral("--bogus")});
  EXPECT_EQ(outcome.status, claCommandLine::kUsage) << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.startsWith(QStringLiteral("Unknown option --bogus.\nUsage:"))) << outcome.errors.toStdString();
}

// A build that ends part-way says whether it failed or was cancelled, and a failure's own reason,
// and leaves no half-built site in the folder.
TEST_F(CommandLine, ABuildThatEndsPartWaySaysHowAndWhy) {
  const struct {
    const char* name;
    std::function<void(claProject&)> configure;
    QString says;
  } cases[] = {
      {"a page name that leads out of the site",
       [](claProject& project) { project.Page[3]->Dyn().Assign(u"Name", QStringLiteral("../outside")); },
       QStringLiteral("was not built: \"../outside.html\" is not a plain file name")},
      {"an alias whose file is gone, a question nobody can answer",
       [this](claProject& project) {
         project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 4, 1, QStringLiteral("brochure.pdf")));
         project.Page.back()->Dyn().Assign(u"Alias", mTemp.filePath(QStringLiteral("missing.pdf")));
       },
       QStringLiteral("was not built: it stopped at a question that nobody can answer here (above).")},
  };
  for (const auto& c : cases) {
    SaveProject(c.configure);
    ASSERT_FALSE(HasFatalFailure());
    const QString out = mTemp.filePath(QStringLiteral("out"));
    const Outcome outcome = Run({QStringLiteral("--build"), projectFile, out});
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << c.name << ": " << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(c.says)) << c.name << ": " << outcome.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/index.html"))) << c.name;
  }
}

namespace {

// The line the program prints when a window would have waited for somebody to answer it.
constexpr char kWindowRefused[] = "Nobody can answer the window";

// A site that lacks a setting the build asks for; what it asks, as the user reads it.
struct Lacking {
  const char* name;
  std::function<QStringList(claProject&, claPage&)> make;
};

QStringList LackingForm(claProject& project, claPage& page) {
  auto item = claItemFactory::Create(QStringLiteral("Form"), &project, nullptr);
  item->Dyn().Assign(u"Id", project.GetId());
  for (const auto& [key, value] : {std::pair{u"Left", 20}, {u"Top", 100}, {u"Width", 400}, {u"Height", 200}})
    item->Dyn().Assign(key, qint64(value));
  item->Dyn().Assign(u"Type", qint64(0));
  item->Dyn().Assign(u"HasPrivacyOptIn", false);
  item->Dyn().Assign(u"Email", QString());
  auto* form = dynamic_cast<claItemForm*>(item.get());
  claFormElement* field = form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));
  field->Record().Assign(u"Name", QStringLiteral("name"));
  item->CallSetBase(&project);
  page.Area.back()->Space[0]->Item.push_back(std::move(item));
  return {Multilingual::GetString(QStringLiteral("FormMissingEmailError"),
                                  project.GetListPageName(page.Dyn().GetInt(u"Id")))};
}

QStringList LackingCart(claProject& project, claPage& page) {
  auto item = claItemFactory::Create(QStringLiteral("Cart"), &project, nullptr);
  item->Dyn().Assign(u"Id", project.GetId());
  for (const auto& [key, value] : {std::pair{u"Left", 800}, {u"Top", 10}, {u"Width", 50}, {u"Height", 50}})
    item->Dyn().Assign(key, qint64(value));
  item->CallSetBase(&project);
  page.Area.back()->Space[0]->Item.push_back(std::move(item));
  claCartProperties& shop = project.GlobalCartProperties();
  shop.Dyn()->Assign(shop.KeyOf(u"StoreMail"), QString());
  return {Multilingual::GetString(QStringLiteral("CartMissingEmailError"),
                                  project.GetListPageName(page.Dyn().GetInt(u"Id")))};
}

QStringList LackingArea(claProject& project, claPage& page, const char16_t* kind) {
  project.Dyn().Assign(u"AdminPassword", QString());
  page.Area.back()->Dyn().Assign(kind, true);
  return {Multilingual::GetString(QStringLiteral("ProjectMissingAdminPasswordError"))};
}

const Lacking kLacking[] = {
    {"a form without its recipient", LackingForm},
    {"a cart without the shop's address", LackingCart},
    {"a blog without its settings", [](claProject& p, claPage& page) { return LackingArea(p, page, u"Blog"); }},
    {"a guestbook without its settings",
     [](claProject& p, claPage& page) { return LackingArea(p, page, u"Guestbook"); }},
};

}  // namespace

// Nobody is there to fill in the sheet of missing settings: the run names each of them, as the
// sheet would, and fails, where it once waited for ever on a sheet that no screen showed.
TEST_F(CommandLine, ABuildOrPublishThatLacksSettingsNamesEachAndFails) {
  for (const Lacking& lacking : kLacking) {
    SCOPED_TRACE(lacking.name);
    QStringList says;
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    // Remembered, so that a publish gets as far as its build.
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:9"));
    project.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/"));
    claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
    claSiteFixtures::AddArea(project, *page, 980, 400);
    says = lacking.make(project, *page);
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
    says << QStringLiteral("was not built");

    QProcessEnvironment env;
    env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), QStringLiteral("password"));
    const QString out = mTemp.filePath(QStringLiteral("out"));
    for (const QStringList& arguments : {QStringList{"--build", projectFile, out}, QStringList{"--publish", projectFile}}) {
      SCOPED_TRACE(arguments.first().toStdString());
      const Outcome outcome = Run(arguments, env);
      EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
      for (const QString& line : says)
        EXPECT_TRUE(outcome.errors.contains(line)) << line.toStdString() << " in " << outcome.errors.toStdString();
      EXPECT_FALSE(outcome.errors.contains(QString::fromLatin1(kWindowRefused))) << outcome.errors.toStdString();
      EXPECT_FALSE(outcome.errors.contains(QString::fromLatin1(claCommandLine::kWindowMade))) << outcome.errors.toStdString();
      EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/index.html")));
    }
  }
}

// PayPal sends the customer back to the site's address: a shop with PayPal and no address is
// asked for it like any missing value, and without anybody to answer the build fails saying so.
TEST_F(CommandLine, ABuildOfAPayPalShopWithoutTheSiteAddressFailsSayingSo) {
  claProject project;
  project.Dyn().Assign(u"WebsiteId", qint64(4711));
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
  claSiteFixtures::AddArea(project, *page, 980, 400);
  LackingCart(project, *page);
  claCartProperties& shop = project.GlobalCartProperties();
  claDynamicVariables& d = *shop.Dyn();
  d.Assign(shop.KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
  d.Assign(shop.KeyOf(u"HasPaypal"), true);
  d.Assign(shop.KeyOf(u"PaypalApiClientId"), QStringLiteral("client-7a1"));
  d.Assign(shop.KeyOf(u"PaypalApiSecret"), QStringLiteral("secret-9b2"));
  d.Assign(shop.KeyOf(u"PaypalApiAddress"), QStringLiteral("https://api-m.sandbox.paypal.com"));
  ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  const QString out = mTemp.filePath(QStringLiteral("out"));
  const Outcome outcome = Run({QStringLiteral("--build"), projectFile, out});
  EXPECT_EQ(outcome.status, 1) << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("ProjectErrorMissingPageUrl"))))
      << outcome.errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/index.html")));
}

// Pictures whose bytes do not decode are build errors that name the picture and its page, in the
// window's build as in the script's, where they once left the site without them and said it was
// built.
TEST_F(CommandLine, PicturesThatDoNotDecodeFailTheBuildByNameAndPage) {
  QStringList names;
  {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
    claSiteFixtures::AddArea(project, *page, 980, 1200);
    claMedia& media = project.Media();
    auto* gallery = dynamic_cast<claItemGallery*>(AddItem(project, *page, "Gallery", 10));
    ASSERT_TRUE(gallery);
    gallery->InsertAt(1, media.InsertMedia(claTestPng(40, 30), QStringLiteral("fine.png"), QImage(), QString()));
    // The damaged photo in the gallery and in a picture item; the others in picture items.
    qint64 top = 200;
    for (const claUndecodablePicture& bad : claUndecodablePictures()) {
      const qint64 key = media.InsertMedia(bad.bytes, QString::fromLatin1(bad.name), QImage(), QString());
      names << media.GetName(key);
      if (names.size() == 1) gallery->InsertAt(2, key);
      AddItem(project, *page, "Picture", top)->Dyn().Assign(u"FileId", key);
      top += 150;
    }
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  const QString out = mTemp.filePath(QStringLiteral("script/site"));
  const Outcome built = Run({QStringLiteral("--build"), projectFile, out});
  EXPECT_EQ(built.status, claCommandLine::kFailed) << built.errors.toStdString();
  EXPECT_FALSE(built.errors.contains(QStringLiteral("Built into"))) << built.errors.toStdString();
  for (const QString& name : names)
    EXPECT_TRUE(built.errors.contains(QStringLiteral("\"%1\"").arg(name))) << name.toStdString() << " in " << built.errors.toStdString();
  EXPECT_GE(built.errors.count(QStringLiteral("on the page \"index\"")), names.size()) << built.errors.toStdString();

  // The window's build: the same pictures in its error message.
  const WindowExport exported = ExportInAWindow(mTemp.filePath(QStringLiteral("window/site")));
  ASSERT_TRUE(exported.opened);
  ASSERT_TRUE(exported.ended) << "the window's export did not end";
  const QString& told = exported.told;
  for (const QString& name : names) EXPECT_TRUE(told.contains(name)) << name.toStdString() << " in " << told.toStdString();
}

// A full disk is no fault of the program: the build ends with one line naming the file it could
// not write and the system's reason, with no report and no stack, and leaves nothing on the disk.
// A disk that fills halfway through a file says the same (the write's buffer lost the reason).
TEST_F(CommandLine, ABuildOntoAFullDiskSaysInOneLineWhichFileAndWhy) {
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* name;
    qint64 leave;  // the room left on the disk
  } cases[] = {
      {"a disk full before the build", 0},
      {"a disk that fills during the build", 24 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = mTemp.filePath(QStringLiteral("disk"));
    claSmallDisk disk(folder, 512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    ASSERT_TRUE(disk.Fill(c.leave));
    const Outcome outcome = Run({QStringLiteral("--build"), projectFile, folder + QStringLiteral("/site")});
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
    const QStringList lines = ToldLines(outcome.errors);
    ASSERT_EQ(lines.size(), 1) << outcome.errors.toStdString();
    const QString& line = lines.front();
    EXPECT_TRUE(line.startsWith(QStringLiteral("The website of %1 was not built: Cannot ").arg(projectFile)))
        << line.toStdString();
    EXPECT_TRUE(line.contains(folder + u'/')) << "names the file: " << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(": No space left on device"))) << line.toStdString();
    EXPECT_EQ(disk.Leftovers(), QStringList());
  }
}

// What the reader repaired or left out is printed as a warning, as the window tells it: a project
// followed by other bytes once built with no word.
TEST_F(CommandLine, AProjectFollowedByOtherBytesBuildsWithTheReadersWarning) {
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());
  {
    QFile file(projectFile);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray(3000, 'z'));
  }
  const Outcome built = Run({QStringLiteral("--build"), projectFile, mTemp.filePath(QStringLiteral("out"))});
  EXPECT_EQ(built.status, 0) << built.errors.toStdString();
  const QStringList warnings = ToldLines(built.errors).filter(QRegularExpression(QStringLiteral("^Warning: ")));
  ASSERT_EQ(warnings.size(), 1) << built.errors.toStdString();
  EXPECT_TRUE(warnings.front().contains(QStringLiteral("holds 3000 bytes after the end of its project")))
      << warnings.front().toStdString();
}

// A build with no thread to be had (a task limit, an address space too small for another stack)
// waited for ever: for the job thread that never began, in Qt's D-Bus connection, or in the file
// writer's lanes. It runs on the one thread there is and builds the site.
TEST_F(CommandLine, ABuildWithNoThreadToBeHadRunsOnTheOneThereIs) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime sizes a thread's room by the stack that refuses it";
  SaveFivePagesWithPictures();
  ASSERT_FALSE(HasFatalFailure());
  const QString out = mTemp.filePath(QStringLiteral("limited/site"));
  {
    QProcess process;
    process.setProcessEnvironment(Environment({}));
    process.setChildProcessModifier([] {
      // The C library would give a new thread a stack of this soft limit's size, which cannot be
      // mapped: the program's threads take a size of their own.
      const rlimit stack{rlim_t(1) << 46, RLIM_INFINITY};
      ::setrlimit(RLIMIT_STACK, &stack);
    });
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--build"), projectFile, out});
    const Outcome outcome = Collect(process, process.waitForFinished(180000), QStringLiteral("the build did not end within three minutes"));
    ASSERT_NE(outcome.status, -1) << outcome.errors.toStdString();
    ASSERT_NE(outcome.status, -2) << "ended by a signal: " << outcome.errors.toStdString();
    EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Built into"))) << outcome.errors.toStdString();
    for (const char* page : {"index", "page1", "page4"})
      EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/%1.html").arg(QLatin1String(page)))) << page;
  }
}

// A task limit (RLIMIT_NPROC) of one or two: the system gives the process no thread, or one, which
// Qt's pool takes before anything else of the run. The build runs on the program's own thread and
// builds the site; where Qt would hand a piece of a picture to a pool without a thread, the run
// ends at once with the reason instead of waiting for it. The limit counts a user's tasks, and
// binds no one who may raise it: the run is another user's, of no other task.
TEST_F(CommandLine, ABuildUnderATaskLimitOfOneOrTwoRunsOnTheProgramsOwnThread) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime sizes a thread's room by the stack that refuses it";
  if (::geteuid() != 0) GTEST_SKIP() << "the run must be another user's, which only root can make it";
  const uid_t user = uid_t(61000 + ::getpid() % 4000);
  const QString noThread = Multilingual::GetString(QStringLiteral("BuildErrorNoThread"));
  // The user's files and folders where that user reaches them, whatever TMPDIR is.
  const claOtherUserFolder own(user);
  ASSERT_TRUE(own.IsValid()) << "no temporary folder that another user may pass through";
  projectFile = own.FilePath(QStringLiteral("project/Site.svp"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(projectFile).absolutePath()));
  const struct {
    const char* name;
    std::function<void()> save;
    bool pictures;
  } projects[] = {{"three pages", [this] { SaveProject(); }, false},
                  {"five pages with pictures and galleries", [this] { SaveFivePagesWithPictures(); }, true},
                  {"galleries of large photos and every item kind", [this] { SaveEveryKindWithGalleries(); }, true}};
  for (const auto& project : projects)
    for (const int limit : {1, 2}) {
      SCOPED_TRACE(QStringLiteral("%1, a task limit of %2").arg(QLatin1String(project.name)).arg(limit).toStdString());
      project.save();
      ASSERT_FALSE(HasFatalFailure());
      const QString out = own.FilePath(QStringLiteral("limit%1-%2/site").arg(limit).arg(QString::fromLatin1(project.name).size()));
      ASSERT_TRUE(QDir().mkpath(QFileInfo(out).absolutePath()));
      own.GiveToUser();
      QProcess process;
      process.setProcessEnvironment(Environment(own.Environment()));
      process.setChildProcessModifier([user, limit] {
        const rlimit tasks{rlim_t(limit), rlim_t(limit)};
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setrlimit(RLIMIT_NPROC, &tasks) != 0 || ::setuid(user) != 0)
          ::_exit(99);
      });
      process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--build"), projectFile, out});
      const Outcome outcome =
          Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the build did not end: it hung"));
      ASSERT_NE(outcome.status, 99) << "the run could not be made another user's";
      ASSERT_NE(outcome.status, -1) << outcome.errors.toStdString();
      ASSERT_NE(outcome.status, -2) << "ended by a signal: " << outcome.errors.toStdString();
      EXPECT_EQ(Stagings(out), QStringList()) << outcome.errors.toStdString();
      // Without pictures nothing asks for Qt's pool, and with one thread to spare the pool has it.
      if (!project.pictures || limit == 2) {
        EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
        EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/index.html"))) << outcome.errors.toStdString();
      } else if (outcome.status != 0) {
        EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.errors.contains(noThread)) << outcome.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << outcome.errors.toStdString();
      }
    }
}

namespace {
// The files below `folder` (none when there is no such folder).
int FilesBelow(const QString& folder) {
  int count = 0;
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++count;
  return count;
}
}  // namespace

// A task limit that tightens while the build runs: other processes of the same user take what
// the limit left, and from then on the system refuses every thread the build starts. The build
// ends with the site or with its reason in words, never in a wait for a thread that never began,
// and leaves no build folder. The limit binds no one who may raise it: the run is another user's.
TEST_F(CommandLine, ABuildWhoseTaskLimitTightensMeanwhileEndsWithTheSiteOrItsReason) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime sizes a thread's room by the stack that refuses it";
  if (::geteuid() != 0) GTEST_SKIP() << "the run must be another user's, which only root can make it";
  const uid_t user = uid_t(57000 + ::getpid() % 4000);
  const claOtherUserFolder own(user);
  ASSERT_TRUE(own.IsValid()) << "no temporary folder that another user may pass through";
  projectFile = own.FilePath(QStringLiteral("project/Site.svp"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(projectFile).absolutePath()));
  SaveEveryKindWithGalleries(40);
  ASSERT_FALSE(HasFatalFailure());
  constexpr int kLimit = 12;
  const struct {
    const char* name;
    int files;  // in the build folder when the other processes take the rest
  } moments[] = {{"as the build folder is made", 0}, {"while the pages are written", 60}};
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.name);
    const QString out = own.FilePath(QStringLiteral("tightened%1/site").arg(moment.files));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(out).absolutePath()));
    own.GiveToUser();
    QProcess process;
    process.setProcessEnvironment(Environment(own.Environment()));
    process.setChildProcessModifier([user] {
      const rlimit tasks{rlim_t(kLimit), rlim_t(kLimit)};
      if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setrlimit(RLIMIT_NPROC, &tasks) != 0 || ::setuid(user) != 0)
        ::_exit(99);
    });
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--build"), projectFile, out});
    ASSERT_TRUE(process.waitForStarted(10000));
    WaitFor([&] {
      const QStringList made = Stagings(out);
      return process.state() == QProcess::NotRunning ||
             (!made.isEmpty() && FilesBelow(QFileInfo(out).absolutePath() + u'/' + made.front()) >= moment.files);
    }, claScaled(kPublishRun));
    // Processes of the same user, not held to the limit themselves, as many as it allows in all.
    std::vector<std::unique_ptr<QProcess>> others;
    for (int i = 0; i < kLimit && process.state() != QProcess::NotRunning; ++i) {
      auto other = std::make_unique<QProcess>();
      other->setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(99);
      });
      other->start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
      if (other->waitForStarted(10000)) others.push_back(std::move(other));
    }
    const Outcome outcome =
        Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the build did not end: it hung"));
    for (const auto& other : others) {
      other->kill();
      other->waitForFinished(10000);
    }
    ASSERT_NE(outcome.status, 99) << "the run could not be made another user's";
    ExpectTheSiteOrItsReason(outcome, out);
  }
}

// A build short of address space (a cap set on a service or a container) meets refused threads and
// allocations that fail inside the libraries it uses. Whatever the cap, once the program runs at
// all, it ends with the site built or with status 1 and its reason: never by a signal, never in a
// wait for ever.
TEST_F(CommandLine, ABuildShortOfAddressSpaceEndsWithTheSiteOrItsReason) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime reserves more address space than any of these caps";
  SaveFivePagesWithPictures();
  ASSERT_FALSE(HasFatalFailure());
  BuildWithoutACap();
  ASSERT_FALSE(HasFatalFailure());

  for (int megabytes = LowestCapTheProgramStartsUnder(275); megabytes <= 600; megabytes += 25) {
    SCOPED_TRACE(megabytes);
    const QString name = QStringLiteral("as%1").arg(megabytes);
    const QString out = mTemp.filePath(name + QStringLiteral("/site"));
    ExpectTheSiteOrItsReason(BuildUnderACap(megabytes, out, FontsOfRun(name)), out);
  }
}

// Photos of a camera's size (4000 x 3000) on a few pages, built under every cap from the lowest
// under which the program starts to 600 MB in steps of 25 MB: whatever runs short first (a photo's
// pixels, the pages' index made once for the whole build, a font), the run ends with the site or
// with its reason in words, never by an abort, and leaves nothing in TMPDIR or beside the target.
TEST_F(CommandLine, LargePhotosShortOfAddressSpaceEndInWordsAndLeaveNothing) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime reserves more address space than any of these caps";
  SaveLargePhotos(3);
  ASSERT_FALSE(HasFatalFailure());
  BuildWithoutACap();
  ASSERT_FALSE(HasFatalFailure());
  for (int megabytes = LowestCapTheProgramStartsUnder(250); megabytes <= 600; megabytes += 25) {
    SCOPED_TRACE(megabytes);
    const QString name = QStringLiteral("photos%1").arg(megabytes);
    const QString out = mTemp.filePath(name + QStringLiteral("/site"));
    ExpectTheSiteOrItsReason(BuildUnderACap(megabytes, out, FontsOfRun(name)), out);
  }
}

// Around the lowest cap under which a build of photos succeeds, its helper threads start, are
// refused, or find no memory for their start (glibc's record of a thread's objects, the C++
// library's of the thread): in steps of 5 MB there, twice over, every run ends with the site or
// with its reason in words, never by a signal, and leaves nothing in TMPDIR or beside the target.
TEST_F(CommandLine, PhotosUnderTheCapsWhereHelperThreadsStartEndInWordsEveryTime) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime reserves more address space than any of these caps";
  SaveLargePhotos(6);
  ASSERT_FALSE(HasFatalFailure());
  BuildWithoutACap();
  ASSERT_FALSE(HasFatalFailure());
  const int lowest = LowestCapTheProgramStartsUnder(250);
  int built = -1;
  for (int megabytes = lowest; megabytes <= 800 && built < 0; megabytes += 25) {
    SCOPED_TRACE(megabytes);
    const QString name = QStringLiteral("find%1").arg(megabytes);
    const QString out = mTemp.filePath(name + QStringLiteral("/site"));
    const Outcome outcome = BuildUnderACap(megabytes, out, FontsOfRun(name));
    ExpectTheSiteOrItsReason(outcome, out);
    if (outcome.status == 0) built = megabytes;
  }
  ASSERT_GT(built, 0) << "no cap up to 800 MB let the photos be built";
  for (int round = 0; round < 2; ++round)
    for (int megabytes = std::max(lowest, built - 50); megabytes <= built + 25; megabytes += 5) {
      SCOPED_TRACE(QStringLiteral("%1 MB, round %2").arg(megabytes).arg(round).toStdString());
      const QString name = QStringLiteral("near%1-%2").arg(megabytes).arg(round);
      const QString out = mTemp.filePath(name + QStringLiteral("/site"));
      ExpectTheSiteOrItsReason(BuildUnderACap(megabytes, out, FontsOfRun(name)), out);
    }
}

// Forty pages of every kind on two processors, under caps in steps of 2 MB up to the lowest one
// that builds them: somewhere in that band the project is read and Qt reads the font
// configuration with little room left, where a thread's arena gives each small allocation a
// page of its own and Qt's reading crashed at the first refused one. Every run ends with the
// site or with its reason in words, never by a signal.
TEST_F(CommandLine, ABuildOnTwoProcessorsJustShortOfAddressSpaceEndsInWords) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime reserves more address space than any of these caps";
  SaveEveryKindWithGalleries(40);
  ASSERT_FALSE(HasFatalFailure());
  BuildWithoutACap();
  ASSERT_FALSE(HasFatalFailure());
  cpu_set_t two;
  CPU_ZERO(&two);
  cpu_set_t allowed;
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two);
  const auto onTwo = [&](int megabytes, const QString& out) {
    QProcess process;
    QDir().mkpath(RunsTemp(out));
    // The machine's own font configuration, read whole, as a user's first run reads it.
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("HOME"), QFileInfo(out).absolutePath() + QStringLiteral("/home"));
    extra.insert(QStringLiteral("TMPDIR"), RunsTemp(out));
    process.setProcessEnvironment(Environment(extra));
    process.setChildProcessModifier([bytes = rlim_t(megabytes) << 20, two] {
      ::sched_setaffinity(0, sizeof two, &two);
      const rlimit cap{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &cap);
    });
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--build"), projectFile, out});
    return Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the build did not end: it hung"));
  };
  int built = -1;
  for (int megabytes = LowestCapTheProgramStartsUnder(275); megabytes <= 800 && built < 0; megabytes += 25) {
    SCOPED_TRACE(megabytes);
    const QString out = mTemp.filePath(QStringLiteral("find%1/site").arg(megabytes));
    const Outcome outcome = onTwo(megabytes, out);
    ExpectTheSiteOrItsReason(outcome, out);
    if (outcome.status == 0) built = megabytes;
  }
  ASSERT_GT(built, 0) << "no cap up to 800 MB let the pages be built";
  for (int round = 0; round < 3; ++round)
    for (int megabytes = built - 50; megabytes <= built; megabytes += 2) {
      SCOPED_TRACE(QStringLiteral("%1 MB, round %2").arg(megabytes).arg(round).toStdString());
      const QString out = mTemp.filePath(QStringLiteral("two%1-%2/site").arg(megabytes).arg(round));
      ExpectTheSiteOrItsReason(onTwo(megabytes, out), out);
    }
}

// Galleries of large photos and every item kind, built again and again under caps that end the
// build in its pictures, its fonts and its files: each run ends in its time with the site, or with
// status 1 and the reason in words (out of memory told as such, never as a program error with a
// stack), never by a signal, and leaves no build folder beside the target. The sweep over every
// cap is bench/address_space_sweep.sh.
TEST_F(CommandLine, EveryKindAndGalleriesShortOfAddressSpaceEndWithTheSiteOrAReasonInWords) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime reserves more address space than any of these caps";
  SaveEveryKindWithGalleries();
  ASSERT_FALSE(HasFatalFailure());
  BuildWithoutACap();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<int> caps{300, 350, 400, 450, 500, 525, 550, 600};
  int runs = 5;
  // The bench's sweep: every cap from 275 to 600 MB in steps of 25, the runs each that it names.
  const bool sweep = qEnvironmentVariableIsSet("SOLVANTO_ADDRESS_SPACE_SWEEP");
  if (sweep) {
    caps.clear();
    for (int megabytes = LowestCapTheProgramStartsUnder(275); megabytes <= 600; megabytes += 25) caps.push_back(megabytes);
    runs = std::max(1, qEnvironmentVariableIntValue("SOLVANTO_ADDRESS_SPACE_SWEEP"));
  }
  for (const int megabytes : caps) {
    int built = 0;
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(QStringLiteral("%1 MB, run %2").arg(megabytes).arg(run).toStdString());
      const QString name = QStringLiteral("as%1-%2").arg(megabytes).arg(run);
      const QString out = mTemp.filePath(name + QStringLiteral("/site"));
      const Outcome outcome = BuildUnderACap(megabytes, out, FontsOfRun(name));
      ExpectTheSiteOrItsReason(outcome, out);
      if (outcome.status == 0) ++built;
    }
    if (sweep) std::printf("SWEEP %d MB: %d of %d built, the others ended with their reason\n", megabytes, built, runs);
  }
}


// A scheduler's time limit (SIGTERM), a closed terminal (SIGHUP) and Ctrl-C (SIGINT) during a
// build, as its folder is made and while its pages are written: the run ends with 128 and the
// signal's number and says so, and leaves no build folder beside the target, nor the target.
TEST_F(CommandLine, ASignalDuringABuildLeavesNoBuildFolder) {
  SaveEveryKindWithGalleries(40);
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* name;
    int files;  // in the build folder when the signal goes
  } moments[] = {{"as the build folder is made", 0}, {"while the pages are written", 60}};
  int stopped = 0;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    for (const auto& moment : moments) {
      SCOPED_TRACE(QStringLiteral("signal %1 %2").arg(signal).arg(QLatin1String(moment.name)).toStdString());
      const QString out = mTemp.filePath(QStringLiteral("signal%1-%2/site").arg(signal).arg(moment.files));
      // The run's own temporary folder goes with it too.
      const QString tmp = mTemp.filePath(QStringLiteral("signal%1-%2/tmp").arg(signal).arg(moment.files));
      ASSERT_TRUE(QDir().mkpath(tmp));
      QProcessEnvironment extra;
      extra.insert(QStringLiteral("TMPDIR"), tmp);
      const Outcome outcome = RunAndSignal(
          {QStringLiteral("--build"), projectFile, out}, extra,
          [&] {
            const QStringList made = Stagings(out);
            return !made.isEmpty() && FilesBelow(QFileInfo(out).absolutePath() + u'/' + made.front()) >= moment.files;
          },
          signal);
      ASSERT_NE(outcome.status, -1) << outcome.errors.toStdString();
      EXPECT_EQ(Stagings(out), QStringList()) << outcome.errors.toStdString();
      EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
          << outcome.errors.toStdString();
      if (outcome.errors.startsWith(QStringLiteral("(the run ended before the signal"))) continue;
      ++stopped;
      EXPECT_EQ(outcome.status, 128 + signal) << outcome.errors.toStdString();
      EXPECT_TRUE(outcome.errors.contains(QStringLiteral("stopped by SIG"))) << outcome.errors.toStdString();
      EXPECT_FALSE(QFileInfo::exists(out)) << outcome.errors.toStdString();
    }
  EXPECT_GE(stopped, 4) << "the builds ended before most of the signals";
}

// What a build ended by SIGKILL or a power failure left beside its target goes with the next build
// of that target; a build folder of a process that still runs, and one of a name the program
// cannot tell the owner of (a number without the machine and start it ran on included), stay.
TEST_F(CommandLine, ABuildRemovesTheBuildFoldersThatEndedBuildsOfItsTargetLeft) {
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());
  const QString out = mTemp.filePath(QStringLiteral("stale/site"));
  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(ended.waitForStarted(10000));
  const qint64 gone = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(10000));
  const QString parent = QFileInfo(out).absolutePath();
  const QString goneMark = GoneProcessMark();
  ASSERT_FALSE(goneMark.isEmpty());
  const QStringList left = {QStringLiteral(".site.solvanto-export-%1-123456~%2").arg(gone).arg(goneMark),
                            QStringLiteral(".site.solvanto-export-old-%1-654321~%2").arg(gone).arg(goneMark)};
  const QStringList kept = {QStringLiteral(".site.solvanto-export-%1-111111~%2").arg(qint64(::getpid())).arg(claRunOwner::Mark()),
                            QStringLiteral(".site.solvanto-export-%1-121212").arg(gone),
                            QStringLiteral(".site.solvanto-export-222222"), QStringLiteral(".other.solvanto-export-%1-333333~%2").arg(gone).arg(goneMark)};
  for (const QString& name : left + kept) {
    ASSERT_TRUE(QDir().mkpath(parent + u'/' + name + QStringLiteral("/media")));
    QFile file(parent + u'/' + name + QStringLiteral("/media/page.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
  }
  // SIGKILL: nothing of the process could remove its folder.
  const Outcome killed = RunAndSignal({QStringLiteral("--build"), projectFile, out}, {},
                                      [&] {
                                        for (const QString& name : Stagings(out))
                                          if (!left.contains(name) && !kept.contains(name)) return true;
                                        return false;
                                      },
                                      SIGKILL);
  EXPECT_FALSE(killed.errors.startsWith(QStringLiteral("(the run ended before the signal"))) << killed.errors.toStdString();
  ASSERT_NE(killed.status, -1) << killed.errors.toStdString();
  const Outcome built = Run({QStringLiteral("--build"), projectFile, out});
  ASSERT_EQ(built.status, 0) << built.errors.toStdString();
  for (const QString& name : left) EXPECT_FALSE(QFileInfo::exists(parent + u'/' + name)) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(QFileInfo::exists(parent + u'/' + name + QStringLiteral("/media/page.html"))) << name.toStdString();
  QStringList expected = kept.mid(0, 3);
  expected.sort();
  EXPECT_EQ(Stagings(out), expected) << "the killed build's folder goes too";
}

// A move killed part way whose journal is then found empty: its trash folder, which holds the old
// site's files it put aside, stays, and the next build and the window's Export say where those
// files are, on the run's last line and in the window's message.
TEST_F(CommandLine, AMoveWhoseJournalCannotBeReadKeepsTheOldFilesAndTheEndSaysWhere) {
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());
  for (const bool byWindow : {false, true}) {
    SCOPED_TRACE(byWindow ? "the window's Export" : "--build");
    const QString out = mTemp.filePath(QStringLiteral("unread%1/site").arg(byWindow ? "w" : ""));
    SaveProject();
    ASSERT_FALSE(HasFatalFailure());
    const Outcome old = Run({QStringLiteral("--build"), projectFile, out});
    ASSERT_EQ(old.status, 0) << old.errors.toStdString();
    // The next version of the site, whose move replaces pages: a build of what the folder holds
    // already moves nothing.
    SaveProject([](claProject& project) { project.Page[2]->Dyn().Assign(u"Name", QStringLiteral("prices")); });
    ASSERT_FALSE(HasFatalFailure());
    QProcessEnvironment hook;
    hook.insert(QStringLiteral("SOLVANTO_TEST_KILL_AFTER_MOVES"), QStringLiteral("2"));
    ASSERT_EQ(Run({QStringLiteral("--build"), projectFile, out}, hook).status, -2) << "the move was not killed";
    const QString parent = QFileInfo(out).absolutePath();
    const QStringList trashes = QDir(parent).entryList({QStringLiteral(".site.solvanto-export-old-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(trashes.size(), 1);
    const QString trash = parent + u'/' + trashes.front();
    QFile journal(trash + QStringLiteral("/journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.close();
    const QStringList aside = QDir(trash + QStringLiteral("/moved")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_FALSE(aside.isEmpty());
    QString told;
    if (byWindow) {
      const WindowExport exported = ExportInAWindow(out);
      ASSERT_TRUE(exported.ended) << "the window's export did not end";
      told = exported.told;
    } else {
      const Outcome next = Run({QStringLiteral("--build"), projectFile, out});
      const QStringList lines = ToldLines(next.errors);
      ASSERT_FALSE(lines.isEmpty());
      told = next.status == 0 ? next.errors : lines.back();
    }
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(trash))) << told.toStdString();
    for (const QString& name : aside)
      EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/moved/") + name)) << name.toStdString() << " of the old site is gone";
  }
}

namespace {
// A built folder as two builds of one site are compared: Undated, with the listing's lines sorted
// (each build lists its files in the order its folder gives them).
QMap<QString, QByteArray> AsBuilt(const QString& root) {
  QMap<QString, QByteArray> tree = Undated(root);
  const auto listing = tree.find(QStringLiteral("solvanto_export.txt"));
  if (listing != tree.end()) {
    QList<QByteArray> lines = listing->split('\n');
    std::sort(lines.begin() + std::min<qsizetype>(2, lines.size()), lines.end());
    *listing = lines.join('\n');
  }
  return tree;
}

// What keeps the site in `site` (a server's folder) from being what `--build` made in `built`,
// in words; empty when it is the same site. The manifest names the time of its writing and the
// files' dates, which differ by design; the build's own listing and updating twin never go up.
QString DiffersFromBuild(const QString& site, const QString& built) {
  QMap<QString, QByteArray> published = Undated(site);
  QMap<QString, QByteArray> expected = Undated(built);
  expected.remove(QString(claServerFileNames::kUpdatingManifest));
  expected.remove(QStringLiteral("solvanto_export.txt"));
  QStringList said;
  if (published.contains(QString(claServerFileNames::kManifestAside))) said << QStringLiteral("the copy written aside is left");
  if (published.value(QString(kManifest)).left(200).contains("*updating*")) said << QStringLiteral("the manifest says updating");
  published.remove(QString(kManifest));
  expected.remove(QString(kManifest));
  if (published.keys() != expected.keys())
    said << QStringLiteral("the server holds %1, the build %2").arg(published.keys().join(u' '), expected.keys().join(u' '));
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    if (published.contains(it.key()) && published.value(it.key()) != it.value()) said << it.key() + QStringLiteral(" differs from --build");
  return said.join(u'\n');
}
}  // namespace

// A --build into the folder that holds its last build moves in only what changed: unchanged, every
// file keeps its inode and its date (the manifest aside, which says when it was written), a changed
// page alone gets a new one, and the folder is what a build into an empty folder makes, the user's
// own file kept beside the site and nothing left beside the folder.
TEST_F(CommandLine, ABuildIntoItsLastBuildKeepsEveryUnchangedFileAsItIs) {
  SaveEveryKindWithGalleries();
  ASSERT_FALSE(HasFatalFailure());
  const QString first = projectFile;
  projectFile = mTemp.filePath(QStringLiteral("project/Edited.svp"));
  SaveEveryKindWithGalleries();
  ASSERT_FALSE(HasFatalFailure());
  {
    // The same site with one page's title changed.
    std::unique_ptr<claProject> project = claProjectFile::Open(projectFile, false);
    ASSERT_TRUE(project);
    project->Page[2]->Dyn().Assign(u"Title", QStringLiteral("An edited title"));
    ASSERT_EQ(claProjectFile::Save(*project, projectFile, false), claProjectFile::SaveResult::Saved);
  }
  const QString edited = projectFile;
  const struct {
    const char* name;
    QString project;
  } rows[] = {{"nothing changed", first}, {"one page's title changed", edited}};
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString out = mTemp.filePath(QStringLiteral("again%1/site").arg(++number));
    const QString clean = mTemp.filePath(QStringLiteral("clean%1/site").arg(number));
    const Outcome built = Run({QStringLiteral("--build"), first, out});
    ASSERT_EQ(built.status, 0) << built.errors.toStdString();
    {
      QFile notes(out + QStringLiteral("/notes.txt"));
      ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
      notes.write("the user's");
    }
    const auto before = FolderDates(out);
    // Dates a clock tick later would tell a rewritten file from one left alone.
    const timespec later{0, 20000000};
    ::nanosleep(&later, nullptr);
    const Outcome again = Run({QStringLiteral("--build"), row.project, out});
    ASSERT_EQ(again.status, 0) << again.errors.toStdString();
    const Outcome reference = Run({QStringLiteral("--build"), row.project, clean});
    ASSERT_EQ(reference.status, 0) << reference.errors.toStdString();
    QMap<QString, QByteArray> expected = AsBuilt(clean);
    expected.insert(QStringLiteral("notes.txt"), "the user's");
    const QMap<QString, QByteArray> found = AsBuilt(out);
    EXPECT_EQ(found.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(found.value(it.key()) == it.value()) << it.key().toStdString() << " differs from a build into an empty folder";
    EXPECT_EQ(Stagings(out), QStringList());
    const QMap<QString, QByteArray> old = AsBuilt(mTemp.filePath(QStringLiteral("clean1/site")));
    const auto after = FolderDates(out);
    int kept = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      if (it.key() == QLatin1String(kManifest) || it.key() == QLatin1String("solvanto_export.txt")) continue;
      // What the edit changed gets new bytes; everything else keeps its file.
      if (old.value(it.key()) != expected.value(it.key())) continue;
      EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " was moved, replaced or dated anew";
      ++kept;
    }
    EXPECT_GT(kept, 10);
  }
}

// SIGKILL (or a power cut, the OOM killer) while a built site is moved over the old one left a
// folder with files missing or of both sites, and once its listing was gone every later build
// refused it as somebody else's. The next build now puts things right: it ends 0, the folder is
// as a clean build makes it, the user's own file in it kept, and nothing is left beside it.
TEST_F(CommandLine, AKillWhileTheSiteIsMovedIntoPlaceIsPutRightByTheNextBuild) {
  const QString first = projectFile;
  // Pages enough, renamed in the next version, that the moves of the files that change reach every
  // kill below (a move leaves the files whose bytes the folder holds already where they are).
  const auto morePages = [](claProject& project, const QString& name) {
    for (qint64 id = 4; id < 16; ++id)
      project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, 1, name + QString::number(id)));
  };
  SaveProject([&](claProject& project) { morePages(project, QStringLiteral("more")); });
  ASSERT_FALSE(HasFatalFailure());
  // The next version of the site: a page renamed (its file goes, another comes, the menus change).
  projectFile = mTemp.filePath(QStringLiteral("project/Next.svp"));
  SaveProject([&](claProject& project) {
    morePages(project, QStringLiteral("other"));
    project.Page[2]->Dyn().Assign(u"Name", QStringLiteral("prices"));
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString next = projectFile;
  const QString clean = mTemp.filePath(QStringLiteral("clean/site"));
  const Outcome reference = Run({QStringLiteral("--build"), next, clean});
  ASSERT_EQ(reference.status, 0) << reference.errors.toStdString();
  QMap<QString, QByteArray> expected = AsBuilt(clean);
  expected.insert(QStringLiteral("notes.txt"), "the user's");

  int killed = 0;
  // Renames into the site: the first of the old files aside, one at about the middle, the last of
  // the new files placed; and one beyond them all, which the build finishes. The window's Export
  // goes through the same target, and puts a killed build right as well.
  const struct {
    int moves;
    bool byWindow;  // the next export is the window's, not --build
  } kills[] = {{1, false}, {2, false}, {9, false}, {17, false}, {1000, false}, {2, true}, {17, true}};
  for (const auto& kill : kills) {
    SCOPED_TRACE("SIGKILL after rename " + std::to_string(kill.moves) + (kill.byWindow ? ", then the window's Export" : ""));
    const QString out = mTemp.filePath(QStringLiteral("killed%1%2/site").arg(kill.moves).arg(kill.byWindow ? "w" : ""));
    const Outcome old = Run({QStringLiteral("--build"), first, out});
    ASSERT_EQ(old.status, 0) << old.errors.toStdString();
    {
      QFile notes(out + QStringLiteral("/notes.txt"));
      ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
      notes.write("the user's");
    }
    QProcessEnvironment hook;
    hook.insert(QStringLiteral("SOLVANTO_TEST_KILL_AFTER_MOVES"), QString::number(kill.moves));
    const Outcome cut = Run({QStringLiteral("--build"), next, out}, hook);
    ASSERT_NE(cut.status, -1) << cut.errors.toStdString();
    if (cut.status == -2) ++killed;
    else EXPECT_EQ(cut.status, 0) << cut.errors.toStdString();
    if (kill.byWindow) {
      const WindowExport exported = ExportInAWindow(out);
      ASSERT_TRUE(exported.ended) << "the window's export did not end";
      EXPECT_TRUE(exported.installed) << exported.told.toStdString();
    } else {
      const Outcome after = Run({QStringLiteral("--build"), next, out});
      EXPECT_EQ(after.status, 0) << after.errors.toStdString();
    }
    EXPECT_EQ(AsBuilt(out), expected);
    EXPECT_EQ(Stagings(out), QStringList());
  }
  EXPECT_GE(killed, 6) << "the builds moved too few files for the kills";
}

// A run killed before its own removal (its detached remover of a publish build killed too)
// left its temporary folder, and the build folder beside a target, for good: only the window's
// start removed the first. Every --build and every --publish now removes what this user's ended
// runs left, the build folders beside the targets they recorded included; a running process's
// folders stay.
TEST_F(CommandLine, BuildAndPublishRemoveWhatEndedRunsLeft) {
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());
  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(ended.waitForStarted(10000));
  const qint64 gone = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(10000));
  const qint64 running = qint64(::getpid());
  const struct {
    const char* name;
    QStringList arguments;
  } runs[] = {{"--build", {QStringLiteral("--build"), projectFile, mTemp.filePath(QStringLiteral("built/site"))}},
              {"--publish", {QStringLiteral("--publish"), projectFile}}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const QString temp = mTemp.filePath(QStringLiteral("tmp-") + QString::fromLatin1(run.name).mid(2));
    // Another target of the ended run, with its build folder beside it.
    const QString elsewhere = mTemp.filePath(QStringLiteral("elsewhere-%1/site").arg(QString::fromLatin1(run.name).mid(2)));
    const QString goneMark = GoneProcessMark(), runningMark = claRunOwner::Mark();
    ASSERT_FALSE(goneMark.isEmpty());
    const QString staging = QFileInfo(elsewhere).absolutePath() + QStringLiteral("/.site.solvanto-export-%1-424242~%2").arg(gone).arg(goneMark);
    const QString live = QFileInfo(elsewhere).absolutePath() + QStringLiteral("/.site.solvanto-export-%1-434343~%2").arg(running).arg(runningMark);
    const QString endedRun = temp + QStringLiteral("/Solvanto-%1-%2-abcDEF").arg(gone).arg(goneMark);
    const QString liveRun = temp + QStringLiteral("/Solvanto-%1-%2-ghiJKL").arg(running).arg(runningMark);
    for (const QString& folder : QStringList{staging + QStringLiteral("/media"), live, endedRun + QStringLiteral("/publish_temp_12345/media"),
                                             liveRun + QStringLiteral("/publish_temp_54321")})
      ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& folder : {endedRun, liveRun}) {
      QFile record(folder + QStringLiteral("/export-targets"));
      ASSERT_TRUE(record.open(QIODevice::WriteOnly));
      record.write(elsewhere.toUtf8() + '\n');
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("TMPDIR"), temp);
    const Outcome outcome = Run(run.arguments, env);
    ASSERT_NE(outcome.status, -1) << outcome.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(endedRun)) << outcome.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(staging)) << outcome.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(liveRun + QStringLiteral("/publish_temp_54321")));
    EXPECT_TRUE(QFileInfo::exists(live));
  }
}

// Under a small stack limit (ulimit -s 64) a page's thread overran its stack, which the C library
// sizes by that limit, and the build died by SIGSEGV with its build folder left. The program's
// threads have a stack of their own: the build ends with the site, or in words.
TEST_F(CommandLine, ABuildUnderASmallStackLimitEndsWithTheSiteOrItsReason) {
  // The limit holds for the program's first thread still, whose frames the sanitizer enlarges.
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's frames outgrow a first thread of 64 KB";
  SaveEveryKindWithGalleries();
  ASSERT_FALSE(HasFatalFailure());
  for (const rlim_t kilobytes : {rlim_t(64), rlim_t(256)}) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB of stack");
    const QString out = mTemp.filePath(QStringLiteral("stack%1/site").arg(kilobytes));
    QProcess process;
    process.setProcessEnvironment(Environment({}));
    process.setChildProcessModifier([bytes = kilobytes << 10] {
      const rlimit stack{bytes, bytes};
      ::setrlimit(RLIMIT_STACK, &stack);
    });
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--build"), projectFile, out});
    ExpectTheSiteOrItsReason(Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the build did not end: it hung")),
                             out);
  }
}

// The program's first thread did the run's own work on the stack the limit gave it (Qt's start, a
// regular expression's 32 KB of stack as the site moved into place) and died by SIGSEGV under a
// limit a few kilobytes above what the program needs to start: under 64 KB where the environment
// and the stack's random placement took that much. With the placement fixed, the run gets the
// least limit the program starts under, and a little for its longer arguments: it builds the site.
TEST_F(CommandLine, ABuildUnderTheLeastStackTheProgramStartsWithBuildsTheSite) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's frames outgrow a first thread of a few dozen KB";
  SaveEveryKindWithGalleries();
  ASSERT_FALSE(HasFatalFailure());
  constexpr int kNoFixedPlacement = 97;
  const auto run = [this](rlim_t kilobytes, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(Environment({}));
    process.setChildProcessModifier([bytes = kilobytes << 10] {
      // The first thread's frames start where they fall, not up to 8 KB lower at random.
      if (::personality(ADDR_NO_RANDOMIZE) == -1) ::_exit(kNoFixedPlacement);
      const rlimit stack{bytes, bytes};
      ::setrlimit(RLIMIT_STACK, &stack);
    });
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), arguments);
    return Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the run did not end: it hung"));
  };
  rlim_t least = 0;
  for (rlim_t kilobytes = 16; kilobytes <= 256 && least == 0; kilobytes += 2) {
    const Outcome help = run(kilobytes, {QStringLiteral("--help")});
    if (help.status == kNoFixedPlacement) GTEST_SKIP() << "the system does not fix where a stack starts";
    if (help.status == 0) least = kilobytes;
  }
  ASSERT_NE(least, rlim_t(0)) << "the program did not start under 256 KB of stack";
  SCOPED_TRACE(std::to_string(least) + " KB of stack to start with");
  const QString out = mTemp.filePath(QStringLiteral("least/site"));
  const Outcome built = run(least + 4, {QStringLiteral("--build"), projectFile, out});
  ExpectTheSiteOrItsReason(built, out);
  EXPECT_EQ(built.status, 0) << built.errors.toStdString();
}

// A picture whose decoder warned of damage is built as it decoded and named, with its item and
// page, as a warning in the script's build and in the window's export; the site is built.
TEST_F(CommandLine, ADamagedPictureIsNamedAsAWarningAndTheSiteIsBuilt) {
  QStringList says;
  {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
    claSiteFixtures::AddArea(project, *page, 980, 1200);
    claMedia& media = project.Media();
    const qint64 damaged = media.InsertMedia(claDamagedJpeg(), QStringLiteral("photo.jpg"), QImage(), QString());
    claPageItem* picture = AddItem(project, *page, "Picture", 10);
    picture->Dyn().Assign(u"FileId", damaged);
    auto* gallery = dynamic_cast<claItemGallery*>(AddItem(project, *page, "Gallery", 300));
    ASSERT_TRUE(gallery);
    gallery->InsertAt(1, media.InsertMedia(claTestPng(40, 30), QStringLiteral("fine.png"), QImage(), QString()));
    gallery->InsertAt(2, damaged);
    for (const claPageItem* item : {picture, static_cast<claPageItem*>(gallery)})
      says << Multilingual::GetString(QStringLiteral("PictureExportDamaged"), media.GetName(damaged),
                                      QString::number(item->Dyn().GetInt(u"Id")), QStringLiteral("index"), QString());
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  const QString out = mTemp.filePath(QStringLiteral("script/site"));
  const Outcome built = Run({QStringLiteral("--build"), projectFile, out});
  EXPECT_EQ(built.status, 0) << built.errors.toStdString();
  EXPECT_TRUE(built.errors.contains(QStringLiteral("Built into"))) << built.errors.toStdString();
  for (const QString& said : says)
    EXPECT_TRUE(built.errors.contains(QStringLiteral("Warning: ") + said)) << said.toStdString() << " in "
                                                                           << built.errors.toStdString();

  const WindowExport exported = ExportInAWindow(mTemp.filePath(QStringLiteral("window/site")));
  ASSERT_TRUE(exported.opened);
  ASSERT_TRUE(exported.ended) << "the window's export did not end";
  EXPECT_TRUE(exported.installed);
  const QString& told = exported.told;
  for (const QString& said : says) EXPECT_TRUE(told.contains(said)) << said.toStdString() << " in " << told.toStdString();
}

TEST_F(CommandLine, HelpNamesTheOptionsAndThePasswordVariable) {
  const Outcome help = Run({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  for (const QString& part : {QStringLiteral("--build PROJECT FOLDER"), QStringLiteral("--publish PROJECT"),
                              QString::fromLatin1(claCommandLine::kPasswordVariable),
                              QString::fromLatin1(claCommandLine::kPassphraseVariable), QStringLiteral("SFTP"),
                              QStringLiteral("~/.ssh/known_hosts")})
    EXPECT_TRUE(help.errors.contains(part)) << part.toStdString() << " in " << help.errors.toStdString();
}

// Regression: two continuation lines began left of their column, and lines ran past a terminal's
// 80 columns. Every line fits; a description's later lines start where its first one does.
TEST_F(CommandLine, HelpFitsEightyColumnsWithItsDescriptionsInOneColumn) {
  // Every language's help: the German one last, the English one left loaded after the loop.
  for (const char* language : {"02 de", "01 en"})
  for (const QString& program : {QStringLiteral("solvanto"), QStringLiteral("s"),
                                 QStringLiteral("solvanto-with-a-name-far-too-long-for-one-column")}) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") + QLatin1String(language) +
                                   QStringLiteral("/strings.txt"));
    SCOPED_TRACE(program.toStdString() + ", " + language);
    const QStringList lines = claCommandLine::HelpText(program).split(u'\n');
    int column = -1;
    for (const QString& line : lines) {
      EXPECT_LE(line.size(), claCommandLine::kHelpWidth) << line.toStdString();
      if (line.startsWith(QStringLiteral("  ") + program + u' ')) {
        // A usage row: its description starts after the usage and two blanks, or on the next line.
        const qsizetype usageEnd = line.indexOf(QStringLiteral("  "), 2 + program.size() + 1);
        if (usageEnd < 0) continue;
        const qsizetype start = line.indexOf(QRegularExpression(QStringLiteral("\\S")), usageEnd);
        if (column >= 0) EXPECT_EQ(start, column) << line.toStdString();
        column = int(start);
      } else if (line.startsWith(u' ') && column >= 0) {
        EXPECT_EQ(line.indexOf(QRegularExpression(QStringLiteral("\\S"))), column) << line.toStdString();
      }
    }
  }
  const QString help = claCommandLine::HelpText(QStringLiteral("solvanto"));
  EXPECT_TRUE(help.contains(QStringLiteral("server, user and folder it was last")));
  EXPECT_TRUE(help.contains(QStringLiteral("--version")));
}

TEST_F(CommandLine, VersionPrintsTheProgramsVersion) {
  const Outcome version = Run({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.errors.trimmed(), QStringLiteral("Solvanto " SOLVANTO_VERSION_TEXT));
}

TEST_F(CommandLine, PublishSendsTheSiteToTheRememberedTargetAndFailsOnARefusedLogin) {
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/existing"));
  const QString log = mTemp.filePath(QStringLiteral("ftp.log"));
  claPyFtpd server(remote, log);
  claPhpServer web(remote + QStringLiteral("/existing"));
  SaveProject([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/existing/"));
    project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
  });
  ASSERT_FALSE(HasFatalFailure());

  QProcessEnvironment wrong;
  wrong.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), QStringLiteral("not the password"));
  const Outcome refused = Run({QStringLiteral("--publish"), projectFile}, wrong);
  EXPECT_EQ(refused.status, claCommandLine::kFailed) << refused.errors.toStdString();
  EXPECT_TRUE(refused.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorUserPasswordIncorrect"))))
      << refused.errors.toStdString();
  EXPECT_FALSE(ReadAll(log).contains("STOR ")) << "nothing is sent after a refused login";
  EXPECT_FALSE(refused.errors.contains(QStringLiteral("not the password"))) << "the password is never printed";

  QProcessEnvironment right;
  right.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claPyFtpd::Password());
  const Outcome published = Run({QStringLiteral("--publish"), projectFile}, right);
  ASSERT_EQ(published.status, 0) << published.errors.toStdString();
  EXPECT_TRUE(published.errors.contains(QStringLiteral("Published to"))) << published.errors.toStdString();
  EXPECT_FALSE(published.errors.contains(claPyFtpd::Password()));
  // Nothing of the program opened a window.
  EXPECT_FALSE(published.errors.contains(QString::fromLatin1(kWindowRefused))) << published.errors.toStdString();
  const QMap<QString, QByteArray> sent = Tree(remote + QStringLiteral("/existing"));
  for (const QString& page : QStringList{"index.html", "about.html", "contact.html", kManifest})
    EXPECT_TRUE(sent.contains(page)) << page.toStdString();
  EXPECT_FALSE(sent.value(QString(kManifest)).left(200).contains("*updating*"))
      << "the final manifest came last";
}

// A script's publish makes no window at all, not even one that no screen shows: over FTP and over
// SFTP the site goes up and nothing names a window made.
TEST_F(CommandLine, PublishMakesNoWindowOverEitherProtocol) {
  for (const bool sftp : {false, true}) {
    SCOPED_TRACE(sftp ? "sftp" : "ftp");
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QString remote;
    QProcessEnvironment env;
    std::unique_ptr<claPyFtpd> ftp;
    std::unique_ptr<claPhpServer> ftpWeb;
    std::unique_ptr<SftpSite> site;
    if (sftp) {
      site = std::make_unique<SftpSite>(temp);
      remote = site->remote;
      SaveSftpProject(site->server, site->web);
      env = SftpUser(site->server);
    } else {
      remote = temp.filePath(QStringLiteral("remote/site"));
      QDir().mkpath(remote);
      ftp = std::make_unique<claPyFtpd>(temp.filePath(QStringLiteral("remote")), temp.filePath(QStringLiteral("ftp.log")));
      ftpWeb = std::make_unique<claPhpServer>(remote);
      SaveFtpProject(ftp->Port, QStringLiteral("/site/"), ftpWeb->Address());
      env = FtpEnvironment(false);
    }
    ASSERT_FALSE(HasFatalFailure());
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, env);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Published to"))) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(QString::fromLatin1(claCommandLine::kWindowMade))) << outcome.errors.toStdString();
    // The connection's end after a run that succeeded is no news: its result line says it all.
    EXPECT_FALSE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishStatusNotConnected"))))
        << outcome.errors.toStdString();
    EXPECT_TRUE(Tree(remote).contains(QStringLiteral("index.html")));
    // One "Connected" line, for the folder the site goes to; none for the login folder before it.
    const QStringList connected =
        outcome.errors.split(u'\n').filter(QRegularExpression(QStringLiteral("^Connected")));
    EXPECT_EQ(connected.size(), 1) << outcome.errors.toStdString();
  }
}

TEST_F(CommandLine, PublishOverSftpChecksTheHostKeyAndLogsInWithTheUsersKey) {
  SftpSite site(mTemp);
  SaveSftpProject(site.server, site.web);
  ASSERT_FALSE(HasFatalFailure());
  const QString& remote = site.remote;
  claSshd& server = site.server;
  // The user's own ssh folder: the key the server authorizes, and no known host yet.
  const QString user = mTemp.filePath(QStringLiteral("user"));
  WriteAll(user + QStringLiteral("/.ssh/id_ed25519"), ReadAll(server.UserKey));
  QFile::setPermissions(user + QStringLiteral("/.ssh/id_ed25519"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  WriteAll(user + QStringLiteral("/.ssh/id_ed25519.pub"), ReadAll(server.UserKey + QStringLiteral(".pub")));
  QProcessEnvironment env;
  env.insert(QStringLiteral("HOME"), user);
  env.insert(QStringLiteral("SSH_AUTH_SOCK"), mTemp.filePath(QStringLiteral("no-agent")));

  // Nobody is there to accept a first-seen key: the run stops, named, with its fingerprint.
  const Outcome unknown = Run({QStringLiteral("--publish"), projectFile}, env);
  EXPECT_EQ(unknown.status, claCommandLine::kFailed) << unknown.errors.toStdString();
  EXPECT_TRUE(unknown.errors.contains(SshFingerprint(server.HostKey + QStringLiteral(".pub")))) << unknown.errors.toStdString();
  EXPECT_TRUE(unknown.errors.contains(QStringLiteral("not accepted"))) << unknown.errors.toStdString();
  EXPECT_TRUE(Tree(remote).isEmpty());

  const QList<QByteArray> key = ReadAll(server.HostKey + QStringLiteral(".pub")).split(' ');
  WriteAll(user + QStringLiteral("/.ssh/known_hosts"),
           "[127.0.0.1]:" + QByteArray::number(server.Port) + ' ' + key.value(0) + ' ' + key.value(1) + '\n');
  // Somebody without the key and with a wrong password: the login is refused, and said so.
  const QString stranger = mTemp.filePath(QStringLiteral("stranger"));
  WriteAll(stranger + QStringLiteral("/.ssh/known_hosts"), ReadAll(user + QStringLiteral("/.ssh/known_hosts")));
  QProcessEnvironment strangerEnv = env;
  strangerEnv.insert(QStringLiteral("HOME"), stranger);
  strangerEnv.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), QStringLiteral("not the password"));
  const Outcome refused = Run({QStringLiteral("--publish"), projectFile}, strangerEnv);
  EXPECT_EQ(refused.status, claCommandLine::kFailed) << refused.errors.toStdString();
  EXPECT_TRUE(refused.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorUserPasswordIncorrect"))))
      << refused.errors.toStdString();
  EXPECT_FALSE(refused.errors.contains(QStringLiteral("not the password")));
  EXPECT_TRUE(Tree(remote).isEmpty());

  const Outcome published = Run({QStringLiteral("--publish"), projectFile}, env);
  ASSERT_EQ(published.status, 0) << published.errors.toStdString();
  const QMap<QString, QByteArray> sent = Tree(remote);
  for (const QString& page : QStringList{"index.html", "about.html", "contact.html", kManifest})
    EXPECT_TRUE(sent.contains(page)) << page.toStdString();
  EXPECT_FALSE(sent.contains(QString(kServerCheck)));
  EXPECT_FALSE(sent.value(QString(kManifest)).left(200).contains("*updating*"));
  EXPECT_TRUE(WaitFor([&] { return server.ReadLog().contains(QStringLiteral("Accepted publickey for site")); }, 10000))
      << server.Log.toStdString();
}

// A key locked by a passphrase: a script gives it in the environment; without it, or with a wrong
// one, the run fails at once, names the variable and sends nothing (nobody is asked, even where
// a terminal is there to ask on). The passphrase is printed nowhere.
TEST_F(CommandLine, PublishOverSftpTakesALockedKeysPassphraseFromTheEnvironmentOnly) {
  SftpSite site(mTemp);
  SaveSftpProject(site.server, site.web);
  ASSERT_FALSE(HasFatalFailure());
  const QString& remote = site.remote;
  const QString& sshd = site.sshd;
  claSshd& server = site.server;
  // The key the server authorizes, locked by a passphrase, and the server known. The key is of
  // the PEM form, which OpenSSL would ask the terminal to unlock, without its public key beside it.
  const QString user = mTemp.filePath(QStringLiteral("user"));
  const QString key = user + QStringLiteral("/.ssh/id_rsa");
  const QString phrase = QStringLiteral("correct horse ä");
  QDir().mkpath(QFileInfo(key).absolutePath());
  MakeSshKey(key, phrase, QStringLiteral("rsa"), true);
  WriteAll(sshd + QStringLiteral("/authorized_keys"), ReadAll(key + QStringLiteral(".pub")));
  QFile::remove(key + QStringLiteral(".pub"));
  const QList<QByteArray> hostKey = ReadAll(server.HostKey + QStringLiteral(".pub")).split(' ');
  WriteAll(user + QStringLiteral("/.ssh/known_hosts"),
           "[127.0.0.1]:" + QByteArray::number(server.Port) + ' ' + hostKey.value(0) + ' ' + hostKey.value(1) + '\n');
  QProcessEnvironment env;
  env.insert(QStringLiteral("HOME"), user);
  env.insert(QStringLiteral("SSH_AUTH_SOCK"), mTemp.filePath(QStringLiteral("no-agent")));
  const QString variable = QString::fromLatin1(claCommandLine::kPassphraseVariable);

  const struct {
    const char* name;
    const char* passphrase;  // null: the variable is not set
    int status;
    const char* says;
    bool terminal;
  } cases[] = {
      {"no passphrase given", nullptr, claCommandLine::kFailed, "needs its passphrase", false},
      {"no passphrase given, on a terminal", nullptr, claCommandLine::kFailed, "needs its passphrase", true},
      {"a wrong one", "not the passphrase", claCommandLine::kFailed, "does not open", false},
      {"the right one", "", 0, "Published to", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment run = env;
    const QString given = c.passphrase && !*c.passphrase ? phrase : QString::fromUtf8(c.passphrase);
    if (c.passphrase) run.insert(variable, given);
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, run, c.terminal);
    EXPECT_EQ(outcome.status, c.status) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("pass phrase"), Qt::CaseInsensitive)) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QString::fromLatin1(c.says))) << outcome.errors.toStdString();
    if (c.status != 0) {
      EXPECT_TRUE(outcome.errors.contains(variable)) << outcome.errors.toStdString();
      EXPECT_TRUE(outcome.errors.contains(key)) << outcome.errors.toStdString();
      EXPECT_TRUE(Tree(remote).isEmpty());
    }
    if (c.passphrase) {
      EXPECT_FALSE(outcome.errors.contains(given)) << "the passphrase is never printed";
    }
  }
  const QMap<QString, QByteArray> sent = Tree(remote);
  for (const QString& page : QStringList{"index.html", "about.html", "contact.html", kManifest})
    EXPECT_TRUE(sent.contains(page)) << page.toStdString();
  EXPECT_TRUE(WaitFor([&] { return server.ReadLog().contains(QStringLiteral("Accepted publickey for site")); }, 10000))
      << server.Log.toStdString();
}

// A scheduled job must end: a server that never greets, closes before greeting or greets only
// after 20 s ends the run with the reason (the reply time-out is 1.5 s here), and nothing is sent.
TEST_F(CommandLine, PublishEndsWithTheReasonWhenTheServerDoesNotGreet) {
  const struct {
    const char* mode;
    const char* says;
  } cases[] = {
      {"silent", "sent no greeting"},
      {"close", "before it greeted"},
      {"late", "sent no greeting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const QString log = mTemp.filePath(QStringLiteral("greeting-%1.log").arg(QString::fromLatin1(c.mode)));
    const QString portFile = log + QStringLiteral(".port");
    claTestProcess server;
    server.Start(QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}),
                 {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/greeting_server.py"), QString::fromLatin1(c.mode), portFile, log});
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, 15000)) << server.Output().toStdString();
    SaveFtpProject(quint16(ReadAll(portFile).toInt()), QStringLiteral("/site/"), QStringLiteral("http://127.0.0.1:9"));
    ASSERT_FALSE(HasFatalFailure());
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QString::fromLatin1(c.says))) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("127.0.0.1"))) << outcome.errors.toStdString();
    EXPECT_TRUE(ReadAll(log).contains("CONNECTED")) << ReadAll(log).toStdString();
    EXPECT_FALSE(ReadAll(log).contains("CMD ")) << "no command before a greeting; " << ReadAll(log).toStdString();
  }
}

// Without a website address and nobody to ask for one the run fails at once, says where to set
// it, and writes nothing to the server: it does not even connect.
TEST_F(CommandLine, PublishWithoutAWebsiteAddressFailsAtOnceSayingWhereToSetIt) {
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = mTemp.filePath(QStringLiteral("ftp.log"));
  claPyFtpd server(remote, log);
  SaveFtpProject(server.Port, QStringLiteral("/site/"), QString());
  ASSERT_FALSE(HasFatalFailure());
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorNoPageUrlBefore"))))
      << outcome.errors.toStdString();
  EXPECT_TRUE(Tree(remote + QStringLiteral("/site")).isEmpty()) << "nothing written to the server";
  EXPECT_TRUE(ReadAll(log).isEmpty()) << ReadAll(log).toStdString();
  EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Published to"))) << outcome.errors.toStdString();
}

namespace {
// The program's variable that holds a publish's build before its style sheet until a file is there.
constexpr char kHoldBuild[] = "SOLVANTO_TEST_HOLD_BUILD";
}  // namespace

// The run logs in and reads its folder while the site is built; a build that ends part-way
// leaves the server as it was: every connection that logged in says goodbye, and the build's own
// reason is the end told. A build that fails before any page is written sends nothing at all; one
// that fails after its pages may have sent them while it went on (they were names the server did
// not hold), and each such store is followed by the removal of its file. The alias case holds the
// build after its pages until a page went up, so that the removal is always met.
TEST_F(CommandLine, APublishWhoseBuildEndsPartWaySendsNothingAndEachLoginSaysGoodbye) {
  const struct {
    const char* name;
    std::function<void(claProject&)> fault;
    QString says;
    bool pagesBefore;  // pages are written before the fault: they may go up early
    bool hold;         // the build waits after its pages until one is on the server
  } cases[] = {
      {"the second page's name leads out of the site, the server holding the first",
       [](claProject& project) { project.Page[2]->Dyn().Assign(u"Name", QStringLiteral("../outside")); },
       QStringLiteral("\"../outside.html\" is not a plain file name"), false, false},
      {"a page name that leads out of the site",
       [](claProject& project) { project.Page[3]->Dyn().Assign(u"Name", QStringLiteral("../outside")); },
       QStringLiteral("\"../outside.html\" is not a plain file name"), true, false},
      {"an alias whose file is gone, a question nobody can answer",
       [this](claProject& project) {
         project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 4, 1, QStringLiteral("brochure.pdf")));
         project.Page.back()->Dyn().Assign(u"Alias", mTemp.filePath(QStringLiteral("missing.pdf")));
       },
       QStringLiteral("a question that nobody can answer here"), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    const QString remote = temp.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote + QStringLiteral("/site"));
    WriteAll(remote + QStringLiteral("/site/index.html"), QByteArrayLiteral("the page before"));
    const QString log = temp.filePath(QStringLiteral("ftp.log"));
    claPyFtpd server(remote, log, {}, nullptr, {QStringLiteral("--log-sessions")});
    claPhpServer web(remote + QStringLiteral("/site"));
    SaveProject([&](claProject& project) {
      project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
      project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
      project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
      project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
      c.fault(project);
    });
    ASSERT_FALSE(HasFatalFailure());
    const auto commands = [&] { return QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts); };
    QProcessEnvironment env = FtpEnvironment(false);
    const QString hold = temp.filePath(QStringLiteral("go on"));
    if (c.hold) env.insert(QString::fromLatin1(kHoldBuild), hold);
    QProcess process;
    process.setProcessEnvironment(Environment(env));
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--publish"), projectFile});
    ASSERT_TRUE(process.waitForStarted(claScaled(kServerStart)));
    if (c.hold) {
      EXPECT_TRUE(WaitFor([&] { return !commands().filter(QStringLiteral("STOR ")).isEmpty(); }, kPublishRun,
                          "a page sent while the build is held"));
      WriteAll(hold, "");
    }
    const Outcome outcome = Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the publish did not end"));
    // Every connection, also one the build's failure ended before its login.
    const auto opened = [&] { return commands().filter(QRegularExpression(QStringLiteral("^OPENED \\d+$"))).size(); };
    const auto closed = [&] { return commands().filter(QRegularExpression(QStringLiteral("^CLOSED \\d+$"))).size(); };
    WaitFor([&] { return closed() >= opened(); }, kServerStart, "every connection's end");
    const QStringList lines = commands();
    const std::string told = QString(outcome.errors + QStringLiteral("\n--- the server's log:\n") + lines.join(u'\n')).toStdString();
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << told;
    EXPECT_TRUE(outcome.errors.contains(c.says)) << told;
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Published to"))) << told;
    if (c.pagesBefore) {
      // Only new names went, each removed again: no other writing command reached the server.
      for (const char* write : {"APPE ", "MKD ", "RNFR ", "SITE "})
        EXPECT_TRUE(lines.filter(QString::fromLatin1(write)).isEmpty()) << write << "went to the server; " << told;
      for (const QString& line : lines.filter(QRegularExpression(QStringLiteral("^STOR ")))) {
        const QString name = line.mid(5);
        EXPECT_FALSE(name == QStringLiteral("index.html") || name.endsWith(QStringLiteral("/index.html")))
            << "a file the server held went early; " << told;
        EXPECT_GT(lines.lastIndexOf(QStringLiteral("DELE ") + name), lines.indexOf(line)) << name.toStdString() << " was not removed; " << told;
      }
    } else {
      for (const char* write : {"STOR ", "APPE ", "MKD ", "DELE ", "RNFR ", "SITE "})
        EXPECT_TRUE(lines.filter(QString::fromLatin1(write)).isEmpty()) << write << "went to the server; " << told;
    }
    EXPECT_EQ(Tree(remote + QStringLiteral("/site")).keys(), QStringList{QStringLiteral("index.html")}) << told;
    EXPECT_EQ(ReadAll(remote + QStringLiteral("/site/index.html")), QByteArrayLiteral("the page before")) << told;
    EXPECT_EQ(SessionsLetInWithoutGoodbye(server).toStdString(), "") << "every session let in said goodbye; " << told;
    EXPECT_EQ(closed(), opened()) << told;
  }
}

// A site with a blog over SFTP, its extra sessions among it: the blog's scripts get the site's
// address once the server check is through, which changes their sizes after the upload list was
// made; every file reaches the server whole and the run succeeds.
TEST_F(CommandLine, PublishOverSftpOfASiteWithABlogHoldsEveryFile) {
  SftpSite site(mTemp);
  {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(site.server.Port));
    project.Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/www/"));
    project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
    project.Dyn().SetValue(u"PageUrl", (site.web.Address() + u'/').toUtf8());
    project.Dyn().Assign(u"AdminPassword", QStringLiteral("Blog-Admin-1"));
    claPage* index = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
    claSiteFixtures::AddArea(project, *index, 980, 200);
    claPageArea* blog = claSiteFixtures::AddArea(project, *index, 600, 400);
    blog->Dyn().Assign(u"Blog", true);
    blog->Dyn().Assign(u"BlogDataSource", QStringLiteral("blog"));
    claSiteFixtures::AddPage(project, 0, QStringLiteral("about"), QStringLiteral("about"));
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, SftpUser(site.server));
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Published to"))) << outcome.errors.toStdString();
  const QMap<QString, QByteArray> tree = Tree(site.remote);
  QStringList blogScripts;
  for (auto it = tree.cbegin(); it != tree.cend(); ++it)
    if (it.key().startsWith(QStringLiteral("support/blog/")) && it.key().endsWith(QStringLiteral(".php"))) blogScripts << it.key();
  EXPECT_FALSE(blogScripts.isEmpty()) << tree.keys().join(u' ').toStdString();
  // The manifest the run left lists every file with what the server holds of it.
  claSolvantoInfoFile manifest;
  manifest.SetData(QString::fromUtf8(tree.value(QString(kManifest))));
  EXPECT_FALSE(manifest.Updating) << "the final manifest came last";
  for (const QString& script : std::as_const(blogScripts)) {
    EXPECT_TRUE(manifest.GetFileInfo(script)) << script.toStdString() << " is not in the manifest";
    EXPECT_FALSE(tree.value(script).contains("PLACEHOLDER")) << script.toStdString() << " went up without the address";
  }
  EXPECT_FALSE(tree.contains(QString(kServerCheck)));
}

// A run ends as soon as it has said "Published to": the sessions it opened for the upload, some of
// them still logging in when a small site is already up, are cut, and none has the process wait
// out libssh's reply time-out (5 s) before it exits. With the user's key, and with a password
// given as well; many runs on one CPU, where a session's thread is the last to be given time.
TEST_F(CommandLine, PublishOverSftpEndsRightAfterItSaysPublished) {
  SftpSite site(mTemp);
  SaveSftpProject(site.server, site.web);
  ASSERT_FALSE(HasFatalFailure());
  const QString taskset = RequireProgram(QStringLiteral("taskset"));
  constexpr int kRuns = 20;
  // The quiet gap is a fraction of a second; the fault it catches is the whole reply time-out.
  constexpr qint64 kBoundMs = 2500;
  struct Case {
    const char* name;
    bool password;
  };
  for (const Case& c : {Case{"the key", false}, Case{"the key and the password", true}}) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment env = SftpUser(site.server);
    if (c.password) env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), claSshd::Password());
    QStringList late;
    for (int run = 0; run < kRuns; ++run) {
      QProcess process;
      process.setProcessEnvironment(Environment(env));
      process.setProcessChannelMode(QProcess::MergedChannels);
      process.start(taskset, {QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral(SOLVANTO_EXECUTABLE),
                              QStringLiteral("--publish"), projectFile});
      ASSERT_TRUE(process.waitForStarted(10000));
      QByteArray said;
      QElapsedTimer sincePublished;
      const bool ended = WaitFor(
          [&] {
            said += process.readAll();
            if (!sincePublished.isValid() && said.contains("Published to")) sincePublished.start();
            return process.state() == QProcess::NotRunning;
          },
          kProgramExit, "the run's end");
      if (!ended) {
        process.kill();
        process.waitForFinished();
      }
      said += process.readAll();
      ASSERT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && sincePublished.isValid())
          << "run " << run << ": " << said.toStdString();
      if (sincePublished.elapsed() > kBoundMs)
        late << QStringLiteral("run %1 ended %2 ms after it said it was published").arg(run).arg(sincePublished.elapsed());
    }
    EXPECT_TRUE(late.isEmpty()) << late.join(u'\n').toStdString();
  }
}

// A file the server refuses for now, again and again (451), on the run's only connection (the
// host takes one connection per address): the run ends as failed, says the server check file
// was removed, and closes with QUIT, every time.
TEST_F(CommandLine, AFileRefusedForNowAgainAndAgainEndsTheRunWithTheProbeRemovedAndAQuit) {
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = mTemp.filePath(QStringLiteral("ftp.log"));
  claPyFtpd server(remote, log, {}, nullptr,
                   {QStringLiteral("--busy-stor"), QStringLiteral("site/about.html"), QStringLiteral("--max-cons-per-ip"),
                    QStringLiteral("1")});
  claPhpServer web(remote + QStringLiteral("/site"));
  SaveFtpProject(server.Port, QStringLiteral("/site/"), web.Address());
  ASSERT_FALSE(HasFatalFailure());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QFile::resize(log, 0);
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("about.html"))) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("The server check file was removed."))) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorProbeLeft"))))
        << outcome.errors.toStdString();
    EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/site/") + kServerCheck));
    const QStringList commands = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(commands.count(QStringLiteral("STOR about.html")), 1 + claFtpSocket::kMaxFileRetries)
        << commands.join(u'\n').toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("DELE ") + kServerCheck)) << commands.join(u'\n').toStdString();
    EXPECT_EQ(commands.value(commands.size() - 1), QStringLiteral("QUIT")) << commands.join(u'\n').toStdString();
  }
}

// A server that takes fewer connections than a run opens refuses the others; the count it took
// goes into the settings at the end of --publish, into the file as a window saved it meanwhile,
// and the next --publish there (nothing left of the first on the server, a cache of its own)
// starts with it: it tries far fewer connections, and the server refuses fewer. A host that takes
// fewer again has the lower count kept, the window's entries with it.
TEST_F(CommandLine, TheConnectionsAServerTookAreWhereTheNextPublishStarts) {
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = mTemp.filePath(QStringLiteral("ftp.log"));
  // The host takes three connections, then (its plan changed) two, and two again.
  const int takes[3] = {3, 2, 2};
  // One address for the three servers, held between them.
  const claHeldPort held;
  auto server = std::make_unique<claPyFtpd>(
      remote, log, QString(), &held, QStringList{QStringLiteral("--max-cons-per-ip"), QString::number(takes[0]), QStringLiteral("--log-sessions")});
  const quint16 port = server->Port;
  const QString mine = QStringLiteral("127.0.0.1 %1 site\t").arg(port);
  claPhpServer web(remote + QStringLiteral("/site"));
  SaveFtpProject(port, QStringLiteral("/site/"), web.Address());
  ASSERT_FALSE(HasFatalFailure());
  const auto settings = [&] { return SettingsFileIn(mTemp.filePath(QStringLiteral("config"))); };
  const auto taken = [](const QString& file) { return ConnectionsTakenIn(file); };
  qsizetype tried[3] = {0, 0, 0};
  qsizetype refused[3] = {0, 0, 0};
  std::string told;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    if (run > 0) {
      server.reset();
      server = std::make_unique<claPyFtpd>(
          remote, log, QString(), &held, QStringList{QStringLiteral("--max-cons-per-ip"), QString::number(takes[run]), QStringLiteral("--log-sessions")});
      ASSERT_EQ(server->Port, port);
    }
    QDir(remote + QStringLiteral("/site")).removeRecursively();
    QDir().mkpath(remote + QStringLiteral("/site"));
    QFile::resize(log, 0);
    QProcessEnvironment env = FtpEnvironment(false);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), mTemp.filePath(QStringLiteral("cache%1").arg(run)));
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, env);
    const QStringList lines = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
    told += QString(outcome.errors + QStringLiteral("\n--- the server's log:\n") + lines.join(u'\n') + u'\n').toStdString();
    EXPECT_EQ(outcome.status, 0) << told;
    EXPECT_TRUE(Tree(remote).contains(QStringLiteral("site/index.html"))) << told;
    refused[run] = lines.count(QStringLiteral("REFUSED"));
    tried[run] = refused[run] + lines.filter(QRegularExpression(QStringLiteral("^OPENED "))).size();
    if (run > 0) continue;
    const QString file = settings();
    ASSERT_FALSE(file.isEmpty()) << "no settings file written; " << told;
    EXPECT_EQ(taken(file), QStringList{mine + QString::number(takes[0])}) << told;
    // A window of the program saves its settings meanwhile: another server's count.
    QByteArray bytes = ReadAll(file);
    const QByteArray other = "<item type=\"string\">ftp.example.com 21 anna&#9;5</item>";
    const qsizetype list = bytes.indexOf("key=\"FtpConnectionsTaken\"");
    ASSERT_GE(list, 0) << bytes.toStdString();
    bytes.insert(bytes.indexOf('>', list) + 1, other);
    WriteAll(file, bytes);
    ASSERT_TRUE(taken(file).contains(QStringLiteral("ftp.example.com 21 anna\t5"))) << bytes.toStdString();
  }
  EXPECT_GT(refused[0], 0) << "the first run met the server's limit; " << told;
  EXPECT_LT(refused[1], refused[0]) << told;
  EXPECT_LT(tried[1], tried[0]) << told;
  // What the host took, the run's own connection among them, is where the next run starts: it
  // asks for the one step above it, as a first run does, and meets that step's refusal alone.
  EXPECT_LE(refused[2], 1) << told;
  EXPECT_LT(tried[2], tried[0]) << told;
  const QStringList kept = taken(settings());
  EXPECT_TRUE(kept.contains(QStringLiteral("ftp.example.com 21 anna\t5"))) << "the window's entry stays; " << kept.join(u' ').toStdString();
  EXPECT_TRUE(kept.contains(mine + QString::number(takes[1]))) << kept.join(u' ').toStdString();
}

// A server that closes the run's own connection once between two commands (right after its
// reply to a MKD, the manifest's APPE, the probe's SIZE while the probe is checked
// over HTTP, the listing or the login's PWD): the program makes the connection again, publishes
// the whole site and ends with 0. One whose reply never ends ends the run with 1, and the reason.
TEST_F(CommandLine, PublishGoesOnOverAConnectionClosedBetweenTwoCommandsAndEndsAnEndlessReply) {
  const auto once = [](const char* point, int from = 1) {
    return QStringList{QStringLiteral("--close-after"), QString::fromLatin1(point), QStringLiteral("--close-from"),
                       QString::number(from), QStringLiteral("--close-times"), QStringLiteral("1")};
  };
  const struct {
    const char* name;
    QStringList faults;
    int status;
  } rows[] = {
      {"after the first MKD", once("MKD"), 0},
      {"after the first append", once("APPE"), 0},
      {"after the probe's SIZE", once("SIZE", 2), 0},
      {"after the listing", once("LIST"), 0},
      {"after the login's PWD", once("PWD"), 0},
      {"a reply to PWD that never ends", {QStringLiteral("--endless-reply-to"), QStringLiteral("PWD")}, claCommandLine::kFailed},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString remote = mTemp.filePath(QStringLiteral("remote-%1").arg(&row - rows));
    QDir().mkpath(remote + QStringLiteral("/site"));
    const QString log = mTemp.filePath(QStringLiteral("ftp-%1.log").arg(&row - rows));
    claPyFtpd server(remote, log, {}, nullptr, row.faults + QStringList{QStringLiteral("--log-sessions")});
    claPhpServer web(remote + QStringLiteral("/site"));
    SaveFtpProject(server.Port, QStringLiteral("/site/"), web.Address());
    ASSERT_FALSE(HasFatalFailure());
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    const QString commands = QString::fromUtf8(ReadAll(log));
    const std::string told = outcome.errors.toStdString() + "\n--- the server's log:\n" + commands.toStdString();
    EXPECT_EQ(outcome.status, row.status) << told;
    if (row.status != 0) {
      EXPECT_TRUE(outcome.errors.contains(QStringLiteral("reply of more than"))) << told;
      EXPECT_FALSE(commands.contains(QStringLiteral("DURING ENDLESS REPLY QUIT"))) << told;
      continue;
    }
    EXPECT_TRUE(commands.contains(QStringLiteral("CLOSE AFTER ") + row.faults.value(1))) << "the close was not met; " << told;
    const QMap<QString, QByteArray> sent = Tree(remote + QStringLiteral("/site"));
    for (const QString& page : QStringList{"index.html", "about.html", "contact.html", kManifest})
      EXPECT_TRUE(sent.contains(page)) << page.toStdString() << "; " << told;
    EXPECT_FALSE(sent.value(QString(kManifest)).left(200).contains("*updating*")) << told;
    EXPECT_FALSE(sent.contains(QString(kServerCheck))) << told;
  }
}

// A server that stops answering over the default connections: its data connections go silent
// part way (no reply to PASV from some point on), or its uploads move no byte. The run ends as
// failed, saying the server stopped answering, having logged in a few times per connection and
// waited for a stalled upload no more than the few times in a row that end a run: each wait is
// the program's own time-out, so the count, not this machine's clock, bounds how long it took.
TEST_F(CommandLine, AServerThatStopsAnsweringEndsTheRunSoonWithFewLogins) {
  const struct {
    const char* name;
    QStringList faults;
    bool heldBuild;  // the build waits until the pages sent ahead of it have timed out
  } rows[] = {
      // As the lanes take their first files (the run's own connection waits for them), in the
      // middle of their work, and late.
      {"no reply to PASV from the 6th on", {QStringLiteral("--silent-pasv-from"), QStringLiteral("6")}, false},
      {"no reply to PASV from the 20th on", {QStringLiteral("--silent-pasv-from"), QStringLiteral("20")}, false},
      {"no reply to PASV from the 40th on", {QStringLiteral("--silent-pasv-from"), QStringLiteral("40")}, false},
      {"uploads that move no byte", {QStringLiteral("--stall-stor")}, false},
      {"uploads that move no byte, the first while the site is built", {QStringLiteral("--stall-stor")}, true},
  };
  // Enough pages that every connection is storing when the server goes silent.
  SaveProject([](claProject& project) {
    for (qint64 id = 4; id <= 120; ++id)
      project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, 1, QStringLiteral("page%1").arg(id)));
  });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir temp;
    const QString remote = temp.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote + QStringLiteral("/site"));
    const QString log = temp.filePath(QStringLiteral("ftp.log"));
    claPyFtpd server(remote, log, {}, nullptr, row.faults);
    claPhpServer web(remote + QStringLiteral("/site"));
    {
      std::unique_ptr<claProject> project = claProjectFile::Open(projectFile, false);
      ASSERT_TRUE(project);
      project->Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
      project->Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
      project->Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
      project->Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
      ASSERT_EQ(claProjectFile::Save(*project, projectFile, false), claProjectFile::SaveResult::Saved);
    }
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    if (!row.heldBuild) {
      outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    } else {
      // The build goes on once the connections made again for the stalled pages stalled too:
      // as many as the run makes again before its time-outs in a row end it.
      const QString hold = temp.filePath(QStringLiteral("go on"));
      QProcessEnvironment env = FtpEnvironment();
      env.insert(QStringLiteral("SOLVANTO_TEST_HOLD_BUILD"), hold);
      QProcess process;
      process.setProcessEnvironment(Environment(env));
      process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--publish"), projectFile});
      ASSERT_TRUE(process.waitForStarted(claScaled(kServerStart)));
      const auto madeAgainAndStalled = [&] {
        const QStringList lines = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
        const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("STALLED .*")));
        if (first < 0) return false;
        const qsizetype again = lines.indexOf(QStringLiteral("PASS ****"), first);
        return again >= 0 && lines.mid(again).count(QStringLiteral("PASS ****")) >= claPublishRun::kTimeOutsInARow - 1 &&
               lines.mid(again).filter(QRegularExpression(QStringLiteral("^STALLED "))).size() >= claPublishRun::kTimeOutsInARow - 1;
      };
      EXPECT_TRUE(WaitFor([&] { return process.state() == QProcess::NotRunning || madeAgainAndStalled(); }, kPublishRun,
                          "the stalled pages sent ahead, made again"))
          << "the server's log:\n" << ReadAll(log).toStdString();
      EXPECT_NE(process.state(), QProcess::NotRunning) << "the build was not held";
      WriteAll(hold, "");
      outcome = Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the publish did not end"));
    }
    const qint64 took = clock.elapsed();
    const QStringList commands = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
    const QString told = outcome.errors + QStringLiteral("\n--- the server's log:\n") + commands.join(u'\n');
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << told.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("stopped answering"))) << told.toStdString();
    EXPECT_FALSE(commands.filter(QRegularExpression(QStringLiteral("^(STALLED|SILENT) "))).isEmpty())
        << "the server's fault was never met; " << told.toStdString();
    EXPECT_GE(commands.count(QStringLiteral("PASS ****")), 1) << told.toStdString();
    EXPECT_LE(commands.count(QStringLiteral("PASS ****")), 2 * claFtpSocket::kDefaultFtpConnections) << told.toStdString();
    // Each connection open at once (the run's own, its manifest's second, the first lanes, which
    // may be sending pages while the site is built) meets the stall once before the run knows of
    // it, and of those the run makes again no more than the time-outs in a row that end it: what
    // the files sent ahead met counts for the walk after them.
    const qsizetype stalled = commands.filter(QRegularExpression(QStringLiteral("^STALLED "))).size();
    EXPECT_LE(stalled, claFtpSocket::kFirstFtpConnections + 2 + claPublishRun::kTimeOutsInARow - 1)
        << "the run took " << took << " ms; " << told.toStdString();
    // Whether a probe sent could go depends on which connection met the last silence; either
    // way the run says it.
    if (commands.contains(QStringLiteral("STOR ") + kServerCheck))
      EXPECT_TRUE(outcome.errors.contains(QStringLiteral("The server check file was removed.")) ||
                  outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorProbeLeft"))))
          << told.toStdString();
  }
}

// Rows of the server's manifest are the server's words: one that leads into a home folder ("~")
// is never sent, and a name with a line end or a NUL is printed escaped, so that it neither
// forges an output line nor cuts one short.
TEST_F(CommandLine, ServerNamesArePrintedEscapedAndHomeRowsAreNeverSent) {
  FtpSite ftp(mTemp);
  const QString& remote = ftp.remote;
  const QString& log = ftp.log;
  SaveFtpProject(ftp.server.Port, QStringLiteral("/site/"), ftp.web.Address());
  ASSERT_FALSE(HasFatalFailure());
  const QString d = QStringLiteral("\t2020-01-01 00:00:00\t644\r");
  const QString manifest = QStringLiteral("Solvanto 2.5\r4711\rSite\r2020-01-01 00:00:00\r") + QStringLiteral("File\t~/x") + d +
                           QStringLiteral("File\t%7E/y") + d + QStringLiteral("File\tx\nForged: all is well") + d +
                           QStringLiteral("File\tcut") + QChar(0) + QStringLiteral("after-the-nul") + d +
                           QStringLiteral("File\tback\\nslash") + d;
  WriteAll(remote + QStringLiteral("/site/") + kManifest, manifest.toUtf8());
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  const QStringList lines = outcome.errors.split(u'\n');
  EXPECT_TRUE(lines.filter(QStringLiteral("Forged")).size() == 1 && !lines.filter(QStringLiteral("Forged")).first().startsWith(QStringLiteral("Forged")))
      << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.contains(QStringLiteral("x\\nForged: all is well"))) << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.contains(QStringLiteral("cut\\0after-the-nul"))) << outcome.errors.toStdString();
  EXPECT_FALSE(outcome.errors.contains(QChar(0)));
  // A backslash of the server's is doubled: its "\n" reads as no line end.
  EXPECT_TRUE(outcome.errors.contains(QStringLiteral("back\\\\nslash"))) << outcome.errors.toStdString();
  EXPECT_FALSE(outcome.errors.contains(QStringLiteral("back\\nslash"))) << outcome.errors.toStdString();
  for (const char* row : {"~/x", "%7E/y"})
    EXPECT_EQ(lines.filter(QStringLiteral("Warning: ")).filter(QString::fromLatin1(row)).size(), 1)
        << row << " is warned of once; " << outcome.errors.toStdString();
  const QByteArray commands = ReadAll(log);
  EXPECT_FALSE(commands.contains("DELE ~")) << commands.toStdString();
  EXPECT_FALSE(commands.contains("DELE x")) << commands.toStdString();
}

// A server's manifest names another website with a line end and a hundred thousand characters:
// the question that would be asked prints its name escaped and cut, so that no line of the
// output is the server's own making and none runs on for ever; nothing is sent.
TEST_F(CommandLine, AnotherWebsitesNameForgesNoLineAndIsCut) {
  FtpSite ftp(mTemp);
  const QString& remote = ftp.remote;
  const QString& log = ftp.log;
  SaveFtpProject(ftp.server.Port, QStringLiteral("/site/"), ftp.web.Address());
  ASSERT_FALSE(HasFatalFailure());
  const QString name = QStringLiteral("Evil\nFORGED: Published to") + QString(100000, u'A');
  WriteAll(remote + QStringLiteral("/site/") + kManifest,
           (QStringLiteral("Solvanto 2.5\r999\r") + name + QStringLiteral("\r2020-01-01 00:00:00\r")).toUtf8());
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.left(2000).toStdString();
  EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Evil\\nFORGED"))) << outcome.errors.left(2000).toStdString();
  for (const QString& line : outcome.errors.split(u'\n')) {
    EXPECT_FALSE(line.startsWith(QStringLiteral("FORGED"))) << line.left(200).toStdString();
    EXPECT_LE(line.size(), 1000) << line.left(200).toStdString();
  }
  EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Published to 127.0.0.1"))) << outcome.errors.left(2000).toStdString();
  EXPECT_FALSE(ReadAll(log).contains("STOR")) << ReadAll(log).toStdString();
}

// The remembered folder, with or without its closing "/", is where the site goes; one the
// server lacks fails the run naming it, and nothing is written anywhere.
TEST_F(CommandLine, PublishWritesOnlyIntoTheRememberedFtpFolder) {
  const struct {
    const char* name;
    const char* folder;
    bool present;
  } cases[] = {
      {"present, no closing slash", "/site", true},
      {"present, closing slash", "/site/", true},
      {"missing, no closing slash", "/gone", false},
      {"missing, closing slash", "/gone/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString remote = folder.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote + QStringLiteral("/site"));
    claPyFtpd server(remote, folder.filePath(QStringLiteral("ftp.log")));
    claPhpServer web(remote + QStringLiteral("/site"));
    SaveFtpProject(server.Port, QString::fromLatin1(c.folder), web.Address());
    ASSERT_FALSE(HasFatalFailure());
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    const QMap<QString, QByteArray> tree = Tree(remote);
    if (c.present) {
      ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
      for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        EXPECT_TRUE(it.key().startsWith(QStringLiteral("site/"))) << it.key().toStdString() << " is outside the folder";
      EXPECT_TRUE(tree.contains(QStringLiteral("site/index.html")));
      EXPECT_TRUE(tree.contains(QStringLiteral("site/") + kManifest));
    } else {
      EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
      EXPECT_TRUE(outcome.errors.contains(QStringLiteral("\"/gone/\""))) << outcome.errors.toStdString();
      EXPECT_EQ(tree.keys(), QStringList{QStringLiteral("site/")}) << "nothing written anywhere";
    }
  }
}

// A server check that fails where nobody can answer its question (nothing serves the website
// address): the run goes on without the check, as the question's Ignore does, and the output
// says so instead of offering a button nobody can press.
TEST_F(CommandLine, PublishWhoseServerCheckFailsSaysWhatWasTakenAndOffersNoButton) {
  QTemporaryDir folder;
  const QString remote = folder.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  claPyFtpd server(remote, folder.filePath(QStringLiteral("ftp.log")));
  SaveFtpProject(server.Port, QStringLiteral("/site/"), QStringLiteral("http://127.0.0.1:9"));
  ASSERT_FALSE(HasFatalFailure());
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  EXPECT_TRUE(Tree(remote).contains(QStringLiteral("site/index.html")));
  EXPECT_TRUE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("ProjectErrorPageUrlCheckFail"))))
      << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.contains(
      Multilingual::GetString(QStringLiteral("BuildErrorNobodyChooses"), Multilingual::GetString(QStringLiteral("ButtonIgnore")))))
      << outcome.errors.toStdString();
  EXPECT_FALSE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("ProjectErrorPageUrlCheckFailExplanation"))))
      << outcome.errors.toStdString();
}

// The publish's build goes without holding the exit, and never stays behind: after a publish, a
// refused login and a folder that is not there, the temporary folder holds nothing of the run.
TEST_F(CommandLine, PublishLeavesNoBuildBehindHoweverItEnds) {
  const QString temp = mTemp.filePath(QStringLiteral("tmp"));
  const struct {
    const char* name;
    const char* folder;
    const char* password;
    int status;
  } cases[] = {
      {"published", "/site/", nullptr, 0},
      {"refused login", "/site/", "not the password", claCommandLine::kFailed},
      {"missing folder", "/gone/", nullptr, claCommandLine::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir().mkpath(temp));
    QTemporaryDir folder;
    FtpSite ftp(folder);
    SaveFtpProject(ftp.server.Port, QString::fromLatin1(c.folder), ftp.web.Address());
    ASSERT_FALSE(HasFatalFailure());
    QProcessEnvironment env = FtpEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp);
    if (c.password) env.insert(QString::fromLatin1(claCommandLine::kPasswordVariable), QString::fromLatin1(c.password));
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, env);
    EXPECT_EQ(outcome.status, c.status) << outcome.errors.toStdString();
    const auto left = [&] {
      QStringList found;
      QDirIterator it(temp, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) found << QDir(temp).relativeFilePath(it.next());
      return found;
    };
    EXPECT_TRUE(WaitFor([&] { return left().isEmpty(); }, 30000)) << left().join(u' ').left(2000).toStdString();
  }
}

// A server whose every login takes a while: the run's extra connections log in while its own
// one reads the folder (the server answers its first listing or RETR only once they are in, and
// says so in its log), not once the upload begins. A run that then does not publish (the folder
// holds another website, or is not there) ends every one of them with a QUIT and sends nothing.
TEST_F(CommandLine, ExtraConnectionsLogInWhileTheManifestIsReadAndQuitWhenNothingIsPublished) {
  const int lanes = claFtpSocket::kFirstFtpConnections;
  const struct {
    const char* name;
    const char* folder;
    bool otherWebsite;
    bool published;
  } rows[] = {
      {"the site is published", "/site/", false, true},
      {"the folder holds another website", "/site/", true, false},
      {"the folder is not there", "/gone/", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir temp;
    const QString remote = temp.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote + QStringLiteral("/site"));
    if (row.otherWebsite)
      WriteAll(remote + QStringLiteral("/site/") + kManifest, QByteArrayLiteral("Solvanto 2.5\r999\rAnother\r2020-01-01 00:00:00\r"));
    const QString log = temp.filePath(QStringLiteral("ftp.log"));
    claPyFtpd server(remote, log, {}, nullptr,
                     {QStringLiteral("--login-delay-ms"), QStringLiteral("400"), QStringLiteral("--hold-retr-for-logins"),
                      QString::number(lanes), QStringLiteral("--log-sessions")});
    claPhpServer web(remote + QStringLiteral("/site"));
    SaveFtpProject(server.Port, QString::fromLatin1(row.folder), web.Address());
    ASSERT_FALSE(HasFatalFailure());
    // A cache of its own: every file is new to the build, as at a first publish (files dated as
    // the last build dated them are on a server already, and no connection logs in ahead for them).
    QProcessEnvironment env = FtpEnvironment(false);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), temp.filePath(QStringLiteral("cache")));
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, env);
    // Every connection's end is in the log once the server has seen it.
    const auto commands = [&] { return QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts); };
    const auto opened = [&] { return commands().filter(QRegularExpression(QStringLiteral("^USER "))).size(); };
    const auto closed = [&] { return commands().filter(QRegularExpression(QStringLiteral("^CLOSED \\d+$"))).size(); };
    WaitFor([&] { return closed() >= opened(); }, kServerStart, "every connection's end");
    const QStringList lines = commands();
    const std::string told = QString(outcome.errors + QStringLiteral("\n--- the server's log:\n") + lines.join(u'\n')).toStdString();
    EXPECT_EQ(outcome.status, row.published ? 0 : claCommandLine::kFailed) << told;
    // The first read of the folder (its listing, or the manifest) is what the server holds.
    const qsizetype held = lines.indexOf(QRegularExpression(QStringLiteral("^HELD (RETR|MLSD|LIST|NLST)$")));
    const qsizetype released = held < 0 ? -1 : lines.indexOf(QStringLiteral("RELEASED ") + lines[held].mid(5));
    ASSERT_GE(held, 0) << told;
    ASSERT_GT(released, held) << "the extra connections logged in only after the manifest was read; " << told;
    EXPECT_EQ(lines.mid(held, released - held).count(QStringLiteral("LOGGED IN")), lanes) << told;
    // One login each, none made again; a run that publishes may add one connection for the
    // manifest's additions while its lanes still store.
    const qsizetype logins = lines.count(QStringLiteral("PASS ****"));
    if (row.published) EXPECT_TRUE(logins == 1 + lanes || logins == 2 + lanes) << logins << "; " << told;
    else EXPECT_EQ(logins, 1 + lanes) << told;
    EXPECT_EQ(lines.count(QStringLiteral("QUIT")), lines.count(QStringLiteral("LOGGED IN"))) << "every session let in said goodbye; " << told;
    EXPECT_EQ(closed(), opened()) << told;
    const qsizetype firstStore = lines.indexOf(QRegularExpression(QStringLiteral("STOR .*")));
    if (row.published) {
      EXPECT_GT(firstStore, released) << told;
      EXPECT_TRUE(Tree(remote).contains(QStringLiteral("site/index.html"))) << told;
    } else {
      EXPECT_EQ(firstStore, -1) << "nothing is sent; " << told;
    }
  }
}

// Over SFTP the folder is read from the login folder, with or without its closing "/", and an
// absolute one that is not there below the home is taken from the server's root.
TEST_F(CommandLine, PublishOverSftpWritesOnlyIntoTheRememberedFolder) {
  SftpSite site(mTemp);
  const QProcessEnvironment env = SftpUser(site.server);
  const QString absolute = QDir(site.remote).absolutePath();
  const QStringList folders{QStringLiteral("/www"), QStringLiteral("/www/"), absolute, absolute + u'/'};
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    QDir(site.home).removeRecursively();
    QDir().mkpath(site.remote);
    SaveSftpProject(site.server, site.web, folder);
    ASSERT_FALSE(HasFatalFailure());
    const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, env);
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    const QMap<QString, QByteArray> tree = Tree(site.home);
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
      EXPECT_TRUE(it.key().startsWith(QStringLiteral("www/"))) << it.key().toStdString() << " is outside the folder";
    EXPECT_TRUE(tree.contains(QStringLiteral("www/index.html")));
    EXPECT_FALSE(tree.value(QStringLiteral("www/") + kManifest).left(200).contains("*updating*"));
  }
}

// A signal during the upload stops it as the window's Stop does: no server check file is left,
// the status says which signal, and the next publish leaves the server as a clean one does.
TEST_F(CommandLine, ASignalDuringTheUploadStopsCleanlyAndTheNextPublishCompletes) {
  const struct {
    int signal;
    int status;
    const char* name;
  } cases[] = {{SIGTERM, 143, "SIGTERM"}, {SIGINT, 130, "SIGINT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString remote = folder.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote + QStringLiteral("/site"));
    QDir().mkpath(remote + QStringLiteral("/clean"));
    const QString log = folder.filePath(QStringLiteral("ftp.log"));
    claPhpServer web(remote + QStringLiteral("/site"));
    // The same server address for both runs: the project is not saved again in between, and the
    // second run goes on from what the first left.
    const claHeldPort port;
    {
      // A slow server: the signal comes while the files after the server check are going up.
      claPyFtpd slow(remote, log, {}, &port,
                     {QStringLiteral("--throttle"), QStringLiteral("3000"), QStringLiteral("--rcvbuf"), QStringLiteral("4096")});
      SaveFtpProject(slow.Port, QStringLiteral("/site/"), web.Address());
      ASSERT_FALSE(HasFatalFailure());
      const Outcome stopped = RunAndSignal({QStringLiteral("--publish"), projectFile}, FtpEnvironment(false), [&] {
        const QStringList stored = StoredInServerLog(log);
        const qsizetype probe = stored.indexOf(QString(kServerCheck));
        return probe >= 0 && stored.size() > probe + 1;
      }, c.signal);
      EXPECT_EQ(stopped.status, c.status) << stopped.errors.toStdString();
      EXPECT_TRUE(stopped.errors.contains(QStringLiteral("Stopped by %1").arg(QString::fromLatin1(c.name))))
          << stopped.errors.toStdString();
      EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/site/") + kServerCheck)) << stopped.errors.toStdString();
      EXPECT_TRUE(ReadAll(log).contains("QUIT")) << ReadAll(log).toStdString() << stopped.errors.toStdString();
    }
    claPyFtpd server(remote, log, {}, &port);
    ASSERT_EQ(server.Port, port.Port());
    const Outcome resumed = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    ASSERT_EQ(resumed.status, 0) << resumed.errors.toStdString();
    SaveFtpProject(server.Port, QStringLiteral("/clean/"), web.Address());
    const Outcome clean = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    ASSERT_EQ(clean.status, 0) << clean.errors.toStdString();
    // The style sheet's address carries the project's save time, which the second save moved.
    const auto undated = [](const QString& root) {
      QMap<QString, QByteArray> tree = Undated(root);
      CheckAndMaskDigests(tree, QString(kManifest));
      static const QRegularExpression stamp(QStringLiteral("cdate=[0-9]+"));
      for (QByteArray& bytes : tree) bytes = QString::fromUtf8(bytes).replace(stamp, QStringLiteral("cdate=")).toUtf8();
      return tree;
    };
    const QMap<QString, QByteArray> site = undated(remote + QStringLiteral("/site"));
    const QMap<QString, QByteArray> cleanTree = undated(remote + QStringLiteral("/clean"));
    EXPECT_EQ(site.keys(), cleanTree.keys());
    for (auto it = cleanTree.cbegin(); it != cleanTree.cend(); ++it)
      EXPECT_TRUE(site.value(it.key()) == it.value()) << it.key().toStdString() << " differs from a clean publish";
    EXPECT_FALSE(site.contains(QString(kServerCheck)));
  }
}

// Under a German locale every end of --publish is German, as the window's are: the published
// line, the warning's mark, the signal's stop, the part it left (on the server it names) and the
// check file's removal; none of them in English.
TEST_F(CommandLine, ThePublishsEndsSpeakTheLocalesLanguage) {
  const auto german = [](const char* key, const QString& p1 = {}, const QString& p2 = {}) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
    const QString text = Multilingual::GetString(QString::fromLatin1(key), p1, p2);
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    return text;
  };
  QProcessEnvironment de = FtpEnvironment(false);
  for (const char* variable : {"LANG", "LC_ALL", "LC_MESSAGES"}) de.insert(QString::fromLatin1(variable), QStringLiteral("de_DE.UTF-8"));
  de.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = mTemp.filePath(QStringLiteral("ftp.log"));
  claPhpServer web(remote + QStringLiteral("/site"));
  const struct {
    const char* name;
    bool stopped;
  } rows[] = {{"published", false}, {"stopped by SIGTERM", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(remote + QStringLiteral("/site")).removeRecursively();
    QDir().mkpath(remote + QStringLiteral("/site"));
    QFile::resize(log, 0);
    QStringList faults;
    if (row.stopped) faults << QStringLiteral("--throttle") << QStringLiteral("3000") << QStringLiteral("--rcvbuf") << QStringLiteral("4096");
    claPyFtpd server(remote, log, {}, nullptr, faults);
    SaveFtpProject(server.Port, QStringLiteral("/site/"), web.Address());
    ASSERT_FALSE(HasFatalFailure());
    const QString named = QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port);
    QStringList expected, english;
    Outcome outcome;
    if (row.stopped) {
      outcome = RunAndSignal({QStringLiteral("--publish"), projectFile}, de, [&] {
        const QStringList stored = StoredInServerLog(log);
        const qsizetype probe = stored.indexOf(QString(kServerCheck));
        return probe >= 0 && stored.size() > probe + 1;
      }, SIGTERM);
      EXPECT_EQ(outcome.status, 128 + SIGTERM) << outcome.errors.toStdString();
      expected << german("PublishCommandLineStopping", QStringLiteral("SIGTERM"))
               << german("PublishCommandLineStoppedPart", QStringLiteral("SIGTERM"), named)
               << german("PublishCommandLineProbeRemoved");
      english << QStringLiteral("stopping the upload") << QStringLiteral("Stopped by") << QStringLiteral("check file was removed");
    } else {
      outcome = Run({QStringLiteral("--publish"), projectFile}, de);
      EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
      // Again, with nothing changed: the run that only compares with the server ends the same.
      const Outcome again = Run({QStringLiteral("--publish"), projectFile}, de);
      EXPECT_EQ(again.status, 0) << again.errors.toStdString();
      outcome.errors += again.errors;
      expected << german("PublishCommandLinePublished", QStringLiteral("127.0.0.1:%1 /site/").arg(server.Port));
      english << QStringLiteral("Published to") << QStringLiteral("Warning: ");
    }
    for (const QString& line : std::as_const(expected))
      EXPECT_TRUE(outcome.errors.contains(line)) << line.toStdString() << " missing in: " << outcome.errors.toStdString();
    for (const QString& words : std::as_const(english))
      EXPECT_FALSE(outcome.errors.contains(words)) << words.toStdString() << " in: " << outcome.errors.toStdString();
  }
}

// A --publish killed (SIGKILL: nothing of it runs) while its server check file and its copy of
// the manifest are in use leaves them only inside its own temporary folder, which the next run
// removes whole: the user's TMPDIR keeps nothing of either run.
TEST_F(CommandLine, AKilledPublishLeavesNothingInTheTemporaryFolder) {
  QTemporaryDir folder;
  const QString remote = folder.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = folder.filePath(QStringLiteral("ftp.log"));
  const QString temp = folder.filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(temp));
  claPhpServer web(remote + QStringLiteral("/site"));
  const claHeldPort port;
  QProcessEnvironment env = FtpEnvironment(false);
  env.insert(QStringLiteral("TMPDIR"), temp);
  const auto left = [&temp] { return QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
  {
    claPyFtpd server(remote, log, {}, &port);
    SaveFtpProject(server.Port, QStringLiteral("/site/"), web.Address());
    ASSERT_FALSE(HasFatalFailure());
    const Outcome first = Run({QStringLiteral("--publish"), projectFile}, env);
    ASSERT_EQ(first.status, 0) << first.errors.toStdString();
    // A run's own folder goes with a remover of its own, which may outlast the run a little.
    EXPECT_TRUE(WaitFor([&] { return left().isEmpty(); }, 60000)) << left().join(u' ').toStdString();
  }
  {
    // A slow server: the kill comes while the second run's manifest, which names what the first
    // left unchanged, is on its way after the server check file.
    claPyFtpd slow(remote, log, {}, &port, {QStringLiteral("--throttle"), QStringLiteral("2000")});
    QFile::resize(log, 0);
    // Written again: no record of the first run proves the same bytes, so this one builds and
    // sends its manifests and probe (an unchanged file would be told unchanged, nothing sent).
    ASSERT_EQ(claProjectFile::SaveBytes(ReadAll(projectFile), projectFile), claProjectFile::SaveResult::Saved);
    const Outcome killed = RunAndSignal({QStringLiteral("--publish"), projectFile}, env, [&] {
      return StoredInServerLog(log).contains(QString(kServerCheck));
    }, SIGKILL);
    EXPECT_EQ(killed.status, -2) << killed.errors.toStdString();
    for (const QString& name : left())
      EXPECT_TRUE(name.startsWith(QStringLiteral("Solvanto-"))) << name.toStdString() << " lies outside the run's folder";
  }
  claPyFtpd server(remote, log, {}, &port);
  const Outcome next = Run({QStringLiteral("--publish"), projectFile}, env);
  EXPECT_EQ(next.status, 0) << next.errors.toStdString();
  EXPECT_TRUE(WaitFor([&] { return left().isEmpty(); }, 60000)) << left().join(u' ').toStdString();
}

// A publish cut off while it writes a manifest, at its first store or at the final manifest: the
// next --publish goes on from what it left (before, an empty manifest was taken for another
// website's, and the run refused the user's own site), ends 0, and leaves the site --build makes
// with nothing beside it.
TEST_F(CommandLine, APublishCutWhileItWritesAManifestIsGoneOnFromByTheNext) {
  const struct {
    const char* name;
    const char* point;
    const char* time;
  } cases[] = {{"the first store", "STOR", "1"}, {"the final manifest's store", "STOR", "2"}, {"the final manifest's rename", "RNTO", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString remote = folder.filePath(QStringLiteral("remote"));
    const QString site = remote + QStringLiteral("/site");
    QDir().mkpath(site);
    const QString log = folder.filePath(QStringLiteral("ftp.log"));
    claPhpServer web(site);
    // The same server address for both runs: the project is not saved again in between.
    const claHeldPort port;
    {
      claPyFtpd cutting(remote, log, {}, &port, {QStringLiteral("--cut-manifest"), QString::fromLatin1(c.point), QString::fromLatin1(c.time)});
      SaveFtpProject(cutting.Port, QStringLiteral("/site/"), web.Address());
      ASSERT_FALSE(HasFatalFailure());
      const Outcome broken = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
      EXPECT_NE(broken.status, 0) << broken.errors.toStdString();
      ASSERT_TRUE(ReadAll(log).contains("CUT MANIFEST")) << "the run reached the point; " << broken.errors.toStdString();
    }
    claPyFtpd server(remote, log, {}, &port);
    ASSERT_EQ(server.Port, port.Port());
    const Outcome next = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
    ASSERT_EQ(next.status, 0) << next.errors.toStdString();
    const QString built = folder.filePath(QStringLiteral("built"));
    const Outcome build = Run({QStringLiteral("--build"), projectFile, built});
    ASSERT_EQ(build.status, 0) << build.errors.toStdString();
    EXPECT_EQ(DiffersFromBuild(site, built).toStdString(), "");
  }
}

// A signal says the server is as it was only when no request that writes went to it: not when it
// comes while the first store waits for the server (before, only a confirmed store counted).
TEST_F(CommandLine, ASignalSaysNothingWasSentOnlyWhenNoWritingCommandWent) {
  const struct {
    const char* name;
    bool inTheStore;
  } cases[] = {{"while the folder is read", false}, {"during the first store", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString remote = folder.filePath(QStringLiteral("remote"));
    QDir().mkpath(remote + QStringLiteral("/site"));
    const QString log = folder.filePath(QStringLiteral("ftp.log"));
    claPhpServer web(remote + QStringLiteral("/site"));
    // Held at the folder's first read, or taking the first store and never answering it.
    claPyFtpd server(remote, log, {}, nullptr,
                     c.inTheStore ? QStringList{QStringLiteral("--stall-stor")}
                                  : QStringList{QStringLiteral("--hold-retr-for-logins"), QStringLiteral("99")});
    SaveFtpProject(server.Port, QStringLiteral("/site/"), web.Address());
    ASSERT_FALSE(HasFatalFailure());
    const Outcome stopped = RunAndSignal({QStringLiteral("--publish"), projectFile}, FtpEnvironment(), [&] {
      return ReadAll(log).contains(c.inTheStore ? "STALLED" : "HELD ");
    }, SIGTERM);
    EXPECT_EQ(stopped.status, 143) << stopped.errors.toStdString();
    EXPECT_EQ(stopped.errors.contains(QStringLiteral("before anything was sent")), !c.inTheStore) << stopped.errors.toStdString();
  }
}

// A server that refuses to remove the server check file: the site is up, but the run says the
// file is left and ends with its own status.
TEST_F(CommandLine, ARefusedRemovalOfTheServerCheckIsReportedAsLeft) {
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString refuse = mTemp.filePath(QStringLiteral("refuse"));
  WriteAll(refuse, "on");
  claPyFtpd server(remote, mTemp.filePath(QStringLiteral("ftp.log")), {}, nullptr,
                   {QStringLiteral("--refuse-dele"), QStringLiteral("site/") + kServerCheck, refuse});
  claPhpServer web(remote + QStringLiteral("/site"));
  SaveFtpProject(server.Port, QStringLiteral("/site/"), web.Address());
  ASSERT_FALSE(HasFatalFailure());
  // The program's settings file, as the next run reads it.
  const auto leftProbes = [this] {
    claPreferences settings(QStringLiteral("Solvanto"), QStringLiteral(SOLVANTO_VERSION_TEXT));
    settings.PrefFolder = mTemp.filePath(QStringLiteral("config/Solvanto"));
    settings.File = QDir(settings.PrefFolder).filePath(QFileInfo(settings.File).fileName());
    settings.Load();
    return settings.FtpLeftProbes;
  };
  const Outcome left = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  EXPECT_EQ(left.status, claCommandLine::kProbeLeft) << left.errors.toStdString();
  EXPECT_TRUE(left.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorProbeLeft")))) << left.errors.toStdString();
  EXPECT_TRUE(left.errors.contains(QStringLiteral("Published to"))) << left.errors.toStdString();
  // The probe left is the settings' at once, for the account's next login whatever run it is.
  const QStringList kept = leftProbes();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept.first().endsWith(QStringLiteral("/site/") + kServerCheck)) << kept.first().toStdString();
  QFile::remove(refuse);
  const Outcome next = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  EXPECT_EQ(next.status, 0) << next.errors.toStdString();
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/site/") + kServerCheck));
  EXPECT_EQ(leftProbes(), QStringList()) << "the removed probe stays in the settings";
}

// A server that takes logins only over TLS, for a project that remembers plain FTP: the run says
// the server wants TLS (never that the password is wrong), and nothing follows the refused USER.
TEST_F(CommandLine, ATlsOnlyServerIsToldApartFromAWrongPassword) {
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = mTemp.filePath(QStringLiteral("ftp.log"));
  claPyFtpd server(remote, log, MakeCertificate(mTemp.path()), nullptr, {QStringLiteral("--tls-required")});
  SaveProject([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
    project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("ftp"));
    project.Dyn().SetValue(u"PageUrl", QByteArray("http://127.0.0.1:9/"));
  });
  ASSERT_FALSE(HasFatalFailure());
  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
  EXPECT_TRUE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorTlsRequired"))))
      << outcome.errors.toStdString();
  EXPECT_FALSE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorUserPasswordIncorrect"))))
      << outcome.errors.toStdString();
  const QByteArray commands = ReadAll(log);
  EXPECT_TRUE(commands.contains("USER ")) << commands.toStdString();
  EXPECT_FALSE(commands.contains("PASS")) << "the password never goes in clear to a server that wants TLS";
  EXPECT_FALSE(commands.contains("PASV")) << commands.toStdString();

  // The same project remembering FTPS asks for TLS first, whatever the preference says.
  QFile::resize(log, 0);
  SaveProject([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
    project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("ftps"));
    project.Dyn().SetValue(u"PageUrl", QByteArray("http://127.0.0.1:9/"));
  });
  Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment());
  EXPECT_TRUE(ReadAll(log).startsWith("AUTH TLS")) << ReadAll(log).toStdString();
}

// An SFTP server that stops answering (sshd and its sessions stopped, every connection left open)
// at each step of a run a stop can be aimed at from outside: the login, the server check file on
// it as the extra sessions log in, the site's files going in a batch. The run ends at the first
// reply time-out with that reason (never libssh's words for the cut that follows it), asks the
// silent server nothing more, and says the server check file is left for the next connection to
// remove exactly when it is there.
TEST_F(CommandLine, AFrozenSftpServerEndsTheRunAtOneReplyTimeOut) {
  SaveProject([](claProject& project) {
    for (qint64 id = 4; id <= 400; ++id)
      project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, 1, QStringLiteral("page%1").arg(id)));
  });
  struct Stop {
    const char* name;
    // Whether the run has come to the step, seen on the server.
    std::function<bool(SftpSite&)> reached;
    bool probeLeft;
  };
  const Stop stops[] = {
      {"login", [](SftpSite& site) { return site.server.ReadLog().contains(QStringLiteral("Accepted publickey")); }, false},
      {"server check file", [](SftpSite& site) { return QFile::exists(site.remote + u'/' + kServerCheck); }, true},
      {"server check file again", [](SftpSite& site) { return QFile::exists(site.remote + u'/' + kServerCheck); }, true},
      {"batch", [](SftpSite& site) { return QFile::exists(site.remote + QStringLiteral("/page10.html")); }, true},
  };
  // A run that comes to the step and ends published before the stop lands (on one processor the
  // test may get its turn only once the batch is up) met no stop: the row is tried again.
  constexpr int kAttempts = 5;
  for (int attempt = 1, row = 0; row < int(std::size(stops)); ++attempt) {
    const Stop& stop = stops[row];
    SCOPED_TRACE(stop.name);
    QTemporaryDir temp;
    // The sessions logging in beside the run's own as the server stops are not what this is
    // about: past ten unauthenticated connections sshd drops some at random, which ends one before
    // the stop.
    SftpSite site(temp, QStringLiteral("MaxStartups 100:30:200\n"));
    {
      std::unique_ptr<claProject> project = claProjectFile::Open(projectFile, false);
      ASSERT_TRUE(project);
      project->Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(site.server.Port));
      project->Dyn().Assign(u"LastPublishUser", QStringLiteral("site"));
      project->Dyn().Assign(u"LastPublishPath", QStringLiteral("/www/"));
      project->Dyn().Assign(u"LastPublishProtocol", QStringLiteral("sftp"));
      project->Dyn().SetValue(u"PageUrl", (site.web.Address() + u'/').toUtf8());
      ASSERT_EQ(claProjectFile::Save(*project, projectFile, false), claProjectFile::SaveResult::Saved);
    }
    QProcessEnvironment env =
        site.server.ClientUser(temp.filePath(QStringLiteral("user")), temp.filePath(QStringLiteral("no-agent")));
    env.insert(QStringLiteral("SOLVANTO_FTP_REPLY_TIMEOUT_MS"), QStringLiteral("1500"));
    QProcess process;
    process.setProcessEnvironment(Environment(env));
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), {QStringLiteral("--publish"), projectFile});
    ASSERT_TRUE(process.waitForStarted(10000));
    const QString probe = site.remote + u'/' + kServerCheck;
    ASSERT_TRUE(WaitFor([&] { return process.state() == QProcess::NotRunning || stop.reached(site); }, kPublishRun));
    const bool frozen = process.state() != QProcess::NotRunning;
    if (frozen) site.server.Signal(SIGSTOP);
    const Outcome outcome = Collect(process, WaitFor([&] { return process.state() == QProcess::NotRunning; }, kProgramExit),
                                    QStringLiteral("the program did not end within a minute of the server's stop"));
    site.server.Signal(SIGCONT);
    if (outcome.status == 0 && attempt < kAttempts) {
      std::printf("the run of \"%s\" was published before the stop landed; trying again\n", stop.name);
      continue;
    }
    attempt = 0;
    ++row;
    ASSERT_TRUE(frozen) << "the run ended before the server was stopped: " << outcome.errors.toStdString();
    EXPECT_EQ(outcome.status, claCommandLine::kFailed) << outcome.errors.toStdString();
    // One time-out was waited for and told; none after it.
    const QStringList lines = outcome.errors.split(u'\n');
    EXPECT_EQ(lines.filter(QStringLiteral("did not answer in 1.5 s")).size(), 1) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Socket error"))) << outcome.errors.toStdString();
    const bool left = QFile::exists(probe);
    if (stop.probeLeft) EXPECT_TRUE(left);
    // A probe on the server is always named. One whose upload had begun as the server stopped (a
    // busy machine stops it later than the step it waited for) may be there or not: only such a
    // one is named without being there.
    const bool named = outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishErrorProbeLeft")));
    const bool probeBegun =
        outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishStatusUploading"), QStringLiteral("solvantoServerCheck")));
    if (left) EXPECT_TRUE(named) << outcome.errors.toStdString();
    else if (named) EXPECT_TRUE(probeBegun) << "a probe named as left that never went\n" << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.contains(QStringLiteral("The server check file was removed."))) << outcome.errors.toStdString();
  }
}

// A start page that keeps the title every new page gets, in any language the program ships, names
// nothing of the site: the answer pages of its form and its shop, built from the command line,
// are headed by the project's file name.
TEST_F(CommandLine, TheAnswerPagesOfASiteWithAnUntitledStartPageNameTheProject) {
  for (const char* title : {"Neue Seite", "New Page"}) {
    SCOPED_TRACE(title);
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    project.Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de"));
    claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
    page->Dyn().Assign(u"Title", QString::fromUtf8(title));
    claSiteFixtures::AddArea(project, *page, 980, 400);
    LackingForm(project, *page);
    page->Area.back()->Space[0]->Item.back()->Dyn().Assign(u"Email", QStringLiteral("owner@shop.example"));
    LackingCart(project, *page);
    claCartProperties& shop = project.GlobalCartProperties();
    shop.Dyn()->Assign(shop.KeyOf(u"StoreMail"), QStringLiteral("shop@shop.example"));
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
    const QString out = mTemp.filePath(QStringLiteral("out-%1").arg(QString::fromUtf8(title).left(3)));
    const Outcome built = Run({QStringLiteral("--build"), projectFile, out});
    ASSERT_EQ(built.status, 0) << built.errors.toStdString();
    int scripts = 0;
    for (QDirIterator it(out + QStringLiteral("/support"), {QStringLiteral("*.php")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
      const QString path = it.next();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray text = f.readAll();
      const QRegularExpressionMatch named =
          QRegularExpression(QStringLiteral("(\\$sv_siteName = |'siteName' => )(['\"])([^'\"]*)\\2")).match(QString::fromUtf8(text));
      if (!named.hasMatch()) continue;
      ++scripts;
      EXPECT_EQ(named.captured(3).toStdString(), "Site") << path.toStdString();
    }
    EXPECT_GE(scripts, 2) << "the form's and the checkout's scripts";
  }
}

// A project file whose text item was saved with a height far too small for its 21 lines (written
// by a script, or laid out with other fonts): the built page shows the whole text inside its
// area, above the footer, as the editor shows it.
TEST_F(CommandLine, ABuildShowsTheWholeTextOfAFrameSavedTooSmall) {
  SOLVANTO_REQUIRE_CHROMIUM();
  qint64 textId = 0;
  {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    claPageArea* main = claSiteFixtures::AddArea(project, *page, 980, 500);
    claPageArea* footer = claSiteFixtures::AddArea(project, *page, 980, 120);
    footer->Dyn().Assign(u"BackgroundColor", claColor(40, 40, 40));
    QString runs;
    for (int line = 1; line <= 21; ++line)
      runs += QStringLiteral("Line %1 of the text%2|d~1|f~Arial|x~0|c~000000000|s~16|z~8|t~0~20~0|\\")
                  .arg(line)
                  .arg(line < 21 ? QStringLiteral("\r") : QString());
    auto store = std::make_unique<claDynamicVariables>(&project);
    store->Assign(u"Text", runs.toUtf8());
    auto text = claPageItem::New<claItemText>(&project, std::move(store), project.GetId());
    textId = text->Dyn().GetInt(u"Id");
    for (const auto& [key, value] : {std::pair{u"Left", 40}, {u"Top", 50}, {u"Width", 180}, {u"Height", 40}})
      text->Dyn().Assign(key, qint64(value));
    main->Space[0]->Item.push_back(std::move(text));
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }
  const QString site = mTemp.filePath(QStringLiteral("site"));
  const Outcome built = Run({QStringLiteral("--build"), projectFile, site});
  ASSERT_EQ(built.status, 0) << built.errors.toStdString();

  claBrowserProbe browser;
  claBrowserProbe::Options o;
  o.width = 1100;
  o.script = QStringLiteral(
                 "const item = document.querySelector('.pageItem%1');\n"
                 "if (!item) return {found: false};\n"
                 "const areas = document.querySelectorAll('[class*=\"pageAreaContent\"]');\n"
                 "let last = 0;\n"
                 "for (const e of item.querySelectorAll('*')) {\n"
                 "  const r = e.getBoundingClientRect();\n"
                 "  if (r.height > 0 && e.textContent.includes('Line 21')) last = Math.max(last, r.bottom);\n"
                 "}\n"
                 "return {found: true, last: last, item: item.getBoundingClientRect().bottom,\n"
                 "        area: areas[0].getBoundingClientRect().bottom, footer: areas[1].getBoundingClientRect().top};")
                 .arg(textId);
  const claBrowserProbe::Result r = browser.OpenFile(QDir(site).filePath(QStringLiteral("index.html")), o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
  const double last = v.value(QStringLiteral("last")).toDouble();
  EXPECT_GT(last, 500) << "the last line lies below the area's stored height";
  EXPECT_LE(last, v.value(QStringLiteral("item")).toDouble() + 0.5) << "inside the text's box";
  EXPECT_LE(v.value(QStringLiteral("item")).toDouble(), v.value(QStringLiteral("area")).toDouble() + 0.5)
      << "the box inside its area";
  EXPECT_LE(v.value(QStringLiteral("area")).toDouble(), v.value(QStringLiteral("footer")).toDouble() + 0.5)
      << "and the footer below it";
}

namespace {

// The environment of a German user: every variable a locale is read from.
QProcessEnvironment German(QProcessEnvironment env = {}) {
  for (const char* variable : {"LANG", "LC_ALL", "LC_MESSAGES"}) env.insert(QString::fromLatin1(variable), QStringLiteral("de_DE.UTF-8"));
  env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
  return env;
}

// A text of the German table, the English one left loaded for the rest of the test.
QString InGerman(const char* key, const QString& p1 = {}, const QString& p2 = {}, const QString& p3 = {}) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  const QString text = Multilingual::GetString(QString::fromLatin1(key), p1, p2, p3);
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  return text;
}

// The lines of `output` in English: those that read as a line of an English text of the table
// whose German text differs (its placeholders standing for anything), and those with words no
// German sentence has.
QStringList EnglishLines(const QString& output) {
  static const QList<QRegularExpression> english = [] {
    const QDir folder(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
    QHash<QString, QString> german;
    for (const auto& [key, text] : Multilingual::TextsOfFolder(folder, QStringLiteral("02 de"), u""))
      german.insert(key.toLower(), text);
    static const QRegularExpression placeholder(QStringLiteral("<!%[^%]*%!>"));
    QList<QRegularExpression> lines;
    for (const auto& [key, text] : Multilingual::TextsOfFolder(folder, QStringLiteral("01 en"), u"")) {
      if (german.value(key.toLower()) == text) continue;
      for (const QString& line : text.split(u'\n')) {
        // Too little text of its own to tell a language by.
        if (QString(line).remove(placeholder).simplified().size() < 12) continue;
        QString pattern;
        qsizetype at = 0;
        for (QRegularExpressionMatchIterator it = placeholder.globalMatch(line); it.hasNext();) {
          const QRegularExpressionMatch m = it.next();
          pattern += QRegularExpression::escape(line.mid(at, m.capturedStart() - at)) + QStringLiteral(".*");
          at = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(line.mid(at));
        lines << QRegularExpression(u'^' + pattern + u'$');
      }
    }
    return lines;
  }();
  static const QRegularExpression words(
      QStringLiteral("\\b(the|into|not|nothing|cannot|without|holds|remembers|Warning|Usage|Built|Stopped)\\b"));
  QStringList found;
  for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
    if (words.match(line).hasMatch() ||
        std::any_of(english.cbegin(), english.cend(), [&](const QRegularExpression& e) { return e.match(line).hasMatch(); }))
      found << line;
  }
  return found;
}

}  // namespace

// Under a German locale every end of --build and --publish that the command line words itself is
// German, as the window's are: built, built with a reader's warning, built short of what errors
// name, not built at a question, no target, no password, wrong arguments, and the help. A line of
// the English table, or with English words, fails its row.
TEST_F(CommandLine, TheBuildsAndPublishsEndsSpeakTheLocalesLanguage) {
  const QString out = mTemp.filePath(QStringLiteral("out"));
  const QString program = QFileInfo(QStringLiteral(SOLVANTO_EXECUTABLE)).fileName();
  const auto plain = [this] { SaveProject(); };
  QProcessEnvironment noPassword;
  const struct {
    const char* name;
    std::function<void()> make;
    QStringList arguments;
    int status;
    std::function<QStringList()> expected;  // German lines the run prints
  } rows[] = {
      {"built", plain, {"--build", projectFile, out}, 0, [&] { return QStringList{InGerman("CommandLineBuilt", out)}; }},
      {"built with the reader's warning",
       [&] {
         SaveProject();
         QFile file(projectFile);
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write(QByteArray(3000, 'z'));
       },
       {"--build", projectFile, out}, 0,
       [&] { return QStringList{InGerman("PublishCommandLineWarning", QString()), InGerman("CommandLineBuilt", out)}; }},
      {"built without the pictures that do not decode",
       [&] {
         claProject project;
         project.Dyn().Assign(u"WebsiteId", qint64(4711));
         claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
         claSiteFixtures::AddArea(project, *page, 980, 600);
         const claUndecodablePicture bad = claUndecodablePictures().front();
         const qint64 key = project.Media().InsertMedia(bad.bytes, QString::fromLatin1(bad.name), QImage(), QString());
         AddItem(project, *page, "Picture", 10)->Dyn().Assign(u"FileId", key);
         ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
       },
       {"--build", projectFile, out}, claCommandLine::kFailed,
       [&] { return QStringList{InGerman("CommandLineBuiltWithErrors", projectFile, out)}; }},
      {"not built at a question nobody answers",
       [&] {
         claProject project;
         project.Dyn().Assign(u"WebsiteId", qint64(4711));
         claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
         claSiteFixtures::AddArea(project, *page, 980, 400);
         LackingForm(project, *page);
         ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
       },
       {"--build", projectFile, out}, claCommandLine::kFailed,
       [&] { return QStringList{InGerman("CommandLineNotBuiltAtQuestion", projectFile)}; }},
      {"no publish target", plain, {"--publish", projectFile}, claCommandLine::kFailed,
       [&] { return QStringList{InGerman("CommandLineNoPublishTarget", projectFile)}; }},
      {"no password", [&] { SaveFtpProject(9, QStringLiteral("/site/"), QString()); }, {"--publish", projectFile},
       claCommandLine::kFailed,
       [&] {
         return QStringList{InGerman("CommandLineNoPassword", claPyFtpd::User(), QStringLiteral("127.0.0.1:9"),
                                     QString::fromLatin1(claCommandLine::kPasswordVariable))};
       }},
      {"a folder missing", plain, {"--build", projectFile}, claCommandLine::kUsage,
       [&] { return QStringList{InGerman("CommandLineBuildArguments"), InGerman("CommandLineHelpUsage")}; }},
      {"an unknown option", {}, {"--bogus"}, claCommandLine::kUsage,
       [&] { return QStringList{InGerman("CommandLineUnknownOption", QStringLiteral("--bogus"))}; }},
      {"the help", {}, {"--help"}, 0,
       [&] {
         Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
         const QStringList help = claCommandLine::HelpText(program).split(u'\n', Qt::SkipEmptyParts);
         Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
         return help;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QFile::remove(projectFile);
    QDir(out).removeRecursively();
    if (row.make) row.make();
    ASSERT_FALSE(HasFatalFailure());
    const Outcome outcome = Run(row.arguments, German(noPassword));
    EXPECT_EQ(outcome.status, row.status) << outcome.errors.toStdString();
    const QStringList lines = outcome.errors.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : row.expected())
      EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(line); }))
          << line.toStdString() << " missing in: " << outcome.errors.toStdString();
    EXPECT_EQ(EnglishLines(outcome.errors), QStringList()) << outcome.errors.toStdString();
  }
}

// "Accept always" in the publish window is the setting of a --publish started while the window is
// still open: the certificate's fingerprint is in the settings file at once, and the script's run
// over FTPS trusts the server the user trusted, where it once refused it and told the user to do
// what they had just done.
TEST_F(CommandLine, ACertificateAcceptedAlwaysInAnOpenWindowIsTrustedByAPublishBesideIt) {
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString pem = MakeCertificate(mTemp.path());
  claPyFtpd server(remote, mTemp.filePath(QStringLiteral("ftp.log")), pem);
  claPhpServer web(remote + QStringLiteral("/site"));
  SaveProject([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
    project.Dyn().Assign(u"LastPublishProtocol", QStringLiteral("ftps"));
    project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
  });
  ASSERT_FALSE(HasFatalFailure());

  // The window's settings are the program's, the file the script's run reads.
  claPreferences settings(QStringLiteral("Solvanto"), QStringLiteral(SOLVANTO_VERSION_TEXT));
  settings.PrefFolder = mTemp.filePath(QStringLiteral("config/") + QFileInfo(settings.PrefFolder).fileName());
  settings.File = QDir(settings.PrefFolder).filePath(QFileInfo(settings.File).fileName());
  QDir().mkpath(settings.PrefFolder);
  settings.Load();
  claTestSite site;
  site.folder = mTemp.filePath(QStringLiteral("build"));
  site.version = Host().LongVersion();
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  site.Finish();
  TestUserInterface().SetBoxesRunLoop(true);
  TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Alternate);  // Accept always
  const auto restore = qScopeGuard([] {
    TestUserInterface().SetChoiceAnswer(claUserInterface::Choice::Cancel);
    TestUserInterface().SetBoxesRunLoop(false);
  });
  auto window = std::make_unique<winPublish>(settings, nullptr);
  window->SetPublishFolder(site.folder, nullptr, site.folder);
  ASSERT_TRUE(window->Ready());
  window->SolvantoInfoFile = &site.manifest;
  window->Server().SolvantoInfoFile = &site.manifest;
  window->show();
  window->tabLogin()->setCurrentIndex(1);
  window->comServerFtp()->setEditText(QStringLiteral("127.0.0.1:%1").arg(server.Port));
  window->txtUserFtp()->setText(claPyFtpd::User());
  window->txtPasswordFtp()->setText(claPyFtpd::Password());
  window->cheSSL()->setChecked(true);
  window->pusOK_Action();
  ASSERT_TRUE(WaitFor([&] { return window->lstFolder()->count() > 0; }, 20000)) << window->staStatus()->text().toStdString();
  ASSERT_EQ(settings.FtpTrustedCertificates.size(), 1) << "the certificate was not asked about";

  const Outcome outcome = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment(false));
  EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/site/index.html"))) << outcome.errors.toStdString();
  EXPECT_FALSE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishCommandLineTrustCertificate"),
                                                               Multilingual::GetString(QStringLiteral("ButtonAcceptAlways")))))
      << outcome.errors.toStdString();
  window->pusCancel_Action();
}

// The pages go up while the rest of the site is still made: with the build held after its pages,
// a page is on the server, and the live folder's manifest is not there yet. Once the build goes
// on, the server ends with exactly the site --build makes. Over FTP and SFTP.
TEST_F(CommandLine, APublishSendsItsPagesWhileTheRestOfTheSiteIsBuilt) {
  const struct {
    const char* name;
    bool sftp;
  } cases[] = {{"FTP", false}, {"SFTP", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    std::optional<FtpSite> ftp;
    std::optional<SftpSite> sftp;
    QProcessEnvironment env;
    QString site;
    if (c.sftp) {
      sftp.emplace(temp);
      SaveSftpProject(sftp->server, sftp->web);
      env = SftpUser(sftp->server);
      site = sftp->remote;
    } else {
      ftp.emplace(temp);
      SaveFtpProject(ftp->server.Port, QStringLiteral("/site/"), ftp->web.Address());
      env = FtpEnvironment(false);
      site = ftp->site;
    }
    ASSERT_FALSE(HasFatalFailure());
    const QString hold = temp.filePath(QStringLiteral("go on"));
    QProcess process;
    EXPECT_TRUE(StartHeldPublish(process, env, hold, site + QStringLiteral("/about.html"))) << "no page went up while the site was built";
    EXPECT_NE(process.state(), QProcess::NotRunning) << "the build was not held";
    EXPECT_FALSE(QFileInfo::exists(site + u'/' + kManifest)) << "the manifest went before the build was whole";
    WriteAll(hold, "");
    const Outcome outcome = Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the publish did not end"));
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("Published to"))) << outcome.errors.toStdString();
    const QString built = temp.filePath(QStringLiteral("built"));
    const Outcome build = Run({QStringLiteral("--build"), projectFile, built});
    ASSERT_EQ(build.status, 0) << build.errors.toStdString();
    EXPECT_EQ(DiffersFromBuild(site, built).toStdString(), "") << outcome.errors.toStdString();
  }
}

// A page sent while the site was built that the build then writes again reaches the server in
// its final bytes: a first build dates its style sheet only once it is written, and the pages,
// which link it by that date, are written again then. The run compares what went early with the
// build's end, stores each such page again, and the server holds what --build makes.
TEST_F(CommandLine, APageSentEarlyThatTheBuildWritesAgainGoesAgainInItsFinalBytes) {
  FtpSite ftp(mTemp);
  SaveFtpProject(ftp.server.Port, QStringLiteral("/site/"), ftp.web.Address());
  ASSERT_FALSE(HasFatalFailure());
  // A cache of its own: no memo of an earlier build's dates.
  QProcessEnvironment env = FtpEnvironment(false);
  env.insert(QStringLiteral("XDG_CACHE_HOME"), mTemp.filePath(QStringLiteral("cache")));
  const QString hold = mTemp.filePath(QStringLiteral("go on"));
  QProcess process;
  EXPECT_TRUE(StartHeldPublish(process, env, hold, ftp.site + QStringLiteral("/about.html")));
  WriteAll(hold, "");
  const Outcome outcome = Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the publish did not end"));
  ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
  const QStringList stores = QString::fromUtf8(ReadAll(ftp.log)).split(u'\n').filter(QRegularExpression(QStringLiteral("^STOR .*about\\.html$")));
  EXPECT_EQ(stores.size(), 2) << "sent early, then in its final bytes; " << ReadAll(ftp.log).toStdString();
  const QString built = mTemp.filePath(QStringLiteral("built"));
  const Outcome build = Run({QStringLiteral("--build"), projectFile, built}, env);
  ASSERT_EQ(build.status, 0) << build.errors.toStdString();
  EXPECT_EQ(DiffersFromBuild(ftp.site, built).toStdString(), "") << outcome.errors.toStdString();
}

// A publish killed after pages went up while its site was built leaves names no manifest lists;
// the next --publish stores over them, ends 0, and the server holds exactly what --build makes.
TEST_F(CommandLine, APublishKilledAfterItsEarlyPagesIsRepairedByTheNext) {
  FtpSite ftp(mTemp);
  SaveFtpProject(ftp.server.Port, QStringLiteral("/site/"), ftp.web.Address());
  ASSERT_FALSE(HasFatalFailure());
  QProcessEnvironment held = FtpEnvironment(false);
  held.insert(QString::fromLatin1(kHoldBuild), mTemp.filePath(QStringLiteral("never")));
  const QString page = ftp.site + QStringLiteral("/about.html");
  const Outcome killed = RunAndSignal({QStringLiteral("--publish"), projectFile}, held,
                                      [&] { return QFileInfo::exists(page); }, SIGKILL);
  ASSERT_EQ(killed.status, -2) << killed.errors.toStdString();
  ASSERT_TRUE(QFileInfo::exists(page));
  const Outcome next = Run({QStringLiteral("--publish"), projectFile}, FtpEnvironment(false));
  ASSERT_EQ(next.status, 0) << next.errors.toStdString() << "\n--- the server's log:\n" << ReadAll(ftp.server.TimedLog).toStdString() << "\n--- its output:\n" << ftp.server.mProcess.Output().toStdString();
  const QString built = mTemp.filePath(QStringLiteral("built"));
  const Outcome build = Run({QStringLiteral("--build"), projectFile, built});
  ASSERT_EQ(build.status, 0) << build.errors.toStdString();
  EXPECT_EQ(DiffersFromBuild(ftp.site, built).toStdString(), "") << next.errors.toStdString();
}

// A signal while the site is built, after pages went up early: the run removes each of them (they
// were new names) before it says goodbye, and says so: not that nothing was sent, which is untrue
// once a store went, nor that the server holds a part of the site.
TEST_F(CommandLine, ASignalDuringTheBuildTakesTheEarlyPagesBackAndSaysSo) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  WriteAll(remote + QStringLiteral("/site/index.html"), QByteArrayLiteral("the page before"));
  const QString log = temp.filePath(QStringLiteral("ftp.log"));
  claPyFtpd server(remote, log, {}, nullptr, {QStringLiteral("--log-sessions")});
  claPhpServer web(remote + QStringLiteral("/site"));
  SaveFtpProject(server.Port, QStringLiteral("/site/"), web.Address());
  ASSERT_FALSE(HasFatalFailure());
  const auto commands = [&] { return QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts); };
  const QString hold = temp.filePath(QStringLiteral("go on"));
  QProcess process;
  ASSERT_TRUE(StartHeldPublish(process, FtpEnvironment(false), hold, remote + QStringLiteral("/site/about.html")));
  ::kill(pid_t(process.processId()), SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return !commands().filter(QRegularExpression(QStringLiteral("^DELE .*about\\.html$"))).isEmpty(); },
                      kPublishRun, "the early page's removal"));
  WriteAll(hold, "");
  const Outcome outcome = Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the publish did not end"));
  // Every connection, also one the stop ended before its login.
  const auto opened = [&] { return commands().filter(QRegularExpression(QStringLiteral("^OPENED \\d+$"))).size(); };
  const auto closed = [&] { return commands().filter(QRegularExpression(QStringLiteral("^CLOSED \\d+$"))).size(); };
  WaitFor([&] { return closed() >= opened(); }, kServerStart, "every connection's end");
  const QStringList lines = commands();
  const std::string told = QString(outcome.errors + QStringLiteral("\n--- the server's log:\n") + lines.join(u'\n')).toStdString();
  EXPECT_EQ(outcome.status, 128 + SIGTERM) << told;
  EXPECT_TRUE(outcome.errors.contains(Multilingual::GetString(QStringLiteral("PublishCommandLineStoppedEarlyRemoved"),
                                                              QStringLiteral("SIGTERM"), QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port))))
      << told;
  EXPECT_FALSE(outcome.errors.contains(QStringLiteral("before anything was sent"))) << told;
  for (const QString& line : lines.filter(QRegularExpression(QStringLiteral("^STOR ")))) {
    const QString name = line.mid(5);
    EXPECT_GT(lines.lastIndexOf(QStringLiteral("DELE ") + name), lines.indexOf(line)) << name.toStdString() << " was not removed; " << told;
  }
  EXPECT_EQ(Tree(remote + QStringLiteral("/site")).keys(), QStringList{QStringLiteral("index.html")}) << told;
  EXPECT_EQ(ReadAll(remote + QStringLiteral("/site/index.html")), QByteArrayLiteral("the page before")) << told;
  EXPECT_EQ(SessionsLetInWithoutGoodbye(server).toStdString(), "") << "every session let in said goodbye; " << told;
  EXPECT_EQ(closed(), opened()) << told;
}

// A build that fails after its pages went up early, and a server that refuses to remove one of
// them: the end says which file is still on the server, never that nothing was sent.
TEST_F(CommandLine, AnEarlyPageTheServerKeepsIsNamedWhenTheBuildFails) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = temp.filePath(QStringLiteral("ftp.log"));
  const QString refusing = temp.filePath(QStringLiteral("refuse"));
  WriteAll(refusing, "");
  claPyFtpd server(remote, log, {}, nullptr, {QStringLiteral("--refuse-dele"), QStringLiteral("site/about.html"), refusing});
  claPhpServer web(remote + QStringLiteral("/site"));
  SaveProject([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
    project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 4, 1, QStringLiteral("brochure.pdf")));
    project.Page.back()->Dyn().Assign(u"Alias", mTemp.filePath(QStringLiteral("missing.pdf")));
  });
  ASSERT_FALSE(HasFatalFailure());
  const QString hold = temp.filePath(QStringLiteral("go on"));
  QProcess process;
  EXPECT_TRUE(StartHeldPublish(process, FtpEnvironment(false), hold, remote + QStringLiteral("/site/about.html")));
  WriteAll(hold, "");
  const Outcome outcome = Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the publish did not end"));
  const std::string told = QString(outcome.errors + QStringLiteral("\n--- the server's log:\n") + QString::fromUtf8(ReadAll(log))).toStdString();
  EXPECT_EQ(outcome.status, claCommandLine::kFailed) << told;
  EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Published to"))) << told;
  const QString left = Multilingual::GetString(QStringLiteral("PublishEarlyFilesNotRemoved"), QStringLiteral("about.html"));
  EXPECT_TRUE(outcome.errors.contains(left)) << told;
  EXPECT_EQ(Tree(remote + QStringLiteral("/site")).keys(), QStringList{QStringLiteral("about.html")}) << told;
}

// The host's limit met while the site is built: the pages go over the run's own lanes, logged in
// ahead of its walk, so a lane the host refuses then is one more of the run's own count. What the
// run remembers is what the host took at once, the run's own connection among them, never fewer.
TEST_F(CommandLine, AHostsLimitMetWhileTheSiteIsBuiltIsRememberedAsTheCountItTook) {
  constexpr int kTakes = 3;
  const QString remote = mTemp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/site"));
  const QString log = mTemp.filePath(QStringLiteral("ftp.log"));
  claPyFtpd server(remote, log, QString(), nullptr,
                   {QStringLiteral("--max-cons-per-ip"), QString::number(kTakes), QStringLiteral("--log-sessions")});
  claPhpServer web(remote + QStringLiteral("/site"));
  // More pages than the host takes connections: the build asks for more lanes than it lets in.
  SaveProject([&](claProject& project) {
    project.Dyn().Assign(u"LastPublishServer", QStringLiteral("127.0.0.1:%1").arg(server.Port));
    project.Dyn().Assign(u"LastPublishUser", claPyFtpd::User());
    project.Dyn().Assign(u"LastPublishPath", QStringLiteral("/site/"));
    project.Dyn().SetValue(u"PageUrl", (web.Address() + u'/').toUtf8());
    for (qint64 id = 4; id <= 16; ++id)
      project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, 1, QStringLiteral("page%1").arg(id)));
  });
  ASSERT_FALSE(HasFatalFailure());
  const auto lines = [&] { return QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts); };
  const QString hold = mTemp.filePath(QStringLiteral("go on"));
  QProcess process;
  EXPECT_TRUE(StartHeldPublish(process, FtpEnvironment(false), hold, remote + QStringLiteral("/site/about.html")))
      << "no page went up while the site was built";
  EXPECT_TRUE(WaitFor([&] { return lines().contains(QStringLiteral("REFUSED")) || process.state() == QProcess::NotRunning; },
                      kPublishRun, "the host's refusal while the site is built") &&
              lines().contains(QStringLiteral("REFUSED")))
      << lines().join(u'\n').toStdString();
  EXPECT_NE(process.state(), QProcess::NotRunning) << "the build was not held";
  WriteAll(hold, "");
  const Outcome outcome = Collect(process, process.waitForFinished(claScaled(kPublishRun)), QStringLiteral("the publish did not end"));
  const std::string told = QString(outcome.errors + QStringLiteral("\n--- the server's log:\n") + lines().join(u'\n')).toStdString();
  ASSERT_EQ(outcome.status, 0) << told;
  const QString file = SettingsFileIn(mTemp.filePath(QStringLiteral("config")));
  ASSERT_FALSE(file.isEmpty()) << "no settings file written; " << told;
  EXPECT_EQ(ConnectionsTakenIn(file), QStringList{QStringLiteral("127.0.0.1 %1 site\t%2").arg(server.Port).arg(kTakes)}) << told;
  // Every connection the run asked the host for, let in or refused: its own, the one its
  // confirmations may take beside it, and the lanes of the walk's first step, no more.
  const QStringList all = lines();
  const qsizetype tried = all.count(QStringLiteral("REFUSED")) + all.filter(QRegularExpression(QStringLiteral("^OPENED "))).size();
  EXPECT_LE(tried, 2 + claFtpSocket::kFirstFtpConnections) << told;
}
