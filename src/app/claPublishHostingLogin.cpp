/*
 * Hands each event of the hosting login on to the publish window unchanged and turns the question
 * for a new password into a modal dialog. The constructor sets the service's host and key, and the
 * destructor wipes both passwords.
 */
#include "claPublishHostingLogin.h"

#include "winHostingChangePassword.h"

namespace {
// A variable that is set but empty counts as unset: both give the fallback.
QString Setting(const char* name, const char* fallback) {
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// The fill has to come before the clear, which by itself would let go of the buffer with the
// characters still in it.
void Wipe(QString& secret) {
  secret.fill(QChar(u'\0'));
  secret.clear();
}
}  // namespace

claPublishHostingLogin::claPublishHostingLogin(QWidget* window, claPublishHostingLoginParent* parent)
    : mWindow(window), mParent(parent) {
  ServiceHost = Setting("SOLVANTO_HOSTING_SERVICE", "cloud.solvanto.com");
  ServiceKey = Setting("SOLVANTO_HOSTING_KEY", "solvanto-desktop");
}

claPublishHostingLogin::~claPublishHostingLogin() { ClearPasswords(); }

void claPublishHostingLogin::ClearPasswords() {
  Wipe(Password);
  Wipe(NewPassword);
}

void claPublishHostingLogin::Event_LoginFailed() { mParent->tcpTrevaluxHosting_LoginFailed(); }

void claPublishHostingLogin::Event_LoginSuccessful(const QHash<QString, QString>& reply,
                                                   const QHash<QString, QString>& aliases) {
  mParent->tcpTrevaluxHosting_LoginSuccessful(reply, aliases);
}

void claPublishHostingLogin::Event_StatusChanged(int status, qint64 value, qint64 maximum) {
  mParent->tcpTrevaluxHosting_StatusChanged(status, value, maximum);
}

void claPublishHostingLogin::Event_ProtocolMessage(const QString& line) {
  mParent->tcpTrevaluxHosting_ProtocolMessage(line);
}

void claPublishHostingLogin::Event_Error(int code, const QString& message) {
  mParent->tcpTrevaluxHosting_Error(code, message);
}

bool claPublishHostingLogin::Event_AskNewPassword(QString* password) {
  // Leaves `*password` as it was.
  if (!mWindow) return false;
  // A fresh dialog each time, with empty fields; modal for the whole program, so the publish
  // window cannot go while it waits.
  winHostingChangePassword dialog(mWindow);
  dialog.setWindowModality(Qt::ApplicationModal);
  *password = dialog.Run();
  // An empty text from the dialog counts as no new password, so true comes only with one to use.
  return !password->isEmpty();
}
