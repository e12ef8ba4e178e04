#pragma once

#include <QString>
#include <functional>

// Where one publish client is in its life, and how its run ended.
//
// The phase goes Idle, Connecting, Securing (TLS), LoggingIn, Browsing, Uploading, Removing
// (what the build no longer has), Confirming (the final manifest), Quitting, Ended. A lost
// connection that is resumed goes back to Connecting and on to the run's phase again; once
// Quitting, the life goes on only to Ended, and a Reset (a new Initalize) starts it over. Every
// change goes through SetPhase, which logs it with why; setting the phase it is in logs nothing.
//
// Every failure goes through RecordError (the run fails) or RecordEntryError (one entry failed,
// the run goes on and its failed entries decide the end). The first reason recorded is the
// run's reason, whatever comes later: a lost connection stays the reason when the reconnections
// that follow fail as well.
//
// End tells the outcome once: Published when the run stored everything and did not fail,
// Cancelled when the user stopped a run that had not failed, Failed otherwise.
//
// Plain data on the client's thread; no locks.
class claPublishLife {
 public:
  enum class Phase { Idle, Connecting, Securing, LoggingIn, Browsing, Uploading, Removing, Confirming, Quitting, Ended };
  enum class Outcome { Open, Published, Cancelled, Failed };
  using Log = std::function<void(const QString& line)>;

  explicit claPublishLife(Log log = {}) : mLog(std::move(log)) {}

  Phase Current() const { return mPhase; }
  // Quitting or Ended: the client takes no new work.
  bool Quitting() const { return mPhase >= Phase::Quitting; }
  bool Ended() const { return mPhase == Phase::Ended; }
  // False (and nothing logged) when the change is refused: back from Quitting or Ended.
  bool SetPhase(Phase phase, const QString& why);

  void RecordError(const QString& reason);
  void RecordEntryError(const QString& reason);
  void RecordCancel() { mCanceled = true; }
  bool RunFailed() const { return mRunFailed; }
  // The phase the run was in when it first failed (Idle until it has).
  Phase FailedIn() const { return mFailedIn; }
  bool Canceled() const { return mCanceled; }
  QString Reason() const { return mReason; }

  // A new run on the same connection: no failure and no reason yet. A Cancel stays.
  void BeginRun();
  // Ends the life with the outcome; `storedEverything`: every entry of the run is on the server.
  // False when the end was told before.
  bool End(bool storedEverything, const QString& why);
  Outcome Result() const { return mOutcome; }

  // Idle again, with no failure, reason, cancel or outcome; not logged.
  void Reset();

  static QString Name(Phase phase);
  static QString Name(Outcome outcome);

 private:
  Log mLog;
  Phase mPhase = Phase::Idle;
  Outcome mOutcome = Outcome::Open;
  bool mRunFailed = false;
  Phase mFailedIn = Phase::Idle;
  bool mCanceled = false;
  QString mReason;
};
