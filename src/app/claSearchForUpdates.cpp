/*
 * Asks the update service whether a newer version exists and turns the answer into a message or
 * the filled update dialog. The constructor builds the address and sends it at once; the base
 * class later calls one of the two event handlers. ReadReply sorts the body into a kind without
 * touching any window, and Offer alone writes to the shared dialog. mShowDialog gates the messages
 * but not the offer.
 */
#include "claSearchForUpdates.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claPreferences.h"
#include "claResources.h"
#include "winUpdate.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QTextEdit>

namespace {
QString ShortVersion() {
  // The major and minor number of the long version ("2.4.1" asks as "2.4").
  const QStringList parts = App().LongVersion().split(u'.');
  // A version of one part is sent whole: "3" stays "3".
  return parts.size() >= 2 ? parts[0] + u'.' + parts[1] : parts.value(0);
}
}  // namespace

claSearchForUpdates::claSearchForUpdates(bool showDialog, QObject* parent)
    : claServiceRequest(parent), mShowDialog(showDialog) {
  Send(RequestAddress(App().Preferences().ServicesAddress, Multilingual::GetString(QStringLiteral("SearchForUpdatesApp")),
                      ShortVersion(), Multilingual::GetString(QStringLiteral("SearchForUpdatesLanguage"))));
}

QUrl claSearchForUpdates::RequestAddress(const QString& servicesAddress, const QString& name, const QString& version,
                                         const QString& language) {
  // The path is appended as it stands, so servicesAddress must come without a trailing slash.
  QUrl url(servicesAddress + QStringLiteral("/update/"));
  // Percent-encoded each: a localised name with a space or "&" must not change the query.
  const auto item = [](const char* key, const QString& value) -> QByteArray {
    return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
  };
  const QByteArray query = item("name", name) + '&' + item("version", version) + '&' + item("language", language) +
                           '&' + item("system", QStringLiteral("linux"));
  // The values are already encoded ("A&B" is "A%26B"), and strict mode keeps those escapes as they
  // are.
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  return url;
}

claSearchForUpdates::Reply claSearchForUpdates::ReadReply(int status, const QByteArray& body) {
  QString text = QString::fromUtf8(body);
  // CRLF goes first; replacing the lone line feeds first would turn each CRLF into two breaks and
  // shift every later field by a line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  text.replace(u'\n', u'\r');
  Reply reply;
  if (status == 200 && text.compare(u"false", Qt::CaseInsensitive) == 0) {
    reply.kind = Reply::Kind::NoNewVersion;
    return reply;
  }
  if (status != 200) return reply;
  QStringList lines = text.split(u'\r');
  // Pads a short reply with empty strings and cuts a long one, so lines[1] exists even for an
  // empty body.
  lines.resize(7);
  const QString kind = lines[1];
  // A 200 whose second line is neither word, such as an HTML page, stays a ServerError with no
  // lines.
  if (kind.compare(u"Update", Qt::CaseInsensitive) != 0 && kind.compare(u"Upgrade", Qt::CaseInsensitive) != 0)
    return reply;
  reply.kind = Reply::Kind::NewVersion;
  reply.lines = lines;
  return reply;
}

void claSearchForUpdates::Offer(const QStringList& lines) {
  Host().PlaySound(sndNewVersion());
  winUpdate* dialog = winUpdate::Shared();
  dialog->setWindowTitle(lines.value(0));
  // The second line completes the text's key: "Update" looks up "SearchForUpdatesUpdate".
  const QString second = Multilingual::GetString(QStringLiteral("SearchForUpdates") + lines.value(1));
  const QString third = Multilingual::GetString(QStringLiteral("SearchForUpdatesFilename"), lines.value(3));
  // The reply is outside input: its texts are shown as text, never as markup.
  dialog->txtMessage()->setHtml(QStringLiteral("<p><b>%1</b></p><p>%2</p><p>%3</p>")
                                    .arg(lines.value(0).toHtmlEscaped(), second.toHtmlEscaped(), third.toHtmlEscaped()));
  dialog->cheCheckAtStartup()->setChecked(App().Preferences().SearchForUpdates);
  dialog->FileName = lines.value(3);
  dialog->DownloadUrl = lines.value(2);
  dialog->DownloadPageUrl = lines.value(4);
  bool sized = false;
  const qint64 size = lines.value(5).trimmed().toLongLong(&sized);
  // -1 stands for an unknown size: "1048576" is taken, while an empty line, "12 MB" or "-5" gives
  // -1.
  dialog->DownloadSize = sized && size >= 0 ? size : -1;
  const QString digest = lines.value(6).trimmed().toLower();
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  // Only 64 hex digits become the 32 raw bytes; anything else leaves the digest empty.
  dialog->DownloadSha256 = hex.match(digest).hasMatch() ? QByteArray::fromHex(digest.toLatin1()) : QByteArray();
}

void claSearchForUpdates::Event_ContentReceived(int status, const QByteArray& body) {
  const Reply reply = ReadReply(status, body);
  switch (reply.kind) {
    case Reply::Kind::NoNewVersion:
      if (mShowDialog) App().Inform(Multilingual::GetString(QStringLiteral("SearchForUpdatesNoNewVersion")));
      return;
    case Reply::Kind::NewVersion: Offer(reply.lines); return;
    case Reply::Kind::ServerError:
      if (mShowDialog) App().Error(Multilingual::GetString(QStringLiteral("SearchForUpdatesServerError")));
      return;
  }
}

void claSearchForUpdates::Event_Error(const QString& reason) {
  if (mShowDialog) App().Error(Multilingual::GetString(QStringLiteral("SearchForUpdatesConnectionError"), reason));
}
