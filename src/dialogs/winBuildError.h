#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The modal dialog in which a build problem is reported: a globe on the left, a bold headline, an
// explanation and either an information link or a labelled text field with OK and Cancel. The
// reporters (claShowBuildError, claShowPropertyBuildError) fill it, run it and read the answer;
// each report gets a dialog of its own.
//
// Main thread only.
class winBuildError : public QDialog {
  Q_OBJECT
 public:
  explicit winBuildError(QWidget* parent = nullptr);
  ~winBuildError() override;

  QLabel* staError() const { return mError; }
  QWidget* Canvas1() const { return mCanvas; }
  QLabel* staExplanation() const { return mExplanation; }
  QLabel* staInfoLink() const { return mInfoLink; }
  QPushButton* pusOK() const { return mOK; }
  QPushButton* pusCancel() const { return mCancel; }
  QLabel* staProperty() const { return mProperty; }
  QLineEdit* txtProperty() const { return mText; }

  QPushButton* ActionButton() const { return mOK; }
  QPushButton* CancelButton() const { return mCancel; }

  // Runs the dialog modally; answers the button that ended it, nullptr for the close box.
  QPushButton* ShowModal();

  // OK is enabled while the field's text passes this test; by default while it is not empty.
  void SetValueCheck(std::function<bool(const QString&)> check);

  // The address the information link opens (a localised text, so each language has its own page).
  QString InfoLinkUrl;

 Q_SIGNALS:
  // A click on the information link; the reporter's owner opens InfoLinkUrl.
  void InfoLinkActivated(const QString& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void txtProperty_TextChange(const QString& text);

  QLabel* mError = nullptr;
  QWidget* mCanvas = nullptr;
  QLabel* mExplanation = nullptr;
  QLabel* mInfoLink = nullptr;
  QPushButton* mOK = nullptr;
  QPushButton* mCancel = nullptr;
  QLabel* mProperty = nullptr;
  QLineEdit* mText = nullptr;
  QPointer<QPushButton> mPressed;
  std::function<bool(const QString&)> mValueCheck;
};
