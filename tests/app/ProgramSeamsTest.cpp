// The services and hooks the program's layers leave to the program, as the program's own start-up
// binds them: with a document window open, each acts on that window's project (its media, its
// file, its animation editor), the preferences reach the open windows at once, and none that has
// a silent default is left empty.
#include "AutosaveSite.h"
#include "ModalDialogAnswer.h"
#include "ScopedEnv.h"
#include "TestAnimationTrigger.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claBackground.h"
#include "claClipsFolders.h"
#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claCreateWebsite.h"
#include "claExportPages.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claItemAnimation.h"
#include "claMedia.h"
#include "claMediaDialogs.h"
#include "claMediaImportOptions.h"
#include "claMediaImportService.h"
#include "claMediaPictureCodec.h"
#include "claOrphanPageRepair.h"
#include "claPerformThread.h"
#include "claPointerInput.h"
#include "claPreferences.h"
#include "claProjectFile.h"
#include "claProperties.h"
#include "claPropertiesOpen.h"
#include "claPropertiesEdit.h"
#include "claPublishWindow.h"
#include "claRecentMenu.h"
#include "claSoundPopup.h"
#include "claStartUp.h"
#include "claTestUserInterface.h"
#include "claUndoManager.h"
#include "claWindowMenuWindow.h"
#include "support/claImportConfirmed.h"
#include "support/claWaitFor.h"
#include "winAnimation.h"
#include "winDocument.h"
#include "winPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ProgramSeams : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
    App().SetPreferences(std::make_unique<claPreferences>(App().GetAppName(false), App().LongVersion()));
    ASSERT_TRUE(App().Preferences().PrefFolder.startsWith(home.path()));
  }
  // The program's start-up over the test's folders.
  static void Start() { ASSERT_TRUE(claStartUp::RunSequence(App(), claStartUp::Steps(App())).isEmpty()); }
  void TearDown() override {
    claMediaDialogs::Install(nullptr);
    for (winDocument* w : winDocument::DocumentWindows()) {
      w->SetContentsChanged(false);
      w->close();
    }
    for (claWindowMenuWindow* w : claWindowMenuWindow::OpenWindows()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    winDocument::AskSaveChanges = nullptr;
    App().SetStarted(false);
    App().SetAutosave(nullptr);
    App().SetPreferences(nullptr);
    App().SetDesignsFolder(QString());
    App().SetClipsFolders(nullptr);
    claMediaImportOptions::Current() = {};
  }

  // A saved one-page site opened in a document window, its load ended.
  winDocument* OpenSite(const char* name) {
    if (!App().Started()) Start();
    const QString path = home.filePath(QString::fromLatin1(name));
    EXPECT_EQ(claProjectFile::Save(*MakeAutosaveSite(QString::fromLatin1(name)), path, false),
              claProjectFile::SaveResult::Saved);
    winDocument* window = App().ReadFile(path);
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    const QPointer<winDocument> held(window);
    EXPECT_WAIT_FOR(held && held->Project() && held->PerformThread && held->PerformThread->IsFinished() &&
                        !claPerformThread::Busy(held),
                    kEventTurn, "the site's window loaded");
    return held;
  }
  // A sound file of the user's, outside the program's sounds.
  QString UserSound(const char* name) {
    const QString path = home.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + QByteArray(2000, '\x55'));
    return path;
  }
  // Answers the next open-file dialog with `file`, as a user picking it does.
  // The preferences window as a user opens it with Shift held (the advanced group shown).
  static std::unique_ptr<winPreferences> OpenPreferences() {
    App().Preferences().Environment.ShiftHeld = [] { return true; };
    auto window = std::make_unique<winPreferences>(&App().Preferences());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
  }
  static int ChooseFileRow(const claSoundPopup& popup) { return popup.findData(QStringLiteral("ChooseFile")); }

  QTemporaryDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", (home.path() + "/config").toUtf8()};
  ScopedEnv data{"XDG_DATA_HOME", (home.path() + "/data").toUtf8()};
};

}  // namespace

// Every seam whose empty state makes its feature do nothing without a word, after the program's
// start-up with a document open. The media and font dialogs are bound by the program too, but the
// test main takes them back so that no dialog opens unasked; the error box's text source is empty
// by design (the language table serves it).
TEST_F(ProgramSeams, EverySeamWithADefaultIsBoundAfterTheStart) {
  winDocument* window = OpenSite("bound.svp");
  ASSERT_NE(window, nullptr);
  claProject* project = window->Project();
  claControlServices& services = claControlServices::Current();
  const struct {
    const char* seam;
    bool bound;
  } seams[] = {
      {"claControlServices::ProjectFile", services.ProjectFile(project) == window->File},
      {"claControlServices::ProjectMedia", services.ProjectMedia(project) != nullptr},
      {"winPreferences::DocumentAutosaveTimers", winPreferences::DocumentAutosaveTimers &&
                                                     winPreferences::DocumentAutosaveTimers().contains(&window->timAutosave)},
      {"winPreferences::CleanPagesCommand", bool(winPreferences::CleanPagesCommand)},
      {"claOrphanPageRepair::OpenDocuments",
       claOrphanPageRepair::OpenDocuments && [&] {
         const std::vector<claOrphanPageRepair::Document> open = claOrphanPageRepair::OpenDocuments();
         return std::any_of(open.begin(), open.end(), [&](const claOrphanPageRepair::Document& d) {
           return d.project == project && d.name == "bound.svp";
         });
       }()},
      {"claPropertiesEdit::SetPropertiesCloseSource", window->canProperties->HasPropertiesCloseSource()},
      {"claBackground::SetCanvasSizeSource", claBackground::HasCanvasSizeSource()},
      {"claHost::LinkDialogFactory", bool(Host().LinkDialogFactory)},
      {"claHost::LinkPageChoice", Host().LinkPageChoice != nullptr},
      {"claHost::MetaTagsEditor", bool(Host().MetaTagsEditor)},
      {"claHost::AnimationEditor", bool(Host().AnimationEditor)},
      {"claPublishWindow::Factory", bool(claPublishWindow::Factory())},
      {"claRecentMenu::OpenDocument", bool(claRecentMenu::OpenDocument())},
      {"winDocument::AddToRecentMenu", bool(winDocument::AddToRecentMenu)},
      {"winDocument::BindApplicationItems", bool(winDocument::BindApplicationItems)},
      {"winDocument::RememberAlignmentGuidesUse", bool(winDocument::RememberAlignmentGuidesUse)},
      {"winDocument::RememberShowDistanceMeasurements", bool(winDocument::RememberShowDistanceMeasurements)},
      {"winDocument::SetAutosave", winDocument::Autosave() != nullptr},
      {"claPointerInput::SnappingSource", bool(claPointerInput::SnappingSource)},
  };
  for (const auto& row : seams) EXPECT_TRUE(row.bound) << row.seam << " is left empty by the program";
}

// The sound popup of the program: "Choose file…" imports the chosen file into the project's media
// library and shows its name; a sound stored as a media key shows the entry's name.
TEST_F(ProgramSeams, TheSoundPopupImportsAChosenFileIntoTheProjectsMediaAndShowsItsName) {
  winDocument* window = OpenSite("sounds.svp");
  ASSERT_NE(window, nullptr);
  claProject& project = *window->Project();
  claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  const QString file = UserSound("doorbell.mp3");
  const qsizetype before = project.Media().Count();

  claSoundPopup popup(window);
  popup.Base = &project;
  popup.EnsureOpen();
  AnswerFileDialog(file);
  popup.setCurrentIndex(ChooseFileRow(popup));

  ASSERT_EQ(project.Media().Count(), before + 1) << "the file is in the project's media";
  const qint64 key = popup.GetFile().toLongLong();
  ASSERT_TRUE(project.Media().HasEntry(key)) << popup.GetFile().toStdString();
  EXPECT_EQ(project.Media().GetName(key), QStringLiteral("doorbell.mp3"));
  EXPECT_EQ(popup.currentText(), QStringLiteral("doorbell.mp3"));

  claSoundPopup stored(window);
  stored.Base = &project;
  stored.SetFile(QString::number(key));
  EXPECT_EQ(stored.currentText(), QStringLiteral("doorbell.mp3"));
}

// A view of one project's media handed to a control stays with that project while another
// project's is asked for (the import dialog is modal and other controls keep painting), and
// imports nothing once its window is gone.
TEST_F(ProgramSeams, AMediaViewStaysWithItsProjectAndEndsWithItsWindow) {
  winDocument* first = OpenSite("first.svp");
  winDocument* second = OpenSite("second.svp");
  ASSERT_TRUE(first && second);
  claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  claControlServices& services = claControlServices::Current();
  claMediaImportService* view = services.ProjectMedia(first->Project());
  ASSERT_NE(view, nullptr);
  EXPECT_NE(services.ProjectMedia(second->Project()), view);
  EXPECT_EQ(services.ProjectMedia(first->Project()), view);
  const qint64 key = view->AddMedia(UserSound("chime.mp3"), false, false, true);
  view->AddMediaDone();
  EXPECT_TRUE(first->Project()->Media().HasEntry(key));
  EXPECT_EQ(second->Project()->Media().Count(), 0);

  first->SetContentsChanged(false);
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_WAIT_FOR(!winDocument::DocumentWindows().contains(first), kEventTurn, "the first window closed");
  EXPECT_EQ(view->GetName(key), QString());
  EXPECT_EQ(view->AddMedia(UserSound("late.mp3"), false, false, true), 0);
  EXPECT_EQ(services.ProjectFile(second->Project()), second->File);
}

// In the animation editor, a sound chosen from a file is in the project's animation at once (so it
// counts as used while the editor is open), and the whole edit is still one undo step.
TEST_F(ProgramSeams, ASoundChosenFromAFileInTheAnimationEditorIsStoredAtOnceAndUndoneInOneStep) {
  winDocument* window = OpenSite("animated.svp");
  ASSERT_NE(window, nullptr);
  claProject& project = *window->Project();
  claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  claPage* page = project.Page[1].get();
  claPageArea& area = *page->Area.back();
  auto* trigger = PlaceItem<claItemAnimation>(project, area, QStringLiteral("intro"));
  auto* animated = PlaceItem<claItemAnimation>(project, area, QStringLiteral("other"));
  animated->Dyn().Assign(u"HtmlId", QStringLiteral("pic1"));
  const qint64 object = animated->Dyn().GetInt(u"Id");
  const QString before = trigger->Dyn().GetString(u"Animation");
  const QString file = UserSound("fanfare.mp3");

  QString storedWhileOpen;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* editor = qobject_cast<winAnimation*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    seen = true;
    editor->AddStep(object);
    editor->ChooseKind(0, 1);
    // The sound popup of the option page the step shows.
    auto* sound = editor->pagOptions()->currentWidget()->findChild<claSoundPopup*>();
    ASSERT_NE(sound, nullptr);
    AnswerFileDialog(file);
    sound->setCurrentIndex(ChooseFileRow(*sound));
    storedWhileOpen = trigger->Dyn().GetString(u"Animation");
    editor->close();
  });
  ASSERT_TRUE(trigger->EditAnimation(trigger->Dyn(), QStringLiteral("Animation"), page, nullptr));
  ASSERT_TRUE(seen);

  ASSERT_EQ(project.Media().Count(), 1);
  const QString key = QString::number(project.Media().Keys().first());
  const QString option = QStringLiteral("sound\t") + key;
  EXPECT_TRUE(storedWhileOpen.contains(option)) << storedWhileOpen.toStdString();
  const QString after = trigger->Dyn().GetString(u"Animation");
  EXPECT_TRUE(after.contains(option)) << after.toStdString();
  project.UndoManager()->Undo();
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), before);
  project.UndoManager()->Redo();
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), after);

  // The exported page plays the file: it is written beside the page's media and named there.
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const claExportedPages exported = claExportPages(project, out.path(), {page});
  ASSERT_EQ(exported.files.size(), 1);
  QFile written(QDir(out.path()).filePath(QStringLiteral("media/fanfare.mp3")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << written.fileName().toStdString();
  QFile chosen(file);
  ASSERT_TRUE(chosen.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), chosen.readAll());
  QFile html(exported.files.first());
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains(QStringLiteral("{sound: 'media/fanfare.mp3'")));
}

// Autosave switched on in the preferences writes a copy of an open changed document within its
// period; switched off, no open window and no window opened later keeps a timer that would.
TEST_F(ProgramSeams, AutosaveSwitchedInThePreferencesActsAtOnceOnOpenAndLaterWindows) {
  winDocument* window = OpenSite("autosaved.svp");
  ASSERT_NE(window, nullptr);
  const std::unique_ptr<winPreferences> preferences = OpenPreferences();
  preferences->cheAutosave()->setChecked(false);
  EXPECT_FALSE(window->timAutosave.isActive()) << "switched off, the open window writes no copy";
  winDocument* later = OpenSite("later.svp");
  ASSERT_NE(later, nullptr);
  EXPECT_FALSE(later->timAutosave.isActive()) << "switched off, a window opened later writes no copy";

  preferences->cheAutosave()->setChecked(true);
  preferences->txtAutosave()->setText(QString::number(claPreferences::kAutosaveSecondsMin));
  window->SetContentsChanged(true);
  window->AutosaveContentChanged = true;
  const QString copy = QDir(App().Autosave()->Folder()).filePath(QString::number(window->AutosaveId) + ".svp");
  // The copy comes every 10 s at the shortest; a loaded machine is slower still.
  EXPECT_WAIT_FOR(QFileInfo::exists(copy), 90000, "the open window's autosave copy");
  EXPECT_EQ(later->timAutosave.interval(), claPreferences::kAutosaveSecondsMin * 1000);
  EXPECT_TRUE(later->timAutosave.isActive());
}

// Preferences › Advanced › "Clean" finds the open document's unconnected page, asks, and removes it.
TEST_F(ProgramSeams, CleanInThePreferencesRemovesAnUnconnectedPageAfterItsQuestion) {
  winDocument* window = OpenSite("orphans.svp");
  ASSERT_NE(window, nullptr);
  claProject& project = *window->Project();
  const size_t pages = project.Page.size();
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 9, 77, QStringLiteral("lost")));
  TestUserInterface().SetQuestionAnswer(true);
  const std::unique_ptr<winPreferences> preferences = OpenPreferences();
  ASSERT_TRUE(preferences->PushButton1()->isVisible() && preferences->PushButton1()->isEnabled());
  preferences->PushButton1()->click();
  EXPECT_EQ(TestUserInterface().Questions().size(), 1);
  EXPECT_EQ(project.Page.size(), pages) << "the unconnected page is gone";
}

// With "opening a section of the properties closes the others" unticked, a second section opens
// beside the first.
TEST_F(ProgramSeams, ThePropertiesCloseRuleFollowsThePreference) {
  winDocument* window = OpenSite("panel.svp");
  ASSERT_NE(window, nullptr);
  claPropertiesEdit& panel = *window->canProperties;
  ASSERT_GE(panel.Properties().SectionCount(), 2);
  std::shared_ptr<claPropertiesOpen> open = panel.Properties().Open();
  ASSERT_NE(open, nullptr);
  const auto openTwo = [&] {
    open->CloseAll();
    panel.OpenCloseSection(1);
    panel.OpenCloseSection(2);
    return open->IsOpen(1) && open->IsOpen(2);
  };
  App().Preferences().PropertiesClose = true;
  EXPECT_FALSE(openTwo());
  App().Preferences().PropertiesClose = false;
  EXPECT_TRUE(openTwo());
}

// A page's background picture of fixed attachment stands still in the program's canvas when the
// page scrolls under it.
TEST_F(ProgramSeams, AFixedBackgroundPictureStandsStillInTheCanvas) {
  winDocument* window = OpenSite("fixed.svp");
  ASSERT_NE(window, nullptr);
  claProject& project = *window->Project();
  ASSERT_TRUE(project.Editor);
  QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if ((x / 10 + y / 10) % 2) picture.setPixel(x, y, qRgb(0, 0, 0));
  const qint64 key = project.Media().InsertMedia(claMediaPictureCodec::PictureToBin(picture, QStringLiteral("png")),
                                                 QStringLiteral("check.png"), picture, QString());
  claDynamicVariables record(&project);
  claBackground background(&record, QString(), &project, false, claColor(), true, false);
  record.Assign(u"HasBackgroundImage", true);
  record.Assign(u"BackgroundImage", key);
  record.Assign(u"BackgroundImageRepeat", qint64(0));
  record.Assign(u"BackgroundImageAttachmentFixed", true);
  // The area drawn at `top` of the canvas: a page scrolled by 7 pixels draws it 7 pixels higher.
  const auto drawn = [&](qint64 top) {
    QImage out(200, 200, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
      claGraphics g(out, 1.0);
      background.Update(g, 20, top, 160, 160, 0, 0);
    }
    return out.copy(20, 20, 160, 150);
  };
  EXPECT_EQ(drawn(20), drawn(13)) << "the picture moved with the page";
}

// The media import's picture options come from the settings at the start and go back into them
// at quit, so the reduction the user chose last is offered in the next run.
TEST_F(ProgramSeams, TheImportsPictureOptionsComeFromTheSettingsAndGoBackIntoThemAtQuit) {
  App().Preferences().ImportMediaReduceWidth = 321;
  App().Preferences().ImportMediaRotate = true;
  App().Preferences().Save();
  Start();
  claMediaImportOptions& options = claMediaImportOptions::Current();
  EXPECT_EQ(options.ImportMediaReduceWidth, 321);
  EXPECT_TRUE(options.ImportMediaRotate);
  options.ImportMediaReduceHeight = 123;
  options.ImportMediaFlipVertical = true;
  claStartUp::AtQuit(App());
  claPreferences next(App().GetAppName(false), App().LongVersion());
  next.Load();
  EXPECT_EQ(next.ImportMediaReduceHeight, 123);
  EXPECT_TRUE(next.ImportMediaFlipVertical);
  EXPECT_EQ(next.ImportMediaReduceWidth, 321);
}
