#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class claEmbeddedFonts;
class claMedia;

// The embedded fonts dialog without its widgets: the face list (family, style, files of each
// face), the file list of the one selected face, the selection of both and the rules that enable
// the buttons. The window (winEmeddedFonts) shows this state and hands every user action to it.
//
// Faces carry a row identity that stays with the face when rows are dragged, emptied rows are
// dropped or rows are deleted, so the shown files are always written back to the face they were
// read from. The face list of the window ends with a blank entry row that is no face; here it is
// kEntryRow.
class claEmbeddedFontsDialog {
 public:
  struct Face {
    qint64 row = 0;  // identity, from 1 upward, unique within the dialog
    QString family;
    qint64 style = 0;
    QString files;  // media keys separated by blanks; stale for the shown face while it is shown
  };
  static constexpr qint64 kEntryRow = 0;

  // `media` is the library imports go into; `part` the embedded fonts whose TempMediaId keeps the
  // dialog's not yet stored imports from the clean-up of a single-file import.
  claEmbeddedFontsDialog(claMedia* media, claEmbeddedFonts* part);

  void SetEmbeddedFonts(const QString& value);
  // The value of the faces in their order; ends the face selection first, so the shown files are
  // written back.
  QString GetEmbeddedFonts();

  const QList<Face>& Faces() const { return mFaces; }
  int IndexOfRow(qint64 row) const;  // -1 for no such face
  // The texts of the style menu, tags 0 to 3; empty for any other style.
  static QString StyleText(qint64 style);

  // --- The face list.
  // The user typed a family into the entry row: a new face, regular and without files.
  qint64 AddFace(const QString& family);
  // An edit of a family; a family edited to nothing removes its face, as the entry row's list does.
  void SetFamily(qint64 row, const QString& family);
  void SetStyle(qint64 row, qint64 style);
  // A face dragged to `index` (0 = first) among the faces.
  void MoveFace(qint64 row, int index);
  // Removes the selected faces (their files stay in the library) and selects the face before the
  // first removed one, or the first face.
  void RemoveSelectedFaces();
  // A change of the face list's selection: writes the shown files back into the face they belong
  // to, then shows the files of the newly selected face when exactly one real face is selected.
  void SelectFaces(const QList<qint64>& rows);
  const QList<qint64>& SelectedFaces() const { return mSelectedFaces; }
  // The face whose files the file list shows; 0 for none.
  qint64 ShownFace() const { return mShown; }

  // --- The file list of the shown face.
  const QList<qint64>& Files() const { return mFiles; }
  QString FileName(int index) const;
  const QList<int>& SelectedFiles() const { return mSelectedFiles; }
  void SelectFiles(const QList<int>& indexes);
  // Imports the files into the library one by one (claMedia::AddMedia) and lists the new entries,
  // selected. A stop in the import lists none of this call's files.
  void AddFiles(const QStringList& paths);
  void RemoveSelectedFiles();

  // --- What the buttons may do.
  bool FaceSelected() const;  // exactly one real face is selected
  bool RemoveFontEnabled() const { return FaceSelected(); }
  bool FileListEnabled() const { return FaceSelected(); }
  bool AddFileEnabled() const { return FaceSelected(); }
  bool RemoveFileEnabled() const { return FaceSelected() && !mSelectedFiles.isEmpty(); }

  // A font file by its extension: the "Font" type or an SVG document.
  static bool IsFontFile(const QString& path);
  // The font files directly in `folder`, in its listing's order, without hidden files.
  static QStringList FontFilesOfFolder(const QString& folder);

 private:
  void WriteBackShown();

  claMedia* mMedia;
  claEmbeddedFonts* mPart;
  QList<Face> mFaces;
  qint64 mNextRow = 1;
  QList<qint64> mSelectedFaces;  // may hold kEntryRow
  qint64 mShown = 0;
  QList<qint64> mFiles;
  QList<int> mSelectedFiles;
};
