#pragma once

#include "claDialogWindow.h"

class claDialogButton;
class claMediaListEditor;
class QPlainTextEdit;
class QTableWidget;

// The media library dialog: the entries with name, size and (beside the list) the selected entry's
// comment. Renames and comment edits go to the claMediaListEditor, which the caller writes back on OK.
// Resizable: it opens at the size all resizable dialogs share.
class winEditMedia : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winEditMedia(claMediaListEditor& list, QWidget* parent = nullptr);
  // Runs modally and closes the dialog; true when OK ended it.
  bool Run();

 protected:
  void Event_Open() override;

 private:
  void Fill();
  claMediaListEditor& mList;
  claDialogButton* mOK;
  claDialogButton* mCancel;
  QTableWidget* mTable;
  QPlainTextEdit* mComment;
  bool mFilling = false;
};
