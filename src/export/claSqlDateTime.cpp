#include "claSqlDateTime.h"

#include <QDate>
#include <QDateTime>
#include <array>

namespace {
const QString kForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qint64 kJulianDayOf1970 = 2440588;
constexpr qint64 kDay = 86400;
}  // namespace

claSqlDateTime::claSqlDateTime() : mZone(QTimeZone::systemTimeZone()) {
  if (!mZone.isValid()) return;
  // The zone Qt names is the one the local time follows when both give every instant the same
  // offset; a few instants of both halves of the year, now and in the past, tell a zone that is
  // not (an /etc/localtime Qt cannot name, a TZ rule it reads otherwise).
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const std::array<qint64, 6> probes{now, now + 182 * kDay, now - 182 * kDay, 946728000, 962452800, 1262347200};
  mZoneAgrees = true;
  for (const qint64 t : probes)
    if (QDateTime::fromSecsSinceEpoch(t).offsetFromUtc() != OffsetAt(t)) mZoneAgrees = false;
}

bool claSqlDateTime::IsForm(QStringView text) { return AsUtc(text).has_value(); }

std::optional<qint64> claSqlDateTime::AsUtc(QStringView text) {
  if (text.size() != 19) return std::nullopt;
  const auto digit = [&text](qsizetype i) { return text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0' : -1; };
  for (qsizetype i = 0; i < 19; ++i) {
    const QChar c = text[i];
    const bool ok = (i == 4 || i == 7) ? c == u'-' : i == 10 ? c == u' ' : (i == 13 || i == 16) ? c == u':' : digit(i) >= 0;
    if (!ok) return std::nullopt;
  }
  const auto number = [&digit](qsizetype at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + digit(at + i);
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return (QDate(year, month, day).toJulianDay() - kJulianDayOf1970) * kDay + hour * 3600 + minute * 60 + second;
}

std::optional<qint64> claSqlDateTime::ByLocalTime(QStringView text) {
  const QDateTime date = QDateTime::fromString(text.toString(), kForm);
  if (!date.isValid()) return std::nullopt;
  return date.toSecsSinceEpoch();
}

int claSqlDateTime::OffsetAt(qint64 seconds) const {
  return mZone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()));
}

std::optional<qint64> claSqlDateTime::Read(QStringView text) {
  const std::optional<qint64> wall = AsUtc(text);
  if (!wall) return std::nullopt;
  if (!mZoneAgrees) return ByLocalTime(text);
  if (const auto known = mRead.constFind(*wall); known != mRead.cend()) return *known;
  // The instants whose clock shows the text are those where the zone's offset then takes the
  // clock back to it; the offsets in force a day around it are all the zone can have there.
  std::optional<qint64> found;
  bool twice = false;
  for (const qint64 probe : {*wall - kDay, *wall, *wall + kDay}) {
    const int offset = OffsetAt(probe);
    const qint64 instant = *wall - offset;
    if (OffsetAt(instant) != offset || instant == found) continue;
    twice = found.has_value();
    found = instant;
  }
  // The hour a clock skips or repeats: as the local time reads it.
  const std::optional<qint64> seconds = found && !twice ? found : ByLocalTime(text);
  mRead.insert(*wall, seconds);
  return seconds;
}
