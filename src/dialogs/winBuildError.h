#pragma once

#include "claBuildErrorReport.h"

#include "claDialogWindow.h"

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;
class claDialogButton;
class claLabelLink;

// The modal dialog in which a build problem is reported: a globe on the left, a bold headline, an
// explanation and either an information link or a labelled text field with OK and Cancel. The
// reporters (claShowBuildError, claShowPropertyBuildError) fill it, run it and read the answer;
// each report gets a dialog of its own.
//
// Main thread only.
class winBuildError : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winBuildError(QWidget* parent = nullptr);

  // Shows a build's error report modally, one at a time, after a beep. Given when the report asks
  // for a value and the user confirmed one (in `value`); Declined by the cancel button (and by OK
  // on a report that asks nothing); Dismissed by Escape or the close box.
  static claBuildErrorAnswer ShowReport(const claBuildErrorReport& report, QString* value);
  ~winBuildError() override;

  QLabel* staError() const { return mError; }
  QWidget* Canvas1() const { return mCanvas; }
  QLabel* staExplanation() const { return mExplanation; }
  claLabelLink* staInfoLink() const { return mInfoLink; }
  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }
  QLabel* staProperty() const { return mProperty; }
  QLineEdit* txtProperty() const { return mText; }

  // The caption of the cancel button when not empty; the dialog's standard caption otherwise.
  // Applied when the dialog opens, after the base has given the buttons their standard captions.
  QString CancelCaption;
  // The title the window shows when it opens; empty: the build error's.
  QString Title;

  // OK is enabled while the field's text passes this test; by default while it is not empty.
  void SetValueCheck(std::function<bool(const QString&)> check);
  // Sets the message and the explanation, each shown whole: a message longer than its two lines
  // (a file's reason with a long path) and a long explanation move what lies below them down and
  // make the window taller. A path may wrap after any "/".
  void SetTexts(const QString& message, const QString& explanation);

 protected:
  void Event_Open() override;
  void Event_ChangeButtonCaption() override;
  // Escape shuts the window: the cancel button may read "Ignore" and go on, which Escape must not.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void txtProperty_TextChange(const QString& text);

  QLabel* mError = nullptr;
  QWidget* mCanvas = nullptr;
  QLabel* mExplanation = nullptr;
  claLabelLink* mInfoLink = nullptr;
  claDialogButton* mOK = nullptr;
  claDialogButton* mCancel = nullptr;
  QLabel* mProperty = nullptr;
  QLineEdit* mText = nullptr;
  std::function<bool(const QString&)> mValueCheck;
};
