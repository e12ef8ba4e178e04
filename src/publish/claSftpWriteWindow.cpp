#include "claSftpWriteWindow.h"
#include "claPublishEvents.h"

#include "claSftpWire.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

namespace {
// An answer to a write is a status: id, code, message and language tag. Far more is not an
// answer of this protocol.
constexpr quint32 kMaxAnswerBytes = 64 * 1024;

void PutU32(char*& at, quint32 value) {
  qToBigEndian(value, at);
  at += 4;
}
}  // namespace

claSftpWriteWindow::claSftpWriteWindow(sftp_file_struct* file, int timeoutMs) : mFile(file), mTimeoutMs(timeoutMs) {}

bool claSftpWriteWindow::SendAndClose(QIODevice& in, const std::function<bool()>& stopped) {
  QByteArray chunk(kRequestBytes, Qt::Uninitialized);
  bool ok = true;
  bool more = true;
  for (;;) {
    // Room stays for the size request and the close.
    while (ok && more && mPendingCount < kRequestsInFlight - 2) {
      if (stopped()) {
        mError = QStringLiteral("stopped");
        ok = false;
        break;
      }
      const qint64 n = in.read(chunk.data(), kRequestBytes);
      if (n < 0) {
        mError = claPublishEvents::Reason("PublishSftpFileUnreadable");
        ok = false;
      } else if (n == 0) {
        more = false;
      } else if (!Request(SSH_FXP_WRITE, chunk.constData(), n)) {
        return false;
      }
    }
    // The close goes right behind the last write: the server handles the requests of one
    // handle in order, so its answer comes after theirs and says whether the file is whole.
    if ((!ok || !more) && !mCloseSent) {
      if (ok && mAskSize && !Request(SSH_FXP_FSTAT, nullptr, 0)) return false;
      if (!mLeaveOpen && !Request(SSH_FXP_CLOSE, nullptr, 0)) return false;
      mCloseSent = true;
    }
    if (mPendingCount == 0) return ok && (mClosed || mLeaveOpen);
    // A refusal ends the sending; the answers still due are read all the same.
    if (!ReadAnswer()) {
      if (mConnectionFailed) return false;
      ok = false;
    }
  }
}

bool claSftpWriteWindow::Request(quint8 type, const char* bytes, qint64 size) {
  ssh_string handle = mFile->handle;
  const quint32 handleSize = quint32(ssh_string_len(handle));
  const quint32 id = ++mFile->sftp->id_counter;
  const bool write = type == SSH_FXP_WRITE;
  // length, type, id, handle, and for a write its offset and data
  const quint32 length = 1 + 4 + 4 + handleSize + (write ? 8 + 4 + quint32(size) : 0);
  QByteArray packet(qsizetype(4 + length), Qt::Uninitialized);
  char* at = packet.data();
  PutU32(at, length);
  *at++ = char(type);
  PutU32(at, id);
  PutU32(at, handleSize);
  std::copy_n(static_cast<const char*>(ssh_string_data(handle)), handleSize, at);
  at += handleSize;
  if (write) {
    qToBigEndian(quint64(mOffset), at);
    at += 8;
    PutU32(at, quint32(size));
    std::copy_n(bytes, size, at);
  }
  if (ssh_channel_write(mFile->sftp->channel, packet.constData(), quint32(packet.size())) != int(packet.size())) {
    mConnectionFailed = true;
    mError = claSftpWire::SendFailed(mFile->sftp, mTimeoutMs);
    return false;
  }
  mPending[mPendingCount++] = Pending{id, type, write ? size : 0};
  if (write) mOffset += size;
  return true;
}

bool claSftpWriteWindow::ReadExactly(char* into, quint32 size) {
  const QString why = claSftpWire::ReadExactly(mFile->sftp, into, size, mTimeoutMs);
  if (why.isEmpty()) return true;
  mConnectionFailed = true;
  mError = why;
  return false;
}

bool claSftpWriteWindow::ReadAnswer() {
  char head[4];
  if (!ReadExactly(head, 4)) return false;
  const quint32 length = qFromBigEndian<quint32>(head);
  const auto outOfProtocol = [this] {
    mConnectionFailed = true;
    mError = claPublishEvents::Reason("PublishSftpWriteOutOfProtocol");
    return false;
  };
  if (length < 1 + 4 + 4 || length > kMaxAnswerBytes) return outOfProtocol();
  QByteArray body(qsizetype(length), Qt::Uninitialized);
  if (!ReadExactly(body.data(), length)) return false;
  const char* at = body.constData();
  const quint8 type = quint8(at[0]);
  if (type != SSH_FXP_STATUS && type != SSH_FXP_ATTRS) return outOfProtocol();
  const quint32 id = qFromBigEndian<quint32>(at + 1);
  Pending* const end = mPending + mPendingCount;
  Pending* const answered = std::find_if(mPending, end, [id](const Pending& p) { return p.Id == id; });
  if (answered == end) return outOfProtocol();
  const Pending request = *answered;
  std::move(answered + 1, end, answered);
  --mPendingCount;
  if (request.Type == SSH_FXP_FSTAT) {
    // The attributes: their flags, then the size when the flags say it is there. A server that
    // refuses to tell leaves the size unknown; the writes are not in doubt for that.
    if (type == SSH_FXP_ATTRS && length >= 1 + 4 + 4 + 8 &&
        (qFromBigEndian<quint32>(at + 5) & SSH_FILEXFER_ATTR_SIZE))
      mSizeTold = qint64(qFromBigEndian<quint64>(at + 9));
    return true;
  }
  if (type != SSH_FXP_STATUS) return outOfProtocol();
  const quint32 code = qFromBigEndian<quint32>(at + 5);
  const bool close = request.Type == SSH_FXP_CLOSE;
  if (code == SSH_FX_OK) {
    if (close) mClosed = true;
    else mAcknowledged += request.Size;
    return true;
  }
  // A refused close still ends the handle on the server.
  if (close) mClosed = true;
  // Only the first refusal is told; later ones of the same send follow from it.
  if (mRefusedWith == 0) {
    mRefusedWith = code;
    QString message;
    if (length >= 1 + 4 + 4 + 4) {
      const quint32 textSize = qFromBigEndian<quint32>(at + 9);
      if (textSize <= length - 13) message = QString::fromUtf8(at + 13, qsizetype(textSize));
    }
    mError = message.isEmpty() ? QStringLiteral("SFTP error %1").arg(code)
                               : QStringLiteral("SFTP error %1 (%2)").arg(code).arg(message);
  }
  return false;
}
