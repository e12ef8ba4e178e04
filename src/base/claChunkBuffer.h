#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

// A write-only device that keeps what is written as a list of byte arrays of about ChunkBytes
// each, instead of one array: a large output never has to be copied to grow, so each write costs
// the bytes it brings and no more. The chunks are handed over whole (TakeChunks) and may then be
// read on another thread.
class claChunkBuffer : public QIODevice {
 public:
  static constexpr qint64 kChunkBytes = 4 << 20;
  claChunkBuffer();

  // The chunks written so far, in order; the device is empty afterwards.
  QList<QByteArray> TakeChunks();
  // The bytes written since the last TakeChunks.
  qint64 Size() const { return mSize; }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  QList<QByteArray> mChunks;
  qint64 mSize = 0;
};
