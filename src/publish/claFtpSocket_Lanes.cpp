// The lanes of a run: its extra connections, FTP or SFTP, each a transport of its own behind
// claPublishTransport (claFtpTransport, claSftpTransport) driven by a claPublishLane, that store
// the files of the upload list's span while this connection, the run's, makes the folders,
// confirms and walks on (and, while no lane is in the run's folder yet, stores the span's next
// files itself; over SFTP it stores its share beside the lanes all along:
// claPublishRun::ClaimedByRun). Which lane stores what, and when, is the run's walk
// (claPublishRun); here the lanes are made, told their files and ended. With OpenLanesAtLogin
// they are made at the run's own login, ahead of the walk, which takes them when it begins.
// Everything runs on the main thread; a lane calls into its run synchronously, except for its
// end, which comes queued so that the run never removes a lane from inside the lane's own event.
#include <QFileInfo>
#include <QPointer>
#include <QSslSocket>
#include <algorithm>
#include <optional>
#include <utility>

#include "claFtpSocket.h"
#include "claFtpTransport.h"
#include "claPublishDialogRules.h"
#include "claPublishEvents.h"
#include "claPublishLane.h"
#include "claSftpTransport.h"
#include "claSolvantoInfoFile.h"

void claFtpSocket::PrepareLanes() {
  // A run about to publish keeps the connections that logged in ahead of it: its walk takes them
  // (OpenLanes). Any other new start lets them go.
  if (!mPublishing) {
    EndLanesAhead();
    mLanesAhead.clear();
  }
  EndOpenLanes();
  mLanes.clear();
  mRun.PlanLanes(ConnectionsToOpen(), SolvantoInfoFile, FirstLanes());
  // Lanes the early sending had ahead, and a walk with none (its files went early): they say
  // goodbye now rather than wait out the run.
  if (!mRun.LanesActive()) EndLanesAhead();
}

int claFtpSocket::ConnectionsAsked() const {
  if (Connections > 0) return std::min(Connections, OverSsh() ? kMaxConnections : kMaxFtpConnections);
  return OverSsh() ? kDefaultConnections : kDefaultFtpConnections;
}

int claFtpSocket::HostTookBefore() const {
  return TakenConnections ? claPublishDialogRules::ConnectionsTaken(*TakenConnections, Address, Port, User) : 0;
}

int claFtpSocket::ConnectionsToOpen() const { return ConnectionsAsked(); }

int claFtpSocket::FirstLanes() const {
  // The count a host took is of its connections, the run's own among them; the lanes come beside
  // it. A host's limit may have been another's moment (the other users of a shared host, a
  // passive port another transfer held): the run starts there and doubles while nothing is
  // refused, as a first run does, and meets the refusals of one step at most.
  if (const int taken = HostTookBefore(); taken > 0) return std::clamp(taken - 1, 1, std::max(1, ConnectionsAsked()));
  // SFTP opens its sessions at once, as many as asked. FTP opens the count every host of ours
  // has taken, and doubles it while the server keeps every lane waiting (a far link): a host
  // that caps connections per address meets the refusals of one step at most, once (the count
  // it took is remembered for the account), and a near server that keeps up is asked for no
  // logins it does not need.
  return OverSsh() ? 0 : kFirstFtpConnections;
}

const claPublishTransport::Rules& claFtpSocket::ProtocolRules() const {
  return OverSsh() ? claSftpTransport::ProtocolRules() : claFtpTransport::ProtocolRules();
}

void claFtpSocket::RunLoggedIn() {
  mRunLoggedIn = true;
  mRun.RunTakesAtOnce(mOwn->EntriesAtOnce());
  OpenLanesEarly();
}

void claFtpSocket::OpenLanesEarly() {
  if (!OpenLanesAtLogin || mPublishing || Quitting() || !IsConnected() || mRun.LanesOpen()) return;
  // Those the early sending had made (LendLaneAhead) are among them; after one that ended (a
  // host that refused it takes no more) none is added.
  for (const auto& lane : mLanesAhead)
    if (!lane || lane->Finished() || lane->Quitting()) return;
  // As many as the run can have before it knows which files are unchanged, of the files the
  // build changed; those it finds it needs no longer go once it does, and those it needs for
  // files the server lacks are made once it knows.
  const int first = FirstLanes();
  const int count = mRun.MostLanes(first > 0 ? std::min(ConnectionsToOpen(), first) : ConnectionsToOpen(), SolvantoInfoFile);
  for (int n = int(mLanesAhead.size()) + 1; n <= count; ++n) {
    mLanesAhead.push_back(std::make_unique<claPublishLane>(static_cast<claPublishLane::Run&>(*this), n));
    mLanesAhead.back()->ConnectAhead();
  }
}

void claFtpSocket::EndLanesAhead() {
  for (const auto& lane : mLanesAhead)
    if (lane && !lane->Finished()) lane->End();
}

std::unique_ptr<claPublishTransport> claFtpSocket::MakeLaneTransport(claPublishTransport::Owner& lane) {
  if (OverSsh()) return mMakeTransport ? mMakeTransport(lane) : std::make_unique<claSftpTransport>(lane);
  if (mMakeFtpTransport) return mMakeFtpTransport(lane);
  return MakeFtpTransport(lane, false);
}

std::unique_ptr<claPublishTransport> claFtpSocket::MakeFtpTransport(claPublishTransport::Owner& owner, bool lists, bool journal) {
  claFtpTransport::Settings settings;
  settings.Tls = UseSsl;
  // What the run's own connection settled, which an extra one takes over without asking.
  settings.TlsSupported = mOwnFtp ? !mOwnFtp->PlainTextChosen() : mSslSupported;
  settings.Passive = PassiveMode;
  // A certificate accepted once the run's own connection had ended is the run's alone.
  const QByteArray own = mOwnFtp ? mOwnFtp->AcceptedFingerprint() : QByteArray();
  settings.AcceptedFingerprint = own.isEmpty() ? mAcceptedFingerprint : own;
  settings.Trusted = [this](const QString& host, quint16 port, const QByteArray& sha256) {
    return Event_CertificateTrusted(host, port, sha256);
  };
  settings.ReplyTimeoutMs = mReplyTimeoutMs;
  settings.Lists = lists;
  // The run's own connection adds the confirmations, over a second connection of its own too,
  // unless the host is known to refuse one beside the lanes.
  const int taken = HostTookBefore();
  settings.Journal = journal && lists && (taken == 0 || std::min(ConnectionsAsked(), taken - 1) + 2 <= taken);
  // The run's own keep-alive when shorter (a test's, or the environment's), else the transport's.
  settings.KeepAliveMs = std::min(settings.KeepAliveMs, mKeepAliveMs);
  return std::make_unique<claFtpTransport>(owner, std::move(settings));
}

void claFtpSocket::OpenLanes() {
  std::vector<std::unique_ptr<claPublishLane>> ahead = std::exchange(mLanesAhead, {});
  // Beside one that ended ahead of the walk (refused, most likely), the host held the run's own
  // connection and every lane logged in at once: it took that many at least, whatever the walk
  // keeps of them (a lane past its first step's count goes at once).
  int heldAhead = 1;
  bool endedAhead = false;
  for (const auto& lane : ahead) {
    if (lane && lane->LoggedIn()) ++heldAhead;
    if (!lane || lane->Finished()) endedAhead = true;
  }
  if (endedAhead) mRun.HeldAtOnceAhead(heldAhead);
  for (int n = 1; n <= mRun.LanesStarted(); ++n) {
    if (size_t(n) <= ahead.size()) {
      mLanes.push_back(std::move(ahead[size_t(n - 1)]));
      claPublishLane* lane = mLanes.back().get();
      if (!lane->Finished()) {
        mRun.LoginBegins(n);
        lane->EnterRunFolder();
        continue;
      }
      // Refused (or gone) while the run read its folder: its end, which came before the run had
      // lanes, is the run's now, in an event of its own as any lane's.
      QMetaObject::invokeMethod(
          this, [this, ended = QPointer<claPublishLane>(lane)] { LaneEnded(ended.data()); }, Qt::QueuedConnection);
      continue;
    }
    mLanes.push_back(std::make_unique<claPublishLane>(static_cast<claPublishLane::Run&>(*this), n));
    mRun.LoginBegins(n);
    mLanes.back()->Connect();
  }
  // Logged in for files the run finds unchanged: they say goodbye, and stay until the next run
  // so that their QUIT is answered.
  for (auto& lane : ahead)
    if (lane) {
      if (!lane->Finished()) lane->End();
      mLanesAhead.push_back(std::move(lane));
    }
}

void claFtpSocket::HandOut() {
  // A refused file is being asked about: no lane takes new work until the answer.
  if (Holding()) return;
  for (const int number : mRun.WakeResting(SolvantoInfoFile)) {
    CallProtocolMessage(QStringLiteral("[%1] a file waits for this connection: the connection is made again").arg(number));
    MakeLaneAgain(number);
  }
  if (!mRun.BeginHandOut()) return;
  while (const std::optional<claPublishRun::Assignment> next = mRun.NextAssignment(SolvantoInfoFile))
    for (const qsizetype pos : next->Entries) mLanes[size_t(next->Lane - 1)]->Take(pos);
  mRun.EndHandOut();
  // A connection with nothing left to store goes: idle, it would only wait for the server (or a
  // router) to close it.
  for (const int number : mRun.TakeIdleLanesWithoutWork(SolvantoInfoFile)) mLanes[size_t(number - 1)]->End();
  // The lanes are numbered in the order they opened: those added are the next.
  const int before = mRun.LanesStarted();
  if (const int more = mRun.AnotherLanes(SolvantoInfoFile); more > 0) {
    CallProtocolMessage(LogTag() + QStringLiteral("every connection waits for the server: %1 more are made (%2 to %3 of at most %4)")
                                       .arg(more)
                                       .arg(before + 1)
                                       .arg(before + more)
                                       .arg(mRun.LaneCount()));
    for (int number = before + 1; number <= before + more; ++number) {
      mLanes.push_back(std::make_unique<claPublishLane>(static_cast<claPublishLane::Run&>(*this), number));
      mRun.LoginBegins(number);
      mLanes.back()->Connect();
    }
  }
  // The last check an addition waited for may have come with this lane's end.
  if (mRun.ParkedMayGoOn()) ResumeParked();
}

void claFtpSocket::LaneReady(claPublishLane& lane) {
  if (!mRun.LanesOpen() || Quitting()) return;
  TakeLaneRecord(lane);
  const int took = mRun.HostTook();
  mRun.LaneReady(lane.Number());
  if (TakenConnections && mRun.HostTook() > 0 && mRun.HostTook() != took)
    claPublishDialogRules::RememberConnectionsTaken(*TakenConnections, Address, Port, User, mRun.HostTook());
  // Past the count the account remembers and nothing refused: the host takes this many now (a
  // count is kept up to the most a run may ask for).
  if (TakenConnections && mRun.HostTook() == 0)
    if (const int before = HostTookBefore(), now = std::min(mRun.TakenAtOnce(), OverSsh() ? kMaxConnections : kMaxFtpConnections); before > 0 && now > before)
      claPublishDialogRules::RememberConnectionsTaken(*TakenConnections, Address, Port, User, now);
  HandOut();
}

qsizetype claFtpSocket::ReserveFor(claPublishLane& lane) {
  if (Quitting()) return 0;
  return mRun.ReserveFor(lane.Number(), SolvantoInfoFile);
}

void claFtpSocket::LaneMovesOn(claPublishLane& lane) {
  if (mRun.LanesOpen()) TakeLaneRecord(lane);
  mRun.LaneMovesOn(lane.Number());
}

void claFtpSocket::ConfirmationSent() {
  if (!mRun.AdditionConfirmed()) return;
  // The caller takes the run's next step itself.
  const bool advancing = std::exchange(mAdvancing, true);
  HandOut();
  mAdvancing = advancing;
}

void claFtpSocket::LaneStored(claPublishLane& lane) {
  if (!mRun.LanesOpen() || Quitting()) return;
  const qsizetype pos = mRun.LaneBook(lane.Number()).Entry;
  // A reserved file that this store's hold gives back leaves the lane's book (the passive
  // connection the lane opened for it waits for its next file).
  mRun.LaneStored(lane.Number(), SolvantoInfoFile);
  AfterLaneStored(pos);
}

void claFtpSocket::LaneEntryThrough(claPublishLane& lane, qsizetype pos, bool stored) {
  if (!mRun.LanesOpen() || Quitting()) return;
  // A failed entry reaches the run's record at once: the lane may still be storing when the run ends.
  TakeLaneRecord(lane);
  mRun.LaneEntryThrough(lane.Number(), pos, stored, SolvantoInfoFile);
  if (stored) AfterLaneStored(pos);
}

void claFtpSocket::AfterLaneStored(qsizetype pos) {
  mStoredAny = true;
  Event_StatusChanged(ConnectionStatus::Uploading, pos * 100, Uploads.Count() * 100, QFileInfo(Uploads.Local(pos)).fileName(),
                      100);
  ResumeParked();
}

void claFtpSocket::LaneEnded(claPublishLane* lane) {
  if (!lane) return;
  const int number = lane->Number();
  // Only the run's lane of that number: one that connected ahead and ended before the run had
  // lanes is told when the run takes it (OpenLanes), and one replaced since is past.
  if (number < 1 || size_t(number) > mLanes.size() || mLanes[size_t(number - 1)].get() != lane) return;
  const QString reason = lane->LastError();
  if (!mRun.LanesOpen() || mRun.LaneBook(number).Ended) return;
  if (Quitting()) {
    mRun.LaneLeaves(number);
    return;
  }
  const claPublishRun::LaneEnd end =
      mRun.LaneEnded(number, !lane->Lost()      ? claPublishRun::LaneExit::Failed
                             : lane->TimedOut() ? claPublishRun::LaneExit::TimedOut
                                                : claPublishRun::LaneExit::Lost);
  for (const QString& entry : end.GaveUp) {
    // The lane's own reason tells where the last cut came, when it gave the file up itself.
    // In the window's language: the window shows it as the run's end.
    QString why = claPublishEvents::Reason("PublishReasonCutOff", {entry, QString::number(claPublishRun::kMaxCuts)});
    if (reason.startsWith(why)) why = reason;
    else if (!reason.isEmpty()) why += QStringLiteral(" (%1)").arg(reason);
    mLife.RecordEntryError(why);
    CallProtocolMessage(LogTag() + why);
  }
  // The next run to this server starts with what it took.
  if (TakenConnections && mRun.HostTook() > 0)
    claPublishDialogRules::RememberConnectionsTaken(*TakenConnections, Address, Port, User, mRun.HostTook());
  if (end.SayFewer) {
    const QString one = ProtocolRules().Ssh ? QStringLiteral("session") : QStringLiteral("connection");
    // A server that let the login wait refused nothing: it did not answer in time.
    CallProtocolMessage(LogTag() + (lane->TimedOut()
                                        ? QStringLiteral("the server did not answer one more %1 in time (%2): the upload goes over fewer")
                                        : QStringLiteral("the server refused one more %1 (%2): the upload goes over fewer"))
                                       .arg(one, reason));
  }
  switch (end.Then) {
    case claPublishRun::AfterLane::HandOut: HandOut(); return;
    case claPublishRun::AfterLane::Reopen:
      CallProtocolMessage(QStringLiteral("[%1] %2: the connection is made again").arg(number).arg(reason));
      MakeLaneAgain(number);
      return;
    case claPublishRun::AfterLane::Rests:
      CallProtocolMessage(QStringLiteral("[%1] %2: made again once a file waits for it").arg(number).arg(reason));
      return;
    case claPublishRun::AfterLane::FailRun:
      TakeLaneRecord(*lane);
      // This connection may be anywhere in its conversation now, a reply still due.
      FailRunAt(!end.Why.isEmpty()  ? end.Why
                : reason.isEmpty() ? QStringLiteral("A connection of the upload ended")
                                   : reason,
                FailMoment::BetweenReplies);
      return;
    case claPublishRun::AfterLane::RunAloneLater: return;  // the step after the entry under way takes the walk back
    case claPublishRun::AfterLane::RunAlone:
      if (mRun.AdditionUnderWay() || mResuming || ReopenIdle()) return;
      if (IsConnected()) SendNextFile(false);
      return;
  }
}

void claFtpSocket::MakeLaneAgain(int number) {
  // The ended lane may still be on the stack of the event that told its end.
  mLanes[size_t(number - 1)].release()->deleteLater();
  mLanes[size_t(number - 1)] = std::make_unique<claPublishLane>(static_cast<claPublishLane::Run&>(*this), number);
  // While a refused file is asked about, the connection is made again with the answer.
  if (Holding()) mLanesAfterAnswer.push_back(number);
  else mLanes[size_t(number - 1)]->Connect();
}

void claFtpSocket::TransportHostTakesFewer() {
  if (!mRun.LanesOpen() || Quitting()) return;
  const int number = mRun.IdleLaneRefused();
  if (number <= 0) return;
  CallProtocolMessage(LogTag() + QStringLiteral("the server has no data connection for this one: connection %1, idle, goes").arg(number));
  if (TakenConnections && mRun.HostTook() > 0)
    claPublishDialogRules::RememberConnectionsTaken(*TakenConnections, Address, Port, User, mRun.HostTook());
  mLanes[size_t(number - 1)]->End();
}

void claFtpSocket::ResumeParked() {
  if (Holding()) return;  // the answer takes the walk up
  // A session that keeps several additions on its way sends the next one now.
  if (mRun.AdditionUnderWay()) {
    OwnConfirmMore();
    return;
  }
  // A connection being made again (TCP up, TLS or the login still under way) takes the walk up
  // itself once it is back in the run's folder: a command sent now would go into its login.
  if (!mRun.Parked() || mAdvancing || Quitting() || mRun.AdditionUnderWay() || mResuming) return;
  // A connection that stores as a lane takes its share of what is left (a tier just begun).
  if (!mRun.ParkedMayGoOn() && !mRun.RunMayClaim(SolvantoInfoFile)) return;
  // Closed by the server while it waited: made again now that there is something to send.
  if (ReopenIdle()) return;
  if (IsConnected()) SendNextFile(false);
}

void claFtpSocket::EndLanes() {
  EndLanesAhead();
  EndOpenLanes();
}

void claFtpSocket::EndOpenLanes() {
  if (!mRun.LanesOpen()) return;
  mRun.LanesEnded();
  for (const auto& lane : mLanes)
    if (!mRun.LaneBook(lane->Number()).Ended) {
      lane->End();
      // What a batch had in flight is in doubt: the run names it among the entries not sent.
      for (const QString& entry : lane->TakeFailed()) mRun.EntryFailed(entry);
    }
}

void claFtpSocket::TakeLaneRecord(claPublishLane& lane) {
  for (const QString& entry : lane.TakeFailed()) mRun.EntryFailed(entry);
  if (!lane.LastError().isEmpty() && mRun.AnyFailed()) mLife.RecordEntryError(lane.LastError());
}
