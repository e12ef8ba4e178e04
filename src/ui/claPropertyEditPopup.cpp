/*
 * Draws the closed field of a choice setting, opens its menu and turns the picked row into a write
 * under one undo step. MouseDown runs the whole path: OpenMenu may rebuild the rows, MarkRows sets
 * the check marks, ExecMenu blocks until the menu closes, and Choose takes the resulting index.
 * Rows are compared with the value under mValue whenever it matters, so no separate selection is
 * kept. Subclasses steer the write through PrepareChoice before it and PopupAction after it.
 */
#include "claPropertyEditPopup.h"

#include "claDynamicVariables.h"
#include "claPropertiesEdit.h"
#include "claPropertyStyle.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

claPropertyEditPopup::claPropertyEditPopup(claDynamicVariables* record, const QString& caption, const QString& key,
                                           claProject* project, const QString& checkBoxKey, bool variantAware)
    : claPropertyEdit(record, caption, project, checkBoxKey, variantAware), mValue(key) {}

void claPropertyEditPopup::AddRow(const claValue& value, const QString& caption, const QImage& icon, bool enabled) {
  MenuRow row;
  row.text = caption;
  row.tag = value;
  row.hasTag = true;
  row.icon = icon;
  row.enabled = enabled;
  mMenu.push_back(row);
}

void claPropertyEditPopup::AddSeperator() {
  MenuRow row;
  row.text = QStringLiteral("-");
  mMenu.push_back(row);
}

// Separators have no tag and never match, and without a record nothing matches, so callers fall
// back to the first row.
bool claPropertyEditPopup::Matches(const MenuRow& row) const {
  if (!row.hasTag || !Dyn()) return false;
  return row.tag == ReadValue(mValue, claValue());
}

QString claPropertyEditPopup::CurrentCaption() const {
  for (const MenuRow& row : mMenu)
    if (Matches(row)) return row.text;
  return mMenu.empty() ? QString() : mMenu.front().text;
}

void claPropertyEditPopup::MarkRows() {
  bool any = false;
  for (MenuRow& row : mMenu) {
    row.checked = Matches(row);
    any = any || row.checked;
  }
  if (!any && !mMenu.empty()) mMenu.front().checked = true;
}

void claPropertyEditPopup::Update(QPainter& g, int x, int y, int w, int h) {
  const QString sheet = QStringLiteral("picPropertyPopupmenu");
  const QImage& picture = claPropertyStyle::Picture(sheet);
  const double band = IsActive() ? 46 : 0;
  // The two 23 wide end caps stay fixed and the middle stretches: with w = 200 it covers x + 22 to
  // x + 177, where the right cap begins.
  claPropertyStyle::DrawCell(g, QRectF(x - 1, y, 23, 23), sheet, QRectF(0, band, 46, 46));
  claPropertyStyle::DrawCell(g, QRectF(x + 22, y, w - 45, 23), sheet, QRectF(46, band, 2, 46));
  claPropertyStyle::DrawCell(g, QRectF(x + w - 23, y, 23, 23), sheet, QRectF(picture.width() - 46, band, 46, 46));
  g.setPen(ValueTextColor());
  claPropertyStyle::SetTextSize(g, 10);
  claPropertyStyle::DrawLine(g, CurrentCaption(), x + 8, y, h, w - 32);
}

int claPropertyEditPopup::EstimateMenuWidth() const {
  QFont font;
  font.setPixelSize(16);
  font.setBold(false);
  const QFontMetrics metrics(font);
  int estimate = 0, iconWidth = 0;
  for (const MenuRow& row : mMenu) {
    if (!row.icon.isNull()) iconWidth = row.icon.width();
    // iconWidth keeps the last icon's width, so a later row without an icon still reserves room
    // for one; a 100 wide text beside a 20 wide icon counts as 164.
    estimate = qMax(estimate, metrics.horizontalAdvance(row.text) + 44 + iconWidth);
  }
  return estimate;
}

qsizetype claPropertyEditPopup::ExecMenu(const QPoint& screenPoint) {
  QMenu menu;
  QList<QAction*> actions;
  for (const MenuRow& row : mMenu) {
    if (!row.hasTag) {
      // The separator goes into the list too, which keeps positions in actions equal to positions
      // in mMenu.
      actions.append(menu.addSeparator());
      continue;
    }
    QAction* action = menu.addAction(row.text);
    if (!row.icon.isNull()) action->setIcon(QIcon(QPixmap::fromImage(row.icon)));
    action->setEnabled(row.enabled);
    action->setCheckable(true);
    action->setChecked(row.checked);
    actions.append(action);
  }
  QAction* chosen = menu.exec(screenPoint);
  return chosen ? actions.indexOf(chosen) : -1;
}

bool claPropertyEditPopup::Choose(qsizetype index) {
  if (index < 0 || index >= static_cast<qsizetype>(mMenu.size()) || !Dyn()) return false;
  // A copy, so the tag passed to the hooks stays valid even if an override changes the rows.
  const MenuRow row = mMenu[static_cast<size_t>(index)];
  if (!row.hasTag || !row.enabled || Matches(row)) return false;
  claValue stored = row.tag;
  // Must come before OpenUndoStep, so that a dropped choice leaves no empty step behind.
  if (!PrepareChoice(row.tag, stored)) return false;
  OpenUndoStep();
  const claValue old = ReadValue(mValue, claValue());
  Dyn()->SetValue(mValue, stored);
  // The hook runs with the new value already stored. When it answers true the old value is written
  // back and ElementEdited is not called.
  if (PopupAction(row.tag)) {
    Dyn()->SetValue(mValue, old);
    return false;
  }
  ElementEdited();
  return true;
}

bool claPropertyEditPopup::MouseDown(int, int) {
  OpenMenu();
  MarkRows();
  const int estimate = EstimateMenuWidth();
  claPropertiesEdit* panel = Panel();
  // Puts the menu's estimated right edge 25 short of the panel's: a panel 300 wide and an estimate
  // of 164 give x = 111.
  const QPoint local(panel ? panel->width() - 25 - estimate : 0, static_cast<int>(Top()));
  const QPoint screen = panel ? panel->mapToGlobal(local) : local;
  Choose(ExecMenu(screen));
  return false;
}

bool claPropertyEditPopup::HasValueMq() { return Dyn() && Dyn()->HasKeyVs(mValue); }

void claPropertyEditPopup::RemoveValueMq() {
  if (Dyn() && Dyn()->HasKeyVs(mValue)) Dyn()->RemoveVs(mValue);
}

bool claPropertyEditPopup::PrepareChoice(const claValue&, claValue&) { return true; }
bool claPropertyEditPopup::PopupAction(const claValue&) { return false; }
void claPropertyEditPopup::OpenMenu() {}
