#pragma once

#include <QChar>
#include <QString>
#include <optional>

// Numbers as the owner types and reads them in a number row: with the decimal separator of the
// program's language (the window's: "," in German, "." in English) or the plain point.
//
// The rule of reading, after blanks around the text are cut: an optional sign, digits with at
// most two kinds of separator ("." and ","), an optional exponent.
// - Both kinds: the last separator is the decimal sign and occurs once; the other kind groups.
// - One kind, more than once: it groups ("1.234.567", "1,234,567").
// - One kind, once: the window's decimal sign is a decimal sign ("12,50" in a German window,
//   "12.50" in an English one). The window's thousands separator is one where it can be, as the
//   window's language writes numbers: one to three digits before it, none a leading 0, and exactly
//   three after it ("1,250" is 1250 in an English window, "1.250" in a German one); anywhere else
//   it is a decimal sign too ("13,75" is 13.75 in an English window, "12.50" 12.5 in a German one).
// Grouped digits come in threes after a first group of one to three. Anything else (letters, a
// separator with no digit, groups of another size, a number beyond the double's range) is no
// number. Any thread.
namespace claNumberText {
// The window's decimal sign: the language table's "NumberDecimalSeparator", "." without one.
QChar DecimalSeparator();
// The thousands separator shown beside `decimal`.
QChar GroupSeparator(QChar decimal);

std::optional<double> Read(const QString& text, QChar decimal);
inline std::optional<double> Read(const QString& text) { return Read(text, DecimalSeparator()); }

// `value` with `decimals` places (-1: as few as give it back exactly), the decimal sign
// `decimal`, grouped in thousands when `grouped`.
QString Write(double value, int decimals, bool grouped, QChar decimal);
inline QString Write(double value, int decimals, bool grouped) {
  return Write(value, decimals, grouped, DecimalSeparator());
}
}  // namespace claNumberText
