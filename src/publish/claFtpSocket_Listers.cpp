// The connections that list a walk's folders beside the run's own (claPublishListingQueue).
#include <algorithm>

#include "claFtpSocket.h"
#include "claPublishListingQueue.h"
#include "claSftpTransport.h"

// Works out how many connections may list folders beside this one and starts a queue with that
// many, or returns null when none may. mListers owns the queue, so the returned pointer is good
// only until the next call. The callbacks that SideConnection puts in the run hold this socket's
// pointer, so the socket must outlive them.
claPublishListingQueue* claFtpSocket::OpenListers(qsizetype folders) {
  if (mListers) mListers->End();
  mListers.reset();
  if (folders <= kFoldersListedAlone || !IsConnected() || Quitting()) return nullptr;
  int extra = ConnectionsAsked() - 1;
  // The count includes this connection: if the host took 3 before, at most 2 are extra. Zero or
  // less sets no limit.
  if (const int taken = HostTookBefore(); taken > 0) extra = std::min(extra, taken - 1);
  for (const auto& lane : mLanesAhead)
    if (lane && !lane->Finished()) --extra;
  extra = int(std::min<qsizetype>(extra, folders / kFoldersListedAlone));
  if (extra <= 0) return nullptr;
  claPublishListingQueue::Run run = SideConnection();
  CallProtocolMessage(LogTag() + QStringLiteral("%1 more connections list the %2 folders").arg(extra).arg(folders));
  mListers = std::make_unique<claPublishListingQueue>(std::move(run), extra);
  return mListers.get();
}

claPublishSettled claFtpSocket::SideConnection() {
  claPublishSettled run;
  run.Make = [this](claPublishTransport::Owner& owner) -> std::unique_ptr<claPublishTransport> {
    if (OverSsh()) return mMakeTransport ? mMakeTransport(owner) : std::make_unique<claSftpTransport>(owner);
    // The run's own kind of FTP connection, which lists; the confirmations are no business of it.
    return MakeFtpTransport(owner, true, false);
  };
  run.Account = OwnAccount();
  run.AcceptedHostKey = mAcceptedHostKey;
  // Any key file other than mPassphraseKey gets a null string.
  run.Passphrase = [this](const QString& keyFile) { return keyFile == mPassphraseKey ? mPassphrase : QString(); };
  run.Log = [this](const QString& line) { CallProtocolMessage(line); };
  run.Tag = ProtocolRules().Tag;
  return run;
}
