#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>

struct sftp_session_struct;
struct sftp_file_struct;

// Additions to one file through a handle kept open, several of them on their way at once: each
// goes at the end the one before it will leave, as writes with a size request right behind them,
// and the next may go before the server answered the last. The server handles one handle's
// requests in order, so the answers come in the order the additions went, and each addition is
// told in that order: it holds only when every write was answered OK and the size the server
// told right after them is where the addition was to end (a server that writes elsewhere, or does
// not tell the size, fails it, and every addition after it fails the same check).
//
// Like claSftpUploadBatch it writes and reads the session's channel directly, beside libssh's own
// calls: sound only as long as no libssh call waits for an answer while additions are unanswered.
// The owner (claSftpClient) reads every answer (Drain) before any other call of the session.
// After a failed connection the session is good for nothing but its end.
class claSftpAppendStream {
 public:
  // How each addition ended, in the order they went: `connected` false when the connection
  // failed before its answers came.
  using Told = std::function<void(bool ok, bool connected, const QString& error)>;

  // `file` is open for writing; the first addition goes at `end`.
  claSftpAppendStream(sftp_session_struct* sftp, sftp_file_struct* file, const QString& path, qint64 end, int timeoutMs);

  const QString& Path() const { return mPath; }
  sftp_file_struct* File() const { return mFile; }
  // An addition refused, or a size that did not match: the owner ends the handle once every
  // answer is in, and the next addition starts from the file's size anew.
  bool Broken() const { return mBroken; }
  bool ConnectionFailed() const { return mConnectionFailed; }
  bool Unanswered() const { return !mAdditions.empty(); }

  // Sends `bytes` to go at the end; false when the connection failed (`told` has then come).
  bool Send(const QByteArray& bytes, Told told);
  // Reads answers until every addition is told, or until `callWaiting` answers true: it is asked
  // whenever `wakeFd` becomes readable (the owner's thread queued another call, which may be a
  // further addition) and before each wait. `socketFd` is the session's socket, polled alongside.
  void Await(int socketFd, int wakeFd, const std::function<bool()>& callWaiting);
  // Reads every answer still due.
  void Drain();
  // For a reader of the session's stream that meets answers of others' requests among its own
  // (claSftpUploadBatch, with additions going between its files): whether the answer with `id`
  // is one of this stream's, and its handling (the packet after its length); false when it is out
  // of the protocol, which fails every addition as a failed connection does.
  bool Owns(quint32 id) const { return mPending.contains(id); }
  bool Take(const char* packet, quint32 length);

 private:
  struct Addition {
    qint64 End = 0;      // where the file ends once it is written
    int Out = 0;         // its requests unanswered
    bool Refused = false;
    QString Error;
    qint64 SizeTold = -1;
    Told Tell;
  };
  bool Request(quint8 type, const QByteArray& body, Addition* to);
  // Reads one answer (waits for it); false when the connection failed.
  bool ReadAnswer();
  bool ReadExactly(char* into, quint32 size);
  // Tells the additions whose answers are all in, oldest first.
  void TellAnswered();
  void FailAll(const QString& why);

  sftp_session_struct* mSftp;
  sftp_file_struct* mFile;
  QString mPath;
  QByteArray mHandle;  // as a string of the protocol, length first
  qint64 mEnd;
  int mTimeoutMs;
  bool mBroken = false;
  bool mConnectionFailed = false;
  std::deque<Addition> mAdditions;  // unanswered, oldest first
  struct Pending {
    quint8 Type;
    qint64 Serial;  // of the addition it belongs to
  };
  QHash<quint32, Pending> mPending;
  qint64 mFirstSerial = 0;  // of mAdditions.front()
};
