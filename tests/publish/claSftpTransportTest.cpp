// The SFTP transport on its own, through the interface a publish run drives it by, against a real
// OpenSSH server: what each step leaves on the server and tells the run, how a login ends, and
// that an end removes the probe before the connection goes.
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "claOwnListener.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"
#include "claSftpTransport.h"

namespace {
using Transport = claPublishTransport;

// The run's side as a test sees it: the questions answered as told, every word recorded.
class Owner : public Transport::Owner {
 public:
  Transport::KeyAnswer hostKeyAnswer = Transport::KeyAnswer::AcceptOnce;
  QStringList messages;
  QStringList hostKeysAsked;
  int connected = 0;
  int loggingIn = 0;

  void TransportMessage(const QString& line) override { messages.append(line); }
  void TransportConnected(const QString&) override { ++connected; }
  void TransportLoggingIn() override { ++loggingIn; }
  Transport::KeyAnswer TransportHostKeyQuestion(const QString& fingerprint) override {
    hostKeysAsked.append(fingerprint);
    return hostKeyAnswer;
  }
  Transport::PassphraseAnswer TransportKeyPassphrase(const QString&, bool) override { return {}; }
  bool TransportGoesOn() const override { return true; }
};

// One step's result, once its `done` has come.
template <typename Result>
struct Awaited {
  std::optional<Result> result;
  std::function<void(Result)> Done() {
    return [this](Result r) { result = std::move(r); };
  }
  Result Wait(const char* what) {
    EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, kEventTurn, what));
    return result.value_or(Result{});
  }
};

// A relay on loopback between the client and the server that cuts both ways once it has passed
// `cutAfter` bytes towards the server: a connection lost at a chosen point of the bytes, whatever
// the load of the machine, since this thread passes every byte itself.
class CuttingRelay {
 public:
  CuttingRelay(quint16 target, qint64 cutAfter) {
    EXPECT_TRUE(mListener.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&mListener, &QTcpServer::newConnection, [this, target, cutAfter] {
      QTcpSocket* client = mListener.nextPendingConnection();
      auto* server = new QTcpSocket(client);
      server->connectToHost(QHostAddress::LocalHost, target);
      QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server, cutAfter] {
        if (Cut) return;
        QByteArray bytes = client->readAll();
        if (mPassed + bytes.size() >= cutAfter) {
          server->write(bytes.left(cutAfter - mPassed));
          server->flush();
          Cut = true;
          client->abort();
          server->abort();
          return;
        }
        mPassed += bytes.size();
        server->write(bytes);
      });
      QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
        if (!Cut) client->write(server->readAll());
      });
      QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
      QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    });
  }
  quint16 Port() const { return mListener.serverPort(); }
  bool Cut = false;

 private:
  claOwnListener mListener;
  qint64 mPassed = 0;
};

class SftpTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    qunsetenv("SSH_AUTH_SOCK");
    home = QFileInfo(mTemp.filePath(QStringLiteral("home"))).absoluteFilePath();
    QDir().mkpath(home + QStringLiteral("/www"));
    ssh = mTemp.filePath(QStringLiteral("ssh"));
    QDir().mkpath(ssh);
    server = std::make_unique<claSshd>(home, ssh);
    ASSERT_NE(server->Port, 0);
  }

  Transport::Account Account(bool key, const QString& password = {}) const {
    Transport::Account account;
    account.Host = QStringLiteral("127.0.0.1");
    account.Port = server->Port;
    account.User = QStringLiteral("site");
    account.Password = password;
    account.KnownHostsFile = mTemp.filePath(QStringLiteral("known_hosts"));
    account.KeyFolder = key ? ssh + QStringLiteral("/keys") : mTemp.filePath(QStringLiteral("no-keys"));
    return account;
  }

  Transport::LoginResult LogIn(claSftpTransport& transport, const Transport::Account& account) {
    Awaited<Transport::LoginResult> login;
    transport.Connect(account, login.Done());
    return login.Wait("the login's end");
  }

  QTemporaryDir mTemp;
  QString home;
  QString ssh;
  std::unique_ptr<claSshd> server;
};

TEST_F(SftpTransport, EachStepLeavesOnTheServerWhatItTells) {
  const QString www = home + QStringLiteral("/www");
  const QString manifest = www + u'/' + QString(claServerFileNames::kManifest);
  WriteAll(manifest, "rows\n");
  WriteAll(www + QStringLiteral("/old.txt"), "old");
  WriteAll(www + QStringLiteral("/kept/theirs.txt"), "somebody else's");
  WriteAll(www + QStringLiteral("/") + claServerFileNames::kServerCheck, "<?php");
  // More than one write of the session, in a pattern that shows a chunk out of place.
  QByteArray bytes(300000, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131) % 251);
  const QString local = mTemp.filePath(QStringLiteral("page.bin"));
  WriteAll(local, bytes);

  Owner owner;
  claSftpTransport transport(owner);
  const Transport::LoginResult login = LogIn(transport, Account(true));
  ASSERT_TRUE(login.Ok) << login.Error.toStdString();
  EXPECT_EQ(owner.hostKeysAsked, QStringList{SshFingerprint(server->HostKey + QStringLiteral(".pub"))});
  EXPECT_EQ(owner.connected, 1);
  EXPECT_EQ(QFileInfo(login.Home).canonicalFilePath(), QFileInfo(home).canonicalFilePath());

  // A folder that is not there gives way to its alternative, which is listed with its manifest.
  Awaited<Transport::Listing> listing;
  transport.EnterFolder(home + QStringLiteral("/gone/"), www + u'/', home + u'/', listing.Done());
  const Transport::Listing listed = listing.Wait("the listing");
  ASSERT_TRUE(listed.Ok) << listed.Error.toStdString();
  EXPECT_TRUE(listed.Exists);
  EXPECT_TRUE(listed.Alternative);
  EXPECT_TRUE(listed.HasManifest);
  EXPECT_EQ(listed.Manifest, QByteArray("rows\n"));
  QStringList names;
  for (const Transport::Entry& entry : listed.Entries) names.append(entry.Name + (entry.Folder ? u"/" : u""));
  QStringList expected{"kept/", QString(claServerFileNames::kManifest), "old.txt", QString(claServerFileNames::kServerCheck)};
  names.sort();
  expected.sort();
  EXPECT_EQ(names.join(u' ').toStdString(), expected.join(u' ').toStdString());

  Transport::Send folder;
  folder.Target = www + QStringLiteral("/new");
  folder.Folder = true;
  folder.Permissions = 0750;
  Awaited<Transport::Stored> made;
  transport.SendEntry(folder, made.Done());
  EXPECT_TRUE(made.Wait("the folder's making").Ok);
  EXPECT_TRUE(QFileInfo(folder.Target).isDir());
  EXPECT_EQ(QFileInfo(folder.Target).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther), 0);

  Transport::Send file;
  file.Target = www + QStringLiteral("/new/page.bin");
  file.Source = local;
  file.Size = bytes.size();
  Awaited<Transport::Stored> stored;
  transport.SendEntry(file, stored.Done());
  const Transport::Stored sent = stored.Wait("the file's upload");
  EXPECT_TRUE(sent.Ok) << sent.Error.toStdString();
  EXPECT_EQ(sent.Held, bytes.size());
  EXPECT_TRUE(ReadAll(file.Target) == bytes);

  Awaited<Transport::Status> confirmed;
  transport.Confirm(manifest, "confirmed\n", confirmed.Done());
  EXPECT_TRUE(confirmed.Wait("the confirmation").Ok);
  EXPECT_EQ(ReadAll(manifest), QByteArray("rows\nconfirmed\n"));

  // A refused removal leaves its entry and the rest go on.
  Awaited<Transport::Removals> removals;
  transport.Remove({{QStringLiteral("old.txt"), www + QStringLiteral("/old.txt"), false},
                    {QStringLiteral("kept/"), www + QStringLiteral("/kept"), true},
                    {QStringLiteral("new/page.bin"), file.Target, false},
                    {QStringLiteral("new/"), folder.Target, true}},
                   removals.Done());
  const Transport::Removals removed = removals.Wait("the removals");
  EXPECT_TRUE(removed.Connected);
  EXPECT_EQ(removed.Removed.join(u' ').toStdString(), "old.txt new/page.bin new/");
  ASSERT_EQ(removed.Refusals.size(), 1);
  EXPECT_EQ(removed.Refusals.first().first, QStringLiteral("kept/"));
  EXPECT_TRUE(QFile::exists(www + QStringLiteral("/kept/theirs.txt")));
  EXPECT_FALSE(QFileInfo::exists(folder.Target));

  std::optional<bool> probeRemoved;
  transport.End(www + u'/' + QString(claServerFileNames::kServerCheck), 5000, [&](bool removed) { probeRemoved = removed; });
  EXPECT_TRUE(transport.Ending());
  ASSERT_TRUE(WaitFor([&] { return probeRemoved.has_value(); }, kEventTurn, "the end"));
  EXPECT_TRUE(*probeRemoved);
  EXPECT_FALSE(QFile::exists(www + u'/' + QString(claServerFileNames::kServerCheck)));
  EXPECT_FALSE(transport.Active());
  EXPECT_FALSE(transport.Connected());
}

// How a login ends, as the run tells a refusal (the connection stays) from a failure.
TEST_F(SftpTransport, ALoginEndsAsTheServerAndTheOwnerSay) {
  struct Case {
    const char* name;
    bool key;
    QString password;
    Transport::KeyAnswer hostKey;
    bool nobodyListens;
    bool ok;
    bool reached;
    bool refused;
    const char* errorHolds;
  };
  const Case cases[] = {
      {"the user's key", true, {}, Transport::KeyAnswer::AcceptOnce, false, true, true, false, ""},
      {"the password", false, claSshd::Password(), Transport::KeyAnswer::AcceptAlways, false, true, true, false, ""},
      {"a wrong password", false, QStringLiteral("wrong"), Transport::KeyAnswer::AcceptOnce, false, false, true, true, ""},
      {"the host key refused", true, {}, Transport::KeyAnswer::Refuse, false, false, true, false, "was not accepted"},
      {"nobody listening", true, {}, Transport::KeyAnswer::AcceptOnce, true, false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(mTemp.filePath(QStringLiteral("known_hosts")));
    Owner owner;
    owner.hostKeyAnswer = c.hostKey;
    claSftpTransport transport(owner);
    Transport::Account account = Account(c.key, c.password);
    const claClosedPort nobody;
    if (c.nobodyListens) account.Port = nobody.Port();
    const Transport::LoginResult login = LogIn(transport, account);
    EXPECT_EQ(login.Ok, c.ok) << login.Error.toStdString();
    EXPECT_EQ(login.Reached, c.reached);
    EXPECT_EQ(login.Refused, c.refused);
    EXPECT_EQ(owner.connected, c.reached ? 1 : 0);
    EXPECT_EQ(owner.loggingIn, c.reached && c.hostKey != Transport::KeyAnswer::Refuse ? 1 : 0);
    if (!c.ok) EXPECT_FALSE(login.Error.isEmpty());
    EXPECT_TRUE(login.Error.contains(QLatin1String(c.errorHolds))) << login.Error.toStdString();
    // A connection the server took stays, whatever the login came to, until the run ends it;
    // the end then has nothing to wait for.
    EXPECT_EQ(transport.Connected(), c.reached);
    std::optional<bool> ended;
    transport.End({}, 5000, [&](bool removed) { ended = removed; });
    EXPECT_EQ(ended, std::optional<bool>(false));
    EXPECT_FALSE(transport.Active());
  }
}

// Many small files and a few large ones as one operation: each is told in order with the bytes
// the server holds and the bytes sent; a folder the server may not write into fails only its own
// file; a connection cut under way leaves every file not confirmed by then not stored, and tells
// nothing after the first of them.
TEST_F(SftpTransport, ABatchTellsEachFileAsTheServerHoldsIt) {
  struct Case {
    const char* name;
    bool deniedFolder;  // the files of "locked/" go where the server may not write
    bool cut;           // the connection is cut in the first large file
  };
  const Case cases[] = {
      {"every file stored", false, false},
      {"a folder the server may not write into", true, false},
      {"a cut under way", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A server that does not override file permissions, as a hosting account's does not.
    server.reset();
    server = std::make_unique<claSshd>(
        home, ssh, 0,
        QStringLiteral("setpriv --bounding-set -dac_override,-dac_read_search,-fowner /usr/lib/openssh/sftp-server"));
    const QString www = home + QStringLiteral("/www");
    QDir(www).removeRecursively();
    QDir().mkpath(www + QStringLiteral("/locked"));
    QFile::setPermissions(www + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QList<Transport::Send> entries;
    QList<QByteArray> contents;
    for (int i = 0; i < 60; ++i) {
      // A few large files among the small ones, each in a pattern that shows a chunk out of place.
      const qsizetype size = i % 20 == 7 ? 3000000 + i : 100 + 37 * i;
      QByteArray bytes(size, Qt::Uninitialized);
      for (qsizetype b = 0; b < size; ++b) bytes[b] = char((b * 131 + i) % 251);
      const QString name = c.deniedFolder && i == 30 ? QStringLiteral("locked/f%1.bin").arg(i) : QStringLiteral("f%1.bin").arg(i);
      WriteAll(mTemp.filePath(QStringLiteral("f%1.bin").arg(i)), bytes);
      Transport::Send entry;
      entry.Source = mTemp.filePath(QStringLiteral("f%1.bin").arg(i));
      entry.Target = www + u'/' + name;
      entry.Size = size;
      entries.append(entry);
      contents.append(bytes);
    }
    Owner owner;
    claSftpTransport transport(owner);
    // The cut comes in the first large file's bytes, after the login and the small files before
    // it: the batch is under way, with most of its bytes still to come.
    CuttingRelay relay(server->Port, 1500000);
    Transport::Account account = Account(true);
    if (c.cut) account.Port = relay.Port();
    ASSERT_TRUE(LogIn(transport, account).Ok);
    QList<std::pair<qsizetype, Transport::Stored>> told;
    transport.SendEntries(entries, [&](qsizetype i, Transport::Stored result) { told.append({i, result}); });
    ASSERT_TRUE(WaitFor(
        [&] { return told.size() == entries.size() || (!told.isEmpty() && !told.last().second.Ok && !told.last().second.Connected); },
        kEventTurn, "the batch's end"));
    for (qsizetype k = 0; k < told.size(); ++k) {
      const auto& [i, result] = told.at(k);
      SCOPED_TRACE(entries.at(i).Target.toStdString());
      EXPECT_EQ(i, k) << "told in order";
      const bool denied = c.deniedFolder && i == 30;
      if (c.cut && !result.Ok) {
        EXPECT_FALSE(result.Connected);
        EXPECT_EQ(k, told.size() - 1) << "nothing is told after the connection's end";
        continue;
      }
      EXPECT_EQ(result.Ok, !denied) << result.Error.toStdString();
      EXPECT_TRUE(result.Connected);
      EXPECT_EQ(result.Denied, denied);
      if (denied) {
        EXPECT_FALSE(QFileInfo::exists(entries.at(i).Target));
        continue;
      }
      EXPECT_EQ(result.Sent, contents.at(i).size());
      EXPECT_EQ(result.Held, contents.at(i).size());
      EXPECT_TRUE(ReadAll(entries.at(i).Target) == contents.at(i));
    }
    if (c.cut) {
      EXPECT_TRUE(relay.Cut);
      ASSERT_LT(told.size(), entries.size()) << "the cut came before the batch's end";
      EXPECT_FALSE(told.last().second.Ok);
      EXPECT_FALSE(transport.Connected());
    }
    QFile::setPermissions(www + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

TEST_F(SftpTransport, AHostKeyAcceptedForGoodIsNotAskedAgain) {
  for (const int round : {1, 2}) {
    SCOPED_TRACE(round);
    Owner owner;
    owner.hostKeyAnswer = Transport::KeyAnswer::AcceptAlways;
    claSftpTransport transport(owner);
    EXPECT_TRUE(LogIn(transport, Account(true)).Ok);
    EXPECT_EQ(owner.hostKeysAsked.size(), round == 1 ? 1 : 0);
  }
}
// The additions of a run to its updating manifest, one after another on one session: each goes
// at the end the last one left, whatever went between them; the manifest stored over between two
// is added to at its new end; a cut between two leaves every addition confirmed before it whole
// and nothing of a later one.
TEST_F(SftpTransport, EachAdditionGoesWhereTheLastOneEnded) {
  struct Case {
    const char* name;
    bool uploadBetween;  // another file goes up between the additions
    bool storedOver;     // the manifest itself is stored anew after the second addition
    bool cut;            // the connection is cut after the second addition
  };
  const Case cases[] = {
      {"additions in a row", false, false, false},
      {"another file between them", true, false, false},
      {"the manifest stored over between them", false, true, false},
      {"a cut after the second", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!server) server = std::make_unique<claSshd>(home, ssh);
    const QString www = home + QStringLiteral("/www");
    const QString manifest = www + u'/' + QString(claServerFileNames::kManifest);
    WriteAll(manifest, "heading\r");
    const QString local = mTemp.filePath(QStringLiteral("other.txt"));
    WriteAll(local, "fresh heading\r");
    Owner owner;
    claSftpTransport transport(owner);
    ASSERT_TRUE(LogIn(transport, Account(true)).Ok);
    const QByteArray rows[] = {"File\ta\t1\t644\r", "File\tb\t2\t644\r", "File\tc\t3\t644\r"};
    QByteArray expected = "heading\r";
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      Awaited<Transport::Status> confirmed;
      transport.Confirm(manifest, rows[i], confirmed.Done());
      const Transport::Status status = confirmed.Wait("the addition");
      if (c.cut && i == 2) {
        EXPECT_FALSE(status.Ok);
        EXPECT_FALSE(status.Connected);
        break;
      }
      ASSERT_TRUE(status.Ok) << status.Error.toStdString();
      expected += rows[i];
      EXPECT_EQ(ReadAll(manifest), expected);
      if (i != 1) continue;
      Transport::Send other;
      other.Source = local;
      other.Size = QFileInfo(local).size();
      other.Target = c.storedOver ? manifest : www + QStringLiteral("/other.txt");
      if (c.uploadBetween || c.storedOver) {
        Awaited<Transport::Stored> stored;
        transport.SendEntry(other, stored.Done());
        ASSERT_TRUE(stored.Wait("the upload between").Ok);
        if (c.storedOver) expected = "fresh heading\r";
      }
      if (c.cut) server->Signal(SIGKILL);
    }
    EXPECT_EQ(ReadAll(manifest), expected) << "every confirmed addition whole, nothing of a later one";
    if (c.cut) server.reset();
    transport.Drop();
  }
}

// Additions given one after another without waiting: each is told in the order given, all of
// them whole and in that order in the manifest, also with a file's upload asked for among them;
// a cut while several are on their way leaves every addition told as held whole in the manifest,
// and each of the rest is told once, as not connected.
TEST_F(SftpTransport, AdditionsOnTheirWayAreToldInTheOrderGiven) {
  struct Case {
    const char* name;
    bool uploadAmong;  // another file's upload is asked for after the third
    bool cut;          // the server stops reading after the third and is killed after the last
  };
  const Case cases[] = {
      {"twelve at once", false, false},
      {"an upload among them", true, false},
      {"a cut while they are on their way", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!server) server = std::make_unique<claSshd>(home, ssh);
    const QString www = home + QStringLiteral("/www");
    const QString manifest = www + u'/' + QString(claServerFileNames::kManifest);
    WriteAll(manifest, "heading\r");
    const QString local = mTemp.filePath(QStringLiteral("other.txt"));
    WriteAll(local, QByteArray(50000, 'o'));
    Owner owner;
    claSftpTransport transport(owner);
    ASSERT_TRUE(LogIn(transport, Account(true)).Ok);
    QList<QByteArray> rows;
    QList<std::pair<int, Transport::Status>> told;
    std::optional<Transport::Stored> uploaded;
    for (int i = 0; i < 12; ++i) {
      // Rows of all lengths, one longer than a write request.
      rows.append("File\tf" + QByteArray::number(i) + '\t' + QByteArray(i == 5 ? 40000 : 10 * i, 'x') + "\r");
      transport.Confirm(manifest, rows.last(), [&, i](Transport::Status result) { told.append({i, result}); });
      if (c.cut && i == 2) {
        // The rest go to a server that reads nothing more, and is then gone.
        ASSERT_TRUE(WaitFor([&] { return told.size() == 3; }, kEventTurn, "the first three told"));
        server->Signal(SIGSTOP);
      }
      if (c.uploadAmong && i == 2) {
        Transport::Send other;
        other.Source = local;
        other.Size = 50000;
        other.Target = www + QStringLiteral("/other.txt");
        transport.SendEntry(other, [&](Transport::Stored result) { uploaded = result; });
      }
    }
    if (c.cut) server->Signal(SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return told.size() == rows.size(); }, kEventTurn, "every addition told"));
    QByteArray expected = "heading\r";
    for (qsizetype k = 0; k < told.size(); ++k) {
      const auto& [i, result] = told.at(k);
      SCOPED_TRACE(i);
      EXPECT_EQ(i, k) << "told in order";
      if (c.cut && k >= 3) {
        EXPECT_FALSE(result.Ok);
        EXPECT_FALSE(result.Connected);
        continue;
      }
      EXPECT_TRUE(result.Ok) << result.Error.toStdString();
      expected += rows.at(i);
    }
    if (c.cut) {
      EXPECT_TRUE(ReadAll(manifest).startsWith(expected)) << "every addition told whole, in order";
      server.reset();
    } else {
      EXPECT_EQ(ReadAll(manifest), expected);
    }
    if (c.uploadAmong) {
      ASSERT_TRUE(WaitFor([&] { return uploaded.has_value(); }, kEventTurn, "the upload among them"));
      EXPECT_TRUE(uploaded->Ok) << uploaded->Error.toStdString();
      EXPECT_EQ(ReadAll(www + QStringLiteral("/other.txt")), QByteArray(50000, 'o'));
    }
    transport.Drop();
  }
}

// A run that confirms what one session stores must not wait for the batch's end, nor the batch
// for the addition: an addition given while a batch is under way goes between its files and is
// told before the files after it. The batch is held on a file that is a pipe, which the test
// feeds only once the batch has opened it, so that the addition is given while the batch is
// surely under way. An addition to a file the batch itself writes goes after the batch, at the
// end the upload left.
TEST_F(SftpTransport, AnAdditionGivenDuringABatchGoesBesideIt) {
  const struct {
    const char* name;
    bool batchWritesManifest;
  } cases[] = {
      {"beside the batch", false},
      {"after a batch that writes the manifest", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString www = home + QStringLiteral("/www");
    const QString manifest = www + u'/' + QString(claServerFileNames::kManifest);
    WriteAll(manifest, "heading\r");
    Owner owner;
    claSftpTransport transport(owner);
    ASSERT_TRUE(LogIn(transport, Account(true)).Ok);
    // The first addition opens the manifest for the ones after it.
    Awaited<Transport::Status> first;
    transport.Confirm(manifest, "File\tfirst\r", first.Done());
    ASSERT_TRUE(first.Wait("the first addition").Ok);
    const QString pipe = mTemp.filePath(QStringLiteral("held-%1").arg(int(c.batchWritesManifest)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray piped(5000, 'p');
    const QString small = mTemp.filePath(QStringLiteral("small.txt"));
    WriteAll(small, "small");
    const QString fresh = mTemp.filePath(QStringLiteral("fresh-manifest.txt"));
    WriteAll(fresh, "fresh heading\r");
    const auto send = [](const QString& source, const QString& target, qint64 size) {
      Transport::Send entry;
      entry.Source = source;
      entry.Target = target;
      entry.Size = size;
      return entry;
    };
    const QList<Transport::Send> entries{send(small, www + QStringLiteral("/a.txt"), 5),
                                         send(pipe, www + QStringLiteral("/held.txt"), piped.size()),
                                         c.batchWritesManifest ? send(fresh, manifest, 14) : send(small, www + QStringLiteral("/b.txt"), 5)};
    QStringList events;
    QList<Transport::Stored> stored;
    std::optional<Transport::Status> added;
    transport.SendEntries(entries, [&](qsizetype i, Transport::Stored result) {
      events.append(QStringLiteral("entry %1").arg(i));
      stored.append(result);
    });
    transport.Confirm(manifest, "File\tsecond\r", [&](Transport::Status result) {
      events.append(QStringLiteral("addition"));
      added = result;
    });
    // The batch opens the pipe for reading: it is under way, the addition given.
    int fd = -1;
    ASSERT_TRUE(WaitFor([&] { return (fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, kEventTurn,
                        "the batch at the pipe"));
    EXPECT_EQ(::write(fd, piped.constData(), size_t(piped.size())), piped.size());
    ::close(fd);
    ASSERT_TRUE(WaitFor([&] { return stored.size() == entries.size() && added.has_value(); }, kEventTurn,
                        "the batch and the addition told"));
    const std::string told = events.join(u' ').toStdString();
    for (const Transport::Stored& result : std::as_const(stored)) EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_TRUE(added->Ok) << added->Error.toStdString();
    EXPECT_EQ(ReadAll(www + QStringLiteral("/held.txt")), piped);
    if (c.batchWritesManifest) {
      EXPECT_EQ(events.last(), QStringLiteral("addition")) << told;
      EXPECT_EQ(ReadAll(manifest), QByteArray("fresh heading\rFile\tsecond\r"));
    } else {
      EXPECT_LT(events.indexOf(QStringLiteral("addition")), events.indexOf(QStringLiteral("entry 1")))
          << "the addition waited for the batch: " << told;
      EXPECT_EQ(ReadAll(manifest), QByteArray("heading\rFile\tfirst\rFile\tsecond\r"));
    }
    transport.Drop();
  }
}

// Folders go in a batch with the files: a new one is made, one that is there already counts as
// made, one inside a folder made earlier in the same batch is made after it, one that cannot be
// made (its parent is a file) fails only itself, and a mode asked for is set.
TEST_F(SftpTransport, FoldersInABatchAreMadeInTheListsOrder) {
  const QString www = home + QStringLiteral("/www");
  QDir().mkpath(www + QStringLiteral("/there"));
  WriteAll(www + QStringLiteral("/plain"), "a file");
  WriteAll(mTemp.filePath(QStringLiteral("f.bin")), QByteArray(70000, 'f'));
  struct Row {
    const char* name;
    bool folder;
    int permissions;
    bool ok;
  };
  const Row rows[] = {
      {"new", true, 0, true},
      {"new/inner", true, 0750, true},
      {"new/inner/f.bin", false, 0, true},
      {"there", true, 0, true},
      {"plain/below", true, 0, false},
      {"there/f.bin", false, 0, true},
  };
  QList<Transport::Send> entries;
  for (const Row& row : rows) {
    Transport::Send entry;
    entry.Target = www + u'/' + QString::fromLatin1(row.name);
    entry.Folder = row.folder;
    entry.Permissions = row.permissions;
    entry.Source = row.folder ? QString() : mTemp.filePath(QStringLiteral("f.bin"));
    entry.Size = row.folder ? -1 : 70000;
    entries.append(entry);
  }
  Owner owner;
  claSftpTransport transport(owner);
  ASSERT_TRUE(LogIn(transport, Account(true)).Ok);
  QList<std::pair<qsizetype, Transport::Stored>> told;
  transport.SendEntries(entries, [&](qsizetype i, Transport::Stored result) { told.append({i, result}); });
  ASSERT_TRUE(WaitFor([&] { return told.size() == entries.size(); }, kEventTurn, "every entry told"));
  for (qsizetype k = 0; k < told.size(); ++k) {
    const auto& [i, result] = told.at(k);
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(i, k) << "told in order";
    EXPECT_EQ(result.Ok, row.ok) << result.Error.toStdString();
    EXPECT_TRUE(result.Connected);
    const QFileInfo there(entries.at(i).Target);
    if (!row.ok) {
      EXPECT_FALSE(result.Error.isEmpty());
      EXPECT_FALSE(there.exists());
      continue;
    }
    EXPECT_EQ(there.isDir(), row.folder);
    if (!row.folder) {
      EXPECT_EQ(result.Held, 70000);
      EXPECT_EQ(ReadAll(there.filePath()), QByteArray(70000, 'f'));
    }
    if (row.permissions) EXPECT_EQ(int(there.permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther)), 0);
  }
}
}  // namespace
