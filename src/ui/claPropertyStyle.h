#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// What the property panel's drawing shares: its colours, its pictures, its two text sizes and the
// one-line text placement of its rows.
//
// The appearance colours are read here and nowhere else in the panel.
namespace claPropertyStyle {

enum class Color {
  BorderGrey,                   // the panel's left line, separator lines
  PropertiesBackground,         // the panel's background
  PropertiesSectionBackground,  // section header bands, captioned separator bands
  PropertiesSectionText,        // section titles, triangles, separator captions
  Text,                         // the system text colour
  DisabledText,                 // the system disabled-text colour
  DarkBevel                     // frames of the white value boxes
};
QColor Get(Color which);

// A picture of the panel, loaded once from the program's resources (":/panel/<name>.png").
// The sheets are drawn at double resolution: a cell of 2n pixels covers n points.
const QImage& Picture(const QString& name);

// Draws a cell of a double-resolution picture (source rectangle in picture pixels) into a target
// rectangle in points.
void DrawCell(QPainter& g, const QRectF& target, const QString& picture, const QRectF& source);

// Sets the painter's font to the panel's text size: 10 for rows, 12 for section titles.
void SetTextSize(QPainter& g, int size, bool italic = false);

// Draws text on one line from x, vertically centred in a band of the given height from top,
// shortened with an ellipsis to maxWidth (no limit when maxWidth < 0). Answers whether the text was
// cut short (or left out for want of room), which a caption's tooltip then makes good.
bool DrawLine(QPainter& g, const QString& text, double x, double top, double height, double maxWidth);

// The localised text of a language key.
QString Text(const char* key);

}  // namespace claPropertyStyle
