// Memory that runs short while a picture is decoded is memory, never damage. Qt's readers answer a
// failed allocation inside the decoder as a read error, as they answer damaged bytes: under a cap
// on the address space, with threads of the same process taking and giving back memory meanwhile
// (a busy machine), an intact picture decodes or ends as memory that ran short, and is never told
// as damaged; a damaged one is always told as damaged; neither ends the process. Each decode runs
// in a helper process of its own (solvanto_picture_helper), which the cap binds alone.
#include "claMediaPictureCodec.h"
#include "support/claAddressSpaceRoom.h"
#include "support/claTestPictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A photo-like PNG: noise, which compresses little, so its rows take the decoder's memory.
QByteArray NoisyPng(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = 0xff000000u | (random.generate() & 0xffffffu);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

QByteArray NoisyJpeg(int width, int height) {
  QImage picture;
  picture.loadFromData(NoisyPng(width, height), "PNG");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 90);
  return bytes;
}

// The same with a byte of its pixel data changed: its check sum no longer holds.
QByteArray DamagedPng(int width, int height) {
  QByteArray bytes = NoisyPng(width, height);
  const qsizetype idat = bytes.indexOf("IDAT");
  bytes[idat + 40] = char(bytes[idat + 40] ^ 0x5a);
  return bytes;
}

// What the helper's decode of `file` with `room` bytes of address space to spare told: "picture",
// "damaged", "memory", "other", or "ended" for a helper that did not end by itself with a word.
QString DecodeShortOfRoom(const QString& file, qint64 room) {
  QProcess helper;
  helper.start(QStringLiteral(SOLVANTO_PICTURE_HELPER), {QStringLiteral("decode"), file, QString::number(room)});
  if (!helper.waitForFinished(120000)) {
    helper.kill();
    helper.waitForFinished();
    return QStringLiteral("hung");
  }
  const QByteArray line = helper.readAllStandardOutput();
  if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0 || !line.startsWith("told "))
    return QStringLiteral("ended");
  return QString::fromLatin1(line.mid(5).split(' ').front().trimmed());
}

}  // namespace

TEST(PictureMemory, ShortOfMemoryAnIntactPictureIsNeverDamagedAndADamagedOneAlwaysIs) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than any room the helper is given";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* name;
    QByteArray bytes;
    bool damaged;
    qint64 from, to;  // the rooms tried
  } rows[] = {
      // From less room than its pixels take to more than its whole decode needs.
      {"an intact photo", NoisyPng(1500, 1000), false, 3 << 20, 18 << 20},
      {"an intact JPEG photo", NoisyJpeg(1500, 1000), false, 3 << 20, 18 << 20},
      // Small: what it needs is there at every room; its damage shows in any.
      {"a damaged photo", DamagedPng(60, 40), true, 3 << 20, 18 << 20},
      {"a damaged JPEG", claUndecodablePictures().front().bytes, true, 3 << 20, 18 << 20},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = dir.filePath(QString::fromLatin1(row.name));
    {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(row.bytes);
    }
    // With memory to spare, as its bytes are.
    QString why, damage;
    EXPECT_EQ(claMediaPictureCodec::BinToPicture(row.bytes, 0, 0, true, nullptr, nullptr, &why, &damage).isNull(), row.damaged)
        << why.toStdString();
    QStringList told;
    for (qint64 room = row.from; room <= row.to; room += 512 << 10) told << DecodeShortOfRoom(file, room);
    const QString all = told.join(u' ');
    std::printf("%s, room by room: %s\n", row.name, all.toLocal8Bit().constData());
    for (const QString& one : told) {
      if (row.damaged)
        EXPECT_EQ(one, QStringLiteral("damaged")) << all.toStdString();
      else
        EXPECT_TRUE(one == u"picture" || one == u"memory") << "an intact picture told as " << one.toStdString() << ": " << all.toStdString();
    }
    if (!row.damaged)
      EXPECT_TRUE(told.contains(QStringLiteral("memory")) && told.contains(QStringLiteral("picture")))
          << "the rooms did not span the decode's need: " << all.toStdString();
  }
}
