/*
 * Overloads PrintTo in the global namespace, where GoogleTest finds it for these Qt types by
 * argument lookup, so failed comparisons show text, lists and colour channels.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QColor& c, std::ostream* os) {
  *os << "rgba(" << c.red() << ',' << c.green() << ',' << c.blue() << ',' << c.alpha() << ')';
}
