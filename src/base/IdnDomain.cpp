/*
 * Encodes the non-ASCII labels of an address's host as Punycode and leaves the rest as typed.
 * EncodeIdnDomain sets aside the scheme, the tail and the port, sends each label that needs it
 * through PunyEncode, and joins the pieces again. IsHostName runs the same encoding first, so its
 * label rules apply to the ASCII form. Nothing is kept between calls.
 */
#include "IdnDomain.h"

#include <QStringList>
#include <limits>

namespace IdnDomain {

namespace {

// Bootstring parameters of Punycode, RFC 3492 section 5.
constexpr quint32 kBase = 36;
constexpr quint32 kTMin = 1;
constexpr quint32 kTMax = 26;
constexpr quint32 kSkew = 38;
constexpr quint32 kDamp = 700;
constexpr quint32 kInitialBias = 72;
constexpr quint32 kInitialN = 128;
constexpr quint32 kMaxInt = std::numeric_limits<quint32>::max();

QChar EncodeDigit(quint32 d) { return QLatin1Char(d < 26 ? char('a' + d) : char('0' + (d - 26))); }

// The loop threshold is 35 * 26 / 2 = 455. For the first insertion in "bücher", delta 745 over 6
// code points gives 745 / 700 = 1, skips the loop and returns 36 * 1 / 39 = 0 as the new bias.
quint32 Adapt(quint32 delta, quint32 numPoints, bool firstTime) {
  delta = firstTime ? delta / kDamp : delta / 2;
  delta += delta / numPoints;
  quint32 k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

bool IsAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

}  // namespace

std::optional<QString> PunyEncode(const QString& label) {
  // Whole code points, so a surrogate pair counts as one character in every delta.
  const QList<uint> input = label.toUcs4();
  QString output;
  output.reserve(label.size() * 2 + 8);
  for (const uint c : input)
    if (c < 0x80) output.append(QChar(char16_t(c)));
  const quint32 basicCount = quint32(output.size());
  quint32 handled = basicCount;
  if (basicCount > 0) output.append(QLatin1Char('-'));

  quint32 n = kInitialN;
  quint32 delta = 0;
  quint32 bias = kInitialBias;
  const quint32 length = quint32(input.size());
  while (handled < length) {
    quint32 m = kMaxInt;
    for (const uint c : input)
      if (c >= n && c < m) m = c;
    // Tested by division, because the product in the next step could itself wrap around.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (const uint c : input) {
      // Each smaller code point passed moves the insertion place by one; a result of 0 means the
      // counter wrapped.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      // Writes delta, lowest digit first. "bücher" has 5 basic characters, so delta is (252 - 128)
      // * 6 = 744, plus 1 for the "b" passed: 745 comes out as "kva", and the label as
      // "bcher-kva".
      quint32 q = delta;
      for (quint32 k = kBase;; k += kBase) {
        const quint32 t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
        if (q < t) break;
        output.append(EncodeDigit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      output.append(EncodeDigit(q));
      bias = Adapt(delta, handled + 1, handled == basicCount);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

QString EncodeIdnDomain(const QString& address) {
  QString prefix;
  QStringView rest(address);
  if (rest.startsWith(u"https://", Qt::CaseInsensitive)) {
    prefix = QStringLiteral("https://");
    rest = rest.mid(8);
  } else if (rest.startsWith(u"http://", Qt::CaseInsensitive)) {
    prefix = QStringLiteral("http://");
    rest = rest.mid(7);
  }

  qsizetype hostEnd = rest.size();
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const QChar c = rest.at(i);
    if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
      hostEnd = i;
      break;
    }
  }
  QStringView host = rest.left(hostEnd);
  const QStringView tail = rest.mid(hostEnd);

  // A port is a ":" followed by digits only at the end of the host.
  QStringView port;
  const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0) {
    bool digitsOnly = true;
    for (const QChar c : host.mid(colon + 1)) digitsOnly = digitsOnly && c.isDigit() && c.unicode() < 0x80;
    // A lone ":" at the end counts as a port too, so it is put back unchanged.
    if (digitsOnly) {
      port = host.mid(colon);
      host = host.left(colon);
    }
  }

  QStringList labels = host.toString().split(QLatin1Char('.'));
  for (QString& label : labels) {
    if (IsAscii(label)) continue;
    if (const std::optional<QString> encoded = PunyEncode(label)) label = QStringLiteral("xn--") + *encoded;
  }
  return prefix + labels.join(QLatin1Char('.')) + port + tail;
}

bool IsHostName(const QString& name) {
  if (name.isEmpty() || name.size() > 253) return false;
  // Checked before encoding, which would hide a non-ASCII blank such as U+00A0 among Punycode
  // letters.
  for (const QChar c : name)
    if (c.isSpace() || c.unicode() < 0x20 || QStringLiteral(":/\\?#@%<>\"'`").contains(c)) return false;
  const QString ascii = EncodeIdnDomain(name);
  // Checked again, since encoding can lengthen the name.
  if (ascii.size() > 253) return false;
  const QStringList labels = ascii.split(QLatin1Char('.'));
  if (labels.size() < 2) return false;
  for (const QString& label : labels) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
      return false;
    for (const QChar c : label)
      if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('-')))) return false;
  }
  return true;
}

}  // namespace IdnDomain
