/*
 * Writes additions to the end of an open remote file without waiting between them, and matches
 * each SFTP answer to its addition by request id. Send puts an addition on the channel, while
 * Await, Drain or a caller of Take brings in the answers. All answers pass through Take, which
 * updates the addition's record, and TellAnswered then reports finished additions from the front
 * of the queue. A lost connection or an answer that breaks the protocol goes to FailAll, which
 * empties the queue and leaves the stream refusing further additions.
 */
#include "claSftpAppendStream.h"
#include "claSystemError.h"
#include "claPublishEvents.h"

#include "claSftpWire.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <poll.h>
#include <unistd.h>

namespace {
// An answer to a write or a size request is a status or attributes; far more is not an answer
// of this protocol.
constexpr quint32 kMaxAnswerBytes = 64 * 1024;
constexpr qint64 kRequestBytes = 32 * 1024;

using claSftpWire::PutU32;
}  // namespace

claSftpAppendStream::claSftpAppendStream(sftp_session_struct* sftp, sftp_file_struct* file, const QString& path, qint64 end,
                                         int timeoutMs)
    : mSftp(sftp), mFile(file), mPath(path), mEnd(end), mTimeoutMs(timeoutMs) {
  // The handle is kept as length and bytes, the form in which each request body starts, so Send
  // can copy it as it is.
  const ssh_string handle = file->handle;
  PutU32(mHandle, quint32(ssh_string_len(handle)));
  mHandle.append(static_cast<const char*>(ssh_string_data(handle)), qsizetype(ssh_string_len(handle)));
}

bool claSftpAppendStream::Send(const QByteArray& bytes, Told told) {
  Addition addition;
  addition.Tell = std::move(told);
  if (mConnectionFailed) {
    addition.Tell(false, false, claPublishEvents::Reason("PublishLinkFailed"));
    return false;
  }
  mAdditions.push_back(std::move(addition));
  // The pointer stays valid while the requests go out, because nothing else is queued meanwhile.
  // Only FailAll removes the addition, and Send returns right after it.
  Addition* to = &mAdditions.back();
  // With mEnd 1000 and 70000 bytes, the writes go at 1000, 33768 and 66536, the last with 4464
  // bytes, and mEnd becomes 71000. With the size request, four answers are then due. Empty input
  // sends the size request alone.
  for (qsizetype at = 0; at < bytes.size(); at += kRequestBytes) {
    const qsizetype n = std::min<qsizetype>(kRequestBytes, bytes.size() - at);
    QByteArray body = mHandle;
    char offset[8];
    qToBigEndian(quint64(mEnd + at), offset);
    body.append(offset, 8);
    PutU32(body, quint32(n));
    body.append(bytes.constData() + at, n);
    if (!Request(SSH_FXP_WRITE, body, to)) return false;
  }
  mEnd += bytes.size();
  to->End = mEnd;
  // Right behind the writes: its answer comes after theirs and tells the size they left.
  return Request(SSH_FXP_FSTAT, mHandle, to);
}

bool claSftpAppendStream::Request(quint8 type, const QByteArray& body, Addition* to) {
  quint32 id = 0;
  if (const QString why = claSftpWire::Send(mSftp, type, body, &id, mTimeoutMs); !why.isEmpty()) {
    FailAll(why);
    return false;
  }
  // The serial is that of the newest addition, so Send must queue it first: with mFirstSerial 5
  // and three additions waiting it is 7, which Take turns back into index 2.
  mPending.insert(id, Pending{type, mFirstSerial + qint64(mAdditions.size()) - 1});
  ++to->Out;
  return true;
}

void claSftpAppendStream::Await(int socketFd, int wakeFd, const std::function<bool()>& callWaiting) {
  while (Unanswered() && !mConnectionFailed) {
    if (callWaiting()) return;
    // Data libssh holds already, decrypted, shows in no poll of the socket.
    const int held = ssh_channel_poll(mSftp->channel, 0);
    if (held == SSH_ERROR || held == SSH_EOF) {
      FailAll(held == SSH_EOF ? claPublishEvents::Reason("PublishSftpSessionClosed")
                              : claPublishEvents::Reason("PublishSftpConnectionFailedWords", {QString::fromUtf8(ssh_get_error(mSftp->session))}));
      return;
    }
    if (held > 0) {
      if (!ReadAnswer()) return;
      continue;
    }
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // The time-out starts anew with every wait, also after a wake or an interrupted poll.
    const int ready = ::poll(fds, 2, mTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      FailAll(claPublishEvents::Reason("PublishSftpConnectionFailedWords", {claSystemError::Text(errno)}));
      return;
    }
    if (ready == 0) {
      FailAll(claSftpWire::Silence(mTimeoutMs));
      return;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      quint64 count = 0;
      [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
    }
    // The socket's news goes through libssh at the next look.
  }
}

void claSftpAppendStream::Drain() {
  while (Unanswered() && !mConnectionFailed)
    if (!ReadAnswer()) return;
}

bool claSftpAppendStream::ReadExactly(char* into, quint32 size) {
  const QString why = claSftpWire::ReadExactly(mSftp, into, size, mTimeoutMs);
  if (why.isEmpty()) return true;
  FailAll(why);
  return false;
}

bool claSftpAppendStream::ReadAnswer() {
  char head[4];
  if (!ReadExactly(head, 4)) return false;
  const quint32 length = qFromBigEndian<quint32>(head);
  const QString outOfProtocol = claPublishEvents::Reason("PublishSftpAdditionOutOfProtocol");
  // Checked before the buffer is allocated, since the length is the server's word. The least is a
  // type byte, the id and four bytes more.
  if (length < 1 + 4 + 4 || length > kMaxAnswerBytes) {
    FailAll(outOfProtocol);
    return false;
  }
  QByteArray body(qsizetype(length), Qt::Uninitialized);
  if (!ReadExactly(body.data(), length)) return false;
  return Take(body.constData(), length);
}

bool claSftpAppendStream::Take(const char* at, quint32 length) {
  const QString outOfProtocol = claPublishEvents::Reason("PublishSftpAdditionOutOfProtocol");
  // Checked here too, because a packet may come straight from another reader of the channel.
  if (length < 1 + 4 + 4) {
    FailAll(outOfProtocol);
    return false;
  }
  const quint8 type = quint8(at[0]);
  const auto found = mPending.constFind(qFromBigEndian<quint32>(at + 1));
  if (found == mPending.cend() || found->Serial < mFirstSerial ||
      found->Serial - mFirstSerial >= qint64(mAdditions.size())) {
    FailAll(outOfProtocol);
    return false;
  }
  // Copied, since the erase ends the iterator.
  const Pending request = *found;
  mPending.erase(found);
  Addition& addition = mAdditions[size_t(request.Serial - mFirstSerial)];
  --addition.Out;
  const char* data = at + 5;
  const quint32 rest = length - 5;
  // A status, or attributes without a size, is no breach of the protocol: SizeTold stays -1 and
  // TellAnswered fails the addition.
  if (request.Type == SSH_FXP_FSTAT) {
    if (type == SSH_FXP_ATTRS && rest >= 4 + 8 && (qFromBigEndian<quint32>(data) & SSH_FILEXFER_ATTR_SIZE))
      addition.SizeTold = qint64(qFromBigEndian<quint64>(data + 4));
    else if (type != SSH_FXP_ATTRS && type != SSH_FXP_STATUS) {
      FailAll(outOfProtocol);
      return false;
    }
  } else if (type != SSH_FXP_STATUS || rest < 4) {
    FailAll(outOfProtocol);
    return false;
  } else if (const quint32 code = qFromBigEndian<quint32>(data); code != SSH_FX_OK && !addition.Refused) {
    // Only the first refusal's words are kept; later ones just count down Out.
    addition.Refused = true;
    QString message;
    if (rest >= 8) {
      const quint32 textSize = qFromBigEndian<quint32>(data + 4);
      if (textSize <= rest - 8) message = QString::fromUtf8(data + 8, qsizetype(textSize));
    }
    addition.Error = message.isEmpty() ? QStringLiteral("SFTP error %1").arg(code)
                                       : QStringLiteral("SFTP error %1 (%2)").arg(code).arg(message);
  }
  TellAnswered();
  return true;
}

void claSftpAppendStream::TellAnswered() {
  // A finished addition waits behind an older one that still has answers due.
  while (!mAdditions.empty() && mAdditions.front().Out == 0) {
    Addition addition = std::move(mAdditions.front());
    mAdditions.pop_front();
    // Moves on with each removal, so that serial minus mFirstSerial remains the index in the
    // queue. The record is out of the queue before its callback runs.
    ++mFirstSerial;
    QString error = addition.Error;
    if (!addition.Refused && addition.SizeTold != addition.End)
      error = addition.SizeTold < 0 ? claPublishEvents::Reason("PublishSftpNoSizeAfterAddition")
                                    : claPublishEvents::Reason("PublishSftpBytesNotAtEnd");
    if (!error.isEmpty()) mBroken = true;
    addition.Tell(error.isEmpty(), true, error);
  }
}

void claSftpAppendStream::FailAll(const QString& why) {
  // Set before the callbacks, so that a Send made from one of them is refused at once and the
  // loops of Await and Drain end.
  mConnectionFailed = true;
  mBroken = true;
  mPending.clear();
  while (!mAdditions.empty()) {
    Addition addition = std::move(mAdditions.front());
    mAdditions.pop_front();
    ++mFirstSerial;
    addition.Tell(false, false, why);
  }
}
