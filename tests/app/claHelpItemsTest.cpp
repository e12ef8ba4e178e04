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
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString kData = QStringLiteral(SOLVANTO_DATA_FOLDER);

QList<winHelp*> HelpWindows() {
  QList<winHelp*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* help = qobject_cast<winHelp*>(widget); help && help->isVisible()) windows << help;
  return windows;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class HelpItems : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(kData + QStringLiteral("/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    App().OpenAddress = [this](const QUrl& url) { opened << url; };
    App().AddMenuHandlers();
  }
  void TearDown() override {
    App().OpenAddress = nullptr;
    App().SetDataFolder(QDir(kData));
    for (winHelp* window : HelpWindows()) window->close();
  }
  QList<QUrl> opened;
};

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
  EXPECT_EQ(winHelp::HelpPage(QDir(empty.path()), QStringLiteral("en")), QString());
}

// Both shipped pages are real pages of their language, and their contents links lead somewhere.
TEST(HelpPage, TheShippedPagesAreReadableAndTheirLinksLandOnTheirSections) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const QByteArray html = ReadAll(winHelp::HelpPage(QDir(kData), QString::fromLatin1(language)));
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(html.contains(QByteArray("lang=\"" + QByteArray(language) + '"')));
    for (const char* section : {"start", "pages", "save", "publish", "keys"}) {
      EXPECT_TRUE(html.contains(QByteArray("href=\"#" + QByteArray(section) + '"'))) << section;
      EXPECT_TRUE(html.contains(QByteArray("name=\"" + QByteArray(section) + '"'))) << section;
    }
  }
}

TEST_F(HelpItems, HelpHelpShowsOneHelpWindowWithTheHelpPage) {
  claMenuBar bar;
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpHelp")));
  ASSERT_EQ(HelpWindows().size(), 1);
  winHelp* window = HelpWindows().first();
  EXPECT_EQ(window->windowTitle(), Multilingual::GetString(QStringLiteral("HelpTitle")));
  EXPECT_EQ(window->windowTitle(), "Solvanto Help");
  EXPECT_EQ(window->Browser()->source(), QUrl::fromLocalFile(QDir(kData).filePath("Help/en.html")));
  EXPECT_TRUE(window->Browser()->toPlainText().contains("Getting started"));
  // Asked again, the same window comes to the front.
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpHelp")));
  EXPECT_EQ(HelpWindows(), QList<winHelp*>{window});
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(TestUserInterface().Beeps(), 0);
}

// The page is data: its links open help pages and web addresses only.
TEST_F(HelpItems, TheHelpPagesLinksStayInTheHelpFolderOrGoToTheBrowser) {
  ASSERT_TRUE(winHelp::ShowShared());
  QTextBrowser* browser = winHelp::Shared()->Browser();
  const QUrl english = QUrl::fromLocalFile(QDir(kData).filePath("Help/en.html"));
  struct Case {
    const char* link;
    QUrl source;         // the page shown afterwards
    const char* opened;  // handed to the browser; empty: nothing
  };
  QUrl keys = english;
  keys.setFragment(QStringLiteral("keys"));
  const Case cases[] = {
      {"https://www.example.org/help", english, "https://www.example.org/help"},
      {"javascript:alert(1)", english, ""},
      {"file:///etc/passwd", english, ""},
      {"../Multilingual/01%20en/strings.txt", english, ""},
      {"missing.html", english, ""},
      {"#keys", keys, ""},
      {"de.html", QUrl::fromLocalFile(QDir(kData).filePath("Help/de.html")), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    browser->setSource(english);
    opened.clear();
    Q_EMIT browser->anchorClicked(QUrl(QString::fromLatin1(c.link)));
    EXPECT_EQ(browser->source(), c.source);
    EXPECT_EQ(opened, *c.opened ? QList<QUrl>{QUrl(QString::fromLatin1(c.opened))} : QList<QUrl>());
  }
}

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
  auto write = [&notes](const QByteArray& text) {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  };
  const QByteArray build = QByteArray::number(claApplication::kBuildNumber);
  struct Case {
    QByteArray source, shown;
  };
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
    EXPECT_EQ(ReadAll(opened.first().toLocalFile()), c.shown);
  }
  // No notes in the language folder: a beep, and nothing opens.
  ASSERT_TRUE(QFile::remove(notes));
  opened.clear();
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpReleaseNotes")));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(TestUserInterface().Beeps(), 1);
}

// The shipped notes of each language carry the marker and open with the build in it.
TEST_F(HelpItems, TheShippedReleaseNotesShowTheBuild) {
  for (const char* language : {"01 en", "02 de"}) {
    SCOPED_TRACE(language);
    Multilingual::Initialize(QDir(kData + QStringLiteral("/Multilingual")), QString::fromLatin1(language));
    opened.clear();
    ASSERT_TRUE(App().ShowReleaseNotes());
    ASSERT_EQ(opened.size(), 1);
    const QByteArray shown = ReadAll(opened.first().toLocalFile());
    EXPECT_TRUE(shown.contains(QByteArray::number(claApplication::kBuildNumber)));
    EXPECT_FALSE(shown.contains("currentBuild"));
    EXPECT_TRUE(shown.startsWith("<!DOCTYPE html>"));
  }
  EXPECT_EQ(TestUserInterface().Beeps(), 0);
}

}  // namespace
