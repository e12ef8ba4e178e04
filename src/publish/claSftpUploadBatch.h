#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>

struct sftp_session_struct;

// Uploads several files over one SFTP session with many of them in flight at once: the opens of
// the next files go out while the writes and closes of earlier ones are still unanswered, so that
// a batch of small files costs a few round trips instead of two for each file. Each file is
// opened (write, create, truncate), written in requests of kRequestBytes, asked for its size
// right behind its last write and closed in the same round trip; a mode to set goes as a
// SETSTAT once the close confirmed the file whole.
//
// Folders go in the same stream: a MKDIR with a STAT right behind it, so that a folder that is
// there already counts as made without a round trip of its own ("exists" and "cannot be made"
// read alike in a failed MKDIR). The server handles one session's requests in order, so a folder
// is made before whatever the list puts inside it after it.
//
// What is in flight is bounded by requests (kRequestsInFlight), bytes (kBytesInFlight) and open
// files (FilesAtOnce); every answer makes room for the next request. The bytes bound what a link
// holds (2 MB fill 30 ms at over 60 MB/s); the requests bound only the answers awaited, and are
// many more, as a small file's open, write, size and close carry a few hundred bytes: a batch of
// small files then goes in two round trips (the opens, then the rest), not three or four. A
// folder holds no handle: the folders of a site go in one round trip, bounded by the requests
// alone. A batch may name many more files than are in flight: the next opens go as earlier files
// end, so that a long batch streams, with no round trip lost between one group and the next.
//
// Like claSftpWriteWindow it reads and writes the session's channel directly, beside libssh's own
// calls: sound only because no libssh call waits for an answer meanwhile (one thread, one call at
// a time) and because Run reads the answer of every request it sent before it returns, unless
// the connection itself failed; the session is then good for nothing but its end.
//
// A file counts as stored only when every write and the close were answered OK: Held is then
// what the server told as its size after the writes (the bytes acknowledged when it told none),
// Sent what was read from the local file and written, for the caller's check of the two.
class claSftpUploadBatch {
 public:
  static constexpr qint64 kRequestBytes = 32 * 1024;
  static constexpr int kRequestsInFlight = 256;
  static constexpr qint64 kBytesInFlight = kRequestBytes * 64;
  // The files open at once where the server tells no limit of its handles: what every server
  // of ours has taken.
  static constexpr int kFilesInFlight = 32;
  // Where it tells one (OpenSSH's "limits@openssh.com", asked once for a session), up to it,
  // less kHandlesKept for the session's other handles (the manifest kept open for additions), at
  // most this: 128 small files keep the bytes' bound full at a 60 ms round trip, where each file
  // waits a round trip for its handle before its writes go.
  static constexpr int kMostFilesInFlight = 128;
  static constexpr int kHandlesKept = 2;
  // What a session's server told of its handles (claSftpClient asks as the session starts):
  // the handles, or kLimitNotTold.
  static constexpr qint64 kLimitNotTold = -1;
  // The files a batch keeps open at once under the limit told.
  static int FilesAtOnce(qint64 handleLimit);
  // The extension that tells the limit (claSftpClient asks it as the session starts, so that its
  // first batch knows its window), and what its answer of `type` says (after the type and the
  // id); false when it is out of the protocol.
  static constexpr char kLimitsExtension[] = "limits@openssh.com";
  static bool ReadLimit(quint8 type, const char* data, quint32 size, qint64* limit);
  // Entries opened and not yet told (a file told waits for those before it): bounds the memory
  // and the work of each answer, whatever the batch's length.
  static constexpr int kEntriesWaiting = kRequestsInFlight;

  struct File {
    QString Local;
    QString Remote;
    int Mode = 0644;      // of a file the open creates
    int Permissions = 0;  // set once the file is whole (the folder made); 0: the server's own
    bool Folder = false;  // Remote is a folder to make (mode 0755); Local is not read
  };
  enum class End {
    Stored,
    Refused,       // the server refused a request of this file (Code says why)
    Unreadable,    // the local file could not be read; nothing of it went
    Stopped,       // the batch was stopped before the file was whole
    NotConfirmed,  // the connection failed before the server confirmed the file
  };
  struct Result {
    End How = End::NotConfirmed;
    qint64 Sent = 0;   // bytes read from the local file and written
    qint64 Held = -1;  // when stored
    quint32 Code = 0;  // the SFTP status of a refusal
    QString Error;
    QString PermissionsError;  // stored, but the server kept its own mode
  };

  // Another user of the session's stream whose requests go between the batch's: the additions to
  // the manifest that a run confirms its stored files by, so that they do not wait for the
  // batch's end and the batch does not wait for them. Asked to send what it has due before each
  // wait for an answer; handed every answer that is not the batch's and that it owns. Either
  // failing fails the batch as a failed connection does.
  class Beside {
   public:
    virtual ~Beside() = default;
    virtual bool SendDue() = 0;
    virtual bool Owns(quint32 id) const = 0;
    virtual bool Take(const char* packet, quint32 length) = 0;
  };

  // `handleLimit` is what the session's server told of the handles it keeps open at once.
  claSftpUploadBatch(sftp_session_struct* sftp, int timeoutMs, qint64 handleLimit = kLimitNotTold);
  ~claSftpUploadBatch();

  // Uploads `files` in order. `told(index, result)` comes once for each file, in order, as soon
  // as its end is known (and before Run returns); `stopped` is asked before each open and write,
  // and true ends the batch: what is whole by then counts, the rest is Stopped. False when the
  // connection failed: every file not confirmed by then is told NotConfirmed.
  // `beside` (may be null) goes in the same stream.
  bool Run(const QList<File>& files, const std::function<bool()>& stopped,
           const std::function<void(qsizetype, const Result&)>& told, Beside* beside = nullptr);
  QString ConnectionError() const { return mConnectionError; }

 private:
  struct Slot;
  struct Pending {
    Slot* To;
    quint8 Type;
    qint64 Bytes;  // of a write
  };
  bool Open(Slot& slot, const File& file);
  bool OpenFolder(Slot& slot, const File& file);
  // Every request of the slot is answered: a folder's MKDIR and STAT decide, a mode follows.
  void AllAnswered(Slot& slot);
  // Asks for the slot's mode; false when the request could not be sent (PermissionsError says so).
  bool SetMode(Slot& slot);
  // Sends what the slot may send now: writes while there is room, then its size request and close.
  bool Feed(Slot& slot, const std::function<bool()>& stopped);
  bool Request(Slot& slot, quint8 type, const QByteArray& body, qint64 bytes = 0);
  bool ReadAnswer();
  bool Answered(Slot& slot, const Pending& request, quint8 type, const char* at, quint32 length);
  void Refused(Slot& slot, quint32 code, const char* at, quint32 length);
  bool ReadExactly(char* into, quint32 size);
  bool Failed(const QString& why);

  sftp_session_struct* mSftp;
  Beside* mBeside = nullptr;
  int mTimeoutMs;
  int mFilesAtOnce;
  QHash<quint32, Pending> mPending;
  qint64 mBytesOut = 0;
  int mWritesOut = 0;
  QString mConnectionError;
  QByteArray mChunk;
};
