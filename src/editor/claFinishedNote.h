#pragma once

#include "claFolderOpener.h"

#include <QString>
#include <QWidget>

class QLabel;
class QMainWindow;
class QPushButton;

// The status line's word that a job left its result in a folder: a text naming the folder and an
// "Open folder" button, which says in the same line when nothing could open the folder. One note a
// window: a new one takes the place of the last.
class claFinishedNote : public QWidget {
  Q_OBJECT
 public:
  // Shows `text` with the button for `folder` in `window`'s status line; answers the note.
  static claFinishedNote* Show(QMainWindow& window, const QString& text, const QString& folder,
                               const claFolderOpener& opener = claFolderOpener());

  QString Text() const;
  QString Folder() const { return mFolder; }
  // Runs the button's action.
  void OpenFolder();

 private:
  claFinishedNote(QWidget* parent, const QString& text, const QString& folder, const claFolderOpener& opener);

  QLabel* mText;
  QPushButton* mOpen;
  QString mFolder;
  claFolderOpener mOpener;
};
