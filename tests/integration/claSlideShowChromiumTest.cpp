// A page with slide-show areas, exported as a build exports them and assembled with the support
// files of the data folder, opened in headless Chromium: the buttons, the dots, the picture swap and
// the timer act on the markup the export wrote.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claTestTools.h"
#include "claWaitFor.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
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

// A slide's content: one paragraph naming the slide.
class SlideItem : public claPageItem {
 public:
  QString text;

 protected:
  void Event_Export(claHtmlFile& file, claCreateWebsite&, qint64, qint64) override {
    file.WriteLine(QStringLiteral("<p>") + text + QStringLiteral("</p>"));
  }
};

QByteArray Png(QColor colour) {
  QImage picture(30, 60, QImage::Format_ARGB32);
  picture.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

// Clicks through the first slide show once the page has loaded, waiting for each change to end,
// and watches the second (a timer of two seconds) until its timer has moved it on to its second
// slide and that change has ended, or a deadline (stretched by the tests' time scale) has passed
// (then the last state seen is reported). The findings go to the console, which Chromium prints
// on its error output.
const char* kProbe = R"JS(<script>
window.addEventListener("load", function () {
  var areas = document.querySelectorAll(".spaceItem");
  var show = areas[0], timed = areas[1];
  function controls(area) { return area.children[0]; }
  function state(area) {
    var shown = [], selected = [];
    $(controls(area)).children(".space").each(function (i) { if (getComputedStyle(this).display !== "none") shown.push(i); });
    $(controls(area)).find(".multiSpacePagesItem").each(function (i) {
      if ($(this).hasClass("multiSpacePagesItemSelected")) selected.push(i);
    });
    var filled = $(controls(area)).find(".multiSpacePagesItem").filter(function () {
      return getComputedStyle(this).backgroundColor !== "rgba(0, 0, 0, 0)";
    }).length;
    return { shown: shown, selected: selected, filled: filled };
  }
  function settle(next) {
    setTimeout(function check() { if ($(":animated").length) setTimeout(check, 50); else next(); }, 50);
  }
  function click(selector) { controls(show).querySelector(selector).click(); }
  var found = { start: state(show) };
  var back = controls(show).querySelector("img.spaceNavigationRight");
  var normal = back.getAttribute("src");
  back.dispatchEvent(new MouseEvent("mouseenter"));
  found.hoverSwapped = /over\.png$/.test(back.getAttribute("src"));
  back.dispatchEvent(new MouseEvent("mouseleave"));
  found.hoverRestored = back.getAttribute("src") === normal;
  function report() {
    if (found.timed && found.back) console.log("PROBE" + JSON.stringify(found) + "END");
  }
  var watched = performance.now();
  (function watch() {
    var seen = state(timed);
    var moved = seen.shown.length === 1 && seen.shown[0] === 1 && !$(timed).find(":animated").length;
    if (moved || performance.now() - watched > 15000 * TIME_SCALE) {
      found.timed = seen;
      report();
    } else {
      setTimeout(watch, 20);
    }
  })();
  click("img.spaceNavigationLeft");
  settle(function () {
    found.forward = state(show);
    click(".multiSpacePagesItem.spaceNo_2");
    settle(function () {
      found.dot2 = state(show);
      click("img.spaceNavigationLeft");
      settle(function () {
        found.wrapped = state(show);
        click("img.spaceNavigationRight");
        settle(function () {
          found.back = state(show);
          report();
        });
      });
    });
  });
});
</script>
)JS";

}  // namespace

TEST(SlideShowInChromium, ButtonsDotsSwapAndTimerActOnTheExportedMarkup) {
  const QString chromium = Chromium();
  SOLVANTO_REQUIRE_TOOL(!chromium.isEmpty(), QStringLiteral("chromium is not installed"));
  QTemporaryDir temp;
  const QString out = temp.path() + QStringLiteral("/site");

  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  const auto addArea = [&](qint64 id, int spaces) {
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, id, QString()));
    claPageArea& area = *page->Area.back();
    claDynamicVariables& d = area.Dyn();
    d.Assign(u"Width", qint64(600));
    d.Assign(u"Height", qint64(200));
    d.Assign(u"MultiSpace", true);
    area.Space.clear();
    for (int s = 0; s < spaces; ++s) {
      area.Space.push_back(std::make_unique<claSpace>(&area));
      auto item = claPageItem::New<SlideItem>(&project, std::make_unique<claDynamicVariables>(&project), id * 10 + s);
      item->text = QStringLiteral("Area %1 slide %2").arg(id).arg(s);
      item->Dyn().Assign(u"Width", qint64(300));
      item->Dyn().Assign(u"Height", qint64(50));
      area.Space.back()->Item.push_back(std::move(item));
    }
    area.Space.push_back(std::make_unique<claSpace>(&area));  // the editor's empty last space
    return &area;
  };
  claPageArea* show = addArea(2, 3);
  claDynamicVariables& d = show->Dyn();
  d.Assign(u"MultiSpaceHasLeftPicture", true);
  d.Assign(u"MultiSpaceLeftPictureId", project.Media().InsertMedia(Png(Qt::blue), QStringLiteral("back.png"), QImage(), QString()));
  d.Assign(u"MultiSpaceLeftPictureHoverChangePicture", true);
  d.Assign(u"MultiSpaceLeftPictureHoverPicture",
           project.Media().InsertMedia(Png(Qt::green), QStringLiteral("over.png"), QImage(), QString()));
  claPageArea* timed = addArea(3, 2);
  timed->Dyn().Assign(u"MultiSpaceHasDiashow", true);
  timed->Dyn().Assign(u"MultiSpaceDiashowSpeed", qint64(2));
  timed->Dyn().Assign(u"MultiSpaceAnimationType", qint64(4));

  claCreateWebsite site(&project, out, BuildKind::Preview);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, page, &project);
  // The areas as the page export writes a row of one area each.
  for (claPageArea* area : {show, timed}) {
    area->ExportBack(html, site, 0, 0, 200, area->Dyn(), 600, 1, area, area, false);
    area->Export(html, site);
    html.WriteLine(QStringLiteral("</div>"));
    html.Write(QStringLiteral("</div>"));
  }
  html.Write(QString::fromUtf8(kProbe).replace(QStringLiteral("TIME_SCALE"), QString::number(claTestTimeScale())));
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
  // The browser runs until it is stopped: wait in real time for the probe's report.
  // The page reports by its own deadline; this one only covers a browser that never starts it.
  QString log;
  const QDeadlineTimer deadline(claScaled(kPageLoad) * 2);
  while (!deadline.hasExpired() && p.state() == QProcess::Running && !log.contains(QStringLiteral("END\""))) {
    p.waitForReadyRead(200);
    log += QString::fromUtf8(p.readAllStandardError());
  }
  p.kill();
  p.waitForFinished(10000);
  log += QString::fromUtf8(p.readAllStandardError());

  // Every other message the page sent to the console: an error in a script or a file it could not
  // load.
  static const QRegularExpression console(QStringLiteral("CONSOLE[^\\n]*"));
  QStringList messages;
  for (auto it = console.globalMatch(log); it.hasNext();) {
    const QString message = it.next().captured(0);
    if (!message.contains(u"\"PROBE{")) messages << message;
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

  const qsizetype start = log.indexOf(QStringLiteral("\"PROBE{"));
  const qsizetype end = log.indexOf(QStringLiteral("}END\""), start);
  ASSERT_TRUE(start >= 0 && end > start) << log.right(3000).toStdString();
  const QJsonObject found = QJsonDocument::fromJson(log.mid(start + 6, end + 1 - start - 6).toUtf8()).object();
  const auto shows = [&](const char* when, int space) {
    const QJsonObject s = found.value(QLatin1String(when)).toObject();
    const QString text = QString::fromUtf8(QJsonDocument(s).toJson(QJsonDocument::Compact));
    EXPECT_EQ(s.value(QStringLiteral("shown")).toVariant().toList(), QVariantList{space}) << when << " " << text.toStdString();
    EXPECT_EQ(s.value(QStringLiteral("selected")).toVariant().toList(), QVariantList{space}) << when << " " << text.toStdString();
    EXPECT_EQ(s.value(QStringLiteral("filled")).toInt(), 1) << when << " " << text.toStdString();
  };
  shows("start", 0);
  shows("forward", 1);   // the forward button shows the next space, the dot follows
  shows("dot2", 2);      // a dot shows its space
  shows("wrapped", 0);   // forward from the last space comes back to the first
  shows("back", 2);      // back from the first space goes to the last
  shows("timed", 1);     // the timer moved the second show on after two seconds
  EXPECT_TRUE(found.value(QStringLiteral("hoverSwapped")).toBool());
  EXPECT_TRUE(found.value(QStringLiteral("hoverRestored")).toBool());
  // The empty last space of the editor is not a slide.
  EXPECT_EQ(html.BodyText().count(QStringLiteral("multiSpacePagesItem spaceNo_")), 5);
}
