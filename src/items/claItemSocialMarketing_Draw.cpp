// The social sharing item on the canvas: the buttons of its mode cut from the glyph strips, laid
// out in rows, and the smallest size that holds them.
#include "claItemSocialMarketing.h"

#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claResources.h"

namespace {
constexpr qint64 kInfoWidth = 35;
constexpr int kShareCells = 23;
constexpr int kFollowCells = 12;

// The cells in strip order, each by its switch; the share strip has a cell for every service
// Shariff ever offered, the canvas shows those the page will.
const char16_t* const kShareCellKeys[kShareCells] = {
    u"Facebook", u"Twitter", u"Linkedin", u"Googleplus", u"Pinterest", u"Xing", u"Tumblr", u"Flattr",
    u"Diaspora", u"Reddit", u"StumbleUpon", u"WhatsApp", u"Threema", u"Weibo", u"TencentWeibo", u"Qzone",
    u"Telegram", u"Vk", u"Flipboard", u"AddThis", u"Mail", u"Print", u"Info"};

QImage Strip(bool follow, qint64 theme) {
  const char16_t* base = follow ? u"picFollow" : u"picShareShariff";
  const QString suffix = theme == 1 ? QStringLiteral("Grey") : theme == 2 ? QStringLiteral("White") : QString();
  return claResources::Picture(QString(QString::fromUtf16(base) + suffix));
}
}  // namespace

QSize claItemSocialMarketing::CellSize(bool follow) {
  const QImage strip = Strip(follow, 0);
  if (strip.isNull()) return {};
  const int n = follow ? kFollowCells : kShareCells;
  return QSize(int(strip.width() * 0.5), int(double(strip.height()) / n * 0.5));
}

std::vector<int> claItemSocialMarketing::ShownCells() const {
  const claDynamicVariables& d = Dyn();
  std::vector<int> cells;
  if (d.GetInt(u"SocialType") == 0) {
    const auto& services = ShareServices();
    for (int i = 0; i < kShareCells; ++i)
      if (services[size_t(i)].offered && d.GetBool(kShareCellKeys[i])) cells.push_back(i);
  } else {
    const auto& networks = FollowNetworks();
    for (int i = 0; i < kFollowCells; ++i)
      if (networks[size_t(i)].offered && d.GetBool(networks[size_t(i)].key)) cells.push_back(i);
  }
  return cells;
}

std::vector<claItemSocialMarketing::Cell> claItemSocialMarketing::Layout(qint64 width) const {
  const bool follow = Dyn().GetInt(u"SocialType") != 0;
  const QSize cell = CellSize(follow);
  std::vector<Cell> cells;
  if (cell.isEmpty()) return cells;
  qint64 x = 0, row = 0;
  for (int i : ShownCells()) {
    const qint64 w = !follow && i == kShareCells - 1 ? kInfoWidth : cell.width();
    // A button that would end more than 10 units past the width opens a new row.
    if (width + 10 < x + w) {
      row += cell.height();
      x = 0;
    }
    cells.push_back({i, x, row, w});
    x += w;
  }
  return cells;
}

void claItemSocialMarketing::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64, bool) {
  const bool follow = Dyn().GetInt(u"SocialType") != 0;
  const QSize cell = CellSize(follow);
  const QImage strip = Strip(follow, Dyn().GetInt(u"Theme"));
  if (cell.isEmpty() || strip.isNull()) return;
  const int n = follow ? kFollowCells : kShareCells;
  const qint64 sh = strip.height() / n;
  for (const Cell& c : Layout(width))
    g.DrawPicture(strip, x + c.left, y + c.top, c.width, cell.height(), 0, qint64(double(c.index) * strip.height() / n),
                  2 * c.width, sh);
}

void claItemSocialMarketing::Event_CalculateMinMax() {
  const bool follow = Dyn().GetInt(u"SocialType") != 0;
  const QSize cell = CellSize(follow);
  if (cell.isEmpty()) {
    MinWidth = MinHeight = 1;
    return;
  }
  // Rows wrap against the content width, as the drawing wraps them: borders and paddings take no
  // room from the buttons.
  const claDynamicVariables& d = Dyn();
  const qint64 width = d.GetInt(u"Width") - d.GetInt(u"BorderLeftWidth") - d.GetInt(u"PaddingLeft") -
                       d.GetInt(u"PaddingRight") - d.GetInt(u"BorderRightWidth");
  MinWidth = std::max<qint64>(1, cell.width() - 10);
  const std::vector<Cell> cells = Layout(width);
  MinHeight = std::max<qint64>(1, (cells.empty() ? 0 : cells.back().top) + cell.height() - 10);
}
