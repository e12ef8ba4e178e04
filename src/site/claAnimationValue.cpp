/*
 * Converts an animation value between its stored text and its list of steps. Parse and Text must
 * agree on the field order, since fields are known by position alone.
 */
#include "claAnimationValue.h"

#include "claLink.h"

#include <QStringList>
#include <cmath>

namespace {
QString FieldAt(const QStringList& fields, qsizetype index) { return index < fields.size() ? fields[index] : QString(); }
}  // namespace

claAnimationValue claAnimationValue::Parse(const QString& text) {
  claAnimationValue value;
  if (text.isEmpty()) return value;
  const QStringList lines = text.split(u'\r');
  // Splitting yields at least one line, so the first exists and the reserve below cannot go
  // negative.
  value.repeat = claLink::IntegerValue(lines[0].section(u'\n', 0, 0)) == 1;
  value.steps.reserve(size_t(lines.size() - 1));
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(u'\n');
    claAnimationStep step;
    step.objectId = claLink::IntegerValue(FieldAt(fields, 0));
    step.htmlId = FieldAt(fields, 1);
    step.kind = claLink::IntegerValue(FieldAt(fields, 2));
    step.start = claLink::IntegerValue(FieldAt(fields, 3));
    step.delay = claLink::NumericValue(FieldAt(fields, 4));
    step.options = FieldAt(fields, 5);
    value.steps.push_back(std::move(step));
  }
  return value;
}

QString claAnimationValue::NumberText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  // Six decimals guarantee a point, so trimming zeros cannot reach the whole part: 100 goes from
  // "100.000000" through "100." to "100".
  QString text = QString::number(value, 'f', 6);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  // A tiny negative such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0".
  if (text == u"-0" || text.isEmpty()) text = QStringLiteral("0");
  return text;
}

QString claAnimationValue::Text() const {
  QString text = repeat ? QStringLiteral("1") : QStringLiteral("0");
  for (const claAnimationStep& step : steps) {
    text += u'\r';
    // The `missing` mark is not written.
    text += QString::number(step.objectId) + u'\n' + step.htmlId + u'\n' + QString::number(step.kind) + u'\n' +
            QString::number(step.start) + u'\n' + NumberText(step.delay) + u'\n' + step.options;
  }
  return text;
}
