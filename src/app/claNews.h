#pragma once

#include "claServiceRequest.h"

#include <QDateTime>
#include <QString>
#include <optional>

// When the maker's news window opens. On request it opens at once with the news page; the
// background check of a start asks the news service for the date of its newest news and opens the
// window only for news dated after the last such opening. One object per use; the background one
// deletes itself once its reply or failure was handled.
class claNews : public claServiceRequest {
  Q_OBJECT
 public:
  // `showAlways`: the user asked; the window opens now and nothing is requested.
  explicit claNews(bool showAlways, QObject* parent = nullptr);

  bool ShowAlways() const { return mShowAlways; }

  // The news page of the interface language ("NewsUrl", which carries a query already) with the
  // system appended; the check address asks the service for the date alone.
  static QString PageAddress();
  static QString CheckAddress();
  // The address every page of the news site begins with: the services address and "/news".
  static QString NewsPrefix();

  // The news date a reply body gives: "lastNewsDate" (any letter case), a space, then second,
  // minute, hour, day, month and year joined by ":", in local time; a field that is missing or no
  // number is 0, and a field out of its range carries over (day 0 is the month's eve). Further
  // words are ignored. None when the body is no such reply.
  static std::optional<QDateTime> ReplyNewsDate(const QByteArray& body);

  // What the background check does with a news date: none when the window stays shut, else the
  // new last opening. News later than the last opening opens the window; a date in the future
  // counts as now, and the opening remembers that date, so such news opens the window once.
  static std::optional<QDateTime> Opening(const QDateTime& lastOpened, const QDateTime& newsDate, const QDateTime& now);

 private:
  void Event_ContentReceived(int status, const QByteArray& body) override;
  void Event_Error(const QString& reason) override;

  bool mShowAlways = false;
};
