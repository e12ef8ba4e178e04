#pragma once

#include <QDialog>

class claMediaListEditor;
class QPlainTextEdit;
class QTableWidget;

// The media library dialog: the entries with name, size and (beside the list) the selected entry's
// comment. Renames and comment edits go to the claMediaListEditor, which the caller writes back on OK.
class winEditMedia : public QDialog {
  Q_OBJECT
 public:
  explicit winEditMedia(claMediaListEditor& list, QWidget* parent = nullptr);
  // Runs modally; true when OK ended it.
  bool Run();

 private:
  void Fill();
  claMediaListEditor& mList;
  QTableWidget* mTable;
  QPlainTextEdit* mComment;
  bool mFilling = false;
};
