#include "ColorLibrary.h"

#include "StringUtils.h"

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
    // In one string of its own: a button's states repeat their colours in every block.
    QString code;
    code.reserve(26);
    code += QLatin1String("rgba(");
    StringUtils::AppendNumber(code, color.Red());
    code += QLatin1String(", ");
    StringUtils::AppendNumber(code, color.Green());
    code += QLatin1String(", ");
    StringUtils::AppendNumber(code, color.Blue());
    code += QLatin1String(", ");
    if (tenths == 0) {
      code += u'1';
    } else if (tenths == 10) {
      code += u'0';
    } else {
      code += QLatin1String("0.");
      StringUtils::AppendNumber(code, 10 - tenths);
    }
    code += u')';
    return code;
  }
  char16_t code[7];
  WriteHexCode(color, code);
  return QString(reinterpret_cast<const QChar*>(code), 7);
}

void WriteHexCode(claColor color, char16_t (&code)[7]) {
  // Written by hand: every border, background and text colour of a site passes here, and arg()
  // would parse its pattern each time.
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  const int channels[3] = {color.Red(), color.Green(), color.Blue()};
  code[0] = u'#';
  for (int i = 0; i < 3; ++i) {
    code[1 + 2 * i] = kHex[(channels[i] >> 4) & 15];
    code[2 + 2 * i] = kHex[channels[i] & 15];
  }
}

claColor GetColorOfCode(const QString& code) {
  QStringView digits(code);
  if (digits.startsWith(QLatin1Char('#'))) digits = digits.mid(1);
  auto pair = [&](qsizetype from) { return from < digits.size() ? digits.mid(from, 2) : QStringView(); };
  return claColor(ReadHexPair(pair(0)), ReadHexPair(pair(2)), ReadHexPair(pair(4)));
}

}  // namespace ColorLibrary
