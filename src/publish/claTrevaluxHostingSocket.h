#pragma once

#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <memory>

#include "claFtpTimer.h"

class QNetworkAccessManager;
class QNetworkReply;

// The login to the maker's hosting service: one HTTPS form POST (service key, user, password and,
// after an initial-password change, the new one), answered by "key: value" lines that carry the
// FTP server, user and password and the folder aliases. Every login ends in exactly one of
// Event_LoginSuccessful, Event_LoginFailed or Event_Error, and every failure resets the status
// with Event_StatusChanged(0, 0, 1). The certificate is verified; one that does not verify fails
// the request (Error -1). Neither the password, the new password nor the service key reaches a
// protocol line; the FTP password of the reply is written "****". Main thread.
class claTrevaluxHostingSocket : public QObject {
 public:
  static constexpr int kTimeoutMs = 60000;
  static constexpr qint64 kMaxReplyBytes = 256 * 1024;

  claTrevaluxHostingSocket();
  ~claTrevaluxHostingSocket() override;

  QString User;
  QString Password;
  QString NewPassword;
  // Settings: the service's host (with ":port" when not 443) and its key.
  QString ServiceHost;
  QString ServiceKey;
  // Certificates the HTTPS request trusts besides the system's (a test's own stub).
  QList<QSslCertificate> ExtraCaCertificates;
  int LoginAgainDelayMs = 1000;

  void Login();
  void LoginAgain();
  void Disconnect();

  // Reply lines to the two tables, line ends CR LF, LF or CR alike; keys fold letter case.
  static void ParseReply(const QString& body, QHash<QString, QString>* settings, QHash<QString, QString>* aliases,
                         QHash<QString, QString>* keyCase = nullptr);

 protected:
  virtual void Event_LoginFailed() {}
  virtual void Event_LoginSuccessful(const QHash<QString, QString>& /*settings*/, const QHash<QString, QString>& /*aliases*/) {}
  virtual void Event_StatusChanged(int /*state*/, qint64 /*value*/, qint64 /*maximum*/) {}
  virtual void Event_ProtocolMessage(const QString& /*line*/) {}
  virtual void Event_Error(int /*code*/, const QString& /*message*/) {}
  // The new password for an account that still has its initial one; false: the user cancelled.
  // Asked after the reply handler has returned. Refused by default.
  virtual bool Event_AskNewPassword(QString* /*password*/) { return false; }

 private:
  void Finished();
  void ContentReceived(const QString& body);
  void ChangePassword();

  std::unique_ptr<QNetworkAccessManager> mNetwork;
  QNetworkReply* mReply = nullptr;
  std::unique_ptr<claFtpTimer> mLoginTimer;
  claFtpTimer mPasswordQuestion;
};
