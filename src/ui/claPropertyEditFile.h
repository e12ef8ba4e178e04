#pragma once

#include "claPropertyEdit.h"

class claMedia;

// The value editor of a setting that names a file of the project's media library: the chosen
// file's name between a file glyph and a remove glyph, or a note that none is chosen. A press
// opens the open-file dialog and imports the chosen file; a press on the remove glyph clears it.
class claPropertyEditFile : public claPropertyEdit {
 public:
  claPropertyEditFile(claDynamicVariables* record, const QString& caption, const QString& fileId, claMedia* media,
                      const QString& fileTypes, claProject* project, const QString& hasFile, bool nonRetina,
                      bool variantAware);

  const QString& FileId() const { return mFileId; }
  const QString& HasFile() const { return mHasFile; }
  bool IsPressed() const { return mPressed; }

  // The folder from which a file was last chosen, remembered for the user (never in a project
  // or design file, as it names a folder of this computer); the same the picture wells use.
  static QString PathLastComponent();
  static void SetPathLastComponent(const QString& folder);

  // Opens the chooser as a release on the row does, and takes the chosen file in.
  void Choose();

  // Where the dialog starts: the user's last folder, else the document's folder.
  QString StartFolder() const;

 protected:
  // A file was chosen and written (its path), or the choice was removed (empty).
  virtual void Action(const QString& file);
  // Shows the open-file dialog; answers the chosen file or empty.
  virtual QString ChooseFile(const QString& startFolder);
  // The project's document file, empty while it has none.
  virtual QString DocumentFile() const;
  claMedia* Media() const { return mMedia; }

  void Update(QPainter& g, int x, int y, int width, int height) override;
  bool MouseDown(int x, int y) override;
  void MouseUp(int x, int y) override;
  bool HasValueMq() override;
  void RemoveValueMq() override;

 private:
  qint64 MediaKey() const;

  QString mFileId;
  QString mFileTypes;
  claMedia* mMedia;
  QString mHasFile;
  bool mPressed = false;
  bool mNonRetina;
};
