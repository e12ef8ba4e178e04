// The FTP client against a scripted server on loopback: the replies real servers send in their
// odd moments (multi-line greetings, refusals, drops, silence, hostile sizes and addresses).
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <optional>
#include <sys/socket.h>

#include "claFtpDataSocket.h"
#include "claFtpTransport.h"
#include "claOwnListener.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;

namespace {
// A minimal FTP server whose every answer a test may replace. Passive data connections are
// accepted on a listener of its own; MLSD/LIST send `listing`, STOR reads until the close.
class ScriptedFtp : public QObject {
 public:
  // Answers a command itself when it returns true.
  std::function<bool(ScriptedFtp&, const QString& verb, const QString& arg)> hook;
  QByteArray greeting = "220 ready\r\n";
  QByteArray passiveHost = "127,0,0,1";
  QByteArray listing = "type=file; a.txt\r\n";
  // A listing's data is followed by its 226; false withholds it (a server that forgets it).
  bool finalAfterData = true;
  QStringList commands;
  // Commands that came between a STOR and the server's final reply to it.
  QStringList commandsDuringUpload;
  QMap<QString, QByteArray> stored;
  int connections = 0;
  int dataConnections = 0;

  ScriptedFtp() {
    EXPECT_TRUE(mControl.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(mData.listen(QHostAddress::LocalHost, 0));
    connect(&mControl, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = mControl.nextPendingConnection()) {
        ++connections;
        mSocket = s;
        connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
        if (!greeting.isEmpty()) s->write(greeting);
      }
    });
    connect(&mData, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = mData.nextPendingConnection()) {
        ++dataConnections;
        mDataSocket = s;
        if (mThrottleBytes > 0) {
          // A slow server: the bytes stay in the kernel's small buffer until the pump reads them.
          s->setReadBufferSize(mThrottleBytes);
          auto* pump = new QTimer(s);
          connect(pump, &QTimer::timeout, this, [this, s] { mUpload += s->read(mThrottleBytes); });
          pump->start(mThrottleMs);
        } else {
          connect(s, &QTcpSocket::readyRead, this, [this, s] { mUpload += s->readAll(); });
        }
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
          if (!mUploading) return;
          mUpload += s->readAll();
          UploadEnded();
        });
        StartPendingTransfer();
      }
    });
  }
  ~ScriptedFtp() override {
    // Sockets closed by the servers' teardown report it to no member already gone.
    for (QTcpServer* server : {&mControl, &mData})
      for (QTcpSocket* s : server->findChildren<QTcpSocket*>()) s->disconnect(this);
  }
  quint16 Port() const { return mControl.serverPort(); }
  // Uploads are read `bytes` every `ms` through a small receive buffer, so that they take a while.
  void ThrottleUploads(qint64 bytes, int ms) {
    mThrottleBytes = bytes;
    mThrottleMs = ms;
    const int size = 32 * 1024;
    ::setsockopt(int(mData.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  bool Uploading() const { return mUploading || mAwaitingStoreReply; }
  // The final reply to the STOR under way (a hook that took "STORED" sends it).
  void StoreReplied() { mAwaitingStoreReply = false; }
  void Reply(const QByteArray& line) {
    if (mSocket) mSocket->write(line + "\r\n");
  }
  void Close() {
    if (mSocket) mSocket->disconnectFromHost();
  }
  void Drop() {
    if (mSocket) mSocket->abort();
    if (mDataSocket) mDataSocket->abort();
  }
  int Count(const QString& verb) const {
    int n = 0;
    for (const QString& c : commands) n += c.section(u' ', 0, 0) == verb;
    return n;
  }
  // Sends `bytes` on the data connection in pieces, for ever when `endless`.
  void SendOnData(const QByteArray& bytes, bool endless = false) {
    mPendingData = bytes;
    mEndless = endless;
    mPending = true;
    StartPendingTransfer();
  }

 private:
  void Read(QTcpSocket* s) {
    mLine += s->readAll();
    qsizetype at;
    while ((at = mLine.indexOf("\r\n")) >= 0) {
      const QString line = QString::fromUtf8(mLine.left(at));
      mLine.remove(0, at + 2);
      commands.append(line);
      if (Uploading()) commandsDuringUpload.append(line);
      const QString verb = line.section(u' ', 0, 0).toUpper();
      const QString arg = line.section(u' ', 1);
      const bool handled = hook && hook(*this, verb, arg);
      if (!handled) Default(verb, arg);
      // A server that dropped the connection at this command reads nothing more of it: the lines
      // a client sent together with it are not taken.
      if (s->state() != QAbstractSocket::ConnectedState) {
        mLine.clear();
        return;
      }
    }
  }

 public:
  void Default(const QString& verb, const QString& arg) {
    if (verb == u"USER") Reply("331 password please");
    else if (verb == u"PASS") Reply("230 logged in");
    else if (verb == u"TYPE" || verb == u"NOOP" || verb == u"SITE") Reply("200 ok");
    else if (verb == u"PWD") Reply("257 \"/\" is the folder");
    else if (verb == u"CWD") Reply("250 ok");
    else if (verb == u"PASV") {
      const quint16 p = mData.serverPort();
      Reply("227 Entering Passive Mode (" + passiveHost + "," + QByteArray::number(p / 256) + "," +
            QByteArray::number(p % 256) + ")");
    } else if (verb == u"RETR") Reply("550 no such file");
    else if (verb == u"MLSD" || verb == u"LIST" || verb == u"NLST") {
      Reply("150 listing");
      SendOnData(listing);
    } else if (verb == u"STOR") {
      Reply("150 send it");
      mUploadName = arg;
      mUpload.clear();
      mUploading = true;
      mAwaitingStoreReply = true;
    } else if (verb == u"MKD") Reply("257 made");
    else if (verb == u"DELE" || verb == u"RMD") Reply("250 gone");
    else if (verb == u"RNFR") {
      mRenaming = stored.contains(arg) ? arg : QString();
      Reply(mRenaming.isEmpty() ? "550 no such file" : "350 ready for the new name");
    } else if (verb == u"RNTO" && !mRenaming.isEmpty()) {
      stored.insert(arg, stored.take(std::exchange(mRenaming, QString())));
      Reply("250 renamed");
    }
    else if (verb == u"QUIT") {
      Reply("221 bye");
      if (mSocket) mSocket->disconnectFromHost();
    } else Reply("502 not here");
  }

 private:
  void StartPendingTransfer() {
    if (!mPending || !mDataSocket || mDataSocket->state() != QAbstractSocket::ConnectedState) return;
    mPending = false;
    QTcpSocket* s = mDataSocket;
    if (!mEndless) {
      s->write(mPendingData);
      s->disconnectFromHost();
      if (finalAfterData) Reply("226 done");
      return;
    }
    // Keeps about a megabyte queued until the client hangs up.
    const QByteArray chunk(64 * 1024, 'x');
    connect(&mPump, &QTimer::timeout, this, [this, s, chunk] {
      if (s->state() != QAbstractSocket::ConnectedState) {
        mPump.stop();
        return;
      }
      if (s->bytesToWrite() < 1024 * 1024) s->write(chunk);
    });
    mPump.start(0);
  }
  void UploadEnded() {
    if (!mUploading) return;
    mUploading = false;
    stored.insert(mUploadName, mUpload);
    if (hook && hook(*this, QStringLiteral("STORED"), mUploadName)) return;
    mAwaitingStoreReply = false;
    Reply("226 stored");
  }

  claOwnListener mControl;
  claOwnListener mData;
  QString mRenaming;  // RNFR's file, for the RNTO that follows
  QTcpSocket* mSocket = nullptr;
  QTcpSocket* mDataSocket = nullptr;
  QByteArray mLine;
  QByteArray mPendingData;
  bool mPending = false;
  bool mEndless = false;
  bool mUploading = false;
  bool mAwaitingStoreReply = false;
  qint64 mThrottleBytes = 0;
  int mThrottleMs = 0;
  QString mUploadName;
  QByteArray mUpload;
  QTimer mPump;  // after the servers: stopped and gone before their sockets
};

// The scripted server answers one conversation at a time (one passive listener, the latest
// control connection), so its clients keep to one connection; the conversation is the subject.
void PrepareOneConnection(claPublishWindowServer& client, claRecordingWindow& window, quint16 port, const QString& user,
                          const QString& password, bool tls) {
  PrepareClient(client, window, port, user, password, tls);
  client.Connections = 1;
}

class Scripted : public ::testing::Test {
 protected:
  void SetUp() override {
    site.folder = mTemp.filePath(QStringLiteral("build"));
    site.Write(QStringLiteral("a.html"), "a");
    site.Write(QStringLiteral("b.html"), "bb");
    site.Write(QStringLiteral("c.html"), "ccc");
    site.Finish();
  }
  void Start(bool tls = false) {
    PrepareOneConnection(client, window, server.Port(), QStringLiteral("u"), QStringLiteral("secret"), tls);
    client.SetReplyTimeout(400);
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, mTemp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
    client.Connect();
  }
  // A listing of megabytes takes a while on a loaded sanitizer run: the run's own limits decide.
  bool Listed() {
    return WaitFor([&] { return window.fileLists > 0 || window.finished; }, kPublishRun, "the folder's listing") &&
           window.fileLists > 0;
  }
  bool Published() {
    if (!Listed()) return false;
    client.PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end")) << window.protocol.join('\n').right(3000).toStdString();
    return window.finishedOk;
  }

  QTemporaryDir mTemp;
  claTestSite site;
  ScriptedFtp server;
  claRecordingWindow window;
  claPublishWindowServer client;
};
}  // namespace

TEST_F(Scripted, AMultiLineGreetingStartsTheLoginOnce) {
  server.greeting = "220-Welcome\r\n220-to the\r\n220 server\r\n";
  Start();
  ASSERT_TRUE(Listed());
  EXPECT_EQ(server.Count(QStringLiteral("USER")), 1);
  EXPECT_EQ(window.lastNames, "type=file; a.txt\r\n");
  EXPECT_FALSE(client.ListingCut());
}

// A reply opened by "220-" ends only at "220 ": a line inside it that reads like a final reply of
// another code is text, also when the greeting reaches the client in two pieces cut inside it.
TEST_F(Scripted, AMultiLineGreetingEndsOnlyAtItsOwnCode) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut inside the inner line" : "in one piece");
    ScriptedFtp s;
    claRecordingWindow w;
    claPublishWindowServer c;
    const QByteArray greeting = "220-Welcome to the server\r\n230 of the rules: no spam\r\n220 ready";
    s.greeting = cut ? greeting.left(31) : greeting + "\r\n";
    PrepareOneConnection(c, w, s.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
    c.SetReplyTimeout(2000);
    c.Connect();
    if (cut) {
      ASSERT_TRUE(WaitFor([&] { return s.connections > 0; }, 10000));
      ASSERT_TRUE(WaitFor([&] { return w.protocol.contains(QStringLiteral("<- 220-Welcome to the server")); }, 10000));
      s.Reply(greeting.mid(31));
    }
    ASSERT_TRUE(WaitFor([&] { return w.fileLists > 0 || w.finished; }, 10000)) << w.protocol.join('\n').toStdString();
    EXPECT_EQ(w.fileLists, 1) << w.protocol.join('\n').toStdString();
    EXPECT_TRUE(w.ftpErrors.isEmpty()) << "no login error";
    EXPECT_EQ(s.Count(QStringLiteral("USER")), 1);
    EXPECT_EQ(s.Count(QStringLiteral("PASS")), 1);
  }
}

// A server that takes logins only over TLS says so in its refusal of USER: the client stops at
// once (no PASS, no PASV) and says the server wants TLS, never that the password is wrong.
TEST_F(Scripted, AServerDemandingTlsIsToldApartFromAWrongPassword) {
  const struct {
    const char* reply;
    claFtpSocket::FtpError ftpError;
    const char* inError;
  } rows[] = {
      {"550 SSL/TLS required on the control channel", claFtpSocket::FtpError::TlsRequired, "TLS"},
      {"534 Policy requires SSL.", claFtpSocket::FtpError::TlsRequired, "TLS"},
      {"530 Non-anonymous sessions must use encryption.", claFtpSocket::FtpError::TlsRequired, "TLS"},
      {"530 Login incorrect.", claFtpSocket::FtpError::LoginRefused, "530"},
      {"550 No such user", claFtpSocket::FtpError::LoginRefused, "550"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.reply);
    ScriptedFtp s;
    claRecordingWindow w;
    claPublishWindowServer c;
    s.hook = [&](ScriptedFtp& srv, const QString& verb, const QString&) {
      if (verb != u"USER") return false;
      srv.Reply(r.reply);
      return true;
    };
    PrepareOneConnection(c, w, s.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
    c.SetReplyTimeout(400);
    c.Connect();
    ASSERT_TRUE(WaitFor([&] { return w.finished; }, 10000)) << w.protocol.join('\n').toStdString();
    EXPECT_FALSE(w.finishedOk);
    EXPECT_EQ(w.ftpErrors, QList<claFtpSocket::FtpError>{r.ftpError});
    EXPECT_TRUE(c.LastError().contains(QLatin1String(r.inError))) << c.LastError().toStdString();
    EXPECT_EQ(s.Count(QStringLiteral("PASS")), 0);
    EXPECT_EQ(s.Count(QStringLiteral("PASV")), 0);
    EXPECT_EQ(w.fileLists, 0);
  }
}

// A folder listing longer than the client keeps: its first whole lines are shown, the run goes
// on, and the publish into the folder succeeds. MLSD's facts tell folders from files, so no LIST
// of the details follows it.
TEST_F(Scripted, AListingLongerThanKeptIsCutAtALineAndTheRunGoesOn) {
  QByteArray listing;
  for (int i = 0; listing.size() <= claFtpDataSocket::kMaxDownloadBytes + 100000; ++i)
    listing += "type=dir;modify=20240101000000; folder-" + QByteArray::number(i).rightJustified(7, '0') + "\r\n";
  server.listing = listing;
  Start();
  ASSERT_TRUE(Listed()) << window.protocol.join('\n').right(3000).toStdString();
  EXPECT_FALSE(window.finished);
  EXPECT_TRUE(client.ListingCut());
  const QString& kept = window.lastNames;
  EXPECT_GT(kept.size(), claFtpDataSocket::kMaxDownloadBytes / 2);
  EXPECT_LE(kept.toUtf8().size(), claFtpDataSocket::kMaxDownloadBytes);
  EXPECT_TRUE(kept.endsWith(QStringLiteral("\r\n")));
  EXPECT_TRUE(listing.startsWith(kept.toUtf8()));
  EXPECT_TRUE(window.lastDetails.isEmpty());
  EXPECT_EQ(server.Count(QStringLiteral("LIST")), 0);
  server.listing = "type=file; a.txt\r\n";
  EXPECT_TRUE(Published()) << client.LastError().toStdString();
}

// A connection lost after part of a listing's lines came: the listing goes again on a new
// connection and is the server's, whole and once; nothing of the cut one stays in it.
TEST_F(Scripted, AListingCutAfterPartOfItsLinesIsListedAgainWhole) {
  const QByteArray whole = "type=file; a.txt\r\ntype=file; b.txt\r\n";
  server.listing = whole;
  int mlsd = 0;
  server.hook = [&](ScriptedFtp& s, const QString& verb, const QString&) {
    if (verb != u"MLSD") return false;
    s.finalAfterData = ++mlsd > 1;
    if (mlsd > 1) return false;
    s.Reply("150 listing");
    s.SendOnData(whole.left(24));
    return true;
  };
  // The control connection goes once the client has read the first lines.
  bool dropped = false;
  window.onProtocol = [&](const QString& line) {
    if (mlsd == 1 && !dropped && line.startsWith(QLatin1String("Data: received bytes"))) {
      dropped = true;
      server.Close();
    }
  };
  Start();
  ASSERT_TRUE(Listed()) << window.protocol.join('\n').right(3000).toStdString();
  ASSERT_TRUE(dropped) << "the first listing was never cut";
  EXPECT_EQ(mlsd, 2);
  EXPECT_EQ(window.lastNames, QString::fromUtf8(whole));
}

TEST_F(Scripted, ARefusedMlsdFallsBackToNlstForGood) {
  server.hook = [](ScriptedFtp& s, const QString& verb, const QString&) {
    if (verb != u"MLSD") return false;
    s.Reply("500 MLSD not understood");
    return true;
  };
  Start();
  ASSERT_TRUE(Listed());
  client.WorkingDirectoryChange(QStringLiteral("/"));
  ASSERT_TRUE(WaitFor([&] { return window.fileLists == 2; }, 10000));
  EXPECT_EQ(server.Count(QStringLiteral("MLSD")), 1);
  EXPECT_EQ(server.Count(QStringLiteral("NLST")), 2);
}

TEST_F(Scripted, RefusalsEndTheRunWithTheirErrorAndNeverSuccess) {
  struct Row {
    const char* name;
    const char* verb;
    const char* reply;
    std::optional<claFtpSocket::FtpError> ftpError;
    const char* inError;
  } rows[] = {
      {"login refused", "PASS", "530 Login incorrect.", claFtpSocket::FtpError::LoginRefused, "530"},
      {"connection refused", "USER", "421 Too many users", claFtpSocket::FtpError::ConnectionRefused, "421"},
      {"upload aborted", "STOR", "451 Local error in processing", claFtpSocket::FtpError::UploadAborted, "451"},
      {"unknown refusal", "TYPE", "504 Not for this type", std::nullopt, "504"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedFtp s;
    claRecordingWindow w;
    claPublishWindowServer c;
    s.hook = [&](ScriptedFtp& srv, const QString& verb, const QString& arg) {
      if (verb != QLatin1String(r.verb) || (verb == u"STOR" && arg != u"a.html")) return false;
      srv.Reply(r.reply);
      if (QByteArray(r.reply).startsWith("421")) srv.Close();
      return true;
    };
    PrepareOneConnection(c, w, s.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
    c.SetReplyTimeout(400);
    c.SolvantoInfoFile = &site.manifest;
    claPublishUploadList::SetPublishFolder(c, site.folder, nullptr, site.folder, QString());
    c.Connect();
    WaitFor([&] { return w.fileLists > 0 || w.finished; }, 10000);
    if (!w.finished) c.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return w.finished; }, 15000)) << w.protocol.join('\n').right(2000).toStdString();
    EXPECT_FALSE(w.finishedOk);
    if (r.ftpError) {
      EXPECT_TRUE(w.ftpErrors.contains(*r.ftpError));
    }
    EXPECT_TRUE(c.LastError().contains(QLatin1String(r.inError))) << c.LastError().toStdString();
    if (QByteArray(r.verb) == "STOR") {
      EXPECT_TRUE(c.FailedEntries().contains(QStringLiteral("a.html")));
      EXPECT_EQ(s.stored.count(QString(kManifest)), 1) << "only the updating twin";
    }
  }
}

// The client's life as its log tells it: every change of phase, in order, and the outcome at the
// end, for a run that goes through, a refused login and a connection cut again and again.
TEST_F(Scripted, TheLogTellsEveryPhaseAndTheEndItsOutcome) {
  using Phase = claFtpSocket::Phase;
  using Outcome = claFtpSocket::Outcome;
  const struct {
    const char* name;
    const char* verb;  // dropped, or refused with `reply`; none: the server takes everything
    const char* reply;
    Outcome outcome;
    const char* inError;
    QStringList phases;
  } rows[] = {
      {"a success", "", "", Outcome::Published, "",
       {"idle -> connecting", "connecting -> logging in", "logging in -> browsing", "browsing -> uploading",
        "uploading -> confirming", "confirming -> quitting", "quitting -> ended"}},
      {"a refused login", "PASS", "530 Login incorrect.", Outcome::Failed, "530",
       {"idle -> connecting", "connecting -> logging in", "logging in -> quitting", "quitting -> ended"}},
      {"a cut at every try", "STOR", "", Outcome::Failed, "closed the connection",
       {"idle -> connecting", "connecting -> logging in", "logging in -> browsing", "browsing -> uploading",
        "uploading -> connecting", "connecting -> logging in", "logging in -> uploading", "uploading -> connecting",
        "connecting -> logging in", "logging in -> uploading", "uploading -> connecting", "connecting -> logging in",
        "logging in -> uploading", "uploading -> quitting", "quitting -> ended"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedFtp s;
    claRecordingWindow w;
    claPublishWindowServer c;
    s.hook = [&](ScriptedFtp& srv, const QString& verb, const QString& arg) {
      if (verb != QLatin1String(r.verb) || (verb == u"STOR" && arg != u"b.html")) return false;
      if (*r.reply) srv.Reply(r.reply);
      else srv.Drop();
      return true;
    };
    PrepareOneConnection(c, w, s.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
    c.SetReplyTimeout(400);
    c.SolvantoInfoFile = &site.manifest;
    claPublishUploadList::SetPublishFolder(c, site.folder, nullptr, site.folder,
                                           claPublishUploadList::CreateSolvantoServerCheck(c, mTemp.path()));
    c.Connect();
    WaitFor([&] { return w.fileLists > 0 || w.finished; }, 10000);
    if (!w.finished) c.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return w.finished; }, 30000)) << w.protocol.join('\n').right(3000).toStdString();
    EXPECT_EQ(c.CurrentPhase(), Phase::Ended);
    EXPECT_EQ(c.RunOutcome(), r.outcome);
    EXPECT_EQ(w.finishedOk, r.outcome == Outcome::Published);
    EXPECT_TRUE(c.LastError().contains(QLatin1String(r.inError))) << c.LastError().toStdString();
    if (!*r.inError) {
      EXPECT_TRUE(c.LastError().isEmpty()) << c.LastError().toStdString();
    }
    QStringList phases;
    for (const QString& line : std::as_const(w.protocol))
      if (line.startsWith(QStringLiteral("FTP: phase "))) phases.append(line.mid(11).section(QStringLiteral(" ("), 0, 0));
    EXPECT_EQ(phases, r.phases) << phases.join(u'|').toStdString();
  }
}

TEST_F(Scripted, WithTlsWishedAStalledHandshakeSendsNoLogin) {
  server.hook = [](ScriptedFtp& s, const QString& verb, const QString&) {
    if (verb != u"AUTH") return false;
    s.Reply("234 go ahead");  // and then never a byte of TLS
    return true;
  };
  Start(true);
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, 15000));
  EXPECT_FALSE(window.finishedOk);
  EXPECT_EQ(window.sslQuestions, 1);
  EXPECT_EQ(server.Count(QStringLiteral("USER")), 0);
  EXPECT_EQ(server.Count(QStringLiteral("PASS")), 0);
}

TEST_F(Scripted, WithTlsRefusedPlainTextOnlyWhenTheUserChoosesIt) {
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "user chose plain text" : "refused by default");
    ScriptedFtp s;
    claRecordingWindow w;
    w.sslStop = !plain;
    claPublishWindowServer c;
    PrepareOneConnection(c, w, s.Port(), QStringLiteral("u"), QStringLiteral("secret"), true);
    c.Connect();
    ASSERT_TRUE(WaitFor([&] { return w.fileLists > 0 || w.finished; }, 10000));
    EXPECT_EQ(w.sslQuestions, 1);
    EXPECT_EQ(s.Count(QStringLiteral("PASS")), plain ? 1 : 0);
    EXPECT_EQ(w.finished, !plain);
  }
}

TEST_F(Scripted, ThePassiveReplysAddressIsNotFollowed) {
  server.passiveHost = "10,255,255,1";
  Start();
  ASSERT_TRUE(Listed()) << window.protocol.join('\n').toStdString();
  EXPECT_GE(server.dataConnections, 1) << "the data connections went to the control connection's peer";
}

// The server drops the connection once, on the command of each row, before answering it: the
// client logs in again and does that step again, and the run ends as a success.
// A Cancel while the client reconnects after a drop: once back in the run's folder it removes
// the probe and quits, and resumes nothing of the upload.
TEST_F(Scripted, ACancelWhileReconnectingRemovesTheProbeAndResumesNothing) {
  int drops = 0;
  server.hook = [&](ScriptedFtp& srv, const QString& verb, const QString& arg) {
    if (verb != u"STOR" || arg != u"b.html" || drops++ > 0) return false;
    srv.greeting.clear();  // the next connection waits for its greeting
    srv.Drop();
    return true;
  };
  Start();
  client.SetReplyTimeout(5000);
  ASSERT_TRUE(Listed());
  client.PublishWebsite();
  ASSERT_TRUE(WaitFor([&] { return server.connections == 2; }, 15000)) << window.protocol.join('\n').toStdString();
  const qsizetype before = server.commands.size();
  client.Cancel();
  server.Reply("220 ready again");
  ASSERT_TRUE(WaitFor([&] { return client.Closed() && server.Count(QStringLiteral("QUIT")) == 1; }, 15000))
      << server.commands.join(u'|').toStdString();
  const QStringList after = server.commands.mid(before);
  EXPECT_TRUE(after.contains(QStringLiteral("DELE solvantoServerCheck.php"))) << after.join(u'|').toStdString();
  EXPECT_GT(after.indexOf(QStringLiteral("DELE solvantoServerCheck.php")), after.indexOf(QStringLiteral("PASS secret")))
      << "the probe is removed by a logged-in client in the run's folder; " << after.join(u'|').toStdString();
  EXPECT_GE(after.indexOf(QStringLiteral("PASS secret")), 0) << after.join(u'|').toStdString();
  EXPECT_EQ(after.filter(QStringLiteral("STOR ")).size(), 0) << after.join(u'|').toStdString();
  EXPECT_EQ(after.filter(QStringLiteral("PASV")).size(), 0) << after.join(u'|').toStdString();
  EXPECT_FALSE(client.ProbeOnServer());
}

TEST_F(Scripted, ADropIsResumedWithTheStepThatWasCutOff) {
  struct Row {
    const char* name;
    const char* verb;
    const char* arg;
    const char* counted;
    int count;  // of `counted` commands over both connections
  } rows[] = {
      {"after STOR", "STOR", "b.html", "STOR", 7},  // twin, probe, a, b (dropped), b, c, final
      {"after the probe's deletion", "DELE", "solvantoServerCheck.php", "DELE", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedFtp s;
    claRecordingWindow w;
    claPublishWindowServer c;
    int drops = 0;
    s.hook = [&](ScriptedFtp& srv, const QString& verb, const QString& arg) {
      if (verb != QLatin1String(r.verb) || arg != QLatin1String(r.arg) || drops++ > 0) return false;
      srv.Drop();
      return true;
    };
    PrepareOneConnection(c, w, s.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
    c.SolvantoInfoFile = &site.manifest;
    claPublishUploadList::SetPublishFolder(c, site.folder, nullptr, site.folder,
                                           claPublishUploadList::CreateSolvantoServerCheck(c, mTemp.path()));
    c.Connect();
    ASSERT_TRUE(WaitFor([&] { return w.fileLists > 0; }, 10000));
    c.PublishWebsite();
    ASSERT_TRUE(WaitFor([&] { return w.finished; }, 30000));
    EXPECT_TRUE(w.finishedOk) << c.LastError().toStdString();
    EXPECT_EQ(s.connections, 2);
    EXPECT_EQ(s.stored.value(QStringLiteral("b.html")), "bb");
    EXPECT_EQ(s.Count(QLatin1String(r.counted)), r.count) << s.commands.join(u'|').toStdString();
    EXPECT_EQ(s.Count(QStringLiteral("QUIT")), 1);
    // A resumed run is no error for the user: the log says so.
    EXPECT_EQ(w.errors, 0);
    EXPECT_TRUE(w.protocol.contains(QStringLiteral("FTP: reconnected")));
  }
}

TEST_F(Scripted, AServerGoneSilentIsResumedAFewTimesThenFails) {
  server.hook = [](ScriptedFtp&, const QString& verb, const QString&) { return verb == u"PASV"; };  // no reply
  Start();
  ASSERT_TRUE(WaitFor([&] { return window.finished; }, 30000));
  EXPECT_FALSE(window.finishedOk);
  EXPECT_LE(server.connections, 1 + claFtpSocket::kMaxResumes);
  EXPECT_GE(server.connections, 2);
}

TEST_F(Scripted, HostileSizesEndTheRunWithAnError) {
  struct Row {
    const char* name;
    QByteArray greeting;
    bool endlessListing;
  } rows[] = {
      {"a 10 MB line", QByteArray(10 * 1024 * 1024, 'x'), false},
      {"100,000 continuation lines", QByteArray("220-x\r\n").repeated(100000), false},
      {"an endless listing", QByteArray("220 ready\r\n"), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedFtp s;
    s.greeting = r.greeting;
    if (r.endlessListing)
      s.hook = [](ScriptedFtp& srv, const QString& verb, const QString&) {
        if (verb != u"MLSD") return false;
        srv.Reply("150 here it comes");
        srv.SendOnData(QByteArray(), true);
        return true;
      };
    claRecordingWindow w;
    claPublishWindowServer c;
    PrepareOneConnection(c, w, s.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
    c.Connect();
    ASSERT_TRUE(WaitFor([&] { return w.finished; }, 30000));
    EXPECT_FALSE(w.finishedOk);
    EXPECT_FALSE(c.LastError().isEmpty());
    EXPECT_EQ(w.fileLists, 0);
  }
}

TEST_F(Scripted, TheRawCommandLineTakesOneLineOnly) {
  Start();
  ASSERT_TRUE(Listed());
  EXPECT_FALSE(client.SendRawCommand(QStringLiteral("NOOP\r\nDELE a.txt")));
  EXPECT_FALSE(client.SendRawCommand(QStringLiteral("NOOP\nDELE a.txt")));
  EXPECT_FALSE(client.SendRawCommand(QString::fromUtf8("NOOP\0DELE", 9)));
  EXPECT_TRUE(client.SendRawCommand(QStringLiteral("NOOP")));
  ASSERT_TRUE(WaitFor([&] { return server.Count(QStringLiteral("NOOP")) == 1; }, 5000));
  EXPECT_EQ(server.Count(QStringLiteral("DELE")), 0);
}

// An idle logged-in connection is kept alive with NOOP, whose reply sends nothing else; none goes
// while a reply is awaited.
TEST_F(Scripted, AnIdleConnectionSendsNoopAndNothingElse) {
  bool holdPwd = true;
  server.hook = [&](ScriptedFtp&, const QString& verb, const QString&) { return verb == u"PWD" && holdPwd; };
  PrepareOneConnection(client, window, server.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
  client.SetKeepAlive(150);
  client.SetReplyTimeout(2000);
  client.Connect();
  // PWD waits for its reply: no NOOP meanwhile.
  ASSERT_TRUE(WaitFor([&] { return server.Count(QStringLiteral("PWD")) == 1; }, 5000));
  WaitFor([] { return false; }, 600);
  EXPECT_EQ(server.Count(QStringLiteral("NOOP")), 0);
  holdPwd = false;
  server.Reply("257 \"/\" is the folder");
  ASSERT_TRUE(Listed());
  const int before = server.commands.size();
  ASSERT_TRUE(WaitFor([&] { return server.Count(QStringLiteral("NOOP")) >= 2; }, 5000));
  QStringList after = server.commands.mid(before);
  after.removeAll(QStringLiteral("NOOP"));
  EXPECT_TRUE(after.isEmpty()) << after.join(u'|').toStdString();
}

namespace {
QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char(i % 251);
  return bytes;
}

// A built site of `files` (relative path, bytes) in a folder of its own.
struct ScriptedSite {
  QTemporaryDir temp;
  claTestSite site;
  explicit ScriptedSite(std::initializer_list<std::pair<const char*, QByteArray>> files) {
    site.folder = temp.filePath(QStringLiteral("build"));
    for (const auto& [path, bytes] : files) site.Write(QString::fromLatin1(path), bytes);
    site.Finish();
  }
};

// One run against `server` as the window drives it, with `site` and the client set by `tune`.
struct ScriptedRun {
  claRecordingWindow window;
  claPublishWindowServer client;
  bool Run(ScriptedFtp& server, claTestSite& site, const std::function<void(claPublishWindowServer&)>& tune = {}) {
    PrepareOneConnection(client, window, server.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
    client.SetReplyTimeout(2000);
    if (tune) tune(client);
    client.SolvantoInfoFile = &site.manifest;
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, QString());
    client.Connect();
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, 20000)) << Protocol();
    if (!window.finished) client.PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, 60000)) << Protocol();
    return window.finishedOk;
  }
  std::string Protocol() const { return window.protocol.join(u'\n').right(3000).toStdString(); }
};

// Every file the server holds is the build's, byte for byte.
void ExpectStoredAsBuilt(const ScriptedFtp& server, const claTestSite& site) {
  for (auto it = server.stored.cbegin(); it != server.stored.cend(); ++it) {
    if (it.key() == kManifest) continue;
    const QByteArray built = ReadAll(site.folder + u'/' + it.key());
    EXPECT_TRUE(it.value() == built) << it.key().toStdString() << ": " << it.value().size() << " bytes of " << built.size();
  }
}
}  // namespace

// An upload that outlasts the keep-alive: nothing goes on the control connection before the
// server's reply to the STOR, whatever the server would make of a NOOP or a second STOR. A
// second STOR once restarted the file on the server and the run still reported success.
TEST(ScriptedKeepAlive, ALongUploadSendsNothingBeforeItsReply) {
  using Hook = std::function<bool(ScriptedFtp&, const QString&, const QString&)>;
  QList<QPair<QString, QString>> queued;
  struct Row {
    const char* name;
    Hook hook;
  } rows[] = {
      {"a server that starts the file again on a second STOR", nullptr},
      {"a server that refuses a second STOR",
       [](ScriptedFtp& s, const QString& verb, const QString&) {
         if (!s.Uploading() || verb != u"STOR") return false;
         s.Reply("425 a transfer is under way");
         return true;
       }},
      {"a server that answers commands only after the transfer",
       [&queued](ScriptedFtp& s, const QString& verb, const QString& arg) {
         if (verb == u"STORED") {
           s.StoreReplied();
           s.Reply("226 stored");
           for (const auto& [v, a] : std::exchange(queued, {})) s.Default(v, a);
           return true;
         }
         if (!s.Uploading()) return false;
         queued.append({verb, arg});
         return true;
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedSite built{{"index.html", "home"}, {"media/film.bin", Pattern(12 * 1024 * 1024)}};
    claTestSite& site = built.site;
    ScriptedFtp server;
    server.ThrottleUploads(64 * 1024, 5);
    server.hook = r.hook;
    ScriptedRun run;
    const bool ok = run.Run(server, site, [](claPublishWindowServer& c) { c.SetKeepAlive(50); });
    EXPECT_TRUE(server.commandsDuringUpload.isEmpty()) << server.commandsDuringUpload.join(u'|').toStdString();
    EXPECT_TRUE(ok) << run.client.LastError().toStdString();
    ExpectStoredAsBuilt(server, site);
    EXPECT_EQ(server.stored.value(QStringLiteral("media/film.bin")).size(), 12 * 1024 * 1024);
  }
}

// A final reply no command awaits (a 226 out of nowhere, at login or between files) is skipped:
// the client stays in step and the run goes on.
TEST(ScriptedReplies, AStrayReplyIsSkippedAndTheRunGoesOn) {
  struct Row {
    const char* name;
    const char* verb;
    QList<QByteArray> replies;
  } rows[] = {
      {"before the login's reply", "PASS", {"226 Transfer complete.", "230 logged in"}},
      {"after the login's reply", "PASS", {"230 logged in", "226 Transfer complete."}},
      {"after a setting's reply", "TYPE", {"200 ok", "226 Transfer complete."}},
      {"after a file's reply", "STORED", {"226 stored", "226 Transfer complete."}},
      {"a preliminary reply to a folder change", "MKD", {"150 what?", "257 made"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedSite built{{"a.html", "a"}, {"sub/b.html", "bb"}, {"c.html", "ccc"}};
    claTestSite& site = built.site;
    ScriptedFtp server;
    server.hook = [&](ScriptedFtp& s, const QString& verb, const QString&) {
      if (verb != QLatin1String(r.verb)) return false;
      if (verb == u"STORED") s.StoreReplied();
      for (const QByteArray& reply : r.replies) s.Reply(reply);
      return true;
    };
    ScriptedRun run;
    EXPECT_TRUE(run.Run(server, site)) << run.client.LastError().toStdString() << run.Protocol();
    EXPECT_EQ(server.Count(QStringLiteral("USER")), 1);
    EXPECT_EQ(server.Count(QStringLiteral("STOR")), 5) << "the manifest twice and the three files";
    EXPECT_EQ(server.stored.size(), 4);
    ExpectStoredAsBuilt(server, site);
    EXPECT_TRUE(run.window.protocol.join(u'\n').contains(QStringLiteral("skipped")));
  }
}

// A transient refusal of one file is tried again after a pause; only a lasting one fails the run.
TEST(ScriptedReplies, ATransientRefusalOfAFileIsTriedAgain) {
  struct Row {
    const char* name;
    const char* reply;
    int refusals;
    bool ok;
  } rows[] = {
      {"451 once", "451 Local error in processing", 1, true},
      {"425 twice", "425 Cannot open data connection", 2, true},
      {"426 once", "426 Connection closed; transfer aborted", 1, true},
      {"450 three times", "450 File busy", 3, true},
      {"421 once, the connection closed", "421 Service not available", 1, true},
      {"451 every time", "451 Local error in processing", 100, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedSite built{{"a.html", "a"}, {"b.html", "bb"}};
    claTestSite& site = built.site;
    ScriptedFtp server;
    int refused = 0;
    server.hook = [&](ScriptedFtp& s, const QString& verb, const QString& arg) {
      if (verb != u"STOR" || arg != u"b.html" || refused >= r.refusals) return false;
      ++refused;
      s.Reply(r.reply);
      if (QByteArray(r.reply).startsWith("421")) s.Close();
      return true;
    };
    ScriptedRun run;
    EXPECT_EQ(run.Run(server, site, [](claPublishWindowServer& c) { c.SetReplyTimeout(400); }), r.ok)
        << run.client.LastError().toStdString();
    if (r.ok) {
      EXPECT_EQ(server.stored.value(QStringLiteral("b.html")), "bb");
      EXPECT_EQ(server.Count(QStringLiteral("STOR")), 2 + 2 + r.refusals) << server.commands.join(u'|').toStdString();
    } else {
      EXPECT_EQ(refused, 1 + claFtpSocket::kMaxFileRetries);
      EXPECT_TRUE(run.client.FailedEntries().contains(QStringLiteral("b.html")));
      EXPECT_TRUE(run.client.LastError().contains(QStringLiteral("451"))) << run.client.LastError().toStdString();
    }
  }
}

// The whole program's test settings: a shortened keep-alive and reply time-out from the
// environment, read by every client made after them.
TEST(ScriptedSettings, TheEnvironmentShortensTheKeepAliveAndTheReplyTimeout) {
  qputenv("SOLVANTO_FTP_KEEPALIVE_MS", "100");
  qputenv("SOLVANTO_FTP_REPLY_TIMEOUT_MS", "300");
  ScriptedFtp server;
  bool silent = false;
  server.hook = [&](ScriptedFtp&, const QString& verb, const QString&) { return silent && verb == u"CWD"; };
  claRecordingWindow window;
  auto client = std::make_unique<claPublishWindowServer>();
  qunsetenv("SOLVANTO_FTP_KEEPALIVE_MS");
  qunsetenv("SOLVANTO_FTP_REPLY_TIMEOUT_MS");
  PrepareOneConnection(*client, window, server.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
  EXPECT_EQ(client->ReplyTimeout(), 300);
  client->Connect();
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0; }, 10000));
  ASSERT_TRUE(WaitFor([&] { return server.Count(QStringLiteral("NOOP")) >= 1; }, 10000)) << "the keep-alive came";
  // A server gone silent is noticed after the short reply time-out.
  silent = true;
  client->WorkingDirectoryChange(QStringLiteral("/"));
  ASSERT_TRUE(WaitFor([&] { return window.protocol.join(u'\n').contains(QStringLiteral("no reply within 300 ms")); }, 10000))
      << window.protocol.join(u'\n').right(2000).toStdString();
  claPublishWindowServer later;
  EXPECT_EQ(later.ReplyTimeout(), claFtpSocket::kReplyTimeoutMs) << "read at construction only";
}

// Cancel while the keep-alive's reply is due: the QUIT follows that reply, and the connection ends.
TEST(ScriptedKeepAlive, CancelWhileTheNoopIsAnsweredQuitsAfterItsReply) {
  ScriptedFtp server;
  bool holdNoop = true;
  server.hook = [&](ScriptedFtp&, const QString& verb, const QString&) { return holdNoop && verb == u"NOOP"; };
  claRecordingWindow window;
  claPublishWindowServer client;
  PrepareOneConnection(client, window, server.Port(), QStringLiteral("u"), QStringLiteral("secret"), false);
  client.SetKeepAlive(50);
  client.SetReplyTimeout(10000);
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return window.fileLists > 0; }, 10000));
  ASSERT_TRUE(WaitFor([&] { return server.Count(QStringLiteral("NOOP")) == 1; }, 10000));
  client.Cancel();
  EXPECT_FALSE(window.protocol.contains(QStringLiteral("-> QUIT"))) << "nothing while the NOOP's reply is due";
  holdNoop = false;
  server.Reply("200 ok");
  ASSERT_TRUE(WaitFor([&] { return server.Count(QStringLiteral("QUIT")) == 1; }, 5000)) << server.commands.join(u'|').toStdString();
  ASSERT_TRUE(WaitFor([&] { return !client.IsConnected(); }, 5000));
  EXPECT_EQ(server.Count(QStringLiteral("NOOP")), 1);
}

namespace {
class TransportOwner : public claPublishTransport::Owner {
 public:
  void TransportMessage(const QString& line) override { protocol.append(line); }
  void TransportConnected(const QString&) override {}
  void TransportLoggingIn() override {}
  claPublishTransport::KeyAnswer TransportHostKeyQuestion(const QString&) override { return {}; }
  claPublishTransport::PassphraseAnswer TransportKeyPassphrase(const QString&, bool) override { return {}; }
  bool TransportGoesOn() const override { return true; }
  QStringList protocol;
};
}  // namespace

// A listing whose data came but whose 226 never does is a server gone silent: the transport
// waits a reply's time for it, then lists again on a new connection.
TEST(ScriptedTransport, AListingWhoseFinalReplyNeverComesIsListedAgainOnANewConnection) {
  ScriptedFtp server;
  server.listing = "type=file;size=3; a.txt\r\n";
  server.hook = [](ScriptedFtp& s, const QString& verb, const QString&) {
    if (verb == u"MLSD") s.finalAfterData = s.Count(QStringLiteral("MLSD")) > 1;
    return false;
  };
  TransportOwner owner;
  claFtpTransport::Settings settings;
  settings.Lists = true;
  settings.ReplyTimeoutMs = 400;
  claFtpTransport transport(owner, settings);
  claPublishTransport::Account account;
  account.Host = QStringLiteral("127.0.0.1");
  account.Port = server.Port();
  account.User = QStringLiteral("u");
  account.Password = QStringLiteral("secret");
  std::optional<claPublishTransport::LoginResult> login;
  transport.Connect(account, [&](claPublishTransport::LoginResult r) { login = r; });
  ASSERT_TRUE(WaitFor([&] { return login.has_value(); }, kEventTurn, "the login"));
  ASSERT_TRUE(login->Ok) << login->Error.toStdString();
  std::optional<claPublishTransport::Listing> listing;
  transport.EnterFolder(QStringLiteral("/www/"), {}, QStringLiteral("/"), [&](claPublishTransport::Listing r) { listing = r; });
  ASSERT_TRUE(WaitFor([&] { return listing.has_value(); }, kEventTurn, "the listing")) << owner.protocol.join(u'\n').toStdString();
  EXPECT_TRUE(listing->Ok) << listing->Error.toStdString();
  ASSERT_EQ(listing->Entries.size(), 1);
  EXPECT_EQ(listing->Entries.first().Name, QStringLiteral("a.txt"));
  EXPECT_EQ(listing->Entries.first().Size, 3);
  EXPECT_EQ(server.Count(QStringLiteral("MLSD")), 2);
  EXPECT_EQ(server.connections, 2);
  EXPECT_TRUE(owner.protocol.contains(QStringLiteral("FTP: no reply within 400 ms"))) << owner.protocol.join(u'\n').toStdString();
  bool ended = false;
  transport.End(QString(), settings.ReplyTimeoutMs, [&](bool) { ended = true; });
  EXPECT_TRUE(WaitFor([&] { return ended; }, kEventTurn, "the end"));
}
