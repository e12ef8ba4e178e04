// The manifest's local date texts read with the time zone resolved once give what Qt's local time
// gives for every text, in zones with and without clock changes, across the changes themselves.
#include "claSqlDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QString>
#include <ctime>
#include <optional>
#include <random>
#include <gtest/gtest.h>

namespace {

// The process's time zone set as a user sets it, in the environment, for the scope.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) : mHad(qEnvironmentVariableIsSet("TZ")), mBefore(qgetenv("TZ")) {
    qputenv("TZ", zone);
    ::tzset();
  }
  ~ZoneScope() {
    if (mHad) qputenv("TZ", mBefore);
    else qunsetenv("TZ");
    ::tzset();
  }

 private:
  const bool mHad;
  const QByteArray mBefore;
};

std::optional<qint64> ByQtLocalTime(const QString& text) {
  const QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return date.isValid() ? std::optional<qint64>(date.toSecsSinceEpoch()) : std::nullopt;
}

QString Text(QDate day, int minuteOfDay, int second = 0) {
  return day.toString(u"yyyy-MM-dd") + QString::asprintf(" %02d:%02d:%02d", minuteOfDay / 60, minuteOfDay % 60, second);
}

const char* const kZones[] = {"Europe/Berlin", "America/New_York", "UTC", "Australia/Lord_Howe", "America/St_Johns"};

}  // namespace

// Every quarter hour of the days around each clock change (the hours skipped and repeated among
// them), and the seconds at the edges of those hours, read as the local time reads them.
TEST(SqlDateTime, ReadsEveryTimeOfTheClockChangeDaysAsTheLocalTimeDoes) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    const ZoneScope scope(zone);
    claSqlDateTime reader;
    int compared = 0;
    for (int year : {2008, 2009, 2026, 2027})
      for (int month : {3, 4, 10, 11})
        for (int day = 1; day <= 31; ++day) {
          const QDate date(year, month, day);
          if (!date.isValid() || date.dayOfWeek() != Qt::Sunday) continue;
          for (int minute = 0; minute < 24 * 60; minute += 15)
            for (int second : {0, 59}) {
              const QString text = Text(date, minute, second);
              ASSERT_EQ(reader.Read(text), ByQtLocalTime(text)) << qPrintable(text);
              ++compared;
            }
        }
    EXPECT_GT(compared, 10000);
  }
}

// Named cases of each zone, a skipped and a repeated hour among them, and texts that are no date.
TEST(SqlDateTime, ReadsTheNamedCasesOfEachZoneAndRefusesWhatIsNoDate) {
  struct Case {
    const char* zone;
    const char* text;
    std::optional<qint64> seconds;  // none: no date
  } cases[] = {
      {"Europe/Berlin", "2026-03-29 01:59:59", 1774745999},
      {"Europe/Berlin", "2026-03-29 02:30:00", std::nullopt},  // the hour the clock skips
      {"Europe/Berlin", "2026-03-29 03:00:00", 1774746000},
      {"Europe/Berlin", "2026-10-25 02:30:00", 1792888200},  // the hour it repeats: its first time
      {"Europe/Berlin", "2026-10-25 03:00:00", 1792893600},
      {"America/New_York", "2026-03-08 02:30:00", std::nullopt},
      {"America/New_York", "2026-11-01 01:30:00", 1793511000},
      {"America/New_York", "2026-07-04 12:00:00", 1783180800},
      {"UTC", "2026-03-29 02:30:00", 1774751400},
      {"UTC", "1970-01-01 00:00:00", 0},
      {"Australia/Lord_Howe", "2026-10-04 02:15:00", std::nullopt},  // half an hour skipped
      {"Australia/Lord_Howe", "2026-04-05 01:45:00", 1775313900},    // half an hour repeated
      {"Europe/Berlin", "2024-02-29 12:00:00", 1709204400},
      {"Europe/Berlin", "2026-02-29 12:00:00", std::nullopt},
      {"Europe/Berlin", "2026-13-01 12:00:00", std::nullopt},
      {"Europe/Berlin", "2026-01-01 24:00:00", std::nullopt},
      {"Europe/Berlin", "2026-01-01 23:60:00", std::nullopt},
      {"Europe/Berlin", "2026-01-01 23:59:60", std::nullopt},
      {"Europe/Berlin", "0000-01-01 00:00:00", std::nullopt},
      {"Europe/Berlin", "2026-1-01 12:00:00", std::nullopt},
      {"Europe/Berlin", "2026-01-01T12:00:00", std::nullopt},
      {"Europe/Berlin", "2026-01-01 12:00:0x", std::nullopt},
      {"Europe/Berlin", "2026-01-01 12:00:00 ", std::nullopt},
      {"Europe/Berlin", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.text);
    const ZoneScope scope(c.zone);
    claSqlDateTime reader;
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(reader.Read(text), c.seconds);
    // Read twice: a text remembered reads the same.
    EXPECT_EQ(reader.Read(text), c.seconds);
    EXPECT_EQ(reader.Read(text), ByQtLocalTime(text));
  }
}

// Random times of two centuries, in each zone, read as the local time reads them.
TEST(SqlDateTime, ReadsRandomTimesOfTwoCenturiesAsTheLocalTimeDoes) {
  std::mt19937 random(20270103);
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    const ZoneScope scope(zone);
    claSqlDateTime reader;
    for (int i = 0; i < 4000; ++i) {
      const QDate day = QDate(1901, 1, 1).addDays(qint64(random() % (200 * 365)));
      const QString text = Text(day, int(random() % (24 * 60)), int(random() % 60));
      ASSERT_EQ(reader.Read(text), ByQtLocalTime(text)) << qPrintable(text);
    }
  }
}

// The zone is resolved when the reader is made: a reader follows it, not a later change of the
// environment, which a reader that asked the local time for each text would follow.
TEST(SqlDateTime, FollowsTheZoneItWasMadeIn) {
  std::optional<claSqlDateTime> reader;
  {
    const ZoneScope berlin("Europe/Berlin");
    reader.emplace();
  }
  const ZoneScope newYork("America/New_York");
  EXPECT_EQ(reader->Read(u"2026-07-04 12:00:00"), 1783159200);
  EXPECT_EQ(claSqlDateTime().Read(u"2026-07-04 12:00:00"), 1783180800);
}
