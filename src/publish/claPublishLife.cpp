/*
 * Gathers a publish client's phase, failures, cancel and first reason, and weighs them into one
 * outcome when the life ends. BeginRun clears the last run's failure but leaves the phase and a
 * cancel as they are. Reset writes the phase directly, past the refusals of SetPhase, and so is
 * the way out of Ended.
 */
#include "claPublishLife.h"

bool claPublishLife::SetPhase(Phase phase, const QString& why) {
  // Tested before the refusal below, so asking for Ended while in Ended gives true; End therefore
  // needs its own check to tell a second end.
  if (phase == mPhase) return true;
  // A connection on its way out is never taken up again; only a Reset starts a new life.
  if (mPhase == Phase::Ended || (mPhase == Phase::Quitting && phase != Phase::Ended)) return false;
  if (mLog) mLog(QStringLiteral("phase %1 -> %2 (%3)").arg(Name(mPhase), Name(phase), why));
  mPhase = phase;
  return true;
}

void claPublishLife::RecordError(const QString& reason) {
  // Later failures leave this alone: one in Uploading, then one in Connecting, keeps Uploading.
  if (!mRunFailed) mFailedIn = mPhase;
  mRunFailed = true;
  RecordEntryError(reason);
}

void claPublishLife::RecordEntryError(const QString& reason) {
  if (mReason.isEmpty()) mReason = reason;
}

void claPublishLife::BeginRun() {
  mRunFailed = false;
  mFailedIn = Phase::Idle;
  mReason.clear();
  mOutcome = Outcome::Open;
}

bool claPublishLife::End(bool storedEverything, const QString& why) {
  if (mPhase == Phase::Ended) return false;
  // A failure outweighs everything, and complete storage outweighs a cancel: stored, canceled and
  // not failed gives Published, since the stop came too late to matter.
  mOutcome = storedEverything && !mRunFailed ? Outcome::Published
             : mCanceled && !mRunFailed      ? Outcome::Cancelled
                                             : Outcome::Failed;
  // The outcome is set first because its name goes into the logged reason.
  SetPhase(Phase::Ended, why + QStringLiteral(", ") + Name(mOutcome));
  return true;
}

void claPublishLife::Reset() {
  mPhase = Phase::Idle;
  mOutcome = Outcome::Open;
  mRunFailed = false;
  mFailedIn = Phase::Idle;
  mCanceled = false;
  mReason.clear();
}

QString claPublishLife::Name(Phase phase) {
  switch (phase) {
    case Phase::Idle: return QStringLiteral("idle");
    case Phase::Connecting: return QStringLiteral("connecting");
    case Phase::Securing: return QStringLiteral("securing");
    case Phase::LoggingIn: return QStringLiteral("logging in");
    case Phase::Browsing: return QStringLiteral("browsing");
    case Phase::Uploading: return QStringLiteral("uploading");
    case Phase::Removing: return QStringLiteral("removing");
    case Phase::Confirming: return QStringLiteral("confirming");
    case Phase::Quitting: return QStringLiteral("quitting");
    case Phase::Ended: return QStringLiteral("ended");
  }
  return {};
}

QString claPublishLife::Name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Open: return QStringLiteral("open");
    case Outcome::Published: return QStringLiteral("published");
    case Outcome::Cancelled: return QStringLiteral("cancelled");
    case Outcome::Failed: return QStringLiteral("failed");
  }
  return {};
}
