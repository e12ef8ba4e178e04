/*
 * Draws a push button from a three-part picture sheet and turns a press and its release into one
 * call of Action. MouseDown sets mPressed and MouseUp clears it, each asking the parent section to
 * repaint, and Update picks the look from that flag. ElementEdited follows only when Action
 * answers true, so a subclass decides through its result whether the run counts as an edit.
 */
#include "claPropertyEditButton.h"

#include "claPropertyEditSection.h"
#include "claPropertyStyle.h"

#include <QFontMetricsF>
#include <QPainter>

using claPropertyStyle::Color;

claPropertyEditButton::claPropertyEditButton(claDynamicVariables* record, const QString& caption,
                                             const QString& buttonCaption, claProject* project,
                                             const QString& checkBoxKey)
    : claPropertyEdit(record, caption, project, checkBoxKey, false),
      mButtonCaption(buttonCaption.isEmpty() ? claPropertyStyle::Text("ButtonChoose...") : buttonCaption) {}

void claPropertyEditButton::Update(QPainter& g, int x, int y, int w, int) {
  const bool active = IsActive();
  // The sheet stacks its states in rows 46 high: 0 inactive, 46 active, 92 pressed. Cells are
  // drawn at half size, so 24 by 46 fills 12 by 23.
  const int band = !active ? 0 : (mPressed ? 92 : 46);
  const QString sheet = QStringLiteral("picPropertyButton");
  const double P = claPropertyStyle::Picture(sheet).width();
  claPropertyStyle::DrawCell(g, QRectF(x, y - 1, 12, 23), sheet, QRectF(0, band, 24, 46));
  // Only this 2-wide middle strip stretches; the end caps keep their shape at any row width.
  claPropertyStyle::DrawCell(g, QRectF(x + 12, y - 1, w - 24, 23), sheet, QRectF(24, band, 2, 46));
  claPropertyStyle::DrawCell(g, QRectF(x + w - 12, y - 1, 12, 23), sheet, QRectF(P - 24, band, 24, 46));
  g.setPen(!active ? claPropertyStyle::Get(Color::DisabledText)
                   : (mPressed ? QColor(255, 255, 255) : claPropertyStyle::Get(Color::Text)));
  claPropertyStyle::SetTextSize(g, 10);
  const double full = QFontMetricsF(g.font()).horizontalAdvance(mButtonCaption);
  // Centred on the full caption's width, so a shortened caption starts left of the centre.
  claPropertyStyle::DrawLine(g, mButtonCaption, x + (w - full) / 2, y - 1, 23, w - 32);
}

bool claPropertyEditButton::MouseDown(int, int) {
  mPressed = true;
  if (Parent()) Parent()->Refresh(false);
  return true;
}

void claPropertyEditButton::MouseUp(int, int) {
  if (!mPressed) return;
  // Cleared before Action runs, so the button no longer counts as pressed while a dialog is open.
  mPressed = false;
  if (Parent()) Parent()->Refresh(false);
  if (Action()) ElementEdited();
}

bool claPropertyEditButton::Action() { return false; }
