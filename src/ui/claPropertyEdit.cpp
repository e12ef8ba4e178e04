#include "claPropertyEdit.h"

#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claException.h"
#include "claProject.h"
#include "claPropertiesEdit.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditSection.h"
#include "claPropertyField.h"
#include "claPropertyStyle.h"
#include "claUndoManager.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <QPainter>

using claPropertyStyle::Color;

claPropertyEdit::claPropertyEdit(claDynamicVariables* record, const QString& caption, claProject* project,
                                 const QString& checkBoxKey, bool variantAware)
    : mDyn(record),
      mHasCheckbox(!checkBoxKey.isEmpty()),
      mCaption(caption),
      mChecked(checkBoxKey),
      mBase(project),
      mMqAcessible(variantAware) {}

claPropertyEdit::~claPropertyEdit() = default;

claValue claPropertyEdit::ReadValue(const QString& key, const claValue& fallback) const {
  if (!mDyn) return fallback;
  try {
    return mDyn->Value(key);
  } catch (const claKeyNotFoundException&) {
    qWarning("Property row \"%s\" reads the key \"%s\", which its owner did not register.", qPrintable(mCaption),
             qPrintable(key));
    return fallback;
  }
}

bool claPropertyEdit::CheckboxValue() const { return mHasCheckbox && ReadValue(mChecked, false).ToBoolean(); }

bool claPropertyEdit::IsActive() const { return mEnabled && (!mHasCheckbox || CheckboxValue()); }

QColor claPropertyEdit::ValueTextColor() const {
  return claPropertyStyle::Get(IsActive() ? Color::Text : Color::DisabledText);
}

void claPropertyEdit::OpenUndoStep() {
  claProject* project = mDyn ? claProject::Of(*mDyn) : nullptr;
  if (project && project->UndoManager()) project->UndoManager()->StopStep(claPropertyStyle::Text("UndoModification"));
}

void claPropertyEdit::AfterEdit() {
  if (AfterChange) AfterChange();
  if (mBase && mBase->Editor) mBase->Editor->UpdateSelection(true);
  if (mDyn) mDyn->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
}

void claPropertyEdit::Update(QPainter&, int, int, int, int) {}
bool claPropertyEdit::ChangeValue(const QString&) { return false; }
bool claPropertyEdit::CheckboxAction(bool) { return false; }
bool claPropertyEdit::SetFocus() { return false; }
bool claPropertyEdit::MouseDown(int, int) { return false; }
void claPropertyEdit::MouseDrag(int, int) {}
void claPropertyEdit::MouseUp(int, int) {}
bool claPropertyEdit::HasValueMq() { return false; }
void claPropertyEdit::RemoveValueMq() {}

QFont claPropertyEdit::CaptionFont() const {
  QFont font = Panel() ? Panel()->font() : QGuiApplication::font();
  // As claPropertyStyle::SetTextSize(g, 10) sets it for drawing.
  font.setPixelSize(12);
  font.setItalic(false);
  return font;
}

claPropertyEdit::CaptionColumn claPropertyEdit::CaptionPlace(int width) const {
  // The variant button's room, as the row's last paint made it.
  const int left = mLeft;
  if (!mHasCheckbox) return {left, width / 2 - left - 6};
  const bool checkboxKind = dynamic_cast<const claPropertyEditCheckbox*>(this) != nullptr;
  return {left + 16, checkboxKind ? width - 18 - left : width / 2 - left - 22};
}

namespace {

// The caption broken into lines of at most `width` pixels: at word boundaries where it can, inside
// a word only where one word alone is wider than the column.
QStringList BreakCaption(const QString& caption, const QFont& font, double width) {
  QTextLayout layout(caption, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines << caption.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  if (lines.isEmpty()) lines << caption;
  return lines;
}

// The caption's lines in `room`, as even as the same number of lines allows: a long word broken
// inside reads "Eintrags" / "abstand", not "Eintragsabstan" / "d".
QStringList WrapCaption(const QString& caption, const QFont& font, double room) {
  if (caption.isEmpty() || room < 1) return {caption};
  // A pixel short of the room: the drawing measures each line again and must find it fits.
  const double widest = std::max(1.0, room - 1);
  QStringList lines = BreakCaption(caption, font, widest);
  if (lines.size() < 2) return lines;
  // The narrowest width that needs no more lines; fewer lines never come from a narrower width.
  int low = std::max(1, int(widest / 2)), high = int(widest);
  while (low < high) {
    const int middle = (low + high) / 2;
    if (BreakCaption(caption, font, middle).size() <= lines.size())
      high = middle;
    else
      low = middle + 1;
  }
  QStringList even = BreakCaption(caption, font, high);
  return even.size() == lines.size() ? even : lines;
}

int RowHeightFor(qsizetype lines, const QFont& font) {
  if (lines <= 1) return claPropertyEdit::kRowHeight;
  // The first line sits centred in the row's first 22 pixels; each further line adds its height.
  const int lineHeight = qCeil(QFontMetricsF(font).height());
  return claPropertyEdit::kRowHeight + int(lines - 1) * lineHeight;
}

}  // namespace

QStringList claPropertyEdit::CaptionLines(const QString& caption, const QFont& font, double room) {
  return WrapCaption(caption, font, room);
}

const QStringList& claPropertyEdit::WrappedCaption(const QFont& font, int room) const {
  const QString key = font.key();
  if (mWrapped.room != room || mWrapped.font != key) {
    mWrapped.lines = WrapCaption(mCaption, font, room);
    mWrapped.room = room;
    mWrapped.font = key;
  }
  return mWrapped.lines;
}

int claPropertyEdit::Event_GetHeight() {
  // Before the section first drew the row its width is unknown: one line until then.
  if (mCaption.isEmpty() || Width() <= 0) return kRowHeight;
  const QFont font = CaptionFont();
  return RowHeightFor(WrappedCaption(font, CaptionPlace(int(Width()) - 2).room).size(), font);
}

int claPropertyEdit::Event_Update(QPainter& g, int x, int y, int width) {
  const bool variantSet = claDynamicVariables::VarSet() >= 1;
  if (variantSet) {
    mLeft = kVariantButtonWidth;
    if (mMqAcessible && mShowMqButton) {
      const bool due = (mHasCheckbox && mDyn && mDyn->HasKeyVs(mChecked)) || HasValueMq();
      if (due) {
        const QString name = mMqClick ? QStringLiteral("picDeleteMqValueActive") : QStringLiteral("picDeleteMqValue");
        const QImage& picture = claPropertyStyle::Picture(name);
        claPropertyStyle::DrawCell(g, QRectF(x, y, picture.width() / 2.0, picture.height() / 2.0), name,
                                   QRectF(0, 0, picture.width(), picture.height()));
      }
    } else if (!mMqAcessible) {
      g.setOpacity(0.5);
    }
  }

  g.setPen(claPropertyStyle::Get(mEnabled ? Color::Text : Color::DisabledText));
  const QFont captionFont = CaptionFont();
  g.setFont(captionFont);
  const CaptionColumn column = CaptionPlace(width);
  const QStringList lines = WrappedCaption(captionFont, column.room);
  const int lineHeight = qCeil(QFontMetricsF(captionFont).height());
  mCaptionCut = false;
  for (qsizetype i = 0; i < lines.size(); ++i)
    mCaptionCut |= claPropertyStyle::DrawLine(g, lines[i], x + column.start, y + int(i) * lineHeight, kRowHeight, column.room);
  const int height = RowHeightFor(lines.size(), captionFont);

  if (mHasCheckbox) {
    const bool checked = CheckboxValue();
    const int row = !mEnabled ? 0 : (mCheckboxPressed ? 64 : 32);
    claPropertyStyle::DrawCell(g, QRectF(x - 2 + mLeft, y + 3, 16, 16), QStringLiteral("picPropertyCheckbox"),
                               QRectF(checked ? 32 : 0, row, 32, 32));
  }

  const int v = width / 2;
  Update(g, v, y, v, kRowHeight);
  g.setOpacity(1.0);
  return height;
}

void claPropertyEdit::Event_AddEnableItem(claPropertyEdit* row) {
  if (!row || row == this) return;
  mEnableItems.push_back(row);
  row->SetEnabled(CheckboxValue());
}

bool claPropertyEdit::Event_ChangeValue(const QString& text) {
  if (!ChangeValue(text)) return false;
  AfterEdit();
  return true;
}

bool claPropertyEdit::Event_SetFocus() {
  if (!mEnabled || (mHasCheckbox && !CheckboxValue())) return false;
  return SetFocus();
}

bool claPropertyEdit::Event_MouseDown(int x, int y) {
  if (claDynamicVariables::VarSet() >= 1 && !mMqAcessible) return false;
  if (!mEnabled) return false;
  if (mLeft > 0 && x < mLeft) {
    if (!mShowMqButton) return false;
    mMqClick = true;
    if (Parent()) Parent()->Invalidate(false);
    return true;
  }
  if (x < Width() / 2 || dynamic_cast<claPropertyEditCheckbox*>(this)) {
    if (!mHasCheckbox) return false;
    mCheckboxPressed = true;
    if (Parent()) Parent()->Invalidate(false);
    return true;
  }
  if (mHasCheckbox && !CheckboxValue()) return false;
  if (MouseDown(x, y)) return true;
  claPropertiesEdit* panel = Panel();
  if (panel && panel->Field() && panel->Field()->isVisible()) return false;
  AfterEdit();
  return false;
}

void claPropertyEdit::Event_MouseDrag(int x, int y) {
  if (!mCheckboxPressed && !mMqClick) MouseDrag(x, y);
}

void claPropertyEdit::ToggleCheckbox() {
  const bool d = CheckboxValue();
  OpenUndoStep();
  mDyn->SetValue(mChecked, !d);
  if (CheckboxAction(!d)) {
    mDyn->SetValue(mChecked, d);
    return;
  }
  for (claPropertyEdit* row : mEnableItems) row->SetEnabled(!d);
  AfterEdit();
  ElementEdited();
}

void claPropertyEdit::Event_MouseUp(int x, int y) {
  if (mMqClick) {
    if (mHasCheckbox && mDyn && mDyn->HasKeyVs(mChecked)) mDyn->RemoveVs(mChecked);
    RemoveValueMq();
    mMqClick = false;
    ElementEdited();
    if (Parent()) Parent()->Invalidate(false);
    return;
  }
  if (mCheckboxPressed) {
    // Cleared first, so that a toggle that fails leaves no box drawn pressed.
    mCheckboxPressed = false;
    if (mDyn) ToggleCheckbox();
    if (Parent()) Parent()->Invalidate(false);
    return;
  }
  MouseUp(x, y);
  AfterEdit();
}
