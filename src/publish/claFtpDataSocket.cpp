#include "claFtpDataSocket.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <algorithm>
#include <cmath>
#include <utility>
#include <sys/ioctl.h>
#if __has_include(<linux/sockios.h>)
#include <linux/sockios.h>
#endif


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

// Hands the descriptor of each connection it takes to its owner, who makes the socket for it (a
// QSslSocket, which a QTcpServer's own sockets are not).
class claFtpDataSocket::Listener final : public QTcpServer {
 public:
  explicit Listener(std::function<void(qintptr)> take) : mTake(std::move(take)) {}

 protected:
  void incomingConnection(qintptr descriptor) override { mTake(descriptor); }

 private:
  std::function<void(qintptr)> mTake;
};

claFtpDataSocket::claFtpDataSocket(Owner& owner)
    : mOwner(owner),
      mSendPackageTimer(0, [this] { SendPackage(); }),
      mTimeOut(kIdleTimeoutMs, [this] { Close(); }),
      mTicketWait(kTicketWaitMs, [this] {
        mTicketReceived = true;
        SendPackage();
      }) {}

claFtpDataSocket::~claFtpDataSocket() {
  StopListening();
  if (mSocket) {
    mSocket->disconnect(this);
    mSocket->abort();
  }
}

void claFtpDataSocket::Log(const QString& line) { mOwner.CallProtocolMessage(QStringLiteral("Data: ") + line); }

bool claFtpDataSocket::IsOpen() const { return !mEnded; }

void claFtpDataSocket::ResumeSessionOf(const QSslSocket& control, const QString& peerName, const QByteArray& controlTicket,
                                       bool issuesTickets) {
  Secure = control.isEncrypted();
  if (!Secure) return;
  QSslConfiguration tls = control.sslConfiguration();
  tls.setSessionTicket(mLatestTicket.isEmpty() ? controlTicket : mLatestTicket);
  TlsConfiguration = tls;
  PeerName = peerName;
  ExpectTicket = issuesTickets && control.sessionProtocol() == QSsl::TlsV1_3;
}

void claFtpDataSocket::Begin() {
  StopListening();
  if (mSocket) {
    mSocket->disconnect(this);
    mSocket->abort();
    mSocket.release()->deleteLater();
  }
  mEnded = false;
  mOpened = false;
  mConnected = false;
  mLetGo = false;
  mUploadAccepted = false;
  mTransferBegun = false;
  mHandshakeWaits = false;
  mTicketReceived = false;
  mOverflow = false;
  mReceived = 0;
  mCut = false;
  mWrittenBytes = 0;
  mSizedStream = nullptr;
  mPercentShown = -1;
}

QSslSocket* claFtpDataSocket::NewSocket() {
  mSocket = std::make_unique<QSslSocket>();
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
  } else {
    connect(s, &QSslSocket::connected, this, &claFtpDataSocket::Opened);
    connect(s, &QSslSocket::bytesWritten, this, &claFtpDataSocket::ChunkWritten);
  }
  return s;
}

void claFtpDataSocket::Connect() {
  Begin();
  QSslSocket* s = NewSocket();
  if (Secure) s->connectToHostEncrypted(Address.toString(), Port, PeerName);
  else s->connectToHost(Address, Port);
}

quint16 claFtpDataSocket::Listen(const QHostAddress& local) {
  Begin();
  mListener = std::make_unique<Listener>([this](qintptr descriptor) { Accept(descriptor); });
  if (!mListener->listen(local, 0)) {
    Log(QStringLiteral("no port to listen on: %1").arg(mListener->errorString()));
    Ended(100 + int(mListener->serverError()));
    return 0;
  }
  return mListener->serverPort();
}

void claFtpDataSocket::Accept(qintptr descriptor) {
  if (mSocket || mEnded) {
    QTcpSocket().setSocketDescriptor(descriptor);  // closed with the socket at once
    return;
  }
  QSslSocket* s = NewSocket();
  if (!s->setSocketDescriptor(descriptor) || s->peerAddress() != Address) {
    // Only the server may bring the data: anyone else who finds the port is turned away.
    Log(QStringLiteral("a connection from %1 turned away").arg(s->peerAddress().toString()));
    s->disconnect(this);
    s->abort();
    mSocket.release()->deleteLater();
    return;
  }
  StopListening();
  if (Secure) {
    s->setPeerVerifyName(PeerName);
    // A server reads nothing on a data connection it made before the transfer is under way: the
    // handshake waits for the transfer's 1xx reply.
    if (mTransferBegun) s->startClientEncryption();
    else mHandshakeWaits = true;
    return;
  }
  // Taken connected: no `connected` follows.
  QTimer::singleShot(0, this, [this, s] {
    if (mSocket.get() == s && !mEnded) Opened();
  });
}

void claFtpDataSocket::StopListening() {
  if (!mListener) return;
  mListener->close();
  mListener.release()->deleteLater();
}

void claFtpDataSocket::Disconnect() {
  if (mEnded) return;
  mLetGo = true;
  Close();
}

void claFtpDataSocket::Close() {
  if (mEnded) return;
  if (!mSocket) {  // listening, or not yet connected
    Ended(102);
    return;
  }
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
  mConnected = true;
  mOwner.DataConnectionOpened();
  mWrittenBytes = 0;
  mTransferClock.start();
  if (Secure) {
    const QByteArray ticket = mSocket->sslConfiguration().sessionTicket();
    if (!ticket.isEmpty()) mLatestTicket = ticket;
  }
  if (Mode != Transfer::Upload) {
    mTimeOut.Start();
    return;
  }
  if (Secure) {
    mPackageSize = 16000;
  } else {
    const double q = UploadStream ? double(UploadSize()) * 0.25 : 0.0;
    mPackageSize = q > 64000 ? 64000 : q < 16000 ? 16000 : quint64(q);
  }
  mOpened = true;
  if (mUploadAccepted) SendPackage();
}

void claFtpDataSocket::BeginUpload() {
  if (mEnded) return;
  mTransferBegun = true;
  if (std::exchange(mHandshakeWaits, false) && mSocket) mSocket->startClientEncryption();
  if (Mode != Transfer::Upload || mUploadAccepted) return;
  mUploadAccepted = true;
  if (mOpened) SendPackage();
}

QByteArray* claFtpDataSocket::Buffer() {
  switch (Mode) {
    case Transfer::Manifest: return &SolvantoInfoFileBuffer;
    case Transfer::NameListing: return &FileListBuffer;
    case Transfer::DetailedListing: return &FileInfoListBuffer;
    case Transfer::Upload: break;
  }
  return nullptr;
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
  const bool listing = Mode == Transfer::NameListing || Mode == Transfer::DetailedListing;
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

qint64 claFtpDataSocket::Queued() const {
  return mSocket->bytesToWrite() + (Secure ? mSocket->encryptedBytesToWrite() : 0);
}

void claFtpDataSocket::SendPackage() {
  if (Mode != Transfer::Upload || !mSocket || mEnded || !mOpened || !mUploadAccepted) return;
  while (UploadStream && !UploadSent() && Queued() < kQueuedBytes) {
    const QByteArray chunk = UploadStream->read(qint64(mPackageSize));
    if (chunk.isEmpty()) {  // a read error: the file is incomplete; the end step says so
      mSocket->abort();
      Ended(102);
      return;
    }
    mWrittenBytes += quint64(chunk.size());
    Log(QStringLiteral("send bytes %1, %2 total").arg(chunk.size()).arg(mWrittenBytes));
    mSocket->write(chunk);
  }
  if (UploadStream && !UploadSent()) return;
  // The close waits until every byte (and, on TLS, every record) has left the program; the
  // socket's next report of bytes written comes back here.
  if (Queued() > 0) return;
  mSocket->readAll();
  mOwner.StartStoreReplyTimeout(DrainAllowanceMs(qint64(mWrittenBytes), UnsentBytes(mSocket->socketDescriptor()),
                                                 mTransferClock.elapsed(), mOwner.ReplyTimeout()));
  if (Secure && ExpectTicket && !mTicketReceived) {
    // A TLS 1.3 server sends its session tickets once it has the handshake, often after the
    // file's bytes: closed before they arrive, the socket answers them with a reset, and the
    // server drops the file's unread tail. The ticket also resumes the next data connection.
    if (!mTicketWait.Running()) mTicketWait.Start();
    return;
  }
  Close();
}

qint64 claFtpDataSocket::UploadSize() {
  if (mSizedStream != UploadStream.get()) {
    mSizedStream = UploadStream.get();
    mUploadSize = UploadStream ? UploadStream->size() : 0;
  }
  return mUploadSize;
}

bool claFtpDataSocket::UploadSent() { return qint64(mWrittenBytes) >= UploadSize(); }

int claFtpDataSocket::DrainAllowanceMs(qint64 written, qint64 unsent, qint64 elapsedMs, int replyTimeoutMs) {
  if (unsent <= 0) return 0;
  constexpr qint64 kMaxAllowanceMs = 10 * 60 * 1000;
  const qint64 taken = written - unsent;
  if (taken <= 0) return std::max(0, replyTimeoutMs);
  // Twice the time the rest takes at the pace so far: a server that slows down still makes it.
  return int(std::min<qint64>(kMaxAllowanceMs, 2 * unsent * std::max<qint64>(1, elapsedMs) / taken));
}

void claFtpDataSocket::ChunkWritten() {
  if (Mode != Transfer::Upload || !mSocket || mEnded) return;
  if (UploadStream && UploadSize() > 0) {
    const qint64 left = std::max<qint64>(0, Queued());
    const qint64 percent = std::lround(100.0 * double(qint64(mWrittenBytes) - left) / double(UploadSize()));
    if (percent != mPercentShown) {
      mPercentShown = percent;
      mOwner.UpdateFileSendStatus(percent);
    }
  }
  SendPackage();
}

void claFtpDataSocket::Ended(int code) {
  if (mEnded) return;
  mEnded = true;
  mTimeOut.Cancel();
  mTicketWait.Cancel();
  Log(QStringLiteral("error %1").arg(code));
  mSendPackageTimer.Cancel();
  if (UploadStream) {
    if (!UploadSent()) Log(QStringLiteral("File Incomplete"));
    UploadStream->close();
    UploadStream.reset();
  }
  mSizedStream = nullptr;
  StopListening();
  if (mSocket) {
    mSocket->disconnect(this);
    if (mSocket->state() != QAbstractSocket::UnconnectedState) mSocket->abort();
    mSocket.release()->deleteLater();
  }
  Secure = false;
  if (Mode != Transfer::Upload && (code == 102 || code == 0)) mOwner.DataConnectionEnded();
  else if (!mLetGo) mOwner.TransferConnectionEnded();
}
