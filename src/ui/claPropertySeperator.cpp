#include "claPropertySeperator.h"

#include "claPropertiesEdit.h"
#include "claPropertyStyle.h"

#include <QPainter>

using claPropertyStyle::Color;

claPropertySeperator::claPropertySeperator(const QString& caption) : mCaption(caption) {}

int claPropertySeperator::Event_GetHeight() { return mCaption.isEmpty() ? 7 : 22; }

int claPropertySeperator::Event_Update(QPainter& g, int left, int top, int width) {
  if (mCaption.isEmpty()) {
    g.fillRect(QRect(1, top + 3, width + 2, 1), claPropertyStyle::Get(Color::BorderGrey));
    return 7;
  }
  // The band spans the panel like a section's header band does.
  const claPropertiesEdit* panel = Panel();
  const int bandWidth = panel ? panel->width() - 1 : width + 2;
  g.fillRect(QRect(1, top + 3, bandWidth, 18), claPropertyStyle::Get(Color::PropertiesSectionBackground));
  g.setPen(claPropertyStyle::Get(Color::PropertiesSectionText));
  claPropertyStyle::SetTextSize(g, 10);
  claPropertyStyle::DrawLine(g, mCaption, left, top + 3, 18, -1);
  return 22;
}
