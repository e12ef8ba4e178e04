#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// Where a line of text may break, as a browser breaks the exported page: Unicode line breaking
// (UAX #14, as QTextBoundaryFinder::Line gives it: after a blank, after a hyphen before letters,
// after a soft hyphen, between ideographs), except between two printable ASCII characters, where
// browsers keep a pair table of their own for the characters of web addresses and code: a break
// after "-" (before a digit only when a letter or digit stands before the "-", so a minus sign
// stays with its number), after "?", and before an opening bracket that follows punctuation;
// none after "/", ".", "@" or between letters and digits. Chromium's tailoring of the Unicode rule
// holds too: a hyphen after a Hebrew letter breaks as after a Latin one, and the small kana and the
// prolonged sound mark break as ideographs (line-break: auto). The editor's layout and every measure of
// a text's lines break by this one rule, so the frame the editor fits has the browser's lines.
//
// A word that breaks at none of these places is broken between two characters only when it alone
// is wider than its line (the page's overflow-wrap); that is the layout's, not this rule's.
//
// Pure functions of the text; any thread.
namespace claLineBreaks {
// Bumped whenever the rule changes what a text's lines are: measures remembered by a key that
// holds it are then taken afresh.
inline constexpr int kRule = 3;

// The positions inside `text` (0 < p < text.size(), in UTF-16 units) where a line may break
// before the character at p. Blanks, tabs and line ends are the caller's words' own separators:
// a position right after one is not listed.
std::vector<qsizetype> Inside(QStringView text);

// Whether a line may break between `before` and `after` (the ends of two pieces of text that
// meet without a blank, such as two runs of a rich text): what Inside answers for the place where
// they meet. Never inside a surrogate pair split between the two.
bool Between(QStringView before, QStringView after);

// The soft hyphen: invisible unless a line breaks after it, where it shows as a hyphen.
inline constexpr char16_t kSoftHyphen = 0x00AD;
}  // namespace claLineBreaks
