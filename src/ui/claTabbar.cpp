/*
 * Draws a strip of tabs and maps the mouse to them. The owner fills Tab through AddTab, and
 * RefreshTabs empties it and asks for a refill. paintEvent decides which tabs fit and stores their
 * places, and GetTabFromPosition reads those places back, so a hit refers to the last paint rather
 * than to the current list or width. The mouse handlers keep the result in mHover and mPressed: a
 * tab index, -1 for nothing, or -10 for the "..." cell.
 */
#include "claTabbar.h"

#include "claHost.h"
#include "claUiColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr int kFixedWidth = 130;
constexpr int kMoreWidth = 50;
constexpr int kTextSize = 12;
constexpr int kBaseline = kTextSize + 4;
constexpr int kPictureTop = 4;

QColor Colour(const claColor& c) { return QColor(c.Red(), c.Green(), c.Blue()); }

// A picture counts as wide as its pixels at the strip's scale.
double PictureWidth(const QImage& picture) { return picture.width() / picture.devicePixelRatio(); }
}  // namespace

claTabbar::claTabbar(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt then does not clear the widget before painting, so paintEvent has to fill the whole area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void claTabbar::AddTab(const QString& caption, int type, const QVariant& tag, const QImage& icon,
                       std::shared_ptr<const std::vector<QImage>> buttons) {
  claTabbarTab tab;
  tab.Caption = caption;
  tab.Type = type;
  tab.Tag = tag;
  tab.Icon = icon;
  tab.Button = std::move(buttons);
  Tab.push_back(std::move(tab));
}

void claTabbar::RefreshTabs() {
  // The list is already empty when ResetTabs goes out, so a handler can refill it. Selected stays
  // the same index, whatever tab lands there.
  Tab.clear();
  Q_EMIT ResetTabs();
}

void claTabbar::OpenStrip() {
  if (mOpened) return;
  // Runs once, however often the strip is shown again. The defaults are set before Open, so a
  // handler can still choose another tab.
  mOpened = true;
  mPressed = -1;
  Selected = 2;
  Q_EMIT Open();
}

void claTabbar::showEvent(QShowEvent*) { OpenStrip(); }

void claTabbar::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const std::shared_ptr<const claUiColor> current = Host().UiColor();
  const claUiColor colours = current ? *current : claUiColor();
  QFont f = font();
  f.setPixelSize(kTextSize);
  g.setFont(f);
  const QFontMetricsF metrics(f);
  const int w = width(), h = height();
  g.fillRect(0, 0, w, h, Colour(colours.TabbarBackground));

  // Fit: every tab is reckoned at least 130 wide, and the tabs drawn are a prefix of the list.
  mHasMore = false;
  mLastDrawn = int(Tab.size()) - 1;
  int fixed = 0;
  for (int i = 0; i < int(Tab.size()); ++i) {
    // At width 300 with four tabs, two need 260 and fit, but a third needs 390, so mLastDrawn is 1
    // and "..." appears.
    if (w < (i + 1) * kFixedWidth) {
      mLastDrawn = i - 1;
      mHasMore = true;
      break;
    }
    if (Tab[size_t(i)].Type == 1) ++fixed;
  }
  const int free = w - (mHasMore ? kMoreWidth : 0);
  const int flexible = mLastDrawn - fixed + 1;
  // In that case 250 is left for tabs: two flexible ones get 125 each, or a single one beside a
  // fixed tab gets 120. Rounding up avoids a gap at the right: three tabs in 400 get 134 each, and
  // the last runs 2 past the edge.
  const int share = flexible > 0 ? int(std::ceil(double(free - kFixedWidth * fixed) / flexible)) : 0;

  int x = 0;
  for (int j = 0; j <= mLastDrawn; ++j) {
    claTabbarTab& tab = Tab[size_t(j)];
    const int tw = tab.Type == 1 ? kFixedWidth : share;
    const int right = x + tw;
    // While the pointer is on a tab's button, the press belongs to the button and does not
    // highlight the tab.
    if (j == Selected || (j == mPressed && !mButtonHover)) g.fillRect(x, 0, tw, h, Colour(colours.TabbarBackgroundSelected));
    g.fillRect(right, 0, 1, h, Colour(colours.TabbarBorder));
    const int iconW = tab.Icon.isNull() ? 0 : int(PictureWidth(tab.Icon) + 4);
    const double capW = metrics.horizontalAdvance(tab.Caption);
    // Icon and caption are centred as one block; a caption wider than the tab makes the offset
    // negative.
    const int off = int((tw - iconW - capW) / 2);
    if (!tab.Icon.isNull()) g.drawImage(QPointF(x + off, kPictureTop), tab.Icon);
    g.setPen(Colour(colours.TabbarFont));
    g.drawText(QPointF(x + off + iconW, kBaseline), tab.Caption);
    if (j == mHover && tab.Button && tab.Button->size() >= 2) {
      const std::vector<QImage>& b = *tab.Button;
      // Recorded only while the button is drawn, that is, for the hovered tab; the hit test relies
      // on it.
      tab.ButtonLeft = int(right - 4 - PictureWidth(b[0]));
      // A two-picture button has no pressed look: it keeps its hover picture.
      const QImage& picture = !mButtonHover ? b[0] : (j == mPressed && b.size() >= 3 ? b[2] : b[1]);
      g.drawImage(QPointF(tab.ButtonLeft, kPictureTop), picture);
    }
    tab.DrawLeft = x;
    x = right;
  }
  if (mHasMore) {
    if (mPressed == -10) g.fillRect(x, 0, kMoreWidth, h, Colour(colours.TabbarBackgroundSelected));
    const QString more = QStringLiteral("...");
    g.setPen(Colour(colours.TabbarFont));
    g.drawText(QPointF(x + (kMoreWidth - metrics.horizontalAdvance(more)) / 2, kBaseline), more);
  }
  g.fillRect(0, h - 1, w, 1, Colour(colours.BorderGrey));
}

int claTabbar::GetTabFromPosition(int x, int y, bool& onButton) const {
  const int w = width(), h = height();
  // onButton is written only when a tab is hit; for the other results the caller's value stays.
  if (x < 1 || x >= w || y < 1 || y >= h) return -1;
  if (mHasMore && x > w - kMoreWidth) return -10;
  // Only the tabs of the last paint, at its places; a list refreshed since may be shorter.
  for (int n = std::min(mLastDrawn, int(Tab.size()) - 1); n >= 0; --n) {
    const claTabbarTab& tab = Tab[size_t(n)];
    // Searching from the right, the first tab that starts left of x is the hit. With tabs at 0 and
    // 125, x = 125 still belongs to the first, whose border is drawn there, and 126 to the second.
    if (tab.DrawLeft < x) {
      onButton = tab.ButtonLeft >= 1 && tab.ButtonLeft < x;
      return n;
    }
  }
  return -1;
}

void claTabbar::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  mPressed = GetTabFromPosition(p.x(), p.y(), mButtonHover);
  event->accept();  // the drags and the release of this press come here
  update();
}

void claTabbar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // During a drag the pressed tab follows the pointer, while mHover keeps its value.
  if (event->buttons() & Qt::LeftButton) mPressed = GetTabFromPosition(p.x(), p.y(), mButtonHover);
  else mHover = GetTabFromPosition(p.x(), p.y(), mButtonHover);
  update();
}

void claTabbar::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The tab under the pointer at release counts, not the one where the press began.
  mPressed = GetTabFromPosition(p.x(), p.y(), mButtonHover);
  // Index 0 raises no Action. Selected is not changed here either; that is left to whoever handles
  // Action.
  if (mPressed >= 1 && mPressed < int(Tab.size())) {
    const claTabbarTab tab = Tab[size_t(mPressed)];  // a handler may refresh the list
    Q_EMIT Action(tab);
  } else if (mPressed == -10) {
    Host().Beep();
  }
  mPressed = -1;
  update();
}

void claTabbar::leaveEvent(QEvent*) {
  // Without a hovered tab the next paint draws no button.
  mHover = -1;
  update();
}
