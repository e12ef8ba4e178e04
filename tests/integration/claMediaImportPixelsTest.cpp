// The media import's reduce, rotate and mirror steps against ImageMagick's for the same steps:
// the bytes the import stores decode to ImageMagick's pixels: PNG exactly; JPEG, which the import
// encodes once more and ImageMagick does not, within a mean difference of 16 and a largest of 96
// per channel (the sharp blocks are the hard case for JPEG; a wrong turn or mirror differs by about
// 90 on average).
#include "../items/PictureFixture.h"

#include "claMediaImportDialog.h"
#include "claTestTools.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// 64 x 32 of 8 x 8 blocks in colours that tell every corner and side apart.
QImage Blocks() {
  QImage image(64, 32, QImage::Format_RGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const int bx = x / 8, by = y / 8;
      image.setPixel(x, y, qRgb(bx * 32, by * 64, (bx + by) % 2 ? 230 : 20));
    }
  return image;
}

struct Difference {
  double mean = 0;
  int largest = 0;
  bool sameSize = false;
};
Difference Compare(const QImage& a, const QImage& b) {
  Difference d;
  d.sameSize = a.size() == b.size();
  if (!d.sameSize) return d;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      for (const int delta : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        sum += std::abs(delta);
        d.largest = std::max(d.largest, std::abs(delta));
      }
    }
  d.mean = sum / (3.0 * x.width() * x.height());
  return d;
}
}  // namespace

TEST(MediaImportPixels, ReduceRotateAndMirrorAsImageMagickDoes) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  SOLVANTO_REQUIRE_TOOL(!convert.isEmpty(), QStringLiteral("ImageMagick's convert is not installed"));
  QTemporaryDir dir;
  const struct {
    const char* name;
    bool reduce;
    int rotation;  // the button: 0 90° left, 1 180°, 2 90° right; -1 none
    bool flipH, flipV;
  } steps[] = {
      {"reduce", true, -1, false, false},     {"rotate 90 left", false, 0, false, false},
      {"rotate 180", false, 1, false, false}, {"rotate 90 right", false, 2, false, false},
      {"mirror horizontally", false, -1, true, false}, {"mirror vertically", false, -1, false, true},
      {"all at once", true, 0, true, true},   {"reduce, 180 and vertical", true, 1, false, true},
  };
  for (const char* format : {"PNG", "JPEG"}) {
    const bool png = QByteArray(format) == "PNG";
    const QByteArray source = picture_fixture::Encode(Blocks(), format, 90);
    const QString in = dir.filePath(png ? QStringLiteral("in.png") : QStringLiteral("in.jpg"));
    {
      QFile f(in);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(source);
    }
    for (const auto& s : steps) {
      SCOPED_TRACE(std::string(format) + ": " + s.name);
      claMediaImportDialog d(nullptr);
      d.DefaultData = d.Data = source;
      d.Image = QImage::fromData(source);
      d.FileType = png ? QStringLiteral("png") : QStringLiteral("jpg");
      d.OpenDone = true;
      d.Resize = s.reduce;
      d.ResizeWidth = QStringLiteral("32");
      d.ResizeHeight = QStringLiteral("100");
      d.Rotate = s.rotation >= 0;
      d.RotateValue = s.rotation;
      d.FlipHorizontal = s.flipH;
      d.FlipVertical = s.flipV;
      d.CalculateData();
      const QImage ours = QImage::fromData(d.Data);
      ASSERT_FALSE(ours.isNull());

      // ImageMagick turns clockwise for positive angles; the import's buttons turn counter-clockwise.
      QStringList args{in};
      if (s.reduce) args << QStringLiteral("-scale") << QStringLiteral("32x100");
      if (s.rotation >= 0) args << QStringLiteral("-rotate") << QString::number(-90 * (s.rotation + 1));
      if (s.flipH) args << QStringLiteral("-flop");
      if (s.flipV) args << QStringLiteral("-flip");
      const QString out = dir.filePath(QStringLiteral("out.png"));
      args << out;
      QProcess magick;
      magick.start(convert, args);
      ASSERT_TRUE(magick.waitForFinished(30000));
      ASSERT_EQ(magick.exitCode(), 0) << magick.readAllStandardError().toStdString();
      const QImage theirs(out);
      ASSERT_FALSE(theirs.isNull());
      const Difference diff = Compare(ours, theirs);
      ASSERT_TRUE(diff.sameSize) << ours.width() << "x" << ours.height() << " vs " << theirs.width() << "x"
                                 << theirs.height();
      if (png) {
        EXPECT_EQ(diff.largest, 0) << diff.mean;
      } else {
        EXPECT_LE(diff.mean, 16.0);
        EXPECT_LE(diff.largest, 96);
      }
    }
  }
}
