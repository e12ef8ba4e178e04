// Help > Help shows the program's own help page in its window; the release notes reach the desktop
// as a web page with the build filled in.
#include "Multilingual.h"
#include "claApplication.h"
#include "claMenuBar.h"
#include "claTestUserInterface.h"
#include "winHelp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "HelpPageServer.h"
#include "WebEngineTestSupport.h"

#ifdef SOLVANTO_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace {

const QString kData = QStringLiteral(SOLVANTO_DATA_FOLDER);

// Lists the visible help windows, so one that has been closed is not counted even if its object
// still exists.
QList<winHelp*> HelpWindows() {
  QList<winHelp*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* help = qobject_cast<winHelp*>(widget); help && help->isVisible()) windows << help;
  return windows;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers must check
// the content they expect.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class HelpItems : public ::testing::Test {
 protected:
  // Puts a recorder in place of the function that opens addresses, so a test can inspect what
  // would have gone to the desktop. The language table is loaded afresh because several tests here
  // replace it.
  void SetUp() override {
    Multilingual::LoadLanguageFile(kData + QStringLiteral("/Multilingual/01 en/strings.txt"));
    // Tests below compare beeps with absolute numbers such as 0 and 1, so nothing may carry over
    // from an earlier test.
    TestUserInterface().Clear();
    App().OpenAddress = [this](const QUrl& url) { opened << url; };
    App().AddMenuHandlers();
  }
  void TearDown() override {
    // The recorder holds a pointer to this fixture and must not outlive it.
    App().OpenAddress = nullptr;
    // One test points the application at a temporary folder that is gone by now, so the real data
    // folder is set again.
    App().SetDataFolder(QDir(kData));
    for (winHelp* window : HelpWindows()) window->close();
  }
  // The addresses in the order they were requested; tests compare the whole list, which also shows
  // that nothing else was opened.
  QList<QUrl> opened;
};

// A language without a page falls back to English, and letter case does not matter: "DE" finds
// de.html. "../Help/de" pasted into a path would reach the existing de.html, so the expected
// en.html shows that a language is not accepted as a path.
TEST(HelpPage, TheLanguagesPageElseTheEnglishOne) {
  struct Case {
    const char* language;
    const char* page;  // in data/Help; empty: none
  };
  const Case cases[] = {{"en", "en.html"}, {"de", "de.html"}, {"DE", "de.html"},
                        {"fr", "en.html"}, {"", "en.html"},   {"../Help/de", "en.html"}};
  for (const Case& c : cases)
    EXPECT_EQ(winHelp::HelpPage(QDir(kData), QString::fromLatin1(c.language)),
              QDir(kData).filePath(QStringLiteral("Help/") + QString::fromLatin1(c.page)))
        << c.language;
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  // With no English page to fall back on, the result is an empty path rather than the name of a
  // file that does not exist.
  EXPECT_EQ(winHelp::HelpPage(QDir(empty.path()), QStringLiteral("en")), QString());
}

// Both shipped pages are real pages of their language, and their contents links lead somewhere.
TEST(HelpPage, TheShippedPagesAreReadableAndTheirLinksLandOnTheirSections) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    // An unreadable page shows up as an empty array, and the assertion after this stops the test
    // before the content checks.
    const QByteArray html = ReadAll(winHelp::HelpPage(QDir(kData), QString::fromLatin1(language)));
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(html.contains(QByteArray("lang=\"" + QByteArray(language) + '"')));
    for (const char* section : {"start", "pages", "save", "publish", "keys"}) {
      // The match is on literal text. For "start" the page must contain both href="#start" and
      // name="start", in double quotes; an id attribute alone would not satisfy the second check.
      EXPECT_TRUE(html.contains(QByteArray("href=\"#" + QByteArray(section) + '"'))) << section;
      EXPECT_TRUE(html.contains(QByteArray("name=\"" + QByteArray(section) + '"'))) << section;
    }
  }
}

TEST(HelpPage, TheAddressIsAWebAddressOrAPageOfTheDataFolder) {
  struct Case {
    const char* item;  // the language file's HelpHelpUrl
    const char* suffix;
    QUrl address;
  };
  const QUrl english = QUrl::fromLocalFile(QDir(kData).filePath("Help/en.html"));
  const QUrl german = QUrl::fromLocalFile(QDir(kData).filePath("Help/de.html"));
  // The suffix is joined to a web address as it stands: ".../start" and "?v=4" give
  // ".../start?v=4". A relative path counts if it names a page that exists in the data folder. The
  // missing page, the path that climbs out, the absolute path, the other schemes and the empty
  // value end at the English page.
  const Case cases[] = {
      {"https://help.example.org/start", "?v=4", QUrl("https://help.example.org/start?v=4")},
      {"http://127.0.0.1:8080/help.html", "", QUrl("http://127.0.0.1:8080/help.html")},
      {"Help/de.html", "", german},
      {"Help/missing.html", "", english},
      {"../Multilingual/01 en/strings.txt", "", english},
      {"/etc/passwd", "", english},
      {"file:///etc/passwd", "", english},
      {"javascript:alert(1)", "", english},
      {"", "", english},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const QString text = QStringLiteral("HelpHelpUrl: ") + QString::fromLatin1(c.item);
    // Loading a text replaces the whole table, so no address from the previous case can linger.
    Multilingual::LoadLanguageText(text);
    EXPECT_EQ(winHelp::HelpAddress(QDir(kData), QStringLiteral("en"), QString::fromLatin1(c.suffix)), c.address);
  }
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  Multilingual::LoadLanguageText(u"HelpHelpUrl: Help/en.html");
  // The table names Help/en.html, but this folder has no such page and no fallback either. The
  // caller then gets an invalid address, which it can test for, instead of one that fails on
  // loading.
  EXPECT_FALSE(winHelp::HelpAddress(QDir(empty.path()), QStringLiteral("en"), QString()).isValid());
  // These tests have no fixture to tidy up after them, so the full table is restored by hand.
  Multilingual::LoadLanguageFile(kData + QStringLiteral("/Multilingual/01 en/strings.txt"));
}

TEST(HelpPage, OnlyWebAndMailAddressesOpenOutside) {
  const struct {
    const char* url;
    bool outside;
  } cases[] = {{"https://www.example.org/x", true}, {"http://example.org", true},
               {"mailto:help@example.org", true},   {"mailto:", false},
               {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
               {"ftp://example.org/", false},       {"solvanto-handler:run", false},
               {"https://", false},                 {"", false}};
  for (const auto& c : cases) EXPECT_EQ(winHelp::OpensOutside(QUrl(QString::fromLatin1(c.url))), c.outside) << c.url;
}

#ifdef SOLVANTO_WEBENGINE
namespace {
// Makes the asynchronous runJavaScript look synchronous. The engine delivers its value through a
// callback, and WaitFor holds this function until the callback has set the flag. The flag is
// separate from the result because a script may legitimately yield an invalid QVariant.
QVariant Evaluate(QWebEngineView* view, const QString& script) {
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  WaitFor([&] { return done; });
  return result;
}
}  // namespace

TEST_F(HelpItems, HelpHelpShowsOneHelpWindowWithTheShippedPage) {
  if (!kWebViewTests) GTEST_SKIP() << "no web views in the sanitizer build";
  claMenuBar bar;
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpHelp")));
  ASSERT_EQ(HelpWindows().size(), 1);
  winHelp* window = HelpWindows().first();
  EXPECT_EQ(window->size(), QSize(700, 500));
  QWebEngineView* view = window->htmContent();
  ASSERT_TRUE(view);
  const QUrl shipped = QUrl::fromLocalFile(QDir(kData).filePath("Help/en.html"));
  // The view can report the new address before the document is ready, so the test waits for the
  // address first and then for readyState before it reads any text.
  EXPECT_TRUE(WaitFor([&] { return view->url() == shipped; })) << view->url().toString().toStdString();
  ASSERT_TRUE(WaitFor([&] { return Evaluate(view, "document.readyState").toString() == "complete"; }));
  EXPECT_TRUE(Evaluate(view, "document.body.innerText").toString().contains("Getting started"));
  EXPECT_EQ(window->windowTitle(), "Solvanto Help");
  // Asked again, the same window comes to the front and keeps its page as it is.
  Evaluate(view, "window.mark = 7");
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpHelp")));
  EXPECT_EQ(HelpWindows(), QList<winHelp*>{window});
  // The mark is a script variable of the loaded document, and a reload would have wiped it.
  // Reading 7 again proves that the page was left alone, not merely that the same window came
  // back.
  EXPECT_EQ(Evaluate(view, "window.mark").toInt(), 7);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(TestUserInterface().Beeps(), 0);
}

// A page served over HTTP: the title follows the page, new-window requests go outside by their
// own address only when it is a web or mail address, and a failed load says why.
TEST_F(HelpItems, AServedHelpPageItsTitleItsNewWindowsAndItsErrors) {
  if (!kWebViewTests) GTEST_SKIP() << "no web views in the sanitizer build";
  HelpPageServer server("Served Help");
  ASSERT_TRUE(server.Ready()) << "python3 is needed for the help server";
  const QString address = server.Url();
  // A table of two lines: the served page's address, and the error text whose placeholder takes
  // the reason of a failed load.
  const QString language = QStringLiteral("HelpHelpUrl: ") + address +
                           QStringLiteral("\nHelpConnectionError: No help: <!%PLACEHOLDER#1%!>");
  Multilingual::LoadLanguageText(language);

  ASSERT_TRUE(winHelp::ShowShared());
  winHelp* window = winHelp::Open();
  ASSERT_TRUE(window);
  QWebEngineView* view = window->htmContent();
  // "Served Help" is the title given to the server above, unlike the shipped page's "Solvanto
  // Help", so it can only have come from the loaded page.
  ASSERT_TRUE(WaitFor([&] { return window->windowTitle() == "Served Help"; })) << window->windowTitle().toStdString();

  // The last request goes outside: once it has, the refused ones before it were handled.
  for (const char* target : {"https://www.example.org/more", "mailto:help@example.org", "file:///etc/passwd",
                             "javascript:alert(1)", "https://www.example.org/last"})
    Evaluate(view, QStringLiteral("window.open('%1')").arg(QString::fromLatin1(target)));
  const QUrl last("https://www.example.org/last");
  ASSERT_TRUE(WaitFor([&] { return opened.contains(last); }, kPageLoad, "the last new window to go outside"));
  // Five requests went in and three addresses may come out, in the order asked. Comparing the full
  // list also proves that the file and javascript targets were dropped.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://www.example.org/more"), QUrl("mailto:help@example.org"), last}));
  EXPECT_EQ(view->url(), QUrl(address)) << "the help page stays";
  // Nothing of the requests is left over: the next load stays in the help window.
  view->load(QUrl(server.Url(QStringLiteral("again"))));
  // The address alone can change while the load is still running, so both conditions have to hold
  // before the count is checked.
  ASSERT_TRUE(WaitFor([&] { return view->url().query() == "again" && !view->page()->isLoading(); }, kPageWait));
  EXPECT_EQ(opened.size(), 3);

  // With the server gone the next load has to fail. The count is taken before that load starts, so
  // an older message cannot pass for the new one.
  server.Stop();
  const qsizetype before = TestUserInterface().Messages().size();
  view->load(QUrl(address + QStringLiteral("?gone")));
  ASSERT_TRUE(WaitFor([&] { return TestUserInterface().Messages().size() > before; })) << "a failed load is told";
  const QString told = TestUserInterface().Messages().last();
  // The error box's text with the help's words and, in them, the engine's reason.
  EXPECT_TRUE(told.contains(QStringLiteral("No help: ")) && !told.section(QStringLiteral("No help: "), 1).trimmed().isEmpty())
      << told.toStdString();
  Multilingual::LoadLanguageFile(kData + QStringLiteral("/Multilingual/01 en/strings.txt"));
}
#endif

// The command still counts as handled, since Route returns true; the beep is what reports the
// missing page.
TEST_F(HelpItems, WithoutAHelpPageHelpHelpOnlyBeeps) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  App().SetDataFolder(QDir(empty.path()));
  claMenuBar bar;
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpHelp")));
  EXPECT_TRUE(HelpWindows().isEmpty());
  EXPECT_EQ(TestUserInterface().Beeps(), 1);
}

// Our own notes in a language folder of the test's, so that the marker cases are ours.
TEST_F(HelpItems, TheReleaseNotesOpenAsAWebPageWithTheBuildFilledIn) {
  QTemporaryDir multilingual;
  ASSERT_TRUE(multilingual.isValid());
  QDir(multilingual.path()).mkpath(QStringLiteral("01 en"));
  const QString folder = QDir(multilingual.path()).filePath(QStringLiteral("01 en"));
  ASSERT_TRUE(QFile::copy(kData + QStringLiteral("/Multilingual/01 en/strings.txt"), folder + "/strings.txt"));
  Multilingual::Initialize(QDir(multilingual.path()), QStringLiteral("01 en"));
  const QString notes = folder + QStringLiteral("/releaseNotes.html");
  // Truncating keeps the tail of a longer earlier text out of the file. The QFile closes when the
  // lambda ends, so the text is on disk before the command reads it. A failed ASSERT inside leaves
  // only the lambda.
  auto write = [&notes](const QByteArray& text) {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  };
  // Taken from the program's constant, so a new build number needs no change here.
  const QByteArray build = QByteArray::number(claApplication::kBuildNumber);
  struct Case {
    QByteArray source, shown;
  };
  // Both markers of the first case must be replaced, not just the first. {CURRENTbuild} counts as
  // the marker, while {current Build} with its space does not and stays as written. The bytes c3
  // a4 are one UTF-8 letter and must come through unchanged.
  const Case cases[] = {
      {"<p>Build {currentBuild}, again {currentBuild}</p>", "<p>Build " + build + ", again " + build + "</p>"},
      {"<p>{CURRENTbuild} \xc3\xa4</p>", "<p>" + build + " \xc3\xa4</p>"},  // letter case; UTF-8 kept
      {"<p>no marker, {current Build}</p>", "<p>no marker, {current Build}</p>"},
  };
  claMenuBar bar;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    write(c.source);
    opened.clear();
    ASSERT_TRUE(bar.Route(QStringLiteral("HelpReleaseNotes")));
    // Every use rewrites the one copy in the run's temporary folder.
    ASSERT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QDir(App().TempFolder()).filePath("releaseNotes.html"))});
    // Compares all the bytes, because the same file is rewritten for each case and leftovers of a
    // longer text would show here.
    EXPECT_EQ(ReadAll(opened.first().toLocalFile()), c.shown);
  }
  // No notes in the language folder: a beep, and nothing opens.
  ASSERT_TRUE(QFile::remove(notes));
  opened.clear();
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpReleaseNotes")));
  EXPECT_TRUE(opened.isEmpty());
  // Beeps are counted from SetUp on, so a total of 1 also says that the three successful openings
  // were silent.
  EXPECT_EQ(TestUserInterface().Beeps(), 1);
}

// The shipped notes of each language carry the marker and open with the build in it.
TEST_F(HelpItems, TheShippedReleaseNotesShowTheBuild) {
  for (const char* language : {"01 en", "02 de"}) {
    SCOPED_TRACE(language);
    // Selects the language folder the notes are read from; the test before this one may have left
    // a temporary folder selected.
    Multilingual::Initialize(QDir(kData + QStringLiteral("/Multilingual")), QString::fromLatin1(language));
    opened.clear();
    ASSERT_TRUE(App().ShowReleaseNotes());
    ASSERT_EQ(opened.size(), 1);
    const QByteArray shown = ReadAll(opened.first().toLocalFile());
    EXPECT_TRUE(shown.contains(QByteArray::number(claApplication::kBuildNumber)));
    // Searched without the braces, so a marker that was only partly replaced is found too.
    EXPECT_FALSE(shown.contains("currentBuild"));
    EXPECT_TRUE(shown.startsWith("<!DOCTYPE html>"));
  }
  EXPECT_EQ(TestUserInterface().Beeps(), 0);
}

}  // namespace
