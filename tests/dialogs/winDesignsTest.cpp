/*
 * Checks the design chooser from its layout sums up to the whole dialog, and the length limit of
 * the export dialog's text. The grid tests call claDesigns directly, while the dialog tests write
 * small design files into a temporary folder and open winDesigns on it. The file list is there at
 * once, but previews and texts come from a loader, so tests wait for LoadFinished before reading
 * them. Entries 0 to 4 are built-in layouts and files follow from entry 5. File, PreviewPicture
 * and Info run in parallel with index 0 not used for a file, so entry 5 is index 1.
 */
#include "Multilingual.h"
#include "DesignHeadBytes.h"
#include "claControlPictures.h"
#include "claDesigns.h"
#include "claDialogButton.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestUserInterface.h"
#include "claTextAreaSelectAll.h"
#include "winDesignExport.h"
#include "winDesigns.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A failed ASSERT leaves just this helper: the test is marked as failed but runs on. The file is
// closed when f goes out of scope, so its bytes are written before a dialog reads them.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

using DesignHeadBytes::Head;
using DesignHeadBytes::Png;

// A grid and its scroll bar laid out as the chooser lays them out.
struct GridOnOwner {
  // The owner must stay the first member. Members are destroyed in reverse order, so the grid and
  // the bar leave their parent before it goes; otherwise it would delete children that were not
  // made with new.
  QWidget owner;
  claDesigns grid{&owner};
  QScrollBar bar{Qt::Vertical, &owner};
  GridOnOwner() {
    grid.setGeometry(0, 0, 736, 523);
    bar.setGeometry(736, 0, 16, 522);
    bar.hide();
    grid.Bar = &bar;
  }
};

// Opens the dialog's controls as its modal show would, without the modal run.
void Open(winDesigns& w) {
  w.show();
  QCoreApplication::processEvents();
}

// QImage's comparison also looks at the format, so both sides are converted to the same one first.
// A null picture is refused, or two missing pictures would pass as equal.
bool SamePicture(const QImage& a, const QImage& b) {
  return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Tiles are 111 wide with gaps of 30, so five columns take 5 * 141 - 30 = 675, and 736 leaves 61,
// a margin of 30. Rows round up, 17 entries in five columns giving 4, and the height is 143 a row
// plus 40, here 612. A width of 100 holds no full column: the margin becomes (100 + 30) / 2 = 65,
// yet one entry still counts as one row.
TEST(claDesigns, LayoutRuleSums) {
  struct Case {
    int width;
    qint64 entries;
    int margin, rows, content;
  } cases[] = {
      {736, 5, 30, 1, 183},   {737, 5, 31, 1, 183},   {752, 5, 38, 1, 183},  {736, 17, 30, 4, 612},
      {736, 6, 30, 2, 326},   {736, 10, 30, 2, 326},  {736, 11, 30, 3, 469}, {200, 3, 44, 3, 469},
      {100, 1, 65, 1, 183},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.entries << " entries");
    EXPECT_EQ(claDesigns::LeftMargin(c.width), c.margin);
    EXPECT_EQ(claDesigns::Rows(c.width, c.entries), c.rows);
    EXPECT_EQ(claDesigns::ContentHeight(c.width, c.entries), c.content);
  }
}

TEST(claDesigns, BarShowsWhenTheEntriesDoNotFitAndTheGridTakesItsPlaceWhenTheyDo) {
  GridOnOwner g;
  claDesigns& grid = g.grid;
  QScrollBar& bar = g.bar;
  grid.UpdateBar();
  // The owner is never shown, so isVisible() would be false either way; isHidden() tells whether
  // the grid itself hid the bar.
  EXPECT_TRUE(bar.isHidden());
  EXPECT_EQ(grid.width(), 752);
  EXPECT_EQ(claDesigns::LeftMargin(grid.width()), 38);

  // The three lists must grow together, since one index serves them all. Twelve files and the five
  // layouts make 17 entries.
  for (int k = 0; k < 12; ++k) {
    grid.File.push_back(QStringLiteral("/d/%1.svd").arg(k));
    grid.PreviewPicture.emplace_back();
    grid.Info.append(QString());
  }
  grid.UpdateBar();
  EXPECT_FALSE(bar.isHidden());
  EXPECT_EQ(grid.width(), 737);
  // Four rows need 612 pixels and the grid is 523 high, which leaves 89 to scroll.
  EXPECT_EQ(bar.maximum(), 89);
  EXPECT_EQ(bar.value(), 0);
}

TEST(claDesigns, HitTestingAndTheChoice) {
  GridOnOwner g;
  claDesigns& grid = g.grid;
  grid.File.push_back(QStringLiteral("/d/first.svd"));
  grid.PreviewPicture.emplace_back();
  grid.Info.append(QString());
  const int top = QFontInfo(grid.font()).pixelSize() + 30;
  const int m = claDesigns::LeftMargin(grid.width());
  // A miss answers with the current selection. None of the points below lies on entry 3, so a 3 in
  // the table means that nothing was hit.
  grid.Selected = 3;
  struct Case {
    const char* name;
    int x, y;
    qint64 entry;
  } cases[] = {
      {"inside the first tile", m + 50, top + 50, 0},
      {"the label below the second tile", m + 141 + 50, top + 120, 1},
      {"the fifth tile", m + 4 * 141 + 1, top + 1, 4},
      {"the first design opens the second row", m + 50, top + 143 + 10, 5},
      {"exactly on a tile's left edge", m, top + 50, 3},
      {"exactly on the hit area's bottom", m + 50, top + 128, 3},
      {"the gap between tiles", m + 111 + 10, top + 50, 3},
      {"the title", 300, 2, 3},
      {"below the last row", m + 50, 500, 3},
  };
  // The edges themselves do not count: x = m misses where m + 1 hits, and the hit area ends before
  // top + 128. Columns are 141 apart and rows 143, so the first file, entry 5, starts the second
  // row.
  for (const Case& c : cases) EXPECT_EQ(grid.GetDesignOfPosition(c.x, c.y), c.entry) << c.name;

  QSignalSpy changes(&grid, &claDesigns::Change);
  QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(m + 111 + 10, top + 50));
  EXPECT_EQ(changes.size(), 1) << "a miss still tells the owner";
  EXPECT_EQ(grid.Selected, 3);

  // Entry 4 is the last built-in layout and entry 5 the first file, so these two values pin the
  // border between them.
  grid.Selected = 4;
  EXPECT_FALSE(grid.GetSelectedItem().isFile);
  EXPECT_EQ(grid.GetSelectedItem().layout, 4);
  grid.Selected = 5;
  EXPECT_TRUE(grid.GetSelectedItem().isFile);
  EXPECT_EQ(grid.GetSelectedItem().file, QStringLiteral("/d/first.svd"));
}

// Each test gets a fixture of its own and with it an empty folder, which is removed after the
// test's dialogs are gone.
class DesignsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_TRUE(dir.isValid());
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir;
};

TEST_F(DesignsDialog, ListsDesignAndProjectFilesSortedWithoutHiddenForeignOrFolders) {
  WriteFile(Path("b.svd"), Head(9, {}, "b"));
  WriteFile(Path("A.svp"), Head(9, {}, "a"));
  WriteFile(Path("c.svd"), Head(9, {}, "c"));
  WriteFile(Path(".hidden.svd"), Head(9, {}, "h"));
  // Extensions in capitals, as another system may write them, are designs all the same.
  WriteFile(Path("X.SVD"), Head(9, {}, "x"));
  WriteFile(Path("y.Svp"), Head(9, {}, "y"));
  WriteFile(Path("notes.txt"), "text");
  WriteFile(Path("picture.svd.png"), DesignHeadBytes::Png(4, 4));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.svd")));
  winDesigns w(dir.path(), true);
  Open(w);
  // Five files and the unused index 0 make six. X.SVD coming after c.svd shows that sorting
  // ignores case, as capitals would otherwise come first.
  ASSERT_EQ(w.canDesigns->File.size(), 6u);
  EXPECT_EQ(QFileInfo(w.canDesigns->File[1]).fileName(), QStringLiteral("A.svp"));
  EXPECT_EQ(QFileInfo(w.canDesigns->File[2]).fileName(), QStringLiteral("b.svd"));
  EXPECT_EQ(QFileInfo(w.canDesigns->File[3]).fileName(), QStringLiteral("c.svd"));
  EXPECT_EQ(QFileInfo(w.canDesigns->File[4]).fileName(), QStringLiteral("X.SVD"));
  EXPECT_EQ(QFileInfo(w.canDesigns->File[5]).fileName(), QStringLiteral("y.Svp"));
  EXPECT_EQ(w.canDesigns->EntryCount(), 10);
  EXPECT_EQ(w.canDesigns->Selected, 0);
  EXPECT_TRUE(w.cheMobile->isEnabled());
  EXPECT_TRUE(w.cheMobile->isChecked());
  EXPECT_TRUE(w.scrDesigns->isHidden());
  EXPECT_EQ(w.windowTitle(), Multilingual::GetString(QStringLiteral("DesignsTitle")));
  EXPECT_EQ(w.ActionButton(), w.pusOK);
  EXPECT_EQ(w.CancelButton(), w.pusCancel);
  EXPECT_EQ(w.pusCancel->text(), Multilingual::GetString(QStringLiteral("ButtonClose")));
  // qWaitFor keeps handling events while it waits, so the dialog goes on working until the loader
  // is done.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.LoadFinished(); }, 10000));
  EXPECT_TRUE(w.proLoad->isHidden());
  EXPECT_EQ(w.canDesigns->Info[2], QStringLiteral("b"));
  w.close();
}

// A damaged design must not stop the loader: the wheel stops and every later file is read.
TEST_F(DesignsDialog, UnreadableDesignsShowTheInvalidPictureAndTheLoaderAlwaysFinishes) {
  // The leading digits fix the sort order, so that pictures[k] and Info[k] belong to the file
  // numbered k.
  WriteFile(Path("1-newer.svd"), Head(10, Png(190, 190), "x"));
  WriteFile(Path("2-zero.svd"), Head(0, Png(190, 190), "x"));
  WriteFile(Path("3-too-long.svd"), Head(9, Png(10, 10), "x", std::numeric_limits<qint32>::max()));
  WriteFile(Path("4-empty.svd"), QByteArray());
  WriteFile(Path("5-no-picture.svd"), Head(9, "garbage", "kept text"));
  WriteFile(Path("6-good.svd"), Head(1, Png(190, 95), "good"));
  // A TIFF renamed to look like a PNG, as the preview of a design and as a file of the folder.
  WriteFile(Path("7-tiff.svd"), Head(9, DesignHeadBytes::Encoded(190, 95, "TIFF"), "tiff"));
  WriteFile(Path("8-tiff.png"), DesignHeadBytes::Encoded(190, 95, "TIFF"));
  winDesigns w(dir.path(), true);
  Open(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.LoadFinished(); }, 10000));
  EXPECT_TRUE(w.proLoad->isHidden());
  const QImage invalid = claControlPictures::Resource(QStringLiteral("picDesignInvalid.png"));
  const QImage fallback = claControlPictures::Resource(QStringLiteral("picDefaultDesign.png"));
  ASSERT_FALSE(invalid.isNull());
  ASSERT_FALSE(fallback.isNull());
  const auto& pictures = w.canDesigns->PreviewPicture;
  // Seven designs and the unused index 0; the .png file is not listed.
  ASSERT_EQ(pictures.size(), 8u);
  // Files 1 to 4 are refused as a whole and show no text. A design whose preview alone is
  // unusable, like 5 and 7, keeps its text and gets the default picture.
  for (size_t k = 1; k <= 4; ++k) {
    EXPECT_TRUE(SamePicture(pictures[k], invalid)) << k;
    EXPECT_EQ(w.canDesigns->Info[int(k)], QString()) << k;
  }
  EXPECT_TRUE(SamePicture(pictures[5], fallback));
  EXPECT_EQ(w.canDesigns->Info[5], QStringLiteral("kept text"));
  EXPECT_EQ(pictures[6].size(), QSize(190, 95));
  EXPECT_EQ(w.canDesigns->Info[6], QStringLiteral("good"));
  EXPECT_TRUE(SamePicture(pictures[7], fallback));
  EXPECT_EQ(w.canDesigns->Info[7], QStringLiteral("tiff"));
  w.close();
}

// The second listing moves d00.svd from index 1 to 2, so a result of the first loading stored at
// its old index would show up under the wrong file. The numbers are padded to two digits because
// d10 would otherwise sort before d2.
TEST_F(DesignsDialog, RefreshWhileLoadingGivesEveryFileItsOwnResult) {
  for (int k = 0; k < 60; ++k)
    WriteFile(dir.filePath(QStringLiteral("d%1.svd").arg(k, 2, 10, QLatin1Char('0'))),
              Head(9, Png(190, 190), QStringLiteral("info %1").arg(k).toUtf8()));
  winDesigns w(dir.path(), true);
  Open(w);
  // A design sorted in front shifts every entry by one.
  WriteFile(Path("a-first.svd"), Head(9, {}, "first"));
  // With 61 files the entries run from 0 to 65, so 70 lies beyond the list.
  w.canDesigns->Selected = 70;
  w.RefreshDesigns();
  EXPECT_EQ(w.canDesigns->Selected, 0) << "an entry beyond the list falls back to the first";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.LoadFinished(); }, 20000));
  ASSERT_EQ(w.canDesigns->Info.size(), 62);
  EXPECT_EQ(w.canDesigns->Info[1], QStringLiteral("first"));
  for (int k = 0; k < 60; ++k) EXPECT_EQ(w.canDesigns->Info[k + 2], QStringLiteral("info %1").arg(k));
  w.close();
}

TEST_F(DesignsDialog, TheMobileBoxFollowsTheSelectionAndOnlyBuiltInsChangeThePreference) {
  WriteFile(Path("a.svd"), Head(9, {}, "With Mobile pages"));
  WriteFile(Path("b.svd"), Head(9, {}, "Mobile first"));
  WriteFile(Path("c.svd"), Head(9, {}, "desktop"));
  winDesigns w(dir.path(), true);
  QSignalSpy stored(&w, &winDesigns::DesignMobileChanged);
  Open(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.LoadFinished(); }, 10000));
  w.grab();
  // Does what a mouse click on the grid does, choosing an entry and telling the owner, without
  // needing the tile's position.
  auto click = [&](qint64 entry) {
    w.canDesigns->Selected = entry;
    Q_EMIT w.canDesigns->Change();
  };
  struct Case {
    qint64 entry;
    bool enabled, checked;
  } cases[] = {{5, false, true}, {6, false, false}, {7, false, false}, {2, true, true}};
  // Entries 5 to 7 are the three files, whose texts decide the box while it is disabled. Going
  // back to layout 2 must bring back the stored true, although the design before it showed an
  // unchecked box.
  for (const Case& c : cases) {
    click(c.entry);
    EXPECT_EQ(w.cheMobile->isEnabled(), c.enabled) << c.entry;
    EXPECT_EQ(w.cheMobile->isChecked(), c.checked) << c.entry;
  }
  EXPECT_TRUE(stored.isEmpty()) << "what a design shows never reaches the preference";
  // Layout 2 is still selected, so this change counts as the user's preference and is announced
  // once.
  w.cheMobile->setChecked(false);
  ASSERT_EQ(stored.size(), 1);
  EXPECT_FALSE(stored[0][0].toBool());
  EXPECT_FALSE(w.DesignMobile());
  w.close();

  winDesigns next(dir.path(), w.DesignMobile());
  Open(next);
  EXPECT_FALSE(next.cheMobile->isChecked());
  next.close();
}

TEST_F(DesignsDialog, ADoubleClickConfirmsAndClosingStopsTheLoader) {
  for (int k = 0; k < 30; ++k)
    WriteFile(dir.filePath(QStringLiteral("d%1.svd").arg(k)), Head(9, Png(190, 190), "x"));
  winDesigns w(dir.path(), true);
  // The timer is set before ShowModal, which blocks, and fires inside its event loop. The point
  // (5, 5) lies left of the first tile, so the double click confirms without changing the choice
  // and layout 0 stays selected.
  QTimer::singleShot(50, &w, [&w] {
    QTest::mouseDClick(w.canDesigns, Qt::LeftButton, {}, QPoint(5, 5));
  });
  const claDialogButton* pressed = w.ShowModal();
  EXPECT_EQ(pressed, w.pusOK);
  EXPECT_EQ(w.canDesigns->GetSelectedItem().layout, 0);
  w.close();
  EXPECT_FALSE(w.LoaderRunning()) << "closing stops and joins the loader";
}

// Without an address of its own, "More Designs…" opens the designs site of the interface language.
TEST_F(DesignsDialog, MoreDesignsOpensTheDesignsSiteOfTheInterfaceLanguage) {
  const std::pair<const char*, const char*> cases[] = {{"01 en", "https://www.solvanto.com/designs"},
                                                       {"02 de", "https://www.solvanto.com/de/designs"}};
  for (const auto& [language, address] : cases) {
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(language));
    // Forgets the address recorded for the language before, so that the list compared below holds
    // this round's click alone.
    TestUserInterface().Clear();
    winDesigns w(dir.path(), false);
    Open(w);
    w.PushButton1->click();
    EXPECT_EQ(TestUserInterface().OpenedUrls(), QList<QUrl>{QUrl(QString::fromLatin1(address))}) << language;
    w.close();
  }
  // The loaded language is shared by the whole program, so English is put back for the tests that
  // run afterwards.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
}

// The limit counts UTF-8 bytes, not characters, and drops a character that does not fit as a
// whole. After 254 letters a two-byte ü would end at 256, so 254 remain; 64 emoji of four bytes
// are 256, so 63 remain with 252.
TEST(winDesignExport, TheInformationTextIsHeldTo255BytesAtACharacterBoundary) {
  winDesignExport w;
  struct Case {
    const char* name;
    QString typed;
    QString kept;
  } cases[] = {
      {"short text stays", QStringLiteral("A design"), QStringLiteral("A design")},
      {"255 ASCII bytes stay", QString(255, u'a'), QString(255, u'a')},
      {"256 ASCII bytes lose one", QString(256, u'a'), QString(255, u'a')},
      {"a two-byte character is not split", QString(254, u'a') + QStringLiteral("ü"), QString(254, u'a')},
      {"four-byte characters stay whole", QString::fromUtf8("😀").repeated(64),
       QString::fromUtf8("😀").repeated(63)},
  };
  for (const Case& c : cases) {
    w.txtInformation->setPlainText(c.typed);
    EXPECT_EQ(w.txtInformation->toPlainText(), c.kept) << c.name;
    EXPECT_LE(w.txtInformation->toPlainText().toUtf8().size(), 255) << c.name;
  }
}
