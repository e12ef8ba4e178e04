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
#include "claContentDates.h"
#include "Multilingual.h"
#include "ScopedEnv.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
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
// The stamp that links a stylesheet of these bytes.
QString StampOfStyle(const QByteArray& bytes) {
  const QByteArray blake = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
  return claCreateWebsite::StampOfDigest(QCryptographicHash::hash(blake, QCryptographicHash::Sha256).left(16).toHex());
}

// A template's style: the stylesheet's bytes change, no item's date does.
void Restyle(claProject& project) {
  for (const auto& area : project.TemplateArea)
    if (area && area->Dyn().GetBool(u"HasBackgroundColor"))
      area->Dyn().Assign(u"BackgroundColor", claColor(0x33, 0x66, 0x99));
}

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

// The site-wide files carry a date of what they hold: an edit of a page leaves robots.txt, the
// stylesheet and the pages' stamp of it as they were, so that a re-publish does not send them;
// an edit that changes what robots.txt says moves its date, and so does another site address,
// which the publish puts into robots.txt after the build (the stylesheet names no address); a
// style moves the stylesheet's.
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
       true, false},
      {"a template's style, as the editor makes it",
       [](claProject& p) {
         Restyle(p);
         p.Page[1]->Dyn().Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
       },
       false, true},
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
    // The pages link the stylesheet by its date: their stamp moves exactly when its bytes do, so
    // that a page's edit sends no other page and a style reaches every visitor's browser.
    EXPECT_EQ(StampOf(before.value(kStartPage).bytes), StampOfStyle(before.value(style).bytes));
    EXPECT_EQ(StampOf(after.value(kStartPage).bytes), StampOfStyle(after.value(style).bytes));
    EXPECT_EQ(StampOf(before.value(kStartPage).bytes) != StampOf(after.value(kStartPage).bytes), c.styleMoves);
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

// Every file a build dates by what it holds, in the site of WithContentDatedFiles.
const QStringList kContentDated = {QStringLiteral("robots.txt"),
                                   QStringLiteral("sitemap.xml"),
                                   QStringLiteral("support/global_style.css"),
                                   QStringLiteral("support/serverKit/limits.php"),
                                   QStringLiteral("support/serverKit/language.php"),
                                   QStringLiteral("support/forms/.user.ini")};

// The fixture's site with an address, robots.txt, a sitemap and a form that takes files; the form.
claItemForm& WithContentDatedFiles(claProject& project) {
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
  claItemForm& kept = *form;
  fixture.ordinary->Item().push_back(std::move(form));
  return kept;
}

// A publish build as Publish makes it, on the pool or on one thread.
QString PublishOn(claProject& project, QTemporaryDir& temp, const QString& name, claSiteBuild::Workers workers) {
  const QString folder = temp.filePath(name);
  claPerformProgress progress;
  const claSiteBuild::Result result =
      claSiteBuild(project,
                   {.folder = folder, .kind = BuildKind::Publish, .websiteName = QStringLiteral("Site"), .workers = workers},
                   &progress)
          .Run();
  EXPECT_EQ(result.ending, claSiteBuild::Ending::Built) << name.toStdString() << ": " << result.failure.toStdString();
  return folder;
}

qint64 SecondOf(const Written& file) { return file.modified / 1000; }

}  // namespace

// A file dated by what it holds keeps the date an earlier build gave it while what decides its
// content stays; a change of one input dates the files it changes at the build's time (after the
// date they had, never in the future) and leaves every other such file its date. No such file is
// dated before the first build that the memo of dates saw, and a build on one thread dates them
// as one on the pool does.
TEST(UnchangedSite, AChangedInputMovesTheDatesOfItsFilesForwardAndTheOthersKeepTheirs) {
  struct Case {
    const char* name;
    std::function<void(claProject&, claItemForm&)> edit;
    QStringList moves;
  } cases[] = {
      {"nothing changed", [](claProject&, claItemForm&) {}, {}},
      {"another site address",
       [](claProject& p, claItemForm&) { p.Dyn().Assign(u"PageUrl", QStringLiteral("https://other.example.org")); },
       {QStringLiteral("robots.txt"), QStringLiteral("sitemap.xml")}},
      {"a template's style", [](claProject& p, claItemForm&) { Restyle(p); }, {QStringLiteral("support/global_style.css")}},
      {"the media folder kept from crawlers",
       [](claProject& p, claItemForm&) { p.Dyn().Assign(u"RobotsTxtDisallowMedia", true); },
       {QStringLiteral("robots.txt")}},
      {"the form's file field takes several files",
       [](claProject&, claItemForm& f) { f.Element[1]->Record().Assign(u"Multiple", true); },
       {QStringLiteral("support/serverKit/limits.php"), QStringLiteral("support/forms/.user.ini")}},
      {"the form keeps its files fewer days",
       [](claProject&, claItemForm& f) { f.Dyn().Assign(u"DeleteFilesAfterDays", qint64(7)); },
       {QStringLiteral("support/serverKit/limits.php")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    const ScopedEnv cache("XDG_CACHE_HOME", temp.filePath(QStringLiteral("cache")));
    claProject project;
    claItemForm& form = WithContentDatedFiles(project);
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    const QMap<QString, Written> before = Files(PublishOn(project, temp, QStringLiteral("before"), claSiteBuild::Workers::Pool));
    WaitForTheNextSecond(QDateTime::currentSecsSinceEpoch());
    c.edit(project, form);
    const qint64 edited = QDateTime::currentSecsSinceEpoch();
    const QMap<QString, Written> after = Files(PublishOn(project, temp, QStringLiteral("after"), claSiteBuild::Workers::Pool));
    const QMap<QString, Written> alone =
        Files(PublishOn(project, temp, QStringLiteral("alone"), claSiteBuild::Workers::OneThread));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : kContentDated) {
      SCOPED_TRACE(name.toStdString());
      ASSERT_TRUE(before.contains(name) && after.contains(name) && alone.contains(name)) << "not built";
      EXPECT_GE(SecondOf(before[name]), started) << "dated before the first build";
      EXPECT_LE(SecondOf(before[name]), edited);
      if (c.moves.contains(name)) {
        EXPECT_GE(SecondOf(after[name]), edited) << "a changed file kept its date or went back";
        EXPECT_LE(SecondOf(after[name]), now) << "a date in the future";
      } else {
        EXPECT_EQ(SecondOf(after[name]), SecondOf(before[name])) << "an unchanged file was dated anew";
        EXPECT_EQ(after[name].bytes, before[name].bytes);
      }
      EXPECT_EQ(SecondOf(alone[name]), SecondOf(after[name])) << "one thread dated it otherwise";
      EXPECT_EQ(alone[name].bytes, after[name].bytes);
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
      EXPECT_LE(SecondOf(*it), now) << it.key().toStdString() << " is dated in the future";
  }
}

// A memo of dates that is damaged (or gone) is no reason to refuse a build: the build ends as
// built, dates every file that it dates by content at its own time, and leaves a sound memo that
// the next build keeps the dates of.
TEST(UnchangedSite, ADamagedMemoOfDatesLetsTheBuildEndAndDatesItsFilesNow) {
  for (const QByteArray damage : {QByteArray("solvanto content dates 1\nnot a line\n"), QByteArray("\0\x01garbage", 9),
                                  QByteArray()}) {
    SCOPED_TRACE(damage.toHex().toStdString());
    QTemporaryDir temp;
    const ScopedEnv cache("XDG_CACHE_HOME", temp.filePath(QStringLiteral("cache")));
    const QString store = claContentDates::DefaultStore();
    ASSERT_TRUE(store.startsWith(temp.path())) << store.toStdString();
    claProject project;
    WithContentDatedFiles(project);
    const QMap<QString, Written> first = Files(PublishOn(project, temp, QStringLiteral("first"), claSiteBuild::Workers::Pool));
    ASSERT_TRUE(QFile::exists(store));
    if (damage.isEmpty()) {
      ASSERT_TRUE(QFile::remove(store));
    } else {
      WriteAll(store, damage);
    }
    WaitForTheNextSecond(QDateTime::currentSecsSinceEpoch());
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    const QMap<QString, Written> second = Files(PublishOn(project, temp, QStringLiteral("second"), claSiteBuild::Workers::Pool));
    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    WaitForTheNextSecond(ended);
    const QMap<QString, Written> third = Files(PublishOn(project, temp, QStringLiteral("third"), claSiteBuild::Workers::Pool));
    for (const QString& name : kContentDated) {
      SCOPED_TRACE(name.toStdString());
      ASSERT_TRUE(second.contains(name) && third.contains(name)) << "not built";
      EXPECT_GE(SecondOf(second[name]), started);
      EXPECT_LE(SecondOf(second[name]), ended);
      EXPECT_EQ(second[name].bytes, first[name].bytes);
      EXPECT_EQ(SecondOf(third[name]), SecondOf(second[name])) << "the memo was not made sound again";
    }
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

namespace {

struct Build {
  QMap<QString, Written> files;
  claSolvantoInfoFile manifest;
  QStringList warnings;
};

// A publish build of `project` into `name` below `temp` (or an export into a staging folder that
// takes the place of `target`): its files, its manifest as the server would hold it, its warnings.
Build BuildOf(claProject& project, QTemporaryDir& temp, const QString& name, BuildKind kind = BuildKind::Publish,
              const QString& target = {}) {
  Build built;
  const QString folder = temp.filePath(name);
  claPerformProgress progress;
  claSiteBuild::Result result =
      claSiteBuild(project, {.folder = folder, .target = target, .kind = kind, .websiteName = QStringLiteral("Site")},
                   &progress)
          .Run();
  EXPECT_EQ(result.ending, claSiteBuild::Ending::Built) << name.toStdString() << ": " << result.failure.toStdString();
  if (!result.website) return built;
  built.warnings = result.website->Warnings();
  built.files = Files(folder);
  built.manifest.SetData(QString::fromUtf8(built.files.value(QString(kManifest)).bytes));
  return built;
}

// What a publish of `local` over a server holding `remote` sends, the manifest aside.
QStringList SentOver(const Build& local, const Build& remote, claProject& project) {
  claSolvantoInfoFile sending = local.manifest;
  claPublishUploadList::SyncWebsite(sending, remote.manifest, project.GetMediaFolderName(), false, false,
                                    Host().LongVersion());
  QStringList sent;
  for (auto it = sending.Entries().cbegin(); it != sending.Entries().cend(); ++it)
    if (!it->DoNotOverwrite && it.key() != kManifest) sent << it.key();
  return sent;
}

}  // namespace

// Manifests name whole seconds. A change built within the second of the build before it is dated
// later all the same, and a publish over that build sends it: the server never keeps the former
// version under a "Published".
TEST(UnchangedSite, AChangeBuiltWithinTheSecondOfTheBuildBeforeIsDatedLaterAndSent) {
  const QString style = QStringLiteral("support/global_style.css"), robots = QStringLiteral("robots.txt");
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 40) << "no two builds fell within one second";
    QTemporaryDir temp;
    claProject project;
    WithSiteWideFiles(project);
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    const Build a = BuildOf(project, temp, QStringLiteral("a"));
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://other.example.org"));
    Restyle(project);
    if (QDateTime::currentSecsSinceEpoch() != started) continue;
    const Build b = BuildOf(project, temp, QStringLiteral("b"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(a.files.contains(style) && b.files.contains(style) && b.files.contains(robots));
    for (const Build* built : {&a, &b})
      for (auto it = built->files.cbegin(); it != built->files.cend(); ++it)
        EXPECT_LE(it->modified, now) << it.key().toStdString() << " is dated in the future";
    for (const QString& name : {style, robots})
      EXPECT_GT(SecondOf(b.files.value(name)), SecondOf(a.files.value(name))) << name.toStdString() << " kept its date";
    const QStringList sent = SentOver(b, a, project);
    EXPECT_TRUE(sent.contains(style) && sent.contains(robots)) << sent.join(u' ').toStdString();
    break;
  }
}

// A memo of dates that cannot be written (a file where the cache folder would be, a folder where
// the memo would be) is told once by each build, and the former dates come from what the target
// holds: an unchanged re-publish sends nothing but the manifests, an export over the folder it
// built before keeps its dates, and a change is still sent.
TEST(UnchangedSite, AMemoOfDatesThatCannotBeWrittenIsToldOnceAndTheTargetKeepsTheDates) {
  struct Case {
    const char* name;
    std::function<void(const QString& cache)> block;
  } cases[] = {
      {"a file in the cache folder's place", [](const QString& cache) { WriteAll(cache, "not a folder"); }},
      {"a folder in the memo's place",
       [](const QString& cache) {
         ScopedEnv inside("XDG_CACHE_HOME", cache);
         ASSERT_TRUE(QDir().mkpath(claContentDates::DefaultStore() + QStringLiteral("/taken")));
       }},
  };
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir temp;
    const QString cache = temp.filePath(QStringLiteral("cache"));
    c.block(cache);
    const ScopedEnv env("XDG_CACHE_HOME", cache);
    claProject project;
    WithContentDatedFiles(project);
    const QString memo = QDir::toNativeSeparators(claContentDates::DefaultStore());
    const auto toldOnce = [&memo](const Build& b) {
      int told = 0;
      for (const QString& warning : b.warnings) told += warning.contains(memo) ? 1 : 0;
      EXPECT_EQ(told, 1) << b.warnings.join(u'\n').toStdString();
    };
    const Build first = BuildOf(project, temp, QStringLiteral("first"));
    toldOnce(first);
    WaitForTheNextSecond(QDateTime::currentSecsSinceEpoch());
    const Build second = BuildOf(project, temp, QStringLiteral("second"));
    toldOnce(second);
    EXPECT_EQ(SentOver(second, first, project), QStringList());
    for (const QString& name : kContentDated) EXPECT_EQ(second.files.value(name).bytes, first.files.value(name).bytes);

    const Build exported = BuildOf(project, temp, QStringLiteral("export"), BuildKind::Export);
    WaitForTheNextSecond(QDateTime::currentSecsSinceEpoch());
    const Build again = BuildOf(project, temp, QStringLiteral("staging"), BuildKind::Export, temp.filePath(QStringLiteral("export")));
    toldOnce(again);
    for (const QString& name : kContentDated) {
      ASSERT_TRUE(again.files.contains(name)) << name.toStdString();
      EXPECT_EQ(SecondOf(again.files.value(name)), SecondOf(exported.files.value(name))) << name.toStdString();
    }

    WaitForTheNextSecond(QDateTime::currentSecsSinceEpoch());
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://other.example.org"));
    Restyle(project);
    const Build changed = BuildOf(project, temp, QStringLiteral("changed"));
    const QStringList sent = SentOver(changed, first, project);
    EXPECT_TRUE(sent.contains(QStringLiteral("support/global_style.css")) && sent.contains(QStringLiteral("robots.txt")))
        << sent.join(u' ').toStdString();
  }
}

// A server's manifest without digests (an earlier version's four fields, or a damaged fifth) and a
// build without a memo of dates: a change built within the second of the server's version has the
// server's date, and is sent all the same, as is every file whose date is no memo's.
TEST(UnchangedSite, OverAManifestWithoutDigestsAChangeWithinTheSecondIsSentWithoutAMemo) {
  const QString style = QStringLiteral("support/global_style.css"), robots = QStringLiteral("robots.txt");
  struct Case {
    const char* name;
    bool damaged;  // the digest's field stays, damaged, rather than going
  } cases[] = {
      {"four fields", false},
      {"a damaged digest", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 40) << "no two builds fell within one second";
      QTemporaryDir temp;
      // A file where the cache folder would be: no memo is read or written.
      const QString cache = temp.filePath(QStringLiteral("cache"));
      WriteAll(cache, "not a folder");
      const ScopedEnv env("XDG_CACHE_HOME", cache);
      claProject project;
      WithSiteWideFiles(project);
      const qint64 started = QDateTime::currentSecsSinceEpoch();
      Build a = BuildOf(project, temp, QStringLiteral("a"));
      project.Dyn().Assign(u"PageUrl", QStringLiteral("https://other.example.org"));
      Restyle(project);
      if (QDateTime::currentSecsSinceEpoch() != started) continue;
      const Build b = BuildOf(project, temp, QStringLiteral("b"));
      ASSERT_TRUE(a.files.contains(style) && b.files.contains(style));
      ASSERT_NE(a.files.value(style).bytes, b.files.value(style).bytes);
      ASSERT_EQ(SecondOf(a.files.value(style)), SecondOf(b.files.value(style))) << "dated apart without a memo";
      // The server's manifest as that version or that damage left it.
      QStringList lines = QString::fromUtf8(a.files.value(QString(kManifest)).bytes).split(u'\r');
      for (QString& line : lines) {
        QStringList fields = line.split(u'\t');
        if (fields.size() != 5 || fields[0] != u"File") continue;
        const QString digest = fields.takeLast();
        line = fields.join(u'\t') + (c.damaged ? QStringLiteral("\t") + digest.left(31) + QStringLiteral("x") : QString());
      }
      a.manifest.SetData(lines.join(u'\r'));
      ASSERT_TRUE(a.manifest.GetFileInfo(style) && a.manifest.GetFileInfo(style)->Content.isEmpty());
      const QStringList sent = SentOver(b, a, project);
      EXPECT_TRUE(sent.contains(style) && sent.contains(robots)) << sent.join(u' ').toStdString();
      break;
    }
  }
}

// The wall clock stepped back while a build ends (as its last files are written): the build's wait
// for its latest date ends within the second, not when the clock has come back, and no file is
// dated more than a second ahead of the clock the build ended on, changed files included.
TEST(UnchangedSite, AClockSteppedBackDuringABuildNeitherHoldsItNorDatesAFileAhead) {
  for (const qint64 back : {20, 120}) {
    SCOPED_TRACE(back);
    QTemporaryDir temp;
    const ScopedEnv cache("XDG_CACHE_HOME", temp.filePath(QStringLiteral("cache")));
    claProject project;
    WithSiteWideFiles(project);
    std::atomic<qint64> offset{0};
    const auto clock = [&offset] { return QDateTime::currentMSecsSinceEpoch() + offset.load(); };
    const auto build = [&](const QString& name, std::function<void(claSiteBuild::Step)> step) {
      claPerformProgress progress;
      const auto began = std::chrono::steady_clock::now();
      const claSiteBuild::Result result =
          claSiteBuild(project,
                       {.folder = temp.filePath(name), .kind = BuildKind::Publish, .websiteName = QStringLiteral("Site"),
                        .stepStarted = std::move(step), .wallClock = clock},
                       &progress)
              .Run();
      EXPECT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
      return std::chrono::steady_clock::now() - began;
    };
    // A build before, with the clock left alone: the stepped build dates its changed files after
    // the dates this one gave them.
    build(QStringLiteral("before"), {});
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://other.example.org"));
    const auto took = build(QStringLiteral("stepped"), [&](claSiteBuild::Step s) {
      if (s == claSiteBuild::Step::SiteFiles) offset = -back * 1000;
    });
    const qint64 clockAtEnd = clock() / 1000;
    const QMap<QString, Written> files = Files(temp.filePath(QStringLiteral("stepped")));
    ASSERT_TRUE(files.contains(QStringLiteral("robots.txt")));
    // The manifest's own date is the file system's, of the system's clock, and never compared.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
      if (it.key() != kManifest)
        EXPECT_LE(SecondOf(*it), clockAtEnd + claContentDates::kMostAhead) << it.key().toStdString() << " is dated ahead";
    EXPECT_LT(took, std::chrono::seconds(back) / 2)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms: the build waited on the clock";
  }
}
