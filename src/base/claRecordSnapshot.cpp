#include "claRecordSnapshot.h"

#include "claBinaryStream.h"

void claRecordSnapshot::Raw(const void* data, qint64 size) {
  if (size > 0) claBinaryStream::Append(mRaw, data, size);
}

void claRecordSnapshot::Shared(const QByteArray& bytes, qint64 at, qint64 size) {
  if (size <= 0) return;
  mPieces.push_back({mRaw.size(), Kind::Shared, false, false, mShared.size()});
  mShared.push_back({bytes, at, size});
}

void claRecordSnapshot::Store(claDynamicVariables::Frozen store, bool design, bool bigEndian) {
  mPieces.push_back({mRaw.size(), Kind::Store, design, bigEndian, mStores.size()});
  mStores.push_back(std::move(store));
}

void claRecordSnapshot::WriteOut(claBinaryStream& stream) {
  qint64 raw = 0;
  const bool order = stream.BigEndian();
  for (Piece& piece : mPieces) {
    stream.WriteBytes(mRaw.constData() + raw, piece.rawEnd - raw);
    raw = piece.rawEnd;
    if (piece.kind == Kind::Shared) {
      SharedBytes& shared = mShared[piece.index];
      stream.WriteBytes(shared.bytes.constData() + shared.at, shared.size);
      shared = SharedBytes();
    } else {
      claDynamicVariables::Frozen& store = mStores[piece.index];
      stream.SetBigEndian(piece.bigEndian);
      store.Save(stream, piece.design);
      stream.SetBigEndian(order);
      store = claDynamicVariables::Frozen();
    }
  }
  stream.WriteBytes(mRaw.constData() + raw, mRaw.size() - raw);
  mPieces.clear();
  mShared.clear();
  mStores.clear();
  mRaw.clear();
}
