/*
 * Posts the account's credentials as a form over HTTPS and turns the text reply into events for a
 * subclass. Login starts the request, Finished takes the reply over and sorts out transport
 * failures, and ContentReceived parses the body and picks the outcome. A reply asking for a new
 * password leads through the zero-delay timer to ChangePassword, which stores the answer in
 * NewPassword and logs in again after LoginAgainDelayMs. One request runs at a time, held in
 * mReply, which is null whenever none is under way.
 */
#include "claTrevaluxHostingSocket.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>

claTrevaluxHostingSocket::claTrevaluxHostingSocket()
    : mNetwork(std::make_unique<QNetworkAccessManager>()), mPasswordQuestion(0, [this] { ChangePassword(); }) {}

claTrevaluxHostingSocket::~claTrevaluxHostingSocket() { Disconnect(); }

void claTrevaluxHostingSocket::Disconnect() {
  if (mReply) {
    // Signals are cut before the abort because abort emits finished at once, which would run
    // Finished and report an error for a login that was dropped on purpose.
    mReply->disconnect(this);
    mReply->abort();
    mReply->deleteLater();
    mReply = nullptr;
  }
}

void claTrevaluxHostingSocket::Login() {
  // A login still under way is dropped without any event, so its late answer cannot be taken for
  // this one's.
  Disconnect();
  const auto field = [](const char* name, const QString& value) -> QByteArray {
    // Encoding keeps a value from breaking the form: a password "a&b" goes out as "a%26b" instead
    // of starting another field.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
  };
  QByteArray body = field("serviceKey", ServiceKey) + '&' + field("user", User) + '&' + field("password", Password);
  if (!NewPassword.isEmpty()) body += '&' + field("newPassword", NewPassword);
  QNetworkRequest request(QUrl(QStringLiteral("https://") + ServiceHost + QStringLiteral("/hosting/")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  request.setTransferTimeout(kTimeoutMs);
  // A redirect is not followed, so the credentials in the body go to ServiceHost alone; the
  // redirect's own body reaches ContentReceived like any other.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!ExtraCaCertificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the whole list, so the extra certificates are added to the
    // default ones first.
    QList<QSslCertificate> cas = tls.caCertificates();
    cas.append(ExtraCaCertificates);
    tls.setCaCertificates(cas);
    request.setSslConfiguration(tls);
  }
  mReply = mNetwork->post(request, body);
  connect(mReply, &QNetworkReply::finished, this, &claTrevaluxHostingSocket::Finished);
  connect(mReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (received > kMaxReplyBytes && mReply) mReply->abort();
  });
  Event_StatusChanged(1, 0, 0);
}

void claTrevaluxHostingSocket::LoginAgain() {
  mLoginTimer = std::make_unique<claFtpTimer>(LoginAgainDelayMs, [this] { Login(); });
  mLoginTimer->Start();
}

void claTrevaluxHostingSocket::Finished() {
  QNetworkReply* reply = mReply;
  if (!reply) return;
  // Cleared before any event goes out, so a handler that calls Login or Disconnect does not abort
  // the reply being read here. deleteLater keeps that reply alive until this method is through.
  mReply = nullptr;
  reply->deleteLater();
  // An HTTP error status still carries the service's body; transport and TLS failures do not.
  const QNetworkReply::NetworkError error = reply->error();
  const bool httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0;
  if (error != QNetworkReply::NoError && !httpStatus) {
    const QString reason = reply->errorString();
    Event_ProtocolMessage(QStringLiteral("Orvahost: error ") + reason);
    Event_Error(-1, reason);
    Event_StatusChanged(0, 0, 1);
    return;
  }
  ContentReceived(QString::fromUtf8(reply->read(kMaxReplyBytes)));
}

void claTrevaluxHostingSocket::ParseReply(const QString& body, QHash<QString, QString>* settings,
                                          QHash<QString, QString>* aliases, QHash<QString, QString>* keyCase) {
  QString text = body;
  // CR LF becomes two CRs here and one in the next step, so each of the three line ends splits
  // alike.
  text.replace(u'\n', u'\r');
  text.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
  const QString separator = QStringLiteral(": ");
  for (const QString& line : text.split(u'\r')) {
    const qsizetype at = line.indexOf(separator);
    if (at < 0) continue;
    const qsizetype start = at + separator.size();
    // The value ends at a second separator: "a: b: c" gives "b". Lines without a separator or with
    // an empty value are skipped, and a repeated key keeps its last value.
    const qsizetype end = line.indexOf(separator, start);
    const QString value = line.mid(start, end < 0 ? -1 : end - start);
    if (value.isEmpty()) continue;
    const QString key = line.left(at);
    if (key.compare(QStringLiteral("folderAlias"), Qt::CaseInsensitive) == 0) {
      // "folderAlias: www /htdocs" stores "www" with "/htdocs"; a single word is stored with an
      // empty target.
      const QStringList words = value.split(u' ');
      aliases->insert(words.value(0), words.value(1));
      continue;
    }
    settings->insert(key.toLower(), value);
    if (keyCase) keyCase->insert(key.toLower(), key);
  }
}

void claTrevaluxHostingSocket::ContentReceived(const QString& body) {
  QHash<QString, QString> settings;
  QHash<QString, QString> aliases;
  QHash<QString, QString> keyCase;
  ParseReply(body, &settings, &aliases, &keyCase);
  // Checked before the error key, so a reply with all three counts as a login whatever else it
  // holds. ParseReply drops empty values, so each one found has text.
  if (settings.contains(QStringLiteral("ftpserver")) && settings.contains(QStringLiteral("ftpuser")) &&
      settings.contains(QStringLiteral("ftppassword"))) {
    Event_LoginSuccessful(settings, aliases);
    Event_ProtocolMessage(QStringLiteral("Orvahost: Login Successful."));
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
      Event_ProtocolMessage(QStringLiteral("Orvahost: ") + keyCase.value(it.key()) + QStringLiteral(" - ") +
                            (it.key() == u"ftppassword" ? QStringLiteral("****") : it.value()));
    return;
  }
  if (settings.contains(QStringLiteral("error"))) {
    const QString error = settings.value(QStringLiteral("error"));
    if (error.compare(QStringLiteral("wrong user or password"), Qt::CaseInsensitive) == 0) {
      Event_ProtocolMessage(QStringLiteral("Orvahost: Login Failed"));
      NewPassword.clear();
      Event_LoginFailed();
      Event_StatusChanged(0, 0, 1);
      return;
    }
    if (error.compare(QStringLiteral("account blocked"), Qt::CaseInsensitive) == 0) {
      Event_ProtocolMessage(QStringLiteral("Orvahost: Account blocked"));
      NewPassword.clear();
      Event_Error(2, error);
      Event_StatusChanged(0, 0, 1);
      return;
    }
    // No closing event and no status reset here: the login stays open until ChangePassword ends it
    // or sends it again.
    if (error.compare(QStringLiteral("password is initial"), Qt::CaseInsensitive) == 0) {
      // The question is not asked inside the network reply's handler.
      mPasswordQuestion.Start();
      return;
    }
    Event_ProtocolMessage(QStringLiteral("Orvahost: Service error"));
    NewPassword.clear();
    Event_Error(1, error);
    Event_StatusChanged(0, 0, 1);
    return;
  }
  Event_ProtocolMessage(QStringLiteral("Orvahost: Service error"));
  NewPassword.clear();
  QString text = body;
  text.replace(u'\n', u'\r');
  text.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
  Event_Error(1, text);
  Event_StatusChanged(0, 0, 1);
}

void claTrevaluxHostingSocket::ChangePassword() {
  QString password;
  // An empty password counts as a cancel. Otherwise NewPassword stays set, so the next request
  // carries it beside the old one.
  if (Event_AskNewPassword(&password) && !password.isEmpty()) {
    NewPassword = password;
    LoginAgain();
    return;
  }
  Event_Error(0, QStringLiteral("User Canceld"));
  NewPassword.clear();
  Event_StatusChanged(0, 0, 1);
}
