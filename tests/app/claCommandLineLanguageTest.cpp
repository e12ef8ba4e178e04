// Under a German locale a failed --build or --publish said its reason in English: "Cannot create
// the folder …: No such file or directory", "The data ends early: 103 bytes wanted …". Every
// reason they print comes from the language table, the system's own reasons included.
#include "claLanguageTable.h"
#include "claScriptEnvironment.h"

#include "Multilingual.h"
#include "MultilingualChecks.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDir kMultilingual(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));

class CommandLineLanguage : public claScriptTest {
 protected:
  void SaveProject() {
    claProject project;
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    ASSERT_EQ(claProjectFile::Save(project, projectFile, false), claProjectFile::SaveResult::Saved);
  }

  static QProcessEnvironment German() {
    QProcessEnvironment de;
    for (const char* variable : {"LANG", "LC_ALL", "LC_MESSAGES"}) de.insert(QString::fromLatin1(variable), QStringLiteral("de_DE.UTF-8"));
    de.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    return de;
  }
};

// The English words of every reason of a failed file, stream or system call, as far as they run
// without a placeholder: none of them may reach a German user.
QStringList EnglishReasons() {
  QStringList words;
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  for (const auto& [key, text] : MultilingualChecks::Entries()) {
    if (!key.startsWith(u"SystemError") && !key.startsWith(u"File") && !key.startsWith(u"Stream")) continue;
    const QString fixed = text.left(text.indexOf(u"<!%")).trimmed();
    if (fixed.size() >= 8) words << fixed;
  }
  return words;
}

}  // namespace

TEST_F(CommandLineLanguage, EveryReasonOfAFailedBuildIsInTheLocalesLanguage) {
  const claLanguageTable german(kMultilingual, QStringLiteral("02 de"));
  const QStringList english = EnglishReasons();
  ASSERT_GT(english.size(), 30);
  SaveProject();
  ASSERT_FALSE(HasFatalFailure());
  QFile file(projectFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  file.close();
  const QString cut = mTemp.filePath(QStringLiteral("cut.svp"));
  QFile out(cut);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(whole.left(whole.size() / 2));
  out.close();
  // A file where the site's folder would have to be made below it.
  const QString plain = mTemp.filePath(QStringLiteral("plain"));
  QFile blocker(plain);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  const struct {
    const char* name;
    QStringList arguments;
    QStringList said;  // German texts the reason holds
  } cases[] = {
      {"the folder's parent is a file",
       {QStringLiteral("--build"), projectFile, plain + QStringLiteral("/site")},
       {german.GetString(QStringLiteral("SystemErrorENOTDIR"))}},
      {"a project file cut in half", {QStringLiteral("--build"), cut, mTemp.filePath(QStringLiteral("site"))}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunProgram(c.arguments, German());
    EXPECT_EQ(outcome.status, 1) << outcome.errors.toStdString();
    EXPECT_FALSE(outcome.errors.trimmed().isEmpty());
    for (const QString& text : c.said) EXPECT_TRUE(outcome.errors.contains(text)) << text.toStdString() << "\n" << outcome.errors.toStdString();
    for (const QString& words : english)
      EXPECT_FALSE(outcome.errors.contains(words)) << "English: " << words.toStdString() << "\n" << outcome.errors.toStdString();
  }
}

// Settings that cannot be saved where no settings file was before (their folder cannot be made):
// the message said that the settings file of the previous run is kept, though there is none.
TEST(SettingsSaveError, ClaimsAnEarlierSettingsFileOnlyWhereOneIsThere) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  QFile blocker(temp.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", temp.filePath(QStringLiteral("plain/config")).toUtf8());
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  QStringList messages;
  {
    claPreferences preferences(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
    preferences.Environment.ShowError = [&messages](const QString& text) { messages << text; };
    EXPECT_FALSE(preferences.Save());
  }
  qputenv("XDG_CONFIG_HOME", config);
  ASSERT_FALSE(messages.isEmpty());
  const QString kept = Multilingual::GetString(QStringLiteral("PreferencesSaveError"), QString(), QString()).section(u'\n', 1);
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_FALSE(messages.front().contains(kept)) << messages.front().toStdString();
  EXPECT_TRUE(messages.front().startsWith(u"The settings could not be saved")) << messages.front().toStdString();
}
