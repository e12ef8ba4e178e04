/*
 * Drives the media import window and its model from code, with no user at the screen. Run blocks
 * until the window ends, so tests that need an answer first queue their typing and clicks on a
 * zero timer, then read the answer and the results back from the model. The layout test merely
 * shows the window and compares rectangles, while the preview test works on the model with no
 * window. The picture tests start from the same prepared model.
 */
#include "Multilingual.h"
#include "items/PictureFixture.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claMediaImportDialog.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "winMediaImport.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include "claMiniButton.h"
#include "claMediaNameChangedWarning.h"
#include "claMediaRetinaWarning.h"
#include "claDialogButton.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// An invalid name on OK keeps the window open with the last accepted name; a valid one ends it.
TEST(MediaImportWindow, OkEndsOnlyWithAValidName) {
  claProject project;
  // The clash needs a stored entry of this name; without it the first OK below would be accepted.
  project.Media().InsertMedia("other", QStringLiteral("taken.bin"), QImage(), QString());
  claMediaImportDialog model(&project.Media());
  model.Data = model.DefaultData = "mine";
  model.Name = model.StoredMediaName = QStringLiteral("mine.bin");
  winMediaImport window(model);
  bool stayedOpen = false;
  // Queued before Run, so it fires inside the window's own event loop. The locals captured by
  // reference outlive it, because Run returns later than the clicks.
  QTimer::singleShot(0, &window, [&] {
    auto* name = window.findChild<QLineEdit*>();
    QPushButton* ok = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
      if (b->isDefault()) ok = b;
    name->setText(QStringLiteral("taken.bin"));
    ok->click();
    // Taken between the two clicks: the window must still be up and the field must already show
    // "mine.bin" again instead of the refused name.
    stayedOpen = window.isVisible() && name->text() == QStringLiteral("mine.bin");
    // This second, valid name is what lets Run return.
    name->setText(QStringLiteral("chosen.bin"));
    ok->click();
  });
  EXPECT_EQ(window.Run(), claMediaImportDialog::Button::OK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(model.Name, QStringLiteral("chosen.bin"));
}

namespace {
// A picture import as the library prepares it.
void Prepare(claMediaImportDialog& model, const QImage& picture) {
  // Encoded bytes and decoded picture come from one source, so a size computed from either agrees.
  model.DefaultData = model.Data = picture_fixture::Encode(picture, "PNG");
  model.Image = picture;
  model.FileType = QStringLiteral("png");
  model.OpenDone = true;
  model.ResizeEnabled = model.RotateEnabled = model.FlipEnabled = true;
  model.ResizeWidth = model.ResizeHeight = QStringLiteral("500");
  model.Name = model.StoredMediaName = model.DefaultName = QStringLiteral("picture.png");
}
}  // namespace

TEST(MediaImportWindow, ControlsAtTheirDesignedPlaces) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claProject project;
  claMediaImportDialog model(&project.Media());
  Prepare(model, QImage(40, 20, QImage::Format_RGB32));
  model.RetinaWarningVisible = true;
  winMediaImport w(model);
  w.show();
  EXPECT_EQ(w.size(), QSize(735, 412));
  // Each rectangle is x, y, width, height within the window. The description box, for instance,
  // ends at 49 + 52 = 101, just above the warning row that starts at 108.
  const std::pair<QWidget*, QRect> places[] = {
      {w.txtComment(), {340, 49, 375, 52}},      {w.cheResize(), {194, 142, 521, 20}},
      {w.txtResizeWidth(), {318, 174, 68, 22}},  {w.txtResizeHeight(), {318, 208, 68, 22}},
      {w.findChild<QLabel*>(QStringLiteral("staResizeWidthCaption")), {218, 176, 96, 20}},
      {w.findChild<QLabel*>(QStringLiteral("staResizeHeightCaption")), {218, 210, 96, 20}},
      {w.findChild<QLabel*>(QStringLiteral("staResizeWidth")), {395, 176, 100, 20}},
      {w.cheRotate(), {194, 242, 521, 20}},      {w.canRotate(0), {218, 274, 22, 22}},
      {w.canRotate(1), {252, 274, 22, 22}},      {w.canRotate(2), {286, 274, 22, 22}},
      {w.cheFlipHorizontal(), {194, 308, 389, 20}}, {w.cheFlipVertical(), {194, 340, 389, 20}},
      {w.StopButton(), {20, 372, 104, 20}},      {w.cheForAll(), {136, 372, 198, 20}},
      {w.pusCancel(), {478, 372, 125, 20}},      {w.canPreview(), {20, 14, 160, 160}},
      {w.pusOK(), {615, 372, 100, 20}},          {w.txtName(), {340, 16, 375, 22}},
      {static_cast<QWidget*>(w.canNameWarning()), {311, 16, 22, 22}},
      {static_cast<QWidget*>(w.canRetinaWarning()), {194, 108, 22, 22}},
      {w.staRetinaWarning(), {222, 108, 499, 22}},
  };
  // Hidden controls are held to their places too. The overlap check after this skips them and, by
  // comparing pointers, takes a pair once and no control with itself.
  for (const auto& [control, place] : places) EXPECT_EQ(control->geometry(), place) << control->objectName().toStdString();
  // Regression: the double-resolution warning lay over the description box. No two controls
  // that show share a point.
  for (const auto& [a, placeA] : places)
    for (const auto& [b, placeB] : places)
      if (a < b && !a->isHidden() && !b->isHidden())
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
  // Regression: the two size fields had no caption; each names its side, for a screen reader too.
  EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("staResizeWidthCaption"))->buddy(), w.txtResizeWidth());
  EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("staResizeHeightCaption"))->buddy(), w.txtResizeHeight());
  EXPECT_FALSE(w.txtResizeWidth()->accessibleName().isEmpty());
  // Two equal names would pass the check for emptiness yet leave the fields indistinguishable.
  EXPECT_NE(w.txtResizeWidth()->accessibleName(), w.txtResizeHeight()->accessibleName());
  EXPECT_FALSE(static_cast<QWidget*>(w.canRetinaWarning())->isHidden());
  EXPECT_TRUE(static_cast<QWidget*>(w.canNameWarning())->isHidden());
  EXPECT_TRUE(w.StopButton()->isHidden());
}

// A size typed and confirmed with Return (no focus change) is in the bytes the name check sees.
TEST(MediaImportWindow, OkRecomputesTheBytesBeforeTheNameCheck) {
  claProject project;
  claMediaImportDialog model(&project.Media());
  QImage picture(400, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  Prepare(model, picture);
  // Set before the window is built, so resizing is on without a click on its box.
  model.Resize = true;
  winMediaImport w(model);
  QTimer::singleShot(0, &w, [&] {
    // The height field still holds "500" from Prepare; the expected 50 follows from the picture's
    // 2:1 shape.
    w.txtResizeWidth()->setText(QStringLiteral("100"));
    w.cheRotate()->setChecked(true);
    w.PressRotation(2);
    w.pusOK()->click();
  });
  EXPECT_EQ(w.Run(), claMediaImportDialog::Button::OK);
  // Decoding the stored bytes proves that the picture itself was rebuilt, which the model's fields
  // alone would not show.
  const QImage stored = QImage::fromData(model.Data);
  EXPECT_EQ(stored.size(), QSize(50, 100));  // 100 x 50, turned a quarter
  EXPECT_EQ(model.RotateValue, 2);
}

TEST(MediaImportWindow, PreviewDrawsFromAPictureOfAtMost320) {
  claProject project;
  claMediaImportDialog model(&project.Media());
  QImage picture(4000, 1000, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  Prepare(model, picture);
  // The longer side is cut from 4000 to 320, a factor of 0.08, which takes 1000 down to 80.
  EXPECT_EQ(model.PreviewSource().size(), QSize(320, 80));
  // Equal cache keys mean both calls hand out the same image data; scaling afresh would give a new
  // key.
  EXPECT_EQ(model.PreviewSource().cacheKey(), model.PreviewSource().cacheKey());
  EXPECT_EQ(model.Preview(160).size(), QSize(160, 40));
  model.Rotate = true;
  // Value 0 is already a quarter turn, not "no rotation": 160 x 40 becomes 40 x 160.
  model.RotateValue = 0;
  EXPECT_EQ(model.Preview(160).size(), QSize(40, 160));
}
