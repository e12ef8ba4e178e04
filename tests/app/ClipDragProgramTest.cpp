// The real program on an X server of its own with the sample clip package installed where the
// clip search looks: the palette of an opened area shows the package's picture clips with their
// icons, and the picture clip "Logo.50.png" dragged from it with xdotool's pointer lands as a
// picture item at half the clip's pixel size, which the exported page shows in Chromium.
// Screenshots go to the folder named by SOLVANTO_SCREENSHOTS when it is set.
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claReportingProgram.h"
#include "claTestTools.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kPageWidth = 700;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject AreaOf(const QJsonObject& report, qint64 id) {
  for (const QJsonValue& a : report["areas"].toArray())
    if (a["id"].toInteger() == id) return a.toObject();
  return {};
}

QJsonObject ClipOf(const QJsonObject& report, const QString& file) {
  for (const QJsonValue& c : report["clips"].toArray())
    if (c["file"].toString() == file) return c.toObject();
  return {};
}

QString Describe(const QJsonObject& report) { return QString::fromUtf8(QJsonDocument(report).toJson()); }

}  // namespace

TEST(ClipDragProgram, ThePaletteShowsTheSampleClipsAndLogoAtFiftyLandsAtHalfItsSize) {
  const QStringList missing = claXvfbSession::MissingTools();
  SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
  claXvfbSession session{QSize(1600, 1200)};
  QString error;
  ASSERT_TRUE(session.Start(&error)) << error.toStdString();
  session.WatchBoxes();
  const QString sample = QStringLiteral(SOLVANTO_BUILD_DIR "/share/solvanto/clip-packages/Trevalux Sample Clips/Clips");
  const QImage logo(QDir(sample).filePath("Logo.50.png"));
  ASSERT_EQ(logo.size(), QSize(600, 300)) << "the build draws the sample package";

  // One page with one area, saved by the program's writer.
  const QString file = session.FilePath(QStringLiteral("site.svp"));
  qint64 areaId = 0;
  {
    claProject project;
    areaId = AddPageWithOneArea(project, kPageWidth);
    ASSERT_EQ(claProjectFile::Save(project, file, false), claProjectFile::SaveResult::Saved);
  }
  const QByteArray saved = ReadAll(file);

  QProcessEnvironment env = ReportingEnvironment(session);
  // The build tree's share/ is where the installed program's packages would be.
  env.insert("XDG_DATA_DIRS", QStringLiteral(SOLVANTO_BUILD_DIR "/share:/usr/local/share:/usr/share"));
  auto shot = [&](const QString& name) {
    const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) session.Screenshot(QDir(folder).filePath(name + ".png"));
  };

  claReportingProgram program;
  program.Start(file, env);
  const std::optional<claX11Window> window = program.MainWindow(session, QStringLiteral("site.svp"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(session.Place(*window, QRect(0, 0, 1150, 1000)));
  const auto pointer = [&](const claXvfbSession::Gesture& gesture) {
    EXPECT_TRUE(session.Pointer(*window, gesture)) << session.InputFailure().toStdString();
  };
  const auto at = [](QPoint p) { return claXvfbSession::Gesture().MoveTo(p.x(), p.y()); };
  ASSERT_TRUE(program.WaitFor([](const QJsonObject& l) {
    for (const QJsonValue& p : l["pages"].toArray())
      if (p["id"].toInteger() == 1) return Box(l["canvas"]).width() > kPageWidth;
    return false;
  })) << Describe(program.Last()).toStdString() << program.Errors().toStdString();
  for (const QJsonValue& p : program.Last()["pages"].toArray()) {
    if (p["id"].toInteger() != 1) continue;
    pointer(at(Box(p["row"]).center()).Click());
  }
  ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) { return Box(AreaOf(l, areaId)["content"]).isValid(); }))
      << Describe(program.Last()).toStdString() << program.Errors().toStdString();

  // A double click opens the area; its palette lists the package's picture clips, and once their
  // icons are loaded it shows them.
  const QRect content = Box(AreaOf(program.Last(), areaId)["content"]);
  const QPoint open = content.topLeft() + QPoint(300, 100);
  pointer(at(open).Click().Pause(500).Click(1, 2));
  ASSERT_TRUE(program.WaitFor([](const QJsonObject& l) {
    const QJsonArray clips = l["clips"].toArray();
    if (clips.isEmpty()) return false;
    for (const QJsonValue& c : clips)
      if (!c["icon"].toBool()) return false;
    return true;
  }, 30000)) << "the palette shows no clip icons; " << Describe(program.Last()).toStdString() << program.Errors().toStdString();
  QStringList files;
  for (const QJsonValue& c : program.Last()["clips"].toArray()) files << c["file"].toString();
  files.sort();
  EXPECT_EQ(files, (QStringList{"Logo.50.png", "Star.png"})) << "the picture clips only, not the counter or background";

  // The wheel over the palette brings the clips below the entries into view.
  QRect square = Box(ClipOf(program.Last(), "Logo.50.png")["square"]);
  const QRect palette = Box(program.Last()["palette"]);
  for (int turn = 0; turn < 40 && square.isValid() && !palette.contains(square); ++turn) {
    const QPoint over(palette.left() + 10, palette.center().y());
    pointer(at(over).Click(square.top() < palette.top() ? 4 : 5));
    program.WaitFor([&](const QJsonObject& l) { return Box(ClipOf(l, "Logo.50.png")["square"]) != square; }, 1000);
    square = Box(ClipOf(program.Last(), "Logo.50.png")["square"]);
  }
  ASSERT_TRUE(palette.contains(square)) << "the wheel brings the clip into no view";
  shot(QStringLiteral("xdo-clips-palette"));

  // The Logo clip dragged onto the area, in small steps as a hand moves.
  const QPoint from = square.center();
  const QPoint to = content.topLeft() + QPoint(250, 200);
  claXvfbSession::Gesture steps = at(from - QPoint(5, 0)).Pause(50).MoveTo(from.x(), from.y()).Pause(100).Press().Pause(100);
  for (int i = 1; i <= 10; ++i) {
    const QPoint p = from + (to - from) * i / 10;
    steps.MoveTo(p.x(), p.y()).Pause(30);
  }
  steps.MoveTo(to.x(), to.y() + 1).Pause(50).MoveTo(to.x(), to.y()).Pause(100).Release();
  pointer(steps);
  ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) { return AreaOf(l, areaId)["items"].toInt() == 1; }))
      << "the drop added no item; " << program.Errors().toStdString();
  shot(QStringLiteral("xdo-clips-dropped"));

  // Saved: a picture item of half the clip's pixels, its source the whole picture.
  ASSERT_TRUE(session.Key(*window, QStringLiteral("ctrl+s"))) << session.InputFailure().toStdString();
  EXPECT_TRUE(WaitFor([&] { return ReadAll(file) != saved; }, kWindowShown, "the file saved by Ctrl+S"));
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  claProjectFile::ReadResult read = claProjectFile::Read(in, false, file);
  ASSERT_TRUE(read.project) << read.error.toStdString();
  claPageArea& area = *read.project->Page[1]->Area[1];
  ASSERT_EQ(area.Item().size(), 2u);
  claPageItem& item = *area.Item()[1];
  const claDynamicVariables& d = item.Dyn();
  EXPECT_EQ(item.Type(), "Picture");
  EXPECT_EQ(d.GetInt(u"Width"), 300);
  EXPECT_EQ(d.GetInt(u"Height"), 150);
  EXPECT_EQ(d.GetInt(u"OrginalWidth"), 300);
  EXPECT_EQ(d.GetInt(u"SourceWidth"), 600);
  EXPECT_EQ(d.GetInt(u"SourceHeight"), 300);
  EXPECT_EQ(read.project->Media().GetPicture(d.GetInt(u"FileId"), 0, 0).size(), QSize(600, 300));

  // Exported and opened in Chromium, the picture is 300 x 150 on the page.
  SOLVANTO_REQUIRE_CHROMIUM();
  const claExportedPages out = claExportPages(*read.project, session.FilePath(QStringLiteral("site")));
  ASSERT_FALSE(out.files.isEmpty());
  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.width = 1000;
  options.script = QStringLiteral(
      "const shown = [...document.querySelectorAll('img')].filter(i => i.naturalWidth > 0);"
      "return shown.map(i => { const r = i.getBoundingClientRect(); return [r.width, r.height]; });");
  const claBrowserProbe::Result shown = probe.OpenFile(out.files[0], options);
  ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString();
  EXPECT_TRUE(shown.errors.isEmpty()) << shown.ErrorsText().toStdString();
  EXPECT_EQ(QJsonDocument(shown.value.toArray()).toJson(QJsonDocument::Compact).toStdString(), "[[300,150]]");
}
