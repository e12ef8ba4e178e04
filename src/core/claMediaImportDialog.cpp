/*
 * Turns the state of the dialog's controls into picture bytes, a preview and a checked file name.
 * CalculateData refreshes Data before it looks at the name, because the media library judges a
 * name together with the bytes. CheckMediaName either accepts the typed name or restores the last
 * accepted one from StoredMediaName. StoreOptions finally carries the choices over to the next
 * import.
 */
#include "claMediaImportDialog.h"

#include "claHost.h"
#include "claMedia.h"
#include "claMediaImportOptions.h"
#include "claMediaPictureCodec.h"
#include "claUserInterface.h"

#include <cmath>

namespace {
// "a.b.jpg" splits into "a.b" and "jpg"; a name without a dot is all base, with an empty
// extension.
void SplitAtLastStop(const QString& name, QString* base, QString* extension) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  *base = dot < 0 ? name : name.left(dot);
  *extension = dot < 0 ? QString() : name.mid(dot + 1);
}

// Drops the fraction, so "12.9" gives 12, and answers 0 for text that is no number. The clamp
// comes before the cast because converting a double outside int's range is undefined.
int WholeNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}
}  // namespace

claMediaImportDialog::claMediaImportDialog(claMedia* media) : Media(media) {}

int claMediaImportDialog::Rotation() const {
  if (!Rotate) return 0;
  switch (RotateValue) {
    case 0: return 90;
    case 1: return 180;
    case 2: return 270;
    default: return 0;
  }
}

bool claMediaImportDialog::ChangesPicture() const {
  return Resize || Rotation() > 0 || FlipHorizontal || FlipVertical;
}

QImage claMediaImportDialog::TransformedImage() const {
  return claMedia::ResizeMedia(Image, Resize, WholeNumber(ResizeWidth), WholeNumber(ResizeHeight), Rotation(),
                               FlipHorizontal, FlipVertical);
}

void claMediaImportDialog::UpdateData() {
  if (!OpenDone || Image.isNull() || FileType.isEmpty()) return;
  // Without a change the file's own bytes are kept, so a JPEG is not encoded a second time.
  Data = ChangesPicture() ? claMediaPictureCodec::PictureToBin(TransformedImage(), FileType) : DefaultData;
}

QImage claMediaImportDialog::PreviewSource() const {
  if (Image.isNull()) return {};
  // Assigning another picture to Image changes its cache key, which is what renews the scaled
  // copy.
  if (mPreviewSource.isNull() || mPreviewKey != Image.cacheKey()) {
    constexpr int kLimit = 320;
    mPreviewSource = Image.width() > kLimit || Image.height() > kLimit
                         ? Image.scaled(kLimit, kLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         : Image;
    mPreviewKey = Image.cacheKey();
  }
  return mPreviewSource;
}

QImage claMediaImportDialog::Preview(int size) const {
  const QImage source = PreviewSource();
  if (source.isNull()) return {};
  return claMedia::ResizeMedia(source, true, size, size, Rotation(), FlipHorizontal, FlipVertical);
}

void claMediaImportDialog::CalculateData() {
  if (!OpenDone) return;
  UpdateData();
  if (Name.isEmpty() || !Media) return;
  QString base, extension;
  SplitAtLastStop(Name, &base, &extension);
  const QString corrected = Media->GetCorrectedFilename(base, extension, Data);
  if (corrected.compare(Name, Qt::CaseInsensitive) != 0) {
    Host().Beep();
    Name = corrected;
    NameWarningVisible = true;
  }
}

bool claMediaImportDialog::CheckMediaName() {
  QString base, extension;
  // The extension comes from the last accepted name, not from the typed one, so typing another
  // ending cannot change what the name is checked against.
  SplitAtLastStop(StoredMediaName, &base, &extension);
  if (Media && Media->IsFilenameValid(Name, extension, Data)) {
    StoredMediaName = Name;
    if (Name == DefaultName) NameWarningVisible = false;
    return false;
  }
  Name = StoredMediaName;
  Host().Beep();
  return true;
}

void claMediaImportDialog::StoreOptions() const {
  claMediaImportOptions& o = claMediaImportOptions::Current();
  if (ResizeEnabled) {
    o.ImportMediaReduce = Resize;
    // Sizes are kept in display pixels: with a scale of 2, a field showing 1000 is stored as 500.
    const double scale = ReduceSizeScal > 0 ? ReduceSizeScal : 1.0;
    o.ImportMediaReduceWidth = WholeNumber(ResizeWidth) / scale;
    o.ImportMediaReduceHeight = WholeNumber(ResizeHeight) / scale;
  }
  if (RotateEnabled) {
    o.ImportMediaRotate = Rotate;
    // No selected button (-1) is stored as 0.
    o.ImportMediaRotateValue = std::clamp(RotateValue, 0, 2);
  }
  o.ImportMediaFlipHorizontal = FlipHorizontal;
  o.ImportMediaFlipVertical = FlipVertical;
}
