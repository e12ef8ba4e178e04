#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class QTemporaryFile;
class claSolvantoInfoFile;
class claUploadList;

// What a publish run keeps besides its walk over the upload list: the book of the entries it
// failed to store and of what it passed over, the server's "updating" manifest as this run
// sends it, and the journal of the confirmations it adds to that manifest as files are stored. The walk, the transfers and the events stay with the client that drives the run
// (claFtpSocket); this class decides nothing about order or time, so each of its rules has a
// test of its own without a server.
//
// The upload list is the client's (it outlives the run and changes only between runs); the
// manifests are passed to each call, as the client replaces the remote one while it browses.
// Main thread: made, used and destroyed with the client that drives it. A connection of the run
// other than its first (a lane) keeps its own record, which the run takes over (Take).
class claPublishRun {
 public:
  explicit claPublishRun(const claUploadList& uploads);
  ~claPublishRun();

  // A new run: an empty book, no folders known, no merged manifest, no removal walked, an empty
  // journal.
  void Begin();

  // The entries the run did not store, each once, in the order they failed: the run then keeps
  // the server's updating manifest and ends as failed.
  void EntryFailed(const QString& entry);
  bool AnyFailed() const { return !mFailedEntries.isEmpty(); }
  const QStringList& FailedEntries() const { return mFailedEntries; }
  // What the run passed over and the user should hear of although it is no failure.
  void Warn(const QString& warning) { mWarnings.append(warning); }
  const QStringList& Warnings() const { return mWarnings; }
  // Warns of the remote manifest's rows to be removed that may not be sent (too long, unsafe):
  // each is left out of the manifest the run leaves, so later runs do not meet it again. Answers
  // the warnings given.
  QStringList WarnUnsendableRemovals(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local);
  // The server refused to remove `key` with `reason`: a warning, answered, unless the entry is
  // gone already (what the removal wanted) or is a folder (one that still holds files of somebody
  // else's is meant to stay); an empty string then.
  QString RemovalRefused(const QString& key, const QString& reason);
  // Folds what another connection of the run recorded into this record (each entry and warning
  // once) and empties the other.
  void Take(claPublishRun& other);

  // The folders. "Exists" and "cannot be made" read alike on many servers: a folder the server
  // refused to make counts as failed unless something is stored inside it.
  //
  // The remote manifest's folders when the run begins; of a final manifest (which lists what a
  // whole run made, where an updating one also lists what is to come) they count as made.
  void KnowRemoteFolders(const claSolvantoInfoFile* remote);
  bool FolderMade(const QString& folder) const { return mPresentFolders.contains(folder); }
  // The server refused to make `folder` with `reply`.
  void FolderRefused(const QString& folder, const QString& reply);
  // The entry `path` was stored: the folders above it are there.
  void StoredInside(const QString& path);
  // The refused folders still in doubt, with the server's reply to each, taken out of the record.
  QList<std::pair<QString, QString>> TakeRefusedFolders();

  // The final manifest: the list's last entry, the manifest's name, and not the list's only one.
  bool IsFinalManifest(qsizetype pos) const;

  // The server's "updating" manifest names the removals too, and confirms what the server holds
  // unchanged: a run cut off leaves a manifest from which the next run still knows the removals
  // and needs to send neither those files nor the ones this run confirms as it goes.
  // After a broken run of this site and version (`mayAppend` and a remote updating manifest of
  // the same site and version) the server's copy is added to, not stored over: a store empties
  // it before its first new byte arrives, and a cut then would cost every confirmation. What
  // goes is then the rows of the build the server's copy lacks or holds otherwise (AppendsTwin).
  // Nothing to merge, or a file that cannot be written: the twin goes as the build wrote it.
  void MergeIntoTwin(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote, bool mayAppend = true);
  // The twin goes as rows added to the server's updating manifest.
  bool AppendsTwin() const { return mAppendTwin; }
  // The file the upload of the entry at `pos` reads: the merged manifest for the twin.
  QString UploadSource(qsizetype pos) const;

  // Marks come from comparing this folder's manifest with the build; one that the current remote
  // manifest does not back (set for another folder or an earlier attempt) would leave a file
  // unsent and then listed as present.
  static void DropStaleMarks(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote);
  // The entries of the remote manifest that the build no longer has, which the run removes once
  // every file is up; unsafe ones are never sent and never kept.
  static QStringList RemovedEntries(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local);

  // The removals one at a time, over the remote manifest's rows in key order: pages first (a
  // visitor may still open an old page, and it must find what it names until it is gone itself),
  // then the other files, then the folders from the deepest. Rows the build has and rows that may
  // not be sent are passed over. The manifests must stay as they are until the walk is through.
  void RestartRemovals();
  // Moves on to the next row to remove and answers its key; a null string once none is left.
  QString NextRemoval(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local);
  // The row NextRemoval answered last.
  QString CurrentRemoval(const claSolvantoInfoFile* remote) const;

  // The journal. Each file stored and checked is confirmed by a line added to the server's
  // updating manifest, so that a run cut off leaves a manifest from which the next run knows
  // what is up. The lines go up together (an addition), once the files they confirm reach the
  // budget, 1 % of the bytes the run sends: one data connection (and TLS handshake) per file
  // would cost a site of many small files more than its bytes, and a cut still costs at most the
  // file in flight and 1 % more. When to send an addition is the walk's; a server that refuses
  // one ends the confirmations for the run.
  //
  // The entry at `pos` is confirmed: only into this run's updating manifest, which went up first,
  // and only while the server takes additions.
  bool Confirms(qsizetype pos) const;
  // Sets the budget from the files the run sends (those not marked unchanged).
  void PlanConfirmations(claSolvantoInfoFile* local);
  qint64 Budget() const { return mBudget; }
  bool TakesConfirmations() const { return mConfirmSupported; }
  // The entry at `pos` is stored and checked: its line joins the next addition (a folder's does not).
  void Stored(qsizetype pos, claSolvantoInfoFile* local);
  bool HasPending() const { return !mPending.isEmpty(); }
  qint64 PendingBytes() const { return mPendingBytes; }
  // The lines gathered so far become the addition on its way.
  void BeginAddition();
  bool AdditionUnderWay() const { return mConfirming; }
  const QByteArray& Addition() const { return mAddition; }
  // The bytes of the files the addition on its way names.
  qint64 AdditionBytes() const { return mAdditionBytes; }
  // The addition reached the server.
  void AdditionUp();
  // The server takes no confirmations: none goes for the rest of the run, which publishes as
  // before (only a cut would cost more).
  void ConfirmationsRefused();

 private:
  const claUploadList& mUploads;
  QStringList mFailedEntries;
  QStringList mWarnings;
  qsizetype mRemovalPos = -1;  // of the remote manifest's keys
  bool mPagesRemoved = false;  // the walk is past the pages
  bool mFoldersRemoving = false;  // the walk is past every file
  std::unique_ptr<QTemporaryFile> mMergedTwin;  // the updating manifest naming the removals
  bool mAppendTwin = false;  // mMergedTwin holds rows added to the server's updating manifest
  QSet<QString> mUnconfirmedFolders;  // refused MKD: failed unless something is stored inside
  QHash<QString, QString> mFolderRefusals;
  QSet<QString> mRemoteFolders;   // the remote manifest's folders when the run began
  QSet<QString> mPresentFolders;  // of those, the ones a final manifest shows as made
  bool mConfirming = false;  // mAddition is on its way
  bool mConfirmSupported = true;
  QByteArray mAddition;
  qint64 mAdditionBytes = 0;
  QByteArray mPending;  // the lines of the files stored since the last addition
  qint64 mPendingBytes = 0;
  qint64 mBudget = 1;
};
