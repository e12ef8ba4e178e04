#pragma once

#include "claWindowMenuWindow.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The find and replace window of Edit > Find: a search text, a replacement text, the find,
// replace and replace-all buttons and the whole-project box. Nothing searches with it yet: its
// controls only hold what the user types and ticks. Its captions are the same in every language.
// There is at most one; closing it drops it, so the next Find opens an empty one.
class winFind : public claWindowMenuWindow {
  Q_OBJECT
 public:
  explicit winFind(QWidget* parent = nullptr);
  ~winFind() override;

  // The open find window, or a new one.
  static winFind* Shared();
  // Shows the shared window and brings it to the front (the Edit > Find command).
  static void ShowShared();

  QLabel* Label1() const { return mLabel1; }
  QLabel* Label2() const { return mLabel2; }
  QPlainTextEdit* TextArea1() const { return mTextArea1; }
  QPlainTextEdit* TextArea2() const { return mTextArea2; }
  QPushButton* PushButton1() const { return mPushButton1; }
  QPushButton* PushButton2() const { return mPushButton2; }
  QPushButton* PushButton3() const { return mPushButton3; }
  QCheckBox* CheckBox1() const { return mCheckBox1; }

 protected:
  // The window keeps its own size: the one the other Window-menu windows share would not fit it.
  bool Event_DontRememberSize() override { return true; }

 private:
  static QPointer<winFind> sShared;
  QLabel* mLabel1 = nullptr;
  QLabel* mLabel2 = nullptr;
  QPlainTextEdit* mTextArea1 = nullptr;
  QPlainTextEdit* mTextArea2 = nullptr;
  QPushButton* mPushButton1 = nullptr;
  QPushButton* mPushButton2 = nullptr;
  QPushButton* mPushButton3 = nullptr;
  QCheckBox* mCheckBox1 = nullptr;
};
