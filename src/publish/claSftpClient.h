#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "claSftpUploadBatch.h"

class QIODevice;
class claSftpAppendStream;
class claSftpWriteWindow;
struct ssh_session_struct;
struct sftp_session_struct;
struct sftp_file_struct;
struct ssh_key_struct;

// One SFTP connection through libssh, for publishing to hosts that offer only SSH. The server's
// host key is checked against the user's known hosts before any password or key leaves the
// computer: a known key goes on, a changed one is refused for good (it is what an attacker in
// the middle shows), and a first-seen one only once the user accepted its fingerprint, for this
// connection or always (then it joins the known hosts). Blocking calls: one thread makes them
// (claSftpWorker runs them off the window's); Stop, Abort and QueueAddition are for any other
// thread.
class claSftpClient {
 public:
  enum class HostKey { Known, FirstSeen, Changed, Failed };

  claSftpClient();
  ~claSftpClient();
  claSftpClient(const claSftpClient&) = delete;
  claSftpClient& operator=(const claSftpClient&) = delete;

  QString Host;
  quint16 Port = 22;
  QString User;
  // The known hosts file; empty: "~/.ssh/known_hosts".
  QString KnownHostsFile;
  // Where the user's own keys are looked for; empty: "~/.ssh".
  QString KeyFolder;
  // How long one call waits for the server before it fails (each answer of a transfer, too). A
  // request that libssh answers (a look at a file, an open, a removal, a listing) has its
  // connection cut once it waits that long: libssh itself waits for such an answer without end.
  int TimeoutMs = 30000;

  // Connects and checks the host key.
  HostKey Connect();
  // The SHA-256 fingerprint of the key the server showed, as "SHA256:..." (shown to the user).
  QString HostKeyFingerprint() const { return mFingerprint; }
  // The user accepted a first-seen key: for this connection, or always (written to the known
  // hosts). A changed key cannot be accepted here.
  bool AcceptHostKey(bool always);

  // Logins; all need a host key that is known or accepted.
  bool LoginPassword(const QString& password);
  // Key logins. With `privateKeyFile` that key only; without, the agent's keys, then the key
  // files of the key folder (id_ed25519, id_ecdsa, id_rsa). A key file whose public key the
  // server refuses is passed over unopened, as ssh does, so that no passphrase is asked for a key
  // the server would not take; only an encrypted PEM key without its ".pub", whose public half
  // nothing else holds, is opened untried. A key that needs a passphrase ends the call with
  // Locked and LockedKey() naming its file; Unlock goes on from there. No passphrase is ever read
  // from a terminal (libssh's and OpenSSL's own prompts are never reached). Broken: the server
  // took a key but the session did not come up (no SFTP, or the connection failed on the way),
  // or the connection failed while a key was offered; a password would not help either.
  enum class KeyLogin { LoggedIn, Refused, Locked, Broken };
  KeyLogin LoginKey(const QString& privateKeyFile = {});
  // After Locked: opens LockedKey() with `passphrase` and logs in with it. A passphrase that does
  // not open it answers Locked again (WrongPassphrase() true); a key the server refuses after
  // all, the outcome of the keys after it.
  KeyLogin Unlock(const QString& passphrase);
  QString LockedKey() const { return mLockedKey; }
  bool WrongPassphrase() const { return mWrongPassphrase; }
  bool LoggedIn() const { return mSftp != nullptr; }
  // The server took a key or the password: the session is past its login, whatever came after.
  bool Authenticated() const { return mAuthenticated; }
  bool Connected() const;

  // The login folder, absolute; empty when the server does not say.
  QString HomeFolder();

  struct Entry {
    QString Name;
    bool Folder = false;
    qint64 Size = 0;
    QDateTime Modified;  // UTC; invalid when the server gives none
  };
  // Remote paths are absolute, "/" separated. MakeFolder succeeds on a folder that exists.
  bool IsFolder(const QString& remote);
  // The size the server gives for the file; -1 when it gives none.
  qint64 FileSize(const QString& remote);
  // A listing ends at kMaxListingEntries: a server that lists on without end (each answer within
  // the time-out) fails it, as an FTP listing past its bytes does, before it fills the memory.
  static constexpr qsizetype kMaxListingEntries = qsizetype(1) << 20;
  bool List(const QString& remote, QList<Entry>* entries);
  // IsFolder and List of the same folder with their requests in flight together
  // (claSftpListing): `folder` says whether the look found a folder; true once it did and the
  // listing is whole. A failed connection is cut (the session is good only for its end).
  bool LookAndList(const QString& remote, bool* folder, QList<Entry>* entries);
  bool MakeFolder(const QString& remote, int permissions = 0755);
  // Several writes are in flight at once (claSftpUploadBatch). After an upload that succeeded,
  // StoredBytes() is what the server confirmed holding (every write answered, the close too);
  // -1 after one that failed.
  bool Upload(const QString& local, const QString& remote, int permissions = 0644);
  qint64 StoredBytes() const { return mStoredBytes; }
  // Several files at once over this session, the opens of the next ones in flight with the writes
  // of the earlier ones (claSftpUploadBatch says what counts as stored). `told` comes for each
  // file in order as its end is known. False when the connection failed (LastError says why):
  // the session is then good only for its end. Stop ends the batch between two requests.
  using BatchFile = claSftpUploadBatch::File;
  using BatchResult = claSftpUploadBatch::Result;
  bool UploadBatch(const QList<BatchFile>& files, const std::function<void(qsizetype, const BatchResult&)>& told);
  // Adds `bytes` at the end of the file `remote`, which must be there: they go at the size the
  // server tells, and only a file grown by exactly them counts (its size, asked right behind the
  // writes in the same round trip, tells a server that wrote them anywhere else). The file stays
  // open for the next addition, which goes at the end this one leaves (claSftpAppendStream): the
  // first addition costs three round trips (the size, the open, the writes with the size behind
  // them), each later one one. The handle is closed by a failed addition, by an addition to
  // another file, by any other call that names the file (an upload over it, its removal or
  // download) and by Disconnect.
  bool Append(const QByteArray& bytes, const QString& remote);
  // The same addition without waiting for the server's answer: several may be on their way, and
  // `told` comes for each in the order they went, from AwaitAppends or from the next other call
  // of the session, which reads every answer due first.
  using AppendTold = std::function<void(bool ok, bool connected, const QString& error)>;
  void AppendQueued(const QByteArray& bytes, const QString& remote, AppendTold told);
  // Reads the answers of the additions on their way until each is told, or until `callWaiting`
  // answers true; it is asked whenever `wakeFd` becomes readable (another call was queued).
  void AwaitAppends(int wakeFd, const std::function<bool()>& callWaiting);
  // From any thread: an addition as AppendQueued's, kept in order with the others given so. A
  // batch under way (UploadBatch) sends it between its files as soon as it can (the file's handle
  // kept open from an earlier addition, and not one the batch writes), so that a run confirming
  // what one session stored does not wait for the batch's end; SendQueuedAdditions, on the
  // session's thread, sends whatever no batch took.
  void QueueAddition(const QByteArray& bytes, const QString& remote, AppendTold told);
  void SendQueuedAdditions();
  bool SetPermissions(const QString& remote, int permissions);
  bool Remove(const QString& remote);
  bool RemoveFolder(const QString& remote);
  // Puts the file `from` in the place of `to`: in one step where the server offers
  // posix-rename@openssh.com (OpenSSH's own rename, which replaces), else by the protocol's
  // rename, which renames over no file, after the removal of the file `to` when one is there.
  bool Rename(const QString& from, const QString& to);
  // The whole file, at most `maxBytes` of it (more fails); false when it is missing or unreadable.
  // With `listedSize`, the size a listing gave, its reads go kReadsInFlight at once, as OpenSSH's
  // client does, and that size is the check of what came: a short answer in the middle is asked
  // again for the rest, and a file found shorter or longer (changed since it was listed) is read
  // again to its end, one request after another, as without a size.
  bool Download(const QString& remote, QByteArray* bytes, qint64 maxBytes, qint64 listedSize = -1);
  static constexpr quint32 kReadBytes = 32 * 1024;
  static constexpr int kReadsInFlight = 64;

  void Disconnect();
  // The server let a request wait past TimeoutMs, and its connection was cut.
  bool TimedOut() const { return mTimedOut; }
  // From any thread: the upload or download under way ends before its next chunk (it fails); the
  // session stays usable, for a last removal.
  void Stop() { mStopped = true; }
  // From any thread: the connection is cut, so that the call under way, which may be waiting
  // for a server that stopped answering, fails at once, and every later one too. Whatever libssh
  // does at that moment: the connection's reading ends at once, which ends its wait for an
  // answer (now or at its next one); its writing ends kWriteCutMs later, for a write that waits
  // on a server that reads nothing. Not both at once: a write libssh makes to a connection
  // whose writing ended (a login packet it was signing when the cut came) makes it let go of
  // the connection and then wait for the login's answer on nothing, for the whole time-out.
  void Abort();
  static constexpr int kWriteCutMs = 250;
  bool Aborted() const { return mAborted; }
  // Why the last call failed, for the user.
  QString LastError() const { return mError; }
  // The last failure was the server's refusal for want of permission.
  bool Denied() const { return mDenied; }

 private:
  bool Fail(const QString& what);
  // A refusal the client read itself, by its SFTP status code.
  bool FailWith(quint32 code, const QString& what);
  // What a connection that failed under a request tells: the reply time-out once this session
  // waited past it, whatever libssh made of the cut that followed (the watch's, or the one after
  // an earlier request's time-out, reads to libssh as "Socket error: disconnected"); `why`
  // otherwise.
  QString ConnectionFailure(const QString& why);
  // A session that waited past the time-out is asked nothing more: true, and the call fails with
  // `what` and the time-out, when this one timed out before.
  bool Silenced(const QString& what);
  // The extension's request, on the session's channel; `answered`: the server's status came
  // (the connection is fine whatever it says).
  bool PosixRename(const QString& from, const QString& to, bool* answered);
  // Reads the status that answers the request `id` (its code into `code` when given); false, the
  // connection failed or cut, when none came or another answer did.
  bool ReadStatus(quint32 id, quint32* code);
  // The host key is known or was accepted: a login may go out.
  bool LoginAllowed() const;
  // Offers `key` (read from `file`, freed here) to the server: the login's end once it took the key
  // or the connection failed under it; none when the server refused the key.
  std::optional<KeyLogin> OfferKey(ssh_key_struct* key, const QString& file);
  bool StartSftp();
  // The login folder (mHome) and the server's handle limit (mHandleLimit), in one round trip:
  // empty, or why the session failed.
  QString AskAtStart();
  // Download's reads with `size` as the file's: false with `changed` when the file was not
  // that size; otherwise false when a read failed.
  bool ReadListed(sftp_file_struct* in, qint64 size, QByteArray* bytes, bool* changed);
  // Tries mKeyFiles from mNextKey on.
  KeyLogin LoginKeyFiles();
  // The TCP connection is this class's own (libssh gets a duplicate), so that Abort can cut it
  // at any time without racing libssh's closing of its descriptor.
  bool OpenSocket();
  void CloseSocket();
  // Sends `in` through `window` into the open handle `out` and ends the handle, whatever became
  // of the send; false (LastError says why) unless every write and the close were confirmed.
  bool Send(claSftpWriteWindow& window, sftp_file_struct* out, QIODevice& in, const QString& remote);
  // Ends the handle Append keeps, when it is open and, with `remote` given, names that file, once
  // every answer of its additions is in.
  void CloseAppendHandle(const QString& remote = {});
  // Reads every answer of the additions on their way: before any other call of the session.
  void DrainAppends();
  void AfterAppends();
  // The additions given by QueueAddition, sent in order (`inBatch`: only while the handle is open
  // on their file, which UploadBatch leaves open only when the batch does not write that file;
  // else each as AppendQueued sends it); false when the connection failed.
  bool SendQueued(bool inBatch);
  class BatchAdditions;
  // The told of an addition with the reason of a failure in words.
  static std::function<void(bool, bool, const QString&)> Worded(AppendTold told, const QString& remote);
  struct QueuedAddition {
    QByteArray Bytes;
    QString Remote;
    AppendTold Told;
  };
  std::mutex mQueuedLock;
  std::deque<QueuedAddition> mQueued;  // under mQueuedLock

  // The watch over libssh's requests: armed for TimeoutMs around each (Bounded), it cuts the
  // connection when the request is still waiting then; it also ends the writing of a connection
  // Abort cut. Its thread starts with the connection.
  class Bounded;
  void StartWatch();  // under mWatchLock
  void Arm();
  void Disarm();
  void Watch();
  // The request under way, or the last one, waited past the time-out (libssh's own ends some).
  bool RequestLate();

  ssh_session_struct* mSession = nullptr;
  sftp_session_struct* mSftp = nullptr;
  HostKey mHostKey = HostKey::Failed;
  bool mAccepted = false;
  bool mAuthenticated = false;
  QString mFingerprint;
  QString mError;
  bool mDenied = false;
  qint64 mStoredBytes = -1;
  // What this session's server told of the handles it keeps open at once (claSftpUploadBatch).
  qint64 mHandleLimit = claSftpUploadBatch::kLimitNotTold;
  QString mHome;  // as the session started; empty when the server did not say
  std::unique_ptr<claSftpAppendStream> mAppends;  // the file Append keeps open
  QStringList mKeyFiles;  // of the key login under way
  qsizetype mNextKey = 0;
  QString mLockedKey;
  bool mWrongPassphrase = false;
  std::mutex mSocketLock;
  int mSocket = -1;  // under mSocketLock
  int mLibsshSocket = -1;  // the duplicate libssh reads and writes; worker thread
  std::atomic<bool> mAborted = false;
  std::atomic<bool> mStopped = false;
  std::atomic<bool> mTimedOut = false;
  std::mutex mWatchLock;
  std::condition_variable mWatchWake;
  std::chrono::steady_clock::time_point mWatchDeadline = std::chrono::steady_clock::time_point::max();  // under mWatchLock
  bool mWatchQuit = false;  // under mWatchLock
  bool mLastLate = false;   // the last request waited past its time-out; under mWatchLock
  bool mWatchRefused = false;  // the watch's thread could not start; under mWatchLock
  // When the watch ends the writing of a connection Abort cut; under mWatchLock.
  std::chrono::steady_clock::time_point mWriteCut = std::chrono::steady_clock::time_point::max();
  std::thread mWatchThread;
};
