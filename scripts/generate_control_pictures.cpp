// Draws the pictures of the small custom controls (mini button backgrounds, window toolbar add
// icon, media file button icons), the glyphs of the form control previews, the captcha's stand-in
// pictures, the arrows and default buttons of slide-show areas, the blog and guestbook placeholders,
// the locked-item mark, the marker of a picture list whose picture is missing, the mark of a
// picture that cannot be decoded, the Open Recent entries' mark, the palette's entries and loading
// picture, the product badge, the document toolbar's and the tab strip's icons, the project
// list's row pictures, the logo and the start window's tiles and icons at double resolution and
// writes them as PNG files. Run once when a picture's look changes; the program loads the
// committed files and never draws them itself.
//
//   g++ -std=c++20 -fPIC scripts/generate_control_pictures.cpp -o /tmp/genpics \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/genpics data/pictures
#include <QDir>
#include <QList>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <cstdio>

namespace {

QImage NewPicture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Background of a 22 x 22 point mini button at 44 x 44 pixels: a rounded square with a soft
// vertical gradient and a one-point border.
QImage MiniButton(QColor top, QColor bottom, QColor border) {
  QImage image = NewPicture(44, 44);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 44);
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setBrush(fill);
  p.setPen(QPen(border, 2));
  p.drawRoundedRect(QRectF(1, 1, 42, 42), 7, 7);
  return image;
}

// The add icon: a plus sign of 16 x 16 points, black ink on transparent.
QImage IconAdd() {
  QImage image = NewPicture(32, 32);
  QPainter p(&image);
  p.fillRect(QRect(14, 6, 4, 20), Qt::black);
  p.fillRect(QRect(6, 14, 20, 4), Qt::black);
  return image;
}

// The activate icon of the project column: a power sign of 16 x 16 points, black ink on transparent.
QImage IconActivate() {
  QImage image = NewPicture(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(6, 7, 20, 20), 120 * 16, 300 * 16);
  p.drawLine(QPointF(16, 4), QPointF(16, 16));
  return image;
}

// The code icon of the code page's tool strip: angle brackets around a slash, in `ink`.
QImage IconCode(QColor ink) {
  QImage image = NewPicture(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(10, 9), QPointF(3, 16), QPointF(10, 23)}));
  p.drawPolyline(QPolygonF({QPointF(22, 9), QPointF(29, 16), QPointF(22, 23)}));
  p.drawLine(QPointF(18, 7), QPointF(14, 25));
  return image;
}

// The preview page's open-in-browser icon: a box with an arrow leaving it at the top right.
QImage IconExternalPreview() {
  QImage image = NewPicture(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(14, 7), QPointF(6, 7), QPointF(6, 26), QPointF(25, 26), QPointF(25, 18)}));
  p.drawLine(QPointF(14, 18), QPointF(26, 6));
  p.drawPolyline(QPolygonF({QPointF(18, 6), QPointF(26, 6), QPointF(26, 14)}));
  return image;
}

// The preview page's back icon: an arrow pointing left.
QImage IconBack() {
  QImage image = NewPicture(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(18, 7), QPointF(9, 16), QPointF(18, 25)}));
  return image;
}

// One document sheet with a folded corner inside a 32 x 32 cell starting at x0.
void DrawSheet(QPainter& p, int x0, bool withFile) {
  QPainterPath sheet;
  sheet.moveTo(x0 + 7, 3);
  sheet.lineTo(x0 + 19, 3);
  sheet.lineTo(x0 + 26, 10);
  sheet.lineTo(x0 + 26, 29);
  sheet.lineTo(x0 + 7, 29);
  sheet.closeSubpath();
  if (withFile) {
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(sheet);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(x0 + 19, 3), QPointF(x0 + 19, 10), QPointF(x0 + 26, 10)}));
    p.setPen(QPen(QColor(40, 110, 220), 2));
    for (int y = 15; y <= 25; y += 5) p.drawLine(QPointF(x0 + 11, y), QPointF(x0 + 22, y));
  } else {
    QPen dashed(QColor(150, 150, 150), 2);
    dashed.setDashPattern({2, 2});
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawPath(sheet);
  }
}

// Two icons side by side: the left for no file chosen, the right for a chosen file.
QImage IconButtonFile() {
  QImage image = NewPicture(64, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawSheet(p, 0, false);
  DrawSheet(p, 32, true);
  return image;
}

// The list marker a picture list shows while its picture is missing from the media library: a
// 16 x 16 empty sheet in grey, drawn at its own size beside the text, so at single resolution.
QImage IconNoFile() {
  QImage image = NewPicture(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath sheet;
  sheet.moveTo(3.5, 1.5);
  sheet.lineTo(9.5, 1.5);
  sheet.lineTo(12.5, 4.5);
  sheet.lineTo(12.5, 14.5);
  sheet.lineTo(3.5, 14.5);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(130, 130, 130), 1));
  p.setBrush(QColor(250, 250, 250));
  p.drawPath(sheet);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
  return image;
}

// The arrow of a slide-show button, 20 x 40 points at 40 x 80 pixels: a white chevron on a dark,
// half transparent rounded bar. The exported page shows data/space/buttonBack.svg and
// buttonForward.svg, the same drawing at 20 x 40; the page export places the buttons by this
// picture's height, so the two must keep the same proportions.
QImage MultiSpaceArrow(bool back) {
  QImage image = NewPicture(40, 80);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 102));
  p.drawRoundedRect(QRectF(0, 0, 40, 80), 8, 8);
  QPen pen(Qt::white, 6);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QPolygonF chevron = back ? QPolygonF({QPointF(26, 24), QPointF(14, 40), QPointF(26, 56)})
                                 : QPolygonF({QPointF(14, 24), QPointF(26, 40), QPointF(14, 56)});
  p.drawPolyline(chevron);
  return image;
}

// The default slide-show button the editor draws, 40 x 80 points at 80 x 160 pixels: the arrow
// above at twice its size, so that the arrow's own pixel size is the button's click zone.
QImage MenuImageBoxArrow(bool back) { return MultiSpaceArrow(back).scaled(80, 160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }

// The placeholder of a blog area, 120 x 90 points at 240 x 180 pixels: a grey sheet with a
// headline bar, text lines and a speech bubble.
QImage BlogIcon() {
  QImage image = NewPicture(240, 180);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 150, 150), 4));
  p.setBrush(QColor(245, 245, 245));
  p.drawRoundedRect(QRectF(20, 10, 200, 160), 12, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(QRectF(44, 32, 120, 16));
  p.setBrush(QColor(185, 185, 185));
  for (int y = 62; y <= 122; y += 20) p.drawRect(QRectF(44, y, 152, 8));
  p.setBrush(QColor(40, 110, 220));
  p.drawEllipse(QRectF(150, 118, 52, 36));
  p.drawPolygon(QPolygonF({QPointF(160, 146), QPointF(150, 162), QPointF(172, 150)}));
  return image;
}

// The placeholder of a guestbook area, 120 x 90 points at 240 x 180 pixels: an open book with a pen.
QImage GuestbookIcon() {
  QImage image = NewPicture(240, 180);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 150, 150), 4));
  p.setBrush(QColor(245, 245, 245));
  p.drawPolygon(QPolygonF({QPointF(20, 30), QPointF(118, 40), QPointF(118, 160), QPointF(20, 150)}));
  p.drawPolygon(QPolygonF({QPointF(122, 40), QPointF(220, 30), QPointF(220, 150), QPointF(122, 160)}));
  p.setPen(QPen(QColor(185, 185, 185), 6));
  for (int y = 66; y <= 126; y += 20) p.drawLine(QPointF(38, y - 4), QPointF(100, y + 2));
  p.setPen(QPen(QColor(40, 110, 220), 10, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(150, 130), QPointF(204, 62));
  return image;
}

// The mark of a locked item in place of each handle, 7 x 7 points at 14 x 14 pixels: a grey
// square with a padlock.
QImage LockedSelection() {
  QImage image = NewPicture(14, 14);
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 14, 14), QColor(0x80, 0x80, 0x80));
  p.fillRect(QRect(2, 2, 10, 10), QColor(0xE0, 0xE0, 0xE0));
  p.fillRect(QRect(4, 6, 6, 5), QColor(0x50, 0x50, 0x50));
  p.fillRect(QRect(5, 3, 1, 3), QColor(0x50, 0x50, 0x50));
  p.fillRect(QRect(8, 3, 1, 3), QColor(0x50, 0x50, 0x50));
  p.fillRect(QRect(5, 3, 4, 1), QColor(0x50, 0x50, 0x50));
  return image;
}

// The project list's row pictures, 16 x 16 points (the disclosure triangle 10, the drop marker 12, the
// lock 9 x 11): shapes in black on transparent, which the rows tint in their text colour.
QImage ProjectListPicture(const QString& name) {
  const bool widget = name == u"picProjectListWidget";
  const bool placeholder = name == u"picProjectListPlaceholder";
  const bool lock = name == u"picLockIcon";
  const QSize size = widget ? QSize(10, 10) : placeholder ? QSize(12, 12) : lock ? QSize(9, 11)
                                                                                 : QSize(16, 16);
  QImage image = NewPicture(2 * size.width(), 2 * size.height());
  QPainter g(&image);
  g.scale(2, 2);
  g.setRenderHint(QPainter::Antialiasing);
  const QPen pen(Qt::black, 1.2);
  g.setPen(pen);
  g.setBrush(Qt::NoBrush);
  auto sheet = [&g](bool dashed) {
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(10.5, 1.5);
    path.lineTo(13.5, 4.5);
    path.lineTo(13.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    QPen p = g.pen();
    if (dashed) p.setStyle(Qt::DashLine);
    g.setPen(p);
    g.drawPath(path);
    g.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    g.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
  };
  auto arrow = [&g] {
    g.drawLine(QPointF(6, 11), QPointF(11, 6));
    g.drawLine(QPointF(7.5, 6), QPointF(11, 6));
    g.drawLine(QPointF(11, 6), QPointF(11, 9.5));
  };
  if (widget) {
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::black);
    g.drawPolygon(QPolygonF({QPointF(2, 1), QPointF(8.5, 5), QPointF(2, 9)}));
  } else if (placeholder) {
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::black);
    g.drawEllipse(QRectF(2, 2, 8, 8));
    g.setBrush(Qt::white);
    g.drawEllipse(QRectF(4, 4, 4, 4));
  } else if (lock) {
    g.drawArc(QRectF(2, 0.5, 5, 6), 0, 180 * 16);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::black);
    g.drawRect(QRectF(0.5, 4.5, 8, 6));
  } else if (name == u"picProjectListStartPage") {
    QPainterPath house;
    house.moveTo(2, 8);
    house.lineTo(8, 2);
    house.lineTo(14, 8);
    g.drawPath(house);
    g.drawRect(QRectF(3.5, 7.5, 9, 7));
    g.drawRect(QRectF(7, 10.5, 2.5, 4));
  } else if (name == u"picProjectListExternalLink") {
    g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    arrow();
  } else if (name == u"picProjectListAlias") {
    sheet(false);
    arrow();
  } else if (name == u"picProjectListAliasFolder") {
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6, 3.5);
    folder.lineTo(7.5, 5);
    folder.lineTo(14.5, 5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    g.drawPath(folder);
    arrow();
  } else if (name == u"picProjectListTemplatePage") {
    sheet(true);
  } else if (name == u"picProjectListTemplateArea") {
    g.drawRect(QRectF(1.5, 4.5, 13, 7));
    g.drawLine(QPointF(1.5, 2), QPointF(14.5, 2));
    g.drawLine(QPointF(1.5, 14), QPointF(14.5, 14));
  } else {  // picProjectListPage
    sheet(false);
    g.drawLine(QPointF(5.5, 8), QPointF(11.5, 8));
    g.drawLine(QPointF(5.5, 11), QPointF(11.5, 11));
  }
  return image;
}

// The program's logo at 280 x 280: a rounded blue square with a white page and a red code mark,
// drawn stretched into the start window's 140 x 140 and the about window's 120 x 120 canvases.
QImage Logo() {
  QImage image = NewPicture(280, 280);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 280);
  fill.setColorAt(0, QColor(52, 132, 228));
  fill.setColorAt(1, QColor(24, 78, 170));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(8, 8, 264, 264), 56, 56);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(70, 52, 140, 176), 12, 12);
  p.setBrush(QColor(52, 132, 228, 90));
  for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(92, 80 + 28 * i, i == 3 ? 60 : 96, 12), 6, 6);
  p.setPen(QPen(QColor(230, 40, 40), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(150, 186), QPointF(130, 202), QPointF(150, 218)}));
  p.drawPolyline(QPolygonF({QPointF(178, 186), QPointF(198, 202), QPointF(178, 218)}));
  return image;
}

// Background of a start window tile at twice its size: a white card with a rounded outline
// (action tiles), or one end of the recent list, rounded at its top or its bottom only.
QImage StartTile(int w, int h, int roundedEnds) {
  QImage image = NewPicture(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF box(1, 1, w - 2, h - 2);
  const qreal r = 16;
  if (roundedEnds == 3) {
    path.addRoundedRect(box, r, r);
  } else {
    path.addRoundedRect(box, r, r);
    QPainterPath square;
    square.addRect(roundedEnds == 1 ? QRectF(1, h / 2.0, w - 2, h / 2.0 - 1) : QRectF(1, 1, w - 2, h / 2.0));
    path = path.united(square);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPath(path);
  return image;
}

// The start tiles' icons at 132 x 132, fitted into the tile by the tile itself.
QImage StartIcon(const char* kind) {
  QImage image = NewPicture(132, 132);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QByteArray name(kind);
  p.setPen(Qt::NoPen);
  p.setBrush(name == "Help" ? QColor(46, 160, 90) : name == "New" ? QColor(52, 132, 228) : QColor(120, 120, 120));
  p.drawEllipse(QRectF(6, 6, 120, 120));
  p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (name == "New") {
    p.drawLine(QPointF(66, 36), QPointF(66, 96));
    p.drawLine(QPointF(36, 66), QPointF(96, 66));
  } else if (name == "Help") {
    QFont font;
    font.setPixelSize(84);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(6, 6, 120, 120), Qt::AlignCenter, QStringLiteral("?"));
  } else {
    p.drawRoundedRect(QRectF(40, 30, 52, 72), 6, 6);
    p.drawLine(QPointF(52, 54), QPointF(80, 54));
    p.drawLine(QPointF(52, 76), QPointF(80, 76));
  }
  return image;
}

bool Save(const QImage& image, const QDir& folder, const char* name) {
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}


// The publish dialogs' connection lock at 30 x 40 pixels (15 x 20 points): an open grey padlock
// for a connection that is not (yet) encrypted, an open red one for encryption refused, a closed
// green one for an encrypted connection. Only that one may look shut.
QImage PublishLock(int kind) {
  QImage image = NewPicture(30, 40);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = kind == 0 ? QColor(0x9a, 0x9a, 0x9a) : kind == 1 ? QColor(0xd0, 0x3b, 0x2f) : QColor(0x2e, 0x9b, 0x45);
  QPen shackle(body.darker(115), 4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(shackle);
  p.setBrush(Qt::NoBrush);
  QPainterPath arc;
  if (kind != 2) {
    // Open: the shackle swung up and out on its left leg.
    arc.moveTo(8, 19);
    arc.lineTo(8, 10);
    arc.arcTo(QRectF(8, 2, 14, 14), 180, -180);
    arc.lineTo(22, 12);
  } else {
    arc.moveTo(8, 20);
    arc.lineTo(8, 13);
    arc.arcTo(QRectF(8, 6, 14, 14), 180, -180);
    arc.lineTo(22, 20);
  }
  p.drawPath(arc);
  p.setPen(QPen(body.darker(130), 1.5));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(3, 19, 24, 18), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 220));
  p.drawEllipse(QPointF(15, 26.5), 2.6, 2.6);
  p.drawRect(QRectF(14, 27, 2, 6));
  return image;
}

}  // namespace

// The glyphs of the form control previews: black ink on a white ground, which the program turns
// into a mask and fills with the form's text colour.
QImage WhiteGround(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

QImage FormCheckboxTick() {
  QImage image = WhiteGround(40, 40);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(6, 21), QPointF(16, 31), QPointF(34, 9)}));
  return image;
}

QImage FormPopupArrow() {
  QImage image = WhiteGround(24, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(3, 4), QPointF(12, 12), QPointF(21, 4)}));
  return image;
}

QImage FormUpload() {
  QImage image = WhiteGround(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(16, 5), QPointF(16, 21));
  p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(16, 5), QPointF(23, 12)}));
  p.drawPolyline(QPolygonF({QPointF(5, 20), QPointF(5, 27), QPointF(27, 27), QPointF(27, 20)}));
  return image;
}

// The text area's scroll bar at double resolution, 30 x 148: the top cap (rows 0-57), two rows of
// track (58-59, of which the first 20 columns are drawn) and the bottom cap (rows 60-147).
QImage FormScrollbar() {
  QImage image = NewPicture(30, 148);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor track(241, 241, 241), thumb(193, 193, 193), arrow(96, 96, 96);
  p.fillRect(QRect(0, 0, 30, 148), track);
  p.fillRect(QRect(0, 0, 1, 148), QColor(220, 220, 220));
  p.setPen(Qt::NoPen);
  p.setBrush(arrow);
  p.drawPolygon(QPolygonF({QPointF(8, 22), QPointF(22, 22), QPointF(15, 14)}));
  p.setBrush(thumb);
  p.drawRoundedRect(QRectF(6, 32, 18, 24), 8, 8);
  p.setBrush(arrow);
  p.drawPolygon(QPolygonF({QPointF(8, 126), QPointF(22, 126), QPointF(15, 134)}));
  return image;
}

// The reCAPTCHA widget as a page shows it before the service's script replaces it, at double
// resolution (304 x 78 shown): the check box at the left, the service's mark at the right. The
// "I'm not a robot" text is laid over it by the program in the user's language.
QImage CaptchaPicture(bool dark) {
  QImage image = NewPicture(608, 156);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(dark ? QColor(74, 74, 74) : QColor(211, 211, 211), 2));
  p.setBrush(dark ? QColor(34, 34, 34) : QColor(249, 249, 249));
  p.drawRoundedRect(QRectF(1, 1, 606, 154), 6, 6);
  p.setPen(QPen(dark ? QColor(153, 153, 153) : QColor(193, 193, 193), 4));
  p.setBrush(dark ? QColor(34, 34, 34) : Qt::white);
  p.drawRoundedRect(QRectF(26, 52, 52, 52), 4, 4);
  QPen mark(QColor(74, 144, 226), 7, Qt::SolidLine, Qt::RoundCap);
  p.setPen(mark);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(502, 32, 56, 56), 30 * 16, 270 * 16);
  p.setBrush(QColor(74, 144, 226));
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({QPointF(548, 26), QPointF(566, 44), QPointF(544, 48)}));
  p.setBrush(dark ? QColor(120, 120, 120) : QColor(170, 170, 170));
  p.drawRoundedRect(QRectF(494, 104, 72, 8), 3, 3);
  p.drawRoundedRect(QRectF(506, 120, 48, 6), 3, 3);
  return image;
}

// The palette's entries at 64 x 64 pixels (32 points): a light outline glyph with one blue accent,
// on transparent, so they read on the palette's dark grey cells.
QImage ToolIcon(const char* kind) {
  QImage image = NewPicture(64, 64);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(238, 238, 240), accent(120, 175, 255), light(150, 150, 156);
  const QPen line(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  const QString k = QString::fromLatin1(kind);
  auto font = [&](int size, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);
    f.setBold(bold);
    p.setFont(f);
  };
  if (k == "Picture" || k == "SolvantoBadge") {
    p.drawRoundedRect(QRectF(8, 12, 48, 40), 4, 4);
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    if (k == "Picture") {
      p.drawPolygon(QPolygonF({QPointF(12, 48), QPointF(28, 28), QPointF(40, 42), QPointF(46, 36), QPointF(52, 48)}));
      p.drawEllipse(QPointF(44, 22), 4, 4);
    } else {
      p.drawEllipse(QPointF(32, 32), 12, 12);
      p.setPen(QPen(Qt::white, 3));
      font(16, true);
      p.drawText(QRectF(20, 20, 24, 24), Qt::AlignCenter, QStringLiteral("S"));
    }
  } else if (k == "Shape") {
    p.setBrush(light);
    p.drawRect(QRectF(8, 8, 30, 30));
    p.setBrush(accent);
    p.drawEllipse(QRectF(24, 24, 32, 32));
  } else if (k == "Menu") {
    for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(8 + i * 17, 24, 14, 14), 3, 3);
    p.fillRect(QRectF(10, 30, 10, 3), accent);
  } else if (k == "Button") {
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(6, 20, 52, 24), 10, 10);
    p.fillRect(QRectF(20, 31, 24, 3), Qt::white);
  } else if (k == "SocialMarketing") {
    p.setBrush(accent);
    p.drawEllipse(QPointF(16, 32), 6, 6);
    p.drawEllipse(QPointF(46, 16), 6, 6);
    p.drawEllipse(QPointF(46, 48), 6, 6);
    p.drawLine(QPointF(21, 29), QPointF(41, 19));
    p.drawLine(QPointF(21, 35), QPointF(41, 45));
  } else if (k == "Gallery") {
    p.drawRect(QRectF(14, 8, 42, 34));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 16, 42, 34));
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(12, 46), QPointF(26, 28), QPointF(36, 40), QPointF(46, 46)}));
  } else if (k == "Form" || k == "Newsletter") {
    p.drawRect(QRectF(8, 10, 48, 12));
    p.drawRect(QRectF(8, 28, 48, 12));
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(30, 46, 26, 10), 4, 4);
    if (k == "Newsletter") {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4, 40, 22, 16));
      p.drawPolyline(QPolygonF({QPointF(4, 40), QPointF(15, 49), QPointF(26, 40)}));
    }
  } else if (k == "Counter") {
    p.drawRoundedRect(QRectF(6, 16, 52, 32), 4, 4);
    p.setPen(accent);
    font(22, true);
    p.drawText(QRectF(6, 16, 52, 32), Qt::AlignCenter, QStringLiteral("123"));
  } else if (k == "Path") {
    QPainterPath path(QPointF(8, 50));
    path.cubicTo(QPointF(16, 6), QPointF(40, 60), QPointF(56, 12));
    p.drawPath(path);
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(4, 46, 8, 8));
    p.drawRect(QRectF(52, 8, 8, 8));
  } else if (k == "Frame") {
    p.drawRect(QRectF(6, 8, 52, 48));
    p.drawLine(QPointF(6, 18), QPointF(58, 18));
    p.setPen(QPen(accent, 3));
    p.drawEllipse(QPointF(30, 37), 11, 11);
    p.drawLine(QPointF(19, 37), QPointF(41, 37));
    p.drawEllipse(QRectF(25, 26, 10, 22));
  } else if (k == "Code") {
    p.drawPolyline(QPolygonF({QPointF(20, 16), QPointF(6, 32), QPointF(20, 48)}));
    p.drawPolyline(QPolygonF({QPointF(44, 16), QPointF(58, 32), QPointF(44, 48)}));
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(36, 12), QPointF(28, 52));
  } else if (k == "Search") {
    p.setPen(QPen(ink, 4));
    p.drawEllipse(QPointF(26, 26), 14, 14);
    p.setPen(QPen(accent, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(37, 37), QPointF(54, 54));
  } else if (k == "Animation") {
    p.setPen(QPen(light, 3));
    p.drawEllipse(QPointF(16, 40), 8, 8);
    p.setPen(QPen(QColor(150, 150, 150), 3));
    p.drawEllipse(QPointF(30, 32), 9, 9);
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(46, 22), 11, 11);
  } else if (k == "Product") {
    QPainterPath tag;
    tag.moveTo(8, 30);
    tag.lineTo(30, 8);
    tag.lineTo(56, 8);
    tag.lineTo(56, 34);
    tag.lineTo(34, 56);
    tag.closeSubpath();
    p.drawPath(tag);
    p.setBrush(accent);
    p.drawEllipse(QPointF(45, 19), 4, 4);
  } else if (k == "Cart") {
    p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(14, 10), QPointF(20, 40), QPointF(52, 40), QPointF(58, 18),
                              QPointF(16, 18)}));
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(24, 50), 5, 5);
    p.drawEllipse(QPointF(48, 50), 5, 5);
  } else if (k == "Area" || k == "AreaMultiSpace" || k == "Blog" || k == "Guestbook") {
    // A band across a page, with the kind's mark inside.
    p.drawRect(QRectF(6, 18, 52, 28));
    p.setPen(QPen(light, 2));
    p.drawLine(QPointF(6, 10), QPointF(58, 10));
    p.drawLine(QPointF(6, 54), QPointF(58, 54));
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (k == "Area") {
      p.drawLine(QPointF(32, 25), QPointF(32, 39));
      p.drawLine(QPointF(25, 32), QPointF(39, 32));
    } else if (k == "AreaMultiSpace") {
      p.drawPolyline(QPolygonF({QPointF(18, 25), QPointF(12, 32), QPointF(18, 39)}));
      p.drawPolyline(QPolygonF({QPointF(46, 25), QPointF(52, 32), QPointF(46, 39)}));
      p.setBrush(accent);
      p.drawEllipse(QPointF(32, 32), 3, 3);
    } else if (k == "Blog") {
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(14, 25 + i * 7), QPointF(i == 2 ? 36 : 50, 25 + i * 7));
    } else {
      p.drawRoundedRect(QRectF(16, 23, 32, 16), 4, 4);
      p.drawLine(QPointF(22, 39), QPointF(20, 44));
    }
  } else if (k == "3d") {
    const QPolygonF top({QPointF(32, 6), QPointF(56, 18), QPointF(32, 30), QPointF(8, 18)});
    p.setBrush(accent);
    p.drawPolygon(top);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(8, 18), QPointF(8, 44), QPointF(32, 58), QPointF(56, 44), QPointF(56, 18)}));
    p.drawLine(QPointF(32, 30), QPointF(32, 58));
  }
  return image;
}

// What a picture that cannot be decoded shows: a sheet with a red cross, 16 x 16 points.
QImage IconFileDamaged() {
  QImage image = NewPicture(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 120, 120), 1.5));
  p.setBrush(QColor(245, 245, 245));
  p.drawRect(QRectF(6.5, 3.5, 19, 25));
  p.setPen(QPen(QColor(210, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 9), QPointF(22, 23));
  p.drawLine(QPointF(22, 9), QPointF(10, 23));
  return image;
}

// The mark beside each Open Recent entry: a document sheet with a folded corner and a small clock,
// 16 x 16 points in dark grey.
QImage RecentsMenuIcon() {
  QImage image = NewPicture(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(70, 70, 70);
  p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(18, 3), QPointF(24, 9), QPointF(24, 28), QPointF(5, 28)}));
  p.drawPolyline(QPolygonF({QPointF(18, 3), QPointF(18, 9), QPointF(24, 9)}));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(21, 22), 8, 8);
  p.drawPolyline(QPolygonF({QPointF(21, 17), QPointF(21, 22), QPointF(25, 24)}));
  return image;
}

// The palette's stand-in for a picture that is not loaded yet: three dots in a 50 x 50 cell,
// drawn at its own size.
QImage ToolBoxLoading() {
  QImage image = NewPicture(50, 50);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 220, 224));
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(15 + i * 10, 25), 3, 3);
  return image;
}

// The tile behind a template's thumbnail where the template is transparent.
QImage TransparentBackground() {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(255, 255, 255));
  QPainter p(&image);
  p.fillRect(0, 0, 8, 8, QColor(214, 214, 214));
  p.fillRect(8, 8, 8, 8, QColor(214, 214, 214));
  return image;
}

// The product badge's drag picture, 140 x 50 like the dropped badge.
QImage SolvantoBadge() {
  QImage image = NewPicture(140, 50);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 44, 52));
  p.drawRoundedRect(QRectF(0.5, 0.5, 139, 49), 8, 8);
  p.setBrush(QColor(56, 117, 215));
  p.drawEllipse(QPointF(25, 25), 14, 14);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(18);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(11, 11, 28, 28), Qt::AlignCenter, QStringLiteral("S"));
  f.setPixelSize(10);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(46, 9, 90, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Made with"));
  f.setPixelSize(15);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(46, 22, 92, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Solvanto"));
  return image;
}

// The document toolbar's items at 48 x 48 pixels (24 points): dark grey glyphs with a blue accent.
QImage ToolbarIcon(const char* kind) {
  QImage image = NewPicture(48, 48);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(70, 70, 74), accent(0, 105, 217);
  p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const QString k = QString::fromLatin1(kind);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  if (k == "Design") {
    p.drawRect(QRectF(6, 8, 36, 32));
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 34), QPointF(34, 14));
  } else if (k == "Code") {
    p.drawPolyline(QPolygonF({QPointF(16, 12), QPointF(5, 24), QPointF(16, 36)}));
    p.drawPolyline(QPolygonF({QPointF(32, 12), QPointF(43, 24), QPointF(32, 36)}));
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(27, 9), QPointF(21, 39));
  } else if (k == "Preview") {
    QPainterPath eye;
    eye.moveTo(4, 24);
    eye.quadTo(24, 4, 44, 24);
    eye.quadTo(24, 44, 4, 24);
    p.drawPath(eye);
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(24, 24), 6, 6);
  } else if (k == "Publish") {
    p.drawPolyline(QPolygonF({QPointF(8, 30), QPointF(8, 40), QPointF(40, 40), QPointF(40, 30)}));
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(24, 32), QPointF(24, 8));
    p.drawPolyline(QPolygonF({QPointF(15, 17), QPointF(24, 8), QPointF(33, 17)}));
  } else if (k == "Visit") {
    p.drawEllipse(QPointF(24, 24), 17, 17);
    p.drawLine(QPointF(7, 24), QPointF(41, 24));
    p.setPen(QPen(accent, 3));
    p.drawEllipse(QRectF(16, 7, 16, 34));
  } else if (k == "Help" || k == "Trevalux") {
    p.drawEllipse(QPointF(24, 24), 17, 17);
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(accent);
    p.drawText(QRectF(7, 7, 34, 34), Qt::AlignCenter, k == "Help" ? QStringLiteral("?") : QStringLiteral("T"));
  } else if (k == "Manual") {
    p.drawRect(QRectF(9, 6, 30, 36));
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(16, 16 + i * 8), QPointF(32, 16 + i * 8));
  } else if (k == "News") {
    QPainterPath bell;
    bell.moveTo(10, 34);
    bell.quadTo(14, 30, 14, 20);
    bell.quadTo(14, 8, 24, 8);
    bell.quadTo(34, 8, 34, 20);
    bell.quadTo(34, 30, 38, 34);
    bell.closeSubpath();
    p.drawPath(bell);
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(24, 39), 4, 4);
  }
  return image;
}

// The tab strip's pictures at 14 x 14 pixels, black on transparent: the window colours them.
QImage TabbarIcon(bool responsive) {
  QImage image = NewPicture(14, 14);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.3));
  p.setBrush(Qt::NoBrush);
  if (responsive) {
    p.drawRect(QRectF(1.5, 2.5, 9, 7));
    p.drawRect(QRectF(8.5, 5.5, 4, 7));
  } else {
    QPainterPath eye;
    eye.moveTo(1, 7);
    eye.quadTo(7, 1, 13, 7);
    eye.quadTo(7, 13, 1, 7);
    p.drawPath(eye);
    p.drawEllipse(QPointF(7, 7), 1.8, 1.8);
    p.drawLine(QPointF(2, 12), QPointF(12, 2));
  }
  return image;
}


// The design chooser's pictures, at double resolution where the grid halves them (190 wide and
// more): the five built-in layouts as plans of their areas, the loading tile, the marks of a
// design that cannot be read and of one without preview, and the button strip under the grid.
QImage DesignPlan(const QList<QRectF>& areas) {
  QImage image = NewPicture(190, 190);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(20, 20, 150, 150), 6, 6);
  p.setBrush(QColor(140, 170, 215));
  // Areas in a 100 x 100 plan of the page, inside its margins.
  for (const QRectF& a : areas) p.drawRoundedRect(QRectF(30 + a.x() * 1.3, 30 + a.y() * 1.3, a.width() * 1.3 - 3, a.height() * 1.3 - 3), 3, 3);
  return image;
}

QImage DesignEmpty(int layout) {
  switch (layout) {
    case 0: return DesignPlan({{0, 0, 100, 20}, {0, 20, 30, 60}, {30, 20, 70, 60}, {0, 80, 100, 20}});
    case 1: return DesignPlan({{0, 0, 100, 20}, {0, 20, 100, 60}, {0, 80, 100, 20}});
    case 2: return DesignPlan({{0, 0, 30, 80}, {30, 0, 40, 80}, {70, 0, 30, 80}, {0, 80, 100, 20}});
    case 3: return DesignPlan({{0, 0, 100, 33}, {0, 33, 100, 33}, {0, 66, 100, 34}});
    default: return DesignPlan({{0, 0, 100, 100}});
  }
}

QImage DesignBoxLoading() {
  QImage image = NewPicture(111, 111);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 200, 205), 4, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 8; ++i) {
    p.setOpacity(0.25 + i * 0.09);
    const double a = i * M_PI / 4;
    p.drawLine(QPointF(55.5 + 8 * std::cos(a), 55.5 + 8 * std::sin(a)), QPointF(55.5 + 16 * std::cos(a), 55.5 + 16 * std::sin(a)));
  }
  return image;
}

// The clip popups' stand-in for a clip whose icon is not made yet, at the size of that icon: a
// counter clip's two digits (41 x 27) and a background clip's corner (32 x 32), with three dots.
QImage ClipMenuLoading(int w, int h) {
  QImage image = NewPicture(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(210, 210, 215), 1));
  p.setBrush(QColor(244, 244, 246));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(180, 180, 186));
  for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(w / 2.0 + i * 8, h / 2.0), 2.5, 2.5);
  return image;
}

QImage DesignMark(bool invalid) {
  QImage image = NewPicture(190, 190);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(20, 20, 150, 150), 6, 6);
  if (invalid) {
    p.setPen(QPen(QColor(210, 50, 50), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(65, 65), QPointF(125, 125));
    p.drawLine(QPointF(125, 65), QPointF(65, 125));
  } else {
    p.setPen(QPen(QColor(170, 170, 178), 6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(50, 55, 90, 80), 6, 6);
    p.drawLine(QPointF(50, 78), QPointF(140, 78));
  }
  return image;
}

QImage DesignsBackground() {
  QImage image(752, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(236, 236, 236));
  return image;
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  bool ok = true;
  ok &= Save(MiniButton(QColor(255, 255, 255), QColor(236, 236, 236), QColor(178, 178, 178)), folder,
             "picMiniButton.png");
  ok &= Save(MiniButton(QColor(206, 206, 206), QColor(192, 192, 192), QColor(140, 140, 140)), folder,
             "picMiniButtonPressed.png");
  ok &= Save(MiniButton(QColor(248, 248, 248), QColor(244, 244, 244), QColor(218, 218, 218)), folder,
             "picMiniButtonDisabled.png");
  ok &= Save(IconAdd(), folder, "picIconAdd.png");
  ok &= Save(IconActivate(), folder, "picIconActivate.png");
  ok &= Save(IconCode(Qt::black), folder, "picIconCode.png");
  ok &= Save(IconCode(QColor(220, 30, 30)), folder, "picIconCodeRed.png");
  ok &= Save(IconExternalPreview(), folder, "picMiniButtonIconExternalPreview.png");
  ok &= Save(IconBack(), folder, "picMiniButtonIconBack.png");
  ok &= Save(IconButtonFile(), folder, "picIconButtonFile.png");
  ok &= Save(IconNoFile(), folder, "picIconNoFile.png");
  ok &= Save(IconFileDamaged(), folder, "picIconFileDamaged.png");
  ok &= Save(RecentsMenuIcon(), folder, "picRecentsMenuIcon.png");
  ok &= Save(MultiSpaceArrow(true), folder, "picMultiSpaceBack.png");
  ok &= Save(MultiSpaceArrow(false), folder, "picMultiSpaceForward.png");
  ok &= Save(MenuImageBoxArrow(true), folder, "picMenuImageBoxBack.png");
  ok &= Save(MenuImageBoxArrow(false), folder, "picMenuImageBoxForward.png");
  ok &= Save(BlogIcon(), folder, "picBlogIcon.png");
  ok &= Save(GuestbookIcon(), folder, "picGuestbookIcon.png");
  ok &= Save(LockedSelection(), folder, "picLockedSelection.png");
  ok &= Save(FormCheckboxTick(), folder, "picFormCheckboxTick.png");
  ok &= Save(FormPopupArrow(), folder, "picFormPopupArrow.png");
  ok &= Save(FormUpload(), folder, "picFormUpload.png");
  ok &= Save(FormScrollbar(), folder, "picFormScrollbar.png");
  ok &= Save(CaptchaPicture(false), folder, "picCaptchaLight.png");
  ok &= Save(CaptchaPicture(true), folder, "picCaptchaDark.png");
  for (const char* tool : {"Picture", "Shape", "Menu", "Button", "SocialMarketing", "Gallery", "Form", "Newsletter",
                           "Counter", "Path", "Frame", "Code", "Search", "Animation", "Product", "Cart", "3d",
                           "SolvantoBadge", "Area", "AreaMultiSpace", "Blog", "Guestbook"})
    ok &= Save(ToolIcon(tool), folder, (QStringLiteral("picToolIcon") + QString::fromLatin1(tool) + ".png").toLatin1().constData());
  for (const char* name : {"picProjectListPage", "picProjectListStartPage", "picProjectListExternalLink",
                           "picProjectListAlias", "picProjectListAliasFolder", "picProjectListTemplatePage",
                           "picProjectListTemplateArea", "picProjectListWidget", "picProjectListPlaceholder",
                           "picLockIcon"})
    ok &= Save(ProjectListPicture(QString::fromLatin1(name)), folder, (QString::fromLatin1(name) + ".png").toLatin1().constData());
  ok &= Save(ToolBoxLoading(), folder, "picToolBoxLoading.png");
  ok &= Save(TransparentBackground(), folder, "picTransparentBackground.png");
  ok &= Save(SolvantoBadge(), folder, "picSolvantoBadge.png");
  for (const char* item : {"Design", "Code", "Preview", "Publish", "Visit", "Help", "Manual", "News", "Trevalux"})
    ok &= Save(ToolbarIcon(item), folder,
               (QStringLiteral("picToolbarIcon") + QString::fromLatin1(item) + ".png").toLatin1().constData());
  ok &= Save(TabbarIcon(true), folder, "picTabbarResponsive.png");
  ok &= Save(TabbarIcon(false), folder, "picTabbarInvisible.png");
  ok &= Save(PublishLock(0), folder, "picPublishSsl.png");
  ok &= Save(PublishLock(1), folder, "picPublishSslUnlocked.png");
  ok &= Save(PublishLock(2), folder, "picPublishSslLocked.png");
  ok &= Save(Logo(), folder, "picLogo.png");
  for (int layout = 0; layout < 5; ++layout)
    ok &= Save(DesignEmpty(layout), folder, (QStringLiteral("picDesignEmpty") + QString::number(layout) + ".png").toLatin1().constData());
  ok &= Save(DesignBoxLoading(), folder, "picDesignBoxLoading.png");
  ok &= Save(ClipMenuLoading(41, 27), folder, "picCounterMenuLoading.png");
  ok &= Save(ClipMenuLoading(32, 32), folder, "picBackgroundClipsLoading.png");
  ok &= Save(DesignMark(true), folder, "picDesignInvalid.png");
  ok &= Save(DesignMark(false), folder, "picDefaultDesign.png");
  ok &= Save(DesignsBackground(), folder, "picDesignsBackground.png");
  ok &= Save(StartTile(752, 172, 3), folder, "picStartAction.png");
  ok &= Save(StartTile(752, 138, 1), folder, "picStartRecentsTop.png");
  ok &= Save(StartTile(752, 140, 2), folder, "picStartRecentsBottom.png");
  for (const char* icon : {"New", "Help", "Recent"})
    ok &= Save(StartIcon(icon), folder, (QStringLiteral("picStartIcon") + QString::fromLatin1(icon) + ".png").toLatin1().constData());
  return ok ? 0 : 1;
}
