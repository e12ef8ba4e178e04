// The sheet of missing settings: one labelled field per setting, in the order given, OK only
// while every field holds a value its setting takes, and the title asks instead of announcing
// a failure.
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claShowPropertyBuildError.h"
#include "winBuildError.h"
#include "winMissingValues.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Three settings that differ in how their field starts: a password with nothing in it, an address
// that has just a placeholder, and a recipient whose value is already filled in. The tests address
// the fields by this order.
std::vector<claBuildErrorReport> Reports() {
  return {
      claShowPropertyBuildError::Report(nullptr, QStringLiteral("The blog needs a password."), QStringLiteral("AdminPassword"),
                                        QStringLiteral("Admin password"), QString(), QString(), QString(), QString()),
      claShowPropertyBuildError::Report(nullptr, QStringLiteral("The sitemap needs the address."), QStringLiteral("PageUrl"),
                                        QStringLiteral("Address"), QString(), QStringLiteral("https://"), QString(), QString()),
      claShowPropertyBuildError::Report(nullptr, QStringLiteral("The form needs a recipient."), QStringLiteral("Email"),
                                        QStringLiteral("Recipient"), QStringLiteral("me@example.com"), QString(), QString(),
                                        QString()),
  };
}
}  // namespace

TEST(MissingValuesSheet, OneFieldPerSettingAndOkOnlyWhenEveryOneTakesItsValue) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  winMissingValues sheet(Reports());
  sheet.show();
  EXPECT_EQ(sheet.windowTitle(), Multilingual::GetString(QStringLiteral("BuildMissingValuesTitle")));
  // Guards against both keys giving the same text, which the check before it would not notice.
  EXPECT_NE(sheet.windowTitle(), Multilingual::GetString(QStringLiteral("BuildErrorTitle")));
  // An ASSERT, because the lines after it index the fields up to 2.
  ASSERT_EQ(sheet.Fields().size(), 3u);
  EXPECT_EQ(sheet.Captions()[1]->text(), QStringLiteral("Address"));
  EXPECT_EQ(sheet.Fields()[0]->echoMode(), QLineEdit::Password);
  // The placeholder is a hint and not a value: the address still counts as empty, as the second
  // case below shows.
  EXPECT_EQ(sheet.Fields()[1]->placeholderText(), QStringLiteral("https://"));
  EXPECT_EQ(sheet.Fields()[2]->text(), QStringLiteral("me@example.com"));

  // The recipient is left alone in all cases, so its preset value has to count as filled in. An
  // address without a scheme is accepted, one with a space is not.
  const struct {
    const char* name;
    const char* password;
    const char* address;
    bool enabled;
  } cases[] = {
      {"nothing typed", "", "", false},
      {"the password alone", "pw", "", false},
      {"an address that cannot be used", "pw", "exa mple.org", false},
      {"every field", "pw", "www.example.org", true},
  };
  // OK has to follow the text at once; no focus change or Return comes between typing and the
  // check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sheet.Fields()[0]->setText(QString::fromUtf8(c.password));
    sheet.Fields()[1]->setText(QString::fromUtf8(c.address));
    EXPECT_EQ(sheet.pusOK()->isEnabled(), c.enabled);
  }
  EXPECT_EQ(sheet.Values(), (QStringList{"pw", "www.example.org", "me@example.com"}));
  // With SOLVANTO_SCREENSHOTS set, the sheet is also written there for a look.
  if (const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS"); !folder.isEmpty()) {
    QDir().mkpath(folder);
    sheet.grab().save(QDir(folder).filePath(QStringLiteral("missing-values-sheet.png")));
  }
  // No two fields of the sheet share a point.
  for (size_t a = 0; a < sheet.Fields().size(); ++a)
    for (size_t b = a + 1; b < sheet.Fields().size(); ++b)
      EXPECT_FALSE(sheet.Fields()[a]->geometry().intersects(sheet.Fields()[b]->geometry()));
}

// ShowReports creates the sheet itself and returns after it has closed, so a timer started
// beforehand has to find the sheet and answer it.
TEST(MissingValuesSheet, ShowReportsAnswersTheTypedValuesOrNothingOnCancel) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    // Answers the sheet once it shows.
    QTimer answer;
    // Repeats until the sheet is visible; a single shot could fire too early and leave the call
    // waiting.
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<winMissingValues*>(w); sheet && sheet->isVisible()) {
          // Stopped before the click, so no later tick can answer a second time.
          answer.stop();
          sheet->Fields()[0]->setText(QStringLiteral("pw"));
          sheet->Fields()[1]->setText(QStringLiteral("example.org"));
          (confirm ? sheet->pusOK() : sheet->pusCancel())->click();
          return;
        }
    });
    answer.start();
    // A marker that shows whether the list was written: a cancel must leave it as it is.
    QStringList values{QStringLiteral("untouched")};
    EXPECT_EQ(winMissingValues::ShowReports(Reports(), &values), confirm);
    // On OK the preset recipient is returned along with the two typed values.
    const QStringList expected = confirm ? QStringList{"pw", "example.org", "me@example.com"} : QStringList{"untouched"};
    EXPECT_EQ(values, expected);
  }
}

// A question that belongs to a publish carries its own title; a build's report keeps the title of
// a build that failed.
TEST(BuildErrorWindow, TakesTheTitleOfItsReport) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  // The empty title is the case of a build's report, which must fall back to the text of
  // "BuildErrorTitle".
  for (const QString& title : {QStringLiteral("The Website's Address"), QString()}) {
    SCOPED_TRACE(title.toStdString());
    claBuildErrorReport report;
    report.message = QStringLiteral("The website address is missing.");
    report.asksValue = true;
    report.title = title;
    // Copied while the box is open, since the box is out of reach once ShowReport has returned.
    QString shown;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<winBuildError*>(w); box && box->isVisible()) {
          answer.stop();
          shown = box->windowTitle();
          // Cancel ends the modal call without a value, which the caller sees as Declined.
          box->pusCancel()->click();
          return;
        }
    });
    answer.start();
    QString value;
    EXPECT_EQ(winBuildError::ShowReport(report, &value), claBuildErrorAnswer::Declined);
    EXPECT_EQ(shown, title.isEmpty() ? Multilingual::GetString(QStringLiteral("BuildErrorTitle")) : title);
  }
}
