#include "claWindowsOneInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {
const QByteArray kNewDocument = "NewDocument";
const QByteArray kOpenDocument = "OpenDocument";
constexpr int kWaitMs = 3000;

QString DefaultFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}
}  // namespace

claWindowsOneInstance::claWindowsOneInstance(const QString& folder, const QString& identifier) {
  const QDir dir(folder.isEmpty() ? DefaultFolder() : folder);
  const QString id = identifier.isEmpty() ? QStringLiteral("org.solvanto.1") : identifier;
  mSocketPath = dir.filePath(id + QStringLiteral("Socket"));
  mLock = std::make_unique<QLockFile>(dir.filePath(id + QStringLiteral(".lock")));
  // A lock left by a program that died is taken over (the lock file names its process).
  mLock->setStaleLockTime(0);
  mMainInstance = mLock->tryLock(0);
  if (!mMainInstance) {
    if (mLock->error() != QLockFile::LockFailedError) mLockFolderError = QDir::toNativeSeparators(dir.absolutePath());
    return;
  }

  mServer = new QLocalServer(this);
  mServer->setSocketOptions(QLocalServer::UserAccessOption);
  // The socket of a program that died is still there; with the lock ours, it is nobody's.
  QLocalServer::removeServer(mSocketPath);
  if (!mServer->listen(mSocketPath)) {
    // The path tells the user what stands in the way; Qt's text alone often names no cause.
    mListenError = mServer->errorString().isEmpty() ? mSocketPath
                                                     : mSocketPath + QStringLiteral(": ") + mServer->errorString();
    return;
  }
  mListening = true;
  connect(mServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      // A request is complete when its sender closes the connection.
      auto buffer = std::make_shared<QByteArray>();
      connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() > kMaxRequest) socket->abort();
      });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
        if (socket->isOpen()) buffer->append(socket->readAll());
        if (buffer->size() <= kMaxRequest) Receive(*buffer);
      });
    }
  });
}

claWindowsOneInstance::~claWindowsOneInstance() {
  if (mServer) mServer->close();
  if (mLock && mMainInstance) mLock->unlock();
}

bool claWindowsOneInstance::NewDocument() { return !mMainInstance && Send(kNewDocument); }

bool claWindowsOneInstance::OpenDocument(const QString& file) {
  return !mMainInstance && Send(kOpenDocument + '\n' + QFileInfo(file).absoluteFilePath().toUtf8());
}

bool claWindowsOneInstance::Send(const QByteArray& request) {
  QLocalSocket socket;
  // The running program takes its lock before it listens: between the two its socket is missing
  // or refuses, which a moment later it will not.
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    socket.connectToServer(mSocketPath);
    if (socket.waitForConnected(kWaitMs)) break;
    socket.abort();
    if (waited.elapsed() >= RetryMs) return false;
    if (NotHeard) NotHeard();
    QThread::msleep(100);
  }
  socket.write(request);
  const bool written = socket.waitForBytesWritten(kWaitMs) || socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWaitMs);
  return written;
}

void claWindowsOneInstance::Receive(const QByteArray& request) {
  const qsizetype end = request.indexOf('\n');
  const QByteArray verb = end < 0 ? request : request.left(end);
  if (verb == kNewDocument) {
    if (NewRequested) NewRequested();
    if (FrontRequested) FrontRequested();
  } else if (verb == kOpenDocument && end >= 0) {
    if (FrontRequested) FrontRequested();
    // Only a file that is there is opened; the path is taken as it is, never run or expanded.
    const QString file = QString::fromUtf8(request.mid(end + 1));
    if (QFileInfo(file).isAbsolute() && QFileInfo(file).isFile() && OpenRequested) OpenRequested(file);
  }
}
