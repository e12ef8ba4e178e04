/*
 * Edits the value of the embedded fonts as a list of faces, with the files of one face at a time
 * unpacked into mFiles. SelectFaces joins the two: it first turns mFiles back into the text of the
 * face it came from, then unpacks the files of the next one. Until that happens the shown face's
 * own text may be out of date, so code that needs its files has to read mFiles or end the
 * selection first, as GetEmbeddedFonts does. Faces are addressed by their row identity, files by
 * their position in mFiles.
 */
#include "claEmbeddedFontsDialog.h"

#include "Multilingual.h"
#include "claEmbeddedFonts.h"
#include "claException.h"
#include "claFileTypes.h"
#include "claMedia.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

claEmbeddedFontsDialog::claEmbeddedFontsDialog(claMedia* media, claEmbeddedFonts* part)
    : mMedia(media), mPart(part) {}

QString claEmbeddedFontsDialog::StyleText(qint64 style) {
  static const char* const kKeys[] = {"EmbeddedFontsStyleRegular", "EmbeddedFontsStyleBold",
                                      "EmbeddedFontsStyleItalic", "EmbeddedFontsStyleBoldItalic"};
  // The style is used as an index into the four keys, and SetStyle stores numbers unchecked, so
  // the range is tested here.
  if (style < 0 || style > 3) return {};
  return Multilingual::GetString(QLatin1String(kKeys[style]));
}

// Replaces the whole state and shows the first face. mNextRow runs on, so identities handed out
// for an earlier value are not used again.
void claEmbeddedFontsDialog::SetEmbeddedFonts(const QString& value) {
  mFaces.clear();
  mSelectedFaces.clear();
  mShown = 0;
  mFiles.clear();
  mSelectedFiles.clear();
  for (const claEmbeddedFonts::Face& face : claEmbeddedFonts::ParseValue(value)) {
    // A line without a family (an empty line, a trailing line end) is no face.
    if (face.family.isEmpty()) continue;
    mFaces.append(Face{mNextRow++, face.family, face.style, face.files});
  }
  if (!mFaces.isEmpty()) SelectFaces({mFaces.first().row});
}

QString claEmbeddedFontsDialog::GetEmbeddedFonts() {
  // Dropping the selection writes mFiles back; without it the shown face would be saved with the
  // files it had when it was selected. No face is shown afterwards.
  SelectFaces({});
  QStringList lines;
  lines.reserve(mFaces.size());
  for (const Face& face : mFaces)
    lines.append(face.family + QChar(9) + QString::number(face.style) + QChar(9) + face.files);
  return lines.join(QChar(13));
}

// Looks the face up afresh because positions change with moves and removals. kEntryRow gives -1,
// as identities start at 1.
int claEmbeddedFontsDialog::IndexOfRow(qint64 row) const {
  for (int i = 0; i < mFaces.size(); ++i)
    if (mFaces[i].row == row) return i;
  return -1;
}

// Returns the identity of the new face, or 0 when the family is empty and nothing was added. The
// selection stays as it was.
qint64 claEmbeddedFontsDialog::AddFace(const QString& family) {
  if (family.isEmpty()) return 0;
  mFaces.append(Face{mNextRow, family, 0, QString()});
  return mNextRow++;
}

void claEmbeddedFontsDialog::SetFamily(qint64 row, const QString& family) {
  const int index = IndexOfRow(row);
  if (index < 0) return;
  if (!family.isEmpty()) {
    mFaces[index].family = family;
    return;
  }
  // A copy is needed: SelectFaces empties mSelectedFaces before it reads its argument. The face is
  // deselected while it still exists, and `index` stays valid because selecting does not reorder
  // mFaces. With rows 3 and 5 selected, emptying row 3 leaves 5 as the only one and shows its
  // files.
  QList<qint64> selected = mSelectedFaces;
  selected.removeAll(row);
  SelectFaces(selected);
  mFaces.removeAt(index);
}

void claEmbeddedFontsDialog::SetStyle(qint64 row, qint64 style) {
  const int index = IndexOfRow(row);
  if (index >= 0) mFaces[index].style = style;
}

void claEmbeddedFontsDialog::MoveFace(qint64 row, int index) {
  const int from = IndexOfRow(row);
  if (from < 0) return;
  // `index` is the position after the move: A, B, C with A moved to 2 becomes B, C, A. A face was
  // found, so the list is not empty and the upper bound is at least 0.
  mFaces.move(from, std::clamp(index, 0, int(mFaces.size()) - 1));
}

// `first` is the topmost selected face in list order, whatever order the selection has. If only
// the entry row is selected, nothing changes.
void claEmbeddedFontsDialog::RemoveSelectedFaces() {
  int first = -1;
  for (int i = 0; i < mFaces.size(); ++i)
    if (mSelectedFaces.contains(mFaces[i].row)) {
      first = i;
      break;
    }
  if (first < 0) return;
  // The shown face goes too: nothing is to be written back.
  mShown = 0;
  mFiles.clear();
  mSelectedFiles.clear();
  const QList<qint64> removed = mSelectedFaces;
  mFaces.erase(std::remove_if(mFaces.begin(), mFaces.end(), [&](const Face& f) { return removed.contains(f.row); }),
               mFaces.end());
  mSelectedFaces.clear();
  if (mFaces.isEmpty()) return;
  // The faces before `first` survive the removal, so first - 1 still names the same face. Removing
  // positions 2 and 3 selects position 1; removing position 0 selects the new position 0.
  SelectFaces({mFaces[std::max(0, first - 1)].row});
}

// Rebuilds the text from the keys, so 12 and 15 become "12 15". With nothing shown, mShown is 0
// and matches no face.
void claEmbeddedFontsDialog::WriteBackShown() {
  const int index = IndexOfRow(mShown);
  if (index < 0) return;
  QStringList ids;
  ids.reserve(mFiles.size());
  for (const qint64 id : mFiles) ids.append(QString::number(id));
  mFaces[index].files = ids.join(QLatin1Char(' '));
}

void claEmbeddedFontsDialog::SelectFaces(const QList<qint64>& rows) {
  // Must come first, while mShown and mFiles still belong together.
  WriteBackShown();
  mFiles.clear();
  mSelectedFiles.clear();
  mShown = 0;
  mSelectedFaces.clear();
  // Unknown and repeated rows are dropped. The entry row is kept and counts, so selecting it
  // together with one face shows no files.
  for (const qint64 row : rows)
    if ((row == kEntryRow || IndexOfRow(row) >= 0) && !mSelectedFaces.contains(row)) mSelectedFaces.append(row);
  if (!FaceSelected()) return;
  mShown = mSelectedFaces.first();
  // The temporary face only lends its key parsing to the text; its family and style play no part.
  mFiles = claEmbeddedFonts::Face{QString(), 0, mFaces[IndexOfRow(mShown)].files}.Ids();
}

bool claEmbeddedFontsDialog::FaceSelected() const {
  return mSelectedFaces.size() == 1 && mSelectedFaces.first() != kEntryRow;
}

QString claEmbeddedFontsDialog::FileName(int index) const {
  if (index < 0 || index >= mFiles.size() || !mMedia) return {};
  return mMedia->GetName(mFiles[index]);
}

void claEmbeddedFontsDialog::SelectFiles(const QList<int>& indexes) {
  mSelectedFiles.clear();
  for (const int i : indexes)
    if (i >= 0 && i < mFiles.size() && !mSelectedFiles.contains(i)) mSelectedFiles.append(i);
  // RemoveSelectedFiles relies on ascending order, both for its first entry and for removing from
  // the back.
  std::sort(mSelectedFiles.begin(), mSelectedFiles.end());
}

void claEmbeddedFontsDialog::AddFiles(const QStringList& paths) {
  if (!mMedia) throw claNilObjectException(QStringLiteral("The embedded fonts dialog has no media library."));
  if (!FaceSelected() || paths.isEmpty()) return;
  // What the dialog holds but has not stored must survive the clean-up of a single-file import.
  if (mPart) {
    // The list is built anew on each call. The shown face is skipped in the loop because its text
    // may be stale; its keys come from mFiles.
    mPart->TempMediaId.clear();
    for (const Face& face : mFaces)
      if (face.row != mShown)
        mPart->TempMediaId.append(claEmbeddedFonts::Face{QString(), 0, face.files}.Ids());
    mPart->TempMediaId.append(mFiles);
  }
  QList<qint64> added;
  try {
    for (const QString& path : paths) {
      const qint64 id = mMedia->AddMedia(path, paths.size() > 1, false, false);
      // A negative result stops the import and forgets the keys gathered so far; 0 only skips that
      // file.
      if (id < 0) {
        added.clear();
        break;
      }
      if (id > 0) added.append(id);
    }
  } catch (...) {
    // AddMediaDone runs on every way out of the import loop, including an exception, which leaves
    // the file list as it was.
    mMedia->AddMediaDone();
    throw;
  }
  if (!added.isEmpty()) {
    mSelectedFiles.clear();
    for (const qint64 id : added) {
      mFiles.append(id);
      mSelectedFiles.append(int(mFiles.size()) - 1);
    }
    if (mPart) mPart->TempMediaId.append(added);
  }
  mMedia->AddMediaDone();
}

void claEmbeddedFontsDialog::RemoveSelectedFiles() {
  if (mSelectedFiles.isEmpty()) return;
  const int remembered = mSelectedFiles.first();
  // Going from the back keeps the remaining indexes valid. With 2 and 3 selected, 3 goes first,
  // then 2, and file 1 becomes selected.
  for (int i = int(mSelectedFiles.size()) - 1; i >= 0; --i) mFiles.removeAt(mSelectedFiles[i]);
  mSelectedFiles.clear();
  if (remembered - 1 >= 0 && remembered - 1 < mFiles.size())
    mSelectedFiles.append(remembered - 1);
  else if (!mFiles.isEmpty())
    mSelectedFiles.append(0);
}

bool claEmbeddedFontsDialog::IsFontFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return OtherTypes::Font().Matches(name) || ImageTypes::Svg().Matches(name);
}

QStringList claEmbeddedFontsDialog::FontFilesOfFolder(const QString& folder) {
  QStringList files;
  const QDir dir(folder);
  // Subfolders are not entered. The test for a leading dot also drops such names where the
  // platform does not treat them as hidden.
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
    if (!info.fileName().startsWith(QLatin1Char('.')) && IsFontFile(info.fileName()))
      files.append(info.absoluteFilePath());
  return files;
}
