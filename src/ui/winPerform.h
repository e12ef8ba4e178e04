#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
struct claPerformProgress;

// The progress sheet of a background job: a window-modal sheet over the document window with the
// job's caption and a bar that follows the job's progress record, read every 50 ms. A Maximum of 0
// shows a busy bar without a level. The sheet has no button: a job cannot be cancelled from here,
// and Escape does not close it; it closes when the job's owner destroys it.
class winPerform : public QDialog {
  Q_OBJECT
 public:
  // `progress` must outlive the sheet (the job holds both and destroys the sheet first).
  winPerform(QWidget* document, const QString& caption, const claPerformProgress& progress);
  ~winPerform() override;

  QLabel* staMessage() const { return mMessage; }
  QProgressBar* proPerform() const { return mBar; }
  QTimer* timProgress() { return &mTimer; }

  // The poll: copies the record into the bar.
  void timProgress_Action();

 public Q_SLOTS:
  void reject() override {}

 private:
  QLabel* mMessage;
  QProgressBar* mBar;
  QTimer mTimer;
  const claPerformProgress* mProgress;
};
