/*
 * Opening cuts one double-width picture into two icons and shows the empty state; a press then
 * runs the dialog, the import, the Action signal and SetId, in that order. SetId belongs after the
 * opening, which makes IconFile and sets the caption and icon for "no file".
 */
#include "claButtonFile.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claControlServices.h"
#include "claMediaImportService.h"

#include <QPainter>
#include <QPixmap>

claButtonFile::claButtonFile(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] { Event_Action(); });
}

claButtonFile::~claButtonFile() = default;

void claButtonFile::EnsureOpen() {
  if (mOpen) return;
  mOpen = true;
  Event_Open();
}

void claButtonFile::showEvent(QShowEvent* event) {
  EnsureOpen();
  QPushButton::showEvent(event);
}

void claButtonFile::SetItalic(bool italic) {
  QFont f = font();
  f.setItalic(italic);
  setFont(f);
}

// The icon pictures are drawn at double resolution.
void claButtonFile::ShowIcon(const QImage& picture) {
  QPixmap pixmap = QPixmap::fromImage(picture);
  // At a ratio of 2 a picture 32 pixels wide covers 16 logical pixels, the same as the icon size
  // set below.
  pixmap.setDevicePixelRatio(2.0);
  setIcon(QIcon(pixmap));
  setIconSize(picture.size() / 2);
}

void claButtonFile::Event_Open() {
  setText(Multilingual::GetString(QStringLiteral("PropertyFileNoFileSelected")));
  SetItalic(true);
  const QImage both = claControlPictures::picIconButtonFile();
  const int half = both.width() / 2;  // an odd width leaves the middle column out
  const int height = both.height();
  // A null picture measures 0 by 0; the minimum of 1 still gives both icons a valid, transparent
  // image.
  IconNone = QImage(qMax(1, half), qMax(1, height), QImage::Format_ARGB32_Premultiplied);
  IconNone.fill(Qt::transparent);
  IconFile = IconNone.copy();
  if (!both.isNull()) {
    QPainter(&IconNone).drawImage(0, 0, both);
    QPainter(&IconFile).drawImage(QRectF(0, 0, half, height), both, QRectF(both.width() * 0.5, 0, half, height));
  }
  ShowIcon(IconNone);
  Q_EMIT Open();
}

void claButtonFile::Event_Action() {
  const QString file = claControlServices::Current().GetOpenFile(this, FileTypes, QString());
  // An empty name or a missing Media ends the press here, with the shown entry unchanged.
  if (file.isEmpty() || !Media) return;
  const qint64 key = Media->AddMedia(file, false, false, true);
  // The import action ends whatever came of it: a declined size warning is asked again next time.
  Media->AddMediaDone();
  if (key < 1) return;
  Q_EMIT Action(file);
  SetId(key);
}

void claButtonFile::SetId(qint64 key) {
  if (key < 1) return;
  FileId = key;
  ShowIcon(IconFile);
  SetItalic(false);
  setText(Media ? Media->GetName(key) : QString());
}
