// An FTP run whose extra connections are stand-in transports: the run's own connection talks to a
// real FTP server (pyftpdlib) while each lane's transport writes the files it is given into the
// same server folder, and fails or is refused as a case says. What a real server rarely does on
// cue is staged here: extra connections refused before their login (the run goes on over fewer,
// says so once, and the server ends up holding the site), one lost once logged in (its file goes
// to another connection; one lost while idle is just gone), a file that every connection loses
// (it counts as failed, named), and a file reserved for a lane that another lane's hold gives
// back (stored once all the same). The real transport meets real
// servers in its own tests and in the publish tests.
#include <QTimer>

#include "Multilingual.h"
#include "claPublishEvents.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"

using claServerFileNames::kManifest;
using claServerFileNames::kUpdatingManifest;

namespace {
// The extra connections' side, owned by the test so that it outlives each of them.
struct Lanes {
  QString root;  // the FTP server's folder
  // TimedOut: the server let the login wait past the reply time-out.
  enum class Refusal { Login, Connection, TimedOut };
  int admitted = 1000;  // extra connections the server takes; those past it are refused
  Refusal refusal = Refusal::Login;
  bool failFirstStore = false;  // a connection logged in is lost at its first store
  int cutConnection = 0;        // ... only the connection made as this one (from 1), at every store
  bool loseWhenIdle = false;    // ... or once idle after its first store
  int lostIdle = 0;
  int made = 0;
  int loggedIn = 0;
  QStringList stored;     // the targets, in the order they were told stored
  QStringList lost;       // the targets whose store lost its connection
  int reserved = 0;       // stores after which the owner said a next file follows
  int movedOn = 0;        // ... and sent it at once, with the passive connection open
};

class LaneStandIn : public claLaneStandIn {
 public:
  LaneStandIn(Owner& owner, Lanes& lanes) : claLaneStandIn(owner), mLanes(lanes) {}

  void Connect(const Account&, std::function<void(LoginResult)> done) override {
    mActive = true;
    LoginResult result;
    if (++mLanes.made > mLanes.admitted && mLanes.refusal == Lanes::Refusal::TimedOut) {
      // As an FTP connection whose login went unanswered: the run counts the time-out, and the
      // connection has ended when it tells so.
      mOwner.TransportTimedOut();
      result.Reached = result.TimedOut = true;
      result.Error = QStringLiteral("The server did not answer within 1.5 s");
      mGone = true;
    } else if (mLanes.made > mLanes.admitted) {
      // As an FTP connection refused: it has ended when it tells so.
      const bool login = mLanes.refusal == Lanes::Refusal::Login;
      result.Reached = result.Refused = login;
      result.Error = login ? QStringLiteral("The server refused the login: 530 Too many connections")
                           : QStringLiteral("Cannot connect to 127.0.0.1: the server refused the connection");
      mGone = true;
    } else {
      ++mLanes.loggedIn;
      mNumber = mLanes.made;
      result.Ok = result.Connected = result.Reached = true;
      result.Home = QStringLiteral("/");
    }
    Post([done = std::move(done), result] { done(result); });
  }
  void SendEntry(const Send& entry, std::function<void(Stored)> done) override {
    if (mInDone) ++mLanes.movedOn;
    mBusy = true;
    if (mLanes.failFirstStore || (mLanes.cutConnection > 0 && mNumber == mLanes.cutConnection)) {
      mLanes.lost.append(entry.Target);
      mGone = true;
      Stored result;
      result.Error = QStringLiteral("The connection ended: the server closed the connection");
      Post([done = std::move(done), result] { done(result); });
      return;
    }
    const QByteArray bytes = ReadAll(entry.Source);
    WriteAll(mLanes.root + entry.Target, bytes);
    // Asked once the store's 226 would have come, before its check.
    if (mOwner.TransportNextFollows()) ++mLanes.reserved;
    Stored result;
    result.Ok = result.Connected = true;
    result.Held = bytes.size();
    // A small file's check takes longer than a large one's: a small store then comes back after a
    // large store that went after it, whose hold may take back what was reserved for the small.
    const int turns = bytes.size() < 1000 ? 3 : 1;
    Post([this, done = std::move(done), result, target = entry.Target] {
      mLanes.stored.append(target);
      mBusy = false;
      mInDone = true;
      done(result);
      mInDone = false;
      if (mLanes.loseWhenIdle && !mBusy && !mGone) {
        // Its reconnections given up while it waited for a file.
        mGone = true;
        ++mLanes.lostIdle;
        Post([this] { mOwner.TransportLost(QStringLiteral("The server closed the connection 3 times")); });
      }
    }, turns);
  }
  void End(const QString&, int, std::function<void(bool)> done) override {
    if (mGone) {
      Drop();
      done(false);
      return;
    }
    mEnding = true;
    QTimer::singleShot(0, &mEvents, [this, generation = mGeneration, done = std::move(done)] {
      if (generation != mGeneration) return;
      Drop();
      done(false);
    });
  }

 private:
  Lanes& mLanes;
  bool mInDone = false;
  bool mBusy = false;  // a store is under way
  int mNumber = 0;     // which connection made, from 1
};

class FtpLanesOverTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    site.folder = mTemp.filePath(QStringLiteral("build"));
    remote = mTemp.filePath(QStringLiteral("remote"));
    log = mTemp.filePath(QStringLiteral("server.log"));
    QDir().mkpath(site.folder);
    QDir().mkpath(remote);
    lanes.root = remote;
    server = std::make_unique<claPyFtpd>(remote, log);
    ASSERT_NE(server->Port, 0);
  }

  void MakeSite() {
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Write(QStringLiteral("about.html"), "<html>about</html>");
    site.Write(QStringLiteral("media/logo.png"), QByteArray(5000, 'p'));
    site.Write(QStringLiteral("media/font.woff"), QByteArray(3000, 'f'));
    site.Write(QStringLiteral("media/photo.jpg"), QByteArray(4000, 'j'));
    site.Write(QStringLiteral("support/style.css"), "body{}");
    site.Write(QStringLiteral("support/menu.js"), "let a;");
    site.Finish();
  }

  bool Publish(int connections) {
    claRecordingWindow window;
    claPublishWindowServer client;
    PrepareClient(client, window, server->Port, claPyFtpd::User(), claPyFtpd::Password(), false);
    client.SetFtpTransport([this](claPublishTransport::Owner& owner) { return std::make_unique<LaneStandIn>(owner, lanes); });
    client.Connections = connections;
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, mTemp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
    client.Connect();
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn, "the folder's listing"));
    if (window.finished) return false;
    client.PublishWebsite();
    EXPECT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end")) << Protocol(window);
    failed = client.FailedEntries();
    lastError = client.LastError();
    protocol = window.protocol;
    return window.finishedOk;
  }

  static std::string Protocol(const claRecordingWindow& w) { return w.protocol.join(u'\n').right(6000).toStdString(); }

  // The server holds the build, byte for byte, with the final manifest.
  void ExpectServerHoldsTheSite() {
    QMap<QString, QByteArray> expected;
    const QMap<QString, QByteArray> built = Tree(site.folder);
    for (auto it = built.cbegin(); it != built.cend(); ++it)
      if (Published(it.key())) expected.insert(it.key(), it.value());
    expected.remove(QString(kUpdatingManifest));
    const QMap<QString, QByteArray> actual = Tree(remote);
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_TRUE(actual.value(it.key()) == it.value()) << it.key().toStdString();
  }

  QTemporaryDir mTemp;
  claTestSite site;
  QString remote;
  QString log;
  std::unique_ptr<claPyFtpd> server;
  Lanes lanes;
  QStringList failed;
  QString lastError;
  QStringList protocol;
};
}  // namespace

// Refused before its login is through, an extra connection leaves its files to the others.
TEST_F(FtpLanesOverTransport, ExtraConnectionsRefusedBeforeTheLoginLeaveTheRunToTheOthersToldOnce) {
  struct Case {
    const char* name;
    int admitted;
    Lanes::Refusal refusal;
    const char* reason;
    const char* told = "the server refused one more connection";
  };
  for (const Case& c : {Case{"every login refused", 0, Lanes::Refusal::Login, "The server refused the login: 530 Too many connections"},
                        Case{"no connection taken", 0, Lanes::Refusal::Connection,
                             "Cannot connect to 127.0.0.1: the server refused the connection"},
                        Case{"two of four taken", 2, Lanes::Refusal::Login, "The server refused the login: 530 Too many connections"},
                        // Fewer than the time-outs in a row that end a run: no refusal, and not told as one.
                        Case{"two of four logins unanswered", 2, Lanes::Refusal::TimedOut, "The server did not answer within 1.5 s",
                             "the server did not answer one more connection in time"}}) {
    SCOPED_TRACE(c.name);
    QDir(remote).removeRecursively();
    QDir().mkpath(remote);
    lanes = Lanes{};
    lanes.root = remote;
    lanes.admitted = c.admitted;
    lanes.refusal = c.refusal;
    MakeSite();
    ASSERT_TRUE(Publish(4)) << lastError.toStdString() << protocol.join(u'\n').toStdString();
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
    ExpectServerHoldsTheSite();
    const QString fewer = QStringLiteral("FTP: %1 (%2): the upload goes over fewer").arg(QLatin1String(c.told), QLatin1String(c.reason));
    EXPECT_EQ(protocol.count(fewer), 1) << protocol.join(u'\n').toStdString();
    EXPECT_EQ(protocol.filter(QStringLiteral("the upload goes over fewer")).size(), 1);
    EXPECT_EQ(lanes.loggedIn, c.admitted);
    // The files the lanes stored are the site's own, each once.
    EXPECT_EQ(lanes.stored.removeDuplicates(), 0);
  }
}

// A connection lost once logged in, at every store it tries, gives its file to the others: the
// run publishes the whole site, the file the lost connection held among it, and nothing fails.
TEST_F(FtpLanesOverTransport, AConnectionWhoseEveryStoreIsCutHandsItsFileOnAndTheRunPublishes) {
  MakeSite();
  lanes.cutConnection = 1;
  ASSERT_TRUE(Publish(4)) << lastError.toStdString() << protocol.join(u'\n').toStdString();
  ASSERT_FALSE(lanes.lost.isEmpty());
  EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
  ExpectServerHoldsTheSite();
  const QString handedOn = lanes.lost.first();
  QStringList all = StoredInServerLog(log);
  for (const QString& target : std::as_const(lanes.stored)) all.append(target.mid(1));
  EXPECT_EQ(all.count(handedOn.mid(1)), 1) << handedOn.toStdString() << " went over another connection";
  EXPECT_TRUE(protocol.filter(QStringLiteral("the connection is made again")).size() > 0) << protocol.join(u'\n').toStdString();
}

// A file that every connection loses does not go round for ever: cut on three connections it
// counts as failed, named, and the server keeps the updating manifest, never the final one. The
// bound on logins ends such a run, sooner or later than the last cuts as the lanes' ends fall:
// a file still on its way then (cut fewer times) is not published, listed, and never told cut off.
TEST_F(FtpLanesOverTransport, AFileEveryConnectionLosesFailsTheRunNamed) {
  MakeSite();
  lanes.failFirstStore = true;
  EXPECT_FALSE(Publish(4));
  ASSERT_FALSE(lanes.lost.isEmpty());
  ASSERT_FALSE(failed.isEmpty());
  // The list told (FailedEntries) holds every entry not published: those given up, and those the
  // run's end left unfinished.
  const QRegularExpression cutOff(QStringLiteral("^FTP: (.+) was cut off on %1 connections").arg(claPublishRun::kMaxCuts));
  QStringList gaveUp;
  for (const QString& line : std::as_const(protocol))
    if (const QRegularExpressionMatch m = cutOff.match(line); m.hasMatch()) gaveUp.append(m.captured(1));
  ASSERT_FALSE(gaveUp.isEmpty()) << protocol.join(u'\n').toStdString();
  EXPECT_EQ(gaveUp.removeDuplicates(), 0) << "a file given up twice";
  for (const QString& entry : std::as_const(gaveUp)) {
    EXPECT_GE(lanes.lost.count(u'/' + entry), claPublishRun::kMaxCuts) << entry.toStdString() << " given up before its cuts";
    EXPECT_TRUE(failed.contains(entry)) << entry.toStdString() << " given up, not listed";
  }
  bool unfinished = false;
  for (const QString& entry : std::as_const(failed)) {
    if (gaveUp.contains(entry)) continue;
    unfinished = true;
    EXPECT_GE(lanes.lost.count(u'/' + entry), 1) << entry.toStdString() << " listed, never on its way";
  }
  if (unfinished)
    EXPECT_FALSE(protocol.filter(QStringLiteral("No file was confirmed over")).isEmpty()) << protocol.join(u'\n').toStdString();
  EXPECT_TRUE(lastError.contains(QStringLiteral("was cut off on 3 connections"))) << lastError.toStdString();
  EXPECT_TRUE(protocol.filter(QStringLiteral("the upload goes over fewer")).isEmpty());
  claSolvantoInfoFile left;
  left.SetData(QString::fromUtf8(ReadAll(remote + u'/' + kManifest)));
  EXPECT_TRUE(left.Updating) << "the final manifest went up";
}

// The same end under a German window: the run's end names the file cut off in German, no word of
// it in English.
TEST_F(FtpLanesOverTransport, AFileEveryConnectionLosesIsToldInTheWindowsLanguage) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  const QString cutOff = claPublishEvents::Reason("PublishReasonCutOff", {QStringLiteral("\x01"), QString::number(claPublishRun::kMaxCuts)})
                             .section(u'\x01', 1);
  MakeSite();
  lanes.failFirstStore = true;
  const bool published = Publish(4);
  // As the other tests here have it: no table.
  Multilingual::LoadLanguageText(u"");
  EXPECT_FALSE(published);
  ASSERT_FALSE(cutOff.isEmpty());
  EXPECT_TRUE(lastError.contains(cutOff)) << lastError.toStdString();
  EXPECT_FALSE(lastError.contains(QStringLiteral("was cut off"))) << lastError.toStdString();
}

// Many small files and one large one in the same group over three extra connections: the large
// one's hold takes back a file reserved for another connection, which goes all the same, once,
// as does everything else.
TEST_F(FtpLanesOverTransport, AFileReservedForAConnectionThatAHoldStopsIsGivenBackAndStoredOnce) {
  for (int i = 0; i < 40; ++i) site.Write(QStringLiteral("media/s%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray(100, 's'));
  site.Write(QStringLiteral("media/large.bin"), QByteArray(300000, 'l'));
  site.Write(QStringLiteral("index.html"), "<html>home</html>");
  site.Finish();
  ASSERT_TRUE(Publish(3)) << lastError.toStdString() << protocol.join(u'\n').toStdString();
  ExpectServerHoldsTheSite();
  EXPECT_GT(lanes.movedOn, 0) << "no file went at once on a passive connection opened ahead";
  EXPECT_GT(lanes.reserved, lanes.movedOn) << "no reserved file was given back";
  // Whoever stored it, every site file went once: the lanes' stores and the server's own log.
  QStringList all = StoredInServerLog(log);
  for (const QString& target : std::as_const(lanes.stored)) all.append(target.mid(1));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(all.count(QStringLiteral("media/s%1.txt").arg(i, 2, 10, QLatin1Char('0'))), 1) << i;
  EXPECT_EQ(all.count(QStringLiteral("media/large.bin")), 1);
}

// An idle extra connection that is lost (a server or router closing quiet sessions) is just
// gone: the run goes on over the others, made anew while work is left, and publishes the site.
TEST_F(FtpLanesOverTransport, AnIdleExtraConnectionLostIsJustGone) {
  MakeSite();
  lanes.loseWhenIdle = true;
  ASSERT_TRUE(Publish(4)) << lastError.toStdString() << protocol.join(u'\n').toStdString();
  EXPECT_GT(lanes.lostIdle, 0);
  EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
  ExpectServerHoldsTheSite();
}
