/*
 * Rounds a number to four decimals and trims its text for generated CSS.
 */
#include "claCssNumber.h"

#include <cmath>

QString claCssNumber(double v) {
  if (!std::isfinite(v)) return QStringLiteral("0");
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
  QString text = QString::number(v, 'f', 4);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  // A tiny negative such as -0.00001 becomes "-0.0000", then "-0" after trimming.
  return text == u"-0" ? QStringLiteral("0") : text;
}
