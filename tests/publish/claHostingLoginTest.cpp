// The hosting login against a local HTTPS stub: the form it sends, every outcome of the reply,
// the initial-password change and its repeat, and a certificate that does not verify.
#include <QSslCertificate>

#include "claPublishTestSupport.h"
#include "claTrevaluxHostingSocket.h"

namespace {
// Turns each virtual event into a line of text or a counter, so that a test can compare a whole
// login as one list.
class RecordingLogin : public claTrevaluxHostingSocket {
 public:
  QStringList events;
  QStringList protocol;
  QHash<QString, QString> settings;
  QHash<QString, QString> aliases;
  QString newPasswordAnswer;  // empty: the user cancels the question
  int questions = 0;
  // Goes up in the three handlers that end a login: failed, successful and error. Status changes,
  // protocol lines and the password question leave it alone, which lets Run wait on it.
  int outcomes = 0;

 protected:
  void Event_LoginFailed() override {
    events << QStringLiteral("LoginFailed");
    ++outcomes;
  }
  void Event_LoginSuccessful(const QHash<QString, QString>& s, const QHash<QString, QString>& a) override {
    events << QStringLiteral("LoginSuccessful");
    settings = s;
    aliases = a;
    ++outcomes;
  }
  void Event_StatusChanged(int state, qint64 value, qint64 maximum) override {
    events << QStringLiteral("Status %1 %2 %3").arg(state).arg(value).arg(maximum);
  }
  // Kept apart from events, so the exact comparisons of that list don't depend on the wording or
  // number of protocol lines.
  void Event_ProtocolMessage(const QString& line) override { protocol << line; }
  void Event_Error(int code, const QString& message) override {
    events << QStringLiteral("Error %1 %2").arg(code).arg(message);
    ++outcomes;
  }
  bool Event_AskNewPassword(QString* password) override {
    ++questions;
    *password = newPasswordAnswer;
    return !newPasswordAnswer.isEmpty();
  }
};

// Each test gets its own folder, certificate and stub process, so Bodies counts only that test's
// requests. The stub is declared after temp and is therefore destroyed first, while the folder
// still exists.
class HostingLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    pem = MakeCertificate(temp.path());
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    ASSERT_FALSE(python.isEmpty());
    const QString portFile = temp.filePath(QStringLiteral("port"));
    bodies = temp.filePath(QStringLiteral("bodies"));
    stub.Start(python, {QStringLiteral(SOLVANTO_PUBLISH_TESTS "/hosting_stub.py"), pem, portFile, bodies});
    // The port is learned only from this file, so it can't be read before the wait succeeds.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(portFile); }, kServerStart, "the stand-in server's port file")) << stub.Output().toStdString();
    port = ReadAll(portFile).toInt();
  }
  // With trust false the stub's certificate is not added to the accepted roots, and verification
  // has to fail.
  void Prepare(RecordingLogin& login, const QString& user, bool trust = true) {
    login.ServiceHost = QStringLiteral("127.0.0.1:%1").arg(port);
    login.ServiceKey = QStringLiteral("K3y=&+%/0123456789abcdefghijklmnopqrstu");
    login.User = user;
    login.Password = QStringLiteral("p&ss=wörd ü");
    login.LoginAgainDelayMs = 50;
    if (trust) login.ExtraCaCertificates = QSslCertificate::fromPath(temp.filePath(QStringLiteral("cert.pem")));
  }
  // Returns at the outcome itself, which on a failure comes before the closing status event. The
  // count belongs to the login object and is not reset here, so a second Run on the same object
  // needs a higher number.
  bool Run(RecordingLogin& login, int outcomes = 1) {
    login.Login();
    return bool(WaitFor([&] { return login.outcomes >= outcomes; }, 20000));
  }
  QStringList Bodies() const { return QString::fromUtf8(ReadAll(bodies)).split(u'\n', Qt::SkipEmptyParts); }

  QTemporaryDir temp;
  QString pem;
  QString bodies;
  int port = 0;
  claTestProcess stub;
};

// No secret of the login in any protocol line.
void ExpectNoSecret(const RecordingLogin& login) {
  const QString all = login.protocol.join(u'\n');
  for (const QString& secret : {login.Password, login.ServiceKey, QStringLiteral("ftp-secret"), QStringLiteral("n3w-pass")})
    EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
}
}  // namespace

TEST_F(HostingLogin, SendsEveryFieldPercentEncodedAndReadsTheCredentialsAndAliases) {
  RecordingLogin login;
  Prepare(login, QStringLiteral("ok"));
  ASSERT_TRUE(Run(login));
  EXPECT_EQ(login.events, (QStringList{"Status 1 0 0", "LoginSuccessful"}));
  ASSERT_EQ(Bodies().size(), 1);
  // Path, content type and body are parted by blanks. In the password "p&ss=wörd ü" the & becomes
  // %26, the = %3D, the ö its two UTF-8 bytes %C3%B6, and the blank %20 rather than a plus sign.
  EXPECT_EQ(Bodies()[0], "/hosting/ application/x-www-form-urlencoded "
                         "serviceKey=K3y%3D%26%2B%25%2F0123456789abcdefghijklmnopqrstu&user=ok&password=p%26ss%3Dw%C3%B6rd%20%C3%BC");
  EXPECT_EQ(login.settings.value("ftpserver"), "127.0.0.1");
  EXPECT_EQ(login.settings.value("ftpuser"), "web1") << "keys compare without letter case";
  EXPECT_EQ(login.settings.value("ftppassword"), "ftp-secret");
  EXPECT_EQ(login.aliases.value("shop"), "www.shop.example");
  EXPECT_EQ(login.aliases.value("blog"), "") << "an alias without a blank maps to nothing";
  EXPECT_TRUE(login.protocol.contains("Orvahost: ftpPassword - ****"));
  EXPECT_TRUE(login.protocol.contains("Orvahost: plan - basic"));
  ExpectNoSecret(login);
}

TEST_F(HostingLogin, EveryFailureEndsInOneEventAndResetsTheStatus) {
  // The user name selects the stub's reply. The last row shows that credentials with an empty
  // password count as a service error, with the whole reply as the message and \r after each of
  // its lines.
  struct Row {
    const char* user;
    QStringList events;
    const char* line;
  } rows[] = {
      {"wrong", {"Status 1 0 0", "LoginFailed", "Status 0 0 1"}, "Orvahost: Login Failed"},
      {"blocked", {"Status 1 0 0", "Error 2 account blocked", "Status 0 0 1"}, "Orvahost: Account blocked"},
      {"other", {"Status 1 0 0", "Error 1 maintenance", "Status 0 0 1"}, "Orvahost: Service error"},
      {"html", {"Status 1 0 0", "Error 1 <html><body>Internal error</body></html>", "Status 0 0 1"}, "Orvahost: Service error"},
      {"empty-password", {"Status 1 0 0", "Error 1 ftpServer: 127.0.0.1\rftpUser: web1\rftpPassword: \r", "Status 0 0 1"},
       "Orvahost: Service error"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.user);
    RecordingLogin login;
    Prepare(login, QString::fromLatin1(r.user));
    // Set beforehand, so that the check for an empty value below has something to see cleared.
    login.NewPassword = QStringLiteral("n3w-pass");
    ASSERT_TRUE(Run(login));
    // Run can return after the second event; this gives the closing status time to arrive. A
    // timeout shows up in the comparison that follows.
    WaitFor([&] { return login.events.size() >= 3; }, 2000);
    EXPECT_EQ(login.events, r.events);
    EXPECT_TRUE(login.protocol.contains(QString::fromLatin1(r.line))) << login.protocol.join('|').toStdString();
    EXPECT_TRUE(login.NewPassword.isEmpty()) << "a failed reply forgets the new password";
    ExpectNoSecret(login);
  }
}

TEST_F(HostingLogin, AnInitialPasswordAsksForANewOneAndLogsInAgainWithIt) {
  RecordingLogin login;
  Prepare(login, QStringLiteral("initial"));
  login.newPasswordAnswer = QStringLiteral("n3w-pass");
  // One outcome covers both requests, because the question between them doesn't count as one.
  ASSERT_TRUE(Run(login));
  EXPECT_EQ(login.questions, 1);
  EXPECT_EQ(login.events.last(), "LoginSuccessful");
  ASSERT_EQ(Bodies().size(), 2);
  EXPECT_FALSE(Bodies()[0].contains("newPassword"));
  EXPECT_TRUE(Bodies()[1].endsWith("&newPassword=n3w-pass"));
  EXPECT_EQ(login.NewPassword, "n3w-pass") << "kept for the window to remember";
  ExpectNoSecret(login);

  // newPasswordAnswer stays empty here, so Event_AskNewPassword returns false and the login ends
  // with error 0.
  RecordingLogin cancelled;
  Prepare(cancelled, QStringLiteral("initial"));
  ASSERT_TRUE(Run(cancelled));
  EXPECT_EQ(cancelled.events, (QStringList{"Status 1 0 0", "Error 0 User Canceld", "Status 0 0 1"}));
  // Two requests from the first login and one from this: after the cancel no second form is sent.
  EXPECT_EQ(Bodies().size(), 3);
}

TEST_F(HostingLogin, ACertificateThatDoesNotVerifyFailsTheLogin) {
  RecordingLogin login;
  Prepare(login, QStringLiteral("ok"), false);
  login.NewPassword = QStringLiteral("n3w-pass");
  ASSERT_TRUE(Run(login));
  // Stops the test here if events are missing, since the next lines index into the list.
  ASSERT_EQ(login.events.size(), 3);
  EXPECT_TRUE(login.events[1].startsWith("Error -1 ")) << login.events[1].toStdString();
  EXPECT_EQ(login.events[2], "Status 0 0 1");
  EXPECT_TRUE(Bodies().isEmpty()) << "nothing of the form reached the server";
  EXPECT_EQ(login.NewPassword, "n3w-pass") << "a failed request keeps it for the next attempt";
}
