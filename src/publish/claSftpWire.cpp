/*
 * Frames SFTP requests by hand and moves raw bytes over the channel of a libssh session. Send
 * numbers requests from the session's own counter, so their ids do not clash with those libssh
 * takes from it. Failures travel as text, and a timed-out wait is later recognised by its wording
 * alone.
 */
#include "claSftpWire.h"
#include "claPublishEvents.h"

#include <QByteArray>
#include <QtEndian>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

QString claSftpWire::ReadExactly(sftp_session_struct* sftp, char* into, quint32 size, int timeoutMs) {
  quint32 got = 0;
  while (got < size) {
    const int n = ssh_channel_read_timeout(sftp->channel, into + got, size - got, 0, timeoutMs);
    if (n > 0) {
      got += quint32(n);
      continue;
    }
    // Zero bytes mean either a closed stream or a time-out; only the end-of-file check tells them
    // apart.
    if (n == 0 && ssh_channel_is_eof(sftp->channel)) return claPublishEvents::Reason("PublishSftpSessionClosed");
    if (n == 0 || n == SSH_AGAIN) return Silence(timeoutMs);
    return claPublishEvents::Reason("PublishSftpConnectionFailedWords", {QString::fromUtf8(ssh_get_error(sftp->session))});
  }
  return {};
}

namespace {
const QString kSilence = QStringLiteral("the server did not answer in ");
}  // namespace

QString claSftpWire::Silence(int timeoutMs) {
  // Three significant digits: 1500 ms reads "1.5 s", 12345 ms "12.3 s".
  return kSilence + QString::number(timeoutMs / 1000.0, 'g', 3) + QStringLiteral(" s");
}

bool claSftpWire::IsSilence(const QString& why) { return why.contains(kSilence); }

void claSftpWire::PutU32(QByteArray& to, quint32 value) {
  char bytes[4];
  qToBigEndian(value, bytes);
  to.append(bytes, 4);
}

QString claSftpWire::SendFailed(sftp_session_struct* sftp, int timeoutMs) {
  const QString words = QString::fromUtf8(ssh_get_error(sftp->session));
  // A blocking write gives up without a word when the server opened no room for the bytes within
  // the session's time-out: it stopped taking data.
  if (words.isEmpty()) return Silence(timeoutMs);
  return claPublishEvents::Reason("PublishSftpSendFailedWords", {words});
}

QString claSftpWire::Send(sftp_session_struct* sftp, quint8 type, const QByteArray& body, quint32* id, int timeoutMs) {
  *id = ++sftp->id_counter;
  QByteArray packet;
  packet.reserve(4 + 1 + 4 + body.size());
  // The length leaves out its own four bytes: a 10-byte body gives 15, in a packet of 19.
  PutU32(packet, quint32(1 + 4 + body.size()));
  packet.append(char(type));
  PutU32(packet, *id);
  packet.append(body);
  // A partial write counts as failure too, as the next packet would be read as this one's
  // remainder.
  if (ssh_channel_write(sftp->channel, packet.constData(), quint32(packet.size())) == int(packet.size())) return {};
  return SendFailed(sftp, timeoutMs);
}
