#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "claReplyReader.h"

class QNetworkAccessManager;
class QNetworkReply;
class claClipsPackages;

// The online refresh of the clip package list: one GET of "<service>/clipsStore/?version=2" a run,
// whose reply replaces the user's copy of "clipsPackages.json" when it is newer.
//
// Only a whole, well-formed answer replaces the copy: status 200, a JSON object whose "packages"
// is an array of objects each with string "appSeach" and "shortName", and a "modified" date later
// than the copy's. The copy is written through QSaveFile, so a crash leaves the old one, and gets
// the reply's date as its modification date. Dates compare as UTC instants. A stored list is
// loaded into the list object at once and every document window's toolbar is rebuilt, but the
// clip folders keep the names the start gave them until the next start. Main thread.
class claUpdateClipsPackages : public QObject {
  Q_OBJECT
 public:
  struct Answer {
    bool accepted = false;
    bool current = false;  // a whole list, but no newer than the copy
    QString why;         // why a reply was refused
    QByteArray list;     // the "packages" array as JSON
    QDateTime modified;  // the reply's date, UTC
  };

  // Judges a reply against the date of the copy it would replace (invalid: there is none).
  static Answer Judge(int status, const QByteArray& body, const QDateTime& current);
  // "YYYY-MM-DD HH:MM:SS", optionally followed by "." and a text whose part before ":" starts with
  // the offset from GMT in hours. Invalid when it is not such a date.
  static QDateTime ParseModified(const QString& text);

  // `parent`, the list object the stored list is loaded into, may be null.
  explicit claUpdateClipsPackages(QNetworkAccessManager* network, claClipsPackages* parent = nullptr);

  // Asks `service` for the list and, when the answer is accepted, writes it to `userFile`.
  void Refresh(const QString& service, const QString& userFile);

  claClipsPackages* Parent() const { return mParent; }

 Q_SIGNALS:
  // A newer list was stored, loaded into Parent and the toolbars rebuilt.
  void Updated();
  // A reply was unusable (`why`), an answer larger than any list among them; the copy and the
  // loaded list stay as they were. A list that is no newer than the copy, or no answer at all (no
  // connection, the time-out: the protocol says which), raises neither signal.
  void JsonError(const QString& why);
  // A refresh's reply was handled, after Updated or JsonError or neither: no other signal of that
  // refresh is still to come.
  void Ended();

 private:
  void Received(const claReplyReader::Result& result, const QString& userFile);
  QNetworkAccessManager* mNetwork;
  claClipsPackages* mParent;
};
