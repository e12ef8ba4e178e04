#include "claSftpClient.h"
#include "claSystemError.h"

#include <deque>
#include "claPublishEvents.h"

#include "claSftpAppendStream.h"
#include "claSftpListing.h"
#include "claSftpWire.h"
#include "claSftpWriteWindow.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
constexpr qint64 kChunk = 64 * 1024;
// How often a connect that waits looks whether it was aborted.
constexpr int kAbortCheckMs = 50;
}

// One libssh request under the watch: its connection is cut when the server lets it wait past
// the time-out.
class claSftpClient::Bounded {
 public:
  explicit Bounded(claSftpClient& client) : mClient(client) { mClient.Arm(); }
  ~Bounded() { mClient.Disarm(); }
  Bounded(const Bounded&) = delete;
  Bounded& operator=(const Bounded&) = delete;
  // The next request of a loop (a listing's next names, a download's next chunk) waits anew.
  void Again() { mClient.Arm(); }

 private:
  claSftpClient& mClient;
};

claSftpClient::claSftpClient() = default;

claSftpClient::~claSftpClient() {
  Disconnect();
  {
    std::lock_guard<std::mutex> lock(mWatchLock);
    mWatchQuit = true;
  }
  mWatchWake.notify_one();
  if (mWatchThread.joinable()) mWatchThread.join();
}

void claSftpClient::StartWatch() {
  if (mWatchThread.joinable() || mWatchRefused) return;
  try {
    mWatchThread = std::thread([this] { Watch(); });
  } catch (...) {
    // No thread to be had (refused, or no memory for its start): requests wait as long as libssh's own time-outs let them, and the
    // run's count of time-outs still ends a run whose server stopped answering; a cut ends the
    // reading and the writing at once.
    mWatchRefused = true;
  }
}

void claSftpClient::Arm() {
  {
    std::lock_guard<std::mutex> lock(mWatchLock);
    mWatchDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    mLastLate = false;
    StartWatch();
  }
  mWatchWake.notify_one();
}

void claSftpClient::Disarm() {
  bool late = false;
  {
    std::lock_guard<std::mutex> lock(mWatchLock);
    late = std::chrono::steady_clock::now() >= mWatchDeadline;
    mLastLate = mLastLate || late;
    mWatchDeadline = std::chrono::steady_clock::time_point::max();
  }
  // An answer past the time-out came too late, as libssh's own time-outs end some requests:
  // the session is asked nothing more.
  if (late && !mTimedOut) {
    mTimedOut = true;
    Abort();
  }
}

bool claSftpClient::RequestLate() {
  std::lock_guard<std::mutex> lock(mWatchLock);
  return mLastLate || std::chrono::steady_clock::now() >= mWatchDeadline;
}

void claSftpClient::Watch() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(mWatchLock);
  while (!mWatchQuit) {
    const Clock::time_point next = std::min(mWatchDeadline, mWriteCut);
    if (next == Clock::time_point::max()) {
      mWatchWake.wait(lock);
      continue;
    }
    if (mWatchWake.wait_until(lock, next) == std::cv_status::no_timeout) continue;
    const Clock::time_point now = Clock::now();
    if (mWriteCut <= now) {
      mWriteCut = Clock::time_point::max();
      lock.unlock();
      {
        std::lock_guard<std::mutex> socket(mSocketLock);
        if (mSocket >= 0) ::shutdown(mSocket, SHUT_WR);
      }
      lock.lock();
      continue;
    }
    if (mWatchDeadline > now) continue;
    mWatchDeadline = Clock::time_point::max();
    mLastLate = true;
    mTimedOut = true;
    lock.unlock();
    Abort();
    lock.lock();
  }
}

void claSftpClient::Abort() {
  bool later = false;
  {
    std::lock_guard<std::mutex> lock(mWatchLock);
    later = mWatchThread.joinable() && !mWatchQuit;
    if (later && mWriteCut == std::chrono::steady_clock::time_point::max())
      mWriteCut = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteCutMs);
  }
  if (later) mWatchWake.notify_one();
  std::lock_guard<std::mutex> lock(mSocketLock);
  mAborted = true;
  // Wakes libssh's poll on its duplicate (the socket underneath is the same) and every later
  // one: each reads the connection's end.
  if (mSocket >= 0) ::shutdown(mSocket, later ? SHUT_RD : SHUT_RDWR);
}

bool claSftpClient::OpenSocket() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const QString where = claPublishEvents::Reason("PublishReasonSftpCannotConnect", {Host, QString::number(Port)});
  if (const int rc = ::getaddrinfo(Host.toUtf8().constData(), QByteArray::number(Port).constData(), &hints, &found)) {
    mError = where + QStringLiteral(": ") + QString::fromLocal8Bit(::gai_strerror(rc));
    return false;
  }
  const QDeadlineTimer deadline{qint64(TimeoutMs)};
  int error = ETIMEDOUT;
  bool connected = false;
  for (addrinfo* address = found; address && !connected && !mAborted; address = address->ai_next) {
    const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mSocketLock);
      mSocket = fd;
    }
    int rc = ::connect(fd, address->ai_addr, address->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd wait{fd, POLLOUT, 0};
      while (!mAborted && !deadline.hasExpired()) {
        const int n = ::poll(&wait, 1, int(qMin<qint64>(kAbortCheckMs, deadline.remainingTime())));
        if (n > 0 || (n < 0 && errno != EINTR)) break;
      }
      int status = ETIMEDOUT;
      socklen_t length = sizeof status;
      if (wait.revents && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length) != 0) status = errno;
      if (status == 0) rc = 0;
      else errno = status;
    }
    if (rc == 0 && !mAborted) {
      connected = true;
    } else {
      error = mAborted ? ECANCELED : errno;
      CloseSocket();
    }
  }
  ::freeaddrinfo(found);
  if (!connected) {
    mError = where + QStringLiteral(": ") + claSystemError::Text(mAborted ? ECANCELED : error);
    return false;
  }
  // libssh reads and writes blocking, each call bounded by its own time-out.
  ::fcntl(mSocket, F_SETFL, ::fcntl(mSocket, F_GETFL) & ~O_NONBLOCK);
  // libssh sets no TCP_NODELAY on a socket it is given. Without it the kernel holds back the
  // small tail of each request until the server's delayed acknowledgement of the one before
  // (some 40 ms each), which bounded SFTP to about 2 MB/s on any link.
  const int noDelay = 1;
  ::setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  return true;
}

void claSftpClient::CloseSocket() {
  std::lock_guard<std::mutex> lock(mSocketLock);
  // Whether libssh closes a descriptor it was given differs between its versions. While ours is
  // open the socket cannot be another's, so a duplicate that still names it is still libssh's.
  struct stat theirs {};
  struct stat ours {};
  if (mLibsshSocket >= 0 && mSocket >= 0 && ::fstat(mLibsshSocket, &theirs) == 0 && ::fstat(mSocket, &ours) == 0 &&
      theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino)
    ::close(mLibsshSocket);
  mLibsshSocket = -1;
  if (mSocket >= 0) ::close(mSocket);
  mSocket = -1;
}

bool claSftpClient::Connected() const { return mSession && !mAborted && ssh_is_connected(mSession); }

bool claSftpClient::Fail(const QString& what) {
  mDenied = mSftp && sftp_get_error(mSftp) == SSH_FX_PERMISSION_DENIED;
  QString detail;
  // A status code is the server's word only while the connection stands: one cut under a request
  // leaves libssh's generic failure code, which would read as the server's refusal.
  const bool connected = Connected();
  if (mSftp && connected && sftp_get_error(mSftp) != SSH_FX_OK)
    detail = QStringLiteral("SFTP error %1").arg(sftp_get_error(mSftp));
  else if (mSession)
    detail = QString::fromUtf8(ssh_get_error(mSession));
  if (detail.isEmpty() && mSession && !connected) detail = claPublishEvents::Reason("PublishReasonSftpConnectionEnded");
  detail = ConnectionFailure(detail);
  mError = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
  return false;
}

QString claSftpClient::ConnectionFailure(const QString& why) {
  if (!mTimedOut && RequestLate()) {
    // A session that let a request wait that long is asked nothing more.
    mTimedOut = true;
    Abort();
  }
  if (!mTimedOut && claSftpWire::IsSilence(why)) mTimedOut = true;
  return mTimedOut ? claSftpWire::Silence(TimeoutMs) : why;
}

bool claSftpClient::Silenced(const QString& what) {
  if (!mTimedOut) return false;
  Fail(what);
  return true;
}

claSftpClient::HostKey claSftpClient::Connect() {
  Disconnect();
  mError.clear();
  mAuthenticated = false;
  mSession = ssh_new();
  if (!mSession) {
    Fail(claPublishEvents::Reason("PublishReasonSftpNoSession"));
    return mHostKey = HostKey::Failed;
  }
  const QByteArray host = Host.toUtf8();
  const QByteArray user = User.toUtf8();
  const QByteArray known =
      (KnownHostsFile.isEmpty() ? QDir::home().filePath(QStringLiteral(".ssh/known_hosts")) : KnownHostsFile).toLocal8Bit();
  const unsigned int port = Port;
  int no = 0;
  // The user's ssh configuration could name another host, key or check: only our settings count.
  ssh_options_set(mSession, SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(mSession, SSH_OPTIONS_HOST, host.constData());
  ssh_options_set(mSession, SSH_OPTIONS_PORT, &port);
  if (!user.isEmpty()) ssh_options_set(mSession, SSH_OPTIONS_USER, user.constData());
  ssh_options_set(mSession, SSH_OPTIONS_KNOWNHOSTS, known.constData());
  const QByteArray keys =
      (KeyFolder.isEmpty() ? QDir::home().filePath(QStringLiteral(".ssh")) : KeyFolder).toLocal8Bit();
  ssh_options_set(mSession, SSH_OPTIONS_SSH_DIR, keys.constData());
  // libssh adds the two: whole seconds, and the microseconds beyond them.
  const long seconds = TimeoutMs / 1000;
  const long microseconds = long(TimeoutMs % 1000) * 1000;
  ssh_options_set(mSession, SSH_OPTIONS_TIMEOUT, &seconds);
  ssh_options_set(mSession, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);
  {
    // Before the connection exists, so that a cut of it can always end its writing later.
    std::lock_guard<std::mutex> lock(mWatchLock);
    StartWatch();
  }
  if (!OpenSocket()) return mHostKey = HostKey::Failed;
  // libssh gets a duplicate; ours stays open until the session is freed, for Abort.
  int theirs = ::fcntl(mSocket, F_DUPFD_CLOEXEC, 0);
  mLibsshSocket = theirs;
  if (theirs < 0) {
    mError = claPublishEvents::Reason("PublishReasonSftpCannotConnectWords", {Host, QString::number(Port), claSystemError::Text(errno)});
    return mHostKey = HostKey::Failed;
  }
  ssh_options_set(mSession, SSH_OPTIONS_FD, &theirs);
  if (ssh_connect(mSession) != SSH_OK) {
    Fail(claPublishEvents::Reason("PublishReasonSftpCannotConnect", {Host, QString::number(Port)}));
    return mHostKey = HostKey::Failed;
  }
  ssh_key key = nullptr;
  if (ssh_get_server_publickey(mSession, &key) != SSH_OK) {
    Fail(claPublishEvents::Reason("PublishReasonSftpNoHostKey"));
    return mHostKey = HostKey::Failed;
  }
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    mFingerprint = QString::fromLatin1(text);
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
  }
  ssh_key_free(key);
  switch (ssh_session_is_known_server(mSession)) {
    case SSH_KNOWN_HOSTS_OK: mHostKey = HostKey::Known; break;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: mHostKey = HostKey::FirstSeen; break;
    // Another key than the one on record, also one of another type: refused.
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      mHostKey = HostKey::Changed;
      mError = claPublishEvents::Reason("PublishReasonSftpHostKeyChanged", {Host, QString::number(Port), mFingerprint});
      break;
    default:
      Fail(claPublishEvents::Reason("PublishReasonSftpKnownHostsUnreadable"));
      mHostKey = HostKey::Failed;
  }
  return mHostKey;
}

bool claSftpClient::AcceptHostKey(bool always) {
  if (mHostKey != HostKey::FirstSeen) return mHostKey == HostKey::Known;
  if (always && ssh_session_update_known_hosts(mSession) != SSH_OK)
    return Fail(claPublishEvents::Reason("PublishReasonSftpHostKeyNotAdded"));
  mAccepted = true;
  return true;
}

bool claSftpClient::LoginPassword(const QString& password) {
  if (!LoginAllowed()) return Fail(claPublishEvents::Reason("PublishReasonSftpHostKeyNotAccepted"));
  QByteArray secret = password.toUtf8();
  int result = SSH_AUTH_ERROR;
  if (!mAborted) {
    Bounded bounded(*this);
    result = ssh_userauth_password(mSession, nullptr, secret.constData());
  }
  secret.fill('\0');
  if (result == SSH_AUTH_ERROR || mAborted) return Fail(claPublishEvents::Reason("PublishReasonSftpPasswordLoginFailed"));
  if (result != SSH_AUTH_SUCCESS) return Fail(claPublishEvents::Reason("PublishReasonSftpUserOrPassword"));
  mAuthenticated = true;
  return StartSftp();
}

bool claSftpClient::LoginAllowed() const { return mSession && (mHostKey == HostKey::Known || mAccepted); }

claSftpClient::KeyLogin claSftpClient::LoginKey(const QString& privateKeyFile) {
  mLockedKey.clear();
  mWrongPassphrase = false;
  mKeyFiles.clear();
  mNextKey = 0;
  if (!LoginAllowed()) {
    Fail(claPublishEvents::Reason("PublishReasonSftpHostKeyNotAccepted"));
    return KeyLogin::Refused;
  }
  if (privateKeyFile.isEmpty()) {
    // An agent holds its keys unlocked: it asks for no passphrase.
    int agent = SSH_AUTH_ERROR;
    {
      Bounded bounded(*this);
      agent = ssh_userauth_agent(mSession, nullptr);
    }
    if (agent == SSH_AUTH_SUCCESS) {
      mAuthenticated = true;
      return StartSftp() ? KeyLogin::LoggedIn : KeyLogin::Broken;
    }
    if (agent == SSH_AUTH_ERROR && !Connected()) {
      Fail(claPublishEvents::Reason("PublishReasonSftpLoginFailed"));
      return KeyLogin::Broken;
    }
    const QDir folder(KeyFolder.isEmpty() ? QDir::home().filePath(QStringLiteral(".ssh")) : KeyFolder);
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) mKeyFiles << folder.filePath(QString::fromLatin1(name));
  } else {
    mKeyFiles << privateKeyFile;
  }
  return LoginKeyFiles();
}

namespace {
// Stands in for libssh's and OpenSSL's passphrase prompts, which would read the terminal: it
// only notes that the key needs a passphrase, and gives none.
int NoPrompt(const char*, char*, size_t, int, int, void* userdata) {
  *static_cast<bool*>(userdata) = true;
  return -1;
}

// The public half of a key file: its ".pub" beside it, or the part of an OpenSSH key file that
// is stored unencrypted. Null when neither is there (an encrypted key of the older PEM form).
ssh_key PublicKeyOf(const QString& file) {
  ssh_key key = nullptr;
  if (ssh_pki_import_pubkey_file((file + QStringLiteral(".pub")).toLocal8Bit().constData(), &key) == SSH_OK) return key;
  if (ssh_pki_import_pubkey_file(file.toLocal8Bit().constData(), &key) == SSH_OK) return key;
  return nullptr;
}
}  // namespace

claSftpClient::KeyLogin claSftpClient::LoginKeyFiles() {
  mLockedKey.clear();
  bool tried = false;
  while (mNextKey < mKeyFiles.size()) {
    const QString file = mKeyFiles.at(mNextKey++);
    if (!QFileInfo(file).isFile()) continue;
    if (ssh_key offered = PublicKeyOf(file)) {
      int answer = SSH_AUTH_ERROR;
      if (!mAborted) {
        Bounded bounded(*this);
        answer = ssh_userauth_try_publickey(mSession, nullptr, offered);
      }
      ssh_key_free(offered);
      if (answer == SSH_AUTH_ERROR || mAborted) {
        Fail(claPublishEvents::Reason("PublishReasonSftpKeyLoginFailed", {file}));
        return KeyLogin::Broken;
      }
      if (answer != SSH_AUTH_SUCCESS) continue;
    }
    tried = true;
    bool needsPassphrase = false;
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_file(file.toLocal8Bit().constData(), nullptr, NoPrompt, &needsPassphrase, &key) != SSH_OK) {
      if (needsPassphrase) {
        mLockedKey = file;
        mError = claPublishEvents::Reason("PublishReasonSftpKeyNeedsPassphrase", {file});
        return KeyLogin::Locked;
      }
      mError = claPublishEvents::Reason("PublishReasonSftpKeyUnreadable", {file});
      continue;
    }
    if (const std::optional<KeyLogin> outcome = OfferKey(key, file)) return *outcome;
  }
  Fail(claPublishEvents::Reason(tried ? "PublishReasonSftpKeyRefused" : "PublishReasonSftpNoKeyTaken"));
  return KeyLogin::Refused;
}

claSftpClient::KeyLogin claSftpClient::Unlock(const QString& passphrase) {
  if (mLockedKey.isEmpty() || !LoginAllowed()) {
    Fail(claPublishEvents::Reason("PublishReasonSftpNoLockedKey"));
    return KeyLogin::Refused;
  }
  QByteArray phrase = passphrase.toUtf8();
  bool asked = false;
  ssh_key key = nullptr;
  const int imported =
      ssh_pki_import_privkey_file(mLockedKey.toLocal8Bit().constData(), phrase.constData(), NoPrompt, &asked, &key);
  phrase.fill('\0');
  if (imported != SSH_OK) {
    mWrongPassphrase = true;
    mError = claPublishEvents::Reason("PublishReasonSftpPassphraseWrong", {mLockedKey});
    return KeyLogin::Locked;
  }
  mWrongPassphrase = false;
  const QString file = std::exchange(mLockedKey, QString());
  if (const std::optional<KeyLogin> outcome = OfferKey(key, file)) return *outcome;
  return LoginKeyFiles();
}

std::optional<claSftpClient::KeyLogin> claSftpClient::OfferKey(ssh_key_struct* key, const QString& file) {
  int result = SSH_AUTH_ERROR;
  // A session cut while the key was read or signed has ended: libssh would only learn it from a
  // read, which a cut that came before its wait may leave it to find at the reply time-out.
  if (!mAborted) {
    Bounded bounded(*this);
    result = ssh_userauth_publickey(mSession, nullptr, key);
  }
  ssh_key_free(key);
  if (mAborted) result = SSH_AUTH_ERROR;
  if (result == SSH_AUTH_SUCCESS) {
    mAuthenticated = true;
    return StartSftp() ? KeyLogin::LoggedIn : KeyLogin::Broken;
  }
  if (result == SSH_AUTH_ERROR) {
    // The connection failed under the login: the key was not refused.
    Fail(claPublishEvents::Reason("PublishReasonSftpKeyLoginFailed", {file}));
    return KeyLogin::Broken;
  }
  return std::nullopt;
}

bool claSftpClient::StartSftp() {
  Bounded bounded(*this);
  mSftp = sftp_new(mSession);
  if (!mSftp) return Fail(claPublishEvents::Reason(Connected() ? "PublishReasonSftpNoSftp" : "PublishReasonSftpSessionNotStarted"));
  if (sftp_init(mSftp) != SSH_OK) {
    Fail(claPublishEvents::Reason(Connected() ? "PublishReasonSftpNoSftp" : "PublishReasonSftpSessionNotStarted"));
    sftp_free(mSftp);
    mSftp = nullptr;
    return false;
  }
  // The login folder and the window of this session's batches, known before the first: asked
  // now, together, while nothing else is on its way.
  if (const QString why = AskAtStart(); !why.isEmpty()) {
    mError = claPublishEvents::Reason("PublishReasonSftpSessionNotStarted") + QStringLiteral(": ") + ConnectionFailure(why);
    // Its answer may still come: nothing more may be asked of this connection.
    Abort();
    sftp_free(mSftp);
    mSftp = nullptr;
    return false;
  }
  return true;
}

QString claSftpClient::AskAtStart() {
  mHandleLimit = claSftpUploadBatch::kLimitNotTold;
  mHome.clear();
  QByteArray dot;
  claSftpWire::PutU32(dot, 1);
  dot.append('.');
  quint32 homeId = 0;
  if (QString why = claSftpWire::Send(mSftp, SSH_FXP_REALPATH, dot, &homeId, TimeoutMs); !why.isEmpty()) return why;
  int due = 1;
  quint32 limitsId = 0;
  if (sftp_extension_supported(mSftp, claSftpUploadBatch::kLimitsExtension, "1")) {
    QByteArray name;
    claSftpWire::PutU32(name, quint32(qstrlen(claSftpUploadBatch::kLimitsExtension)));
    name.append(claSftpUploadBatch::kLimitsExtension);
    if (QString why = claSftpWire::Send(mSftp, SSH_FXP_EXTENDED, name, &limitsId, TimeoutMs); !why.isEmpty()) return why;
    ++due;
  }
  // A path or the four counts of the limits; far more is no answer of these.
  constexpr quint32 kMaxAnswerBytes = 64 * 1024;
  const QString outOfProtocol = claPublishEvents::Reason("PublishSftpLimitsOutOfProtocol");
  for (; due > 0; --due) {
    char head[4];
    if (QString why = claSftpWire::ReadExactly(mSftp, head, 4, TimeoutMs); !why.isEmpty()) return why;
    const quint32 length = qFromBigEndian<quint32>(head);
    if (length < 1 + 4 || length > kMaxAnswerBytes) return outOfProtocol;
    QByteArray answer(qsizetype(length), Qt::Uninitialized);
    if (QString why = claSftpWire::ReadExactly(mSftp, answer.data(), length, TimeoutMs); !why.isEmpty()) return why;
    const quint8 type = quint8(answer.at(0));
    const quint32 id = qFromBigEndian<quint32>(answer.constData() + 1);
    const char* data = answer.constData() + 5;
    const quint32 rest = length - 5;
    if (id == limitsId && limitsId != 0) {
      if (!claSftpUploadBatch::ReadLimit(type, data, rest, &mHandleLimit)) return outOfProtocol;
      limitsId = 0;
    } else if (id == homeId && homeId != 0) {
      homeId = 0;
      // A refusal leaves the login folder unknown, as libssh's own question would.
      if (type == SSH_FXP_STATUS) continue;
      // One name: its count, then the path.
      if (type != SSH_FXP_NAME || rest < 8) return outOfProtocol;
      const quint32 size = qFromBigEndian<quint32>(data + 4);
      if (size > rest - 8) return outOfProtocol;
      mHome = QString::fromUtf8(data + 8, qsizetype(size));
    } else {
      return outOfProtocol;
    }
  }
  return {};
}

QString claSftpClient::HomeFolder() {
  if (!mHome.isEmpty()) return mHome;
  DrainAppends();
  if (!mSftp || mTimedOut) return {};
  Bounded bounded(*this);
  char* path = sftp_canonicalize_path(mSftp, ".");
  if (!path) return {};
  QString home = QString::fromUtf8(path);
  ssh_string_free_char(path);
  return home;
}

bool claSftpClient::IsFolder(const QString& remote) {
  DrainAppends();
  if (!mSftp || mTimedOut) return false;
  Bounded bounded(*this);
  sftp_attributes attributes = sftp_stat(mSftp, remote.toUtf8().constData());
  if (!attributes) return false;
  const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
  sftp_attributes_free(attributes);
  return folder;
}

qint64 claSftpClient::FileSize(const QString& remote) {
  DrainAppends();
  if (!mSftp || mTimedOut) return -1;
  Bounded bounded(*this);
  sftp_attributes attributes = sftp_stat(mSftp, remote.toUtf8().constData());
  if (!attributes) return -1;
  const qint64 size = (attributes->flags & SSH_FILEXFER_ATTR_SIZE) ? qint64(attributes->size) : -1;
  sftp_attributes_free(attributes);
  return size;
}

bool claSftpClient::List(const QString& remote, QList<Entry>* entries) {
  DrainAppends();
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  if (Silenced(claPublishEvents::Reason("PublishReasonSftpFolderNotListed", {remote}))) return false;
  entries->clear();
  Bounded bounded(*this);
  sftp_dir dir = sftp_opendir(mSftp, remote.toUtf8().constData());
  if (!dir) return Fail(claPublishEvents::Reason("PublishReasonSftpFolderNotListed", {remote}));
  while (sftp_attributes attributes = sftp_readdir(mSftp, dir)) {
    if (entries->size() >= kMaxListingEntries) {
      sftp_attributes_free(attributes);
      sftp_closedir(dir);
      entries->clear();
      return Fail(claPublishEvents::Reason("PublishReasonSftpFolderTooLong", {remote, QString::number(kMaxListingEntries)}));
    }
    Entry entry;
    entry.Name = QString::fromUtf8(attributes->name);
    entry.Folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
    entry.Size = qint64(attributes->size);
    if (attributes->flags & SSH_FILEXFER_ATTR_ACMODTIME)
      entry.Modified = QDateTime::fromSecsSinceEpoch(qint64(attributes->mtime), Qt::UTC);
    sftp_attributes_free(attributes);
    if (entry.Name != u"." && entry.Name != u"..") entries->append(entry);
    bounded.Again();
  }
  const bool whole = sftp_dir_eof(dir);
  sftp_closedir(dir);
  if (!whole) return Fail(claPublishEvents::Reason("PublishReasonSftpFolderNotWhole", {remote}));
  return true;
}

bool claSftpClient::LookAndList(const QString& remote, bool* folder, QList<Entry>* entries) {
  *folder = false;
  entries->clear();
  DrainAppends();
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  const QString notListed = claPublishEvents::Reason("PublishReasonSftpFolderNotListed", {remote});
  if (Silenced(notListed)) return false;
  claSftpListing listing(mSftp, TimeoutMs);
  QList<claSftpListing::Entry> listed;
  using End = claSftpListing::End;
  const End end = listing.Run(remote.toUtf8(), kMaxListingEntries, &listed);
  *folder = end != End::NotAFolder && end != End::Failed;
  const auto refused = [&](const QString& what) {
    mError = what + QStringLiteral(": SFTP error %1").arg(listing.Code());
    mDenied = listing.Code() == SSH_FX_PERMISSION_DENIED;
    return false;
  };
  switch (end) {
    case End::Listed: break;
    case End::NotAFolder: mError = notListed; return false;
    case End::Refused: return refused(notListed);
    case End::NotWhole: return refused(claPublishEvents::Reason("PublishReasonSftpFolderNotWhole", {remote}));
    case End::TooLong:
      mError = claPublishEvents::Reason("PublishReasonSftpFolderTooLong", {remote, QString::number(kMaxListingEntries)});
      return false;
    case End::Failed:
      *folder = false;
      mError = notListed + QStringLiteral(": ") + ConnectionFailure(listing.Error());
      // Answers may still be on their way: nothing more may be asked of this session.
      Abort();
      return false;
  }
  entries->reserve(listed.size());
  for (claSftpListing::Entry& entry : listed) entries->append({std::move(entry.Name), entry.Folder, entry.Size, entry.Modified});
  return true;
}

bool claSftpClient::SetPermissions(const QString& remote, int permissions) {
  DrainAppends();
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  if (Silenced(claPublishEvents::Reason("PublishReasonSftpModeNotSet", {remote}))) return false;
  Bounded bounded(*this);
  if (sftp_chmod(mSftp, remote.toUtf8().constData(), mode_t(permissions)) != SSH_OK)
    return Fail(claPublishEvents::Reason("PublishReasonSftpModeNotSet", {remote}));
  return true;
}

bool claSftpClient::RemoveFolder(const QString& remote) {
  DrainAppends();
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  if (Silenced(claPublishEvents::Reason("PublishReasonSftpFolderNotRemoved", {remote}))) return false;
  Bounded bounded(*this);
  if (sftp_rmdir(mSftp, remote.toUtf8().constData()) != SSH_OK)
    return Fail(claPublishEvents::Reason("PublishReasonSftpFolderNotRemoved", {remote}));
  return true;
}

bool claSftpClient::MakeFolder(const QString& remote, int permissions) {
  DrainAppends();
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  if (Silenced(claPublishEvents::Reason("PublishReasonSftpFolderNotMade", {remote}))) return false;
  const QByteArray path = remote.toUtf8();
  Bounded bounded(*this);
  if (sftp_mkdir(mSftp, path.constData(), mode_t(permissions)) == SSH_OK) return true;
  if (sftp_attributes attributes = sftp_stat(mSftp, path.constData())) {
    const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
    sftp_attributes_free(attributes);
    if (folder) return true;
  }
  return Fail(claPublishEvents::Reason("PublishReasonSftpFolderNotMade", {remote}));
}

bool claSftpClient::Upload(const QString& local, const QString& remote, int permissions) {
  mStoredBytes = -1;
  BatchFile file;
  file.Local = local;
  file.Remote = remote;
  file.Mode = permissions;
  BatchResult result;
  if (!UploadBatch({file}, [&result](qsizetype, const BatchResult& told) { result = told; })) return false;
  switch (result.How) {
    case claSftpUploadBatch::End::Stored: mStoredBytes = result.Held; return true;
    case claSftpUploadBatch::End::Unreadable: return FailWith(0, result.Error);
    case claSftpUploadBatch::End::Stopped: return FailWith(0, claPublishEvents::Reason("PublishReasonUploadStopped", {remote}));
    default: return FailWith(result.Code, claPublishEvents::Reason("PublishReasonNotWrittenWhole", {remote, result.Error}));
  }
}

bool claSftpClient::FailWith(quint32 code, const QString& what) {
  mDenied = code == SSH_FX_PERMISSION_DENIED;
  mError = what;
  return false;
}

// The additions beside a batch: those queued go into the open handle between the batch's
// requests, and their answers, read by the batch, go to the handle's stream.
class claSftpClient::BatchAdditions : public claSftpUploadBatch::Beside {
 public:
  explicit BatchAdditions(claSftpClient& client) : mClient(client) {}
  bool SendDue() override { return mClient.SendQueued(true); }
  bool Owns(quint32 id) const override { return mClient.mAppends && mClient.mAppends->Owns(id); }
  bool Take(const char* packet, quint32 length) override { return mClient.mAppends->Take(packet, length); }

 private:
  claSftpClient& mClient;
};

bool claSftpClient::UploadBatch(const QList<BatchFile>& files, const std::function<void(qsizetype, const BatchResult&)>& told) {
  if (!mSftp || mTimedOut) {
    if (mSftp) mError = claPublishEvents::Reason("PublishReasonUploadFailed", {ConnectionFailure({})});
    else Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
    BatchResult none;
    none.Error = mSftp ? ConnectionFailure({}) : mError;
    for (qsizetype i = 0; i < files.size(); ++i) told(i, none);
    return false;
  }
  mDenied = false;
  // The additions' answers come among the batch's, which hands them on: none is awaited first.
  // A handle still open after this names none of the batch's files.
  for (const BatchFile& file : files) CloseAppendHandle(file.Remote);
  BatchAdditions additions(*this);
  claSftpUploadBatch batch(mSftp, TimeoutMs, mHandleLimit);
  const auto tell = [this, &told](qsizetype i, const BatchResult& result) {
    if (result.How != claSftpUploadBatch::End::NotConfirmed) return told(i, result);
    BatchResult lost = result;
    lost.Error = ConnectionFailure(result.Error);
    told(i, lost);
  };
  if (batch.Run(files, [this] { return bool(mStopped); }, tell, &additions)) {
    AfterAppends();
    return true;
  }
  mError = claPublishEvents::Reason("PublishReasonUploadFailed", {ConnectionFailure(batch.ConnectionError())});
  // Answers may still be on their way: nothing more may be asked of this session.
  Abort();
  return false;
}

bool claSftpClient::Send(claSftpWriteWindow& window, sftp_file_struct* out, QIODevice& in, const QString& remote) {
  // Only a close the server confirmed means the bytes are there.
  const bool ok = window.SendAndClose(in, [this] { return bool(mStopped); });
  if (!ok) {
    if (window.RefusedWith() != 0) mSftp->errnum = int(window.RefusedWith());
    Fail(mStopped ? claPublishEvents::Reason("PublishReasonUploadStopped", {remote})
                  : claPublishEvents::Reason("PublishReasonNotWrittenWhole", {remote, window.Error()}));
  }
  if (window.Closed()) {
    // The server ended the handle: libssh frees its record without asking to close it again.
    ssh_string handle = std::exchange(out->handle, nullptr);
    ssh_string_free(handle);
  }
  if (window.ConnectionFailed()) {
    // Answers may still be on their way: nothing more may be asked of this session.
    Abort();
  }
  {
    Bounded bounded(*this);
    sftp_close(out);
  }
  return ok;
}

bool claSftpClient::Append(const QByteArray& bytes, const QString& remote) {
  DrainAppends();
  bool added = false;
  QString error;
  AppendQueued(bytes, remote, [&](bool ok, bool, const QString& why) {
    added = ok;
    error = why;
  });
  DrainAppends();
  if (!added) mError = error;
  return added;
}

void claSftpClient::AppendQueued(const QByteArray& bytes, const QString& remote, AppendTold told) {
  if (!mSftp) {
    Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
    told(false, false, mError);
    return;
  }
  if (mTimedOut) {
    mError = claPublishEvents::Reason("PublishReasonSftpBytesNotAdded", {remote, ConnectionFailure({})});
    told(false, false, mError);
    return;
  }
  if (mAppends && (mAppends->Path() != remote || mAppends->Broken())) CloseAppendHandle();
  if (!mAppends) {
    const qint64 before = FileSize(remote);
    if (before < 0) {
      Fail(claPublishEvents::Reason("PublishReasonSftpNothingToAddTo", {remote}));
      told(false, Connected(), mError);
      return;
    }
    // Opened for writing at the size just read, not with O_APPEND: libssh's append open reads the
    // file's attributes itself and never frees them. The size check of each addition catches a
    // file that changed between the two looks.
    sftp_file out = nullptr;
    {
      Bounded bounded(*this);
      out = sftp_open(mSftp, remote.toUtf8().constData(), O_WRONLY, 0);
    }
    if (!out) {
      Fail(claPublishEvents::Reason("PublishReasonSftpFileNotWritable", {remote}));
      told(false, Connected(), mError);
      return;
    }
    mAppends = std::make_unique<claSftpAppendStream>(mSftp, out, remote, before, TimeoutMs);
  }
  mAppends->Send(bytes, Worded(std::move(told), remote));
  AfterAppends();
}

std::function<void(bool, bool, const QString&)> claSftpClient::Worded(AppendTold told, const QString& remote) {
  return [told = std::move(told), remote](bool ok, bool connected, const QString& why) {
    told(ok, connected, ok ? QString() : claPublishEvents::Reason("PublishReasonSftpBytesNotAdded", {remote, why}));
  };
}

void claSftpClient::QueueAddition(const QByteArray& bytes, const QString& remote, AppendTold told) {
  const std::lock_guard lock(mQueuedLock);
  mQueued.push_back({bytes, remote, std::move(told)});
}

void claSftpClient::SendQueuedAdditions() { SendQueued(false); }

bool claSftpClient::SendQueued(bool inBatch) {
  for (;;) {
    QueuedAddition next;
    {
      const std::lock_guard lock(mQueuedLock);
      if (mQueued.empty()) return true;
      if (inBatch) {
        // Opening the handle would wait for its answer among the batch's: the addition waits for
        // the batch's end instead, and every later one behind it.
        const QString& remote = mQueued.front().Remote;
        if (!mAppends || mAppends->Broken() || mAppends->ConnectionFailed() || mAppends->Path() != remote) return true;
      }
      next = std::move(mQueued.front());
      mQueued.pop_front();
    }
    if (!inBatch) {
      AppendQueued(next.Bytes, next.Remote, std::move(next.Told));
      continue;
    }
    if (!mAppends->Send(next.Bytes, Worded(std::move(next.Told), next.Remote))) return false;
  }
}

void claSftpClient::AwaitAppends(int wakeFd, const std::function<bool()>& callWaiting) {
  if (!mAppends) return;
  mAppends->Await(mLibsshSocket, wakeFd, callWaiting);
  AfterAppends();
}

void claSftpClient::DrainAppends() {
  if (!mAppends) return;
  mAppends->Drain();
  AfterAppends();
}

void claSftpClient::AfterAppends() {
  if (!mAppends) return;
  if (mAppends->ConnectionFailed()) {
    // Answers may still be on their way: nothing more may be asked of this session.
    Abort();
    return;
  }
  if (mAppends->Broken() && !mAppends->Unanswered()) CloseAppendHandle();
}

void claSftpClient::CloseAppendHandle(const QString& remote) {
  if (!mAppends || (!remote.isEmpty() && remote != mAppends->Path())) return;
  mAppends->Drain();
  std::unique_ptr<claSftpAppendStream> appends = std::move(mAppends);
  sftp_file file = appends->File();
  if (appends->ConnectionFailed()) {
    Abort();
    // Nothing more may be asked of the session: the record goes without a word to the server.
    ssh_string_free(std::exchange(file->handle, nullptr));
  }
  {
    Bounded bounded(*this);
    sftp_close(file);
  }
}

bool claSftpClient::Remove(const QString& remote) {
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  if (Silenced(claPublishEvents::Reason("PublishReasonSftpFileNotRemoved", {remote}))) return false;
  DrainAppends();
  CloseAppendHandle(remote);
  Bounded bounded(*this);
  if (sftp_unlink(mSftp, remote.toUtf8().constData()) != SSH_OK)
    return Fail(claPublishEvents::Reason("PublishReasonSftpFileNotRemoved", {remote}));
  return true;
}

bool claSftpClient::PosixRename(const QString& from, const QString& to, bool* answered) {
  *answered = false;
  const auto put = [](QByteArray& body, const QByteArray& value) {
    claSftpWire::PutU32(body, quint32(value.size()));
    body.append(value);
  };
  // The handle Append keeps goes in the same round trip, right before: every addition is
  // answered, and the server handles the two in order.
  quint32 closeId = 0;
  if (mAppends) {
    sftp_file file = mAppends->File();
    QByteArray handle;
    put(handle, QByteArray(static_cast<const char*>(ssh_string_data(file->handle)), qsizetype(ssh_string_len(file->handle))));
    mAppends.reset();
    const QString why = claSftpWire::Send(mSftp, SSH_FXP_CLOSE, handle, &closeId, TimeoutMs);
    // The record goes without a word to the server: its close is on its way, or the session failed.
    ssh_string_free(std::exchange(file->handle, nullptr));
    sftp_close(file);
    if (!why.isEmpty()) {
      mError = ConnectionFailure(why);
      return false;
    }
  }
  QByteArray body;
  put(body, QByteArrayLiteral("posix-rename@openssh.com"));
  put(body, from.toUtf8());
  put(body, to.toUtf8());
  quint32 id = 0;
  if (const QString why = claSftpWire::Send(mSftp, SSH_FXP_EXTENDED, body, &id, TimeoutMs); !why.isEmpty()) {
    mError = ConnectionFailure(why);
    return false;
  }
  if (closeId != 0 && !ReadStatus(closeId, nullptr)) return false;
  quint32 code = 0;
  if (!ReadStatus(id, &code)) return false;
  *answered = true;
  if (code == SSH_FX_OK) return true;
  return FailWith(code, claPublishEvents::Reason("PublishReasonSftpRenameCode", {from, to, QString::number(code)}));
}

bool claSftpClient::ReadStatus(quint32 id, quint32* code) {
  // A status: length, type, id, code, then texts this needs not.
  char head[4];
  if (const QString why = claSftpWire::ReadExactly(mSftp, head, 4, TimeoutMs); !why.isEmpty()) {
    mError = ConnectionFailure(why);
    return false;
  }
  const quint32 length = qFromBigEndian<quint32>(head);
  constexpr quint32 kMaxStatus = 64 * 1024;
  if (length < 1 + 4 + 4 || length > kMaxStatus) {
    mError = claPublishEvents::Reason("PublishSftpRenameOutOfProtocol");
    Abort();
    return false;
  }
  QByteArray answer(qsizetype(length), Qt::Uninitialized);
  if (const QString why = claSftpWire::ReadExactly(mSftp, answer.data(), length, TimeoutMs); !why.isEmpty()) {
    mError = ConnectionFailure(why);
    return false;
  }
  if (quint8(answer.at(0)) != SSH_FXP_STATUS || qFromBigEndian<quint32>(answer.constData() + 1) != id) {
    mError = claPublishEvents::Reason("PublishSftpRenameOutOfProtocol");
    Abort();
    return false;
  }
  if (code) *code = qFromBigEndian<quint32>(answer.constData() + 5);
  return true;
}

bool claSftpClient::Rename(const QString& from, const QString& to) {
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  if (Silenced(claPublishEvents::Reason("PublishReasonSftpNotRenamed", {from, to}))) return false;
  DrainAppends();
  const bool posix = sftp_extension_supported(mSftp, "posix-rename@openssh.com", "1");
  // A handle kept for additions to a file that failed one, or on a failed connection, ends as
  // always; a sound one goes with the rename (PosixRename).
  if (!posix || (mAppends && (mAppends->Broken() || mAppends->ConnectionFailed()))) CloseAppendHandle();
  Bounded bounded(*this);
  if (posix) {
    bool answered = false;
    if (PosixRename(from, to, &answered)) return true;
    // A server may offer the extension and refuse it all the same (sftp-server -P): the
    // protocol's own rename then, which renames over no file.
    if (!answered || !Connected()) return false;
  }
  // A refusal of the extension is no refusal of the rename.
  mDenied = false;
  mError.clear();
  bounded.Again();
  if (sftp_rename(mSftp, from.toUtf8().constData(), to.toUtf8().constData()) == SSH_OK) return true;
  if (!Connected()) return Fail(claPublishEvents::Reason("PublishReasonSftpNotRenamed", {from, to}));
  // Only a rename refused for want of renaming over a file goes on to remove that file: both
  // must be files, the one to rename whole where it is.
  for (const QString& path : {from, to}) {
    bounded.Again();
    sftp_attributes there = sftp_lstat(mSftp, path.toUtf8().constData());
    if (!there) return Fail(claPublishEvents::Reason("PublishReasonSftpNotRenamed", {from, to}));
    const bool file = there->type == SSH_FILEXFER_TYPE_REGULAR;
    sftp_attributes_free(there);
    if (!file) return Fail(claPublishEvents::Reason("PublishReasonSftpNotRenamed", {from, to}));
  }
  bounded.Again();
  if (sftp_unlink(mSftp, to.toUtf8().constData()) != SSH_OK)
    return Fail(claPublishEvents::Reason("PublishReasonSftpNotRemovedFor", {to, from}));
  bounded.Again();
  if (sftp_rename(mSftp, from.toUtf8().constData(), to.toUtf8().constData()) != SSH_OK)
    return Fail(claPublishEvents::Reason("PublishReasonSftpNotRenamed", {from, to}));
  return true;
}

bool claSftpClient::ReadListed(sftp_file in, qint64 size, QByteArray* bytes, bool* changed) {
  // The requests on their way, oldest first: each asks for the bytes at Offset, Length of them;
  // one more asks at `size`, where a file of that size has its end.
  struct Read {
    int Id;
    qint64 Offset;
    quint32 Length;
  };
  std::deque<Read> reads;
  qint64 next = 0;
  bool endAsked = false;
  bool failed = false;
  bytes->resize(size);
  const auto ask = [&](qint64 offset, quint32 length) {
    if (sftp_seek64(in, quint64(offset)) < 0) return false;
    const int id = sftp_async_read_begin(in, length);
    if (id < 0) return false;
    reads.push_back({id, offset, length});
    return true;
  };
  const auto fill = [&] {
    while (!failed && !mStopped && int(reads.size()) < kReadsInFlight && (next < size || !endAsked)) {
      if (next < size) {
        const quint32 length = quint32(std::min<qint64>(kReadBytes, size - next));
        failed = !ask(next, length);
        next += length;
      } else {
        failed = !ask(size, 1);
        endAsked = true;
      }
    }
  };
  Bounded bounded(*this);
  // Where the answers go that count for nothing (after a failure, past the listed end).
  std::vector<char> scratch(kReadBytes);
  fill();
  while (!reads.empty()) {
    const Read read = reads.front();
    reads.pop_front();
    // Every answer is read, also after a failure: libssh keeps an unread one for the session.
    const bool counts = !failed && !*changed && read.Offset < size;
    char* into = counts ? bytes->data() + read.Offset : scratch.data();
    const quint32 room = counts ? read.Length : kReadBytes;
    // libssh answers every read after an end it has seen with that end, unread: the end asked
    // for at the listed size may come before the rest of a short answer, which is still due.
    in->eof = 0;
    const int n = sftp_async_read(in, into, room, uint32_t(read.Id));
    bounded.Again();
    if (n < 0) {
      failed = true;
      // A connection gone answers nothing more.
      if (!Connected()) return false;
      continue;
    }
    if (failed || *changed) continue;
    if (read.Offset >= size) {
      // The end where the listing put it: anything there is a file grown since.
      if (n > 0) *changed = true;
      continue;
    }
    if (n == 0) {
      // The end before the listing's size: a file cut since.
      *changed = true;
      continue;
    }
    if (quint32(n) < read.Length) {
      // A server may answer a read with less than was asked: the rest is asked for again.
      failed = !ask(read.Offset + n, read.Length - quint32(n));
    }
    fill();
  }
  if (mStopped) failed = true;
  return !failed && !*changed;
}

bool claSftpClient::Download(const QString& remote, QByteArray* bytes, qint64 maxBytes, qint64 listedSize) {
  if (!mSftp) return Fail(claPublishEvents::Reason("PublishReasonSftpNotLoggedIn"));
  if (Silenced(claPublishEvents::Reason("PublishReasonSftpFileUnreadable", {remote}))) return false;
  DrainAppends();
  CloseAppendHandle(remote);
  Bounded bounded(*this);
  sftp_file in = sftp_open(mSftp, remote.toUtf8().constData(), O_RDONLY, 0);
  if (!in) return Fail(claPublishEvents::Reason("PublishReasonSftpFileUnreadable", {remote}));
  bytes->clear();
  const auto tooLarge = [&] {
    sftp_close(in);
    bytes->clear();
    mError = claPublishEvents::Reason("PublishReasonSftpFileTooLarge", {remote, QString::number(maxBytes)});
    return false;
  };
  if (listedSize > maxBytes) return tooLarge();
  if (listedSize >= 0) {
    bool changed = false;
    if (ReadListed(in, listedSize, bytes, &changed)) {
      sftp_close(in);
      return true;
    }
    bytes->clear();
    if (!changed || !Connected()) {
      sftp_close(in);
      return Fail(claPublishEvents::Reason("PublishReasonSftpFileUnreadable", {remote}));
    }
    sftp_seek64(in, 0);
  }
  char buffer[kChunk];
  ssize_t n = 0;
  while (!mStopped && (n = sftp_read(in, buffer, sizeof buffer)) > 0) {
    // What the server sends is not trusted to be of a sensible size.
    if (bytes->size() + n > maxBytes) return tooLarge();
    bytes->append(buffer, qsizetype(n));
    bounded.Again();
  }
  sftp_close(in);
  if (n < 0 || mStopped) return Fail(claPublishEvents::Reason("PublishReasonSftpFileUnreadable", {remote}));
  return true;
}

void claSftpClient::Disconnect() {
  // A session that answers gets the handle closed; one cut or with answers still due is asked
  // nothing more: libssh then frees the handle's record without a word to the server.
  if (mAppends) {
    sftp_file file = mAppends->File();
    if (mAborted || mAppends->ConnectionFailed() || mAppends->Unanswered()) ssh_string_free(std::exchange(file->handle, nullptr));
    {
      Bounded bounded(*this);
      sftp_close(file);
    }
  }
  mAppends.reset();
  if (mSftp) sftp_free(mSftp);
  mSftp = nullptr;
  mHandleLimit = claSftpUploadBatch::kLimitNotTold;
  mHome.clear();
  if (mSession) {
    if (ssh_is_connected(mSession)) ssh_disconnect(mSession);
    ssh_free(mSession);
  }
  mSession = nullptr;
  CloseSocket();
  mHostKey = HostKey::Failed;
  mAccepted = false;
}
