#pragma once

// Words and where Chromium (line-break: auto, the page's default) lets a line break inside them,
// as UTF-16 positions before which a line may start; a position right after a blank is the blank's
// and not listed. The unit test holds the line-break rule to them, the browser test holds Chromium.
#include <QString>
#include <vector>

struct claLineBreakCase {
  const char* name;
  QString text;
  std::vector<qsizetype> breaks;
};

inline std::vector<claLineBreakCase> claLineBreakCases() {
  return {
      // A hyphen after a Hebrew letter breaks before another Hebrew letter only.
      {"Hebrew hyphenated word", QStringLiteral("שלום-עולם"), {5}},
      {"Hebrew, two hyphens", QStringLiteral("מילה-מילה-מילה"), {5, 10}},
      {"Hebrew with points", QStringLiteral("שָׁלוֹם-עוֹלָם"), {8}},
      {"Hebrew hyphen (U+2010)", QStringLiteral("שלום\u2010עולם"), {5}},
      {"Hebrew maqaf", QStringLiteral("שלום\u05BEעולם"), {5}},
      {"Hebrew hyphen before a digit", QStringLiteral("שלום-1"), {}},
      {"Hebrew hyphen before an emoji", QStringLiteral("שלום-😀"), {}},
      {"Hebrew hyphen before Latin", QStringLiteral("שלום-world"), {5}},
      {"Hebrew hyphen before a quote", QStringLiteral("שלום-\"עולם\""), {5}},
      {"Latin hyphen before Hebrew", QStringLiteral("abc-דהו"), {4}},
      {"word-initial hyphen before Hebrew", QStringLiteral("x -שלום"), {}},
      {"word-initial hyphen (U+2010)", QStringLiteral("x \u2010abc"), {}},
      {"word-initial ASCII hyphen", QStringLiteral("x -abc"), {3}},
      // Small kana and the prolonged sound mark break as ideographs.
      {"small kana", QStringLiteral("カフェ"), {1, 2}},
      {"small tsu", QStringLiteral("ちょっと"), {1, 2, 3}},
      {"prolonged sound mark", QStringLiteral("カフェー"), {1, 2, 3}},
      {"kana run", QStringLiteral("シュークリーム"), {1, 2, 3, 4, 5, 6}},
      {"half-width small kana", QStringLiteral("ｶﾌｪｰ"), {1, 2, 3}},
      {"small kana after a full stop", QStringLiteral("カフェ。ェ"), {1, 2, 4}},
      {"small kana in brackets", QStringLiteral("「ェ」"), {}},
      // Characters outside the basic plane stay whole.
      {"two emoji", QStringLiteral("😀😀"), {2}},
      {"emoji between letters", QStringLiteral("a😀b"), {1, 3}},
      {"emoji with skin tones", QStringLiteral("👍🏽👍🏽"), {4}},
      {"emoji family", QStringLiteral("👨‍👩‍👧x"), {8}},
      {"flags", QStringLiteral("🇩🇪🇫🇷"), {4}},
      {"ideographs of another plane", QStringLiteral("𠀋𠀋𠀋"), {2, 4}},
      {"mathematical letters", QStringLiteral("x-𝒜𝒜"), {2}},
      // What the rule already held.
      {"Arabic hyphenated", QStringLiteral("مرحبا-بالعالم"), {6}},
      {"German compound", QStringLiteral("Kfz-Haftpflichtversicherungs-"), {4}},
      {"e-mail address", QStringLiteral("max.mustermann@beispiel.de"), {}},
      {"path with a query", QStringLiteral("/pfad/zur/datei?x=1&y=2"), {16}},
  };
}
