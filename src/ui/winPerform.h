#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <functional>

class QKeyEvent;
class QLabel;
class QProgressBar;
struct claPerformProgress;

// The progress sheet of a background job: a sheet over the document window with the job's
// caption and a bar that follows the job's progress record, read every 50 ms. A Maximum of 0
// shows a busy bar without a level. The sheet has no button: a job cannot be cancelled from here,
// and Escape does not close it; it closes when the job's owner destroys it.
//
// The document window holds its own input while its job runs (winDocument::HoldingCommands), from
// the instant the job is asked for, before this sheet exists: so the sheet blocks nothing itself.
// A key pressed here goes to the window, which keeps a shortcut for after the job, and the sheet
// names what waits (Waiting), so that no command is lost without a word.
class winPerform : public QDialog {
  Q_OBJECT
 public:
  // `progress` must outlive the sheet (the job holds both and destroys the sheet first).
  winPerform(QWidget* document, const QString& caption, const claPerformProgress& progress);
  ~winPerform() override;

  QLabel* staMessage() const { return mMessage; }
  // What waits for the end of the job; hidden while nothing does.
  QLabel* staLater() const { return mLater; }
  QProgressBar* proPerform() const { return mBar; }
  QTimer* timProgress() { return &mTimer; }

  // The poll: copies the record into the bar and names the commands that wait.
  void timProgress_Action();
  // The captions of the commands that wait for the end of the job; empty: none.
  std::function<QStringList()> Waiting;

  // The waiting line of a sheet (this one's and the save's): names every command of `waiting` in
  // `line`, wrapped to `width`, and answers the height it then takes; hides it for none (0).
  static int ShowWaitingLine(QLabel& line, const QStringList& waiting, int width);

 public Q_SLOTS:
  void reject() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowWaiting();

  QLabel* mMessage;
  QLabel* mLater;
  QStringList mShownWaiting;
  QProgressBar* mBar;
  QTimer mTimer;
  const claPerformProgress* mProgress;
};
