#pragma once

#include "claDialogWindow.h"

#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class claEditableListbox;
class claDialogButton;
class claEmbeddedFontsDialog;
class claLabelLink;
class claMiniButton;

// The embedded fonts dialog over a claEmbeddedFontsDialog: the face list on the left (family,
// style, and a blank entry row at the end in which a new family is typed), the files of the
// selected face on the right, and below them a link to a site of free web fonts. Every edit and
// selection goes through the model; the lists are redrawn from it.
//
// Designed at 700 x 476, resizable down to 690 x 450: the face list grows both ways, the file list
// grows in height, and everything right of the face list moves with the right edge.
class winEmeddedFonts : public claDialogWindow {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 700;
  static constexpr int kDesignHeight = 476;
  // The web-font site the link shows, unless SOLVANTO_WEBFONT_SITE names another (https only).
  static QString WebFontSite();

  explicit winEmeddedFonts(claEmbeddedFontsDialog& model, QWidget* parent = nullptr);
  ~winEmeddedFonts() override;

  // Runs the dialog modally and closes it; true when OK ended it.
  bool Run();

  claDialogButton* pusOK() const { return mOK; }
  claDialogButton* pusCancel() const { return mCancel; }
  claEditableListbox* lstFont() const { return mFaces; }
  QListWidget* lstFile() const { return mFiles; }
  claMiniButton* canRemoveFile() const { return mRemoveFile; }
  claMiniButton* canAddFile() const { return mAddFile; }
  claMiniButton* canRemoveFont() const { return mRemoveFont; }
  claMiniButton* canAddFont() const { return mAddFont; }
  QLabel* Label1() const { return mHint; }
  claLabelLink* Label2() const { return mLink; }

  // The file and folder choosers of the add-file menu; tests answer them.
  std::function<QStringList()> ChooseFontFiles;
  std::function<QString()> ChooseFontFolder;

  // The add-file menu's entries: 1 chooses files, 2 a folder.
  void canAddFile_MenuAction(int tag);
  void canAddFont_Action();
  void canRemoveFont_Action();
  void canRemoveFile_Action();
  // The style menu of a face's style cell.
  void SetStyleOfRow(int row, qint64 style);
  // Whether a drag carrying these files may drop on the file list.
  bool AcceptsDrop(const QStringList& files) const;
  void DropFiles(const QStringList& files);

 protected:
  void Event_Open() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowFaces();
  void ShowFiles();
  void EnableButtons();
  void FaceSelectionChanged();
  // The face list's rows were dragged: the faces take the rows' new order.
  void FacesMoved();
  qint64 RowIdentity(int row) const;

  claEmbeddedFontsDialog& mModel;
  bool mFilling = false;
  claDialogButton* mOK;
  claDialogButton* mCancel;
  claEditableListbox* mFaces;
  QListWidget* mFiles;
  claMiniButton* mRemoveFile;
  claMiniButton* mAddFile;
  claMiniButton* mRemoveFont;
  claMiniButton* mAddFont;
  QLabel* mHint;
  claLabelLink* mLink;
};
