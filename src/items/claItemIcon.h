#pragma once

#include <QImage>
#include <QtGlobal>

class claGraphics;

// The canvas face of items that show nothing of their own: a translucent blue fill of the content
// box with the item's icon at half its pixel size in the middle, left out when the box is smaller
// than the half-size icon. The fill colour stays set on `g`.
void claDrawItemIcon(claGraphics& g, const QImage& icon, qint64 x, qint64 y, qint64 width, qint64 height);
