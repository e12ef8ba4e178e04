/*
 * Fetches the clip package list over the network and replaces the user's copy with it when the
 * reply is newer. Refresh starts the request and returns at once; the reply arrives later in
 * Received, which lets Judge decide and then stores, dates and loads the list. Judge and
 * ParseModified touch neither files nor members. The copy's modification time is the only record
 * of which list is held, so storing a list and dating it belong together.
 */
#include "claUpdateClipsPackages.h"

#include "claClipsPackages.h"
#include "claHost.h"
#include "claReplyReader.h"
#include "claToolbar.h"
#include "winDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

namespace {
constexpr int kTimeoutMs = 60000;
}  // namespace

// The clock time is read first and the offset applied afterwards: "2024-05-01 12:00:00.2:00" gives
// zone "2", so the result is 10:00 UTC. Without a "." part the time counts as UTC.
QDateTime claUpdateClipsPackages::ParseModified(const QString& text) {
  const QString stamp = text.left(19);
  QDateTime date = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!date.isValid() || stamp.size() != 19) return {};
  int offsetHours = 0;
  if (text.size() > 19) {
    if (text.at(19) != QLatin1Char('.')) return {};
    const QString zone = text.mid(20).section(QLatin1Char(':'), 0, 0);
    // The leading sign and digits are the hours.
    qsizetype n = 0;
    while (n < zone.size() && (zone.at(n).isDigit() || (n == 0 && (zone.at(0) == u'+' || zone.at(0) == u'-')))) ++n;
    bool ok = false;
    offsetHours = zone.left(n).toInt(&ok);
    // An unreadable or out-of-range offset does not spoil the date; it is then taken as UTC.
    if (!ok || offsetHours < -14 || offsetHours > 14) offsetHours = 0;
  }
  // This keeps the clock reading and changes only the offset it is read with; toUTC then does the
  // shift.
  date.setOffsetFromUtc(offsetHours * 3600);
  return date.toUTC();
}

claUpdateClipsPackages::Answer claUpdateClipsPackages::Judge(int status, const QByteArray& body,
                                                             const QDateTime& current) {
  Answer a;
  if (status != 200) {
    a.why = QStringLiteral("the service answered with status %1").arg(status);
    return a;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (!document.isObject()) {
    a.why = QStringLiteral("the answer is no JSON object");
    return a;
  }
  const QJsonObject reply = document.object();
  const QJsonValue packages = reply.value(QStringLiteral("packages"));
  if (!packages.isArray()) {
    a.why = QStringLiteral("the answer holds no list of packages");
    return a;
  }
  // One bad entry refuses the whole list, while an empty array passes.
  for (const QJsonValue& p : packages.toArray()) {
    const QJsonObject o = p.toObject();
    if (!p.isObject() || !o.value(QStringLiteral("appSeach")).isString() || !o.value(QStringLiteral("shortName")).isString()) {
      a.why = QStringLiteral("a package of the answer lacks its search text or name");
      return a;
    }
  }
  a.modified = ParseModified(reply.value(QStringLiteral("modified")).toString());
  if (!a.modified.isValid()) {
    a.why = QStringLiteral("the answer has no date");
    return a;
  }
  // An equal date counts as current, so a list already stored under its own date is not stored
  // again. With no copy, `current` is invalid and any dated list is accepted.
  if (current.isValid() && a.modified.toUTC() <= current.toUTC()) {
    a.why = QStringLiteral("the list is current");
    a.current = true;
    return a;
  }
  a.list = QJsonDocument(packages.toArray()).toJson();
  a.accepted = true;
  return a;
}

claUpdateClipsPackages::claUpdateClipsPackages(QNetworkAccessManager* network, claClipsPackages* parent)
    : mNetwork(network), mParent(parent) {}

void claUpdateClipsPackages::Refresh(const QString& service, const QString& userFile) {
  QNetworkRequest request(QUrl(service + QStringLiteral("/clipsStore/?version=2")));
  request.setTransferTimeout(kTimeoutMs);
  QNetworkReply* reply = mNetwork->get(request);
  // The reply may outlive this object, so the callback holds a guarded pointer. It is tested again
  // before Ended because a slot run from Received could have deleted the object.
  QPointer<claUpdateClipsPackages> self(this);
  claReplyReader::Read(reply, claClipsPackages::kMaxListBytes, kTimeoutMs,
                       [self, userFile](const claReplyReader::Result& result) {
                         if (self) self->Received(result, userFile);
                         if (self) Q_EMIT self->Ended();
                       });
}

void claUpdateClipsPackages::Received(const claReplyReader::Result& result, const QString& userFile) {
  // No whole answer replaces nothing: the next start asks again. No answer at all (no connection,
  // the time-out) is no reply to judge; an answer beyond any list's size is a refused one.
  if (result.failure != claReplyReader::Failure::None) {
    Host().AddToProtocol(QStringLiteral("The clip package list was not loaded: ") + result.error);
    if (result.failure == claReplyReader::Failure::TooLarge) Q_EMIT JsonError(result.error);
    return;
  }
  const QFileInfo copy(userFile);
  const Answer answer = Judge(result.status, result.body, copy.exists() ? copy.lastModified() : QDateTime());
  if (!answer.accepted) {
    if (!answer.current) Q_EMIT JsonError(answer.why);
    return;
  }
  QSaveFile out(userFile);
  // Nothing reaches `userFile` before commit; a failed open or a short write leaves the old copy
  // in place.
  if (!out.open(QIODevice::WriteOnly) || out.write(answer.list) != answer.list.size() || !out.commit()) {
    Q_EMIT JsonError(out.errorString());
    return;
  }
  QFile written(userFile);
  // With the time of writing instead, a list dated 10:00 but stored at 12:00 would make a later
  // one dated 11:00 look current.
  if (written.open(QIODevice::ReadWrite)) written.setFileTime(answer.modified, QFileDevice::FileModificationTime);
  written.close();
  try {
    if (mParent) mParent->LoadJson();
    for (winDocument* window : winDocument::DocumentWindows())
      if (window && window->tolMain) window->tolMain->RefreshTools();
  } catch (const std::exception& e) {
    Q_EMIT JsonError(QString::fromUtf8(e.what()));
    return;
  }
  Q_EMIT Updated();
}
