/*
 * Draws the navigation menu on the editor's canvas and measures it. Event_Update picks the course
 * by menu type: a drawer menu is just its handle, while the others build the page tree and let
 * DrawMenu lay out a level and, for type 1, the level opened below an entry. EntryHeight counts
 * label lines with the same PlaceLabel that later places the text, so measured and drawn lines
 * agree. TallestOnSharingPages repeats the layout for other pages through mDrawnFor, so that the
 * item reserves room for its tallest state.
 */
#include "claItemMenu.h"

#include "claBackground.h"
#include "claBorder.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claLabelLines.h"
#include "claLineBreaks.h"
#include "claMedia.h"
#include "claMenuEntry.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claSpace.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claThreadLocals.h"
#include "claToolPicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

// A key below 1, or a picture that comes back null, leads to the built-in one named by builtIn.
// The caller must divide the pixel size by scale to get the layout size: a picture 64 pixels wide
// takes 32 units at scale 2.
QImage claItemMenu::ButtonPicture(qint64 key, const QString& builtIn, double& scale) const {
  // The user's picture shows only while its switch is on, in the editor as on the site.
  QImage picture;
  bool svg = false;
  if (Base() && key >= 1) {
    picture = Base()->Media().GetPicture(key, 0, 0);
    svg = Base()->Media().GetType(key).compare(u"svg", Qt::CaseInsensitive) == 0;
  }
  const bool builtInUsed = picture.isNull();
  if (builtInUsed) picture = claToolPicture(builtIn);
  // Built-in pictures are made for drawing at half their pixel size, as are SVG renderings.
  scale = (Base() && Base()->IsRetina()) || builtInUsed || svg ? 2.0 : 1.0;
  return picture;
}

namespace {
void DrawWhole(claGraphics& g, const QImage& picture, qint64 x, qint64 y, double scale) {
  if (picture.isNull()) return;
  g.DrawPicture(picture, x, y, qint64(picture.width() / scale), qint64(picture.height() / scale), 0, 0,
                picture.width(), picture.height());
}
// Gives 0 while the switch is off, which ButtonPicture takes as no picture of the user's.
qint64 PictureKey(const claDynamicVariables& d, const char16_t* has, const char16_t* id) {
  return d.GetBool(has) ? d.GetInt(id) : 0;
}
}  // namespace

// Breaks the title into lines and gives each its own x offset from the left edge of the label's
// room. Alignment 1 centres and 2 sets right; any other value stays left. With width 100 and a
// line of 60 the spare room is 40, so x is 20 or 40.
std::vector<claItemMenu::LabelLine> claItemMenu::PlaceLabel(claGraphics& g, const QString& title, double width,
                                                           qint64 alignment) {
  claStyledText::PageMeasure measure(g);
  std::vector<LabelLine> lines;
  // Broken where the page breaks it (claLabelLines): at a blank between words, inside a word after
  // a hyphen, and a piece no line holds between two characters, as the entry's overflow-wrap does.
  for (const QString& line : claLabelLines::Break(claLabelLines::PageBlanks(title), [&](const QString& shown) {
         // The small tolerance keeps a line that exactly fills the room from being broken over a
         // rounding difference.
         return measure.Width(shown) <= width + 1e-6;
       }))
    lines.push_back({line, 0, measure.Width(line)});
  for (LabelLine& l : lines) {
    const double room = std::max(0.0, width - l.width);
    l.x = alignment == 1 ? room * 0.5 : alignment == 2 ? room : 0;
  }
  return lines;
}

namespace {
// One measuring picture per thread: a build measures on its own threads.
claThreadLocal<QImage> tMeasurePicture([] { return QImage(1, 1, QImage::Format_ARGB32_Premultiplied); });
}  // namespace

// One height serves all entries of a level, so that rows stay even: the style's own height, or
// more where a title needs it. Each look is measured, since font, border and padding may differ
// and an entry must not change height when it becomes active. With size 16, text height 19, two
// lines, borders of 1 and paddings of 4, the need is 1 + 4 + 32 + 2 + 4 + 1 = 44.
qint64 claItemMenu::EntryHeight(const claMenuEntry& style, const std::vector<claPage*>& entries) {
  qint64 height = style.Height();
  const qint64 ew = style.Width();
  QPainter painter(&*tMeasurePicture);
  claGraphics g(painter, 1.0);
  for (const claMenuEntry::Look& look : style.Looks()) {
    const claBorder::Widths b = look.border->SideWidths();
    const claPadding::Sides pad = look.padding->Values();
    look.font->SetGraphics(g);
    const qint64 size = g.TextSize;
    // Glyphs taller than the line (line-height is the font's size) reach past it by half the rest
    // at either side; the box's last line needs the part below.
    const qint64 below = std::max<qint64>(0, (g.TextHeight() - size + 1) / 2);
    const double room = double(ew - b.left - pad.left - pad.right - b.right);
    for (const claPage* page : entries) {
      const claDynamicVariables& p = page->Dyn();
      // Beside or below a picture DrawMenu writes the title as one line, so these entries do not
      // raise the height.
      if (p.GetBool(u"HasMenuPicture")) continue;
      const qint64 lines = qint64(PlaceLabel(g, p.GetString(u"MenuTitle"), room, 0).size());
      height = std::max(height, b.top + pad.top + lines * size + below + pad.bottom + b.bottom);
    }
  }
  return height;
}

QStringList claItemMenu::LabelLines(claGraphics& g, const QString& title, double width) {
  QStringList lines;
  for (const LabelLine& l : PlaceLabel(g, title, width, 0)) lines << l.text;
  return lines;
}

// Sets MinWidth and MinHeight while drawing. Without a project, or with a base folder the tree
// does not know, no entries are drawn and both become 1.
void claItemMenu::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  const claDynamicVariables& d = Dyn();
  const qint64 type = MenuType();
  // Emptied once here because DrawMenu only appends, also for the level it opens inside another.
  mLastDrawing.clear();
  if (type == 5) {
    double s = 1;
    const QImage handle =
        ButtonPicture(PictureKey(d, u"HasDrawerMenuPicture", u"DrawerMenuPictureId"), QStringLiteral("picDrawerMenu"), s);
    DrawWhole(g, handle, x, y, s);
    MinWidth = std::max<qint64>(1, qint64(handle.width() / s));
    MinHeight = std::max<qint64>(1, qint64(handle.height() / s));
    return;
  }
  if (!Base()) {
    MinWidth = MinHeight = 1;
    return;
  }
  const std::unique_ptr<claMenuTree> tree = claMenuTree::OfProject(*Base());
  const qint64 folder = d.GetInt(u"BaseFolder");
  if (!tree->ById(folder)) {
    MinWidth = MinHeight = 1;
    return;
  }
  const bool withFolder = d.GetBool(u"ShowBaseFolderEntry");
  if (type == 4) {
    MinHeight = std::max<qint64>(1, DrawMenu(g, *tree, folder, withFolder, *mImageBox, x, y, width));
    MinWidth = mImageBox->Width();
    double s = 1;
    // The buttons come after the row so that they lie over its entries, one at either edge. With
    // height 100 and a button 20 high, they start 40 below y.
    const QImage back = ButtonPicture(PictureKey(d, u"HasImageMenuLeftPicture", u"ImageMenuLeftPictureId"),
                                      QStringLiteral("picMenuImageBoxBack"), s);
    DrawWhole(g, back, x, qint64((height - qint64(back.height() / s)) * 0.5 + y), s);
    const QImage forward = ButtonPicture(PictureKey(d, u"HasImageMenuRightPicture", u"ImageMenuRightPictureId"),
                                         QStringLiteral("picMenuImageBoxForward"), s);
    const qint64 fw = qint64(forward.width() / s);
    DrawWhole(g, forward, x + width - fw, qint64((height - qint64(forward.height() / s)) * 0.5 + y), s);
    return;
  }
  MinHeight = std::max<qint64>(1, DrawMenu(g, *tree, folder, withFolder, *mMainMenu, x, y, width));
  // The page in the editor may have no level open while another page with the same menu has one;
  // the item must be high enough for both.
  if (type == 1) MinHeight = std::max(MinHeight, TallestOnSharingPages(*tree, folder, withFolder, width));
  MinWidth = type == 1 ? std::max(mMainMenu->Width(), mSubMenu->Width()) : mMainMenu->Width();
}

// Lays the menu out once for each entry that can open a level, as if a page of that level were
// shown, and returns the greatest height, or 0 when no area template holds the menu. While
// mDrawnFor is set it returns 0 at once, so a layout made for another page starts no further ones.
qint64 claItemMenu::TallestOnSharingPages(const claMenuTree& tree, qint64 folder, bool withFolder, qint64 width) {
  claProject* project = Base();
  if (!project || mDrawnFor) return 0;
  // The area template that holds the menu, if one does.
  const claPageArea* shared = nullptr;
  for (size_t t = 1; t < project->TemplateArea.size() && !shared; ++t)
    for (const auto& space : project->TemplateArea[t]->Space)
      for (const auto& item : space->Item)
        if (item.get() == this) shared = project->TemplateArea[t].get();
  if (!shared) return 0;
  const auto shows = [shared](claPage& page) {
    for (size_t a = 1; a < page.Area.size(); ++a)
      for (const claPageArea* area : page.Area[a]->TemplateChain())
        if (area == shared) return page.Area[a].get();
    return static_cast<claPageArea*>(nullptr);
  };
  // DrawMenu records the trial layouts too, so the entries of the real drawing are kept here and
  // put back at the end.
  const std::vector<DrawnEntry> drawn = mLastDrawing;
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  qint64 tallest = 0;
  for (claPage* entry : LevelEntries(tree, folder, withFolder, true)) {
    const qint64 id = entry->Dyn().GetInt(u"Id");
    if (!entry->Dyn().GetBool(u"HasSubPages") || id == folder) continue;
    // A page that opens the entry's level: the entry itself or one of its sub-pages.
    std::optional<DrawnFor> opening;
    // One page for each entry is enough: the height depends on which level is open, not on which
    // entry is highlighted, as EntryHeight covers each look.
    if (const claPageArea* area = shows(*entry)) opening = DrawnFor{entry, area};
    for (claPage* sub : tree.ChildrenOf(id)) {
      if (opening) break;
      if (const claPageArea* area = shows(*sub)) opening = DrawnFor{sub, area};
    }
    if (!opening) continue;
    mDrawnFor = opening;
    claGraphics g(scratch, 1.0);
    tallest = std::max(tallest, DrawMenu(g, tree, folder, withFolder, *mMainMenu, 0, 0, width));
    // Reset at once, or the next drawing would still be made for this page and not for the
    // editor's.
    mDrawnFor.reset();
  }
  mLastDrawing = drawn;
  return tallest;
}

// Draws one level from x, y and returns its height, or 0 for a level without entries. With width
// 320, entries of 100 and a gap of 10, entries stand at 0, 110 and 220; the fourth would end at
// 430 and starts a new row.
qint64 claItemMenu::DrawMenu(claGraphics& g, const claMenuTree& tree, qint64 folder, bool withFolder,
                             claMenuEntry& style, qint64 x, qint64 y, qint64 width) {
  const claDynamicVariables& d = Dyn();
  const qint64 type = MenuType();
  const bool itemEntries = d.GetBool(u"HighlightItemEntries");
  claCanvasView* editor = Base() ? Base()->Editor : nullptr;
  const claPage* shown = mDrawnFor ? mDrawnFor->page : editor ? editor->Page() : nullptr;
  const claPageArea* shownArea = mDrawnFor ? mDrawnFor->area : editor ? editor->Area() : nullptr;
  // The editor shows every page with a menu title, active or not.
  const std::vector<claPage*> entries = LevelEntries(tree, folder, withFolder, true);
  const qint64 ew = style.Width(), eh = EntryHeight(style, entries);
  const qint64 rowGap = RowGap(), entryGap = EntryGap();
  qint64 cursor = 0, rowTop = 0, rowHeight = 0;
  bool found = false;
  for (claPage* page : entries) {
    const claDynamicVariables& p = page->Dyn();
    found = true;
    if (width < cursor + ew) {
      if (type == 4) break;
      cursor = 0;
      rowTop += rowHeight + rowGap;
      rowHeight = 0;
    }
    bool active = HighlightEntry(tree, *page, shown, folder);
    if (!active && itemEntries) active = HighlightEntryToItem(*page, shown, shownArea);
    const claMenuEntry::Look look = active ? style.ActiveLook() : style.NormalLook();
    const claBorder::Widths b = look.border->SideWidths();
    const claPadding::Sides pad = look.padding->Values();
    const QString title = p.GetString(u"MenuTitle");
    const qint64 ex = x + cursor, ey = y + rowTop;
    look.background->Update(g, ex + b.left, ey + b.top, std::max<qint64>(0, ew - b.left - b.right),
                            std::max<qint64>(0, eh - b.top - b.bottom), 0, 0);
    look.border->Update(g, ex, ey, ew, eh);
    mLastDrawing.push_back({page, ex, ey, ew, eh, active});

    QImage picture;
    if (p.GetBool(u"HasMenuPicture")) {
      const qint64 inner = eh - b.top - pad.top - pad.bottom - b.bottom;
      const qint64 maxHeight = type == 4 ? inner - look.font->Size() - 5 : inner;
      picture = GetMenuPicture(p.GetInt(u"MenuPicture"), ew - b.left - pad.left - pad.right - b.right, maxHeight, true);
    }
    look.font->SetGraphics(g);
    const qint64 cl = b.left + pad.left, cr = b.right + pad.right;
    const double w = double(ew - cl - cr);
    const double pw = picture.width() * 0.5, ph = picture.height() * 0.5;
    const double tw = g.StringWidth(title);
    const qint64 alignment = style.Alignment();
    const auto offset = [&](double block) -> qint64 {
      switch (alignment) {
        case 0: return cl;
        case 1: return cl + qint64((w - block) * 0.5);
        default: return cl + qint64(w - block);
      }
    };
    if (alignment >= 0 && alignment <= 2 && picture.isNull()) {
      // Without a picture the label breaks into lines as the site's entry breaks it, each line
      // aligned on its own, one font size below the other (the entry's line height).
      qint64 ty = b.top + pad.top;
      for (const LabelLine& line : PlaceLabel(g, title, w, alignment)) {
        look.font->DrawString(g, line.text, ex + cl + qint64(std::lround(line.x)), ey + ty, g.TextSize, 0, false, -1, 0);
        ty += g.TextSize;
      }
    } else if (alignment >= 0 && alignment <= 2) {
      double block = tw;
      // Picture and title are aligned as one block with a blank between them, but in the image box
      // each is aligned by its own width.
      if (!picture.isNull()) block = type == 4 ? pw : pw + g.StringWidth(QStringLiteral(" ") + title);
      qint64 tx = offset(block);
      qint64 ty = b.top + pad.top;
      if (!picture.isNull()) {
        g.DrawPicture(picture, ex + tx, ey + ty, qint64(pw), qint64(ph), 0, 0, picture.width(), picture.height());
        if (type == 4) {
          ty = qint64(ph + ty + 5);
          if (alignment != 0) tx = offset(tw);
        } else {
          ty = qint64((ph - g.TextSize) * 0.5 + ty);
          tx = qint64(g.StringWidth(QStringLiteral(" ")) + pw + tx);
        }
      }
      look.font->DrawString(g, title, ex + tx, ey + ty, g.TextSize, 0, false, -1, 0);
    }

    const qint64 id = p.GetInt(u"Id");
    // Only the main level of type 1 opens a level here, and that one is drawn with mSubMenu, so
    // the recursion ends after one step. The base folder's own entry is left out, as its sub-pages
    // already stand in this level.
    const bool opens = p.GetBool(u"HasSubPages") && type == 1 && &style == mMainMenu.get() && id != folder && shown &&
                       (shown == page || shown->Dyn().GetInt(u"Parent") == id);
    if (opens) {
      const qint64 sub = DrawMenu(g, tree, id, false, *mSubMenu, ex, ey + eh + rowGap, ew);
      // The row grows by the opened level, so the next row begins below it: an entry of 30, a gap
      // of 5 and a level of 65 give 100.
      rowHeight = std::max(rowHeight, sub + eh + rowGap);
    } else {
      rowHeight = std::max(rowHeight, eh);
    }
    cursor += ew + entryGap;
  }
  // The last row as tall as it is drawn: with the level opened below one of its entries.
  return found ? rowTop + rowHeight : 0;
}
