// The window needs a display; without one, `solvanto` and `solvanto FILE` aborted with a core
// dump (status 134) after Qt's lines about its plugins. They end with status 1 and one line that
// says a display is needed and names the commands that need none.
#include "claDisplayWatch.h"
#include "claScriptEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
class NoDisplay : public claScriptTest {};
}  // namespace

TEST_F(NoDisplay, TheWindowWithoutADisplayEndsWithOneLineAndStatusOne) {
  const struct {
    const char* name;
    QStringList arguments;
    QString display;  // empty: none set
  } cases[] = {
      {"no display, no file", {}, {}},
      {"no display, a file", {QStringLiteral("Site.svp")}, {}},
      {"a display that cannot be reached", {QStringLiteral("Site.svp")}, QStringLiteral(":59999")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment extra;
    if (!c.display.isEmpty()) extra.insert(QStringLiteral("DISPLAY"), c.display);
    QProcess process;
    process.setProcessEnvironment(Environment(extra));
    process.setWorkingDirectory(mTemp.path());
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), c.arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not end";
    const QString said = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << said.toStdString();
    EXPECT_EQ(process.exitCode(), claDisplayWatch::kNoDisplay) << said.toStdString();
    const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << said.toStdString();
    EXPECT_EQ(lines.front(), claDisplayWatch::Line());
    for (const char* word : {"display", "--build", "--publish"})
      EXPECT_TRUE(lines.front().contains(QLatin1String(word))) << word;
  }
}
