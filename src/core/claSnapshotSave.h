#pragma once

#include "claFileIdentity.h"
#include "claPerformProgress.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;
class claRecordSnapshot;

// One save of a document's snapshot (claProjectFile::Snapshot) to its file, on a thread of its
// own, so that the window answers while the bytes go to the disk. The file is written aside and
// renamed over the old one when whole (claSafeFile): a kill at any moment leaves the old file or
// the new one. The file on disk is compared with the one the document read or last wrote
// (`expected`) before anything is written and again at the rename itself (claSafeFile::
// CommitReplacing): another writer's file is never replaced unless the request says so.
// ChangedOnDisk ends the save with the other writer's file in place; found at the rename, the
// bytes written are kept whole beside it (`kept`). A save ends with the written file's identity
// and digest, for the next save's comparison.
//
// Made, started and ended on the main thread; the worker touches only the snapshot and the file.
// Finished is emitted on the main thread once the worker is done; Wait blocks until then.
class claSnapshotSave : public QObject {
  Q_OBJECT
 public:
  struct Request {
    std::unique_ptr<claRecordSnapshot> snapshot;
    QString path;
    claFileIdentity expected;
    // Overwrite whatever is there (a Save As the user confirmed, an overwrite the user chose).
    bool overwrite = false;
  };
  enum class End { Saved, Failed, ChangedOnDisk };
  struct Result {
    End end = End::Failed;
    QString reason;            // Failed: the system's reason
    claFileIdentity written;   // Saved: the new file
    QString kept;              // ChangedOnDisk at the rename: the file that holds the bytes written
    claFileIdentity keptIdentity;  // that file as it was left (claSafeFile::RemoveKept)
  };

  explicit claSnapshotSave(Request request, QObject* parent = nullptr);
  ~claSnapshotSave() override;  // waits for a running worker

  // Starts the worker; a thread that cannot start leaves the write to this thread, done before
  // Start returns (Finished is still emitted, queued).
  void Start();
  bool Running() const { return mStarted && !mDone.load(); }
  // Blocks until the worker has ended and answers its result.
  const Result& Wait();
  const Result& Outcome() const { return mResult; }
  const QString& Path() const { return mRequest.path; }
  // How far the write is, for a sheet that waits for it: the bytes written against the size the
  // file had when the document read or last wrote it (0: none known). Written by the worker.
  claPerformProgress Progress;

  // The write itself, on any thread; `progress` (may be null) counts the bytes written.
  static Result Run(Request& request, claPerformProgress* progress = nullptr);

 Q_SIGNALS:
  void Finished();

 private:
  Request mRequest;
  Result mResult;
  QThread* mThread = nullptr;
  bool mStarted = false;
  std::atomic<bool> mDone{false};
};
