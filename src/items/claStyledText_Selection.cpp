/*
 * Keeps one selection record for styled text: setting a selection fills the record from the runs
 * it touches, and applying a style writes the record back into runs. SetSelection copies the first
 * touched run and marks what later runs do not share. SetStyleOfSelection splits the runs at the
 * selection's ends, then copies just the groups flagged in SelectionChanged. Run ids count from 1
 * and are looked up again after Optimize or a split, since either can change the runs.
 */
#include "claCursorBlinkTimer.h"
#include "claDynamicVariables.h"
#include "claStyledText.h"

#include <algorithm>

namespace {
// The keys the selection record takes from the first touched run, in copy order.
constexpr const char16_t* kSelectionKeys[] = {
    u"AlignmentEnabled", u"Alignment", u"FontEnabled",   u"Font",         u"ColorEnabled", u"Color",
    u"SizeEnabled",      u"Size",      u"LineSpaceEnabled", u"LineSpace", u"StyleEnabled", u"Bold",
    u"Italic",           u"Underline", u"Strike",        u"TemplateFont", u"HasLink",      u"Link",
    u"TextType",         u"ListPadding", u"ListHasPicture", u"ListPictureId"};

// One comparison for the selection and for run merging: numbers by value, font names without
// letter case (as text styles compare them), everything else as stored (a link's address may
// depend on its case).
bool Same(const claDynamicVariables& a, const claDynamicVariables& b, QStringView key) {
  const claValue va = a.Value(key);
  const claValue vb = b.Value(key);
  const bool aNumber = va.IsInteger() || va.IsDouble();
  const bool bNumber = vb.IsInteger() || vb.IsDouble();
  if (aNumber && bNumber) {
    // Two integers stay in 64 bits because a double cannot tell 2^53 from 2^53 + 1; a mixed pair
    // goes through double, so 12 equals 12.0.
    if (va.IsInteger() && vb.IsInteger()) return va.ToInt64() == vb.ToInt64();
    return va.ToDouble() == vb.ToDouble();
  }
  if (key == u"Font" && va.IsString() && vb.IsString())
    return va.ToString().compare(vb.ToString(), Qt::CaseInsensitive) == 0;
  return va == vb;
}

bool AnyDiffers(const claDynamicVariables& a, const claDynamicVariables& b,
                std::initializer_list<const char16_t*> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](const char16_t* k) { return !Same(a, b, k); });
}

// Keys that are written together when the name in flag is set in SelectionChanged. The paragraph
// member picks the pass: whole paragraphs if true, just the selected runs if false.
struct Group {
  const char* flag;
  bool paragraph;
  std::initializer_list<const char16_t*> keys;
};

const Group kGroups[] = {
    {"Font", false, {u"FontEnabled", u"Font"}},
    {"Color", false, {u"ColorEnabled", u"Color"}},
    {"Size", false, {u"SizeEnabled", u"Size"}},
    {"Style", false, {u"StyleEnabled", u"Bold", u"Italic", u"Underline", u"Strike"}},
    {"Link", false, {u"HasLink", u"Link"}},
    {"CustomStyleCode", false, {u"CustomStyleCode"}},
    {"TemplateFont", true, {u"TemplateFont"}},
    {"Alignment", true, {u"AlignmentEnabled", u"Alignment"}},
    {"LineSpace", true, {u"LineSpaceEnabled", u"LineSpace"}},
    {"TextType", true, {u"TextType", u"ListPadding", u"ListHasPicture", u"ListPictureId"}},
};
}  // namespace

void claStyledText::SetSelection(qint64 from, qint64 to) {
  Optimize();
  const qint64 count = GetCharCount();
  // The ends are clamped separately and not sorted, so SelFrom may exceed SelTo; the code below
  // works from SelStart and SelLength instead.
  SelFrom = std::clamp<qint64>(from, 0, count);
  SelTo = std::clamp<qint64>(to, 0, count);
  const qint64 start = SelStart();
  const qint64 length = SelLength();
  // Characters count from 1 while start is the gap before one: start 3 with length 2 covers
  // characters 4 and 5. A bare caret takes the run at the position just before it.
  const qint64 first = GetStyleIdOfCharPos(length == 0 ? start : start + 1);
  const qint64 last = length == 0 ? first : GetStyleIdOfCharPos(start + length);
  if (first >= 1) {
    claDynamicVariables& sel = SelectionDyn();
    const claDynamicVariables& head = Run(first).Dyn();
    for (const char16_t* key : kSelectionKeys) sel.Assign(key, head.Value(key));
    // Each later run is compared with the first: once a group is marked as mixed it stays so.
    for (qint64 k = first + 1; k <= last; ++k) {
      const claDynamicVariables& d = Run(k).Dyn();
      if (!Same(d, head, u"Alignment")) sel.Assign(u"Alignment", qint64(-1));
      // A mixed group loses its flag but keeps the first run's value, so Font still holds a name
      // here. Alignment, TemplateFont and TextType are marked in the value itself, with -1 or 0.
      if (!Same(d, head, u"Font")) sel.Assign(u"FontEnabled", false);
      if (!Same(d, head, u"Color")) sel.Assign(u"ColorEnabled", false);
      if (!Same(d, head, u"Size")) sel.Assign(u"SizeEnabled", false);
      if (!Same(d, head, u"LineSpace")) sel.Assign(u"LineSpaceEnabled", false);
      if (AnyDiffers(d, head, {u"Bold", u"Italic", u"Underline", u"Strike"})) sel.Assign(u"StyleEnabled", false);
      if (!Same(d, head, u"TemplateFont")) sel.Assign(u"TemplateFont", qint64(0));
      if (AnyDiffers(d, head, {u"HasLink", u"Link"})) sel.Assign(u"HasLink", false);
      if (AnyDiffers(d, head, {u"TextType", u"ListPadding", u"ListHasPicture", u"ListPictureId"}))
        sel.Assign(u"TextType", qint64(0));
    }
  }
  if (length == 0 && mBlinkTimer && mBlinkTimer->isActive()) mBlinkTimer->Activate();
}

void claStyledText::SetStyleOfSelection(bool flag) {
  SeperateStyleAtSelection(0, 0);
  const qint64 start = SelStart();
  const qint64 length = SelLength();
  // After the split a run ends exactly at start, so the next one is the first selected. With two
  // runs of 5 characters and a selection from 3 to 7, the split gives lengths 3, 2, 2, 3; position
  // 3 is in run 1 and 7 in run 3, so runs 2 to 3 are styled.
  const qint64 firstSelected = GetStyleIdOfCharPos(start) + 1;
  const qint64 lastSelected = GetStyleIdOfCharPos(start + length);
  qint64 paragraphFirst = 0;
  qint64 paragraphLast = -1;
  if (RunCount() >= 1) {
    if (length == 0) {
      // The caret's paragraph: the one that holds the empty run the split left at the caret, so
      // that a caret right after a carriage return styles the paragraph it stands in.
      paragraphFirst = GetParagraphStart(firstSelected);
      paragraphLast = GetParagraphEnd(std::min(firstSelected, RunCount()));
    } else {
      paragraphFirst = GetParagraphStart(firstSelected);
      paragraphLast = GetParagraphEnd(lastSelected);
    }
  }
  const claDynamicVariables& sel = SelectionDyn();
  auto apply = [&](qint64 from, qint64 to, bool paragraph) {
    // The bounds are cut to existing runs, and the initial 0 and -1 of the paragraph range make
    // this loop empty when the text has no runs.
    for (qint64 i = std::max<qint64>(from, 1); i <= std::min(to, RunCount()); ++i) {
      claDynamicVariables& d = Run(i).Dyn();
      for (const Group& group : kGroups) {
        if (group.paragraph != paragraph) continue;
        if (!SelectionChanged.value(QString::fromLatin1(group.flag), false)) continue;
        // The whole group is copied: a change to Bold under "Style" also writes Italic, Underline
        // and Strike from the record.
        for (const char16_t* key : group.keys) d.Assign(key, sel.Value(key));
      }
    }
  };
  if (length >= 1) apply(firstSelected, lastSelected, false);
  apply(paragraphFirst, paragraphLast, true);
  ActionItemEdited = true;
  // Must come after both passes, since apply reads these flags.
  ResetSelectionChanged();
}
