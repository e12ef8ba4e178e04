#include "claDynamicVariables.h"
#include "claStyledText.h"

#include <iterator>

namespace {
// The index in the UTF-16 text of the character at `offset` (counted as claStyle counts them:
// a complete surrogate pair is one character).
qsizetype IndexOfCharacter(const QString& text, qint64 offset) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  for (qint64 k = 0; k < offset && i < n; ++k) {
    if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
      i += 2;
    else
      ++i;
  }
  return i;
}
}  // namespace

void claStyledText::SplitAt(qint64 position) {
  const qint64 i = GetStyleIdOfCharPos(position);
  if (i < 1) return;
  const qint64 offset = GetCharPosInStyle(position);
  claStyle& run = Run(i);
  const QString text = run.TempText;
  const qsizetype cut = IndexOfCharacter(text, offset);
  std::unique_ptr<claStyle> copy = run.Duplicate();
  run.SetText(text.left(cut));
  copy->SetText(text.mid(cut));
  InsertRun(i + 1, std::move(copy));
}

void claStyledText::SeperateStyleAtSelection(qint64 start, qint64 length) {
  if (length == 0) {
    start = SelStart();
    length = SelLength();
  }
  SplitAt(start);
  SplitAt(start + length);
}

void claStyledText::DeleteSelection(bool forward) {
  if (SelLength() == 0) {
    if (forward)
      SetSelection(SelFrom, SelFrom + 1);
    else if (SelFrom > 0)
      SetSelection(SelFrom - 1, SelFrom);
  }
  if (SelLength() == 0) return;
  SeperateStyleAtSelection(0, 0);
  const qint64 start = SelStart();
  const qint64 first = GetStyleIdOfCharPos(start);
  const qint64 last = GetStyleIdOfCharPos(start + SelLength());
  if (first >= 1 && last > first) {
    Style.erase(Style.begin() + first + 1, Style.begin() + last + 1);
    RunsChanged();
  }
  SelFrom = SelTo = start;
  Optimize();
  ActionItemEdited = true;
}

void claStyledText::InsertStyles(std::vector<std::unique_ptr<claStyle>> runs) {
  if (SelLength() > 0) DeleteSelection(false);
  SeperateStyleAtSelection(0, 0);
  const qint64 caret = SelStart();
  qint64 k = GetStyleIdOfCharPos(caret);
  if (k < 1) k = RunCount();
  qint64 inserted = 0;
  std::erase(runs, nullptr);
  for (auto& run : runs) {
    inserted += run->GetCharCount();
    AdoptRun(*run);
  }
  // In one piece: a long paste into a long text moves the runs after the caret once.
  Style.insert(Style.begin() + k + 1, std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
  RunsChanged();
  SetSelection(caret + inserted, caret + inserted);
  Optimize();
  ActionItemEdited = true;
}

void claStyledText::InsertText(const QString& text) {
  if (SelLength() > 0) DeleteSelection(false);
  // Every kind of line break becomes a paragraph break: a carriage return left inside a run would
  // break the rule that it ends its run, and a pasted text with mixed line ends is still lines.
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  normalized.replace(u'\n', u'\r');
  const QStringList lines = normalized.split(u'\r');
  std::vector<std::unique_ptr<claStyle>> runs;
  runs.reserve(static_cast<size_t>(lines.size()));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    auto run = std::make_unique<claStyle>(Base(), &LinkFont());
    run->SetText(i + 1 < lines.size() ? lines.at(i) + u'\r' : lines.at(i));
    SelectionDyn().CopyValuesToDyn(&run->Dyn());
    runs.push_back(std::move(run));
  }
  InsertStyles(std::move(runs));
  ActionItemEdited = true;
}
