// The Edit menu's Select All and Deselect All of the one-line field and the text areas, and the
// one-paragraph area that keeps line ends out of its text however they arrive.
#include "claTextAreaDisallowNewLine.h"
#include "claTextAreaSelectAll.h"
#include "claTextFieldSelectAll.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// One row is a selection and the state both commands should have for it, shared by the field test
// and the area test. Select All needs text that is not yet selected; Deselect All needs a
// selection that is not empty. So 3 of 6 characters selected enables both, and an empty text
// enables neither.
struct Selection {
  const char* name;
  const char* text;
  int start;
  int length;
  bool selectAll;
  bool deselectAll;
};
const Selection kSelections[] = {
    {"empty text", "", 0, 0, false, false},
    {"whole text selected", "abcdef", 0, 6, false, true},
    {"bare caret", "abcdef", 2, 0, true, false},
    {"part selected", "abcdef", 1, 3, true, true},
};
}  // namespace

TEST(SelectAllText, TheFieldEnablesAndRunsSelectAllAndDeselectAll) {
  for (const bool password : {false, true}) {
    for (const Selection& c : kSelections) {
      SCOPED_TRACE(std::string(c.name) + (password ? " masked" : ""));
      claTextFieldSelectAll field;
      field.setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
      field.setText(QString::fromUtf8(c.text));
      field.setSelection(c.start, c.length);
      // A length of 0 selects nothing, so the caret is put at `start` explicitly.
      if (!c.length) field.setCursorPosition(c.start);
      QAction selectAll, deselectAll;
      field.Event_EnableMenuItems(&selectAll, &deselectAll);
      EXPECT_EQ(selectAll.isEnabled(), c.selectAll);
      EXPECT_EQ(deselectAll.isEnabled(), c.deselectAll);
    }
  }
  claTextFieldSelectAll field;
  field.setEchoMode(QLineEdit::Password);
  field.setText(QStringLiteral("secret words"));
  EXPECT_TRUE(field._EditSelectAll_Action());
  EXPECT_EQ(field.selectionStart(), 0);
  // "secret words" has 12 characters, so masking does not shorten what is selected.
  EXPECT_EQ(field.selectedText().size(), 12);
  // Deselect leaves a bare caret where the selection began.
  field.setSelection(3, 5);
  // After setSelection(3, 5) the caret stands at 8, so dropping the selection is not enough: the
  // caret has to move back to 3.
  EXPECT_TRUE(field._EditDeselectAll_Action());
  EXPECT_FALSE(field.hasSelectedText());
  EXPECT_EQ(field.cursorPosition(), 3);
  field.setSelection(8, -5);  // selected backwards, from 8 to 3
  // This time the caret is at 3 already; going to the end where the selecting started would give
  // 8.
  field._EditDeselectAll_Action();
  EXPECT_EQ(field.cursorPosition(), 3);
}

TEST(SelectAllText, TheAreaEnablesAndRunsSelectAllAndDeselectAllAlsoReadOnly) {
  for (const Selection& c : kSelections) {
    SCOPED_TRACE(c.name);
    claTextAreaSelectAll area;
    // Both commands change only the selection, so they must keep working where the user cannot
    // edit. AssignText still fills a read-only area.
    area.setReadOnly(true);
    area.AssignText(QString::fromUtf8(c.text));
    area.SetSelStart(c.start);
    area.SetSelLength(c.length);
    QAction selectAll, deselectAll;
    area.Event_EnableMenuItems(&selectAll, &deselectAll);
    EXPECT_EQ(selectAll.isEnabled(), c.selectAll);
    EXPECT_EQ(deselectAll.isEnabled(), c.deselectAll);
  }
  claTextAreaSelectAll area;
  area.setReadOnly(true);
  area.AssignText(QStringLiteral("protocol line"));
  area._EditSelectAll_Action();
  EXPECT_EQ(area.SelLength(), 13);
  area.SetSelStart(3);
  area.SetSelLength(5);
  area._EditDeselectAll_Action();
  EXPECT_EQ(area.SelStart(), 3);
  EXPECT_EQ(area.SelLength(), 0);
}

TEST(SelectAllText, TheOneParagraphAreaTurnsEveryLineEndIntoOneBlank) {
  struct Case {
    const char* name;
    const char* set;
    const char* text;
  } cases[] = {
      {"two lines", "one\ntwo", "one two"},
      {"two line ends in a row", "a\n\nb", "a  b"},
      {"only line ends", "\n\n\n", "   "},
      {"line separator", "a\u2028b", "a b"},
      {"no line end", "plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claTextAreaDisallowNewLine area;
    QSignalSpy changes(&area, &claTextAreaDisallowNewLine::TextChange);
    area.AssignText(QString::fromUtf8(c.set));
    EXPECT_EQ(area.Text(), QString::fromUtf8(c.text));
    // The text alone could hide a block that is still there, so the document is checked too. A
    // line separator starts no block in Qt, so for that row the text comparison is the one that
    // counts.
    EXPECT_EQ(area.document()->blockCount(), 1);
    // Cleaning edits the text a second time, yet listeners must hear of one change per assignment.
    EXPECT_EQ(changes.count(), 1);
  }
  // The selection keeps its place across the cleaning.
  claTextAreaDisallowNewLine area;
  area.setPlainText(QStringLiteral("ab"));
  area.SetSelStart(1);
  area.SetSelLength(1);
  QTextCursor cursor(area.document());
  cursor.setPosition(0);
  // This insertion goes through a separate cursor, past AssignText and the keyboard, and is
  // cleaned as well. A blank replaces the line end one for one, so three characters go in ahead of
  // the selection and its start moves from 1 to 4.
  cursor.insertText(QStringLiteral("x\ny"));
  EXPECT_EQ(area.Text(), QStringLiteral("x yab"));
  EXPECT_EQ(area.SelStart(), 4);
  EXPECT_EQ(area.SelLength(), 1);

  // Return beeps and changes nothing, and tells of no change.
  QSignalSpy changes(&area, &claTextAreaDisallowNewLine::TextChange);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(&area, &enter);
  EXPECT_EQ(area.Text(), QStringLiteral("x yab"));
  EXPECT_EQ(changes.count(), 0);
}
