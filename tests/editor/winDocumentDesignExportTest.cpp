// File > Export > Design through the real dialog: the design file lands where the user chose, its
// head carries the well's scaled picture and the text, the chooser lists it with that preview,
// and a write that fails is told and leaves nothing behind.
#include "JobTestSupport.h"
#include "ModalDialogAnswer.h"
#include "Multilingual.h"
#include "claControlPictures.h"
#include "claDesignHead.h"
#include "claDesigns.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claFileOpenThread.h"
#include "claFileSizeLimit.h"
#include "claWaitFor.h"
#include "claProjectList.h"
#include "claIconCanvas.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestUserInterface.h"
#include "claTextAreaSelectAll.h"
#include "winDesignExport.h"
#include "winDesigns.h"
#include "winDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A single opaque colour makes one sampled pixel stand for the whole picture, and it comes through
// scaling unchanged, so the tests can compare colours exactly.
QImage Filled(int width, int height, QColor colour) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(colour);
  return picture;
}

// An unreadable file yields a marker instead of empty bytes, so a comparison can tell a file that
// is missing or closed to reading from one that was emptied.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Each test gets its own temporary folder and window. The save dialog is replaced through a static
// hook of winDocument, while the export dialog itself runs for real and is answered by AnswerWith.
// A test sets `chosen`, registers the answer, then runs the export.
class DesignExport : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Designs")));
    designs = dir.filePath(QStringLiteral("Designs"));
    TestUserInterface().Clear();
    window = std::make_unique<winDocument>();
    auto project = std::make_unique<claProject>();
    // A known text, so that the failure test can tell a project left alone from one that took the
    // dialog's text.
    project->Information = QStringLiteral("before");
    project->Page.push_back(std::make_unique<claPage>(project.get(), nullptr, project->GetId(), 0, QStringLiteral("index")));
    project->Page.push_back(std::make_unique<claPage>(project.get(), nullptr, project->GetId(), 0, QStringLiteral("about")));
    window->SetProject(std::move(project));
    window->SuggestionName = QStringLiteral("Harbour.site");
    window->Event_Open();
    // The hook is static, thus shared by all windows, and it captures the fixture. It reads
    // `chosen` when it is called, so a test can change the target between exports, and it notes
    // the name and the file type the window asked with.
    winDocument::ChooseSaveFile = [this](winDocument&, const QString&, const QString& name, winDocument::FileType type) {
      suggested = name;
      savedAsDesign = type == winDocument::FileType::Design;
      return chosen;
    };
  }
  void TearDown() override {
    // The hook refers to this fixture and must be gone before the fixture is, or the next window
    // to save would call into a destroyed object.
    winDocument::ChooseSaveFile = nullptr;
    window.reset();
    TestUserInterface().Clear();
    QCoreApplication::processEvents();
  }

  // The user's part: a picture put into the well, the text typed, OK.
  void AnswerWith(const QImage& picture, const QString& text) {
    // The answer is registered before the export starts and runs later, once the dialog is up.
    // Picture and text are therefore captured by value: the arguments of AnswerWith may be gone by
    // then.
    AnswerDialog<winDesignExport>([picture, text](winDesignExport& d) {
      // A null picture empties the well explicitly, because the project still holds the preview of
      // the export before it.
      if (picture.isNull())
        d.canPreview->_EditClear_Action();
      else
        d.canPreview->AddPicture(picture);
      d.txtInformation->setPlainText(text);
      QTest::mouseClick(d.pusOK, Qt::LeftButton);
    });
  }

  QTemporaryDir dir;
  QString designs;
  std::unique_ptr<winDocument> window;
  QString chosen;
  QString suggested;
  bool savedAsDesign = false;
};

// The chooser on `folder`, its previews loaded.
void LoadChooser(winDesigns& chooser) {
  chooser.show();
  QCoreApplication::processEvents();
  // A void helper can only note the failure and go on, which is why the caller asserts
  // LoadFinished again before it looks into the lists.
  EXPECT_TRUE(WaitFor([&] { return chooser.LoadFinished(); }, kEventTurn, "the designs' previews"));
}

}  // namespace

TEST_F(DesignExport, WritesADesignWhosePreviewIsTheScaledPictureAndTheChooserListsIt) {
  struct Case {
    const char* name;
    QImage picture;
    QString text;
    // The longer side is brought down to 190 and the other follows in proportion: 600x300 becomes
    // 190x95, 300x600 becomes 95x190. 64x48 already fits and is not enlarged.
    QSize preview;  // empty: the design carries none
  } cases[] = {
      {"wide", Filled(600, 300, Qt::darkGreen), QStringLiteral("Photos: us, CC BY"), {190, 95}},
      {"tall", Filled(300, 600, Qt::darkRed), QStringLiteral("tall"), {95, 190}},
      {"small stays", Filled(64, 48, Qt::darkBlue), QString(), {64, 48}},
      {"none", QImage(), QStringLiteral("no picture"), {}},
  };
  // All rows go through the same window, so each export also has to replace what the previous one
  // left in the project. The row without a picture comes last and must remove the 64x48 preview of
  // the row before it.
  for (const Case& c : cases) {
    chosen = QDir(designs).filePath(QString::fromLatin1(c.name) + QStringLiteral(".svd"));
    AnswerWith(c.picture, c.text);
    window->_ExportDesign_Action();
    EXPECT_EQ(suggested, QStringLiteral("Harbour.svd")) << c.name << ": the name up to its first dot";
    EXPECT_TRUE(savedAsDesign) << c.name;

    // The head is read on its own first, as it must be usable without the rest of the design; the
    // whole file is read further down.
    const claDesignHead head = claDesignHead::Read(chosen);
    ASSERT_TRUE(head.valid) << c.name;
    EXPECT_EQ(head.information, c.text) << c.name;
    EXPECT_EQ(head.preview.isNull(), c.preview.isEmpty()) << c.name;
    if (!c.preview.isEmpty()) EXPECT_EQ(head.preview.size(), c.preview) << c.name;
    // The middle of the scaled picture is compared with a corner of the source. That works because
    // the source has one colour throughout.
    if (!c.preview.isEmpty())
      EXPECT_EQ(head.preview.pixelColor(c.preview.width() / 2, c.preview.height() / 2), c.picture.pixelColor(0, 0))
          << c.name;
    // The whole design reads back as a project with the document's pages.
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const claProjectFile::ReadResult read = claProjectFile::Read(file, true, chosen);
    ASSERT_TRUE(read.project) << c.name;
    QStringList names;
    // An empty entry in the page list is passed over, not counted as a failure.
    for (const auto& page : read.project->Page)
      if (page) names << page->Dyn().GetString(u"Name");
    EXPECT_TRUE(names.contains(QStringLiteral("index")) && names.contains(QStringLiteral("about")))
        << c.name << ": " << names.join(u',').toStdString();
    EXPECT_EQ(read.project->Information, c.text) << c.name;

    // A successful export also changes the open project: it takes the text and the scaled picture,
    // not the 600x300 original. Hence the window counts as changed, although it gets no file name
    // from the export.
    EXPECT_EQ(window->Project()->Information, c.text) << c.name;
    EXPECT_EQ(window->Project()->PreviewPicture.isNull(), c.preview.isEmpty()) << c.name;
    if (!c.preview.isEmpty()) EXPECT_EQ(window->Project()->PreviewPicture.size(), c.preview) << c.name;
    EXPECT_TRUE(window->File.isEmpty()) << c.name << ": a design is a copy";
    EXPECT_TRUE(window->ContentsChanged()) << c.name;
  }
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << TestUserInterface().Messages().join('\n').toStdString();

  // A chooser opened afterwards lists every design with the preview it carries.
  winDesigns chooser(designs, false);
  LoadChooser(chooser);
  ASSERT_TRUE(chooser.LoadFinished());
  const QImage standard = claControlPictures::Resource(QStringLiteral("picDefaultDesign.png"));
  for (const Case& c : cases) {
    // The chooser's entries are compared as canonical paths, so a temporary folder reached through
    // a symbolic link still matches.
    const QString path = QFileInfo(QDir(designs).filePath(QString::fromLatin1(c.name) + QStringLiteral(".svd")))
                             .canonicalFilePath();
    const auto at = std::find(chooser.canDesigns->File.begin(), chooser.canDesigns->File.end(), path);
    ASSERT_NE(at, chooser.canDesigns->File.end()) << c.name;
    // File, Info and PreviewPicture are parallel lists: one index addresses the same design in all
    // three.
    const size_t index = size_t(at - chooser.canDesigns->File.begin());
    EXPECT_EQ(chooser.canDesigns->Info[qsizetype(index)], c.text) << c.name;
    const QImage shown = chooser.canDesigns->PreviewPicture[index];
    if (c.preview.isEmpty())
      EXPECT_EQ(shown, standard) << c.name << ": a design without a preview shows the default picture";
    else
      EXPECT_EQ(shown.size(), c.preview) << c.name;
  }
  chooser.close();
}

TEST_F(DesignExport, AWriteThatFailsIsToldAndLeavesNothingHalfWritten) {
  // An earlier design at the place of the last row: a failed write must leave it as it was.
  const QString earlier = QDir(designs).filePath(QStringLiteral("earlier.svd"));
  {
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an earlier design");
  }
  // A plain file standing where the second row's path needs a folder.
  QFile blocker(dir.filePath(QStringLiteral("afile")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  struct Case {
    const char* name;
    QString target;
  } cases[] = {
      {"a folder that is missing", dir.filePath(QStringLiteral("missing/d.svd"))},
      {"a folder that is a file", dir.filePath(QStringLiteral("afile/d.svd"))},
      {"a target that is a folder", designs},
  };
  // The messages are cleared for each row, so the count of one belongs to that row's export alone.
  for (const Case& c : cases) {
    TestUserInterface().Clear();
    chosen = c.target;
    AnswerWith(Filled(600, 300, Qt::red), QStringLiteral("lost"));
    window->_ExportDesign_Action();
    const QStringList told = TestUserInterface().Messages();
    ASSERT_EQ(told.size(), 1) << c.name;
    // The message has to name the last part of the target: "d.svd" for the first two rows,
    // "Designs" for the third.
    EXPECT_TRUE(told[0].contains(QFileInfo(c.target).fileName())) << c.name << ": " << told[0].toStdString();
    EXPECT_EQ(window->Project()->Information, QStringLiteral("before")) << c.name << ": the project keeps its text";
    EXPECT_TRUE(window->Project()->PreviewPicture.isNull()) << c.name;
    // Text and picture may reach the project only after the write has succeeded; otherwise a
    // failed export would leave the document marked as changed.
    EXPECT_FALSE(window->ContentsChanged()) << c.name;
  }
  // Hidden entries are listed too, so a temporary file with a leading dot would be found.
  EXPECT_EQ(QDir(designs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("earlier.svd")});
  QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  // Sorting again makes the order case-sensitive, with "Designs" before "afile", whatever order
  // the folder listing came in.
  left.sort();
  EXPECT_EQ(left, (QStringList{QStringLiteral("Designs"), QStringLiteral("afile")}))
      << "no temporary left beside the targets";

  // A disk that fills in the middle of the write, over the earlier design: the export writes
  // with a file size limit far below any design's size, and answers the dialog through the
  // window's hook.
  chosen = earlier;
  TestUserInterface().Clear();
  // The hook is static like ChooseSaveFile, so its former value is kept and put back after the
  // export.
  const auto hook = winDocument::EditDesignInfo;
  winDocument::EditDesignInfo = [](winDocument&, QString& information, QImage& picture) {
    information = QStringLiteral("lost");
    picture = Filled(190, 95, Qt::red);
    return true;
  };
  {
    // The block ends the limit's life before the checks below run.
    const claFileSizeLimit limit(100);
    // Without the limit in force the write would succeed and the checks below would say nothing
    // about a full disk.
    ASSERT_TRUE(limit.Held());
    window->_ExportDesign_Action();
  }
  winDocument::EditDesignInfo = hook;
  const QStringList told = TestUserInterface().Messages();
  ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
  EXPECT_TRUE(told[0].contains(QStringLiteral("earlier.svd"))) << told[0].toStdString();
  EXPECT_EQ(window->Project()->Information, QStringLiteral("before")) << "the project took the lost text";
  EXPECT_EQ(Bytes(earlier), QByteArray("an earlier design"));
  EXPECT_EQ(QDir(designs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("earlier.svd")})
      << "no temporary left beside it";
}

// The design chooser's window is showing its blank start when the chosen design arrives: it must
// then show the design's first page, not keep drawing the start that went.
TEST_F(DesignExport, ADesignReadIntoAShowingWindowShowsItsFirstPage) {
  chosen = QDir(designs).filePath(QStringLiteral("two.svd"));
  AnswerWith(Filled(600, 300, Qt::darkGreen), QStringLiteral("two pages"));
  window->_ExportDesign_Action();
  // Without this check a failed export would show up only later, as a failure to open the design.
  ASSERT_TRUE(QFileInfo::exists(chosen));

  winDocument fresh;
  // The blank start has a single page with a null name, so it cannot be mistaken for the exported
  // project with its two named pages.
  auto blank = std::make_unique<claProject>();
  blank->Page.push_back(std::make_unique<claPage>(blank.get(), std::make_unique<claDynamicVariables>(blank.get()),
                                                  blank->GetId(), 0, QString()));
  fresh.SetProject(std::move(blank));
  // The window has to be showing, with its first events handled, before the design arrives; a
  // window not yet shown would not have drawn the start.
  fresh.show();
  QCoreApplication::processEvents();
  auto job = claFileOpenThread::Open(chosen, true, &fresh);
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }));
  // The project is fetched only after the job has finished, since reading the design replaces the
  // blank one set above.
  claProject* project = fresh.Project();
  ASSERT_NE(project, nullptr);
  // Guards the access to entry 1 below, which is where the design's first page is expected.
  ASSERT_GT(project->Page.size(), 1u);
  ASSERT_NE(fresh.canEditor, nullptr);
  EXPECT_EQ(fresh.canEditor->Page(), project->Page[1].get()) << "the canvas shows the design's first page";
  ASSERT_NE(fresh.canProjectList, nullptr);
  EXPECT_EQ(fresh.canProjectList->Project(), project);
  // The list marks its selection by the page's Id, not by its position.
  EXPECT_EQ(fresh.canProjectList->ListId, project->Page[1]->Dyn().GetInt(u"Id")) << "and the list selects it";
  EXPECT_TRUE(fresh.File.isEmpty()) << "a design opens untitled";
  fresh.close();
}
