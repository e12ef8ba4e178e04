#include "claWindowsOneInstance.h"

#include "claSystemError.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QCryptographicHash>
#include <QGuiApplication>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kNewDocument = "NewDocument";
const QByteArray kOpenDocument = "OpenDocument";
const QString kIdentifier = QStringLiteral("org.solvanto.1");
constexpr int kWaitMs = 3000;

// 16 hex digits of a digest of `text`: a short, fixed part of a file name.
QString Digest(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}
}  // namespace

QString claWindowsOneInstance::DisplayOf(const QString& platform, const QString& x11Display,
                                         const QString& waylandDisplay) {
  if (platform == QLatin1String("xcb")) {
    // ":1", ":1.0" and "unix:1" name one display; a host before the colon is another one's.
    QString display = x11Display.trimmed();
    if (display.startsWith(QLatin1String("unix:"))) display.remove(0, 4);
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon < 0 ? 0 : colon);
    if (colon >= 0 && dot > colon) display.truncate(dot);
    return platform + QLatin1Char(' ') + display;
  }
  if (platform.startsWith(QLatin1String("wayland"))) {
    return QStringLiteral("wayland ") + (waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay);
  }
  return platform;
}

QString claWindowsOneInstance::PrivateFolder(const QString& folder, QString* error) {
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = claSystemError::Text(errno);
    return {};
  }
  // Only a real folder of this user's, which nobody else can enter: another user's folder (or a
  // link) at that name could take the requests, or feed us some.
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    if (error) *error = QStringLiteral("not a folder of this user's");
    return {};
  }
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    if (error) *error = claSystemError::Text(errno);
    return {};
  }
  return folder;
}

claWindowsOneInstance::claWindowsOneInstance(const QString& folder, const QString& identifier) {
  QString lockName, socketName, place = folder;
  const QString platform = QGuiApplication::platformName();
  const QString display = DisplayOf(platform, QString::fromLocal8Bit(qgetenv("DISPLAY")),
                                    QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY")));
  // A program without a display (offscreen) has no display of its own to keep apart.
  const bool onDisplay = display != platform;
  if (!folder.isEmpty() || !identifier.isEmpty()) {
    const QString id = identifier.isEmpty() ? kIdentifier : identifier;
    lockName = id + QStringLiteral(".lock");
    socketName = id + QStringLiteral("Socket");
  } else if (const QString runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                                         ? QString()
                                         : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
             !runtime.isEmpty()) {
    // The login session's own folder: the desktop made it for this user's session (Qt refuses
    // one of another owner's).
    place = runtime;
    lockName = kIdentifier + QStringLiteral(".lock");
    // One user's session may reach several displays (a remote desktop beside the local one): the
    // hand-over stays on the display it was started on.
    socketName = kIdentifier + (onDisplay ? QLatin1Char('-') + Digest(display) : QString()) + QStringLiteral("Socket");
  } else {
    // No session folder (a root session, a container, a remote login): every start of this user
    // meets in one private folder, and the names say whose it is. The lock guards the settings
    // (two programs on one settings folder would reopen each other's autosave copies); the
    // socket is also the display's, so a start on another display never opens its file there.
    const QString settings = SettingsFolder();
    QString why;
    place = PrivateFolder(QDir(QDir::tempPath()).filePath(QStringLiteral("solvanto-%1").arg(::geteuid())), &why);
    if (place.isEmpty()) {
      mLockFolderError = QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath(QStringLiteral("solvanto-%1").arg(::geteuid())));
      return;
    }
    lockName = kIdentifier + QLatin1Char('-') + Digest(settings) + QStringLiteral(".lock");
    socketName = kIdentifier + QLatin1Char('-') + Digest(settings + QLatin1Char('\n') + display) + QStringLiteral("Socket");
  }
  if (place.isEmpty()) place = QDir::tempPath();
  const QDir dir(place);
  mSocketPath = dir.filePath(socketName);
  mLock = std::make_unique<QLockFile>(dir.filePath(lockName));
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

QString claWindowsOneInstance::SettingsFolder() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString canonical = QFileInfo(config).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(config).absoluteFilePath()) : canonical;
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
