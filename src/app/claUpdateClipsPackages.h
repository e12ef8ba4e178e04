#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The online refresh of the clip package list: one GET of "<service>/clipsStore/?version=2" a run,
// whose reply replaces the user's copy of "clipsPackages.json" when it is newer.
//
// Only a whole, well-formed answer replaces the copy: status 200, a JSON object whose "packages"
// is an array of objects each with string "appSeach" and "shortName", and a "modified" date later
// than the copy's. The copy is written through QSaveFile, so a crash leaves the old one, and gets
// the reply's date as its modification date. Dates compare as UTC instants. Main thread.
class claUpdateClipsPackages : public QObject {
  Q_OBJECT
 public:
  struct Answer {
    bool accepted = false;
    QString why;         // why a reply was refused
    QByteArray list;     // the "packages" array as JSON
    QDateTime modified;  // the reply's date, UTC
  };

  // Judges a reply against the date of the copy it would replace (invalid: there is none).
  static Answer Judge(int status, const QByteArray& body, const QDateTime& current);
  // "YYYY-MM-DD HH:MM:SS", optionally followed by "." and a text whose part before ":" starts with
  // the offset from GMT in hours. Invalid when it is not such a date.
  static QDateTime ParseModified(const QString& text);

  explicit claUpdateClipsPackages(QNetworkAccessManager* network, QObject* parent = nullptr);

  // Asks `service` for the list and, when the answer is accepted, writes it to `userFile`.
  void Refresh(const QString& service, const QString& userFile);

 Q_SIGNALS:
  // After each refresh: `replaced` when the copy was written anew.
  void Finished(bool replaced, const QString& why);

 private:
  void Received(QNetworkReply* reply, const QString& userFile);
  QNetworkAccessManager* mNetwork;
};
