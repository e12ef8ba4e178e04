#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QIODevice;
struct sftp_file_struct;

// Streams a file into an open SFTP handle with several write requests in flight, as OpenSSH's
// client does, and closes the handle right behind the last of them. libssh 0.10 sends one
// write and waits for its answer before the next, so a file moved at one request per round
// trip; here the requests go out on the session's channel while earlier ones are still
// unanswered, each answer makes room for the next, and a small file costs two round trips
// (the open, then its writes and close together).
//
// It reads and writes the channel directly, beside libssh's own SFTP calls: that is sound only
// because no libssh call is waiting for an answer meanwhile (the session is used by one
// thread, one call at a time), and because SendAndClose reads every answer of its requests
// before it returns, on success and on failure alike, unless the connection itself failed.
// After a failed connection the session is good for nothing but its end.
//
// Only what the server answered with OK counts: after a SendAndClose that succeeded (every
// write and the close confirmed), Acknowledged() is what was written, from the start offset on.
class claSftpWriteWindow {
 public:
  // 32 KB a request, the size every SFTP server takes; 64 of them in flight (2 MB) fill a
  // link of 30 ms round trip at over 60 MB/s.
  static constexpr qint64 kRequestBytes = 32 * 1024;
  static constexpr int kRequestsInFlight = 64;

  claSftpWriteWindow(sftp_file_struct* file, int timeoutMs);

  // Where the first byte goes (0 unless set): an addition starts at the file's size.
  void StartAt(qint64 offset) { mOffset = offset; }
  // Asks the server for the file's size right behind the last write, before the close and in
  // the same round trip: after a SendAndClose that succeeded, SizeBeforeClose() is the size the
  // file had once every write was done, or -1 when the server did not tell it.
  void AskSizeBeforeClose() { mAskSize = true; }
  qint64 SizeBeforeClose() const { return mSizeTold; }
  // The handle stays open after the send (no close goes): SendAndClose then succeeds once every
  // write and the size request were answered, and the caller writes again at a later offset.
  void LeaveOpen() { mLeaveOpen = true; }

  // Sends what `in` holds from its position to its end, at the start offset, and closes the
  // handle. `stopped` is asked before each request; true ends the send (it fails). False
  // when a request or the close was refused, the connection failed, or `in` could not be
  // read; Error() says why. Closed() tells whether the server ended the handle; the caller
  // then frees it without another close.
  bool SendAndClose(QIODevice& in, const std::function<bool()>& stopped);
  bool Closed() const { return mClosed; }

  qint64 Acknowledged() const { return mAcknowledged; }
  QString Error() const { return mError; }
  // The SFTP status code the server refused a request with (0 when none was refused).
  quint32 RefusedWith() const { return mRefusedWith; }
  // The channel failed (closed, timed out, or answered out of the protocol): the session
  // cannot be used for another request.
  bool ConnectionFailed() const { return mConnectionFailed; }

 private:
  // A write of `bytes` at the current offset, or a size request or a close (no bytes).
  bool Request(quint8 type, const char* bytes, qint64 size);
  bool ReadAnswer();
  bool ReadExactly(char* into, quint32 size);

  sftp_file_struct* mFile;
  int mTimeoutMs;
  qint64 mOffset = 0;
  qint64 mAcknowledged = 0;
  QString mError;
  quint32 mRefusedWith = 0;
  bool mConnectionFailed = false;
  bool mCloseSent = false;
  bool mClosed = false;
  bool mAskSize = false;
  bool mLeaveOpen = false;
  qint64 mSizeTold = -1;
  struct Pending {
    quint32 Id;
    quint8 Type;  // of the request
    qint64 Size;  // of a write
  };
  // The requests sent and not yet answered, oldest first; answers may come in another order.
  Pending mPending[kRequestsInFlight];
  int mPendingCount = 0;
};
