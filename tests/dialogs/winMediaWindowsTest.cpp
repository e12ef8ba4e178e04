// The media windows on the modal dialog base: which button ended them, the captions the base
// gives, and what the caller reads afterwards.
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claMediaImportDialog.h"
#include "claMediaListEditor.h"
#include "claProject.h"
#include "claRememberedSizes.h"
#include "claUndoManager.h"
#include "winEditMedia.h"
#include "winEditMediaComment.h"
#include "winMediaDialogs.h"
#include "winMediaImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The ways a user can leave one of these dialogs; End plays them and kEndings says which one
// counts as a confirmation.
enum class Ending { OK, Cancel, Escape, CloseBox };

// Runs `step` inside the modal show that starts next.
void During(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

// Matches the text on display, so the English strings must be loaded first, as SetUp does. The
// first match wins, and nullptr means that no button has this caption.
claDialogButton* ButtonCaptioned(QWidget& window, const QString& caption) {
  for (claDialogButton* button : window.findChildren<claDialogButton*>())
    if (button->text() == caption) return button;
  return nullptr;
}

// Must run while the dialog is showing, hence from a step queued with During. For OK and Cancel
// the window needs a button with exactly that caption.
void End(QDialog& window, Ending ending) {
  switch (ending) {
    case Ending::OK:
      ButtonCaptioned(window, QStringLiteral("OK"))->click();
      break;
    case Ending::Cancel:
      ButtonCaptioned(window, QStringLiteral("Cancel"))->click();
      break;
    case Ending::Escape: {
      // Sent straight to the window, so the result does not hang on keyboard focus. sendEvent
      // delivers before it returns, which is why an event on the stack will do.
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&window, &escape);
      break;
    }
    case Ending::CloseBox:
      window.close();
      break;
  }
}

// Gives each test its own store of remembered dialog sizes, so a size left by one test cannot
// change how a window opens in the next.
class MediaWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claRememberedSizes::SetCurrent(&mSizes);
  }
  // The store is a member and dies with the fixture, so the global pointer has to be cleared
  // before that.
  void TearDown() override { claRememberedSizes::SetCurrent(nullptr); }

  claRememberedSizes mSizes;
};

const struct {
  Ending ending;
  bool confirmed;
} kEndings[] = {{Ending::OK, true}, {Ending::Cancel, false}, {Ending::Escape, false}, {Ending::CloseBox, false}};

}  // namespace

TEST_F(MediaWindows, CommentDialogConfirmsOnlyWithOkAndKeepsItsDesignedSize) {
  for (const auto& row : kEndings) {
    SCOPED_TRACE(int(row.ending));
    winEditMediaComment window(QStringLiteral("old"));
    QSize shownSize;
    During([&] {
      // Measured while the dialog is up, since the size it is shown with is the one under test.
      shownSize = window.size();
      window.findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("new"));
      End(window, row.ending);
    });
    EXPECT_EQ(window.Run(), row.confirmed);
    // The typed text can be read after a cancel as well, so a caller has to go by the result of
    // Run and not by the text.
    EXPECT_EQ(window.Text(), QStringLiteral("new"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(shownSize, QSize(577, 241));
    // Equal limits leave the user no room to resize the dialog.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
  }
}

// The comment typed into the real window lands in the entry as one undo step; any other ending
// writes nothing and opens no step.
TEST_F(MediaWindows, CommentTypedInTheWindowIsOneUndoStep) {
  // EditMediaComment opens its window through the installed dialogs, so they have to be in place
  // before the first call.
  claMediaDialogs::Install(std::make_unique<winMediaDialogs>());
  claProject project;
  claMedia& media = project.Media();
  const qint64 key = media.InsertMedia("bytes", QStringLiteral("a.bin"), QImage(), QStringLiteral("old"));
  claUndoManager& journal = *project.UndoManager();
  for (const auto& row : kEndings) {
    SCOPED_TRACE(int(row.ending));
    During([&] {
      // The window is created inside EditMediaComment, so the step has no pointer to it and asks
      // for the active modal widget.
      auto* window = qobject_cast<winEditMediaComment*>(QApplication::activeModalWidget());
      if (!window) {
        ADD_FAILURE() << "no comment window is open";
        // Closing whatever else is open ends its modal loop; otherwise the test would hang instead
        // of failing.
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
        return;
      }
      window->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("typed\nlines"));
      End(*window, row.ending);
    });
    // Counted afresh in each round, so the comparison measures this round's edit and not what the
    // insertion or an earlier undo left behind.
    const int steps = int(journal.StepNames().size());
    EXPECT_EQ(media.EditMediaComment(key, 3), row.confirmed);
    // The line break typed as \n is stored as \r.
    EXPECT_EQ(media.MetaData(key)->GetString(u"Comment"),
              row.confirmed ? QStringLiteral("typed\rlines") : QStringLiteral("old"));
    EXPECT_EQ(int(journal.StepNames().size()), steps + (row.confirmed ? 1 : 0));
    if (row.confirmed) {
      EXPECT_EQ(journal.StepNames().back(), Multilingual::GetString(QStringLiteral("UndoModification")));
      // Besides testing the undo, this puts "old" back for the rows that follow. OK comes first in
      // kEndings, so without it the three refused endings would find the typed text.
      journal.Undo();
      EXPECT_EQ(media.MetaData(key)->GetString(u"Comment"), QStringLiteral("old"));
    }
  }
  // The installed dialogs are global; removing them keeps later tests from opening real windows.
  claMediaDialogs::Install(nullptr);
}

TEST_F(MediaWindows, MediaListConfirmsOnlyWithOkAndSharesTheRememberedDialogSize) {
  claProject project;
  project.Media().InsertMedia("bytes", QStringLiteral("a.bin"), QImage(), QString());
  // Chosen above the window's minimum of 600 x 250, so it can be shown unchanged.
  mSizes.SetResizableDialogSize(QSize(750, 420));
  for (const auto& row : kEndings) {
    SCOPED_TRACE(int(row.ending));
    claMediaListEditor list(&project.Media());
    winEditMedia window(list);
    QSize shownSize;
    During([&] {
      shownSize = window.size();
      End(window, row.ending);
    });
    EXPECT_EQ(window.Run(), row.confirmed);
    EXPECT_EQ(shownSize, QSize(750, 420));
  }
  // A size the user gives it is the next resizable dialog's, but never below its minimum.
  claMediaListEditor list(&project.Media());
  winEditMedia window(list);
  During([&] {
    window.resize(820, 470);
    End(window, Ending::Cancel);
  });
  window.Run();
  // The new size is remembered although the window was cancelled: cancelling drops the edits, not
  // the size.
  EXPECT_EQ(mSizes.ResizableDialogSize(), QSize(820, 470));
  // Both sides lie below the minimum, so the next window has to open at 600 x 250 instead.
  mSizes.SetResizableDialogSize(QSize(100, 100));
  winEditMedia small(list);
  QSize smallSize;
  During([&] {
    smallSize = small.size();
    End(small, Ending::Cancel);
  });
  small.Run();
  EXPECT_EQ(smallSize, QSize(600, 250));
}

TEST_F(MediaWindows, ImportOfSeveralFilesOffersSkipAndStopAndWritesTheControlsOnEveryButton) {
  claProject project;
  // With several files the captions shift against the answers: the button reading "Skip" answers
  // Cancel for the current file, and the one reading "Cancel" answers Stop. The close box answers
  // None and leaves the model's ForAll as it was, even though the box was ticked.
  const struct {
    const char* caption;  // of the button pressed; nullptr: the close box
    claMediaImportDialog::Button answer;
    bool forAllRead;  // the apply-to-all box reached the model
  } rows[] = {{"OK", claMediaImportDialog::Button::OK, true},
              {"Skip", claMediaImportDialog::Button::Cancel, true},
              {"Cancel", claMediaImportDialog::Button::Stop, true},
              {nullptr, claMediaImportDialog::Button::None, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caption ? row.caption : "close box");
    claMediaImportDialog model(&project.Media());
    model.Data = model.DefaultData = "bytes";
    model.Name = model.StoredMediaName = QStringLiteral("file.bin");
    // Has to be set before the window is built from the model.
    model.MultipleFiles = true;
    winMediaImport window(model);
    QStringList captions;
    During([&] {
      // Collected while the window is up, because no button counts as visible once it has closed.
      for (claDialogButton* button : window.findChildren<claDialogButton*>())
        if (button->isVisible()) captions << button->text();
      for (QCheckBox* box : window.findChildren<QCheckBox*>())
        if (box->text() == Multilingual::GetString(QStringLiteral("MediaImportForAll"))) box->setChecked(true);
      if (row.caption) ButtonCaptioned(window, QString::fromLatin1(row.caption))->click();
      else window.close();
    });
    EXPECT_EQ(window.Run(), row.answer);
    // findChildren gives no order worth relying on, so the captions are compared sorted.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK"), QStringLiteral("Skip")}));
    EXPECT_EQ(model.ForAll, row.forAllRead);
  }
}

TEST_F(MediaWindows, ImportOfOneFileHasNoStopAndEscapeCancels) {
  claProject project;
  claMediaImportDialog model(&project.Media());
  model.Data = model.DefaultData = "bytes";
  model.Name = model.StoredMediaName = QStringLiteral("file.bin");
  winMediaImport window(model);
  // Starts as true so that the check fails if the queued step does not run.
  bool stopShown = true;
  During([&] {
    stopShown = window.StopButton()->isVisible();
    End(window, Ending::Escape);
  });
  EXPECT_EQ(window.Run(), claMediaImportDialog::Button::Cancel);
  EXPECT_FALSE(stopShown);
  // With a single file this button reads "Cancel"; with several it reads "Skip".
  EXPECT_EQ(window.CancelButton()->text(), QStringLiteral("Cancel"));
}

// A rename that is refused leaves the row its own name, however its edit began: a name taken
// from another row would give two entries one file on export.
TEST_F(MediaWindows, RefusedRenameInTheListKeepsTheRowsOwnName) {
  claProject project;
  project.Media().InsertMedia("first", QStringLiteral("first.png"), QImage(), QString());
  project.Media().InsertMedia("second", QStringLiteral("second.png"), QImage(), QString());
  claMediaListEditor list(&project.Media());
  winEditMedia window(list);
  auto* table = window.findChild<QTableWidget*>();
  ASSERT_NE(table, nullptr);
  // Shown without Run, so the test keeps control and can send mouse and key input itself.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << "the media list never showed";
  // Renames a row in place, the edit begun by a double click or by F2, as the user does.
  const auto rename = [&](int row, bool byDoubleClick, const QString& text) {
    // F2 edits the current cell, so the row has to be made current first. Names are in column 0.
    table->setCurrentCell(row, 0);
    if (byDoubleClick) {
      const QRect cell = table->visualItemRect(table->item(row, 0));
      // Without a layout the rectangle is empty and the click would miss. An ASSERT in this lambda
      // leaves the lambda alone; the checks after it still run.
      ASSERT_FALSE(cell.isEmpty()) << "row " << row << " is not laid out";
      // Press and release precede the double click, as they do when a user makes one.
      QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    } else {
      QTest::keyClick(table, Qt::Key_F2);
    }
    QLineEdit* editor = nullptr;
    // An editor closed by an earlier rename may still await deletion as a child of the viewport,
    // so the visible one is taken.
    for (QLineEdit* open : table->viewport()->findChildren<QLineEdit*>())
      if (open->isVisible()) editor = open;
    ASSERT_NE(editor, nullptr) << "no inline editor opened on row " << row;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The list takes the edit when the editor closes, after the key press.
    QPointer<QLineEdit> open(editor);
    // The QPointer turns null when the editor is deleted, so a deleted editor and a hidden one
    // both count as closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 20000))
        << "the inline editor of row " << row << " never closed";
  };
  // The steps build on one another in a single window. "First.png" is refused because names clash
  // regardless of case. After the fourth step row 1 holds "other.png", so the fifth, typing that
  // into row 0, has to fall back to "first.png".
  const struct {
    int row;
    bool byDoubleClick;
    const char* typed;
    const char* first;
    const char* second;
  } steps[] = {
      {0, true, "first.png", "first.png", "second.png"},   // begun by a double click, left as it was
      {1, false, "bad name.png", "first.png", "second.png"},  // begun by F2, refused
      {1, false, "First.png", "first.png", "second.png"},     // another row's name, refused
      {1, false, "other.png", "first.png", "other.png"},
      {0, true, "other.png", "first.png", "other.png"},  // the name another row took meanwhile
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.typed);
    rename(s.row, s.byDoubleClick, QString::fromLatin1(s.typed));
    EXPECT_EQ(table->item(0, 0)->text(), QString::fromLatin1(s.first));
    EXPECT_EQ(table->item(1, 0)->text(), QString::fromLatin1(s.second));
    // The table and the list behind it are checked separately, since a refused name could vanish
    // from one and remain in the other.
    EXPECT_EQ(list.Rows()[0].name, QString::fromLatin1(s.first));
    EXPECT_EQ(list.Rows()[1].name, QString::fromLatin1(s.second));
  }
  window.close();
}
