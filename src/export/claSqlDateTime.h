#pragma once

#include <QHash>
#include <QStringView>
#include <QTimeZone>
#include <optional>

// The manifest's date texts ("yyyy-MM-dd HH:mm:ss", local wall-clock time without a zone) read to
// seconds since 1970, as QDateTime::fromString reads them in local time, with the machine's time
// zone resolved once, when the reader is made: a manifest of many thousand files is read without
// asking the system's local-time rules again for every line (each such question looks at the zone
// file anew).
//
// A time that falls in an hour the clocks skip reads as no date; one in an hour they repeat reads
// as Qt's local time reads it. Those hours, and a zone Qt cannot name or whose offsets disagree
// with the local time's when the reader is made, go through QDateTime's own local time, so every
// answer is the one QDateTime::fromString gives. A reader follows the zone it was made in, not a
// later change of the machine's.
//
// Threads: one reader on one thread at a time (it remembers the texts it read).
class claSqlDateTime {
 public:
  claSqlDateTime();

  // Seconds since 1970 (UTC), or none for a text that is not that form, no day of the calendar,
  // or no time the zone's clocks show.
  std::optional<qint64> Read(QStringView text);
  // Whether `text` has the form, digit by digit, and names a real day and time of day (before any
  // time zone).
  static bool IsForm(QStringView text);

 private:
  // The text's fields read as if in UTC; none for a text that is not the form.
  static std::optional<qint64> AsUtc(QStringView text);
  static std::optional<qint64> ByLocalTime(QStringView text);
  int OffsetAt(qint64 seconds) const;

  QTimeZone mZone;
  bool mZoneAgrees = false;
  QHash<qint64, std::optional<qint64>> mRead;  // by the text's fields read as UTC
};
