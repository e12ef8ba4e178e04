#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <memory>

#include "claFtpTimer.h"

class QIODevice;
class QSslCertificate;
class QSslSocket;

// The data connection of one FTP control connection: downloads of the remote manifest and of the
// two listings into their buffers, and the upload of one file in chunks. It sends no FTP command;
// its owner sets the mode, the address (always the control connection's peer), TLS and the file,
// opens it and reads the buffers once the transfer is complete.
//
// A transfer uses a socket of its own, so nothing of an earlier one (TLS state, unread bytes)
// leaks into the next. Every end of the connection, by the server, by a failure or by this side,
// goes through one end step; a download's end runs the owner's controller. A manifest stops at
// kMaxDownloadBytes and the owner fails the run: a server cannot fill the memory. A listing keeps
// its lines within kMaxDownloadBytes (ListingCut says that the rest was left out) and reads the
// rest away so that the server ends it as usual; one still going on after kMaxListingBytes is
// endless and fails like an overlong manifest.
//
// An upload keeps the socket holding up to kQueuedBytes beyond what the kernel took, topped up
// as the kernel takes bytes, so that the kernel's send buffer never runs dry between chunks; no
// timer paces it. Once every byte has left the program the connection closes (the kernel still
// sends what it holds, then the end) and the wait for the server's reply starts, given as much
// longer as the bytes the kernel still held take at the pace the server took the rest: on a slow
// link that queue holds megabytes, which would otherwise count against the reply time-out.
//
// Its owner is the conversation on the control connection (the run's client, or an FTP
// transport's), which outlives it and is called synchronously from its socket events.
class claFtpDataSocket : public QObject {
 public:
  static constexpr qint64 kMaxDownloadBytes = 16 * 1024 * 1024;
  static constexpr qint64 kMaxListingBytes = 4 * kMaxDownloadBytes;
  static constexpr int kIdleTimeoutMs = 5000;

  // What a data connection tells and asks the control connection it belongs to.
  class Owner {
   public:
    virtual ~Owner() = default;
    // A line for the protocol log.
    virtual void CallProtocolMessage(const QString& line) = 0;
    // How much of the file being uploaded has reached the server, in percent.
    virtual void UpdateFileSendStatus(qint64 percent) = 0;
    virtual int ReplyTimeout() const = 0;
    // The upload's bytes have all left the program: the store's final reply gets the longer
    // time-out, and `extraMs` more for what the kernel still holds for a slow link.
    virtual void StartStoreReplyTimeout(int extraMs) = 0;
    // A download's connection ended (its bytes are in the buffer, or it overflowed).
    virtual void DataConnectionEnded() = 0;
    // The connection is open (TLS up, where secured): the transfer's bytes may move.
    virtual void DataConnectionOpened() = 0;
    // The connection ended otherwise than at the owner's word or as a download's bytes end (an
    // upload's, its bytes all sent or cut; a download's, cut by an error): the transfer's final
    // reply is due, whatever the server makes of what it has.
    virtual void TransferConnectionEnded() = 0;
    // The certificate a TLS data connection shows is the one the control connection settled on.
    virtual bool AcceptsDataCertificate(const QSslCertificate& certificate) const = 0;
  };

  explicit claFtpDataSocket(Owner& owner);
  ~claFtpDataSocket() override;

  // What the next connection carries: a download into its buffer, or the upload of UploadStream.
  enum class Transfer { Manifest, NameListing, Upload, DetailedListing };
  Transfer Mode = Transfer::Manifest;
  QByteArray SolvantoInfoFileBuffer;
  QByteArray FileListBuffer;
  QByteArray FileInfoListBuffer;
  bool ListingCut = false;  // a listing buffer holds only its first lines; the owner clears it with them
  std::unique_ptr<QIODevice> UploadStream;  // opened by the owner for an Upload; closed here at the end

  QHostAddress Address;
  quint16 Port = 0;
  bool Secure = false;
  // TLS: the configuration (certificate checks, session to resume) and the name the certificate
  // must carry, both the control connection's.
  QSslConfiguration TlsConfiguration;
  QString PeerName;
  // The server issues TLS 1.3 session tickets (its control connection had one): an upload waits
  // for its connection's ticket before the close.
  bool ExpectTicket = false;
  static constexpr int kTicketWaitMs = 2000;
  static constexpr qint64 kQueuedBytes = 256 * 1024;
  // How much longer than the store's own time-out the server's reply may take once every byte of
  // an upload has left the program: twice what the `unsent` bytes of `written` the kernel still
  // holds take at the pace the server took the rest over `elapsedMs`. Bytes not one of which was
  // taken yet are the kernel's first burst on a fresh connection (the usual state of a small
  // file's last write, before its acknowledgement is in): the pace is not known, and a server
  // that answers within `replyTimeoutMs` takes that burst within it too.
  static int DrainAllowanceMs(qint64 written, qint64 unsent, qint64 elapsedMs, int replyTimeoutMs);

  // Takes TLS from the control connection `control` when it is encrypted: its configuration, the
  // name `peerName` the certificate must carry, and the session to resume, the one the last data
  // connection was given, else the control connection's `controlTicket` (servers that require
  // reuse accept a TLS 1.3 ticket only once). `issuesTickets`: the control connection had one.
  void ResumeSessionOf(const QSslSocket& control, const QString& peerName, const QByteArray& controlTicket,
                       bool issuesTickets);
  void Connect();
  // Active mode (PORT): waits on `local`, the control connection's own address, for the server to
  // connect, and takes only a connection from Address; answers the port, 0 when none could be had
  // (the connection has ended then). What follows is as after Connect.
  quint16 Listen(const QHostAddress& local);
  // Ends the connection at the owner's word: the owner is not told of this end.
  void Disconnect();
  // The server accepted the transfer (its 1xx reply): only now may a file's bytes go, since a
  // server that has not taken the connection for the transfer yet may drop what arrives early;
  // likewise a TLS connection the server made (Listen) begins its handshake only now.
  void BeginUpload();
  bool IsOpen() const;
  // The connection is up (TLS too, where secured), not yet ended.
  bool Connected() const { return mConnected && !mEnded; }
  // The session the last TLS data connection was given by the server (TLS 1.3 tickets are good
  // for one resumption); empty when none.
  QByteArray LatestSessionTicket() const { return mLatestTicket; }
  // The download stopped at its cap; the owner fails the run.
  bool Overflowed() const { return mOverflow; }

 private:
  class Listener;
  // A new connection: nothing of the last one's state carries over.
  void Begin();
  QSslSocket* NewSocket();
  void Accept(qintptr descriptor);
  void StopListening();
  void Opened();
  // Ends the connection: a transfer through, or idle too long.
  void Close();
  void DataAvailable();
  void ChunkWritten();
  void SendPackage();
  void Ended(int code);
  // The bytes in the socket that the kernel has not taken yet.
  qint64 Queued() const;
  // The size of UploadStream when its upload began, asked of the file once: the upload sends that
  // many bytes, which the size check after it expects too, and a file that shrinks meanwhile
  // fails its read. (A file asks the system for its size at every atEnd and size.)
  qint64 UploadSize();
  bool UploadSent();
  QByteArray* Buffer();
  void Log(const QString& line);

  Owner& mOwner;
  std::unique_ptr<QSslSocket> mSocket;
  std::unique_ptr<Listener> mListener;
  claFtpTimer mSendPackageTimer;
  claFtpTimer mTimeOut;
  claFtpTimer mTicketWait;
  QElapsedTimer mTransferClock;  // from the connection's opening
  quint64 mWrittenBytes = 0;     // of the file, into the socket
  const QIODevice* mSizedStream = nullptr;  // the stream mUploadSize is of
  qint64 mUploadSize = 0;
  qint64 mPercentShown = -1;
  quint64 mPackageSize = 16000;
  bool mEnded = true;
  bool mOpened = false;
  bool mConnected = false;  // Opened came for this connection
  bool mLetGo = false;  // the owner ended the connection (Disconnect): its end is not told back
  bool mUploadAccepted = false;
  bool mTransferBegun = false;   // BeginUpload came, for any transfer
  bool mHandshakeWaits = false;  // a connection taken by Listen waits for BeginUpload to start TLS
  bool mTicketReceived = false;
  bool mOverflow = false;
  qint64 mReceived = 0;  // the bytes of this connection's download, kept or not
  // This connection's listing is full and the rest is read away. Not ListingCut: the second
  // listing of a folder (the names, then the details) is kept on its own.
  bool mCut = false;
  QByteArray mLatestTicket;
};
