// A picture whose decoder warns of damage while it decodes it is told as damaged, with the
// decoder's words, by the decode on its own thread only; the decoder's other messages and those of
// other threads go on to the handler that was there before.
#include "claDecoderWarnings.h"
#include "claMediaPictureCodec.h"
#include "support/claTestPictures.h"

#include <QImage>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QByteArray WholeJpeg() {
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(20, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 90);
  return bytes;
}

struct Decoded {
  bool picture = false;
  QString why;
  QString damage;
};

Decoded Decode(const QByteArray& bytes) {
  Decoded out;
  int w = 0, h = 0;
  out.picture = !claMediaPictureCodec::BinToPicture(bytes, 0, 0, true, &w, &h, &out.why, &out.damage).isNull();
  return out;
}

// What reached the handler installed before the first capture.
QMutex gPassedLock;
QStringList gPassed;
void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
  const QMutexLocker lock(&gPassedLock);
  gPassed << message;
}

}  // namespace

TEST(DecoderWarnings, ADamagedJpegDecodesAndIsToldAsDamagedAWholeOneIsNot) {
  const struct {
    const char* name;
    QByteArray bytes;
    bool damaged;
  } rows[] = {
      {"a whole JPEG", WholeJpeg(), false},
      {"a JPEG with a stretch of its data gone", claDamagedJpeg(), true},
      {"a whole PNG", claTestPng(30, 20), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.bytes.isEmpty());
    const Decoded d = Decode(row.bytes);
    EXPECT_TRUE(d.picture) << d.why.toStdString();
    EXPECT_EQ(!d.damage.isEmpty(), row.damaged) << d.damage.toStdString();
  }
}

TEST(DecoderWarnings, DecodesSideBySideSeeOnlyTheirOwnWarnings) {
  const QByteArray whole = WholeJpeg();
  const QByteArray damaged = claDamagedJpeg();
  std::atomic<int> wrong{0};
  std::atomic<int> decodes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const bool bad = (t + round) % 2 == 1;
        const Decoded d = Decode(bad ? damaged : whole);
        if (!d.picture || d.damage.isEmpty() == bad) ++wrong;
        ++decodes;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(decodes.load(), 8 * 40);
  EXPECT_EQ(wrong.load(), 0) << "decodes that were told another thread's damage, or none of their own";
}

TEST(DecoderWarnings, WhatNoCaptureKeepsGoesToTheHandlerBefore) {
  // The recorder comes first in this process; the first capture installs its handler over it.
  const QtMessageHandler before = qInstallMessageHandler(&Record);
  {
    claDecoderWarnings kept;
    qWarning("kept by the capture");
    EXPECT_EQ(kept.Messages(), QStringList{QStringLiteral("kept by the capture")});
    std::thread other([] { qWarning("from another thread"); });
    other.join();
    qInfo("an info message");
  }
  qWarning("after the capture");
  {
    const QMutexLocker lock(&gPassedLock);
    EXPECT_EQ(gPassed, (QStringList{"from another thread", "an info message", "after the capture"}));
  }
  // The capture's handler stays, passing on to whatever it found.
  qInstallMessageHandler(before);
}
