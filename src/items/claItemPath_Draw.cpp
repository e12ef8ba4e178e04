// The breadcrumb and sitemap item on the canvas: the trail or the columns with their trees, and
// the smallest size that shows them.
#include "claItemPath.h"
#include "claThreadLocals.h"

#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageTree.h"
#include "claProject.h"
#include "claResources.h"

#include <cmath>

namespace {
// A page that is not an external menu entry counts as a link; an external one does only while its
// own link is in use. With IsExternalMenuLink set and UseExternalMenuLink clear the result is
// false, and the title is drawn in the item's text style.
bool IsLink(const claPage& page) {
  return !page.Dyn().GetBool(u"IsExternalMenuLink") || page.Dyn().GetBool(u"UseExternalMenuLink");
}

// The item's styles as the canvas draws them: the link and active styles over the project's link
// styles over the item's text style, made as faces so that the project's templates keep their own
// parents.
struct DrawStyles {
  // Members are built in declaration order, so both templates exist before the fonts that take
  // them as parents. Without a link template the link style falls back to the item's text style,
  // and without an active template the active style falls back to the link style.
  DrawStyles(const claItemPath& item, claProject* project)
      : linkTemplate(Face(project, claFontTemplates::kLink, item.Font())),
        activeTemplate(Face(project, claFontTemplates::kLinkActive, item.Font())),
        link(item.LinkFont(), linkTemplate ? linkTemplate.get() : &item.Font()),
        active(item.ActiveFont(), activeTemplate ? activeTemplate.get() : &link) {}
  // Returns null without a project or when the project has no template under this id; the
  // constructor relies on that to choose its fallbacks.
  static std::unique_ptr<claFont> Face(claProject* project, qint64 id, claFont& parent) {
    claFont* t = project ? project->FontTemplates().GetFont(id) : nullptr;
    return t ? std::make_unique<claFont>(*t, &parent) : nullptr;
  }
  std::unique_ptr<claFont> linkTemplate;
  std::unique_ptr<claFont> activeTemplate;
  claFont link;
  claFont active;
};

// Prefers the page open in the editor, then the entry at index 1. Index 0 is not treated as a page
// here or in the digest loop below, so a list holding only that entry gives null.
const claPage* CurrentPage(const claProject& project) {
  if (project.Editor && project.Editor->Page()) return project.Editor->Page();
  return project.Page.size() > 1 ? project.Page[1].get() : nullptr;
}
}  // namespace

// Drawing also measures: both branches store the extent they reached in MinWidth and MinHeight.
// Their early returns, and the one here without a project, leave the earlier sizes standing.
void claItemPath::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64, bool) {
  if (!Base()) return;
  if (Dyn().GetInt(u"Type") == Trail) DrawTrail(g, x, y, width);
  else DrawSitemap(g, x, y, width);
}

// The trail is a single line that never wraps, so the given width is not used.
void claItemPath::DrawTrail(claGraphics& g, qint64 x, qint64 y, qint64) {
  const DrawStyles styles(*this, Base());
  claPage* current = const_cast<claPage*>(CurrentPage(*Base()));
  if (!current) return;
  const std::vector<claPage*> trail = TrailOf(current);
  const QString delimiter = Dyn().GetString(u"Delemiter");
  qint64 offset = 0;
  // The current page is the last entry and is drawn after the loop in its own style. Writing the
  // test as i + 1 < size keeps an empty trail from wrapping the unsigned size below zero.
  for (size_t i = 0; i + 1 < trail.size(); ++i) {
    const claPage& page = *trail[i];
    (IsLink(page) ? static_cast<const claFont&>(styles.link) : Font()).SetGraphics(g);
    const QString title = page.Dyn().GetString(u"MenuTitle");
    g.DrawString(title, x + offset, y + g.TextSize);
    offset += qint64(g.StringWidth(title));
    // The delimiter uses the item's text style, so the link style of the title before it has to be
    // replaced first.
    Font().SetGraphics(g);
    g.DrawString(delimiter, x + offset, y + g.TextSize);
    offset += qint64(g.StringWidth(delimiter));
  }
  (Dyn().GetBool(u"ActiveChangeFont") ? styles.active : styles.link).SetGraphics(g);
  const QString title = current->Dyn().GetString(u"MenuTitle");
  g.DrawString(title, x + offset, y + g.TextSize);
  // With one parent title 40 wide, a delimiter of 10 and a last title of 30, offset is 50 and the
  // minimum width 80. The height comes from the style set last, that of the current page.
  MinWidth = std::max<qint64>(1, offset + qint64(g.StringWidth(title)));
  MinHeight = std::max<qint64>(1, g.TextHeight());
}

void claItemPath::DrawSitemap(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  const claProject& project = *Base();
  const claDynamicVariables& d = Dyn();
  const qint64 baseId = d.GetInt(u"BaseFolder");
  const claPage* base = project.GetPage(baseId);
  if (!base) return;
  const DrawStyles styles(*this, Base());
  const claPage* current = CurrentPage(project);
  const claPageTree& tree = claPageTree::Of(project);
  const bool showBase = d.GetBool(u"ShowBaseFolderEntry");
  const bool activeChange = d.GetBool(u"ActiveChangeFont");
  const qint64 entryWidth = EntryWidth(), gap = RowGap();
  const qint64 lineSpace = mFont->GetAttribute(claFont::kLineSpace).ToInt64();
  std::vector<size_t> positions = tree.ChildrenOf(baseId);
  if (showBase)
    for (size_t position : tree.PagesOf(baseId)) positions.push_back(position);
  // Sorting puts the base folder back at its own place in the page list: children 4 and 7 with
  // base 5 give 4, 5, 7. It must precede unique, which removes only neighbouring duplicates.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // Every column page is marked before the first tree is drawn, so a page with its own column is
  // not repeated inside another column's tree.
  QSet<const claPage*> met;
  for (size_t position : positions) met.insert(project.Page[position].get());
  qint64 column = 0, row = 0, rowHeight = 0, right = 0, bottom = 0;
  for (size_t position : positions) {
    const claPage& page = *project.Page[position];
    if (!page.Dyn().GetBool(u"HasMenuTitle")) continue;
    // The base folder can turn up among its own children, so it is recognised by id and skipped
    // when it should not show. When shown it gets no tree, because its children are already the
    // columns.
    const bool isBase = page.Dyn().GetInt(u"Id") == baseId;
    if (isBase && !showBase) continue;
    const claFont& style = !IsLink(page) ? Font() : (activeChange && &page == current) ? styles.active : styles.link;
    style.SetGraphics(g);
    const QString title = page.Dyn().GetString(u"MenuTitle");
    g.DrawString(title, x + column, y + row + g.TextSize);
    right = std::max(right, column + qint64(g.StringWidth(title)));
    qint64 height = g.TextSize + lineSpace;
    if (!isBase) height += DrawTree(g, x + column, y + row + height, page, met);
    rowHeight = std::max(rowHeight, height);
    bottom = std::max(bottom, row + height);
    column += entryWidth;
    // The test looks ahead to the next column. At width 500 and entry width 200, columns start at
    // 0 and 200; a third would end at 600, so it moves to the next row. The tallest column sets
    // that row's distance. Since the test follows the drawing, a narrow item still shows one
    // column per row.
    if (width < column + entryWidth) {
      column = 0;
      row += rowHeight + gap;
      rowHeight = 0;
    }
  }
  // Columns can wrap down to one, so the minimum width is capped at a single entry: a right edge
  // of 560 with entries of 200 gives 200. The height is the one reached at the current width.
  MinWidth = std::max<qint64>(1, std::min(right, entryWidth));
  MinHeight = std::max<qint64>(1, bottom);
}

// Draws the sub-pages one level deeper than x and calls itself for theirs, returning the height
// used so that the caller can continue below. The met set is shared by the whole sitemap, so a
// page appears once even if the page tree loops.
qint64 claItemPath::DrawTree(claGraphics& g, qint64 x, qint64 y, const claPage& page, QSet<const claPage*>& met) {
  claProject& project = *Base();
  const claDynamicVariables& d = Dyn();
  ListCount = 0;
  qint64 h = 0;
  if (!page.Dyn().GetBool(u"HasMenuTitle")) return h;
  const DrawStyles styles(*this, Base());
  const claPage* current = CurrentPage(project);
  const qint64 type = d.GetInt(u"ListType");
  const qint64 padding = ListPadding();
  const qint64 lineSpace = mFont->GetAttribute(claFont::kLineSpace).ToInt64();
  const bool activeChange = d.GetBool(u"ActiveChangeFont");
  QImage picture;
  if (type == ListPicture) {
    picture = project.Media().GetPicture(d.GetInt(u"ListPictureId"), 0, 0);
    if (picture.isNull()) picture = claResources::Picture(u"picIconNoFile");
  }
  const claPageTree& tree = claPageTree::Of(project);
  for (size_t position : tree.ChildrenOf(page.Dyn().GetInt(u"Id"))) {
    const claPage& p = *project.Page[position];
    if (&p == &page || met.contains(&p) || !p.Dyn().GetBool(u"HasMenuTitle")) continue;
    // Marked before the recursion below, so a descendant that leads back to this page cannot start
    // it again.
    met.insert(&p);
    // The previous entry left its link style on the canvas; markers are sized and drawn in the
    // item's text style.
    mFont->SetGraphics(g);
    if (type == ListPicture && !picture.isNull())
      g.DrawPicture(picture, x + padding + padding - 7 - picture.width(), y + h - picture.height(), -10000, -10000, 0,
                    0, -10000, -10000);
    else
      DrawBullet(g, x + padding, y + h, g.TextSize, lineSpace + g.TextSize);
    const claFont& style = !IsLink(p) ? Font() : (activeChange && &p == current) ? styles.active : styles.link;
    style.SetGraphics(g);
    g.DrawString(p.Dyn().GetString(u"MenuTitle"), x + padding, y + h + g.TextSize);
    h += g.TextSize + lineSpace;
    if (p.Dyn().GetBool(u"HasSubPages")) {
      // The nested call restarts ListCount at zero. Restoring it lets the entry after number 2
      // become 3, however many sub-entries came between.
      const qint64 count = ListCount;
      h += DrawTree(g, x + padding, y + h, p, met);
      ListCount = count;
    }
  }
  return h;
}

// Here x is where the entry's text starts, and the marks go to its left. For size 12, m is 4 and n
// is 17. With ascent 11, text height 14 and line height 16, b is 12, so the mark's top is y + 6.
void claItemPath::DrawBullet(claGraphics& g, qint64 x, qint64 y, qint64 size, qint64 lineHeight) {
  const qint64 m = std::llround(size * 0.35);
  const qint64 n = qint64(size * 1.429);
  const qint64 b = g.TextAscent() + std::llround((lineHeight - g.TextHeight()) * 0.5);
  const qint64 left = x - size, top = qint64((y + b) - size * 0.5);
  switch (Dyn().GetInt(u"ListType")) {
    case ListNumbers:
      ++ListCount;
      g.DrawString(QString::number(ListCount) + u'.', x - n, y + b);
      break;
    case ListPoints: g.FillOval(left, top, m, m); break;
    case ListCircle:
      g.PenWidth = g.PenHeight = 1;
      g.DrawOval(left, top, m, m);
      break;
    case ListSquare: g.FillRect(left, top, m, m); break;
    // Reached for ListNone, and for ListPicture when no picture could be loaded: nothing is drawn.
    default: break;
  }
}

namespace {
// A digest of every page's settings (their titles, marks and places in the tree, what a trail
// or a sitemap shows), made again only when a page of the list is another object or its store
// was written since.
struct KnownPages {
  const claProject* project = nullptr;
  // Store address and write generation of each page, in list order, so adding, removing, moving or
  // writing a page makes the comparison fail.
  std::vector<std::pair<const claDynamicVariables*, quint64>> stamps;
  QByteArray digest;
};
claThreadLocal<KnownPages> tKnownPages;

QByteArray PagesDigest(const claProject& project) {
  KnownPages& known = *tKnownPages;
  std::vector<std::pair<const claDynamicVariables*, quint64>> stamps;
  stamps.reserve(project.Page.size());
  for (size_t i = 1; i < project.Page.size(); ++i)
    stamps.emplace_back(&project.Page[i]->Dyn(), project.Page[i]->Dyn().Generation());
  // Comparing stamps avoids reading every page's settings on each measure. The empty digest covers
  // the first call on a thread.
  if (known.project != &project || known.stamps != stamps || known.digest.isEmpty()) {
    claMeasureMemo::Inputs pages;
    for (size_t i = 1; i < project.Page.size(); ++i) pages.AddStore(project.Page[i]->Dyn(), {});
    known = {&project, std::move(stamps), pages.Digest()};
  }
  return known.digest;
}
}  // namespace

// A sitemap draws a line for every page below its base folder: measured by drawing once for what
// it shows, and kept for this session (the pages' and templates' stamps are of this process),
// so that a site with a sitemap on each page draws its pages once, not once per sitemap.
claMeasureMemo::Keep claItemPath::Event_MeasureInputs(claMeasureMemo::Inputs& inputs) {
  claProject* project = Base();
  if (!project) return claMeasureMemo::Keep::None;
  inputs.Add(qint64(quintptr(project)));
  const claPage* current = CurrentPage(*project);
  // The current page decides the trail and which entry takes the active style, so another page
  // needs its own measurement.
  inputs.Add(qint64(quintptr(current)));
  inputs.Add(QByteArrayView(PagesDigest(*project)));
  inputs.Add(QByteArrayView(project->FontTemplates().ContentDigest()));
  inputs.AddFonts();
  return claMeasureMemo::Keep::Session;
}
