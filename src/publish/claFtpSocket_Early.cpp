// The early sending of a run begun beside its build (claPublishEarlySend): made once the run's
// folder is listed, fed the build's notices, settled when the build ends or the run is cancelled.
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "claCreateWebsite.h"
#include "claFtpSocket.h"
#include "claPublishEarlySend.h"
#include "claServerRepair.h"
#include "claSolvantoInfoFile.h"

bool claFtpSocket::WriteSent() const { return mWriteSent || !mEarlyLeft.isEmpty() || (mEarly && mEarly->LeftOnServer()); }

bool claFtpSocket::EarlyWritten() const { return mEarlyWritten || (mEarly && mEarly->Wrote()); }

bool claFtpSocket::BeginEarlySending(const QString& localRoot, const QString& address, qint64 websiteId) {
  if (mEarly || !IsConnected() || Quitting() || mListingCut || localRoot.isEmpty()) return false;
  const claSolvantoInfoFile* remote = RemoteSolvantoInfoFile.get();
  if (remote && !remote->Interrupted && remote->WebsiteId != websiteId) return false;
  QString names, details;
  if (!HeldListing(&names, &details)) return false;
  const int most = LanesAheadMost();
  if (most <= 0) return false;
  claPublishEarlySend::Run run;
  run.Folder = WorkingDirectoryPath;
  run.Lend = [this](bool forRemovals) { return LendLaneAhead(forRemovals); };
  // Every name the live folder holds, as its listing and its manifest give them.
  const claServerRepair::Tree listed = claServerRepair::ParseListing(names, details);
  for (auto it = listed.cbegin(); it != listed.cend(); ++it) run.Taken.insert(it.key().section(u'/', 0, 0));
  if (RemoteSolvantoInfoFile)
    for (auto it = RemoteSolvantoInfoFile->Entries().cbegin(); it != RemoteSolvantoInfoFile->Entries().cend(); ++it) {
      QString key = it.key();
      if (key.endsWith(u'/')) key.chop(1);
      run.Taken.insert(key.section(u'/', 0, 0));
      run.Taken.insert(claFtpSocket::SafeRemotePath(it.key()).section(u'/', 0, 0));
    }
  // The tokens take the address in each form. Only an address of ASCII characters is guessed:
  // its bytes are then the same in every encoding a site's files use.
  QList<std::pair<QByteArray, QByteArray>> fills;
  for (const claCreateWebsite::SiteAddressForm form :
       {claCreateWebsite::SiteAddressForm::WithSlash, claCreateWebsite::SiteAddressForm::WithoutSlash,
        claCreateWebsite::SiteAddressForm::Path, claCreateWebsite::SiteAddressForm::RootAddress,
        claCreateWebsite::SiteAddressForm::RootPath}) {
    const QString filled = claCreateWebsite::AddressInForm(address, form);
    const bool ascii = std::all_of(filled.cbegin(), filled.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (address.trimmed().isEmpty() || !ascii) {
      fills.clear();
      break;
    }
    fills.append({claCreateWebsite::TokenOf(form).toLatin1(), filled.toLatin1()});
  }
  if (!fills.isEmpty())
    run.Guess = [fills](QByteArray& bytes) {
      for (const auto& [token, filled] : fills)
        if (bytes.contains(token)) bytes.replace(token, filled);
    };
  mEarlyRoot = localRoot;
  mEarlyHeld.clear();
  mEarlyLeft.clear();
  CallProtocolMessage(LogTag() + QStringLiteral("up to %1 of the run's connections send the new files as the site is built").arg(most));
  mEarly = std::make_unique<claPublishEarlySend>(std::move(run));
  mEarly->Start();
  return true;
}

int claFtpSocket::LanesAheadMost() const {
  // The lanes the walk's first step opens (claPublishRun::PlanLanes): the early sending has no
  // connection beyond them, and none where the run goes over its own alone.
  const int connections = ConnectionsToOpen();
  if (connections < 2) return 0;
  const int first = FirstLanes();
  return std::min(first > 0 ? std::min(connections, first) : connections, kMaxFtpConnections);
}

claPublishLane* claFtpSocket::LendLaneAhead(bool forRemovals) {
  if (!OpenLanesAtLogin || mPublishing || Quitting() || !IsConnected() || mRun.LanesOpen()) return nullptr;
  int alive = 0;
  bool ended = false;
  for (const auto& lane : mLanesAhead) {
    if (lane && !lane->Finished() && !lane->Quitting()) ++alive;
    else ended = true;
  }
  // A host that ended one (refused it, most likely) takes no more: the walk learns from it. For
  // the removals alone, one when none is left.
  if (forRemovals ? alive > 0 : ended || int(mLanesAhead.size()) >= LanesAheadMost()) return nullptr;
  mLanesAhead.push_back(std::make_unique<claPublishLane>(static_cast<claPublishLane::Run&>(*this), int(mLanesAhead.size()) + 1));
  mLanesAhead.back()->ConnectAhead();
  return mLanesAhead.back().get();
}

void claFtpSocket::EarlyFileWritten(const QString& relative) {
  if (mEarly && !mEarly->Settling()) mEarly->Written(relative, QDir(mEarlyRoot).filePath(relative));
}

void claFtpSocket::SettleEarly(bool built, std::function<void(QStringList)> done) {
  if (!mEarly) {
    done(mEarlyLeft);
    return;
  }
  if (mEarly->SettleAsked()) {
    if (!built) mEarly->Withdraw();
    mEarlyWaiting.push_back(std::move(done));
    return;
  }
  std::function<bool(const QString&)> keeps;
  // Kept where the final build holds the name as a file; the run decides by the bytes whether
  // it goes again (KeepEarlyMarks). Anything else sent early goes.
  if (built)
    keeps = [this](const QString& name) {
      const claSolvantoInfoFile::Entry* e = SolvantoInfoFile ? SolvantoInfoFile->GetFileInfo(name) : nullptr;
      return e && !e->IsFolder;
    };
  mEarly->Settle(std::move(keeps), [this, built, done = std::move(done)](QStringList notRemoved) {
    for (auto it = mEarly->OnServer().cbegin(); it != mEarly->OnServer().cend(); ++it)
      mEarlyHeld.insert(it.key(), {it->Digest, it->Size});
    // What stays on the server as this sending leaves it: the kept names (the run's now, sent
    // again or confirmed by it) when built, and what could not be removed.
    mEarlyLeft = mEarly->Left();
    mEarlyWritten = mEarlyWritten || mEarly->Wrote();
    if (!built) mEarlyHeld.clear();
    // Let go after this event: the sender's own callback runs it.
    mEarlyEnded = std::move(mEarly);
    QTimer::singleShot(0, this, [this] { mEarlyEnded.reset(); });
    std::vector<std::function<void(QStringList)>> waiting = std::exchange(mEarlyWaiting, {});
    done(notRemoved);
    for (const auto& also : waiting) also(notRemoved);
  });
}

void claFtpSocket::KeepEarlyMarks() {
  if (!SolvantoInfoFile || mEarlyHeld.isEmpty()) return;
  for (auto it = mEarlyHeld.cbegin(); it != mEarlyHeld.cend(); ++it) {
    claSolvantoInfoFile::Entry* e = SolvantoInfoFile->GetFileInfo(it.key());
    if (!e || e->IsFolder || e->DoNotOverwrite) continue;
    if (claPublishEarlySend::SameBytes(QDir(mEarlyRoot).filePath(it.key()), {it->first, it->second})) e->DoNotOverwrite = true;
  }
}
