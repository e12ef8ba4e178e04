// A command given while a job holds the document window (its progress sheet up) is carried out
// once the job has ended, or refused with a message that names it; it is never lost.
#include "claSiteFixtures.h"
#include "claWaitingLineCheck.h"
#include "claTestUserInterface.h"
#include "claWaitFor.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claMenuBar.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "winDocument.h"
#include "winPerform.h"
#include "claApplication.h"
#include "claPage.h"
#include "claProjectList.h"
#include "claPublishWindow.h"
#include "claToolbar.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

namespace {

class CommandsDuringJob : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    savedChooser = winDocument::ChooseSaveFile;
    savedAsk = winDocument::AskSaveChanges;
    winDocument::ChooseSaveFile = [this](winDocument&, const QString&, const QString&, winDocument::FileType) {
      ++saveDialogs;
      // The dialog was shown after the job: while it runs the window is no longer busy.
      busyWhenAsked = busyWhenAsked || claPerformThread::Busy(window.get());
      return QString();  // cancelled
    };
    winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
    window = std::make_unique<winDocument>();
    auto project = std::make_unique<claProject>();
    claSiteFixtures::BuildGeneratedSite(*project, 2000, 1, 2);
    window->SetProject(std::move(project));
    window->show();
  }
  void TearDown() override {
    window.reset();
    winDocument::ChooseSaveFile = savedChooser;
    winDocument::AskSaveChanges = savedAsk;
  }
  winPerform* Sheet() const { return window->findChild<winPerform*>(); }

  std::unique_ptr<winDocument> window;
  decltype(winDocument::ChooseSaveFile) savedChooser;
  decltype(winDocument::AskSaveChanges) savedAsk;
  int saveDialogs = 0;
  bool busyWhenAsked = false;
};

}  // namespace

// Save As pressed on the sheet while the preview of 2,000 pages builds shows its dialog once the
// build has ended (pressed twice, once); Undo, with nothing left to undo by then, is refused in
// words; a close asked meanwhile closes the window after the job.
TEST_F(CommandsDuringJob, ShortcutsAndACloseGivenDuringAPreviewBuildAreCarriedOutAfterIt) {
  claMenuBar* bar = window->MainMenu();
  ASSERT_NE(bar, nullptr);
  bar->Route(QStringLiteral("ViewPreviewInBrowser"));
  // The job's end comes through the event loop, which has not turned since: it is running.
  ASSERT_TRUE(claPerformThread::Busy(window.get()));
  winPerform* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->isVisible());

  QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
  window->close();
  EXPECT_TRUE(window->isVisible()) << "the window stays while its job runs";
  EXPECT_EQ(saveDialogs, 0) << "nothing runs under the sheet";
  EXPECT_EQ(window->WaitingCommands(), QStringList({QStringLiteral("FileSaveAs"), QStringLiteral("EditUndo"), QStringLiteral("FileClose")}));
  sheet->timProgress_Action();
  EXPECT_TRUE(sheet->staLater()->isVisible()) << "the sheet says what waits";
  EXPECT_TRUE(sheet->staLater()->text().contains(QStringLiteral("Save As"))) << sheet->staLater()->text().toStdString();

  ASSERT_TRUE(WaitFor([&] { return !claPerformThread::Busy(window.get()) && !window->isVisible(); }, kPublishRun,
                      "the preview's end and the close that waited for it"));
  EXPECT_EQ(TestUserInterface().OpenedUrls().size(), 1) << "the preview was shown";
  EXPECT_EQ(saveDialogs, 1) << "Save As showed its dialog once, after the job";
  EXPECT_FALSE(busyWhenAsked);
  const QStringList errors = TestUserInterface().Errors();
  ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
  EXPECT_TRUE(errors[0].contains(bar->CaptionOf(QStringLiteral("EditUndo")))) << errors[0].toStdString();
  EXPECT_TRUE(window->WaitingCommands().isEmpty());
}

// Five commands held during a build all show on the sheet's waiting line, wrapped inside it.
TEST_F(CommandsDuringJob, TheSheetNamesEveryHeldCommand) {
  claMenuBar* bar = window->MainMenu();
  ASSERT_NE(bar, nullptr);
  bar->Route(QStringLiteral("ViewPreviewInBrowser"));
  ASSERT_TRUE(claPerformThread::Busy(window.get()));
  winPerform* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(sheet, Qt::Key_P, Qt::ControlModifier);
  QTest::keyClick(sheet, Qt::Key_F, Qt::ControlModifier);
  window->close();
  const QStringList names{QStringLiteral("FileSaveAs"), QStringLiteral("EditUndo"), QStringLiteral("FilePrint"),
                          QStringLiteral("EditFind"), QStringLiteral("FileClose")};
  ASSERT_EQ(window->WaitingCommands(), names);
  sheet->timProgress_Action();
  QStringList captions;
  for (const QString& name : names) captions << bar->CaptionOf(name);
  ExpectWaitingLineNamesAll(*sheet, *sheet->staLater(), captions);
  if (const QString folder = qEnvironmentVariable("SOLVANTO_XVFB_SCREENSHOTS"); !folder.isEmpty())
    sheet->grab().save(folder + QStringLiteral("/job-sheet-five-waiting.png"));
  // After the build each runs; the dialogs are cancelled.
  const auto savedPrint = std::exchange(winDocument::PrintDialog, [](winDocument&, QPrinter&) { return false; });
  EXPECT_TRUE(WaitFor([&] { return !claPerformThread::Busy(window.get()) && !window->isVisible(); }, kPublishRun,
                      "the preview's end and the close that waited for it"));
  winDocument::PrintDialog = savedPrint;
}

namespace {

// The publish window's stand-in: it runs a loop of its own, as the real window's modal show does,
// and ends as a cancelled publish.
class CancelledPublish : public claPublishWindow {
 public:
  void SetPublishFolder(const QString&, claCreateWebsite*, const QString&) override {}
  bool ShowModal() override {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    return false;
  }
  bool HostingProtocol() const override { return false; }
  QString ServerFtp() const override { return {}; }
  QString UserFtp() const override { return {}; }
  QString UserHosting() const override { return {}; }
  QString WorkingDirectoryPath() const override { return {}; }
  QHash<QString, QString> AliasNames() const override { return {}; }
};

enum class Job { Preview, Export, Publish };
enum class Ending { Close, Quit };

struct GivenCase {
  Job job;
  int delayMs;  // after the job's worker is held at its start
  Ending ending;
};

std::string CaseName(const ::testing::TestParamInfo<GivenCase>& info) {
  const char* job = info.param.job == Job::Preview ? "Preview" : info.param.job == Job::Export ? "Export" : "Publish";
  return std::string(job) + "After" + std::to_string(info.param.delayMs) + "ms" +
         (info.param.ending == Ending::Quit ? "ThenQuit" : "ThenClose");
}

// A question box stand-in that runs a loop, as QMessageBox::exec does.
void TurnLoop() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}

class CommandsGivenAfterAJobStarts : public ::testing::TestWithParam<GivenCase> {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    ASSERT_TRUE(temp.isValid());
    saved = {winDocument::ChooseSaveFile, winDocument::AskSaveChanges, winDocument::PrintDialog,
             winDocument::AddToRecentMenu};
    savedEnd = App().EndProgram;
    savedFactory = claPublishWindow::Factory();
    winDocument::ChooseSaveFile = [this](winDocument&, const QString&, const QString&, winDocument::FileType) {
      if (!firstSave.isEmpty()) return std::exchange(firstSave, QString());
      log << QStringLiteral("saveas");
      TurnLoop();
      return QString();  // cancelled
    };
    winDocument::AskSaveChanges = [this](winDocument&) {
      log << QStringLiteral("ask");
      TurnLoop();
      return winDocument::SaveAnswer::DontSave;
    };
    winDocument::PrintDialog = [this](winDocument&, QPrinter&) {
      log << QStringLiteral("print");
      TurnLoop();
      return false;
    };
    winDocument::AddToRecentMenu = [this](const QString&) { log << QStringLiteral("save"); };
    App().EndProgram = [this] { log << QStringLiteral("end"); };
    App().AddMenuHandlers();
    claPublishWindow::Factory() = [](claPublishWindow::Kind) { return std::make_unique<CancelledPublish>(); };

    window = std::make_unique<winDocument>();
    auto project = std::make_unique<claProject>();
    claSiteFixtures::BuildGeneratedSite(*project, 2000, 1, 2);
    window->SetProject(std::move(project));
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The window system gives keys to the active window only: on a busy machine the window can be
    // shown a while before it is.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    file = temp.filePath(QStringLiteral("site.svp"));
    firstSave = file;
    ASSERT_TRUE(window->Save());
    window->SetSaveChanged();  // Save has something to write
    ASSERT_TRUE(WaitFor([&] { return window->canProjectList->HasLayout(); }, kEventTurn, "the project list's layout"));
    log.clear();
  }
  void TearDown() override {
    window->QuitEdit.Set(false);
    WaitFor([&] { return !claPerformThread::Busy(window.get()) && !window->Saving(); }, kPublishRun, "the job's end");
    window.reset();
    std::tie(winDocument::ChooseSaveFile, winDocument::AskSaveChanges, winDocument::PrintDialog,
             winDocument::AddToRecentMenu) = saved;
    App().EndProgram = savedEnd;
    claPublishWindow::Factory() = savedFactory;
    TestUserInterface().Clear();
  }

  // A click as the window system gives it, at a point of the window.
  void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window.get(), at));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(window->windowHandle(), key, modifiers); }

  QTemporaryDir temp;
  std::unique_ptr<winDocument> window;
  QString file;
  QString firstSave;
  QStringList log;
  std::tuple<decltype(winDocument::ChooseSaveFile), decltype(winDocument::AskSaveChanges),
             decltype(winDocument::PrintDialog), decltype(winDocument::AddToRecentMenu)>
      saved;
  std::function<void()> savedEnd;
  std::function<std::unique_ptr<claPublishWindow>(claPublishWindow::Kind)> savedFactory;
};

}  // namespace

// The commands a user gives once a build has started, before and while its sheet shows, as the
// window system delivers them to the document window: a click on the toolbar's Design, a click on
// a page of the project list, Save, Save As, Print, then Close or Quit. None is lost: each is
// carried out once after the build, in the order given.
TEST_P(CommandsGivenAfterAJobStarts, EachIsCarriedOutOnceAfterTheJobInOrder) {
  const GivenCase c = GetParam();
  // Preview pushed, as after a preview: the click on Design has something to do.
  window->tolDesign->setChecked(false);
  window->tolPreview->setChecked(true);
  QObject::connect(window->tolDesign, &QAction::toggled, [this](bool on) {
    if (on) log << QStringLiteral("design");
  });
  claProject* project = window->Project();
  // A page in view in the list, other than the one shown: the pages below the start page.
  window->canProjectList->SetWidgetOpen(claListKey::Entry(project->Page[1]->Dyn().GetInt(u"Id")), true);
  window->canProjectList->Layout();
  qint64 pageId = 0;
  for (size_t i = 2; i < project->Page.size() && !pageId; ++i) {
    const qint64 id = project->Page[i]->Dyn().GetInt(u"Id");
    if (id != window->canProjectList->ListId && !window->canProjectList->RowRect(claListKey::Entry(id)).isNull()) pageId = id;
  }
  ASSERT_NE(pageId, 0) << "a page's row is in view";
  QObject::connect(window->canProjectList, &claProjectList::Change, [this, pageId] {
    if (window && window->canProjectList->ListId == pageId) log << QStringLiteral("page");
  });
  const QRect row = window->canProjectList->RowRect(claListKey::Entry(pageId));
  ASSERT_FALSE(row.isNull()) << "the page's row is in view";
  ASSERT_EQ(window->canProjectList->GetIdFromPosition(row.center().y(), false, false).Id(), pageId);
  QAction* design = window->tolMain->Item(QStringLiteral("Design"));
  ASSERT_NE(design, nullptr);
  QWidget* designButton = window->tolMain->widgetForAction(design);
  ASSERT_NE(designButton, nullptr);

  // The build's worker waits at its start until the test lets it go: every command below is
  // given while the job runs.
  // A shortcut of an item the window has not enabled yet does nothing: on a busy machine the
  // window enables its items a while after it shows.
  const QString jobItem = c.job == Job::Preview   ? QStringLiteral("ViewPreviewInBrowser")
                          : c.job == Job::Publish ? QStringLiteral("FilePublishWebsiteAs")
                                                  : QStringLiteral("ExportWebsite");
  ASSERT_TRUE(WaitFor([&] { return window->MainMenu()->Enabled(jobItem); }, kEventTurn, "the job's menu item enabled"));
  window->QuitEdit.Set(true);
  const QString exportTarget = temp.filePath(QStringLiteral("export"));
  switch (c.job) {
    case Job::Preview:
      window->MainMenu()->Route(QStringLiteral("ViewPreviewInBrowser"));
      break;
    case Job::Export:
      TestUserInterface().SetSaveFileAnswer(exportTarget);
      window->MainMenu()->Route(QStringLiteral("ExportWebsite"));
      break;
    case Job::Publish:
      window->MainMenu()->Route(QStringLiteral("FilePublishWebsiteAs"));
      break;
  }
  ASSERT_TRUE(WaitFor([&] { return window->QuitEdit.Waiting() == 1; }, kEventTurn, "the build's worker at its start"))
      << "waiting: " << window->WaitingCommands().join(u' ').toStdString()
      << "; told: " << TestUserInterface().Messages().join(u'|').toStdString()
      << "; holding: " << window->HoldingCommands() << "; saving: " << window->Saving();
  ASSERT_TRUE(claPerformThread::Busy(window.get()));

  bool given = false;
  QTimer::singleShot(c.delayMs, window.get(), [&] {
    Click(designButton, designButton->rect().center());
    Click(window->canProjectList, row.center());
    Key(Qt::Key_S, Qt::ControlModifier);
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_P, Qt::ControlModifier);
    Key(c.ending == Ending::Quit ? Qt::Key_Q : Qt::Key_W, Qt::ControlModifier);
    given = true;
  });
  ASSERT_TRUE(WaitFor([&] { return given; }, kEventTurn, "the commands to be given"));
  EXPECT_TRUE(log.isEmpty()) << "nothing ran under the job: " << log.join(u' ').toStdString();
  EXPECT_EQ(window->WaitingCommands().size(), 6) << window->WaitingCommands().join(u' ').toStdString();
  if (auto* sheet = window->findChild<winPerform*>()) {
    sheet->timProgress_Action();
    EXPECT_TRUE(sheet->staLater()->isVisible()) << "the sheet says what waits";
    EXPECT_TRUE(sheet->staLater()->text().contains(QStringLiteral("Print"))) << sheet->staLater()->text().toStdString();
  }
  window->QuitEdit.Set(false);

  ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }, kPublishRun, "the build's end and the commands after it"))
      << log.join(u' ').toStdString();
  // The close asks nothing: the Save before it left the document unchanged.
  QStringList expected{QStringLiteral("design"), QStringLiteral("page"), QStringLiteral("save"),
                       QStringLiteral("saveas"), QStringLiteral("print")};
  if (c.ending == Ending::Quit) expected << QStringLiteral("end");
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(window->WaitingCommands().isEmpty());
  EXPECT_TRUE(TestUserInterface().Errors().isEmpty()) << TestUserInterface().Errors().join(u'\n').toStdString();
  if (c.job == Job::Preview) EXPECT_EQ(TestUserInterface().OpenedUrls().size(), 1) << "the preview was shown";
  if (c.job == Job::Export) EXPECT_TRUE(QFileInfo::exists(exportTarget + QStringLiteral("/index.html")));
}

INSTANTIATE_TEST_SUITE_P(
    GivenAtEachMoment, CommandsGivenAfterAJobStarts,
    ::testing::Values(GivenCase{Job::Preview, 0, Ending::Close}, GivenCase{Job::Preview, 5, Ending::Quit},
                      GivenCase{Job::Preview, 30, Ending::Close}, GivenCase{Job::Preview, 130, Ending::Quit},
                      GivenCase{Job::Preview, 500, Ending::Close}, GivenCase{Job::Export, 0, Ending::Quit},
                      GivenCase{Job::Export, 5, Ending::Close}, GivenCase{Job::Export, 30, Ending::Quit},
                      GivenCase{Job::Export, 130, Ending::Close}, GivenCase{Job::Export, 500, Ending::Quit},
                      GivenCase{Job::Publish, 0, Ending::Close}, GivenCase{Job::Publish, 5, Ending::Quit},
                      GivenCase{Job::Publish, 30, Ending::Close}, GivenCase{Job::Publish, 130, Ending::Quit},
                      GivenCase{Job::Publish, 500, Ending::Close}),
    CaseName);
