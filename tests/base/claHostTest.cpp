#include "claBuildErrorReport.h"
#include "claException.h"
#include "claHost.h"
#include "claUserInterface.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
class CountingUi : public claUserInterface {
 public:
  bool ShowQuestion(const QString&, const QString&, const QString&, const QString&) override {
    ++questions;
    return true;
  }
  int questions = 0;
};
}  // namespace

// Without an application nobody can answer: questions take their default (cancel), build reports
// count as closed without a value, and the base layer alone has no clipboard to offer.
TEST(claHost, DefaultHostAnswersWithTheDefaultButton) {
  claHost host;
  EXPECT_FALSE(host.Question(QStringLiteral("Replace?"), QString(), QStringLiteral("Replace"),
                             QStringLiteral("Cancel")));
  claBuildErrorReport report;
  report.asksValue = true;
  QString value = QStringLiteral("untouched");
  EXPECT_EQ(host.ShowBuildError(report, &value), claBuildErrorAnswer::Declined);
  EXPECT_EQ(value, QStringLiteral("untouched"));
  EXPECT_THROW(host.ClipBoard(), claNilObjectException);
}

TEST(claHost, InstalledHostIsInChargeUntilItEnds) {
  claHost& before = claHost::Current();
  {
    claHost host;
    auto ui = std::make_unique<CountingUi>();
    CountingUi* counting = ui.get();
    host.SetUserInterface(std::move(ui));
    claHost::Install(&host);
    EXPECT_EQ(&Host(), &host);
    EXPECT_TRUE(Host().Question(QString(), QString(), QString(), QString()));
    EXPECT_EQ(counting->questions, 1);
    claHost::Install(&before);
  }
  EXPECT_EQ(&Host(), &before);
  {
    // A host that ends while in charge hands back to the default, never leaving a dangling one.
    auto host = std::make_unique<claHost>();
    const claHost* gone = host.get();
    claHost::Install(host.get());
    host.reset();
    EXPECT_NE(&claHost::Current(), gone);
  }
  claHost::Install(&before);
}

TEST(claHost, TempFolderIsPrivateMadeOnceAndRemovedWithTheHost) {
  QString path;
  {
    claHost host;
    path = host.TempFolder();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(host.TempFolder(), path);
    const QFileInfo info(path);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
  }
  EXPECT_FALSE(QFileInfo::exists(path));
}
