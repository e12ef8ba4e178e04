// Visitors of a site that is being published again: a crawler fetches every page through PHP's
// own web server on the FTP server's folder, with each file a page or its style names, for as
// long as the upload runs.
#include "claPublishTestSupport.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claServerFileNames.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>

using claServerFileNames::kUpdatingManifest;

namespace {

// A picture of noise (it does not compress), the same for a seed.
QByteArray NoisePng(quint32 seed, int side) {
  QRandomGenerator random(seed);
  QImage picture(side, side, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, random.generate() | 0xff000000u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

// A project of `count` pages, each with a background picture of its own and an area with another;
// the start page's two pictures are large, so that a throttled server takes seconds for each.
struct PictureSite {
  claProject project;
  QList<claDynamicVariables*> owners;  // the page and the area of each picture
  QList<claPage*> pages;
  QList<claPageArea*> areas;
  QList<qint64> keys;

  explicit PictureSite(int count) {
    for (int i = 0; i < count; ++i) {
      claPage* page = claSiteFixtures::AddPage(project, 0, i ? QStringLiteral("page%1").arg(i) : QStringLiteral("index"),
                                               QStringLiteral("Page %1").arg(i));
      claPageArea* area = claSiteFixtures::AddArea(project, *page, 600, 200);
      owners << &page->Dyn() << &area->Dyn();
      pages << page;
      areas << area;
    }
    for (qsizetype i = 0; i < owners.size(); ++i) {
      keys << project.Media().InsertMedia(NoisePng(quint32(i), Side(i)), QStringLiteral("photo%1.png").arg(i), QImage(),
                                          QString());
      owners[i]->Assign(u"HasBackgroundImage", true);
      owners[i]->Assign(u"BackgroundImage", keys[i]);
    }
  }

  static int Side(qsizetype picture) { return picture < 2 ? 300 : 48; }

  // Every picture replaced by new bytes, every other one under a new name as well; the pages and
  // areas are marked changed, as the editor marks what an edit touched.
  void ChangeEveryPicture() {
    for (claPage* page : std::as_const(pages)) page->SetModified();
    for (claPageArea* area : std::as_const(areas)) area->SetModified();
    for (qsizetype i = 0; i < owners.size(); ++i) {
      project.Media().RemoveMedia(keys[i]);
      const QString name = i % 2 ? QStringLiteral("photo%1-new.png").arg(i) : QStringLiteral("photo%1.png").arg(i);
      keys[i] = project.Media().InsertMedia(NoisePng(quint32(100000 + i), Side(i)), name, QImage(), QString());
      owners[i]->Assign(u"BackgroundImage", keys[i]);
    }
  }

  // A publish build, with the updating twin of its manifest that the publish job writes.
  std::unique_ptr<claCreateWebsite> Build(const QString& folder) {
    claPerformProgress progress;
    auto website =
        claSiteBuild(project, {.folder = folder, .kind = BuildKind::Publish, .websiteName = QStringLiteral("Site")},
                     &progress)
            .Run()
            .website;
    if (!website || !website->SolvantoInfoFile) return nullptr;
    claSolvantoInfoFile& manifest = *website->SolvantoInfoFile;
    manifest.Updating = true;
    WriteAll(QDir(folder).filePath(QString(kUpdatingManifest)),
             manifest.GetData(Host().LongVersion()).toUtf8());
    manifest.Updating = false;
    return website;
  }
};

// One publish of `website` to `server` as the publish window drives it; whether it succeeded.
// `replyTimeoutMs` > 0: the client's wait for each reply (a server that holds a file waits for
// something other than itself).
bool PublishTo(claPyFtpd& server, QTemporaryDir& temp, claCreateWebsite& website, int ms, int replyTimeoutMs = 0) {
  claRecordingWindow window;
  claPublishWindowServer client;
  PrepareClient(client, window, server.Port, claPyFtpd::User(), claPyFtpd::Password(), false);
  if (replyTimeoutMs > 0) client.SetReplyTimeout(replyTimeoutMs);
  ConnectForWebsite(client, window, website, temp.path());
  client.PublishWebsite();
  EXPECT_TRUE(WaitFor([&] { return window.finished; }, ms)) << window.protocol.join(u'\n').right(3000).toStdString();
  EXPECT_TRUE(window.finishedOk) << client.LastError().toStdString();
  return window.finishedOk;
}

}  // namespace

// A 1,000-file site published again over a throttled connection after every picture changed
// (half of them under new names, so that the style names other files): a visitor who fetches
// the pages, their style and the pictures it names, again and again while the upload runs,
// never meets a page or style whose file is missing, and the server ends as the new build. The
// server holds the upload at each of its turns (the first picture, the first style, the first
// page, and every hundredth file) until the visitor has looked at the whole site once more, so
// that every state the site passes through is seen, on a fast machine or a busy one.
TEST(PublishVisitors, NoPageLacksAFileItNamesWhileEveryPictureAndStyleIsReplaced) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  const QString log = temp.filePath(QStringLiteral("server.log"));
  QDir().mkpath(remote);
  constexpr int kPages = 340;
  const qint64 started = QDateTime::currentSecsSinceEpoch();
  PictureSite site(kPages);
  auto first = site.Build(temp.filePath(QStringLiteral("v1")));
  ASSERT_TRUE(first);
  {
    claPyFtpd fast(remote, log);
    ASSERT_NE(fast.Port, 0);
    ASSERT_TRUE(PublishTo(fast, temp, *first, 120000));
  }

  // The visitor, from the first round on the old site, which lacks nothing.
  // The visitor's fetches go several at once, each page's files after it, as a browser's.
  constexpr int kFetchesAtOnce = 6;
  claPhpServer php(remote, kFetchesAtOnce);
  QStringList pages;
  // The index files that keep the support and media folders from being listed are no pages.
  for (const QString& key : first->SolvantoInfoFile->Entries().keys())
    if (claPublishUploadList::IsPage(key) && !key.startsWith(QStringLiteral("solvantoServerCheck")) &&
        !key.startsWith(QStringLiteral("support/")) && !key.startsWith(QStringLiteral("media/")))
      pages << key;
  ASSERT_EQ(pages.size(), kPages);
  WriteAll(temp.filePath(QStringLiteral("pages.txt")), pages.join(u'\n').toUtf8());
  const QString stop = temp.filePath(QStringLiteral("stop"));
  const QString report = temp.filePath(QStringLiteral("crawl.txt"));
  const QString rounds = report + QStringLiteral(".rounds");
  claTestProcess crawler;
  crawler.Start(QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}),
                {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/site_crawler.py"), php.Address() + u'/',
                 temp.filePath(QStringLiteral("pages.txt")), stop, report, QString::number(kFetchesAtOnce)});
  const auto roundLines = [&] { return QString::fromUtf8(ReadAll(rounds)).split(u'\n', Qt::SkipEmptyParts); };
  ASSERT_TRUE(WaitFor([&] { return !roundLines().isEmpty(); }, 60000)) << crawler.Output().toStdString();
  // A round sees every page and, through the style, every picture.
  const QStringList firstRound = roundLines().first().split(u' ');
  EXPECT_EQ(firstRound.value(2).toInt(), kPages);
  EXPECT_GE(firstRound.value(3).toInt(), 2 * kPages);

  // The change comes a second after the first build at least, as the manifest tells seconds.
  ASSERT_TRUE(WaitFor([&] { return QDateTime::currentSecsSinceEpoch() > started; }, 20000));
  site.ChangeEveryPicture();
  auto second = site.Build(temp.filePath(QStringLiteral("v2")));
  ASSERT_TRUE(second);
  const QMap<QString, QByteArray> before = Tree(first->GetProjectFolder());
  QMap<QString, QByteArray> built = Tree(second->GetProjectFolder());
  built.remove(QString(kUpdatingManifest));
  const qsizetype files = std::count_if(built.keyBegin(), built.keyEnd(), [](const QString& k) { return !k.endsWith(u'/'); });
  ASSERT_GE(files, 1000);
  int changedPictures = 0;
  int renamedPictures = 0;
  QStringList styles;
  for (auto it = built.cbegin(); it != built.cend(); ++it) {
    if (it.key().endsWith(QStringLiteral(".png"))) {
      if (!before.contains(it.key())) ++renamedPictures;
      else if (before.value(it.key()) != it.value()) ++changedPictures;
    }
    if (it.key().endsWith(QStringLiteral(".css"))) {
      styles << it.key();
      EXPECT_NE(before.value(it.key()), it.value()) << it.key().toStdString() << " did not change";
    }
  }
  EXPECT_EQ(changedPictures, kPages);
  EXPECT_EQ(renamedPictures, kPages);
  EXPECT_FALSE(styles.isEmpty());

  // Every data connection read at 100 kB a second, so that files are caught half written too;
  // the turns of the upload wait for the visitor.
  const QString slowLog = temp.filePath(QStringLiteral("slow.log"));
  claPyFtpd slow(remote, slowLog, {}, nullptr,
                 {QStringLiteral("--throttle"), QStringLiteral("100000"), QStringLiteral("--hold-stor-for-rounds"), rounds});
  ASSERT_TRUE(PublishTo(slow, temp, *second, claScaled(kPublishRun) * 5, claScaled(kPublishRun)));
  WriteAll(stop, "stop");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(report); }, 120000)) << crawler.Output().toStdString();

  const QStringList found = QString::fromUtf8(ReadAll(report)).split(u'\n', Qt::SkipEmptyParts);
  const QStringList faults = found.filter(QRegularExpression(QStringLiteral("^(missing|unreadable) ")));
  EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults: " << faults.mid(0, 20).join(u'\n').toStdString();
  // Each turn of the upload was held until the visitor had looked: pictures, styles, pages.
  const QStringList serverLog = QString::fromUtf8(ReadAll(slowLog)).split(u'\n', Qt::SkipEmptyParts);
  const QStringList held = serverLog.filter(QRegularExpression(QStringLiteral("^HELD ")));
  EXPECT_EQ(serverLog.filter(QRegularExpression(QStringLiteral("^RELEASED "))).size(), held.size());
  for (const char* turn : {"\\.png$", "\\.css$", "\\.html$"})
    EXPECT_FALSE(held.filter(QRegularExpression(QString::fromLatin1(turn))).isEmpty())
        << "no upload of a " << turn << " file waited for the visitor: " << held.join(u' ').toStdString();
  const QStringList stored = StoredInServerLog(slowLog);
  for (const QString& style : std::as_const(styles)) EXPECT_TRUE(stored.contains(style)) << style.toStdString();
  EXPECT_GE(stored.size(), 2 * kPages) << "every picture went again";

  QMap<QString, QByteArray> onServer = Tree(remote);
  EXPECT_EQ(onServer.keys(), built.keys());
  for (auto it = built.cbegin(); it != built.cend(); ++it)
    EXPECT_TRUE(onServer.value(it.key()) == it.value()) << it.key().toStdString();
}
