/*
 * Lays out, paints and hit-tests a scrolling grid of design tiles. Painting and clicking both walk
 * the entries through Place, so a click finds the tile drawn at the same scroll offset, while Rows
 * repeats its wrap test to size the scroll range. Each paint first settles the bar through
 * UpdateBar, which may reset the offset, and only then reads it. A press changes Selected, which
 * the next paint highlights and GetSelectedItem turns into a layout or a file.
 */
#include "claDesigns.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claHost.h"
#include "claUiColor.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
QColor Ui(claColor claUiColor::*field) {
  const auto colors = Host().UiColor();
  return colors ? ((*colors).*field).ToQColor() : QColor(Qt::gray);
}
}  // namespace

claDesigns::claDesigns(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Qt no longer clears the background, so paintEvent must fill the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

claDesignChoice claDesigns::GetSelectedItem() const {
  claDesignChoice choice;
  if (Selected < kBuiltIns) {
    choice.layout = Selected;
    return choice;
  }
  // Entry 5 is File[1], because index 0 is the spare; an index past the list yields layout -1.
  const qint64 k = Selected - 4;
  if (k >= 1 && k < qint64(File.size())) {
    choice.isFile = true;
    choice.file = File[size_t(k)];
  } else {
    choice.layout = -1;  // stands for no layout
  }
  return choice;
}

// Width 500 leaves 470 % 141 = 47 spare pixels, so the margin is 30 + 23 = 53; three tiles start
// at 53, 194 and 335, and the last ends at 446, within the right limit of 447.
int claDesigns::LeftMargin(int width) { return kSideMargin + ((width - kSideMargin) % kPitch) / 2; }

int claDesigns::Rows(int width, qint64 entries) {
  const int margin = LeftMargin(width);
  int rows = 0;
  int x = margin;
  for (qint64 e = 0; e < entries; ++e) {
    if (e == 0) {
      rows = 1;
    } else if (x + kTile > width - margin) {
      x = margin;
      ++rows;
    }
    x += kPitch;
  }
  return rows;
}

// The walk stops as soon as place returns true, which lets a hit test end early.
template <typename F>
void claDesigns::Place(int top, F&& place) const {
  const int w = width();
  const int margin = LeftMargin(w);
  int x = margin;
  const qint64 entries = EntryCount();
  for (qint64 e = 0; e < entries; ++e) {
    if (x + kTile > w - margin) {
      x = margin;
      top += kRowPitch;
    }
    if (place(e, x, top)) return;
    x += kPitch;
  }
}

int claDesigns::FirstRowTop(int v) const { return QFontInfo(font()).pixelSize() + 30 - v; }

qint64 claDesigns::GetDesignOfPosition(int px, int py) const {
  const int v = Bar ? Bar->value() : 0;
  qint64 hit = Selected;
  Place(FirstRowTop(v), [&](qint64 entry, int x, int y) {
    // The hit area is 128 high against the tile's 111, so the label below counts too; the edges
    // themselves do not.
    if (x < px && px < x + kTile && y < py && py < y + kHitHeight) {
      hit = entry;
      return true;
    }
    return false;
  });
  return hit;
}

void claDesigns::UpdateBar() {
  if (!Bar) return;
  const int content = ContentHeight(width(), EntryCount());
  if (height() < content) {
    // Bar->x() serves as a width here, so the grid must start at x 0 in the bar's parent.
    if (width() != Bar->x() + 1) resize(Bar->x() + 1, height());
    // The offset returns to 0 only when the bar appears or disappears; ordinary repaints keep it.
    if (Bar->isHidden()) {
      Bar->show();
      Bar->setValue(0);
    }
    Bar->setMaximum(std::max(0, content - height()));
  } else {
    if (width() != Bar->x() + Bar->width()) resize(Bar->x() + Bar->width(), height());
    if (!Bar->isHidden()) {
      Bar->hide();
      Bar->setValue(0);
    }
  }
}

QString claDesigns::Label(qint64 entry) const {
  if (entry < kBuiltIns) return Multilingual::GetString(QStringLiteral("DesignsBlankWebsite") + QString::number(entry));
  const QString name = QFileInfo(File[size_t(entry - 4)]).fileName();
  // Cut at the first dot, so shop.v2.x is labelled shop.
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

QImage claDesigns::Picture(qint64 entry) const {
  if (entry < kBuiltIns)
    return claControlPictures::Resource(QStringLiteral("picDesignEmpty") + QString::number(entry) + QStringLiteral(".png"));
  // The index is unchecked, so PreviewPicture must grow together with File.
  return PreviewPicture[size_t(entry - 4)];
}

void claDesigns::paintEvent(QPaintEvent*) {
  UpdateBar();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(rect(), Ui(&claUiColor::ComponentsBackground));
  const int v = Bar ? Bar->value() : 0;
  const int s = QFontInfo(font()).pixelSize();
  const QColor ink = Ui(&claUiColor::ComponentsFont);

  QFont title = font();
  title.setBold(true);
  p.setFont(title);
  p.setPen(ink);
  const QString heading = Multilingual::GetString(QStringLiteral("DesignsChooseDesign"));
  p.drawText((width() - QFontMetrics(title).horizontalAdvance(heading)) / 2, s + 15 - v, heading);

  QFont labelFont = font();
  labelFont.setPixelSize(10);
  labelFont.setBold(false);
  p.setFont(labelFont);
  const QFontMetrics metrics(labelFont);
  const QImage loading = claControlPictures::Resource(QStringLiteral("picDesignBoxLoading.png"));
  Place(FirstRowTop(v), [&](qint64 entry, int x, int y) {
    if (y > height() || y + kRowPitch < 0) return false;  // off screen
    const bool selected = entry == Selected;
    const QColor tile = Ui(selected ? &claUiColor::ComponentsItemSelected : &claUiColor::ComponentsItem);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(x, y, kTile, kTile), 8, 8);
    const QImage picture = Picture(entry);
    if (picture.isNull()) {
      p.drawImage(QPointF(x, y), loading);
    } else if (picture.width() >= 96) {
      // Double resolution: drawn at half its size.
      const double w = picture.width() / 2.0, h = picture.height() / 2.0;
      p.drawImage(QRectF(x + (kTile - w) / 2, y + (kTile - h) / 2, w, h), picture);
    } else {
      p.drawImage(QPointF(x + (kTile - picture.width()) / 2.0, y + (kTile - picture.height()) / 2.0), picture);
    }
    const QString label = Label(entry);
    const int sw = metrics.horizontalAdvance(label);
    p.setPen(ink);
    if (selected) {
      p.setPen(Qt::NoPen);
      // The brush still holds the tile colour, so the pill matches the selected tile. Its label is
      // drawn in full, whereas the others are cut to 126 pixels.
      p.drawRoundedRect(QRectF(x + (kTile - sw) / 2.0 - 7, y + 113, sw + 14, 15), 7.5, 7.5);
      p.setPen(ink);
      p.drawText(QPointF(x + (kTile - sw) / 2.0, y + 124), label);
    } else {
      const QString shown = metrics.elidedText(label, Qt::ElideRight, 126);
      const int shownWidth = metrics.horizontalAdvance(shown);
      p.drawText(QPointF(x - 7 + std::max(0, (126 - shownWidth) / 2), y + 124), shown);
    }
    return false;
  });
}

void claDesigns::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Selected = GetDesignOfPosition(at.x(), at.y());
  Q_EMIT Change();
  update();
}

// The first press of the pair has already gone through mousePressEvent and set Selected.
void claDesigns::mouseDoubleClickEvent(QMouseEvent*) { Q_EMIT DoubleClick(); }

void claDesigns::wheelEvent(QWheelEvent* event) {
  // One usual wheel notch of 120 scrolls 30 pixels; the bar clamps the result to its range.
  if (Bar && !Bar->isHidden()) Bar->setValue(Bar->value() - event->angleDelta().y() / 4);
}
