// One FTP control connection behind the transport interface, against a real FTP/FTPS server
// (pyftpdlib): how a login ends (through, refused, never reached, a certificate not settled),
// what a store tells (the size the server holds, a file it cut short, one it refuses for want
// of permission, a server that tells no sizes), a folder made, the next file's PASV sent along
// with the SIZE check when the owner says one follows, removals in order past a refused one,
// rows added at the end of a file, and the QUIT at the end.
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTcpSocket>
#include <algorithm>

#include "claFtpDataSocket.h"
#include "claFtpSocket.h"
#include "claFtpTransport.h"
#include "claPublishTestSupport.h"

namespace {
class Owner : public claPublishTransport::Owner {
 public:
  void TransportMessage(const QString& line) override { protocol.append(line); }
  void TransportConnected(const QString&) override {}
  void TransportLoggingIn() override {}
  claPublishTransport::KeyAnswer TransportHostKeyQuestion(const QString&) override {
    ADD_FAILURE() << "an FTP connection asked for a host key";
    return claPublishTransport::KeyAnswer::Refuse;
  }
  claPublishTransport::PassphraseAnswer TransportKeyPassphrase(const QString&, bool) override {
    ADD_FAILURE() << "an FTP connection asked for a passphrase";
    return {};
  }
  bool TransportGoesOn() const override { return true; }
  bool TransportNextFollows() override {
    ++nextAsked;
    return nextFollows;
  }
  bool TransportAdditionFollows() override {
    ++additionAsked;
    return additionFollows;
  }
  void TransportLost(const QString& reason) override { lost.append(reason); }
  // With holdQuestions the questions are kept until the test answers them; without, refused.
  void TransportCertificateQuestion(const claPublishTransport::CertificateQuestion& question,
                                    std::function<void(claPublishTransport::KeyAnswer)> answer) override {
    certificateAsked.append(question.Sha256);
    if (holdQuestions) certificateAnswer = std::move(answer);
    else answer(claPublishTransport::KeyAnswer::Refuse);
  }
  void TransportPlainTextQuestion(const QString& refusal, std::function<void(bool)> answer) override {
    plainTextAsked.append(refusal);
    if (holdQuestions) plainTextAnswer = std::move(answer);
    else answer(false);
  }
  bool holdQuestions = false;
  QList<QByteArray> certificateAsked;
  std::function<void(claPublishTransport::KeyAnswer)> certificateAnswer;
  QStringList plainTextAsked;
  std::function<void(bool)> plainTextAnswer;
  void TransportProgress(qint64 percent) override { progress.append(percent); }
  void TransportReconnecting() override { ++reconnecting; }
  int reconnecting = 0;
  QList<qint64> progress;
  QStringList lost;
  QStringList protocol;
  bool nextFollows = false;
  int nextAsked = 0;
  bool additionFollows = false;
  int additionAsked = 0;
};

class FtpTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    remote = mTemp.filePath(QStringLiteral("remote"));
    log = mTemp.filePath(QStringLiteral("server.log"));
    QDir().mkpath(remote + QStringLiteral("/www"));
  }
  void Start(const QStringList& faults = {}, bool tls = false) {
    if (tls) pem = MakeCertificate(mTemp.path());
    server = std::make_unique<claPyFtpd>(remote, log, pem, nullptr, faults);
    ASSERT_NE(server->Port, 0);
    account.Host = QStringLiteral("127.0.0.1");
    account.Port = server->Port;
    account.User = claPyFtpd::User();
    account.Password = claPyFtpd::Password();
    settings.Tls = tls;
    settings.ReplyTimeoutMs = 5000;
  }
  QString Local(const QString& name, const QByteArray& bytes) {
    const QString path = mTemp.filePath(QStringLiteral("build/") + name);
    WriteAll(path, bytes);
    return path;
  }

  claPublishTransport::LoginResult Login(claFtpTransport& transport) {
    std::optional<claPublishTransport::LoginResult> result;
    transport.Connect(account, [&](claPublishTransport::LoginResult r) { result = r; });
    EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the login's end")) << Protocol();
    return result.value_or(claPublishTransport::LoginResult{});
  }
  bool Enter(claFtpTransport& transport, const QString& folder) {
    std::optional<claPublishTransport::Listing> result;
    transport.EnterFolder(folder, {}, {}, [&](claPublishTransport::Listing r) { result = r; });
    EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the folder entered")) << Protocol();
    return result && result->Ok;
  }
  claPublishTransport::Stored Send(claFtpTransport& transport, const QString& name, const QByteArray& bytes, int permissions = 0) {
    claPublishTransport::Send entry;
    entry.Target = QStringLiteral("/www/") + name;
    entry.Source = Local(name, bytes);
    entry.Size = bytes.size();
    entry.Permissions = permissions;
    std::optional<claPublishTransport::Stored> result;
    transport.SendEntry(entry, [&](claPublishTransport::Stored r) { result = r; });
    EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the store's end")) << Protocol();
    return result.value_or(claPublishTransport::Stored{});
  }
  claPublishTransport::Listing List(claFtpTransport& transport, const QString& folder, const QString& alternative = {}) {
    std::optional<claPublishTransport::Listing> result;
    transport.EnterFolder(folder, alternative, QStringLiteral("/"), [&](claPublishTransport::Listing r) { result = r; });
    EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the listing")) << Protocol();
    return result.value_or(claPublishTransport::Listing{});
  }
  bool EndConnection(claFtpTransport& transport) {
    bool ended = false;
    transport.End(QString(), settings.ReplyTimeoutMs, [&](bool) { ended = true; });
    return bool(WaitFor([&] { return ended; }, kEventTurn, "the connection's end"));
  }
  QStringList ServerLog() const { return QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts); }
  QString LastCommand() const {
    const QStringList lines = ServerLog();
    return lines.isEmpty() ? QString() : lines.last();
  }
  std::string Protocol() const { return owner.protocol.join(u'\n').right(4000).toStdString(); }

  QTemporaryDir mTemp;
  QString remote;
  QString log;
  QString pem;
  std::unique_ptr<claPyFtpd> server;
  claPublishTransport::Account account;
  claFtpTransport::Settings settings;
  Owner owner;
};
}  // namespace

// Once an upload's bytes have all left the program, the server's reply may come later by what
// the kernel still holds. A file whose every byte is still held when it was written (a small
// file, its acknowledgement not yet in; on a busy machine even over loopback) gives no pace:
// it gets one reply time-out, so that a server that stalls every upload is met within the
// store's time-out and one reply time-out more, not twice the store's time-out.
TEST(FtpDataSocket, TheWaitForWhatTheKernelStillHoldsFollowsThePaceTheServerTookTheRest) {
  constexpr qint64 kMiB = 1024 * 1024;
  const struct {
    const char* name;
    qint64 written, unsent, elapsedMs;
    int replyTimeoutMs;
    int allowanceMs;
  } cases[] = {
      {"every byte taken", 4 * kMiB, 0, 3000, 5000, 0},
      {"a small file none of whose bytes was taken yet", 1200, 1200, 2, 5000, 5000},
      {"the same on a short reply time-out", 1200, 1200, 0, 1500, 1500},
      {"a first burst still held after seconds", 64 * 1024, 64 * 1024, 4000, 1500, 1500},
      {"half of 8 MiB taken in 4 s", 8 * kMiB, 4 * kMiB, 4000, 5000, 8000},
      {"a quarter left at the pace so far", 4 * kMiB, kMiB, 600, 5000, 400},
      {"a link so slow the rest takes hours", 64 * kMiB, 64 * kMiB - 1024, 1000, 5000, 10 * 60 * 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(claFtpDataSocket::DrainAllowanceMs(c.written, c.unsent, c.elapsedMs, c.replyTimeoutMs), c.allowanceMs);
  }
}

TEST_F(FtpTransport, ALoginEndsThroughRefusedOrUnreachedAsTheServerAnswers) {
  struct Case {
    const char* name;
    const char* password;
    bool noServer;
    bool holdOne;  // another connection holds the one the server allows
    bool ok, reached, refused;
    const char* error;
    claPublishTransport::EndKind ending;
    claPublishTransport::LinkFailure link = claPublishTransport::LinkFailure::None;
  };
  using Ending = claPublishTransport::EndKind;
  for (const Case& c : {Case{"through", nullptr, false, false, true, true, false, "", Ending::None},
                        Case{"a wrong password", "wrong", false, false, false, true, true, "The server refused the login: 530",
                             Ending::LoginRefused},
                        Case{"one connection too many", nullptr, false, true, false, true, true,
                             "The server refused the connection: 421", Ending::ConnectionRefused},
                        Case{"no server", nullptr, true, false, false, false, false, "Cannot connect to 127.0.0.1", Ending::None,
                             claPublishTransport::LinkFailure::Other},
                        Case{"plain text where TLS is required", nullptr, false, false, false, true, false,
                             "The server accepts only encrypted connections (TLS)", Ending::TlsRequired}}) {
    SCOPED_TRACE(c.name);
    owner.protocol.clear();
    const bool tlsRequired = c.ending == Ending::TlsRequired;
    Start(QStringList{QStringLiteral("--max-cons-per-ip"), QStringLiteral("1")} +
              (tlsRequired ? QStringList{QStringLiteral("--tls-required")} : QStringList{}),
          tlsRequired);
    settings.Tls = false;
    if (c.password) account.Password = QString::fromLatin1(c.password);
    QTcpSocket holder;
    if (c.holdOne) {
      holder.connectToHost(QStringLiteral("127.0.0.1"), server->Port);
      ASSERT_TRUE(holder.waitForReadyRead(10000));  // greeted: the server counts it
    }
    const claClosedPort nobody;
    if (c.noServer) {
      server.reset();
      account.Port = nobody.Port();
    }
    claFtpTransport transport(owner, settings);
    const claPublishTransport::LoginResult result = Login(transport);
    EXPECT_EQ(result.Ok, c.ok) << Protocol();
    EXPECT_EQ(result.Reached, c.reached);
    EXPECT_EQ(result.Refused, c.refused);
    if (c.ok) EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    else EXPECT_TRUE(result.Error.startsWith(QLatin1String(c.error))) << result.Error.toStdString();
    EXPECT_EQ(transport.Connected(), c.ok);
    EXPECT_EQ(transport.LastEnding(), c.ending);
    EXPECT_EQ(result.Link, c.link);
    if (c.link != claPublishTransport::LinkFailure::None)
      EXPECT_EQ(result.LinkWords, QStringLiteral("the server refused the connection"));
    EXPECT_TRUE(EndConnection(transport));
    EXPECT_FALSE(transport.Active());
    if (c.ok) EXPECT_EQ(LastCommand(), QStringLiteral("QUIT"));
    server.reset();
    QFile::remove(log);
  }
}

TEST_F(FtpTransport, AStoreTellsWhatTheServerHoldsAndAFailedCheckLeavesTheConnectionGoingOn) {
  Start({QStringLiteral("--truncate-once"), QStringLiteral("www/cut.bin"), QStringLiteral("--refuse-stor"),
         QStringLiteral("www/denied.txt")});
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
  const QByteArray bytes(70000, 'x');

  claPublishTransport::Stored stored = Send(transport, QStringLiteral("whole.bin"), bytes);
  EXPECT_TRUE(stored.Ok) << stored.Error.toStdString() << stored.Failed.toStdString();
  EXPECT_EQ(stored.Held, bytes.size());
  EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/whole.bin")) == bytes);
  EXPECT_TRUE(ServerLog().contains(QStringLiteral("STOR whole.bin"))) << "relative to the folder entered";

  stored = Send(transport, QStringLiteral("cut.bin"), bytes);
  EXPECT_FALSE(stored.Ok);
  EXPECT_TRUE(stored.Connected);
  EXPECT_EQ(stored.Failed, QStringLiteral("The server holds 35000 of the 70000 bytes of cut.bin"));

  stored = Send(transport, QStringLiteral("denied.txt"), "no");
  EXPECT_FALSE(stored.Ok);
  EXPECT_TRUE(stored.Connected);
  EXPECT_TRUE(stored.Denied) << stored.Error.toStdString();
  EXPECT_TRUE(stored.Failed.isEmpty());

  // A folder, and a file inside it: the connection went on after both failures.
  std::optional<claPublishTransport::Status> made;
  transport.MakeFolder(QStringLiteral("/www/sub"), [&](claPublishTransport::Status s) { made = s; });
  ASSERT_TRUE(WaitFor([&] { return made.has_value(); }, kEventTurn, "the folder made"));
  EXPECT_TRUE(made->Ok) << made->Error.toStdString();
  EXPECT_TRUE(QFileInfo(remote + QStringLiteral("/www/sub")).isDir());
  stored = Send(transport, QStringLiteral("sub/in.txt"), "inside");
  EXPECT_TRUE(stored.Ok);
  EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/sub/in.txt")) == "inside");
  EXPECT_TRUE(EndConnection(transport));
  EXPECT_EQ(LastCommand(), QStringLiteral("QUIT"));
}

// The mode of a file goes with its SIZE check, and the RNTO with its RNFR: where the first answer
// decides otherwise (a cut file, a rename of nothing), the second's answer is only read, and the
// connection stays in step for what follows.
TEST_F(FtpTransport, AModeSentWithItsCheckAndARenameWithItsSourceStayInStepWhenTheFirstFails) {
  Start({QStringLiteral("--truncate-once"), QStringLiteral("www/cut.bin")});
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
  const QByteArray bytes(70000, 'x');
  const auto rename = [&](const QString& from, const QString& to) {
    std::optional<claPublishTransport::Status> result;
    transport.Rename(from, to, [&](claPublishTransport::Status s) { result = s; });
    EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the rename's end")) << Protocol();
    return result.value_or(claPublishTransport::Status{});
  };

  claPublishTransport::Stored stored = Send(transport, QStringLiteral("cut.bin"), bytes, 0700);
  EXPECT_FALSE(stored.Ok);
  EXPECT_TRUE(stored.Connected);
  EXPECT_EQ(stored.Failed, QStringLiteral("The server holds 35000 of the 70000 bytes of cut.bin"));

  stored = Send(transport, QStringLiteral("kept.bin"), bytes, 0700);
  EXPECT_TRUE(stored.Ok) << stored.Error.toStdString() << stored.Failed.toStdString();
  EXPECT_TRUE(stored.PermissionsError.isEmpty()) << stored.PermissionsError.toStdString();
  EXPECT_EQ(QFileInfo(remote + QStringLiteral("/www/kept.bin")).permissions() & QFileDevice::ReadOther, 0) << "mode 700";

  const claPublishTransport::Status nothing = rename(QStringLiteral("/www/none.bin"), QStringLiteral("/www/kept.bin"));
  EXPECT_FALSE(nothing.Ok);
  EXPECT_TRUE(nothing.Connected);
  EXPECT_TRUE(QFileInfo::exists(remote + QStringLiteral("/www/kept.bin"))) << "a rename of nothing replaces nothing";

  const claPublishTransport::Status moved = rename(QStringLiteral("/www/kept.bin"), QStringLiteral("/www/moved.bin"));
  EXPECT_TRUE(moved.Ok) << moved.Error.toStdString();
  EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/moved.bin")) == bytes);
  stored = Send(transport, QStringLiteral("after.txt"), "after");
  EXPECT_TRUE(stored.Ok) << stored.Failed.toStdString();
  EXPECT_EQ(stored.Held, 5);
  EXPECT_TRUE(EndConnection(transport));
  EXPECT_EQ(LastCommand(), QStringLiteral("QUIT"));
}

TEST_F(FtpTransport, AServerThatTellsNoSizesHasItsStoresTakenOnItsWord) {
  Start({QStringLiteral("--no-size")});
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
  for (const char* name : {"a.txt", "b.txt"}) {
    const claPublishTransport::Stored stored = Send(transport, QLatin1String(name), "bytes");
    EXPECT_TRUE(stored.Ok) << stored.Failed.toStdString();
    EXPECT_EQ(stored.Held, -1);
  }
  EXPECT_EQ(ServerLog().filter(QStringLiteral("SIZE ")).size(), 1) << "asked again after the server said it tells none";
  EXPECT_TRUE(EndConnection(transport));
}

// Over a link of some round trip, the PASV of the next file goes with the SIZE of the one just
// stored exactly when the owner says a next file follows, and the next store takes that
// passive connection.
TEST_F(FtpTransport, TheNextFilesPasvGoesWithTheSizeCheckWhenTheOwnerSaysOneFollows) {
  for (const bool follows : {true, false}) {
    SCOPED_TRACE(follows ? "a next file follows" : "none follows");
    const QString rounds = mTemp.filePath(QStringLiteral("rounds-%1.log").arg(follows));
    Start({QStringLiteral("--delay-ms"), QStringLiteral("30"), QStringLiteral("--rounds"), rounds});
    owner = Owner{};
    owner.nextFollows = follows;
    claFtpTransport transport(owner, settings);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
    EXPECT_TRUE(Send(transport, QStringLiteral("one.txt"), "1").Ok);
    EXPECT_TRUE(Send(transport, QStringLiteral("two.txt"), "22").Ok);
    EXPECT_TRUE(EndConnection(transport));
    EXPECT_EQ(owner.nextAsked, 2);
    // "CONNECTION WAITED CMD": the PASV after the first SIZE came before the SIZE's reply left.
    const QStringList lines = QString::fromUtf8(ReadAll(rounds)).split(u'\n', Qt::SkipEmptyParts);
    qsizetype size = -1;
    for (qsizetype i = 0; i < lines.size() && size < 0; ++i)
      if (lines[i].endsWith(QStringLiteral(" SIZE"))) size = i;
    ASSERT_GE(size, 0);
    ASSERT_LT(size + 2, lines.size());
    EXPECT_EQ(lines[size + 1], follows ? QStringLiteral("1 0 PASV") : QStringLiteral("1 1 PASV"));
    EXPECT_EQ(lines[size + 2], QStringLiteral("1 1 STOR")) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/two.txt")) == "22");
    server.reset();
    QFile::remove(log);
  }
}

// Over TLS only the certificate the run settled on, or one its owner trusts for good, is taken:
// nobody is asked, and a certificate neither names ends the login before any password goes.
TEST_F(FtpTransport, OverTlsOnlyTheCertificateTheRunSettledOnIsTaken) {
  Start({}, true);
  const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pem);
  ASSERT_FALSE(certificates.isEmpty());
  const QByteArray fingerprint = certificates.last().digest(QCryptographicHash::Sha256);
  struct Case {
    const char* name;
    bool settled, trusted, ok;
  };
  for (const Case& c : {Case{"settled on by the run", true, false, true}, Case{"trusted for good", false, true, true},
                        Case{"neither", false, false, false}}) {
    SCOPED_TRACE(c.name);
    owner.protocol.clear();
    QFile::resize(log, 0);
    settings.AcceptedFingerprint = c.settled ? fingerprint : QByteArray();
    int trustAsked = 0;
    settings.Trusted = [&](const QString&, quint16, const QByteArray& sha256) {
      ++trustAsked;
      return c.trusted && sha256 == fingerprint;
    };
    claFtpTransport transport(owner, settings);
    const claPublishTransport::LoginResult result = Login(transport);
    EXPECT_EQ(result.Ok, c.ok) << Protocol();
    EXPECT_EQ(trustAsked, c.settled ? 0 : 1);
    if (c.ok) {
      ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
      EXPECT_TRUE(Send(transport, QStringLiteral("secret.txt"), "over TLS").Ok) << Protocol();
      EXPECT_TRUE(ServerLog().contains(QStringLiteral("PROT P")));
    } else {
      EXPECT_TRUE(result.Error.startsWith(QStringLiteral("The server's certificate was refused"))) << result.Error.toStdString();
      EXPECT_TRUE(ServerLog().filter(QStringLiteral("PASS")).isEmpty());
    }
    EXPECT_TRUE(EndConnection(transport));
  }
}

// A certificate the run has not settled on is the owner's question: the handshake waits for the
// answer, nothing of the login goes meanwhile, and the answer decides.
TEST_F(FtpTransport, ACertificateNotSettledWaitsForTheOwnersAnswerWhichDecides) {
  Start({}, true);
  owner.holdQuestions = true;
  const QByteArray fingerprint = QSslCertificate::fromPath(pem).last().digest(QCryptographicHash::Sha256);
  for (const claPublishTransport::KeyAnswer answer : {claPublishTransport::KeyAnswer::AcceptOnce, claPublishTransport::KeyAnswer::Refuse}) {
    const bool accepted = answer != claPublishTransport::KeyAnswer::Refuse;
    SCOPED_TRACE(accepted ? "accepted" : "refused");
    owner.protocol.clear();
    owner.certificateAsked.clear();
    QFile::resize(log, 0);
    settings.KeepAliveMs = 5;
    claFtpTransport transport(owner, settings);
    std::optional<claPublishTransport::LoginResult> result;
    transport.Connect(account, [&](claPublishTransport::LoginResult r) { result = r; });
    ASSERT_TRUE(WaitFor([&] { return !owner.certificateAsked.isEmpty(); }, kEventTurn, "the certificate question")) << Protocol();
    EXPECT_EQ(owner.certificateAsked, QList<QByteArray>{fingerprint});
    EXPECT_FALSE(result.has_value());
    // The keep-alive comes due while the question is open (the protocol says so): nothing goes
    // into the paused handshake.
    ASSERT_TRUE(WaitFor([&] { return owner.protocol.contains(QStringLiteral("FTP: the keep-alive waits for the TLS handshake")); },
                        kEventTurn, "the keep-alive due"))
        << Protocol();
    EXPECT_FALSE(result.has_value()) << Protocol();
    EXPECT_FALSE(owner.protocol.contains(QStringLiteral("-> NOOP"))) << Protocol();
    EXPECT_TRUE(ServerLog().filter(QStringLiteral("USER")).isEmpty());
    std::exchange(owner.certificateAnswer, nullptr)(answer);
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the login's end")) << Protocol();
    EXPECT_EQ(result->Ok, accepted) << result->Error.toStdString();
    EXPECT_EQ(owner.certificateAsked.size(), 1);
    if (accepted) {
      EXPECT_EQ(transport.AcceptedFingerprint(), fingerprint);
      EXPECT_TRUE(transport.Secure());
      ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
      EXPECT_TRUE(Send(transport, QStringLiteral("secret.txt"), "over TLS").Ok) << Protocol();
    } else {
      EXPECT_TRUE(result->Error.startsWith(QStringLiteral("The server's certificate was refused"))) << result->Error.toStdString();
      EXPECT_TRUE(ServerLog().filter(QStringLiteral("PASS")).isEmpty());
    }
    EXPECT_TRUE(EndConnection(transport));
  }
}

// A server without TLS: whether the login goes on in plain text is the owner's question, asked
// with nothing sent after AUTH TLS; going on holds for the transport's later connections, and a
// stop ends the login with the server's refusal.
TEST_F(FtpTransport, AServerWithoutTlsAsksWhetherToGoOnInPlainText) {
  Start();
  owner.holdQuestions = true;
  settings.Tls = true;
  for (const bool goOn : {true, false}) {
    SCOPED_TRACE(goOn ? "plain text" : "stopped");
    owner.protocol.clear();
    owner.plainTextAsked.clear();
    claFtpTransport transport(owner, settings);
    std::optional<claPublishTransport::LoginResult> result;
    transport.Connect(account, [&](claPublishTransport::LoginResult r) { result = r; });
    ASSERT_TRUE(WaitFor([&] { return !owner.plainTextAsked.isEmpty(); }, kEventTurn, "the plain-text question")) << Protocol();
    EXPECT_TRUE(owner.plainTextAsked.first().startsWith(QStringLiteral("500"))) << owner.plainTextAsked.first().toStdString();
    EXPECT_FALSE(owner.protocol.contains(QStringLiteral("-> USER ") + account.User)) << "nothing before the answer";
    std::exchange(owner.plainTextAnswer, nullptr)(goOn);
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the login's end")) << Protocol();
    EXPECT_EQ(result->Ok, goOn) << result->Error.toStdString();
    EXPECT_EQ(transport.PlainTextChosen(), goOn);
    if (goOn) {
      EXPECT_FALSE(transport.Secure());
      EXPECT_TRUE(EndConnection(transport));
      owner.protocol.clear();
      result.reset();
      transport.Connect(account, [&](claPublishTransport::LoginResult r) { result = r; });
      ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the second login")) << Protocol();
      EXPECT_TRUE(result->Ok);
      EXPECT_FALSE(owner.protocol.contains(QStringLiteral("-> AUTH TLS"))) << "asked once for the transport";
      EXPECT_EQ(owner.plainTextAsked.size(), 1);
    } else {
      EXPECT_TRUE(result->Error.startsWith(QStringLiteral("The server refused TLS: 500"))) << result->Error.toStdString();
      EXPECT_EQ(LastCommand(), QStringLiteral("QUIT"));
    }
    EXPECT_TRUE(EndConnection(transport));
  }
}

// Removals go in the order given; one the server refuses stays, with the server's words, and
// the rest go on over the same connection.
TEST_F(FtpTransport, RemovalsGoInOrderAndARefusedOneStaysWhileTheRestGoOn) {
  const QString lock = mTemp.filePath(QStringLiteral("refuse"));
  WriteAll(lock, "while this is here");
  Start({QStringLiteral("--refuse-dele"), QStringLiteral("www/keep.txt"), lock});
  WriteAll(remote + QStringLiteral("/www/a.txt"), "a");
  WriteAll(remote + QStringLiteral("/www/keep.txt"), "keep");
  QDir().mkpath(remote + QStringLiteral("/www/old"));
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
  const QList<claPublishTransport::Removal> removals{{QStringLiteral("a.txt"), QStringLiteral("/www/a.txt"), false},
                                                     {QStringLiteral("keep.txt"), QStringLiteral("/www/keep.txt"), false},
                                                     {QStringLiteral("old/"), QStringLiteral("/www/old"), true},
                                                     {QStringLiteral("gone.txt"), QStringLiteral("/www/gone.txt"), false},
                                                     {QStringLiteral("bad"), QStringLiteral("/www/../x"), false}};
  std::optional<claPublishTransport::Removals> result;
  transport.Remove(removals, [&](claPublishTransport::Removals r) { result = r; });
  ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the removals' end")) << Protocol();
  EXPECT_TRUE(result->Ok);
  EXPECT_EQ(result->Removed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("old/")}));
  QStringList refused;
  for (const auto& [name, why] : result->Refusals) refused.append(name);
  EXPECT_EQ(refused, (QStringList{QStringLiteral("keep.txt"), QStringLiteral("gone.txt"), QStringLiteral("bad")}));
  EXPECT_TRUE(result->Refusals.value(0).second.startsWith(QStringLiteral("550"))) << result->Refusals.value(0).second.toStdString();
  EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/www/a.txt")));
  EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/www/keep.txt")));
  EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/www/old")));
  const QStringList sent = ServerLog().filter(QRegularExpression(QStringLiteral("^(DELE|RMD) ")));
  EXPECT_EQ(sent, (QStringList{QStringLiteral("DELE a.txt"), QStringLiteral("DELE keep.txt"), QStringLiteral("RMD old"),
                               QStringLiteral("DELE gone.txt")}))
      << "a path that may not be sent never goes";
  // The connection goes on: a store after the removals.
  EXPECT_TRUE(Send(transport, QStringLiteral("after.txt"), "after").Ok);
  EXPECT_TRUE(EndConnection(transport));
}

// Confirmations go at the end of the manifest the server holds, from memory, one addition after
// the other.
TEST_F(FtpTransport, ConfirmAddsTheRowsAtTheEndOfTheServersFile) {
  Start();
  WriteAll(remote + QStringLiteral("/www/list.txt"), "head\r");
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
  for (const QByteArray rows : {QByteArray("one\rtwo\r"), QByteArray("three\r")}) {
    std::optional<claPublishTransport::Status> result;
    transport.Confirm(QStringLiteral("/www/list.txt"), rows, [&](claPublishTransport::Status s) { result = s; });
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the addition's end")) << Protocol();
    EXPECT_TRUE(result->Ok) << result->Error.toStdString();
  }
  // An entry of the upload list that adds rows (a broken run's manifest) goes the same way, its
  // mode left to the server.
  claPublishTransport::Send entry;
  entry.Target = QStringLiteral("/www/list.txt");
  entry.Source = Local(QStringLiteral("list.txt"), "the whole file, not sent");
  entry.Append = true;
  entry.Rows = "four\r";
  entry.Permissions = 0700;
  std::optional<claPublishTransport::Stored> added;
  transport.SendEntry(entry, [&](claPublishTransport::Stored r) { added = r; });
  ASSERT_TRUE(WaitFor([&] { return added.has_value(); }, kEventTurn, "the rows added")) << Protocol();
  EXPECT_TRUE(added->Ok) << added->Error.toStdString() << added->Failed.toStdString();
  EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/list.txt")) == "head\rone\rtwo\rthree\rfour\r")
      << ReadAll(remote + QStringLiteral("/www/list.txt")).toStdString();
  EXPECT_EQ(ServerLog().filter(QStringLiteral("APPE list.txt")).size(), 3);
  EXPECT_TRUE(ServerLog().filter(QStringLiteral("SITE")).isEmpty());
  EXPECT_TRUE(ServerLog().filter(QStringLiteral("SIZE list.txt")).isEmpty()) << "an addition has no size of its own";
  EXPECT_TRUE(EndConnection(transport));
}

// After an addition's 226 the next addition's PASV goes at once when the owner says one follows
// (already sent when the first addition is told up), and not otherwise; a listing between them
// leaves the kept passive reply for one of its own, and every row lands in order.
TEST_F(FtpTransport, TheNextAdditionsPasvGoesAfterTheLastOnesReplyWhenOneFollows) {
  struct Case {
    const char* name;
    bool follows;
    bool listBetween;
  };
  const Case cases[] = {
      {"an addition follows", true, false},
      {"none follows", false, false},
      {"an addition follows, a listing comes between", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    WriteAll(remote + QStringLiteral("/www/list.txt"), "head\r");
    owner = Owner{};
    owner.additionFollows = c.follows;
    claFtpTransport transport(owner, settings);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
    qsizetype pasvWhenTold = -1;
    for (const QByteArray rows : {QByteArray("one\r"), QByteArray("two\r"), QByteArray("three\r")}) {
      const qsizetype pasvBefore = owner.protocol.filter(QRegularExpression(QStringLiteral("^-> PASV$"))).size();
      std::optional<claPublishTransport::Status> result;
      transport.Confirm(QStringLiteral("/www/list.txt"), rows, [&](claPublishTransport::Status s) {
        result = s;
        if (pasvWhenTold < 0) pasvWhenTold = owner.protocol.filter(QRegularExpression(QStringLiteral("^-> PASV$"))).size() - pasvBefore;
      });
      ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the addition's end")) << Protocol();
      EXPECT_TRUE(result->Ok) << result->Error.toStdString();
      if (c.listBetween && rows == "one\r") EXPECT_TRUE(List(transport, QStringLiteral("/www/")).Ok) << Protocol();
    }
    EXPECT_EQ(pasvWhenTold, c.follows ? 2 : 1) << Protocol();
    EXPECT_EQ(owner.additionAsked, 3);
    EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/list.txt")) == "head\rone\rtwo\rthree\r")
        << ReadAll(remote + QStringLiteral("/www/list.txt")).toStdString();
    // Each addition's PASV went once: the kept reply was taken, or a fresh one asked for.
    const QStringList lines = ServerLog();
    EXPECT_EQ(lines.filter(QStringLiteral("APPE list.txt")).size(), 3);
    EXPECT_TRUE(EndConnection(transport));
    server.reset();
    QFile::remove(log);
  }
}

// With a journal of its own the run's connection sends the additions in turns over two
// connections, and never an APPE before the last one's 226 has come, whichever connection sent
// it: every row lands once, whole and in order. A journal refused at its login (a host taking one
// connection per address) leaves the additions to the run's own connection, and nothing fails.
TEST_F(FtpTransport, AdditionsTakeTurnsOverTheJournalsConnectionOneAppeAtATime) {
  struct Case {
    const char* name;
    QStringList faults;
    bool journalServes;
  };
  const Case cases[] = {
      {"the journal takes turns", {}, true},
      {"the journal refused at its greeting", {QStringLiteral("--max-cons-per-ip"), QStringLiteral("1")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.faults);
    WriteAll(remote + QStringLiteral("/www/list.txt"), "head\r");
    owner = Owner{};
    owner.additionFollows = true;
    claFtpTransport::Settings journal = settings;
    journal.Journal = true;
    claFtpTransport transport(owner, journal);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
    QByteArray expected = "head\r";
    for (int i = 0; i < 12; ++i) {
      const QByteArray rows = "\rConfirmed\t" + QByteArray::number(i) + "\r";
      expected += rows;
      std::optional<claPublishTransport::Status> result;
      transport.Confirm(QStringLiteral("/www/list.txt"), rows, [&](claPublishTransport::Status s) { result = s; });
      ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the addition's end")) << Protocol();
      ASSERT_TRUE(result->Ok) << result->Error.toStdString() << Protocol();
      // The journal logs in while the first additions go: the later ones find it in.
      if (i == 1 && c.journalServes)
        ASSERT_TRUE(WaitFor([&] { return owner.protocol.contains(QStringLiteral("FTP: the journal's connection takes turns with this one")); },
                            kEventTurn, "the journal in the folder"))
            << Protocol();
    }
    EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/list.txt")) == expected) << ReadAll(remote + QStringLiteral("/www/list.txt")).toStdString();
    // The client's own order of lines: an APPE goes only once the one before has its 226.
    bool appending = false;
    QString on;
    int overJournal = 0, overOwn = 0;
    for (const QString& line : std::as_const(owner.protocol)) {
      QString mark;
      const QString text = UnmarkedLine(line, &mark);
      if (text.startsWith(QLatin1String("-> APPE "))) {
        EXPECT_FALSE(appending) << "an APPE while another's 226 was due: " << Protocol();
        appending = true;
        on = mark;
        (mark.isEmpty() ? overOwn : overJournal) += 1;
      } else if (appending && mark == on && text.startsWith(QLatin1String("<- 226"))) {
        appending = false;
      }
    }
    EXPECT_EQ(overOwn + overJournal, 12);
    if (c.journalServes) {
      EXPECT_GE(overJournal, 4) << Protocol();
      EXPECT_GE(overOwn, 4) << Protocol();
    } else {
      EXPECT_EQ(overJournal, 0) << Protocol();
      EXPECT_TRUE(owner.protocol.filter(QStringLiteral("the additions go over this connection alone")).size() == 1) << Protocol();
    }
    EXPECT_TRUE(EndConnection(transport));
    server.reset();
    QFile::remove(log);
  }
}

// An idle connection lost is told lost once, with why, and not reconnected by the transport
// (whether another is worth having is its owner's question): a server gone, one that closes
// the connection at the keep-alive, one that answers it with 421.
TEST_F(FtpTransport, AnIdleConnectionWhoseServerGoesIsToldLost) {
  struct Case {
    const char* name;
    const char* dropAt;  // the keep-alive's drop, with the reply before it; null: the server goes
  };
  for (const Case& c : {Case{"the server gone", nullptr}, Case{"closed at the keep-alive", "NOOP\n"},
                        Case{"421 at the keep-alive", "NOOP\n421 Idle too long, closing"}}) {
    SCOPED_TRACE(c.name);
    owner = Owner{};
    const QString drop = mTemp.filePath(QStringLiteral("drop"));
    if (c.dropAt) WriteAll(drop, c.dropAt);
    Start(c.dropAt ? QStringList{QStringLiteral("--drop-once"), drop} : QStringList{});
    settings.KeepAliveMs = 200;
    claFtpTransport transport(owner, settings);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
    if (!c.dropAt) server.reset();
    ASSERT_TRUE(WaitFor([&] { return !owner.lost.isEmpty(); }, kEventTurn, "the connection told lost")) << Protocol();
    EXPECT_EQ(owner.lost.size(), 1);
    EXPECT_FALSE(owner.lost.first().isEmpty());
    if (c.dropAt && QByteArray(c.dropAt).contains("421")) {
      EXPECT_TRUE(owner.lost.first().startsWith(QStringLiteral("The server ended the connection: 421 Idle too long")))
          << owner.lost.first().toStdString();
      EXPECT_EQ(transport.LastEnding(), claPublishTransport::EndKind::ConnectionClosed) << "an idle session is closed, not refused";
    }
    EXPECT_FALSE(transport.Connected());
    EXPECT_FALSE(owner.protocol.contains(QStringLiteral("FTP: reconnecting"))) << Protocol();
    if (c.dropAt) {
      EXPECT_FALSE(QFile::exists(drop)) << "the keep-alive never went";
      EXPECT_EQ(ServerLog().filter(QStringLiteral("USER ")).size(), 1) << "logged in again on its own";
    }
    EXPECT_TRUE(EndConnection(transport));
    EXPECT_EQ(owner.lost.size(), 1) << "told again at the end";
    server.reset();
    QFile::remove(log);
  }
}

namespace {
// What a listing shows of one entry, for comparing with what the server holds.
QString Shown(const claPublishTransport::Entry& e) {
  return e.Name + (e.Folder ? QStringLiteral("/") : QStringLiteral(" %1").arg(e.Size));
}
QStringList ShownAll(const claPublishTransport::Listing& listing) {
  QStringList shown;
  for (const claPublishTransport::Entry& e : listing.Entries) shown.append(Shown(e));
  shown.sort();
  return shown;
}
}  // namespace

// With Lists, EnterFolder enters the folder asked for, else the alternative, else the one the run
// was in, and lists it; the manifest is read exactly when the listing holds it.
TEST_F(FtpTransport, EnterFolderListsTheFolderEnteredAndReadsTheManifestOnlyWhenListed) {
  struct Case {
    const char* name;
    const char* path;
    const char* alternative;
    bool exists, isAlternative;
    QStringList shown;
    bool manifest;
  };
  const QStringList www{QStringLiteral("a.txt 3"), QStringLiteral("solvanto_info.txt 9"), QStringLiteral("sub/")};
  const QStringList old{QStringLiteral("b.txt 2")};
  const QStringList root{QStringLiteral("old/"), QStringLiteral("www/")};
  for (const Case& c : {Case{"the folder asked for", "/www/", "", true, false, www, true},
                        Case{"no manifest listed", "/old/", "", true, false, old, false},
                        Case{"the alternative", "/gone/", "/old", true, true, old, false},
                        Case{"neither: the current folder", "/gone/", "/lost/", false, false, root, false}}) {
    SCOPED_TRACE(c.name);
    QDir(remote).removeRecursively();
    QDir().mkpath(remote + QStringLiteral("/www/sub"));
    QDir().mkpath(remote + QStringLiteral("/old"));
    WriteAll(remote + QStringLiteral("/www/a.txt"), "aaa");
    WriteAll(remote + QStringLiteral("/www/solvanto_info.txt"), "manifest\r");
    WriteAll(remote + QStringLiteral("/old/b.txt"), "bb");
    owner = Owner{};
    Start();
    settings.Lists = true;
    claFtpTransport transport(owner, settings);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    const std::optional<claPublishTransport::Listing> listing = List(transport, QLatin1String(c.path), QLatin1String(c.alternative));
    EXPECT_TRUE(listing->Ok) << listing->Error.toStdString();
    EXPECT_EQ(listing->Exists, c.exists);
    EXPECT_EQ(listing->Alternative, c.isAlternative);
    EXPECT_EQ(ShownAll(*listing), c.shown);
    EXPECT_EQ(listing->HasManifest, c.manifest);
    EXPECT_EQ(listing->Manifest, c.manifest ? QByteArray("manifest\r") : QByteArray());
    EXPECT_EQ(ServerLog().filter(QStringLiteral("RETR ")).size(), c.manifest ? 1 : 0);
    EXPECT_TRUE(ServerLog().filter(QStringLiteral("NLST")).isEmpty()) << "a server with MLSD is asked for names again";
    for (const claPublishTransport::Entry& e : listing->Entries) {
      EXPECT_TRUE(e.Modified.isValid()) << e.Name.toStdString();
      EXPECT_EQ(e.Modified.timeSpec(), Qt::UTC);
    }
    // The stores that follow go into the folder entered.
    if (c.exists) {
      const QString folder = QLatin1String(c.isAlternative ? c.alternative : c.path);
      claPublishTransport::Send entry;
      entry.Target = claFtpSocket::JoinRemotePath({folder, u"new.txt"});
      entry.Source = Local(QStringLiteral("new.txt"), "new");
      entry.Size = 3;
      std::optional<claPublishTransport::Stored> stored;
      transport.SendEntry(entry, [&](claPublishTransport::Stored r) { stored = r; });
      ASSERT_TRUE(WaitFor([&] { return stored.has_value(); }, kEventTurn, "the store"));
      EXPECT_TRUE(stored->Ok);
      EXPECT_TRUE(ReadAll(remote + claFtpSocket::JoinRemotePath({folder, u"new.txt"})) == "new");
    }
    EXPECT_TRUE(EndConnection(transport));
    server.reset();
    QFile::remove(log);
  }
}

// What the run's own connection needs besides its steps: the listing's own lines for the folder
// list, the size of a named file, a line typed by the user, and each store's progress.
TEST_F(FtpTransport, BetweenStepsItListsAsTheServerDoesAsksSizesAndSendsTypedLines) {
  WriteAll(remote + QStringLiteral("/www/a.txt"), "aaa");
  Start();
  settings.Lists = true;
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  const claPublishTransport::Listing listing = List(transport, QStringLiteral("/www/"));
  ASSERT_TRUE(listing.Ok) << listing.Error.toStdString();
  EXPECT_TRUE(listing.Names.contains(QStringLiteral("; a.txt"))) << listing.Names.toStdString();
  EXPECT_FALSE(listing.Cut);

  struct Case {
    const char* path;
    qint64 size;
  };
  for (const Case& c : {Case{"/www/a.txt", 3}, Case{"/www/none.txt", claPublishTransport::kNoSuchFile}}) {
    SCOPED_TRACE(c.path);
    std::optional<qint64> size;
    ASSERT_TRUE(transport.AskSize(QLatin1String(c.path), [&](qint64 told) { size = told; }));
    ASSERT_TRUE(WaitFor([&] { return size.has_value(); }, kEventTurn, "the size told")) << Protocol();
    EXPECT_EQ(*size, c.size);
  }
  EXPECT_FALSE(transport.AskSize(QStringLiteral("/www/../x"), [](qint64) { ADD_FAILURE() << "an unsafe path asked"; }));

  EXPECT_FALSE(transport.SendRaw(QStringLiteral("NOOP\r\nDELE a.txt")));
  ASSERT_TRUE(transport.SendRaw(QStringLiteral("NOOP")));
  // Its reply is awaited before anything else goes: the store after it is not put a reply behind.
  // The connection goes on as before: a store's progress comes as its bytes leave, to the whole.
  const QByteArray bytes(3 * 1024 * 1024, 'p');
  ASSERT_TRUE(Send(transport, QStringLiteral("big.bin"), bytes).Ok) << Protocol();
  EXPECT_TRUE(ServerLog().contains(QStringLiteral("NOOP")));
  EXPECT_FALSE(ServerLog().contains(QStringLiteral("DELE a.txt")));
  ASSERT_FALSE(owner.progress.isEmpty());
  EXPECT_EQ(owner.progress.last(), 100);
  EXPECT_TRUE(std::is_sorted(owner.progress.cbegin(), owner.progress.cend()));
  EXPECT_GT(owner.progress.size(), 1);
  EXPECT_TRUE(EndConnection(transport));
}

// Folders sent together go as one batch of MKD lines, their replies taken in order: one the
// server refuses is told so, the others are made, and the connection goes on.
TEST_F(FtpTransport, FoldersSentTogetherGoAtOnceAndEachIsToldInOrder) {
  QDir().mkpath(remote + QStringLiteral("/www/there"));
  Start();
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
  QList<claPublishTransport::Send> folders;
  for (const char* name : {"a", "a/b", "there", "c", "c/d"}) {
    claPublishTransport::Send folder;
    folder.Target = QStringLiteral("/www/") + QLatin1String(name);
    folder.Folder = true;
    folders.append(folder);
  }
  ASSERT_GE(transport.FoldersAtOnce(), folders.size());
  EXPECT_EQ(transport.EntriesAtOnce(), 1) << "files gain nothing from a batch";
  QList<qsizetype> order;
  QList<bool> made;
  transport.SendEntries(folders, [&](qsizetype i, claPublishTransport::Stored result) {
    order.append(i);
    made.append(result.Ok);
    EXPECT_TRUE(result.Connected);
  });
  ASSERT_TRUE(WaitFor([&] { return order.size() == folders.size(); }, kEventTurn, "every folder told")) << Protocol();
  EXPECT_EQ(order, (QList<qsizetype>{0, 1, 2, 3, 4}));
  EXPECT_EQ(made, (QList<bool>{true, true, false, true, true}));
  for (const char* name : {"a/b", "c/d"}) EXPECT_TRUE(QFileInfo(remote + QStringLiteral("/www/") + QLatin1String(name)).isDir()) << name;
  // Every MKD went before the first reply came.
  const qsizetype firstMkd = owner.protocol.indexOf(QRegularExpression(QStringLiteral("-> MKD .*")));
  const qsizetype firstReply = owner.protocol.indexOf(QRegularExpression(QStringLiteral("<- .*")), firstMkd);
  ASSERT_GE(firstMkd, 0) << Protocol();
  ASSERT_GT(firstReply, firstMkd) << Protocol();
  EXPECT_EQ(owner.protocol.mid(firstMkd, firstReply - firstMkd).filter(QRegularExpression(QStringLiteral("^-> MKD "))).size(), 5)
      << Protocol();
  EXPECT_TRUE(Send(transport, QStringLiteral("c/d/in.txt"), "in").Ok) << "the connection goes on";
  EXPECT_TRUE(EndConnection(transport));
}

// A manifest larger than the client reads is told, never held, and the connection goes on.
TEST_F(FtpTransport, AManifestLargerThanKeptIsToldTooLargeAndTheConnectionGoesOn) {
  WriteAll(remote + QStringLiteral("/www/solvanto_info.txt"), QByteArray(claFtpDataSocket::kMaxDownloadBytes + 1, 'm'));
  Start();
  settings.Lists = true;
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  const std::optional<claPublishTransport::Listing> listing = List(transport, QStringLiteral("/www/"));
  EXPECT_TRUE(listing->Ok) << listing->Error.toStdString();
  EXPECT_TRUE(listing->ManifestTooLarge);
  EXPECT_FALSE(listing->HasManifest);
  EXPECT_TRUE(listing->Manifest.isEmpty());
  EXPECT_TRUE(Send(transport, QStringLiteral("after.txt"), "after").Ok) << Protocol();
  EXPECT_TRUE(EndConnection(transport));
}

// vsftpd knows no MLSD: the names come from NLST and their kinds and sizes from LIST, over TLS.
TEST(FtpTransportVsftpd, AServerWithoutMlsdIsListedByNlstAndList) {
  QTemporaryDir temp;
  const QString remote = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(remote + QStringLiteral("/www/sub"));
  WriteAll(remote + QStringLiteral("/www/a.txt"), "aaa");
  WriteAll(remote + QStringLiteral("/www/solvanto_info.txt"), "manifest\r");
  claVsftpd server(remote, temp.path());
  const QList<QSslCertificate> certificates = QSslCertificate::fromPath(temp.filePath(QStringLiteral("vs-cert.pem")));
  ASSERT_FALSE(certificates.isEmpty());
  Owner owner;
  claFtpTransport::Settings settings;
  settings.Tls = true;
  settings.Lists = true;
  settings.AcceptedFingerprint = certificates.first().digest(QCryptographicHash::Sha256);
  claFtpTransport transport(owner, settings);
  claPublishTransport::Account account;
  account.Host = QStringLiteral("127.0.0.1");
  account.Port = server.Port;
  account.User = QStringLiteral("anonymous");
  account.Password = QStringLiteral("guest-secret");
  std::optional<claPublishTransport::LoginResult> login;
  transport.Connect(account, [&](claPublishTransport::LoginResult r) { login = r; });
  ASSERT_TRUE(WaitFor([&] { return login.has_value(); }, kEventTurn, "the login")) << owner.protocol.join(u'\n').toStdString();
  ASSERT_TRUE(login->Ok) << login->Error.toStdString();
  for (int round = 0; round < 2; ++round) {
    std::optional<claPublishTransport::Listing> listing;
    transport.EnterFolder(QStringLiteral("/www/"), {}, QStringLiteral("/"), [&](claPublishTransport::Listing r) { listing = r; });
    ASSERT_TRUE(WaitFor([&] { return listing.has_value(); }, kEventTurn, "the listing")) << owner.protocol.join(u'\n').toStdString();
    EXPECT_TRUE(listing->Ok) << listing->Error.toStdString();
    EXPECT_TRUE(listing->Exists);
    EXPECT_EQ(ShownAll(*listing), (QStringList{QStringLiteral("a.txt 3"), QStringLiteral("solvanto_info.txt 9"), QStringLiteral("sub/")}));
    EXPECT_TRUE(listing->HasManifest);
    EXPECT_EQ(listing->Manifest, QByteArray("manifest\r"));
  }
  const QString protocol = server.Protocol();
  EXPECT_EQ(protocol.count(QStringLiteral("\"MLSD\"")), 1) << "asked again after the server said it knows none";
  EXPECT_EQ(protocol.count(QStringLiteral("\"NLST\"")), 2);
  EXPECT_EQ(protocol.count(QStringLiteral("\"LIST\"")), 2);
  bool ended = false;
  transport.End(QString(), settings.ReplyTimeoutMs, [&](bool) { ended = true; });
  EXPECT_TRUE(WaitFor([&] { return ended; }, kEventTurn, "the end"));
}

// The end removes the probe when it is given one and says whether the server took its DELE,
// and QUIT goes last every time.
TEST_F(FtpTransport, TheEndRemovesTheProbeAsAskedAndTellsWhetherTheServerDidAndQuits) {
  const QString lock = mTemp.filePath(QStringLiteral("refuse"));
  struct Case {
    const char* name;
    const char* probe;
    bool there, refused, removed;
  };
  for (const Case& c : {Case{"removed", "/www/check.php", true, false, true},
                        Case{"not there", "/www/check.php", false, false, false},
                        Case{"refused", "/www/check.php", true, true, false},
                        Case{"none asked", "", true, false, false},
                        Case{"a path that may not be sent", "/www/../check.php", true, false, false}}) {
    SCOPED_TRACE(c.name);
    owner = Owner{};
    if (c.refused) WriteAll(lock, "while this is here");
    else QFile::remove(lock);
    Start({QStringLiteral("--refuse-dele"), QStringLiteral("www/check.php"), lock});
    QFile::remove(remote + QStringLiteral("/www/check.php"));
    if (c.there) WriteAll(remote + QStringLiteral("/www/check.php"), "<?php");
    claFtpTransport transport(owner, settings);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
    std::optional<bool> removed;
    transport.End(QLatin1String(c.probe), settings.ReplyTimeoutMs, [&](bool r) { removed = r; });
    ASSERT_TRUE(WaitFor([&] { return removed.has_value(); }, kEventTurn, "the end")) << Protocol();
    EXPECT_EQ(*removed, c.removed);
    EXPECT_EQ(QFile::exists(remote + QStringLiteral("/www/check.php")), c.there && !c.removed);
    const QStringList sent = ServerLog().filter(QRegularExpression(QStringLiteral("^(DELE|QUIT)")));
    const bool deleAsked = QByteArray(c.probe).contains("check") && !QByteArray(c.probe).contains("..");
    const QStringList expected =
        deleAsked ? QStringList{QStringLiteral("DELE check.php"), QStringLiteral("QUIT")} : QStringList{QStringLiteral("QUIT")};
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(transport.Active());
    server.reset();
    QFile::remove(log);
  }
}

// A connection lost while a listing is under way is resumed: the login again, and the folder
// entered and listed from the start.
TEST_F(FtpTransport, AListingCutByALostConnectionGoesAgainOnANewOne) {
  for (const char* at : {"MLSD", "RETR"}) {
    SCOPED_TRACE(at);
    owner = Owner{};
    QDir(remote).removeRecursively();
    QDir().mkpath(remote + QStringLiteral("/www"));
    WriteAll(remote + QStringLiteral("/www/a.txt"), "aaa");
    WriteAll(remote + QStringLiteral("/www/solvanto_info.txt"), "manifest\r");
    const QString drop = mTemp.filePath(QStringLiteral("drop"));
    WriteAll(drop, QByteArray(at) + '\n');
    Start({QStringLiteral("--drop-once"), drop});
    settings.Lists = true;
    claFtpTransport transport(owner, settings);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    const std::optional<claPublishTransport::Listing> listing = List(transport, QStringLiteral("/www/"));
    EXPECT_TRUE(listing->Ok) << listing->Error.toStdString();
    EXPECT_EQ(ShownAll(*listing), (QStringList{QStringLiteral("a.txt 3"), QStringLiteral("solvanto_info.txt 9")}));
    EXPECT_EQ(listing->Manifest, QByteArray("manifest\r"));
    EXPECT_FALSE(QFile::exists(drop)) << "the connection was never cut";
    EXPECT_EQ(ServerLog().filter(QStringLiteral("USER ")).size(), 2);
    EXPECT_EQ(ServerLog().filter(QStringLiteral("CWD /www/")).size(), 2);
    EXPECT_EQ(owner.reconnecting, 1) << "the owner hears of the connection made again";
    EXPECT_TRUE(EndConnection(transport));
    server.reset();
    QFile::remove(log);
  }
}

// Without passive mode the server connects to a port of this side (PORT) for every transfer, a
// listing's and a store's, plain and over TLS, and no PASV goes.
TEST_F(FtpTransport, WithoutPassiveModeTheServerConnectsToThePortGivenWithPort) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    owner = Owner{};
    WriteAll(remote + QStringLiteral("/www/solvanto_info.txt"), "manifest\r");
    Start({}, tls);
    if (tls) settings.AcceptedFingerprint = QSslCertificate::fromPath(pem).last().digest(QCryptographicHash::Sha256);
    settings.Passive = false;
    settings.Lists = true;
    owner.nextFollows = true;
    claFtpTransport transport(owner, settings);
    ASSERT_TRUE(Login(transport).Ok) << Protocol();
    const std::optional<claPublishTransport::Listing> listing = List(transport, QStringLiteral("/www/"));
    EXPECT_TRUE(listing->Ok) << listing->Error.toStdString() << Protocol();
    EXPECT_EQ(listing->Manifest, QByteArray("manifest\r"));
    const QByteArray bytes(70000, 'x');
    for (const char* name : {"one.bin", "two.bin"}) {
      const claPublishTransport::Stored stored = Send(transport, QLatin1String(name), bytes);
      EXPECT_TRUE(stored.Ok) << stored.Error.toStdString() << stored.Failed.toStdString() << Protocol();
      EXPECT_EQ(stored.Held, bytes.size());
      EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/") + QLatin1String(name)) == bytes);
    }
    EXPECT_TRUE(EndConnection(transport));
    EXPECT_EQ(ServerLog().filter(QRegularExpression(QStringLiteral("^PORT 127,0,0,1,\\d+,\\d+$"))).size(), 4)
        << ServerLog().join(u'\n').toStdString();
    EXPECT_TRUE(ServerLog().filter(QStringLiteral("PASV")).isEmpty());
    EXPECT_EQ(owner.nextAsked, 0) << "no passive connection to open ahead";
    if (tls) EXPECT_TRUE(ServerLog().contains(QStringLiteral("PROT P")));
    server.reset();
    QFile::remove(log);
  }
}

// A folder listed by its path costs one listing command and leaves the connection in its folder:
// the stores that follow still go there. A path that is no folder is told as not there, and the
// connection goes on; over vsftpd, which has no MLSD, the folder is entered for NLST and LIST and
// left again.
TEST_F(FtpTransport, AFolderListedByItsPathIsOneCommandAndTheFolderEnteredStays) {
  QDir().mkpath(remote + QStringLiteral("/www/sub/deeper"));
  WriteAll(remote + QStringLiteral("/www/sub/b.txt"), "bb");
  WriteAll(remote + QStringLiteral("/www/sub/solvanto_info.txt"), "not read");
  Start();
  settings.Lists = true;
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(List(transport, QStringLiteral("/www/")).Ok) << Protocol();
  QFile::resize(log, 0);
  const auto listed = [&](const QString& path) {
    std::optional<claPublishTransport::Listing> result;
    transport.ListFolder(path, [&](claPublishTransport::Listing r) { result = r; });
    EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, "the listing by path")) << Protocol();
    return result.value_or(claPublishTransport::Listing{});
  };
  const claPublishTransport::Listing sub = listed(QStringLiteral("/www/sub/"));
  EXPECT_TRUE(sub.Ok && sub.Exists) << sub.Error.toStdString();
  EXPECT_EQ(ShownAll(sub), (QStringList{QStringLiteral("b.txt 2"), QStringLiteral("deeper/"), QStringLiteral("solvanto_info.txt 8")}));
  EXPECT_FALSE(sub.HasManifest);
  const claPublishTransport::Listing gone = listed(QStringLiteral("/www/gone/"));
  EXPECT_TRUE(gone.Ok) << gone.Error.toStdString();
  EXPECT_FALSE(gone.Exists);
  EXPECT_EQ(ServerLog().filter(QRegularExpression(QStringLiteral("^(CWD|RETR|NLST|LIST)"))), QStringList());
  EXPECT_EQ(ServerLog().filter(QStringLiteral("MLSD")),
            (QStringList{QStringLiteral("MLSD /www/sub/"), QStringLiteral("MLSD /www/gone/")}));
  EXPECT_TRUE(Send(transport, QStringLiteral("new.txt"), "new").Ok) << Protocol();
  EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/new.txt")) == "new");
  EXPECT_TRUE(EndConnection(transport));
}

// Another writer deleted a folder after the run saw it: a file refused there as not there has
// the folders above it made and goes again in the same store; a file refused in other words
// (permission) stays refused, nothing made for it.
TEST_F(FtpTransport, AFileWhoseFolderWasDeletedHasItMadeAndGoesInTheSameStore) {
  Start({QStringLiteral("--refuse-stor"), QStringLiteral("www/denied/x.txt")});
  claFtpTransport transport(owner, settings);
  ASSERT_TRUE(Login(transport).Ok) << Protocol();
  ASSERT_TRUE(Enter(transport, QStringLiteral("/www/")));
  claPublishTransport::Stored stored = Send(transport, QStringLiteral("gone/deeper/in.txt"), "inside");
  EXPECT_TRUE(stored.Ok) << stored.Error.toStdString() << Protocol();
  EXPECT_TRUE(ReadAll(remote + QStringLiteral("/www/gone/deeper/in.txt")) == "inside");
  EXPECT_EQ(ServerLog().filter(QStringLiteral("MKD ")), (QStringList{QStringLiteral("MKD gone"), QStringLiteral("MKD gone/deeper")}));
  stored = Send(transport, QStringLiteral("denied/x.txt"), "no");
  EXPECT_FALSE(stored.Ok);
  EXPECT_TRUE(stored.Connected);
  EXPECT_EQ(ServerLog().filter(QStringLiteral("STOR denied/x.txt")).size(), 1);
  EXPECT_EQ(ServerLog().filter(QStringLiteral("MKD ")).size(), 2);
  EXPECT_TRUE(EndConnection(transport));
}
