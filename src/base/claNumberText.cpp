/*
 * Turns typed text into a double and back. Read splits the text into sign, body and exponent,
 * decides from the separators in the body which one groups and which is the decimal sign, and
 * rebuilds a plain C-locale number for Qt to convert. Write formats in the C locale and then
 * exchanges the two signs. Neither depends on the system's locale.
 */
#include "claNumberText.h"

#include "Multilingual.h"

#include <QLocale>
#include <cmath>

namespace {
// Plain ASCII digits only, where QChar::isDigit would also accept those of other scripts.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Digits grouped by `group`: a first group of one to three digits, then groups of three.
bool ValidGroups(QStringView digits, QChar group, QString& plain) {
  qsizetype from = 0;
  bool first = true;
  while (true) {
    const qsizetype at = digits.indexOf(group, from);
    const QStringView part = digits.mid(from, at < 0 ? -1 : at - from);
    if (first ? (part.isEmpty() || part.size() > 3) : part.size() != 3) return false;
    plain += part;
    first = false;
    if (at < 0) return true;
    from = at + 1;
  }
}
}  // namespace

QChar claNumberText::DecimalSeparator() {
  const QString sign = Multilingual::GetString(QStringLiteral("NumberDecimalSeparator")).trimmed();
  // Any table text other than "," gives the point.
  return sign == u"," ? QChar(u',') : QChar(u'.');
}

QChar claNumberText::GroupSeparator(QChar decimal) { return decimal == u',' ? QChar(u'.') : QChar(u','); }

std::optional<double> claNumberText::Read(const QString& typed, QChar decimal) {
  const QString text = typed.trimmed();
  qsizetype i = 0;
  QString sign;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+' || text[i] == QChar(0x2212))) {
    // The typographic minus U+2212 becomes the ASCII "-", and a plus is dropped.
    sign = text[i] == u'+' ? QString() : QStringLiteral("-");
    ++i;
  }
  qsizetype end = i;
  while (end < text.size() && (IsDigit(text[end]) || text[end] == u'.' || text[end] == u',')) ++end;
  const QStringView body = QStringView(text).mid(i, end - i);
  QString exponent;
  if (end < text.size()) {
    if (text[end] != u'e' && text[end] != u'E') return std::nullopt;
    qsizetype e = end + 1;
    if (e < text.size() && (text[e] == u'-' || text[e] == u'+')) ++e;
    if (e >= text.size()) return std::nullopt;
    for (qsizetype k = e; k < text.size(); ++k)
      if (!IsDigit(text[k])) return std::nullopt;
    exponent = QStringLiteral("e") + text.mid(end + 1);
  }
  const qsizetype points = body.count(u'.'), commas = body.count(u',');
  QChar decimalSign, group;
  if (points && commas) {
    // With both kinds present the later one is decimal: "1.234,5" reads as 1234.5, while
    // "1,234,5.6" fails on its group sizes.
    decimalSign = body.lastIndexOf(u'.') > body.lastIndexOf(u',') ? QChar(u'.') : QChar(u',');
    group = decimalSign == u'.' ? QChar(u',') : QChar(u'.');
    if (body.count(decimalSign) != 1) return std::nullopt;
  } else if (points + commas > 1) {
    group = points ? QChar(u'.') : QChar(u',');
  } else if (points + commas == 1) {
    const QChar found = points ? QChar(u'.') : QChar(u',');
    decimalSign = found;
    if (found == GroupSeparator(decimal)) {
      const qsizetype at = body.indexOf(found);
      // With a decimal point, "1,250" has one digit before and three after, so it groups to 1250;
      // "0,125" stays 0.125 and "1234,567" stays 1234.567.
      const bool thousands = at >= 1 && at <= 3 && body[0] != u'0' && body.size() - at - 1 == 3;
      if (thousands) {
        decimalSign = QChar();
        group = found;
      }
    }
  }
  const qsizetype at = decimalSign.isNull() ? -1 : body.indexOf(decimalSign);
  const QStringView whole = at < 0 ? body : body.left(at);
  const QStringView fraction = at < 0 ? QStringView() : body.mid(at + 1);
  if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
  QString plain = sign;
  if (group.isNull() || !whole.contains(group)) {
    plain += whole;
  } else if (!ValidGroups(whole, group, plain)) {
    return std::nullopt;
  }
  if (fraction.contains(u'.') || fraction.contains(u',')) return std::nullopt;
  // ".5" is rebuilt as "0.5"; "5." passes too, as "5".
  if (whole.isEmpty()) plain += u'0';
  if (!fraction.isEmpty()) plain += u'.' + fraction.toString();
  plain += exponent;
  bool ok = false;
  const double value = QLocale::c().toDouble(plain, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString claNumberText::Write(double value, int decimals, bool grouped, QChar decimal) {
  QLocale c = QLocale::c();
  c.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
  QString text = decimals < 0 ? c.toString(value, 'f', QLocale::FloatingPointShortest) : c.toString(value, 'f', decimals);
  // The C locale's text already has this form. For "," the loop below turns "1,234.5" into
  // "1.234,5"; two replacements in a row would merge both signs into one.
  if (decimal == u'.') return text;
  // The C locale's "," groups and "." is the decimal sign: swapped in one pass.
  for (QChar& ch : text) {
    if (ch == u',') ch = u'.';
    else if (ch == u'.') ch = decimal;
  }
  return text;
}
