#include "claRecordSnapshot.h"

#include "claBinaryStream.h"

#include <QCryptographicHash>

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

void claRecordSnapshot::WriteOut(claBinaryStream& stream, QCryptographicHash* digest) {
  const auto put = [&](const char* data, qint64 size) {
    if (size <= 0) return;
    if (digest) digest->addData(QByteArrayView(data, size));
    stream.WriteBytes(data, size);
  };
  // A store's record goes through a buffer of its own, so that the digest sees its bytes too.
  QByteArray record;
  qint64 raw = 0;
  for (Piece& piece : mPieces) {
    put(mRaw.constData() + raw, piece.rawEnd - raw);
    raw = piece.rawEnd;
    if (piece.kind == Kind::Shared) {
      SharedBytes& shared = mShared[piece.index];
      put(shared.bytes.constData() + shared.at, shared.size);
      shared = SharedBytes();
    } else {
      claDynamicVariables::Frozen& store = mStores[piece.index];
      record.resize(0);
      {
        claBinaryStream out(&record);
        out.SetBigEndian(piece.bigEndian);
        store.Save(out, piece.design);
      }
      put(record.constData(), record.size());
      store = claDynamicVariables::Frozen();
    }
  }
  put(mRaw.constData() + raw, mRaw.size() - raw);
  mPieces.clear();
  mShared.clear();
  mStores.clear();
  mRaw.clear();
}
