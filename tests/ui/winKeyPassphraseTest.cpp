#include "Multilingual.h"
#include "claDialogButton.h"
#include "claKeychain.h"
#include "claPasswordManager.h"
#include "winKeyPassphrase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A keychain that holds nothing and counts what it was asked to store.
class EmptyKeychain : public claKeychain {
 public:
  int adds = 0;
  Result FindPassword(const QString&, const QString&) override { return {Status::NotFound, {}, {}}; }
  Result DeletePassword(const QString&, const QString&) override { return {Status::NotFound, {}, {}}; }
  Result AddPassword(const QString&, const QString&, const QString&) override {
    ++adds;
    return {Status::Ok, {}, {}};
  }
};

class KeyPassphrase : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
  // The user's part, in turn, each time the sheet comes up: the text typed, or a null string to
  // press Cancel. Records what each sheet said and over which window it came.
  void User(const QStringList& answers) {
    pending = answers;
    Poll();
  }
  void Poll() {
    QTimer::singleShot(0, &context, [this] {
      auto* sheet = qobject_cast<winKeyPassphrase*>(QApplication::activeModalWidget());
      if (!sheet) return Poll();
      shown << sheet->Label1()->text();
      parents << sheet->parentWidget();
      const QString answer = pending.isEmpty() ? QString() : pending.takeFirst();
      if (answer.isNull()) {
        sheet->pusCancel()->click();
        return;
      }
      sheet->txtPassphrase()->setText(answer);
      sheet->pusOK()->click();
    });
  }
  const QString key = QStringLiteral("/home/me/.ssh/id_ed25519");
  QStringList pending;
  QStringList shown;
  QList<QWidget*> parents;
  QObject context;  // a watch still waiting ends with the test
};

TEST_F(KeyPassphrase, TheSheetNamesTheKeyAndAnswersWhatWasTyped) {
  QWidget window;
  window.show();
  User({QStringLiteral("s3cret phrase")});
  EXPECT_EQ(winKeyPassphrase::Ask(&window, key, false), std::optional<QString>(QStringLiteral("s3cret phrase")));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(key)) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(QStringLiteral("never saved"))) << shown[0].toStdString();
  EXPECT_EQ(parents[0], &window) << "a sheet over the publish window";

  // After a wrong one it says so.
  User({QStringLiteral("again")});
  EXPECT_TRUE(winKeyPassphrase::Ask(&window, key, true).has_value());
  EXPECT_TRUE(shown[1].contains(QStringLiteral("does not open"))) << shown[1].toStdString();
  EXPECT_FALSE(shown[0].contains(QStringLiteral("does not open")));
}

TEST_F(KeyPassphrase, CancelOrTheCloseBoxAnswersNothing) {
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox);
    QTimer::singleShot(0, qApp, [closeBox] {
      auto* sheet = qobject_cast<winKeyPassphrase*>(QApplication::activeModalWidget());
      ASSERT_NE(sheet, nullptr);
      sheet->txtPassphrase()->setText(QStringLiteral("typed"));
      if (closeBox) sheet->close();
      else sheet->pusCancel()->click();
    });
    EXPECT_FALSE(winKeyPassphrase::Ask(nullptr, key, false).has_value());
  }
}

TEST_F(KeyPassphrase, TheFileNameIsPlainTextAndThePassphraseHidden) {
  winKeyPassphrase sheet(QStringLiteral("/keys/<img src=x>"), false);
  EXPECT_EQ(sheet.Label1()->textFormat(), Qt::PlainText);
  EXPECT_TRUE(sheet.Label1()->text().contains(QStringLiteral("<img src=x>")));
  EXPECT_EQ(sheet.txtPassphrase()->echoMode(), QLineEdit::Password);
}

// The run's memory answers for a key it holds, is not offered again once it was wrong, and
// forgets a key whose sheet was cancelled; nothing reaches the keychain or the settings.
TEST_F(KeyPassphrase, ThePassphraseIsKeptForTheRunOnlyAndNotAfterItWasWrong) {
  auto owned = std::make_unique<EmptyKeychain>();
  EmptyKeychain* keychain = owned.get();
  claPasswordManager memory(std::move(owned));
  const struct {
    const char* name;
    bool wrongBefore;
    QStringList typed;  // the sheet's answers (null: Cancel); none: no sheet may come
    std::optional<QString> answer;
    QString keptAfter;
  } steps[] = {
      {"first: the sheet", false, {QStringLiteral("first")}, QStringLiteral("first"), QStringLiteral("first")},
      {"next login: the memory", false, {}, QStringLiteral("first"), QStringLiteral("first")},
      {"the memory's was wrong: the sheet", true, {QStringLiteral("second")}, QStringLiteral("second"),
       QStringLiteral("second")},
      {"wrong again, then cancelled", true, {QString()}, std::nullopt, QString()},
      {"after the cancel: the sheet", false, {QStringLiteral("third")}, QStringLiteral("third"), QStringLiteral("third")},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    shown.clear();
    if (!step.typed.isEmpty()) User(step.typed);
    EXPECT_EQ(winKeyPassphrase::AskRemembered(nullptr, &memory, key, step.wrongBefore), step.answer);
    EXPECT_EQ(shown.size(), step.typed.size());
    EXPECT_EQ(memory.KeyPassphrase(key), step.keptAfter);
  }
  EXPECT_EQ(memory.KeyPassphrase(QStringLiteral("/another/key")), QString());
  EXPECT_EQ(keychain->adds, 0);
  EXPECT_TRUE(memory.GetSave().isEmpty());
}

}  // namespace
