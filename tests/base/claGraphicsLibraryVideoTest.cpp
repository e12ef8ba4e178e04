// The still of a video: small videos are written here with FFmpeg's encoder, then decoded.

#include "claGraphicsLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestVideo.h"

namespace {

// Writes an MPEG-4 video in AVI of 64 x 48 pixels: the first frame red on the left and blue on
// the right, every later frame green. False when this FFmpeg build cannot.
bool WriteVideo(const QString& path, int frames) {
  return WriteTestVideo(path, frames, TestVideo{}, [](int i, QImage& picture) {
    if (i == 0) {
      picture.fill(QColor(0, 0, 255));
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() / 2; ++x) picture.setPixelColor(x, y, QColor(255, 0, 0));
    } else {
      picture.fill(QColor(0, 255, 0));
    }
  });
}

// A WAV file of a tenth of a second of silence: a media file without video.
void WriteWav(const QString& path) {
  QByteArray data(1600, '\0');
  QByteArray wav("RIFF");
  auto le32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF)); };
  auto le16 = [&](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
  le32(36 + quint32(data.size()));
  wav.append("WAVEfmt ");
  le32(16);
  le16(1);      // PCM
  le16(1);      // mono
  le32(8000);   // samples a second
  le32(16000);  // bytes a second
  le16(2);
  le16(16);
  wav.append("data");
  le32(quint32(data.size()));
  wav.append(data);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(wav);
}

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

TEST(PictureVideo, StillIsTheFirstFrame) {
  QTemporaryDir dir;
  // A colon in the name must not be taken for a protocol.
  const QString path = dir.filePath(QStringLiteral("clip:1.avi"));
  if (!WriteVideo(path, 5)) GTEST_SKIP() << "this FFmpeg build has no MPEG-4 encoder";
  claGraphicsLibrary g;
  const QImage still = g.GetStillFromVideo(path);
  ASSERT_EQ(still.size(), QSize(64, 48));
  EXPECT_EQ(still.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_TRUE(Near(still.pixelColor(12, 24), QColor(255, 0, 0))) << still.pixelColor(12, 24).name().toStdString();
  EXPECT_TRUE(Near(still.pixelColor(52, 24), QColor(0, 0, 255))) << still.pixelColor(52, 24).name().toStdString();
}

TEST(PictureVideo, NoStillWithoutVideo) {
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("sound.wav"));
  WriteWav(wav);
  const QString text = dir.filePath(QStringLiteral("notes.txt"));
  {
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write("not a video at all\n");
  }
  claGraphicsLibrary g;
  for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing.mp4")), dir.path(), text, wav})
    EXPECT_TRUE(g.GetStillFromVideo(path).isNull()) << path.toStdString();
}

// The size comes from the container: also for a video cut before its first frame, never for a file
// without a video stream.
TEST(PictureVideo, SizeIsTheContainersAlsoWithoutAFrame) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.avi"));
  ASSERT_TRUE(WriteVideo(path, 3)) << "this FFmpeg build has no MPEG-4 encoder";
  claGraphicsLibrary g;
  EXPECT_EQ(g.GetVideoSize(path), QSize(64, 48));
  QFile whole(path);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const qsizetype movi = bytes.indexOf("movi");
  ASSERT_GT(movi, 0);
  const QString cut = dir.filePath(QStringLiteral("cut.avi"));
  {
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.left(movi + 4));
  }
  EXPECT_TRUE(g.GetStillFromVideo(cut).isNull());
  EXPECT_EQ(g.GetVideoSize(cut), QSize(64, 48));

  const QString wav = dir.filePath(QStringLiteral("sound.wav"));
  WriteWav(wav);
  const QString text = dir.filePath(QStringLiteral("notes.txt"));
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a video at all\n");
  }
  for (const QString& none : {QString(), dir.filePath(QStringLiteral("missing.mp4")), dir.path(), text, wav})
    EXPECT_TRUE(g.GetVideoSize(none).isEmpty()) << none.toStdString();
}
