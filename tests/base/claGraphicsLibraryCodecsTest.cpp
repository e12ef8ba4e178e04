// Picture encoding, decoding and files: PNG/JPEG/GIF/SVG bytes made here, files in a temporary folder.

#include "claException.h"
#include "claGraphicsLibrary.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

// The unnamed painter ends with its own statement, so nothing is still painting on the picture
// when it is returned.
QImage TwoColours(int w, int h) {
  QImage picture = claGraphicsLibrary::NewAlphaPicture(w, h);
  QPainter(&picture).fillRect(0, 0, w / 2, h, QColor(255, 0, 0));  // right half stays transparent
  return picture;
}

// The stored values of a premultiplied picture are already multiplied by their alpha: red at half
// opacity is held as about 128, not 255. Converting first gives the plain colour, which the tests
// can compare with constants.
QRgb Pixel(const QImage& picture, int x, int y) { return picture.convertToFormat(QImage::Format_ARGB32).pixel(x, y); }

// A GIF of 1 x 1 pixels with two frames, red then blue, written byte by byte (Qt writes no GIF).
QByteArray TwoFrameGif() {
  // The lengths are written out here and below because the bytes contain zeros, at which a plain C
  // string would end.
  QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  gif.append("\xFF\x00\x00\x00\x00\xFF", 6);  // palette: red, blue
  // The array is one byte longer than the frame, since the literal adds its closing zero; hence
  // the 12 instead of sizeof.
  const char frame[] = "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02";
  gif.append(frame, 12).append("\x44\x01\x00", 3);  // pixel index 0
  gif.append(frame, 12).append("\x4C\x01\x00", 3);  // pixel index 1
  gif.append(';');
  return gif;
}

// An SVG whose whole drawing area is red, so that where it lands in the result can be seen.
QByteArray Svg(const QString& rootAttributes, bool prolog = true) {
  // The rectangle reaches far beyond the drawing areas decoded here on all sides, so red covers
  // the whole area whatever size or viewBox the attributes give it.
  QString text = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" %1>"
                                "<rect x=\"-10000\" y=\"-10000\" width=\"20000\" height=\"20000\" fill=\"#ff0000\"/></svg>")
                     .arg(rootAttributes);
  if (prolog) text.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  return text.toUtf8();
}

}  // namespace

TEST(PictureEncode, FormatsAndRoundTrip) {
  claGraphicsLibrary g;
  const QImage picture = TwoColours(12, 8);
  const QByteArray png = g.PictureToBin(picture, QStringLiteral("png"));
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  const QImage back = g.BinToPicture(png);
  ASSERT_EQ(back.size(), QSize(12, 8));
  // Whatever the file held, a decoded picture comes back in the premultiplied alpha format.
  EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(Pixel(back, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(qAlpha(Pixel(back, 10, 1)), 0);  // PNG keeps transparency

  // For JPEG only the size is compared: the format is lossy and has no alpha channel, so the
  // pixels cannot come back exactly.
  const QByteArray jpeg = g.PictureToBin(picture, QStringLiteral("jpg"));
  ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
  EXPECT_EQ(g.BinToPicture(jpeg).size(), QSize(12, 8));

  // The names are the library's own: "jpg" is known but "jpeg" is not. An unknown name or a null
  // picture gives empty bytes and no exception, so callers meet two kinds of failure, this one and
  // the claIOException below.
  for (const char* name : {"gif", "jpeg", "bmp", ""}) EXPECT_TRUE(g.PictureToBin(picture, QString::fromLatin1(name)).isEmpty()) << name;
  EXPECT_TRUE(g.PictureToBin(QImage(), QStringLiteral("png")).isEmpty());
  // JPEG cannot hold a picture this wide: the encoder's failure reaches the caller.
  EXPECT_THROW(g.PictureToBin(claGraphicsLibrary::NewAlphaPicture(70000, 1), QStringLiteral("jpg")), claIOException);
}

TEST(PictureDecode, RasterFormatsAndBadBytes) {
  claGraphicsLibrary g;
  const QImage gif = g.BinToPicture(TwoFrameGif());
  // An assertion rather than an expectation, because reading a pixel of a null picture afterwards
  // would be out of range.
  ASSERT_EQ(gif.size(), QSize(1, 1));
  EXPECT_EQ(Pixel(gif, 0, 0), 0xFFFF0000u);  // the first frame

  struct Row {
    const char* name;
    QByteArray bytes;
  };
  // Several rows begin like a real format and fail only later, so recognising the first bytes is
  // not enough. The PNG is cut at 30 bytes: its 8-byte signature is whole, but the first chunk,
  // which runs to byte 33, is not. All rows must end in a null picture without an exception.
  const Row bad[] = {
      {"empty", QByteArray()},
      {"text", QByteArray("just some words")},
      {"GIF marker, no GIF", QByteArray("GIF89a nonsense")},
      {"PNG cut short", g.PictureToBin(TwoColours(40, 40), QStringLiteral("png")).left(30)},
      {"XML that is no SVG", QByteArray("<?xml version=\"1.0\"?><html><body/></html>")},
      {"broken XML", QByteArray("<?xml version=\"1.0\"?><svg width=\"10\" height=")},
  };
  for (const Row& r : bad) {
    EXPECT_TRUE(g.BinToPicture(r.bytes).isNull()) << r.name;
    // The size is set by SVG drawings only, so a failed decode must leave 0 and not the size of an
    // earlier one.
    EXPECT_EQ(g.OrgWidth(), 0) << r.name;
    EXPECT_EQ(g.OrgHeight(), 0) << r.name;
  }
}

TEST(PictureDecode, SvgSizes) {
  claGraphicsLibrary g;
  struct Row {
    const char* name;
    QByteArray svg;
    // The box the drawing is to be fitted into; a side of 0 is not given, and is then worked out
    // from the other side and the drawing's proportions.
    qint64 boxW, boxH;
    // Doubles the drawing's own size, which also shows in orgW and orgH. A given box keeps its
    // size.
    bool doubled;
    QSize size;        // empty: no picture
    // The size the drawing declares, reported even where no picture results: a width of 30 without
    // a height gives 30 and 0.
    qint64 orgW, orgH;
    QRect drawing;     // where the red lands in the result; empty: all of it
  };
  // Twice as wide as high, so a wrong proportion or swapped sides show in the results.
  const QByteArray wide = Svg(QStringLiteral("width=\"300\" height=\"150\""));
  // Fitting 300 x 150 into 100 x 100 scales by the smaller factor, 100/300, to 100 x 50 and
  // centres it: (100 - 50) / 2 = 25 rows stay free above and below. With only a width of 100 the
  // height becomes 100 * 150 / 300 = 50 and nothing stays free. Units count at 96 pixels to the
  // inch, so 0.5in is 48 and 36pt is 36 * 96 / 72 = 48. A percentage is no size of its own, which
  // leaves the viewBox to decide.
  const Row rows[] = {
      {"own size", wide, 0, 0, false, {300, 150}, 300, 150, {}},
      {"own size doubled", wide, 0, 0, true, {600, 300}, 600, 300, {}},
      {"fitted into a square box", wide, 100, 100, false, {100, 100}, 300, 150, {0, 25, 100, 50}},
      {"box of the same proportions", wide, 200, 100, false, {200, 100}, 300, 150, {}},
      {"double resolution leaves a box alone", wide, 100, 100, true, {100, 100}, 600, 300, {0, 25, 100, 50}},
      {"tall drawing in a square box", Svg(QStringLiteral("width=\"150\" height=\"300\"")), 100, 100, false,
       {100, 100}, 150, 300, {25, 0, 50, 100}},
      {"px unit", Svg(QStringLiteral("width=\"300px\" height=\"150px\"")), 0, 0, false, {300, 150}, 300, 150, {}},
      {"fractions round", Svg(QStringLiteral("width=\"100.6\" height=\"50.2\"")), 0, 0, false, {101, 50}, 101, 50, {}},
      {"inches and points", Svg(QStringLiteral("width=\"0.5in\" height=\"36pt\"")), 0, 0, false, {48, 48}, 48, 48, {}},
      {"viewBox only", Svg(QStringLiteral("viewBox=\"0 0 48 24\"")), 0, 0, false, {48, 24}, 48, 24, {}},
      {"viewBox with commas", Svg(QStringLiteral("viewBox=\"0,0,48,24\"")), 0, 0, false, {48, 24}, 48, 24, {}},
      {"percentage falls back to the viewBox", Svg(QStringLiteral("width=\"100%\" height=\"100%\" viewBox=\"0 0 40 30\"")),
       0, 0, false, {40, 30}, 40, 30, {}},
      {"no prolog", Svg(QStringLiteral("width=\"30\" height=\"20\""), false), 0, 0, false, {30, 20}, 30, 20, {}},
      {"byte order mark and blanks", "\xEF\xBB\xBF\n  " + Svg(QStringLiteral("width=\"30\" height=\"20\""), false), 0, 0,
       false, {30, 20}, 30, 20, {}},
      {"width of a nested element is not the drawing's",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 20\"><rect width=\"10\" height=\"5\" fill=\"red\"/></svg>", 0, 0,
       false, {40, 20}, 40, 20, {0, 0, 10, 5}},
      {"box with width only", wide, 100, 0, false, {100, 50}, 300, 150, {}},
      {"box with height only", wide, 0, 75, false, {150, 75}, 300, 150, {}},
      {"own width 0 in a box", Svg(QStringLiteral("width=\"0\" height=\"50\" viewBox=\"0 0 10 10\"")), 80, 40, false,
       {80, 40}, 0, 50, {}},
      {"own size 0 x 0 takes the renderer's size", Svg(QStringLiteral("width=\"0\" height=\"0\" viewBox=\"0 0 40 20\"")), 0,
       0, false, {40, 20}, 0, 0, {}},
      {"no size at all", Svg(QString()), 0, 0, false, QSize(), 0, 0, {}},
      {"height missing", Svg(QStringLiteral("width=\"30\"")), 0, 0, false, QSize(), 30, 0, {}},
      {"one side of no length", Svg(QStringLiteral("width=\"30\" height=\"0\"")), 0, 0, false, QSize(), 30, 0, {}},
      {"more pixels than a decoder may take", Svg(QStringLiteral("width=\"100000\" height=\"100000\"")), 0, 0, false,
       QSize(), 100000, 100000, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QImage result = g.BinToPicture(r.svg, r.boxW, r.boxH, r.doubled);
    // Checked before the branch on purpose: 100000 x 100000 is refused as a picture, at ten
    // thousand million pixels, yet its size is still reported.
    EXPECT_EQ(g.OrgWidth(), r.orgW);
    EXPECT_EQ(g.OrgHeight(), r.orgH);
    if (r.size.isEmpty()) {
      EXPECT_TRUE(result.isNull());
      continue;
    }
    ASSERT_EQ(result.size(), r.size);
    EXPECT_EQ(result.format(), QImage::Format_ARGB32_Premultiplied);
    // An empty rectangle in the table stands for a drawing that fills the whole result.
    const QRect drawing = r.drawing.isEmpty() ? result.rect() : r.drawing;
    // Inside the drawing red, outside transparent (one pixel away from the edge, for antialiasing).
    for (int y = 0; y < result.height(); y += std::max(1, result.height() / 10))
      for (int x = 0; x < result.width(); x += std::max(1, result.width() / 10)) {
        // About a tenth of each side lies between two samples, which keeps big results quick to
        // check. The step is at least 1, as a step of 0 would never end.
        const QPoint p(x, y);
        // Pixels next to the edge fall into neither branch. For the drawing {0, 25, 100, 50} rows
        // 26 to 73 must be red and rows up to 23 or from 76 on transparent; sampled every 10 rows,
        // 30 to 70 are red and 0 to 20, 80 and 90 are clear.
        if (drawing.adjusted(1, 1, -1, -1).contains(p)) {
          EXPECT_EQ(Pixel(result, x, y), 0xFFFF0000u) << x << "," << y;
        } else if (!drawing.adjusted(-1, -1, 1, 1).contains(p)) {
          EXPECT_EQ(qAlpha(Pixel(result, x, y)), 0) << x << "," << y;
        }
      }
  }

  // Decoding anything else resets the size.
  g.BinToPicture(wide);
  // The size belongs to the latest decode on this thread, so it has to be read before the next
  // call.
  g.BinToPicture(g.PictureToBin(TwoColours(4, 4), QStringLiteral("png")));
  EXPECT_EQ(g.OrgWidth(), 0);
  EXPECT_EQ(g.OrgHeight(), 0);
}

TEST(PictureDecode, SvgSizeIsKeptPerThread) {
  claGraphicsLibrary g;
  // Both threads use the same object, so the size can only differ if it is stored per thread.
  g.BinToPicture(Svg(QStringLiteral("width=\"30\" height=\"20\"")));
  std::thread worker([&g] {
    g.BinToPicture(Svg(QStringLiteral("width=\"70\" height=\"60\"")));
    EXPECT_EQ(g.OrgWidth(), 70);
  });
  // Joining first makes sure that the other decode has happened before this thread's size is read
  // again; it also keeps g alive for as long as the worker uses it.
  worker.join();
  EXPECT_EQ(g.OrgWidth(), 30);
  EXPECT_EQ(g.OrgHeight(), 20);
}

TEST(PictureFiles, OpenAsPicture) {
  claGraphicsLibrary g;
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("a.png"));
  const QString svg = dir.filePath(QStringLiteral("b.svg"));
  const QString text = dir.filePath(QStringLiteral("c.txt"));
  ASSERT_TRUE(g.SaveAsPicture(png, QStringLiteral("png"), TwoColours(6, 4)));
  {
    // The file closes at the end of its block, which writes out the buffered bytes before the
    // library opens it by name.
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Svg(QStringLiteral("width=\"30\" height=\"20\"")));
  }
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
  }
  EXPECT_EQ(g.OpenAsPicture(png).size(), QSize(6, 4));
  EXPECT_EQ(g.OpenAsPicture(svg).size(), QSize(30, 20));
  // Opening an SVG file sets the size just as decoding its bytes does.
  EXPECT_EQ(g.OrgWidth(), 30);
  // A missing file, a file that is no picture, a folder and an empty name all give a null picture,
  // not an exception.
  for (const QString& bad : {dir.filePath(QStringLiteral("missing.png")), text, dir.path(), QString()})
    EXPECT_TRUE(g.OpenAsPicture(bad).isNull()) << bad.toStdString();
}

TEST(PictureFiles, SaveAsPicture) {
  claGraphicsLibrary g;
  QTemporaryDir dir;
  const QImage picture = TwoColours(10, 10);
  struct Row {
    const char* name;
    QString file;
    QString format;
    QImage picture;
    bool expected;
    const char* magic;  // what the file starts with; nullptr: no file
  };
  // The format is named in either letter case. Failures are told by the return value alone, and
  // none of them may leave a file behind.
  const Row rows[] = {
      {"png", dir.filePath(QStringLiteral("a.png")), QStringLiteral("png"), picture, true, "\x89PNG"},
      {"jpg", dir.filePath(QStringLiteral("b.jpg")), QStringLiteral("jpg"), picture, true, "\xFF\xD8"},
      {"upper-case name", dir.filePath(QStringLiteral("c.png")), QStringLiteral("PNG"), picture, true, "\x89PNG"},
      {"unknown format writes nothing and fails", dir.filePath(QStringLiteral("d.gif")), QStringLiteral("gif"), picture,
       false, nullptr},
      {"no picture", dir.filePath(QStringLiteral("e.png")), QStringLiteral("png"), QImage(), false, nullptr},
      {"folder missing", dir.filePath(QStringLiteral("none/f.png")), QStringLiteral("png"), picture, false, nullptr},
      {"no file", QString(), QStringLiteral("png"), picture, false, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(g.SaveAsPicture(r.file, r.format, r.picture), r.expected);
    QFile file(r.file);
    if (!r.magic) {
      // An empty name has no file to look for, so only the return value is checked in that row.
      EXPECT_FALSE(!r.file.isEmpty() && file.exists());
      continue;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The leading bytes show which format was really written, whatever the file is called.
    EXPECT_TRUE(file.readAll().startsWith(r.magic));
  }

  // A JPEG's quality is the caller's.
  const QString low = dir.filePath(QStringLiteral("low.jpg"));
  const QString high = dir.filePath(QStringLiteral("high.jpg"));
  // Noise is used because a plain picture would compress to nearly nothing at any quality, and the
  // two sizes would hardly differ.
  QImage noisy = claGraphicsLibrary::NewAlphaPicture(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) noisy.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
  // The fourth argument is the date, left out here, and the last one the quality.
  ASSERT_TRUE(g.SaveAsPicture(low, QStringLiteral("jpg"), noisy, std::nullopt, 10));
  ASSERT_TRUE(g.SaveAsPicture(high, QStringLiteral("jpg"), noisy, std::nullopt, 95));
  EXPECT_LT(QFileInfo(low).size(), QFileInfo(high).size());

  // A failed save leaves the file that was there.
  const QString kept = dir.filePath(QStringLiteral("a.png"));
  // Relies on the first row of the table above having written a.png. The file is closed again when
  // the lambda returns, before the saves try to replace it.
  const QByteArray before = [&] { QFile f(kept); f.open(QIODevice::ReadOnly); return f.readAll(); }();
  EXPECT_FALSE(g.SaveAsPicture(kept, QStringLiteral("tiff"), picture));
  EXPECT_FALSE(g.SaveAsPicture(kept, QStringLiteral("png"), QImage()));
  QFile after(kept);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

TEST(PictureFiles, SaveAsPictureWithDate) {
  claGraphicsLibrary g;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("dated.png"));
  // A claDate holds seconds since 1970, the same count that toSecsSinceEpoch gives back.
  const claDate date{1500000000.0};  // 2017-07-14 02:40 UTC
  ASSERT_TRUE(g.SaveAsPicture(file, QStringLiteral("png"), TwoColours(4, 4), date));
  EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), 1500000000);
  const QString undated = dir.filePath(QStringLiteral("undated.png"));
  ASSERT_TRUE(g.SaveAsPicture(undated, QStringLiteral("png"), TwoColours(4, 4)));
  // Without a date the file keeps the time of its writing, which is later than the fixed date on a
  // computer whose clock is right.
  EXPECT_GT(QFileInfo(undated).lastModified().toSecsSinceEpoch(), 1500000000);
}
