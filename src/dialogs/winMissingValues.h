#pragma once

#include "claBuildErrorReport.h"
#include "claDialogWindow.h"

#include <QStringList>
#include <vector>

class QLabel;
class QLineEdit;
class claDialogButton;

// The sheet in which a build asks for every setting it found missing at once: one row each, with
// the report's message above a labelled field. OK is enabled while every field holds a value its
// setting takes; Cancel, the close box and Escape cancel the build.
//
// Main thread only.
class winMissingValues : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winMissingValues(const std::vector<claBuildErrorReport>& reports, QWidget* parent = nullptr);
  ~winMissingValues() override;

  // Shows the sheet modally after a beep, one build's sheet or report at a time. True when the
  // user confirmed it; `values` then holds one text per report, in their order.
  static bool ShowReports(const std::vector<claBuildErrorReport>& reports, QStringList* values);

  QLabel* staMessage() const { return mMessage; }
  const std::vector<QLineEdit*>& Fields() const { return mFields; }
  const std::vector<QLabel*>& Captions() const { return mCaptions; }
  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }
  QStringList Values() const;

 protected:
  void Event_Open() override;

 private:
  void UpdateOK();

  std::vector<claBuildErrorReport> mReports;
  QLabel* mMessage = nullptr;
  std::vector<QLabel*> mCaptions;
  std::vector<QLineEdit*> mFields;
  claDialogButton* mOK = nullptr;
  claDialogButton* mCancel = nullptr;
};
