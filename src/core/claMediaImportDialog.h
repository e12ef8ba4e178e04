#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class claMedia;

// The media import dialog without its window: the fields the import fills and reads and the state
// of every control, with the dialog's own reactions (recalculating the data, checking the name,
// storing the options). The window (winMediaImport) shows and edits this state; tests edit it
// directly. It lives from the first import of an action until the import closes it.
class claMediaImportDialog {
 public:
  enum class Button { None, OK, Cancel, Stop };

  explicit claMediaImportDialog(claMedia* media);

  // Recomputes Data from Image with the chosen options (or back to DefaultData), then corrects the
  // name field to a valid, free name, with a beep and the name warning when it had to change it.
  // Nothing while OpenDone is false; the name is left alone while the field is still empty.
  void CalculateData();
  // Recomputes Data only, leaving the name; OK runs it before the name check, so a size typed and
  // confirmed with Return is in the bytes the check compares.
  void UpdateData();
  // The picture the preview draws from: Image scaled to fit 320 x 320 (kept when smaller), made
  // once per picture, so a large picture is not transformed in full at every paint.
  QImage PreviewSource() const;
  // The preview of the chosen changes within a box of `size` x `size`.
  QImage Preview(int size) const;
  // The OK button's check: true keeps the dialog open (invalid name, put back with a beep).
  bool CheckMediaName();
  // The chosen rotation in degrees: 0 unless the rotate box is ticked.
  int Rotation() const;
  // True when the options ask for a changed picture.
  bool ChangesPicture() const;
  // Applies the options to Image: ResizeMedia with the dialog's ticks and sizes.
  QImage TransformedImage() const;
  // Stores the options as the next import's defaults; the window calls it when it closes.
  void StoreOptions() const;

  claMedia* Media;
  QByteArray Data;         // the bytes to store
  QByteArray DefaultData;  // the file's bytes
  QImage Image;
  QString FileType;        // "jpg", "png" or empty
  bool OpenDone = false;
  bool Retina = false;
  double ReduceSizeScal = 1.0;
  QString DefaultName;
  QString StoredMediaName;

  // Controls.
  QString Name;     // txtName
  QString Comment;  // txtComment
  bool MultipleFiles = false;  // apply-to-all box, skip caption and stop button shown
  bool ForAll = false;         // cheForAll
  bool ResizeEnabled = false, Resize = false;
  QString ResizeWidth, ResizeHeight;
  bool RotateEnabled = false, Rotate = false;
  int RotateValue = -1;  // selected rotation button 0..2, -1 for none
  bool FlipEnabled = false, FlipHorizontal = false, FlipVertical = false;
  bool NameWarningVisible = false;
  bool RetinaWarningVisible = false;
  Button Pressed = Button::None;

 private:
  mutable QImage mPreviewSource;
  mutable qint64 mPreviewKey = 0;
};
