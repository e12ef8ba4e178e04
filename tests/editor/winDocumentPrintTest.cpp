// Print and Page Setup of the document window: the shown page whole on one sheet, shrunk to fit and
// centred; checked on the placement rule and on real PDF output read back with poppler's tools.
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "winDocument.h"
#include "claTestTools.h"
#include "TestAnimationTrigger.h"
#include "claItemAnimation.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "claOutOfMemory.h"
#include "claTestUserInterface.h"

claTestUserInterface& TestUserInterface();

namespace {

TEST(DocumentPrintPlacement, APictureShrinksToFitKeepingItsProportionsAndSitsInTheMiddle) {
  struct Case {
    const char* name;
    QSize picture;
    QSizeF paper;
    QRect placed;
  };
  const Case cases[] = {
      {"fits: full size, centred", {200, 100}, {500, 700}, {150, 300, 200, 100}},
      {"exactly the paper", {500, 700}, {500, 700}, {0, 0, 500, 700}},
      {"wider: full width, centred vertically", {1000, 200}, {500, 700}, {0, 300, 500, 100}},
      {"taller: full height, centred horizontally", {100, 1400}, {500, 700}, {225, 0, 50, 700}},
      {"wider and then still taller", {1000, 4000}, {500, 700}, {162, 0, 175, 700}},
      {"fractional paper is truncated", {1001, 10}, {500.9, 700.5}, {0, 347, 500, 5}},
      {"a hairline stays one unit", {100000, 1}, {500, 700}, {0, 349, 500, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(winDocument::PrintPlacement(c.picture, c.paper), c.placed) << c.name;
}

// A page of fixed size whose content is one black box: what lands on the sheet is easy to find.
class BoxPage : public claPage {
 public:
  using claPage::claPage;
  qint64 height = 0;
  qint64 GetPageHeight() override { return height; }
};
class BoxCanvas : public claEditor {
 public:
  using claEditor::claEditor;
  int drawn = 0;
  void Update(QPainter& g, bool printing) override {
    ++drawn;
    EXPECT_TRUE(printing);
    if (!Page()) return;
    g.fillRect(QRect(int(Page()->DrawContentX), int(Page()->DrawContentY), int(Page()->DrawContentWidth),
                     int(Page()->GetPageHeight())),
               Qt::black);
  }
};

class DocumentPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    window.SetProject(std::make_unique<claProject>());
    canvas = new BoxCanvas(&window);
    canvas->resize(300, 200);
    window.canEditor = canvas;
    page = std::make_unique<BoxPage>(window.Project(), nullptr, 1, 0, QStringLiteral("index"));
    page->DrawContentX = 0;
    page->DrawContentY = 0;
  }
  void TearDown() override {
    winDocument::PrintDialog = nullptr;
    winDocument::PageSetupDialog = nullptr;
    canvas->SetItem(nullptr, nullptr, false);
    window.canEditor = nullptr;
  }
  // Prints the page of `width` x `height` into a PDF; the file's path.
  QString PrintToPdf(qint64 width, qint64 height, const char* name) {
    page->DrawContentWidth = width;
    page->height = height;
    canvas->SetItem(page.get(), nullptr, false);
    const QString path = dir.filePath(QString::fromUtf8(name));
    winDocument::PrintDialog = [&](winDocument&, QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      return true;
    };
    EXPECT_TRUE(window._FilePrint_Action());
    return path;
  }
  static QString Tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }
  static QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  QTemporaryDir dir;
  winDocument window;
  BoxCanvas* canvas = nullptr;
  std::unique_ptr<BoxPage> page;
};

TEST_F(DocumentPrint, ThePictureReachesFromTheCanvasOriginToThePageEndAndIsNeverShorterThanTheCanvas) {
  page->DrawContentX = 40;  // drawn after a scroll bar moved: the bar's value is added back
  page->DrawContentWidth = 500;
  page->height = 100;
  canvas->SetItem(page.get(), nullptr, false);
  EXPECT_EQ(window.PrintPicture().size(), QSize(540, 200)) << "shorter than the canvas: the canvas's height";
  page->height = 5000;
  EXPECT_EQ(window.PrintPicture().size(), QSize(540, 5000));
  // Too tall for one picture at full scale: drawn smaller, its page size kept, never a null picture.
  page->height = 400000;
  const QImage tall = window.PrintPicture();
  ASSERT_FALSE(tall.isNull());
  EXPECT_LE(tall.height(), 30000);
  const double pixel = 400000.0 / tall.height();  // one picture pixel in page units
  EXPECT_NEAR(tall.deviceIndependentSize().width(), 540, pixel);
  EXPECT_NEAR(tall.deviceIndependentSize().height(), 400000, pixel);

  auto area = std::make_unique<claPageArea>(window.Project(), nullptr, 2, QStringLiteral("Footer"));
  area->DrawContentWidth = 320;
  canvas->SetItem(nullptr, area.get(), false);
  EXPECT_EQ(window.PrintPicture().width(), 320);

  canvas->SetItem(nullptr, nullptr, false);
  window.PageSetup = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF());
  EXPECT_EQ(window.PrintPicture().size(), QPageSize(QPageSize::A5).sizePoints()) << "nothing shown: the paper's size";
}

TEST_F(DocumentPrint, AShortAndAVeryLongPageEachPrintOnOneSheetTheLongOneShrunkAndCentred) {
  const QString pdfinfo = Tool("pdfinfo");
  const QString pdftoppm = Tool("pdftoppm");
  SOLVANTO_REQUIRE_TOOL(!pdfinfo.isEmpty() && !pdftoppm.isEmpty(), QStringLiteral("poppler-utils (pdfinfo, pdftoppm) not installed"));
  window.PageSetup = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36));

  const QString shortPdf = PrintToPdf(300, 150, "short.pdf");
  const QString longPdf = PrintToPdf(800, 12000, "long.pdf");
  EXPECT_TRUE(Run(pdfinfo, {shortPdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
  EXPECT_TRUE(Run(pdfinfo, {longPdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

  // At 72 dots per inch one pixel is one point: A4 is 595 x 842, the printable area 523 x 770.
  struct Sheet {
    const char* name;
    QString pdf;
    QRect box;  // where the black page lands, in points of the sheet
  };
  const Sheet sheets[] = {
      // The canvas is 200 high: the short page's picture is 300 x 200 with the box at its top.
      {"short", shortPdf, QRect(36 + (523 - 300) / 2, 36 + (770 - 200) / 2, 300, 150)},
      // 800 x 12000 shrinks to 51 x 770 (770 / 12000 of it), centred across the sheet.
      {"long", longPdf, QRect(36 + (523 - 51) / 2, 36, 51, 770)},
  };
  for (const Sheet& s : sheets) {
    const QString prefix = dir.filePath(QString::fromLatin1(s.name));
    Run(pdftoppm, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                   s.pdf, prefix});
    const QImage sheet(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(sheet.isNull()) << s.name;
    EXPECT_NEAR(sheet.width(), 595, 1) << s.name;
    EXPECT_NEAR(sheet.height(), 842, 1) << s.name;
    QRect ink;
    for (int y = 0; y < sheet.height(); ++y)
      for (int x = 0; x < sheet.width(); ++x)
        if (qGray(sheet.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    EXPECT_NEAR(ink.left(), s.box.left(), 2) << s.name;
    EXPECT_NEAR(ink.top(), s.box.top(), 2) << s.name;
    EXPECT_NEAR(ink.width(), s.box.width(), 2) << s.name;
    EXPECT_NEAR(ink.height(), s.box.height(), 2) << s.name;
    // Centred: as much white left of the page as right of it.
    EXPECT_NEAR(ink.left(), sheet.width() - 1 - ink.right(), 2) << s.name;
  }
}

// Drawing the sheet runs short of memory (the font code refused for want of room): the print ends
// with "not enough memory" in words, never the error-report box, and the window goes on.
TEST_F(DocumentPrint, APrintShortOfMemoryEndsWithTheReasonAndTheWindowGoesOn) {
  class ShortCanvas : public BoxCanvas {
   public:
    using BoxCanvas::BoxCanvas;
    void Update(QPainter&, bool) override { claOutOfMemory::ThrowShort(); }
  };
  auto* shortCanvas = new ShortCanvas(&window);
  shortCanvas->resize(300, 200);
  window.canEditor = shortCanvas;
  TestUserInterface().Clear();
  const QString path = dir.filePath(QStringLiteral("short-of-memory.pdf"));
  winDocument::PrintDialog = [&](winDocument&, QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
  };
  EXPECT_TRUE(window._FilePrint_Action());
  EXPECT_TRUE(TestUserInterface().ProgramErrors().isEmpty());
  EXPECT_TRUE(TestUserInterface().Messages().join(u'|').contains(claOutOfMemory::NoMemoryText()))
      << TestUserInterface().Messages().join(u'|').toStdString();
  window.canEditor = canvas;
  delete shortCanvas;
}

TEST_F(DocumentPrint, PageSetupKeepsItsSettingsOnlyWhenConfirmed) {
  const QPageLayout start(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
  window.PageSetup = start;
  winDocument::PageSetupDialog = [](winDocument&, QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    return false;
  };
  window._FilePageSetup_Action();
  EXPECT_TRUE(window.PageSetup.isEquivalentTo(start)) << "a cancelled setup changes nothing";
  winDocument::PageSetupDialog = [](winDocument&, QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  window._FilePageSetup_Action();
  EXPECT_EQ(window.PageSetup.orientation(), QPageLayout::Landscape);

  // A cancelled print dialog prints nothing and draws nothing.
  winDocument::PrintDialog = [](winDocument&, QPrinter&) { return false; };
  canvas->drawn = 0;
  EXPECT_TRUE(window._FilePrint_Action());
  EXPECT_EQ(canvas->drawn, 0);
}

// What the editor draws for the editing user alone never reaches the sheet: each mark is set on a
// page printed before without it, and the two pictures must be alike.
TEST(DocumentPrintMarks, APrintLeavesEveryEditorMarkOut) {
  winDocument window;
  window.SetProject(std::make_unique<claProject>());
  claProject& project = *window.Project();
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
  claPageArea* header = claSiteFixtures::AddArea(project, *page, 800, 200);
  claPageArea* show = claSiteFixtures::AddArea(project, *page, 800, 300);
  // A slide show of two spaces whose controls the visitor does not see.
  while (show->Space.size() < 3) show->Space.push_back(std::make_unique<claSpace>(show));
  show->Dyn().Assign(u"MultiSpace", true);
  show->Dyn().Assign(u"MultiSpaceHideControls", true);
  window.canEditor->resize(1000, 900);
  window.canEditor->SetItem(page, nullptr, false);
  // The first drawing lays the page out; the picture's size follows from it.
  window.PrintPicture();
  const QImage clean = window.PrintPicture();
  ASSERT_FALSE(clean.isNull());

  claItemAnimation* trigger = nullptr;
  const auto editArea = [&](bool on) {
    page->SelectedArea = on ? 2 : 0;
    page->EditSeletedArea = on;
    show->Edit = on;
  };
  const struct {
    const char* mark;
    std::function<void(bool)> set;
  } marks[] = {
      {"the animation trigger's box and icon",
       [&](bool on) {
         if (on) {
           trigger = PlaceItem<claItemAnimation>(project, *header, QStringLiteral("intro"));
           for (const auto& [key, value] : {std::pair{u"Left", 20}, {u"Top", 20}, {u"Width", 120}, {u"Height", 80}})
             trigger->Dyn().Assign(QStringView(key), qint64(value));
         } else {
           header->Space[0]->Item.pop_back();
           trigger = nullptr;
         }
       }},
      {"the drop mark of a dragged area", [&](bool on) { page->DragArea = on ? 2 : 0; }},
      {"the height left below the areas", [&](bool on) { window.canEditor->DistanceMeasurementsShow = on; }},
      {"the number of the space shown and the hidden slide show controls", editArea},
  };
  for (const auto& row : marks) {
    SCOPED_TRACE(row.mark);
    row.set(true);
    const QImage printed = window.PrintPicture();
    row.set(false);
    EXPECT_EQ(printed.size(), clean.size());
    EXPECT_TRUE(printed == clean) << "the print shows the mark";
  }
  // The marks are there to be left out: on the canvas they show.
  window.canEditor->DistanceMeasurementsShow = true;
  QImage canvas(window.canEditor->size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  {
    QPainter g(&canvas);
    window.canEditor->Update(g, false);
  }
  window.canEditor->DistanceMeasurementsShow = false;
  QImage without(window.canEditor->size(), QImage::Format_ARGB32_Premultiplied);
  without.fill(Qt::white);
  {
    QPainter g(&without);
    window.canEditor->Update(g, false);
  }
  EXPECT_FALSE(canvas == without);
  window.canEditor->SetItem(nullptr, nullptr, false);
}

}  // namespace
