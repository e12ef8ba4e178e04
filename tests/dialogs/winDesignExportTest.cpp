// The design export dialog: what its picture well keeps of a picture, what it shows without one,
// and what a run hands back to the command.
#include "ModalDialogAnswer.h"
#include "Multilingual.h"
#include "claControlPictures.h"
#include "claDialogButton.h"
#include "claIconCanvas.h"
#include "claTextAreaSelectAll.h"
#include "winDesignExport.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The opaque fill also covers the memory a new QImage leaves undefined, and an opaque colour
// survives the premultiplied format unchanged, so tests can compare pixels exactly.
QImage Filled(int width, int height, QColor colour) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(colour);
  return picture;
}

}  // namespace

// One dialog serves all the cases, so each AddPicture also has to replace the picture of the case
// before.
TEST(winDesignExport, TheWellScalesANewPictureToFit190KeepingItsAspect) {
  winDesignExport w;
  struct Case {
    const char* name;
    QSize picture;
    QSize kept;
  } cases[] = {
      {"wide", {600, 300}, {190, 95}},
      {"tall", {300, 600}, {95, 190}},
      {"square and large", {1000, 1000}, {190, 190}},
      {"exactly the limit", {190, 190}, {190, 190}},
      {"small is never enlarged", {120, 40}, {120, 40}},
      {"one pixel", {1, 1}, {1, 1}},
      {"a thin line keeps a pixel", {4000, 3}, {190, 1}},
  };
  // The longer side comes down to 190 and the other follows: 600 by 300 shrinks by 190/600 to 190
  // by 95. For 4000 by 3 the height would be 0.14, which has to end as 1 because a QImage without
  // height is null.
  for (const Case& c : cases) {
    w.canPreview->AddPicture(Filled(c.picture.width(), c.picture.height(), Qt::darkCyan));
    EXPECT_EQ(w.canPreview->Icon.size(), c.kept) << c.name;
    // Halving with integers stays inside the smallest pictures too: 1 by 1 is read at (0, 0) and
    // 190 by 1 at (95, 0).
    EXPECT_EQ(w.canPreview->Icon.pixelColor(c.kept.width() / 2, c.kept.height() / 2), QColor(Qt::darkCyan)) << c.name;
  }
  // The well still holds the thin line here, so the null picture has to empty it and not merely be
  // ignored.
  w.canPreview->AddPicture(QImage());
  EXPECT_TRUE(w.canPreview->Icon.isNull()) << "no picture keeps none";
}

TEST(winDesignExport, AnEmptyWellShowsTheDefaultDesignPicture) {
  winDesignExport w;
  const QImage standard = claControlPictures::Resource(QStringLiteral("picDefaultDesign.png"));
  // Going on without the picture would make the rectangle and the pixel lookups below meaningless,
  // so the test stops here.
  ASSERT_FALSE(standard.isNull()) << "the default design picture is among the resources";
  EXPECT_EQ(w.canPreview->DefaultIcon, standard);
  EXPECT_TRUE(w.canPreview->Icon.isNull());
  // What the well draws: the default picture, centred at half size within the well less 10.
  const QImage drawn = w.canPreview->grab().toImage();
  const QRectF where = claIconCanvas::DisplayRect(standard.size(), w.canPreview->size());
  ASSERT_GT(where.width(), 0);
  const QPoint centre = where.center().toPoint();
  const QColor expected = standard.pixelColor(standard.width() / 2, standard.height() / 2);
  // Compares whether the middle is painted at all, not its colour, which scaling to half size may
  // blend with neighbouring pixels.
  EXPECT_EQ(drawn.pixelColor(centre).alpha() > 0, expected.alpha() > 0);
  // A picture put in replaces the default on the screen.
  w.canPreview->AddPicture(Filled(600, 300, Qt::red));
  // The kept 190 by 95 picture is drawn around the middle of the well, so the centre pixel must be
  // pure red.
  EXPECT_EQ(w.canPreview->grab().toImage().pixelColor(w.canPreview->width() / 2, w.canPreview->height() / 2),
            QColor(Qt::red));
  w.canPreview->Clear();
  EXPECT_TRUE(w.canPreview->Icon.isNull());
}

TEST(winDesignExport, TheDialogIsLaidOutAsTheMessageWellTextAndButtons) {
  // The strings must be loaded before the dialog is built, since its title is compared with the
  // loaded text.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  winDesignExport w;
  w.show();
  // Keyboard focus needs an active window; without it focusWidget() below would not report where
  // Tab went.
  QApplication::setActiveWindow(&w);
  QCoreApplication::processEvents();
  // Of the 524 pixels the well takes 106 and the text 366, which leaves 52 for the margins and the
  // gap between them.
  EXPECT_EQ(w.size(), QSize(524, 224));
  EXPECT_EQ(w.windowTitle(), Multilingual::GetString(QStringLiteral("DesignExportTitle")));
  EXPECT_FALSE(w.Label1->text().isEmpty()) << "the message names what the design needs";
  EXPECT_EQ(w.canPreview->size(), QSize(106, 106));
  EXPECT_EQ(w.txtInformation->size(), QSize(366, 106));
  EXPECT_LT(w.canPreview->x(), w.txtInformation->x()) << "the well at the left";
  EXPECT_EQ(w.canPreview->y(), w.txtInformation->y());
  EXPECT_LT(w.pusCancel->x(), w.pusOK->x()) << "OK rightmost";
  EXPECT_TRUE(w.txtInformation->tabChangesFocus()) << "Tab moves on, no tab is typed";
  EXPECT_FALSE(w.txtInformation->acceptRichText());
  w.txtInformation->setFocus();
  QTest::keyClick(w.txtInformation, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.pusOK) << "the text, then OK";
  EXPECT_TRUE(w.txtInformation->Text().isEmpty()) << "no tab typed";
  w.close();
}

// Run takes the text and the picture by reference and returns whether OK ended it. The cases check
// that OK writes both back and that Cancel, Escape and closing leave both as they were.
TEST(winDesignExport, ARunHandsBackWhatTheUserLeftOnlyWithOK) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  // Larger than the 190 limit on purpose: coming back at 400 by 400 proves that a picture is
  // scaled when put into the well, not when the dialog is filled or confirmed.
  const QImage existing = Filled(400, 400, Qt::blue);
  struct Case {
    const char* name;
    std::function<void(winDesignExport&)> user;
    bool confirmed;
    QString information;
    QSize picture;  // empty: none
  } cases[] = {
      {"OK keeps an unreplaced picture unscaled",
       [](winDesignExport& d) { QTest::mouseClick(d.pusOK, Qt::LeftButton); }, true, QStringLiteral("Old text"),
       {400, 400}},
      {"a new picture and text",
       [](winDesignExport& d) {
         d.txtInformation->setPlainText(QStringLiteral("By us"));
         d.canPreview->AddPicture(Filled(600, 300, Qt::green));
         QTest::mouseClick(d.pusOK, Qt::LeftButton);
       },
       true, QStringLiteral("By us"), {190, 95}},
      {"a cleared well and an empty text",
       [](winDesignExport& d) {
         d.txtInformation->clear();
         // The well's keys answer only with the focus in the active window, which a busy machine
         // may not have made active yet.
         d.activateWindow();
         EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
         d.canPreview->setFocus();
         QTest::keyClick(d.canPreview, Qt::Key_Delete);
         QTest::mouseClick(d.pusOK, Qt::LeftButton);
       },
       true, QString(), {}},
      {"Cancel changes nothing",
       [](winDesignExport& d) {
         d.canPreview->AddPicture(Filled(600, 300, Qt::green));
         QTest::mouseClick(d.pusCancel, Qt::LeftButton);
       },
       false, QStringLiteral("Old text"), {400, 400}},
      {"Escape changes nothing",
       [](winDesignExport& d) {
         // The text is changed first, so that a dialog writing back while the user types would be
         // caught.
         d.txtInformation->setPlainText(QStringLiteral("typed"));
         QTest::keyClick(&d, Qt::Key_Escape);
       },
       false, QStringLiteral("Old text"), {400, 400}},
      {"the window closed changes nothing", [](winDesignExport& d) { d.close(); }, false, QStringLiteral("Old text"),
       {400, 400}},
  };
  for (const Case& c : cases) {
    // Run may overwrite both variables, so each case starts from fresh ones.
    QString information = QStringLiteral("Old text");
    QImage picture = existing;
    QString selected;
    // Has to be set up before Run, which does not return until the dialog is closed. The selection
    // is read before the user's part, which may replace the text.
    AnswerDialog<winDesignExport>([&](winDesignExport& d) {
      selected = d.txtInformation->SelText();
      c.user(d);
    });
    EXPECT_EQ(winDesignExport::Run(nullptr, nullptr, information, picture), c.confirmed) << c.name;
    EXPECT_EQ(selected, QStringLiteral("Old text")) << c.name << ": the text comes in selected";
    EXPECT_EQ(information, c.information) << c.name;
    // A default QSize is -1 by -1 and counts as empty, so {} in the table means no picture. A null
    // QImage reports 0 by 0, hence the size is compared only where a picture is expected.
    EXPECT_EQ(picture.isNull(), c.picture.isEmpty()) << c.name;
    if (!c.picture.isEmpty()) EXPECT_EQ(picture.size(), c.picture) << c.name;
  }
}
