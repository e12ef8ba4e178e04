#include "claPropertyStyle.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claUiColor.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace claPropertyStyle {

QColor Get(Color which) {
  // The appearance colours are read at every drawing.
  std::shared_ptr<const claUiColor> ui = Host().UiColor();
  if (!ui) ui = std::make_shared<const claUiColor>();
  switch (which) {
    case Color::BorderGrey: return ui->BorderGrey.ToQColor();
    case Color::PropertiesBackground: return ui->PropertiesBackground.ToQColor();
    case Color::PropertiesSectionBackground: return ui->PropertiesSectionBackground.ToQColor();
    case Color::PropertiesSectionText: return ui->PropertiesSectionText.ToQColor();
    case Color::Text: return QColor(0, 0, 0);
    case Color::DisabledText: return QColor(150, 150, 150);
    case Color::DarkBevel: return QColor(128, 128, 128);
  }
  return QColor();
}

const QImage& Picture(const QString& name) {
  static QHash<QString, QImage> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    QImage image(QStringLiteral(":/panel/") + name + QStringLiteral(".png"));
    if (image.isNull()) qWarning("Panel picture %s is missing from the resources.", qPrintable(name));
    it = cache.insert(name, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  return *it;
}

void DrawCell(QPainter& g, const QRectF& target, const QString& picture, const QRectF& source) {
  const QImage& image = Picture(picture);
  if (image.isNull() || target.width() <= 0 || target.height() <= 0) return;
  g.save();
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.drawImage(target, image, source);
  g.restore();
}

void SetTextSize(QPainter& g, int size, bool italic) {
  QFont font = g.font();
  // The sizes are the panel's design sizes in points of a 72-dpi layout; on our screens the rows
  // read best with the text two pixels larger.
  font.setPixelSize(size + 2);
  font.setItalic(italic);
  g.setFont(font);
}

bool DrawLine(QPainter& g, const QString& text, double x, double top, double height, double maxWidth) {
  if (text.isEmpty()) return false;
  const QFontMetricsF metrics(g.font());
  QString shown = text;
  if (maxWidth >= 0) {
    if (maxWidth < 1) return true;
    shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
  }
  const double baseline = top + (height - metrics.height()) / 2 + metrics.ascent();
  g.drawText(QPointF(x, baseline), shown);
  return shown != text;
}

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

}  // namespace claPropertyStyle
