/*
 * Runs and draws a small button whose Type decides between push, toggle and menu behaviour.
 * Event_Open prepares the menu and two image buffers, and Event_MouseUp flips a toggle before the
 * base class handles the release. Event_Paint layers background, icon, caption and menu marker; a
 * disabled icon goes through the buffers, so it depends on Event_Open having run.
 */
#include "claMiniButton.h"

#include "claControlPictures.h"

#include <QPainter>

namespace {
const QColor kDisabledInk(0x97, 0x97, 0x97);
constexpr int kCaptionPixelSize = 13;
}  // namespace

claMiniButton* claMiniButton::CreateListButton(QWidget* parent, const QString& name, const QString& iconName,
                                               const QString& helpTag) {
  auto* button = new claMiniButton(parent);
  button->setObjectName(name);
  button->Icon = claControlPictures::Resource(iconName + QStringLiteral(".png"));
  button->SetHelpTag(helpTag);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

claMiniButton::claMiniButton(QWidget* parent) : claCanvasButton(parent) { resize(22, 22); }

claMiniButton::~claMiniButton() = default;

void claMiniButton::Event_Open() {
  StartMenu();
  // A 22 x 22 button gets 44 x 44 buffers; the lower bound of 1 keeps the images from being null
  // when a side is 0.
  mIconBuffer = QImage(qMax(1, width() * 2), qMax(1, height() * 2), QImage::Format_ARGB32_Premultiplied);
  mIconMask = QImage(mIconBuffer.size(), QImage::Format_RGB32);
  claCanvasButton::Event_Open();
}

void claMiniButton::Event_MouseUp(int x, int y) {
  // Flipped first, so whatever the base class sets off at the release reads the new Value.
  if (Type == ToggleButton) Value = !Value;
  claCanvasButton::Event_MouseUp(x, y);
}

void claMiniButton::Event_Paint(QPainter& g) {
  const QRectF whole(0, 0, width(), height());
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool enabled = isEnabled();
  if (enabled) {
    // A toggle that is on shares the pressed picture with a button being held.
    const QImage background = (Value || IsActive()) ? claControlPictures::picMiniButtonPressed()
                                                    : claControlPictures::picMiniButton();
    if (!background.isNull()) g.drawImage(whole, background);
    if (!Icon.isNull()) g.drawImage(whole, Icon);
  } else {
    const QImage background = claControlPictures::picMiniButtonDisabled();
    if (!background.isNull()) g.drawImage(whole, background);
    if (!Icon.isNull()) DrawDisabledIcon(g);
  }

  if (!Caption.isEmpty()) {
    QFont font = g.font();
    font.setPixelSize(kCaptionPixelSize);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    g.setFont(font);
    g.setPen(enabled ? QColor(Qt::black) : kDisabledInk);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(Caption);
    // A 12-pixel caption on a 22-pixel button starts at x = 5, with its baseline at y = 16; a
    // caption wider than the button overhangs equally on both sides.
    g.drawText(QPointF((width() - textWidth) * 0.5, kCaptionPixelSize + 3), Caption);
  }

  if (Type == MenuButton) {
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(enabled ? QColor(Qt::black) : kDisabledInk);
    // Fixed coordinates for the 22 x 22 size: a triangle pointing down in the lower right corner.
    const QPointF marker[] = {{14, 16}, {20, 16}, {17, 20}};
    g.drawPolygon(marker, 3);
  }
}

// The icon is stamped at its own pixel size: one drawn at twice the button's size fills it.
void claMiniButton::DrawDisabledIcon(QPainter& g) {
  if (mIconBuffer.isNull()) return;
  // Stamped anew at each paint, so a changed Icon shows without any cache to reset.
  claControlPictures::StampIcon(mIconBuffer, mIconMask, Icon, kDisabledInk);
  g.drawImage(QRectF(0, 0, width(), height()), mIconBuffer);
}
