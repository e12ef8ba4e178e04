/*
 * Copies the library's names, sizes and comments into rows, lets them be edited there, and changes
 * the library's records only in WriteBack. The comment area is a single buffer shared by the rows;
 * SetSelection moves its text into the row being left before loading the next one. Dropping the
 * editor without WriteBack therefore leaves the records as they were.
 */
#include "claMediaListEditor.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUserInterface.h"

claMediaListEditor::claMediaListEditor(claMedia* media) : mMedia(media) {
  if (!media) return;
  const QList<qint64> keys = media->Keys();
  mRows.reserve(keys.size());
  for (qint64 key : keys) {
    const claDynamicVariables* meta = media->MetaData(key);
    Row row;
    row.key = key;
    row.name = meta->GetString(u"Name");
    row.size = claHost::FormatByteString(media->GetMedia(key).size());
    row.comment = meta->GetString(u"Comment");
    mRows << row;
  }
}

bool claMediaListEditor::EndEditName(int row, const QString& text) {
  if (row < 0 || row >= mRows.size()) return false;
  if (IsNameValid(text, mRows[row].key)) {
    mRows[row].name = text;
    return true;
  }
  // The row keeps the name it had before this edit, whichever way the edit was started.
  Host().Beep();
  return false;
}

// Other names are compared with the edited rows, not with the library: once "a.png" has been
// renamed to "b.png" here, another row may take "a.png", but not "B.PNG".
bool claMediaListEditor::IsNameValid(const QString& name, qint64 key) const {
  if (!mMedia) return false;
  const QString stored = mMedia->GetName(key);
  const qsizetype dot = stored.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? stored : stored.mid(dot + 1);
  if (!mMedia->IsFilenameValidBasicCheck(name, extension)) return false;
  for (const Row& r : mRows)
    if (r.key != key && r.name.compare(name, Qt::CaseInsensitive) == 0) return false;
  return true;
}

void claMediaListEditor::SetSelection(int row) {
  // Must run before mCommentText is overwritten below, or the text typed for the old row is lost.
  // With no previous row (-1) nothing is stored.
  if (mLastSelection >= 0 && mLastSelection < mRows.size()) mRows[mLastSelection].comment = mCommentText;
  if (row < 0 || row >= mRows.size()) {
    mCommentText.clear();
    mCommentEnabled = false;
    mLastSelection = -1;
    return;
  }
  mCommentEnabled = true;
  mCommentText = mRows[row].comment;
  mLastSelection = row;
}

void claMediaListEditor::WriteBack() {
  // The comment typed last belongs to the row still selected.
  SetSelection(-1);
  claProject* project = mMedia ? mMedia->Project() : nullptr;
  if (project && project->UndoManager())
    project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  // Media records are not per responsive variant: an active set must not turn "Name" into "3_Name".
  claVarSetScope noVariant(0);
  // A null mMedia is never dereferenced here, since the constructor then fills no rows.
  for (const Row& r : mRows) {
    claDynamicVariables* meta = mMedia->MetaData(r.key);
    if (!meta) continue;
    meta->SetValue(u"Name", r.name);
    meta->SetValue(u"Comment", r.comment);
  }
}
