/*
 * Lays out, paints and routes input for a stack of property rows under a collapsible header.
 * Update walks the rows from top to bottom and gives each its position and width, while MouseDown
 * repeats the walk with the row heights to find the row under the pointer. A row that accepts the
 * press is remembered, and drags and releases go to it until another row accepts one. mActive
 * holds the focus position separately, counted from 1, with 0 for none.
 */
#include "claPropertyEditSection.h"

#include "claException.h"
#include "claPropertiesEdit.h"
#include "claPropertyElement.h"
#include "claPropertySeperator.h"
#include "claPropertyStyle.h"

#include <QPainter>
#include <QPolygonF>

using claPropertyStyle::Color;

claPropertyEditSection::claPropertyEditSection(const QString& title)
    : mTitle(title), mLife(std::make_shared<int>(0)) {}

// Defined here because the header only forward-declares claPropertyElement, and destroying the
// owned rows needs the complete type.
claPropertyEditSection::~claPropertyEditSection() = default;

claPropertyElement* claPropertyEditSection::Row(qsizetype i) const {
  if (i < 1 || i > RowCount()) return nullptr;
  return mRows[static_cast<size_t>(i - 1)].get();
}

claPropertyElement* claPropertyEditSection::Append(std::unique_ptr<claPropertyElement> row) {
  if (!row) throw claNilObjectException(QStringLiteral("No row to append to the section \"%1\".").arg(mTitle));
  // The parent is set while the pointer is still owned here; after the move, row is empty.
  row->SetParent(this);
  mRows.push_back(std::move(row));
  return mRows.back().get();
}

void claPropertyEditSection::AddSeperator() { Append(std::make_unique<claPropertySeperator>()); }

claPropertyElement* claPropertyEditSection::SelectedProperty() const {
  // The weak token expires when the row is destroyed, so a drag or release arriving after that
  // finds null rather than a dangling pointer.
  return mSelectedLife.expired() ? nullptr : mSelectedProperty;
}

int claPropertyEditSection::Update(QPainter& g, int top, int width, bool open) {
  g.fillRect(QRect(1, top - 1, width, 24), claPropertyStyle::Get(Color::PropertiesSectionBackground));
  const QColor text = claPropertyStyle::Get(Color::PropertiesSectionText);
  QPolygonF triangle;
  if (open)
    triangle << QPointF(9, top + 8) << QPointF(17, top + 8) << QPointF(13, top + 16);
  else
    triangle << QPointF(9, top + 8) << QPointF(17, top + 12.5) << QPointF(9, top + 16);
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setPen(Qt::NoPen);
  g.setBrush(text);
  g.drawPolygon(triangle);
  g.restore();
  g.setPen(text);
  claPropertyStyle::SetTextSize(g, 12);
  QFont bold = g.font();
  bold.setBold(true);
  g.setFont(bold);
  mTitleCut = claPropertyStyle::DrawLine(g, mTitle, 21, top - 1, 24, width - 25);
  bold.setBold(false);
  g.setFont(bold);
  if (!open) return kHeaderHeight;

  int offset = kFirstRowOffset;
  for (auto& row : mRows) {
    row->SetWidth(width);
    // Rows use this position and width outside painting too: the popup places its menu by Top and
    // the slider finds its number box by Width.
    row->SetTop(top + offset);
    // Each row gets its own saved painter state, so a pen, font or brush set by one does not reach
    // the next.
    g.save();
    offset += row->CallUpdate(g, 5, top + offset, width - 2);
    g.restore();
  }
  // Keeps the result equal to GetHeight: two rows of 20 give 27 + 40 + 3 = 70 here and 25 + 5 + 40
  // = 70 there.
  return offset + 3;
}

int claPropertyEditSection::GetHeight(bool open) {
  if (!open) return kHeaderHeight;
  int height = kHeaderHeight + 5;
  for (auto& row : mRows) height += row->CallGetHeight();
  return height;
}

void claPropertyEditSection::Focus(qsizetype i) {
  claPropertyElement* row = Row(i);
  if (row && row->CallSetFocus()) mActive = i;
}

void claPropertyEditSection::FocusNext() {
  const qsizetype n = RowCount();
  if (n == 0) return;
  // With three rows, an active row 2 starts the search at 3, while 3 or no active row starts it at
  // 1. The search may come back to the current row last.
  qsizetype i = (mActive >= 1 && mActive < n) ? mActive + 1 : 1;
  for (qsizetype tries = 0; tries < n; ++tries) {
    if (mRows[static_cast<size_t>(i - 1)]->CallSetFocus()) {
      mActive = i;
      return;
    }
    i = i < n ? i + 1 : 1;
  }
}

void claPropertyEditSection::FocusPrevious() {
  const qsizetype n = RowCount();
  if (n == 0) return;
  // Mirrors FocusNext: from row 1, or with no active row, the search starts at the last row.
  qsizetype i = (mActive > 1 && mActive <= n) ? mActive - 1 : n;
  for (qsizetype tries = 0; tries < n; ++tries) {
    if (mRows[static_cast<size_t>(i - 1)]->CallSetFocus()) {
      mActive = i;
      return;
    }
    i = i > 1 ? i - 1 : n;
  }
}

bool claPropertyEditSection::MouseDown(int x, int y) {
  int rowTop = kFirstRowOffset;
  for (size_t k = 0; k < mRows.size(); ++k) {
    claPropertyElement* row = mRows[k].get();
    const int bottom = rowTop + row->CallGetHeight();
    // Both edges are excluded: a first row 20 high takes y from 28 to 46.
    if (y > rowTop && y < bottom) {
      // The focus position moves even when the row then declines the press.
      mActive = static_cast<qsizetype>(k + 1);
      if (!row->CallMouseDown(x, y - rowTop)) return false;
      mSelectedProperty = row;
      mSelectedLife = row->LifeToken();
      return true;
    }
    rowTop = bottom;
  }
  return false;
}

void claPropertyEditSection::MouseDrag(int x, int y) {
  if (claPropertyElement* row = SelectedProperty()) row->CallMouseDrag(x, y);
}

void claPropertyEditSection::MouseUp(int x, int y) {
  if (claPropertyElement* row = SelectedProperty()) row->CallMouseUp(x, y);
}

void claPropertyEditSection::Invalidate(bool eraseBackground) {
  if (mParent) mParent->Invalidate(eraseBackground);
}

void claPropertyEditSection::Refresh(bool eraseBackground) {
  if (mParent) mParent->Refresh(eraseBackground);
}
