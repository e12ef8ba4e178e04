/*
 * Spreads each write over chunks reserved at full size, so appending never moves bytes already
 * stored.
 */
#include "claChunkBuffer.h"

#include <algorithm>

claChunkBuffer::claChunkBuffer() { open(QIODevice::WriteOnly); }

QList<QByteArray> claChunkBuffer::TakeChunks() {
  QList<QByteArray> chunks = std::move(mChunks);
  mChunks.clear();
  mSize = 0;
  return chunks;
}

qint64 claChunkBuffer::writeData(const char* data, qint64 size) {
  qint64 left = size;
  while (left > 0) {
    if (mChunks.isEmpty() || mChunks.constLast().size() >= kChunkBytes) {
      mChunks.append(QByteArray());
      mChunks.last().reserve(kChunkBytes);
    }
    QByteArray& chunk = mChunks.last();
    // With 1 MiB free in the last chunk, 6 MiB are split into 1 there, 4 in a new chunk and 1 in
    // another.
    const qint64 n = std::min(left, kChunkBytes - chunk.size());
    chunk.append(data, n);
    data += n;
    left -= n;
  }
  mSize += size;
  return size;
}
