#include "claFtpDataSocket.h"

#include <QFile>
#include <QSslSocket>
#include <algorithm>
#include <cmath>
#include <sys/ioctl.h>
#if __has_include(<linux/sockios.h>)
#include <linux/sockios.h>
#endif

#include "claFtpSocket.h"

namespace {
// The bytes the kernel still holds for the peer (not yet acknowledged), or 0 where the system
// does not say.
qint64 UnsentBytes(qintptr descriptor) {
#ifdef SIOCOUTQ
  int unsent = 0;
  if (descriptor >= 0 && ::ioctl(int(descriptor), SIOCOUTQ, &unsent) == 0) return unsent;
#else
  Q_UNUSED(descriptor);
#endif
  return 0;
}
}  // namespace

claFtpDataSocket::claFtpDataSocket(claFtpSocket& owner)
    : mOwner(owner),
      mSendPackageTimer(0, [this] { SendPackage(); }),
      mTimeOut(kIdleTimeoutMs, [this] { Disconnect(); }),
      mTicketWait(kTicketWaitMs, [this] {
        mTicketReceived = true;
        SendPackage();
      }),
      mDrainPoll(kDrainPollMs, [this] { SendPackage(); }) {}

claFtpDataSocket::~claFtpDataSocket() {
  if (mSocket) {
    mSocket->disconnect(this);
    mSocket->abort();
  }
}

void claFtpDataSocket::Log(const QString& line) { mOwner.CallProtocolMessage(QStringLiteral("Data: ") + line); }

bool claFtpDataSocket::IsOpen() const { return !mEnded; }

void claFtpDataSocket::Connect() {
  if (mSocket) {
    mSocket->disconnect(this);
    mSocket->abort();
    mSocket.release()->deleteLater();
  }
  mSocket = std::make_unique<QSslSocket>();
  mEnded = false;
  mOpened = false;
  mUploadAccepted = false;
  mTicketReceived = false;
  mOverflow = false;
  mReceived = 0;
  mCut = false;
  mSentBytes = 0;
  mDrainLeft = -1;
  QSslSocket* s = mSocket.get();
  connect(s, &QSslSocket::readyRead, this, &claFtpDataSocket::DataAvailable);
  connect(s, &QSslSocket::disconnected, this, [this] { Ended(102); });
  connect(s, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    Ended(e == QAbstractSocket::RemoteHostClosedError ? 102 : 100 + int(e));
  });
  if (Secure) {
    connect(s, &QSslSocket::encrypted, this, &claFtpDataSocket::Opened);
    connect(s, &QSslSocket::encryptedBytesWritten, this, &claFtpDataSocket::ChunkWritten);
    connect(s, &QSslSocket::bytesWritten, this, &claFtpDataSocket::ChunkWritten);
    connect(s, &QSslSocket::newSessionTicketReceived, this, [this, s] {
      const QByteArray ticket = s->sslConfiguration().sessionTicket();
      if (!ticket.isEmpty()) mLatestTicket = ticket;
      mTicketReceived = true;
      if (mTicketWait.Running()) {
        mTicketWait.Cancel();
        mSendPackageTimer.Start();  // the close, after the rest of the server's flight
      }
    });
    connect(s, &QSslSocket::sslErrors, this, [this, s](const QList<QSslError>& errors) {
      // The data connection must show the certificate the control connection settled on.
      if (mOwner.AcceptsDataCertificate(s->peerCertificate())) s->ignoreSslErrors(errors);
    });
    s->setSslConfiguration(TlsConfiguration);
    s->connectToHostEncrypted(Address.toString(), Port, PeerName);
  } else {
    connect(s, &QSslSocket::connected, this, &claFtpDataSocket::Opened);
    connect(s, &QSslSocket::bytesWritten, this, &claFtpDataSocket::ChunkWritten);
    s->connectToHost(Address, Port);
  }
}

void claFtpDataSocket::Disconnect() {
  if (!mSocket || mEnded) return;
  if (mSocket->state() == QAbstractSocket::ConnectedState) {
    mSocket->disconnectFromHost();
    // Closed at once when nothing waited to be written (the end step may have run already);
    // otherwise `disconnected` follows.
    if (!mEnded && mSocket && mSocket->state() == QAbstractSocket::UnconnectedState) Ended(102);
  } else {
    mSocket->abort();
    Ended(102);
  }
}

void claFtpDataSocket::Opened() {
  Log(QStringLiteral("connected"));
  mSentBytes = 0;
  if (Secure) {
    const QByteArray ticket = mSocket->sslConfiguration().sessionTicket();
    if (!ticket.isEmpty()) mLatestTicket = ticket;
  }
  if (Mode != 2) {
    mTimeOut.Start();
    return;
  }
  if (Secure) {
    mPackageSize = 16000;
  } else {
    const double q = UploadStream ? double(UploadStream->size()) * 0.25 : 0.0;
    mPackageSize = q > 64000 ? 64000 : q < 16000 ? 16000 : quint64(q);
  }
  mOpened = true;
  if (mUploadAccepted) SendPackage();
}

void claFtpDataSocket::BeginUpload() {
  if (Mode != 2 || mEnded || mUploadAccepted) return;
  mUploadAccepted = true;
  if (mOpened) SendPackage();
}

QByteArray* claFtpDataSocket::Buffer() {
  switch (Mode) {
    case 0: return &SolvantoInfoFileBuffer;
    case 1: return &FileListBuffer;
    case 3: return &FileInfoListBuffer;
    default: return nullptr;
  }
}

void claFtpDataSocket::DataAvailable() {
  if (!mSocket) return;
  Log(QStringLiteral("received bytes %1").arg(mSocket->bytesAvailable()));
  QByteArray* buffer = Buffer();
  if (!buffer) {
    // An upload's connection takes nothing, but what arrives (TLS session tickets) is read: a
    // socket closed with unread bytes resets the connection, and the server drops the file's tail.
    mSocket->readAll();
    return;
  }
  const QByteArray bytes = mSocket->readAll();
  mReceived += bytes.size();
  const bool listing = Mode == 1 || Mode == 3;
  if (listing ? mReceived > kMaxListingBytes : buffer->size() + bytes.size() > kMaxDownloadBytes) {
    mOverflow = true;
    mSocket->abort();
    Ended(102);
    return;
  }
  if (listing && (mCut || buffer->size() + bytes.size() > kMaxDownloadBytes)) {
    if (!mCut) {
      // Only whole lines are kept: a name cut in two would be shown as a folder that is not there.
      buffer->append(bytes.left(kMaxDownloadBytes - buffer->size()));
      buffer->truncate(buffer->lastIndexOf('\n') + 1);
      mCut = true;
      ListingCut = true;
    }
    mTimeOut.Start();
    return;
  }
  buffer->append(bytes);
  mTimeOut.Start();
}

void claFtpDataSocket::SendPackage() {
  if (Mode != 2 || !mSocket || mEnded) return;
  if (!UploadStream || UploadStream->atEnd()) {
    // The close waits until every byte (and, on TLS, every record) has left.
    if (mSocket->bytesToWrite() > 0 || (Secure && mSocket->encryptedBytesToWrite() > 0)) {
      mSocket->flush();
      mSendPackageTimer.Start();
      return;
    }
    mSocket->readAll();
    mSocket->flush();
    if (!Drained()) return;
    mOwner.StartStoreReplyTimeout();
    if (Secure && ExpectTicket && !mTicketReceived) {
      // A TLS 1.3 server sends its session tickets once it has the handshake, often after the
      // file's bytes: closed before they arrive, the socket answers them with a reset, and the
      // server drops the file's unread tail. The ticket also resumes the next data connection.
      if (!mTicketWait.Running()) mTicketWait.Start();
      return;
    }
    Disconnect();
    return;
  }
  const QByteArray chunk = UploadStream->read(qint64(mPackageSize));
  if (chunk.isEmpty()) {  // a read error: the file is incomplete; the end step says so
    mSocket->abort();
    Ended(102);
    return;
  }
  Log(QStringLiteral("send bytes %1, %2 total").arg(chunk.size()).arg(mSentBytes + quint64(chunk.size())));
  mBytesToSend = quint64(chunk.size());
  mSocket->write(chunk);
}

bool claFtpDataSocket::Drained() {
  const qint64 unsent = UnsentBytes(mSocket->socketDescriptor());
  if (unsent <= 0) return true;
  if (mDrainLeft < 0) {
    // On a near server the last bytes are taken within a millisecond; a far one or a slow link
    // needs longer, and is looked at less often as it goes.
    mDrainPoll.SetPeriod(1);
  } else {
    mDrainPoll.SetPeriod(std::min(mDrainPoll.Period() * 2, kDrainPollMs));
  }
  if (mDrainLeft < 0 || unsent < mDrainLeft) {
    mDrainLeft = unsent;
    mDrainProgress.restart();
  } else if (mDrainProgress.elapsed() > mOwner.ReplyTimeout()) {
    // The server takes no more: its reply, or the reply time-out, decides.
    Log(QStringLiteral("%1 bytes not taken by the server").arg(unsent));
    return true;
  }
  mDrainPoll.Start();
  return false;
}

void claFtpDataSocket::ChunkWritten() {
  if (Mode != 2 || !mSocket || mEnded) return;
  // One chunk in the socket at a time: the next leaves once this one is on its way.
  if (mSocket->bytesToWrite() > 0 || (Secure && mSocket->encryptedBytesToWrite() > 0)) return;
  if (mBytesToSend == 0) return;
  mSentBytes += mBytesToSend;
  mBytesToSend = 0;
  if (UploadStream && UploadStream->size() > 0)
    mOwner.UpdateFileSendStatus(qint64(std::lround(100.0 * double(mSentBytes) / double(UploadStream->size()))));
  mSendPackageTimer.Start();
}

void claFtpDataSocket::Ended(int code) {
  if (mEnded) return;
  mEnded = true;
  mTimeOut.Cancel();
  mTicketWait.Cancel();
  mDrainPoll.Cancel();
  Log(QStringLiteral("error %1").arg(code));
  mSendPackageTimer.Cancel();
  if (UploadStream) {
    if (!UploadStream->atEnd()) Log(QStringLiteral("File Incomplete"));
    UploadStream->close();
    UploadStream.reset();
  }
  if (mSocket) {
    mSocket->disconnect(this);
    if (mSocket->state() != QAbstractSocket::UnconnectedState) mSocket->abort();
    mSocket.release()->deleteLater();
  }
  Secure = false;
  if ((code == 102 || code == 0) && Mode != 2) mOwner.DataConnectionEnded();
}
