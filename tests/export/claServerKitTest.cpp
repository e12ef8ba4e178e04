// The texts the site's scripts show visitors come in the language of the site's pages, from the
// program's language table, with the English behind a text the language lacks.
#include "claServerKit.h"

#include "claFormElement.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Creates the missing parent folders before it opens the file, since QFile does not make them. The
// ASSERT_TRUE needs a void function and returns from this one alone: a failed open is recorded as
// a failure, but the calling test runs on.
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
  // Each line ties a language code to the folder of its table, so the two folder names written
  // below must match the ones named here.
  WriteFile(folder.filePath("languages.txt"), "en: 01 en\nde: 02 de\n");
  // The expected texts show the key prefix SiteScript cut off: SiteScriptBack comes out as 'Back'.
  // Other lacks the prefix and must stay out of the table, while Only has no German line, so that
  // the German table has to borrow the English one.
  WriteFile(folder.filePath("01 en/strings.txt"),
            "SiteScriptBack: Back to the website\nSiteScriptOnly: Only English\nOther: not for scripts\n"
            "SiteScriptQuote: it's <!%PLACEHOLDER#1%!> \\\\ away\\nnext\n");
  WriteFile(folder.filePath("02 de/strings.txt"), "SiteScriptBack: Zurück zur Website\nSiteScriptQuote: es ist '<!%PLACEHOLDER#1%!>'\n");
  // `language` is a code such as de-CH, but `fallback` is the name of a language folder such as
  // "02 de". `lang` is the code the table must state, and `holds` lists entries it must contain.
  struct Case {
    const char* name;
    QString language;
    QString fallback;
    const char* lang;
    QStringList holds;
  };
  // The Quote entry shows the escaping: the file's two backslashes come out as four, an apostrophe
  // gains a backslash, and a written \n becomes a real line break. de-CH reads the texts of de yet
  // keeps its full code, and a language that is no code ends up as en.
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
    // The closing quote belongs to the text sought, so a table that states de-CH does not pass for
    // one that states de.
    EXPECT_TRUE(table.contains(QStringLiteral("'lang' => '") + QLatin1String(c.lang) + u'\'')) << table.toStdString();
    for (const QString& h : c.holds) EXPECT_TRUE(table.contains(h)) << h.toStdString() << "\n" << table.toStdString();
    EXPECT_FALSE(table.contains(QStringLiteral("Other"))) << table.toStdString();
  }
}

// The limits table the build writes names the file limits of every form that mails and takes
// files, wherever in the project it stands, and of no other; the rest of the table stays as
// shipped.
TEST(ServerKitLimits, EveryMailingFormWithFilesHasItsLimits) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, 3, QString()));
  // Multiple is assigned only when asked for, so the other forms keep the default of a fresh
  // field.
  const auto add = [&](claPageArea& area, qint64 id, qint64 type, const char* field, bool multiple) {
    auto made = claPageItem::New<claItemForm>(&project, nullptr, id);
    made->Dyn().Assign(u"Type", type);
    claFormElement* e = made->Append(claFormElement::Create(QString::fromLatin1(field), nullptr, nullptr));
    e->Record().Assign(u"Name", QStringLiteral("f"));
    if (multiple) e->Record().Assign(u"Multiple", true);
    area.Item().push_back(std::move(made));
  };
  add(*page->Area.back(), 70, 0, "File", true);               // mails, takes files
  add(*page->Area.back(), 71, 1, "File", false);              // posts elsewhere
  add(*page->Area.back(), 72, 0, "Text", false);              // takes no files
  add(*project.TemplateArea.back(), 73, 2, "File", false);    // a newsletter form of a template
  // Entries stand before and after formUploads, so the checks on the start and the end of the
  // table show that both neighbours outlive the replacement.
  const QByteArray shipped = "<?php\nreturn array(\n  'siteUploadBytes' => 5,\n  'formUploads' => array(),\n  'minSeconds' => 3,\n);\n";
  const QString table = QString::fromUtf8(claServerKit::LimitsTable(shipped, project));
  EXPECT_TRUE(table.startsWith(QStringLiteral("<?php\nreturn array(\n  'siteUploadBytes' => 5,\n  'formUploads' => array(\n")))
      << table.toStdString();
  EXPECT_TRUE(table.endsWith(QStringLiteral("  ),\n  'minSeconds' => 3,\n);\n"))) << table.toStdString();
  // This form's field takes several files, so its post limit, 25165824, lies above the 10485760 of
  // one file. In form_73, with a single file, the post and the hour limit equal the file limit.
  EXPECT_TRUE(table.contains(QStringLiteral("'form_70' => array('file' => 10485760, 'post' => 25165824, 'hour' => 25165824,")))
      << table.toStdString();
  EXPECT_TRUE(table.contains(QStringLiteral("'form_73' => array('file' => 10485760, 'post' => 10485760, 'hour' => 10485760,")))
      << table.toStdString();
  for (const char* none : {"form_71", "form_72"}) EXPECT_FALSE(table.contains(QLatin1String(none))) << none;
}
