// A box shown to a test that nobody answers ends the test in words instead of holding it in the
// box's own loop past every deadline.
#include "claBoxWarden.h"
#include "claBuildErrorReport.h"
#include "winBuildError.h"

#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {
class BoxWardenTest : public ::testing::Test {
 protected:
  // A second: the test waits that long on a box left open by design.
  void SetUp() override { BoxWarden().SetDeadline(1000); }
  void TearDown() override { BoxWarden().SetDeadline(); }
};

TEST_F(BoxWardenTest, ABoxNobodyAnswersEndsAtItsDeadlineAndTheTestFailsNamingItsText) {
  const struct {
    const char* kind;
    std::function<void()> show;
  } boxes[] = {
      {"a build error report",
       [] {
         claBuildErrorReport report;
         report.message = QStringLiteral("Another build is writing into the folder \"/tmp/site\".");
         EXPECT_EQ(winBuildError::ShowReport(report, nullptr), claBuildErrorAnswer::Dismissed);
       }},
      {"a value the report asks for",
       [] {
         claBuildErrorReport report;
         report.message = QStringLiteral("Another build is writing into the folder \"/tmp/site\".");
         report.asksValue = true;
         report.caption = QStringLiteral("Address");
         QString value = QStringLiteral("unchanged");
         EXPECT_NE(winBuildError::ShowReport(report, &value), claBuildErrorAnswer::Given);
         EXPECT_EQ(value, QStringLiteral("unchanged"));
       }},
      {"a message box",
       [] {
         QMessageBox box(QMessageBox::Warning, QStringLiteral("Export"),
                         QStringLiteral("Another build is writing into the folder \"/tmp/site\"."));
         box.exec();
       }},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.kind);
    const qsizetype before = BoxWarden().Ended().size();
    EXPECT_NONFATAL_FAILURE(box.show(), "Another build is writing into the folder \"/tmp/site\".");
    EXPECT_EQ(BoxWarden().Ended().size(), before + 1);
  }
}

// A box the test answers at its first poll is the test's: the warden leaves it be.
TEST_F(BoxWardenTest, ABoxTheTestAnswersIsLeftToIt) {
  bool answered = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
        answered = true;
        box->accept();
      }
  });
  poll.start();
  const qsizetype before = BoxWarden().Ended().size();
  QMessageBox box(QMessageBox::Information, QStringLiteral("Export"), QStringLiteral("Done."));
  box.exec();
  EXPECT_TRUE(answered);
  EXPECT_EQ(BoxWarden().Ended().size(), before);
}
}  // namespace
