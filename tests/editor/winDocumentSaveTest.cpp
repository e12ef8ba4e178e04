// The document window's saving, title and changed state, close question, revert and design export:
// what lands on disk, what the window remembers, and that a failure loses nothing.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claDynamicVariables.h"
#include "claFileOpenThread.h"
#include "claFileSizeLimit.h"
#include "claMedia.h"
#include "claPerformThread.h"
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
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QProgressBar>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QSysInfo>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <thread>
#include <sys/wait.h>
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
  ASSERT_WAIT_FOR(!window->Saving(), kEventTurn, "the save as");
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

// The disk fills up mid-write: the save runs under a file size limit too small for the project.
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

  bool saved = true;
  {
    const claFileSizeLimit limit(100000);
    ASSERT_TRUE(limit.Held());
    saved = window->Save();
  }
  EXPECT_FALSE(saved);
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("site.svp"))) << TestUserInterface().Messages()[0].toStdString();
  EXPECT_TRUE(window->ContentsChanged()) << "marked saved";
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
    // The file and the lock of the window that has it open: nothing of the failed save.
    QStringList left = disk.Leftovers();
    left.sort();
    EXPECT_EQ(left, QStringList({QStringLiteral(".site.svp.lock"), QStringLiteral("site.svp")})) << name;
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

namespace {
// The project file `path` as another writer leaves it: the same document with its information
// text replaced by `information` of the same length (so only the bytes tell), renamed into place.
void WriteAsAnotherWriter(const QString& path, const QString& information) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  claProjectFile::ReadResult read = claProjectFile::Read(file, false, path);
  ASSERT_TRUE(read.project);
  read.project->Information = information;
  ASSERT_EQ(claProjectFile::Save(*read.project, path, false, false), claProjectFile::SaveResult::Saved);
}
}  // namespace

// A save writes the document as it was when it was asked for, from a worker, while the window
// goes on: an edit made meanwhile is not in the file and keeps the document marked changed; the
// next save, with nothing changed while it writes, clears the mark.
TEST_F(DocumentSave, ASaveWritesItsMomentAndEditsMadeMeanwhileStayMarked) {
  chosen = Path("site.svp");
  ASSERT_TRUE(window->Save());
  window->Project()->Information = QStringLiteral("second");
  // A picture the page uses, large enough that its bytes take the worker a while.
  const qint64 big =
      window->Project()->Media().InsertMedia(QByteArray(8 << 20, 'm'), QStringLiteral("big.bin"), QImage(), QString());
  window->Project()->Page[1]->Dyn().Assign(u"MenuPicture", big);
  window->SetSaveChanged();
  QByteArray expected;
  {
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    claProjectFile::Write(*window->Project(), buffer, false);
  }
  ASSERT_TRUE(window->StartSave(window->File, false, window->SuggestionName, winDocument::FileType::Project, false,
                                false));
  EXPECT_TRUE(window->Saving());
  // The user goes on while the bytes go to the disk.
  window->Project()->Information = QStringLiteral("third");
  window->SetSaveChanged();
  ASSERT_WAIT_FOR(!window->Saving(), kPublishRun, "the save's end");
  EXPECT_TRUE(Bytes(Path("site.svp")) == expected) << "the file is not the document of the save's moment";
  EXPECT_TRUE(window->ContentsChanged()) << "the edit made during the save is not in the file";
  EXPECT_TRUE(TestUserInterface().Errors().isEmpty());
  ASSERT_TRUE(window->Save());
  EXPECT_FALSE(window->ContentsChanged());
  EXPECT_EQ(InformationOf(Path("site.svp")), QStringLiteral("third"));
  // A Save asked while one writes comes after it, with what the document holds then.
  window->Project()->Information = QStringLiteral("fourth");
  window->SetSaveChanged();
  window->_FileSave_Action();
  window->Project()->Information = QStringLiteral("fifth!");
  window->SetSaveChanged();
  window->_FileSave_Action();
  ASSERT_WAIT_FOR(!window->Saving(), kPublishRun, "both saves' end");
  EXPECT_EQ(InformationOf(Path("site.svp")), QStringLiteral("fifth!"));
  EXPECT_FALSE(window->ContentsChanged());
}

// A close or a quit given while a save writes waits for it without stopping the window: the
// window keeps answering under a sheet that shows how far the write is, then closes (the quit
// goes on and ends the program) and asks only if something is left unsaved.
TEST_F(DocumentSave, ACloseOrQuitDuringASaveWaitsUnderItsSheetThenCloses) {
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "close");
    winDocument* w = quit ? NewWindow(QStringLiteral("quitting")) : window;
    w->show();
    chosen = Path(quit ? "quit.svp" : "site.svp");
    w->Project()->Media().InsertMedia(QByteArray(24 << 20, 'm'), QStringLiteral("big.bin"), QImage(), QString());
    w->SetSaveChanged();
    ASSERT_TRUE(w->Save());
    const qint64 written = QFileInfo(chosen).size();
    w->Project()->Information = QStringLiteral("second");
    w->SetSaveChanged();
    int asked = 0;
    winDocument::AskSaveChanges = [&](winDocument&) {
      ++asked;
      return winDocument::SaveAnswer::Cancel;
    };
    int ended = 0;
    const auto savedEnd = App().EndProgram;
    App().EndProgram = [&] { ++ended; };
    App().AddMenuHandlers();
    w->_FileSave_Action();
    ASSERT_TRUE(w->Saving());
    // Turns of the window's event loop while the close waits.
    int turns = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++turns; });
    ticks.start(0);
    if (quit)
      EXPECT_FALSE(App().Quit()) << "the quit waits for the save";
    else
      EXPECT_FALSE(w->close()) << "the close waits for the save";
    auto* sheet = w->SaveSheet();
    ASSERT_NE(sheet, nullptr) << "a sheet shows the wait";
    auto* bar = sheet->findChild<QProgressBar*>(QStringLiteral("proSave"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(qint64(bar->maximum()), written) << "the bar counts the bytes of the file as last written";
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("staLater"))->text().contains(quit ? "Quit" : "Close"));
    EXPECT_TRUE(w->isVisible());
    QPointer<winDocument> alive(w);
    ASSERT_WAIT_FOR(!alive || !alive->isVisible(), kPublishRun, "the save's end and the close after it");
    ticks.stop();
    EXPECT_GT(turns, 0) << "the window's events went on during the wait";
    EXPECT_EQ(asked, 0) << "the close asked about changes its save was writing";
    EXPECT_EQ(InformationOf(chosen), QStringLiteral("second"));
    EXPECT_EQ(ended, quit ? 1 : 0);
    App().EndProgram = savedEnd;
  }
}

// Another writer's file is never replaced without the user's word: a save finds the file on disk
// changed since this document read or wrote it (by its identity, and by its bytes where the
// identity changed and the size did not) and asks: save as, keep theirs and reopen, replace, or
// cancel. A file that only looks different (copied back with the same bytes, touched) or is gone
// is written without a question.
TEST_F(DocumentSave, AFileAnotherWriterChangedIsReplacedOnlyWhenTheUserSaysSo) {
  enum Answer { kSaveAs, kReopen, kOverwrite, kCancel, kNone };
  struct Case {
    const char* name;
    std::function<void(const QString&)> other;  // what the other writer does to the file
    Answer answer;
    const char* fileHolds;    // the information the file holds after the save
    bool windowChanged;       // the window is still marked changed
    const char* windowHolds;  // the information of the window's document after it
    bool asks;                // the save asks the user
  };
  const auto theirs = [](const QString& path) { WriteAsAnotherWriter(path, QStringLiteral("theirs")); };
  const Case cases[] = {
      {"save as", theirs, kSaveAs, "theirs", false, "mine!!", true},
      {"keep theirs and reopen", theirs, kReopen, "theirs", false, "theirs", true},
      {"replace", theirs, kOverwrite, "mine!!", false, "mine!!", true},
      {"cancel", theirs, kCancel, "theirs", true, "mine!!", true},
      {"nobody to answer", theirs, kNone, "theirs", true, "mine!!", true},
      {"the same bytes copied back",
       [](const QString& path) {
         const QByteArray bytes = Bytes(path);
         QFile copy(path + QStringLiteral(".copy"));
         ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
         copy.write(bytes);
         copy.close();
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_TRUE(QFile::rename(path + QStringLiteral(".copy"), path));
       },
       kNone, "mine!!", false, "mine!!", false},
      {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, kNone, "mine!!", false, "mine!!",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestUserInterface().Clear();
    winDocument* w = NewWindow(QStringLiteral("first!"));
    chosen = dir.filePath(QStringLiteral("%1.svp").arg(QString::fromLatin1(c.name).replace(u' ', u'-')));
    ASSERT_TRUE(w->Save());
    const QString file = w->File;
    ASSERT_NO_FATAL_FAILURE(c.other(file));
    w->Project()->Information = QStringLiteral("mine!!");
    w->SetSaveChanged();
    if (c.answer != kNone) TestUserInterface().SetButtonsAnswer(int(c.answer));
    const QString saveAs = file + QStringLiteral(".mine.svp");
    chosen = saveAs;
    w->Save();
    ASSERT_WAIT_FOR(!w->Saving() && !w->timOpen.isActive() && !claPerformThread::Busy(w), kPublishRun,
                    "the save and what it started");
    EXPECT_EQ(TestUserInterface().Questions().size(), c.asks ? 1 : 0) << TestUserInterface().Questions().join(u'\n').toStdString();
    EXPECT_EQ(InformationOf(file), QString::fromLatin1(c.fileHolds));
    EXPECT_EQ(w->ContentsChanged(), c.windowChanged);
    ASSERT_NE(w->Project(), nullptr);
    EXPECT_EQ(w->Project()->Information, QString::fromLatin1(c.windowHolds));
    if (c.answer == kSaveAs) {
      EXPECT_EQ(InformationOf(saveAs), QStringLiteral("mine!!"));
      EXPECT_EQ(w->File, saveAs);
    } else {
      EXPECT_FALSE(QFileInfo::exists(saveAs));
      EXPECT_EQ(w->File, file);
    }
  }
}

// Another writer that renames its file over the project while a large save streams its bytes
// (a sync tool, a second program): the save looks again at the rename, leaves their file in place,
// keeps its own bytes whole beside it while it asks as a change found before the save is asked, and
// lets that copy go once the user has answered (each answer writes the bytes anew or keeps them in
// the window): no temporary of hundreds of megabytes is left for each Cancel.
TEST_F(DocumentSave, AFileRenamedOverTheProjectDuringTheSaveIsKeptWhileTheUserIsAsked) {
  enum Answer { kSaveAs, kReopen, kOverwrite, kCancel };
  struct Case {
    const char* name;
    Answer answer;
    const char* fileHolds;    // the project file after the answer
    bool windowChanged;       // the window keeps its change mark
  };
  const Case cases[] = {
      {"cancel", kCancel, "theirs", true},
      {"save as", kSaveAs, "theirs", false},
      {"replace", kOverwrite, "mine!!", false},
      {"keep theirs and reopen", kReopen, "theirs", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestUserInterface().Clear();
    winDocument* w = NewWindow(QStringLiteral("first!"));
    const QString stem = QString::fromLatin1(c.name).replace(u' ', u'-');
    chosen = dir.filePath(stem + QStringLiteral(".svp"));
    ASSERT_TRUE(w->Save());
    const QString file = w->File;
    const QString theirs = dir.filePath(stem + QStringLiteral(".theirs"));
    ASSERT_TRUE(QFile::copy(file, theirs));
    ASSERT_NO_FATAL_FAILURE(WriteAsAnotherWriter(theirs, QStringLiteral("theirs")));
    w->Project()->Information = QStringLiteral("mine!!");
    // A picture large enough that its bytes take the worker a while after the temporary appears.
    const qint64 big =
        w->Project()->Media().InsertMedia(QByteArray(64 << 20, 'm'), QStringLiteral("big.bin"), QImage(), QString());
    w->Project()->Page[1]->Dyn().Assign(u"MenuPicture", big);
    w->SetSaveChanged();
    chosen = dir.filePath(stem + QStringLiteral(".mine.svp"));

    // The other writer acts as soon as the save's temporary holds its first bytes.
    const QString prefix = QFileInfo(file).fileName() + QStringLiteral(".saving-");
    const auto temporaries = [&] {
      return QDir(dir.path()).entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden);
    };
    std::atomic<bool> stop{false};
    std::atomic<bool> renamed{false};
    QString temporary;
    std::thread other([&] {
      while (!stop.load()) {
        for (const QFileInfo& item : temporaries())
          if (item.size() > 0) {
            temporary = item.absoluteFilePath();
            renamed = std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(file).constData()) == 0;
            return;
          }
        std::this_thread::yield();
      }
    });
    // What the user has beside the project while the question is up.
    QString keptWhileAsked;
    TestUserInterface().SetButtonsAnswer(int(c.answer));
    TestUserInterface().SetBoxesRunLoop(true, [&] {
      if (!temporary.isEmpty()) keptWhileAsked = InformationOf(temporary);
      return true;
    });
    ASSERT_TRUE(w->StartSave(file, false, w->SuggestionName, winDocument::FileType::Project, false, false));
    const bool ended = WaitFor([&] { return !w->Saving() && !w->timOpen.isActive() && !claPerformThread::Busy(w); },
                               kPublishRun, "the save and what its answer started");
    stop = true;
    other.join();
    TestUserInterface().SetBoxesRunLoop(false);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(renamed) << "the other writer never saw the save's temporary";
    EXPECT_EQ(TestUserInterface().Questions().size(), 1) << "the user was not asked";
    if (!TestUserInterface().Questions().isEmpty())
      EXPECT_TRUE(TestUserInterface().Questions().first().startsWith(
          Multilingual::GetString(QStringLiteral("DocumentFileChangedOnDisk"), QFileInfo(file).fileName())));
    EXPECT_EQ(keptWhileAsked, QStringLiteral("mine!!")) << "the bytes of the save are not kept whole while asked";
    EXPECT_EQ(InformationOf(file), QString::fromLatin1(c.fileHolds)) << "the other writer's file was replaced";
    QStringList left;
    for (const QFileInfo& item : temporaries()) left << item.fileName();
    EXPECT_TRUE(left.isEmpty()) << "left beside the project: " << left.join(u' ').toStdString();
    EXPECT_EQ(w->ContentsChanged(), c.windowChanged);
    ASSERT_NE(w->Project(), nullptr);
    if (c.answer == kSaveAs) EXPECT_EQ(InformationOf(chosen), QStringLiteral("mine!!"));
  }
}

// The lock beside an open file: held while the window has it, taken over from a process that is
// gone without a question, and let go when the window closes.
TEST_F(DocumentSave, AnOpenFilesLockIsHeldTakenOverFromTheGoneAndLetGo) {
  const QString file = Path("site.svp");
  ASSERT_EQ(claProjectFile::Save(*window->Project(), file, false), claProjectFile::SaveResult::Saved);
  const QString lock = winDocument::LockFileOf(file);
  // A lock of a process that ended: its pid is one no process has now.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  {
    QFile stale(lock);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(qint64(gone)) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                QSysInfo::machineHostName().toUtf8() + '\n');
  }
  winDocument opened;
  auto job = claFileOpenThread::Open(file, false, &opened);
  ASSERT_WAIT_FOR(job->IsFinished(), kPublishRun, "the open");
  ASSERT_NE(opened.Project(), nullptr);
  EXPECT_TRUE(TestUserInterface().Questions().isEmpty()) << "a gone process's lock asked";
  QLockFile other(lock);
  EXPECT_FALSE(other.tryLock(0)) << "the open file is not locked";
  opened.Event_Close();
  EXPECT_TRUE(other.tryLock(0)) << "the closed window keeps its lock";
}
