// Draws the property panel's double-resolution picture sheets into data/pictures/panel/.
// Build and run once after changing the artwork:
//   g++ -std=c++20 -fPIC scripts/tools/make-panel-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mkpics
//   QT_QPA_PLATFORM=offscreen /tmp/mkpics data/pictures/panel
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {
// Each block in main builds one transparent sheet, paints its states into cells at fixed pixel
// offsets, ends the painter and saves the sheet under a fixed name. The blocks share only the
// colours and helpers here, so one sheet can change without touching another. Within a block the
// painter keeps its last pen and brush from one shape to the next, which makes the order of the
// set calls matter.
const QColor kBlue(0, 105, 217), kGrey(150, 150, 150), kDark(90, 90, 90), kLight(235, 235, 235);

// The fill is needed because a new QImage holds uninitialised memory; pixels no shape covers would
// otherwise be saved as noise.
QImage Sheet(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// A render hint belongs to one painter, so this is called again for each sheet.
void Prepare(QPainter& p) { p.setRenderHint(QPainter::Antialiasing, true); }

// State 0 disabled, 1 normal, 2 pressed.
QColor Frame(int state) { return state == 0 ? QColor(190, 190, 190) : state == 2 ? kBlue.darker(130) : kDark; }

// In a 32-pixel cell at the origin the box runs from 3 to 29. The 2-pixel pen is centred on that
// edge and reaches 2 to 30, so neighbouring cells never touch. The tick then goes (9, 16), (14,
// 22), (23, 10).
void CheckboxCell(QPainter& p, QRectF r, bool checked, int state) {
  const QRectF box = r.adjusted(3, 3, -3, -3);
  p.setPen(QPen(Frame(state), 2));
  // This is the unchecked fill; the two tests below replace it when the box is checked.
  p.setBrush(state == 2 ? kLight : Qt::white);
  if (checked && state != 0) p.setBrush(state == 2 ? kBlue.darker(130) : kBlue);
  if (checked && state == 0) p.setBrush(QColor(200, 200, 200));
  p.drawRoundedRect(box, 5, 5);
  if (checked) {
    QPainterPath tick;
    tick.moveTo(box.left() + 6, box.center().y());
    tick.lineTo(box.left() + 11, box.bottom() - 7);
    tick.lineTo(box.right() - 6, box.top() + 7);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }
}

// The lines run corner to corner of r, and the round caps reach half the pen width beyond it. The
// pen stays set afterwards, while the brush is left alone.
void Cross(QPainter& p, QRectF r, QColor color, double width) {
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomLeft());
}

// Sets both pen and brush itself, so nothing left from an earlier shape shows, but the caller must
// set its own again before drawing on.
void Capsule(QPainter& p, QRectF r, QColor fill, QColor frame) {
  p.setPen(QPen(frame, 2));
  p.setBrush(fill);
  p.drawRoundedRect(r, 10, 10);
}
}  // namespace

int main(int argc, char** argv) {
  // Qt takes the options it knows, such as -platform, out of argc and argv here, so the folder is
  // read only afterwards.
  QGuiApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("data/pictures/panel");
  QDir().mkpath(out);
  auto save = [&](const QImage& image, const char* name) { image.save(out + "/" + name + ".png"); };

  {  // enabling check box: 2 columns (unchecked, checked) x 3 rows (disabled, normal, pressed)
    QImage image = Sheet(64, 96);
    QPainter p(&image);
    Prepare(p);
    // The row is passed on as the state, so the row order must match the numbering Frame uses.
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 3; ++row) CheckboxCell(p, QRectF(col * 32, row * 32, 32, 32), col == 1, row);
    // The painter is ended before the image is written, since it would otherwise still be active
    // on it; the other sheets do the same.
    p.end();
    save(image, "picPropertyCheckbox");
  }
  for (int active = 0; active < 2; ++active) {  // the variant value button, 20 x 22 points
    QImage image = Sheet(40, 44);
    QPainter p(&image);
    Prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? kBlue.darker(140) : kBlue);
    // The disc is centred on (20, 22), the middle of the sheet, and so is the cross: 14 + 12 / 2 =
    // 20 and 16 + 12 / 2 = 22.
    p.drawEllipse(QRectF(6, 8, 28, 28));
    Cross(p, QRectF(14, 16, 12, 12), Qt::white, 3.5);
    p.end();
    save(image, active ? "picDeleteMqValueActive" : "picDeleteMqValue");
  }
  {  // button: three bands of 46 rows (inactive, normal, pressed); caps 24 wide, middle at 24
    QImage image = Sheet(100, 138);
    QPainter p(&image);
    Prepare(p);
    // Indexed by band. Each capsule covers rows 4 to 42 of its band, 50 to 88 in the second, and
    // its pen adds one more on either side.
    const QColor fills[3] = {QColor(240, 240, 240), Qt::white, kBlue};
    for (int band = 0; band < 3; ++band)
      Capsule(p, QRectF(2, band * 46 + 4, 96, 38), fills[band], band == 2 ? kBlue.darker(130) : Frame(band));
    p.end();
    save(image, "picPropertyButton");
  }
  {  // popup field: two bands of 46 rows (inactive, active); caps 46 wide, middle at 46
    QImage image = Sheet(140, 92);
    QPainter p(&image);
    Prepare(p);
    for (int band = 0; band < 2; ++band) {
      const double top = band * 46;
      Capsule(p, QRectF(3, top + 4, 134, 38), Qt::white, band ? kDark : QColor(190, 190, 190));
      QPainterPath arrows;  // up and down chevrons in the right cap
      // The chevrons mirror each other about top + 23, the middle of the band. They start at 110,
      // inside the right cap, which begins at 140 - 46 = 94.
      arrows.moveTo(110, top + 19); arrows.lineTo(116, top + 13); arrows.lineTo(122, top + 19);
      arrows.moveTo(110, top + 27); arrows.lineTo(116, top + 33); arrows.lineTo(122, top + 27);
      p.setPen(QPen(band ? kBlue : kGrey, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(arrows);
    }
    p.end();
    save(image, "picPropertyPopupmenu");
  }
  {  // media file glyphs: columns no-file, file, remove; rows disabled, normal, pressed
    QImage image = Sheet(108, 108);
    QPainter p(&image);
    Prepare(p);
    for (int row = 0; row < 3; ++row) {
      const QColor c = row == 0 ? QColor(190, 190, 190) : row == 2 ? kBlue.darker(130) : kDark;
      const double top = row * 36;
      QPainterPath page;
      page.moveTo(9, top + 4); page.lineTo(22, top + 4); page.lineTo(28, top + 10);
      page.lineTo(28, top + 32); page.lineTo(9, top + 32); page.closeSubpath();
      p.setPen(QPen(c, 2.5, Qt::DashLine));
      // Without this the brush left by the previous row's disc would fill the dashed page, grey in
      // the second row and red in the third.
      p.setBrush(Qt::NoBrush);
      p.drawPath(page);
      p.setPen(QPen(c, 2.5));
      p.setBrush(row == 0 ? QColor(240, 240, 240) : QColor(225, 236, 250));
      // translated returns a moved copy, so the same outline serves both columns.
      p.drawPath(page.translated(36, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(row == 0 ? QColor(190, 190, 190) : QColor(200, 60, 50));
      // Disc and cross share the centre (90, top + 18), the middle of the third 36-pixel cell.
      p.drawEllipse(QRectF(78, top + 6, 24, 24));
      Cross(p, QRectF(85, top + 13, 10, 10), Qt::white, 3);
    }
    p.end();
    save(image, "picPropertyFile");
  }
  {  // the small close widget: its width is the media file editor's remove zone
    QImage image = Sheet(24, 24);
    QPainter p(&image);
    Prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 50));
    p.drawEllipse(QRectF(2, 2, 20, 20));
    Cross(p, QRectF(8, 8, 8, 8), Qt::white, 2.5);
    p.end();
    save(image, "picCloseWidget");
  }
  {  // slider strip, 100 x 32: active track 3-6, left end 7-10, inactive track 17-20,
     // handle cells of 26 at 21 (normal), 47 (inactive), 73 (pressed)
    QImage image = Sheet(100, 32);
    QPainter p(&image);
    Prepare(p);
    // Whole-pixel edges keep antialiasing from blending these pieces into the columns beside them.
    // Rows 13 to 18 centre the track on 16, as the handles are.
    p.fillRect(QRectF(3, 13, 4, 6), QColor(200, 200, 200));
    p.fillRect(QRectF(7, 13, 4, 6), kBlue);
    p.fillRect(QRectF(17, 13, 4, 6), QColor(225, 225, 225));
    // Here the normal state comes first and the inactive one second, unlike the other sheets, so k
    // cannot be passed to Frame.
    const QColor handles[3] = {Qt::white, QColor(235, 235, 235), QColor(215, 228, 250)};
    for (int k = 0; k < 3; ++k) {
      p.setPen(QPen(k == 1 ? QColor(190, 190, 190) : kDark, 2));
      p.setBrush(handles[k]);
      // For k = 2 the cell starts at 73 and the circle spans 75 to 97, or 74 to 98 with its pen.
      p.drawEllipse(QRectF(21 + 26 * k + 2, 5, 22, 22));
    }
    p.end();
    save(image, "picPropertySlider");
  }
  {  // message icons: warning above, information below
    QImage image = Sheet(32, 64);
    QPainter p(&image);
    Prepare(p);
    QPainterPath triangle;
    triangle.moveTo(16, 3); triangle.lineTo(30, 28); triangle.lineTo(2, 28); triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 160, 0));
    p.drawPath(triangle);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(2, 34, 28, 28));
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 11), QPointF(16, 19));
    // A point drawn with a round cap becomes a dot as wide as the pen.
    p.drawPoint(QPointF(16, 24));
    p.drawLine(QPointF(16, 46), QPointF(16, 55));
    p.drawPoint(QPointF(16, 40));
    p.end();
    save(image, "picPropertyMessage");
  }
  {  // link picture: at rest above, pressed below
    QImage image = Sheet(32, 64);
    QPainter p(&image);
    Prepare(p);
    for (int k = 0; k < 2; ++k) {
      const double top = k * 32;
      // The second pass would otherwise outline its disc with the white pen of the first arrow.
      p.setPen(Qt::NoPen);
      p.setBrush(k ? kBlue.darker(140) : kBlue);
      p.drawEllipse(QRectF(2, top + 2, 28, 28));
      QPainterPath arrow;
      arrow.moveTo(11, top + 21); arrow.lineTo(21, top + 11);
      // The new moveTo starts a separate stroke for the head, whose corner at (21, top + 11) is
      // where the shaft ends.
      arrow.moveTo(13, top + 11); arrow.lineTo(21, top + 11); arrow.lineTo(21, top + 19);
      p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(arrow);
    }
    p.end();
    save(image, "picPropertyMessageLink");
  }
  return 0;
}
