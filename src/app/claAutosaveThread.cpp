#include "claAutosaveThread.h"

#include "Multilingual.h"
#include "claAutosaveQuit.h"
#include "claHost.h"
#include "claSafeFile.h"
#include "winDocument.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace {
// Small enough that a stop asked by a close takes effect at once, large enough to write quickly.
constexpr qint64 kPiece = 1 << 20;
}  // namespace

std::function<void(qint64)> claAutosaveThread::PieceWritten;

claAutosaveThread::claAutosaveThread(winDocument& window, QString saving, QString copy, QList<QByteArray> bytes)
    : Document(&window), mSaving(std::move(saving)), mCopy(std::move(copy)), mBytes(std::move(bytes)),
      mQuit(std::make_shared<claAutosaveQuit>(Document)) {}

claAutosaveThread::~claAutosaveThread() {
  Cancel();
  wait();
}

bool claAutosaveThread::Start(bool here) {
  const QString name = QFileInfo(mSaving).fileName();
  const QFileInfo info(mSaving);
  if (info.exists() && !info.isWritable()) {
    mError = Multilingual::GetString(QStringLiteral("AppFileSaveErrorNoPermissions"), name);
    mState.store(kDone);
    return false;
  }
  mFile = std::make_unique<QFile>(mSaving);
  if (!mFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    mError = Multilingual::GetString(QStringLiteral("AppFileSaveError"), name,
                                     QString::number(int(mFile->error())) + QStringLiteral(": ") + mFile->errorString());
    mFile.reset();
    QFile::remove(mSaving);
    mState.store(kDone);
    return false;
  }
  // A copy holds what the project holds, form passwords and recipients among them: the owner's alone.
  mFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (here) {
    run();
    return true;
  }
  // The user goes on editing while a large project is copied.
  start(QThread::LowestPriority);
  if (!isRunning() && !isFinished()) {
    // The system had no thread to give: nothing was written, and the next period tries again.
    mError = QStringLiteral("No thread could be started to write %1.").arg(name);
    mFile.reset();
    QFile::remove(mSaving);
    mState.store(kDone);
    return false;
  }
  return true;
}

bool claAutosaveThread::RequestCloseAfterWrite() {
  int expected = kWriting;
  return mState.compare_exchange_strong(expected, kCloseWaits) || expected == kCloseWaits;
}

void claAutosaveThread::run() {
  QString error;
  bool complete = false;
  try {
    qint64 written = 0;
    for (const QByteArray& chunk : std::as_const(mBytes)) {
      qint64 done = 0;
      while (done < chunk.size() && !mCancel.load()) {
        const qint64 n = mFile->write(chunk.constData() + done, std::min(kPiece, chunk.size() - done));
        if (n <= 0) throw std::runtime_error(mFile->errorString().toStdString());
        done += n;
        written += n;
        if (PieceWritten) PieceWritten(written);
      }
      if (mCancel.load()) break;
    }
    if (!mCancel.load()) {
      if (!claSafeFile::Sync(*mFile, &error)) throw std::runtime_error(error.toStdString());
      mFile->close();
      if (!mCancel.load() && BeforeRename) BeforeRename(mCancel);
      if (!mCancel.load()) {
        if (!claSafeFile::RenameOver(mSaving, mCopy, &error)) throw std::runtime_error(error.toStdString());
        complete = true;
      }
    }
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // The copy before it is still the one a restart opens. A failed write removes its part at once:
  // on a full disk it would keep the disk full for as long as the program runs. A stopped one
  // keeps its ".saving.svp" file until the pruning at quit.
  if (mFile) mFile->close();
  if (!complete && !error.isEmpty()) QFile::remove(mSaving);
  mBytes.clear();
  mError = error;
  mSucceeded.store(complete);
  if (mState.exchange(kDone) != kCloseWaits) return;
  try {
    mQuit->Run();
  } catch (const std::exception&) {
    // The main thread is shutting down: there is no close left to ask again.
  }
}
