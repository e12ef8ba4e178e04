// The gallery's in-place editing buttons as the panel makes them, pressed and released: the
// choosers answered by the test, the folder import run on its job, and the session's one undo step.
#include "../items/GalleryFixture.h"
#include "JobTestSupport.h"
#include "RecordingCanvasView.h"
#include "claTestUserInterface.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"
#include "claPropertyEditButtonGalleryAdd.h"
#include "claPropertyEditButtonGalleryAddFromFolder.h"
#include "claPropertyEditButtonGalleryDelete.h"
#include "claPropertyEditSection.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySections.h"
#include "claUndoManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace gallery_fixture;

namespace {
// The import dialog confirmed, as the user would with OK, for the whole series or file by file.
// It notes each time it is shown off the main thread, or while the gallery's list has changed.
class ImportConfirmed : public claMediaDialogs {
 public:
  claMediaImportDialog::Button RunImport(claMediaImportDialog& dialog) override {
    ++asked;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++offMainThread;
    if (gallery && gallery->Count() != listBefore) ++listChangedMeanwhile;
    dialog.ForAll = forAll;
    return claMediaImportDialog::Button::OK;
  }
  bool RunMediaList(claMediaListEditor&) override { return false; }
  bool RunComment(QString&) override { return false; }
  int asked = 0;
  bool forAll = true;
  int offMainThread = 0;
  int listChangedMeanwhile = 0;
  const claItemGallery* gallery = nullptr;
  qint64 listBefore = 0;
};

void Write(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// A gallery showing one picture X, in in-place editing, with its editing section delivered to
// panel rows 240 wide. The test answers the choosers and the import dialog.
struct GalleryButtons {
  GalleryProject f;
  RecordingCanvasView canvas;
  ImportConfirmed* import = nullptr;
  std::shared_ptr<claMediaDialogs> saved;
  claItemGallery* g = nullptr;
  qint64 x = 0;
  claPropertySections sections;
  claPropertyEditSection section{QStringLiteral("Edit")};
  QTemporaryDir folder;

  GalleryButtons() {
    picture_fixture::LoadEnglish();
    saved = std::move(Host().MediaDialogs);
    auto dialogs = std::make_unique<ImportConfirmed>();
    import = dialogs.get();
    claMediaDialogs::Install(std::move(dialogs));
    TestUserInterface().Clear();
    f.project.Editor = &canvas;
    x = f.Photo(40, 30, QStringLiteral("x.jpg"));
    g = f.AddGallery({x}, 0, 0, 600, 400);
    g->CallEditActivate(5, 5);
    g->CallBuildProperties(&sections);
    if (sections.Count() == 1) claPropertyRowsPanel::Deliver(&section, sections.Section(1)->rows);
    for (int i = 1; i <= section.RowCount(); ++i)
      if (auto* row = dynamic_cast<claPropertyEdit*>(section.Row(i))) row->SetWidth(240);
  }
  ~GalleryButtons() {
    g->FinishEditing();
    f.project.Editor = nullptr;
    TestUserInterface().Clear();
    Host().MediaDialogs = std::move(saved);
  }
  // A press and release on row `index`'s button, in the value column.
  void Press(int index) {
    claPropertyElement* row = section.Row(index);
    ASSERT_NE(row, nullptr);
    row->CallMouseDown(200, 10);
    row->CallMouseUp(200, 10);
  }
  QString Picture(const char* name, int width, const char* format) {
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
    Write(path, Encode(Quarters(width, 30), format));
    return path;
  }
  QStringList Names() {
    QStringList names;
    for (qint64 key : List(*g)) names << f.project.Media().GetName(key);
    return names;
  }
  QString Stored() const { return g->Dyn().GetString(u"SourceMedia"); }
};
}  // namespace

TEST(GalleryButtons, ThePanelMakesTheThreeButtonsOnTheGallery) {
  GalleryButtons t;
  ASSERT_EQ(t.sections.Count(), 1);
  EXPECT_EQ(t.sections.Section(1)->caption, Multilingual::GetString(QStringLiteral("GalleryPropertyEdit")));
  ASSERT_EQ(t.section.RowCount(), 3);
  auto* add = dynamic_cast<claPropertyEditButtonGalleryAdd*>(t.section.Row(1));
  auto* folder = dynamic_cast<claPropertyEditButtonGalleryAddFromFolder*>(t.section.Row(2));
  auto* remove = dynamic_cast<claPropertyEditButtonGalleryDelete*>(t.section.Row(3));
  ASSERT_TRUE(add && folder && remove);
  const QString choose = Multilingual::GetString(QStringLiteral("ButtonChoose..."));
  struct Expected {
    claPropertyEditButtonGallery* row;
    const char* caption;
    QString button;
  };
  for (const Expected& e : {Expected{add, "GalleryPropertyAddOnePicture", choose},
                            Expected{folder, "GalleryPropertyAddFromFolder", choose},
                            Expected{remove, "GalleryPropertyDeleteAll", Multilingual::GetString(QStringLiteral("ButtonDelete"))}}) {
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.row->Gallery(), t.g);
    EXPECT_EQ(e.row->Dyn(), &t.g->Dyn());
    EXPECT_EQ(e.row->Base(), &t.f.project);
    EXPECT_EQ(e.row->Caption(), Multilingual::GetString(QString::fromLatin1(e.caption)));
    EXPECT_EQ(e.row->ButtonCaption(), e.button);
    EXPECT_FALSE(e.row->HasCheckbox());
    EXPECT_FALSE(e.row->MqAcessible());
  }
}

// Cancel in either chooser, or a press while a responsive variant set is shown, changes nothing:
// no picture, no media entry, no mark, and the session's end leaves no undo step.
TEST(GalleryButtons, CancelInEitherChooserChangesNothing) {
  GalleryButtons t;
  const QString stored = t.Stored();
  const qint64 media = t.f.project.Media().Count();
  const QStringList steps = t.f.project.UndoManager()->StepNames();
  t.Press(1);
  t.Press(2);
  EXPECT_EQ(TestUserInterface().OpenDialogs(), QStringList{QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image")});
  EXPECT_EQ(TestUserInterface().FolderDialogs(), 1);
  {
    claVarSetScope variant(1);
    TestUserInterface().SetOpenFileAnswer(t.Picture("c.png", 50, "png"));
    TestUserInterface().SetFolderAnswer(t.folder.path());
    t.Press(1);
    t.Press(2);
    t.Press(3);
    EXPECT_EQ(TestUserInterface().OpenDialogs().size(), 1) << "a variant set's press asks nothing";
    EXPECT_EQ(TestUserInterface().FolderDialogs(), 1);
  }
  EXPECT_EQ(List(*t.g), std::vector<qint64>{t.x});
  EXPECT_FALSE(t.g->ActionItemEdited);
  EXPECT_EQ(t.f.project.Media().Count(), media);
  EXPECT_FALSE(t.canvas.log.contains(QStringLiteral("SetSaveChanges")));
  t.g->FinishEditing();
  EXPECT_EQ(t.Stored(), stored);
  EXPECT_EQ(t.f.project.UndoManager()->StepNames(), steps);
}

// A folder holding b.png, a.jpg, notes.txt and two folders: a, then b, go in front of X; the
// text file and what lies in or is named like a folder are not imported.
TEST(GalleryButtons, AddFromFolderImportsItsPicturesInNameOrder) {
  GalleryButtons t;
  const QDir dir(t.folder.path());
  t.Picture("b.png", 60, "png");
  t.Picture("a.jpg", 70, "jpeg");
  Write(dir.filePath(QStringLiteral("notes.txt")), "not a picture");
  ASSERT_TRUE(dir.mkdir(QStringLiteral("c.png")));
  ASSERT_TRUE(dir.mkdir(QStringLiteral("inner")));
  Write(dir.filePath(QStringLiteral("inner/d.png")), Encode(Quarters(20, 20), "png"));
  const qint64 media = t.f.project.Media().Count();
  TestUserInterface().SetFolderAnswer(t.folder.path());
  t.import->forAll = false;
  t.import->gallery = t.g;
  t.import->listBefore = t.g->Count();
  t.Press(2);
  EXPECT_TRUE(t.g->ActionItemEdited);
  ASSERT_TRUE(WaitFor([&] { return t.g->Count() == 3; }, 60000)) << t.g->Count();
  // The finish is the last the job does; give it the turn in which it ends.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(t.Names(), QStringList({"a.jpg", "b.png", "x.jpg"}));
  EXPECT_EQ(t.f.project.Media().Count(), media + 2);
  EXPECT_EQ(t.import->asked, 2) << "one dialog per picture";
  // The worker hands every import to the main thread and places the pictures only at its end.
  EXPECT_EQ(t.import->offMainThread, 0);
  EXPECT_EQ(t.import->listChangedMeanwhile, 0);

  // A folder without pictures adds nothing, yet counts as an edit of the session.
  GalleryButtons empty;
  Write(QDir(empty.folder.path()).filePath(QStringLiteral("notes.txt")), "words");
  TestUserInterface().SetFolderAnswer(empty.folder.path());
  empty.Press(2);
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(List(*empty.g), std::vector<qint64>{empty.x});
  EXPECT_TRUE(empty.g->ActionItemEdited);
}

// One file put first, a folder, all deleted and one more file: the session's end records one
// step from the list at its start to the last; Undo and Redo go between the two.
TEST(GalleryButtons, OneSessionsAddsAndDeletesAreOneUndoStep) {
  GalleryButtons t;
  claUndoManager& undo = *t.f.project.UndoManager();
  const QString start = t.Stored();
  const qsizetype steps = undo.StepNames().size();
  TestUserInterface().SetOpenFileAnswer(t.Picture("c.png", 50, "png"));
  t.Press(1);
  EXPECT_EQ(t.Names(), QStringList({"c.png", "x.jpg"}));
  EXPECT_TRUE(t.g->ActionItemEdited);
  const QString folder = QDir(t.folder.path()).filePath(QStringLiteral("more"));
  ASSERT_TRUE(QDir().mkpath(folder));
  Write(QDir(folder).filePath(QStringLiteral("e.svg")),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"><rect width=\"30\" height=\"20\" "
        "fill=\"red\"/></svg>");
  TestUserInterface().SetFolderAnswer(folder);
  t.Press(2);
  ASSERT_TRUE(WaitFor([&] { return t.g->Count() == 3; }, 60000));
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(t.Names(), QStringList({"e.svg", "c.png", "x.jpg"}));
  t.Press(3);
  EXPECT_EQ(t.g->Count(), 0);
  t.Press(3);
  EXPECT_EQ(t.g->Count(), 0) << "deleting from an empty gallery";
  TestUserInterface().SetOpenFileAnswer(t.Picture("f.jpg", 80, "jpeg"));
  t.Press(1);
  EXPECT_EQ(t.Names(), QStringList({"f.jpg"}));
  EXPECT_EQ(t.Stored(), start) << "the store keeps the start while editing";

  t.g->FinishEditing();
  const QString last = QString::number(t.g->SourceId[1]);
  EXPECT_EQ(t.Stored(), last);
  EXPECT_EQ(undo.StepNames().size(), steps + 1);
  undo.Undo();
  EXPECT_EQ(t.Stored(), start);
  t.g->SyncList();
  EXPECT_EQ(List(*t.g), std::vector<qint64>{t.x});
  undo.Redo();
  EXPECT_EQ(t.Stored(), last);
}
