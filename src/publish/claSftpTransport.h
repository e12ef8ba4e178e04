#pragma once

#include <QObject>
#include <memory>

#include "claFtpTimer.h"
#include "claPublishTransport.h"

class claSftpWorker;

// The SFTP conversation of a publish run, through libssh. The server's host key is checked
// against the known hosts before the login: a first-seen key goes on only when the owner accepts
// it, a changed one ends the connection with the reason. The login tries the user's keys (the
// private key file given, else the agent's and the key folder's), then the password. A key that
// needs its passphrase asks the owner; the passphrase goes to the session for that one key and
// is neither logged nor kept (a wrong one asks again, up to kPassphraseTries).
//
// libssh waits for the server in every call, so the session lives on a worker thread
// (claSftpWorker), one call at a time. Which thread touches what: this object, its generation and
// its timer only the run's thread; the session (claSftpClient) only the worker, reached through
// Call alone. A result comes back as a queued event on the run's thread and is dropped when it
// belongs to an earlier connection (the generation counts connections and ends), so the window's
// thread never waits for the server and never hears of a connection it let go.
class claSftpTransport : public QObject, public claPublishTransport {
 public:
  // How long an owner that goes waits for the session to say goodbye.
  static const int kCloseGraceMs;
  static const Rules& ProtocolRules();

  explicit claSftpTransport(Owner& owner);
  ~claSftpTransport() override;

  void Connect(const Account& account, std::function<void(LoginResult)> done) override;
  void EnterFolder(const QString& path, const QString& alternative, const QString& current,
                   std::function<void(Listing)> done) override;
  // A stat of the folder and its reading, no manifest read.
  void ListFolder(const QString& path, std::function<void(Listing)> done) override;
  void MakeFolder(const QString& path, std::function<void(Status)> done) override;
  void SendEntry(const Send& entry, std::function<void(Stored)> done) override;
  // A batch streams (claSftpUploadBatch keeps its window full from one file to the next), so a
  // lane gains from taking its whole share of a tier at once: each batch it waits for costs the
  // round trip of its last answers and, held for an addition, the addition's. What is in flight
  // stays the batch's window; the rest of a batch cut off goes over another session.
  static constexpr int kEntriesAtOnce = 256;
  int EntriesAtOnce() const override;
  void SendEntries(const QList<Send>& entries, std::function<void(qsizetype, Stored)> told) override;
  void Remove(const QList<Removal>& removals, std::function<void(Removals)> done) override;
  void Rename(const QString& from, const QString& to, std::function<void(Status)> done) override;
  void Confirm(const QString& target, const QByteArray& rows, std::function<void(Status)> done) override;
  // The additions of the lanes' batches as they come through, each named in the next one.
  int AdditionsAtOnce() const override { return kAdditionsAtOnce; }
  static constexpr int kAdditionsAtOnce = 8;
  // Once an addition went on this connection its file stays open, and the next ones go between
  // a batch's files (claSftpClient::QueueAddition).
  bool ConfirmsBesideEntries() const override { return mAdditionsRide; }
  void End(const QString& probe, int graceMs, std::function<void(bool probeRemoved)> done) override;
  void Later(std::function<void()> step) override;
  void Drop(int waitMs = 0) override;

  bool Active() const override { return mWorker != nullptr; }
  bool Connected() const override { return mConnected; }
  bool Ending() const override { return mEnding; }

 private:
  // Hands the worker `work`; `done` gets its result unless the connection ended since.
  template <typename Work, typename Done>
  void Call(Work work, Done done);
  void Login(bool acceptKey, bool always);
  // The key the login stopped at opened with `passphrase` (moved in, wiped after its use).
  void Unlock(QString passphrase);
  template <typename Result>
  void LoginAnswered(Result result);
  // Connects for the login under way (Connect's, or its repetition), once its turn in the run's
  // pace of logins has come (TransportLoginWaitMs, shared with FTP's).
  void Open(Account account, std::function<void(LoginResult)> done);
  void Dial();
  // The login's connection ended after a question was answered on it: made again, the answers
  // kept. False: the login fails.
  template <typename Result>
  bool LoginAgain(const Result& result);
  void ForgetAnswers();
  void LoginEnds(LoginResult result);
  void LoginFails(const QString& reason, bool timedOut = false);
  void GraceOver();
  // The owner hears of the connection's time-out once.
  void TellTimedOut();
  void Closed(bool probeRemoved);

  Owner& mOwner;
  claSftpWorker* mWorker = nullptr;  // released, never deleted (Drop)
  int mGeneration = 0;
  bool mConnected = false;
  bool mAdditionsRide = false;  // the last addition on this connection went through
  bool mEnding = false;   // End's probe removal, the last call, is awaited
  bool mAborted = false;  // the ending session's connection was cut
  bool mToldTimedOut = false;
  int mWrongPassphrases = 0;  // of the login under way
  // The answers of the login under way, for the connection made again when the server ended the
  // one they were asked on: the host key accepted, the key a passphrase opened and that
  // passphrase (wiped when the login ends, never logged).
  static constexpr int kLoginsAgain = 3;
  QString mAcceptedKey;
  QString mHeldKeyFile;
  QString mHeldPassphrase;
  bool mAnswered = false;  // a question was answered on this connection, after its event
  bool mAsking = false;    // a question's event is under way: an answer now came at once
  int mLoginsAgain = 0;
  // Gone with the transport: an answer that comes after it finds nothing to go on with. A type
  // of its own, so that no other library's copy of a shared bool's control block stands in.
  struct AliveToken {};
  std::shared_ptr<AliveToken> mAlive = std::make_shared<AliveToken>();
  Account mAccount;
  std::function<void(LoginResult)> mLoginDone;
  std::function<void(bool)> mEndDone;
  claFtpTimer mGrace;  // how long an ending session may keep the run waiting
  claFtpTimer mLoginPause;  // a login waiting its turn
};
