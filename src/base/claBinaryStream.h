#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <atomic>
#include <cstdint>

class QIODevice;
class claRecordSnapshot;

// The binary stream of every record the program writes: project files, design files, undo journal.
// Numbers are little-endian unless the stream is switched to big-endian (the undo journal's
// records, nested store and object records included, are big-endian). Reads, counts and sizes are
// checked against what remains, so a damaged or hostile file ends in a claIOException (a count:
// claFormatException) instead of a crash, a hang or a huge allocation. A read buffers no more than
// the bytes it has found there, however large a size it is asked for.
//
// Three backings: a growable memory buffer (writing), given bytes (reading), or a QIODevice (both).
// Memory backings work on the bytes directly; a device is buffered in 64 KiB chunks.
class claBinaryStream {
 public:
  // Writes append to *buffer, which must outlive the stream.
  explicit claBinaryStream(QByteArray* buffer);
  // Reads the given bytes (shared, not copied).
  explicit claBinaryStream(const QByteArray& bytes);
  // Reads or writes the open device, which must outlive the stream. Not owned.
  explicit claBinaryStream(QIODevice* device);
  // Records what is written into `snapshot` (which must outlive the stream), to be written out
  // later: a store's Save keeps its entries there instead of writing them (Recording).
  explicit claBinaryStream(claRecordSnapshot* snapshot);
  ~claBinaryStream();

  // Byte order of every number written or read from now on; little-endian by default.
  void SetBigEndian(bool bigEndian) { mBigEndian = bigEndian; }
  bool BigEndian() const { return mBigEndian; }

  claBinaryStream(const claBinaryStream&) = delete;
  claBinaryStream& operator=(const claBinaryStream&) = delete;

  void WriteInt32(qint32 v);
  void WriteUInt32(quint32 v);
  void WriteInt64(qint64 v);
  void WriteUInt64(quint64 v);
  void WriteDouble(double v);
  void WriteBoolean(bool v);
  void WriteByte(quint8 v);
  void WriteBytes(const char* data, qint64 size);
  void WriteBytes(const QByteArray& bytes) { WriteBytes(bytes.constData(), bytes.size()); }
  // `size` bytes of `bytes` from `at` on; a recording stream holds them shared instead of copying.
  void WriteShared(const QByteArray& bytes, qint64 at, qint64 size);
  // The snapshot a recording stream writes into; null for every other stream.
  claRecordSnapshot* Recording() const { return mRecording; }
  // One length byte, then the bytes. Longer text is cut at 255 bytes on a UTF-8 character boundary.
  void WritePString(const QByteArray& utf8);
  void WritePString(const QString& text) { WritePString(text.toUtf8()); }

  qint32 ReadInt32();
  quint32 ReadUInt32();
  qint64 ReadInt64();
  quint64 ReadUInt64();
  double ReadDouble();
  bool ReadBoolean();
  quint8 ReadByte();
  // Appends to a byte array as the stream writes into one: in place when an unshared buffer has
  // room, else growing it geometrically.
  static void Append(QByteArray& bytes, const void* data, qint64 size);

  // How a count field is written. A value outside its form is damage and refused: it would
  // otherwise read as an empty list and lose what follows without a word.
  enum class CountForm {
    Count,        // the number of elements; negative is damage
    CountOrNone,  // the number of elements, or -1 for none (old writers); below -1 is damage
    LastIndex,    // the last element's index (one less than their number); -1 means none
    VersionOne,   // a count of the version-1 format, whose writers used any negative for none
  };
  // The number of elements a 32-bit count field announces, each of which takes at least
  // minBytesEach bytes of what follows. A count the bytes left cannot hold is refused here, before
  // a reader allocates anything for it: claFormatException "N <what> announced at byte P, but
  // only L bytes follow". Every count a reader takes from outside bytes goes through this.
  qint32 ReadCount(qint64 minBytesEach, QStringView what, CountForm form = CountForm::Count);
  // The same check for a count or size the stream did not read itself (a record's value, read
  // at byte `at`): refused as ReadCount refuses it, negative included.
  void RequireRoom(qint64 count, qint64 minBytesEach, QStringView what, qint64 at) const;

  // Exactly size bytes; fewer remaining is an error, checked before anything is allocated.
  QByteArray ReadBytes(qint64 size);
  QByteArray ReadPString();
  // The next size bytes without a copy (meant for short fields); valid until the next read.
  QByteArrayView ReadView(qint64 size);
  // The next `size` bytes as a share of the stream's read buffer, and where they start in it; the
  // stream moves past them. For bytes handed whole to another reader (a thread): they are not
  // copied, and the stream never writes into a buffer it shared, so the share stays as it was
  // however the stream reads on. Fewer remaining is an error, as for ReadBytes.
  struct Shared {
    QByteArray buffer;
    qint64 at = 0;
  };
  Shared ReadShared(qint64 size);
  // The bytes buffered from the read position on, at least `wanted` of them unless the data ends
  // sooner, for a reader that takes a run of small fields in place instead of one call per field;
  // valid until the next read. Skip then moves past the bytes it took.
  QByteArrayView Ahead(qint64 wanted) {
    const qint64 buffered = mIn.size() - mInPos;
    return buffered >= wanted ? QByteArrayView(mIn.constData() + mInPos, buffered) : AheadRefilled(wanted);
  }
  void Skip(qint64 size) { mInPos += size; }

  // Whether Rewind can go back anywhere: a stream reading given bytes or a random-access device.
  bool Rewindable() const;
  // Back to `position` (at most Position()) of a Rewindable stream, to read the same bytes again;
  // Position() and Remaining() are as they were when the stream was there before.
  void Rewind(qint64 position);

  // Bytes left to read; for a sequential device only what is already known to be there.
  qint64 Remaining() const;
  bool EndOfFile() const { return Remaining() <= 0; }
  // Bytes read or written so far.
  qint64 Position() const;

  // Pushes buffered writes to the device; errors raise claIOException (a file the system refuses:
  // claFileSystemException, naming the file and the system's reason).
  void Flush();
  void Close();
  // Adds every byte handed to the device to `counter` (null: none), for a progress bar that another
  // thread reads.
  void CountWrittenInto(std::atomic<qint64>* counter) { mCounted = counter; }

 private:
  std::atomic<qint64>* mCounted = nullptr;
  void Put(const void* data, qint64 size);
  void WriteToDevice(const char* data, qint64 size);
  void Take(void* data, qint64 size);
  const char* Peek(qint64 size);
  bool Refill(qint64 wanted);
  QByteArrayView AheadRefilled(qint64 wanted);
  [[noreturn]] void ThrowEnd(qint64 wanted) const;

  QByteArray* mOut = nullptr;     // memory writing
  claRecordSnapshot* mRecording = nullptr;
  QByteArray mIn;                 // memory reading, or the device read buffer
  qint64 mInPos = 0;
  QIODevice* mDevice = nullptr;
  QByteArray mWriteBuffer;        // device writing
  qint64 mDeviceConsumed = 0;     // bytes of the device consumed into mIn before mInPos
  // The size of a random-access device as last asked (-1 not yet, or stale after a write): each
  // ask of a file is a system call, and the readers check every count they read against it.
  mutable qint64 mDeviceSize = -1;
  bool mClosed = false;
  bool mBigEndian = false;
};

// Cuts UTF-8 text to at most maxBytes without splitting a character.
QByteArray claTruncateUtf8(const QByteArray& utf8, qsizetype maxBytes);
