// Opening a folder for the user tells when nothing could: an opener that is missing or ends in an
// error gives the reason naming the folder; one that ends well gives none.
#include "Multilingual.h"
#include "claFolderOpener.h"
#include "JobTestSupport.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

TEST(claFolderOpener, SaysWhenNothingCouldOpenTheFolder) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const struct {
    const char* name;
    claFolderOpener opener;
    bool opened;
  } cases[] = {
      {"an opener that ends well", claFolderOpener(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 0"), QStringLiteral("sh")}), true},
      {"an opener that finds no program", claFolderOpener(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3"), QStringLiteral("sh")}), false},
      {"no opener at all", claFolderOpener(QStringLiteral("/nonexistent/xdg-open")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QObject context;
    std::optional<QString> failure;
    c.opener.Open(folder.path(), &context, [&](const QString& reason) { failure = reason; });
    ASSERT_TRUE(WaitFor([&] { return failure.has_value(); }, kEventTurn, "the opener to end"));
    EXPECT_EQ(failure->isEmpty(), c.opened) << failure->toStdString();
    if (!c.opened) EXPECT_TRUE(failure->contains(folder.path())) << failure->toStdString();
  }

  // The asker gone before the opener ends: nothing is told to it. The opener names its process,
  // so that the test goes on only once the program has heard of its end (the process is reaped):
  // a test that ended with the opener still running would leave its process object behind.
  bool told = false;
  {
    auto context = std::make_unique<QObject>();
    claFolderOpener(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$1/opener.pid\"; exit 3"), QStringLiteral("sh")})
        .Open(folder.path(), context.get(), [&](const QString&) { told = true; });
  }
  QFile pidFile(folder.filePath(QStringLiteral("opener.pid")));
  pid_t pid = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!pidFile.open(QIODevice::ReadOnly)) return false;
        pid = pid_t(pidFile.readAll().trimmed().toLong());
        pidFile.close();
        return pid > 0;
      },
      kEventTurn, "the opener to name its process"));
  ASSERT_TRUE(WaitFor([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, kEventTurn, "the opener's end to be heard"));
  QObject probe;
  std::optional<QString> later;
  claFolderOpener(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3"), QStringLiteral("sh")})
      .Open(folder.path(), &probe, [&](const QString& reason) { later = reason; });
  ASSERT_TRUE(WaitFor([&] { return later.has_value(); }, kEventTurn, "the second opener to end"));
  EXPECT_FALSE(told);
}
