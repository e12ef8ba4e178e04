// The real program on an X display of its own, driven with xdotool as a user would: File > Export
// > Design with a 600 x 300 picture in the well writes a design into the designs folder whose
// preview is 190 x 95; the chooser of the next File > New lists it, and choosing it opens the
// design as a new untitled project. A shipped design opens from the chooser the same way.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the runs in.
#include "Multilingual.h"
#include "claDesignHead.h"
#include "claDesigns.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claSpace.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claOnDisplayTest.h"
#include "claXvfbSession.h"
#include "support/claWaitFor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int kWindowMs = 30000;

const QString kStartTitle = QStringLiteral("Solvanto");
const QString kChooserTitle = QStringLiteral("New Website");
const QString kExportTitle = QStringLiteral("Export Design");

// Where the dialogs' controls stand, in the dialogs' own pixels (their fixed layouts).
const QPoint kExportWell(20 + 53, 68 + 53);
const QPoint kExportText(138 + 183, 68 + 53);
const QPoint kExportOK(424 + 40, 190 + 10);
constexpr int kChooserGridWidth = 736;
constexpr int kChooserGridHeight = 523;

// The middle of entry `entry`'s tile in a chooser listing `files` design files, found with the
// grid's own hit test.
QPoint TileOf(qint64 entry, int files) {
  claDesigns grid;
  grid.resize(kChooserGridWidth, kChooserGridHeight);
  grid.File.resize(size_t(files) + 1);
  grid.PreviewPicture.resize(size_t(files) + 1);
  grid.Selected = entry == 0 ? 1 : 0;
  int left = -1, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < kChooserGridHeight; ++y)
    for (int x = 0; x < kChooserGridWidth; ++x)
      if (grid.GetDesignOfPosition(x, y) == entry) {
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
        if (top < 0) top = y;
        bottom = y;
      }
  return left < 0 ? QPoint(-1, -1) : QPoint((left + right) / 2, (top + bottom) / 2);
}

// The names of a project file's pages, page templates and area templates, in list order.
QStringList PageNames(const QString& path, bool design) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<unreadable>")};
  const claProjectFile::ReadResult read = claProjectFile::Read(file, design, path);
  if (!read.project) return {QStringLiteral("<damaged>")};
  QStringList names;
  for (const auto& page : read.project->Page)
    if (page) names << page->Dyn().GetString(u"Name");
  for (const auto& page : read.project->TemplatePage)
    if (page) names << QStringLiteral("page template ") + page->Dyn().GetString(u"Name");
  for (const auto& area : read.project->TemplateArea)
    if (area) names << QStringLiteral("area template ") + area->Dyn().GetString(u"Name");
  return names;
}

QString InformationOf(const QString& path, bool design) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
  const claProjectFile::ReadResult read = claProjectFile::Read(file, design, path);
  return read.project ? read.project->Information : QStringLiteral("<damaged>");
}

// The file a run of the program writes, there and not empty.
bool Written(const QString& path) { return QFileInfo(path).isFile() && QFileInfo(path).size() > 0; }

class DesignExportProgram : public claOnDisplayTest {
 protected:
  std::string State() {
    const QString running = mProgram && claXvfbSession::IsRunning(mProgram) ? QStringLiteral("running")
                                                                            : QStringLiteral("ended");
    const QString state = claXvfbSession::Describe(mSession.Windows()) + QStringLiteral("\nprogram ") + running +
                          QStringLiteral("\noutput: ") +
                          QString::fromLocal8Bit(mProgram ? claXvfbSession::Output(mProgram) : QByteArray());
    return state.toStdString();
  }

  qint64 Pid() const { return mProgram->processId(); }

  // A dialog of the program once it holds the input focus and the program says the keyboard is
  // in one of its widgets.
  std::optional<claX11Window> WaitForDialog(const std::function<bool(const QString&)>& title) {
    const qint64 pid = Pid();
    const auto dialog = mSession.WaitForFocused(
        [&](const claX11Window& w) { return w.pid == pid && w.IsDialog() && title(w.name); }, kWindowMs);
    if (dialog && mSession.WaitForFocusIn(mProgram, *dialog, {}, kWindowMs)) return dialog;
    ADD_FAILURE() << mSession.InputFailure().toStdString();
    return std::nullopt;
  }
  // `document` once no dialog or sheet of the program is mapped and the keyboard is in the window.
  ::testing::AssertionResult Ready(const claX11Window& document) {
    const qint64 pid = Pid();
    if (!mSession.WaitForWindows(
            [&](const std::vector<claX11Window>& all) {
              return std::none_of(all.begin(), all.end(), [&](const claX11Window& w) { return w.pid == pid && w.IsDialog(); });
            },
            kWindowMs))
      return ::testing::AssertionFailure() << "a dialog or sheet stayed over the window\n" << State();
    if (mSession.Focus(document, kWindowMs) && mSession.WaitForFocusIn(mProgram, document, {}, kWindowMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mSession.InputFailure().toStdString() << "\n" << State();
  }
  ::testing::AssertionResult Sent(bool sent) {
    return sent ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << mSession.InputFailure().toStdString();
  }
  bool WaitUntilGone(const claX11Window& window) {
    return mSession.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          for (const claX11Window& w : all)
            if (w.id == window.id) return false;
          return true;
        },
        kWindowMs);
  }

  // A file dialog of the program's (Qt's own, as no desktop offers one): the path typed into its
  // name field and taken with Return.
  void AnswerFileDialog(const QString& path) {
    const auto dialog = WaitForDialog([](const QString& name) {
      return !name.startsWith(kExportTitle) && !name.startsWith(kChooserTitle) &&
             !name.startsWith(QStringLiteral("Neue Website")) && name != kStartTitle;
    });
    ASSERT_TRUE(dialog) << State();
    // The keys reach the name field once it is clicked: it runs across the dialog 54 pixels
    // above its bottom edge.
    const QSize size = mSession.Geometry(*dialog).size();
    ASSERT_FALSE(size.isEmpty()) << State();
    ASSERT_TRUE(Sent(mSession.Click(*dialog, size.width() / 2, size.height() - 54)));
    ASSERT_TRUE(mSession.WaitForFocusIn(mProgram, *dialog, [](const QJsonObject& focus) {
      return focus["widget"].toString().contains(QLatin1String("LineEdit"));
    }, kWindowMs)) << "the name field took no keys: " << mSession.InputFailure().toStdString();
    ASSERT_TRUE(Sent(mSession.Key(*dialog, QStringLiteral("ctrl+a"))));
    ASSERT_TRUE(Sent(mSession.Type(*dialog, path)));
    ASSERT_TRUE(Sent(mSession.Key(*dialog, QStringLiteral("Return"))));
    ASSERT_TRUE(WaitUntilGone(*dialog)) << State();
  }

  // Ctrl+N in `from` and the chooser that comes up on the new "Untitled n" window (the window's
  // and the chooser's titles in the program's language).
  std::pair<claX11Window, claX11Window> NewWindow(const claX11Window& from, int n,
                                                  const QString& untitled = QStringLiteral("Untitled %1"),
                                                  const QString& chooserTitle = kChooserTitle) {
    const qint64 pid = Pid();
    EXPECT_TRUE(Ready(from));
    EXPECT_TRUE(Sent(mSession.Key(from, QStringLiteral("ctrl+n"))));
    const QString title = untitled.arg(n);
    const auto document = mSession.WaitForWindow(
        [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name.startsWith(title); }, kWindowMs);
    const auto chooser = WaitForDialog([&](const QString& name) { return name.startsWith(chooserTitle); });
    if (!document || !chooser) {
      ADD_FAILURE() << "no new window with its chooser\n" << State();
      return {};
    }
    return {*document, *chooser};
  }

  // Picks entry `entry` of the chooser (of `files` design files) with the pointer and confirms it.
  void Choose(const claX11Window& chooser, qint64 entry, int files, const QString& shot) {
    const QPoint tile = TileOf(entry, files);
    ASSERT_GE(tile.x(), 0);
    ASSERT_TRUE(Sent(mSession.Click(chooser, tile.x(), tile.y())));
    // The previews come from the chooser's loader; only the picture waits for them.
    if (!qEnvironmentVariableIsEmpty("SOLVANTO_XVFB_SCREENSHOTS")) mSession.WaitForStillScreen({}, kWindowShown.ms);
    Screenshot(shot);
    ASSERT_TRUE(Sent(mSession.Key(chooser, QStringLiteral("Return"))));
    ASSERT_TRUE(WaitUntilGone(chooser)) << State();
  }

  // Saves the untitled project of `document` through Save As into `path`.
  void SaveAs(const claX11Window& document, const QString& path) {
    // The design loads under a sheet of the window, which takes no keys meanwhile.
    ASSERT_TRUE(Ready(document));
    ASSERT_TRUE(Sent(mSession.Key(document, QStringLiteral("ctrl+s"))));
    AnswerFileDialog(path);
    ASSERT_TRUE(WaitFor([&] { return Written(path); }, kWindowMs, "the exported project file")) << State();
  }

  QProcess* mProgram = nullptr;
};

}  // namespace

TEST_F(DesignExportProgram, AnExportedDesignIsListedByTheNextChooserAndOpensAsAnUntitledProject) {
  // The picture for the well: 600 x 300, a left and a right half told apart in the preview.
  const QString pictureFile = mSession.FilePath(QStringLiteral("wide.png"));
  QImage picture(600, 300, QImage::Format_RGB32);
  picture.fill(QColor(20, 120, 200));
  for (int y = 0; y < 300; ++y)
    for (int x = 300; x < 600; ++x) picture.setPixelColor(x, y, QColor(230, 160, 20));
  ASSERT_TRUE(picture.save(pictureFile));

  mProgram = Start();
  const qint64 pid = Pid();
  const auto start = mSession.WaitForWindow(
      [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name == kStartTitle; }, kWindowMs);
  ASSERT_TRUE(start) << State();
  const QDir app(QDir(mSession.DataHome()).filePath(QStringLiteral("Solvanto")));
  const QStringList folders = app.entryList({QStringLiteral("Designs *")}, QDir::Dirs);
  ASSERT_EQ(folders.size(), 1) << "the designs folder is made at the start";
  const QDir designs(app.filePath(folders[0]));
  const QStringList shipped = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  ASSERT_EQ(shipped, (QStringList{QStringLiteral("Harbour.svd"), QStringLiteral("Meadow.svd"), QStringLiteral("Stack.svd")}));

  // A new site on the first layout, exported as a design.
  const auto [first, firstChooser] = NewWindow(*start, 1);
  ASSERT_TRUE(first.id);
  ASSERT_TRUE(Sent(mSession.Key(firstChooser, QStringLiteral("Return"))));
  ASSERT_TRUE(WaitUntilGone(firstChooser)) << State();
  ASSERT_TRUE(Ready(first));
  // The File menu, then its fourth entry from the bottom, whose submenu opens to the right.
  const auto menus = [&](size_t count) {
    return mSession.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          return size_t(std::count_if(all.begin(), all.end(),
                                      [&](const claX11Window& w) { return w.pid == pid && w.IsMenu(); })) == count;
        },
        kWindowMs);
  };
  ASSERT_TRUE(Sent(mSession.Click(first, 18, 10)));
  ASSERT_TRUE(menus(1)) << "the File menu did not open\n" << State();
  Screenshot(QStringLiteral("export-file-menu"));
  for (const char* key : {"Up", "Up", "Up", "Up", "Right"}) ASSERT_TRUE(Sent(mSession.Key(first, QString::fromLatin1(key))));
  ASSERT_TRUE(menus(2)) << "the submenu did not open\n" << State();
  Screenshot(QStringLiteral("export-submenu"));
  ASSERT_TRUE(Sent(mSession.Key(first, QStringLiteral("Down"))));
  ASSERT_TRUE(Sent(mSession.Key(first, QStringLiteral("Return"))));
  const auto exportDialog = WaitForDialog([](const QString& name) { return name.startsWith(kExportTitle); });
  ASSERT_TRUE(exportDialog) << State();
  Screenshot(QStringLiteral("export-dialog-empty"));
  // A press on the well opens the picture chooser when the well has the keyboard; otherwise it
  // gives the well the keyboard, and a second press opens the chooser.
  const auto wellFocused = [](const QJsonObject& focus) { return focus["widget"].toString() == QLatin1String("claIconCanvas"); };
  if (!wellFocused(claXvfbSession::LastReport(mProgram, "solvanto-focus"))) {
    ASSERT_TRUE(Sent(mSession.Click(*exportDialog, kExportWell.x(), kExportWell.y())));
    ASSERT_TRUE(mSession.WaitForFocusIn(mProgram, *exportDialog, wellFocused, kWindowMs))
        << "the well took no keyboard: " << mSession.InputFailure().toStdString();
  }
  ASSERT_TRUE(Sent(mSession.Click(*exportDialog, kExportWell.x(), kExportWell.y())));
  AnswerFileDialog(pictureFile);
  // Input sent while the program still ends the file dialog's modal run is dropped: the dialog
  // is given the focus (no window manager hands it back) and waited for until the program says
  // the keyboard is in it, then its text field too.
  ASSERT_TRUE(mSession.Focus(*exportDialog, kWindowMs) && mSession.WaitForFocusIn(mProgram, *exportDialog, {}, kWindowMs))
      << "the keyboard did not come back to the export dialog: " << mSession.InputFailure().toStdString();
  ASSERT_TRUE(Sent(mSession.Click(*exportDialog, kExportText.x(), kExportText.y())));
  ASSERT_TRUE(mSession.WaitForFocusIn(mProgram, *exportDialog, [](const QJsonObject& focus) {
    return focus["widget"].toString() == QLatin1String("claTextAreaSelectAll");
  }, kWindowMs)) << "the information field took no keys: " << mSession.InputFailure().toStdString();
  const QString information = QStringLiteral("Photos by the test team");
  ASSERT_TRUE(Sent(mSession.Type(*exportDialog, information)));
  ASSERT_TRUE(mSession.WaitForFocusIn(mProgram, *exportDialog, [&](const QJsonObject& focus) {
    return focus["characters"].toInt() == information.size();
  }, kWindowMs)) << "the information field did not take the text: " << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("export-dialog-filled"));
  ASSERT_TRUE(Sent(mSession.Click(*exportDialog, kExportOK.x(), kExportOK.y())));
  ASSERT_TRUE(WaitUntilGone(*exportDialog)) << State();
  const QString exported = designs.filePath(QStringLiteral("Exported.svd"));
  AnswerFileDialog(exported);
  ASSERT_TRUE(WaitFor([&] { return Written(exported); }, kWindowMs, "the exported project file")) << State();

  const claDesignHead head = claDesignHead::Read(exported);
  ASSERT_TRUE(head.valid);
  EXPECT_EQ(head.information, information);
  ASSERT_EQ(head.preview.size(), QSize(190, 95));
  const QColor left = head.preview.pixelColor(40, 47);
  const QColor right = head.preview.pixelColor(150, 47);
  EXPECT_LT(left.red(), 60) << "the picture's left half";
  EXPECT_GT(right.red(), 200) << "the picture's right half";
  const QStringList exportedPages = PageNames(exported, true);
  EXPECT_TRUE(exportedPages.contains(QStringLiteral("page template Master Page")))
      << exportedPages.join(u',').toStdString();

  // The next chooser lists it first of the files (entry 5): chosen, it opens as an untitled site.
  const auto [second, secondChooser] = NewWindow(first, 2);
  ASSERT_TRUE(second.id);
  Choose(secondChooser, claDesigns::kBuiltIns, 4, QStringLiteral("chooser-with-exported"));
  ASSERT_TRUE(mSession.WaitForWindow(
      [&, id = second.id](const claX11Window& w) { return w.id == id && w.name.startsWith(QStringLiteral("Untitled 2")); },
      kWindowMs))
      << "the design opens untitled\n" << State();
  const QString fromExported = mSession.FilePath(QStringLiteral("from-exported.svp"));
  SaveAs(second, fromExported);
  Screenshot(QStringLiteral("exported-design-opened"));
  EXPECT_EQ(PageNames(fromExported, false), exportedPages);
  EXPECT_EQ(InformationOf(fromExported, false), information);
  EXPECT_TRUE(QFileInfo::exists(exported)) << "the design stays in the designs folder";

  // A shipped design, Harbour (entry 6 now), opens the same way.
  const auto [third, thirdChooser] = NewWindow(second, 3);
  ASSERT_TRUE(third.id);
  Choose(thirdChooser, claDesigns::kBuiltIns + 1, 4, QStringLiteral("chooser-harbour"));
  ASSERT_TRUE(mSession.WaitForWindow(
      [&, id = third.id](const claX11Window& w) { return w.id == id && w.name.startsWith(QStringLiteral("Untitled 3")); },
      kWindowMs))
      << State();
  const QString fromHarbour = mSession.FilePath(QStringLiteral("from-harbour.svp"));
  SaveAs(third, fromHarbour);
  Screenshot(QStringLiteral("harbour-opened"));
  const QStringList harbourPages = PageNames(designs.filePath(QStringLiteral("Harbour.svd")), true);
  EXPECT_TRUE(harbourPages.contains(QStringLiteral("page template Master Page")))
      << harbourPages.join(u',').toStdString();
  EXPECT_EQ(PageNames(fromHarbour, false), harbourPages);
  EXPECT_NE(harbourPages, exportedPages) << "two different designs";

}

// A German user's new sites, from each built-in layout and each shipped design (written under
// English): every page title and every template name the program gave them is German, and the
// designs' welcome too. They were "New Page", "Welcome", "Master Page", "Header", "Main",
// "Footer", "Mobile Area" and "Mobile Header".
TEST_F(DesignExportProgram, AGermanUsersSitesFromEveryLayoutAndDesignSpeakGerman) {
  // The files are read as the program reads them for a German user: a value a file leaves out is
  // the German default.
  const QDir multilingual(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  Multilingual::Initialize(multilingual, QStringLiteral("02 de"));
  struct English {
    QDir folder;
    ~English() { Multilingual::Initialize(folder, QStringLiteral("01 en")); }
  } english{multilingual};
  qputenv("LANGUAGE", "de");
  qputenv("LANG", "de_DE.UTF-8");
  mProgram = Start();
  qunsetenv("LANGUAGE");
  qunsetenv("LANG");
  const qint64 pid = Pid();
  const auto start = mSession.WaitForWindow(
      [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name == kStartTitle; }, kWindowMs);
  ASSERT_TRUE(start) << State();
  // ("Navigation" is the German word as well.)
  const QStringList englishWords = {"New Page", "Welcome", "Master Page", "Header", "Main", "Side Column",
                               "Footer", "Mobile Page", "Mobile Area", "Mobile Header"};
  claX11Window from = *start;
  constexpr int kFiles = 3;  // the shipped designs
  for (qint64 entry = 0; entry < claDesigns::kBuiltIns + kFiles; ++entry) {
    SCOPED_TRACE(entry);
    const int n = int(entry) + 1;
    const auto [document, chooser] = NewWindow(from, n, QStringLiteral("Unbenannt %1"), QStringLiteral("Neue Website"));
    ASSERT_TRUE(document.id) << State();
    Choose(chooser, entry, kFiles, QStringLiteral("german-chooser-%1").arg(entry));
    const QString saved = mSession.FilePath(QStringLiteral("german-%1.svp").arg(entry));
    SaveAs(document, saved);
    Screenshot(QStringLiteral("german-site-%1").arg(entry));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const claProjectFile::ReadResult read = claProjectFile::Read(file, false, saved);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    QStringList texts;
    for (const auto& page : read.project->Page)
      if (page) texts << page->Dyn().GetString(u"Title") << page->Dyn().GetString(u"MenuTitle");
    QStringList templates;
    for (const auto& page : read.project->TemplatePage)
      if (page) templates << page->Dyn().GetString(u"Name");
    for (const auto& area : read.project->TemplateArea)
      if (area) templates << area->Dyn().GetString(u"Name");
    EXPECT_TRUE(templates.contains(QStringLiteral("Musterseite"))) << templates.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Neue Seite"))) << texts.join(u',').toStdString();
    for (const QString& word : englishWords) {
      EXPECT_FALSE(texts.contains(word)) << word.toStdString() << " in " << texts.join(u',').toStdString();
      EXPECT_FALSE(templates.contains(word)) << word.toStdString() << " in " << templates.join(u',').toStdString();
    }
    // The designs greet in German; the built-in layouts start without a text.
    QStringList words;
    const auto textsOf = [&words](const claPageArea& area) {
      for (const auto& space : area.Space)
        for (size_t i = 1; space && i < space->Item.size(); ++i)
          if (const claValue text = space->Item[i]->Dyn().Lookup(u"Text", claValue(QByteArray())); !text.ToBytes().isEmpty())
            words << QString::fromUtf8(text.ToBytes()).section(u'\r', 0, 0);
    };
    for (const auto& page : read.project->Page)
      for (size_t a = 1; page && a < page->Area.size(); ++a) textsOf(*page->Area[a]);
    EXPECT_FALSE(words.contains(QStringLiteral("Welcome"))) << words.join(u',').toStdString();
    if (entry >= claDesigns::kBuiltIns) EXPECT_TRUE(words.contains(QStringLiteral("Willkommen"))) << words.join(u',').toStdString();
    from = document;
  }
}
