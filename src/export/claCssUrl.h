#pragma once

#include <QString>

// An address inside a CSS url(), quoted or not: the characters that would end the value, the
// string or the declaration there are percent-encoded, which leaves the address the same for the
// server.
inline QString claCssUrl(const QString& address) {
  QString out;
  out.reserve(address.size() + 8);
  for (const QChar c : address) {
    const char16_t u = c.unicode();
    if (u <= 0x20 || u == 0x7f || u == u'(' || u == u')' || u == u'\'' || u == u'"' || u == u'\\' || u == u';' ||
        u == u'{' || u == u'}' || u == u'<' || u == u'>')
      out.append(QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper());
    else
      out.append(c);
  }
  return out;
}
