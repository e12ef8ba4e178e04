#include "claPublishRun.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "claFtpSocket.h"
#include "claPublishUploadList.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"
#include "claUploadList.h"

namespace {
const QString kManifestName{claServerFileNames::kManifest};

QString Shortened(const QString& path) {
  constexpr qsizetype kShown = 80;
  return path.size() <= kShown ? path : path.left(kShown / 2) + QStringLiteral("…") + path.right(kShown / 2 - 1);
}
}  // namespace

claPublishRun::claPublishRun(const claUploadList& uploads) : mUploads(uploads) {}

claPublishRun::~claPublishRun() = default;

void claPublishRun::Begin() {
  mFailedEntries.clear();
  mWarnings.clear();
  mUnconfirmedFolders.clear();
  mFolderRefusals.clear();
  mRemoteFolders.clear();
  mPresentFolders.clear();
  RestartRemovals();
  mMergedTwin.reset();
  mAppendTwin = false;
  mConfirming = false;
  mConfirmSupported = true;
  mAddition.clear();
  mAdditionBytes = 0;
  mPending.clear();
  mPendingBytes = 0;
}

void claPublishRun::EntryFailed(const QString& entry) {
  if (!mFailedEntries.contains(entry)) mFailedEntries.append(entry);
}

QStringList claPublishRun::WarnUnsendableRemovals(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local) {
  QStringList warnings;
  if (!remote) return warnings;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it) {
    if ((local && local->GetFileInfo(it.key())) || !claFtpSocket::SafeRemotePath(it.key()).isNull()) continue;
    warnings.append(QStringLiteral("The server's manifest names \"%1\", which cannot be sent to a server: left out of the manifest")
                        .arg(Shortened(it.key())));
    Warn(warnings.last());
  }
  return warnings;
}

QString claPublishRun::RemovalRefused(const QString& key, const QString& reason) {
  if (key.endsWith(u'/')) return {};
  for (const char* gone : {"no such", "not found", "does not exist", "doesn't exist", "not exist"})
    if (reason.contains(QLatin1String(gone), Qt::CaseInsensitive)) return {};
  const QString warning =
      QStringLiteral("The server did not remove \"%1\" (%2): left out of the manifest").arg(Shortened(key), reason);
  Warn(warning);
  return warning;
}

void claPublishRun::Take(claPublishRun& other) {
  for (const QString& entry : std::as_const(other.mFailedEntries)) EntryFailed(entry);
  other.mFailedEntries.clear();
  for (const QString& warning : std::as_const(other.mWarnings))
    if (!mWarnings.contains(warning)) mWarnings.append(warning);
  other.mWarnings.clear();
}

void claPublishRun::KnowRemoteFolders(const claSolvantoInfoFile* remote) {
  mRemoteFolders.clear();
  mPresentFolders.clear();
  if (!remote) return;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it)
    if (it->IsFolder) {
      mRemoteFolders.insert(it.key());
      if (!remote->Updating) mPresentFolders.insert(it.key());
    }
}

void claPublishRun::FolderRefused(const QString& folder, const QString& reply) {
  if (mRemoteFolders.contains(folder) || reply.contains(QStringLiteral("exist"), Qt::CaseInsensitive)) return;
  mUnconfirmedFolders.insert(folder);
  mFolderRefusals.insert(folder, reply);
}

void claPublishRun::StoredInside(const QString& path) {
  for (auto it = mUnconfirmedFolders.begin(); it != mUnconfirmedFolders.end();)
    it = path.startsWith(*it) && path != *it ? mUnconfirmedFolders.erase(it) : std::next(it);
}

QList<std::pair<QString, QString>> claPublishRun::TakeRefusedFolders() {
  QList<std::pair<QString, QString>> refused;
  for (const QString& folder : std::as_const(mUnconfirmedFolders)) refused.append({folder, mFolderRefusals.value(folder)});
  mUnconfirmedFolders.clear();
  return refused;
}

bool claPublishRun::IsFinalManifest(qsizetype pos) const {
  return pos > 1 && pos == mUploads.Count() && mUploads.Remote(pos) == kManifestName;
}

QString claPublishRun::UploadSource(qsizetype pos) const {
  return pos == 1 && mMergedTwin ? mMergedTwin->fileName() : mUploads.Local(pos);
}

void claPublishRun::DropStaleMarks(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote) {
  if (!local) return;
  for (const QString& key : local->Entries().keys()) {
    claSolvantoInfoFile::Entry* e = local->GetFileInfo(key);
    if (!e || !e->DoNotOverwrite) continue;
    const claSolvantoInfoFile::Entry* there = remote ? remote->OnServer(key) : nullptr;
    if (!there || there->ModificationDate != e->ModificationDate || there->IsFolder != e->IsFolder)
      e->DoNotOverwrite = false;
  }
}

QStringList claPublishRun::RemovedEntries(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local) {
  QStringList removed;
  if (!remote) return removed;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it) {
    if (local && local->GetFileInfo(it.key())) continue;
    if (claFtpSocket::SafeRemotePath(it.key()).isNull()) continue;
    removed.append(it.key());
  }
  return removed;
}

void claPublishRun::RestartRemovals() {
  mRemovalPos = -1;
  mPagesRemoved = false;
  mFoldersRemoving = false;
}

QString claPublishRun::NextRemoval(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local) {
  const QList<QString> keys = remote ? remote->Entries().keys() : QList<QString>();
  while (!mFoldersRemoving) {
    ++mRemovalPos;
    if (mRemovalPos >= keys.size()) {
      if (!mPagesRemoved) {
        mPagesRemoved = true;
        mRemovalPos = -1;
        continue;
      }
      mFoldersRemoving = true;
      break;
    }
    const QString& key = keys[mRemovalPos];
    if (remote->Entries().value(key).IsFolder) continue;
    if (claFtpSocket::SafeRemotePath(key).isNull()) continue;
    if (local && local->GetFileInfo(key)) continue;
    if (claPublishUploadList::IsPage(key) == mPagesRemoved) continue;
    return key;
  }
  while (true) {
    --mRemovalPos;
    if (mRemovalPos < 0) return {};
    const QString& key = keys[mRemovalPos];
    if (!remote->Entries().value(key).IsFolder) continue;
    if (claFtpSocket::SafeRemotePath(key).isNull()) continue;
    if (local && local->GetFileInfo(key)) continue;
    return key;
  }
}

QString claPublishRun::CurrentRemoval(const claSolvantoInfoFile* remote) const {
  return remote ? remote->Entries().keys().value(mRemovalPos) : QString();
}

void claPublishRun::MergeIntoTwin(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote, bool mayAppend) {
  mMergedTwin.reset();
  mAppendTwin = false;
  if (mUploads.Count() < 1 || mUploads.Remote(1) != kManifestName || IsFinalManifest(1)) return;
  QFile twin(mUploads.Local(1));
  if (!twin.open(QIODevice::ReadOnly)) return;  // the upload names the error
  QByteArray text = twin.readAll();
  const auto row = [](const QString& key, const claSolvantoInfoFile::Entry& e) -> QByteArray {
    return (e.IsFolder ? QByteArray("Folder\t") : QByteArray("File\t")) + key.toUtf8() + '\t' + e.ModificationDate.toUtf8() +
           '\t' + QByteArray::number(e.Permissions, 8) + '\r';
  };
  if (mayAppend && remote && remote->Updating) {
    claSolvantoInfoFile fresh;
    fresh.SetData(QString::fromUtf8(text));
    if (fresh.Updating && fresh.WebsiteId == remote->WebsiteId && fresh.SolvantoVersion == remote->SolvantoVersion) {
      QByteArray rows = "\r";  // ends a line the broken run left cut
      for (auto it = fresh.Entries().cbegin(); it != fresh.Entries().cend(); ++it) {
        const auto there = remote->Entries().constFind(it.key());
        if (there == remote->Entries().cend() || there->ModificationDate != it->ModificationDate ||
            there->IsFolder != it->IsFolder || there->Permissions != it->Permissions)
          rows += row(it.key(), *it);
      }
      auto appended = std::make_unique<QTemporaryFile>();
      if (!appended->open() || appended->write(rows) != rows.size() || !appended->flush()) return;
      appended->close();
      mMergedTwin = std::move(appended);
      mAppendTwin = true;
      return;
    }
  }
  const QStringList removed = RemovedEntries(remote, local);
  QByteArray unchanged;
  if (local)
    for (auto it = local->Entries().cbegin(); it != local->Entries().cend(); ++it)
      if (it->DoNotOverwrite && it.key() != kManifestName) unchanged += claSolvantoInfoFile::ConfirmedLine(it.key(), *it);
  if (removed.isEmpty() && unchanged.isEmpty()) return;
  // The confirmations go right after the heading: a run cut off while this manifest goes up
  // leaves on the server what came through, and the confirmations before anything else.
  qsizetype heading = 0;
  for (int line = 0; line < 4; ++line) {
    const qsizetype end = text.indexOf('\r', heading);
    if (end < 0) {
      heading = text.size();
      break;
    }
    heading = end + 1;
  }
  text.insert(heading, unchanged);
  for (const QString& key : removed) text += row(key, remote->Entries().value(key));
  auto merged = std::make_unique<QTemporaryFile>();
  if (!merged->open() || merged->write(text) != text.size() || !merged->flush()) return;
  merged->close();
  mMergedTwin = std::move(merged);
}

bool claPublishRun::Confirms(qsizetype pos) const {
  return mConfirmSupported && pos > 1 && pos <= mUploads.Count() && !IsFinalManifest(pos) && mUploads.Count() > 1 &&
         mUploads.Remote(1) == kManifestName && !IsFinalManifest(1);
}

// In a run of a few files each one reaches the budget: no more than one addition per file.
void claPublishRun::PlanConfirmations(claSolvantoInfoFile* local) {
  qint64 total = 0;
  for (qsizetype pos = 2; pos <= mUploads.Count(); ++pos) {
    if (!Confirms(pos)) continue;
    const claSolvantoInfoFile::Entry* e = local ? local->GetFileInfo(mUploads.Remote(pos)) : nullptr;
    if (e && !e->IsFolder && !e->DoNotOverwrite) total += mUploads.LocalSize(pos);
  }
  mBudget = std::max<qint64>(1, total / 100);
}

void claPublishRun::Stored(qsizetype pos, claSolvantoInfoFile* local) {
  if (!Confirms(pos)) return;
  const QString path = mUploads.Remote(pos);
  if (const claSolvantoInfoFile::Entry* e = local ? local->GetFileInfo(path) : nullptr; e && !e->IsFolder) {
    mPending += claSolvantoInfoFile::ConfirmedLine(path, *e);
    mPendingBytes += mUploads.LocalSize(pos);
  }
}

void claPublishRun::BeginAddition() {
  mAddition = std::exchange(mPending, QByteArray());
  mAdditionBytes = std::exchange(mPendingBytes, 0);
  mConfirming = true;
}

void claPublishRun::AdditionUp() {
  mConfirming = false;
  mAddition.clear();
  mAdditionBytes = 0;
}

void claPublishRun::ConfirmationsRefused() {
  mConfirmSupported = false;
  mConfirming = false;
  mAddition.clear();
  mAdditionBytes = 0;
  mPending.clear();
  mPendingBytes = 0;
}
