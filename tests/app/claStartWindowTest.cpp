// The start window's tiles and the about window, in the program's application object.
#include "Multilingual.h"
#include "claApplication.h"
#include "claLabelLink.h"
#include "claMenuBar.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claRecentMenu.h"
#include "claStartUp.h"
#include "claStartWindowButton.h"
#include "claTestUserInterface.h"
#include "winAbout.h"
#include "winDocument.h"
#include "DesignChooserAnswer.h"
#include "winStart.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// Every call must reach the same object: SetUp clears it, and a test later reads from it that no
// message was shown.
claTestUserInterface& TestUserInterface();

namespace {

// Tags and the recent list hold addresses in this fully encoded form, so expected values have to
// go through the same encoding: the blank in "Site 1.svp" becomes "%20", and a plain path would
// not compare equal.
QString Url(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

// Gives each test a recent list of its own in a temporary folder, and closes whatever windows the
// test left open. Tests may therefore end with a window still up, and may count on an empty recent
// list at their start.
class StartWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_TRUE(temp.isValid());
    claRecentMenu::SetStore(temp.filePath(QStringLiteral("recent.json")));
    TestUserInterface().Clear();
  }
  void TearDown() override {
    // Windows go first, while the recent list still has its store in the temporary folder. That
    // folder is removed only when the fixture itself is destroyed, after this method.
    if (winStart* open = winStart::Open()) open->close();
    if (winAbout* about = winAbout::Open()) about->close();
    for (winDocument* w : winDocument::DocumentWindows()) {
      // Clears the mark for changed contents before the close, so that the window has no unsaved
      // work on record when it is asked to go.
      w->SetContentsChanged(false);
      w->close();
    }
    // Deletions put off with deleteLater wait for an event loop to take them up. Running them here
    // keeps a closed window from reaching into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    claRecentMenu::SetStore(QString());
  }
  // An empty file under `name` (a project of the recent list, as far as the tiles go).
  QString Make(const QString& name) {
    const QString path = temp.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
  }
  // Folds a tile's enabled state into its title: a disabled tile reads "-" whatever title it still
  // holds. A test that cares whether the title was cleared has to look at the tile itself.
  static QStringList Titles(const winStart& w) {
    QStringList titles;
    for (claStartWindowButton* tile : w.canRecents) titles << (tile->isEnabled() ? tile->Title : QStringLiteral("-"));
    return titles;
  }
  QTemporaryDir temp;
};

}  // namespace

TEST_F(StartWindow, TheWindowsControlsStandWhereTheyBelong) {
  // The cast is unchecked and relies on the program opening a start window here. A null result
  // stays null through it and is caught by the next line.
  winStart* w = static_cast<winStart*>(claStartUp::OpenMainWindow(App()));
  ASSERT_TRUE(w);
  EXPECT_TRUE(winStart::StartWindowOpen());
  EXPECT_EQ(claStartUp::OpenMainWindow(App()), w) << "one start window at a time";
  EXPECT_EQ(w->windowTitle(), Multilingual::GetString(QStringLiteral("StartTitle")));
  EXPECT_EQ(w->centralWidget()->size(), QSize(winStart::kWidth, winStart::kHeight));
  EXPECT_EQ(w->canNew->geometry(), QRect(20, 205, 376, 86));
  EXPECT_EQ(w->canTutorial->geometry(), QRect(20, 302, 376, 86));
  // Each tile begins one pixel below the end of the one above: 205 + 69 = 274, so the next stands
  // at 275. The last is a pixel higher than the others and ends at 485.
  const QRect recents[] = {{407, 205, 376, 69}, {407, 275, 376, 69}, {407, 345, 376, 69}, {407, 415, 376, 70}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w->canRecents[size_t(i)]->geometry(), recents[i]) << i;
  // Its right edge lines up with that of the recent tiles: 581 + 202 and 407 + 376 are both 783.
  EXPECT_EQ(w->PushButton2->geometry(), QRect(581, 497, 202, 25));
  EXPECT_EQ(w->canLogo->geometry(), QRect(211, 28, 140, 140));
  EXPECT_EQ(w->canNew->Title, Multilingual::GetString(QStringLiteral("StartNewButtonTitle")));
  EXPECT_EQ(w->canTutorial->Explanation, Multilingual::GetString(QStringLiteral("StartTutorialButtonExplanation")));
  EXPECT_EQ(w->PushButton2->text(), Multilingual::GetString(QStringLiteral("ButtonOpenOtherProject")));
  EXPECT_FALSE(w->canNew->Background.isNull());
  EXPECT_FALSE(w->canNew->Icon.isNull());
  EXPECT_FALSE(w->canRecents[0]->Background.isNull()) << "the list's top end";
  EXPECT_TRUE(w->canRecents[1]->Background.isNull()) << "the middle tiles paint the plain shade";
  EXPECT_TRUE(w->canRecents[2]->Background.isNull());
  EXPECT_FALSE(w->canRecents[3]->Background.isNull()) << "the list's bottom end";
  EXPECT_FALSE(w->canLogo->pixmap().isNull());
  EXPECT_EQ(Titles(*w), QStringList({"-", "-", "-", "-"})) << "no recent files: every recent tile off";
  // The whole name shows in its label's width, and the window's top halves the main screen's
  // whole height that the window leaves.
  EXPECT_EQ(w->Label2->geometry(), QRect(369, 78, 227, 53));
  // Only the part of the version before its first dot is shown: "7.2.1" would give "7".
  EXPECT_EQ(w->Label2->text(), QStringLiteral("Solvanto ") + App().LongVersion().section(QLatin1Char('.'), 0, 0));
  EXPECT_LE(QFontMetrics(w->Label2->font()).horizontalAdvance(w->Label2->text()), 227);
  // A lower bound beside the width check, so that the name cannot be made to fit by shrinking it
  // until it is hard to read.
  EXPECT_GE(w->Label2->font().pixelSize(), 30);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The top of the screen is added because a primary screen need not begin at 0 in the desktop's
  // coordinates.
  EXPECT_EQ(w->y(), screen.top() + winStart::TopOnScreen(screen.height(), w->height()));
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(winStart::StartWindowOpen());
}

// Odd and negative differences tell the rounding apart: 600 - 601 = -1 gives 0, and 500 - 603 =
// -103 gives -51, where rounding down would give -1 and -52.
TEST(StartWindowTop, HalfOfTheFreeHeightTowardZero) {
  struct Case {
    int screen, window, top;
  } cases[] = {{1080, 600, 240}, {1081, 600, 240}, {600, 601, -0}, {500, 603, -51}};
  for (const Case& c : cases) EXPECT_EQ(winStart::TopOnScreen(c.screen, c.window), c.top) << c.screen << " " << c.window;
}

TEST_F(StartWindow, RecentTilesShowTheFirstFourFilesThatAreStillThere) {
  QStringList urls;
  for (int i = 1; i <= 6; ++i) urls << Url(Make(QStringLiteral("Site %1.svp").arg(i)));
  // With the second and third files gone, filling four tiles means reading on to the sixth
  // address; looking at the first four alone would leave two tiles off.
  QFile::remove(QUrl(urls[1]).toLocalFile());
  QFile::remove(QUrl(urls[2]).toLocalFile());
  winStart w(App());
  w.FillRecents(urls);
  EXPECT_EQ(Titles(w), QStringList({"Site 1", "Site 4", "Site 5", "Site 6"}));
  EXPECT_EQ(w.canRecents[1]->Tag.toString(), urls[3]);
  EXPECT_TRUE(w.canRecents[0]->Explanation.startsWith(QStringLiteral("Modified on ")));
  EXPECT_FALSE(w.canRecents[0]->Icon.isNull());

  // A second fill of the same window with fewer files: the last two tiles showed "Site 5" and
  // "Site 6" and must lose title, icon and tag, not just be disabled.
  w.FillRecents(urls.mid(0, 1) + urls.mid(3, 1));
  EXPECT_EQ(Titles(w), QStringList({"Site 1", "Site 4", "-", "-"}));
  EXPECT_TRUE(w.canRecents[2]->Title.isEmpty());
  EXPECT_TRUE(w.canRecents[2]->Icon.isNull());
  EXPECT_FALSE(w.canRecents[2]->Tag.isValid());
}

TEST_F(StartWindow, TheWindowFillsFromOpenRecentAndAGoneFileDoesNothingButLeaveTheList) {
  const QString first = Make(QStringLiteral("First.svp"));
  const QString second = Make(QStringLiteral("Second.svp"));
  claRecentMenu::AddToRecentMenu(first);
  claRecentMenu::AddToRecentMenu(second);  // the newest on top
  winStart* w = static_cast<winStart*>(claStartUp::OpenMainWindow(App()));
  EXPECT_EQ(Titles(*w), QStringList({"Second", "First", "-", "-"}));

  // Removed only after the window was filled, so the tile is still enabled and carries the address
  // of a file that is gone.
  QFile::remove(second);
  const int documents = winDocument::DocumentWindows().size();
  QTest::mouseClick(w->canRecents[0], Qt::LeftButton, {}, QPoint(40, 30));
  // Lets work that the click may have queued run first; otherwise the checks that nothing happened
  // could pass too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(winDocument::DocumentWindows().size(), documents);
  EXPECT_EQ(winStart::Open(), w) << "the window stays as it was";
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << "no message";
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), QStringList{Url(first)}) << "the stale entry left the list";
}

TEST_F(StartWindow, TheNewTileOpensADocumentWindowWhichClosesTheStartWindow) {
  // The pointer turns null when the window is deleted, which the wait at the end relies on; a
  // plain pointer would dangle.
  QPointer<winStart> w = static_cast<winStart*>(claStartUp::OpenMainWindow(App()));
  const int documents = winDocument::DocumentWindows().size();
  // The new window asks for its design; the first built-in layout answers.
  bool asked = false;
  // Arranged before the click, so that the answer is ready whenever the chooser comes up.
  AnswerDesignChooser([&asked](winDesigns& chooser) {
    asked = true;
    chooser.Action(chooser.pusOK);
  });
  QTest::mouseClick(w->canNew, Qt::LeftButton, {}, QPoint(40, 30));
  ASSERT_TRUE(QTest::qWaitFor([&] { return winDocument::DocumentWindows().size() == documents + 1; }, 10000));
  // A second wait, because the new window is counted while it is still blank and gets its project
  // only later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !winDocument::DocumentWindows().last()->BlankWindow; }, 20000));
  EXPECT_TRUE(asked);
  EXPECT_EQ(winDocument::DocumentWindows().last()->Project()->Page[1]->Area.size(), 5u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
  EXPECT_FALSE(winStart::StartWindowOpen());
}

TEST_F(StartWindow, AboutShowsOneWindowWithNameAndVersion) {
  claMenuBar bar;
  App().AddMenuHandlers();
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpAboutApp")));
  // Nothing turns the event loop in between: the window has to be open by the time the command
  // returns.
  QPointer<winAbout> about = winAbout::Open();
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->size(), QSize(349, 271));
  EXPECT_EQ(about->windowTitle(), Multilingual::GetString(QStringLiteral("AboutTitle"), App().GetAppName(false)));
  EXPECT_EQ(about->staName->text(), App().GetAppName(false));
  EXPECT_EQ(about->staCopyright->text(), Multilingual::GetString(QStringLiteral("AboutCopyright"), App().LongVersion()));
  // The comparison above builds both sides from the same language text and would also hold if that
  // text had no place for the version; this line makes sure the version is shown.
  EXPECT_TRUE(about->staCopyright->text().contains(App().LongVersion()));
  EXPECT_EQ(about->Label5->text(), App().MakerWebSiteAddress);
  EXPECT_EQ(about->Canvas1->geometry(), QRect(114, 17, 120, 120));
  EXPECT_TRUE(about->Canvas1->hasScaledContents());
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpAboutApp")));
  EXPECT_EQ(winAbout::Open(), about.data()) << "the second command only brings it to the front";
  EXPECT_TRUE(about->_FileClose_Action());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(about.isNull());
  // After the first window is deleted the command has to make a new one. This one stays open for
  // TearDown to close.
  ASSERT_TRUE(bar.Route(QStringLiteral("HelpAboutApp")));
  EXPECT_TRUE(winAbout::Open());
}
