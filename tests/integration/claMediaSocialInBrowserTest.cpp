// The audio and video, breadcrumb and sitemap and social sharing items where visitors meet them:
// exported pages in headless Chromium (a video's sources, poster and clicks, the platform embed
// from a stub, Shariff's buttons), a built three-level site and the share-count backend under
// PHP's own server, and the Nu Html Checker over the pages.
#include "PhpTestSite.h"
#include "TestVideo.h"
#include "claBrowserProbe.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claItemMedia.h"
#include "claItemPath.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Png(const QColor& colour, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A project of one page with one area, items added to it.
struct OnePage {
  OnePage() {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
    page->Dyn().Assign(u"MenuTitle", QStringLiteral("Home"));
    page->Dyn().Assign(u"HasMenuTitle", true);
    auto a = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
    a->Dyn().Assign(u"Width", qint64(900));
    a->Dyn().Assign(u"Height", qint64(900));
    area = a.get();
    page->Area.push_back(std::move(a));
  }
  claPageItem* Add(const char* type, qint64 left, qint64 top, qint64 width, qint64 height) {
    auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", project.GetId());
    item->Dyn().Assign(u"Left", left);
    item->Dyn().Assign(u"Top", top);
    item->Dyn().Assign(u"Width", width);
    item->Dyn().Assign(u"Height", height);
    item->CallSetBase(&project);
    claPageItem* raw = item.get();
    area->Space[0]->Item.push_back(std::move(item));
    return raw;
  }
  // The page as the site build writes it, with `extra` (a probe) at the end of its body.
  QString Export(const QString& folder, const QString& extra = {}) {
    claCreateWebsite site(&project, folder, false, false, true);
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    for (auto& item : area->Space[0]->Item)
      if (item) item->CallExport(html, site);
    if (!extra.isEmpty()) html.WriteLine(extra);
    html.ExportFile(site);
    site.StyleFile->Write(site.Style->ExportStyle());
    site.StyleFile->Close();
    return file.OutputFile();
  }
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
};

bool WriteClip(const QString& path, AVCodecID codec, const char* container) {
  TestVideo spec;
  spec.codecId = codec;
  spec.container = container;
  spec.bitRate = 200000;
  return WriteTestVideo(path, 10, spec, [](int i, QImage& p) { p.fill(i % 2 ? QColor(0, 0, 255) : QColor(255, 0, 0)); });
}

// Records what a page does that a test cannot see afterwards: the player's events, windows it
// opens, alerts.
const char* kRecorder = R"(<script>
window.__events = []; window.__opened = []; window.__alerts = [];
window.open = function (url) { window.__opened.push(String(url)); return null; };
window.alert = function (text) { window.__alerts.push(String(text)); };
document.addEventListener("DOMContentLoaded", function () {
  var v = document.querySelector("video");
  if (v) ["play", "pause", "playing"].forEach(function (e) { v.addEventListener(e, function () { window.__events.push(e); }); });
});
</script>)";
}  // namespace

TEST(MediaInChromium, VideoPlaysItsWebmSourceShowsThePosterAndClicksStartAndStopIt) {
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::Executable().isEmpty(), QStringLiteral("chromium is not installed"));
  QTemporaryDir temp;
  OnePage f;
  const QString webm = temp.filePath(QStringLiteral("clip.webm"));
  ASSERT_TRUE(WriteClip(webm, AV_CODEC_ID_VP9, "webm") || WriteClip(webm, AV_CODEC_ID_VP8, "webm"));
  auto* item = f.Add("Media", 20, 20, 320, 180);
  claDynamicVariables& d = item->Dyn();
  // Theora first: Chromium passes it over for the WebM, and takes the MP4 only without one.
  const QString ogv = temp.filePath(QStringLiteral("clip.ogv"));
  if (WriteClip(ogv, AV_CODEC_ID_THEORA, "ogg"))
    d.Assign(u"FileId", f.project.Media().InsertMedia(ReadAll(ogv), QStringLiteral("clip.ogv"), QImage(), QString()));
  d.Assign(u"FileId2", f.project.Media().InsertMedia(ReadAll(webm), QStringLiteral("clip.webm"), QImage(), QString()));
  const QString mp4 = temp.filePath(QStringLiteral("clip.mp4"));
  if (WriteClip(mp4, AV_CODEC_ID_H264, "mp4"))
    d.Assign(u"FileId3", f.project.Media().InsertMedia(ReadAll(mp4), QStringLiteral("clip.mp4"), QImage(), QString()));
  d.Assign(u"HasPoster", true);
  d.Assign(u"PosterId", f.project.Media().InsertMedia(Png(Qt::green, 64, 36), QStringLiteral("still.png"), QImage(), QString()));
  d.Assign(u"HasController", false);  // the whole picture takes the click
  const QString page = f.Export(temp.filePath(QStringLiteral("site")), QString::fromUtf8(kRecorder));

  claBrowserProbe browser;
  claBrowserProbe::Options before;
  before.settleMs = 50;
  before.script = QStringLiteral(R"(
    const v = document.querySelector("video");
    const poster = await new Promise(r => { const i = new Image(); i.onload = () => r(i.naturalWidth); i.onerror = () => r(0); i.src = v.poster; });
    for (let i = 0; i < 50 && v.readyState < 2; i++) await sleep(100);
    return {poster, paused: v.paused, ready: v.readyState, src: v.currentSrc, cls: v.className};)");
  const auto shown = browser.OpenFile(page, before);
  ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString();
  const QJsonObject s = shown.value.toObject();
  EXPECT_GT(s.value(QStringLiteral("poster")).toInt(), 0);  // the rendered poster loads
  EXPECT_TRUE(s.value(QStringLiteral("paused")).toBool());
  EXPECT_GE(s.value(QStringLiteral("ready")).toInt(), 2);
  EXPECT_TRUE(s.value(QStringLiteral("src")).toString().endsWith(u"clip.webm")) << s.value("src").toString().toStdString();
  EXPECT_TRUE(s.value(QStringLiteral("cls")).toString().contains(u"clickToStop"));

  claBrowserProbe::Options clicks;
  clicks.clicks = {QStringLiteral("video"), QStringLiteral("video")};
  clicks.clickPauseMs = 600;
  clicks.script = QStringLiteral("return {events: window.__events, paused: document.querySelector('video').paused};");
  const auto clicked = browser.OpenFile(page, clicks);
  ASSERT_TRUE(clicked.Ran()) << clicked.failure.toStdString();
  const QJsonArray events = clicked.value.toObject().value(QStringLiteral("events")).toArray();
  const QStringList seen = [&] {
    QStringList out;
    for (const QJsonValue& e : events) out << e.toString();
    return out;
  }();
  EXPECT_TRUE(seen.contains(u"play")) << seen.join(u',').toStdString();
  EXPECT_EQ(seen.value(seen.size() - 1), QStringLiteral("pause")) << seen.join(u',').toStdString();
  EXPECT_TRUE(clicked.value.toObject().value(QStringLiteral("paused")).toBool());
}

TEST(MediaInChromium, EmbedLoadsTheSettingsAddressAndAHostileIdRunsNothing) {
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::Executable().isEmpty(), QStringLiteral("chromium is not installed"));
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  PhpTestSite stub;
  // Every address below /embed/ lands here; the stub notes the address it was asked for.
  stub.Write(QStringLiteral("embed/index.php"),
             "<?php file_put_contents(__DIR__ . '/../asked.txt', $_SERVER['REQUEST_URI'] . \"\\n\", FILE_APPEND);"
             " echo '<!DOCTYPE html><title>player</title><p>player</p>';");
  QString why;
  ASSERT_TRUE(stub.Start(&why)) << why.toStdString();
  for (const char* id : {"abc_-9", "x\"onload=\"alert(1)"}) {
    QTemporaryDir temp;
    OnePage f;
    f.project.Dyn().Assign(u"VideoEmbedAddress", QStringLiteral("http://%1/embed/").arg(stub.Host()));
    auto* item = f.Add("Media", 20, 20, 560, 315);
    item->Dyn().Assign(u"Type", qint64(2));
    item->Dyn().Assign(u"VideoId", QString::fromUtf8(id));
    item->Dyn().Assign(u"AutoStart", true);
    const QString page = f.Export(temp.filePath(QStringLiteral("site")), QString::fromUtf8(kRecorder));
    claBrowserProbe browser;
    claBrowserProbe::Options o;
    o.settleMs = 800;
    o.script = QStringLiteral("const f = document.querySelector('iframe'); "
                              "return {src: f.src, onload: f.hasAttribute('onload'), alerts: window.__alerts.length};");
    const auto r = browser.OpenFile(page, o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject v = r.value.toObject();
    EXPECT_FALSE(v.value(QStringLiteral("onload")).toBool());
    EXPECT_EQ(v.value(QStringLiteral("alerts")).toInt(), 0);
    const QString clean = claItemMedia::CleanVideoId(QString::fromUtf8(id));
    EXPECT_EQ(v.value(QStringLiteral("src")).toString(),
              QStringLiteral("http://%1/embed/%2?modestbranding=1&rel=0&autoplay=1").arg(stub.Host(), clean));
    const QByteArray asked = ReadAll(stub.Root() + QStringLiteral("/asked.txt"));
    EXPECT_TRUE(asked.contains(QStringLiteral("/embed/%1?modestbranding=1&rel=0&autoplay=1\n").arg(clean).toUtf8()))
        << asked.toStdString();
  }
}

TEST(SocialInChromium, ShareButtonsFollowTheItemAndEachClickOpensItsNetworkWithThePageAddress) {
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::Executable().isEmpty(), QStringLiteral("chromium is not installed"));
  QTemporaryDir temp;
  OnePage f;
  auto* item = f.Add("SocialMarketing", 20, 20, 600, 40);
  for (const char16_t* key : {u"Linkedin", u"Reddit", u"TencentWeibo", u"AddThis"}) item->Dyn().Assign(key, true);
  const QString page = f.Export(temp.filePath(QStringLiteral("site")), QString::fromUtf8(kRecorder));
  const QStringList expected{"facebook", "twitter", "linkedin", "reddit", "tencent-weibo", "info"};
  const QStringList popups{"facebook", "twitter", "linkedin", "reddit", "tencent-weibo"};  // the buttons' classes
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  o.settleMs = 500;
  for (const QString& s : popups) o.clicks << QStringLiteral("li.shariff-button.%1 a").arg(s);
  o.clickPauseMs = 100;
  o.script = QStringLiteral(
      "return {buttons: Array.from(document.querySelectorAll('li.shariff-button')).map(li => li.className.split(' ')[1]),"
      " opened: window.__opened, page: encodeURIComponent(location.href)};");
  const auto r = browser.OpenFile(page, o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString() << r.ErrorsText().toStdString();
  const QJsonObject v = r.value.toObject();
  QStringList buttons;
  for (const QJsonValue& b : v.value(QStringLiteral("buttons")).toArray()) buttons << b.toString();
  EXPECT_EQ(buttons, expected);
  const QJsonArray opened = v.value(QStringLiteral("opened")).toArray();
  ASSERT_EQ(opened.size(), popups.size());
  const QString address = v.value(QStringLiteral("page")).toString();
  const char* hosts[] = {"facebook.com", "twitter.com", "linkedin.com", "reddit.com", "qq.com"};
  for (int i = 0; i < opened.size(); ++i) {
    const QString url = opened[i].toString();
    EXPECT_TRUE(url.contains(QLatin1String(hosts[i]))) << url.toStdString();
    EXPECT_TRUE(url.contains(address)) << url.toStdString();
  }
}

TEST(SocialServed, BackendCountsFromTheNetworksOnceThenFromItsCacheForItsOwnHostOnly) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  PhpTestSite networks;
  // One stub for every network: it answers by the network's own address, and notes the calls.
  networks.Write(QStringLiteral("index.php"), R"(<?php
$address = $_GET['network'] ?? '';
file_put_contents(__DIR__ . '/hits.txt', parse_url($address, PHP_URL_HOST) . "\n", FILE_APPEND);
header('Content-Type: application/json');
if (strpos($address, 'https://graph.facebook.com/') === 0 && strpos($address, 'access_token=12%273%7Cse%5Ccr%27et') !== false)
    echo json_encode(['engagement' => ['share_count' => 7]]);
elseif (strpos($address, 'https://www.reddit.com/api/info.json?url=') === 0)
    echo json_encode(['data' => ['children' => [['data' => ['score' => 3]], ['data' => ['score' => 2]]]]]);
else
    http_response_code(404);
)");
  QString why;
  ASSERT_TRUE(networks.Start(&why)) << why.toStdString();
  qputenv("SOLVANTO_SHARIFF_NETWORKS", QStringLiteral("http://%1/").arg(networks.Host()).toUtf8());

  PhpTestSite site;
  OnePage f;
  auto* item = f.Add("SocialMarketing", 20, 20, 600, 40);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"HasBackend", true);
  d.Assign(u"Reddit", true);
  d.Assign(u"Linkedin", true);  // gives no counts any more: left out
  d.Assign(u"BackendFacebookAppId", QStringLiteral("12'3"));
  d.Assign(u"BackendFacebookSecret", QStringLiteral("se\\cr'et"));
  const QString pageFile = f.Export(site.Root());
  const QString markup = QString::fromUtf8(ReadAll(pageFile));
  const QString backend = QRegularExpression(QStringLiteral("data-backend-url=\"([^\"]*)\"")).match(markup).captured(1);
  ASSERT_FALSE(backend.isEmpty());
  EXPECT_FALSE(markup.contains(u"se\\cr"));
  const QString relative = QDir(site.Root()).relativeFilePath(QFileInfo(pageFile).absolutePath() + u'/' + backend);
  EXPECT_TRUE(site.LintErrors(relative).isEmpty()) << site.LintErrors(relative).toStdString();
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  qunsetenv("SOLVANTO_SHARIFF_NETWORKS");

  const QByteArray ask = "/" + relative.toUtf8() + "?url=" +
                         QUrl::toPercentEncoding(QStringLiteral("http://%1/index.html").arg(site.Host()));
  const auto first = site.Request("GET", ask);
  ASSERT_EQ(first.status, 200) << first.body.toStdString() << site.ErrorLog().toStdString();
  const QJsonObject counts = QJsonDocument::fromJson(first.body).object();
  EXPECT_EQ(counts.value(QStringLiteral("facebook")).toInt(), 7);
  EXPECT_EQ(counts.value(QStringLiteral("reddit")).toInt(), 5);
  EXPECT_FALSE(counts.contains(QStringLiteral("linkedin")));
  EXPECT_EQ(first.Header("X-Shariff-Cache"), QByteArray("miss"));
  const auto second = site.Request("GET", ask);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(second.Header("X-Shariff-Cache"), QByteArray("hit"));
  const QByteArray asked = "graph.facebook.com\nwww.reddit.com\n";
  EXPECT_EQ(ReadAll(networks.Root() + QStringLiteral("/hits.txt")), asked);
  // Another site's address: refused, and the networks are not asked.
  const auto foreign = site.Request("GET", "/" + relative.toUtf8() + "?url=" + QUrl::toPercentEncoding("https://example.org/"));
  EXPECT_EQ(foreign.status, 400);
  EXPECT_EQ(ReadAll(networks.Root() + QStringLiteral("/hits.txt")), asked);
  EXPECT_TRUE(networks.ErrorLog().isEmpty()) << networks.ErrorLog().toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}
