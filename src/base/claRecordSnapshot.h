#pragma once

#include "claDynamicVariables.h"

#include <QByteArray>
#include <QtGlobal>
#include <vector>

class QCryptographicHash;
class claBinaryStream;

// The bytes a writer gives a recording claBinaryStream, kept so that they can be written out
// later, on another thread, exactly as the writer would have written them then. Small fields are
// copied; a store's record is kept frozen (claDynamicVariables::Frozen: its values shared, not
// serialised); a large block the writer hands over shared (media bytes) is kept by reference. So
// a snapshot of a whole document costs its stores' own entries and its small fields, never a
// second copy of its texts or media, and taking it costs no serialisation on the writer's thread.
//
// Made on the writer's thread; afterwards used by one thread at a time.
class claRecordSnapshot {
 public:
  void Raw(const void* data, qint64 size);
  // `bytes` from `at` on, `size` of them, held, not copied.
  void Shared(const QByteArray& bytes, qint64 at, qint64 size);
  void Store(claDynamicVariables::Frozen store, bool design, bool bigEndian);

  // Writes everything recorded, in its order, and lets go of each piece once it is written, so
  // that what the snapshot held shrinks as the file grows. Errors pass to the caller (the
  // snapshot is then spent). `digest`, when given, takes every byte written, in order.
  void WriteOut(claBinaryStream& stream, QCryptographicHash* digest = nullptr);
  // The pieces recorded (small fields between two others count as one).
  size_t Pieces() const { return mPieces.size(); }

 private:
  enum class Kind : quint8 { Shared, Store };
  struct Piece {
    qint64 rawEnd = 0;  // the small fields before this piece end here in mRaw
    Kind kind = Kind::Store;
    bool design = false;
    bool bigEndian = false;
    size_t index = 0;  // into mShared or mStores
  };
  struct SharedBytes {
    QByteArray bytes;
    qint64 at = 0;
    qint64 size = 0;
  };
  QByteArray mRaw;
  std::vector<Piece> mPieces;
  std::vector<SharedBytes> mShared;
  std::vector<claDynamicVariables::Frozen> mStores;
};
