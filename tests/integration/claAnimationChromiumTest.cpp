// A page with animations, assembled with the support script of the data folder and opened in
// headless Chromium: objects shown by their animation start hidden, the steps play in order, and
// the triggers start their functions.
#include "TestAnimationTrigger.h"
#include "claAnimation.h"
#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claTestTools.h"
#include "claWaitFor.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
QString Chromium() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

// The markup the items would write, and a probe that reports the objects' states on the console:
// when the document is ready (after the hide lines) and two frames after both functions ran to
// their last step (each function's run guard is false again only then), or, past a deadline
// stretched by the tests' time scale, what it saw last.
const char* kBody = R"(<div id="intro"></div>
<div id="pic1" style="width:40px;height:40px;background:red"></div>
<div id="txt1" style="width:40px;height:40px;background:blue"></div>
<div id="clickme" style="width:40px;height:40px;background:green"></div>
<script>
(function () {
  function visibility(id) { return getComputedStyle(document.getElementById(id)).visibility; }
  var state = {};
  $(function () {
    state.readyPic = visibility("pic1");
    state.readyTxt = visibility("txt1");
    setTimeout(function () { $("#clickme").click(); }, 300);
    function report() {
      state.pic = visibility("pic1");
      state.txt = visibility("txt1");
      state.transform = getComputedStyle(document.getElementById("pic1")).transform;
      state.clicked = visibility("clickme");
      state.running = animationRunning["animationintro"];
      console.log("PROBE " + JSON.stringify(state));
    }
    var watched = performance.now();
    (function watch() {
      var names = Object.keys(animationRunning);
      var ended = names.length >= 2 && names.every(function (name) { return animationRunning[name] === false; });
      if (ended) requestAnimationFrame(function () { requestAnimationFrame(report); });
      else if (performance.now() - watched > 15000 * TIME_SCALE) report();
      else setTimeout(watch, 20);
    })();
  });
})();
</script>
)";
}  // namespace

TEST(AnimationInChromium, HiddenObjectsAppearAndStepsPlayInOrder) {
  const QString chromium = Chromium();
  SOLVANTO_REQUIRE_TOOL(!chromium.isEmpty(), QStringLiteral("chromium is not installed"));
  QTemporaryDir temp;
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
  qint64 ids[3] = {};
  const char* names[3] = {"pic1", "txt1", "clickme"};
  for (int i = 0; i < 3; ++i) {
    TestTriggerItem* item = PlaceItem(project, *page->Area.back(), QString());
    item->Dyn().Assign(u"HtmlId", QString::fromLatin1(names[i]));
    ids[i] = item->Dyn().GetInt(u"Id");
  }
  auto step = [](qint64 id, const char* htmlId, const char* kind, const char* start, const char* options) {
    return QStringList{QString::number(id), QString::fromLatin1(htmlId), QString::fromLatin1(kind),
                       QString::fromLatin1(start), QStringLiteral("0"), QString::fromUtf8(options)}
        .join(u'\n');
  };

  claCreateWebsite site(&project, temp.path() + QStringLiteral("/site"), BuildKind::Preview);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, page, &project);
  claAnimation& animation = project.Animation();
  // On load: pic1 fades in, then moves 30 pixels right while txt1 drives in with it.
  animation.AddFunction(html, site,
                        QStringList{QStringLiteral("0"),
                                    step(ids[0], "pic1", "2", "0", "sound\t\tduration\t0.2"),
                                    step(ids[0], "pic1", "15", "0", "sound\t\tduration\t0.2\tleft\t30\ttop\t0\tdegree\t0\teasing\tlinear"),
                                    step(ids[1], "txt1", "4", "1", "sound\t\tduration\t0.2\teasing\teaseOutExpo\tdirection\tleft\trotation\tnone\tfade\tyes")}
                            .join(u'\r'),
                        QStringLiteral("load"), false, QStringLiteral("intro"));
  // A click on the element of the trigger hides it.
  animation.AddFunction(html, site, QStringList{QStringLiteral("0"), step(ids[2], "clickme", "3", "0", "sound\t\tduration\t0.1")}.join(u'\r'),
                        QStringLiteral("click"), false, QStringLiteral("clickme"));
  html.Write(QString::fromUtf8(kBody).replace(QStringLiteral("TIME_SCALE"), QString::number(claTestTimeScale())));
  animation.Export(html, site);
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
  // The page reports by its own deadline; this one only covers a browser that never starts it.
  QString log, probe;
  const QDeadlineTimer deadline(claScaled(kPageLoad) * 2);
  while (!deadline.hasExpired() && p.state() == QProcess::Running && probe.isEmpty()) {
    p.waitForReadyRead(200);
    log += QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = log.indexOf(QStringLiteral("PROBE {"));
    if (at >= 0 && log.indexOf(u'}', at) > at) probe = log.mid(at + 6, log.indexOf(u'}', at) - at - 5);
  }
  p.kill();
  p.waitForFinished(10000);
  ASSERT_FALSE(probe.isEmpty()) << log.right(3000).toStdString();
  for (const char* fact : {"\"readyPic\":\"hidden\"", "\"readyTxt\":\"hidden\"", "\"pic\":\"visible\"",
                           "\"txt\":\"visible\"", "\"transform\":\"matrix(1, 0, 0, 1, 30, 0)\"",
                           "\"clicked\":\"hidden\"", "\"running\":false"})
    EXPECT_TRUE(probe.contains(QString::fromLatin1(fact))) << fact << " in " << probe.toStdString();
}
