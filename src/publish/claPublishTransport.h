#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include "claPublishLife.h"

// The conversation of a publish run with one server, below the run: it connects and logs in,
// enters and lists a folder (with the manifest it holds), makes a folder, sends one entry of the
// upload list, removes entries, puts a file in another's place, adds confirmations to the updating
// manifest and ends. What to
// send, in which order, and what a result means for the run (the manifests, the failed entries,
// the probe's pause) are the run's; a transport only talks to its server and tells what came of
// each step. One run drives several at once: its own connection's (over SFTP) and one for each
// extra connection (claPublishLane), over SFTP (claSftpTransport) or FTP (claFtpTransport).
//
// Threads: a transport is made, driven and destroyed on the run's thread. Every operation returns
// at once; its `done` runs later on the same thread, in an event of its own, and never after the
// transport was dropped or began to end (End's own `done` excepted): a result of an ended
// connection is no news to the run. One operation at a time: the run asks for the next step from
// the result of the last one.
//
// The owner's questions (a host key to accept, a key's passphrase, whether a next file follows)
// are asked synchronously from inside an operation; the owner may drop the transport while it
// answers, which the transport notices before it goes on. A certificate to accept and whether to
// go on in plain text are asked in an event of their own and answered whenever the owner has the
// answer, the connection waiting meanwhile.
class claPublishTransport {
 public:
  // How many passphrases that do not open a key a login takes before it ends.
  static constexpr int kPassphraseTries = 3;
  // The answer to an unknown host key: refused, accepted for this connection, or for good.
  enum class KeyAnswer { Refuse, AcceptOnce, AcceptAlways };
  // The owner's answer when a key needs its passphrase. Not given: the login ends, with
  // `Refusal` as the reason when the owner says one.
  struct PassphraseAnswer {
    bool Given = false;
    QString Passphrase;
    QString Refusal;
  };

  // An FTPS server's certificate that the run has not settled on and its owner does not trust
  // for good, with what the handshake found wrong with it.
  struct CertificateQuestion {
    QString Host;
    quint16 Port = 0;
    QByteArray Sha256;
    QStringList Errors;
  };

  // What the transport asks and tells the run that drives it.
  class Owner {
   public:
    virtual ~Owner() = default;
    // A line for the protocol log, already prefixed with the transport's name.
    virtual void TransportMessage(const QString& line) = 0;
    // The connection is up and the login follows; `hostKey` names the server's key.
    virtual void TransportConnected(const QString& hostKey) = 0;
    // The login begins (after the host key was accepted).
    virtual void TransportLoggingIn() = 0;
    virtual KeyAnswer TransportHostKeyQuestion(const QString& fingerprint) = 0;
    virtual PassphraseAnswer TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) = 0;
    // The same two questions as requests, the session held open meanwhile: `answer` now or from a
    // later event. By default the questions above answer at once.
    virtual void TransportHostKeyAsked(const QString& fingerprint, std::function<void(KeyAnswer)> answer) {
      answer(TransportHostKeyQuestion(fingerprint));
    }
    virtual void TransportPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                          std::function<void(PassphraseAnswer)> answer) {
      answer(TransportKeyPassphrase(keyFile, wrongBefore));
    }
    // False once the run quits: a transport that asked a question stops there.
    virtual bool TransportGoesOn() const = 0;
    // The questions a handshake or a login waits for. Each is asked in an event of its own, never
    // inside a socket's signal, and the connection waits (its reply time-out stopped) until
    // `answer` is called, at once or from any later event; an answer to a transport that was
    // dropped or whose connection ended meanwhile does nothing. The defaults refuse.
    //
    // A certificate to accept: AcceptAlways leaves keeping it for good to the owner.
    virtual void TransportCertificateQuestion(const CertificateQuestion& /*question*/,
                                              std::function<void(KeyAnswer)> answer) {
      answer(KeyAnswer::Refuse);
    }
    // The server refused TLS or did not complete its handshake (`refusal` says how): true goes on
    // in plain text, the password unencrypted, for every later connection of the transport too;
    // false ends the login.
    virtual void TransportPlainTextQuestion(const QString& /*refusal*/, std::function<void(bool goOn)> answer) {
      answer(false);
    }
    // A file's store is through and its check about to go: true when the owner has the next
    // file for this transport already, which may then open its way for it along with the check
    // (FTP: the next PASV with the SIZE).
    virtual bool TransportNextFollows() { return false; }
    // An addition's rows are up: true when the owner has another addition coming on this
    // transport (other connections are still storing), which may then open its way at once
    // (FTP: the next PASV right after the 226).
    virtual bool TransportAdditionFollows() { return false; }
    // The connection ended on its own, `reason` saying why, while no operation was under way
    // (a transport that keeps an idle connection up, and gives up on it, tells so here).
    virtual void TransportLost(const QString& /*reason*/) {}
    // The server let an answer wait past the reply time-out. True: the transport may make its
    // connection again for the step under way; false: the owner has seen the server fail too
    // many connections in a row, and the step ends, not Connected, with no new connection.
    virtual bool TransportTimedOut() { return true; }
    // The connection ended while a step was under way (`where` says at which point, as a whole
    // sentence in the window's language, since a reason in another language holds it whole:
    // "The server ended the last connection right after the login.") and the transport
    // would make it again for the step. An empty answer lets it; otherwise the step ends, not
    // Connected, with the answer as its reason: the owner has seen the server end too many
    // connections in a row with nothing confirmed, or the file under way cut too often.
    virtual QString TransportReconnects(const QString& /*where*/) { return {}; }
    // How long the connection about to log in waits first, in ms: the run's logins go at a
    // pace (claPublishRun::LoginWait). Asked before each login, the first one too.
    virtual int TransportLoginWaitMs() { return 0; }
    // The host refused this connection, which stays, as one connection too many (every data
    // connection it has is taken): the owner lets another of its connections go, an idle one, so
    // that the count is one fewer all the same. Told in an event of its own.
    virtual void TransportHostTakesFewer() {}
    // How much of the file under way has gone, in percent, as its bytes leave.
    virtual void TransportProgress(qint64 /*percent*/) {}
    // The connection was lost while a step was under way and is being made again for it (the
    // windows say "reconnecting" meanwhile); told in an event of its own, and the step's result
    // comes as usual.
    virtual void TransportReconnecting() {}
    // True: the owner follows the phases of the transport's connection in a life of its own (the
    // run's connection, whose log tells each phase once): they come as TransportPhase, and the
    // transport logs none of them. False: the transport logs them among its lines.
    virtual bool TransportFollowsPhases() const { return false; }
    virtual void TransportPhase(claPublishLife::Phase /*phase*/, const QString& /*why*/) {}
    // A request that may change what the server holds (a store, an addition, a folder made, a
    // removal, a rename, a mode set) is on its way to the server: sent, whatever its answer. Told
    // before the request leaves, from inside the transport's step: the owner notes it and does
    // nothing else here.
    virtual void TransportWrites() {}
  };

  // What a protocol lets the run and its windows do, the same for every connection over it: the
  // run asks these of the protocol it picked rather than telling the protocols apart itself.
  struct Rules {
    // The prefix of the protocol log's lines ("FTP", "SFTP").
    QString Tag;
    // Over SSH: always encrypted, kept in the recent servers as "sftp://host".
    bool Ssh = false;
    // Folders are named from the server's root, the login folder one among them (a web root in
    // /var/www), and a folder kept without a leading "/" lies below the login folder.
    bool FoldersFromRoot = false;
    // The user's keys log in; a password is wanted only when they do not.
    bool KeysLogIn = false;
    // The protocol view's command line goes to the server as it stands.
    bool RawCommands = false;
    // The size of a named file can be asked of the server.
    bool SizeQuestions = false;
    // The transport writes each step's protocol lines itself ("-> STOR x"); otherwise the one
    // that drives it says what came of each step.
    bool TellsItsSteps = false;
    // A connection's end is told to the user by the error event that ended it; otherwise by the
    // reason the run recorded.
    bool ErrorEventTellsEnd = false;
    // A refusal to make a folder may be the server's answer for one that is there (FTP's 550 to
    // MKD): the run goes on and makes no folder its manifests show as made.
    bool RefusedFolderMayExist = false;
  };

  // The protocol of a run's connections: the run hands it out (claFtpSocket::TransportKind), and
  // whatever tells the protocols apart, or names a server, reads it there.
  enum class Kind { Ftp, Ftps, Sftp };

  // How the server ended or refused a connection, where the user is told one from another.
  enum class EndKind {
    None,
    LoginRefused,       // the user or the password was refused
    ConnectionRefused,  // the server refused the connection before the login was through
    ConnectionClosed,   // the server ended a session it had let in (an idle limit, a restart)
    TlsRequired,        // the server takes only encrypted logins, and this one was in plain text
  };

  // What every step tells besides its own result. Not Ok and not Connected: the connection is
  // gone and the run ends with Error; not Ok but Connected: the server refused this one step
  // (Denied: for want of permission).
  struct Status {
    bool Ok = false;
    bool Connected = false;
    bool Denied = false;
    // The connection went because the server let an answer wait past the reply time-out.
    bool TimedOut = false;
    QString Error;
  };

  struct Account {
    QString Host;
    quint16 Port = 0;
    QString User;
    QString Password;
    QString KnownHostsFile;  // empty: the user's own
    QString KeyFolder;       // empty: the user's own
    QString PrivateKeyFile;  // empty: the agent's keys and those of the key folder
    // How long the connection waits for each answer of the server; 0: the transport's own.
    int ReplyTimeoutMs = 0;
  };
  // How a connection to the server failed below the protocol, as far as the windows tell
  // failures apart: the server closed it, its name was not found, or anything else.
  enum class LinkFailure { None, Closed, HostNotFound, Other };
  // Ok: logged in, Home the login folder. Refused: the server refused the login and the
  // connection stays; otherwise the login ended with Error saying why, before the server was
  // reached when not Reached; Link says how a connection that failed below the protocol did,
  // LinkWords in words ("the server refused the connection").
  struct LoginResult : Status {
    bool Reached = false;
    bool Refused = false;
    QString Home;
    LinkFailure Link = LinkFailure::None;
    QString LinkWords;
  };

  struct Entry {
    QString Name;
    bool Folder = false;
    qint64 Size = 0;
    QDateTime Modified;  // UTC; invalid when the server gives none
  };
  // The folder entered (the one asked for, else the alternative when that one is there) and its
  // listing; without either, the listing is of the folder the run was in.
  struct Listing : Status {
    bool Exists = false;
    bool Alternative = false;  // the alternative was entered
    QList<Entry> Entries;
    bool HasManifest = false;
    bool ManifestTooLarge = false;
    QByteArray Manifest;
    // The listing as the server sent it, where the protocol has one of its own (FTP: the name
    // listing, MLSD's or NLST's, and LIST's details; empty when the names came by MLSD), and
    // whether it was longer than the transport keeps and so holds only its first lines.
    QString Names;
    QString Details;
    bool Cut = false;
  };

  // One entry of the upload list: a folder to make, a file to store, or rows to add at the end
  // of a file the server holds. Permissions (0: the server's own) are set only on an entry that
  // arrived whole.
  struct Send {
    QString Target;  // the server's path
    QString Source;  // the local file
    bool Folder = false;
    qint64 Size = -1;  // of Source, -1 for a folder
    int Permissions = 0;
    bool Append = false;
    QByteArray Rows;  // what Append adds
  };
  // Held: the bytes the server holds of a file once stored (-1 unknown); Sent: the bytes this
  // send read from the local file and wrote (-1 unknown), what Held is checked against, since
  // the file may have changed since the upload list was made; PermissionsError: the server kept
  // its own mode. Failed: the entry failed before it reached the server or in the
  // transport's own check of it (why; the connection goes on). Aborted: the server aborted the
  // upload. Refused: the server gave the connection no data connection (425), one connection
  // too many (the connection is gone).
  struct Stored : Status {
    qint64 Held = -1;
    // The bytes of the file this run read and sent for the entry (-1 for a folder or rows added):
    // what the server must hold, whatever the upload list said of the file when it was made.
    qint64 Sent = -1;
    QString PermissionsError;
    QString Failed;
    bool Aborted = false;
    bool Refused = false;
  };

  // Removals go in the order given; one the server refuses leaves the entry and the rest go on.
  struct Removal {
    QString Name;  // as the run names it, told back in the result
    QString Path;  // the server's path
    bool Folder = false;
  };
  struct Removals : Status {
    QList<std::pair<QString, QString>> Refusals;  // the name, and why
    QStringList Removed;
  };

  // Why a stored file does not count (empty when it does): the server holds `held` (-1: it
  // told nothing) and this run sent `sent` bytes of the entry. One check for every protocol.
  static QString SizeCheck(qint64 held, qint64 sent, const QString& entry);
  // A name or a text from a server as a message or a log line may show it: every control
  // character (line ends and NUL among them, which would forge lines or cut the message) written
  // as an escape (\n, \0, \x1b, \u2028), and a backslash doubled, so that no name reads as an escape.
  static QString Shown(QStringView fromServer);
  // What a message tells of a server's text: Shown, and cut to kToldChars (the cut marked with
  // "…"), so that neither a forged line nor a line of a hundred thousand characters reaches the
  // user. Text shown before stays as it is.
  static constexpr qsizetype kToldChars = 300;
  static QString Told(QStringView fromServer);
  // A server's refusal that says the path is not there ("No such file or directory", "not
  // found", "does not exist"), in the words servers use for it.
  static bool SaysNotThere(QStringView reply);

  virtual ~claPublishTransport() = default;

  virtual void Connect(const Account& account, std::function<void(LoginResult)> done) = 0;
  // Enters `path`, else `alternative` (when not empty and there), and lists it; without either,
  // lists `current`. The manifest is read when the listing holds it; where it is missing or cut in
  // its heading (a run cut off while it renamed its manifest into place), the copy aside is read
  // instead when that one is whole or all there is (claServerFileNames::kManifestAside).
  virtual void EnterFolder(const QString& path, const QString& alternative, const QString& current,
                           std::function<void(Listing)> done) = 0;
  // Lists the folder at `path` as EnterFolder does, without its manifest and without leaving the
  // folder the connection is in where the protocol can (the folder is named in the listing's
  // request): a walk of the server pays one request for each folder. Exists says whether it is
  // there. By default EnterFolder's.
  virtual void ListFolder(const QString& path, std::function<void(Listing)> done) {
    EnterFolder(path, QString(), QString(), std::move(done));
  }
  virtual void MakeFolder(const QString& path, std::function<void(Status)> done) = 0;
  virtual void SendEntry(const Send& entry, std::function<void(Stored)> done) = 0;
  // How many entries SendEntries takes at once to gain from it; 1: one at a time is as good.
  virtual int EntriesAtOnce() const { return 1; }
  // The same for a batch of folders only, none with a mode to set.
  virtual int FoldersAtOnce() const { return EntriesAtOnce(); }
  // Sends `entries` (at most EntriesAtOnce, or FoldersAtOnce) as one operation, in order, with as many in flight as
  // the transport can: `told(i, result)` comes for each entry in order as soon as its end is
  // known. The operation ends with the last entry's, or with the first that is neither Ok nor
  // Connected: the connection is gone, the entries after it were not stored and are told no more.
  virtual void SendEntries(const QList<Send>& entries, std::function<void(qsizetype, Stored)> told) {
    if (entries.size() == 1) SendEntry(entries.first(), [told = std::move(told)](Stored result) { told(0, std::move(result)); });
  }
  virtual void Remove(const QList<Removal>& removals, std::function<void(Removals)> done) = 0;
  // The size the server holds of the file at `path`, between two operations: `done` gets the
  // bytes, kNoSuchFile, or kSizeNotTold (also when the connection ended meanwhile). False, and
  // nothing asked, where the protocol or the server tells no sizes, or no connection is idle.
  static constexpr qint64 kNoSuchFile = -1;
  static constexpr qint64 kSizeNotTold = -2;
  virtual bool AskSize(const QString& /*path*/, std::function<void(qint64)> /*done*/) { return false; }
  // One line for the server as the user typed it (the protocol view's command line), between two
  // operations; its reply is only logged. False when the protocol takes none or nothing is
  // connected.
  virtual bool SendRaw(const QString& /*line*/) { return false; }
  // Adds `rows` at the end of the manifest at `target`. Up to AdditionsAtOnce may be on their way
  // at once; each `done` comes in the order they were given.
  virtual void Confirm(const QString& target, const QByteArray& rows, std::function<void(Status)> done) = 0;
  virtual int AdditionsAtOnce() const { return 1; }
  // An addition given while SendEntries is under way goes in the same stream, answered without
  // waiting for the batch's end: the run's own connection then need not end its batch where the
  // journal reaches its budget, and confirms as the batch's files are told through.
  virtual bool ConfirmsBesideEntries() const { return false; }
  // Puts the file at `from` in the place of `to` (both the server's paths), so that `to` never
  // holds a part of a file: in one step where the server renames over a file that is there,
  // else (a server that refuses that) `to` is removed and the rename follows at once, `to` then
  // missing between the two while `from` is whole. Not Ok but Connected: the server renames
  // nothing (or refused this one), and both files are as they were, or `to` is missing when the
  // rename after its removal was refused. By default the server renames nothing.
  virtual void Rename(const QString& from, const QString& to, std::function<void(Status)> done) {
    (void)from;
    (void)to;
    Later([done = std::move(done)] {
      Status refused;
      refused.Connected = true;
      refused.Error = QStringLiteral("the connection renames no files");
      done(refused);
    });
  }
  // Ends the connection: the step under way stops at its next chunk, then `probe` (when not
  // empty) is removed, and `done(probeRemoved)` follows once the connection is gone (before End
  // returns when there is nothing to wait for). A server that does not answer within `graceMs`
  // has its connection cut; the end waits no longer than twice that. Nothing else runs after End.
  virtual void End(const QString& probe, int graceMs, std::function<void(bool probeRemoved)> done) = 0;
  // Runs `step` after the current event, unless the connection ended meanwhile.
  virtual void Later(std::function<void()> step) = 0;
  // Lets the connection go without a word; `waitMs` > 0 waits that long for its end (for an
  // owner that goes). Nothing of it runs afterwards.
  virtual void Drop(int waitMs = 0) = 0;

  // How the server ended the last connection, as far as the protocol tells it.
  virtual EndKind LastEnding() const { return EndKind::None; }
  // The last connection ended on the server's answer that it is one connection too many (its
  // host takes no more data connections or sessions): the owner goes on over fewer.
  virtual bool OneTooMany() const { return false; }

  // A connection is made or being made and not yet dropped.
  virtual bool Active() const = 0;
  // As the last result said.
  virtual bool Connected() const = 0;
  // End was called and its `done` is still to come.
  virtual bool Ending() const = 0;
};
