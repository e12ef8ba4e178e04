// The publish run above its transport, over a stand-in that keeps the server's files in memory
// and records every call: the order of the groups with the start page last, the removals after
// every upload and before the final manifest, confirmations only of files the transport said it
// stored, and a refused file that keeps the final manifest back; with several transports at
// once, the same order across them, a refused extra one that the run goes on without, and a cut
// that costs only what was in flight. The real transports meet real servers in their own tests.
#include <QTimer>

#include "claPublishTestSupport.h"
#include "claServerFileNames.h"

using claServerFileNames::kManifest;
using claServerFileNames::kManifestAside;

namespace {
// The server's side of the stand-in, owned by the test so that it outlives each connection.
struct Server {
  QMap<QString, QByteArray> files;  // by the server's path
  QSet<QString> folders{QStringLiteral("/"), QStringLiteral("/www/")};
  QSet<QString> refused;            // paths whose store the server refuses
  // Connections the server takes at once; one more is refused, at its connection or its login.
  int admitted = 1000;
  bool refusesLogin = false;
  int connected = 0;
  int sessions = 0;                 // connections that logged in, over the whole test
  // Site files whose store is never answered (a transfer still under way).
  QSet<QString> held;
  // False: a server that renames nothing (the interface's own answer).
  bool renames = true;
  // "send x" when a send is asked, "stored x" when its success is told, "confirm x" for each
  // file an addition to the updating manifest names, "remove x", "end".
  QStringList calls;
  // The connection that answers this step ("connect", "enter", "send x", "confirm") ends right
  // after its answer, before the run's next step, once over the test: a server that closed it
  // between two commands. The connection tells its end as the FTP transport does (TransportLost),
  // and answers every step after it as lost.
  QString loseAfter;
  bool lost = false;
};

QString InWww(const QString& path) { return path.startsWith(QStringLiteral("/www/")) ? path.mid(5) : path; }

class StandIn : public claPublishTransport {
 public:
  StandIn(Owner& owner, Server& server) : mOwner(owner), mServer(server) {}

  ~StandIn() override { Drop(); }

  void Connect(const Account&, std::function<void(LoginResult)> done) override {
    mActive = true;
    mGone = false;
    mServer.calls.append(QStringLiteral("connect"));
    LoginResult result;
    result.Ok = result.Reached = true;
    result.Home = QStringLiteral("/");
    if (mServer.connected >= mServer.admitted) {
      // As a full server: the connection closed before the greeting, or the login refused.
      result.Ok = false;
      result.Reached = result.Refused = mServer.refusesLogin;
      result.Error = mServer.refusesLogin ? QStringLiteral("too many sessions") : QStringLiteral("connection closed");
      QTimer::singleShot(0, &mEvents, [this, generation = mGeneration, done = std::move(done), result] {
        if (generation != mGeneration || !mActive) return;
        LoginResult told = result;
        told.Connected = result.Refused;
        done(told);
      });
      return;
    }
    mCounted = true;
    ++mServer.connected;
    ++mServer.sessions;
    Answer(
        std::move(done), result,
        [this] {
          mOwner.TransportConnected(QStringLiteral("SHA256:stand-in"));
          mOwner.TransportLoggingIn();
        },
        QStringLiteral("connect"));
  }
  void EnterFolder(const QString& path, const QString& alternative, const QString& current,
                   std::function<void(Listing)> done) override {
    if (AnswerGone(done)) return;
    Listing result;
    result.Ok = true;
    result.Exists = mServer.folders.contains(path) || mServer.folders.contains(alternative);
    result.Alternative = !mServer.folders.contains(path) && result.Exists;
    const QString listed = !result.Exists ? current : result.Alternative ? alternative : path;
    for (auto it = mServer.files.cbegin(); it != mServer.files.cend(); ++it)
      if (it.key().startsWith(listed) && !it.key().mid(listed.size()).contains(u'/'))
        result.Entries.append({it.key().mid(listed.size()), false, it.value().size(), {}});
    result.HasManifest = mServer.files.contains(listed + kManifest);
    result.Manifest = mServer.files.value(listed + kManifest);
    Answer(std::move(done), result, {}, QStringLiteral("enter"));
  }
  void MakeFolder(const QString& path, std::function<void(Status)> done) override {
    mServer.folders.insert(path + u'/');
    Status result;
    result.Ok = true;
    Answer(std::move(done), result);
  }
  void SendEntry(const Send& entry, std::function<void(Stored)> done) override {
    if (AnswerGone(done)) return;
    const QString name = InWww(entry.Target);
    mServer.calls.append(QStringLiteral("send ") + name);
    if (mServer.held.contains(name)) return;  // its answer never comes
    Stored result;
    result.Ok = !mServer.refused.contains(entry.Target);
    if (!result.Ok) {
      result.Error = QStringLiteral("refused by the test");
    } else if (entry.Folder) {
      mServer.folders.insert(entry.Target + u'/');
    } else {
      QByteArray& held = mServer.files[entry.Target];
      if (entry.Append) held += entry.Rows;
      else held = ReadAll(entry.Source);
      result.Held = entry.Append ? entry.Size : held.size();
      result.Sent = entry.Append ? -1 : held.size();
    }
    Answer(
        std::move(done), result,
        [this, name, ok = result.Ok] {
          if (ok) mServer.calls.append(QStringLiteral("stored ") + name);
        },
        QStringLiteral("send ") + name);
  }
  void Remove(const QList<Removal>& removals, std::function<void(Removals)> done) override {
    if (AnswerGone(done)) return;
    Removals result;
    for (const Removal& removal : removals) {
      mServer.calls.append(QStringLiteral("remove ") + removal.Name);
      if (removal.Folder) mServer.folders.remove(removal.Path + u'/');
      else mServer.files.remove(removal.Path);
      result.Removed.append(removal.Name);
    }
    result.Ok = true;
    Answer(std::move(done), result);
  }
  void Rename(const QString& from, const QString& to, std::function<void(Status)> done) override {
    if (!mServer.renames) {
      claPublishTransport::Rename(from, to, std::move(done));
      return;
    }
    if (AnswerGone(done)) return;
    const QString call = QStringLiteral("rename %1 to %2").arg(InWww(from), InWww(to));
    mServer.calls.append(call);
    Status result;
    result.Ok = mServer.files.contains(from);
    if (result.Ok) mServer.files.insert(to, mServer.files.take(from));
    else result.Error = QStringLiteral("no such file");
    Answer(std::move(done), result, {}, call);
  }
  void Confirm(const QString& target, const QByteArray& rows, std::function<void(Status)> done) override {
    if (AnswerGone(done)) return;
    for (const QByteArray& line : rows.split('\r'))
      if (const QList<QByteArray> fields = line.split('\t'); fields.size() > 2 && fields[0] == "Confirmed")
        mServer.calls.append(QStringLiteral("confirm ") + QString::fromUtf8(fields[2]));
    mServer.files[target] += rows;
    Status result;
    result.Ok = true;
    Answer(std::move(done), result, {}, QStringLiteral("confirm"));
  }
  void End(const QString& probe, int, std::function<void(bool)> done) override {
    mServer.calls.append(QStringLiteral("end"));
    mEnding = true;
    const bool removed = !probe.isEmpty() && mServer.files.remove(probe) > 0;
    QTimer::singleShot(0, &mEvents, [this, generation = mGeneration, removed, done = std::move(done)] {
      if (generation != mGeneration) return;
      Drop();
      done(removed);
    });
  }
  void Later(std::function<void()> step) override {
    QTimer::singleShot(0, &mEvents, [this, generation = mGeneration, step = std::move(step)] {
      if (generation == mGeneration && mActive) step();
    });
  }
  void Drop(int = 0) override {
    ++mGeneration;
    mActive = mEnding = false;
    if (std::exchange(mCounted, false)) --mServer.connected;
  }
  bool Active() const override { return mActive; }
  bool Connected() const override { return mActive && !mGone; }
  bool Ending() const override { return mEnding; }

 private:
  // As a real transport: every result in an event of its own, none once the connection ended.
  // The answer to the step `what` may be the connection's last (Server::loseAfter).
  template <typename Result>
  void Answer(std::function<void(Result)> done, Result result, std::function<void()> before = {}, const QString& what = {}) {
    result.Connected = true;
    QTimer::singleShot(0, &mEvents, [this, generation = mGeneration, done = std::move(done), result, before, what] {
      if (generation != mGeneration || !mActive || mEnding) return;
      if (before) before();
      const bool last = !mServer.lost && !what.isEmpty() && what == mServer.loseAfter;
      done(result);
      if (!last || generation != mGeneration || !mActive || mEnding) return;
      // Closed right behind the answer: the run's next step finds the connection gone.
      mServer.lost = true;
      mServer.calls.append(QStringLiteral("lost after ") + what);
      mGone = true;
      QTimer::singleShot(0, &mEvents, [this, generation] {
        if (generation == mGeneration && mActive && !mEnding) mOwner.TransportLost(QStringLiteral("the server closed it"));
      });
    });
  }
  // A step asked of a connection that is gone ends as lost, as the FTP transport's does.
  template <typename Result>
  bool AnswerGone(std::function<void(Result)>& done) {
    if (!mGone) return false;
    QTimer::singleShot(0, &mEvents, [this, generation = mGeneration, done = std::move(done)] {
      if (generation != mGeneration || !mActive || mEnding) return;
      Result result;
      result.Error = QStringLiteral("The connection ended: the server closed it");
      done(result);
    });
    return true;
  }

  Owner& mOwner;
  Server& mServer;
  QObject mEvents;
  int mGeneration = 0;
  bool mActive = false;
  bool mEnding = false;
  bool mCounted = false;  // among the server's connections
  bool mGone = false;     // closed by the server after an answer (Server::loseAfter)
};

// The upload groups: pictures, fonts and other files; styles and scripts; pages; the start page.
int Group(const QString& path) {
  if (path == u"index.html") return 3;
  if (claPublishUploadList::IsPage(path)) return 2;
  return path.endsWith(QStringLiteral(".css")) || path.endsWith(QStringLiteral(".js")) ? 1 : 0;
}

bool IsRunFile(const QString& name) { return name.startsWith(QStringLiteral("solvanto")); }

class RunOverTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    site.folder = mTemp.filePath(QStringLiteral("build"));
    QDir().mkpath(site.folder);
    site.Write(QStringLiteral("index.html"), "<html>home</html>");
    site.Write(QStringLiteral("about.html"), "<html>about</html>");
    site.Write(QStringLiteral("blog/post.php"), "<?php ?>");
    site.Write(QStringLiteral("media/logo.png"), QByteArray(5000, 'p'));
    site.Write(QStringLiteral("media/font.woff"), QByteArray(3000, 'f'));
    site.Write(QStringLiteral("support/style.css"), "body{}");
    site.Write(QStringLiteral("support/menu.js"), "let a;");
    site.Finish();
  }

  // One run as the quick re-publish window drives it, over the stand-in, over `connections` at
  // once; cut off by a Cancel once `cutWhen` holds, when given.
  bool Publish(int connections = claFtpSocket::kDefaultConnections, const std::function<bool()>& cutWhen = {}) {
    server.calls.clear();
    claRecordingWindow window;
    claPublishWindowServer client;
    client.Parent = &window;
    client.Initalize();
    client.SetSftpTransport([this](claPublishTransport::Owner& owner) { return std::make_unique<StandIn>(owner, server); });
    client.UseSftp = true;
    client.Connections = connections;
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = 22;
    client.User = QStringLiteral("site");
    client.WorkingDirectoryPath = QStringLiteral("/www/");
    client.SolvantoInfoFile = &site.manifest;
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(client, mTemp.path());
    claPublishUploadList::SetPublishFolder(client, site.folder, nullptr, site.folder, probe);
    client.Connect();
    EXPECT_TRUE(WaitFor([&] { return window.fileLists > 0 || window.finished; }, kEventTurn, "the folder's listing"));
    if (window.finished) return false;
    if (client.RemoteSolvantoInfoFile && client.RemoteSolvantoInfoFile->WebsiteId == site.manifest.WebsiteId)
      claPublishUploadList::SyncWebsite(site.manifest, *client.RemoteSolvantoInfoFile, QStringLiteral("media"), false, false,
                                        site.version);
    client.PublishWebsite();
    if (cutWhen) {
      EXPECT_TRUE(WaitFor([&] { return cutWhen() || window.finished; }, kPublishRun, "the point of the cut"));
      EXPECT_FALSE(window.finished) << server.calls.join(u'\n').toStdString();
      client.Cancel();
      // A cancelled run ends with its connection, and tells no result.
      EXPECT_TRUE(WaitFor([&] { return window.disconnects > 0; }, kEventTurn, "the cancelled run's end"));
    } else {
      EXPECT_TRUE(WaitFor([&] { return window.finished; }, kPublishRun, "the run's end"));
    }
    failed = client.FailedEntries();
    protocol = window.protocol;
    return window.finishedOk;
  }

  // The site as the server holds it, byte for byte.
  void ExpectServerHoldsTheSite() {
    QDirIterator it(site.folder, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
      const QString relative = QDir(site.folder).relativeFilePath(it.next());
      if (IsRunFile(relative)) continue;
      ++files;
      EXPECT_TRUE(server.files.value(QStringLiteral("/www/") + relative) == ReadAll(it.filePath())) << relative.toStdString();
    }
    EXPECT_EQ(files, 7);
  }

  // The site files in the order their sends were asked.
  QStringList SentSiteFiles() const {
    QStringList sent;
    for (const QString& call : server.calls)
      if (call.startsWith(QStringLiteral("send ")) && !IsRunFile(call.mid(5)) && !call.endsWith(u'/') &&
          !QFileInfo(site.folder + u'/' + call.mid(5)).isDir())
        sent.append(call.mid(5));
    return sent;
  }

  static qsizetype IndexOf(const QStringList& calls, const QString& call) { return calls.indexOf(call); }
  static qsizetype LastIndexOf(const QStringList& calls, const QString& call) { return calls.lastIndexOf(call); }

  QTemporaryDir mTemp;
  claTestSite site;
  Server server;
  QStringList failed;
  QStringList protocol;
};

TEST_F(RunOverTransport, GroupsGoInOrderWithTheStartPageLastAndTheFinalManifestAfterIt) {
  ASSERT_TRUE(Publish());
  const QStringList sent = SentSiteFiles();
  ASSERT_EQ(sent.size(), 7) << server.calls.join(u'\n').toStdString();
  for (qsizetype i = 1; i < sent.size(); ++i)
    EXPECT_LE(Group(sent[i - 1]), Group(sent[i])) << sent[i - 1].toStdString() << " before " << sent[i].toStdString();
  EXPECT_EQ(sent.last(), QStringLiteral("index.html"));
  // The final manifest is the last store, after the start page's.
  const QString manifest = QStringLiteral("send ") + kManifestAside;
  EXPECT_GT(LastIndexOf(server.calls, manifest), LastIndexOf(server.calls, QStringLiteral("stored index.html")));
  EXPECT_LT(IndexOf(server.calls, manifest), IndexOf(server.calls, QStringLiteral("send ") + sent.first()))
      << "the updating manifest goes first";
  // Both manifests are written aside and take the live one's place whole.
  EXPECT_EQ(server.calls.count(QStringLiteral("rename %1 to %2").arg(kManifestAside, kManifest)), 2);
  EXPECT_FALSE(server.files.contains(QStringLiteral("/www/") + kManifestAside));
  EXPECT_EQ(server.calls.last(), QStringLiteral("end"));
  EXPECT_FALSE(server.files.contains(QStringLiteral("/www/") + claServerFileNames::kServerCheck)) << "the probe stays";
}

// Where the server renames nothing, each manifest still goes aside first; only once that copy is
// whole does the manifest go over the live one, and the copy goes after it: a cut while the live
// one is written leaves the whole copy for the next run to read.
TEST_F(RunOverTransport, AServerThatRenamesNothingGetsEachManifestInPlaceOnlyAfterItsWholeCopy) {
  server.renames = false;
  ASSERT_TRUE(Publish()) << server.calls.join(u'\n').toStdString();
  const QString aside = QStringLiteral("send ") + kManifestAside;
  const QString live = QStringLiteral("send ") + kManifest;
  const QString removal = QStringLiteral("remove ") + kManifestAside;
  EXPECT_EQ(server.calls.count(aside), 2);
  EXPECT_EQ(server.calls.count(live), 2);
  EXPECT_EQ(server.calls.count(removal), 2);
  for (const auto last : {false, true}) {
    const auto at = [&](const QString& call) { return last ? LastIndexOf(server.calls, call) : IndexOf(server.calls, call); };
    EXPECT_LT(at(QStringLiteral("stored ") + kManifestAside), at(live)) << (last ? "the final manifest" : "the twin");
    EXPECT_LT(at(QStringLiteral("stored ") + kManifest), at(removal)) << (last ? "the final manifest" : "the twin");
  }
  EXPECT_FALSE(server.files.contains(QStringLiteral("/www/") + kManifestAside));
  claSolvantoInfoFile left;
  left.SetData(QString::fromUtf8(server.files.value(QStringLiteral("/www/") + kManifest)));
  EXPECT_FALSE(left.Updating);
  EXPECT_EQ(left.WebsiteId, site.manifest.WebsiteId);
}

TEST_F(RunOverTransport, AFileIsConfirmedOnlyOnceItsStoreWasToldAndARefusedOneNever) {
  server.refused.insert(QStringLiteral("/www/support/style.css"));
  EXPECT_FALSE(Publish());
  EXPECT_EQ(failed, QStringList{QStringLiteral("support/style.css")});
  qsizetype confirmations = 0;
  for (qsizetype i = 0; i < server.calls.size(); ++i) {
    if (!server.calls[i].startsWith(QStringLiteral("confirm "))) continue;
    const QString name = server.calls[i].mid(8);
    if (IsRunFile(name)) continue;
    ++confirmations;
    EXPECT_GE(server.calls.mid(0, i).indexOf(QStringLiteral("stored ") + name), 0) << name.toStdString() << " confirmed unstored";
  }
  EXPECT_GT(confirmations, 0);
  EXPECT_EQ(server.calls.indexOf(QStringLiteral("confirm support/style.css")), -1);
  // The server keeps the updating manifest: the final one names nothing the run did not send.
  EXPECT_EQ(server.calls.count(QStringLiteral("send ") + kManifestAside), 1);
  claSolvantoInfoFile left;
  left.SetData(QString::fromUtf8(server.files.value(QStringLiteral("/www/") + kManifest)));
  EXPECT_TRUE(left.Updating);
}

TEST_F(RunOverTransport, RemovalsComeAfterEveryUploadAndBeforeTheFinalManifest) {
  ASSERT_TRUE(Publish());
  QFile::remove(site.folder + QStringLiteral("/about.html"));
  site.Write(QStringLiteral("media/logo.png"), QByteArray(6000, 'q'));
  site.Finish();
  ASSERT_TRUE(Publish());
  const qsizetype removal = IndexOf(server.calls, QStringLiteral("remove about.html"));
  ASSERT_GE(removal, 0) << server.calls.join(u'\n').toStdString();
  EXPECT_FALSE(server.files.contains(QStringLiteral("/www/about.html")));
  EXPECT_GE(IndexOf(server.calls, QStringLiteral("stored media/logo.png")), 0);
  const qsizetype final = LastIndexOf(server.calls, QStringLiteral("send ") + kManifestAside);
  EXPECT_LT(removal, final);
  for (qsizetype i = 0; i < server.calls.size(); ++i)
    if (server.calls[i].startsWith(QStringLiteral("stored ")) && i < final)
      EXPECT_LT(i, removal) << server.calls[i].toStdString() << " after the removal";
  EXPECT_TRUE(server.files.value(QStringLiteral("/www/media/logo.png")) == QByteArray(6000, 'q'));
}

TEST_F(RunOverTransport, RemovalsTakeThePagesFirstThenTheOtherFilesThenTheFoldersFromTheDeepest) {
  site.Write(QStringLiteral("media/old/photo.png"), QByteArray(100, 'o'));
  site.Write(QStringLiteral("a.pdf"), "pdf");  // before every page in the manifest's order
  site.Finish();
  ASSERT_TRUE(Publish());
  // A page that names a file must find it until the page itself is gone.
  for (const char* gone : {"a.pdf", "about.html", "blog/post.php", "media/font.woff", "media/old/photo.png"})
    QFile::remove(site.folder + u'/' + QLatin1String(gone));
  QDir(site.folder).rmdir(QStringLiteral("blog"));
  QDir(site.folder).rmdir(QStringLiteral("media/old"));
  site.Finish();
  ASSERT_TRUE(Publish());
  QStringList removed;
  for (const QString& call : std::as_const(server.calls))
    if (call.startsWith(QStringLiteral("remove "))) removed.append(call.mid(7));
  const auto at = [&](const char* name) { return removed.indexOf(QLatin1String(name)); };
  ASSERT_EQ(removed.size(), 7) << removed.join(u' ').toStdString();
  for (const char* page : {"about.html", "blog/post.php"})
    for (const char* other : {"a.pdf", "media/font.woff", "media/old/photo.png", "blog/", "media/old/"})
      EXPECT_LT(at(page), at(other)) << page << " before " << other;
  for (const char* file : {"a.pdf", "media/font.woff", "media/old/photo.png"})
    for (const char* folder : {"blog/", "media/old/"}) EXPECT_LT(at(file), at(folder)) << file << " before " << folder;
  EXPECT_FALSE(server.folders.contains(QStringLiteral("/www/media/old/")));
  EXPECT_TRUE(server.folders.contains(QStringLiteral("/www/media/")));
}
TEST_F(RunOverTransport, SeveralTransportsStoreAtOnceAndAGroupStartsOnlyOnceTheOneBeforeIsStored) {
  ASSERT_TRUE(Publish(4));
  EXPECT_EQ(server.sessions, 5) << "the run's own connection and four that store";
  const QStringList sent = SentSiteFiles();
  ASSERT_EQ(sent.size(), 7) << server.calls.join(u'\n').toStdString();
  bool overlapped = false;
  for (qsizetype i = 0; i < server.calls.size(); ++i) {
    if (!server.calls[i].startsWith(QStringLiteral("send ")) || !sent.contains(server.calls[i].mid(5))) continue;
    const QString name = server.calls[i].mid(5);
    // Every file of an earlier group is stored before this one goes.
    for (const QString& earlier : sent) {
      if (Group(earlier) < Group(name)) {
        EXPECT_GE(server.calls.mid(0, i).indexOf(QStringLiteral("stored ") + earlier), 0)
            << name.toStdString() << " went before " << earlier.toStdString() << " was stored";
      }
    }
    // Another site file went while this one's store was still to be told.
    const qsizetype stored = server.calls.indexOf(QStringLiteral("stored ") + name, i);
    for (qsizetype j = i + 1; j < stored; ++j)
      if (server.calls[j].startsWith(QStringLiteral("send ")) && sent.contains(server.calls[j].mid(5))) overlapped = true;
  }
  EXPECT_TRUE(overlapped) << "no two stores were under way at once";
  EXPECT_EQ(sent.last(), QStringLiteral("index.html"));
  EXPECT_GT(LastIndexOf(server.calls, QStringLiteral("send ") + kManifestAside), LastIndexOf(server.calls, QStringLiteral("stored index.html")));
  ExpectServerHoldsTheSite();
  EXPECT_EQ(server.connected, 0) << "a connection was left open";
}

TEST_F(RunOverTransport, RemovalsComeAfterTheStoresOfEveryTransport) {
  ASSERT_TRUE(Publish(4));
  QFile::remove(site.folder + QStringLiteral("/about.html"));
  site.Write(QStringLiteral("media/logo.png"), QByteArray(6000, 'q'));
  site.Write(QStringLiteral("media/font.woff"), QByteArray(4000, 'g'));
  site.Finish();
  ASSERT_TRUE(Publish(4));
  const qsizetype removal = IndexOf(server.calls, QStringLiteral("remove about.html"));
  ASSERT_GE(removal, 0) << server.calls.join(u'\n').toStdString();
  for (const char* name : {"media/logo.png", "media/font.woff"}) {
    const qsizetype stored = IndexOf(server.calls, QStringLiteral("stored ") + QLatin1String(name));
    EXPECT_GE(stored, 0) << name;
    EXPECT_LT(stored, removal) << name;
  }
  EXPECT_LT(removal, LastIndexOf(server.calls, QStringLiteral("send ") + kManifestAside));
}

// A server that takes fewer connections than asked for: the run goes on over what it has and
// says so once, whether the extra ones are closed at once or refused at their login.
TEST_F(RunOverTransport, ARefusedExtraTransportLeavesTheRunToTheOthersAndIsToldOnce) {
  struct Case {
    const char* name;
    int admitted;
    bool refusesLogin;
  };
  for (const Case& c : {Case{"only the run's own connection", 1, false}, Case{"two of five", 2, false},
                        Case{"logins refused past the first", 1, true}, Case{"every one taken", 5, false}}) {
    SCOPED_TRACE(c.name);
    server = Server{};
    server.admitted = c.admitted;
    server.refusesLogin = c.refusesLogin;
    EXPECT_TRUE(Publish(4)) << protocol.join(u'\n').toStdString();
    EXPECT_TRUE(failed.isEmpty());
    ExpectServerHoldsTheSite();
    EXPECT_EQ(protocol.filter(QStringLiteral("refused one more session")).size(), c.admitted < 5 ? 1 : 0)
        << protocol.join(u'\n').toStdString();
    EXPECT_EQ(server.sessions, c.admitted);
  }
}

// Cut off while two stores are under way on two transports and the files before them confirmed:
// the next run sends those two again and what came after them, nothing it confirmed.
TEST_F(RunOverTransport, ACutWithSeveralStoresUnderWayCostsOnlyThose) {
  const QStringList inFlight{QStringLiteral("support/style.css"), QStringLiteral("support/menu.js")};
  server.held = QSet<QString>(inFlight.cbegin(), inFlight.cend());
  const auto cut = [&] {
    for (const QString& name : inFlight)
      if (!server.calls.contains(QStringLiteral("send ") + name)) return false;
    return server.calls.contains(QStringLiteral("confirm media/logo.png")) &&
           server.calls.contains(QStringLiteral("confirm media/font.woff"));
  };
  EXPECT_FALSE(Publish(4, cut));
  // The run names every entry it left unfinished.
  for (const QString& name : inFlight) EXPECT_TRUE(failed.contains(name)) << failed.join(u' ').toStdString();
  const QStringList first = SentSiteFiles();
  server.held.clear();
  ASSERT_TRUE(Publish(4)) << protocol.join(u'\n').toStdString();
  QStringList again = SentSiteFiles();
  again.sort();
  EXPECT_EQ(again, (QStringList{QStringLiteral("about.html"), QStringLiteral("blog/post.php"), QStringLiteral("index.html"),
                                QStringLiteral("support/menu.js"), QStringLiteral("support/style.css")}))
      << "first run: " << first.join(u' ').toStdString();
  ExpectServerHoldsTheSite();
}
}  // namespace

// A connection that the server closes right after its answer to one step, before the run's next
// step (after the login, the listing, a folder made, the updating manifest stored or renamed, the probe
// stored while its check runs, an addition to the manifest): made again for the next step,
// over one connection and several, and the run publishes the whole site.
TEST_F(RunOverTransport, AConnectionLostBetweenTwoStepsIsMadeAgainForTheNext) {
  const QString updatingManifest = QStringLiteral("send ") + kManifestAside;
  const QString renamed = QStringLiteral("rename %1 to %2").arg(kManifestAside, kManifest);
  for (const QString step : {QStringLiteral("connect"), QStringLiteral("enter"), QStringLiteral("send media"), updatingManifest, renamed,
                             QStringLiteral("send solvantoServerCheck.php"), QStringLiteral("confirm")})
    for (const int connections : {1, 3}) {
      SCOPED_TRACE(step.toStdString() + ", connections: " + std::to_string(connections));
      server = Server{};
      server.loseAfter = step;
      site.Finish();
      const bool published = Publish(connections);
      const std::string told = server.calls.join(u'\n').toStdString() + "\n--- protocol:\n" + protocol.join(u'\n').toStdString();
      ASSERT_TRUE(server.lost) << "the step was never answered; " << told;
      EXPECT_TRUE(published) << told;
      ExpectServerHoldsTheSite();
      EXPECT_GE(server.calls.count(QStringLiteral("connect")), 2) << told;
      EXPECT_EQ(server.calls.last(), QStringLiteral("end")) << told;
    }
}
