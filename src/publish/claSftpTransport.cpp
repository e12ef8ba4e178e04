#include "claSftpTransport.h"
#include "claPublishEvents.h"

#include <QTimer>
#include <libssh/sftp.h>
#include <memory>
#include <utility>

#include "claFtpDataSocket.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"
#include "claSftpWire.h"
#include "claSftpWorker.h"

const int claSftpTransport::kCloseGraceMs = claSftpWorker::kCloseGraceMs;

const claPublishTransport::Rules& claSftpTransport::ProtocolRules() {
  static const Rules rules = [] {
    Rules r;
    r.Tag = QStringLiteral("SFTP");
    r.Ssh = r.FoldersFromRoot = r.KeysLogIn = true;
    return r;
  }();
  return rules;
}

namespace {
using Status = claPublishTransport::Status;

// What every call tells besides its own result; read on the worker thread, where the client is.
void Take(Status& status, claSftpClient& ssh, bool ok) {
  status.Ok = ok;
  status.Connected = ssh.Connected();
  status.Denied = ssh.Denied();
  status.Error = ssh.LastError();
  status.TimedOut = !status.Connected && (ssh.TimedOut() || claSftpWire::IsSilence(status.Error));
}

struct ConnectResult : Status {
  claSftpClient::HostKey Key = claSftpClient::HostKey::Failed;
  QString Fingerprint;
};

struct KeyLoginResult : Status {
  bool KeyAccepted = true;
  // The server refused the keys and the password (or had none to try): the login's own refusal,
  // not a failure of the connection or of the session after the login.
  bool Refused = false;
  // A key the server would take needs its passphrase (again, when the last one was wrong).
  bool Locked = false;
  bool WrongPassphrase = false;
  QString LockedKey;
  QString Home;
};

// What a key login came to; the password is tried when the server took none of the keys.
void AfterKeyLogin(claSftpClient& ssh, claSftpClient::KeyLogin login, const QString& password, KeyLoginResult& result) {
  if (login == claSftpClient::KeyLogin::Locked) {
    result.Locked = true;
    result.LockedKey = ssh.LockedKey();
    result.WrongPassphrase = ssh.WrongPassphrase();
    Take(result, ssh, false);
    return;
  }
  bool in = login == claSftpClient::KeyLogin::LoggedIn;
  // The password only where the server refused the keys on a connection that stands: after a
  // key it took, it would go on a session past its login, which no server answers.
  if (login == claSftpClient::KeyLogin::Refused && !password.isEmpty() && ssh.Connected() && !ssh.Authenticated())
    in = ssh.LoginPassword(password);
  Take(result, ssh, in);
  result.Refused = !in && result.Connected && !ssh.Authenticated();
  if (in) result.Home = ssh.HomeFolder();
  result.Connected = ssh.Connected();
}

using Stored = claPublishTransport::Stored;
using Send = claPublishTransport::Send;

// Files and folders go in a batch; an addition is a call of its own.
bool GoesInBatch(const Send& entry) { return !entry.Append; }

Stored AppendOne(claSftpClient& ssh, const Send& entry) {
  Stored result;
  Take(result, ssh, ssh.Append(entry.Rows, entry.Target));
  // An addition checks its own size: what the server holds of it is what went.
  if (result.Ok) result.Held = result.Sent = entry.Rows.size();
  return result;
}

Stored FromBatch(const Send& entry, const claSftpClient::BatchResult& told) {
  using End = claSftpUploadBatch::End;
  Stored result;
  result.Ok = told.How == End::Stored;
  result.Connected = told.How != End::NotConfirmed;
  result.Denied = told.How == End::Refused && told.Code == SSH_FX_PERMISSION_DENIED;
  result.Sent = told.Sent;
  result.Held = told.Held;
  result.PermissionsError = told.PermissionsError;
  if (entry.Folder) result.Held = result.Sent = -1;
  switch (told.How) {
    case End::Stored: break;
    case End::Unreadable: result.Failed = told.Error; break;
    case End::Stopped: result.Error = claPublishEvents::Reason("PublishReasonUploadStopped", {entry.Target}); break;
    case End::Refused:
      result.Error = claPublishEvents::Reason(entry.Folder ? "PublishReasonFolderNotMadeWords" : "PublishReasonNotWrittenWhole",
                                              {entry.Target, told.Error});
      break;
    case End::NotConfirmed: result.Error = claPublishEvents::Reason("PublishReasonUploadFailed", {told.Error}); break;
  }
  return result;
}

claSftpClient::BatchFile BatchFileOf(const Send& entry) {
  claSftpClient::BatchFile file;
  file.Local = entry.Source;
  file.Remote = entry.Target;
  file.Permissions = entry.Permissions;
  file.Folder = entry.Folder;
  return file;
}

QString InFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}
}  // namespace

claSftpTransport::claSftpTransport(Owner& owner)
    : mOwner(owner), mGrace(1000, [this] { GraceOver(); }), mLoginPause(0, [this] { Dial(); }) {}

claSftpTransport::~claSftpTransport() {
  ForgetAnswers();
  Drop(kCloseGraceMs);
}

template <typename Work, typename Done>
void claSftpTransport::Call(Work work, Done done) {
  mWorker->Call(std::move(work), [this, generation = mGeneration, done = std::move(done)](auto result) mutable {
    if (generation != mGeneration || !mWorker) return;
    mConnected = result.Connected;
    if (!result.Connected && !result.TimedOut) result.TimedOut = claSftpWire::IsSilence(result.Error);
    if (result.TimedOut) TellTimedOut();
    done(std::move(result));
  });
}

void claSftpTransport::TellTimedOut() {
  if (std::exchange(mToldTimedOut, true)) return;
  mOwner.TransportTimedOut();
}

void claSftpTransport::Later(std::function<void()> step) {
  QTimer::singleShot(0, this, [this, generation = mGeneration, step = std::move(step)] {
    if (generation == mGeneration && mWorker) step();
  });
}

void claSftpTransport::Drop(int waitMs) {
  ++mGeneration;
  mToldTimedOut = false;
  mConnected = false;
  mAdditionsRide = false;
  mEnding = false;
  mAborted = false;
  mGrace.Cancel();
  mLoginPause.Cancel();
  mLoginDone = {};
  mEndDone = {};
  mAccount = {};
  if (claSftpWorker* worker = std::exchange(mWorker, nullptr)) {
    // An owner that goes does not wait for a call nobody needs any more.
    if (waitMs > 0 && worker->Busy()) worker->Abort();
    worker->Release(waitMs);
  }
}

void claSftpTransport::Connect(const Account& account, std::function<void(LoginResult)> done) {
  ForgetAnswers();
  mLoginsAgain = 0;
  Open(account, std::move(done));
}

void claSftpTransport::ForgetAnswers() {
  mAcceptedKey.clear();
  mHeldKeyFile.clear();
  mHeldPassphrase.fill(QChar(0));
  mHeldPassphrase.clear();
}

void claSftpTransport::Open(Account account, std::function<void(LoginResult)> done) {
  Drop();
  mAccount = std::move(account);
  mLoginDone = std::move(done);
  mAnswered = false;
  mWorker = new claSftpWorker;
  // A server that ends session after session meets their logins at a pace, not a burst (sshd's
  // MaxStartups and login guards count the connections not yet logged in).
  if (const int wait = mOwner.TransportLoginWaitMs(); wait > 0) {
    mLoginPause.SetPeriod(wait);
    mLoginPause.Start();
    return;
  }
  Dial();
}

void claSftpTransport::Dial() {
  Call(
      [host = mAccount.Host, port = mAccount.Port, user = mAccount.User, known = mAccount.KnownHostsFile,
       keys = mAccount.KeyFolder, timeoutMs = mAccount.ReplyTimeoutMs](claSftpClient& ssh) {
        ssh.Host = host;
        ssh.Port = port;
        ssh.User = user;
        ssh.KnownHostsFile = known;
        ssh.KeyFolder = keys;
        if (timeoutMs > 0) ssh.TimeoutMs = timeoutMs;
        ConnectResult result;
        result.Key = ssh.Connect();
        result.Fingerprint = ssh.HostKeyFingerprint();
        Take(result, ssh, result.Key != claSftpClient::HostKey::Failed);
        return result;
      },
      [this](ConnectResult result) {
        if (result.Key == claSftpClient::HostKey::Failed) {
          LoginResult failed;
          static_cast<Status&>(failed) = result;
          LoginEnds(std::move(failed));
          return;
        }
        const int generation = mGeneration;
        mOwner.TransportConnected(result.Fingerprint);
        if (generation != mGeneration || !mOwner.TransportGoesOn()) return;
        if (result.Key == claSftpClient::HostKey::Changed) {
          LoginFails(result.Error);
          return;
        }
        if (result.Key != claSftpClient::HostKey::FirstSeen) {
          Login(false, false);
          return;
        }
        // The key the user accepted for this login, shown again by the connection made after the
        // server ended the first one: asked once.
        if (!mAcceptedKey.isEmpty() && mAcceptedKey == result.Fingerprint) {
          Login(true, false);
          return;
        }
        // The worker waits, its session open, while the user looks at the fingerprint: asked as
        // a request, answered from a later event.
        const std::weak_ptr<AliveToken> alive = mAlive;
        mAsking = true;
        mOwner.TransportHostKeyAsked(result.Fingerprint, [this, alive, generation, fingerprint = result.Fingerprint](KeyAnswer answer) {
          if (alive.expired() || generation != mGeneration || !mWorker || !mOwner.TransportGoesOn()) return;
          if (answer == KeyAnswer::Refuse) {
            LoginFails(claPublishEvents::Reason("PublishReasonHostKeyOfRefused", {mAccount.Host, QString::number(mAccount.Port), fingerprint}));
            return;
          }
          // Only an answer that came later (a person was asked) can have outlasted the server's
          // patience.
          if (!mAsking) mAnswered = true;
          mAcceptedKey = fingerprint;
          Login(true, answer == KeyAnswer::AcceptAlways);
        });
        mAsking = false;
      });
}

void claSftpTransport::Login(bool acceptKey, bool always) {
  mOwner.TransportLoggingIn();
  mWrongPassphrases = 0;
  Call(
      [acceptKey, always, key = mAccount.PrivateKeyFile, password = mAccount.Password](claSftpClient& ssh) {
        KeyLoginResult result;
        if (acceptKey && !ssh.AcceptHostKey(always)) {
          result.KeyAccepted = false;
          Take(result, ssh, false);
          return result;
        }
        // The user's keys first, as ssh does; the password only when the server takes none of them.
        AfterKeyLogin(ssh, ssh.LoginKey(key), password, result);
        return result;
      },
      [this](KeyLoginResult result) { LoginAnswered(std::move(result)); });
}

void claSftpTransport::Unlock(QString passphrase) {
  Call(
      [passphrase = std::move(passphrase), password = mAccount.Password](claSftpClient& ssh) mutable {
        KeyLoginResult result;
        const claSftpClient::KeyLogin login = ssh.Unlock(passphrase);
        passphrase.fill(QChar(0));
        AfterKeyLogin(ssh, login, password, result);
        return result;
      },
      [this](KeyLoginResult result) { LoginAnswered(std::move(result)); });
}

template <typename Result>
void claSftpTransport::LoginAnswered(Result result) {
  if (!result.KeyAccepted) {
    LoginFails(result.Error);
    return;
  }
  if (result.Locked) {
    if (!result.Connected) {
      if (LoginAgain(result)) return;
      LoginFails(result.Error);
      return;
    }
    const QString key = result.LockedKey;
    // The passphrase the user gave for this key in this login, before the server ended the
    // connection it was asked on: it opens the key again unasked.
    if (!result.WrongPassphrase && key == mHeldKeyFile && !mHeldPassphrase.isEmpty()) {
      Unlock(mHeldPassphrase);
      return;
    }
    if (result.WrongPassphrase && ++mWrongPassphrases >= kPassphraseTries) {
      LoginFails(claPublishEvents::Reason("PublishReasonPassphraseTries", {key, QString::number(mWrongPassphrases)}));
      return;
    }
    mOwner.TransportMessage(result.WrongPassphrase ? QStringLiteral("SFTP: the passphrase does not open the key %1").arg(key)
                                                   : QStringLiteral("SFTP: the key %1 needs its passphrase").arg(key));
    const int generation = mGeneration;
    // The worker waits, its session open, while the user types: asked as a request, answered
    // from a later event.
    const std::weak_ptr<AliveToken> alive = mAlive;
    mAsking = true;
    mOwner.TransportPassphraseAsked(key, result.WrongPassphrase, [this, alive, generation, key](PassphraseAnswer answer) {
      if (alive.expired() || generation != mGeneration || !mWorker || !mOwner.TransportGoesOn()) return;
      if (!answer.Given) {
        LoginFails(answer.Refusal.isEmpty()
                       ? claPublishEvents::Reason("PublishReasonPassphraseNotGiven", {key})
                       : answer.Refusal);
        return;
      }
      if (!mAsking) mAnswered = true;
      mHeldKeyFile = key;
      mHeldPassphrase = answer.Passphrase;
      Unlock(std::move(answer.Passphrase));
    });
    mAsking = false;
    return;
  }
  LoginResult login;
  static_cast<Status&>(login) = result;
  login.Reached = true;
  if (!result.Ok) {
    if (!result.Connected) {
      if (LoginAgain(result)) return;
      LoginFails(result.Error, result.TimedOut);
      return;
    }
    // A session that did not start after the login (no SFTP on the server) is no refusal of
    // the user name, the password or the keys.
    login.Refused = result.Refused;
  }
  login.Home = result.Home;
  LoginEnds(std::move(login));
}

template <typename Result>
bool claSftpTransport::LoginAgain(const Result& result) {
  // sshd ends a login that takes longer than its grace time, and a person reading a fingerprint
  // or typing a passphrase may take longer: the answers given are kept, and the login goes again
  // on a new connection, asking nothing twice. Only after a question was answered on the
  // connection that ended, and a few times at most.
  if (!mAnswered || result.TimedOut || mLoginsAgain >= kLoginsAgain || !mOwner.TransportGoesOn()) return false;
  ++mLoginsAgain;
  mOwner.TransportMessage(QStringLiteral("SFTP: the server ended the login while its question was open (%1); it is made again")
                              .arg(result.Error));
  Open(mAccount, std::exchange(mLoginDone, {}));
  return true;
}

void claSftpTransport::LoginFails(const QString& reason, bool timedOut) {
  LoginResult result;
  result.Reached = true;
  result.Connected = mConnected;
  result.TimedOut = timedOut;
  result.Error = reason;
  LoginEnds(std::move(result));
}

void claSftpTransport::LoginEnds(LoginResult result) {
  ForgetAnswers();
  if (auto done = std::exchange(mLoginDone, {})) done(std::move(result));
}

void claSftpTransport::EnterFolder(const QString& path, const QString& alternative, const QString& current,
                                   std::function<void(Listing)> done) {
  Call(
      [path, alternative, current](claSftpClient& ssh) {
        Listing result;
        // The folder's look and its listing in flight together: the usual case, the folder there.
        QList<claSftpClient::Entry> entries;
        QString listed = path;
        bool ok = ssh.LookAndList(path, &result.Exists, &entries);
        if (!result.Exists && ssh.Connected() && !alternative.isEmpty()) {
          ok = ssh.LookAndList(alternative, &result.Exists, &entries);
          result.Alternative = result.Exists;
          if (result.Exists) listed = alternative;
        }
        // A connection gone while the folder was looked for says nothing of whether it is there:
        // the failure names the folder asked for, not the one the session stood in.
        if (!result.Exists && ssh.Connected()) {
          listed = current;
          ok = ssh.List(listed, &entries);
        }
        Take(result, ssh, ok);
        if (!ok) return result;
        result.Entries.reserve(entries.size());
        const claSftpClient::Entry* live = nullptr;
        const claSftpClient::Entry* aside = nullptr;
        for (const claSftpClient::Entry& entry : std::as_const(entries)) {
          result.Entries.append({entry.Name, entry.Folder, entry.Size, entry.Modified});
          if (entry.Folder) continue;
          if (entry.Name == claServerFileNames::kManifest) live = &entry;
          else if (entry.Name == claServerFileNames::kManifestAside) aside = &entry;
        }
        const auto read = [&](const claSftpClient::Entry& entry) {
          result.HasManifest =
              ssh.Download(InFolder(listed, entry.Name), &result.Manifest, claFtpDataSocket::kMaxDownloadBytes, entry.Size);
          result.ManifestTooLarge = !result.HasManifest && entry.Size > claFtpDataSocket::kMaxDownloadBytes;
        };
        if (live) read(*live);
        if (aside && ssh.Connected() && !result.ManifestTooLarge && !claSolvantoInfoFile::HasWholeHeading(result.Manifest)) {
          // The live manifest is missing or cut in its heading: a publish was cut off while it
          // put the one written aside in its place. That one counts when it is whole, or when
          // it is all there is (a first publish cut off: an interrupted one then).
          const QByteArray kept = result.Manifest;
          const bool had = result.HasManifest;
          read(*aside);
          if (had && (!result.HasManifest || !claSolvantoInfoFile::HasWholeHeading(result.Manifest))) {
            result.HasManifest = had;
            result.Manifest = kept;
            result.ManifestTooLarge = false;
          }
        }
        result.Connected = ssh.Connected();
        return result;
      },
      std::move(done));
}

void claSftpTransport::ListFolder(const QString& path, std::function<void(Listing)> done) {
  Call(
      [path](claSftpClient& ssh) {
        Listing result;
        QList<claSftpClient::Entry> entries;
        const bool ok = ssh.LookAndList(path, &result.Exists, &entries);
        if (!result.Exists) {
          // Not there, unless the connection went while it was looked for.
          Take(result, ssh, ssh.Connected());
          if (result.Ok) result.Error.clear();
          return result;
        }
        Take(result, ssh, ok);
        if (!result.Ok) return result;
        result.Entries.reserve(entries.size());
        for (const claSftpClient::Entry& entry : std::as_const(entries))
          result.Entries.append({entry.Name, entry.Folder, entry.Size, entry.Modified});
        result.Connected = ssh.Connected();
        return result;
      },
      std::move(done));
}

void claSftpTransport::MakeFolder(const QString& path, std::function<void(Status)> done) {
  mOwner.TransportWrites();
  Call(
      [path](claSftpClient& ssh) {
        Status result;
        Take(result, ssh, ssh.MakeFolder(path));
        return result;
      },
      std::move(done));
}

void claSftpTransport::SendEntry(const Send& entry, std::function<void(Stored)> done) {
  mOwner.TransportWrites();
  Call(
      [entry](claSftpClient& ssh) {
        if (!GoesInBatch(entry)) return AppendOne(ssh, entry);
        Stored result;
        ssh.UploadBatch({BatchFileOf(entry)},
                        [&](qsizetype, const claSftpClient::BatchResult& told) { result = FromBatch(entry, told); });
        if (!result.Ok && result.Connected) result.Connected = ssh.Connected();
        return result;
      },
      std::move(done));
}

int claSftpTransport::EntriesAtOnce() const { return kEntriesAtOnce; }

void claSftpTransport::SendEntries(const QList<Send>& entries, std::function<void(qsizetype, Stored)> told) {
  // On the run's thread: each result as it arrives, none after the connection's end or after the
  // one that told that the connection is gone.
  // A type of our own: a shared bool's control block is a template that other libraries
  // instantiate too, and the sanitizer build then meets another library's copy of its vtable.
  struct Over {
    bool Told = false;
  };
  auto over = std::make_shared<Over>();
  mOwner.TransportWrites();
  auto tell = [this, generation = mGeneration, told = std::move(told), over](qsizetype i, Stored result) {
    if (generation != mGeneration || !mWorker || over->Told) return;
    mConnected = result.Connected;
    if (!result.Ok && !result.Connected) {
      over->Told = true;
      result.TimedOut = result.TimedOut || claSftpWire::IsSilence(result.Error);
      if (result.TimedOut) TellTimedOut();
    }
    told(i, std::move(result));
  };
  Call(
      [entries, worker = mWorker, tell = std::move(tell)](claSftpClient& ssh) {
        const auto news = [&](qsizetype i, Stored result) { worker->Tell([tell, i, result] { tell(i, result); }); };
        qsizetype at = 0;
        bool connected = true;
        while (at < entries.size() && connected) {
          if (!GoesInBatch(entries.at(at))) {
            Stored result = AppendOne(ssh, entries.at(at));
            connected = result.Ok || result.Connected;
            news(at++, std::move(result));
            continue;
          }
          // The files and folders up to the next addition go together.
          QList<claSftpClient::BatchFile> files;
          const qsizetype first = at;
          for (; at < entries.size() && GoesInBatch(entries.at(at)); ++at) files.append(BatchFileOf(entries.at(at)));
          connected = ssh.UploadBatch(files, [&](qsizetype i, const claSftpClient::BatchResult& result) {
            news(first + i, FromBatch(entries.at(first + i), result));
          });
        }
        for (; at < entries.size(); ++at) {
          Stored result;
          result.Error = ssh.LastError();
          news(at, std::move(result));
        }
        Status status;
        Take(status, ssh, connected);
        return status;
      },
      [](Status) {});
}

void claSftpTransport::Remove(const QList<Removal>& removals, std::function<void(Removals)> done) {
  if (!removals.isEmpty()) mOwner.TransportWrites();
  Call(
      [removals](claSftpClient& ssh) {
        Removals result;
        for (const Removal& removal : removals) {
          if (removal.Folder ? ssh.RemoveFolder(removal.Path) : ssh.Remove(removal.Path)) result.Removed.append(removal.Name);
          else result.Refusals.append({removal.Name, ssh.LastError()});
        }
        Take(result, ssh, true);
        return result;
      },
      std::move(done));
}

void claSftpTransport::Rename(const QString& from, const QString& to, std::function<void(Status)> done) {
  mOwner.TransportWrites();
  Call(
      [from, to](claSftpClient& ssh) {
        Status result;
        Take(result, ssh, ssh.Rename(from, to));
        return result;
      },
      std::move(done));
}

void claSftpTransport::Confirm(const QString& target, const QByteArray& rows, std::function<void(Status)> done) {
  mOwner.TransportWrites();
  // Told on the run's thread in the order the additions went, none after the connection's end.
  auto tell = [this, generation = mGeneration, done = std::move(done)](Status result) {
    if (generation != mGeneration || !mWorker) return;
    mConnected = result.Connected;
    mAdditionsRide = result.Ok;
    result.TimedOut = !result.Connected && claSftpWire::IsSilence(result.Error);
    if (result.TimedOut) TellTimedOut();
    done(std::move(result));
  };
  // Queued for a batch under way, which sends it between its files; the call after it sends it
  // when no batch did.
  mWorker->QueueAddition(rows, target, [worker = mWorker, tell = std::move(tell)](bool ok, bool connected, const QString& error) {
    Status result;
    result.Ok = ok;
    result.Connected = connected;
    result.Error = error;
    worker->Tell([tell, result] { tell(result); });
  });
  Call(
      [worker = mWorker](claSftpClient& ssh) {
        ssh.SendQueuedAdditions();
        // The next addition may go before this one is answered: the wait ends when a call is
        // queued, which reads what is still due first.
        ssh.AwaitAppends(worker->WakeFd(), [worker] { return worker->CallWaiting(); });
        Status status;
        Take(status, ssh, true);
        return status;
      },
      [](Status) {});
}

void claSftpTransport::End(const QString& probe, int graceMs, std::function<void(bool)> done) {
  if (!mWorker || mEnding) return;
  mEnding = true;
  mEndDone = std::move(done);
  // What the worker still does or was asked belongs to the connection that ends here.
  ++mGeneration;
  mWorker->Stop();
  // A call under way ends first (a transfer at its next chunk); one held up by a server that
  // stopped answering has its connection cut after the grace, and the end does not wait longer.
  if (!probe.isEmpty() && mConnected) {
    mOwner.TransportWrites();
    mGrace.SetPeriod(graceMs);
    mGrace.Start();
    Call(
        [probe](claSftpClient& ssh) {
          Status result;
          Take(result, ssh, ssh.Connected() && ssh.Remove(probe));
          return result;
        },
        [this](Status result) { Closed(result.Ok); });
    return;
  }
  Closed(false);
}

void claSftpTransport::GraceOver() {
  if (!mWorker || !mEnding) return;
  if (!mAborted) {
    mAborted = true;
    mWorker->Abort();
    mGrace.Start();
    return;
  }
  Closed(false);
}

void claSftpTransport::Closed(bool probeRemoved) {
  auto done = std::exchange(mEndDone, {});
  Drop();
  if (done) done(probeRemoved);
}
