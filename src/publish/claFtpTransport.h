#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "claPublishTransport.h"

// One FTP or FTPS (explicit TLS) control connection behind claPublishTransport, with a
// conversation of its own, one operation at a time. It talks as the run's connection does: the
// greeting within the reply time-out, TLS before USER and PASS when wished (AUTH TLS, PBSZ 0,
// PROT P), every data connection going to the control connection's peer (the 227's address is
// ignored) and resuming the control connection's TLS session, the transient refusals (426, 450,
// 451, and the run's own 425) tried again after a pause up to claFtpSocket::kMaxFileRetries times, the SIZE
// check of every file where the server tells sizes, and the keep-alive NOOP of an idle
// connection. A connection lost, or a server gone silent, while an operation is under way is
// resumed a few times (claFtpSocket::kMaxResumes, counted per file until its check is through:
// one lost after a file's 226 cuts that file as any other loss), and only while the owner lets
// another login go (TransportReconnects): the login again, back into the folder, and the
// operation from its start, a store from its PASV. Its protocol lines reach the owner as
// TransportMessage, its phases among them. Server input is read as the run's connection reads
// it (claFtpReplyReader): a line or a reply past the reader's bounds (its lines, its time) ends
// the connection at once, without the QUIT whose answer would wait behind it. Every path sent is a
// claFtpSocket::SafeRemotePath.
//
// The certificate: the one the run settled on (Settings), one the run's owner trusts for good, or
// one the owner accepts when asked (TransportCertificateQuestion, the handshake paused meanwhile).
// A server that refuses TLS, or does not complete its handshake, has the owner asked whether to
// go on in plain text (TransportPlainTextQuestion); until then nothing is sent. The login's result tells a server that refused this connection (a 421
// or a 530 before the login was through: Refused) from one never reached (a refused TCP
// connection: not Reached); either way the connection has ended when Connect's `done` runs.
//
// EnterFolder enters `path` (it must be there) and lists nothing, as the lanes want: the listing
// and the manifest are the run's connection's. With Settings.Lists it enters `path`, else
// `alternative`, else `current`, as the interface says, and lists it (MLSD, else NLST and LIST
// from then on), reading the manifest when the listing holds it (RETR, at most
// claFtpDataSocket::kMaxDownloadBytes: ManifestTooLarge beyond), or, where that one is missing or
// cut in its heading, the copy a cut run left aside when it is whole or all there is. A later entry's Target is then
// sent relative to the folder entered, as the run's connection names its files. SendEntry stores one file or makes one folder, and
// checks a stored file with SIZE: Held is what the server told (-1 where it tells no sizes, the
// store then taken on its word); a size other than the file's, or a check the server does not
// answer, fails that entry only (Failed says why), and the connection goes on. A refusal for
// want of permission is Denied; an upload the server aborts (its 451, again after the retries) is
// Aborted, the connection going on. A folder with a mode to set that MKD refuses as there already
// (550, 521) gets its SITE CHMOD all the same: stored when the server takes the mode, else the
// refusal stands, with PermissionsError saying the mode was not set.
// What an answer at a file's steps means for the connection is AnswerMeans's table alone: an
// answer that makes it one too many (a 421, a 425, a 5xx to PASV, a 5xx to the store that a close
// follows, which a NOOP after it tells) ends a connection that lists nothing as Refused
// (OneTooMany), its file going over another, counted neither as refused nor as cut; the run's own
// connection, which may be the only one, ends so only at a 425 to the store of its first file,
// and otherwise is made again for the file (a close) or asks again after a pause (the connection
// kept), while its owner lets another connection go (TransportHostTakesFewer). Only a refusal of
// the store with the connection kept is the file's.
//
// An idle connection lost (the server's 421, a close or silence while no operation is under way)
// is told once as TransportLost, and not reconnected: whether another is worth having is the
// owner's question. LastEnding tells a refused login, a connection refused before the login (a
// 421 then), a session the server ended (a 421 after it) and a server that wants TLS apart.
//
// Besides the run's steps it does what the run's own connection offers the user: the listing's
// own lines (Listing.Names and .Details, Cut when longer than kept) for the folder list, the size
// of a named file (AskSize), a typed line whose reply is awaited in turn (SendRaw), and each
// store's progress as its bytes leave (TransportProgress). Folders given to SendEntries together
// go as one batch of MKD lines, their replies taken in order.
//
// When a store's 226 has come and before its check, the transport asks the owner whether another
// file follows at once (TransportNextFollows): then the PASV for it goes with the SIZE, and the
// next SendEntry takes the passive connection already open (a reply that came before it is kept
// for kAheadKeptMs; servers close a passive port nobody connects to).
//
// Confirm adds rows at the end of the manifest with APPE, from memory. With Settings.Journal, while
// its owner says more additions follow (TransportAdditionFollows: the lanes still store), the transport logs in a
// second connection of its own for them, once, into the folder entered, and the additions take
// turns over the two: each connection asks for its next data connection right after its own
// last 226 (never before it: a server may close the data connection of a transfer it is still
// reading) or its login, so its PASV is answered while the other's APPE goes, and an addition
// waits for the server twice, not three times. Only one APPE is on its way at any moment: the
// next goes only once the last one's 226 has come, so the server appends them whole and in the
// order given, and each `done` comes in that order. It logs in after the lanes have (the first
// addition comes once files are stored): a server that caps connections refuses it before a lane. That connection is the journal's alone and stands for
// nothing the owner counts: it is never made again, and whatever ends it (a refusal at its
// login, a 421, a cut, a refused or failed APPE) puts the addition it carried back in front of
// the run's own connection, which sends it again whole (each confirmation line begins a line of
// its own, so a line the cut left half-written names nothing), and every later one; the owner
// hears nothing of it but a line in the log. Its time-outs count as the run's.
//
// End: the transfer under way is cut, the server's answer to it awaited, then the DELE of
// `probe` when one is given (`done` says whether the server answered it with 2xx; a connection
// on its way back in logs in first), then QUIT (the journal's connection QUITs beside it); a connection already gone ends at once, and
// `done` says false. MakeFolder is a SendEntry of the folder (MKD); Remove sends DELE or
// RMD for each removal in order (a refusal leaves that entry, the rest go on); Rename sends RNFR
// and RNTO. Every command
// line that may change what the server holds is told to the owner as it goes (TransportWrites).
//
// Main thread only; every `done` runs in an event of its own, never after Drop or after End began
// (End's own excepted).
class claFtpTransport final : public QObject, public claPublishTransport {
 public:
  // What the run settled that its extra connections take over without asking.
  struct Settings {
    bool Tls = false;
    bool TlsSupported = true;  // false: the user chose plain text for this server
    bool Passive = true;
    QByteArray AcceptedFingerprint;  // SHA-256 of the certificate accepted for this run
    // A certificate the run's owner accepts for good (host, port, SHA-256).
    std::function<bool(const QString&, quint16, const QByteArray&)> Trusted;
    int ReplyTimeoutMs = 5000;
    // EnterFolder lists the folder and reads its manifest, as the run's own connection needs.
    bool Lists = false;
    // Common servers and NATs close a session idle for 60 s or less.
    int KeepAliveMs = 30000;
    // Confirm may log in the journal's second connection (the run's own connection's transport).
    bool Journal = false;
  };

  static const Rules& ProtocolRules();
  static constexpr int kFoldersAtOnce = 65;

  // What a server's answer means for the connection it came on, at the steps where a host's
  // limits answer: one table (AnswerMeans) for every connection of a run, lanes and the run's own.
  enum class Step {
    Greeting,  // the greeting, before the login
    DataWay,   // PASV, EPSV, PORT or EPRT: the way of the next data connection
    Store,     // STOR or APPE, with its data connection
    Check,     // the SIZE check of a file stored
    Listing,   // MLSD, NLST, LIST or the manifest's RETR of the run's own listing, with its data connection
  };
  enum class Meaning {
    Through,         // the step went through
    TryAgain,        // refused for now, the connection kept: the same step after a pause
    RefusedIfKept,   // a refusal of the file where the connection stays; else one connection fewer
    EndsConnection,  // the connection is one too many for the host: the file goes over another
    Other,           // none of the above: the step's own handling decides
  };
  static Meaning AnswerMeans(Step step, int code);
  // The connection ended on an answer that makes it one connection too many (EndsConnection, or
  // RefusedIfKept followed by a close): the host takes fewer, and nothing of the file was its fault.
  bool OneTooMany() const override;

  claFtpTransport(Owner& owner, Settings settings);
  ~claFtpTransport() override;

  void Connect(const Account& account, std::function<void(LoginResult)> done) override;
  void EnterFolder(const QString& path, const QString& alternative, const QString& current,
                   std::function<void(Listing)> done) override;
  // MLSD with the folder's path: one command and its data connection, the folder entered kept.
  void ListFolder(const QString& path, std::function<void(Listing)> done) override;
  void MakeFolder(const QString& path, std::function<void(Status)> done) override;
  void SendEntry(const Send& entry, std::function<void(Stored)> done) override;
  // Folders (without a mode to set) go at once, their MKD lines together; any other entries one
  // after another, which gains nothing over sending each alone.
  int FoldersAtOnce() const override { return kFoldersAtOnce; }
  void SendEntries(const QList<Send>& entries, std::function<void(qsizetype, Stored)> told) override;
  void Remove(const QList<Removal>& removals, std::function<void(Removals)> done) override;
  // RNFR and RNTO; a 550 to RNTO (a server that renames over no file) has the target removed
  // (DELE) and the rename sent again.
  void Rename(const QString& from, const QString& to, std::function<void(Status)> done) override;
  bool AskSize(const QString& path, std::function<void(qint64)> done) override;
  bool SendRaw(const QString& line) override;
  // The server answers SIZE, as far as this transport has learnt (assumed until refused).
  bool TellsSizes() const;
  void Confirm(const QString& target, const QByteArray& rows, std::function<void(Status)> done) override;
  void End(const QString& probe, int graceMs, std::function<void(bool probeRemoved)> done) override;
  void Later(std::function<void()> step) override;
  void Drop(int waitMs = 0) override;

  // The certificate this transport's connections take (the one settled on, or accepted since).
  QByteArray AcceptedFingerprint() const { return mAccepted; }
  // The owner chose plain text for this server: no connection of the transport asks for TLS.
  bool PlainTextChosen() const { return mPlainChosen; }
  // The control connection is encrypted.
  bool Secure() const;

  EndKind LastEnding() const override;

  bool Active() const override { return mActive; }
  bool Connected() const override;
  bool Ending() const override { return mEnding; }

 private:
  class Conversation;
  class JournalOwner;

  // An addition given to Confirm and not yet told: the oldest is the one under way, if any.
  struct Addition {
    QString Target;
    QByteArray Rows;
    std::function<void(Status)> Done;
    bool Started = false;
  };
  enum class Journal { None, Opening, Ready, Gone };
  // The oldest addition goes, over the connection whose turn it is, unless one is on its way.
  void StartAddition();
  // APPE of `rows` over this transport's own conversation; its end goes to Appended at once.
  void AppendNow(const QString& target, const QByteArray& rows);
  void Appended(const Stored& result);
  // The addition under way ended, over the journal's connection or the run's own.
  void AdditionEnded(const Stored& result, bool onJournal);
  void OpenJournal();
  // The journal's connection is of no more use (`why` for the log): the run's own takes every
  // addition from now on.
  void JournalGone(const QString& why);
  // The host refused the run's own connection what it needs of it as one connection too many
  // (AnswerMeans): the journal's connection, idle, goes, and the owner lets another one go.
  void HostTakesFewer();
  // The transport ends: no addition goes any more, and the journal's connection QUITs.
  void EndJournal(int graceMs);

  // The step under way is over with `result`: its `done` follows in an event of its own.
  void Finish(const Stored& result);
  void RemovalsEnded(const Removals& result);
  void Renamed(const Status& result);
  void SizeTold(qint64 size);
  void FolderTold(qsizetype index, const Stored& result, bool last);
  // The entries of SendEntries from `from` on, one after another.
  void SendEach(QList<Send> entries, qsizetype from, std::function<void(qsizetype, Stored)> told);
  void LoggedIn(const QString& home);
  void Entered();
  void Listed(const QString& folder, const Listing& listing);
  // The connection ended on its own (it failed, the server refused it or went).
  void ConnectionEnded();
  void ConnectionGone();
  void Post(std::function<void()> step);
  // The path of `target` below the folder entered, in URL form ("%" as "%25"), as SafeRemotePath
  // reads it.
  QString Relative(const QString& target) const;

  Owner& mOwner;
  const Settings mSettings;
  QByteArray mAccepted;
  bool mPlainChosen = false;
  std::unique_ptr<Conversation> mConversation;
  int mGeneration = 0;
  bool mActive = false;
  bool mEnding = false;
  QString mFolder;  // entered, "/" first and last
  bool mDeniedLast = false;  // the last store told was Denied
  // The operation under way, at most one.
  std::function<void(LoginResult)> mConnectDone;
  std::function<void(Listing)> mEnterDone;
  std::function<void(Stored)> mSendDone;
  std::function<void(Removals)> mRemovalsDone;
  std::function<void(Status)> mRenameDone;
  std::function<void(qint64)> mSizeDone;
  std::function<void(qsizetype, Stored)> mFoldersDone;
  std::function<void(bool)> mEndDone;
  Account mAccount;
  std::deque<Addition> mAdditions;
  // This transport's own conversation carries an addition: its end goes to Appended.
  bool mAppending = false;
  // Of a journal's transport: where the end of its addition goes, at once, inside the event that
  // brought it, so that the other connection's APPE leaves on the 226 itself.
  std::function<void(const Stored&)> mAppendedTo;
  Journal mJournalState = Journal::None;
  bool mLastOnJournal = false;  // the addition sent last went over the journal's connection
  std::unique_ptr<JournalOwner> mJournalOwner;
  std::unique_ptr<claFtpTransport> mJournal;
};
