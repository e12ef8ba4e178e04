// A page with a muted background video, assembled by the document assembler with the support
// files of the data folder, opened in headless Chromium: the poster shows first, then the video
// plays muted and loops.
#include "claBackground.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>

#include "TestVideo.h"
#include "claTestTools.h"

namespace {

// Writes a VP8 video in WebM of `frames` frames at 10 a second, alternating red and blue.
bool WriteWebm(const QString& path, int frames) {
  TestVideo webm;
  webm.codecId = AV_CODEC_ID_VP8;
  webm.container = "webm";
  webm.bitRate = 200000;
  return WriteTestVideo(path, frames, webm, [](int i, QImage& picture) {
    picture.fill(i % 2 ? QColor(0, 0, 255) : QColor(255, 0, 0));
  });
}

QString Chromium() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

// Reports on the browser's console what happened to the video: the state when the document was
// parsed, and the events of the playback. Chromium prints console messages on its error output.
const char* kProbe = R"(<pre id="probe"></pre>
<script>
(function () {
  var video = document.querySelector("video[class^=videoBackground]");
  var probe = document.getElementById("probe");
  var state = { posterFirst: video.readyState < 2 && /poster\.png$/.test(video.poster),
                posterLoaded: false, playing: false, mutedWhilePlaying: false, loop: false, looped: false };
  var poster = new Image();
  poster.onload = function () { state.posterLoaded = poster.naturalWidth === 64; write(); };
  poster.src = video.poster;
  var last = 0;
  function write() { probe.textContent = JSON.stringify(state); console.log("PROBE " + probe.textContent); }
  var nearEnd = false;
  video.addEventListener("playing", function () {
    state.playing = true; state.mutedWhilePlaying = video.muted; state.loop = video.loop; write();
    // Straight to the last frames, so the loop comes soon.
    if (!nearEnd && video.duration > 0.3) { nearEnd = true; video.currentTime = video.duration - 0.15; }
  });
  // At its end a looping video seeks back to the start by itself.
  video.addEventListener("seeking", function () {
    if (nearEnd && video.currentTime + 0.2 < last) { state.looped = true; write(); }
  });
  video.addEventListener("timeupdate", function () { last = Math.max(last, video.currentTime); });
  write();
})();
</script>
)";
}  // namespace

TEST(BackgroundVideoInChromium, ThePosterShowsFirstThenTheVideoPlaysMutedAndLoops) {
  const QString chromium = Chromium();
  SOLVANTO_REQUIRE_TOOL(!chromium.isEmpty(), QStringLiteral("chromium is not installed"));
  QTemporaryDir temp;
  const QString out = temp.path() + QStringLiteral("/site");
  const QString video = temp.path() + QStringLiteral("/video.webm");
  if (!WriteWebm(video, 8)) GTEST_SKIP() << "this FFmpeg build has no VP8 encoder";
  QFile videoFile(video);
  ASSERT_TRUE(videoFile.open(QIODevice::ReadOnly));
  QImage posterPicture(64, 48, QImage::Format_RGB32);
  posterPicture.fill(Qt::green);
  QByteArray posterBytes;
  QBuffer posterBuffer(&posterBytes);
  posterBuffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(posterPicture.save(&posterBuffer, "PNG"));

  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  claCreateWebsite site(&project, out, BuildKind::Preview);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, page, &project);
  // The page's own background with a video and its poster, exported as a build does it; no
  // markup of the test's own.
  claDynamicVariables& d = page->Dyn();
  d.Assign(u"BackgroundHasVideo", true);
  d.Assign(u"BackgroundVideoId", project.Media().InsertMedia(videoFile.readAll(), QStringLiteral("video.webm"), QImage(), QString()));
  d.Assign(u"BackgroundVideoHasPoster", true);
  d.Assign(u"BackgroundVideoPosterId", project.Media().InsertMedia(posterBytes, QStringLiteral("poster.png"), QImage(), QString()));
  QString layer;
  page->Background().Export(html, site, false, &layer);
  ASSERT_FALSE(layer.isEmpty());
  html.Write(layer);
  html.Write(QString::fromUtf8(kProbe));
  html.ExportFile(site);
  site.StyleFile->Write(site.Style->ExportStyle());
  site.StyleFile->Close();

  QProcess p;
  // The browser's own temporary folders (its single-instance socket's, which the kill below
  // leaves) go inside the test's folder, and with it.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TMPDIR"), temp.path());
  p.setProcessEnvironment(environment);
  p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                     QStringLiteral("--user-data-dir=") + temp.path() + QStringLiteral("/profile"),
                     QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
                     QUrl::fromLocalFile(file.OutputFile()).toString()});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QStringList facts = {"\"posterFirst\":true", "\"posterLoaded\":true", "\"playing\":true",
                             "\"mutedWhilePlaying\":true", "\"loop\":true", "\"looped\":true"};
  // The browser runs until it is stopped: wait in real time for the playback to loop.
  QString log;
  QString probe;
  QElapsedTimer clock;
  clock.start();
  auto allSeen = [&] {
    return std::all_of(facts.begin(), facts.end(), [&](const QString& f) { return probe.contains(f); });
  };
  while (clock.elapsed() < 30000 && p.state() == QProcess::Running && !allSeen()) {
    p.waitForReadyRead(200);
    log += QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = log.lastIndexOf(QStringLiteral("PROBE {"));
    if (at >= 0) probe = log.mid(at + 6, log.indexOf(u'}', at) - at - 5);
  }
  p.kill();
  p.waitForFinished(10000);
  ASSERT_FALSE(probe.isEmpty()) << log.right(2000).toStdString();
  for (const QString& fact : facts) EXPECT_TRUE(probe.contains(fact)) << fact.toStdString() << " in " << probe.toStdString();
}
