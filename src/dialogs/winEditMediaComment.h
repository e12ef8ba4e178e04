#pragma once

#include <QDialog>

class QPlainTextEdit;

// The media comment dialog: one text area, OK and Cancel.
class winEditMediaComment : public QDialog {
  Q_OBJECT
 public:
  explicit winEditMediaComment(const QString& text, QWidget* parent = nullptr);
  QString Text() const;

 private:
  QPlainTextEdit* mText;
};
