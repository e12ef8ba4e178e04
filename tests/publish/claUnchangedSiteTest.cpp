// A publish sends what changed: two builds of an unchanged project write the same bytes with the
// same dates into every file but the manifest's own time line, so that the change detection of a
// re-publish leaves only the manifest to send; an edit moves the stamps of what it touched.
#include "claPublishTestSupport.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHost.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claServerFileNames.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <functional>

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

namespace {

struct Written {
  QByteArray bytes;
  qint64 modified = 0;  // milliseconds
};

QMap<QString, Written> Files(const QString& root) {
  QMap<QString, Written> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(QDir(root).relativeFilePath(path),
                 Written{ReadAll(path), QFileInfo(path).lastModified().toMSecsSinceEpoch()});
  }
  return files;
}

// A publish build of `project` into a new folder below `temp`; the folder.
QString Publish(claProject& project, QTemporaryDir& temp, const QString& name) {
  const QString folder = temp.filePath(name);
  claPerformProgress progress;
  auto website =
      claSiteBuild(project, {.folder = folder, .kind = BuildKind::Publish, .websiteName = QStringLiteral("Site")},
                   &progress)
          .Run()
          .website;
  EXPECT_TRUE(website) << name.toStdString();
  return folder;
}

// Returns once the clock shows a later second than `after`: a build then could only stamp its
// files differently if it stamped them with its own time.
void WaitForTheNextSecond(qint64 after) {
  ASSERT_TRUE(WaitFor([after] { return QDateTime::currentSecsSinceEpoch() > after; }, 20000))
      << "the clock did not pass the second of the first build";
}

const QRegularExpression kStamp(QStringLiteral("\\?cdate=([0-9]{14})"));

// The fixture's start page: a PHP page, as its blog needs a session.
const QString kStartPage = QStringLiteral("index.php");

QString StampOf(const QByteArray& page) { return kStamp.match(QString::fromUtf8(page)).captured(1); }

// The fixture's site with an address, robots.txt and a sitemap.
void WithSiteWideFiles(claProject& project) {
  claSiteFixtures::BuildFixtureA(project);
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://www.example.org"));
  project.Dyn().Assign(u"RobotsTxtCreate", true);
  project.Dyn().Assign(u"SitemapXmlCreate", true);
}

}  // namespace

TEST(UnchangedSite, TwoBuildsDifferInTheManifestsTimeAloneAndARepublishSendsOnlyTheManifest) {
  QTemporaryDir temp;
  claProject project;
  WithSiteWideFiles(project);

  const qint64 started = QDateTime::currentSecsSinceEpoch();
  const QMap<QString, Written> first = Files(Publish(project, temp, QStringLiteral("first")));
  WaitForTheNextSecond(started);
  const QMap<QString, Written> second = Files(Publish(project, temp, QStringLiteral("second")));

  ASSERT_EQ(first.keys(), second.keys());
  for (const QString& name : {QStringLiteral("robots.txt"), QStringLiteral("sitemap.xml"),
                              QStringLiteral("support/global_style.css"), kStartPage})
    EXPECT_TRUE(first.contains(name)) << name.toStdString() << " was not built";
  EXPECT_FALSE(StampOf(first.value(kStartPage).bytes).isEmpty());
  for (const QString& name : first.keys()) {
    if (name == kManifest) continue;
    EXPECT_EQ(first[name].bytes, second[name].bytes) << name.toStdString();
    EXPECT_EQ(first[name].modified / 1000, second[name].modified / 1000) << name.toStdString();
  }
  QStringList firstLines = QString::fromUtf8(first.value(QString(kManifest)).bytes).split(u'\r');
  QStringList secondLines = QString::fromUtf8(second.value(QString(kManifest)).bytes).split(u'\r');
  ASSERT_GT(firstLines.size(), 4);
  ASSERT_EQ(firstLines.size(), secondLines.size());
  firstLines.removeAt(3);  // the manifest's own time
  secondLines.removeAt(3);
  for (qsizetype i = 0; i < firstLines.size(); ++i)
    EXPECT_EQ(firstLines[i].toStdString(), secondLines[i].toStdString());

  // The server holds the first build's manifest; the second build is published over it.
  claSolvantoInfoFile remote, local;
  remote.SetData(QString::fromUtf8(first.value(QString(kManifest)).bytes));
  local.SetData(QString::fromUtf8(second.value(QString(kManifest)).bytes));
  claPublishUploadList::SyncWebsite(local, remote, project.GetMediaFolderName(), false, false, Host().LongVersion());
  // The manifest itself goes first and last on every upload; every other entry stays.
  ASSERT_GT(local.Count(), 10);
  QStringList sent;
  for (auto it = local.Entries().cbegin(); it != local.Entries().cend(); ++it)
    if (!it->DoNotOverwrite) sent << it.key();
  EXPECT_TRUE(sent.isEmpty()) << sent.join(u' ').toStdString();
}

// The site-wide files carry a date of what they hold: an edit of a page moves the pages' stamp
// but leaves robots.txt and the stylesheet as they were, so that a re-publish does not send them;
// an edit that changes what robots.txt says moves its date, and so does another site address,
// which the publish puts into the files after the build.
TEST(UnchangedSite, AnEditMovesTheDatesOfTheSiteWideFilesOnlyWhenTheirContentChanges) {
  struct Case {
    const char* name;
    std::function<void(claProject&)> edit;
    bool robotsMoves, styleMoves;
  } cases[] = {
      {"a page's text edited",
       [](claProject& p) {
         p.Page[1]->Dyn().Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
       },
       false, false},
      {"the media folder kept from crawlers", [](claProject& p) { p.Dyn().Assign(u"RobotsTxtDisallowMedia", true); },
       true, false},
      {"another site address", [](claProject& p) { p.Dyn().Assign(u"PageUrl", QStringLiteral("https://other.example.org")); },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    claProject project;
    WithSiteWideFiles(project);
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    const QMap<QString, Written> before = Files(Publish(project, temp, QStringLiteral("before")));
    WaitForTheNextSecond(started);
    ASSERT_GT(project.Page.size(), 1u);
    c.edit(project);
    const QMap<QString, Written> after = Files(Publish(project, temp, QStringLiteral("after")));

    const QString robots = QStringLiteral("robots.txt"), style = QStringLiteral("support/global_style.css");
    ASSERT_TRUE(before.contains(robots) && before.contains(style));
    EXPECT_EQ(before.value(robots).modified / 1000 != after.value(robots).modified / 1000, c.robotsMoves);
    EXPECT_EQ(before.value(style).modified / 1000 != after.value(style).modified / 1000, c.styleMoves);
    // Whatever keeps its date holds the same bytes.
    if (!c.robotsMoves) {
      EXPECT_EQ(before.value(robots).bytes, after.value(robots).bytes);
    }
    if (!c.styleMoves) {
      EXPECT_EQ(before.value(style).bytes, after.value(style).bytes);
    }
    // The pages' stamp names the site's latest change: a page's edit moves it.
    if (!c.robotsMoves) {
      EXPECT_NE(StampOf(before.value(kStartPage).bytes), StampOf(after.value(kStartPage).bytes));
    }
  }
}

// No file of a build is dated in the future, those dated by what they hold included: the
// site-wide files, the server kit's tables and the forms' PHP settings.
TEST(UnchangedSite, NoBuiltFileIsDatedInTheFuture) {
  QTemporaryDir temp;
  claProject project;
  const claSiteFixtures::FixtureA fixture = claSiteFixtures::BuildFixtureA(project);
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://www.example.org"));
  project.Dyn().Assign(u"RobotsTxtCreate", true);
  project.Dyn().Assign(u"SitemapXmlCreate", true);
  auto form = claPageItem::New<claItemForm>(&project, nullptr, 9001);
  form->Dyn().Assign(u"Width", qint64(400));
  form->Dyn().Assign(u"HasPrivacyOptIn", false);
  form->Dyn().Assign(u"Email", QStringLiteral("owner@example.org"));
  form->Dyn().Assign(u"DeleteFilesAfterDays", qint64(30));
  form->Append(claFormElement::Create(QStringLiteral("File"), nullptr, nullptr))->Record().Assign(u"Name", QStringLiteral("files"));
  fixture.ordinary->Item().push_back(std::move(form));
  const QMap<QString, Written> files = Files(Publish(project, temp, QStringLiteral("site")));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (const char* name : {"robots.txt", "sitemap.xml", "support/global_style.css", "support/serverKit/limits.php",
                           "support/serverKit/language.php", "support/forms/.user.ini"})
    EXPECT_TRUE(files.contains(QString::fromLatin1(name))) << name << " was not built";
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    EXPECT_LE(it->modified, now + 1000) << it.key().toStdString() << " is dated "
                                        << QDateTime::fromMSecsSinceEpoch(it->modified, Qt::UTC).toString(Qt::ISODate).toStdString();
    EXPECT_GE(it->modified, qint64(946684800) * 1000) << it.key().toStdString();
  }
}

namespace {

// One publish of `website`'s folder to `server` as the publish window drives it: the updating
// twin of the manifest written as the publish job writes it, connect, the server's listing, the
// change detection, the upload. The files the server was sent.
QStringList PublishTo(claPyFtpd& server, const QString& log, QTemporaryDir& temp, claCreateWebsite& website) {
  claSolvantoInfoFile& manifest = *website.SolvantoInfoFile;
  manifest.Updating = true;
  WriteAll(QDir(website.GetProjectFolder()).filePath(QString(kUpdatingManifest)),
           manifest.GetData(Host().LongVersion()).toUtf8());
  manifest.Updating = false;
  claRecordingWindow window;
  claPublishWindowServer client;
  PrepareClient(client, window, server.Port, claPyFtpd::User(), claPyFtpd::Password(), false);
  ConnectForWebsite(client, window, website, temp.path());
  QFile::resize(log, 0);
  client.PublishWebsite();
  EXPECT_TRUE(WaitFor([&] { return window.finished; }, 60000)) << "the upload did not end";
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  return StoredInServerLog(log);
}

}  // namespace

// The same against a real FTP server: the second publish of an unchanged project stores nothing
// but the two manifests and the server probe.
TEST(UnchangedSite, ARepublishToAnFtpServerStoresOnlyTheManifestsAndTheProbe) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote);
  const QString log = temp.filePath(QStringLiteral("server.log"));
  claPyFtpd server(remote, log, QString());
  ASSERT_NE(server.Port, 0);
  claProject project;
  claSiteFixtures::BuildFixtureA(project);
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://www.example.org"));
  claPerformProgress progress;
  const qint64 started = QDateTime::currentSecsSinceEpoch();
  auto first = claSiteBuild(project,
                            {.folder = temp.filePath(QStringLiteral("first")),
                             .kind = BuildKind::Publish,
                             .websiteName = QStringLiteral("Site")},
                            &progress)
                   .Run()
                   .website;
  ASSERT_TRUE(first);
  const QStringList firstStored = PublishTo(server, log, temp, *first);
  EXPECT_GT(firstStored.size(), 10);
  WaitForTheNextSecond(started);
  auto second = claSiteBuild(project,
                             {.folder = temp.filePath(QStringLiteral("second")),
                              .kind = BuildKind::Publish,
                              .websiteName = QStringLiteral("Site")},
                             &progress)
                    .Run()
                    .website;
  ASSERT_TRUE(second);
  const QStringList stored = PublishTo(server, log, temp, *second);
  EXPECT_EQ(stored, (QStringList{kManifest, kServerCheck, kManifest}));
}
