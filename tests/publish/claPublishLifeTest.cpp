// A publish client's life: the phase changes only forward once it quits, each change is logged
// once with its reason, the first failure stays the run's reason, and the end says how it went.
#include "claPublishLife.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {
using Phase = claPublishLife::Phase;
using Outcome = claPublishLife::Outcome;

// One scripted call on the life, with its arguments. Which members count depends on the kind: To
// reads phase and text, Error and EntryError read text, End reads text and stored, and Cancel
// reads none.
struct Step {
  enum Kind { To, Error, EntryError, Cancel, End } kind;
  Phase phase = Phase::Idle;
  const char* text = "";  // the reason, or why
  bool stored = false;    // End: every entry is on the server
};
// The default reason is the text "why", so a step without one of its own is expected in the log as
// "(why)".
Step To(Phase p, const char* why = "why") { return {Step::To, p, why}; }
Step Error(const char* reason) { return {Step::Error, Phase::Idle, reason}; }
Step EntryError(const char* reason) { return {Step::EntryError, Phase::Idle, reason}; }
Step Cancel() { return {Step::Cancel}; }
// The fixed text "closed" comes back in the log beside the outcome: End(true) after quitting is
// expected as "phase quitting -> ended (closed, published)".
Step End(bool stored) { return {Step::End, Phase::Idle, "closed", stored}; }
}  // namespace

// Each row plays its steps on a new life and then checks the final state and the whole log. The
// refused login, for example, has five steps but four log lines: its Error changes no phase, so it
// shows only in the reason and in the word "failed" of the last line.
TEST(PublishLife, EachChangeIsLoggedOnceTheFirstReasonStaysAndTheEndTellsTheOutcome) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    Phase phase;
    Outcome outcome;
    // The first failure's text, or empty when the run had none; a cancel alone leaves it empty,
    // since the outcome already tells it.
    const char* reason;
    // Every line expected, in order. Steps that are refused or repeat the current phase have no
    // line here, so an extra line fails the row.
    QStringList log;
  } rows[] = {
      {"a success",
       {To(Phase::Connecting), To(Phase::Securing), To(Phase::LoggingIn), To(Phase::Browsing), To(Phase::Uploading),
        To(Phase::Removing), To(Phase::Confirming), To(Phase::Quitting, "QUIT"), End(true)},
       Phase::Ended,
       Outcome::Published,
       "",
       {"phase idle -> connecting (why)", "phase connecting -> securing (why)", "phase securing -> logging in (why)",
        "phase logging in -> browsing (why)", "phase browsing -> uploading (why)", "phase uploading -> removing (why)",
        "phase removing -> confirming (why)", "phase confirming -> quitting (QUIT)",
        "phase quitting -> ended (closed, published)"}},
      {"a refused login",
       {To(Phase::Connecting), To(Phase::LoggingIn), Error("The server refused the login: 530"),
        To(Phase::Quitting, "login refused"), End(false)},
       Phase::Ended,
       Outcome::Failed,
       "The server refused the login: 530",
       {"phase idle -> connecting (why)", "phase connecting -> logging in (why)",
        "phase logging in -> quitting (login refused)", "phase quitting -> ended (closed, failed)"}},
      {"a cut, and no connection to be had again",
       {To(Phase::Uploading), To(Phase::Connecting, "resume"), Error("The connection ended: closed"),
        Error("Cannot connect: refused"), To(Phase::Quitting, "no connection"), End(false)},
       Phase::Ended,
       Outcome::Failed,
       "The connection ended: closed",
       {"phase idle -> uploading (why)", "phase uploading -> connecting (resume)",
        "phase connecting -> quitting (no connection)", "phase quitting -> ended (closed, failed)"}},
      {"a cancel",
       {To(Phase::Uploading), Cancel(), To(Phase::Quitting, "cancelled"), End(false)},
       Phase::Ended,
       Outcome::Cancelled,
       "",
       {"phase idle -> uploading (why)", "phase uploading -> quitting (cancelled)",
        "phase quitting -> ended (closed, cancelled)"}},
      {"a cancel after a failure",
       {To(Phase::Uploading), Error("The server refused a command"), Cancel(), To(Phase::Quitting), End(false)},
       Phase::Ended,
       Outcome::Failed,
       "The server refused a command",
       {"phase idle -> uploading (why)", "phase uploading -> quitting (why)", "phase quitting -> ended (closed, failed)"}},
      {"a refused entry: the run goes on, and fails at its end",
       {To(Phase::Uploading), EntryError("The server refused a.html"), EntryError("The server refused b.html"),
        To(Phase::Confirming), To(Phase::Quitting), End(false)},
       Phase::Ended,
       Outcome::Failed,
       "The server refused a.html",
       {"phase idle -> uploading (why)", "phase uploading -> confirming (why)", "phase confirming -> quitting (why)",
        "phase quitting -> ended (closed, failed)"}},
      {"the phase it is in, again: nothing logged",
       {To(Phase::Browsing), To(Phase::Browsing), To(Phase::Browsing)},
       Phase::Browsing,
       Outcome::Open,
       "",
       {"phase idle -> browsing (why)"}},
      {"back from quitting, and a second end: refused and not logged",
       {To(Phase::Uploading), To(Phase::Quitting), To(Phase::Connecting), To(Phase::Uploading), End(true), End(false),
        To(Phase::Quitting)},
       Phase::Ended,
       Outcome::Published,
       "",
       {"phase idle -> uploading (why)", "phase uploading -> quitting (why)",
        "phase quitting -> ended (closed, published)"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QStringList log;
    // The callback appends to this row's log by reference, so the log is declared before the life
    // and outlives it.
    claPublishLife life([&](const QString& line) { log.append(line); });
    for (const Step& step : r.steps) {
      // The results of SetPhase and End are dropped here: a refused call shows by its missing log
      // line and the unchanged state. The test below checks the returned values themselves.
      switch (step.kind) {
        case Step::To: life.SetPhase(step.phase, QString::fromUtf8(step.text)); break;
        case Step::Error: life.RecordError(QString::fromUtf8(step.text)); break;
        // An entry's error does not end the run, yet it counts at the end. With a.html and then
        // b.html refused, the reason stays a.html's, and the outcome is Failed although the phases
        // went on through confirming.
        case Step::EntryError: life.RecordEntryError(QString::fromUtf8(step.text)); break;
        case Step::Cancel: life.RecordCancel(); break;
        // In the last row End(true) comes before End(false), and the outcome must stay Published:
        // the second call may neither log nor overwrite it.
        case Step::End: life.End(step.stored, QString::fromUtf8(step.text)); break;
      }
    }
    EXPECT_EQ(life.Current(), r.phase) << claPublishLife::Name(life.Current()).toStdString();
    EXPECT_EQ(life.Result(), r.outcome) << claPublishLife::Name(life.Result()).toStdString();
    EXPECT_EQ(life.Reason(), QString::fromUtf8(r.reason));
    // The lists are compared whole, which checks order and count as well as text; on failure the
    // actual log is printed one line each.
    EXPECT_EQ(log, r.log) << log.join(u'\n').toStdString();
  }
}

// Two ways to start over are told apart: BeginRun clears the failure and its reason but keeps the
// cancel, while Reset also takes back the phase, the outcome and the cancel.
TEST(PublishLife, ANewRunForgetsTheLastFailureAndAResetForgetsEverything) {
  // Built without a log function, so every change below must also work when nobody listens.
  claPublishLife life;
  life.SetPhase(Phase::Browsing, QStringLiteral("logged in"));
  life.RecordError(QStringLiteral("a listing failed"));
  life.RecordCancel();
  // Called with both an error and a cancel recorded, so that the checks after it show which of the
  // two survives.
  life.BeginRun();
  EXPECT_FALSE(life.RunFailed());
  EXPECT_TRUE(life.Reason().isEmpty());
  EXPECT_TRUE(life.Canceled()) << "a Cancel is the client's, not one run's";
  life.SetPhase(Phase::Quitting, QStringLiteral("cancelled"));
  EXPECT_TRUE(life.End(false, QStringLiteral("closed")));
  // The second call passes the opposite outcome, so a life that accepted it would also turn a
  // failed end into a published one.
  EXPECT_FALSE(life.End(true, QStringLiteral("closed"))) << "the end is told once";
  life.Reset();
  EXPECT_EQ(life.Current(), Phase::Idle);
  EXPECT_EQ(life.Result(), Outcome::Open);
  EXPECT_FALSE(life.Canceled());
  // Connecting lies behind Ended, and phases only go forward after quitting; that this change is
  // accepted shows that Reset lifted the bar as well as the phase's name.
  EXPECT_TRUE(life.SetPhase(Phase::Connecting, QStringLiteral("again")));
}
