#pragma once

#include <QWidget>
#include <functional>

#include "claTrevaluxHostingSocket.h"

// The hosting login request of a publish window: the transport's request with its events handed
// to the window's handlers, and the initial-password question answered by the hosting password
// dialog over the window. The service's address and key are settings: SOLVANTO_HOSTING_SERVICE
// (host, with ":port" when not 443) and SOLVANTO_HOSTING_KEY in the environment, else the maker's.
class claPublishHostingLogin : public claTrevaluxHostingSocket {
 public:
  explicit claPublishHostingLogin(QWidget* window);
  ~claPublishHostingLogin() override;

  std::function<void()> LoginFailed;
  std::function<void(const QHash<QString, QString>& reply, const QHash<QString, QString>& aliases)> LoginSuccessful;
  std::function<void(int status, qint64 value, qint64 maximum)> StatusChanged;
  std::function<void(const QString& line)> ProtocolMessage;
  std::function<void(int code, const QString& message)> Error;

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
};
