// The statistics viewer of an exported site: the folder it writes, the texts it fills into the
// viewer's script (hostile ones included, run by PHP), rebuilds into an earlier output, the dates
// the written files carry, and the folder the counter writes into.
#include "BuildFixture.h"
#include "claException.h"
#include "claHost.h"
#include "claTestTools.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {

constexpr const char16_t* kTexts[] = {
    u"StatsStringToday",      u"StatsStringThisMonth",  u"StatsStringThisYear",
    u"StatsStringTotal",      u"StatsStringTotalFormat", u"StatsStringTimeFormat",
    u"StatsStringDayFormat",  u"StatsStringMonthFormat", u"StatsStringOpenWebsite"};
constexpr const char* kVariables[] = {"Today",      "ThisMonth",  "ThisYear",    "Total",      "TotalFormat",
                                      "TimeFormat", "DayFormat", "MonthFormat", "OpenWebsite"};

QString DataStats() { return Host().DataFolder().filePath(QStringLiteral("stats")); }

class StatsExport : public BuildFixture {
 protected:
  void SetUp() override {
    AddPage(1, 0, "index");
    project.Dyn().Assign(u"IncludeStats", true);
  }
  void TearDown() override { Host().SetDataFolder(mDataFolder); }

  QString Stats() const { return Out() + QStringLiteral("/support/stats"); }

  // One build run's statistics, as the site build makes them.
  std::unique_ptr<claCreateWebsite> Run() {
    auto site = Context();
    project.ExportStats(nullptr, *site, false);
    return site;
  }

  // A copy of the data folder's statistics folder (and what the viewer page links) to change,
  // used by the next runs.
  QString UseDataCopy() {
    const QString data = temp.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    for (const char* name : {"stats", "jquery", "spinner"})
      claHost::CopyFile(Host().DataFolder().filePath(QLatin1String(name)), data, QString());
    Host().SetDataFolder(QDir(data));
    return data + QStringLiteral("/stats");
  }

  // What PHP holds in the nine variables of the written script, as the bytes of each.
  QList<QByteArray> PhpValues() {
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (php.isEmpty()) {
      ADD_FAILURE() << "php is not installed";
      return {};
    }
    QByteArray code = "require '" + QFile::encodeName(Stats()) + "/functions.php'; echo json_encode(array(";
    for (const char* name : kVariables) code += QByteArray("bin2hex($solvantoStats") + name + "),";
    code += "));";
    QProcess p;
    p.start(php, {QStringLiteral("-n"), QStringLiteral("-r"), QString::fromUtf8(code)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
      ADD_FAILURE() << "php failed: " << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
      return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    QList<QByteArray> values;
    const QByteArray inner = out.trimmed().mid(1).chopped(1);
    for (const QByteArray& hex : inner.split(',')) values << QByteArray::fromHex(hex.mid(1).chopped(1));
    return values;
  }

  // Counts one visit as the counter script does, under PHP; with `trace`, under strace, which
  // writes the calls that put the record on the disk into that file. Answers PHP's exit status.
  int RecordVisit(const QString& page, const QString& errorLog, const QString& trace = {}) {
    const QByteArray code = "require '" + QFile::encodeName(Stats()) + "/functions.php'; exit(solvantoStatsRecord('" +
                            page.toUtf8() + "', time()) ? 0 : 1);";
    QStringList arguments = {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("log_errors=1"),
                             QStringLiteral("-d"), QStringLiteral("error_log=") + errorLog,
                             QStringLiteral("-r"), QString::fromUtf8(code)};
    QString program = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (!trace.isEmpty()) {
      arguments = QStringList{QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-o"), trace,
                              QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"),
                              program} + arguments;
      program = QStandardPaths::findExecutable(QStringLiteral("strace"));
    }
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // The visits the record holds, -1 when it cannot be read.
  qint64 Total() const {
    const QByteArray bytes = Read(Saved() + QStringLiteral("/stats_visits.php"));
    const QByteArray guard = "<?php exit; ?>\n";
    if (!bytes.startsWith(guard)) return -1;
    const QJsonDocument json = QJsonDocument::fromJson(bytes.mid(guard.size()));
    return json.isObject() ? json.object().value(QStringLiteral("total")).toInteger(-1) : -1;
  }
  QString Saved() const { return Out() + QStringLiteral("/support/saved"); }

  static QString Lint(const QString& file) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("php")), {QStringLiteral("-n"), QStringLiteral("-l"), file});
    if (!p.waitForFinished(30000)) return QStringLiteral("php -l did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  }

 private:
  QDir mDataFolder = Host().DataFolder();
};

TEST_F(StatsExport, TheViewerFolderHoldsEveryDataFileTheWrappedPageAndTheSavedFolder) {
  Run();
  QDirIterator it(DataStats(), QDir::Files, QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString name = QDir(DataStats()).relativeFilePath(it.next());
    EXPECT_TRUE(QFileInfo::exists(Stats() + u'/' + name)) << name.toStdString();
    ++files;
  }
  EXPECT_GE(files, 5);

  const QString page = QString::fromUtf8(Read(Stats() + QStringLiteral("/index.php")));
  EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\r\n")));
  EXPECT_TRUE(page.contains(QStringLiteral("<title>Site Stats</title>")));
  EXPECT_TRUE(page.contains(QStringLiteral(
      "<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=0\" />\r\n"
      "<meta name=\"apple-mobile-web-app-capable\" content=\"yes\" />\r\n"
      "<link rel=\"apple-touch-icon\" href=\"iPhoneIcon.png\" sizes=\"57x57\">\r\n"
      "<link rel=\"apple-touch-icon\" href=\"iPhoneRetinaIcon.png\" sizes=\"114x114\">\r\n"
      "<link href=\"iPhoneSpashScreen.png\" media=\"(device-width: 320px)\" rel=\"apple-touch-startup-image\">\r\n"
      "<link href=\"iPhoneRetinaSpashScreen.png\" media=\"(device-width: 320px) and (-webkit-device-pixel-ratio: 2)\" "
      "rel=\"apple-touch-startup-image\">\r\n"
      "<link href=\"iPhone5SpashScreen.png\" media=\"(device-width: 320px) and (device-height: 568px) and "
      "(-webkit-device-pixel-ratio: 2)\" rel=\"apple-touch-startup-image\">\r\n")));
  EXPECT_TRUE(page.contains(QStringLiteral("spinner/script.js")));
  EXPECT_FALSE(page.contains(QStringLiteral("stats.js")));  // the viewer counts no visit of its own
  // The viewer's body follows the body tag, its line ends made CR LF.
  const qsizetype body = page.indexOf(QStringLiteral("<body "));
  ASSERT_GT(body, 0);
  EXPECT_GT(page.indexOf(QStringLiteral("require_once __DIR__ . '/functions.php';\r\n")), body);
  EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
  EXPECT_TRUE(page.endsWith(QStringLiteral("</body>\r\n</html>\r\n")));
  EXPECT_EQ(Lint(Stats() + QStringLiteral("/index.php")), QString());

  for (const char* icon : {"iPhoneIcon.png", "iPhoneRetinaIcon.png", "iPhoneSpashScreen.png",
                           "iPhoneRetinaSpashScreen.png", "iPhone5SpashScreen.png"}) {
    EXPECT_FALSE(QImage(Stats() + u'/' + QLatin1String(icon)).isNull()) << icon;
  }

  // The counter's folder: writable for the site's scripts, which run as the files' owner, and for
  // nobody else.
  const QFileInfo saved(Out() + QStringLiteral("/support/saved"));
  ASSERT_TRUE(saved.isDir());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(saved.absoluteFilePath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// The nine texts land in single-quoted PHP strings; whatever they hold, PHP reads back exactly the
// text (line ends as the file writes them), runs nothing of it, and the script stays valid.
TEST_F(StatsExport, EveryTextReachesPhpAsTextWhateverItHolds) {
  struct Case {
    const char* name;
    QString value;
    qint64 encoding;
    QByteArray expected;  // the bytes PHP holds; empty: the value in UTF-8
  };
  const QString marker = temp.path() + QStringLiteral("/executed");
  const Case cases[] = {
      {"plain", QStringLiteral("Heute"), 0, {}},
      {"empty removes the placeholder", QString(), 0, {}},
      {"single quote", QStringLiteral("Today's"), 0, {}},
      {"backslash at the end", QStringLiteral("C:\\"), 0, {}},
      {"escaped quote", QStringLiteral("\\'"), 0, {}},
      {"closing tag", QStringLiteral("?> <?php echo 'x'; ?>"), 0, {}},
      {"code", QStringLiteral("'; touch('") + marker + QStringLiteral("'); $a = '"), 0, {}},
      {"interpolation", QStringLiteral("$_SERVER {$x} ${y}"), 0, {}},
      {"placeholder of another text", QStringLiteral("<!%PLACEHOLDER#9%!>"), 0, {}},
      {"markup", QStringLiteral("<script>alert(1)</script>&amp;"), 0, {}},
      {"line end", QStringLiteral("a\nb"), 0, QByteArray("a\r\nb")},
      {"unicode", QStringLiteral("Übersicht – 今日"), 0, {}},
      {"latin 1", QStringLiteral("Übersicht"), 1, QByteArray("\xDC" "bersicht")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project.Dyn().Assign(u"CodeFileEncoding", c.encoding);
    // Each text gets the value with its own number, so that a text filled into the wrong place shows.
    for (int i = 0; i < 9; ++i)
      project.Dyn().Assign(kTexts[i], (c.value.isEmpty() ? QString() : c.value + QString::number(i)).toUtf8());
    Run();
    const QString script = Stats() + QStringLiteral("/functions.php");
    EXPECT_EQ(Lint(script), QString());
    const QList<QByteArray> values = PhpValues();
    ASSERT_EQ(values.size(), 9);
    for (int i = 0; i < 9; ++i) {
      QByteArray expected = c.expected.isEmpty() ? c.value.toUtf8() : c.expected;
      if (!c.value.isEmpty()) expected += QByteArray::number(i);
      EXPECT_EQ(values[i], expected) << kVariables[i];
    }
    EXPECT_FALSE(QFileInfo::exists(marker));
  }
}

// A record replaced by a rename whose bytes were not yet on the disk is empty after a power cut.
TEST_F(StatsExport, TheCounterPutsTheNewRecordOnTheDiskBeforeItRenamesIt) {
  SOLVANTO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty(), QStringLiteral("php is not installed"));
  SOLVANTO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty(),
                        QStringLiteral("strace is not installed"));
  Run();
  const QString log = temp.filePath(QStringLiteral("php.log"));
  const QString trace = temp.filePath(QStringLiteral("trace.txt"));
  for (int visit = 1; visit <= 2; ++visit) {  // a new record, then one replaced
    SCOPED_TRACE(visit);
    ASSERT_EQ(RecordVisit(QStringLiteral("/index.html"), log, trace), 0) << Read(log).toStdString();
    EXPECT_EQ(Total(), visit);
    const QStringList calls = QString::fromUtf8(Read(trace)).split(u'\n');
    qsizetype synced = -1, renamed = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
      if (synced < 0 && calls[i].contains(QRegularExpression(QStringLiteral("\\bf(data)?sync\\(\\d+<[^>]*/stats_visits\\.php\\.tmp>\\) = 0"))))
        synced = i;
      if (renamed < 0 && calls[i].contains(QStringLiteral("stats_visits.php.tmp\", ")) && calls[i].contains(QStringLiteral("= 0")))
        renamed = i;
    }
    EXPECT_GE(synced, 0) << Read(trace).toStdString();
    EXPECT_GT(renamed, synced) << Read(trace).toStdString();
  }
}

// One damaged record must not stop the counting for good: it is kept under a dated name, the count
// starts again once, and the log says so once.
TEST_F(StatsExport, ADamagedRecordIsSetAsideOnceAndCountingStartsAgain) {
  SOLVANTO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty(), QStringLiteral("php is not installed"));
  Run();
  const QString log = temp.filePath(QStringLiteral("php.log"));
  const QByteArray damaged = "<?php exit; ?>\n{\"total\":12";
  WriteFile(Saved() + QStringLiteral("/stats_visits.php"), damaged);
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    ASSERT_EQ(RecordVisit(QStringLiteral("/about.html"), log), 0) << Read(log).toStdString();
    EXPECT_EQ(Total(), visit);
    const QStringList aside =
        QDir(Saved()).entryList({QStringLiteral("stats_visits-damaged-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^stats_visits-damaged-\\d{8}-\\d{6}\\.txt$")).match(aside[0]).hasMatch())
        << aside[0].toStdString();
    EXPECT_EQ(Read(Saved() + u'/' + aside[0]), damaged);
    EXPECT_EQ(Read(log).count("was damaged"), 1) << Read(log).toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(Saved() + QStringLiteral("/stats_visits.php.tmp")));
}

TEST_F(StatsExport, ARebuildIntoTheSameOutputWrapsOnceAndTakesTheNewTexts) {
  project.Dyn().Assign(u"StatsStringToday", QByteArray("First"));
  Run();
  const QByteArray first = Read(Stats() + QStringLiteral("/index.php"));
  project.Dyn().Assign(u"StatsStringToday", QByteArray("Second"));
  Run();
  const QByteArray second = Read(Stats() + QStringLiteral("/index.php"));
  EXPECT_EQ(second.count("<!DOCTYPE html>"), 1);
  EXPECT_EQ(second.count("<body "), 1);
  EXPECT_EQ(second.count("<title>"), 1);
  EXPECT_EQ(first.size(), second.size());
  const QByteArray script = Read(Stats() + QStringLiteral("/functions.php"));
  EXPECT_TRUE(script.contains("$solvantoStatsToday = 'Second';"));
  EXPECT_FALSE(script.contains("First"));
}

TEST_F(StatsExport, AnExistingViewerFolderKeepsItsOtherFiles) {
  QDir().mkpath(Stats());
  WriteFile(Stats() + QStringLiteral("/own.txt"), "mine");
  WriteFile(Stats() + QStringLiteral("/stats.js"), "an older counter");
  Run();
  EXPECT_EQ(Read(Stats() + QStringLiteral("/own.txt")), QByteArray("mine"));
  EXPECT_EQ(Read(Stats() + QStringLiteral("/stats.js")), Read(DataStats() + QStringLiteral("/stats.js")));
  EXPECT_TRUE(Read(Stats() + QStringLiteral("/index.php")).startsWith("<!DOCTYPE html>"));
  EXPECT_FALSE(Read(Stats() + QStringLiteral("/functions.php")).contains("<!%PLACEHOLDER#"));
}

// The project's date moves to the build time only when a template is strictly newer than it; each
// written file carries the project's date as it is when that file is written (the viewer page is
// written before the script's template is looked at).
TEST_F(StatsExport, NewerTemplatesMoveTheProjectDateAndTheFilesCarryIt) {
  const QString data = UseDataCopy();
  const QDateTime base = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
  struct Case {
    const char* name;
    int pageOffset;  // seconds from the project's date
    int functionsOffset;
    bool pageMoved;  // the viewer page carries the build time
    bool functionsMoved;
  };
  const Case cases[] = {
      {"both older", -60, -60, false, false},
      {"equal dates", 0, 0, false, false},
      {"page newer", 60, -60, true, true},
      {"script newer", -60, 60, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project.Dyn().Assign(u"ModificationDate", claDate{double(base.toSecsSinceEpoch())});
    auto setDate = [&](const char* name, int offset) {
      QFile f(data + u'/' + QLatin1String(name));
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(base.addSecs(offset), QFileDevice::FileModificationTime));
    };
    setDate("index.php", c.pageOffset);
    setDate("functions.php", c.functionsOffset);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto site = Run();
    // The run moves its own date; the project takes it at the job's finish.
    EXPECT_EQ(qint64(project.Dyn().GetDate(u"ModificationDate").seconds), base.toSecsSinceEpoch());
    site->ApplyToProject();
    const qint64 date = qint64(project.Dyn().GetDate(u"ModificationDate").seconds);
    if (c.functionsMoved)
      EXPECT_GE(date, before);
    else
      EXPECT_EQ(date, base.toSecsSinceEpoch());
    const auto written = [&](const char* name) {
      return QFileInfo(Stats() + u'/' + QLatin1String(name)).lastModified().toSecsSinceEpoch();
    };
    EXPECT_EQ(written("functions.php"), date);
    EXPECT_EQ(written("index.php"), c.pageMoved ? date : base.toSecsSinceEpoch());
  }
}

TEST_F(StatsExport, AMissingTemplateEndsTheRunWithAnError) {
  const QString data = UseDataCopy();
  ASSERT_TRUE(QFile::remove(data + QStringLiteral("/functions.php")));
  EXPECT_THROW(Run(), claIOException);
  EXPECT_TRUE(Read(Stats() + QStringLiteral("/index.php")).startsWith("<!DOCTYPE html>"));  // written before
  ASSERT_TRUE(QDir(data).removeRecursively());
  EXPECT_THROW(Run(), claIOException);
}

}  // namespace
