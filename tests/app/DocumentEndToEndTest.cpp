// A user's first session, through the program's own objects and the window's real controls: a new
// document, a page, an area and a text item from the palette, typed text, save, close, the file
// opened again, the preview and the export. Screenshots of each step (and the saved file) go to
// the folder named by SOLVANTO_SCREENSHOTS when it is set.
#include "WebEngineTestSupport.h"
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claBinaryStream.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claEditor.h"
#include "claHtmlPreview.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestUserInterface.h"
#include "claToolItemText.h"
#include "claTools.h"
#include "winBuildError.h"
#include "winDocument.h"
#include "winMissingValues.h"
#include "support/claSmallDisk.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

claTestUserInterface& TestUserInterface();

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The drag of a palette entry enters the canvas, moves over it and is dropped, as Qt delivers it.
// The records of the site, owner by owner: the project's, then each page's with its areas' and
// their items' (every space). The file keeps the editing form of an area's spaces (an empty last
// one), which a reopened project has and a freshly built one not yet; the records are what the
// user made.
QList<QByteArray> Records(claProject& project) {
  QList<QByteArray> records;
  auto add = [&records](const claDynamicVariables& record) {
    QByteArray bytes;
    claBinaryStream stream(&bytes);
    record.Save(stream, false);
    records << bytes;
  };
  add(project.Dyn());
  for (size_t p = 1; p < project.Page.size(); ++p) {
    add(project.Page[p]->Dyn());
    for (size_t a = 1; a < project.Page[p]->Area.size(); ++a) {
      claPageArea& area = *project.Page[p]->Area[a];
      add(area.Dyn());
      for (const auto& space : area.Space)
        for (size_t i = 1; i < space->Item.size(); ++i) add(space->Item[i]->Dyn());
    }
  }
  return records;
}

void Drop(QWidget* canvas, claTool& tool, QPoint at) {
  std::unique_ptr<QMimeData> data = tool.callAction();
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &drop);
}

void Shot(QWidget& window, const char* name) {
  const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  window.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

bool JobsDone(winDocument* window) { return !claPerformThread::Busy(window); }
// The window's load job has run to its end.
bool Loaded(winDocument* window) { return window->PerformThread && window->PerformThread->IsFinished(); }

QString Whole(claItemText& item) { return item.Text().GetText(0, item.Text().GetCharCount()); }

class DocumentEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_TRUE(temp.isValid());
    TestUserInterface().Clear();
    winDocument::AskSaveChanges = [this](winDocument&) {
      ++asked;
      return winDocument::SaveAnswer::DontSave;
    };
    winDocument::ChooseSaveFile = [this](winDocument&, const QString&, const QString& name, winDocument::FileType) {
      offeredName = name;
      return temp.filePath(QStringLiteral("site.svp"));
    };
  }
  void TearDown() override {
    winDocument::AskSaveChanges = nullptr;
    winDocument::ChooseSaveFile = nullptr;
    TestUserInterface().SetSaveFileAnswer(QString());
    for (winDocument* w : winDocument::DocumentWindows()) {
      w->SetContentsChanged(false);
      w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static claApplication& app() { return static_cast<claApplication&>(*qApp); }

  QTemporaryDir temp;
  int asked = 0;
  QString offeredName;
};

TEST_F(DocumentEndToEnd, NewDocumentEditedSavedClosedReopenedPreviewedAndExported) {
  // --- A new document: an untitled window with one page, unchanged.
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(window);
  // This document starts from the bare first page: no design chooser.
  window->timDesigns.stop();
  window->resize(1200, 800);
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
  claProject* project = window->Project();
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->Page.size(), 2u);  // the lists count from 1
  EXPECT_EQ(project->Page[1]->Dyn().GetInt(u"Id"), 1);
  EXPECT_TRUE(project->Page[1]->Dyn().GetBool(u"HasSubPages"));
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Untitled "))) << window->windowTitle().toStdString();
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_TRUE(window->BlankWindow);
  Shot(*window, "1-new");

  // --- A second page from the add button's menu marks the document changed.
  window->canAddPage_MenuAction(1);
  ASSERT_EQ(project->Page.size(), 3u);
  EXPECT_TRUE(window->isWindowModified());

  // --- The first page in the canvas; the area and the text item come from the palette.
  claPage* first = project->Page[1].get();
  window->ShowListEntry(first->Dyn().GetInt(u"Id"));
  claEditor* canvas = window->canEditor;
  ASSERT_EQ(canvas->Page(), first);
  window->grab();  // the canvas lays the page out as it paints
  // The palette's own entry: the new area is as wide as the page.
  ASSERT_NE(dynamic_cast<claToolPageArea*>(window->Tools.Tool(1)), nullptr);
  Drop(canvas, *window->Tools.Tool(1), QPoint(canvas->width() / 2, 40));
  ASSERT_EQ(first->Area.size(), 2u);
  claPageArea* area = first->Area[1].get();
  window->grab();
  // A double click opens the area for its items.
  const QPoint inArea(int(area->DrawContentX + 300), int(area->DrawContentY + 100));
  QTest::mouseClick(canvas, Qt::LeftButton, {}, inArea);
  QTest::mouseDClick(canvas, Qt::LeftButton, {}, inArea);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, inArea);
  ASSERT_TRUE(first->EditSeletedArea);
  window->grab();
  ASSERT_NE(dynamic_cast<claToolItemText*>(window->Tools.Tool(1)), nullptr);
  Drop(canvas, *window->Tools.Tool(1), inArea);
  ASSERT_EQ(area->Item().size(), 2u);
  auto* text = dynamic_cast<claItemText*>(area->Item()[1].get());
  ASSERT_NE(text, nullptr);
  window->grab();

  // --- Typing into the text item in place.
  const QPoint inText(int(text->DrawContentX + 20), int(text->DrawContentY + 10));
  QTest::mouseClick(canvas, Qt::LeftButton, {}, inText);
  QTest::mouseDClick(canvas, Qt::LeftButton, {}, inText);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, inText);
  ASSERT_TRUE(text->Edit);
  canvas->EditSelectAll_Action();
  QTest::keyClicks(canvas, QStringLiteral("Hello Solvanto"));
  EXPECT_EQ(Whole(*text), QStringLiteral("Hello Solvanto"));
  Shot(*window, "2-typed");

  // --- Save: the save dialog offers the untitled name; afterwards the window is the file's.
  window->MenuItem(QStringLiteral("FileSave"))->trigger();
  // The menu's Save hands the write to a worker; the window is the file's once it is whole.
  ASSERT_TRUE(window->WaitForSave());
  const QString file = temp.filePath(QStringLiteral("site.svp"));
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_TRUE(offeredName.startsWith(QStringLiteral("Untitled "))) << offeredName.toStdString();
  EXPECT_EQ(window->File, file);
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("site.svp"))) << window->windowTitle().toStdString();
  const QByteArray saved = ReadAll(file);
  const QList<QByteArray> savedRecords = Records(*project);
  Shot(*window, "3-saved");
  if (const QString shots = qEnvironmentVariable("SOLVANTO_SCREENSHOTS"); !shots.isEmpty())
    QFile::copy(file, QDir(shots).filePath(QStringLiteral("site.svp")));

  // --- A change after the save: the mark comes back, and closing asks before the change goes.
  QTest::keyClicks(canvas, QStringLiteral("!"));
  EXPECT_TRUE(window->isWindowModified());
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(ReadAll(file), saved);  // "Don't Save" left the file as it was

  // --- The file opened again: its window shows the same project, unchanged.
  QPointer<winDocument> reopened = app().ReadFile(file);
  ASSERT_TRUE(reopened);
  ASSERT_TRUE(WaitFor([&] { return Loaded(reopened); }, 30000));
  reopened->resize(1200, 800);
  EXPECT_EQ(reopened->File, file);
  EXPECT_FALSE(reopened->isWindowModified());
  ASSERT_NE(reopened->Project(), nullptr);
  EXPECT_TRUE(Records(*reopened->Project()) == savedRecords);
  ASSERT_EQ(reopened->Project()->Page.size(), 3u);
  claPage* page = reopened->Project()->Page[1].get();
  ASSERT_EQ(page->Area.size(), 2u);
  auto* reread = dynamic_cast<claItemText*>(page->Area[1]->Item()[1].get());
  ASSERT_NE(reread, nullptr);
  reread->Initialize();
  EXPECT_EQ(Whole(*reread), QStringLiteral("Hello Solvanto"));
  // A second request for the open file only brings its window to the front.
  EXPECT_EQ(app().ReadFile(file), nullptr);
  EXPECT_EQ(winDocument::DocumentWindows().size(), 1);
  reopened->ShowListEntry(page->Dyn().GetInt(u"Id"));
  Shot(*reopened, "4-reopened");

  // --- Preview: the pane shows the built page with the typed text.
  if (kWebViewTests) {
    reopened->MenuItem(QStringLiteral("FormatPreview"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return JobsDone(reopened); }, 30000));
    EXPECT_EQ(reopened->pagMain->currentIndex(), 2);
    const QString previewPage = reopened->htmPreview->LoadedFile();
    EXPECT_TRUE(previewPage.endsWith(QStringLiteral("index.html"))) << previewPage.toStdString();
    EXPECT_TRUE(ReadAll(previewPage).contains("Hello Solvanto"));
    WaitFor([] { return false; }, 500);  // the web view paints the page
    Shot(*reopened, "5-preview");
  }

  // --- Export: the site lands in the chosen folder.
  const QString site = temp.filePath(QStringLiteral("export/site"));
  QDir().mkpath(QFileInfo(site).absolutePath());
  TestUserInterface().SetSaveFileAnswer(site);
  reopened->MenuItem(QStringLiteral("ExportWebsite"))->trigger();
  ASSERT_TRUE(WaitFor([&] { return JobsDone(reopened); }, 30000));
  EXPECT_TRUE(ReadAll(site + QStringLiteral("/index.html")).contains("Hello Solvanto"));
  qDeleteAll(reopened->findChildren<QMessageBox*>());

  // --- An unchanged document closes without a question.
  reopened->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(reopened.isNull());
}

// A file that is no project, or one of a newer format, opens no window and is told about once.
TEST_F(DocumentEndToEnd, AFileThatCannotBeReadOpensNoWindowAndIsTold) {
  const QString foreign = temp.filePath(QStringLiteral("notes.svp"));
  {
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x05hello and some more bytes than a header");
  }
  const QString newer = temp.filePath(QStringLiteral("newer.svp"));
  {
    QFile f(newer);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(claProjectFile::HeaderText().prepend(char(claProjectFile::HeaderText().size())));
    f.write(QByteArray("\x00\x00\x00\x0a", 4));  // format 10
  }
  for (const QString& path : {foreign, newer, temp.filePath(QStringLiteral("missing.svp"))}) {
    SCOPED_TRACE(path.toStdString());
    TestUserInterface().Clear();
    QPointer<winDocument> window = app().ReadFile(path);
    if (window) ASSERT_TRUE(WaitFor([&] { return window.isNull() || Loaded(window); }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    ASSERT_EQ(TestUserInterface().Messages().size(), 1) << TestUserInterface().Messages().join('|').toStdString();
    EXPECT_TRUE(TestUserInterface().Messages()[0].contains(path == newer ? "newer version" : QFileInfo(path).fileName()));
    if (path == foreign) EXPECT_TRUE(TestUserInterface().Messages()[0].contains("is not a Solvanto project"));
    for (winDocument* w : winDocument::DocumentWindows()) EXPECT_NE(w->File, path);
  }
}

// A design is the start of a new site: it opens untitled, so no save can write over it, and it
// stays out of Open Recent.
TEST_F(DocumentEndToEnd, ADesignOpensAsAnUntitledSiteThatNoSaveWritesOver) {
  const QString design = temp.filePath(QStringLiteral("layout.svp"));
  {
    claProject source;
    source.Page.push_back(std::make_unique<claPage>(&source, std::make_unique<claDynamicVariables>(&source), 1, 0,
                                                    QStringLiteral("index")));
    ASSERT_EQ(claProjectFile::Save(source, design, true), claProjectFile::SaveResult::Saved);
  }
  QStringList recent;
  winDocument::AddToRecentMenu = [&recent](const QString& file) { recent << file; };
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(window);
  // The design is read in without the chooser's help.
  window->timDesigns.stop();
  const QString untitled = window->SuggestionName;
  EXPECT_EQ(app().ReadFile(design, true, window), window.data());
  ASSERT_TRUE(WaitFor([&] { return Loaded(window); }, 30000));
  winDocument::AddToRecentMenu = nullptr;
  EXPECT_TRUE(window->File.isEmpty());
  EXPECT_TRUE(window->Project()->File.isEmpty());
  EXPECT_EQ(window->SuggestionName, untitled);
  EXPECT_FALSE(window->BlankWindow);
  EXPECT_FALSE(window->OldVersionFileOverwriteWarning);
  EXPECT_TRUE(recent.isEmpty());
  EXPECT_EQ(window->Project()->Page.size(), 2u);
  // The first save asks where, and the design stays as it was.
  const QByteArray before = ReadAll(design);
  window->MenuItem(QStringLiteral("FileSave"))->trigger();
  ASSERT_TRUE(window->WaitForSave());
  EXPECT_EQ(window->File, temp.filePath(QStringLiteral("site.svp")));
  EXPECT_EQ(ReadAll(design), before);
}

}  // namespace

// Regression: a site lacking four settings raised four build error dialogs in a row during one
// export. The export from the menu asks for all four in one sheet, and the site is built with
// what was typed there.
TEST_F(DocumentEndToEnd, AnExportLackingFourSettingsAsksForThemInOneSheet) {
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(window);
  window->timDesigns.stop();
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
  claProject& project = *window->Project();
  project.Dyn().Assign(u"SitemapXmlCreate", true);
  claPage& start = *project.Page[1];
  const auto addArea = [&](claPage& page) -> claPageArea& {
    auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId(),
                                              QString());
    area->Dyn().Assign(u"Width", qint64(980));
    area->Dyn().Assign(u"Height", qint64(400));
    page.Area.push_back(std::move(area));
    return *page.Area.back();
  };
  claPageArea& area = addArea(start);
  const auto addItem = [&](const char* type, qint64 top) -> claPageItem& {
    auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Left", qint64(20));
    d.Assign(u"Top", top);
    d.Assign(u"Width", qint64(400));
    d.Assign(u"Height", qint64(150));
    item->CallSetBase(&project);
    area.Space[0]->Item.push_back(std::move(item));
    return *area.Space[0]->Item.back();
  };
  addItem("Cart", 10);
  auto& form = dynamic_cast<claItemForm&>(addItem("Form", 100));
  form.Dyn().Assign(u"HasPrivacyOptIn", false);
  form.Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr))->Record().Assign(u"Name", QStringLiteral("name"));
  window->canAddPage_MenuAction(1);
  addArea(*project.Page.back()).Dyn().Assign(u"Blog", true);

  // Answers the sheet with a value each setting takes; counts every dialog that asks.
  int sheets = 0, single = 0;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->property("answered").toBool()) continue;
      if (qobject_cast<winBuildError*>(w)) {
        w->setProperty("answered", true);
        ++single;
        qobject_cast<winBuildError*>(w)->pusCancel()->click();
      } else if (auto* sheet = qobject_cast<winMissingValues*>(w)) {
        sheet->setProperty("answered", true);
        ++sheets;
        Shot(*sheet, "missing-values");
        for (size_t i = 0; i < sheet->Fields().size(); ++i) {
          const QString caption = sheet->Captions()[i]->text();
          sheet->Fields()[i]->setText(caption == Multilingual::GetString(QStringLiteral("ProjectPropertyPageUrl"))
                                          ? QStringLiteral("www.example.org")
                                      : caption == Multilingual::GetString(QStringLiteral("ProjectPropertyAdminPassword"))
                                          ? QStringLiteral("a long secret")
                                          : QStringLiteral("owner@example.com"));
        }
        sheet->pusOK()->click();
      }
    }
  });
  answer.start();
  const QString site = temp.filePath(QStringLiteral("export/site"));
  QDir().mkpath(QFileInfo(site).absolutePath());
  TestUserInterface().SetSaveFileAnswer(site);
  window->MenuItem(QStringLiteral("ExportWebsite"))->trigger();
  ASSERT_TRUE(WaitFor([&] { return JobsDone(window) && sheets > 0; }, 60000)) << "no sheet asked";
  answer.stop();
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(single, 0) << "a value was asked for on its own";
  EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), QStringLiteral("https://www.example.org"));
  EXPECT_TRUE(ReadAll(site + QStringLiteral("/sitemap.xml")).contains("https://www.example.org/"));
  EXPECT_TRUE(ReadAll(site + QStringLiteral("/support/store/checkout0.php")).contains("owner@example.com"));
  qDeleteAll(window->findChildren<QMessageBox*>());
  window->SetContentsChanged(false);
}

// An export onto a full disk shows the program's build-error sheet with the disk's reason whole (a
// long path wraps, it is not cut), offers no error report, and leaves nothing on that disk.
TEST_F(DocumentEndToEnd, AnExportOntoAFullDiskShowsTheBuildErrorSheetWithItsWholeReason) {
  QPointer<winDocument> window = app().NewFile();
  ASSERT_TRUE(window);
  window->timDesigns.stop();
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
  // A long folder name, so that the reason runs over the sheet's two lines of message.
  const QString folder = temp.filePath(QStringLiteral("a-disk-whose-folder-has-a-rather-long-name-for-the-sheet"));
  claSmallDisk disk(folder, 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  ASSERT_TRUE(disk.Fill());

  QString message, explanation;
  bool whole = false;
  int sheets = 0;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* sheet = qobject_cast<winBuildError*>(w);
      if (!sheet || !sheet->isVisible() || sheet->property("answered").toBool()) continue;
      sheet->setProperty("answered", true);
      ++sheets;
      message = sheet->staError()->text().remove(QChar(0x200B));
      explanation = sheet->staExplanation()->text();
      const QLabel* label = sheet->staError();
      // Each piece it may wrap between fits its width, and all its lines fit its height.
      int widest = 0;
      for (const QString& piece : label->text().split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]"))))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(piece));
      whole = widest <= label->width() && label->height() >= label->heightForWidth(label->width()) &&
              label->geometry().bottom() < sheet->staExplanation()->y() &&
              sheet->pusOK()->geometry().bottom() <= sheet->height();
      sheet->pusOK()->click();
    }
  });
  answer.start();
  TestUserInterface().SetSaveFileAnswer(folder + QStringLiteral("/site"));
  window->MenuItem(QStringLiteral("ExportWebsite"))->trigger();
  ASSERT_TRUE(WaitFor([&] { return JobsDone(window) && sheets > 0; }, 60000)) << "no build-error sheet";
  answer.stop();
  EXPECT_EQ(sheets, 1);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot ")) && message.contains(folder + u'/') &&
              message.endsWith(QStringLiteral(": No space left on device")))
      << message.toStdString();
  EXPECT_EQ(explanation, Multilingual::GetString(QStringLiteral("BuildErrorFileSystem")));
  EXPECT_TRUE(whole) << "the reason is cut";
  EXPECT_TRUE(TestUserInterface().ProgramErrors().isEmpty()) << "a full disk offered an error report";
  EXPECT_EQ(disk.Leftovers(), QStringList());
  window->SetContentsChanged(false);
}
