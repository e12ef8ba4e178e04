#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "claFtpTimer.h"

class QNetworkAccessManager;
class QNetworkReply;
class claPublishWindowServer;

// The check of the server probe of one publish run, while the upload pauses after the probe:
// GET <page address>/solvantoServerCheck.php and read its JSON. The right test id goes on (after
// a message when the server has no PHP or an old one); another reply or a failed request asks for
// the page address again (the project's build context asks; Ignore goes on, Escape ends the run
// unpublished); no reply within the
// give-up time goes on without a message. A project without an address that gets none when asked
// (cancelled, or nobody to ask) fails the run at once. It ends in exactly one ContinuePublish or
// FailFromCheck of its client. Main thread.
//
// The check holds the run from its start to its end, as a refused file's question does
// (claFtpSocket::HoldForCheck): a connection the server ends meanwhile (its idle limit while
// the user reads a question) is made again when the run goes on. Its questions and messages are
// never shown from inside a network reply's signal, whose loop could end the run under the box:
// they go to the window (tcpServer_ServerCheckAsks) after the reply has returned.
class claServerCheck : public QObject {
 public:
  static constexpr int kStartDelayMs = 10;
  static constexpr int kRequestTimeoutMs = 60000;
  static constexpr qint64 kMaxReplyBytes = 64 * 1024;

  explicit claServerCheck(claPublishWindowServer& client);
  ~claServerCheck() override;
  // Adjusts the page address by the hosting aliases, asks for one when the project has none and
  // sends the first request.
  void Start();
  bool Done() const { return mDone; }
  enum class Outcome { Running, Confirmed, NoPhp, OldPhp, Ignored, GaveUp, Cancelled };
  Outcome Result() const { return mOutcome; }
  QString RequestedAddress() const { return mRequested; }

 private:
  // Missing: the project has no address yet, and no answer ends the run. CheckFailed: the probe
  // did not answer as ours; the question's "Ignore" goes on unchecked, shutting it ends the run.
  enum class Ask { Missing, CheckFailed };
  void AskAddress(Ask ask);
  // `step` once the event under way has returned, through the window's turn for its boxes;
  // dropped when the check or the run has ended meanwhile.
  void Later(std::function<void()> step);
  // The check still decides: it is there, not over, and its run was not stopped.
  static bool Goes(const QPointer<claServerCheck>& check);
  // The run goes on unchecked or checked, or ends failed: the hold ends with it.
  void EndFailed(const QString& reason);
  void Send();
  void Replied();
  void Failed();
  void GiveUp();
  void Continue(Outcome outcome);

  claPublishWindowServer& mClient;
  std::unique_ptr<QNetworkAccessManager> mNetwork;
  QNetworkReply* mReply = nullptr;
  claFtpTimer mStartCheck;
  claFtpTimer mTimeout;
  QString mPageUrl;
  QString mRequested;
  bool mDone = false;
  bool mOver = false;
  bool mHolding = false;  // the run is held for the check (HoldForCheck)
  Outcome mOutcome = Outcome::Running;
};
