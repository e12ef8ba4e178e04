#include "claWindowButton.h"

#include "claControlPictures.h"
#include "claControlServices.h"
#include "claException.h"
#include "claUiColor.h"

#include <QPainter>

claWindowButton::claWindowButton(QWidget* parent) : claCanvasButton(parent) { resize(31, 23); }

claWindowButton::~claWindowButton() = default;

claWindowButton::ColourBuffer claWindowButton::MakeBuffer(const QSize& size, const QColor& colour) {
  ColourBuffer buffer;
  buffer.picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
  buffer.picture.fill(colour);
  buffer.mask = QImage(size, QImage::Format_RGB32);
  buffer.mask.fill(Qt::white);
  buffer.colour = colour;
  return buffer;
}

void claWindowButton::Event_Open() {
  const QImage add = claControlPictures::picIconAdd();
  if (add.isNull()) throw claNilObjectException(QStringLiteral("claWindowButton: the add icon picture is missing"));
  // The icon colours are fixed from here on; the rule and background follow later appearance changes.
  const std::shared_ptr<const claUiColor> colours = claControlServices::Current().UiColor();
  mIconBuffer = MakeBuffer(add.size(), colours->WindowButtonText.ToQColor());
  mIconSelectedBuffer = MakeBuffer(add.size(), colours->WindowButtonTextActive.ToQColor());
  mIconDisabledBuffer = MakeBuffer(add.size(), colours->WindowButtonTextDisabled.ToQColor());
  claCanvasButton::Event_Open();
  ConstructMenu();
}

void claWindowButton::Event_Paint(QPainter& g) {
  const int w = width();
  const int h = height();
  const std::shared_ptr<const claUiColor> colours = claControlServices::Current().UiColor();
  g.fillRect(QRect(0, 0, w, 1), colours->BorderGrey.ToQColor());
  g.fillRect(QRect(0, 1, w, h - 1), colours->WindowButtonBackground.ToQColor());
  if (Icon.isNull() || !IsOpen()) return;

  ColourBuffer& buffer = !isEnabled() ? mIconDisabledBuffer : IsActive() ? mIconSelectedBuffer : mIconBuffer;
  claControlPictures::StampIcon(buffer.picture, buffer.mask, Icon, buffer.colour);
  // The buffer is at double resolution: drawn at half its pixel size, centred below the rule.
  const qreal bw = buffer.picture.width() / 2.0;
  const qreal bh = buffer.picture.height() / 2.0;
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(QRectF(((w - 1) - bw) / 2.0, ((h - 1) - bh) / 2.0 + 1, bw, bh), buffer.picture);
}
