// The real program on an X server of its own, driven from outside with xdotool's pointer and keys:
// each palette entry dragged onto the page, or into the area opened for editing, lands its area or
// item, which the saved file shows with its size and keys; one Undo and a save take it out again.
// Text typed into a text item reaches the file as it was typed, and a copy of items leaves no text
// on the display's clipboard. The panel's own editors are used the same way: the project's entry,
// the page title and the group button.
// The program tells where its palette cells and areas are (SOLVANTO_PRINT_LAYOUT). Screenshots of
// each drop go to the folder named by SOLVANTO_SCREENSHOTS when it is set.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemCounter.h"
#include "claItemMenu.h"
#include "claMenuFixture.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claReportingProgram.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestTools.h"
#include "claXvfbSession.h"
#include "TestVideo.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The page is narrow enough for the window below to show it whole, and the window so narrow that the
// item entries take three rows, which the palette scrolls to.
constexpr qint64 kPageWidth = 700;

// What the program reported last about its window.
struct Layout {
  QJsonObject json;
  QRect Palette() const { return Box(json["palette"]); }
  QRect Canvas() const { return Box(json["canvas"]); }
  QRect Panel() const { return Box(json["panel"]); }
  QJsonArray Entries() const { return json["entries"].toArray(); }
  QJsonArray Areas() const { return json["areas"].toArray(); }
  // The project list's row of page `id`.
  QRect PageRow(qint64 id) const {
    for (const QJsonValue& p : json["pages"].toArray())
      if (p["id"].toInteger() == id) return Box(p["row"]);
    return {};
  }
  QJsonObject Area(qint64 id) const {
    for (const QJsonValue& a : Areas())
      if (a["id"].toInteger() == id) return a.toObject();
    return {};
  }
  QJsonArray Sections() const { return json["sections"].toArray(); }
  bool HasSection(const QString& title) const {
    for (const QJsonValue& section : Sections())
      if (section["title"].toString() == title) return true;
    return false;
  }
  // The header band of the section titled `title`; null when the panel shows none.
  QRect SectionHeader(const QString& title) const {
    for (const QJsonValue& section : Sections())
      if (section["title"].toString() == title) return Box(section["header"]);
    return {};
  }
  // The row captioned `caption` of an open section; empty when no open section shows one.
  QJsonObject PanelRow(const QString& caption) const {
    for (const QJsonValue& section : Sections())
      for (const QJsonValue& row : section["rows"].toArray())
        if (row["caption"].toString() == caption) return row.toObject();
    return {};
  }
  bool HasPanelRow(const QString& caption) const { return !PanelRow(caption).isEmpty(); }
  QRect RowValue(const QString& caption) const { return PanelRowValue(json, caption); }
  // The square of the entry whose caption is `caption`; null when the palette shows none.
  QRect Square(const QString& caption) const {
    for (const QJsonValue& e : Entries())
      if (e["caption"].toString() == caption) return Box(e["square"]);
    return {};
  }
};

// The program with its reports seen through `Layout`.
class Program : public claReportingProgram {
 public:
  bool WaitFor(const std::function<bool(const Layout&)>& done, int ms = 20000) {
    return claReportingProgram::WaitFor([&](const QJsonObject& json) { return done(Layout{json}); }, ms);
  }
  Layout Last() { return Layout{claReportingProgram::Last()}; }
  // The value box of the panel's row `caption` once a report shows it laid out; null if none does.
  QRect RowValue(const QString& caption) {
    return WaitFor([&](const Layout& l) { return !l.RowValue(caption).isNull(); }) ? Last().RowValue(caption) : QRect();
  }
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every item of every space of an area (the lists count from 1).
std::vector<claPageItem*> ItemsOf(claPageArea& area) {
  std::vector<claPageItem*> items;
  for (const auto& space : area.Space)
    for (size_t i = 1; i < space->Item.size(); ++i) items.push_back(space->Item[i].get());
  return items;
}

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

class PaletteDragProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    file = session.FilePath(QStringLiteral("site.svp"));
  }

  // One page as wide as kPageWidth with one area of 600 rows, which `fill` may give items.
  void WriteProject(const std::function<void(claProject&, claPageArea&)>& fill = {}) {
    claProject project;
    areaId = AddPageWithOneArea(project, kPageWidth, [&](claPageArea& area) {
      if (fill) fill(project, area);
    });
    ASSERT_EQ(claProjectFile::Save(project, file, false), claProjectFile::SaveResult::Saved);
    saved = ReadAll(file);
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = ReportingEnvironment(session);
    if (!programPath.isEmpty()) environment.insert(QStringLiteral("PATH"), programPath);
    for (const QString& key : extraEnvironment.keys()) environment.insert(key, extraEnvironment.value(key));
    return environment;
  }

  // The pointer on the test's display, once the window holds the focus.
  void Pointer(const claXvfbSession::Gesture& gesture) {
    EXPECT_TRUE(session.Pointer(window, gesture)) << session.InputFailure().toStdString();
  }
  static claXvfbSession::Gesture At(QPoint at) { return claXvfbSession::Gesture().MoveTo(at.x(), at.y()); }

  // Keys to the window, as a user presses them, once it holds the focus.
  void Key(const char* keys) {
    EXPECT_TRUE(session.Key(window, QString::fromLatin1(keys))) << session.InputFailure().toStdString();
  }
  void Type(const QString& text) {
    EXPECT_TRUE(session.Type(window, text)) << session.InputFailure().toStdString();
  }
  // Waits until a popup menu of the program is open (`open`) or none is.
  ::testing::AssertionResult Menu(bool open) {
    const qint64 pid = program.Pid();
    if (session.WaitForWindows(
            [&](const std::vector<claX11Window>& all) {
              // A menu opened with exec and no parent comes as a plain window over the others.
              return std::any_of(all.begin(), all.end(), [&](const claX11Window& w) {
                       return w.pid == pid && w.id != window.id &&
                              (w.IsMenu() || (!w.IsDialog() && w.transientFor && w.name == QLatin1String("Solvanto")));
                     }) == open;
            },
            30000))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (open ? "no popup opened; " : "the popup stayed open; ")
                                         << claXvfbSession::Describe(session.Windows()).toStdString();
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

  // Starts the program on the project and shows its page in the canvas, the window at the top left
  // of the screen; `again` starts it once more on the display already running.
  void OpenPage(bool again = false) {
    if (!again) {
      const QStringList missing = claXvfbSession::MissingTools();
      SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
      QString error;
      ASSERT_TRUE(session.Start(&error)) << error.toStdString();
      session.WatchBoxes();
      // The tests find the choosers their steps open by the keyboard's place (Chooser): a chooser
      // is theirs; a message stays one the test must expect.
      session.ExpectBox(QStringLiteral("QFileDialog"));
      session.ExpectBox(QStringLiteral("claExportFolderDialog"));
    }
    program.Start(file, Environment());
    const std::optional<claX11Window> shown = program.MainWindow(session, QStringLiteral("site.svp"));
    ASSERT_TRUE(shown);
    window = *shown;
    ASSERT_TRUE(session.Place(window, QRect(0, 0, 1150, 1000)));
    // The page opens in the canvas from its row in the project list.
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Canvas().width() > kPageWidth && !l.PageRow(1).isNull(); }, 20000))
        << QJsonDocument(program.Last().json).toJson().toStdString() << program.Errors().toStdString();
    Pointer(At(program.Last().PageRow(1).center()).Click());
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
      return l.Areas().size() == 1 && l.Area(areaId)["box"].toArray().size() == 4 &&
             l.Canvas().contains(Box(l.Area(areaId)["box"]));
    }, 20000)) << QJsonDocument(program.Last().json).toJson().toStdString() << program.Errors().toStdString();
  }

  // A click, then a double click at `at`, as a hand opens what lies there.
  void OpenAt(QPoint at) { Pointer(At(at).Click().Pause(500).Click(1, 2)); }
  void ClickAt(QPoint at) { Pointer(At(at).Click().Pause(300)); }
  // A click on the value of the panel's row `caption`, once a report shows the row laid out.
  void ClickRow(const QString& caption) {
    const QRect value = program.RowValue(caption);
    ASSERT_FALSE(value.isNull()) << "the row " << caption.toStdString() << " was never laid out in the panel; "
                                 << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString();
    ClickAt(value.center());
  }

  // Brings the entry's square fully into the palette with the wheel; its centre on the screen.
  QPoint EntryCentre(const QString& caption) {
    for (int turn = 0; turn < 40; ++turn) {
      const Layout& now = program.Last();
      const QRect square = now.Square(caption);
      if (square.isNull()) {
        ADD_FAILURE() << "the palette shows no entry " << caption.toStdString();
        return {};
      }
      const QRect palette = now.Palette();
      if (square.top() >= palette.top() && square.bottom() <= palette.bottom()) return square.center();
      const QPoint over(palette.left() + 10, palette.center().y());
      const int button = square.top() < palette.top() ? 4 : 5;
      Pointer(At(over).Click(button));
      program.WaitFor([&](const Layout& l) { return l.Square(caption) != square; }, 1000);
    }
    ADD_FAILURE() << "the wheel brings " << caption.toStdString() << " into no view";
    return {};
  }

  // Presses on the entry and drags it, in small steps as a hand moves, to `to`, where it is dropped.
  void Drag(const QString& caption, QPoint to) {
    const QPoint from = EntryCentre(caption);
    if (from.isNull()) return;
    claXvfbSession::Gesture steps = At(from - QPoint(5, 0)).Pause(50).MoveTo(from.x(), from.y()).Pause(100).Press().Pause(100);
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
      const QPoint p = from + (to - from) * i / kSteps;
      steps.MoveTo(p.x(), p.y()).Pause(30);
    }
    // The last moves stay on the target, so that the drop lands where the last move was seen.
    steps.MoveTo(to.x(), to.y() + 1).Pause(50).MoveTo(to.x(), to.y()).Pause(100).Release();
    Pointer(steps);
  }

  // The program's dialog that a step opened, once the keyboard is in its widget `widget` accepts.
  std::optional<claX11Window> Dialog(const std::function<bool(const QJsonObject&)>& widget = {}) {
    const qint64 pid = program.Pid();
    std::optional<claX11Window> dialog =
        session.WaitForFocused([&](const claX11Window& w) { return w.pid == pid && w.IsDialog(); }, 30000);
    if (!dialog) {
      ADD_FAILURE() << "no dialog; " << session.InputFailure().toStdString() << program.Errors().toStdString();
      return std::nullopt;
    }
    const QString id = QString::number(dialog->id);
    if (!program.WaitForFocus([&](const QJsonObject& focus) {
          return focus["window"].toString() == id && (!widget || widget(focus));
        }, 30000)) {
      ADD_FAILURE() << "the dialog took no keys; " << QJsonDocument(program.LastFocus()).toJson().toStdString();
      return std::nullopt;
    }
    return dialog;
  }
  // The file chooser that a step opened, once its name field has the keyboard: the window the
  // program says the keys are in (a job's progress sheet may be open beside it).
  std::optional<claX11Window> Chooser() {
    const QString main = QString::number(window.id);
    if (!program.WaitForFocus([&](const QJsonObject& focus) {
          return focus["window"].toString() != main && focus["widget"].toString().contains(QLatin1String("LineEdit"));
        }, 30000)) {
      ADD_FAILURE() << "no chooser took the keys; " << QJsonDocument(program.LastFocus()).toJson().toStdString()
                    << program.Errors().toStdString();
      return std::nullopt;
    }
    const quint64 id = program.LastFocus()["window"].toString().toULongLong();
    for (const claX11Window& w : session.Windows())
      if (w.id == id && session.Focus(w)) return w;
    ADD_FAILURE() << "the chooser is no window on the display: " << session.InputFailure().toStdString();
    return std::nullopt;
  }
  // Waits until the window `id` is gone.
  bool Gone(quint64 id) {
    return session.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          return std::none_of(all.begin(), all.end(), [&](const claX11Window& w) { return w.id == id; });
        },
        30000);
  }
  // The path typed into the open chooser, then OK on the library's import dialog.
  void ChooseFile(const claX11Window& chooser, const QString& path) {
    ASSERT_TRUE(session.Type(chooser, path)) << session.InputFailure().toStdString();
    ASSERT_TRUE(session.Key(chooser, QStringLiteral("Return"))) << session.InputFailure().toStdString();
    ASSERT_TRUE(Gone(chooser.id)) << "the chooser stayed open";
    const std::optional<claX11Window> import = Dialog();
    ASSERT_TRUE(import) << "no import dialog";
    // The description field has the keys (Return is a line there): OK, at the bottom right.
    const QSize size = session.Geometry(*import).size();
    ASSERT_GT(size.width(), 100) << "the import dialog's size is unknown";
    ASSERT_TRUE(session.Click(*import, size.width() - 70, size.height() - 32)) << session.InputFailure().toStdString();
    ASSERT_TRUE(Gone(import->id)) << "the import dialog stayed open";
  }

  void Shot(const QString& name) {
    const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    // Only for the picture: the one taken once the last paint has reached the screen.
    session.WaitForStillScreen({}, 5000, QDir(folder).filePath(name + QStringLiteral(".png")));
  }

  // Takes screenshots until `problems` finds none in one, for up to `ms`: the canvas paints what a
  // step changed in its own time, later on a busy machine. What the last one lacked; empty when a
  // screenshot showed everything.
  QStringList ScreenShows(const QString& name, const std::function<QStringList(const QImage&)>& problems, int ms = 30000) {
    const QString shot = session.FilePath(name + QStringLiteral(".png"));
    QStringList last{QStringLiteral("no screenshot could be taken")};
    for (QDeadlineTimer deadline(claScaled(ms));;) {
      if (session.Screenshot(shot))
        if (const QImage screen(shot); !screen.isNull()) last = problems(screen);
      if (last.isEmpty() || deadline.hasExpired()) return last;
    }
  }

  // Tall enough for the window below; it is declared before the program, which ends first.
  claXvfbSession session{QSize(1600, 1200)};
  QString file;
  QByteArray saved;
  qint64 areaId = 0;
  QString programPath;  // the program's PATH when set
  QProcessEnvironment extraEnvironment;  // more for the program's environment
  Program program;
  claX11Window window;
};

TEST_F(PaletteDragProgram, EachEntryDraggedWithTheRealPointerLandsItsAreaOrItemAndOneUndoRemovesIt) {
  WriteProject();
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;

  // --- The page's entries, dropped onto the top of its area.
  struct AreaCase {
    const char* caption;
    std::vector<const char16_t*> keys;
  };
  const AreaCase areaCases[] = {{"AreaToolPageArea", {}},
                                {"MultiSpaceToolMultiSpace", {u"MultiSpace"}},
                                {"BlogToolBlog", {u"Blog"}},
                                {"BlogToolNewsletter", {u"Blog", u"BlogHasNewsletter"}},
                                {"GuestbookToolGuestbook", {u"Guestbook"}}};
  ASSERT_EQ(program.Last().Entries().size(), qsizetype(std::size(areaCases)))
      << "every page entry has its case below";
  for (const AreaCase& c : areaCases) {
    SCOPED_TRACE(c.caption);
    const QRect first = Box(program.Last().Area(areaId)["box"]);
    Drag(Text(c.caption), first.topLeft() + QPoint(100, 20));
    ASSERT_TRUE(program.WaitFor([](const Layout& l) { return l.Areas().size() == 2; }))
        << "the drop added no area; " << program.Errors().toStdString();
    Shot(QStringLiteral("xdo-page-") + QString::fromLatin1(c.caption));
    std::unique_ptr<claProject> read = SaveAndRead();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Page.size(), 2u);
    claPage& page = *read->Page[1];
    ASSERT_EQ(page.Area.size(), 3u);
    const claPageArea* added = nullptr;
    for (size_t i = 1; i < page.Area.size(); ++i)
      if (page.Area[i]->Dyn().GetInt(u"Id") != areaId) added = page.Area[i].get();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Dyn().GetInt(u"Width"), kPageWidth);
    EXPECT_EQ(added->Dyn().GetInt(u"Height"), 500);
    EXPECT_EQ(added->Dyn().GetInt(u"TemplateArea"), 0);
    for (const char16_t* key : {u"MultiSpace", u"Blog", u"BlogHasNewsletter", u"Guestbook"}) {
      const bool expected = std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
      EXPECT_EQ(added->Dyn().GetBool(key), expected) << QString::fromUtf16(key).toStdString();
    }
    Key("ctrl+z");
    ASSERT_TRUE(program.WaitFor([](const Layout& l) { return l.Areas().size() == 1; }))
        << "Undo left the area; " << program.Errors().toStdString();
    read = SaveAndRead();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Page[1]->Area.size(), 2u);
    EXPECT_EQ(read->Page[1]->Area[1]->Dyn().GetInt(u"Id"), areaId);
  }

  // --- A double click opens the area; the palette then holds the item entries.
  {
    const QRect content = Box(program.Last().Area(areaId)["content"]);
    OpenAt(content.topLeft() + QPoint(300, 100));
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
      return l.Area(areaId)["edited"].toBool() && l.Entries().size() > qsizetype(std::size(areaCases));
    })) << "the double click opened no area; " << program.Errors().toStdString();
  }
  struct ItemCase {
    const char* caption;
    const char* type;
    qint64 w, h;
    bool keepAspect;
  };
  const ItemCase itemCases[] = {{"TextToolText", "Text", 350, 200, false},
                                {"PictureToolPicture", "Picture", 200, 200, true},
                                {"MediaToolMedia", "Media", 560, 315, true},
                                {"ShapeToolShape", "Shape", 200, 200, false},
                                {"MenuToolMenu", "Menu", 200, 360, false},
                                {"ButtonToolButton", "Button", 140, 40, false},
                                {"LinkShapeToolLinkShape", "LinkShape", 200, 200, false},
                                {"SocialMarketingToolSocialMarketing", "SocialMarketing", 424, 30, false},
                                {"GalleryToolGallery", "Gallery", 380, 250, false},
                                {"FormToolForm", "Form", 400, 340, false},
                                {"FormToolFormNewsletter", "Form", 400, 260, false},
                                {"CounterToolCounter", "Counter", 81, 27, false},
                                {"PathToolPath", "Path", 600, 150, false},
                                {"FrameToolFrame", "Frame", 200, 200, false},
                                {"CodeToolCode", "Code", 200, 200, false},
                                {"SearchToolSearch", "Search", 300, 28, false},
                                {"AnimationToolAnimation", "Animation", 100, 100, false},
                                {"ProductToolProduct", "Product", 136, 26, false},
                                {"CartToolCart", "Cart", 50, 50, false},
                                {"3dTool3d", "3d", 200, 200, false},
                                {"ProductToolSolvantoLink", "Picture", 140, 50, true}};
  ASSERT_EQ(program.Last().Entries().size(), qsizetype(std::size(itemCases))) << "every item entry has its case below";
  const QPoint drop(400, 300);  // in the area's content
  for (const ItemCase& c : itemCases) {
    SCOPED_TRACE(c.caption);
    const QRect content = Box(program.Last().Area(areaId)["content"]);
    ASSERT_TRUE(program.Last().Canvas().contains(content.topLeft() + drop));
    Drag(Text(c.caption), content.topLeft() + drop);
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["items"].toInteger() == 1; }))
        << "the drop added no item; " << program.Errors().toStdString();
    if (QByteArray(c.caption) == "PictureToolPicture") {
      // The placeholder's file chooser opens at once; Cancel leaves the placeholder as dropped.
      const std::optional<claX11Window> chooser = Chooser();
      ASSERT_TRUE(chooser);
      ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Escape"))) << session.InputFailure().toStdString();
      ASSERT_TRUE(Gone(chooser->id)) << "the chooser stayed open";
    }
    Shot(QStringLiteral("xdo-area-") + QString::fromLatin1(c.caption));
    std::unique_ptr<claProject> read = SaveAndRead();
    ASSERT_TRUE(read);
    claPageArea& area = *read->Page[1]->Area[1];
    const std::vector<claPageItem*> items = ItemsOf(area);
    ASSERT_EQ(items.size(), 1u);
    claPageItem& item = *items.front();
    EXPECT_EQ(item.Type(), QString::fromLatin1(c.type));
    EXPECT_EQ(item.Dyn().GetInt(u"Width"), c.w);
    // The entry's height, or what the item's content needs when that is more (a text's lines).
    item.MeasureContent();
    const qint64 needed = item.MinHeight + item.Dyn().GetInt(u"BorderTopWidth") + item.Dyn().GetInt(u"PaddingTop") +
                          item.Dyn().GetInt(u"PaddingBottom") + item.Dyn().GetInt(u"BorderBottomWidth");
    EXPECT_EQ(item.Dyn().GetInt(u"Height"), std::max(c.h, needed));
    EXPECT_EQ(item.Dyn().GetInt(u"Left"), drop.x() - c.w / 2);  // centred on the pointer
    EXPECT_EQ(item.Dyn().GetInt(u"Top"), drop.y() - c.h / 2);
    EXPECT_EQ(item.Dyn().GetBool(u"KeepAspectRatio"), c.keepAspect);
    if (QByteArray(c.type) == "Form") {  // the newsletter form is a form of kind 2
      const bool newsletter = item.Dyn().HasKey(u"Type") && item.Dyn().GetInt(u"Type") == 2;
      EXPECT_EQ(newsletter, QByteArray(c.caption) == "FormToolFormNewsletter");
    }
    if (QByteArray(c.caption) == "ProductToolSolvantoLink") {
      EXPECT_TRUE(item.Dyn().GetString(u"Link").endsWith(QStringLiteral("https://www.trevalux.com/")));
      const qint64 media = item.Dyn().GetInt(u"FileId");
      EXPECT_GT(media, 0);
      EXPECT_TRUE(read->Media().HasEntry(media));
    }
    Key("ctrl+z");
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["items"].toInteger() == 0; }))
        << "Undo left the item; " << program.Errors().toStdString();
    read = SaveAndRead();
    ASSERT_TRUE(read);
    EXPECT_TRUE(ItemsOf(*read->Page[1]->Area[1]).empty());
  }
  Shot(QStringLiteral("xdo-end"));
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

}  // namespace

namespace {

// The text item of the saved area, its runs built.
claItemText* TextItemOf(claProject& project) {
  if (project.Page.size() < 2 || project.Page[1]->Area.size() < 2) return nullptr;
  for (claPageItem* item : ItemsOf(*project.Page[1]->Area[1]))
    if (auto* text = dynamic_cast<claItemText*>(item)) {
      text->Initialize();
      return text;
    }
  return nullptr;
}

// The panel's clip and animation popups with the clips of a package installed in the user's data
// folder: the background clip popup lists the background clip, the animation popup the page's
// trigger, the counter's style popup its seven styles, the own strip and the counter clip. Each is
// chosen from its open menu with the keys; the saved file holds the choices, the clips' bytes in
// its media library. The page exported from it shows the clip's digits in Chromium and passes the
// Nu Html Checker.
TEST_F(PaletteDragProgram, TheClipAndAnimationPopupsOfferTheirEntriesAndTheCounterShowsTheClip) {
  // Ten digit cells of 20 x 30, each its own colour.
  const auto digitColour = [](int d) { return QColor::fromHsv(d * 36, 255, 230); };
  QImage strip(200, 30, QImage::Format_RGB32);
  for (int d = 0; d < 10; ++d)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) strip.setPixelColor(d * 20 + x, y, digitColour(d));
  QImage sky(64, 64, QImage::Format_RGB32);
  sky.fill(QColor(90, 170, 240));
  const QString clips = QDir(session.DataHome()).filePath(QStringLiteral("solvanto/clip-packages/Trevalux Test/Clips"));
  ASSERT_TRUE(QDir().mkpath(clips));
  ASSERT_TRUE(strip.save(QDir(clips).filePath(QStringLiteral("Neon.counter.png"))));
  ASSERT_TRUE(sky.save(QDir(clips).filePath(QStringLiteral("Sky.background.png"))));
  ASSERT_TRUE(sky.save(QDir(clips).filePath(QStringLiteral("Star.png"))));

  qint64 counterId = 0;
  WriteProject([&](claProject& project, claPageArea& area) {
    const auto add = [&](const char* type, qint64 left, qint64 width, qint64 height) {
      auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", left);
      d.Assign(u"Top", qint64(40));
      d.Assign(u"Width", width);
      d.Assign(u"Height", height);
      claPageItem* raw = item.get();
      area.Item().push_back(std::move(item));
      return raw;
    };
    counterId = add("Counter", 40, 200, 60)->Dyn().GetInt(u"Id");
    add("Animation", 400, 80, 80)->Dyn().Assign(u"AnimationName", QStringLiteral("intro"));
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  // The icons are made in the background after the start; the menus show what is there, and the
  // pictures of them want them.
  if (!qEnvironmentVariableIsEmpty("SOLVANTO_SCREENSHOTS")) session.WaitForStillScreen({}, kWindowShown.ms);
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  const QPoint onCounter = content.topLeft() + QPoint(60, 60);
  OpenAt(onCounter);
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  ClickAt(onCounter);

  const QString itemSection = Text("ItemPropertyItem"), counterSection = Text("CounterPropertyCounter");
  // The row `caption` of the open section `title`; empty when the panel shows none.
  const auto rowIn = [](const Layout& l, const QString& title, const QString& caption) {
    for (const QJsonValue& section : l.Sections())
      if (section["title"].toString() == title)
        for (const QJsonValue& row : section["rows"].toArray())
          if (row["caption"].toString() == caption) return row.toObject();
    return QJsonObject();
  };
  const auto sections = [&] { return QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString(); };
  // The row's box once the panel has stopped moving (a choice rebuilds the panel after it): the
  // same in two looks with the panel still on the screen between them. A panel being rebuilt
  // paints, and the program reports after each paint.
  const auto settled = [&](const QString& title, const QString& caption, const char* part) {
    QRect last;
    for (int turn = 0; turn < 20; ++turn) {
      program.WaitFor([&](const Layout& l) { return !rowIn(l, title, caption).isEmpty(); }, 2000);
      const QRect now = Box(rowIn(program.Last(), title, caption)[part]);
      if (!now.isNull() && now == last) return now;
      last = now;
      session.WaitForStillScreen(program.Last().Panel());
      program.TakeArrived();
    }
    return QRect();
  };
  // Opens the popup of the row, looks at it, and takes its last entry with the keys.
  const auto chooseLast = [&](const QString& title, const QString& caption, const QString& shot) {
    const QRect value = settled(title, caption, "value");
    ASSERT_FALSE(value.isNull()) << caption.toStdString() << sections();
    ASSERT_TRUE(Box(program.Last().json["panel"]).contains(value.center())) << caption.toStdString() << sections();
    ClickAt(value.center());
    ASSERT_TRUE(Menu(true));
    Shot(shot);
    Key("Up Return");
    ASSERT_TRUE(Menu(false));
  };

  chooseLast(counterSection, Text("CounterPropertyStyle"), QStringLiteral("xdo-counter-style-menu"));
  if (HasFatalFailure()) return;
  Shot(QStringLiteral("xdo-counter-clip-chosen"));
  // The item's own section starts closed.
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return !l.SectionHeader(itemSection).isNull(); })) << sections();
  ClickAt(program.Last().SectionHeader(itemSection).center());
  // The mouse-over animation's switch first, then its popup; the background clip last, as its
  // choice adds rows to the section.
  const QString over = Text("ItemPropertyAnimationOver");
  const QRect overRow = settled(itemSection, over, "box");
  ASSERT_FALSE(overRow.isNull()) << sections();
  ClickAt(overRow.topLeft() + QPoint(12, 11));
  chooseLast(itemSection, over, QStringLiteral("xdo-animation-over-menu"));
  if (HasFatalFailure()) return;
  chooseLast(itemSection, Text("BackgroundPictureClip"), QStringLiteral("xdo-background-clip-menu"));
  if (HasFatalFailure()) return;

  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  claPageItem* counter = nullptr;
  for (claPageItem* item : ItemsOf(*read->Page[1]->Area[1]))
    if (item->Dyn().GetInt(u"Id") == counterId) counter = item;
  ASSERT_NE(counter, nullptr);
  const claDynamicVariables& d = counter->Dyn();
  const auto fileBytes = [&](const char* name) { return ReadAll(QDir(clips).filePath(QString::fromLatin1(name))); };
  EXPECT_TRUE(d.GetBool(u"HasBackgroundImage")) << "no background clip was chosen";
  EXPECT_EQ(read->Media().GetMedia(d.GetInt(u"BackgroundImage")), fileBytes("Sky.background.png"));
  EXPECT_EQ(d.GetInt(u"Clip"), 0);
  EXPECT_TRUE(d.GetBool(u"HasAnimationMouseOver"));
  EXPECT_EQ(d.GetString(u"AnimationMouseOver"), QStringLiteral("intro"));
  EXPECT_EQ(d.Value(u"Style"), claValue(qint64(0))) << "no counter clip was chosen";
  EXPECT_TRUE(d.GetBool(u"HasPicture"));
  EXPECT_EQ(read->Media().GetMedia(d.GetInt(u"FileId")), fileBytes("Neon.counter.png"));
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();

  // The page as the preview writes it shows the strip's first four digits.
  SOLVANTO_REQUIRE_CHROMIUM();
  const claExportedPages out = claExportPages(*read, session.FilePath(QStringLiteral("site")), {}, BuildKind::Preview);
  ASSERT_FALSE(out.files.isEmpty());
  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.screenshot = true;
  options.script = QStringLiteral(
      "const img = document.querySelector('img[alt=\"Counter Preview\"]');"
      "if (!img) return null; await img.decode();"
      "const b = box('img[alt=\"Counter Preview\"]');"
      "return [b.x, b.y, b.width, b.height, img.naturalWidth, img.naturalHeight];");
  const claBrowserProbe::Result shown = probe.OpenFile(out.files[0], options);
  ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString();
  EXPECT_TRUE(shown.errors.isEmpty()) << shown.ErrorsText().toStdString();
  const QJsonArray b = shown.value.toArray();
  ASSERT_EQ(b.size(), 6) << QJsonDocument::fromVariant(shown.value.toVariant()).toJson().toStdString();
  // Four cells of the strip, at half size on a page made for high-resolution screens.
  const double scale = read->IsRetina() ? 0.5 : 1.0;
  EXPECT_EQ(b[2].toDouble(), 80 * scale);
  EXPECT_EQ(b[3].toDouble(), 30 * scale);
  EXPECT_EQ(b[4].toInt(), 80);
  EXPECT_EQ(b[5].toInt(), 30);
  const QImage page = shown.screenshot;
  if (!qEnvironmentVariable("SOLVANTO_SCREENSHOTS").isEmpty())
    page.save(QDir(qEnvironmentVariable("SOLVANTO_SCREENSHOTS")).filePath(QStringLiteral("chromium-counter-clip.png")));
  for (int digit = 0; digit < 4; ++digit) {
    const double cell = 20 * scale;
    const QColor seen = page.pixelColor(int(b[0].toDouble() + cell * (digit + 0.5)), int(b[1].toDouble() + 15 * scale));
    const QColor want = digitColour(digit);
    EXPECT_LE(std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green()) + std::abs(seen.blue() - want.blue()), 12)
        << "digit " << digit << " shows " << seen.name().toStdString() << " for " << want.name().toStdString();
  }
  SOLVANTO_REQUIRE_CHECKER();
  const auto html = claHtmlChecker::Errors(claHtmlChecker::Check({out.files[0]}));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
}

}  // namespace

// Typed into a text item, the run format's own escapes (in any letter case) are saved and read
// back as typed: they came back as "|" and "\". Copying the item afterwards empties the display's
// clipboard text, which another program would otherwise paste as if it were the item.
TEST_F(PaletteDragProgram, TypedEscapesComeBackAsTypedAndCopiedItemsLeaveNoClipboardText) {
  const QStringList tools = claXvfbSession::MissingTools({QStringLiteral("xclip")});
  SOLVANTO_REQUIRE_TOOL(tools.isEmpty(), QStringLiteral("xclip missing"));
  const QRect itemBox(100, 60, 400, 120);  // in the area's content
  WriteProject([&](claProject& project, claPageArea& area) {
    auto item = claItemFactory::Create(QStringLiteral("Text"), &project, std::make_unique<claDynamicVariables>(&project));
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Left", qint64(itemBox.x()));
    d.Assign(u"Top", qint64(itemBox.y()));
    d.Assign(u"Width", qint64(itemBox.width()));
    d.Assign(u"Height", qint64(itemBox.height()));
    area.Item().push_back(std::move(item));
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  const QPoint inText = content.topLeft() + itemBox.topLeft() + QPoint(30, 15);
  const QPoint empty = content.topLeft() + QPoint(600, 400);

  // The area opens for its items; the text opens for typing; what it held is replaced.
  OpenAt(inText);
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  OpenAt(inText);
  // The keys go to the text once its editor is open.
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["itemEdited"].toBool(); }))
      << "the text did not open for typing; " << program.Errors().toStdString();
  Key("ctrl+a");
  const QString typed = QStringLiteral("a <$%special-i%$> b <$%SPECIAL-/%$> c <$%Special-<%$> d | e \\ f");
  Type(typed);
  Shot(QStringLiteral("xdo-typed-escapes"));
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  claItemText* text = TextItemOf(*read);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text().GetText(0, 0).toStdString(), typed.toStdString());

  // The item alone selected, the display's clipboard holding another program's text: Copy.
  ClickAt(empty);
  ClickAt(inText);
  const QString board = QStringLiteral("clipboard");
  claXvfbSession::Ran put = session.Run(QStringLiteral("sh"),
                                        {QStringLiteral("-c"), QStringLiteral("printf 'stale text' | xclip -selection clipboard -i >/dev/null 2>&1")});
  ASSERT_TRUE(put.Succeeded()) << put.failure.toStdString();
  // The xclip that serves the text takes the selection over from a process of its own, which a
  // busy machine starts late: the text is on the display once a reader gets it back.
  claXvfbSession::Ran before;
  ASSERT_TRUE(WaitFor(
      [&] {
        before = session.Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), board, QStringLiteral("-o")});
        return before.out == QByteArray("stale text");
      },
      kServerStart, "the display's clipboard to hold the text put there"))
      << "it holds \"" << before.out.toStdString() << "\"";
  Key("ctrl+c");
  // The program takes the clipboard over: the other program's text goes from it.
  claXvfbSession::Ran after;
  WaitFor(
      [&] {
        after = session.Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), board, QStringLiteral("-o")});
        return after.out != "stale text";
      },
      kWindowShown, "the program to take the clipboard over");
  EXPECT_EQ(after.out, QByteArray()) << "the clipboard kept " << after.out.toStdString();
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// Menus of every type on a page of the real program: drawn, selected, moved with the pointer, the
// move undone and done again, and every menu's settings kept through a save.
TEST_F(PaletteDragProgram, MenusOfEveryTypeAreDrawnMovedUndoneAndSaved) {
  struct Spec {
    qint64 type, left, top, width, height;
  };
  const Spec specs[] = {{0, 10, 10, 680, 40},  {1, 10, 70, 200, 300},  {2, 230, 70, 200, 300},
                        {3, 10, 400, 680, 40}, {4, 450, 70, 240, 160}, {5, 450, 260, 60, 60}};
  WriteProject([&](claProject& project, claPageArea& area) {
    project.Page[1]->Dyn().Assign(u"HasSubPages", true);
    for (const char* name : {"about", "products", "contact"}) {
      project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                       project.GetId(), 1, QString::fromLatin1(name)));
      project.Page.back()->Dyn().Assign(u"MenuTitle", QString::fromLatin1(name));
    }
    for (const Spec& s : specs) {
      claItemMenu* menu = claMenuFixture::AddMenu(project, area, s.type, s.left, s.top, s.width, s.height);
      menu->Dyn().Assign(u"MainMenuWidth", qint64(s.type == 0 || s.type == 3 ? 120 : 200));
    }
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  Shot(QStringLiteral("xdo-menus"));
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  const QPoint simple = content.topLeft() + QPoint(specs[0].left + 60, specs[0].top + 15);
  OpenAt(simple);
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  ClickAt(simple);
  Shot(QStringLiteral("xdo-menu-selected"));
  // A drag of the selected menu, as a hand moves it.
  const QPoint to = simple + QPoint(40, 30);
  Pointer(At(simple).Press().Pause(200).MoveTo(simple.x() + 10, simple.y() + 10).Pause(200).MoveTo(to.x(), to.y()).Pause(200)
              .Release().Pause(300));
  const auto menuOf = [](claProject& project, qint64 type) -> claPageItem* {
    for (claPageItem* item : ItemsOf(*project.Page[1]->Area[1]))
      if (item->Type() == QLatin1String("Menu") && item->Dyn().GetInt(u"MenuType") == type) return item;
    return nullptr;
  };
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  ASSERT_TRUE(menuOf(*read, 0));
  EXPECT_EQ(menuOf(*read, 0)->Dyn().GetInt(u"Left"), specs[0].left + 40);
  EXPECT_EQ(menuOf(*read, 0)->Dyn().GetInt(u"Top"), specs[0].top + 30);
  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(menuOf(*read, 0)->Dyn().GetInt(u"Left"), specs[0].left) << "undone";
  Key("ctrl+shift+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(menuOf(*read, 0)->Dyn().GetInt(u"Left"), specs[0].left + 40) << "done again";
  Shot(QStringLiteral("xdo-menu-moved"));
  for (const Spec& s : specs) {
    claPageItem* menu = menuOf(*read, s.type);
    ASSERT_TRUE(menu) << "type " << s.type;
    EXPECT_TRUE(dynamic_cast<claItemMenu*>(menu)) << "read back as a menu";
    EXPECT_EQ(menu->Dyn().GetInt(u"MainMenuWidth"), s.type == 0 || s.type == 3 ? 120 : 200);
  }
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// A gallery edited with the real pointer: a double click enters its editing, a drag reorders its
// pictures, a close widget deletes one, Escape ends the editing and one Undo restores the list.
TEST_F(PaletteDragProgram, GalleryPicturesReorderDeleteAndComeBackWithOneUndo) {
  const QRect itemBox(40, 40, 420, 200);  // in the area's content
  QString start;
  std::vector<qint64> ids;
  WriteProject([&](claProject& project, claPageArea& area) {
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
      QImage picture(160, 120, QImage::Format_RGB32);
      picture.fill(colour);
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      picture.save(&buffer, "PNG");
      ids.push_back(project.Media().InsertMedia(bytes, QStringLiteral("colour%1.png").arg(ids.size()), QImage(), QString()));
    }
    auto item = claItemFactory::Create(QStringLiteral("Gallery"), &project, nullptr);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Left", qint64(itemBox.x()));
    d.Assign(u"Top", qint64(itemBox.y()));
    d.Assign(u"Width", qint64(itemBox.width()));
    d.Assign(u"Height", qint64(itemBox.height()));
    start = QStringLiteral("%1 %2 %3").arg(ids[0]).arg(ids[1]).arg(ids[2]);
    d.Assign(u"SourceMedia", start);
    area.Item().push_back(std::move(item));
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  // The middle of thumbnail box `n` (1-based) of the first row, and its close widget.
  const auto boxAt = [&](int n) { return content.topLeft() + itemBox.topLeft() + QPoint(60 + (n - 1) * 130, 60); };
  const auto closeOf = [&](int n) { return content.topLeft() + itemBox.topLeft() + QPoint(110 + (n - 1) * 130, 10); };
  const auto galleryOf = [](claProject& project) -> claPageItem* {
    // The lists count from 1.
    for (const auto& page : project.Page) {
      if (!page) continue;
      for (const auto& area : page->Area)
        if (area)
          for (claPageItem* item : ItemsOf(*area))
            if (item->Type() == u"Gallery") return item;
    }
    return nullptr;
  };

  OpenAt(boxAt(1));
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  OpenAt(boxAt(1));
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["itemEdited"].toBool(); }))
      << "the double click opened no gallery for editing; " << program.Errors().toStdString();
  Shot(QStringLiteral("xdo-gallery-editing"));

  // The first picture dragged over the third place lands after it.
  {
    const QPoint from = boxAt(1), to = boxAt(3);
    claXvfbSession::Gesture steps = At(from).Pause(100).Press().Pause(100);
    for (int i = 1; i <= 10; ++i) {
      const QPoint p = from + (to - from) * i / 10;
      steps.MoveTo(p.x(), p.y()).Pause(50);
    }
    steps.MoveTo(to.x(), to.y() + 1).Pause(100).Release().Pause(300);
    Pointer(steps);
  }
  Shot(QStringLiteral("xdo-gallery-reordered"));
  // The close widget of the first place: the second picture goes.
  ClickAt(closeOf(1));
  Shot(QStringLiteral("xdo-gallery-deleted"));
  Key("Escape");
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  claPageItem* gallery = galleryOf(*read);
  ASSERT_NE(gallery, nullptr);
  EXPECT_EQ(gallery->Dyn().GetString(u"SourceMedia"), QStringLiteral("%1 %2").arg(ids[2]).arg(ids[0]))
      << program.Errors().toStdString();

  Key("ctrl+z");
  Shot(QStringLiteral("xdo-gallery-undone"));
  read = SaveAndRead();
  ASSERT_TRUE(read);
  gallery = galleryOf(*read);
  ASSERT_NE(gallery, nullptr);
  EXPECT_EQ(gallery->Dyn().GetString(u"SourceMedia"), start) << "one Undo brings the whole session back";
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// The audio and video, breadcrumb and sitemap and share items as the real program draws them: the
// poster and the controller bars, the trail and the tree of the pages, the cells of the share glyphs.
TEST_F(PaletteDragProgram, MediaPathAndShareItemsAreDrawnOnTheCanvas) {
  struct Spot {
    qint64 left, top, width, height;
    QRect Rect() const { return QRect(int(left), int(top), int(width), int(height)); }
  };
  const Spot video{20, 20, 320, 200}, bare{360, 20, 300, 200}, audio{20, 240, 320, 40}, trail{20, 300, 400, 30}, sitemap{20, 340, 400, 140},
      share{20, 500, 320, 50}, empty{460, 300, 200, 200};
  WriteProject([&](claProject& project, claPageArea& area) {
    project.Page[1]->Dyn().Assign(u"MenuTitle", QStringLiteral("Home"));
    project.Page[1]->Dyn().Assign(u"HasSubPages", true);
    for (const char* name : {"about", "products"}) {
      project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                       project.GetId(), 1, QString::fromLatin1(name)));
      project.Page.back()->Dyn().Assign(u"MenuTitle", QString::fromLatin1(name));
    }
    const auto add = [&](const char* type, const Spot& b) {
      auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", b.left);
      d.Assign(u"Top", b.top);
      d.Assign(u"Width", b.width);
      d.Assign(u"Height", b.height);
      item->CallSetBase(&project);
      claPageItem* raw = item.get();
      area.Space[0]->Item.push_back(std::move(item));
      return raw;
    };
    QImage green(64, 36, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "PNG");
    claPageItem* v = add("Media", video);
    v->Dyn().Assign(u"HasPoster", true);
    v->Dyn().Assign(u"PosterId", project.Media().InsertMedia(png, QStringLiteral("still.png"), QImage(), QString()));
    add("Media", bare);
    add("Media", audio)->Dyn().Assign(u"Type", qint64(1));
    add("Path", trail)->Dyn().Assign(u"Type", qint64(0));
    add("Path", sitemap)->Dyn().Assign(u"Type", qint64(1));
    add("SocialMarketing", share);
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QPoint origin = Box(program.Last().Area(areaId)["content"]).topLeft();
  const auto colours = [](const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return seen.size();
  };
  const auto dark = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 110;
    return n;
  };
  const QStringList lacking = ScreenShows(QStringLiteral("media-path-share"), [&](const QImage& screen) {
    QStringList problems;
    const auto part = [&](const Spot& b) { return screen.copy(b.Rect().translated(origin)); };
    // The poster fills the picture (its corners, away from the play button), the bar lies below it.
    const QImage player = part(video);
    for (const QPoint at : {QPoint(20, 20), QPoint(290, 20), QPoint(20, 120)}) {
      const QColor c = player.pixelColor(at);
      if (!(c.green() > 150 && c.red() < 90 && c.blue() < 90))
        problems << QStringLiteral("the poster at %1,%2 is %3").arg(at.x()).arg(at.y()).arg(c.name());
    }
    // As a browser shows it, the poster covers the whole box; a video without one shows its bar.
    if (colours(player.copy(0, int(video.height) - 16, int(video.width), 16)) != 1) problems << "the poster is cut";
    if (colours(part(bare).copy(0, int(bare.height) - 16, int(bare.width), 16)) < 3)
      problems << "no controller bar of the video without a poster";
    if (colours(part(audio)) < 3) problems << "no controller bar of the audio item";
    if (dark(part(trail)) <= 30) problems << "no trail text";
    if (dark(part(sitemap)) <= 60) problems << "no sitemap tree";
    if (colours(part(share)) < 3) problems << "no glyph cells";
    if (colours(part(empty)) > 2) problems << "the empty part of the area is not empty: the checks above say nothing";
    return problems;
  });
  Shot(QStringLiteral("xdo-media-path-share"));
  EXPECT_TRUE(lacking.isEmpty()) << lacking.join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// A video chosen through the media item's file row, with the real pointer and the program's own
// open-file dialog: the item takes the video's size and its first frame as the poster, which the
// canvas shows; the saved file holds both, and one Ctrl+Z takes them back.
TEST_F(PaletteDragProgram, AVideoChosenInTheMediaRowSizesTheItemAndShowsItsFirstFrame) {
  const QString video = session.FilePath(QStringLiteral("harbour.mp4"));
  TestVideo spec;
  spec.width = 320;
  spec.height = 180;
  spec.container = "mp4";
  ASSERT_TRUE(WriteTestVideo(video, 3, spec, [](int, QImage& frame) { frame.fill(QColor(255, 140, 0)); }))
      << "this FFmpeg cannot write the test video";
  WriteProject([&](claProject& project, claPageArea& area) {
    project.Dyn().Assign(u"Retina", false);
    auto item = claItemFactory::Create(QStringLiteral("Media"), &project, std::make_unique<claDynamicVariables>(&project));
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Left", qint64(40));
    d.Assign(u"Top", qint64(40));
    d.Assign(u"Width", qint64(200));
    d.Assign(u"Height", qint64(150));
    item->CallSetBase(&project);
    area.Space[0]->Item.push_back(std::move(item));
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  const QPoint onItem = content.topLeft() + QPoint(140, 115);
  OpenAt(onItem);
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  ClickAt(onItem);
  const QString fileRow = Text("MediaPropertyMediaFile");
  const QString section = Text("MediaPropertyMedia");
  if (!program.WaitFor([&](const Layout& l) { return l.HasPanelRow(fileRow); }, 3000) && program.Last().HasSection(section))
    ClickAt(program.Last().SectionHeader(section).center());
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
    return l.HasPanelRow(fileRow) && l.Panel().contains(Box(l.PanelRow(fileRow)["value"]).center());
  })) << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString();
  Shot(QStringLiteral("xdo-media-selected"));
  ASSERT_NO_FATAL_FAILURE(ClickRow(fileRow));

  const quint64 main = window.id;
  const std::optional<claX11Window> dialog =
      session.WaitForWindow([&](const claX11Window& w) { return w.id != main && w.IsDialog(); }, 30000);
  ASSERT_TRUE(dialog) << "the file row opened no dialog; " << program.Errors().toStdString()
                      << claXvfbSession::Describe(session.Windows()).toStdString();
  Shot(QStringLiteral("xdo-media-file-dialog"));
  ASSERT_TRUE(program.WaitForFocus([&](const QJsonObject& focus) {
    return focus["window"].toString() == QString::number(dialog->id) && focus["widget"].toString().contains(QLatin1String("LineEdit"));
  })) << "the file dialog's name field took no keys; " << QJsonDocument(program.LastFocus()).toJson().toStdString();
  ASSERT_TRUE(session.Type(*dialog, video)) << session.InputFailure().toStdString();
  Shot(QStringLiteral("xdo-media-file-typed"));
  EXPECT_TRUE(session.Key(*dialog, QStringLiteral("Return"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (w.id == dialog->id) return false;
        return true;
      },
      30000)) << "the file dialog stayed open";
  // The library's import dialog names the file; its OK button sits at the bottom right.
  const std::optional<claX11Window> import =
      session.WaitForWindow([&](const claX11Window& w) { return w.id != main && w.id != dialog->id && w.IsDialog(); },
                            30000);
  ASSERT_TRUE(import) << "no import dialog; " << claXvfbSession::Describe(session.Windows()).toStdString();
  Shot(QStringLiteral("xdo-media-import-dialog"));
  const QRect geometry = session.Geometry(*import);
  const int width = geometry.width(), height = geometry.height();
  ASSERT_GT(width, 100) << "the import dialog's size is unknown";
  ASSERT_TRUE(session.Click(*import, width - 70, height - 30)) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (w.id == import->id) return false;
        return true;
      },
      30000)) << "the import dialog stayed open";

  // The canvas shows the first frame over the item's new box, at its corners away from the button.
  const QPoint origin = Box(program.Last().Area(areaId)["content"]).topLeft() + QPoint(40, 40);
  const QStringList lacking = ScreenShows(QStringLiteral("media-poster"), [&](const QImage& screen) {
    QStringList problems;
    for (const QPoint at : {QPoint(15, 15), QPoint(305, 15), QPoint(15, 120), QPoint(250, 120)}) {
      const QColor c = screen.pixelColor(origin + at);
      if (!(c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60))
        problems << QStringLiteral("the frame at %1,%2 is %3").arg(at.x()).arg(at.y()).arg(c.name());
    }
    return problems;
  });
  Shot(QStringLiteral("xdo-media-poster"));
  EXPECT_TRUE(lacking.isEmpty()) << lacking.join(QStringLiteral("; ")).toStdString();

  const auto media = [](claProject& p) -> claPageItem* {
    if (p.Page.size() < 2 || p.Page[1]->Area.size() < 2) return nullptr;
    const std::vector<claPageItem*> items = ItemsOf(*p.Page[1]->Area[1]);
    return items.size() == 1 ? items[0] : nullptr;
  };
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  claPageItem* item = media(*read);
  ASSERT_NE(item, nullptr);
  const claDynamicVariables& d = item->Dyn();
  EXPECT_EQ(d.GetInt(u"Type"), 0);
  EXPECT_EQ(d.GetInt(u"Width"), 320);
  EXPECT_EQ(d.GetInt(u"Height"), 180);
  EXPECT_EQ(d.GetInt(u"OrgWidth"), 320);
  EXPECT_EQ(d.GetInt(u"OrgHeight"), 180);
  EXPECT_TRUE(d.GetBool(u"HasMedia"));
  EXPECT_EQ(read->Media().GetName(d.GetInt(u"FileId")), QStringLiteral("harbour.mp4"));
  ASSERT_TRUE(d.GetBool(u"HasPoster"));
  EXPECT_EQ(read->Media().GetName(d.GetInt(u"PosterId")), QStringLiteral("harbour.jpg"));

  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  item = media(*read);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Dyn().GetInt(u"Width"), 200);
  EXPECT_EQ(item->Dyn().GetInt(u"Height"), 150);
  EXPECT_FALSE(item->Dyn().GetBool(u"HasPoster"));
  EXPECT_EQ(item->Dyn().GetInt(u"FileId"), 0);
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// A menu dropped from the palette, its type chosen in the property panel with the real pointer and
// keys: after each choice the panel shows the rows of that type and the saved file the type. An
// entry width typed into the panel is undone and done again, and the program started once more on
// the saved file shows the menu with its type and width.
TEST_F(PaletteDragProgram, ADroppedMenuTakesEachTypeFromThePanelAndKeepsItsEntryWidthThroughUndoAndReopening) {
  WriteProject([&](claProject& project, claPageArea&) {
    project.Page[1]->Dyn().Assign(u"HasSubPages", true);
    for (const char* name : {"about", "products", "contact"}) {
      project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                       project.GetId(), 1, QString::fromLatin1(name)));
      project.Page.back()->Dyn().Assign(u"MenuTitle", QString::fromLatin1(name));
    }
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QPoint drop(400, 300);  // in the area's content; the menu is centred on it
  QRect content = Box(program.Last().Area(areaId)["content"]);
  OpenAt(content.topLeft() + QPoint(600, 500));
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  Drag(Text("MenuToolMenu"), content.topLeft() + drop);
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["items"].toInteger() == 1; }))
      << "the drop added no menu; " << program.Errors().toStdString();
  const QString typeRow = Text("MenuPropertyMenuType");
  const auto selectMenu = [&] {
    if (!program.WaitFor([&](const Layout& l) { return l.HasPanelRow(typeRow); }, 2000))
      ClickAt(content.topLeft() + drop);
    return program.WaitFor([&](const Layout& l) { return l.HasPanelRow(typeRow); });
  };
  ASSERT_TRUE(selectMenu()) << "the panel shows no menu type; " << QJsonDocument(program.Last().json).toJson().toStdString();
  const auto menuOf = [](claProject& project) -> claPageItem* {
    for (claPageItem* item : ItemsOf(*project.Page[1]->Area[1]))
      if (item->Type() == QLatin1String("Menu")) return item;
    return nullptr;
  };

  // The rows that tell the types apart: a type shows exactly those marked for it.
  const QString mainSection = Text("MenuPropertyMainmenuEntry"), subSection = Text("MenuPropertySubmenuEntry"),
                boxSection = Text("MenuPropertyPictureMenuEntry");
  const QString handleRow = Text("MenuPropertyCustomButtonPicture"), backRow = Text("MenuPropertyCustomButtonPictureLeft");
  struct TypeCase {
    qint64 type;
    int popupIndex;  // its place in the type popup
    bool main, sub, pictureBoxes, handle, buttons;
  };
  const TypeCase cases[] = {{0, 0, true, false, false, false, false}, {5, 2, true, true, false, true, false},
                            {2, 3, true, true, false, false, false}, {4, 5, false, false, true, false, true},
                            {1, 1, true, true, false, false, false}, {3, 4, true, true, false, false, false}};
  const auto shows = [&](const Layout& l, const TypeCase& c) {
    return l.HasPanelRow(typeRow) && l.HasSection(mainSection) == c.main && l.HasSection(subSection) == c.sub &&
           l.HasSection(boxSection) == c.pictureBoxes && l.HasPanelRow(handleRow) == c.handle &&
           l.HasPanelRow(backRow) == c.buttons;
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    // A report can catch the panel between two layouts of its rows (a paint elsewhere in the
    // window while the rows are made anew): the row is taken once it is laid out in the panel.
    QRect value;
    const auto typeRowInPanel = [&](const Layout& l) {
      value = Box(l.PanelRow(typeRow)["value"]);
      return !value.isEmpty() && l.Panel().contains(value.center());
    };
    ASSERT_TRUE(program.WaitFor(typeRowInPanel)) << "the type row lies outside the panel";
    ClickAt(value.center());
    // The popup holds the keyboard while it is open: the first Down marks its first entry.
    ASSERT_TRUE(Menu(true));
    QStringList keys;
    for (int i = 0; i <= c.popupIndex; ++i) keys << "Down";
    keys << "Return";
    Key(keys.join(u' ').toLatin1().constData());
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return shows(l, c); }))
        << "the panel does not follow the type; " << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString()
        << program.Errors().toStdString();
    Shot(QStringLiteral("xdo-menu-type-%1").arg(c.type));
    std::unique_ptr<claProject> read = SaveAndRead();
    ASSERT_TRUE(read);
    ASSERT_TRUE(menuOf(*read));
    EXPECT_EQ(menuOf(*read)->Dyn().GetInt(u"MenuType"), c.type);
  }

  // The main entries' width, typed into their section's row.
  // The file as the last type's save left it.
  const auto readSaved = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? std::move(claProjectFile::Read(f, false, file).project) : nullptr;
  };
  const qint64 width = [&] {
    std::unique_ptr<claProject> read = readSaved();
    return read && menuOf(*read) ? menuOf(*read)->Dyn().GetInt(u"MainMenuWidth") : -1;
  }();
  ASSERT_GT(width, 0);
  const qint64 typed = width + 37;
  const QString widthRow = Text("MenuPropertyEntryWidth");
  if (!program.Last().HasPanelRow(widthRow)) ClickAt(program.Last().SectionHeader(mainSection).center());
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
    return l.HasPanelRow(widthRow) && l.Panel().contains(Box(l.PanelRow(widthRow)["value"]).center());
  })) << "the main entries' section did not open; " << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString();
  ASSERT_NO_FATAL_FAILURE(ClickRow(widthRow));
  Key("ctrl+a");
  Type(QString::number(typed));
  Key("Return");
  Shot(QStringLiteral("xdo-menu-width"));
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read && menuOf(*read));
  EXPECT_EQ(menuOf(*read)->Dyn().GetInt(u"MainMenuWidth"), typed);
  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read && menuOf(*read));
  EXPECT_EQ(menuOf(*read)->Dyn().GetInt(u"MainMenuWidth"), width) << "undone";
  EXPECT_EQ(menuOf(*read)->Dyn().GetInt(u"MenuType"), 3) << "the undo took only the width";
  Key("ctrl+shift+z");
  read = SaveAndRead();
  ASSERT_TRUE(read && menuOf(*read));
  EXPECT_EQ(menuOf(*read)->Dyn().GetInt(u"MainMenuWidth"), typed) << "done again";

  // The program once more, on the file as it was saved.
  program.Stop();
  OpenPage(true);
  if (HasFatalFailure()) return;
  content = Box(program.Last().Area(areaId)["content"]);
  OpenAt(content.topLeft() + QPoint(600, 500));
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area after reopening; " << program.Errors().toStdString();
  ClickAt(content.topLeft() + drop);
  ASSERT_TRUE(selectMenu()) << "the reopened menu shows no panel";
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return shows(l, cases[std::size(cases) - 1]); }))
      << "the reopened menu's panel is not of its type";
  Shot(QStringLiteral("xdo-menu-reopened"));
  read = readSaved();
  ASSERT_TRUE(read && menuOf(*read));
  EXPECT_EQ(menuOf(*read)->Dyn().GetInt(u"MainMenuWidth"), typed);
  EXPECT_EQ(menuOf(*read)->Dyn().GetInt(u"MenuType"), 3);
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// The animation editor of the real program: opened from the trigger's property button, steps added
// from the add menu, kinds and starts chosen from the cell arrows, an option typed, a row dragged,
// one removed, repeat toggled, OK; Edit > Undo restores the earlier value and Redo brings it back;
// the saved project's page plays it.
TEST_F(PaletteDragProgram, TheAnimationEditorEditsATriggerAsOneUndoStep) {
  qint64 triggerId = 0, pic1 = 0;
  const QString before = QStringLiteral("0");
  WriteProject([&](claProject& project, claPageArea& area) {
    const auto add = [&](const char* type, qint64 left, qint64 width) {
      auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", left);
      d.Assign(u"Top", qint64(40));
      d.Assign(u"Width", width);
      d.Assign(u"Height", qint64(80));
      claPageItem* raw = item.get();
      area.Item().push_back(std::move(item));
      return raw;
    };
    claPageItem* trigger = add("Animation", 40, 80);
    trigger->Dyn().Assign(u"AnimationName", QStringLiteral("intro"));
    trigger->Dyn().Assign(u"Animation", before);
    triggerId = trigger->Dyn().GetInt(u"Id");
    claPageItem* a = add("Shape", 200, 100);
    a->Dyn().Assign(u"HtmlId", QStringLiteral("pic1"));
    pic1 = a->Dyn().GetInt(u"Id");
    add("Shape", 360, 100)->Dyn().Assign(u"HtmlId", QStringLiteral("pic2"));
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  const QPoint onTrigger = content.topLeft() + QPoint(80, 80);
  OpenAt(onTrigger);
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  ClickAt(onTrigger);
  const QString stepsRow = Text("AnimationPropertyAnimation");
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.HasPanelRow(stepsRow); }))
      << QJsonDocument(program.Last().json).toJson().toStdString();
  Shot(QStringLiteral("xdo-animation-trigger-selected"));
  ASSERT_NO_FATAL_FAILURE(ClickRow(stepsRow));

  const std::optional<claX11Window> dialog =
      session.WaitForWindow([&](const claX11Window& w) { return w.name.startsWith(Text("AnimationEditTitle")); }, 30000);
  Shot(QStringLiteral("xdo-animation-editor-opened"));
  ASSERT_TRUE(dialog) << program.Errors().toStdString() << " panel row "
                      << QJsonDocument(program.Last().PanelRow(stepsRow)).toJson().toStdString();
  ASSERT_TRUE(session.Place(*dialog, QRect(QPoint(100, 100), session.Geometry(*dialog).size())));
  const QPoint origin(100, 100);
  const auto at = [&](int x, int y) { return origin + QPoint(x, y); };
  // Rows are 20 high under a header of 20, inside the list's one-pixel frame at (20, 14).
  const auto row = [&](int r, int x) { return at(x, 14 + 1 + 20 + 20 * r + 10); };
  // Clicks in the editor go to it: it holds the focus while it is open.
  const auto clickIn = [&](QPoint p) {
    EXPECT_TRUE(session.Pointer(*dialog, At(p).Click().Pause(300))) << session.InputFailure().toStdString();
  };
  const auto press = [&](const char* keys) {
    EXPECT_TRUE(session.Key(*dialog, QString::fromLatin1(keys))) << session.InputFailure().toStdString();
  };
  Shot(QStringLiteral("xdo-animation-editor-open"));

  // Two objects and a link step from the add menu.
  for (const char* keys : {"Down", "Down Down", "Up"}) {
    clickIn(at(31, 419));
    ASSERT_TRUE(Menu(true));
    press(keys);
    press("Return");
    ASSERT_TRUE(Menu(false));
  }
  Shot(QStringLiteral("xdo-animation-editor-three-steps"));
  // Row 1's kind from its arrow: the second entry, fade in; row 2 starts with step 1.
  clickIn(row(0, 20 + 1 + 25 + 150 + 130 - 6));
  ASSERT_TRUE(Menu(true));
  Shot(QStringLiteral("xdo-animation-editor-kind-menu"));
  press("Down Down Return");
  ASSERT_TRUE(Menu(false));
  clickIn(row(1, 20 + 1 + 25 + 150 + 130 + 150 - 6));
  ASSERT_TRUE(Menu(true));
  press("Down Down Return");
  ASSERT_TRUE(Menu(false));
  // The fade's duration on its option page.
  clickIn(row(0, 100));
  clickIn(at(742 + 30, 67 + 9));
  press("ctrl+a");
  ASSERT_TRUE(session.Type(*dialog, QStringLiteral("1.5"))) << session.InputFailure().toStdString();
  Shot(QStringLiteral("xdo-animation-editor-options"));
  // The link step dragged to the top; the last row removed; repeat on.
  const QPoint from = row(2, 100), to = row(0, 100);
  EXPECT_TRUE(session.Pointer(*dialog, At(from).Press().Pause(200).MoveTo(from.x(), from.y() - 10).Pause(100)
                                            .MoveTo(to.x(), to.y()).Pause(200).Release().Pause(300)))
      << session.InputFailure().toStdString();
  Shot(QStringLiteral("xdo-animation-editor-dragged"));
  clickIn(row(2, 100));
  clickIn(at(65, 419));
  clickIn(at(99, 419));
  Shot(QStringLiteral("xdo-animation-editor-before-ok"));
  clickIn(at(757 + 57, 420));
  ASSERT_TRUE(session.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (w.id == dialog->id) return false;
        return true;
      },
      30000)) << "the editor stayed open";

  const auto value = [&](claProject& project) {
    for (claPageItem* item : ItemsOf(*project.Page[1]->Area[1]))
      if (item->Dyn().GetInt(u"Id") == triggerId) return item->Dyn().GetString(u"Animation");
    return QStringLiteral("(no trigger)");
  };
  const QString edited = QStringLiteral("1\r0\n\n16\n0\n0\n\r") + QString::number(pic1) +
                         QStringLiteral("\npic1\n2\n0\n0\nsound\t\tduration\t1.5");
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(value(*read).toStdString(), edited.toStdString());
  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(value(*read), before) << "undone";
  Key("ctrl+shift+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(value(*read).toStdString(), edited.toStdString()) << "done again";
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();

  // The saved project's page plays the edit: pic1 fades in again and again, without an error.
  SOLVANTO_REQUIRE_CHROMIUM();
  const claExportedPages out = claExportPages(*read, session.FilePath(QStringLiteral("site")));
  ASSERT_FALSE(out.files.isEmpty());
  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.timeoutMs = 40000;
  // Both ends of the fade, however slowly the page plays it: the lowest and highest opacity seen.
  options.script = QStringLiteral(
      "let low = 1, high = 0;"
      "await waitFor(() => { const o = Number(style('#pic1', 'opacity')); low = Math.min(low, o);"
      "  high = Math.max(high, o); return low < 0.3 && high > 0.9; },"
      "  'pic1 to fade from below 0.3 to above 0.9', 30000).catch((e) => { throw new Error(e.message + ' (seen ' + low + ' to ' + high + ')'); });"
      "return [low < 0.3, high > 0.9, style('#pic1', 'visibility'), typeof animationintro];");
  const claBrowserProbe::Result played = probe.OpenFile(out.files[0], options);
  ASSERT_TRUE(played.Ran()) << played.failure.toStdString();
  EXPECT_TRUE(played.errors.isEmpty()) << played.ErrorsText().toStdString();
  EXPECT_EQ(QJsonDocument(played.value.toArray()).toJson(QJsonDocument::Compact).toStdString(),
            "[true,true,\"visible\",\"function\"]");
}

// A sound of the user's in the real program's animation editor: the step's sound popup, scrolled
// to "Choose file…", opens the file chooser; the chosen file goes into the project's media through
// the import dialog and names the step's sound, and the exported page carries the file and plays
// it from there.
TEST_F(PaletteDragProgram, ASoundChosenFromAFileInTheAnimationEditorPlaysInTheExportedPage) {
  qint64 triggerId = 0;
  WriteProject([&](claProject& project, claPageArea& area) {
    const auto add = [&](const char* type, qint64 left) {
      auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", left);
      d.Assign(u"Top", qint64(40));
      d.Assign(u"Width", qint64(80));
      d.Assign(u"Height", qint64(80));
      claPageItem* raw = item.get();
      area.Item().push_back(std::move(item));
      return raw;
    };
    claPageItem* trigger = add("Animation", 40);
    trigger->Dyn().Assign(u"AnimationName", QStringLiteral("intro"));
    trigger->Dyn().Assign(u"Animation", QStringLiteral("0"));
    triggerId = trigger->Dyn().GetInt(u"Id");
    add("Shape", 200)->Dyn().Assign(u"HtmlId", QStringLiteral("pic1"));
  });
  const QString sound = session.FilePath(QStringLiteral("fanfare.mp3"));
  const QByteArray bytes = ReadAll(QStringLiteral(SOLVANTO_DATA_FOLDER "/sounds/chime.mp3"));
  {
    QFile out(sound);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
  }
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  const QPoint onTrigger = content.topLeft() + QPoint(80, 80);
  OpenAt(onTrigger);
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  ClickAt(onTrigger);
  const QString stepsRow = Text("AnimationPropertyAnimation");
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.HasPanelRow(stepsRow); }))
      << QJsonDocument(program.Last().json).toJson().toStdString();
  ASSERT_NO_FATAL_FAILURE(ClickRow(stepsRow));
  const std::optional<claX11Window> dialog =
      session.WaitForWindow([&](const claX11Window& w) { return w.name.startsWith(Text("AnimationEditTitle")); }, 30000);
  ASSERT_TRUE(dialog) << program.Errors().toStdString();
  ASSERT_TRUE(session.Place(*dialog, QRect(QPoint(100, 100), session.Geometry(*dialog).size())));
  const QPoint origin(100, 100);
  const auto at = [&](int x, int y) { return origin + QPoint(x, y); };
  const auto clickIn = [&](QPoint p) {
    EXPECT_TRUE(session.Pointer(*dialog, At(p).Click().Pause(300))) << session.InputFailure().toStdString();
  };
  // One step for pic1 from the add menu; its option page shows its sound popup.
  clickIn(at(31, 419));
  ASSERT_TRUE(Menu(true));
  EXPECT_TRUE(session.Key(*dialog, QStringLiteral("Down"))) << session.InputFailure().toStdString();
  EXPECT_TRUE(session.Key(*dialog, QStringLiteral("Return"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(Menu(false));
  Shot(QStringLiteral("xdo-sound-step-added"));
  // The wheel over the popup steps through its rows; the last, "Choose file…", opens the chooser.
  const QPoint popup = at(742 + 60, 41 + 10);
  const QString editor = QString::number(dialog->id);
  bool chooserOpen = false;
  for (int notch = 0; notch < 8 && !chooserOpen; ++notch) {
    EXPECT_TRUE(session.Pointer(*dialog, At(popup).Click(5).Pause(200))) << session.InputFailure().toStdString();
    chooserOpen = program.WaitForFocus(
        [&](const QJsonObject& focus) {
          return focus["window"].toString() != editor && focus["widget"].toString().contains(QLatin1String("LineEdit"));
        },
        1500);
  }
  ASSERT_TRUE(chooserOpen) << "no chooser from the sound popup; " << program.Errors().toStdString();
  const std::optional<claX11Window> chooser = Chooser();
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(session.Type(*chooser, sound)) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Return"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(Gone(chooser->id)) << "the chooser stayed open";
  // The import dialog stands over the editor: it is the window the program says has the keys.
  ASSERT_TRUE(program.WaitForFocus(
      [&](const QJsonObject& focus) {
        return focus["window"].toString() != editor && focus["widget"].toString() == QLatin1String("QPlainTextEdit");
      },
      30000))
      << "no import dialog; " << QJsonDocument(program.LastFocus()).toJson().toStdString();
  const quint64 importId = program.LastFocus()["window"].toString().toULongLong();
  std::optional<claX11Window> import;
  for (const claX11Window& w : session.Windows())
    if (w.id == importId) import = w;
  ASSERT_TRUE(import) << "the import dialog is no window on the display";
  // The description field has the keys (Return is a line there): OK, at the bottom right.
  const QSize size = session.Geometry(*import).size();
  ASSERT_GT(size.width(), 100) << "the import dialog's size is unknown";
  ASSERT_TRUE(session.Click(*import, size.width() - 70, size.height() - 32)) << session.InputFailure().toStdString();
  ASSERT_TRUE(Gone(import->id)) << "the import dialog stayed open";
  Shot(QStringLiteral("xdo-sound-chosen"));
  clickIn(at(757 + 57, 420));
  ASSERT_TRUE(Gone(dialog->id)) << "the editor stayed open";

  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  ASSERT_EQ(read->Media().Count(), 1) << "the chosen file is in the project's media";
  const qint64 key = read->Media().Keys().first();
  EXPECT_EQ(read->Media().GetName(key), QStringLiteral("fanfare.mp3"));
  EXPECT_EQ(read->Media().GetMedia(key), bytes);
  QString value;
  for (claPageItem* item : ItemsOf(*read->Page[1]->Area[1]))
    if (item->Dyn().GetInt(u"Id") == triggerId) value = item->Dyn().GetString(u"Animation");
  EXPECT_TRUE(value.contains(QStringLiteral("sound\t") + QString::number(key))) << value.toStdString();
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();

  const claExportedPages out = claExportPages(*read, session.FilePath(QStringLiteral("site")));
  ASSERT_EQ(out.files.size(), 1);
  EXPECT_EQ(ReadAll(session.FilePath(QStringLiteral("site/media/fanfare.mp3"))), bytes);
  EXPECT_TRUE(QString::fromUtf8(ReadAll(out.files[0])).contains(QStringLiteral("{sound: 'media/fanfare.mp3'")));
}

// The site's settings: a click on the project's entry of the list shows the six project sections,
// the first open; a site address typed as "Example.org/" is stored as "http://Example.org", and
// Ctrl+Z gives the old value back. A new page title shows in the window's title at once. Two items
// selected, the panel's group button groups them in one step, which Ctrl+Z takes back.
TEST_F(PaletteDragProgram, TheProjectEntryTheTitleAndTheGroupButtonWorkFromThePanel) {
  const QStringList tools = claXvfbSession::MissingTools({QStringLiteral("xprop")});
  SOLVANTO_REQUIRE_TOOL(tools.isEmpty(), QStringLiteral("xprop missing"));
  WriteProject([&](claProject& project, claPageArea& area) {
    for (qint64 left : {60, 300}) {
      auto item = claItemFactory::Create(QStringLiteral("Shape"), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", left);
      d.Assign(u"Top", qint64(60));
      d.Assign(u"Width", qint64(150));
      d.Assign(u"Height", qint64(100));
      area.Item().push_back(std::move(item));
    }
  });
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QString projectTitle = Text("ProjectPropertyProject");
  const QRect entry = Box(program.Last().json["project"]);
  ASSERT_FALSE(entry.isNull()) << "the list reports no project entry";
  ClickAt(entry.center());
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
    const QJsonArray s = l.Sections();
    return s.size() == 6 && s[0]["title"].toString() == projectTitle && s[0]["open"].toBool() && !s[1]["open"].toBool();
  })) << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString() << program.Errors().toStdString();
  EXPECT_TRUE(program.Last().Entries().isEmpty()) << "the palette offers tools for the project";
  Shot(QStringLiteral("xdo-project-panel"));

  const QString urlRow = Text("ProjectPropertyPageUrl");
  ASSERT_TRUE(program.Last().HasPanelRow(urlRow));
  ASSERT_NO_FATAL_FAILURE(ClickRow(urlRow));
  Key("ctrl+a");
  Type(QStringLiteral("Example.org/"));
  Key("Return");
  Shot(QStringLiteral("xdo-project-address"));
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Dyn().GetString(u"PageUrl"), QStringLiteral("http://Example.org"));
  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Dyn().GetString(u"PageUrl"), QString()) << "undone";

  // The page's title row, then the window's title.
  ClickAt(program.Last().PageRow(1).center());
  const QString titleRow = Text("PagePropertyTitle");
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.HasPanelRow(titleRow); }))
      << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString();
  ASSERT_NO_FATAL_FAILURE(ClickRow(titleRow));
  Key("ctrl+a");
  Type(QStringLiteral("Opening hours"));
  Key("Return");
  QByteArray name;
  WaitFor(
      [&] {
        name = session.Run(QStringLiteral("xprop"), {"-id", QString::number(window.id), "WM_NAME"}, 5000).out;
        return name.contains("Opening hours");
      },
      30000);
  EXPECT_TRUE(name.contains("Opening hours")) << name.toStdString();
  Shot(QStringLiteral("xdo-page-title"));

  // Both items selected in the opened area: the panel offers the group button.
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  OpenAt(content.topLeft() + QPoint(600, 400));
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  Key("ctrl+a");
  const QString groupRow = Text("GroupPropertyGroup");
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.HasPanelRow(groupRow); }))
      << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString();
  Shot(QStringLiteral("xdo-two-selected"));
  ASSERT_NO_FATAL_FAILURE(ClickRow(groupRow));
  Shot(QStringLiteral("xdo-grouped"));
  const auto areaItems = [&](claProject& p) -> std::vector<claPageItem*> {
    return p.Page.size() > 1 && p.Page[1]->Area.size() > 1 ? ItemsOf(*p.Page[1]->Area[1]) : std::vector<claPageItem*>();
  };
  read = SaveAndRead();
  ASSERT_TRUE(read);
  std::vector<claPageItem*> items = areaItems(*read);
  ASSERT_EQ(items.size(), 1u) << "the button grouped nothing";
  EXPECT_EQ(items[0]->Type(), QStringLiteral("Group"));
  Key("ctrl+z");
  read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(areaItems(*read).size(), 2u) << "undo left the group";
}

namespace {

// The project of the drop test: the page of kPageWidth with one area of `width` x `height` and
// three more pages for the menu to list.
void WriteDropProject(const QString& file, qint64 width, qint64 height, qint64* areaId) {
  claProject project;
  project.Dyn().Assign(u"Retina", false);  // a chosen picture's natural size is its pixels
  *areaId = AddPageWithOneArea(project, kPageWidth, [&](claPageArea& area) {
    area.Dyn().Assign(u"Width", width);
    area.Dyn().Assign(u"Height", height);
  });
  project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  for (const char* name : {"about", "products", "contact"}) {
    project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                     project.GetId(), 1, QString::fromLatin1(name)));
    project.Page.back()->Dyn().Assign(u"MenuTitle", QString::fromLatin1(name));
  }
  ASSERT_EQ(claProjectFile::Save(project, file, false), claProjectFile::SaveResult::Saved);
}

// The project's first page exported and opened in Chromium a little wider than the page, answering
// `script`.
claBrowserProbe::Result ExportedPage(claProject& project, const QString& script) {
  QTemporaryDir out;
  const claExportedPages exported = claExportPages(project, out.path(), {project.Page[1].get()});
  EXPECT_EQ(exported.files.size(), 1);
  if (exported.files.isEmpty()) {
    claBrowserProbe::Result none;
    none.failure = QStringLiteral("the page was not exported");
    return none;
  }
  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.width = int(kPageWidth) + 100;
  options.script = script;
  return probe.OpenFile(exported.files[0], options);
}

}  // namespace

// Regression: an item dropped from the palette was centred on the pointer whatever lay there, so a
// menu dropped at the top edge of an area began above the page with most of its entries. Dropped
// at the top edge, near the right edge and into a small area, each item lies inside its area, which
// grows down to it; the exported page shows every entry of the menu inside the page.
TEST_F(PaletteDragProgram, ADropAtAnAreasEdgeOrIntoASmallAreaLiesInsideTheArea) {
  const struct {
    const char* name;
    qint64 areaWidth, areaHeight;
    const char* tool;
    QPoint drop;  // from the area's content box's top left corner
    QSize picture;  // the file chosen in the chooser that a dropped picture opens; none: Cancel
  } cases[] = {
      {"a menu at the top edge", kPageWidth, 600, "MenuToolMenu", {300, 4}, {}},
      {"a text near the right edge", kPageWidth, 600, "TextToolText", {kPageWidth - 6, 300}, {}},
      {"a picture into a small area", 300, 80, "PictureToolPicture", {150, 40}, {}},
      {"a picture near the right edge, its file narrower than the area", kPageWidth, 600, "PictureToolPicture",
       {kPageWidth - 30, 150}, {400, 300}},
      {"a picture near the right edge, its file wider than a small area", 300, 600, "PictureToolPicture",
       {270, 150}, {480, 240}},
  };
  bool started = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDropProject(file, c.areaWidth, c.areaHeight, &areaId);
    saved = ReadAll(file);
    if (started) program.Stop();
    OpenPage(started);
    started = true;
    if (HasFatalFailure() || IsSkipped()) return;
    const QRect before = Box(program.Last().Area(areaId)["content"]);
    OpenAt(before.topLeft() + QPoint(int(c.areaWidth / 2), int(c.areaHeight / 2)));
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
        << "the double click opened no area; " << program.Errors().toStdString();
    Drag(Text(c.tool), before.topLeft() + c.drop);
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["items"].toInteger() == 1; }))
        << "the drop added no item; " << program.Errors().toStdString();
    if (QByteArray(c.tool) == "PictureToolPicture") {
      const std::optional<claX11Window> chooser = Chooser();
      ASSERT_TRUE(chooser) << "the dropped picture opened no chooser";
      if (c.picture.isEmpty()) {
        ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Escape"))) << session.InputFailure().toStdString();
        ASSERT_TRUE(Gone(chooser->id)) << "the chooser stayed open";
      } else {
        const QString path = session.FilePath(QStringLiteral("wide-%1.png").arg(c.picture.width()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 40));
        ASSERT_TRUE(picture.save(&out, "PNG"));
        out.close();
        ChooseFile(*chooser, path);
        if (HasFatalFailure()) return;
        // The selected picture, as the editor shows it, lies inside the area's content box.
        ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
          const QJsonArray selected = l.Area(areaId)["selected"].toArray();
          const QRect box = selected.size() == 1 ? Box(selected[0]) : QRect();
          return box.width() == std::min(c.picture.width(), int(c.areaWidth)) &&
                 Box(l.Area(areaId)["content"]).contains(box.adjusted(0, 0, -1, -1));
        })) << "the picture does not lie inside the area: "
            << QJsonDocument(program.Last().Area(areaId)).toJson().toStdString();
      }
    }
    Shot(QStringLiteral("xdo-inside-") + QString::fromLatin1(c.tool));
    std::unique_ptr<claProject> read = SaveAndRead();
    ASSERT_TRUE(read);
    const std::vector<claPageItem*> items = ItemsOf(*read->Page[1]->Area[1]);
    ASSERT_EQ(items.size(), 1u);
    const claDynamicVariables& d = items.front()->Dyn();
    const QRect item(int(d.GetInt(u"Left")), int(d.GetInt(u"Top")), int(d.GetInt(u"Width")), int(d.GetInt(u"Height")));
    EXPECT_GE(item.left(), 0);
    EXPECT_GE(item.top(), 0);
    EXPECT_LE(item.left() + item.width(), c.areaWidth) << "past the area's right edge";
    // The area as the editor shows it now holds the whole item.
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
      const QRect content = Box(l.Area(areaId)["content"]);
      return content.contains(QRect(content.topLeft() + item.topLeft(), item.size()).adjusted(0, 0, -1, -1));
    })) << "the area does not hold the item at " << item.x() << ", " << item.y() << " (" << item.width() << " x "
        << item.height() << "); " << QJsonDocument(program.Last().Area(areaId)).toJson().toStdString();

    if (!c.picture.isEmpty()) {
      // The file's picture, narrowed to the area with its ratio kept.
      const qint64 width = std::min<qint64>(c.picture.width(), c.areaWidth);
      EXPECT_EQ(item.width(), width);
      EXPECT_EQ(item.height(), width * c.picture.height() / c.picture.width());
      EXPECT_GE(d.GetInt(u"FileId"), 1);
      // In the exported page the picture lies inside its area as well.
      SOLVANTO_REQUIRE_CHROMIUM();
      const claBrowserProbe::Result r = ExportedPage(*read, QStringLiteral(R"(
        const img = document.querySelector('.pageItem%1 img');
        await new Promise((done) => img.complete ? done() : img.addEventListener('load', done));
        return [box('.pageItem%1 img'), box('div[class^="pageAreaContent"]')];
      )")
                                                                  .arg(d.GetInt(u"Id")));
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonArray boxes = r.value.toArray();
      ASSERT_EQ(boxes.size(), 2);
      const QJsonObject picture = boxes[0].toObject(), area = boxes[1].toObject();
      ASSERT_FALSE(picture.isEmpty()) << r.dom.toStdString();
      ASSERT_FALSE(area.isEmpty()) << r.dom.toStdString();
      EXPECT_NEAR(picture["width"].toDouble(), double(width), 0.5);
      EXPECT_GE(picture["x"].toDouble(), area["x"].toDouble() - 0.5);
      EXPECT_LE(picture["x"].toDouble() + picture["width"].toDouble(),
                area["x"].toDouble() + area["width"].toDouble() + 0.5)
          << "past the area's right edge in the page";
    }
    if (QByteArray(c.tool) == "MenuToolMenu") {
      // Every entry of the menu in the exported page lies inside the page.
      SOLVANTO_REQUIRE_CHROMIUM();
      const claBrowserProbe::Result r = ExportedPage(*read, QStringLiteral("return boxes('a[href]');"));
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonArray links = r.value.toArray();
      EXPECT_EQ(links.size(), 4) << r.dom.toStdString();
      for (const QJsonValue& link : links) {
        EXPECT_TRUE(link["visible"].toBool());
        EXPECT_GE(link["y"].toDouble(), 0.0) << "an entry lies above the page";
        EXPECT_LE(link["x"].toDouble() + link["width"].toDouble(), double(kPageWidth) + 100.0);
      }
    }
  }
}

// Regression: with an area selected, a click on a page in the project list kept the area's panel,
// so a title typed there went into the area's identifier. After the click the panel shows the page,
// the typed title is the page's, and no area changed.
TEST_F(PaletteDragProgram, AClickOnAPageInTheListShowsThePageAndTakesTheTitleTypedThere) {
  WriteProject();
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  ClickAt(content.topLeft() + QPoint(200, 200));
  const QString areaSection = Text("AreaPropertyPageArea");
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.HasSection(areaSection); }))
      << "the click selected no area; " << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString();
  ClickAt(program.Last().PageRow(1).center());
  const QString titleRow = Text("PagePropertyTitle");
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.HasPanelRow(titleRow) && !l.HasSection(areaSection); }))
      << "the panel does not show the clicked page; "
      << QJsonDocument(program.Last().json["sections"].toArray()).toJson().toStdString();
  ASSERT_NO_FATAL_FAILURE(ClickRow(titleRow));
  // Keys sent before the in-place field opened would go to the panel.
  ASSERT_TRUE(program.WaitForFocus([](const QJsonObject& focus) { return focus["widget"] == QLatin1String("claPropertyField"); }))
      << "the title's field took no keys; " << QJsonDocument(program.LastFocus()).toJson().toStdString();
  Key("ctrl+a");
  Type(QStringLiteral("About us"));
  Key("Return");
  std::unique_ptr<claProject> read = SaveAndRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Page[1]->Dyn().GetString(u"Title"), QStringLiteral("About us"));
  EXPECT_EQ(read->Page[1]->Dyn().GetString(u"MenuTitle"), QStringLiteral("About us")) << "the menu title did not follow";
  EXPECT_EQ(read->Page[1]->Area[1]->Dyn().GetString(u"HtmlId"), QString()) << "the title went into the area";
}

namespace {

// The menu bar's title box of the menu titled `title` in a layout report.
QRect MenuTitle(const QJsonObject& layout, const QString& title) {
  for (const QJsonValue& menu : layout["menus"].toArray())
    if (menu["title"].toString().remove(u'&') == title) return Box(menu["box"]);
  return {};
}

}  // namespace

// Regression: a finished export said nothing; the folder's showing in a file manager was the only
// sign, and a desktop without one showed none. File > Export > Website into a new folder: the
// window's status line names the folder, and its "Open folder" button says that nothing could
// open it where no file manager runs.
TEST_F(PaletteDragProgram, AFinishedExportNamesItsFolderInTheWindow) {
  WriteProject();
  // A desktop with no opener for folders: the program finds no xdg-open on its path.
  const QString bin = session.FilePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  programPath = bin;
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect file = MenuTitle(program.Last().json, Text("MenuFile"));
  ASSERT_FALSE(file.isNull()) << QJsonDocument(program.Last().json["menus"].toArray()).toJson().toStdString();
  ClickAt(file.center());
  ASSERT_TRUE(Menu(true));
  // The Export entry, fourth from the bottom, opens its submenu; Website is its second entry.
  Key("Up Up Up Up Right");
  Key("Down Down Return");
  const std::optional<claX11Window> chooser = Chooser();
  ASSERT_TRUE(chooser) << "the export opened no save dialog";
  const QString folder = session.FilePath(QStringLiteral("exported-site"));
  ASSERT_TRUE(session.Type(*chooser, folder)) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Return"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(Gone(chooser->id)) << "the save dialog stayed open";
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
    return l.json["finished"].toObject()["text"].toString().contains(folder);
  }, 60000)) << "no word of the finished export; " << program.Errors().toStdString();
  EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("index.html"))));
  Shot(QStringLiteral("xdo-export-finished"));

  // Without a file manager the button says so, naming the folder.
  const QString exported = program.Last().json["finished"].toObject()["text"].toString();
  const QRect open = Box(program.Last().json["finished"].toObject()["open"]);
  ASSERT_FALSE(open.isNull());
  ClickAt(open.center());
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
    const QString text = l.json["finished"].toObject()["text"].toString();
    return text != exported && text.contains(folder);
  }, 60000)) << "the button said nothing; " << QJsonDocument(program.Last().json["finished"].toObject()).toJson().toStdString();
  Shot(QStringLiteral("xdo-export-open-folder"));
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// Regression: in German the program's own texts were German but Qt's were English: every menu
// shortcut read "Ctrl+..." and the file dialogs were English. With LANGUAGE=de the menus name
// the keys in German, and the open dialog's title and buttons are German.
TEST_F(PaletteDragProgram, InGermanTheMenusAndTheFileDialogSpeakGerman) {
  WriteProject();
  extraEnvironment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
  extraEnvironment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  QStringList shortcuts;
  for (const QJsonValue& menu : program.Last().json["menus"].toArray())
    for (const QJsonValue& entry : menu["entries"].toArray())
      if (const QString keys = entry["shortcut"].toString(); !keys.isEmpty()) shortcuts << keys;
  ASSERT_FALSE(shortcuts.isEmpty()) << QJsonDocument(program.Last().json["menus"].toArray()).toJson().toStdString();
  EXPECT_TRUE(shortcuts.contains(QStringLiteral("Strg+N"))) << shortcuts.join(u' ').toStdString();
  for (const QString& keys : shortcuts) EXPECT_FALSE(keys.contains(QStringLiteral("Ctrl"))) << keys.toStdString();

  // The open dialog is Qt's: its title and its default button speak German too.
  Key("ctrl+o");
  const std::optional<claX11Window> chooser = Chooser();
  ASSERT_TRUE(chooser) << "Strg+O opened no dialog";
  Shot(QStringLiteral("xdo-german-open-dialog"));
  const QJsonObject focus = program.LastFocus();
  EXPECT_EQ(focus["default"].toString().remove(u'&'), QStringLiteral("Öffnen")) << QJsonDocument(focus).toJson().toStdString();
  EXPECT_FALSE(chooser->name.contains(QStringLiteral("Open"))) << chooser->name.toStdString();
  ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Escape"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(Gone(chooser->id)) << "the dialog stayed open";
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}

// In German the panel of a selected text, menu and cart shows every caption whole at the document
// window's default width: a long caption wraps onto more lines of its row. The program reports
// which rows it had to cut; SOLVANTO_SCREENSHOTS keeps a picture of each panel.
TEST_F(PaletteDragProgram, InGermanThePanelsOfATextAMenuAndACartCutNoCaption) {
  const struct {
    const char* type;
    QRect box;  // in the area's content
  } items[] = {{"Text", {40, 40, 300, 80}}, {"Menu", {40, 170, 400, 40}}, {"Cart", {40, 260, 120, 60}}};
  WriteProject([&](claProject& project, claPageArea& area) {
    for (const auto& spec : items) {
      auto item = claItemFactory::Create(QString::fromLatin1(spec.type), &project, std::make_unique<claDynamicVariables>(&project));
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project.GetId());
      d.Assign(u"Left", qint64(spec.box.x()));
      d.Assign(u"Top", qint64(spec.box.y()));
      d.Assign(u"Width", qint64(spec.box.width()));
      d.Assign(u"Height", qint64(spec.box.height()));
      // A few words the box holds: the open fits a frame to its content, and the text's sample
      // would grow it over the items below.
      if (qstrcmp(spec.type, "Text") == 0)
        d.Assign(u"Text", QByteArrayLiteral("Ein Text|d~1|f~Arial|x~0|c~000000000|s~16|z~8|t~0~20~0|\\"));
      item->CallSetBase(&project);
      area.Item().push_back(std::move(item));
    }
  });
  extraEnvironment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
  extraEnvironment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
  OpenPage();
  if (HasFatalFailure() || IsSkipped()) return;
  const QRect content = Box(program.Last().Area(areaId)["content"]);
  OpenAt(content.topLeft() + items[0].box.center());
  ASSERT_TRUE(program.WaitFor([&](const Layout& l) { return l.Area(areaId)["edited"].toBool(); }))
      << "the double click opened no area; " << program.Errors().toStdString();
  for (const auto& spec : items) {
    SCOPED_TRACE(spec.type);
    const QRect shown = spec.box.translated(content.topLeft());
    ClickAt(content.topLeft() + spec.box.topLeft() + QPoint(10, 10));
    // Selected alone, with its panel drawn; its frame where it was put, as large as its content
    // needs in German at least.
    ASSERT_TRUE(program.WaitFor([&](const Layout& l) {
      const QJsonArray selected = l.Area(areaId)["selected"].toArray();
      if (selected.size() != 1 || l.Sections().isEmpty()) return false;
      const QRect box = Box(selected[0]);
      return box.topLeft() == shown.topLeft() && box.width() >= shown.width() && box.height() >= shown.height();
    })) << QJsonDocument(program.Last().json["areas"].toArray()).toJson().toStdString();
    Shot(QStringLiteral("xdo-german-%1-selected").arg(QString::fromLatin1(spec.type).toLower()));
    QStringList cut;
    int captions = 0;
    for (const QJsonValue& section : program.Last().Sections())
      for (const QJsonValue& row : section["rows"].toArray()) {
        if (row["caption"].toString().isEmpty()) continue;
        ++captions;
        if (row["cut"].toBool()) cut << row["caption"].toString();
      }
    EXPECT_GT(captions, 0);
    EXPECT_TRUE(cut.isEmpty()) << "cut: " << cut.join(QStringLiteral(" | ")).toStdString();
  }
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}
