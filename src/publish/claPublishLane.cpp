#include "claPublishLane.h"

#include <QPointer>
#include <utility>

#include "claFtpSocket.h"
#include "claSftpTransport.h"

claSftpLane::claSftpLane(claFtpSocket& client, int number)
    : mClient(client),
      mNumber(number),
      mPrefix(QStringLiteral("[%1] ").arg(number)),
      mFolder(client.WorkingDirectoryPath),
      mLife([this](const QString& line) { Log(QStringLiteral("SFTP: ") + line); }) {
  auto& owner = static_cast<claPublishTransport::Owner&>(*this);
  mTransport = client.mMakeTransport ? client.mMakeTransport(owner) : std::make_unique<claSftpTransport>(owner);
}

claSftpLane::~claSftpLane() { mTransport->Drop(claSftpTransport::kCloseGraceMs); }

void claSftpLane::Log(const QString& line) { mClient.CallProtocolMessage(mPrefix + line); }

QStringList claSftpLane::TakeFailed() { return std::exchange(mFailed, {}); }

void claSftpLane::Connect() {
  mLife.SetPhase(claPublishLife::Phase::Connecting, QStringLiteral("%1 port %2").arg(mClient.Address).arg(mClient.Port));
  mTransport->Connect(mClient.SftpAccount(), [this](claPublishTransport::LoginResult result) {
    if (result.Ok) {
      LoggedIn();
      return;
    }
    if (!result.Refused) {
      Close(result.Error);
      return;
    }
    mLife.RecordError(QStringLiteral("The server refused the login of %1: %2").arg(mClient.User, result.Error));
    Log(QStringLiteral("SFTP: login refused"));
    if (mTransport->Active() && !Quitting()) Close(QString());
  });
}

void claSftpLane::TransportMessage(const QString& line) { Log(line); }

void claSftpLane::TransportConnected(const QString& hostKey) {
  Log(QStringLiteral("SFTP: connected, host key %1").arg(hostKey));
}

void claSftpLane::TransportLoggingIn() {
  mLife.SetPhase(claPublishLife::Phase::LoggingIn, QStringLiteral("the host key is known"));
}

claPublishTransport::KeyAnswer claSftpLane::TransportHostKeyQuestion(const QString& fingerprint) {
  return !fingerprint.isEmpty() && fingerprint == mClient.mAcceptedHostKey ? claPublishTransport::KeyAnswer::AcceptOnce
                                                                        : claPublishTransport::KeyAnswer::Refuse;
}

claPublishTransport::PassphraseAnswer claSftpLane::TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) {
  claPublishTransport::PassphraseAnswer answer;
  if (!wrongBefore && keyFile == mClient.mPassphraseKey && !mClient.mPassphrase.isEmpty()) {
    answer.Given = true;
    answer.Passphrase = mClient.mPassphrase;
  } else {
    answer.Refusal = QStringLiteral("The key %1 of an extra session needs a passphrase the run does not hold").arg(keyFile);
  }
  return answer;
}

void claSftpLane::LoggedIn() {
  Log(QStringLiteral("SFTP: logged in"));
  mLife.SetPhase(claPublishLife::Phase::Browsing, QStringLiteral("logged in"));
  // No listing: the lane stores into the run's folder, named from the server's root as the run
  // has it, and asks the run for a file at once.
  Ready();
}

void claSftpLane::Take(qsizetype pos) {
  mPos = pos;
  if (!mTransport->Active() || mTransport->Ending()) return;
  mTransport->Later([this] { SendEntry(); });
}

void claSftpLane::SendEntry() {
  const claUploadList& uploads = mClient.Uploads;
  const QString remote = uploads.Has(mPos) ? claFtpSocket::SafeRemotePath(uploads.Remote(mPos)) : QString();
  if (remote.isNull()) {
    EntryFailed(QStringLiteral("The path %1 cannot be sent").arg(uploads.Remote(mPos)));
    return;
  }
  if (!mTransport->Active() || Quitting()) return;
  claPublishTransport::Send entry;
  entry.Target = claFtpSocket::JoinRemotePath({mFolder, remote});
  entry.Source = uploads.Local(mPos);
  entry.Folder = uploads.IsFolder(mPos);
  entry.Size = entry.Folder ? -1 : uploads.LocalSize(mPos);
  entry.Permissions = mClient.PermissionsToSet(mPos);
  mTransport->SendEntry(entry, [this, remote, folder = entry.Folder, size = entry.Size](claPublishTransport::Stored result) {
    const claUploadList& uploads = mClient.Uploads;
    if (!result.Ok) {
      if (!result.Connected) {
        Close(result.Error);
        return;
      }
      const QString refused = QStringLiteral("The server refused %1: %2").arg(uploads.Remote(mPos), result.Error);
      // A file denied is the run's question, as on its own session.
      if (result.Denied) mClient.mRefusedFile = uploads.Local(mPos);
      if (result.Denied && mClient.Event_FtpError(claFtpSocket::FtpError::FileRefused)) {
        if (!mTransport->Active() || Quitting()) return;
        Close(refused);
        return;
      }
      if (!mTransport->Active() || Quitting()) return;
      EntryFailed(refused);
      return;
    }
    if (!folder && result.Held != size) {
      EntryFailed(claFtpSocket::HeldShort(result.Held, size, uploads.Remote(mPos)));
      return;
    }
    Log(folder ? QStringLiteral("SFTP: made folder %1").arg(remote) : QStringLiteral("SFTP: stored %1").arg(remote));
    if (!result.PermissionsError.isEmpty()) Log(QStringLiteral("SFTP: ") + result.PermissionsError);
    if (!mTransport->Active() || Quitting()) return;
    mClient.LaneStored(*this);
    if (!mTransport->Active() || mTransport->Ending()) return;
    Ready();
  });
}

void claSftpLane::Ready() {
  mPos = 0;
  mClient.LaneReady(*this);
}

void claSftpLane::EntryFailed(const QString& reason) {
  mLife.RecordEntryError(reason);
  if (mClient.Uploads.Has(mPos) && !mFailed.contains(mClient.Uploads.Remote(mPos))) mFailed.append(mClient.Uploads.Remote(mPos));
  Log(QStringLiteral("SFTP: ") + reason);
  if (!mTransport->Active() || mTransport->Ending()) return;
  Ready();
}

void claSftpLane::End() {
  if (Quitting()) return;
  if (mClient.mRun.LaneBook(mNumber).LoggedIn && mTransport->Active() && mTransport->Connected()) {
    mLife.RecordCancel();
    Close(QString());
    return;
  }
  mLife.SetPhase(claPublishLife::Phase::Quitting, QStringLiteral("the run needs it no longer"));
  mTransport->Drop();
}

void claSftpLane::Close(const QString& reason) {
  if (!mTransport->Active() || mTransport->Ending()) return;
  if (!reason.isEmpty()) {
    mLife.RecordError(reason);
    Log(QStringLiteral("SFTP: ") + reason);
    // The entry in flight is in doubt: it counts as failed.
    if (mClient.Uploads.Has(mPos) && !mFailed.contains(mClient.Uploads.Remote(mPos))) mFailed.append(mClient.Uploads.Remote(mPos));
  }
  mLife.SetPhase(claPublishLife::Phase::Quitting,
                 reason.isEmpty() ? QStringLiteral("the session ends") : QStringLiteral("the run failed"));
  mTransport->End(QString(), mClient.ReplyTimeout(), [this](bool) { Closed(); });
}

void claSftpLane::Closed() {
  mTransport->Drop();
  if (!mLife.Canceled() || mLife.RunFailed()) Finish();
}

void claSftpLane::Finish() {
  if (!mLife.End(false, QStringLiteral("the run is over"))) return;
  QMetaObject::invokeMethod(
      &mClient, [client = &mClient, lane = QPointer<claSftpLane>(this)] { client->LaneEnded(lane.data()); }, Qt::QueuedConnection);
}
