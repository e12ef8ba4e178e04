#pragma once

#include <QWidget>

#include "claTrevaluxHostingSocket.h"

// The publish window a hosting login reports to, on the main thread.
class claPublishHostingLoginParent {
 public:
  virtual ~claPublishHostingLoginParent() = default;
  virtual void tcpTrevaluxHosting_LoginFailed() = 0;
  virtual void tcpTrevaluxHosting_LoginSuccessful(const QHash<QString, QString>& reply,
                                                  const QHash<QString, QString>& aliases) = 0;
  virtual void tcpTrevaluxHosting_StatusChanged(int status, qint64 value, qint64 maximum) = 0;
  // A window without a protocol view drops the lines.
  virtual void tcpTrevaluxHosting_ProtocolMessage(const QString& /*line*/) {}
  virtual void tcpTrevaluxHosting_Error(int code, const QString& message) = 0;
};

// The hosting login request of a publish window: the transport's request with its events handed
// to the window, and the initial-password question answered by the hosting password dialog over
// the window. The service's address and key are settings: SOLVANTO_HOSTING_SERVICE (host, with
// ":port" when not 443) and SOLVANTO_HOSTING_KEY in the environment, else the maker's.
class claPublishHostingLogin : public claTrevaluxHostingSocket {
 public:
  // `window` parents the password dialog, `parent` is told; both outlive the request. Without a
  // window nobody can choose a new password: the question is answered as its Cancel.
  claPublishHostingLogin(QWidget* window, claPublishHostingLoginParent* parent);
  ~claPublishHostingLogin() override;

  // Forgets both passwords of the account, overwritten first.
  void ClearPasswords();

 protected:
  void Event_LoginFailed() override;
  void Event_LoginSuccessful(const QHash<QString, QString>& reply, const QHash<QString, QString>& aliases) override;
  void Event_StatusChanged(int status, qint64 value, qint64 maximum) override;
  void Event_ProtocolMessage(const QString& line) override;
  void Event_Error(int code, const QString& message) override;
  bool Event_AskNewPassword(QString* password) override;

 private:
  QWidget* mWindow;
  claPublishHostingLoginParent* mParent;
};
