#include "ColorLibrary.h"

namespace ColorLibrary {

namespace {

int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Reads the leading hexadecimal digits of `pair` (at most two characters).
int ReadHexPair(QStringView pair) {
  int value = 0;
  for (const QChar c : pair) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

QString GetCodeOfColor(claColor color, bool alpha) {
  if (alpha && !color.IsOpaque()) {
    // Transparency in tenths, rounded to nearest (A * 10 / 255 never falls on a half).
    const int tenths = (color.Alpha() * 20 + 255) / 510;
    QString opacity;
    if (tenths == 0)
      opacity = QStringLiteral("1");
    else if (tenths == 10)
      opacity = QStringLiteral("0");
    else
      opacity = QStringLiteral("0.") + QString::number(10 - tenths);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.Red())
        .arg(color.Green())
        .arg(color.Blue())
        .arg(opacity);
  }
  return QStringLiteral("#%1%2%3")
      .arg(color.Red(), 2, 16, QLatin1Char('0'))
      .arg(color.Green(), 2, 16, QLatin1Char('0'))
      .arg(color.Blue(), 2, 16, QLatin1Char('0'));
}

claColor GetColorOfCode(const QString& code) {
  QStringView digits(code);
  if (digits.startsWith(QLatin1Char('#'))) digits = digits.mid(1);
  auto pair = [&](qsizetype from) { return from < digits.size() ? digits.mid(from, 2) : QStringView(); };
  return claColor(ReadHexPair(pair(0)), ReadHexPair(pair(2)), ReadHexPair(pair(4)));
}

}  // namespace ColorLibrary
