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
    if (!file.Commit(&result.reason)) throw claIOException(result.reason);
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
  // The bytes are the ones written: their digest was taken on the way.
  result.written = claFileIdentity::Of(file.Target());
  result.written.digest = digest.result();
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
