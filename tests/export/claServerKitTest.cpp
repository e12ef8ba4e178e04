// The texts the site's scripts show visitors come in the language of the site's pages, from the
// program's language table, with the English behind a text the language lacks.
#include "claServerKit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void WriteFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}
}  // namespace

TEST(ServerKitTexts, TheTableIsInTheSitesLanguageWithTheEnglishBehind) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QDir folder(temp.path());
  WriteFile(folder.filePath("languages.txt"), "en: 01 en\nde: 02 de\n");
  WriteFile(folder.filePath("01 en/strings.txt"),
            "SiteScriptBack: Back to the website\nSiteScriptOnly: Only English\nOther: not for scripts\n"
            "SiteScriptQuote: it's <!%PLACEHOLDER#1%!> \\\\ away\\nnext\n");
  WriteFile(folder.filePath("02 de/strings.txt"), "SiteScriptBack: Zurück zur Website\nSiteScriptQuote: es ist '<!%PLACEHOLDER#1%!>'\n");
  struct Case {
    const char* name;
    QString language;
    QString fallback;
    const char* lang;
    QStringList holds;
  };
  const std::vector<Case> cases = {
      {"German", "de", {}, "de", {"'Back' => 'Zurück zur Website'", "'Only' => 'Only English'", "'Quote' => 'es ist \\'<!%PLACEHOLDER#1%!>\\''"}},
      {"Swiss German", "de-CH", {}, "de-CH", {"'Back' => 'Zurück zur Website'"}},
      {"English", "en", {}, "en", {"'Back' => 'Back to the website'", "'Quote' => 'it\\'s <!%PLACEHOLDER#1%!> \\\\\\\\ away\nnext'"}},
      {"a language without a table", "fr", {}, "fr", {"'Back' => 'Back to the website'"}},
      {"none: the interface's", "", "02 de", "de", {"'Back' => 'Zurück zur Website'"}},
      {"none and no interface", "", {}, "en", {"'Back' => 'Back to the website'"}},
      {"not a code", "\"><x", {}, "en", {"'Back' => 'Back to the website'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString table = QString::fromUtf8(claServerKit::LanguageTable(folder, c.language, c.fallback));
    EXPECT_TRUE(table.contains(QStringLiteral("'lang' => '") + QLatin1String(c.lang) + u'\'')) << table.toStdString();
    for (const QString& h : c.holds) EXPECT_TRUE(table.contains(h)) << h.toStdString() << "\n" << table.toStdString();
    EXPECT_FALSE(table.contains(QStringLiteral("Other"))) << table.toStdString();
  }
}
