// The rows of a background's section that do more than write one value: the switchable colour
// with its opacity and the video row that makes the poster (the clip menu: ClipPopupsTest).
#include "PanelFixture.h"
#include "TestVideo.h"
#include "claBackground.h"
#include "claControlTestSupport.h"
#include "claMedia.h"
#include "claPropertyEditFileVideoBackground.h"
#include "claPropertyEditSliderColor.h"
#include "core/MediaTestSupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// --- Switchable colour ---

TEST(SliderColorRow, PickedTypedAndSlidOpacityEachAreOneStepAndKeepTheOtherHalf) {
  claScopedFakeServices services;
  PanelFixture f;
  f.Dyn().SetDefault(u"BgBackgroundColor", claColor(255, 0, 0, 127));
  f.Dyn().SetDefault(u"BgHasBackgroundColor", true);
  auto* row = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditSliderColor>(
      &f.Dyn(), QStringLiteral("Colour"), QStringLiteral("BgBackgroundColor"), &f.project,
      QStringLiteral("BgHasBackgroundColor")));
  f.Layout();
  const int swatch = row->Width() / 2 + 5;
  const int codeBox = row->Width() / 2 + 30;
  ASSERT_LT(codeBox, row->SliderLeft());
  const auto stored = [&] { return f.Dyn().GetColor(u"BgBackgroundColor").packed; };

  // The picker starts at the stored colour and changes only red, green and blue.
  services->colourAnswer = claColor(0, 0, 255, 0);
  row->CallMouseDown(swatch, 5);
  row->CallMouseUp(swatch, 5);
  ASSERT_EQ(services->pickerStarts.size(), 1u);
  EXPECT_EQ(services->pickerStarts[0].packed, claColor(255, 0, 0, 127).packed);
  EXPECT_EQ(stored(), claColor(0, 0, 255, 127).packed);
  EXPECT_EQ(f.Steps(), 1);

  // A typed code, then one that is no colour: only the first is written.
  struct Typed {
    const char* shown;  // the code the field opens with
    const char* text;
    claColor expected;
    int steps;
  } typed[] = {{"#0000ff", "#00ff00", claColor(0, 255, 0, 127), 2},
               {"#00ff00", "nonsense", claColor(0, 255, 0, 127), 2}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    row->CallMouseDown(codeBox, 5);
    ASSERT_TRUE(f.field->IsOpen());
    EXPECT_EQ(f.field->text(), QString::fromLatin1(t.shown));
    f.field->setText(QString::fromLatin1(t.text));
    f.field->Commit();
    EXPECT_EQ(stored(), t.expected.packed);
    EXPECT_EQ(f.Steps(), t.steps);
  }

  // The number box takes the opacity and keeps the colour.
  ASSERT_TRUE(row->CallSetFocus());
  ASSERT_TRUE(f.field->IsOpen());
  EXPECT_EQ(f.field->text(), QStringLiteral("50"));
  f.field->setText(QStringLiteral("100"));
  f.field->Commit();
  EXPECT_EQ(stored(), claColor(0, 255, 0, 0).packed);
  EXPECT_EQ(f.Steps(), 3);

  // Switched off, the value half does nothing.
  f.Dyn().Assign(u"BgHasBackgroundColor", false);
  row->CallMouseDown(swatch, 5);
  row->CallMouseUp(swatch, 5);
  EXPECT_EQ(services->pickerStarts.size(), 1u);

  // A cancelled picker writes nothing and opens no step.
  f.Dyn().Assign(u"BgHasBackgroundColor", true);
  services->colourAnswer.reset();
  row->CallMouseDown(swatch, 5);
  row->CallMouseUp(swatch, 5);
  EXPECT_EQ(services->pickerStarts.size(), 2u);
  EXPECT_EQ(f.Steps(), 3);
}

// --- Video row with poster ---

// The file choice is the test's.
class ChoosingVideoRow : public claPropertyEditFileVideoBackground {
 public:
  using claPropertyEditFileVideoBackground::claPropertyEditFileVideoBackground;
  QString answer;

 protected:
  QString ChooseFile(const QString&) override { return answer; }
};

class VideoRow : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    background = std::make_unique<claBackground>(&f.Dyn(), QStringLiteral("Bg"), &f.project, true, claColor(), true,
                                                 true);
    row = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<ChoosingVideoRow>(
        &f.Dyn(), QStringLiteral("Video"), QStringLiteral("BgBackgroundVideoId"), &f.project.Media(), QString(),
        background.get(), &f.project, QStringLiteral("BgBackgroundHasVideo")));
    f.Layout();
  }
  void Choose(const QString& file) {
    row->answer = file;
    row->CallMouseDown(row->Width() / 2 + 30, 5);
    row->CallMouseUp(row->Width() / 2 + 30, 5);
  }
  QString Video(const QString& name, QColor color) {
    const QString path = Folder() + u'/' + name;
    const bool written = WriteTestVideo(path, 3, TestVideo{}, [&](int, QImage& frame) { frame.fill(color); });
    EXPECT_TRUE(written) << "this FFmpeg cannot write the test video";
    return path;
  }
  qint64 Int(const char16_t* key) { return f.Dyn().GetInt(key); }
  bool Bool(const char16_t* key) { return f.Dyn().GetBool(key); }

  claScopedFakeServices services;
  PanelFixture f;
  std::unique_ptr<claBackground> background;
  ChoosingVideoRow* row = nullptr;
};

TEST_F(VideoRow, ChosenVideoGetsItsFirstFrameAsPosterInTheSameStep) {
  const QString video = Video(QStringLiteral("my.clip.avi"), Qt::red);
  f.Dyn().Assign(u"BgBackgroundVideoPosterId", qint64(0));
  Choose(video);
  const claMedia& media = f.project.Media();
  EXPECT_GT(Int(u"BgBackgroundVideoId"), 0);
  EXPECT_TRUE(Bool(u"BgBackgroundHasVideo"));
  EXPECT_TRUE(Bool(u"BgBackgroundVideoHasPoster"));
  const qint64 poster = Int(u"BgBackgroundVideoPosterId");
  ASSERT_GT(poster, 0);
  EXPECT_NE(poster, Int(u"BgBackgroundVideoId"));
  EXPECT_EQ(media.GetName(poster), QStringLiteral("my.jpg"));
  QImage still;
  ASSERT_TRUE(still.loadFromData(media.GetMedia(poster), "JPG"));
  EXPECT_EQ(still.size(), QSize(64, 48));
  const QColor centre = still.pixelColor(32, 24);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);
  EXPECT_EQ(f.Steps(), 1);

  // The same video again: its poster is the entry that holds those bytes already.
  const qsizetype entries = media.Count();
  Choose(video);
  EXPECT_EQ(Int(u"BgBackgroundVideoPosterId"), poster);
  EXPECT_LE(media.Count(), entries + 1);  // at most the video itself once more

  // One undo takes back the video and its poster together.
  f.project.UndoManager()->Undo();
  f.project.UndoManager()->Undo();
  EXPECT_EQ(Int(u"BgBackgroundVideoId"), 0);
  EXPECT_FALSE(Bool(u"BgBackgroundHasVideo"));
  EXPECT_FALSE(Bool(u"BgBackgroundVideoHasPoster"));
  EXPECT_EQ(Int(u"BgBackgroundVideoPosterId"), 0);
}

TEST_F(VideoRow, FileWithoutAFrameIsStoredAndKeepsTheEarlierPoster) {
  f.Dyn().Assign(u"BgBackgroundVideoHasPoster", true);
  f.Dyn().Assign(u"BgBackgroundVideoPosterId", qint64(77));
  Choose(WriteFile(QStringLiteral("notes.avi"), "no video in here"));
  EXPECT_GT(Int(u"BgBackgroundVideoId"), 0);
  EXPECT_TRUE(Bool(u"BgBackgroundHasVideo"));
  EXPECT_TRUE(Bool(u"BgBackgroundVideoHasPoster"));
  EXPECT_EQ(Int(u"BgBackgroundVideoPosterId"), 77);
  EXPECT_EQ(f.project.Media().Count(), 1);
}

TEST_F(VideoRow, NewVideoReplacesAnEarlierPosterAndUndoRedoTakeAllFourKeys) {
  // A poster chosen earlier through the poster row.
  claMedia& media = f.project.Media();
  const qint64 earlier = media.InsertMedia(MediaTest::Encode(MediaTest::Picture(8, 8, Qt::green), "PNG"),
                                           QStringLiteral("own.png"), QImage(), QString());
  f.Dyn().Assign(u"BgBackgroundVideoHasPoster", true);
  f.Dyn().Assign(u"BgBackgroundVideoPosterId", earlier);
  Choose(Video(QStringLiteral("sea.avi"), Qt::blue));
  const qint64 video = Int(u"BgBackgroundVideoId");
  const qint64 poster = Int(u"BgBackgroundVideoPosterId");
  ASSERT_GT(video, 0);
  EXPECT_NE(poster, earlier);
  EXPECT_EQ(media.GetName(poster), QStringLiteral("sea.jpg"));
  EXPECT_TRUE(Bool(u"BgBackgroundVideoHasPoster"));

  f.project.UndoManager()->Undo();
  EXPECT_EQ(Int(u"BgBackgroundVideoId"), 0);
  EXPECT_FALSE(Bool(u"BgBackgroundHasVideo"));
  EXPECT_TRUE(Bool(u"BgBackgroundVideoHasPoster"));
  EXPECT_EQ(Int(u"BgBackgroundVideoPosterId"), earlier);
  f.project.UndoManager()->Redo();
  EXPECT_EQ(Int(u"BgBackgroundVideoId"), video);
  EXPECT_TRUE(Bool(u"BgBackgroundHasVideo"));
  EXPECT_EQ(Int(u"BgBackgroundVideoPosterId"), poster);
  // The library keeps both pictures: the earlier poster may still be named by another step.
  EXPECT_FALSE(media.GetMedia(earlier).isEmpty());
}

}  // namespace
