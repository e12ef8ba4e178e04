// The audio and video, breadcrumb and sitemap and social sharing items where visitors meet them:
// exported pages in headless Chromium (a video's sources, poster and clicks, the platform embed
// from a stub, Shariff's buttons), a built three-level site and the share-count backend under
// PHP's own server, and the Nu Html Checker over the pages.
#include "PhpTestSite.h"
#include "TestVideo.h"
#include "claBrowserProbe.h"
#include "claExportPages.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"
#include "claHtmlChecker.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claHost.h"
#include "claItemMedia.h"
#include "claItemPath.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claUndoManager.h"
#include "support/claWaitFor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// A file that cannot be opened reads as empty, just like a file without content. Callers may
// therefore read a log that does not exist yet; their comparison fails or their wait goes on.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Encodes a picture of a single colour in memory. The buffer writes straight into bytes, so these
// are complete without closing it. The result of the encoding is not checked here: a failure would
// show up later as a picture that does not load.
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
    // The plain pointer is taken before the area moves into the page. It stays valid because the
    // move hands over ownership and leaves the object where it is.
    area = a.get();
    page->Area.push_back(std::move(a));
  }
  // Creates an item by its type name, gives it an id and a place, and hands it to the first space
  // of the area. The returned pointer does not own the item and is good for as long as this
  // fixture lives. Tests set further values through Dyn() before they call Export.
  claPageItem* Add(const char* type, qint64 left, qint64 top, qint64 width, qint64 height) {
    auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", project.GetId());
    item->Dyn().Assign(u"Left", left);
    item->Dyn().Assign(u"Top", top);
    item->Dyn().Assign(u"Width", width);
    item->Dyn().Assign(u"Height", height);
    // Comes after the id and the geometry have been assigned, so the item already has them when
    // its base is set.
    item->CallSetBase(&project);
    claPageItem* raw = item.get();
    area->Space[0]->Item.push_back(std::move(item));
    return raw;
  }
  // The page as the site build writes it, with `extra` (a probe) at the end of its body.
  QString Export(const QString& folder, const QString& extra = {}) {
    // Export may be given any folder: a temporary one for pages opened as files, or the root of a
    // test server.
    claCreateWebsite site(&project, folder, BuildKind::Export);
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    html.Title = QStringLiteral("Items");
    // An empty slot in the item list is skipped. The items write into the page in the order in
    // which they were added.
    for (auto& item : area->Space[0]->Item)
      if (item) item->CallExport(html, site);
    // The probe is an inline script at the end of the body. It still runs before DOMContentLoaded,
    // so a listener it adds for that event is called.
    if (!extra.isEmpty()) html.WriteLine(extra);
    html.ExportFile(site);
    // The stylesheet is written last, because the items have the site at hand while they export
    // and may add styles until then. Closing it matters as the browser or checker reads the file
    // right after this method returns.
    site.StyleFile->Write(site.Style->ExportStyle());
    site.StyleFile->Close();
    return file.OutputFile();
  }
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
};

// Writes ten frames that alternate between red (even) and blue (odd). The result is false when the
// clip could not be written, for instance because this FFmpeg lacks the encoder; the caller
// decides whether the test can do without that clip.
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

// The page is opened twice: first untouched, to see what a visitor finds, then with clicks. Each
// opening loads the page anew, so the recorded events of the second start from an empty list.
TEST(MediaInChromium, VideoPlaysItsWebmSourceShowsThePosterAndClicksStartAndStopIt) {
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::Executable().isEmpty(), QStringLiteral("chromium is not installed"));
  QTemporaryDir temp;
  OnePage f;
  const QString webm = temp.filePath(QStringLiteral("clip.webm"));
  // VP8 is tried only if VP9 could not be written, and goes to the same path. One of them must
  // work, because the test expects the WebM to be the source that plays.
  ASSERT_TRUE(WriteClip(webm, AV_CODEC_ID_VP9, "webm") || WriteClip(webm, AV_CODEC_ID_VP8, "webm"));
  auto* item = f.Add("Media", 20, 20, 320, 180);
  claDynamicVariables& d = item->Dyn();
  // Theora first: Chromium passes it over for the WebM, and takes the MP4 only without one.
  const QString ogv = temp.filePath(QStringLiteral("clip.ogv"));
  // This clip is optional. Without a Theora encoder FileId stays unassigned and the WebM in
  // FileId2 has to be found all the same.
  if (WriteClip(ogv, AV_CODEC_ID_THEORA, "ogg"))
    d.Assign(u"FileId", f.project.Media().InsertMedia(ReadAll(ogv), QStringLiteral("clip.ogv"), QImage(), QString()));
  d.Assign(u"FileId2", f.project.Media().InsertMedia(ReadAll(webm), QStringLiteral("clip.webm"), QImage(), QString()));
  const QString mp4 = temp.filePath(QStringLiteral("clip.mp4"));
  // Optional in the same way: without an H.264 encoder the page simply has no third source.
  if (WriteClip(mp4, AV_CODEC_ID_H264, "mp4"))
    d.Assign(u"FileId3", f.project.Media().InsertMedia(ReadAll(mp4), QStringLiteral("clip.mp4"), QImage(), QString()));
  d.Assign(u"HasPoster", true);
  d.Assign(u"PosterId", f.project.Media().InsertMedia(Png(Qt::green, 64, 36), QStringLiteral("still.png"), QImage(), QString()));
  d.Assign(u"HasController", false);  // the whole picture takes the click
  const QString page = f.Export(temp.filePath(QStringLiteral("site")), QString::fromUtf8(kRecorder));

  claBrowserProbe browser;
  claBrowserProbe::Options before;
  // A video element gives no event for its poster, so the script loads the same address into an
  // image of its own and reports its width, or 0 if it fails. A readyState of 2 means that the
  // frame at the current position is there.
  before.script = QStringLiteral(R"(
    const v = document.querySelector("video");
    const poster = await new Promise(r => { const i = new Image(); i.onload = () => r(i.naturalWidth); i.onerror = () => r(0); i.src = v.poster; });
    await waitFor(() => v.readyState >= 2, 'the video to have its first frame');
    return {poster, paused: v.paused, ready: v.readyState, src: v.currentSrc, cls: v.className};)");
  const auto shown = browser.OpenFile(page, before);
  ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString();
  const QJsonObject s = shown.value.toObject();
  EXPECT_GT(s.value(QStringLiteral("poster")).toInt(), 0);  // the rendered poster loads
  // Nothing has been clicked yet, so a video that runs here would have started by itself.
  EXPECT_TRUE(s.value(QStringLiteral("paused")).toBool());
  EXPECT_GE(s.value(QStringLiteral("ready")).toInt(), 2);
  EXPECT_TRUE(s.value(QStringLiteral("src")).toString().endsWith(u"clip.webm")) << s.value("src").toString().toStdString();
  EXPECT_TRUE(s.value(QStringLiteral("cls")).toString().contains(u"clickToStop"));

  claBrowserProbe::Options clicks;
  // The second click once the video plays, so that it meets a playing video; the script awaits
  // the pause it should bring.
  clicks.inputs = {QStringLiteral("click:video"), QStringLiteral("until:window.__events.includes('playing')"),
                   QStringLiteral("click:video")};
  // While no event is recorded, last() is undefined and the wait goes on. A full run records play,
  // playing and then pause, and the wait ends with the last of these.
  clicks.script = QStringLiteral(
      "const last = () => window.__events[window.__events.length - 1];"
      "await waitFor(() => last() === 'pause', () => 'the second click to pause the video (events: ' + window.__events + ')');"
      "return {events: window.__events, paused: document.querySelector('video').paused};");
  const auto clicked = browser.OpenFile(page, clicks);
  ASSERT_TRUE(clicked.Ran()) << clicked.failure.toStdString();
  const QJsonArray events = clicked.value.toObject().value(QStringLiteral("events")).toArray();
  const QStringList seen = [&] {
    QStringList out;
    for (const QJsonValue& e : events) out << e.toString();
    return out;
  }();
  EXPECT_TRUE(seen.contains(u"play")) << seen.join(u',').toStdString();
  // value() returns an empty string for an index outside the list. With no events the index is -1,
  // and the check fails with a message where operator[] would abort.
  EXPECT_EQ(seen.value(seen.size() - 1), QStringLiteral("pause")) << seen.join(u',').toStdString();
  EXPECT_TRUE(clicked.value.toObject().value(QStringLiteral("paused")).toBool());
}

TEST(MediaInChromium, Mp3VorbisAndOpusAudioLoadWithoutAnError) {
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::Executable().isEmpty(), QStringLiteral("chromium is not installed"));
  struct Case {
    AVCodecID codec;
    const char* container;
    const char* name;
    const char* type;  // what the page declares for the source
  };
  // Vorbis and Opus share the Ogg container and therefore the declared type; the codec inside
  // makes no difference to it.
  const Case cases[] = {
      {AV_CODEC_ID_MP3, "mp3", "song.mp3", "audio/mpeg"},
      {AV_CODEC_ID_VORBIS, "ogg", "song.ogg", "audio/ogg"},
      {AV_CODEC_ID_OPUS, "ogg", "voice.ogg", "audio/ogg"},
  };
  claBrowserProbe browser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own folder and project, so no file of an earlier format can be picked
    // up.
    QTemporaryDir temp;
    TestAudio spec;
    spec.codecId = c.codec;
    spec.container = c.container;
    const QString path = temp.filePath(QString::fromLatin1(c.name));
    // The length of 1.5 seconds is compared with the duration the browser reports at the end of
    // the loop.
    ASSERT_TRUE(WriteTestAudio(path, 1.5, spec)) << "this FFmpeg cannot write " << c.name;
    OnePage f;
    auto* item = f.Add("Media", 20, 20, 300, 40);
    item->Dyn().Assign(u"Type", qint64(claItemMedia::Audio));
    item->Dyn().Assign(u"FileId", f.project.Media().InsertMedia(ReadAll(path), QString::fromLatin1(c.name), QImage(), QString()));
    const QString page = f.Export(temp.filePath(QStringLiteral("site")));
    claBrowserProbe::Options o;
    // canplay may come before the probe listens; readyState tells the same afterwards.
    o.script = QStringLiteral(R"(
      const a = document.querySelector("audio");
      await waitFor(() => a.readyState >= 2 || a.error, 'the audio to load or fail');
      const s = a.querySelector("source");
      return {ready: a.readyState, error: a.error ? a.error.code : 0, src: a.currentSrc,
              type: s ? s.getAttribute("type") : null, duration: a.duration};)");
    const auto r = browser.OpenFile(page, o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    // The general check on page errors comes in addition to the audio element's own error code,
    // which covers only loading and decoding.
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    const QJsonObject v = r.value.toObject();
    EXPECT_EQ(v.value(QStringLiteral("error")).toInt(), 0);
    EXPECT_GE(v.value(QStringLiteral("ready")).toInt(), 2);
    EXPECT_TRUE(v.value(QStringLiteral("src")).toString().endsWith(QString::fromLatin1(c.name)))
        << v.value(QStringLiteral("src")).toString().toStdString();
    EXPECT_EQ(v.value(QStringLiteral("type")).toString(), QString::fromLatin1(c.type));
    // The file the page plays is the tone that was written, not an empty stream.
    EXPECT_NEAR(v.value(QStringLiteral("duration")).toDouble(), 1.5, 0.2);
  }
}

// The program's own fetcher (installed by the application) against a still server on 127.0.0.1.
TEST(MediaServed, VideoStillFallsBackToTheDefaultOneAndAnErrorPageNeverEntersTheLibrary) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  PhpTestSite stub;
  QImage still(480, 360, QImage::Format_RGB32);
  still.fill(Qt::darkMagenta);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(still.save(&buffer, "JPG"));
  // "abc" has no largest still (404), only the default one; "html" answers 200 with a page.
  stub.Write(QStringLiteral("vi/abc/0.jpg"), jpeg);
  stub.Write(QStringLiteral("vi/html/maxresdefault.jpg"), "<!DOCTYPE html><title>Error</title><p>gone");
  QString why;
  ASSERT_TRUE(stub.Start(&why)) << why.toStdString();
  // Reads the log again at each call, as the server keeps adding to it while the load runs.
  const auto asked = [&] { return QString::fromUtf8(ReadAll(stub.Temp() + QStringLiteral("/server.log"))); };

  OnePage f;
  // The video addresses belong to the one Host() and outlast this test. Resetting them in a
  // destructor also covers the early return of a failed ASSERT.
  struct Restore {
    ~Restore() { Host().SetVideoAddresses({}, {}); }
  } restore;
  // Only the second list, the addresses of the stills, is replaced. The preview load takes them
  // from the host, so this has to come before StartPreviewLoad.
  Host().SetVideoAddresses({}, {QStringLiteral("http://%1/vi/").arg(stub.Host())});
  // StartPreviewLoad and IsLoadingPreview belong to claItemMedia, while Add returns the general
  // item type.
  auto* item = dynamic_cast<claItemMedia*>(f.Add("Media", 20, 20, 200, 150));
  ASSERT_NE(item, nullptr);
  item->Dyn().Assign(u"Type", qint64(claItemMedia::Embed));
  // A border on one side only makes its share visible in the new size: the still is 480 wide, so
  // the item becomes 480 + 5 = 485 wide, while OrgWidth keeps 480. No top or bottom border is set,
  // and the height is the still's 360.
  item->Dyn().Assign(u"BorderLeftWidth", qint64(5));
  // Counted after the fixture's own assignments, so that the difference below comes from the load
  // alone.
  const qsizetype steps = f.project.UndoManager()->StepNames().size();

  item->Dyn().Assign(u"VideoId", QStringLiteral("abc"));
  item->StartPreviewLoad();
  EXPECT_TRUE(item->IsLoadingPreview());
  // The reply arrives through the event loop, so the test waits for its effect. The log is printed
  // on failure because it shows which addresses were asked for.
  ASSERT_TRUE(WaitFor([&] { return item->Dyn().GetInt(u"PreviewImage") != 0; })) << asked().toStdString();
  EXPECT_FALSE(item->IsLoadingPreview());
  // Positions in the log stand for the order of requests: the largest still must be asked for
  // first, and the default one only after that.
  const qsizetype largest = asked().indexOf(u"/vi/abc/maxresdefault.jpg");
  EXPECT_GE(largest, 0) << asked().toStdString();
  EXPECT_GT(asked().indexOf(u"/vi/abc/0.jpg"), largest) << asked().toStdString();
  // The library holds exactly the bytes the server sent, so the still was not encoded a second
  // time.
  EXPECT_EQ(f.project.Media().GetMedia(item->Dyn().GetInt(u"PreviewImage")), jpeg);
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 485);
  EXPECT_EQ(item->Dyn().GetInt(u"OrgWidth"), 480);
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 360);
  // Picture and size together form a single step, and the one Undo below takes back both.
  EXPECT_EQ(f.project.UndoManager()->StepNames().size(), steps + 1);
  f.project.UndoManager()->Undo();
  EXPECT_EQ(item->Dyn().GetInt(u"PreviewImage"), 0);
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 200);

  // Taken after the undo and before the second load, so any key that differs later comes from the
  // error page.
  const QList<qint64> keys = f.project.Media().Keys();
  item->Dyn().Assign(u"VideoId", QStringLiteral("html"));
  item->StartPreviewLoad();
  // The request is awaited first: the unchanged values below mean something only if the server has
  // really been asked.
  ASSERT_TRUE(WaitFor([&] { return asked().contains(u"/vi/html/maxresdefault.jpg"); })) << asked().toStdString();
  // Judged once the load has ended: nothing may arrive late either.
  ASSERT_TRUE(WaitFor([&] { return !item->IsLoadingPreview(); })) << asked().toStdString();
  EXPECT_EQ(f.project.Media().Keys(), keys);
  EXPECT_EQ(item->Dyn().GetInt(u"PreviewImage"), 0);
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 200);
  // The two ids show the rule for falling back: the 404 for "abc" leads to 0.jpg, the 200 for
  // "html" does not, even though its body is no picture.
  EXPECT_FALSE(asked().contains(u"/vi/html/0.jpg")) << "a 200 reply is the answer, picture or not";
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
  struct Restore {
    ~Restore() { Host().SetVideoAddresses({}, {}); }
  } restore;
  // The first id is an ordinary one. The second contains a quote that would end the src attribute
  // if it were written as it stands, and would give the iframe an onload attribute of its own.
  for (const char* id : {"abc_-9", "x\"onload=\"alert(1)"}) {
    QTemporaryDir temp;
    OnePage f;
    // The address contains the stub's host, which is why the stub is started before the page is
    // exported.
    Host().SetVideoAddresses({QStringLiteral("http://%1/embed/").arg(stub.Host())}, {});
    auto* item = f.Add("Media", 20, 20, 560, 315);
    item->Dyn().Assign(u"Type", qint64(2));
    item->Dyn().Assign(u"VideoId", QString::fromUtf8(id));
    item->Dyn().Assign(u"AutoStart", true);
    const QString page = f.Export(temp.filePath(QStringLiteral("site")), QString::fromUtf8(kRecorder));
    claBrowserProbe browser;
    claBrowserProbe::Options o;
    o.script = QStringLiteral("const f = document.querySelector('iframe'); "
                              "return {src: f.src, onload: f.hasAttribute('onload'), alerts: window.__alerts.length};");
    const auto r = browser.OpenFile(page, o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject v = r.value.toObject();
    EXPECT_FALSE(v.value(QStringLiteral("onload")).toBool());
    EXPECT_EQ(v.value(QStringLiteral("alerts")).toInt(), 0);
    // The expected address uses the same cleaning function as the program. The test thus holds the
    // page to that function's result and leaves open what the function keeps of an id.
    const QString clean = claItemMedia::CleanVideoId(QString::fromUtf8(id));
    EXPECT_EQ(v.value(QStringLiteral("src")).toString(),
              QStringLiteral("http://%1/embed/%2?modestbranding=1&rel=0&autoplay=1").arg(stub.Host(), clean));
    // The stub adds a line per request and the file lives through both passes, so it is searched
    // for the address and not compared as a whole. The line break at the end of the pattern makes
    // sure nothing follows the last parameter.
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
  // Facebook, Twitter and the info button are expected without being switched on here, so they
  // belong to a new item. AddThis is switched on, yet the expected list has no button for it.
  for (const char16_t* key : {u"Linkedin", u"Reddit", u"TencentWeibo", u"AddThis"}) item->Dyn().Assign(key, true);
  const QString page = f.Export(temp.filePath(QStringLiteral("site")), QString::fromUtf8(kRecorder));
  const QStringList expected{"facebook", "twitter", "linkedin", "reddit", "tencent-weibo", "info"};
  // The info button is left out: the test clicks only the buttons that should each open one
  // address.
  const QStringList popups{"facebook", "twitter", "linkedin", "reddit", "tencent-weibo"};  // the buttons' classes
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  // The buttons are the share script's: each is clicked once the script has made them all.
  QStringList anchors;
  for (const QString& s : popups) anchors << QStringLiteral("li.shariff-button.%1 a").arg(s);
  // Joining with quotes and commas builds a JavaScript array of selectors, so that one condition
  // covers all buttons.
  o.inputs << QStringLiteral("until:[%1].every((s) => document.querySelector(s))")
                  .arg(QStringLiteral("'") + anchors.join(QStringLiteral("', '")) + QStringLiteral("'"));
  // The clicks follow the order of popups, and the recorder appends in the order of the calls.
  // That is what lets opened[i] be compared with hosts[i].
  for (const QString& a : anchors) o.inputs << QStringLiteral("click:") + a;
  // The second class of each list entry names its network. The page address is returned
  // percent-encoded, because that is the form in which it stands inside a share address.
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
  // Has to stop the test on a mismatch: the loop below indexes hosts, which has exactly one entry
  // per popup.
  ASSERT_EQ(opened.size(), popups.size());
  const QString address = v.value(QStringLiteral("page")).toString();
  // In the order of popups; Tencent Weibo's share address lies on qq.com.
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

  PhpTestSite site;
  // The variable sends the backend's calls to the stub. It is set before Start, since a process
  // receives its environment when it is started, and after the stub runs, since it contains the
  // stub's host.
  site.Environment = {{QStringLiteral("SOLVANTO_SHARIFF_NETWORKS"), QStringLiteral("http://%1/").arg(networks.Host())}};
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  OnePage f;
  // The backend counts the pages of the site's own address.
  f.project.Dyn().Assign(u"PageUrl", QStringLiteral("http://%1/").arg(site.Host()));
  auto* item = f.Add("SocialMarketing", 20, 20, 600, 40);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"HasBackend", true);
  d.Assign(u"Reddit", true);
  d.Assign(u"Linkedin", true);  // gives no counts any more: left out
  // The id and the secret contain a quote and a backslash, so they must survive being written into
  // PHP source and then being encoded for an address. The stub answers only to
  // 12%273%7Cse%5Ccr%27et, which is the id, a bar and the secret.
  d.Assign(u"BackendFacebookAppId", QStringLiteral("12'3"));
  d.Assign(u"BackendFacebookSecret", QStringLiteral("se\\cr'et"));
  // Exports straight into the server's root, so the page and its backend are served without
  // copying.
  const QString pageFile = f.Export(site.Root());
  const QString markup = QString::fromUtf8(ReadAll(pageFile));
  // Without a match captured(1) is empty, and the next line stops the test before a request is
  // built from nothing.
  const QString backend = QRegularExpression(QStringLiteral("data-backend-url=\"([^\"]*)\"")).match(markup).captured(1);
  ASSERT_FALSE(backend.isEmpty());
  // The secret belongs in the backend's source on the server and must not reach the page that
  // visitors load.
  EXPECT_FALSE(markup.contains(u"se\\cr"));
  // The attribute is relative to the page. Joined with the page's folder and taken relative to the
  // root, it serves both as the file to lint and as the path to request.
  const QString relative = QDir(site.Root()).relativeFilePath(QFileInfo(pageFile).absolutePath() + u'/' + backend);
  EXPECT_TRUE(site.LintErrors(relative).isEmpty()) << site.LintErrors(relative).toStdString();

  const QByteArray ask = "/" + relative.toUtf8() + "?url=" +
                         QUrl::toPercentEncoding(QStringLiteral("http://%1/index.html").arg(site.Host()));
  const auto first = site.Request("GET", ask);
  ASSERT_EQ(first.status, 200) << first.body.toStdString() << site.ErrorLog().toStdString();
  const QJsonObject counts = QJsonDocument::fromJson(first.body).object();
  EXPECT_EQ(counts.value(QStringLiteral("facebook")).toInt(), 7);
  // The stub lists two Reddit entries with scores of 3 and 2, and the backend has to add them up.
  EXPECT_EQ(counts.value(QStringLiteral("reddit")).toInt(), 5);
  EXPECT_FALSE(counts.contains(QStringLiteral("linkedin")));
  EXPECT_EQ(first.Header("X-Shariff-Cache"), QByteArray("miss"));
  const auto second = site.Request("GET", ask);
  EXPECT_EQ(second.status, 200);
  // The cached answer must be the same byte for byte; the header is the only place where the two
  // differ in this test.
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(second.Header("X-Shariff-Cache"), QByteArray("hit"));
  // One line per network, in the order of the calls. The same text is expected after the second
  // and after the refused request, which proves that neither of them asked a network again.
  const QByteArray asked = "graph.facebook.com\nwww.reddit.com\n";
  EXPECT_EQ(ReadAll(networks.Root() + QStringLiteral("/hits.txt")), asked);
  // Another site's address: refused, and the networks are not asked.
  const auto foreign = site.Request("GET", "/" + relative.toUtf8() + "?url=" + QUrl::toPercentEncoding("https://example.org/"));
  EXPECT_EQ(foreign.status, 400);
  EXPECT_EQ(ReadAll(networks.Root() + QStringLiteral("/hits.txt")), asked);
  // A PHP warning can be logged while the reply still has status 200, so the logs of both servers
  // are checked as well.
  EXPECT_TRUE(networks.ErrorLog().isEmpty()) << networks.ErrorLog().toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

namespace {
// index > products > tools > hammer; products > paint; about; each page with a trail on its area,
// the start page with a sitemap of everything below it.
struct ThreeLevels {
  // The order of creation matters: tests find pages by their position among the built files, with
  // index at 0 and hammer at 3. In project.Page they start at 1, which is why the loop begins
  // there and i == 1 is the start page.
  ThreeLevels() {
    claPage* index = Page(0, "index", "Home", true);
    claPage* products = Page(index, "products", "Products", true);
    claPage* tools = Page(products, "tools", "Tools & More", true);
    Page(tools, "hammer", "Hammer", false);
    Page(products, "paint", "Paint", false);
    Page(index, "about", "About", false);
    for (size_t i = 1; i < project.Page.size(); ++i) {
      claPage& page = *project.Page[i];
      claPageArea* area = claSiteFixtures::AddArea(project, page, 900, 600);
      claDynamicVariables& trail = claShapeFixture::Add(project, *area, QStringLiteral("Path"), 20, 20, 860, 30)->Dyn();
      trail.Assign(u"Type", qint64(0));
      // Every trail starts at the index page, however deep its own page lies. Index has a trail of
      // one entry, hammer one of four.
      trail.Assign(u"BaseFolder", index->Dyn().GetInt(u"Id"));
      if (i == 1) {
        claDynamicVariables& map = claShapeFixture::Add(project, *area, QStringLiteral("Path"), 20, 80, 600, 400)->Dyn();
        map.Assign(u"BaseFolder", index->Dyn().GetInt(u"Id"));
        // Three entries of 200 fill the sitemap's width of 600 exactly, so the base folder and its
        // two children stand in one row.
        map.Assign(u"EntryWidth", qint64(200));
        map.Assign(u"Id", qint64(777));
      }
    }
  }
  // Without a parent the page is added below id 0. The menu title is set to the same text as the
  // title, so the tests can expect one name wherever a link shows it.
  claPage* Page(claPage* parent, const char* name, const char* title, bool folder) {
    claPage* page = claSiteFixtures::AddPage(project, parent ? parent->Dyn().GetInt(u"Id") : 0, QString::fromLatin1(name),
                                             QString::fromLatin1(title), folder);
    page->Dyn().Assign(u"MenuTitle", QString::fromLatin1(title));
    page->Dyn().Assign(u"HasMenuTitle", true);
    return page;
  }
  claProject project;
};

// Collects only the links of trails and sitemaps, recognised by the class that directly follows
// the address. The pattern stops before the closing quote, so a class name with something appended
// still matches.
QStringList Hrefs(const QString& html) {
  QStringList out;
  static const QRegularExpression re(QStringLiteral("<a href=\"([^\"]*)\" class=\"(?:linkStyle|pathActiveFont)"));
  for (auto it = re.globalMatch(html); it.hasNext();) out << it.next().captured(1);
  return out;
}
}  // namespace

TEST(PathServed, EveryTrailAndSitemapLinkOfABuiltThreeLevelSiteAnswers) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  PhpTestSite server;
  ThreeLevels s;
  // The site is built into the server's root, so each built file has an address that follows from
  // its path.
  const claExportedPages built = claExportPages(s.project, server.Root());
  QString why;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  int links = 0;
  for (const QString& file : built.files) {
    const QString html = QString::fromUtf8(ReadAll(file));
    const QString path = QStringLiteral("/") + QDir(server.Root()).relativeFilePath(file);
    const QUrl page(QStringLiteral("http://%1%2").arg(server.Host(), path));
    for (const QString& href : Hrefs(html)) {
      // Resolved against the address of the page that contains it, as a browser does, so a
      // relative link that is wrong for its folder fails here.
      const QUrl target = page.resolved(QUrl(href));
      const auto r = server.Request("GET", target.path(QUrl::FullyEncoded).toUtf8());
      EXPECT_EQ(r.status, 200) << href.toStdString() << " from " << path.toStdString();
      ++links;
    }
  }
  // Keeps the test from passing when the pattern finds nothing. The trails have 1 + 2 + 3 + 4 + 3
  // + 2 = 15 links and the sitemap has one for each of the six pages, 21 together.
  EXPECT_GE(links, 20);
  // The trail of the deepest page: its ancestors from the base folder, the page last.
  const QString hammer = QString::fromUtf8(ReadAll(built.files.value(3)));
  // The short match ends at the first closing span, so links further down the page are not taken
  // for part of the trail.
  const QString trail = QRegularExpression(QStringLiteral("<span class=\"fontStyle[^\"]*\">(.*?)</span>")).match(hammer).captured(1);
  QStringList titles;
  static const QRegularExpression title(QStringLiteral(">([^<]*)</a>"));
  for (auto it = title.globalMatch(trail); it.hasNext();) titles << it.next().captured(1);
  // The ampersand is still escaped because this is the file's markup. The browser test below reads
  // the text of the elements and expects a plain one.
  EXPECT_EQ(titles, (QStringList{"Home", "Products", "Tools &amp; More", "Hammer"}));
}

TEST(PathInChromium, SitemapColumnsAndNestedListsStandWhereTheModelPutsThem) {
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::Executable().isEmpty(), QStringLiteral("chromium is not installed"));
  QTemporaryDir temp;
  ThreeLevels s;
  const claExportedPages built = claExportPages(s.project, temp.path());
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  // Columns are the absolutely positioned blocks whose class begins with fontStyle. They are
  // measured from their common parent, so the place of the item on the page drops out of the
  // numbers.
  o.script = QStringLiteral(R"(
    const cols = Array.from(document.querySelectorAll("div[class^=fontStyle]")).filter(d => getComputedStyle(d).position === "absolute");
    const parent = cols.length ? cols[0].parentElement.getBoundingClientRect() : {left: 0, top: 0};
    return {cols: cols.map(c => { const b = c.getBoundingClientRect(); return [b.left - parent.left, b.top - parent.top, b.width]; }),
            heads: cols.map(c => c.querySelector("a").textContent),
            nested: Array.from(cols[1].querySelectorAll("li > a")).map(a => a.textContent),
            depth: cols[1].querySelectorAll("ul ul, div ul div ul").length};)");
  const auto r = browser.OpenFile(built.files.value(0), o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  const QJsonArray cols = v.value(QStringLiteral("cols")).toArray();
  ASSERT_EQ(cols.size(), 3);  // the base folder, products, about (200 wide in a 600 box: one row)
  // The left edges should be 0, 200 and 400, with a pixel of tolerance for rounding in the layout.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(cols[i].toArray()[0].toDouble(), 200.0 * i, 1.0) << i;
    EXPECT_NEAR(cols[i].toArray()[1].toDouble(), 0.0, 1.0) << i;
    EXPECT_NEAR(cols[i].toArray()[2].toDouble(), 200.0, 1.0) << i;
  }
  EXPECT_EQ(v.value(QStringLiteral("heads")).toArray().toVariantList(), (QVariantList{"Home", "Products", "About"}));
  // The links come in document order: Hammer lies below Tools & More and therefore stands before
  // Paint, which is on the level above it.
  EXPECT_EQ(v.value(QStringLiteral("nested")).toArray().toVariantList(), (QVariantList{"Tools & More", "Hammer", "Paint"}));
  // The titles alone would read the same in a flat list; this asks for at least one list inside
  // another.
  EXPECT_GE(v.value(QStringLiteral("depth")).toInt(), 1);
}

TEST(MediaSocialHtmlCheck, FixturePagesPassTheNuHtmlChecker) {
  QString why;
  SOLVANTO_REQUIRE_TOOL(claHtmlChecker::Available(&why), why);
  QTemporaryDir temp;
  QStringList pages, styles;
  {
    OnePage f;
    auto* video = f.Add("Media", 20, 20, 320, 180);
    // The media are just a few letters, which is enough here: the checker judges the markup and
    // does not play the sources.
    video->Dyn().Assign(u"FileId", f.project.Media().InsertMedia(QByteArray("webm"), QStringLiteral("clip.webm"), QImage(), QString()));
    video->Dyn().Assign(u"FileId2", f.project.Media().InsertMedia(QByteArray("mov"), QStringLiteral("clip.mov"), QImage(), QString()));
    video->Dyn().Assign(u"HasPoster", true);
    video->Dyn().Assign(u"PosterId", f.project.Media().InsertMedia(Png(Qt::green, 32, 18), QStringLiteral("p.png"), QImage(), QString()));
    auto* audio = f.Add("Media", 20, 220, 300, 40);
    audio->Dyn().Assign(u"Type", qint64(1));
    audio->Dyn().Assign(u"FileId", f.project.Media().InsertMedia(QByteArray("mp3"), QStringLiteral("song.mp3"), QImage(), QString()));
    auto* embed = f.Add("Media", 20, 280, 560, 315);
    embed->Dyn().Assign(u"Type", qint64(2));
    embed->Dyn().Assign(u"VideoId", QStringLiteral("abc"));
    embed->Dyn().Assign(u"Loop", true);
    auto* share = f.Add("SocialMarketing", 20, 620, 600, 40);
    share->Dyn().Assign(u"Flattr", true);
    share->Dyn().Assign(u"Mail", true);
    // Both themes are put on the same page, at 720 and 760 from the top, so one check covers their
    // markup.
    for (qint64 theme : {1, 2}) {
      auto* follow = f.Add("SocialMarketing", 20, 680 + theme * 40, 600, 40);
      follow->Dyn().Assign(u"SocialType", qint64(1));
      follow->Dyn().Assign(u"Theme", theme);
      // A space and a quote in the id would make the link invalid if they were written into the
      // attribute unchanged.
      follow->Dyn().Assign(u"FacebookId", QStringLiteral("a b\"c"));
    }
    pages << f.Export(temp.filePath(QStringLiteral("items")));
    // The path has to agree with the place where Export writes the stylesheet below its folder.
    styles << temp.filePath(QStringLiteral("items/support/global_style.css"));
  }
  ThreeLevels s;
  // Goes into a folder of its own, so that its index page and stylesheet do not overwrite those of
  // the first export.
  const claExportedPages built = claExportPages(s.project, temp.filePath(QStringLiteral("site")));
  pages << built.files;
  styles << built.stylesheet;
  // These two stylesheets come from the program's data folder and are not generated by the
  // exports, so they are added by hand.
  styles << QStringLiteral(SOLVANTO_DATA_FOLDER "/follow/style.css") << QStringLiteral(SOLVANTO_DATA_FOLDER "/shariff/style.css");
  const auto html = claHtmlChecker::Errors(claHtmlChecker::Check(pages));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
  // Stylesheets go through a call of their own, apart from the pages, and a failure there is
  // reported with its own messages.
  const auto css = claHtmlChecker::Errors(claHtmlChecker::CheckCss(styles));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}
