#include "claUndoManager.h"

#include "claBinaryStream.h"
#include "claDynamicVariables.h"

namespace {
// Clears the Writing flag however the write ends.
class WritingGuard {
 public:
  explicit WritingGuard(claUndoManager& m) : mManager(m) { mManager.SetWriting(true); }
  ~WritingGuard() { mManager.SetWriting(false); }

 private:
  claUndoManager& mManager;
};
}  // namespace

claUndoManager::claUndoManager() = default;
claUndoManager::~claUndoManager() = default;

void claUndoManager::ChangeProperty1(const claDynamicVariables& store, QStringView key, const claValue& before) {
  if (mWriting) return;
  WritingGuard guard(*this);
  mBlock.clear();
  mBlock.reserve(key.size() * 3 + before.ToBytes().size() + 10);
  claBinaryStream stream(&mBlock);
  store.SaveValue(stream, key, false);
  stream.Close();
}

void claUndoManager::ChangeProperty2(const claDynamicVariables& store, QStringView key, const claValue& after) {
  if (mWriting) return;
  WritingGuard guard(*this);
  SavePosition("PROPERTY");
  claBinaryStream stream(&mJournal);
  if (store.HasKey(u"Id")) {
    stream.WriteInt32(static_cast<qint32>(store.Value(u"Id").ToInt64()));
    stream.WriteUInt32(0);
  } else if (store.HasKey(u"WebsiteId")) {
    stream.WriteInt32(-1);
    stream.WriteUInt32(0);
  } else if (store.HasKey(u"Key")) {
    stream.WriteInt32(-2);
    stream.WriteInt32(static_cast<qint32>(store.Value(u"Key").ToInt64()));
  }
  stream.WritePString(key.toUtf8());
  stream.WriteUInt64(static_cast<quint64>(mBlock.size()));
  stream.WriteBytes(mBlock);
  store.SaveValue(stream, key, false);
  stream.Close();
  mBlock.clear();
  ++mRecordCount;
}

void claUndoManager::StopStep(const QString& name) {
  if (mWriting) return;
  mStepNames.append(name);
}

void claUndoManager::SavePosition(const QByteArray& kind) {
  claBinaryStream stream(&mJournal);
  stream.WritePString(kind);
}
