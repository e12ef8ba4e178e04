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
#include <vector>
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
  if (BeforeChange) BeforeChange();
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

claPropertyEdit::CaptionColumn claPropertyEdit::HalfRowPlace(int width) const {
  // The variant button's room, as the row's last paint made it.
  const int left = mLeft;
  if (!mHasCheckbox) return {left, width / 2 - left - 6};
  const bool checkboxKind = dynamic_cast<const claPropertyEditCheckbox*>(this) != nullptr;
  return {left + 16, checkboxKind ? width - 18 - left : width / 2 - left - 22};
}

claPropertyEdit::CaptionColumn claPropertyEdit::CaptionPlace(int width) const {
  CaptionColumn column = HalfRowPlace(width);
  // A row whose caption spans the whole row has no value column to give way.
  if (dynamic_cast<const claPropertyEditCheckbox*>(this) || mCaption.isEmpty()) return column;
  // A word wider than the half row widens the caption column, as far as the value column keeps
  // kValueMinimum; a wider word is cut there (and the caption's tooltip shows it whole). The extra
  // pixels match the pixel the wrapping keeps in hand.
  const int needed = qCeil(WidestCaptionWord(CaptionFont())) + 2;
  const int widest = 2 * (width / 2) - kValueMinimum - column.start - 6;
  if (needed > column.room) column.room = std::max(column.room, std::min(needed, widest));
  return column;
}

int claPropertyEdit::ValueShift(int width) const {
  return CaptionPlace(width).room - HalfRowPlace(width).room;
}

int claPropertyEdit::ValueLeft() const {
  const int width = int(Width()) - 2;  // as the section has the row drawn
  return width / 2 + ValueShift(width);
}

namespace {

// A piece of a caption that a line may end after: a word, or the part of a hyphenated compound up
// to and with its hyphen ("Senden-" of "Senden-Schaltfläche"), which follows the piece before it
// without a space (`glued`).
struct CaptionPiece {
  QString text;
  bool glued = false;
};

// The caption's pieces, as a reader breaks it: at spaces, and after a hyphen that joins two parts
// of three letters or more (not inside "E-Mail").
std::vector<CaptionPiece> CaptionPieces(const QString& caption) {
  constexpr qsizetype kShortestPart = 3;
  std::vector<CaptionPiece> pieces;
  for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    qsizetype from = 0;
    bool glued = false;
    for (qsizetype at = word.indexOf(u'-', kShortestPart); at >= 0 && at + 1 + kShortestPart <= word.size();
         at = word.indexOf(u'-', at + 1)) {
      if (at - from < kShortestPart) continue;
      pieces.push_back({word.mid(from, at + 1 - from), glued});
      from = at + 1;
      glued = true;
    }
    pieces.push_back({word.mid(from), glued});
  }
  return pieces;
}

// The caption broken into lines of at most `width` pixels, between pieces only: a piece wider than
// the width stands alone on a line of its own, whole.
QStringList BreakCaption(const std::vector<CaptionPiece>& pieces, const QFontMetricsF& metrics, double width) {
  QStringList lines;
  QString line;
  for (const CaptionPiece& piece : pieces) {
    if (line.isEmpty()) {
      line = piece.text;
      continue;
    }
    const QString longer = line + (piece.glued ? QString() : QStringLiteral(" ")) + piece.text;
    if (metrics.horizontalAdvance(longer) <= width) {
      line = longer;
    } else {
      lines << line;
      line = piece.text;
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

// The caption's lines in `room`, as even as the same number of lines allows, so that a last line
// does not hold a single short word when the lines above could share it.
QStringList WrapCaption(const QString& caption, const QFont& font, double room) {
  if (caption.isEmpty() || room < 1) return {caption};
  const std::vector<CaptionPiece> pieces = CaptionPieces(caption);
  if (pieces.empty()) return {caption};
  const QFontMetricsF metrics(font);
  // A pixel short of the room: the drawing measures each line again and must find it fits.
  const double widest = std::max(1.0, room - 1);
  QStringList lines = BreakCaption(pieces, metrics, widest);
  if (lines.size() < 2) return lines;
  // The narrowest width that needs no more lines; fewer lines never come from a narrower width.
  int low = std::max(1, int(widest / 2)), high = int(widest);
  while (low < high) {
    const int middle = (low + high) / 2;
    if (BreakCaption(pieces, metrics, middle).size() <= lines.size())
      high = middle;
    else
      low = middle + 1;
  }
  QStringList even = BreakCaption(pieces, metrics, high);
  return even.size() == lines.size() ? even : lines;
}

// Whether `lines` hold the caption's pieces in order, each whole: a line that ends or starts inside
// a word makes the caption count as cut.
bool HoldsWholeWords(const QStringList& lines, const QString& caption) {
  const std::vector<CaptionPiece> pieces = CaptionPieces(caption);
  size_t next = 0;
  for (const QString& line : lines) {
    QString built;
    while (next < pieces.size() && built.size() < line.size()) {
      if (!built.isEmpty() && !pieces[next].glued) built += QLatin1Char(' ');
      built += pieces[next++].text;
    }
    if (built != line) return false;
  }
  return next == pieces.size();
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

double claPropertyEdit::WidestCaptionWord(const QFont& font) const {
  const QString key = font.key();
  if (mWidestWord.font != key) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const CaptionPiece& piece : CaptionPieces(mCaption))
      widest = std::max(widest, metrics.horizontalAdvance(piece.text));
    mWidestWord.width = widest;
    mWidestWord.font = key;
  }
  return mWidestWord.width;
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
  mCaptionCut = !HoldsWholeWords(lines, mCaption);
  for (qsizetype i = 0; i < lines.size(); ++i)
    mCaptionCut |= claPropertyStyle::DrawLine(g, lines[i], x + column.start, y + int(i) * lineHeight, kRowHeight, column.room);
  const int height = RowHeightFor(lines.size(), captionFont);

  if (mHasCheckbox) {
    const bool checked = CheckboxValue();
    const int row = !mEnabled ? 0 : (mCheckboxPressed ? 64 : 32);
    claPropertyStyle::DrawCell(g, QRectF(x - 2 + mLeft, y + 3, 16, 16), QStringLiteral("picPropertyCheckbox"),
                               QRectF(checked ? 32 : 0, row, 32, 32));
  }

  // The value column keeps its right edge; a widened caption column moves only its left one.
  const int half = width / 2;
  const int v = half + ValueShift(width);
  Update(g, v, y, 2 * half - v, kRowHeight);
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
  if (x < Width() / 2 + ValueShift(int(Width()) - 2) || dynamic_cast<claPropertyEditCheckbox*>(this)) {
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
