#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "claFtpDataSocket.h"
#include "claFtpReplyReader.h"
#include "claFtpTimer.h"
#include "claPublishLane.h"
#include "claPublishLife.h"
#include "claPublishRun.h"
#include "claPublishTransport.h"
#include "claUploadList.h"

class QSslSocket;
class claFtpTransport;
class claPublishEarlySend;
struct claPublishSettled;
class claPublishListingQueue;
class claSolvantoInfoFile;

// The FTP, FTPS (explicit TLS) and SFTP client of a publish. Its own connection is a transport
// (claPublishTransport: claFtpTransport with its listing on, or claSftpTransport), which
// claFtpSocket_Transport.cpp drives one step after another; the windows talk to this class only.
// Over FTP every folder is named below the login folder (PathPrefix), over SFTP from the root.
// After the login it loads remote folders (manifest, name listing, detailed listing), and on PublishWebsite deletes
// what the remote manifest lists and the build changed or lacks, then uploads the upload list in
// order, pausing after the server probe until Event_CheckServer's owner calls SendNextFile(true).
//
// The control connection carries one command at a time: nothing goes out while a reply (or a
// transfer's final reply) is awaited, and the keep-alive NOOP only goes on an idle connection; a
// command asked for while the NOOP's reply is due waits for it. A final reply that arrives while
// nothing is awaited, or that no pending command can have (a 226 or 1xx to a command without a
// transfer), is logged and skipped, so a server's stray line never puts the client a reply behind.
//
// A publish changes nothing on the server before the server probe check: the upload goes first,
// every file replacing its old copy by being stored over it; the remote manifest's files and
// folders that the build no longer has are removed once every file is up, before the final
// manifest, while the server's "updating" manifest still names them (so a run cut off there
// removes them next time), pages before the files they name. The upload goes in the upload
// list's order. Every stored file is checked with SIZE where the server answers it, and each one
// that passes is confirmed by a line appended to the server's updating manifest (so is every
// file left alone as unchanged, in the twin itself); the lines go up together whenever the files
// they confirm reach 1 % of the run's bytes, and after the last upload: a run cut off anywhere
// leaves a manifest from which the next run knows what is up, and sends only the rest, the file
// that was in flight and at most 1 % of the run's bytes again. A file of the wrong size is a failed entry. A file counts as unchanged only when the
// current folder's manifest holds it with the same date: marks left by another attempt or
// folder are dropped when the run starts. A transient refusal of one file (421, 425, 426, 450,
// 451) is tried again a few times after a pause.
//
// Every wait on the server has the reply time-out as its bound, the greeting included: a host
// that never takes the connection, a server that takes it and sends no greeting, or one that
// closes it before greeting ends the run with that reason (Event_Error, LastError). A multi-line
// reply ends only at its own code followed by a space (RFC 959). Any refusal of USER or PASS ends
// the login; one that says the server wants TLS raises Event_FtpError(FtpError::TlsRequired).
//
// The remembered folder (WorkingDirectoryPath, with or without its closing "/") is entered after
// the login; when the server lacks it the listing is that of the login folder, and the owner,
// which compares the two, must not publish. A folder gone during a run ends the run. Every path
// sent is built by JoinRemotePath.
//
// What the run keeps and decides (the failed entries and warnings, the updating manifest and its
// merge, the journal of confirmations, the refused folders, the removal walk's place, and the
// walk over the upload list: the next step of this connection, the lanes' hand-out, holds and
// reservations) is its claPublishRun; this class asks it at each step, does what it answers and
// talks to the server.
//
// Everything runs on the main thread in socket and timer events; the Event_ handlers are called
// synchronously and the controller goes on when they return. Which thread touches what: the
// client, its lanes, its data connections, its timers and its life (the phase and the record of
// failures) only the thread that made the client, the main thread; each SFTP session only its
// worker, which the client or the lane reaches through its transport (claSftpTransport) alone and
// whose results come back as queued events on the client's thread, dropped when they are of an
// ended connection.
//
// The client's life is one phase (claPublishLife: connecting, securing, logging in, browsing,
// uploading, removing, confirming, quitting, ended), changed only through SetPhase, which logs
// each change in the protocol; every failure goes through RecordError (or, for one entry that
// the run goes on without, RecordEntryError), and the first reason recorded stays LastError.
// A Cancel, a failure or the end of a run puts the client in Quitting: from there it only ends.
//
// What the server sends is untrusted. The data connection always goes to the control connection's
// peer (a 227 reply's address is ignored); reply lines, multi-line replies, the manifest and
// listings have caps and exceeding one ends the run with an error (a long listing is only cut,
// see claFtpDataSocket); remote manifest keys and folder names that would
// leave the publish folder or carry control characters are skipped, never sent; no command line
// carries CR, LF or NUL in an argument. The password is logged only as "PASS ****" and, with TLS
// wished, no USER or PASS goes before TLS is up unless Event_SslNotSupportedStop chose plain text.
//
// A run that does not store every entry it should (a refused STOR or MKD, 451, a server gone
// silent or closing the connection again and again) keeps the server's "updating" manifest (the
// final one is not sent), and ends with Event_PublishFinished(false); FailedEntries() and
// LastError() say what and why.
//
// Over FTP the files go over up to Connections control connections at once: this one and extra
// ones it opens as the run's walk begins, each an FTP transport of its own (claFtpTransport, with a
// conversation of its own behind claPublishTransport) that a lane of this client (claPublishLane)
// drives, asking the run's book what to store. Each logs in on its own (TLS with the certificate
// this connection settled on, its own data connections resuming its own session) and enters the
// run's folder. This connection stays the run's: the manifests, the probe, every folder, the
// confirmations and the removals go over it, in list order; the lanes only store files, one at a
// time each, handed out in list order. The upload order holds across them: a file of a later
// tier (styles and scripts, then pages, then the start page) is handed out only once every file
// of the tier before is stored and checked. A lane reports each file it stored and checked, and
// only then does its line join the confirmations that this connection adds to the updating
// manifest, in additions of half the budget; a lane whose file brings the unconfirmed bytes
// (those of the addition on its way and those stored since) to the whole budget takes no other
// file until the addition naming its file is up. A cut so costs each connection's last file and
// the 1 % budget (the addition on its way and what came since). A server that refuses a lane
// (421 or 530 before its login is through, a refused connection or data connection) gets fewer;
// the run says so once and goes on over what it has, over this connection alone when no lane is
// left. A lane that fails once logged in fails the run, as the same failure on this connection
// would.
//
// A lane's transport does not wait for a file's size check before it asks for the next data
// connection: once the server's 226 has come (never before it: a server may close the data
// connection of a transfer it is still reading when a PASV arrives), it asks its lane whether a
// next file follows (TransportNextFollows), and the SIZE of the file just stored and the PASV of
// the next one go together when the run has a next file for the lane that the check cannot
// change: same tier, no hold for the bytes the check would confirm. The run reserves that file
// for the lane then; the check's answer still decides whether the stored one counts, and its
// confirmation joins the additions only then. A lane that another lane's file brings to the hold
// meanwhile gives the reserved file back. The transport keeps a passive reply that comes before
// the next store asks for it for kAheadKeptMs at most: servers close a passive port nobody
// connects to.
//
// The run's connection makes the folders of the upload list one after another, nothing between
// them: the folders that follow the first (none that needs its permissions set, at most its
// transport's FoldersAtOnce) go to the transport with it as one batch.
//
// With UseSftp the same run goes over SFTP (claFtpSocket_Transport.cpp), through the SFTP transport
// (claSftpTransport, behind claPublishTransport): the upload list, the manifests, the change
// detection, the deletion rules, the probe pause and the events are this class's, only the
// conversation with the server is the transport's. The server's host key is checked against the
// known hosts before the login: a first-seen key goes on only when Event_HostKeyQuestion accepts
// it, a changed one ends the connection with LastError saying why. The login tries the user's
// keys (PrivateKeyFile, else the agent's and "~/.ssh"'s), then the password. A key that needs its
// passphrase asks Event_KeyPassphrase; the passphrase goes to the session for that one key and is
// not logged (a wrong one asks again, up to kPassphraseTries; none given ends the login).
//
// Over SFTP too the files go over up to Connections sessions at once, lanes as over FTP: each
// extra session is a transport of its own, made by the same maker as this one's, that a lane of
// this client (claPublishLane) drives, asking the run's book what to store; over
// claSftpTransport an SSH connection with its own worker (a libssh session serves one thread).
// It logs in with what the user settled for the first one (the host key it accepted, the
// passphrase it gave, held in memory only while the first session lasts) and never asks
// again: a key other than the accepted one, or a passphrase that does not open, refuses that
// session. The order, the holds and the confirmations are the FTP lanes' (each session's store
// answered before its file is confirmed), with two differences: this session, which sends its
// folders, stores and additions in one stream, takes its share of the span's files as one lane
// among them whenever it is at the span's end with nothing else to do; and every lane takes a
// file as soon as the folders before it are made (over FTP too), not once all are; a session the server refuses (a closed or refused
// connection, a refused login, no SFTP channel) makes the run go on over fewer, said once, and
// never fails it; one that fails once logged in fails the run, the file it was storing counted
// as failed. The run's end (its last step, a failure, a Cancel) ends its sessions: one logged in
// ends as any, one still on its way in is dropped.
//
// The SFTP run goes on in queued events when a step's result arrives: the window's thread
// never waits for the server. A Cancel stops the transfer under way at its next chunk and removes
// the probe; when the server does not answer within the reply time-out the connection is cut and
// the run ends all the same (the probe, if it was up, then counts as still on the server).
class claFtpSocket : public QObject,
                     private claPublishTransport::Owner,
                     private claPublishLane::Run {
 public:
  static constexpr int kReplyTimeoutMs = 5000;
  // Well below the idle limits of common servers and routers (60 s and less).
  static constexpr int kKeepAliveMs = 30000;
  // The final reply to a STOR may take a while once the file's bytes have all left: servers scan
  // or move an upload before they confirm it.
  static constexpr int kStoreReplyFactor = 6;
  // How often one file is tried again after a transient refusal, and the pause before each try.
  static constexpr int kMaxFileRetries = 3;
  static constexpr int kRetryPauseMs = 2000;
  static constexpr qsizetype kMaxLineBytes = claFtpReplyReader::kMaxLineBytes;
  static constexpr int kMaxContinuationLines = claFtpReplyReader::kMaxContinuationLines;
  // Reconnections and silent-server resumptions a run makes before it gives up.
  static constexpr int kMaxResumes = 3;
  // How long a window that goes waits for the probe's removal and the QUIT.
  static constexpr int kProbeRemovalMs = 5000;

  enum class CertificateAnswer { Refuse, AcceptOnce, AcceptAlways };
  using Phase = claPublishLife::Phase;
  using Outcome = claPublishLife::Outcome;
  // What Event_StatusChanged tells the windows of the connection.
  enum class ConnectionStatus {
    NotConnected,
    Connecting,    // the client's first connection
    Connected,     // logged in and in a folder: the text is the folder
    ClearingUp,    // removing what the build no longer has
    Uploading,     // the text is the file's name, the percent how much of it is sent
    Finishing,     // the final manifest and the probe's removal
    Reconnecting,  // any connection after the first
  };
  // Event_FtpError's refusals.
  enum class FtpError {
    LoginRefused,
    UploadAborted,      // the server aborted an upload
    ConnectionRefused,  // the server refused the connection (421 before the login)
    // The server ended a session it had let in (421 after the login: an idle limit, a restart).
    ConnectionClosed,
    // The server accepts only encrypted connections and refused the plain login: the client
    // stops (with TLS wished no USER or PASS goes in plain text at all).
    TlsRequired,
  };
  // How the control connection last failed, as far as the windows tell failures apart.
  using ConnectionError = claPublishTransport::LinkFailure;
  static ConnectionError ConnectionErrorOf(QAbstractSocket::SocketError error);
  // The number the protocol log gives a socket error, which readers of logs know: 102 the peer
  // closed the connection, 103 the server name was not resolved, 104 + the socket's own error
  // otherwise. The windows go by ConnectionErrorOf, never by this number.
  static int LogNumber(QAbstractSocket::SocketError error);
  // SFTP: the owner's answer when a key needs its passphrase. Not given: the login ends, with
  // `Refusal` as the reason when the owner says one.
  using PassphraseAnswer = claPublishTransport::PassphraseAnswer;
  // How many passphrases that do not open the key the login takes before it ends.
  static constexpr int kPassphraseTries = claPublishTransport::kPassphraseTries;

  // How many transfers a run keeps going at once: 1 is this connection alone. SFTP's default is
  // 8: OpenSSH's default MaxStartups (10:30:100) drops logins past ten; its bound, and the bound
  // of a count the user types, is kMaxConnections. FTP's bound is what a far link of small files
  // needs: a file costs a connection three round trips (its STOR's 150, its 226, its check with
  // the next PASV) and then its wait for the addition that confirms it, so at a 60 ms round trip
  // 64 connections store twice what 32 do (lftp's best far mirror is 64 transfers too), and that
  // is FTP's default: the ramp past the first lanes opens only what the link needs and the host
  // gives. A server that takes fewer refuses the rest, and the run goes on over what it has.
  static constexpr int kDefaultConnections = 8;
  static constexpr int kMaxConnections = 32;
  static constexpr int kMaxFtpConnections = 64;
  static constexpr int kDefaultFtpConnections = kMaxFtpConnections;
  // The FTP lanes a run opens at first: the count every host of ours has taken. Past them the
  // count doubles, each step once every lane of the last has logged in and confirmed a file and
  // while every lane waits for the server, up to Connections (claPublishRun::AnotherLanes).
  static constexpr int kFirstFtpConnections = kDefaultConnections;
  static constexpr int kAheadKeptMs = 10000;

  claFtpSocket();
  ~claFtpSocket() override;

  // Set by the owner after Initalize and before Connect.
  QString Address;
  quint16 Port = 21;
  QString User;
  QString Password;
  bool PassiveMode = true;
  bool UseSsl = false;
  bool UseSftp = false;
  // SFTP: the known hosts file and the key folder (empty: "~/.ssh/known_hosts", "~/.ssh"), and a
  // private key to log in with (empty: the agent's keys and those of the key folder).
  QString KnownHostsFile;
  QString KeyFolder;
  QString PrivateKeyFile;
  // The transfers at once, FTP connections or SFTP sessions (1 to kMaxConnections; 0: the
  // protocol's default, kDefaultFtpConnections over FTP and FTPS, kDefaultConnections over SFTP).
  // Kept by Initalize.
  int Connections = 0;
  int ConnectionsAsked() const;
  // The protocol of the run's connections, as UseSftp and UseSsl set it: the one thing every part
  // that tells the protocols apart (or names the server) reads.
  claPublishTransport::Kind TransportKind() const {
    return UseSftp ? claPublishTransport::Kind::Sftp : UseSsl ? claPublishTransport::Kind::Ftps : claPublishTransport::Kind::Ftp;
  }
  bool OverSsh() const { return TransportKind() == claPublishTransport::Kind::Sftp; }
  // The preferences' counts of connections servers took (not owned; see
  // claPublishDialogRules::ConnectionsTaken): a run starts with this account's (FirstLanes) and
  // steps up from it while nothing is refused, as a first run does; what it learns is kept, a
  // refusal's count as well as one it reached past the count it started with.
  QStringList* TakenConnections = nullptr;
  // What the run opens at most: ConnectionsAsked. A count a host took is where a run starts, no
  // ceiling: the host may take more now.
  int ConnectionsToOpen() const;
  // The lanes a run opens at first (0: all of Connections): the account's count where a host took
  // one (the run's own connection aside), else the protocol's first step.
  int FirstLanes() const;
  // The connections, the run's own one too, the server took at most at the account's last run
  // that met its limit; 0 when none did.
  int HostTookBefore() const;
  // Set by an owner that publishes into the folder the connection is made for as soon as its
  // listing is read (the quick re-publish, the command line): the run's extra connections then
  // log in while this one reads the listing and the manifest, with what its login settled (the
  // certificate, the host key, the passphrase), and enter the run's folder once PublishWebsite
  // has it. When the run does not publish (a Cancel, a failure, the folder missing) they end at
  // once, QUIT sent when logged in. Kept by Initalize.
  bool OpenLanesAtLogin = false;
  // The SFTP conversation a run with UseSftp goes over: claSftpTransport, unless a test gives a
  // stand-in here (before Connect). `make` gets the transport's owner: the client for the run's
  // own session, a claPublishLane for each of its extra sessions.
  using TransportMaker = std::function<std::unique_ptr<claPublishTransport>(claPublishTransport::Owner&)>;
  void SetSftpTransport(const TransportMaker& make);
  // The conversation of each extra FTP connection: claFtpTransport with what this connection
  // settled (TLS, the certificate, the time-outs), unless a test gives a stand-in here (before
  // PublishWebsite). `make` gets the claPublishLane that drives it. This connection stays the
  // client's own.
  void SetFtpTransport(const TransportMaker& make) { mMakeFtpTransport = make; }
  // Connections of their own that list the folders of a walk of the server beside this one
  // (claPublishListingQueue), logged in only for a walk of more than a handful of folders: for
  // fewer the logins would cost more than the listings they share. As many as the run may have
  // beside this connection, fewer by the lanes already logging in (the host counts those) and
  // never more than one per handful of folders. Kept until the next walk or the client's end, so
  // that their goodbyes are answered; null when the walk goes over this connection alone.
  claPublishListingQueue* OpenListers(qsizetype folders);
  // What a connection beside the run's own (a lister) takes over from it.
  claPublishSettled SideConnection();
  // Lists `folder` (from the login folder's root, "/" first and last) over the run's own
  // connection by its path, the current folder kept (claPublishTransport::ListFolder); `done`
  // comes in a later event with the listing, unless the connection ends under it, which ends the
  // client as any lost connection does. False when it cannot be asked (not connected, quitting).
  bool ListFolder(const QString& folder, std::function<void(const claPublishTransport::Listing&)> done);
  // The listing of the current folder that came with its manifest (the facts form of MLSD, or the
  // server's name and detailed listings), both of one moment; false when the listing held is of
  // another folder or was cut.
  bool HeldListing(QString* names, QString* details) const;
  static constexpr qsizetype kFoldersListedAlone = 8;
  // The rules of the protocol the run goes over, picked as its transports are.
  const claPublishTransport::Rules& ProtocolRules() const;

  // The upload list, and the position in it of the entry being sent (0: none yet).
  claUploadList Uploads;
  qsizetype FileListPos = 0;
  // The local manifest (not owned) and the one downloaded from the current remote folder.
  claSolvantoInfoFile* SolvantoInfoFile = nullptr;
  std::unique_ptr<claSolvantoInfoFile> RemoteSolvantoInfoFile;
  // The digest of the manifest's bytes as the folder's listing read them
  // (claPublishRecord::ManifestDigest); empty when it held none.
  QByteArray RemoteManifestDigest;
  // The current remote folder below the login folder, "/" first and last.
  QString WorkingDirectoryPath = QStringLiteral("/");

  void Initalize();
  void Connect();
  void Disconnect();
  void Cancel();
  // Cancel for an owner about to go: waits (at most `ms`, running the events) until the server has
  // answered the probe's DELE and the QUIT or the connection is gone. False when the probe may
  // still be on the server.
  bool CancelAndWait(int ms);
  // Runs the events (at most `ms`) until the connection is gone; false when the probe may still be
  // on the server. Never from inside one of the client's own events.
  bool WaitForClose(int ms);
  // The probe may be on the server: its upload began (a cut, a time-out or a frozen server may
  // have left it there, whole or in part) and no server has removed it since.
  bool ProbeOnServer() const { return mProbeOnServer; }
  // The server path of this run's probe (from the login folder's root), to be named in LeftProbe
  // of the next client when this one could not remove it.
  QString ProbePath() const;
  // A probe an earlier run left on this server: the first command after the login deletes it.
  // Cleared once the server has removed it or says it is gone; kept when the server refuses.
  QString LeftProbe;
  void WorkingDirectoryChange(const QString& name);
  // Makes `folder` (from the login folder, as WorkingDirectoryPath holds it; its parent must be
  // there) on the server and enters it: Event_FileListReceived follows as after
  // WorkingDirectoryChange, or a refusal ends the connection with LastError saying why. False
  // when it cannot be asked: not connected, busy or publishing, or a path that may not be sent.
  bool CreateWorkingFolder(const QString& folder);
  void WorkingDirectoryUp();
  // Uploads the upload list into the current folder. When the folder the connection was made for
  // (WorkingDirectoryPath at Connect) is not on the server, the run fails at once and nothing is
  // sent, whoever asks: the site never lands in the login folder instead.
  void PublishWebsite();
  // The bytes of some of the build's files changed while the run went (the address the server
  // check settled was filled in): their entries carry the new dates and digests, and a mark the
  // server's manifest no longer backs goes, so that they are sent in this run.
  void InputsChanged();
  // The folders a walk of the server just listed (decoded paths below the run's folder, without
  // the closing "/"): the next PublishWebsite takes a folder its manifest names as made only when
  // it is among them, and makes every other one before it sends into it. Taken by that run.
  void ServerShows(QSet<QString> folders) { mFoldersShown = std::move(folders); }
  void SendNextFile(bool next);
  // One raw command line of the debug protocol view: refused when it holds a line end or NUL.
  bool SendRawCommand(const QString& line);
  // Asks the server with SIZE what it holds of the file `key` (a manifest key, relative to the
  // current folder); Event_FileSizeAnswered tells it. False when it cannot be asked: over SFTP,
  // without a connection, of a server that does not tell sizes (TellsSizes) or for a path that
  // may not be sent.
  bool AskFileSize(const QString& key);
  // Whether the server answers SIZE, as far as this connection has learnt (assumed until refused).
  bool TellsSizes() const { return ProtocolRules().SizeQuestions && mSizeSupported; }
  // Event_FileSizeAnswered's sizes when the server gives none: 550, no such file; any other
  // reply (a server that does not tell sizes among them) tells nothing.
  static constexpr qint64 kNoSuchFile = -1;
  static constexpr qint64 kSizeNotTold = -2;

  // The reply time-out (5 s; the retry pause follows it). Tests shorten it here or, for a whole
  // program, with the environment variable SOLVANTO_FTP_REPLY_TIMEOUT_MS read at construction.
  void SetReplyTimeout(int ms);
  int ReplyTimeout() const { return mReplyTimeoutMs; }
  // The keep-alive period (30 s); the environment variable SOLVANTO_FTP_KEEPALIVE_MS sets it too.
  void SetKeepAlive(int ms) { mKeepAliveMs = ms; }

  bool IsConnected() const;
  // No connection of the client's own is open or opening (its lanes aside): what the server had
  // to answer has been read, or the connection was cut.
  bool Closed() const;
  bool IsSecure() const;
  QStringList FailedEntries() const { return mRun.NotPublished(); }
  // The files the server lacks as the last run left it, which the next publish sends.
  QStringList LeftEntries() const { return mRun.Left(SolvantoInfoFile); }
  // The run failed while it wrote its final manifest: every file was up, and the server's
  // manifest still says the publish is under way.
  bool FailedAtTheManifest() const { return mLife.FailedIn() == Phase::Confirming; }
  // What a run passed over and the user should hear of although it is no failure: rows of the
  // server's manifest that no server could take in a command (too long, unsafe) and removals the
  // server refused. Each is logged and left out of the manifest the run leaves, so later runs do
  // not meet it again.
  QStringList Warnings() const { return mRun.Warnings(); }
  QString LastError() const { return mLife.Reason(); }
  Phase CurrentPhase() const { return mLife.Current(); }
  // How the last run ended (Open until it has).
  Outcome RunOutcome() const { return mLife.Result(); }
  // A file the server refuses for want of permission is the user's question, which the owner
  // asks after Event_FileRefused has returned and answers through AnswerRefusal. Until then the
  // run holds: the entry counts as not stored, no connection takes new work, no final manifest
  // goes and the probe stays; keep-alives go on, and a connection the server closes meanwhile is
  // made again after the answer (or, on a stop, only to remove the probe). Refusals of several
  // connections queue and are asked one after another; the first one's stop ends the run.
  // The run stored something on the server.
  bool StoredAny() const { return mStoredAny; }
  // A request that may change what the server holds went out over a connection of this run
  // (claPublishTransport::Owner::TransportWrites), answered or not: without one, a Stop left the
  // server as it was.
  bool WriteSent() const;
  // Files of a site still being built (claPublishEarlySend): once the run's folder is listed,
  // the run's lanes, logging in ahead of its walk as files wait for them (no more than the
  // walk's first step opens), store each file the build tells (EarlyFileWritten) whose name the
  // live folder does not hold; `localRoot` is the build's output root. The walk takes those
  // lanes as they are. False when none may go (no lanes ahead, the listing is cut).
  // `address`: the site's address as the project names it, which the files' address tokens are
  // guessed to take (the server check may settle on another; the build's end tells).
  // `websiteId`: the project's; a folder whose manifest names another website gets nothing
  // before its owner has been asked.
  bool BeginEarlySending(const QString& localRoot, const QString& address, qint64 websiteId);
  void EarlyFileWritten(const QString& relative);
  bool EarlySending() const { return mEarly != nullptr; }
  // A store went out early in this run, whether or not its file was removed again since.
  bool EarlyWritten() const;
  // Ends the early sending: `built` keeps each file sent early that the final build holds (the
  // run sends it again unless its final bytes are those that went), anything else sent early is
  // removed; `done` gets the names that could not be removed. At once when nothing went early.
  // Asked while a settling is under way (a run stopped while the build's settling waits for its
  // stores), it waits for that one; without `built` it takes back what that one would keep,
  // where its removals have not begun.
  void SettleEarly(bool built, std::function<void(QStringList notRemoved)> done);
  // The files the early sending stored whole, by name below the run's folder.
  int EarlyHeld() const { return int(mEarlyHeld.size()); }
  bool Holding() const { return (!mRefusals.isEmpty() || mCheckHolds) && !Quitting(); }
  // The server probe's check holds the run as a refused file's question does (Holding), from its
  // start to its end, which may wait on the user's answer to its own question. Ended going on,
  // the connections the server ended meanwhile are made again and `next` takes the walk up once
  // the run's connection is known to be there or gone; ended otherwise, the caller ends the run.
  void HoldForCheck() { mCheckHolds = true; }
  void EndCheckHold(bool goesOn, std::function<void()> next = {});
  // The local file of the refusal being asked (the run's connection's or a lane's), and its path
  // in the site (as the server's folder holds it), which a question names.
  QString RefusedFile() const { return mRefusals.isEmpty() ? QString() : mRefusals.first().File; }
  QString RefusedPath() const { return mRefusals.isEmpty() ? QString() : mRefusals.first().Path; }
  // The user refused the server's certificate when asked: the connection ended for that reason.
  bool CertificateRefused() const { return mCertificateRefused; }
  // True: the run goes on without the file; false: it stops, the probe removed.
  void AnswerRefusal(bool carryOn);
  // A question of the window before the run (the folder holds folders or another website) is
  // open: nothing new goes to the server, and a connection the server closes meanwhile is told
  // to nobody. Answered `goesOn`, `next` (the publish) runs once the connection is known to be
  // there or gone, and a gone one is made again for it, whatever the server said as it closed;
  // answered no, a connection gone meanwhile is told as any end while browsing is.
  void HoldForQuestion() { ++mQuestionsOpen; }
  // The upload list came while the run connected (its build was still under way): with
  // OpenLanesAtLogin the extra connections for it log in once the run's own login is through,
  // now if it is (never beside a login the server may yet refuse).
  void UploadListSet() {
    if (mRunLoggedIn) OpenLanesEarly();
  }
  void QuestionAnswered(bool goesOn, std::function<void()> next = {});
  bool QuestionOpen() const { return mQuestionsOpen > 0 || mAfterLoss != nullptr; }
  QString PathPrefix() const { return mPathPrefix; }
  // During Event_FileListReceived: the server's listing was longer than the client keeps, and
  // the names passed are only its first lines.
  bool ListingCut() const { return mListingCut; }
  // The control connection's last socket error (Other also when an SFTP session failed to connect).
  ConnectionError LastErrorCode() const { return mLastErrorCode; }
  // The control connection's last socket error in words ("the server refused the connection"),
  // for messages; empty when there was none.
  QString LastErrorText() const { return mLastErrorText; }
  // The client set itself to quit (a Cancel, a refused login or service, a stop after a refused
  // TLS); Canceled: the quit came from Cancel.
  bool QuitConnection() const { return mLife.Quitting(); }
  // The server ended the session it had let in (its 421), whether or not the run has heard yet:
  // no step makes that connection again behind its back.
  bool SessionEndedByServer() const;
  bool Canceled() const { return mLife.Canceled(); }
  bool InitialConnected() const { return mInitialConnected; }

  // A remote path from a manifest or a listing that may be sent: relative (no leading "/", "~"
  // or drive), no empty, "." or ".." segment, no "\" or control character, also after
  // percent-decoding. Answers the decoded path
  // (without a folder's closing "/"), or a null string when it must be skipped.
  static QString SafeRemotePath(const QString& urlFormPath);
  // The longest remote path and the longest name in it that the client sends: more than common
  // servers take in one command line or one file name (a row past them could never be removed).
  static constexpr qsizetype kMaxRemotePathBytes = 1024;
  static constexpr qsizetype kMaxRemoteNameBytes = 255;

  // A remote path from its parts with exactly one "/" between two of them, whatever closing or
  // opening "/" the parts bring; the first part's opening "/" and the last part's closing one
  // stay. Both transports build every path they send with it.
  static QString JoinRemotePath(std::initializer_list<QStringView> parts);
  // A folder as WorkingDirectoryPath holds it: "/" first and last, no empty segment.
  static QString RemoteFolder(QStringView folder);
  // A command argument that would end the line (CR, LF) or cut it (NUL): never sent.
  static bool HasLineBreakOrNul(QStringView text);
  // Whether an FTP command line may change what the server holds (STOR, STOU, APPE, MKD, RMD,
  // DELE, RNFR, RNTO, SITE, MFMT and their X forms), by its verb in any case.
  static bool WritesToServer(QStringView line);
  // A socket error in words ("the server refused the connection"); `fallback` for the others.
  static QString SocketErrorWords(QAbstractSocket::SocketError error, const QString& fallback);

  // A line for the protocol log (Event_ProtocolMessage); the lanes' too.
  void CallProtocolMessage(const QString& line);

 protected:
  // What the owner answers; the defaults refuse every question.
  virtual bool Event_SslNotSupportedStop() { return true; }  // true: end the connection
  // The same question as a request: `answered` takes it now or later; by default the one above
  // answers at once.
  virtual void Event_SslNotSupportedAsked(std::function<void(bool stop)> answered) { answered(Event_SslNotSupportedStop()); }
  virtual CertificateAnswer Event_CertificateQuestion(const QString& /*host*/, quint16 /*port*/,
                                                      const QByteArray& /*sha256*/, const QStringList& /*errors*/) {
    return CertificateAnswer::Refuse;
  }
  // The same question as a request: `answered` takes the answer now or later, the handshake held
  // meanwhile; a connection the server ends while it is open is made again after an accept.
  // By default the question above answers at once.
  virtual void Event_CertificateAsked(const QString& host, quint16 port, const QByteArray& sha256,
                                      const QStringList& errors, std::function<void(CertificateAnswer)> answered) {
    answered(Event_CertificateQuestion(host, port, sha256, errors));
  }
  // Certificates the user chose to accept always, kept by host, port and SHA-256 fingerprint.
  virtual bool Event_CertificateTrusted(const QString& /*host*/, quint16 /*port*/, const QByteArray& /*sha256*/) {
    return false;
  }
  virtual void Event_TrustCertificate(const QString& /*host*/, quint16 /*port*/, const QByteArray& /*sha256*/) {}
  // SFTP: a host key the known hosts do not hold, by its "SHA256:..." fingerprint. AcceptAlways
  // adds it to the known hosts.
  virtual CertificateAnswer Event_HostKeyQuestion(const QString& /*host*/, quint16 /*port*/,
                                                  const QString& /*fingerprint*/) {
    return CertificateAnswer::Refuse;
  }
  // SFTP: the key file `keyFile`, which the server would take, needs its passphrase;
  // `wrongBefore`: the last one given did not open it. The default gives none.
  virtual PassphraseAnswer Event_KeyPassphrase(const QString& /*keyFile*/, bool /*wrongBefore*/) { return {}; }
  // The host key's and the passphrase's questions as requests: `answered` now or later, the
  // session held open meanwhile. By default the questions above answer at once.
  virtual void Event_HostKeyAsked(const QString& host, quint16 port, const QString& fingerprint,
                                  std::function<void(CertificateAnswer)> answered) {
    answered(Event_HostKeyQuestion(host, port, fingerprint));
  }
  virtual void Event_KeyPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                        std::function<void(PassphraseAnswer)> answered) {
    answered(Event_KeyPassphrase(keyFile, wrongBefore));
  }
  virtual void Event_Disconnected() {}
  virtual void Event_LoggedIn() {}
  virtual void Event_SslStatusChanged(int /*state*/) {}
  virtual void Event_Error() {}
  virtual void Event_PublishFinished(bool /*finished*/) {}
  virtual void Event_ProtocolMessage(const QString& /*line*/) {}
  virtual void Event_StatusChanged(ConnectionStatus /*status*/, qint64 /*progress*/, qint64 /*maximum*/, const QString& /*text*/,
                                   qint64 /*percent*/) {}
  virtual void Event_FileListReceived(const QString& /*folder*/, const QString& /*names*/, const QString& /*details*/) {}
  virtual bool Event_FtpError(FtpError /*code*/) { return true; }
  // A refusal waits for AnswerRefusal (RefusedFile names it): true when the owner asks, later
  // and outside this event; false (nobody to ask) stops the run at once.
  virtual bool Event_FileRefused() { return false; }
  // The probe is on the server; the upload goes on when SendNextFile(true) is called.
  virtual void Event_CheckServer() { SendNextFile(true); }
  // A probe, this run's or LeftProbe, is no longer on the server.
  virtual void Event_ProbeRemoved() {}
  // The answer to AskFileSize: the file's size in bytes, kNoSuchFile or kSizeNotTold. The client
  // is idle again when it is called.
  virtual void Event_FileSizeAnswered(const QString& /*key*/, qint64 /*size*/) {}

  // Ends the run as failed with `reason` (QUIT when connected). The entry being sent, if any,
  // counts as failed.
  void FailRun(const QString& reason);
  // The run fails with `reason`; the first reason recorded stays the run's.
  void RecordError(const QString& reason) { mLife.RecordError(reason); }

 private:
  // claPublishLane::Run: what the lanes ask of this connection.
  const claUploadList& LaneUploads() const override { return Uploads; }
  claPublishRun& LaneBook() override { return mRun; }
  const claPublishTransport::Rules& LaneRules() const override { return ProtocolRules(); }
  QString LaneFolder() const override { return WorkingDirectoryPath; }
  claPublishTransport::Account LaneAccount() const override { return OwnAccount(); }
  int LanePermissions(qsizetype pos) const override { return PermissionsToSet(pos); }
  QString LaneAcceptedHostKey() const override { return mAcceptedHostKey; }
  QString LanePassphrase(const QString& keyFile) const override {
    return keyFile == mPassphraseKey ? mPassphrase : QString();
  }
  int LaneReplyTimeout() const override { return ReplyTimeout(); }
  void LaneLog(const QString& line) override { CallProtocolMessage(line); }
  QObject* LaneContext() override { return this; }
  // The progress of the file under way, in percent, as its bytes leave.
  void UpdateFileSendStatus(qint64 percent);
  // Where this connection's conversation is when the run fails: in the step that failed (its
  // reply handled), or anywhere between its replies (a lane's end), a reply perhaps still due.
  enum class FailMoment { InItsStep, BetweenReplies };
  void FailRunAt(const QString& reason, FailMoment moment);
  // A connection of the run was refused the local file `local` (`reason` says so): false when
  // nobody is asked and the caller stops the run; true when the run holds for the answer, and
  // the caller goes on as for a failed entry.
  bool RefuseFile(const QString& local, const QString& reason) override;
  // The last refusal was answered with Continue: the held walk, the lanes and the connections
  // lost meanwhile go on.
  void ReleaseHold();
  // The lanes the server ended while the run was held connect again.
  void ReconnectHeldLanes();
  // The prefix of the run's own lines in the protocol log ("FTP: ").
  QString LogTag() const { return ProtocolRules().Tag + QStringLiteral(": "); }
  bool SetPhase(Phase phase, const QString& why) { return mLife.SetPhase(phase, why); }
  // The phase of the run's stage (uploading, removing, confirming), set only once logged in: a
  // connection still on its way in keeps its phase until the login takes the run up again.
  void SetRunPhase(Phase phase, const QString& why);
  Phase RunPhase() const;
  bool Quitting() const { return mLife.Quitting(); }
  // Warns of the remote manifest's rows to be removed that may not be sent.
  void WarnUnsendableRemovals();
  void RemovalRefused(const QString& key, const QString& reason);
  void MergeIntoTwin(bool mayAppend = true);
  void AfterEntry();
  void EntryFailed(const QString& reason);
  void Finish();
  // The run's connection waits for its lanes, nothing asked of the server: a server (or a router)
  // that closes quiet sessions may end it now without harm to the run.
  bool IdleInRun() const;
  // Makes the connection that went idle again; false when none went. `where` says when it went,
  // for the reason a run whose logins are spent gives.
  bool ReopenIdle(const QString& where = QStringLiteral("while it was idle"));
  bool IsProbe() const;
  bool IsFinalManifest(qsizetype pos) const;
  QString CurrentPath() const;  // the decoded remote path of FileListPos
  QString FolderName() const;
  // Shared by both transports: where the run goes after an entry (FileListPos is then the next
  // one to send), as the run decides it, the file an entry's upload reads and the mode to set
  // after it.
  using RunStep = claPublishRun::Step;
  RunStep AdvanceRun(bool next);
  QString UploadSource() const;
  int PermissionsToSet() const { return PermissionsToSet(FileListPos); }
  int PermissionsToSet(qsizetype pos) const;
  // claFtpSocket_Lanes.cpp: the lanes, which the run's walk (its claPublishRun) hands files to;
  // this connection makes them, tells the run what they report and does what it answers.
  void PrepareLanes();
  // The run's own login is through: the walk learns how many entries this connection sends at
  // once, and with OpenLanesAtLogin the extra connections log in now (OpenLanesEarly), ahead of
  // the walk (mLanesAhead), which takes them when it begins.
  void RunLoggedIn();
  void OpenLanesEarly();
  void EndLanesAhead();
  void OpenLanes();
  void HandOut();
  // Lane `number`, ended, in a new connection's hands.
  void MakeLaneAgain(int number);
  // The transport of an extra connection, made by the maker for the run's protocol.
  std::unique_ptr<claPublishTransport> MakeLaneTransport(claPublishTransport::Owner& lane) override;
  void LaneReady(claPublishLane& lane) override;
  void LaneStored(claPublishLane& lane) override;
  // A lane's file is stored and asks for its check: the run's index of a next file reserved for
  // it (in the lane's book from then), or 0.
  qsizetype ReserveFor(claPublishLane& lane) override;
  // The lane is done with the entry it sent and goes on to the one reserved for it.
  void LaneMovesOn(claPublishLane& lane) override;
  void LaneEnded(claPublishLane* lane) override;
  // The progress a lane's stored entry at `pos` shows, and the parked walk going on.
  void AfterLaneStored(qsizetype pos);
  // An entry of the lane's batch is through, stored and checked or failed.
  void LaneEntryThrough(claPublishLane& lane, qsizetype pos, bool stored) override;
  // This connection waits at the span's end: it goes on when a confirmation is due or the lanes
  // are through.
  void ResumeParked();
  // An addition reached the server: the lanes held for it take files again.
  void ConfirmationSent();
  // Ends every lane of the run, those that logged in ahead of it too.
  void EndLanes();
  void EndOpenLanes();
  // Folds what a lane recorded (failed entries, the first reason) into the run's.
  void TakeLaneRecord(claPublishLane& lane);
  // claFtpSocket_Transport.cpp: the run's side of its own connection's transport.
  void TransportMessage(const QString& line) override;
  void TransportConnected(const QString& hostKey) override;
  void TransportLoggingIn() override;
  claPublishTransport::KeyAnswer TransportHostKeyQuestion(const QString& fingerprint) override;
  void TransportHostKeyAsked(const QString& fingerprint, std::function<void(claPublishTransport::KeyAnswer)> answer) override;
  void TransportPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                std::function<void(claPublishTransport::PassphraseAnswer)> answer) override;
  // What the answer to the key's passphrase leaves for the extra sessions.
  void KeepPassphrase(const QString& keyFile, const PassphraseAnswer& answer);
  void CertificateAnswered(const claPublishTransport::CertificateQuestion& question, CertificateAnswer told,
                           const std::function<void(claPublishTransport::KeyAnswer)>& answer);
  PassphraseAnswer TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) override;
  bool TransportGoesOn() const override { return !Quitting(); }
  bool TransportAdditionFollows() override;
  // The certificate and plain-text questions of the own FTP connection's handshake, each in an
  // event of its own: the window's boxes run outside any socket's signal.
  void TransportCertificateQuestion(const claPublishTransport::CertificateQuestion& question,
                                    std::function<void(claPublishTransport::KeyAnswer)> answer) override;
  void TransportPlainTextQuestion(const QString& refusal, std::function<void(bool goOn)> answer) override;
  void TransportLost(const QString& reason) override;
  bool TransportTimedOut() override;
  // Counted with the lanes' logins (claPublishRun::LoginAgain).
  QString TransportReconnects(const QString& where) override;
  int TransportLoginWaitMs() override { return mRun.LoginWait(); }
  void TransportHostTakesFewer() override;
  void TransportProgress(qint64 percent) override;
  void TransportReconnecting() override;
  // The run's log tells its own phases; those of its FTP transport's connection it follows where
  // they are the run's too: a connection made again in the middle of a step (connecting, logging
  // in, then back to the step's phase). The first login's end is the run's to tell.
  bool TransportFollowsPhases() const override { return true; }
  void TransportPhase(Phase phase, const QString& why) override;
  // The run's own transport for the protocol picked: made anew for each run (Initalize), kept
  // over its reconnections, which so take over the certificate and the plain-text choice.
  void MakeOwnTransport();
  // The FTP transport of a connection of the run (`lists`: the run's own, which lists folders and
  // reads manifests).
  // `journal`: it may add the confirmations over a second connection of its own.
  std::unique_ptr<claPublishTransport> MakeFtpTransport(claPublishTransport::Owner& owner, bool lists, bool journal = true);
  // The login did not go through: the user is told how the server refused or failed it.
  void OwnLoginFailed(const claPublishTransport::LoginResult& result);
  // After the login: the probe an earlier run left goes first, then `then`.
  void OwnRemoveLeftProbe(std::function<void()> then);
  // The encryption state the windows show (0 none, 1 plain as wished, 2 plain though wished, 3 TLS).
  int OwnSslState() const;
  // The account every session of the run logs in with.
  claPublishTransport::Account OwnAccount() const;
  void OwnConnect();
  void OwnLoggedIn(const claPublishTransport::LoginResult& result);
  // Lists `folder`, else `alternative` when given and there, else the folder shown.
  void OwnEnter(const QString& folder, const QString& alternative = {});
  // Back into the run's folder after the idle connection was made again (ReopenIdle).
  void OwnResume();
  // The run's own connection went between two of its steps (closed by the server or a router
  // while nothing was asked of it), whether or not its transport has told so yet; a session the
  // server ended with its 421 is none of them.
  bool OwnLostBetweenSteps() const;
  // When the connection went between two steps: makes it again and runs `step` once it is back
  // (in the run's folder while publishing), true; a publish whose logins are spent fails instead.
  // False when the connection is there, or browsing has made it again too often in a row.
  bool OwnReopenFor(std::function<void()> step);
  void OwnMakeFolder(const QString& folder);
  void OwnRemovals();
  void OwnSendNext(bool next);
  void OwnSendEntry();
  // The entries after the current one that go with it in one batch (none: it goes alone).
  QList<qsizetype> OwnEntriesAhead() const;
  void OwnSendAhead(const claPublishTransport::Send& first, const QList<qsizetype>& ahead);
  // The current entry's result, however it came.
  void OwnEntryEnded(const QString& remote, bool folder, bool append, const claPublishTransport::Stored& result);
  // The current entry went to the server whole: the run goes on past it.
  void OwnEntryStored(const QString& remote, bool folder, bool append, const claPublishTransport::Stored& result);
  // A manifest (the updating twin stored whole, the final one) is written under
  // claServerFileNames::kManifestAside and renamed over the live one once it is whole there: a
  // cut leaves the live manifest as it was. Of the current entry, as it goes.
  bool ManifestGoesAside(bool folder, bool append) const;
  // The current entry's copy aside is whole: it takes the live manifest's place. A server that
  // renames nothing gets the manifest over the live one, the copy aside removed only after that.
  void OwnPlaceManifest(std::function<void()> then);
  void TransportWrites() override {
    mWriteSent = true;
    // The probe's store went: from now on it may be on the server, whatever its answer.
    if (mProbeUnderWay) mProbeOnServer = true;
  }
  void LaneWrites() override { mWriteSent = true; }
  void OwnConfirm();
  // Another addition while others are on their way, when one is due.
  void OwnConfirmMore();
  // Ends the connection (the probe removed first); a non-empty `reason` fails the run.
  void OwnEnd(const QString& reason);
  QString OwnPath(const QString& relative) const;
  // The connection's end once the probe's removal was answered or given up.
  void OwnClosed();
  // Lets the session go; `waitMs` > 0 waits that long for its end (an owner that goes).
  void OwnDrop(int waitMs = 0);
  // The probe's upload on the run's own connection, as ProbeOnServer tells it.
  void ProbeUploadBegins();
  void ProbeUploadEnded(const claPublishTransport::Stored& result);
  // Wipes the passphrase kept for the extra sessions.
  void ForgetPassphrase();

  claPublishLife mLife;
  // The run's book of failures and warnings, its updating manifest and its walk.
  claPublishRun mRun{Uploads};
  QString mPathPrefix;
  bool mFinished = false;
  bool mInitialConnected = false;
  bool mSslSupported = true;
  bool mPublishing = false;
  bool mProbeOnServer = false;
  bool mProbeUnderWay = false;  // the probe's entry is the run's connection's step
  bool mLeftProbeTried = false;  // one DELE of LeftProbe per client, not one per reconnection
  bool mListingCut = false;
  int mReplyTimeoutMs = kReplyTimeoutMs;
  int mKeepAliveMs = kKeepAliveMs;
  bool mSizeSupported = true;
  bool mRemovalsDone = false;
  ConnectionError mLastErrorCode = ConnectionError::None;
  QString mLastErrorText;
  // This connection resumes a run, from the reconnection until it is back in the run's folder
  // (Reconnect bounds its tries; a Cancel meanwhile waits for the folder).
  bool mResuming = false;
  bool mCancelAtLogin = false;  // a Cancel came while reconnecting: the probe goes after the login
  bool mIdleGone = false;       // closed by the server while it waited for the lanes (IdleInRun)
  // The transport makes its connection again in the middle of a step: the phase the run goes
  // back to once it is logged in.
  std::optional<Phase> mPhaseBeforeReconnection;
  bool mReopenedForProbe = false;  // the run's connection was made again once to remove the probe
  // The folder the connection was made for (WorkingDirectoryPath at Connect), while it is being
  // entered, and once the server said it lacks it: PublishWebsite then sends nothing, until
  // another folder is entered.
  bool mEnteringRemembered = false;
  QString mFolderMissing;
  QSet<QString> mFoldersShown;  // ServerShows, until the next run takes it
  // The last listing OwnEnter read, and of which folder (HeldListing).
  QString mHeldFolder;
  QString mHeldNames;
  QString mHeldDetails;
  // The refusals waiting for the user's answer, the first one asked (Holding).
  struct Refusal {
    QString File;
    QString Reason;
    QString Path;
  };
  QList<Refusal> mRefusals;
  // The step of the run's walk that waits for the answer (SendNextFile's `next`).
  std::optional<bool> mHeldStep;
  int mQuestionsOpen = 0;  // HoldForQuestion's, not yet answered
  bool mRunLoggedIn = false;  // the run's own login of this run is through (RunLoggedIn)
  bool mCheckHolds = false;  // HoldForCheck's, not yet ended
  // A yes whose connection was on its way out: it goes on once the loss is told.
  std::function<void()> mAfterLoss;
  // The connection made again after the answer goes on past the refused entry.
  bool mResumeNext = false;
  // The step the connection was made again for (OwnReopenFor), taken once it is back.
  std::function<void()> mResumeStep;
  // Connections made again while browsing since the last listing came (OwnReopenFor's bound).
  int mBrowseReopens = 0;
  bool mStoredAny = false;
  bool mWriteSent = false;
  // The current manifest goes over the live one itself: the server did not rename its copy aside.
  bool mManifestInPlace = false;
  // Lanes lost while the question was open, made again with the answer.
  std::vector<int> mLanesAfterAnswer;
  QByteArray mAcceptedFingerprint;    // the certificate settled on for this run
  bool mCertificateRefused = false;   // the user's answer to the certificate's question
  bool mCertificateAsking = false;    // the certificate's question is open
  bool mAcceptedThisLogin = false;    // the user accepted the certificate of the login under way
  // The login that ended while the certificate's question was open, told or made again with
  // the answer.
  std::optional<claPublishTransport::LoginResult> mLostWhileAsked;
  // Gone with the client: an answer that comes after it finds nothing to tell. A type of its own,
  // so that no other library's copy of a shared bool's control block stands in for this one's.
  struct AnswerToken {};
  std::shared_ptr<AnswerToken> mAliveForAnswers = std::make_shared<AnswerToken>();
  // The SFTP conversation, made with the client; a session only from OwnConnect to its end.
  std::unique_ptr<claPublishTransport> mOwn;
  // The FTP transport behind mOwn when the run goes over FTP, else null.
  claFtpTransport* mOwnFtp = nullptr;
  // Made for the next Connect (Initalize began a run, whose settings follow it).
  bool mOwnStale = true;
  // The last run's transport, dropped: kept until the next one is made, as its own event may be
  // the one that made the next run begin.
  std::unique_ptr<claPublishTransport> mOwnRetired;
  TransportMaker mMakeTransport;     // empty: claSftpTransport
  TransportMaker mMakeFtpTransport;  // empty: claFtpTransport
  // A batch of the run's own session (OwnSendAhead): its entries whose results are still due,
  // the results that came before the walk reached their entry, and whether the walk waits at the
  // current entry for its result.
  QList<qsizetype> mOwnAheadDue;
  QHash<qsizetype, claPublishTransport::Stored> mOwnAheadTold;
  bool mOwnAwaitingAhead = false;
  int mOwnAdditionsOut = 0;  // additions sent and not yet told
  // What the user settled for the run's first session, which its extra sessions reuse without
  // asking: the host key accepted once (one accepted always is in the known hosts), and the
  // passphrase given for a key. The passphrase is held only while the first session lasts (with
  // more than one connection set), and wiped when it ends.
  QString mAcceptedHostKey;
  QString mPassphraseKey;
  QString mPassphrase;
  // The lanes of a run (claFtpSocket_Lanes.cpp), over either protocol: lane n at n - 1.
  std::vector<std::unique_ptr<claPublishLane>> mLanes;
  // Connected at the login, before the walk (OpenLanesEarly): lane n at n - 1; after OpenLanes
  // those the run had no files for, on their way out.
  std::vector<std::unique_ptr<claPublishLane>> mLanesAhead;
  // The last walk's listing connections (OpenListers).
  std::unique_ptr<claPublishListingQueue> mListers;
  // The early sending while the build is under way, and what it left whole on the server once
  // settled, with the build's root to compare the final files against (KeepEarlyMarks).
  std::unique_ptr<claPublishEarlySend> mEarly;
  std::unique_ptr<claPublishEarlySend> mEarlyEnded;  // let go after the event that settled it
  std::vector<std::function<void(QStringList)>> mEarlyWaiting;  // settlings asked while one was under way
  QHash<QString, std::pair<QByteArray, qint64>> mEarlyHeld;
  QStringList mEarlyLeft;  // sent early, neither kept nor removed
  bool mEarlyWritten = false;
  QString mEarlyRoot;
  // A file sent early whose final bytes are what went is marked as the server's: the run sends
  // it no more. Checked against the file as it is at each call.
  void KeepEarlyMarks();
  // The lanes ahead of the walk the early sending may have at most, and one more of them lent to
  // it (claPublishEarlySend::Run::Lend).
  int LanesAheadMost() const;
  claPublishLane* LendLaneAhead(bool forRemovals);
  bool mAdvancing = false;      // inside AdvanceRun: a lane's news waits for its step
};
