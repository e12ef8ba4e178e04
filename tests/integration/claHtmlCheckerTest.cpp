// The Nu Html Checker on documents: a document of the assembler passes, broken documents are
// reported at their line, and a check that could not happen is reported as an error, never as a
// clean page.
#include "claCreateWebsite.h"
#include "ScopedEnv.h"
#include "claDynamicVariables.h"
#include "claHtmlChecker.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claStylesheets.h"
#include "claTestTools.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The assert needs a function returning void, and its failure leaves only this helper: the calling
// test goes on. The file is closed when f goes out of scope, so the bytes are on disk before a
// checker started later reads them.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Compares the file name as an exact string, so callers pass the same spelling of the path that
// they gave to Check. The order of the messages is kept, which lets the test look at the first
// error of a file.
QList<claHtmlChecker::Message> Of(const QList<claHtmlChecker::Message>& messages, const QString& file) {
  QList<claHtmlChecker::Message> mine;
  for (const claHtmlChecker::Message& m : messages)
    if (m.file == file) mine.append(m);
  return mine;
}

}  // namespace

TEST(HtmlChecker, AnAssembledPagePassesAndBrokenOnesAreReportedAtTheirLine) {
  SOLVANTO_REQUIRE_CHECKER();
  QTemporaryDir temp;

  // A page as the assembler writes it, with a head line, a body and a page script.
  claProject project;
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Checked"));
  claCreateWebsite site(&project, temp.path() + QStringLiteral("/out"), BuildKind::Export);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  {
    claHtmlFile html(&file, page, &project);
    // The title is plain text containing characters that markup reserves, while the body line
    // below is handed over as finished markup with its ampersand already escaped.
    html.Title = QStringLiteral("Checked <page> & more");
    html.BodyStyle = site.Style->AddStyle(1, QStringLiteral("body"), QStringLiteral("margin:0;\n"));
    html.WriteHeaderLine(QStringLiteral("<meta name=\"description\" content=\"A page\">"));
    html.WriteLine(QStringLiteral("<div class=\"pageContent\"><p>Text &amp; more</p></div>"));
    html.WriteJavascriptDocumentReadyLine(QStringLiteral("$('p').addClass('ready');"));
    html.ExportFile(site);
  }
  const QString assembled = file.OutputFile();

  // One broken or valid document, with the first error the checker should find in it.
  struct Case {
    const char* name;
    const char* body;     // inside a minimal valid document, from line 4 on
    int line;             // the line of the first error; 0: no error expected
    const char* message;  // part of the first error's text
  };
  const Case cases[] = {
      {"valid", "<p>Fine.</p>\n<div id=\"a\"></div>\n<div id=\"b\"></div>", 0, nullptr},
      {"duplicateId", "<p>Fine.</p>\n<div id=\"a\"></div>\n<div id=\"a\"></div>", 6, "Duplicate ID"},
      {"strayEndTag", "<p>Fine.</p>\n</span>", 5, "Stray end tag"},
      {"nestedForm", "<form action=\"a\">\n<form action=\"b\"></form>\n</form>", 5, "Saw a “form” start tag"},
      {"phpPage", "<p>Fine.</p>\n<p><div>block in a paragraph</div></p>", 5, "No “p” element in scope"},
  };
  // The assembled page takes index 0, so case i is found at files[i + 1] below. An entry put in
  // between would shift that pairing.
  QStringList files{assembled};
  for (const Case& c : cases) {
    // One case is named .php although its content is plain HTML: an error in it shows that pages
    // with that extension are checked too.
    const QString path = temp.path() + u'/' + QLatin1String(c.name) +
                         (QLatin1String(c.name) == QLatin1String("phpPage") ? QStringLiteral(".php") : QStringLiteral(".html"));
    WriteFile(path, QByteArray("<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>t</title></head><body>\n") + c.body +
                        "\n</body></html>\n");
    files << path;
  }
  const QString missing = temp.path() + QStringLiteral("/missing.html");
  files << missing;

  // All files go through a single call, so the test also covers that each message is assigned to
  // the right file.
  const QList<claHtmlChecker::Message> messages = claHtmlChecker::Check(files);
  const QList<claHtmlChecker::Message> assembledErrors = claHtmlChecker::Errors(Of(messages, assembled));
  EXPECT_TRUE(assembledErrors.isEmpty()) << claHtmlChecker::Text(assembledErrors).toStdString();
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(Of(messages, files[i + 1]));
    if (c.line == 0) {
      EXPECT_TRUE(errors.isEmpty()) << c.name << ":\n" << claHtmlChecker::Text(errors).toStdString();
      // A valid case has no first error to look at, so the checks on errors[0] must be skipped.
      continue;
    }
    ASSERT_FALSE(errors.isEmpty()) << c.name << ":\n" << claHtmlChecker::Text(messages).toStdString();
    EXPECT_EQ(errors[0].line, c.line) << c.name << ":\n" << claHtmlChecker::Text(errors).toStdString();
    // The expected texts contain curly quotes, so they are decoded as UTF-8 and not as Latin-1.
    EXPECT_TRUE(errors[0].text.contains(QString::fromUtf8(c.message))) << c.name << ": " << errors[0].text.toStdString();
  }
  // A page that is not there is an error of that page, not a page without errors.
  const QList<claHtmlChecker::Message> missingErrors = claHtmlChecker::Errors(Of(messages, missing));
  ASSERT_EQ(missingErrors.size(), 1) << claHtmlChecker::Text(messages).toStdString();
  EXPECT_TRUE(missingErrors[0].text.contains(QLatin1String("does not exist")));
}

TEST(HtmlChecker, ACheckerThatCannotRunReportsAnErrorInsteadOfACleanPage) {
  const QString java = claHtmlChecker::JavaPath();
  // Only java is required here, not the checker's jar, because each case below names its own jar.
  SOLVANTO_REQUIRE_TOOL(!java.isEmpty(), QStringLiteral("no java on the PATH"));
  QTemporaryDir temp;
  const QString page = temp.path() + QStringLiteral("/page.html");
  WriteFile(page, "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body></body></html>\n");
  // This folder is never created, so a path below it names nothing that exists.
  const QString nowhere = temp.path() + QStringLiteral("/none/");
  struct Case {
    const char* name;
    QString jar;
    QString java;
    const char* reason;
  };
  // Each case spoils one part. In notAJar the HTML page itself is passed as the jar: java starts,
  // but has nothing it can run.
  const Case cases[] = {
      {"noJar", nowhere + QStringLiteral("vnu.jar"), java, "no vnu.jar"},
      {"noJava", page, nowhere + QStringLiteral("java"), "java did not start"},
      {"notAJar", page, java, "the checker failed"},
  };
  for (const Case& c : cases) {
    // Both variables live for one pass of the loop, and Check runs while they are set.
    const ScopedEnv jar("SOLVANTO_VNU_JAR", QFile::encodeName(c.jar));
    const ScopedEnv runtime("SOLVANTO_JAVA", QFile::encodeName(c.java));
    const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(claHtmlChecker::Check({page}));
    // The page itself is valid, so the one error must come from the checker that could not run.
    ASSERT_EQ(errors.size(), 1) << c.name << ":\n" << claHtmlChecker::Text(errors).toStdString();
    EXPECT_TRUE(errors[0].text.contains(QLatin1String(c.reason))) << c.name << ": " << errors[0].text.toStdString();
  }
}
