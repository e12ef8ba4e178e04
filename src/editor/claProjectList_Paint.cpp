// The project list's layout, hit tests and drawing.
#include "claProjectList.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageTree.h"
#include "claProject.h"
#include "claUiColor.h"

#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QScrollBar>
#include <algorithm>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
const QString kPageTemplates = QStringLiteral("pagetemplate");
const QString kAreaTemplates = QStringLiteral("pagearea");
constexpr int kIconSize = 16;

enum RowKind { Headline = 0, PageRow = 1, TemplatePageRow = 2, AreaTemplateRow = 3 };

// `icon` in one colour: its shape as a mask over a buffer filled with `ink`, kept per colour.
QImage Tinted(const QString& name, const QColor& ink) {
  static QHash<QString, QImage> cache;
  const QString key = name + QLatin1Char('/') + QString::number(ink.rgba(), 16);
  auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  const QImage shape = claProjectList::Picture(name);
  QImage buffer(shape.size(), QImage::Format_ARGB32_Premultiplied);
  // Has to match the shape's ratio before the painter opens. On a buffer of ratio 1, a shape of
  // ratio 2 would cover only half the width and height.
  buffer.setDevicePixelRatio(shape.devicePixelRatio());
  buffer.fill(ink);
  QPainter g(&buffer);
  // DestinationIn keeps the ink already in the buffer and scales it by the alpha of the shape, so
  // the picture's own colours don't matter.
  g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  g.drawImage(0, 0, shape);
  g.end();
  return *cache.insert(key, buffer);
}

// Reads one colour through a member pointer. The local shared pointer keeps the colour set alive
// during the read, and black stands in when there is no set.
QColor Ui(claColor claUiColor::*field) {
  const std::shared_ptr<const claUiColor> colours = claControlServices::Current().UiColor();
  return colours ? ((*colours).*field).ToQColor() : QColor(Qt::black);
}
}  // namespace

QImage claProjectList::Picture(const QString& name) {
  QImage picture = claControlPictures::Resource(name + QStringLiteral(".png"));
  // A picture 32 pixels wide therefore counts as 16 wide in the list's coordinates, which is why
  // sizes are taken from deviceIndependentSize.
  picture.setDevicePixelRatio(2);  // drawn at double resolution
  return picture;
}

int claProjectList::ScrollOffset() const { return mBar ? mBar->value() : 0; }

// Names, icons and locks are not mixed in, because drawing reads them from the project each time;
// a rename needs a repaint but no new layout. Multiplying after each xor makes the order count, so
// two siblings changing places give another value.
quint64 claProjectList::LayoutSignature() const {
  quint64 h = 1469598103934665603ull ^ quintptr(mProject);
  auto mix = [&h](quint64 v) { h = (h ^ v) * 1099511628211ull; };
  mix(mStatusGeneration);
  if (!mProject) return h;
  const claPageTree& tree = claPageTree::Of(*mProject);
  mix(tree.Size());
  for (size_t i = 1; i < tree.Size(); ++i) {
    mix(quint64(tree.IdAt(i)));
    mix(quint64(tree.ParentAt(i)));
  }
  for (const auto* list : {&mProject->TemplatePage}) {
    mix(list->size());
    for (size_t i = 1; i < list->size(); ++i) mix(quintptr((*list)[i].get()));
  }
  mix(mProject->TemplateArea.size());
  for (size_t i = 1; i < mProject->TemplateArea.size(); ++i) mix(quintptr(mProject->TemplateArea[i].get()));
  return h;
}

// First step of each paint: it turns the project into mRows, whose unscrolled positions serve the
// drawing and the hit tests alike. The offset and the tree pointer are refreshed before the early
// return, since scrolling changes no row and leaves the signature as it is.
void claProjectList::Layout() {
  mLayoutOffset = ScrollOffset();
  mPaintTree = mProject ? &claPageTree::Of(*mProject) : nullptr;
  // The rows are laid out again only when something they depend on changed; the result is the
  // one a fresh layout gives, and a paint of a large open tree does not pay a walk of it.
  const quint64 signature = LayoutSignature();
  if (mLaidOut && signature == mLayoutSignature) return;
  mLayoutSignature = signature;
  mRows.clear();
  mDrawedOrder.clear();
  mLaidOut = true;
  int y = 0;
  size_t position = 0;
  // Appends a row at the running y and moves y past it, so rows never leave gaps, which RowAt
  // relies on. At level 2 the triangle starts at 30, the icon at 44 and the text at 66. The
  // captured position means something for page rows only; headlines enter the drawing order as 0.
  auto add = [&](const claListKey& key, int height, int level, bool triangle, int kind) {
    Row row;
    row.key = key;
    row.y = y;
    row.height = height;
    row.level = level;
    row.widgetX = triangle ? kIndent * level + 10 : -1;
    row.textX = kIndent * level + 24 + kIconSize + 6;
    row.kind = kind;
    row.position = position;
    mRows.push_back(std::move(row));
    mDrawedOrder.push_back(key.Id());
    y += height;
  };
  add(claListKey::Group(QString()), kHeadlineHeight, 0, false, Headline);
  // Without a project the list consists of the project headline alone.
  if (!mProject) return;

  // The page tree, depth first from the top pages, children in page-list order; a page met twice
  // (looping parent links) is drawn once.
  const claPageTree& tree = claPageTree::Of(*mProject);
  std::vector<char> drawn(tree.Size(), 0);
  struct Step {
    size_t position;
    int level;
  };
  std::vector<Step> stack;
  const std::vector<size_t>& roots = tree.ChildrenOf(0);
  // Pushed in reverse because the stack hands out the last one first. With top pages A and D, and
  // B and C below an open A, the rows come out as A, B, C, D.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, 1});
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    // Checked again here because a page can be pushed twice before it is popped for the first
    // time.
    if (drawn[step.position]) continue;
    drawn[step.position] = 1;
    const qint64 id = tree.IdAt(step.position);
    const std::vector<size_t>& children = tree.ChildrenOf(id);
    const claListKey key = claListKey::Entry(id);
    // Recorded so that drawing can fetch the page straight from the project's page list without a
    // search by id.
    position = step.position;
    add(key, kRowHeight, step.level, !children.empty(), PageRow);
    if (!children.empty() && IsWidgetOpen(key))
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!drawn[*it]) stack.push_back({*it, step.level + 1});
  }

  auto group = [&](const QString& groupKey, auto& list, int kind) {
    const claListKey key = claListKey::Group(groupKey);
    add(key, kHeadlineHeight, 0, true, Headline);
    // A closed group still has its headline row, so it can be opened again.
    if (!IsWidgetOpen(key)) return;
    // Starts at 1, as LayoutSignature does: slot 0 of a template list gets no row.
    for (size_t i = 1; i < list.size(); ++i) add(claListKey::Entry(list[i]->Dyn().GetInt(u"Id")), kRowHeight, 1, false, kind);
  };
  group(kPageTemplates, mProject->TemplatePage, TemplatePageRow);
  group(kAreaTemplates, mProject->TemplateArea, AreaTemplateRow);
}

// Lays out only if that has never happened; otherwise it answers from the rows of the last layout,
// even if the project has changed since.
int claProjectList::GetHeight() {
  if (!mLaidOut) Layout();
  return mRows.empty() ? 0 : mRows.back().y + mRows.back().height;
}

// With rows starting at 0, 24 and 60, a y of 30 finds 60 as the first later start and so picks the
// row at 24. A y above the first row or below the end of the last one gives -1.
int claProjectList::RowAt(int y) const {
  // Rows lie top to bottom without gaps: the last row starting at or above y holds it.
  const auto after = std::upper_bound(mRows.begin(), mRows.end(), y, [](int v, const Row& r) { return v < r.y; });
  if (after == mRows.begin()) return -1;
  const int index = int(after - mRows.begin()) - 1;
  const Row& row = mRows[size_t(index)];
  return y < row.y + row.height ? index : -1;
}

// A null answer is normal for an entry inside a closed branch, which has no row. The project
// headline matches its group key only, not an entry key with id 0.
const claProjectList::Row* claProjectList::RowOf(const claListKey& key) const {
  for (const Row& row : mRows)
    if (row.key == key) return &row;
  return nullptr;
}

int claProjectList::RowTop(const claListKey& key) const {
  const Row* row = RowOf(key);
  return row ? row->y - mLayoutOffset : -1;
}

// The rectangle is in widget coordinates and isn't cut to the visible area, so its top is negative
// for a row scrolled off above.
QRect claProjectList::RowRect(const claListKey& key) const {
  const Row* row = RowOf(key);
  return row ? QRect(0, row->y - mLayoutOffset, width(), row->height) : QRect();
}

int claProjectList::RowTextX(const claListKey& key) const {
  const Row* row = RowOf(key);
  return row ? row->textX : 0;
}

claListKey claProjectList::GetIdFromPosition(int y, bool between, bool into) const {
  // Uses the offset of the last layout and not the bar's present value, so that the answer fits
  // what is on the screen.
  const int at = y + mLayoutOffset;
  if (between) {
    // The entry after which a drop at y goes: y lies from half its height to one and a half
    // heights below its top. The bands of a row and the headline after it overlap; the upper row
    // is asked first, as the rows are in drawing order.
    const int index = RowAt(at);
    // Take a page row at 24 and a headline at 60. The page's band covers 43 to 77 and the
    // headline's 73 to 95, so a position of 75 lies in both and goes to the page, being the upper
    // one.
    for (int i : {index - 1, index}) {
      if (i < 0 || i >= int(mRows.size())) continue;
      const Row& row = mRows[size_t(i)];
      const int below = at - row.y;
      if (2 * below > row.height && 2 * below < 3 * row.height) return row.key;
    }
    // Below the end RowAt gave -1 and the loop tried nothing. A last page row still takes drops up
    // to 17 pixels past its lowest line, which allows a drop at the very end of the list.
    if (!mRows.empty()) {  // below the last row
      const Row& row = mRows.back();
      const int below = at - row.y;
      if (2 * below > row.height && 2 * below < 3 * row.height) return row.key;
    }
    return claListKey();
  }
  const int index = RowAt(at);
  if (index < 0) return claListKey();
  const Row& row = mRows[size_t(index)];
  const int below = at - row.y;
  // A drop into a row counts only in its middle half, 10 to 26 pixels below the top of a 36 pixel
  // row; nearer the edges the answer is no row.
  if (into && !(4 * below > row.height && 4 * below < 3 * row.height)) return claListKey();
  if (!into && below == 0) return claListKey();  // a row's top edge belongs to none
  return row.key;
}

claListKey claProjectList::GetIdWidgetClick(int x, int y) const {
  const int index = RowAt(y + mLayoutOffset);
  if (index < 0) return claListKey();
  const Row& row = mRows[size_t(index)];
  const int w = qRound(Picture(QStringLiteral("picProjectListWidget")).deviceIndependentSize().width());
  // Rows without a triangle have a widgetX of -1 and never match. The top edge is excluded as in
  // GetIdFromPosition, and the whole height below it counts, not just the picture's.
  if (row.widgetX < 0 || x <= row.widgetX || x >= row.widgetX + w || y + mLayoutOffset == row.y) return claListKey();
  return row.key;
}

void claProjectList::paintEvent(QPaintEvent* event) {
  QPainter g(this);
  PaintRows(g, event->rect());
}

// Layout has to run first, since the height, the bar's range and the first row to draw all come
// from its records.
void claProjectList::PaintRows(QPainter& g, const QRect& clip) {
  Layout();
  const int total = GetHeight();
  if (mBar) {
    // The bar follows the list's height; its change repaints the list again.
    const int maximum = std::max(0, total - height());
    if (mBar->maximum() != maximum) {
      // Holds the bar's signals back while its range is set, so that nothing connected to them
      // runs in the middle of this paint.
      const QSignalBlocker quiet(mBar);
      mBar->setRange(0, maximum);
      mBar->setPageStep(20);
      mBar->setVisible(maximum > 0);
      // When a branch closes, the list can become shorter than the scroll position. Qt pulls the
      // bar's value into the new range, and the same limit is applied here so that this paint and
      // later hit tests agree with it.
      if (mLayoutOffset > maximum) mLayoutOffset = maximum;
    }
  }
  g.fillRect(clip, Ui(&claUiColor::ProjectBackground));
  // RowAt answers -1 when the clip starts outside the rows; the lower bound keeps the index valid.
  int index = std::max(0, RowAt(clip.top() + mLayoutOffset));
  for (; index < int(mRows.size()); ++index) {
    const Row& row = mRows[size_t(index)];
    const int top = row.y - mLayoutOffset;
    // Rows are sorted by y, so nothing after this one can reach into the clip.
    if (top > clip.bottom()) break;
    if (row.kind == Headline) DrawHeadline(g, row, top);
    else DrawEntry(g, row, top);
  }
  // The drop marker after the last row, which no row below draws.
  if (!DropInto && !DropAfter.IsNone() && !mRows.empty() && mRows.back().key == DropAfter) {
    const Row& row = mRows.back();
    // Only pages can land at different depths; templates sit at level 1. The line starts at 34 for
    // level 1 and 44 for level 2, in line with the icons of that level, and the marker picture
    // ends where the line begins.
    const int level = row.kind == PageRow ? int(DropLevel) : 1;
    const QImage marker = Tinted(QStringLiteral("picProjectListPlaceholder"), Ui(&claUiColor::ProjectDropBorder));
    const int y = row.y + row.height - mLayoutOffset;
    const QSize size = marker.deviceIndependentSize().toSize();
    g.drawImage(kIndent * level + 24 - size.width(), y - size.height() / 2, marker);
    g.fillRect(kIndent * level + 24, y - 1, width() - kIndent * level - 30, 2, Ui(&claUiColor::ProjectDropBorder));
  }
}

void claProjectList::DrawHeadline(QPainter& g, const Row& row, int top) {
  const QColor text = Ui(&claUiColor::ProjectText);
  if (row.widgetX >= 0) {
    const QImage triangle = Tinted(QStringLiteral("picProjectListWidget"), text);
    g.save();
    const QSizeF size = triangle.deviceIndependentSize();
    // Moves the origin to the triangle's centre, so that the quarter turn for an open group leaves
    // it in place.
    g.translate(row.widgetX + size.width() / 2.0, top + row.height / 2.0);
    if (IsWidgetOpen(row.key)) g.rotate(90);
    g.drawImage(QPointF(-size.width() / 2.0, -size.height() / 2.0), triangle);
    g.restore();
  }
  const Label label = LabelOf(row, top);
  g.setFont(label.font);
  g.setPen(text);
  // A ListId of 0 stands for the project entry, so only the headline with the empty group key can
  // be highlighted, not the template headlines.
  const bool selected = row.key.group.isEmpty() && ListId == 0;
  if (selected) {
    // Painted after the triangle, which does no harm because the project headline has none.
    g.fillRect(0, top, width(), row.height, Ui(&claUiColor::ProjectSelection));
    g.setPen(Ui(&claUiColor::ProjectSelectionText));
  }
  g.drawText(label.box, Qt::AlignVCenter | Qt::AlignLeft, label.Shown());
  // A drop at the top of a template group.
  if (!DropInto && DropAfter == row.key)
    g.fillRect(34, top + row.height - 1, width() - 40, 2, Ui(&claUiColor::ProjectDropBorder));
}

// Drawing and tooltip both take their label from here, so the tooltip judges shortening by the
// same font and box as the paint. The text stays empty when the entry can't be found in the
// project; `top` only places the box and has no effect on the shortening.
claProjectList::Label claProjectList::LabelOf(const Row& row, int top) const {
  Label label;
  label.font = font();
  if (row.kind == Headline) {
    label.font.setBold(true);
    label.font.setPixelSize(11);
    const char* caption = row.key.group == kPageTemplates   ? "ProjectListPageTemplates"
                          : row.key.group == kAreaTemplates ? "ProjectListAreaTemplates"
                                                            : "ProjectListProject";
    label.text = Text(caption).toUpper();
    label.box = QRect(24, top, std::max(0, width() - 28), row.height);
    label.elide = Qt::ElideRight;
    return label;
  }
  label.font.setBold(false);
  label.font.setPixelSize(12);
  // Leaves 8 pixels free at the right: in a list 200 wide, a level 2 row has its text at 66 and a
  // box 126 wide. The limit of 0 keeps a very narrow list from giving a negative width.
  label.box = QRect(row.textX, top, std::max(0, width() - row.textX - 8), row.height);
  label.elide = Qt::ElideMiddle;
  if (!mProject) return label;
  const qint64 id = row.key.id;
  if (row.kind == PageRow) {
    // The position dates from the last layout, and the page list may have become shorter since.
    if (row.position >= mProject->Page.size()) return label;
    const claPage* page = mProject->Page[row.position].get();
    const claDynamicVariables& d = page->Dyn();
    // The suffix is added only below the top level, and only for a page that is no alias, external
    // link, directory or parent of sub-pages.
    label.text = d.GetString(u"Name");
    // The start page is the site's index whatever it is called: it shows as such, without a suffix.
    if (row.level == 1 && id == 1)
      label.text = Multilingual::GetString(QStringLiteral("ProjectListStartPage"));
    else if (row.level != 1 && !d.GetBool(u"IsExternalMenuLink") && d.GetString(u"Alias").isEmpty() &&
             !d.GetBool(u"HasSubPages") && !d.GetBool(u"Directory"))
      label.text += QLatin1Char('.') + page->GetSuffix();
  } else if (row.kind == TemplatePageRow) {
    if (const claPage* templatePage = mProject->GetTemplatePage(id)) label.text = templatePage->Dyn().GetString(u"Name");
  } else if (const claPageArea* area = mProject->GetTemplateArea(id)) {
    label.text = area->Dyn().GetString(u"Name");
  }
  return label;
}

QString claProjectList::Label::Shown() const {
  // elidedText returns the text unchanged when it fits, which is what LabelTipAt relies on to tell
  // a shortened label.
  return QFontMetrics(font).elidedText(text, elide, box.width());
}

QString claProjectList::LabelTipAt(QPoint at) const {
  const int index = RowAt(at.y() + mLayoutOffset);
  if (index < 0) return {};
  const Row& row = mRows[size_t(index)];
  const Label label = LabelOf(row, row.y - mLayoutOffset);
  return label.Shown() != label.text ? label.text : QString();
}

bool claProjectList::event(QEvent* event) {
  // Tooltip requests alone are handled here; everything else must reach the base class, which
  // passes paint and mouse events on to their handlers.
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QString whole = LabelTipAt(help->pos());
  if (whole.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), whole, this);
  return true;
}

// Paints from back to front: selection, drop frame, triangle, icon, lock, label and drop marker. A
// row whose entry is no longer in the project is left blank until the next layout.
void claProjectList::DrawEntry(QPainter& g, const Row& row, int top) {
  if (!mProject) return;
  const qint64 id = row.key.id;
  const claPage* page = nullptr;
  QString icon;
  bool active = true;
  bool locked = false;
  if (row.kind == PageRow) {
    if (row.position >= mProject->Page.size()) return;
    page = mProject->Page[row.position].get();
    const claDynamicVariables& d = page->Dyn();
    active = d.GetBool(u"Active");
    locked = d.GetBool(u"HasPasswordProtection");
    if (!locked && mPaintTree) {
      // A protected page above protects this one; the walk is bounded like every upward walk.
      const claPageTree& tree = *mPaintTree;
      // Climbs by parent ids and takes the first page when several share an id. It ends at the
      // first protected page, at the top, or at a parent id that no page has; the step limit stops
      // it when parent links form a loop.
      qint64 above = tree.ParentAt(row.position);
      for (size_t steps = 0; !locked && above != 0 && steps < tree.Size(); ++steps) {
        const std::vector<size_t>& at = tree.PagesOf(above);
        if (at.empty()) break;
        locked = mProject->Page[at.front()]->Dyn().GetBool(u"HasPasswordProtection");
        above = tree.ParentAt(at.front());
      }
    }
    // The order of the tests decides: a top page gets the start page picture even if it is an
    // alias or an external link, and a link is recognised before an alias.
    if (row.level == 1)
      icon = QStringLiteral("picProjectListStartPage");
    else if (d.GetBool(u"IsExternalMenuLink"))
      icon = QStringLiteral("picProjectListExternalLink");
    else if (!d.GetString(u"Alias").isEmpty())
      icon = d.GetBool(u"AliasIsFolder") ? QStringLiteral("picProjectListAliasFolder") : QStringLiteral("picProjectListAlias");
    else
      icon = QStringLiteral("picProjectListPage");
  } else if (row.kind == TemplatePageRow) {
    if (!mProject->GetTemplatePage(id)) return;
    icon = QStringLiteral("picProjectListTemplatePage");
  } else {
    if (!mProject->GetTemplateArea(id)) return;
    icon = QStringLiteral("picProjectListTemplateArea");
  }

  const bool selected = id == ListId;
  // DropInto separates the two uses of DropAfter: the row to drop into, framed here, or the row to
  // drop behind, marked at the end.
  const bool dropTarget = DropInto && DropAfter == row.key;
  if (selected) g.fillRect(0, top, width(), row.height, Ui(&claUiColor::ProjectSelection));
  if (dropTarget) {
    g.fillRect(1, top + 1, width() - 2, row.height - 2, Ui(&claUiColor::ProjectDropBackground));
    g.setPen(QPen(Ui(selected ? &claUiColor::ProjectSelectionDropBorder : &claUiColor::ProjectDropBorder), 2));
    g.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so the rectangle is made smaller to keep the
    // frame within the row: in a 36 pixel row it reaches from the first line to the last.
    g.drawRect(QRect(1, top + 1, width() - 3, row.height - 3));
  }
  // Inactive wins over selected, so an inactive page keeps the disabled colour on the selection
  // background. Triangle, icon, lock and label share this ink.
  const QColor ink = !active ? Ui(&claUiColor::ProjectTextDisabled)
                     : selected ? Ui(&claUiColor::ProjectSelectionText)
                                : Ui(&claUiColor::ProjectText);
  if (row.widgetX >= 0) {
    const QImage triangle = Tinted(QStringLiteral("picProjectListWidget"), ink);
    g.save();
    const QSizeF size = triangle.deviceIndependentSize();
    g.translate(row.widgetX + size.width() / 2.0, top + row.height / 2.0);
    if (IsWidgetOpen(row.key)) g.rotate(90);
    g.drawImage(QPointF(-size.width() / 2.0, -size.height() / 2.0), triangle);
    g.restore();
  }
  const int iconX = kIndent * row.level + 24;
  g.drawImage(iconX, top + (row.height - kIconSize) / 2, Tinted(icon, ink));
  if (locked) {
    const QImage lock = Tinted(QStringLiteral("picLockIcon"), ink);
    // The lock overlaps the lower right of the icon: its right edge ends 3 pixels beyond the
    // icon's and its top lies at the middle of the row.
    g.drawImage(iconX + kIconSize - qRound(lock.deviceIndependentSize().width()) + 3, top + row.height / 2, lock);
  }
  // The label under an open rename field is left out.
  const bool renaming = mField && mField->isVisible() && mField->geometry().top() - 2 <= top + row.height / 2 &&
                        mField->geometry().bottom() + 2 >= top + row.height / 2;
  // The row being renamed is found by geometry and not by key: it is the one whose middle lies
  // within the visible field's height, with 2 pixels of tolerance on both sides.
  if (!renaming) {
    const Label label = LabelOf(row, top);
    g.setFont(label.font);
    g.setPen(ink);
    g.drawText(label.box, Qt::AlignVCenter | Qt::AlignLeft, label.Shown());
  }
  // The marker of a drop after this row, at the level the drop gets.
  if (!DropInto && DropAfter == row.key && &row != &mRows.back()) {
    // The last row is excluded above because PaintRows draws its marker after all rows. As there,
    // pages use the level the drop would get, which may differ from the level of this row.
    const int level = row.kind == PageRow ? int(DropLevel) : 1;
    const QImage marker = Tinted(QStringLiteral("picProjectListPlaceholder"), Ui(&claUiColor::ProjectDropBorder));
    const int y = top + row.height;
    const QSize size = marker.deviceIndependentSize().toSize();
    g.drawImage(kIndent * level + 24 - size.width(), y - size.height() / 2, marker);
    g.fillRect(kIndent * level + 24, y - 1, width() - kIndent * level - 30, 2, Ui(&claUiColor::ProjectDropBorder));
  }
}
