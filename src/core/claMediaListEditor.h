#pragma once

#include <QList>
#include <QString>

class claMedia;

// The media library dialog without its window: one row per entry (name, size text, comment, key)
// with the dialog's reactions to renaming and to selection changes. The window (winEditMedia)
// shows the rows and forwards the user's edits here; tests drive it directly.
class claMediaListEditor {
 public:
  struct Row {
    qint64 key = 0;
    QString name;     // column 0, edited in place
    QString size;     // column 1
    QString comment;  // column 2, hidden; shown in the comment area while the row is selected
  };

  // Fills one row per entry of the library, in its enumeration order.
  explicit claMediaListEditor(claMedia* media);

  const QList<Row>& Rows() const { return mRows; }
  claMedia* Media() const { return mMedia; }

  // The end of editing a name cell: keeps the text when IsNameValid, otherwise beeps and the row
  // keeps its name from before the edit. True when the new text stays.
  bool EndEditName(int row, const QString& text);
  // Valid when the basic name check passes with the extension of the entry's stored name (the
  // whole stored name when it has no dot) and no row of another key shows the same name (any
  // letter case): two entries of one name would write one file on export.
  bool IsNameValid(const QString& name, qint64 key) const;

  // The comment area.
  const QString& CommentText() const { return mCommentText; }
  bool CommentEnabled() const { return mCommentEnabled; }
  void SetCommentText(const QString& text) { mCommentText = text; }
  // A change of the selection (-1: none): stores the comment area into the row selected before,
  // then shows the comment of the new row.
  void SetSelection(int row);
  int Selection() const { return mLastSelection; }

  // Writes every row's name and comment into its entry's record through the journaled SetValue,
  // in one step named by "UndoModification". The OK path of the media list.
  void WriteBack();

 private:
  claMedia* mMedia;
  QList<Row> mRows;
  QString mCommentText;
  bool mCommentEnabled = false;
  int mLastSelection = -1;
};
