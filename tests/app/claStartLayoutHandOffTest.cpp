// The new-file command's design chooser and what each answer makes of the new window.
#include "DesignChooserAnswer.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claDesigns.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claFileOpenThread.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformThread.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestUserInterface.h"
#include "winDesigns.h"
#include "winDocument.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The cast is unchecked, so the tests need a claApplication as the running QCoreApplication.
claApplication& app() { return static_cast<claApplication&>(*qApp); }

// A window without a load job counts as not loaded, so a wait may begin polling before the job has
// been created.
bool Loaded(winDocument* window) { return window->PerformThread && window->PerformThread->IsFinished(); }

// Gives each test an empty designs folder of its own, so the chooser lists the built-in layouts
// and just the designs the test adds. The application outlives the test, so the designs folder and
// the mobile preference are saved first and put back afterwards.
class StartLayoutHandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_TRUE(temp.isValid());
    TestUserInterface().Clear();
    // Both values must be read before the folder is replaced below and a chooser's answer changes
    // the preference; TearDown restores from them.
    mFolder = app().DesignsFolder();
    mMobile = app().Preferences().DesignMobile;
    app().SetDesignsFolder(temp.path());
    winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
  }
  void TearDown() override {
    for (winDocument* w : winDocument::DocumentWindows()) {
      w->SetContentsChanged(false);
      w->close();
    }
    // close() may leave the deletion posted to the event loop. Delivering it here ends the windows
    // while the test's folder and settings are still in force.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app().SetDesignsFolder(mFolder);
    app().Preferences().DesignMobile = mMobile;
    winDocument::AskSaveChanges = nullptr;
  }

  // Saves a project with one page holding one area into the designs folder and returns its path. A
  // failed save is an EXPECT, because ASSERT cannot be used in a function that returns a value.
  QString WriteDesign(const QString& name, const QString& pageName) {
    claProject source;
    source.Page.push_back(std::make_unique<claPage>(&source, nullptr, source.GetId(), 0, pageName));
    // A new project already has an entry at index 0, so the page just added is Page[1] and the
    // saved project counts two entries.
    source.Page[1]->Area.push_back(std::make_unique<claPageArea>(&source, nullptr, source.GetId(), QString()));
    const QString path = temp.filePath(name);
    EXPECT_EQ(claProjectFile::Save(source, path, true), claProjectFile::SaveResult::Saved);
    return path;
  }

  QTemporaryDir temp;
  QString mFolder;
  bool mMobile = true;
};

}  // namespace

TEST_F(StartLayoutHandOff, EachBuiltInLayoutWithAndWithoutTheMobileBoxFillsTheNewWindow) {
  const size_t areas[] = {4, 3, 4, 3, 1};
  for (qint64 layout = 0; layout < 5; ++layout) {
    for (bool mobile : {false, true}) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << (mobile ? " with" : " without") << " mobile page");
      // The answer has to be in place before NewFile: the chooser comes up later, from the event
      // loop that the wait below runs.
      AnswerDesignChooser([layout, mobile](winDesigns& chooser) {
        chooser.canDesigns->Selected = layout;
        chooser.cheMobile->setChecked(mobile);
        chooser.Action(chooser.pusOK);
      });
      // A QPointer turns null when the window is destroyed, so the waits can test it without
      // touching a dead window.
      QPointer<winDocument> window = app().NewFile();
      ASSERT_TRUE(window);
      ASSERT_TRUE(window->BlankWindow);
      ASSERT_TRUE(QTest::qWaitFor([&] { return window && !window->BlankWindow; }, 20000));
      claProject& project = *window->Project();
      // The list holds one entry more than the layout's areas: layout 0 gives 4 + 1 = 5, layout 4
      // gives 1 + 1 = 2.
      EXPECT_EQ(project.Page[1]->Area.size(), areas[layout] + 1);
      // The mobile box adds one template page and two pages to what the layout makes without it.
      EXPECT_EQ(project.TemplatePage.size(), mobile ? 3u : 2u);
      EXPECT_EQ(project.Page.size(), mobile ? 4u : 2u);
      EXPECT_EQ(project.Page[1]->Dyn().GetBool(u"HasRedirect1"), mobile);
      EXPECT_EQ(window->ListId(), project.Page[1]->Dyn().GetInt(u"Id"));
      EXPECT_TRUE(window->Designs.isNull()) << "the chooser is released";
      // The box's state for the built-in layouts is remembered for the next chooser.
      EXPECT_EQ(app().Preferences().DesignMobile, mobile);
      // Each of the ten rounds removes its window, so the next one starts with none left over.
      window->SetContentsChanged(false);
      window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
}

TEST_F(StartLayoutHandOff, CancelClosesTheNewWindowAndAChooserHiddenWithoutAButtonCountsAsCancel) {
  for (bool viaButton : {true, false}) {
    AnswerDesignChooser([viaButton](winDesigns& chooser) {
      if (viaButton)
        chooser.Action(chooser.pusCancel);
      else
        chooser.hide();
    });
    QPointer<winDocument> window = app().NewFile();
    ASSERT_TRUE(window);
    // Waits for the window to be destroyed, not just hidden; the printed value tells which way of
    // cancelling failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 20000)) << viaButton;
  }
}

TEST_F(StartLayoutHandOff, AChosenDesignFileIsReadIntoTheWindowAsAnUntitledProject) {
  // Written in the reverse of the expected order, so entry 5 cannot be right merely by order of
  // creation. The page names tell the two designs apart after loading.
  WriteDesign(QStringLiteral("b.svd"), QStringLiteral("other"));
  WriteDesign(QStringLiteral("A.svd"), QStringLiteral("from-design"));
  AnswerDesignChooser([](winDesigns& chooser) {
    // Entry 5 is the first design: "A" sorts before "b".
    chooser.canDesigns->Selected = 5;
    // Ticked on purpose: a built-in layout would then end with four page entries, while the design
    // must keep its two.
    chooser.cheMobile->setChecked(true);
    chooser.Action(chooser.pusOK);
  });
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window && Loaded(window); }, 30000));
  ASSERT_TRUE(window);
  // The design's path must not become the window's file.
  EXPECT_TRUE(window->File.isEmpty());
  EXPECT_FALSE(window->BlankWindow);
  claProject& project = *window->Project();
  ASSERT_EQ(project.Page.size(), 2u) << "the mobile box is ignored for a design";
  EXPECT_EQ(project.Page[1]->Dyn().GetString(u"Name"), QStringLiteral("from-design"));
  EXPECT_EQ(project.TemplatePage.size(), 1u);
  EXPECT_EQ(winDocument::DocumentWindows().size(), 1);
  EXPECT_TRUE(window->Designs.isNull());
}

TEST_F(StartLayoutHandOff, AFileOpenedWhileTheChooserShowsTakesTheWindowOver) {
  const QString project = WriteDesign(QStringLiteral("site.svp"), QStringLiteral("opened"));
  // Not in the designs folder: an ordinary project file opened from elsewhere.
  QTemporaryDir other;
  const QString file = other.filePath(QStringLiteral("site.svp"));
  ASSERT_TRUE(QFile::copy(project, file));
  winDocument* readInto = nullptr;
  // Runs while the chooser is up, inside the wait below. readInto is captured by reference and
  // stays null until then, which the wait allows for.
  AnswerDesignChooser([&readInto, file](winDesigns&) { readInto = app().ReadFile(file); });
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return readInto && Loaded(readInto); }, 30000));
  ASSERT_TRUE(window) << "the cancelled chooser leaves its window open";
  EXPECT_EQ(readInto, window.data());
  EXPECT_EQ(window->File, file);
  EXPECT_EQ(winDocument::DocumentWindows().size(), 1);
  EXPECT_EQ(window->Project()->Page[1]->Dyn().GetString(u"Name"), QStringLiteral("opened"));
}

// A layout that cannot be built whole must not leave a half-built site in an open window.
TEST_F(StartLayoutHandOff, ALayoutThatFailsIsReportedAndClosesTheWindowWithNothingHalfBuilt) {
  AnswerDesignChooser([](winDesigns& chooser) {
    chooser.canDesigns->Selected = 0;
    chooser.cheMobile->setChecked(true);
    chooser.Action(chooser.pusOK);
  });
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(window);
  // Ids run out half-way through the layout.
  window->Project()->Dyn().Assign(u"IdCounter", std::numeric_limits<qint64>::max() - 4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  // Comparing the first 30 characters leaves out whatever detail the report adds further on.
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(
      Multilingual::GetString(QStringLiteral("DesignsBuildError"), QString()).left(30)))
      << qPrintable(TestUserInterface().Messages()[0]);
  // topLevelWidgets also lists hidden windows, so this shows that the chooser is gone and not
  // merely out of sight.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<winDesigns*>(w), nullptr);
}

TEST_F(StartLayoutHandOff, ADesignInstalledWhileTheChooserShowsIsListedAtOnce) {
  QTemporaryDir elsewhere;
  claProject source;
  source.Page.push_back(std::make_unique<claPage>(&source, nullptr, source.GetId(), 0, QStringLiteral("index")));
  const QString design = elsewhere.filePath(QStringLiteral("Fresh.svd"));
  ASSERT_EQ(claProjectFile::Save(source, design, true), claProjectFile::SaveResult::Saved);
  TestUserInterface().SetQuestionAnswer(true);
  // Starting at -1 makes the final checks fail if the answer never ran.
  qint64 before = -1, after = -1;
  AnswerDesignChooser([&](winDesigns& chooser) {
    // Both counts come from the same open chooser, so the second shows that its list was refreshed
    // in place. The test's designs folder is empty at first: five built-in layouts, then 5 + 1 =
    // 6.
    before = chooser.canDesigns->EntryCount();
    EXPECT_TRUE(app().InstallDesign(design));
    after = chooser.canDesigns->EntryCount();
    // Cancelling destroys the new window, which is what the wait below looks for.
    chooser.Action(chooser.pusCancel);
  });
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
  EXPECT_EQ(before, 5);
  EXPECT_EQ(after, 6);
}
