// The media section of the project file, the journal's entry unit, and pruning.
#include "claMedia.h"

#include "claHost.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <limits>

namespace {
// The smallest entry unit: an empty record (its 32-bit count) and no bytes.
constexpr qint64 kMinUnitBytes = 4;
// The smallest old-form entry: key, three empty short strings, length.
constexpr qint64 kMinOldEntryBytes = 4 + 1 + 1 + 1 + 4;

claDate NowDate() { return claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0}; }

QString BytesOf(const QString& name) { return QStringLiteral("bytes of the media file \"%1\"").arg(name); }
}  // namespace

void claMedia::Save(claBinaryStream& stream, bool) const {
  stream.WriteInt32(static_cast<qint32>(Count()));
  for (const auto& [key, entry] : mEntries) {
    SaveMedia(stream, key);
    if (mProject && mProject->CancelSave.load()) return;
  }
}

void claMedia::SaveMedia(claBinaryStream& stream, qint64 key) const {
  const auto it = mEntries.find(key);
  if (it == mEntries.end()) throw claKeyNotFoundException(QString::number(key));
  it->second.meta->Save(stream, false);
  stream.WriteBytes(it->second.bytes);
}

void claMedia::Load(claBinaryStream& stream) {
  if (mProject && mProject->FileVersion < 7) {
    LoadOldForm(stream);
    return;
  }
  // The writer of this form writes the library's count, never a "none": a negative one is damage,
  // and read as none it would open the project without its media.
  const qint32 count = stream.ReadCount(kMinUnitBytes, u"media files");
  for (qint32 i = 0; i < count; ++i) LoadMedia(stream);
}

void claMedia::LoadMedia(claBinaryStream& stream) {
  auto meta = std::make_unique<claDynamicVariables>(mProject);
  meta->Load(stream, false);
  meta->Assign(u"Position", qint64(stream.Position()));

  const QString name = meta->HasKey(u"Name") ? meta->Lookup(u"Name", claValue()).ToString() : QString();
  const claValue lengthValue = meta->Lookup(u"Length", claValue());
  if (!meta->HasKey(u"Length") || !lengthValue.IsInteger())
    throw claFormatException(
        QStringLiteral("The media section is damaged: the file \"%1\" has no length (byte %2).").arg(name).arg(stream.Position()));
  const qint64 length = lengthValue.ToInt64();
  stream.RequireRoom(length, 1, BytesOf(name), stream.Position());
  QByteArray bytes = stream.ReadBytes(length);

  const claValue keyValue = meta->Lookup(u"Key", claValue());
  qint64 key = keyValue.IsInteger() && meta->HasKey(u"Key") ? keyValue.ToInt64() : 0;
  if (key < 1) {
    // Keys below 1 mean "no media" to every owner: such an entry could never be used.
    key = GetKey();
    meta->Assign(u"Key", key);
    Host().Error(QStringLiteral("Media Loading Error: \"") + name + QLatin1Char('"'));
  }
  if (!meta->HasKey(u"Comment")) meta->Assign(u"Comment", QByteArray());
  RepairName(*meta, bytes);
  StoreEntry(key, std::move(bytes), std::move(meta), QImage());
}

void claMedia::LoadOldForm(claBinaryStream& stream) {
  const qint32 count = stream.ReadCount(kMinOldEntryBytes, u"media files", claBinaryStream::CountForm::CountOrNone);
  for (qint32 i = 0; i < count; ++i) {
    auto meta = std::make_unique<claDynamicVariables>(mProject);
    qint64 key = stream.ReadInt32();
    const QString name = QString::fromUtf8(stream.ReadPString());
    const QString comment = QString::fromUtf8(stream.ReadPString());
    const QString dateText = QString::fromUtf8(stream.ReadPString());
    const qint64 length = stream.ReadCount(1, BytesOf(name));
    QByteArray bytes = stream.ReadBytes(length);

    // The old form wrote local time in SQL form; text that does not parse gives the time of loading.
    claDate created = NowDate();
    const QDateTime parsed = QDateTime::fromString(dateText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (parsed.isValid()) created = claDate{parsed.toMSecsSinceEpoch() / 1000.0};
    if (key < 1) {
      key = GetKey();
      Host().Error(QStringLiteral("Media Loading Error: \"") + name + QLatin1Char('"'));
    }
    meta->Assign(u"Key", key);
    meta->Assign(u"Name", name);
    meta->Assign(u"Comment", comment);
    meta->Assign(u"CreationDate", created);
    meta->Assign(u"Length", length);
    RepairName(*meta, bytes);
    StoreEntry(key, std::move(bytes), std::move(meta), QImage());
  }
}

void claMedia::DeleteNotUsedMedia() {
  if (!mProject) throw claNilObjectException(QStringLiteral("A media library without a project cannot be pruned."));
  // Pruning changes the library and the journal; an autosave on its worker must never do that.
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
    throw claException(QStringLiteral("The media library is pruned on the main thread only."));
  claUndoManager* journal = mProject->UndoManager();
  if (!journal) throw claNilObjectException(QStringLiteral("The project has no undo journal."));
  mUsedMedia->Reset();
  mProject->UseMedia(*mUsedMedia);
  const QList<qint64> keys = Keys();
  for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
    if (mUsedMedia->GetCounter(*it) != 0) continue;
    journal->ChangeDeleteMedia(*this, *it);
    RemoveEntry(*it);
  }
}

void claMedia::ResetMemory() {
  for (auto& [key, entry] : mEntries) entry.picture = QImage();
}
