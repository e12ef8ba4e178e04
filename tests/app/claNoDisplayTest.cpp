// The window needs a display; without one, `solvanto` and `solvanto FILE` aborted with a core
// dump (status 134) after Qt's lines about its plugins. They end with status 1 and one line that
// says a display is needed and names the commands that need none.
#include "claDisplayWatch.h"
#include "claLanguageTable.h"
#include "claScriptEnvironment.h"

#include <QDir>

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
    const char* locale;
    const char* table;  // the language folder whose words the line is in
  } cases[] = {
      {"no display, no file", {}, {}, "C.UTF-8", "01 en"},
      {"no display, a file", {QStringLiteral("Site.svp")}, {}, "C.UTF-8", "01 en"},
      {"a display that cannot be reached", {QStringLiteral("Site.svp")}, QStringLiteral(":59999"), "C.UTF-8", "01 en"},
      {"no display, a German locale", {QStringLiteral("Site.svp")}, {}, "de_DE.UTF-8", "02 de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment extra;
    if (!c.display.isEmpty()) extra.insert(QStringLiteral("DISPLAY"), c.display);
    for (const char* variable : {"LANG", "LC_ALL", "LC_MESSAGES"})
      extra.insert(QString::fromLatin1(variable), QString::fromLatin1(c.locale));
    extra.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.locale).left(2) == u"de" ? QStringLiteral("de") : QStringLiteral("en"));
    const QString expected = claLanguageTable(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(c.table))
                                 .GetString(QStringLiteral("ProgramNoDisplay"));
    ASSERT_FALSE(expected.isEmpty());
    QProcess process;
    process.setProcessEnvironment(Environment(extra));
    process.setWorkingDirectory(mTemp.path());
    process.start(QStringLiteral(SOLVANTO_EXECUTABLE), c.arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not end";
    const QString said = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << said.toStdString();
    EXPECT_EQ(process.exitCode(), claDisplayWatch::kNoDisplay) << said.toStdString();
    const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << said.toStdString();
    EXPECT_EQ(lines.front(), expected);
    for (const char* word : {"DISPLAY", "--build", "--publish"})
      EXPECT_TRUE(lines.front().contains(QLatin1String(word))) << word;
  }
  // The program's own English words where it finds no table.
  EXPECT_EQ(claDisplayWatch::Line(), claLanguageTable(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"))
                                         .GetString(QStringLiteral("ProgramNoDisplay")));
}
