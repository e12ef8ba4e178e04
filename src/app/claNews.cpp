#include "claNews.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claPreferences.h"
#include "winNews.h"

#include <QUrl>

namespace {
// The news service is told which build of the program asks.
constexpr auto kSystem = "linux";

// The leading decimal digits of `field` (a sign allowed), 0 when there are none.
qint64 LeadingNumber(QStringView field) {
  qsizetype end = 0;
  if (end < field.size() && (field[end] == u'-' || field[end] == u'+')) ++end;
  const qsizetype digits = end;
  while (end < field.size() && field[end].isDigit() && end - digits < 12) ++end;
  if (end == digits) return 0;
  return field.left(end).toLongLong();
}

QDateTime ToLocal(const claDate& date) {
  return QDateTime::fromMSecsSinceEpoch(qint64(date.seconds * 1000.0), Qt::LocalTime);
}

claDate FromLocal(const QDateTime& moment) { return claDate{double(moment.toMSecsSinceEpoch()) / 1000.0}; }
}  // namespace

claNews::claNews(bool showAlways, QObject* parent) : claServiceRequest(parent), mShowAlways(showAlways) {
  if (mShowAlways)
    winNews::Shared()->Load(PageAddress());
  else
    Send(QUrl(CheckAddress()));
}

QString claNews::NewsPrefix() { return App().Preferences().ServicesAddress + QStringLiteral("/news"); }

QString claNews::PageAddress() {
  return Multilingual::GetString(QStringLiteral("NewsUrl"), App().Preferences().ServicesAddress) + QStringLiteral("&system=") +
         QLatin1String(kSystem);
}

QString claNews::CheckAddress() { return PageAddress() + QStringLiteral("&check=1"); }

std::optional<QDateTime> claNews::ReplyNewsDate(const QByteArray& body) {
  const QString text = QString::fromUtf8(body);
  const qsizetype first = text.indexOf(u' ');
  const QStringView marker = first < 0 ? QStringView(text) : QStringView(text).left(first);
  if (marker.compare(u"lastNewsDate", Qt::CaseInsensitive) != 0 || first < 0) return std::nullopt;
  QStringView word = QStringView(text).mid(first + 1);
  const qsizetype second = word.indexOf(u' ');
  if (second >= 0) word = word.left(second);
  qint64 f[6] = {};  // second, minute, hour, day, month, year
  qsizetype at = 0;
  for (int i = 0; i < 6 && at <= word.size(); ++i) {
    qsizetype colon = word.indexOf(u':', at);
    if (colon < 0) colon = word.size();
    f[i] = LeadingNumber(word.mid(at, colon - at));
    at = colon + 1;
  }
  // A year beyond the calendar's range would make no date at all; such a reply is read as none.
  if (f[5] < -9999 || f[5] > 9999) return std::nullopt;
  // Qt's calendar has no year 0: its year -1 is the year before 1.
  const int year = f[5] <= 0 ? int(f[5]) - 1 : int(f[5]);
  const QDateTime start(QDate(year, 1, 1), QTime(0, 0), Qt::LocalTime);
  const QDateTime date = start.addMonths(int(std::clamp<qint64>(f[4] - 1, -120000, 120000)))
                             .addDays(std::clamp<qint64>(f[3] - 1, -4000000, 4000000))
                             .addSecs(std::clamp<qint64>(f[2], -1000000000, 1000000000) * 3600 +
                                      std::clamp<qint64>(f[1], -1000000000, 1000000000) * 60 +
                                      std::clamp<qint64>(f[0], -1000000000, 1000000000));
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<QDateTime> claNews::Opening(const QDateTime& lastOpened, const QDateTime& newsDate,
                                          const QDateTime& now) {
  const QDateTime counted = std::min(newsDate, now);
  if (!(lastOpened < counted)) return std::nullopt;
  return std::max(now, newsDate);
}

void claNews::Event_ContentReceived(int status, const QByteArray& body) {
  // An error page of the server is no reply, whatever it says.
  if (status != 200) return;
  const std::optional<QDateTime> date = ReplyNewsDate(body);
  if (!date) return;
  claPreferences& prefs = App().Preferences();
  const std::optional<QDateTime> opened = Opening(ToLocal(prefs.LastNewsDate), *date, QDateTime::currentDateTime());
  if (!opened) return;
  winNews::Shared()->Load(PageAddress());
  prefs.LastNewsDate = FromLocal(*opened);
}

void claNews::Event_Error(const QString& reason) {
  // A check at start-up that fails is tried again at the next start; it interrupts the user with
  // nothing, the protocol keeps what failed.
  App().AddToProtocol(QStringLiteral("The news check failed: ") + reason);
}
