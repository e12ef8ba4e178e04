// The document window's saving, title and changed state, close question, revert and design export:
// what lands on disk, what the window remembers, and that a failure loses nothing.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claHost.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestUserInterface.h"
#include "items/TextItemFixture.h"
#include "support/claSmallDisk.h"
#include "winDocument.h"

#include <QBuffer>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace {

// One run of styled text in the run format.
QString TextRun(const QString& text) { return text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~0~20~0|\\"); }

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The project of a file, written again as bytes: two files hold the same project exactly when these match.
QByteArray Records(const QString& path, bool design = false) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  claProjectFile::ReadResult read = claProjectFile::Read(file, design, path);
  if (!read.project) return "<damaged>";
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  claProjectFile::Write(*read.project, buffer, design);
  return bytes;
}

QString InformationOf(const QString& path, bool design = false) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
  claProjectFile::ReadResult read = claProjectFile::Read(file, design, path);
  return read.project ? read.project->Information : QStringLiteral("<damaged>");
}

class DocumentSave : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_TRUE(dir.isValid());
    TestUserInterface().Clear();
    Host().SetPathLastProject(QString());
    window = NewWindow(QStringLiteral("first"));
    winDocument::ChooseSaveFile = [this](winDocument&, const QString& folder, const QString& name,
                                         winDocument::FileType type) {
      dialogs << folder + QLatin1Char('|') + name;
      return chosen;
    };
    winDocument::AddToRecentMenu = [this](const QString& file) { recent << file; };
  }
  void TearDown() override {
    winDocument::ChooseSaveFile = nullptr;
    winDocument::AddToRecentMenu = nullptr;
    winDocument::AskSaveChanges = nullptr;
    winDocument::EditDesignInfo = nullptr;
    windows.clear();
    Host().SetPathLastProject(QString());
    TestUserInterface().Clear();
    QCoreApplication::processEvents();
  }

  winDocument* NewWindow(const QString& information) {
    auto w = std::make_unique<winDocument>();
    auto project = std::make_unique<claProject>();
    project->Information = information;
    project->Page.push_back(std::make_unique<claPage>(project.get(), nullptr, project->GetId(), 0, QStringLiteral("index")));
    w->SetProject(std::move(project));
    w->SuggestionName = QStringLiteral("Site");
    w->Event_Open();
    w->SetSaveChanged();
    windows.push_back(std::move(w));
    return windows.back().get();
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

  QTemporaryDir dir;
  std::vector<std::unique_ptr<winDocument>> windows;
  winDocument* window = nullptr;
  QString chosen;
  QStringList dialogs;
  QStringList recent;
};

TEST_F(DocumentSave, TheFirstSaveAsksForAPlaceAndTheNextOnesWriteThere) {
  Host().SetPathLastProject(dir.path());
  chosen = Path("my.site.svp");
  ASSERT_TRUE(window->Save());
  EXPECT_EQ(dialogs, QStringList{dir.path() + QStringLiteral("|Site.svp")});
  EXPECT_EQ(window->File, chosen);
  EXPECT_EQ(window->SuggestionName, QStringLiteral("my")) << "the name up to the first dot";
  EXPECT_FALSE(window->ContentsChanged());
  EXPECT_TRUE(window->AutosaveContentChanged) << "a save leaves the autosave's own flag alone";
  EXPECT_EQ(window->windowTitle(), QStringLiteral("my.site.svp[*]"));
  EXPECT_EQ(recent, QStringList{chosen});
  EXPECT_EQ(QDir::fromNativeSeparators(Host().PathLastProject()), dir.path());

  // The header: length byte, identification text, format version 9 (little-endian), then the body.
  const QByteArray bytes = Bytes(chosen);
  const QByteArray text = claProjectFile::HeaderText();
  ASSERT_GT(bytes.size(), 1 + text.size() + 4);
  EXPECT_EQ(quint8(bytes[0]), text.size());
  EXPECT_EQ(bytes.mid(1, text.size()), text);
  EXPECT_TRUE(text.startsWith("Solvanto Version ") && text.endsWith(" Document"));
  EXPECT_EQ(bytes.mid(1 + text.size(), 4), QByteArray("\x09\x00\x00\x00", 4));
  EXPECT_EQ(InformationOf(chosen), QStringLiteral("first"));

  window->Project()->Information = QStringLiteral("second");
  window->SetSaveChanged();
  chosen = Path("elsewhere.svp");
  ASSERT_TRUE(window->Save());
  EXPECT_EQ(dialogs.size(), 1) << "a document with a file saves without a dialog";
  EXPECT_EQ(InformationOf(Path("my.site.svp")), QStringLiteral("second"));
  EXPECT_FALSE(QFileInfo::exists(Path("elsewhere.svp")));
}

TEST_F(DocumentSave, SaveAsAlwaysAsksStartingBesideTheCurrentFile) {
  chosen = Path("a.svp");
  ASSERT_TRUE(window->Save());
  chosen = Path("b.svp");
  window->_FileSaveAs_Action();
  ASSERT_EQ(dialogs.size(), 2);
  EXPECT_EQ(dialogs[0], QStringLiteral("|Site.svp")) << "no folder while the preference is empty";
  EXPECT_EQ(dialogs[1], dir.path() + QStringLiteral("|a.svp"));
  EXPECT_EQ(window->File, chosen);
  EXPECT_EQ(Records(Path("a.svp")), Records(Path("b.svp")));
}

// A save that cannot complete: false, the reason told with the file's name, the old file whole and
// the document still changed.
TEST_F(DocumentSave, AFailedSaveKeepsTheOldFileAndTheChanges) {
  chosen = Path("site.svp");
  ASSERT_TRUE(window->Save());
  const QByteArray before = Bytes(chosen);
  window->Project()->Information = QStringLiteral("changed");
  window->SetSaveChanged();

  struct Case {
    const char* name;
    std::function<QString()> target;  // where the save goes; the old file must stay in any case
  };
  const Case cases[] = {
      {"a folder that does not exist", [&] { return Path("missing/site.svp"); }},
      {"a folder in the file's place", [&] {
         QDir(dir.path()).mkpath(QStringLiteral("taken.svp/inner"));
         return Path("taken.svp");
       }},
  };
  for (const Case& c : cases) {
    TestUserInterface().Clear();
    chosen = c.target();
    EXPECT_FALSE(window->Save(window->File, false, window->SuggestionName, winDocument::FileType::Project, false, true))
        << c.name;
    ASSERT_EQ(TestUserInterface().Messages().size(), 1) << c.name;
    EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QFileInfo(chosen).fileName())) << c.name;
    EXPECT_TRUE(window->ContentsChanged()) << c.name;
    EXPECT_EQ(window->File, Path("site.svp")) << c.name;
  }
  EXPECT_EQ(Bytes(Path("site.svp")), before);
}

// The disk fills up mid-write: a child process saves under a file size limit too small for the project.
TEST_F(DocumentSave, AFullDiskKeepsTheOldFileWholeAndTheSaveAnswersFalse) {
  // Noise does not compress: the preview picture makes the file far larger than the limit below.
  QImage noise(400, 400, QImage::Format_RGB32);
  quint32 seed = 1;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
  window->Project()->PreviewPicture = noise;
  chosen = Path("site.svp");
  ASSERT_TRUE(window->Save());
  const QByteArray before = Bytes(chosen);
  ASSERT_GT(before.size(), 200000);
  window->Project()->Information = QStringLiteral("changed");
  window->SetSaveChanged();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past the limit fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = 100000;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = window->Save();
    const bool told = TestUserInterface().Messages().size() == 1 &&
                      TestUserInterface().Messages()[0].contains(QStringLiteral("site.svp"));
    const bool stillChanged = window->ContentsChanged();
    _exit(saved ? 1 : !told ? 2 : !stillChanged ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered true, 2: not told with the name, 3: marked saved";
  EXPECT_EQ(Bytes(chosen), before);
  QStringList left = QDir(dir.path()).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList{QStringLiteral("site.svp")}) << "no temporary left beside it";
}

// A disk that fills up under the window's Save: the message names the file and the system's
// reason (it said "Reason: Unknown error"), the old file stays whole and nothing is left beside it.
TEST_F(DocumentSave, ASaveOntoAFullDiskNamesTheFileAndNoSpaceLeft) {
  QImage noise(400, 400, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
  window->Project()->PreviewPicture = noise;
  const QString folder = Path("disk");
  claSmallDisk disk(folder, 2 * 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  chosen = folder + QStringLiteral("/site.svp");
  ASSERT_TRUE(window->Save());
  const QByteArray before = Bytes(chosen);
  ASSERT_GT(before.size(), 300000);
  window->Project()->Information = QStringLiteral("changed");
  window->SetSaveChanged();
  for (const qint64 free : {qint64(200 * 1024), qint64(8 * 1024)}) {
    const std::string name = std::to_string(free / 1024) + " KB free";
    QFile::remove(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(disk.Fill(free)) << name;
    TestUserInterface().Clear();
    EXPECT_FALSE(window->Save()) << name;
    ASSERT_EQ(TestUserInterface().Messages().size(), 1) << name;
    const QString message = TestUserInterface().Messages().front();
    EXPECT_TRUE(message.contains(QStringLiteral("\"site.svp\""))) << name << ": " << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("Reason: No space left on device"))) << name << ": " << message.toStdString();
    EXPECT_TRUE(window->ContentsChanged()) << name;
    EXPECT_EQ(Bytes(chosen), before) << name;
    EXPECT_EQ(disk.Leftovers(), QStringList{QStringLiteral("site.svp")}) << name;
  }
  // The library's own save says the same, in the same words.
  QString error;
  EXPECT_EQ(claProjectFile::Save(*window->Project(), chosen, false, false, &error), claProjectFile::SaveResult::Failed);
  EXPECT_TRUE(error.contains(QStringLiteral("\"site.svp\""))) << error.toStdString();
  EXPECT_TRUE(error.endsWith(QStringLiteral("Reason: No space left on device"))) << error.toStdString();
  EXPECT_EQ(Bytes(chosen), before);
}

TEST_F(DocumentSave, TheCloseQuestionKeepsTheWindowWhenItsSaveDoesNotHappen) {
  winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::Save; };
  chosen.clear();  // the save dialog is cancelled
  EXPECT_TRUE(window->Event_CancelClose());
  chosen = Path("missing/site.svp");  // the save fails
  EXPECT_TRUE(window->Event_CancelClose());
  EXPECT_TRUE(window->ContentsChanged());
  chosen = Path("site.svp");
  EXPECT_FALSE(window->Event_CancelClose()) << "a save that worked lets the window close";
  EXPECT_EQ(InformationOf(chosen), QStringLiteral("first"));
}

TEST_F(DocumentSave, TwoWindowsNeverHoldOneFile) {
  chosen = Path("one.svp");
  ASSERT_TRUE(window->Save());
  const QByteArray before = Bytes(chosen);
  winDocument* other = NewWindow(QStringLiteral("other"));
  chosen = dir.path() + QStringLiteral("/./one.svp");  // the same file by another spelling
  TestUserInterface().Clear();
  EXPECT_FALSE(other->Save());
  EXPECT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(other->File.isEmpty());
  EXPECT_EQ(Bytes(Path("one.svp")), before);
  EXPECT_EQ(winDocument::WindowOfFile(chosen), window);
}

TEST_F(DocumentSave, AFileOfAnEarlierFormatIsOverwrittenOnlyAfterTheQuestion) {
  chosen = Path("old.svp");
  ASSERT_TRUE(window->Save());
  const QByteArray before = Bytes(chosen);
  window->OldVersionFileOverwriteWarning = true;
  window->Project()->Information = QStringLiteral("new");
  TestUserInterface().SetQuestionAnswer(false);
  EXPECT_FALSE(window->Save());
  EXPECT_TRUE(window->OldVersionFileOverwriteWarning);
  EXPECT_EQ(Bytes(chosen), before);
  TestUserInterface().SetQuestionAnswer(true);
  EXPECT_TRUE(window->Save());
  EXPECT_FALSE(window->OldVersionFileOverwriteWarning);
  EXPECT_EQ(InformationOf(chosen), QStringLiteral("new"));
  EXPECT_EQ(TestUserInterface().Questions().size(), 2);
  EXPECT_TRUE(window->Save());
  EXPECT_EQ(TestUserInterface().Questions().size(), 2) << "later saves do not ask";
}

TEST_F(DocumentSave, RevertAsksAndThenReadsTheFileAgain) {
  chosen = Path("site.svp");
  ASSERT_TRUE(window->Save());
  window->Project()->Information = QStringLiteral("unsaved");
  window->SetSaveChanged();
  TestUserInterface().SetQuestionAnswer(false);
  window->_FileRevertToSaved_Action();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->Project()->Information, QStringLiteral("unsaved"));
  EXPECT_TRUE(window->ContentsChanged());
  ASSERT_EQ(TestUserInterface().Questions().size(), 1);

  TestUserInterface().SetQuestionAnswer(true);
  window->_FileRevertToSaved_Action();
  EXPECT_TRUE(WaitFor([&] { return window->Project()->Information == QStringLiteral("first"); }));
  EXPECT_FALSE(window->ContentsChanged());
  EXPECT_FALSE(window->OldVersionFileOverwriteWarning);
}

TEST_F(DocumentSave, ADesignExportChangesTheProjectOnlyWhenTheDesignWasWritten) {
  chosen = Path("site.svp");
  ASSERT_TRUE(window->Save());
  QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  bool confirm = false;
  winDocument::EditDesignInfo = [&](winDocument&, QString& information, QImage& preview) {
    information = QStringLiteral("a design");
    preview = picture;
    return confirm;
  };
  struct Case {
    const char* name;
    bool confirm;
    QString target;
  };
  const Case cancelled[] = {{"dialog cancelled", false, Path("d.svd")},
                            {"save dialog cancelled", true, QString()},
                            {"save failed", true, Path("missing/d.svd")}};
  for (const Case& c : cancelled) {
    confirm = c.confirm;
    chosen = c.target;
    window->_ExportDesign_Action();
    EXPECT_EQ(window->Project()->Information, QStringLiteral("first")) << c.name;
    EXPECT_TRUE(window->Project()->PreviewPicture.isNull()) << c.name;
    EXPECT_FALSE(window->ContentsChanged()) << c.name;
  }
  EXPECT_FALSE(QFileInfo::exists(Path("d.svd")));

  confirm = true;
  chosen = Path("d.svd");
  dialogs.clear();
  recent.clear();
  window->_ExportDesign_Action();
  EXPECT_EQ(dialogs, QStringList{dir.path() + QStringLiteral("|site.svd")});
  EXPECT_EQ(InformationOf(chosen, true), QStringLiteral("a design"));
  EXPECT_EQ(window->Project()->Information, QStringLiteral("a design"));
  EXPECT_FALSE(window->Project()->PreviewPicture.isNull());
  EXPECT_TRUE(window->ContentsChanged()) << "the project's information changed";
  EXPECT_EQ(window->File, Path("site.svp")) << "a design is a copy";
  EXPECT_TRUE(recent.isEmpty());
}

TEST_F(DocumentSave, SetSaveChangedMarksAllThreeFlagsAndASaveClearsOnlyTheWindowsOwn) {
  winDocument fresh;
  fresh.SetProject(std::make_unique<claProject>());
  EXPECT_FALSE(fresh.ContentsChanged());
  fresh.SetSaveChanged();
  EXPECT_TRUE(fresh.ContentsChanged());
  EXPECT_FALSE(fresh.BlankWindow);
  EXPECT_TRUE(fresh.AutosaveContentChanged);
  fresh.File = Path("fresh.svp");
  ASSERT_TRUE(fresh.Save());
  EXPECT_FALSE(fresh.ContentsChanged());
  EXPECT_TRUE(fresh.AutosaveContentChanged);
  EXPECT_FALSE(fresh.BlankWindow);
}

TEST(DocumentAutosaveTimer, APeriodIsNeverShorterThanTenSeconds) {
  const std::pair<int, int> cases[] = {{0, 0}, {-5, 0}, {1, 10000}, {9999, 10000}, {60000, 60000}};
  for (const auto& [asked, period] : cases) EXPECT_EQ(winDocument::AutosaveTimerPeriod(asked), period) << asked;
}

// --- The title ------------------------------------------------------------------------------------------

TEST_F(DocumentSave, TheTitleNamesTheDocumentAndWhatIsShown) {
  auto* canvas = new claEditor(window);
  window->canEditor = canvas;
  claProject& project = *window->Project();
  canvas->SetProject(&project);
  claPage* page = project.Page.back().get();
  page->Dyn().Assign(u"Title", QStringLiteral("Welcome"));
  project.TemplatePage.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("Layout")));
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("Footer")));
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("link")));
  project.Page.back()->Dyn().Assign(u"IsExternalMenuLink", true);

  struct Case {
    const char* name;
    std::function<void()> show;
    QString title;
  };
  const Case cases[] = {
      {"nothing shown", [&] { canvas->SetItem(nullptr, nullptr, false); }, QStringLiteral("Site[*]")},
      {"a page of the site", [&] { canvas->SetItem(page, nullptr, false); },
       QStringLiteral("Site – Welcome[*]")},
      {"a template page", [&] { canvas->SetItem(project.TemplatePage.back().get(), nullptr, false); },
       QStringLiteral("Site – Layout[*]")},
      {"an area template", [&] { canvas->SetItem(nullptr, project.TemplateArea.back().get(), false); },
       QStringLiteral("Site – Footer[*]")},
      {"an external link", [&] { canvas->SetItem(project.Page.back().get(), nullptr, false); },
       QStringLiteral("Site[*]")},
      {"the preview without a page title", [&] {
         canvas->SetItem(page, nullptr, false);
         window->pagMain->setCurrentIndex(2);
       },
       QStringLiteral("Site[*]")},
      {"the preview with a page title", [&] { window->PreviewTitle = QStringLiteral("Home"); },
       QStringLiteral("Site - Home[*]")},
      {"a name with the changed mark's characters", [&] {
         window->pagMain->setCurrentIndex(0);
         canvas->SetItem(nullptr, nullptr, false);
         window->SuggestionName = QStringLiteral("a[*]b");
       },
       QStringLiteral("a[*][*]b[*]")},
  };
  for (const Case& c : cases) {
    c.show();
    window->SetTitle();
    EXPECT_EQ(window->windowTitle(), c.title) << c.name;
  }
  window->SetContentsChanged(true);
  window->SuggestionName = QStringLiteral("Site");
  window->SetTitle();
  window->canEditor = nullptr;
  delete canvas;
}

// --- A save while a text is edited in the web text editor ---------------------------------------------------

TEST_F(DocumentSave, ASaveDuringAWebEditWritesTheEditorsText) {
  WebEditorHost host;
  claHost* const previous = &claHost::Current();
  claHost::Install(&host);
  StandInTextEdit web;
  web.delayMs = 50;
  web.answer = TextRun(QStringLiteral("typed in the editor"));
  claItemText::SetHandOverWait(3000);

  auto* canvas = new claEditor(window);
  window->canEditor = canvas;
  claProject& project = *window->Project();
  canvas->SetProject(&project);
  canvas->SetWebTextEdit(&web);
  project.Editor = canvas;
  claPage* page = project.Page.back().get();
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
  claPageArea* area = page->Area.back().get();
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->Assign(u"Text", TextRun(QStringLiteral("stored text")).toUtf8());
  auto made = claPageItem::New<claItemText>(&project, std::move(store), project.GetId());
  claItemText* item = made.get();
  area->Item().push_back(std::move(made));
  canvas->SetItem(page, nullptr, false);
  page->SelectedArea = qint64(page->Area.size()) - 1;
  area->Selected.push_back(item);
  ASSERT_TRUE(item->CallEditActivate(5, 5));
  ASSERT_TRUE(item->EditedInWebEditor());

  chosen = Path("edited.svp");
  const bool saved = window->Save();
  claHost::Install(previous);  // the application object, for the tests that follow
  ASSERT_TRUE(saved);
  EXPECT_TRUE(web.calls.contains(QStringLiteral("getHtml")));
  const QByteArray file = Bytes(chosen);
  EXPECT_TRUE(file.contains("typed in the editor"));
  EXPECT_FALSE(file.contains("stored text"));
  EXPECT_TRUE(item->EditedInWebEditor()) << "the editing goes on after the save";

  canvas->SetItem(nullptr, nullptr, false);
  project.Editor = nullptr;
  window->canEditor = nullptr;
  delete canvas;
}

}  // namespace
