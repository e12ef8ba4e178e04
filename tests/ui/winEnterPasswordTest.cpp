/*
 * Checks the password prompt by answering it from a timer while Ask waits for the user. Answer
 * queues the reply, Ask shows the modal dialog, and the reply fills in the fields and ends it. OK
 * gives back the password and the remember choice; Cancel and the close box give back nothing.
 */
#include "Multilingual.h"
#include "claDialogButton.h"
#include "winEnterPassword.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class EnterPassword : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
  // Answers the prompt once it is shown.
  void Answer(std::function<void(winEnterPassword&)> answer) {
    // Has to be queued before Ask is called, as Ask returns only after the dialog has ended.
    QTimer::singleShot(0, qApp, [this, answer] {
      auto* dialog = qobject_cast<winEnterPassword*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Prompt and title are copied now, because the test reads them after Ask has returned.
      prompt = dialog->Label1()->text();
      title = dialog->windowTitle();
      answer(*dialog);
    });
  }
  QString prompt;
  QString title;
};

TEST_F(EnterPassword, NamesServerAndAccountAndAnswersWhatWasTyped) {
  Answer([](winEnterPassword& d) {
    d.txtPassword()->setText(QStringLiteral("s3cret"));
    d.cheRememberPassword()->setChecked(true);
    d.pusOK()->click();
  });
  const auto answer = winEnterPassword::Ask(QStringLiteral("ftp.example.com"), QStringLiteral("webmaster"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->password, QStringLiteral("s3cret"));
  EXPECT_TRUE(answer->remember);
  EXPECT_TRUE(prompt.contains(QStringLiteral("ftp.example.com")));
  EXPECT_TRUE(prompt.contains(QStringLiteral("webmaster")));
  EXPECT_FALSE(title.isEmpty());
}

TEST_F(EnterPassword, CancelOrCloseBoxAnswersNothing) {
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox);
    Answer([closeBox](winEnterPassword& d) {
      // Text is typed first, so an empty result shows that it was dropped and not merely missing.
      d.txtPassword()->setText(QStringLiteral("typed"));
      if (closeBox)
        d.close();
      else
        d.pusCancel()->click();
    });
    EXPECT_FALSE(winEnterPassword::Ask(QStringLiteral("ftp.example.com"), QStringLiteral("me")).has_value());
  }
}

TEST_F(EnterPassword, ServerNameIsShownAsPlainText) {
  // Built directly, without Ask, as nothing needs answering. As plain text the tags show literally
  // instead of being taken as markup.
  winEnterPassword dialog(QStringLiteral("<img src=x>"), QStringLiteral("<b>me</b>"));
  EXPECT_EQ(dialog.Label1()->textFormat(), Qt::PlainText);
  EXPECT_TRUE(dialog.Label1()->text().contains(QStringLiteral("<img src=x>")));
  EXPECT_EQ(dialog.txtPassword()->echoMode(), QLineEdit::Password);
}

}  // namespace
