#include "claPlaceCodeSnippetEngine.h"

#include "claCodeSnippet.h"
#include "claDynamicVariables.h"
#include "claException.h"

qint64 claPlaceCodeSnippetEngine::CheckUnique(const QString& text) const {
  mChecked = text;
  mCheckedAt = -1;
  if (text.isEmpty()) return -1;
  const qsizetype first = Text.indexOf(text, 0, Qt::CaseInsensitive);
  mCheckedAt = first;
  if (first < 0) return -1;
  return Text.indexOf(text, first + 1, Qt::CaseInsensitive) < 0 ? 1 : 0;
}

namespace {
// UTF-16 units of the next whole character taken from `text`, `taken` units already taken from
// its end (fromEnd) or its start.
qsizetype NextCharacterUnits(const QString& text, qsizetype taken, bool fromEnd) {
  const qsizetype n = text.size();
  if (fromEnd) {
    const qsizetype i = n - taken - 1;
    return i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate() ? 2 : 1;
  }
  return taken + 1 < n && text[taken].isHighSurrogate() && text[taken + 1].isLowSurrogate() ? 2 : 1;
}
}  // namespace

bool claPlaceCodeSnippetEngine::FindAnchor(const QString& anchorText, bool fromEnd, QString& anchor) const {
  anchor.clear();
  // An anchor is at least two characters; one character outside the Basic Multilingual Plane
  // takes two units.
  if (anchorText.size() < 2 || (anchorText.size() == 2 && anchorText[0].isHighSurrogate() && anchorText[1].isLowSurrogate()))
    return false;
  // Every occurrence of a longer tail (head) ends (starts) where an occurrence of each shorter one
  // does, so the counts only fall as candidates grow. The whole text first: once, and the shortest
  // unique candidate marks the same place; more than once, and no shorter one is unique either.
  // Only a whole text that no longer occurs needs the candidates one by one. On a page that did
  // not change around the snippet this is one search instead of one per candidate length.
  const qint64 whole = CheckUnique(anchorText);
  if (whole == 1 || whole == 0) {
    anchor = anchorText;
    return whole == 1;
  }
  // Candidates grow by whole characters: a candidate that began or ended inside a surrogate pair
  // would match half of a different character in the text.
  qsizetype units = 0;
  qsizetype characters = 0;
  while (units < anchorText.size()) {
    units += NextCharacterUnits(anchorText, units, fromEnd);
    if (++characters < 2) continue;
    anchor = fromEnd ? anchorText.right(units) : anchorText.left(units);
    const qint64 unique = CheckUnique(anchor);
    if (unique == 1) return true;
    if (unique == -1) return false;  // a longer candidate cannot occur either
  }
  return false;
}

void claPlaceCodeSnippetEngine::PlaceCodeSnippets() {
  if (!Snippet) return;
  // The list may not change while snippets are placed, but its size is read anew each time.
  for (size_t i = 0; i < Snippet->size(); ++i) {
    claCodeSnippet* snippet = (*Snippet)[i].get();
    if (!snippet) throw claNilObjectException(QStringLiteral("A code snippet of the page is missing."));
    const QString beforeText = TargetForm(snippet->Dyn().GetString(u"Before"));
    const QString afterText = TargetForm(snippet->Dyn().GetString(u"After"));
    QString before;
    QString after;
    bool placeable = false;
    if (FindAnchor(beforeText, true, before)) {
      placeable = true;
    } else if (FindAnchor(afterText, false, after)) {
      before.clear();
      placeable = true;
    } else {
      placeable = CheckUnique(before + after) == 1;
    }
    Event_PlaceCodeSnippet(*snippet, before, after, placeable);
  }
}

qsizetype claPlaceCodeSnippetEngine::InsertionPointInText(const QString& before, const QString& after) const {
  // Text is unchanged since the check: the subclasses change it only after the insertion.
  if (mCheckedAt >= 0 && !before.isEmpty() && after.isEmpty() && before == mChecked) return mCheckedAt + before.size();
  if (mCheckedAt >= 0 && before.isEmpty() && !after.isEmpty() && after == mChecked) return mCheckedAt;
  return InsertionPoint(Text, before, after);
}

qsizetype claPlaceCodeSnippetEngine::InsertionPoint(const QString& target, const QString& before,
                                                    const QString& after) {
  if (!before.isEmpty() && !after.isEmpty())
    return target.indexOf(before + after, 0, Qt::CaseInsensitive) + before.size();
  if (!before.isEmpty()) return target.indexOf(before, 0, Qt::CaseInsensitive) + before.size();
  return target.indexOf(after, 0, Qt::CaseInsensitive);
}
