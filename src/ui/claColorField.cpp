#include "claColorField.h"

#include "ColorLibrary.h"
#include "claControlServices.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

claColorField::claColorField(QWidget* parent) : QWidget(parent) {}

claColorField::~claColorField() = default;

void claColorField::EnsureOpen() {
  if (mOpen) return;
  mOpen = true;
  Event_Open();
}

void claColorField::showEvent(QShowEvent* event) {
  EnsureOpen();
  QWidget::showEvent(event);
}

void claColorField::Event_Open() { Q_EMIT Open(); }

void claColorField::SetColor(claColor colour, bool updateField) {
  if (updateField && Field) Field->setText(ColorLibrary::GetCodeOfColor(colour, true));
  ColorValue = colour;
  update();
}

// The swatch accepts every press and opens the picker at the release, wherever the pointer is.
bool claColorField::Event_MouseDown(int, int) { return true; }

void claColorField::Event_MouseUp(int, int) {
  if (!isEnabled()) return;
  claColor chosen;
  if (!claControlServices::Current().ChooseColor(this, ColorValue, chosen)) return;
  // Setting the text recolours the swatch from the parsed code at once; the exact chosen colour
  // (which a code may not carry) is set after it.
  if (Field) Field->setText(ColorLibrary::GetCodeOfColor(chosen, true));
  ColorValue = chosen;
  update();
  Q_EMIT Action();
}

void claColorField::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  mTracking = Event_MouseDown(p.x(), p.y());
}

void claColorField::mouseReleaseEvent(QMouseEvent* event) {
  if (!mTracking || event->button() != Qt::LeftButton) return;
  mTracking = false;
  const QPoint p = event->position().toPoint();
  Event_MouseUp(p.x(), p.y());
}

// Drawing: the colour inside a one-pixel frame, darker along the top. Disabled looks the same.

void claColorField::paintEvent(QPaintEvent*) {
  QPainter g(this);
  Event_Paint(g);
}

void claColorField::Event_Paint(QPainter& g) {
  const int w = width();
  const int h = height();
  g.fillRect(QRect(1, 1, w - 2, h - 2), ColorValue.ToQColor());
  // Lines with a cosmetic one-pixel pen cover the pixels between their end points.
  g.setPen(QColor(117, 117, 117));
  g.drawLine(0, 0, w, 0);
  g.setPen(QColor(200, 200, 200));
  g.drawLine(0, 1, 0, h);
  g.drawLine(0, h - 1, w, h - 1);
  g.drawLine(w - 1, 1, w - 1, h);
}
