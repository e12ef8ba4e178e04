// The picture item's file row and the gallery's editing buttons in the real program on an X server
// of its own, driven from outside with xdotool: the choosers and the import dialog answered with
// keys and clicks as a user would. A 400 x 300 picture, then a 200 x 400 one: the saved item takes
// the second's box, natural size and crop, and its exported page shows it whole in Chromium; Ctrl+Z
// brings the first back; the panel's "Edit" row enters crop mode. A gallery in editing takes a
// folder's pictures in name order under the job's progress sheet; a cancelled chooser adds nothing;
// the session is one Ctrl+Z.
// The program tells where its rows are (SOLVANTO_PRINT_LAYOUT). Screenshots go to the folder
// named by SOLVANTO_SCREENSHOTS when it is set.
#include "JobTestSupport.h"
#include "../items/PictureFixture.h"

#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claReportingProgram.h"
#include "claSpace.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kPageWidth = 700;

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool HasSection(const QJsonObject& layout, const QString& title) {
  for (const QJsonValue& section : layout["sections"].toArray())
    if (section["title"].toString() == title) return true;
  return false;
}

QRect PageRow(const QJsonObject& layout, qint64 id) {
  for (const QJsonValue& p : layout["pages"].toArray())
    if (p["id"].toInteger() == id) return Box(p["row"]);
  return {};
}

QJsonObject Area(const QJsonObject& layout, qint64 id) {
  for (const QJsonValue& a : layout["areas"].toArray())
    if (a["id"].toInteger() == id) return a.toObject();
  return {};
}

// The geometry a new picture fits: box, natural size and crop.
struct Fit {
  qint64 width, height;
  QString Keys() const {
    return QStringLiteral("Width=%1 Height=%2 OrginalWidth=%1 OrginalHeight=%2 Source=0,0,%1,%2").arg(width).arg(height);
  }
};

QString Keys(const claDynamicVariables& d) {
  return QStringLiteral("Width=%1 Height=%2 OrginalWidth=%3 OrginalHeight=%4 Source=%5,%6,%7,%8")
      .arg(d.GetInt(u"Width"))
      .arg(d.GetInt(u"Height"))
      .arg(d.GetInt(u"OrginalWidth"))
      .arg(d.GetInt(u"OrginalHeight"))
      .arg(d.GetInt(u"SourceLeft"))
      .arg(d.GetInt(u"SourceTop"))
      .arg(d.GetInt(u"SourceWidth"))
      .arg(d.GetInt(u"SourceHeight"));
}

class PanelRowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_fixture::LoadEnglish();
    file = session.FilePath(QStringLiteral("site.svp"));
  }

  // One page with one area holding one item of `type` at (40, 40), 150 x 150, which `fill` may
  // change.
  void WriteProject(const char* type, const std::function<void(claProject&, claPageItem&)>& fill = {}) {
    claProject project;
    project.Dyn().Assign(u"Retina", false);
    areaId = AddPageWithOneArea(project, kPageWidth, [&](claPageArea& area) {
      auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", qint64(40));
      d.Assign(u"Top", qint64(40));
      d.Assign(u"Width", qint64(150));
      d.Assign(u"Height", qint64(150));
      itemId = d.GetInt(u"Id");
      if (fill) fill(project, *item);
      area.Item().push_back(std::move(item));
    });
    ASSERT_EQ(claProjectFile::Save(project, file, false), claProjectFile::SaveResult::Saved);
    saved = ReadAll(file);
  }

  // Starts the program on the project, shows the page, opens its area with a double click and
  // selects the item with a click: the panel shows the row captioned `row`. Answers the point on
  // the item.
  QPoint OpenAndSelect(const QString& row) {
    QString error;
    if (!session.Start(&error)) {
      ADD_FAILURE() << error.toStdString();
      return {};
    }
    session.WatchBoxes();
    program.Start(file, Environment());
    const std::optional<claX11Window> shown = program.MainWindow(session, QStringLiteral("site.svp"));
    if (!shown) return {};
    window = *shown;
    if (!session.Place(window, QRect(0, 0, 1150, 1000))) {
      ADD_FAILURE() << "the window could not be placed";
      return {};
    }
    // The page opens in the canvas from its row in the project list, once the window has its size.
    if (!program.WaitFor(
            [&](const QJsonObject& l) { return Box(l["canvas"]).width() > kPageWidth && !PageRow(l, 1).isNull(); }, 20000)) {
      ADD_FAILURE() << program.Errors().toStdString();
      return {};
    }
    ClickAt(PageRow(program.Last(), 1).center());
    if (!program.WaitFor([&](const QJsonObject& l) {
          const QRect content = Box(Area(l, areaId)["content"]);
          return content.width() > 0 && Box(l["canvas"]).contains(content);
        }, 20000)) {
      ADD_FAILURE() << QJsonDocument(program.Last()).toJson().toStdString();
      return {};
    }
    const QPoint onItem = Box(Area(program.Last(), areaId)["content"]).topLeft() + QPoint(100, 100);
    Pointer(claXvfbSession::Gesture().MoveTo(onItem.x(), onItem.y()).Click().Pause(500).Click(1, 2));
    if (!program.WaitFor([&](const QJsonObject& l) { return Area(l, areaId)["edited"].toBool(); })) {
      ADD_FAILURE() << "the double click opened no area; " << program.Errors().toStdString();
      return {};
    }
    ClickAt(onItem);
    if (!program.WaitFor([&](const QJsonObject& l) { return !PanelRowValue(l, row).isNull(); })) {
      ADD_FAILURE() << QJsonDocument(program.Last()["sections"].toArray()).toJson().toStdString();
      return {};
    }
    return onItem;
  }

  // A click on the value of the row captioned `row`, until the program shows a dialog.
  std::optional<claX11Window> OpenChooser(const QString& row) {
    QRect value;
    if (!program.WaitFor([&](const QJsonObject& l) { return !(value = PanelRowValue(l, row)).isNull(); })) {
      ADD_FAILURE() << "no row " << row.toStdString() << " in "
                    << QJsonDocument(program.Last()["sections"].toArray()).toJson().toStdString();
      return std::nullopt;
    }
    const qint64 pid = program.Pid();
    ClickAt(value.center());
    // The chooser once it is mapped, focused and its name field has the keyboard.
    std::optional<claX11Window> chooser =
        session.WaitForFocused([&](const claX11Window& w) { return w.pid == pid && w.IsDialog(); }, 30000);
    if (!chooser) {
      ADD_FAILURE() << "no chooser; " << session.InputFailure().toStdString() << program.Errors().toStdString();
      return std::nullopt;
    }
    const QString id = QString::number(chooser->id);
    if (!program.WaitForFocus([&](const QJsonObject& focus) { return focus["window"].toString() == id; }, 30000)) {
      ADD_FAILURE() << "the chooser took no keys; " << QJsonDocument(program.LastFocus()).toJson().toStdString();
      return std::nullopt;
    }
    return chooser;
  }

  // OK on every import dialog that comes within `ms` of the last (one per file of a series that
  // the user does not apply to all), until the program shows no dialog; answers how many.
  int ConfirmImports(int ms = 30000) {
    const qint64 pid = program.Pid();
    const QString importTitle = Text("MediaImportTitle");
    int confirmed = 0;
    for (;;) {
      const std::optional<claX11Window> import = session.WaitForWindow(
          [&](const claX11Window& w) { return w.pid == pid && w.name.startsWith(importTitle); }, confirmed ? 10000 : ms);
      if (!import) break;
      Shot(QStringLiteral("import-%1").arg(++confirmed));
      // The description field has the keys (Return is a line there): OK is clicked, at the
      // dialog's bottom right, once the dialog has the keyboard.
      const QString id = QString::number(import->id);
      if (!program.WaitForFocus([&](const QJsonObject& focus) { return focus["window"].toString() == id; }, 30000)) {
        ADD_FAILURE() << "the import dialog took no keys; " << QJsonDocument(program.LastFocus()).toJson().toStdString();
        break;
      }
      const QSize size = session.Geometry(*import).size();
      if (size.isEmpty() || !session.Click(*import, size.width() - 70, size.height() - 32)) {
        ADD_FAILURE() << "no OK to click: " << session.InputFailure().toStdString();
        break;
      }
      session.WaitForWindows(
          [&](const std::vector<claX11Window>& all) {
            for (const claX11Window& w : all)
              if (w.id == import->id) return false;
            return true;
          },
          30000);
    }
    EXPECT_TRUE(session.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          for (const claX11Window& w : all)
            if (w.pid == pid && w.IsDialog()) return false;
          return true;
        },
        20000))
        << claXvfbSession::Describe(session.Windows()).toStdString();
    return confirmed;
  }

  QString WritePicture(const QString& name, int width, int height) {
    const QString path = session.FilePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(picture_fixture::Encode(picture_fixture::Quarters(width, height), "png"));
    return path;
  }

  QProcessEnvironment Environment() const { return ReportingEnvironment(session); }

  // The pointer on the test's display, once the window holds the focus.
  void Pointer(const claXvfbSession::Gesture& gesture) {
    EXPECT_TRUE(session.Pointer(window, gesture)) << session.InputFailure().toStdString();
  }
  void Key(const char* keys) {
    EXPECT_TRUE(session.Key(window, QString::fromLatin1(keys))) << session.InputFailure().toStdString();
  }
  void ClickAt(QPoint at) { Pointer(claXvfbSession::Gesture().MoveTo(at.x(), at.y()).Click().Pause(300)); }
  void Shot(const QString& name) {
    const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    // Only for the picture: the one taken once the last paint has reached the screen.
    session.WaitForStillScreen({}, 5000, QDir(folder).filePath(name + QStringLiteral(".png")));
  }

  // Ctrl+S, then the file as the program wrote it, read with the program's own reader.
  std::unique_ptr<claProject> SaveAndRead() {
    const QByteArray before = saved;
    Key("ctrl+s");
    if (!WaitFor([&] { return (saved = ReadAll(file)) != before && !saved.isEmpty(); }, 30000)) {
      ADD_FAILURE() << "Ctrl+S wrote nothing; " << program.Errors().toStdString();
      return nullptr;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    claProjectFile::ReadResult read = claProjectFile::Read(f, false, file);
    EXPECT_TRUE(read.project) << read.error.toStdString();
    return std::move(read.project);
  }

  static claPageItem* ItemOf(claProject& project, qint64 id) {
    if (project.Page.size() < 2 || project.Page[1]->Area.size() < 2) return nullptr;
    for (const auto& space : project.Page[1]->Area[1]->Space)
      for (size_t i = 1; i < space->Item.size(); ++i)
        if (space->Item[i]->Dyn().GetInt(u"Id") == id) return space->Item[i].get();
    return nullptr;
  }

  // The path typed into the file row's open-file dialog, Return, then OK on the import dialog.
  void ChooseInFileRow(const QString& path) {
    const std::optional<claX11Window> chooser = OpenChooser(Text("PicturePropertyPictureFile"));
    ASSERT_TRUE(chooser);
    Shot(QStringLiteral("picture-row-file-dialog"));
    ASSERT_TRUE(session.Type(*chooser, path)) << session.InputFailure().toStdString();
    ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Return"))) << session.InputFailure().toStdString();
    ASSERT_EQ(ConfirmImports(), 1);
  }

  claXvfbSession session{QSize(1600, 1200)};
  QString file;
  QByteArray saved;
  qint64 areaId = 0, itemId = 0;
  claReportingProgram program;
  claX11Window window;
};

TEST_F(PanelRowsProgram, ASecondPictureRefitsTheItemAndCtrlZBringsTheFirstBack) {
  WriteProject("Picture");
  if (HasFatalFailure()) return;
  const QString first = WritePicture(QStringLiteral("first.png"), 400, 300);
  const QString second = WritePicture(QStringLiteral("second.png"), 200, 400);
  const QStringList missing = claXvfbSession::MissingTools();
  SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
  const QString fileRow = Text("PicturePropertyPictureFile");
  const QPoint onPicture = OpenAndSelect(fileRow);
  if (HasFailure()) return;
  Shot(QStringLiteral("picture-row-selected"));

  ChooseInFileRow(first);
  if (HasFatalFailure()) return;
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  claPageItem* item = ItemOf(*read, itemId);
  ASSERT_TRUE(item);
  const qint64 firstKey = item->Dyn().GetInt(u"FileId");
  EXPECT_GE(firstKey, 1);
  EXPECT_EQ(Keys(item->Dyn()), (Fit{400, 300}.Keys()));
  Shot(QStringLiteral("picture-row-first"));

  // The row stands where the rebuilt panel put it.
  ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) { return !PanelRowValue(l, fileRow).isNull(); }))
      << "the rebuilt panel showed no file row; " << program.Errors().toStdString();
  ChooseInFileRow(second);
  if (HasFatalFailure()) return;
  read = SaveAndRead();
  ASSERT_TRUE(read);
  item = ItemOf(*read, itemId);
  ASSERT_TRUE(item);
  EXPECT_NE(item->Dyn().GetInt(u"FileId"), firstKey);
  EXPECT_EQ(Keys(item->Dyn()), (Fit{200, 400}.Keys()));
  Shot(QStringLiteral("picture-row-second"));

  // The exported page: the picture's box is the item's, and it shows the whole second picture,
  // its four quarters at their places, not the first picture's crop of it.
  {
    SOLVANTO_REQUIRE_CHROMIUM();
    const claExportedPages out = claExportPages(*read, session.FilePath(QStringLiteral("site")));
    ASSERT_FALSE(out.files.isEmpty());
    claBrowserProbe probe;
    claBrowserProbe::Options options;
    options.width = 1000;
    options.height = 800;
    options.script = QStringLiteral(R"(
      const img = document.querySelector('.pageItem%1 img');
      await new Promise((done) => img.complete ? done() : img.addEventListener('load', done));
      const b = box('.pageItem%1 img'), w = box('.pageItem%1');
      const s = getComputedStyle(img);
      return [b.width, b.height, w.width, w.height, img.naturalWidth, img.naturalHeight, s.objectFit,
              img.getAttribute('src')];
    )")
                          .arg(itemId);
    const claBrowserProbe::Result shown = probe.OpenFile(out.files[0], options);
    ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString();
    EXPECT_TRUE(shown.errors.isEmpty()) << shown.ErrorsText().toStdString();
    const QJsonArray v = shown.value.toArray();
    ASSERT_EQ(v.size(), 8) << QJsonDocument(v).toJson().toStdString();
    EXPECT_NEAR(v[0].toDouble(), 200, 0.5);
    EXPECT_NEAR(v[1].toDouble(), 400, 0.5);
    EXPECT_NEAR(v[2].toDouble(), 200, 0.5);
    EXPECT_NEAR(v[3].toDouble(), 400, 0.5);
    EXPECT_EQ(v[4].toInt(), 200);
    EXPECT_EQ(v[5].toInt(), 400);
    EXPECT_NE(v[6].toString(), QStringLiteral("cover"));
    const QImage exported(QFileInfo(out.files[0]).dir().filePath(v[7].toString()));
    ASSERT_EQ(exported.size(), QSize(200, 400)) << v[7].toString().toStdString();
    const struct {
      QPoint at;
      QColor colour;
    } quarters[] = {{{50, 100}, Qt::red}, {{150, 100}, Qt::green}, {{50, 300}, Qt::blue}, {{150, 300}, Qt::yellow}};
    for (const auto& q : quarters) {
      const QColor c = exported.pixelColor(q.at);
      EXPECT_LT(std::abs(c.red() - q.colour.red()) + std::abs(c.green() - q.colour.green()) +
                    std::abs(c.blue() - q.colour.blue()),
                40)
          << q.at.x() << "," << q.at.y() << " " << c.name().toStdString();
    }
  }

  // One Ctrl+Z: the first picture with its box, natural size and crop.
  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  item = ItemOf(*read, itemId);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Dyn().GetInt(u"FileId"), firstKey);
  EXPECT_EQ(Keys(item->Dyn()), (Fit{400, 300}.Keys()));
  Shot(QStringLiteral("picture-row-undone"));

  // The picture section's "Edit" row enters crop mode, whose panel says how cropping works.
  const QString editRow = Text("ContexualMenuEditContent");
  if (!program.WaitFor([&](const QJsonObject& l) { return !PanelRowValue(l, editRow).isNull(); }, 3000)) {
    ClickAt(onPicture);
    ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) { return !PanelRowValue(l, editRow).isNull(); }))
        << QJsonDocument(program.Last()["sections"].toArray()).toJson().toStdString();
  }
  ClickAt(PanelRowValue(program.Last(), editRow).center());
  const QString cropSection = Text("PicturePropertyEditPicture");
  EXPECT_TRUE(program.WaitFor([&](const QJsonObject& l) { return HasSection(l, cropSection); }))
      << QJsonDocument(program.Last()["sections"].toArray()).toJson().toStdString();
  Shot(QStringLiteral("picture-row-crop-mode"));
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// A gallery showing X, in its editing mode from the panel's Edit row: a cancelled folder chooser
// adds nothing; a folder holding b.png, a.jpg, notes.txt and a folder named c.png gives a, b, X
// through the job under its progress sheet; the click that ends the session records it as one step.
TEST_F(PanelRowsProgram, AGalleryTakesAFoldersPicturesInNameOrderAsOneUndoStep) {
  qint64 x = 0;
  WriteProject("Gallery", [&](claProject& project, claPageItem& item) {
    const QImage picture = picture_fixture::Quarters(60, 40);
    x = project.Media().InsertMedia(picture_fixture::Encode(picture, "jpeg"), QStringLiteral("x.jpg"), picture,
                                    QStringLiteral("x"));
    item.Dyn().Assign(u"SourceMedia", QString::number(x));
  });
  if (HasFatalFailure()) return;
  const QDir folder(session.FilePath(QStringLiteral("pictures")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral("c.png")));
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile out(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  };
  write("b.png", picture_fixture::Encode(picture_fixture::Quarters(300, 200), "png"));
  write("a.jpg", picture_fixture::Encode(picture_fixture::Quarters(200, 300), "jpeg"));
  write("notes.txt", "a line of text");
  const QStringList missing = claXvfbSession::MissingTools();
  SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
  const QString editRow = Text("ContexualMenuEditContent");
  const QPoint onGallery = OpenAndSelect(editRow);
  if (HasFailure()) return;
  ClickAt(PanelRowValue(program.Last(), editRow).center());
  const QString folderRow = Text("GalleryPropertyAddFromFolder");
  ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) {
    return HasSection(l, Text("GalleryPropertyEdit")) && !PanelRowValue(l, folderRow).isNull();
  })) << QJsonDocument(program.Last()["sections"].toArray()).toJson().toStdString();
  Shot(QStringLiteral("gallery-editing"));
  const qint64 pid = program.Pid();
  const auto noDialog = [&](const std::vector<claX11Window>& all) {
    for (const claX11Window& w : all)
      if (w.pid == pid && w.IsDialog()) return false;
    return true;
  };

  // Escape in the folder chooser: no import dialog, no job.
  std::optional<claX11Window> chooser = OpenChooser(folderRow);
  ASSERT_TRUE(chooser);
  Shot(QStringLiteral("gallery-folder-chooser"));
  ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Escape"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.WaitForWindows(noDialog, 30000)) << claXvfbSession::Describe(session.Windows()).toStdString();
  EXPECT_EQ(ConfirmImports(1500), 0) << "a cancelled chooser imported";

  chooser = OpenChooser(folderRow);
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.Type(*chooser, folder.path())) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Return"))) << session.InputFailure().toStdString();
  EXPECT_GE(ConfirmImports(), 1);
  Shot(QStringLiteral("gallery-imported"));
  ASSERT_TRUE(session.WaitForWindows(noDialog, 30000))
      << "a dialog stayed open after the import: " << claXvfbSession::Describe(session.Windows()).toStdString();

  // A click beside the gallery ends the session.
  ClickAt(onGallery + QPoint(400, 300));
  const auto pictures = [&](claProject& project) {
    QStringList names;
    claPageItem* gallery = ItemOf(project, itemId);
    if (!gallery) return QStringList{QStringLiteral("(no gallery)")};
    for (const QString& key : gallery->Dyn().GetString(u"SourceMedia").split(u' ', Qt::SkipEmptyParts))
      names << project.Media().GetName(key.toLongLong());
    return names;
  };
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(pictures(*read), QStringList({"a.jpg", "b.png", "x.jpg"}));
  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(pictures(*read), QStringList({"x.jpg"})) << "the session is one step";
  Shot(QStringLiteral("gallery-undone"));
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

}  // namespace
