#include "claSnapshotSave.h"

#include "claBinaryStream.h"
#include "claException.h"
#include "claRecordSnapshot.h"
#include "claSafeFile.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QThread>
#include <QTimer>


claSnapshotSave::claSnapshotSave(Request request, QObject* parent) : QObject(parent), mRequest(std::move(request)) {
  Progress.Maximum = std::max<qint64>(0, mRequest.expected.size);
}

claSnapshotSave::~claSnapshotSave() {
  if (mThread) {
    mThread->wait();
    delete mThread;
  }
}

claSnapshotSave::Result claSnapshotSave::Run(Request& request, claPerformProgress* progress) {
  Result result;
  if (!request.snapshot) {
    result.reason = QStringLiteral("nothing to write");
    return result;
  }
  if (!request.overwrite &&
      claFileIdentity::Compare(request.expected, request.path) == claFileIdentity::Compared::Changed) {
    result.end = End::ChangedOnDisk;
    return result;
  }
  claSafeFile file(request.path);
  QCryptographicHash digest{QCryptographicHash::Algorithm(claFileIdentity::kDigestAlgorithm)};
  try {
    if (!file.Open(&result.reason)) throw claIOException(result.reason);
    claBinaryStream stream(&file.Device());
    if (progress) stream.CountWrittenInto(&progress->Value);
    request.snapshot->WriteOut(stream, &digest);
    stream.Flush();
    request.snapshot.reset();
    if (request.overwrite) {
      if (!file.Commit(&result.reason)) throw claIOException(result.reason);
    } else {
      // Judged again at the rename itself: another writer may have come while the bytes were written.
      switch (file.CommitReplacing(request.expected, &result.reason)) {
        case claSafeFile::Committed::Replaced:
          break;
        case claSafeFile::Committed::Failed:
          throw claIOException(result.reason);
        case claSafeFile::Committed::Changed:
          result.end = End::ChangedOnDisk;
          result.kept = file.Kept();
          result.keptIdentity = claFileIdentity::Of(result.kept);
          return result;
      }
    }
  } catch (const claFileSystemException& e) {
    file.Cancel();
    result.reason = e.Reason();
    return result;
  } catch (const std::exception& e) {
    file.Cancel();
    if (result.reason.isEmpty()) result.reason = QString::fromUtf8(e.what());
    return result;
  }
  request.snapshot.reset();
  result.end = End::Saved;
  // The bytes are the ones written: their digest was taken on the way. Another writer's file that
  // took the place since is no file of this document's (an unknown record).
  result.written = file.Written();
  if (result.written.Known()) result.written.digest = digest.result();
  return result;
}

void claSnapshotSave::Start() {
  if (mStarted) return;
  mStarted = true;
  mThread = QThread::create([this] {
    mResult = Run(mRequest, &Progress);
    mDone = true;
  });
  connect(mThread, &QThread::finished, this, &claSnapshotSave::Finished, Qt::QueuedConnection);
  mThread->start(QThread::LowPriority);
  if (!mThread->isRunning() && !mThread->isFinished()) {
    // No thread: the write runs here, and its end is told as a worker's would be.
    delete mThread;
    mThread = nullptr;
    mResult = Run(mRequest, &Progress);
    mDone = true;
    QTimer::singleShot(0, this, &claSnapshotSave::Finished);
  }
}

const claSnapshotSave::Result& claSnapshotSave::Wait() {
  if (mThread) mThread->wait();
  return mResult;
}
