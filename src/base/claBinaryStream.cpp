#include "claBinaryStream.h"
#include "Multilingual.h"
#include "claRecordSnapshot.h"

#include "claException.h"

#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The part a damaged count announced, as the user's language names it: the readers name it in
// English (cheap, and only a failure reads it); a name the table has not is shown as it came.
QString Shown(QStringView what) {
  static const struct {
    const char16_t* english;
    const char* key;
  } kParts[] = {
      {u"media files", "StreamPartMediaFiles"},
      {u"pages", "StreamPartPages"},
      {u"page templates", "StreamPartPageTemplates"},
      {u"area templates", "StreamPartAreaTemplates"},
      {u"font templates", "StreamPartFontTemplates"},
      {u"areas", "StreamPartAreas"},
      {u"spaces", "StreamPartSpaces"},
      {u"items", "StreamPartItems"},
      {u"entries", "StreamPartEntries"},
      {u"alignment guides", "StreamPartGuides"},
      {u"code snippets", "StreamPartCodeSnippets"},
      {u"bytes of the preview picture", "StreamPartPreviewBytes"},
      {u"bytes of a text", "StreamPartTextBytes"},
      {u"bytes of an old value", "StreamPartOldValueBytes"},
  };
  for (const auto& part : kParts)
    if (what == QStringView(part.english)) return Multilingual::GetStringOr(QString::fromLatin1(part.key), what.toString());
  // Parts that name what they belong to: "bytes of the media file "a.png"".
  static const struct {
    QStringView start;
    const char* key;
  } kNamed[] = {{u"bytes of the media file \"", "StreamPartMediaFileBytes"},
                {u"bytes of the old value of \"", "StreamPartOldValueOfBytes"}};
  for (const auto& named : kNamed)
    if (what.startsWith(named.start) && what.endsWith(u'"'))
      return Multilingual::GetStringOr(QString::fromLatin1(named.key), what.toString(),
                                       what.mid(named.start.size()).chopped(1).toString());
  return what.toString();
}
constexpr qint64 kChunk = 64 * 1024;
}

QByteArray claTruncateUtf8(const QByteArray& utf8, qsizetype maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  qsizetype cut = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (cut > 0 && (static_cast<quint8>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.left(cut);
}

claBinaryStream::claBinaryStream(QByteArray* buffer) : mOut(buffer) {
  if (!buffer) throw claNilObjectException(QStringLiteral("No buffer for the stream."));
}

claBinaryStream::claBinaryStream(const QByteArray& bytes) : mIn(bytes) {}

claBinaryStream::claBinaryStream(QIODevice* device) : mDevice(device) {
  if (!device) throw claNilObjectException(QStringLiteral("No device for the stream."));
}

claBinaryStream::claBinaryStream(claRecordSnapshot* snapshot) : mRecording(snapshot) {
  if (!snapshot) throw claNilObjectException(QStringLiteral("No snapshot for the stream."));
}

claBinaryStream::~claBinaryStream() {
  // A destructor must not throw; callers that care about write errors call Flush or Close first.
  try {
    if (mDevice && !mWriteBuffer.isEmpty()) Flush();
  } catch (...) {
  }
}

void claBinaryStream::Append(QByteArray& bytes, const void* data, qint64 size) {
  // QByteArray::append goes through a general insert; small fields are written directly. With
  // room after the bytes of an unshared buffer, they go in place (and the terminating zero
  // after them) without the checks of a resize.
  QByteArray::DataPointer& d = bytes.data_ptr();
  if (!d.needsDetach() && d.freeSpaceAtEnd() > size) {
    char* end = d.data() + d.size;
    std::memcpy(end, data, size_t(size));
    d.size += size;
    end[size] = '\0';
    return;
  }
  const qsizetype at = bytes.size();
  if (bytes.capacity() < at + size) bytes.reserve(std::max<qsizetype>(64, (at + size) * 2));
  bytes.resize(at + size);
  std::memcpy(bytes.data() + at, data, size_t(size));
}

void claBinaryStream::Put(const void* data, qint64 size) {
  if (mRecording) {
    mRecording->Raw(data, size);
    return;
  }
  if (mOut) {
    Append(*mOut, data, size);
    return;
  }
  if (!mDevice) throw claIOException(QStringLiteral("The stream is not open for writing."));
  if (size >= kChunk) {
    // A large block (media bytes) goes to the device as it is, not through a copy in the buffer.
    Flush();
    mDeviceSize = -1;
    WriteToDevice(static_cast<const char*>(data), size);
    mDeviceConsumed += size;
    return;
  }
  // As above: fields go straight into a buffer that holds a chunk and one more field.
  const qsizetype at = mWriteBuffer.size();
  if (mWriteBuffer.capacity() < at + size) mWriteBuffer.reserve(std::max<qsizetype>(2 * kChunk, at + size));
  mWriteBuffer.resize(at + size);
  std::memcpy(mWriteBuffer.data() + at, data, size);
  if (mWriteBuffer.size() >= kChunk) Flush();
}

void claBinaryStream::Flush() {
  if (!mDevice || mWriteBuffer.isEmpty()) return;
  mDeviceSize = -1;
  try {
    WriteToDevice(mWriteBuffer.constData(), mWriteBuffer.size());
  } catch (...) {
    mWriteBuffer.clear();
    throw;
  }
  mDeviceConsumed += mWriteBuffer.size();
  mWriteBuffer.resize(0);  // keeps its room for the next chunk
}

// A file keeps its own buffer, so a full disk shows only when that buffer is flushed; and Qt drops
// the system's reason between that buffer and its file engine, which Try keeps.
void claBinaryStream::WriteToDevice(const char* data, qint64 size) {
  auto* file = qobject_cast<QFileDevice*>(mDevice);
  if (!file) {
    if (mDevice->write(data, size) != size)
      throw claIOException(Multilingual::GetStringOr(QStringLiteral("StreamCannotWrite"), QStringLiteral("Could not write: <!%PLACEHOLDER#1%!>"), mDevice->errorString()));
    if (mCounted) mCounted->fetch_add(size, std::memory_order_relaxed);
    return;
  }
  const QString doing = Multilingual::GetStringOr(QStringLiteral("FileCannotWrite"), QStringLiteral("Cannot write"));
  claFileSystemException::Try(doing, file->fileName(), *file, [&] { return file->write(data, size) == size; });
  claFileSystemException::Try(doing, file->fileName(), *file, [&] { return file->flush(); });
  if (mCounted) mCounted->fetch_add(size, std::memory_order_relaxed);
}

void claBinaryStream::Close() {
  if (mClosed) return;
  Flush();
  mClosed = true;
}

bool claBinaryStream::Refill(qint64 wanted) {
  if (!mDevice) return false;
  // Keep the unread tail at the front of the same allocation, then append fresh device bytes.
  // (QByteArray::remove at the front only moves the start onward: the room at the end shrinks and
  // every refill would allocate, and fill page by page, a new buffer.)
  if (mInPos > 0) {
    const qsizetype rest = mIn.size() - mInPos;
    if (mIn.isDetached()) {
      char* data = mIn.data();
      std::memmove(data, data + mInPos, size_t(rest));
      mIn.resize(rest);
    } else {
      // A reader holds the buffer (ReadShared): only the unread tail moves, into a buffer of its own.
      // It keeps the shared buffer's room, which the reading so far needed.
      QByteArray own;
      own.reserve(std::max<qsizetype>(mIn.capacity(), rest + kChunk));
      own.append(mIn.constData() + mInPos, rest);
      mIn = std::move(own);
    }
    // Counted only once the bytes moved: memory that ran out above leaves the stream where it
    // was, so that it can still go back (a read that went wrong the stream's account would send
    // it to another place, or before its start).
    mDeviceConsumed += mInPos;
    mInPos = 0;
  }
  while (mIn.size() < wanted) {
    // The buffer grows by what it holds at most, so a size the data does not have (a damaged
    // length) costs no more room than the bytes that are there.
    const qint64 want = std::clamp<qint64>(wanted - mIn.size(), kChunk, std::max<qint64>(kChunk, mIn.size()));
    const qsizetype before = mIn.size();
    mIn.resize(before + want);
    const qint64 got = mDevice->read(mIn.data() + before, want);
    if (got <= 0) {
      mIn.resize(before);
      if (got < 0 || !mDevice->waitForReadyRead(0)) return mIn.size() >= wanted;
      continue;
    }
    mIn.resize(before + got);
  }
  return true;
}

void claBinaryStream::ThrowEnd(qint64 wanted) const {
  throw claIOException(Multilingual::GetStringOr(QStringLiteral("StreamEndsEarly"), QStringLiteral("The data ends early: <!%PLACEHOLDER#1%!> bytes wanted at byte <!%PLACEHOLDER#2%!>, <!%PLACEHOLDER#3%!> left."), QString::number(wanted),
                                               QString::number(Position()),
                                               QString::number(std::max<qint64>(0, Remaining()))));
}

const char* claBinaryStream::Peek(qint64 size) {
  if (mIn.size() - mInPos < size && !Refill(size)) ThrowEnd(size);
  return mIn.constData() + mInPos;
}

QByteArrayView claBinaryStream::AheadRefilled(qint64 wanted) {
  // Refill stops short only at the end of the data: what is there is the answer then.
  Refill(wanted);
  return QByteArrayView(mIn.constData() + mInPos, mIn.size() - mInPos);
}

void claBinaryStream::Take(void* data, qint64 size) {
  const char* p = Peek(size);
  std::memcpy(data, p, size);
  mInPos += size;
}

bool claBinaryStream::Rewindable() const {
  if (mOut || !mWriteBuffer.isEmpty()) return false;
  return !mDevice || (mDevice->isReadable() && !mDevice->isSequential());
}

void claBinaryStream::Rewind(qint64 position) {
  if (!Rewindable() || position < 0 || position > Position())
    throw claIOException(Multilingual::GetStringOr(QStringLiteral("StreamCannotGoBack"), QStringLiteral("The stream cannot go back to byte <!%PLACEHOLDER#1%!>."), QString::number(position)));
  if (!mDevice || position >= mDeviceConsumed) {
    mInPos = position - mDeviceConsumed;
    return;
  }
  // The device stands past every byte consumed and buffered; where the stream began is what it
  // counts positions from.
  const qint64 began = mDevice->pos() - mIn.size() - mDeviceConsumed;
  if (!mDevice->seek(began + position))
    throw claIOException(Multilingual::GetStringOr(QStringLiteral("StreamCannotReadAgain"), QStringLiteral("The file cannot be read again from byte <!%PLACEHOLDER#1%!>: <!%PLACEHOLDER#2%!>"), QString::number(position),
                                                 mDevice->errorString()));
  mIn.clear();
  mInPos = 0;
  mDeviceConsumed = position;
}

qint64 claBinaryStream::Remaining() const {
  qint64 buffered = mIn.size() - mInPos;
  if (mDevice && mDevice->isReadable()) {
    if (mDevice->isSequential())
      buffered += mDevice->bytesAvailable();
    else {
      if (mDeviceSize < 0) mDeviceSize = mDevice->size();
      buffered += std::max<qint64>(0, mDeviceSize - mDevice->pos());
    }
  }
  return buffered;
}

qint64 claBinaryStream::Position() const {
  if (mOut) return mOut->size();
  if (mDevice) return mDeviceConsumed + mInPos + mWriteBuffer.size();
  return mInPos;
}

void claBinaryStream::WriteInt32(qint32 v) {
  const qint32 out = mBigEndian ? qToBigEndian(v) : qToLittleEndian(v);
  Put(&out, 4);
}
void claBinaryStream::WriteUInt32(quint32 v) {
  const quint32 out = mBigEndian ? qToBigEndian(v) : qToLittleEndian(v);
  Put(&out, 4);
}
void claBinaryStream::WriteInt64(qint64 v) {
  const qint64 out = mBigEndian ? qToBigEndian(v) : qToLittleEndian(v);
  Put(&out, 8);
}
void claBinaryStream::WriteUInt64(quint64 v) {
  const quint64 out = mBigEndian ? qToBigEndian(v) : qToLittleEndian(v);
  Put(&out, 8);
}
void claBinaryStream::WriteDouble(double v) {
  quint64 bits;
  std::memcpy(&bits, &v, 8);
  WriteUInt64(bits);
}
void claBinaryStream::WriteBoolean(bool v) { WriteByte(v ? 1 : 0); }
void claBinaryStream::WriteByte(quint8 v) { Put(&v, 1); }
void claBinaryStream::WriteBytes(const char* data, qint64 size) {
  if (size > 0) Put(data, size);
}
void claBinaryStream::WriteShared(const QByteArray& bytes, qint64 at, qint64 size) {
  if (size <= 0) return;
  if (at < 0 || at + size > bytes.size()) throw claIOException(QStringLiteral("A write past the end of its bytes."));
  if (mRecording)
    mRecording->Shared(bytes, at, size);
  else
    Put(bytes.constData() + at, size);
}

void claBinaryStream::WritePString(const QByteArray& utf8) {
  const QByteArray cut = claTruncateUtf8(utf8, 255);
  WriteByte(static_cast<quint8>(cut.size()));
  WriteBytes(cut);
}

qint32 claBinaryStream::ReadInt32() {
  qint32 v;
  Take(&v, 4);
  return mBigEndian ? qFromBigEndian(v) : qFromLittleEndian(v);
}
quint32 claBinaryStream::ReadUInt32() {
  quint32 v;
  Take(&v, 4);
  return mBigEndian ? qFromBigEndian(v) : qFromLittleEndian(v);
}
qint64 claBinaryStream::ReadInt64() {
  qint64 v;
  Take(&v, 8);
  return mBigEndian ? qFromBigEndian(v) : qFromLittleEndian(v);
}
quint64 claBinaryStream::ReadUInt64() {
  quint64 v;
  Take(&v, 8);
  return mBigEndian ? qFromBigEndian(v) : qFromLittleEndian(v);
}
double claBinaryStream::ReadDouble() {
  const quint64 bits = ReadUInt64();
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
bool claBinaryStream::ReadBoolean() { return ReadByte() != 0; }
quint8 claBinaryStream::ReadByte() {
  quint8 v;
  Take(&v, 1);
  return v;
}
QByteArray claBinaryStream::ReadBytes(qint64 size) {
  if (size < 0) throw claIOException(Multilingual::GetStringOr(QStringLiteral("StreamNegativeLength"), QStringLiteral("Negative length <!%PLACEHOLDER#1%!> at byte <!%PLACEHOLDER#2%!>."), QString::number(size), QString::number(Position())));
  if (size == 0) return QByteArray();
  // Checked before allocating: a length field of a damaged file must not reserve gigabytes.
  if (mDevice == nullptr && mIn.size() - mInPos < size) ThrowEnd(size);
  // Asking a file for its size costs a system call: only when the buffer cannot answer.
  if (mDevice && mIn.size() - mInPos < size && Remaining() < size) ThrowEnd(size);
  if (!mDevice && mInPos == 0 && size == mIn.size()) {
    mInPos = size;
    return mIn;  // the whole input: share it
  }
  if (mDevice && size >= kChunk) {
    // A large block (media bytes) is read straight into its own buffer: one copy in memory, not two.
    QByteArray out;
    out.resize(size);
    const qint64 buffered = std::min<qint64>(mIn.size() - mInPos, size);
    std::memcpy(out.data(), mIn.constData() + mInPos, buffered);
    mInPos += buffered;
    qint64 got = buffered;
    while (got < size) {
      const qint64 n = mDevice->read(out.data() + got, size - got);
      if (n < 0 || (n == 0 && !mDevice->waitForReadyRead(0))) ThrowEnd(size - got);
      got += n;
    }
    mDeviceConsumed += size - buffered;
    return out;
  }
  const char* p = Peek(size);
  QByteArray out(p, size);
  mInPos += size;
  return out;
}

claBinaryStream::Shared claBinaryStream::ReadShared(qint64 size) {
  if (size < 0) throw claIOException(Multilingual::GetStringOr(QStringLiteral("StreamNegativeLength"), QStringLiteral("Negative length <!%PLACEHOLDER#1%!> at byte <!%PLACEHOLDER#2%!>."), QString::number(size), QString::number(Position())));
  if (size == 0) return {};
  // Checked before buffering: a length field of a damaged file must not reserve gigabytes.
  if (mIn.size() - mInPos < size && Remaining() < size) ThrowEnd(size);
  Peek(size);
  Shared shared{mIn, mInPos};
  mInPos += size;
  return shared;
}

qint32 claBinaryStream::ReadCount(qint64 minBytesEach, QStringView what, CountForm form) {
  const qint64 at = Position();
  const qint32 field = ReadInt32();
  const qint64 count = form == CountForm::LastIndex ? qint64(field) + 1 : qint64(field);
  if (field == -1 && form == CountForm::CountOrNone) return 0;
  if (field < 0 && form == CountForm::VersionOne) return 0;
  // The last index 2^31 - 1 announces one more element than a count can say.
  RequireRoom(std::min<qint64>(count, std::numeric_limits<qint64>::max()), minBytesEach, what, at);
  if (count > std::numeric_limits<qint32>::max())
    throw claFormatException(Multilingual::GetStringOr(QStringLiteral("StreamDamagedCount"), QStringLiteral("The file is damaged: <!%PLACEHOLDER#1%!> <!%PLACEHOLDER#2%!> announced at byte <!%PLACEHOLDER#3%!>."), QString::number(count), Shown(what),
                                                     QString::number(at)));
  return qint32(count);
}

void claBinaryStream::RequireRoom(qint64 count, qint64 minBytesEach, QStringView what, qint64 at) const {
  if (count < 0)
    throw claFormatException(Multilingual::GetStringOr(QStringLiteral("StreamDamagedCount"), QStringLiteral("The file is damaged: <!%PLACEHOLDER#1%!> <!%PLACEHOLDER#2%!> announced at byte <!%PLACEHOLDER#3%!>."), QString::number(count), Shown(what),
                                                     QString::number(at)));
  if (count == 0) return;
  const qint64 left = std::max<qint64>(0, Remaining());
  if (count > left / std::max<qint64>(1, minBytesEach))
    throw claFormatException(Multilingual::GetStringOr(QStringLiteral("StreamDamagedCountRoom"), QStringLiteral("The file is damaged: <!%PLACEHOLDER#1%!> <!%PLACEHOLDER#2%!> announced at byte <!%PLACEHOLDER#3%!>, but only <!%PLACEHOLDER#4%!> bytes follow."), QString::number(count),
                                                     Shown(what), QString::number(at), QString::number(left)));
}

QByteArray claBinaryStream::ReadPString() { return ReadBytes(ReadByte()); }
QByteArrayView claBinaryStream::ReadView(qint64 size) {
  if (size < 0) throw claIOException(Multilingual::GetStringOr(QStringLiteral("StreamNegativeLength"), QStringLiteral("Negative length <!%PLACEHOLDER#1%!> at byte <!%PLACEHOLDER#2%!>."), QString::number(size), QString::number(Position())));
  if (size == 0) return QByteArrayView();
  const char* p = Peek(size);
  mInPos += size;
  return QByteArrayView(p, size);
}
