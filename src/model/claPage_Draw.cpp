// Layout of the page's areas in rows, and the overlay drawn above them.
#include "claPage.h"

#include "claHost.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claGraphics.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claUiColor.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace {

claColor HighlightColor() { return claColor::FromQColor(QGuiApplication::palette().color(QPalette::Highlight)); }

}  // namespace

// Measures the row that begins at start and returns its width. Widths come from the governing
// area, heights from the area itself. With a width of 900 and areas of 400, 400 and 300 the third
// does not fit (900 < 1100): lastIndex is 2, lastRow false, the result 800, and offset 50 for
// alignment 1 or 100 for alignment 2.
qint64 claPage::CalculateAreaLine(qint64 start, qint64 width, qint64& offset, qint64& height, qint64 alignment,
                                  bool& lastRow, qint64& lastIndex, bool& stretch) {
  stretch = false;
  lastIndex = qint64(Area.size()) - 1;
  lastRow = true;
  offset = 0;
  height = 0;
  qint64 rowWidth = 0;
  for (qint64 i = std::max<qint64>(start, 1); i < qint64(Area.size()); ++i) {
    claPageArea& area = *Area[size_t(i)];
    claPageArea* g = area.GetTemplateArea();
    const qint64 w = g->Dyn().GetInt(u"Width");
    if (width < rowWidth + w) {
      lastRow = false;
      lastIndex = std::max<qint64>(1, i - 1);
      if (rowWidth == 0) rowWidth = w;  // an area too wide for any row forms one alone
      if (height == 0) height = area.GetAreaHeight();
      break;
    }
    rowWidth += w;
    height = std::max(height, area.GetAreaHeight());
    if (g->Dyn().GetBool(u"StretchBackgroundToBorder")) stretch = true;
  }
  if (alignment == 1)
    offset = qint64((width - rowWidth) * 0.5);
  else if (alignment == 2)
    offset = width - rowWidth;
  return rowWidth;
}

void claPage::Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 alignment, bool printing) {
  if (Area.size() < 2) return;
  claCanvasView* editor = Editor();
  const qint64 canvasWidth = editor ? editor->CanvasSize().width() : 0;
  const qint64 canvasHeight = editor ? editor->CanvasSize().height() : 0;

  qint64 offset = 0, rowHeight = 0, lastIndex = 0;
  bool lastRow = false, stretch = false;
  CalculateAreaLine(1, width, offset, rowHeight, alignment, lastRow, lastIndex, stretch);
  qint64 rowX = x + offset;
  qint64 rowY = y;
  qint64 first = 1;

  for (qint64 i = 1; i < qint64(Area.size()); ++i) {
    claPageArea& area = *Area[size_t(i)];
    claPageArea& governing = *area.GetTemplateArea();
    const claDynamicVariables& t = governing.Dyn();
    const qint64 w = t.GetInt(u"Width");
    const qint64 l = t.GetInt(u"MarginLeft") + t.GetInt(u"BorderLeftWidth");
    const qint64 top = t.GetInt(u"MarginTop") + t.GetInt(u"BorderTopWidth");
    const qint64 r = t.GetInt(u"MarginRight") + t.GetInt(u"BorderRightWidth");
    const qint64 b = t.GetInt(u"MarginBottom") + t.GetInt(u"BorderBottomWidth");

    // Breaks where CalculateAreaLine did: rowX includes the offset, which is at most the row's
    // free space, so the row's own areas still fit and the next one does not. The first of a row
    // is exempt, or an oversized area would push itself down one more row.
    if (i > first && x + width < rowX + w) {
      // The height added is still that of the row just finished; the call below replaces it.
      rowY += rowHeight;
      first = i;
      CalculateAreaLine(i, width, offset, rowHeight, alignment, lastRow, lastIndex, stretch);
      rowX = x + offset;
    }

    // These fields are the layout that other methods read: UpdateTop draws from them and DropIndex
    // compares the pointer with them. An area is given the height of its row, not its own.
    area.DrawX = rowX;
    area.DrawY = rowY;
    area.DrawContentX = rowX + l;
    area.DrawContentY = rowY + top;
    area.DrawWidth = w;
    area.DrawHeight = rowHeight;
    area.DrawContentWidth = w - l - r;
    area.DrawContentHeight = rowHeight - top - b;

    double left = double(rowX);
    double right = double(rowX + w);
    const bool stretchThis = t.GetBool(u"StretchBackgroundToBorder");
    // The row's outer areas alone stretch, so a background does not run under its neighbour: the
    // last one to the right up to the canvas margin, the first one to the left, and both at least
    // as far as the page's content edge.
    if (stretchThis && i == lastIndex)
      right = std::max(double(DrawContentX + DrawContentWidth), double(canvasWidth - DrawMarginRight));
    if (stretchThis && i == first) left = std::min(double(DrawContentX), double(DrawMarginLeft + 16));
    const qint64 bandLeft = qint64(left);
    governing.UpdateBack(g, bandLeft, rowY, qint64(right) - bandLeft, rowHeight, printing);

    // Printing has no visible window to test against, and the edited area counts as in view even
    // when scrolled off. Otherwise an area from -400 that is 400 wide ends at 0 and is out of
    // view.
    if (printing || (i == SelectedArea && EditSeletedArea))
      area.IsInView = true;
    else
      area.IsInView = area.DrawX + area.DrawWidth >= 1 && area.DrawX < canvasWidth &&
                      area.DrawY + area.DrawHeight >= 1 && area.DrawY < canvasHeight;

    area.Update(g, area.DrawContentX, area.DrawContentY, area.DrawContentWidth, area.DrawContentHeight, printing);
    rowX += w;
  }
}

// Packs the areas into rows as the drawing does but without positions, on the template page's
// width when there is one. For 400, 400 and 300 on 900, with heights 100, 150 and 80, the rows are
// 150 and 80 high, the total 230.
qint64 claPage::GetPageHeight() {
  claPage* templatePage = mProject ? mProject->GetTemplatePage(mDyn->GetInt(u"TemplatePage")) : nullptr;
  const qint64 p = (templatePage ? templatePage->Dyn() : *mDyn).GetInt(u"Width");
  qint64 total = 0, rowWidth = 0, rowHeight = 0;
  for (size_t i = 1; i < Area.size(); ++i) {
    const qint64 w = Area[i]->GetTemplateArea()->Dyn().GetInt(u"Width");
    if (p < rowWidth + w) {
      total += rowHeight;
      rowWidth = 0;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, Area[i]->GetAreaHeight());
    rowWidth += w;
  }
  return total + rowHeight;
}

void claPage::UpdateTop(claGraphics& g, qint64& originX, qint64& originY, bool printing) {
  claCanvasView* editor = Editor();
  // In editing mode the area alone is framed, and the origin handed back is that of its content
  // box, not the page's.
  if (claPageArea* edited = EditedArea()) {
    if (editor)
      editor->DrawSelection(g.g(), int(edited->DrawContentX), int(edited->DrawContentY), int(edited->DrawContentWidth),
                            int(edited->DrawContentHeight), 2, printing);
    edited->UpdateTop(g, edited->DrawContentX, edited->DrawContentY, edited->DrawContentWidth,
                      edited->DrawContentHeight, printing);
    originX = edited->DrawContentX;
    originY = edited->DrawContentY;
    return;
  }

  if (editor) {
    editor->DrawSelection(g.g(), int(DrawContentX), int(DrawContentY), int(DrawContentWidth), int(DrawContentHeight),
                          2, printing);
    if (claPageArea* selected = SelectedAreaObject())
      editor->DrawSelection(g.g(), int(selected->DrawX), int(selected->DrawY), int(selected->DrawWidth),
                            int(selected->DrawHeight), 0, printing);
  }
  originX = DrawContentX;
  originY = DrawContentY;
  // The drop mark and the distances are the editor's, not the page's.
  if (printing) return;
  const qint64 n = qint64(Area.size()) - 1;
  // DropIndex can give n + 1 for a place after the last area; the check keeps that from indexing
  // past the list.
  if (DragArea >= 1 && DragArea <= n) {
    const claPageArea& target = *Area[size_t(DragArea)];
    g.ForeColor = HighlightColor();
    g.FillRect(target.DrawX - 5, target.DrawY, 10, target.DrawHeight);
  }

  qint64 bottom = DrawContentY;
  for (qint64 i = 1; i <= n; ++i) {
    const claPageArea& a = *Area[size_t(i)];
    const qint64 middle = qint64(a.DrawY + a.DrawHeight * 0.5);
    // Neighbours with the same DrawY share a row, so the gaps are measured at the row's outer ends
    // alone.
    const bool opensRow = i == 1 || Area[size_t(i - 1)]->DrawY != a.DrawY;
    const bool closesRow = i == n || Area[size_t(i + 1)]->DrawY != a.DrawY;
    if (DrawContentX < a.DrawX && opensRow) DrawDistance(g, middle, DrawContentX, a.DrawX, false);
    if (a.DrawX + a.DrawWidth < DrawContentX + DrawContentWidth && closesRow)
      DrawDistance(g, middle, a.DrawX + a.DrawWidth, DrawContentX + DrawContentWidth, false);
    bottom = std::max(bottom, a.DrawY + a.DrawHeight);
  }
  if (bottom < DrawContentY + DrawContentHeight) {
    const qint64 canvasWidth = editor ? editor->CanvasSize().width() : 0;
    DrawDistance(g, qint64(canvasWidth * 0.5), bottom, DrawContentY + DrawContentHeight, true);
  }
}

void claPage::DrawDistance(claGraphics& g, qint64 position, qint64 from, qint64 to, bool vertical) {
  claCanvasView* editor = Editor();
  // A gap of 18 gets no mark, one of 19 does. The position is the y of a horizontal measure and
  // the x of a vertical one.
  if (!editor || !editor->ShowsDistanceMeasurements() || to - from <= 18) return;
  g.ForeColor = Host().UiColor()->BorderGrey;
  g.PenWidth = 1;
  g.PenHeight = 1;
  g.TextSize = 9;
  g.TextFont = QStringLiteral("SmallSystem");
  const QString text = QString::number(to - from);
  const double middle = from + (to - from) * 0.5;
  const qint64 p = position;
  if (vertical) {
    g.DrawLine(p - 5, from + 3, p + 5, from + 3);
    g.DrawLine(p, from + 4, p, to - 5);
    g.DrawLine(p - 5, to - 4, p + 5, to - 4);
    g.DrawString(text, p + 2, qint64(middle + g.TextSize * 0.5 - 1), 0, false);
  } else {
    g.DrawLine(from + 3, p - 5, from + 3, p + 5);
    g.DrawLine(from + 4, p, to - 5, p);
    g.DrawLine(to - 4, p - 5, to - 4, p + 5);
    // Centring needs the text's width, so font and size have to be set before this point.
    g.DrawString(text, qint64(middle - g.StringWidth(text) * 0.5), p - 2, 0, false);
  }
}
