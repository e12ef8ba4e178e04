/*
 * Drives the media list and comment editors through scripted dialogs instead of windows. A test
 * fills the media library, sets a function in Dialogs() that edits the dialog's data and returns
 * true for OK or false for cancel, then checks what reached the records. Other tests work on the
 * list editor directly. The rule behind them is that edits stay in the dialog until they are
 * confirmed, and then arrive as undo steps that also mark the record as modified.
 */
#include "MediaTestSupport.h"
#include "RecordingCanvasView.h"
#include "Multilingual.h"
#include "claHost.h"
#include "claProject.h"
#include "claUndoManager.h"

namespace {
// Loads a few fixed texts after the base set-up, so the expected sizes and step names do not
// depend on a language file.
class MediaEditorsTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    Multilingual::LoadLanguageText(
        u"AppBytes: <!%PLACEHOLDER#1%!> bytes\nAppKB: <!%PLACEHOLDER#1%!> KB\nAppMB: <!%PLACEHOLDER#1%!> MB\n"
        u"UndoModification: Modification");
  }
};
}  // namespace

TEST_F(MediaEditorsTest, ByteCountsAsText) {
  // A unit starts only above 1024 bytes but exactly at 1048576. Values are rounded: 1536 / 1024 =
  // 1.5 gives 2 KB, and 1048575 bytes come to 1024 KB because they are still below the first
  // megabyte. Negative counts stay in bytes.
  const struct {
    qint64 n;
    const char* text;
  } rows[] = {{0, "0 bytes"},      {1024, "1024 bytes"}, {1025, "1 KB"},    {1536, "2 KB"},
              {1048575, "1024 KB"}, {1048576, "1 MB"},    {1572864, "2 MB"}, {-5, "-5 bytes"}};
  for (const auto& r : rows) EXPECT_EQ(claHost::FormatByteString(r.n), QString::fromLatin1(r.text)) << r.n;
}

TEST_F(MediaEditorsTest, ListRenamesKeepTheExtensionAndStayUnique) {
  claProject project;
  claMedia& m = project.Media();
  const qint64 photo = AddEntry(m, QStringLiteral("photo.jpg"), "A");
  AddEntry(m, QStringLiteral("logo.png"), QByteArray(2048, 'b'));
  AddEntry(m, QStringLiteral("other.png"), "C");
  AddEntry(m, QStringLiteral("readme"), "D");
  claMediaListEditor list(&m);
  ASSERT_EQ(list.Rows().size(), 4);
  EXPECT_EQ(list.Rows()[1].size, QStringLiteral("2 KB"));
  // The rows run in order on the same list, so an accepted name stays in place for the cases after
  // it. Names are compared without regard to case: "Logo.png" clashes with the "logo.png" of row
  // 1.
  const struct {
    int row;
    const char* name;
    bool accepted;
  } rows[] = {
      {0, "header.png", false},  // the extension must stay
      {0, "header.jpg", true},   {2, "Logo.png", false},  // another row shows it
      {1, "logo.png", true},     // its own name
      {1, "a b.png", false},     {1, "../x.png", false},  {1, "", false},
      // A stored name without a dot is the whole extension.
      {3, "notes.readme", true}, {3, "notes.txt", false}, {3, "notes", false},
  };
  for (const auto& r : rows) {
    // A refused name must leave the row showing what it showed before.
    const QString before = list.Rows()[r.row].name;
    EXPECT_EQ(list.EndEditName(r.row, QString::fromLatin1(r.name)), r.accepted) << r.name;
    EXPECT_EQ(list.Rows()[r.row].name, r.accepted ? QString::fromLatin1(r.name) : before) << r.name;
  }
  // One beep for each of the seven refused names in the table; accepted names are silent.
  EXPECT_EQ(TestUserInterface().Beeps(), 7);
  EXPECT_EQ(m.GetName(photo), QStringLiteral("photo.jpg"));  // nothing written before OK
}

TEST_F(MediaEditorsTest, CommentAreaFollowsTheSelection) {
  claMedia m(nullptr);
  AddEntry(m, QStringLiteral("a.bin"), "A", QStringLiteral("first"));
  AddEntry(m, QStringLiteral("b.bin"), "B", QStringLiteral("second"));
  claMediaListEditor list(&m);
  // Nothing is selected at first, so there is no row that a typed comment could belong to.
  EXPECT_FALSE(list.CommentEnabled());
  list.SetSelection(0);
  EXPECT_EQ(list.CommentText(), QStringLiteral("first"));
  list.SetCommentText(QStringLiteral("edited"));
  // Moving the selection stores the typed text in the row being left, before the new row's comment
  // is shown.
  list.SetSelection(1);
  EXPECT_EQ(list.Rows()[0].comment, QStringLiteral("edited"));
  EXPECT_EQ(list.CommentText(), QStringLiteral("second"));
  list.SetSelection(-1);
  EXPECT_FALSE(list.CommentEnabled());
  EXPECT_TRUE(list.CommentText().isEmpty());
  list.SetSelection(7);  // bad input: no such row
  EXPECT_EQ(list.Selection(), -1);
}

TEST_F(MediaEditorsTest, MediaEditorWritesEveryRowInOneStepOnOkOnly) {
  claProject project;
  claMedia& m = project.Media();
  const qint64 a = AddEntry(m, QStringLiteral("a.jpg"), "A");
  const qint64 b = AddEntry(m, QStringLiteral("b.jpg"), "B");  // unused: opening the list keeps it
  claUndoManager& journal = *project.UndoManager();

  // First run: a row is renamed, but the dialog is cancelled. The record keeps its name and the
  // journal stays empty.
  Dialogs().mediaList = [](claMediaListEditor& list) {
    list.EndEditName(0, QStringLiteral("z.jpg"));
    return false;
  };
  EXPECT_FALSE(m.ShowMediaEditor());
  EXPECT_EQ(m.GetName(a), QStringLiteral("a.jpg"));
  EXPECT_EQ(journal.RecordCount(), 0);
  EXPECT_EQ(m.Count(), 2);

  Dialogs().mediaList = [](claMediaListEditor& list) {
    list.EndEditName(0, QStringLiteral("start.jpg"));
    list.SetSelection(1);
    // The selection does not move after this, so OK itself has to store the typed comment in row
    // 1.
    list.SetCommentText(QStringLiteral("Typed last"));
    return true;  // OK right after typing
  };
  claVarSetScope variant(3);  // the editor's responsive variant must not reach media records
  EXPECT_TRUE(m.ShowMediaEditor());
  EXPECT_EQ(m.GetName(a), QStringLiteral("start.jpg"));
  EXPECT_EQ(m.MetaData(b)->Lookup(u"Comment", claValue()).ToString(), QStringLiteral("Typed last"));
  // A variant prefix in force during the edit would have produced this key instead of plain
  // "Comment".
  EXPECT_FALSE(m.MetaData(b)->HasKey(u"3_Comment"));
  // All records belong to a single step. Values that did not change are recorded too: a's comment
  // and b's name are among the four.
  EXPECT_EQ(journal.StepNames(), QStringList{QStringLiteral("Modification")});
  EXPECT_EQ(journal.RecordCount(), 4);  // name and comment of both rows
  EXPECT_TRUE(m.MetaData(a)->Modified());
}

TEST_F(MediaEditorsTest, CommentEditorEditsTheSharedCommentOrTheItemsOverride) {
  claProject project;
  claMedia& m = project.Media();
  // Records separate lines with a carriage return, while the dialog shows and returns a line feed.
  // The text is converted in both directions.
  const qint64 key = AddEntry(m, QStringLiteral("a.jpg"), "A", QStringLiteral("Sun\rset"));
  // An early date makes the effect of an edit visible: a confirmed one must move it past 5
  // seconds.
  project.Dyn().Assign(u"ModificationDate", claDate{5.0});
  QString shown;
  Dialogs().comment = [&](QString& text) {
    shown = text;
    text = QStringLiteral("Beach\nat night");
    return true;
  };
  // Item 5 has no "Comment5" of its own, so the shared "Comment" is shown and written, and no
  // override is created.
  EXPECT_TRUE(m.EditMediaComment(key, 5));
  EXPECT_EQ(shown, QStringLiteral("Sun\nset"));
  EXPECT_EQ(m.MetaData(key)->GetString(u"Comment"), QStringLiteral("Beach\rat night"));
  EXPECT_FALSE(m.MetaData(key)->HasKey(u"Comment5"));
  EXPECT_GT(project.Dyn().GetDate(u"ModificationDate").seconds, 5.0);

  // The item's number is part of the key. As soon as this key exists, item 6 edits its own comment
  // instead of the shared one.
  m.MetaData(key)->Assign(u"Comment6", QStringLiteral("Own"));
  Dialogs().comment = [&](QString& text) {
    shown = text;
    // Clearing the text empties the item's own comment and leaves the shared one as it was.
    text = QString();
    return true;
  };
  m.EditMediaComment(key, 6);
  EXPECT_EQ(shown, QStringLiteral("Own"));
  EXPECT_EQ(m.MetaData(key)->GetString(u"Comment6"), QString());
  EXPECT_EQ(m.MetaData(key)->GetString(u"Comment"), QStringLiteral("Beach\rat night"));

  // Set back to the early date, so that a cancelled edit which touched it would show.
  project.Dyn().Assign(u"ModificationDate", claDate{5.0});
  Dialogs().comment = [](QString& text) {
    text = QStringLiteral("ignored");
    return false;
  };
  // Taken before both calls that must do nothing, the cancelled edit and the unknown key, and
  // compared after them.
  const int records = project.UndoManager()->RecordCount();
  EXPECT_FALSE(m.EditMediaComment(key, 5));
  EXPECT_EQ(m.MetaData(key)->GetString(u"Comment"), QStringLiteral("Beach\rat night"));
  EXPECT_EQ(project.Dyn().GetDate(u"ModificationDate").seconds, 5.0);
  EXPECT_FALSE(m.EditMediaComment(99, 5));  // bad input: no such entry, nothing happens
  EXPECT_EQ(project.UndoManager()->RecordCount(), records);
}

// Each confirmed comment is one undo step of its own, which takes back exactly that comment.
TEST_F(MediaEditorsTest, CommentEditIsOneUndoStepAndMarksTheRecordChanged) {
  claProject project;
  claMedia& m = project.Media();
  const qint64 key = AddEntry(m, QStringLiteral("a.jpg"), "A", QStringLiteral("before"));
  m.MetaData(key)->Assign(u"Comment7", QStringLiteral("own before"));
  // Creating and assigning may have set the flag, so it is cleared for the edit to set it again.
  m.MetaData(key)->SetModified(false);
  // Item 5 falls back to the shared comment and item 7 has its own, so the two edits write
  // different keys of the same record.
  const struct {
    qint64 item;
    const char16_t* written;
    const char* typed;
    const char* before;
  } rows[] = {{5, u"Comment", "shared after", "before"}, {7, u"Comment7", "own after", "own before"}};
  claUndoManager& journal = *project.UndoManager();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.item);
    Dialogs().comment = [&](QString& text) {
      text = QString::fromLatin1(r.typed);
      return true;
    };
    claVarSetScope variant(2);  // the editor's responsive variant must not reach media records
    EXPECT_TRUE(m.EditMediaComment(key, r.item));
    EXPECT_EQ(m.MetaData(key)->GetString(r.written), QString::fromLatin1(r.typed));
    EXPECT_TRUE(m.MetaData(key)->Modified());
  }
  EXPECT_EQ(journal.StepNames(), (QStringList{QStringLiteral("Modification"), QStringLiteral("Modification")}));
  EXPECT_EQ(journal.RecordCount(), 2);
  // Undo works backwards: the first call restores item 7's comment and must leave the later shared
  // text alone, the second restores the shared one.
  journal.Undo();
  EXPECT_EQ(m.MetaData(key)->GetString(u"Comment7"), QStringLiteral("own before"));
  EXPECT_EQ(m.MetaData(key)->GetString(u"Comment"), QStringLiteral("shared after"));
  journal.Undo();
  EXPECT_EQ(m.MetaData(key)->GetString(u"Comment"), QStringLiteral("before"));
}

// A confirmed comment reaches the document window: its Undo entry and its changed state; a
// cancelled one tells the window nothing.
TEST_F(MediaEditorsTest, ConfirmedCommentMarksTheDocumentChanged) {
  claProject project;
  RecordingCanvasView canvas;
  project.Editor = &canvas;
  claMedia& m = project.Media();
  const qint64 key = AddEntry(m, QStringLiteral("a.jpg"), "A", QStringLiteral("old"));
  Dialogs().comment = [](QString& text) {
    text = QStringLiteral("new");
    return false;
  };
  // The script changes the text but cancels, so the window must hear nothing.
  EXPECT_FALSE(m.EditMediaComment(key, 5));
  EXPECT_TRUE(canvas.log.isEmpty());
  Dialogs().comment = [](QString& text) {
    text = QStringLiteral("new");
    return true;
  };
  EXPECT_TRUE(m.EditMediaComment(key, 5));
  // The order counts as well: the undo step is announced before the changed state.
  EXPECT_EQ(canvas.log, QStringList({QStringLiteral("SetUndoStep"), QStringLiteral("SetSaveChanges")}));
  // The canvas is declared after the project and so destroyed first; the project must not keep a
  // pointer to it.
  project.Editor = nullptr;
}
