// The run's record without a server: the updating manifest it sends as the next run will read it
// (removals named, unchanged files confirmed, a broken run's copy added to rather than emptied),
// the marks it drops, the removals it names, its journal of confirmations, its book of failed
// entries, and its walk over the upload list: the files the lanes get, in tiers, held and
// reserved, and what becomes of a lane's entries when it ends.
#include <QCryptographicHash>
#include <algorithm>
#include <optional>

#include "claPublishRun.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"
#include "claUploadList.h"

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

namespace {
class PublishRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    old.folder = mTemp.filePath(QStringLiteral("old"));
    site.folder = mTemp.filePath(QStringLiteral("new"));
    for (claTestSite* s : {&old, &site}) {
      QDir().mkpath(s->folder);
      s->Write(QStringLiteral("index.html"), "<html>home</html>");
      s->Write(QStringLiteral("keep.css"), "body{}");
    }
    old.Write(QStringLiteral("old.html"), "<html>gone</html>");
    // keep.css the same on both sides, index.html changed since the old build.
    const QDateTime then = QDateTime::fromSecsSinceEpoch(1600000000);
    Date(old.folder + QStringLiteral("/keep.css"), then);
    Date(site.folder + QStringLiteral("/keep.css"), then);
    Date(old.folder + QStringLiteral("/index.html"), then);
    Date(site.folder + QStringLiteral("/index.html"), then.addSecs(60));
  }

  static void Date(const QString& path, const QDateTime& date) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(date, QFileDevice::FileModificationTime));
  }

  // The list a run sends: the updating twin first, the build, the final manifest last.
  void ListUploads() {
    uploads.Clear();
    uploads.Append({site.folder + u'/' + kUpdatingManifest, QString(kManifest)});
    uploads.Append({site.folder + QStringLiteral("/keep.css"), QStringLiteral("keep.css")});
    uploads.Append({site.folder + QStringLiteral("/index.html"), QStringLiteral("index.html")});
    uploads.Append({site.folder + u'/' + kManifest, QString(kManifest)});
  }

  // Four files, each reaching the confirmations' budget, as the span.
  void ListLargeFiles() {
    QStringList files;
    for (int i = 1; i <= 4; ++i) {
      files.append(QStringLiteral("media/p%1.bin").arg(i));
      site.Write(files.last(), QByteArray(5000, char('a' + i)));
    }
    site.Finish();
    ListSpan(files);
  }

  // The list of a run with lanes: the updating twin, the probe, the folder "media/", the build's
  // `files` in that order, and the final manifest last.
  void ListSpan(const QStringList& files) {
    WriteAll(mTemp.filePath(QString(kServerCheck)), "<?php");
    uploads.Clear();
    uploads.Append({site.folder + u'/' + kUpdatingManifest, QString(kManifest)});
    uploads.Append({mTemp.filePath(QString(kServerCheck)), QString(kServerCheck)});
    uploads.Append({site.folder + QStringLiteral("/media"), QStringLiteral("media/")});
    for (const QString& name : files) uploads.Append({site.folder + u'/' + name, name});
    uploads.Append({site.folder + u'/' + kManifest, QString(kManifest)});
  }

  static claSolvantoInfoFile Parsed(const QByteArray& text) {
    claSolvantoInfoFile manifest;
    manifest.SetData(QString::fromUtf8(text));
    return manifest;
  }

  QTemporaryDir mTemp;
  claTestSite old;
  claTestSite site;
  claUploadList uploads;
};

TEST_F(PublishRun, TheUpdatingManifestTellsTheNextRunWhatThisOneLeaves) {
  enum class Remote { None, Final, UpdatingSameSite, UpdatingOtherSite, FinalWithUnsafeRow };
  struct Case {
    const char* name;
    Remote remote;
    bool markKeep;   // keep.css is on the server unchanged
    bool mayAppend;
    bool twinGone;   // bad input: the build's twin cannot be read
    bool merged;     // a file of the run's own goes instead of the build's twin
    bool appends;
  };
  const Case cases[] = {
      {"a first publish has nothing to merge", Remote::None, false, true, false, false, false},
      {"an unchanged file is confirmed", Remote::None, true, true, false, true, false},
      {"a removal is named", Remote::Final, false, true, false, true, false},
      // A row for a key the copy holds would name it twice: the whole twin goes instead.
      {"a broken run's copy holding a changed row is replaced", Remote::UpdatingSameSite, false, true, false, true, false},
      {"a copy that takes no additions is replaced", Remote::UpdatingSameSite, false, false, false, true, false},
      {"another site's broken run is replaced", Remote::UpdatingOtherSite, false, true, false, true, false},
      {"an unsafe row is never named", Remote::FinalWithUnsafeRow, false, true, false, true, false},
      {"an unreadable twin goes as it is", Remote::Final, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    old.Finish(c.remote == Remote::UpdatingOtherSite ? 99 : 4711);
    site.Finish();
    ListUploads();
    QByteArray remoteText;
    switch (c.remote) {
      case Remote::None: break;
      case Remote::Final: remoteText = ReadAll(old.folder + u'/' + kManifest); break;
      case Remote::UpdatingSameSite:
      case Remote::UpdatingOtherSite: remoteText = ReadAll(old.folder + u'/' + kUpdatingManifest); break;
      case Remote::FinalWithUnsafeRow:
        remoteText = ReadAll(old.folder + u'/' + kManifest) + "File\t../outside.html\t" +
                     old.manifest.GetFileInfo(QStringLiteral("old.html"))->ModificationDate.toUtf8() + "\t644\r";
        break;
    }
    std::optional<claSolvantoInfoFile> remote;
    if (!remoteText.isEmpty()) remote = Parsed(remoteText);
    if (c.markKeep) site.manifest.GetFileInfo(QStringLiteral("keep.css"))->DoNotOverwrite = true;
    if (c.twinGone) QFile::remove(uploads.Local(1));

    claPublishRun run(uploads);
    run.Begin();
    run.MergeIntoTwin(&site.manifest, remote ? &*remote : nullptr, c.mayAppend);
    EXPECT_EQ(run.UploadSource(1) != uploads.Local(1), c.merged);
    EXPECT_EQ(run.AppendsTwin(), c.appends);
    EXPECT_EQ(run.UploadSource(2), uploads.Local(2));
    if (!c.merged) continue;
    const QByteArray sent = ReadAll(run.UploadSource(1));
    // What the server holds afterwards, as the next run reads it.
    const claSolvantoInfoFile next = Parsed(c.appends ? remoteText + sent : sent);
    EXPECT_TRUE(next.Updating);
    EXPECT_EQ(next.WebsiteId, site.manifest.WebsiteId);
    for (const QString& key : {QStringLiteral("index.html"), QStringLiteral("keep.css")})
      EXPECT_EQ(next.Entries().value(key).ModificationDate, site.manifest.GetFileInfo(key)->ModificationDate)
          << key.toStdString();
    EXPECT_EQ(next.Entries().contains(QStringLiteral("old.html")), c.remote != Remote::None) << "the removal to come";
    EXPECT_FALSE(next.Entries().contains(QStringLiteral("../outside.html")));
    EXPECT_EQ(next.Confirmed().contains(QStringLiteral("keep.css")), c.markKeep);
    if (c.appends) {
      EXPECT_TRUE(sent.startsWith('\r')) << "a line the broken run left cut is ended first";
      EXPECT_FALSE(sent.contains("keep.css")) << "a row the server's copy holds goes again";
    }
  }
}

// Every file's digest survives the merge of a broken run's updating manifest, whichever way the
// merge goes (rows added to the server's copy, or the whole twin in its place): the server then
// holds one File line per key, each with the digest of this build's bytes, and the confirmations
// carry the digests too, so that the next run from another machine tells the files by their bytes.
TEST_F(PublishRun, TheMergedUpdatingManifestKeepsEveryDigestAndNamesNoKeyTwice) {
  const auto digestAll = [](claTestSite& s) {
    for (const QString& key : s.manifest.Entries().keys()) {
      claSolvantoInfoFile::Entry* e = s.manifest.GetFileInfo(key);
      if (e->IsFolder || key == QLatin1String(kManifest)) continue;
      e->Content = QString::fromLatin1(QCryptographicHash::hash(ReadAll(s.folder + u'/' + key), QCryptographicHash::Md5).toHex());
    }
  };
  struct Case {
    const char* name;
    bool otherDates;      // the broken run dated the same bytes otherwise (another machine's build)
    bool remoteDigests;   // the broken run's copy carries digests (not an earlier version's)
    bool indexChanged;    // index.html holds other bytes than the broken run sent
    bool newFile;         // the build has a file the broken run never named
    bool appends;
  };
  const Case cases[] = {
      {"a new file only: its row is added, with its digest", false, true, false, true, true},
      {"the same bytes dated otherwise: nothing to add", true, true, false, false, true},
      {"a changed file: the whole twin, no key twice", true, true, true, true, false},
      {"a copy without digests: the whole twin keeps them", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.Write(QStringLiteral("index.html"), c.indexChanged ? "<html>home, changed</html>" : "<html>home</html>");
    QFile::remove(site.folder + QStringLiteral("/new.png"));
    if (c.newFile) site.Write(QStringLiteral("new.png"), "png");
    old.Finish();
    site.Finish();
    if (c.remoteDigests) digestAll(old);
    digestAll(site);
    if (c.otherDates)
      for (const QString& key : old.manifest.Entries().keys())
        if (!old.manifest.GetFileInfo(key)->IsFolder) old.manifest.GetFileInfo(key)->ModificationDate = QStringLiteral("2001-02-03 04:05:06");
    // The broken run's copy names every file of this build but the new one, as its twin did.
    old.manifest.GetFileInfo(QStringLiteral("old.html"))->Content.clear();
    old.WriteManifests();
    site.WriteManifests();
    ListUploads();
    const QByteArray remoteText = ReadAll(old.folder + u'/' + kUpdatingManifest);
    const claSolvantoInfoFile remote = Parsed(remoteText);
    claPublishRun run(uploads);
    run.Begin();
    run.MergeIntoTwin(&site.manifest, &remote, true);
    ASSERT_NE(run.UploadSource(1), uploads.Local(1));
    EXPECT_EQ(run.AppendsTwin(), c.appends);
    const QByteArray sent = ReadAll(run.UploadSource(1));
    const QByteArray held = c.appends ? remoteText + sent : sent;
    QHash<QString, int> lines;
    for (const QByteArray& line : held.split('\r')) {
      const QList<QByteArray> fields = line.split('\t');
      if (fields.value(0) != "File") continue;
      const QString key = QString::fromUtf8(fields.value(1));
      ++lines[key];
      const claSolvantoInfoFile::Entry* built = site.manifest.GetFileInfo(key);
      if (built && (c.remoteDigests || !c.appends)) EXPECT_EQ(fields.value(4), built->Content.toLatin1()) << line.toStdString();
    }
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " named twice";
    const claSolvantoInfoFile next = Parsed(held);
    for (const QString& key : site.manifest.Entries().keys()) {
      const claSolvantoInfoFile::Entry* built = site.manifest.GetFileInfo(key);
      if (built->IsFolder || key == QLatin1String(kManifest)) continue;
      EXPECT_EQ(next.Entries().value(key).Content, built->Content) << key.toStdString();
    }
  }

  // A confirmation names the digest before the date; one cut inside it confirms nothing.
  claSolvantoInfoFile::Entry file;
  file.ModificationDate = QStringLiteral("2024-01-01 10:00:00");
  file.Content = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QByteArray line = claSolvantoInfoFile::ConfirmedLine(QStringLiteral("a.png"), file);
  const QByteArray heading = ReadAll(site.folder + u'/' + kUpdatingManifest).left(200);
  const QByteArray head = heading.left(heading.indexOf("File\t"));
  EXPECT_EQ(Parsed(head + line).Confirmed().value(QStringLiteral("a.png")).Content, file.Content);
  EXPECT_FALSE(Parsed(head + line.left(line.indexOf(file.Content.toLatin1()) + 10)).Confirmed().contains(QStringLiteral("a.png")));
  EXPECT_FALSE(Parsed(head + line.left(line.size() - 4)).Confirmed().contains(QStringLiteral("a.png")));
}

TEST_F(PublishRun, AMarkStaysOnlyWhereTheServersManifestBacksIt) {
  old.Finish();
  claSolvantoInfoFile remote = Parsed(ReadAll(old.folder + u'/' + kManifest));
  struct Case {
    const char* name;
    const claSolvantoInfoFile* remote;
    const char* key;
    bool kept;
  };
  const Case cases[] = {
      {"the same date on the server", &remote, "keep.css", true},
      {"another date on the server", &remote, "index.html", false},
      {"not on the server", &remote, "new.png", false},
      {"no manifest on the server", nullptr, "keep.css", false},
  };
  site.Write(QStringLiteral("new.png"), "png");
  site.Finish();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claSolvantoInfoFile::Entry* e = site.manifest.GetFileInfo(QString::fromLatin1(c.key));
    ASSERT_NE(e, nullptr);
    e->DoNotOverwrite = true;
    claPublishRun::DropStaleMarks(&site.manifest, c.remote);
    EXPECT_EQ(e->DoNotOverwrite, c.kept);
  }
}

TEST_F(PublishRun, RemovalsAreWhatTheBuildLacksAndMaySend) {
  old.Finish();
  site.Finish();
  claSolvantoInfoFile remote =
      Parsed(ReadAll(old.folder + u'/' + kManifest) + "File\t/etc/passwd\t2020-01-01 00:00:00\t644\rFile\ta/../../b\t2020-01-01 00:00:00\t644\r");
  EXPECT_EQ(claPublishRun::RemovedEntries(&remote, &site.manifest), QStringList{QStringLiteral("old.html")});
  EXPECT_TRUE(claPublishRun::RemovedEntries(nullptr, &site.manifest).isEmpty());
}

TEST_F(PublishRun, OnlyTheFilesBetweenTheTwoManifestsAreConfirmed) {
  site.Finish();
  struct Case {
    const char* name;
    bool twinFirst;
    qsizetype pos;
    bool confirmed;
  };
  const Case cases[] = {
      {"the updating manifest itself", true, 1, false},
      {"a file of the build", true, 2, true},
      {"the final manifest", true, 4, false},
      {"past the list", true, 5, false},
      {"a list without an updating manifest first", false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListUploads();
    if (!c.twinFirst) {
      claUploadList plain;
      for (qsizetype pos = 2; pos <= uploads.Count(); ++pos) plain.Append(uploads.At(pos));
      uploads = plain;
    }
    claPublishRun run(uploads);
    run.Begin();
    EXPECT_EQ(run.Confirms(c.pos), c.confirmed);
  }
}

TEST_F(PublishRun, TheJournalGathersStoredFilesIntoAdditionsOfTheBudget) {
  for (int i = 0; i < 3; ++i) site.Write(QStringLiteral("media/p%1.png").arg(i), QByteArray(1000 * (i + 1), 'p'));
  site.Finish();
  uploads.Clear();
  uploads.Append({site.folder + u'/' + kUpdatingManifest, QString(kManifest)});
  uploads.Append({site.folder + QStringLiteral("/media"), QStringLiteral("media/")});
  for (int i = 0; i < 3; ++i)
    uploads.Append({site.folder + QStringLiteral("/media/p%1.png").arg(i), QStringLiteral("media/p%1.png").arg(i)});
  uploads.Append({site.folder + u'/' + kManifest, QString(kManifest)});
  // p0.png is on the server unchanged: it is no part of what the run sends.
  site.manifest.GetFileInfo(QStringLiteral("media/p0.png"))->DoNotOverwrite = true;

  claPublishRun run(uploads);
  run.Begin();
  run.PlanConfirmations(&site.manifest);
  EXPECT_EQ(run.Budget(), (2000 + 3000) / 100);
  run.Stored(2, &site.manifest);  // the folder: nothing to confirm
  EXPECT_FALSE(run.HasPending());
  run.Stored(4, &site.manifest);
  run.Stored(5, &site.manifest);
  EXPECT_EQ(run.PendingBytes(), 2000 + 3000);
  run.BeginAddition();
  EXPECT_TRUE(run.AdditionUnderWay());
  EXPECT_FALSE(run.HasPending());
  EXPECT_EQ(run.AdditionBytes(), 2000 + 3000);
  // The addition, appended to the updating manifest, confirms exactly the files it names.
  const claSolvantoInfoFile next = Parsed(ReadAll(uploads.Local(1)) + run.Addition());
  EXPECT_EQ(next.Confirmed().keys(), (QStringList{QStringLiteral("media/p1.png"), QStringLiteral("media/p2.png")}));
  run.AdditionUp();
  EXPECT_FALSE(run.AdditionUnderWay());
  EXPECT_TRUE(run.Addition().isEmpty());
  EXPECT_EQ(run.AdditionBytes(), 0);

  // A server that refuses additions ends the confirmations for the run.
  run.Stored(3, &site.manifest);
  run.ConfirmationsRefused();
  EXPECT_FALSE(run.TakesConfirmations());
  EXPECT_FALSE(run.HasPending());
  EXPECT_FALSE(run.Confirms(3));
  run.Stored(4, &site.manifest);
  EXPECT_FALSE(run.HasPending());
  // A new run takes them again.
  run.Begin();
  EXPECT_TRUE(run.Confirms(3));

  // Bad input: a run of nothing but folders and unchanged files still has a budget to reach.
  claUploadList none;
  none.Append(uploads.At(1));
  none.Append(uploads.At(2));
  claPublishRun empty(none);
  empty.PlanConfirmations(&site.manifest);
  EXPECT_EQ(empty.Budget(), 1);
}

TEST_F(PublishRun, RemovalsGoPagesFirstThenFilesThenFoldersFromTheDeepest) {
  for (const char* name : {"a.html", "sub/b.php", "sub/deep/c.html", "media/x.png", "z.css", "sub/deep/d.js"})
    old.Write(QString::fromLatin1(name), "old");
  old.Finish();
  site.Finish();
  claSolvantoInfoFile remote = Parsed(ReadAll(old.folder + u'/' + kManifest) + "File\t../up.html\t" +
                                      old.manifest.GetFileInfo(QStringLiteral("a.html"))->ModificationDate.toUtf8() +
                                      "\t644\r");
  ASSERT_TRUE(remote.Entries().contains(QStringLiteral("../up.html")));
  claPublishRun run(uploads);
  run.Begin();
  QStringList walked;
  for (QString key = run.NextRemoval(&remote, &site.manifest); !key.isNull(); key = run.NextRemoval(&remote, &site.manifest)) {
    EXPECT_EQ(run.CurrentRemoval(&remote), key);
    walked.append(key);
    ASSERT_LT(walked.size(), 100) << "the walk does not end";
  }
  QStringList expected = claPublishRun::RemovedEntries(&remote, &site.manifest);
  QStringList sorted = walked;
  sorted.sort();
  expected.sort();
  EXPECT_EQ(sorted.join(u' ').toStdString(), expected.join(u' ').toStdString()) << "each removal once, no other";
  const auto kind = [&](const QString& key) {
    if (remote.Entries().value(key).IsFolder) return 2;
    return claPublishUploadList::IsPage(key) ? 0 : 1;
  };
  for (qsizetype i = 1; i < walked.size(); ++i)
    EXPECT_LE(kind(walked[i - 1]), kind(walked[i])) << walked[i - 1].toStdString() << " before " << walked[i].toStdString();
  EXPECT_LT(walked.indexOf(QStringLiteral("sub/deep/")), walked.indexOf(QStringLiteral("sub/")));
  EXPECT_GE(walked.indexOf(QStringLiteral("sub/deep/c.html")), 0);
  EXPECT_GE(walked.indexOf(QStringLiteral("z.css")), 0);
  EXPECT_TRUE(run.NextRemoval(&remote, &site.manifest).isNull()) << "a walk through stays through";
  run.RestartRemovals();
  EXPECT_EQ(run.NextRemoval(&remote, &site.manifest), walked.first());
  // Bad input: no manifest on the server, nothing to remove.
  claPublishRun none(uploads);
  EXPECT_TRUE(none.NextRemoval(nullptr, &site.manifest).isNull());
}

// A refused MKD is a failure only while nothing shows the folder there.
TEST_F(PublishRun, ARefusedFolderFailsUnlessSomethingIsStoredInside) {
  old.Write(QStringLiteral("media/logo.png"), "png");
  old.Finish();
  const claSolvantoInfoFile final = Parsed(ReadAll(old.folder + u'/' + kManifest));
  const claSolvantoInfoFile updating = Parsed(ReadAll(old.folder + u'/' + kUpdatingManifest));
  struct Case {
    const char* name;
    const claSolvantoInfoFile* remote;
    const char* folder;
    const char* reply;
    const char* stored;  // then stored, or empty
    bool failed;
  };
  const Case cases[] = {
      {"nothing inside", nullptr, "pages/", "550 Permission denied", "", true},
      {"a file stored inside", nullptr, "pages/", "550 Permission denied", "pages/a.html", false},
      {"the folder itself again", nullptr, "pages/", "550 Permission denied", "pages/", true},
      {"a folder of a name it begins", nullptr, "pages/", "550 Permission denied", "pages2/a.html", true},
      {"the server says it exists", nullptr, "pages/", "550 File exists", "", false},
      {"the server's manifest lists it", &updating, "media/", "550 Permission denied", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claPublishRun run(uploads);
    run.Begin();
    run.KnowRemoteFolders(c.remote, {});
    run.FolderRefused(QString::fromLatin1(c.folder), QString::fromLatin1(c.reply));
    if (*c.stored) run.StoredInside(QString::fromLatin1(c.stored));
    const QList<std::pair<QString, QString>> refused = run.TakeRefusedFolders();
    ASSERT_EQ(refused.size(), c.failed ? 1 : 0);
    if (c.failed) EXPECT_EQ(refused.first(), std::make_pair(QString::fromLatin1(c.folder), QString::fromLatin1(c.reply)));
    EXPECT_TRUE(run.TakeRefusedFolders().isEmpty()) << "taken once";
  }
  // A folder is made when a final manifest names it (an updating one also names what is to come)
  // and the server's listing just showed it: one deleted on the server is made again.
  struct Made {
    const char* name;
    const claSolvantoInfoFile* remote;
    QSet<QString> shown;
    bool made;
  };
  const Made made[] = {
      {"a final manifest, the folder listed", &final, {QStringLiteral("media")}, true},
      {"a final manifest, the folder not listed", &final, {QStringLiteral("pages")}, false},
      {"a final manifest, no listing", &final, {}, false},
      {"an updating manifest, the folder listed", &updating, {QStringLiteral("media")}, false},
  };
  for (const Made& c : made) {
    SCOPED_TRACE(c.name);
    claPublishRun run(uploads);
    run.KnowRemoteFolders(c.remote, c.shown);
    EXPECT_EQ(run.FolderMade(QStringLiteral("media/")), c.made);
  }
}

// A refused removal the user should hear of is one that leaves a file of the old build behind.
TEST_F(PublishRun, ARefusedRemovalIsWarnedOfOnlyWhenItLeavesAFile) {
  struct Case {
    const char* name;
    QString key;
    const char* reply;
    bool warned;
  };
  const Case cases[] = {
      {"a file refused", QStringLiteral("old.html"), "550 Permission denied", true},
      {"a file gone already", QStringLiteral("old.html"), "550 No such file or directory", false},
      {"a file the server does not find", QStringLiteral("old.html"), "550 File not found", false},
      {"a folder holding somebody else's files", QStringLiteral("media/"), "550 Directory not empty", false},
      {"a very long name", QString(300, u'n') + QStringLiteral(".html"), "550 Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claPublishRun run(uploads);
    const QString warning = run.RemovalRefused(c.key, QString::fromLatin1(c.reply));
    EXPECT_EQ(!warning.isEmpty(), c.warned);
    EXPECT_EQ(run.Warnings(), c.warned ? QStringList{warning} : QStringList{});
    if (!c.warned) continue;
    EXPECT_TRUE(warning.contains(QString::fromLatin1(c.reply)));
    EXPECT_LT(warning.size(), 200) << "a name is shortened in the warning";
  }
  // Rows of the server's manifest that may not be sent are warned of.
  old.Finish();
  site.Finish();
  const QByteArray date = old.manifest.GetFileInfo(QStringLiteral("old.html"))->ModificationDate.toUtf8();
  claSolvantoInfoFile remote = Parsed(ReadAll(old.folder + u'/' + kManifest) + "File\t../up.html\t" + date +
                                      "\t644\rFile\tsub/\x01.html\t" + date + "\t644\r");
  claPublishRun run(uploads);
  const QStringList warnings = run.WarnUnsendableRemovals(&remote, &site.manifest);
  EXPECT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
  EXPECT_EQ(run.Warnings(), warnings);
  EXPECT_TRUE(run.WarnUnsendableRemovals(nullptr, &site.manifest).isEmpty());
}

TEST_F(PublishRun, TheBookNamesEachFailedEntryOnceAndTakesALanesOver) {
  claPublishRun run(uploads);
  claPublishRun lane(uploads);
  run.EntryFailed(QStringLiteral("a.html"));
  run.EntryFailed(QStringLiteral("a.html"));
  lane.EntryFailed(QStringLiteral("b.png"));
  lane.EntryFailed(QStringLiteral("a.html"));
  lane.Warn(QStringLiteral("left out"));
  run.Warn(QStringLiteral("left out"));
  run.Take(lane);
  EXPECT_EQ(run.FailedEntries(), (QStringList{QStringLiteral("a.html"), QStringLiteral("b.png")}));
  EXPECT_EQ(run.Warnings(), QStringList{QStringLiteral("left out")});
  EXPECT_FALSE(lane.AnyFailed());
  EXPECT_TRUE(lane.Warnings().isEmpty());
  run.Begin();
  EXPECT_FALSE(run.AnyFailed());
  EXPECT_TRUE(run.Warnings().isEmpty());
}

// The walk over a site of pictures, a style, pages and the start page, as a client drives it:
// the run's connection walks and waits where the run says, the lanes log in at once, store what
// they get and come back for more. Every assignment is checked against the upload order.
class PublishWalk : public PublishRun {
 protected:
  // The positions of the list below.
  enum Pos : qsizetype { kTwin = 1, kProbe, kMedia, kA, kB, kC, kStyle, kOther, kPage, kStart, kFinal };

  void SetUp() override {
    PublishRun::SetUp();
    // Small files beside one large page: a store of a picture alone stays below the budget
    // (1 % of the run's bytes), two of them reach it.
    site.Write(QStringLiteral("media/a.png"), QByteArray(30, 'a'));
    site.Write(QStringLiteral("media/b.png"), QByteArray(30, 'b'));
    site.Write(QStringLiteral("media/c.png"), QByteArray(10, 'c'));
    site.Write(QStringLiteral("other.html"), QByteArray(10, 'o'));
    site.Write(QStringLiteral("page.html"), QByteArray(4800, 'p'));
    site.Finish();
    ListSpan({"media/a.png", "media/b.png", "media/c.png", "keep.css", "other.html", "page.html", "index.html"});
    ASSERT_EQ(uploads.Count(), kFinal);
  }

  // A new run over `lanes` lanes that takes no confirmations, walked up to the folder before the
  // span's files (`pos`), its lanes opened and none of them in yet.
  void WalkToTheSpan(claPublishRun& run, int lanes, qsizetype& pos) {
    run.Begin();
    run.PlanConfirmations(&site.manifest);
    run.ConfirmationsRefused();
    run.PlanLanes(lanes, &site.manifest);
    ASSERT_EQ(run.LaneCount(), lanes);
    pos = 0;
    for (int step = 0; step < 3; ++step) pos = run.WalkOn(pos, true, &site.manifest).Pos;
    ASSERT_EQ(pos, kMedia);
  }

  // Lane 1 comes in at the span (`pos`, where WalkToTheSpan left the walk), takes the first file
  // handed out (`begun`), and its connection is lost (`end`).
  void LoseTheFirstLaneHanded(claPublishRun& run, qsizetype pos, qsizetype& begun, claPublishRun::LaneEnd& end) {
    run.LaneReady(1);
    ASSERT_TRUE(run.WalkOn(pos, true, &site.manifest).HandOut);
    ASSERT_TRUE(run.BeginHandOut());
    const auto handed = run.NextAssignment(&site.manifest);
    run.EndHandOut();
    ASSERT_TRUE(handed);
    begun = run.LaneBook(handed->Lane).Entry;
    end = run.LaneEnded(handed->Lane, claPublishRun::LaneExit::Lost);
  }

  // A new run walked up to the span over two lanes, both in, and its pictures' tier handed out,
  // one file to each lane: the two assignments.
  void OneFileToEachOfTwoLanes(claPublishRun& run, std::optional<claPublishRun::Assignment>& first,
                               std::optional<claPublishRun::Assignment>& second) {
    qsizetype pos = 0;
    ASSERT_NO_FATAL_FAILURE(WalkToTheSpan(run, 2, pos));
    run.LaneReady(1);
    run.LaneReady(2);
    ASSERT_TRUE(run.WalkOn(pos, true, &site.manifest).HandOut);
    ASSERT_TRUE(run.BeginHandOut());
    first = run.NextAssignment(&site.manifest);
    second = run.NextAssignment(&site.manifest);
    run.EndHandOut();
    ASSERT_TRUE(first && second);
  }

  // A run as the client drives it, each lane logged in as soon as it is opened.
  struct Drive {
    claPublishRun& run;
    claSolvantoInfoFile* local;
    const claUploadList& list;
    qsizetype pos = 0;
    QList<qsizetype> sentByRun{};  // what the run's connection stored, in order
    QList<qsizetype> storedByLanes{};
    QList<qsizetype> spanInOrder{};  // the span's files as they were stored, by any connection
    QStringList errors{};
    int additions = 0;
    bool stalled = false;

    claPublishRun::Step Advance(bool next) {
      const claPublishRun::Walk walk = run.WalkOn(pos, next, local);
      if (walk.ConfirmAgain) return claPublishRun::Step::Confirm;
      pos = walk.Pos;
      if (walk.OpenLanes)
        for (int n = 1; n <= run.LaneCount(); ++n) run.LaneReady(n);
      if (walk.HandOut) HandOut();
      const claPublishRun::Decision step = run.StepAt(pos, local, false);
      pos = step.Pos;
      errors += step.EntryErrors;
      if (step.EndLanes) run.LanesEnded();
      return step.Kind;
    }

    void HandOut() {
      if (!run.BeginHandOut()) return;
      while (const std::optional<claPublishRun::Assignment> a = run.NextAssignment(local)) CheckOrder(*a);
      run.EndHandOut();
    }

    // The upload order of the list: pictures, the style, the pages, the start page.
    static int Tier(qsizetype pos) { return pos <= kC ? 0 : pos == kStyle ? 1 : pos < kStart ? 2 : 3; }

    // A file of a later tier only once every file of the tiers before is stored.
    void CheckOrder(const claPublishRun::Assignment& a) const {
      EXPECT_EQ(run.StateOf(a.Pos), claPublishRun::EntryState::Handed);
      EXPECT_EQ(run.LaneBook(a.Lane).Entry, a.Pos);
      CheckTiersBefore(a.Pos);
    }
    void CheckTiersBefore(qsizetype pos) const {
      for (qsizetype before = kA; before <= kStart; ++before) {
        const claSolvantoInfoFile::Entry* e = local->GetFileInfo(list.Remote(before));
        if (Tier(before) >= Tier(pos) || (e && e->DoNotOverwrite)) continue;
        EXPECT_EQ(run.StateOf(before), claPublishRun::EntryState::Done)
            << pos << " taken while " << before << " of an earlier tier is not through";
      }
    }

    // The lane that holds the lowest entry stores it and asks for more.
    bool StoreOnALane() {
      int lane = 0;
      for (int n = 1; n <= run.LaneCount(); ++n)
        if (run.LaneBook(n).Entry > 0 && (lane == 0 || run.LaneBook(n).Entry < run.LaneBook(lane).Entry)) lane = n;
      if (lane == 0) return false;
      storedByLanes.append(run.LaneBook(lane).Entry);
      spanInOrder.append(run.LaneBook(lane).Entry);
      run.LaneStored(lane, local);
      run.LaneReady(lane);
      HandOut();
      return true;
    }

    void ToTheEnd() {
      claPublishRun::Step step = Advance(true);
      for (int guard = 0; guard < 200; ++guard) {
        switch (step) {
          case claPublishRun::Step::Send:
            sentByRun.append(pos);
            if (run.ClaimedByRun(pos)) {
              // Taken as a lane's share: the tiers hold for it as for a lane's.
              CheckTiersBefore(pos);
              spanInOrder.append(pos);
            }
            run.StoredInside(list.Remote(pos));
            run.Stored(pos, local);
            step = Advance(true);
            continue;
          case claPublishRun::Step::Confirm:
            ++additions;
            run.AdditionUp();
            if (run.AdditionConfirmed()) HandOut();
            step = Advance(false);
            continue;
          case claPublishRun::Step::Wait:
            if (!StoreOnALane()) {
              stalled = true;
              return;
            }
            // As the client does: a connection that stores as a lane takes its share of a tier
            // just begun.
            if (run.Parked() && (run.ParkedMayGoOn() || run.RunMayClaim(local))) step = Advance(false);
            continue;
          case claPublishRun::Step::Removals:
          case claPublishRun::Step::End: return;
        }
      }
      stalled = true;
    }
  };
};

TEST_F(PublishWalk, TheLanesStoreTheFilesInTiersAndTheStartPageLast) {
  struct Case {
    const char* name;
    int connections;
    bool confirms;          // the server takes confirmations (and lanes are held for them)
    const char* unchanged;  // on the server unchanged, or empty
    int lanes;
    int runAtOnce = 1;  // above 1 the run's connection stores as a lane among them
  };
  const Case cases[] = {
      {"one connection walks alone", 1, true, "", 0},
      {"two lanes", 2, false, "", 2},
      {"three lanes", 3, false, "", 3},
      {"four lanes pass over an unchanged picture", 4, false, "media/b.png", 4},
      {"four lanes held for additions", 4, true, "", 4},
      {"more connections than files", 16, false, "", 7},
      {"bad input: no connection at all", 0, false, "", 0},
      {"the run's connection stores beside two lanes", 2, false, "", 2, 8},
      {"the run's connection stores beside four held lanes", 4, true, "", 4, 8},
      {"the run's connection alone sends several at once", 1, true, "", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.Finish();
    if (*c.unchanged) site.manifest.GetFileInfo(QString::fromLatin1(c.unchanged))->DoNotOverwrite = true;
    claPublishRun run(uploads);
    run.Begin();
    run.PlanConfirmations(&site.manifest);
    if (!c.confirms) run.ConfirmationsRefused();
    run.RunTakesAtOnce(c.runAtOnce);
    run.PlanLanes(c.connections, &site.manifest);
    EXPECT_EQ(run.LaneCount(), c.lanes);
    EXPECT_EQ(run.LanesActive(), c.lanes > 0);
    Drive drive{.run = run, .local = &site.manifest, .list = uploads};
    drive.ToTheEnd();
    ASSERT_FALSE(drive.stalled) << "the walk ends";
    EXPECT_TRUE(drive.errors.isEmpty()) << drive.errors.join(u'\n').toStdString();
    EXPECT_FALSE(run.AnyFailed());
    EXPECT_FALSE(run.LanesOpen());
    EXPECT_TRUE(std::is_sorted(drive.sentByRun.cbegin(), drive.sentByRun.cend())) << "the run's connection walks in list order";
    EXPECT_EQ(drive.sentByRun.last(), kFinal) << "the final manifest last";
    QList<qsizetype> sent = drive.sentByRun + drive.storedByLanes;
    std::sort(sent.begin(), sent.end());
    QList<qsizetype> expected;
    for (qsizetype pos = kTwin; pos <= kFinal; ++pos)
      if (!*c.unchanged || uploads.Remote(pos) != QString::fromLatin1(c.unchanged)) expected.append(pos);
    EXPECT_EQ(sent, expected) << "each entry once, the unchanged one never";
    if (c.lanes == 0) {
      EXPECT_TRUE(drive.storedByLanes.isEmpty());
      continue;
    }
    EXPECT_EQ(drive.spanInOrder.last(), kStart) << "the start page after every other file";
    if (c.runAtOnce > 1) {
      EXPECT_FALSE(drive.storedByLanes.isEmpty()) << "the lanes store beside the run's connection";
      // Four lanes in take each tier's few files before the run's connection is back for its share.
      if (c.lanes < 4) {
        EXPECT_GT(drive.spanInOrder.size(), drive.storedByLanes.size()) << "the run's connection stores its share";
      }
      continue;
    }
    EXPECT_EQ(drive.sentByRun, (QList<qsizetype>{kTwin, kProbe, kMedia, kFinal})) << "the lanes store every file";
    if (c.confirms) {
      EXPECT_GT(drive.additions, 0);
    }
  }
}

// Large files, each reaching the budget, whose stores on two lanes end together: the addition
// waits for the second check's answer, a round trip away, and names both files, so that one
// addition frees both lanes; the first check told alone would hold the second lane a whole
// addition more.
TEST_F(PublishRun, StoresThatEndTogetherAreConfirmedByOneAddition) {
  ListLargeFiles();
  const qsizetype final = uploads.Count();
  claPublishRun run(uploads);
  run.Begin();
  run.PlanConfirmations(&site.manifest);
  run.PlanLanes(2, &site.manifest);
  qsizetype pos = 0;
  bool handOut = false;
  for (int step = 0; step < 4; ++step) {
    const claPublishRun::Walk walk = run.WalkOn(pos, true, &site.manifest);
    pos = walk.Pos;
    if (walk.OpenLanes)
      for (int n = 1; n <= run.LanesStarted(); ++n) run.LaneReady(n);
    handOut = walk.HandOut;
  }
  ASSERT_TRUE(handOut);
  ASSERT_EQ(pos, final);
  ASSERT_TRUE(run.BeginHandOut());
  const auto first = run.NextAssignment(&site.manifest);
  const auto second = run.NextAssignment(&site.manifest);
  run.EndHandOut();
  ASSERT_TRUE(first && second);
  // Both transfers end; neither lane gets a file reserved, as each check will hold its lane.
  EXPECT_EQ(run.ReserveFor(first->Lane, &site.manifest), 0);
  EXPECT_EQ(run.ReserveFor(second->Lane, &site.manifest), 0);
  run.LaneStored(first->Lane, &site.manifest);
  run.LaneReady(first->Lane);
  EXPECT_GT(run.LaneBook(first->Lane).HoldUntil, 0);
  EXPECT_FALSE(run.AdditionDue()) << "the other lane's check is a round trip away";
  EXPECT_EQ(run.StepAt(final, &site.manifest, false).Kind, claPublishRun::Step::Wait);
  run.LaneStored(second->Lane, &site.manifest);
  run.LaneReady(second->Lane);
  ASSERT_TRUE(run.AdditionDue());
  ASSERT_EQ(run.StepAt(final, &site.manifest, false).Kind, claPublishRun::Step::Confirm);
  for (const qsizetype stored : {first->Pos, second->Pos})
    EXPECT_TRUE(run.Addition().contains(uploads.Remote(stored).toUtf8())) << uploads.Remote(stored).toStdString();
  run.AdditionUp();
  EXPECT_TRUE(run.AdditionConfirmed());
  EXPECT_EQ(run.LaneBook(first->Lane).HoldUntil, 0);
  EXPECT_EQ(run.LaneBook(second->Lane).HoldUntil, 0) << "one addition frees both lanes";
}

// A host short of passive ports refuses the run's own connection one: a lane that waits on the
// run, with its connection (and any passive port it asked for ahead) idle, leaves in its place,
// whether it waits for work or for the addition that names its files. A lane held for that
// addition left in place would keep the port the addition lacks, the run's connection refused
// login after login.
TEST_F(PublishRun, ALaneWaitingOnTheRunLeavesForItsRefusedConnection) {
  ListLargeFiles();
  const qsizetype final = uploads.Count();
  const struct Row {
    const char* name;
    bool stored;  // the lanes stored a file each, and are held for its addition
  } rows[] = {{"idle, logged in", false}, {"held for the addition", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    claPublishRun run(uploads);
    run.Begin();
    run.PlanConfirmations(&site.manifest);
    run.PlanLanes(2, &site.manifest);
    qsizetype pos = 0;
    for (int step = 0; step < 4; ++step) {
      const claPublishRun::Walk walk = run.WalkOn(pos, true, &site.manifest);
      pos = walk.Pos;
      if (walk.OpenLanes)
        for (int n = 1; n <= run.LanesStarted(); ++n) run.LaneReady(n);
    }
    ASSERT_EQ(pos, final);
    QList<qsizetype> stored;
    if (row.stored) {
      ASSERT_TRUE(run.BeginHandOut());
      const auto first = run.NextAssignment(&site.manifest);
      const auto second = run.NextAssignment(&site.manifest);
      run.EndHandOut();
      ASSERT_TRUE(first && second);
      stored = {first->Pos, second->Pos};
      for (const int lane : {first->Lane, second->Lane}) {
        run.LaneStored(lane, &site.manifest);
        run.LaneReady(lane);
        ASSERT_GT(run.LaneBook(lane).HoldUntil, 0);
      }
      ASSERT_TRUE(run.AdditionDue());
    }
    const int left = run.IdleLaneRefused();
    ASSERT_GT(left, 0) << "no lane left for the refused connection";
    EXPECT_TRUE(run.LaneBook(left).Ended);
    EXPECT_EQ(run.HostTook(), 2) << "the run's own connection and the lane that stays";
    const int other = left == 1 ? 2 : 1;
    EXPECT_FALSE(run.LaneBook(other).Ended);
    if (!row.stored) continue;
    // The addition still names both files, and frees the lane that stays.
    ASSERT_EQ(run.StepAt(final, &site.manifest, false).Kind, claPublishRun::Step::Confirm);
    for (const qsizetype file : stored)
      EXPECT_TRUE(run.Addition().contains(uploads.Remote(file).toUtf8())) << uploads.Remote(file).toStdString();
    run.AdditionUp();
    EXPECT_TRUE(run.AdditionConfirmed());
    EXPECT_EQ(run.LaneBook(other).HoldUntil, 0);
  }
}

// The lanes that logged in ahead of the walk held the host's room beside the run's own connection:
// once one of them ended there (refused), what the host held at once then is the least the run
// learns, also where the walk lets a lane of them go for want of files; never more than the walk
// itself saw, nor anything without a refusal.
TEST_F(PublishRun, WhatTheHostHeldAheadOfTheWalkIsTheLeastItLearns) {
  ListLargeFiles();
  const struct Row {
    const char* name;
    int heldAhead;  // 0: not told
    bool refused;   // lane 1 ended before its login
    int took;
  } rows[] = {
      {"a refusal, nothing held ahead told", 0, true, 2},
      {"a refusal beside three held ahead", 3, true, 3},
      {"a refusal beside fewer held ahead than the walk sees", 1, true, 2},
      {"no refusal", 3, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    claPublishRun run(uploads);
    run.Begin();
    run.PlanConfirmations(&site.manifest);
    run.PlanLanes(2, &site.manifest);
    qsizetype pos = 0;
    bool opened = false;
    for (int step = 0; step < 4 && !opened; ++step) {
      const claPublishRun::Walk walk = run.WalkOn(pos, true, &site.manifest);
      pos = walk.Pos;
      opened = walk.OpenLanes;
    }
    ASSERT_TRUE(opened);
    ASSERT_EQ(run.LanesStarted(), 2);
    if (row.heldAhead > 0) run.HeldAtOnceAhead(row.heldAhead);
    if (row.refused) run.LaneEnded(1, claPublishRun::LaneExit::Lost);
    else run.LaneReady(1);
    run.LaneReady(2);
    EXPECT_EQ(run.HostTook(), row.took);
  }
}

TEST_F(PublishWalk, AHeldLaneWaitsForTheAdditionAndGivesItsReservedFileBack) {
  claPublishRun run(uploads);
  run.Begin();
  run.PlanConfirmations(&site.manifest);
  ASSERT_EQ(run.Budget(), (30 + 30 + 10 + 6 + 10 + 4800 + 17) / 100);
  run.PlanLanes(2, &site.manifest);
  // The run's connection sends the twin, the probe and the folder, then waits at the span's end.
  qsizetype pos = 0;
  for (const qsizetype expected : {kTwin, kProbe, kMedia}) {
    const claPublishRun::Walk walk = run.WalkOn(pos, true, &site.manifest);
    pos = walk.Pos;
    ASSERT_EQ(pos, expected);
    if (walk.OpenLanes)
      for (int n = 1; n <= run.LaneCount(); ++n) run.LaneReady(n);
    EXPECT_EQ(run.StepAt(pos, &site.manifest, false).Kind, claPublishRun::Step::Send);
  }
  EXPECT_TRUE(run.LanesOpen()) << "the lanes connect once the walk is in the span";
  const claPublishRun::Walk parked = run.WalkOn(pos, true, &site.manifest);
  EXPECT_EQ(parked.Pos, kFinal) << "the span's files are the lanes'";
  ASSERT_TRUE(parked.HandOut);
  ASSERT_TRUE(run.BeginHandOut());
  const auto first = run.NextAssignment(&site.manifest);
  const auto second = run.NextAssignment(&site.manifest);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Pos, kA);
  EXPECT_EQ(second->Pos, kB);
  EXPECT_FALSE(run.NextAssignment(&site.manifest)) << "no lane idle";
  run.EndHandOut();
  EXPECT_EQ(run.StepAt(kFinal, &site.manifest, false).Kind, claPublishRun::Step::Wait);

  // a.png's store stays below the budget: the next picture is reserved while its check goes.
  EXPECT_EQ(run.ReserveFor(first->Lane, &site.manifest), kC);
  EXPECT_EQ(run.LaneBook(first->Lane).Reserved, kC);
  EXPECT_EQ(run.ReserveFor(second->Lane, &site.manifest), 0) << "the style waits for the pictures' checks";
  // b.png's store comes first and brings the budget only with a.png's: no hold yet.
  EXPECT_FALSE(run.LaneStored(second->Lane, &site.manifest));
  EXPECT_EQ(run.LaneBook(second->Lane).HoldUntil, 0);
  // a.png's store reaches the budget: its lane is held and gives c.png back.
  EXPECT_TRUE(run.LaneStored(first->Lane, &site.manifest));
  EXPECT_EQ(run.LaneBook(first->Lane).Reserved, 0);
  EXPECT_EQ(run.StateOf(kC), claPublishRun::EntryState::Waiting);
  EXPECT_GT(run.LaneBook(first->Lane).HoldUntil, 0);
  run.LaneReady(first->Lane);
  run.LaneReady(second->Lane);
  // c.png goes back to the other lane; the held one gets nothing.
  ASSERT_TRUE(run.BeginHandOut());
  const auto third = run.NextAssignment(&site.manifest);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->Lane, second->Lane);
  EXPECT_EQ(third->Pos, kC);
  EXPECT_FALSE(run.NextAssignment(&site.manifest)) << "the held lane waits for the addition";
  run.EndHandOut();
  // The unconfirmed bytes reach the threshold and a lane waits: the parked connection confirms.
  EXPECT_TRUE(run.AdditionDue());
  ASSERT_TRUE(run.ParkedMayGoOn());
  EXPECT_EQ(run.StepAt(kFinal, &site.manifest, false).Kind, claPublishRun::Step::Confirm);
  EXPECT_TRUE(run.AdditionUnderWay());
  EXPECT_EQ(run.StepAt(kFinal, &site.manifest, false).Kind, claPublishRun::Step::Wait) << "one addition at a time";
  EXPECT_TRUE(run.WalkOn(kFinal, false, &site.manifest).ConfirmAgain) << "a retry sends the addition again";
  run.AdditionUp();
  EXPECT_TRUE(run.AdditionConfirmed());
  EXPECT_EQ(run.LaneBook(first->Lane).HoldUntil, 0);
  ASSERT_TRUE(run.BeginHandOut());
  // The tier of c.png is not through: the style waits for it.
  EXPECT_FALSE(run.NextAssignment(&site.manifest));
  run.EndHandOut();
  run.LaneStored(third->Lane, &site.manifest);
  run.LaneReady(third->Lane);
  ASSERT_TRUE(run.BeginHandOut());
  const auto style = run.NextAssignment(&site.manifest);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->Pos, kStyle);
  run.EndHandOut();
}

TEST_F(PublishWalk, ALanesEndGivesItsEntriesToTheOthersOrFailsTheRun) {
  enum class Ends { RefusedDataConnection, NeverLoggedIn, FailedLoggedIn, LastRefusedParked };
  struct Case {
    const char* name;
    Ends ends;
    claPublishRun::AfterLane then;
    bool sayFewer;
  };
  const Case cases[] = {
      {"a lane refused a data connection: its file goes to another", Ends::RefusedDataConnection,
       claPublishRun::AfterLane::HandOut, true},
      {"a lane the server never let in", Ends::NeverLoggedIn, claPublishRun::AfterLane::HandOut, true},
      {"a lane failing once logged in fails the run", Ends::FailedLoggedIn, claPublishRun::AfterLane::FailRun, false},
      {"no lane left: the run's connection takes the rest", Ends::LastRefusedParked, claPublishRun::AfterLane::RunAlone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claPublishRun run(uploads);
    qsizetype pos = 0;
    ASSERT_NO_FATAL_FAILURE(WalkToTheSpan(run, 2, pos));
    ASSERT_EQ(pos, kMedia);
    // Lane 2 is in; lane 1 only when the case lets it.
    run.LaneReady(2);
    if (c.ends != Ends::NeverLoggedIn) run.LaneReady(1);
    ASSERT_TRUE(run.WalkOn(pos, true, &site.manifest).HandOut);
    pos = kFinal;
    ASSERT_TRUE(run.BeginHandOut());
    while (run.NextAssignment(&site.manifest)) {
    }
    run.EndHandOut();
    const qsizetype entry = run.LaneBook(1).Entry;
    EXPECT_EQ(entry > 0, c.ends != Ends::NeverLoggedIn);
    if (c.ends == Ends::RefusedDataConnection || c.ends == Ends::LastRefusedParked) run.LaneRefused(1);
    if (c.ends == Ends::LastRefusedParked) {
      // Lane 2 went first, refused as well, before it stored anything.
      run.LaneRefused(2);
      EXPECT_TRUE(run.LaneEnded(2).SayFewer);
    }
    const claPublishRun::LaneEnd end = run.LaneEnded(1);
    EXPECT_EQ(end.Then, c.then);
    EXPECT_EQ(end.SayFewer, c.sayFewer && c.ends != Ends::LastRefusedParked) << "said once a run";
    EXPECT_TRUE(run.LaneBook(1).Ended);
    EXPECT_EQ(run.LaneBook(1).Entry, 0);
    switch (c.ends) {
      case Ends::RefusedDataConnection: {
        EXPECT_EQ(run.StateOf(entry), claPublishRun::EntryState::Waiting);
        // Lane 2 stores its file and gets lane 1's.
        run.LaneStored(2, &site.manifest);
        run.LaneReady(2);
        ASSERT_TRUE(run.BeginHandOut());
        const auto next = run.NextAssignment(&site.manifest);
        run.EndHandOut();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->Lane, 2);
        EXPECT_EQ(next->Pos, entry);
        break;
      }
      case Ends::NeverLoggedIn: EXPECT_FALSE(run.LanesDone()); break;
      case Ends::FailedLoggedIn: EXPECT_EQ(run.StateOf(entry), claPublishRun::EntryState::Done); break;
      case Ends::LastRefusedParked: {
        EXPECT_FALSE(run.LanesActive());
        EXPECT_FALSE(run.Parked());
        // The walk goes back over the span for every file, in list order.
        QList<qsizetype> walked;
        claPublishRun::Walk walk = run.WalkOn(pos, false, &site.manifest);
        while (walk.Pos < kFinal) {
          walked.append(walk.Pos);
          ASSERT_LT(walked.size(), 20);
          walk = run.WalkOn(walk.Pos, true, &site.manifest);
        }
        EXPECT_EQ(walked, (QList<qsizetype>{kA, kB, kC, kStyle, kOther, kPage, kStart}));
        EXPECT_EQ(run.StepAt(walk.Pos, &site.manifest, false).Kind, claPublishRun::Step::Send) << "then the final manifest";
        EXPECT_TRUE(run.StepAt(walk.Pos, &site.manifest, false).EntryErrors.isEmpty());
        break;
      }
    }
  }
  // Bad input: a lane number the run never gave has an empty book and changes nothing.
  claPublishRun run(uploads);
  run.PlanLanes(2, &site.manifest);
  run.LaneReady(9);
  EXPECT_FALSE(run.LaneBook(9).LoggedIn);
  EXPECT_EQ(run.ReserveFor(0, &site.manifest), 0);
}

// A lane whose connection went once it was in (idle, or with its transfer cut) fails nothing:
// its file goes first in line again and the lane is made anew while work is left; a file lost
// kMaxCuts times counts as failed and goes no more; a lane lost with nothing left is just gone.
TEST_F(PublishWalk, ALostLaneHandsItsFileOnAndIsMadeAnewWhileWorkIsLeft) {
  struct Case {
    const char* name;
    bool busy;      // lane 1 holds a file when it is lost
    int cutBefore;  // how often that file was lost before
    bool workLeft;  // files still wait to be handed out
    claPublishRun::AfterLane then;
    bool gaveUp;
  };
  const Case cases[] = {
      {"lost mid-file: the file goes back, the lane anew", true, 0, true, claPublishRun::AfterLane::Reopen, false},
      {"lost while idle with files waiting: made anew", false, 0, true, claPublishRun::AfterLane::Reopen, false},
      {"lost mid-file, the last file out: made anew for it", true, 0, false, claPublishRun::AfterLane::Reopen, false},
      {"lost while idle, nothing left: gone", false, 0, false, claPublishRun::AfterLane::HandOut, false},
      // The later tiers wait for the pictures' tier: the lane is made anew for them.
      {"the file's third loss: it fails, named", true, claPublishRun::kMaxCuts - 1, false,
       claPublishRun::AfterLane::Reopen, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claPublishRun run(uploads);
    // The pictures' tier, one to each lane, c.png waiting.
    std::optional<claPublishRun::Assignment> first, second;
    ASSERT_NO_FATAL_FAILURE(OneFileToEachOfTwoLanes(run, first, second));
    const int lost = 1;
    const int other = 2;
    const qsizetype held = run.LaneBook(lost).Entry;
    ASSERT_GT(held, 0);
    for (int cut = 0; cut < c.cutBefore; ++cut) {
      // Lost before, on connections made anew for it, each time handed out again to this lane.
      ASSERT_EQ(run.LaneEnded(lost, claPublishRun::LaneExit::Lost).Then, claPublishRun::AfterLane::Reopen);
      run.LaneReady(lost);
      ASSERT_TRUE(run.BeginHandOut());
      const auto again = run.NextAssignment(&site.manifest);
      run.EndHandOut();
      ASSERT_TRUE(again);
      ASSERT_EQ(again->Pos, held) << "a file given back goes first";
    }
    if (!c.busy) {
      run.LaneStored(lost, &site.manifest);
      run.LaneReady(lost);
    }
    if (!c.workLeft) {
      // The other lane takes every file left, up to the start page, its tier last.
      run.LaneStored(other, &site.manifest);
      run.LaneReady(other);
      for (int guard = 0; guard < 20; ++guard) {
        ASSERT_TRUE(run.BeginHandOut());
        const auto next = run.NextAssignment(&site.manifest);
        run.EndHandOut();
        if (!next) break;
        if (next->Lane == lost) {
          // The idle lost lane must not take work here: give it back as a loss would.
          FAIL() << "the idle lane took a file";
        }
        run.LaneStored(other, &site.manifest);
        run.LaneReady(other);
      }
    }
    const claPublishRun::LaneEnd end = run.LaneEnded(lost, claPublishRun::LaneExit::Lost);
    EXPECT_EQ(end.Then, c.then);
    EXPECT_FALSE(end.SayFewer) << "a lost lane is no refused one";
    EXPECT_EQ(end.GaveUp.isEmpty(), !c.gaveUp);
    EXPECT_EQ(run.FailedEntries().contains(uploads.Remote(held)), c.gaveUp && c.busy);
    if (c.busy && !c.gaveUp) {
      EXPECT_EQ(run.StateOf(held), claPublishRun::EntryState::Waiting);
      EXPECT_FALSE(run.LanesDone()) << "the file given back is still to store";
    }
    if (c.gaveUp) EXPECT_EQ(run.StateOf(held), claPublishRun::EntryState::Done);
    if (end.Then == claPublishRun::AfterLane::Reopen) {
      // The lane's book starts anew: in once its new connection is, and it takes the file.
      EXPECT_FALSE(run.LaneBook(lost).Ended);
      EXPECT_FALSE(run.LaneBook(lost).LoggedIn);
      EXPECT_EQ(run.LaneBook(lost).Reopened, c.cutBefore + 1);
      run.LaneReady(lost);
      if (c.busy && !c.gaveUp) {
        ASSERT_TRUE(run.BeginHandOut());
        const auto back = run.NextAssignment(&site.manifest);
        run.EndHandOut();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Lane, lost);
        EXPECT_EQ(back->Pos, held);
      }
    } else {
      EXPECT_TRUE(run.LaneBook(lost).Ended);
    }
  }
  // Made anew kMaxReopens times, a lane lost again is gone; the other one carries the rest.
  claPublishRun run(uploads);
  run.Begin();
  run.PlanLanes(2, &site.manifest);
  qsizetype pos = 0;
  for (int step = 0; step < 3; ++step) pos = run.WalkOn(pos, true, &site.manifest).Pos;
  run.LaneReady(2);
  ASSERT_TRUE(run.WalkOn(pos, true, &site.manifest).HandOut);
  for (int reopen = 0; reopen < claPublishRun::kMaxReopens; ++reopen) {
    run.LaneReady(1);
    ASSERT_EQ(run.LaneEnded(1, claPublishRun::LaneExit::Lost).Then, claPublishRun::AfterLane::Reopen);
  }
  run.LaneReady(1);
  EXPECT_EQ(run.LaneEnded(1, claPublishRun::LaneExit::Lost).Then, claPublishRun::AfterLane::HandOut);
  EXPECT_TRUE(run.LaneBook(1).Ended);
  EXPECT_EQ(run.LaneEnded(1, claPublishRun::LaneExit::Lost).Then, claPublishRun::AfterLane::HandOut)
      << "an end told twice changes nothing";
}

// A lane lost while idle when no file can go to it (the tier before still goes up on another)
// is not made again at once: a server that ends quiet sessions would end it again, and each
// time costs a login. It rests, and its connection is made again once a file waits for it.
TEST_F(PublishWalk, ALaneLostIdleBeforeItsTierRestsUntilAFileWaitsForIt) {
  claPublishRun run(uploads);
  std::optional<claPublishRun::Assignment> first, second;
  ASSERT_NO_FATAL_FAILURE(OneFileToEachOfTwoLanes(run, first, second));
  const int idle = first->Lane;
  const int busy = second->Lane;
  // The idle lane takes the tier's last file too and stores it; the busy one still stores.
  run.LaneStored(idle, &site.manifest);
  run.LaneReady(idle);
  ASSERT_TRUE(run.BeginHandOut());
  const auto last = run.NextAssignment(&site.manifest);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Lane, idle);
  EXPECT_FALSE(run.NextAssignment(&site.manifest)) << "nothing of the next tier before this one is through";
  run.EndHandOut();
  run.LaneStored(idle, &site.manifest);
  run.LaneReady(idle);
  ASSERT_TRUE(run.BeginHandOut());
  EXPECT_FALSE(run.NextAssignment(&site.manifest));
  run.EndHandOut();

  const claPublishRun::LaneEnd end = run.LaneEnded(idle, claPublishRun::LaneExit::Lost);
  EXPECT_EQ(end.Then, claPublishRun::AfterLane::Rests);
  EXPECT_TRUE(run.LaneBook(idle).Ended);
  EXPECT_TRUE(run.WakeResting(&site.manifest).empty()) << "woken while no file can go to it";
  EXPECT_EQ(run.AnotherLanes(&site.manifest), 0) << "a lane opened for files that cannot go yet";

  // The tier is through: the lane is made again, counted as a login, and takes the next tier.
  run.LaneStored(busy, &site.manifest);
  run.LaneReady(busy);
  EXPECT_EQ(run.WakeResting(&site.manifest), std::vector<int>{idle});
  EXPECT_FALSE(run.LaneBook(idle).Ended);
  EXPECT_EQ(run.LaneBook(idle).Reopened, 1);
  EXPECT_TRUE(run.WakeResting(&site.manifest).empty()) << "woken twice";
  run.LaneReady(idle);
  ASSERT_TRUE(run.BeginHandOut());
  bool idleTook = false;
  while (const auto next = run.NextAssignment(&site.manifest)) idleTook = idleTook || next->Lane == idle;
  run.EndHandOut();
  EXPECT_TRUE(idleTook) << "the lane made again took nothing";
}

// Connections that end because the server stopped answering say nothing of the file they were
// taking: the file goes again, is never given up for those cuts, and the time-outs in a row end
// the run, the file not published.
TEST_F(PublishWalk, TimeOutsEndTheRunAndCountNoCutAgainstTheFile) {
  claPublishRun run(uploads);
  std::optional<claPublishRun::Assignment> first, second;
  ASSERT_NO_FATAL_FAILURE(OneFileToEachOfTwoLanes(run, first, second));
  const int lane = first->Lane;
  const qsizetype file = run.LaneBook(lane).Entry;
  for (int timeOut = 1; timeOut < claPublishRun::kTimeOutsInARow; ++timeOut) {
    SCOPED_TRACE(timeOut);
    ASSERT_TRUE(run.ConnectionTimedOut());
    const claPublishRun::LaneEnd end = run.LaneEnded(lane, claPublishRun::LaneExit::TimedOut);
    EXPECT_TRUE(end.GaveUp.isEmpty()) << end.GaveUp.join(u' ').toStdString();
    ASSERT_EQ(end.Then, claPublishRun::AfterLane::Reopen);
    run.LaneReady(lane);
    ASSERT_TRUE(run.BeginHandOut());
    const auto again = run.NextAssignment(&site.manifest);
    run.EndHandOut();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Lane, lane);
    EXPECT_EQ(again->Pos, file);
  }
  EXPECT_FALSE(run.ConnectionTimedOut()) << "the last time-out in a row";
  EXPECT_EQ(run.LaneEnded(lane, claPublishRun::LaneExit::TimedOut).Then, claPublishRun::AfterLane::FailRun);
  EXPECT_TRUE(run.FailedEntries().contains(uploads.Remote(file)));
}

// A file a lost connection had begun is on its way to another one, no failure; but were the run
// to end now, the server may lack it: the user's list of what was not published names it until
// a connection has stored it.
TEST_F(PublishWalk, AFileALostLaneHadBegunIsNamedNotPublishedUntilStored) {
  claPublishRun run(uploads);
  std::optional<claPublishRun::Assignment> first, second;
  ASSERT_NO_FATAL_FAILURE(OneFileToEachOfTwoLanes(run, first, second));
  const qsizetype lostFile = run.LaneBook(first->Lane).Entry;
  const qsizetype otherFile = run.LaneBook(second->Lane).Entry;
  ASSERT_EQ(run.LaneEnded(first->Lane, claPublishRun::LaneExit::Lost).Then, claPublishRun::AfterLane::Reopen);
  EXPECT_FALSE(run.AnyFailed()) << "a file given back is no failure";
  EXPECT_EQ(run.NotPublished(), QStringList{uploads.Remote(lostFile)});
  EXPECT_FALSE(run.NotPublished().contains(uploads.Remote(otherFile))) << "a file still storing is not in doubt";
  // Taken up again on the connection made anew, and stored.
  run.LaneReady(first->Lane);
  ASSERT_TRUE(run.BeginHandOut());
  const auto again = run.NextAssignment(&site.manifest);
  run.EndHandOut();
  ASSERT_TRUE(again);
  ASSERT_EQ(again->Pos, lostFile);
  run.LaneStored(first->Lane, &site.manifest);
  EXPECT_TRUE(run.NotPublished().isEmpty());
}

// The server fails one connection after another by silence: the run counts the time-outs over
// all its connections, a store in between starts the count anew, and once the server has failed
// a few connections in a row, however many the run has, no connection is made again: a lane lost
// then fails the run with the file it had begun.
TEST_F(PublishWalk, TimeOutsInARowOverEveryConnectionEndTheRun) {
  for (const int lanes : {1, 2, 4}) {
    SCOPED_TRACE(lanes);
    claPublishRun run(uploads);
    qsizetype pos = 0;
    if (lanes > 1) {
      ASSERT_NO_FATAL_FAILURE(WalkToTheSpan(run, lanes, pos));
    } else {
      run.Begin();
      run.PlanLanes(1, &site.manifest);
    }
    const int allowed = claPublishRun::kTimeOutsInARow;
    for (int t = 1; t < allowed; ++t) EXPECT_TRUE(run.ConnectionTimedOut()) << t;
    // A store between the time-outs: the server answers after all.
    run.Stored(kMedia, &site.manifest);
    EXPECT_EQ(run.TimeOutsInARow(), 0);
    for (int t = 1; t < allowed; ++t) EXPECT_TRUE(run.ConnectionTimedOut()) << t;
    EXPECT_FALSE(run.ServerStoppedAnswering());
    EXPECT_FALSE(run.ConnectionTimedOut()) << "the last time-out allowed in a row";
    EXPECT_TRUE(run.ServerStoppedAnswering());
    EXPECT_FALSE(run.ConnectionTimedOut()) << "and every one after it";
    if (lanes == 1) continue;
    qsizetype begun = 0;
    claPublishRun::LaneEnd end;
    ASSERT_NO_FATAL_FAILURE(LoseTheFirstLaneHanded(run, pos, begun, end));
    EXPECT_EQ(end.Then, claPublishRun::AfterLane::FailRun) << "no connection is made anew";
    EXPECT_TRUE(run.FailedEntries().contains(uploads.Remote(begun)));
  }
}

// Every end of a connection costs a login when its work goes on, a close, a drop or a refusal
// as a time-out. Each connection counts its logins since it last confirmed a file, the one it is
// logged in with among them; once those of all connections reach a few per connection, none is
// made again. The run says where the server ended the last one, and a lane lost then fails the
// run, the file it had begun not published.
TEST_F(PublishWalk, LoginsThatConfirmNothingEndTheRunAfterAFewPerConnection) {
  for (const int lanes : {1, 2, 4}) {
    SCOPED_TRACE(lanes);
    claPublishRun run(uploads);
    qsizetype pos = 0;
    int connections = 1;
    if (lanes > 1) {
      ASSERT_NO_FATAL_FAILURE(WalkToTheSpan(run, lanes, pos));
      connections += lanes;
      for (int n = 1; n <= lanes; ++n) run.LoginBegins(n);
    } else {
      run.Begin();
      run.PlanLanes(1, &site.manifest);
    }
    const int allowed = claPublishRun::kLoginsPerConnection * connections;
    ASSERT_EQ(run.LoginsAllowed(), allowed);
    EXPECT_EQ(run.LoginsInARow(), connections) << "every connection is logged in and has confirmed nothing";
    // The run's own connection gets through a confirmation once it goes on to confirm another
    // in the same login (a server may end it right after each); the lanes' logins still count.
    run.Stored(kMedia, &site.manifest);
    EXPECT_EQ(run.LoginsInARow(), connections) << "one confirmation alone got the login through";
    run.Stored(kMedia, &site.manifest);
    EXPECT_EQ(run.LoginsInARow(), connections - 1);
    for (int n = run.LoginsInARow(); n < allowed; ++n)
      EXPECT_TRUE(run.LoginAgain(0, QStringLiteral("after a.png was stored, before its check")).isEmpty()) << n;
    const QString why = run.LoginAgain(lanes > 1 ? 1 : 0);
    EXPECT_TRUE(why.contains(QStringLiteral("%1 logins in a row").arg(allowed))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("after a.png was stored, before its check"))) << why.toStdString();
    EXPECT_FALSE(run.LoginAgain(0).isEmpty()) << "and every one after it";
    // Additions up are the run's own connection's confirmations: past one, its logins count no more.
    run.AdditionUp();
    EXPECT_FALSE(run.LoginAgain(0).isEmpty()) << "one addition alone got the login through";
    run.AdditionUp();
    EXPECT_TRUE(run.LoginAgain(0).isEmpty());
    if (lanes == 1) continue;
    // Spent again, over the lanes: a lane lost now is not made again.
    while (run.LoginAgain(2).isEmpty()) ASSERT_LE(run.LoginsInARow(), allowed);
    qsizetype begun = 0;
    claPublishRun::LaneEnd end;
    ASSERT_NO_FATAL_FAILURE(LoseTheFirstLaneHanded(run, pos, begun, end));
    EXPECT_EQ(end.Then, claPublishRun::AfterLane::FailRun) << "no connection is made anew";
    EXPECT_TRUE(end.Why.contains(QStringLiteral("in a row"))) << end.Why.toStdString();
    EXPECT_TRUE(run.NotPublished().contains(uploads.Remote(begun))) << "the file it had begun is not on the server";
  }
}

// A file whose connection ends before its check is cut, whichever connection carries it: the
// cuts a lane's transport meets as it makes its connection again count with those of the lanes
// lost, and the third gives the file up.
TEST_F(PublishWalk, TheCutsOfAFileCountOverEveryConnectionThatCarriesIt) {
  claPublishRun run(uploads);
  std::optional<claPublishRun::Assignment> first, second;
  ASSERT_NO_FATAL_FAILURE(OneFileToEachOfTwoLanes(run, first, second));
  const int lane = first->Lane;
  const qsizetype file = run.LaneBook(lane).Entry;
  EXPECT_TRUE(run.LaneFileCut(lane)) << "its first cut: the transport makes its connection again";
  ASSERT_EQ(run.LaneEnded(lane, claPublishRun::LaneExit::Lost).Then, claPublishRun::AfterLane::Reopen) << "its second";
  run.LaneReady(lane);
  ASSERT_TRUE(run.BeginHandOut());
  const auto again = run.NextAssignment(&site.manifest);
  run.EndHandOut();
  ASSERT_TRUE(again);
  ASSERT_EQ(again->Pos, file);
  EXPECT_FALSE(run.LaneFileCut(again->Lane)) << "the third is its last: no connection for it again";
  const claPublishRun::LaneEnd end = run.LaneEnded(again->Lane, claPublishRun::LaneExit::Lost);
  EXPECT_EQ(end.GaveUp, QStringList{uploads.Remote(file)});
  EXPECT_TRUE(run.FailedEntries().contains(uploads.Remote(file)));
}

// Once nothing is left to hand out, the idle lanes quit: they would only wait for the server to
// close them. A busy lane stays, and while files wait none quits.
// Lanes whose logins are still under way when the walk parks at the span's end: the run's
// connection does not wait for them but stores the span's next files itself, as many as it
// sends at once and of one tier, in list order, until a lane is in. The lane then gets what is
// left once the run's connection has parked again, a later tier only after the run's files of
// the tier before are through.
TEST_F(PublishWalk, TheRunStoresTheSpansFilesItselfUntilALaneIsIn) {
  const struct {
    int atOnce;
    QList<qsizetype> byRun;
    qsizetype laneFirst;
  } rows[] = {// One at a time: a file per step, as long as no lane is in.
              {1, {kA, kB}, kC},
              // Several at once: its share of the pictures over three connections, one each time,
              // and never the whole tier while the lanes log in.
              {3, {kA, kB}, kC}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.atOnce);
    claPublishRun run(uploads);
    run.RunTakesAtOnce(row.atOnce);
    qsizetype pos = 0;
    ASSERT_NO_FATAL_FAILURE(WalkToTheSpan(run, 2, pos));
    std::optional<claPublishRun::Assignment> laneGot;
    QList<qsizetype> byRun;
    for (int step = 0; step < 20 && !laneGot; ++step) {
      const claPublishRun::Walk walk = run.WalkOn(pos, true, &site.manifest);
      if (walk.HandOut && run.BeginHandOut()) {
        laneGot = run.NextAssignment(&site.manifest);
        run.EndHandOut();
      }
      const claPublishRun::Decision next = run.StepAt(walk.Pos, &site.manifest, false);
      if (next.Kind == claPublishRun::Step::Wait) break;
      ASSERT_EQ(next.Kind, claPublishRun::Step::Send);
      ASSERT_TRUE(run.ClaimedByRun(next.Pos)) << next.Pos;
      byRun.append(next.Pos);
      pos = next.Pos;
      // The first lane is in as the run's connection takes its second file.
      if (byRun.size() == 2) run.LaneReady(1);
    }
    EXPECT_EQ(byRun, row.byRun);
    ASSERT_TRUE(laneGot) << "the lane got nothing";
    EXPECT_EQ(laneGot->Lane, 1);
    EXPECT_EQ(laneGot->Pos, row.laneFirst);
    // The next tier waits for the lane's picture, whichever connection stores as a lane.
    EXPECT_EQ(run.StepAt(kFinal, &site.manifest, false).Kind, claPublishRun::Step::Wait);
  }
}

// A run's own connection that sends several entries at once (an SFTP session) is one lane among
// the others for the span's files: at the span's end it takes its share, lanes in or not, and the
// lanes' shares count it. One that sends one at a time (FTP) keeps to the folders once a lane is
// in. Twenty files of one tier over three lanes and the run's connection.
TEST_F(PublishWalk, ARunThatSendsSeveralAtOnceStoresItsShareBesideTheLanes) {
  const struct {
    const char* name;
    int runAtOnce;
    int laneAtOnce;
    bool lanesIn;              // when the walk reaches the span's end; else right after its claim
    qsizetype runClaims;       // what the run's connection takes at the span's end
    QList<qsizetype> batches;  // what the lanes get there, or once they are in
  } rows[] = {
      {"one at a time, the lanes in", 1, 1, true, 0, {1, 1, 1}},
      {"several at once, the lanes in", 32, 32, true, 5, {5, 5, 5}},
      {"several at once, the lanes still logging in", 32, 32, false, 5, {5, 5, 5}},
  };
  claTestSite many;
  many.folder = mTemp.filePath(QStringLiteral("twenty"));
  QDir().mkpath(many.folder);
  claUploadList list;
  list.Append({many.folder + QStringLiteral("/media"), QStringLiteral("media/")});
  for (int i = 0; i < 20; ++i) {
    const QString name = QStringLiteral("media/f%1.bin").arg(i, 2, 10, QChar(u'0'));
    many.Write(name, QByteArray(1000, 'f'));
    list.Append({many.folder + u'/' + name, name});
  }
  many.Finish();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    claPublishRun run(list);
    run.Begin();
    run.PlanConfirmations(&many.manifest);
    run.ConfirmationsRefused();
    run.RunTakesAtOnce(row.runAtOnce);
    run.PlanLanes(3, &many.manifest);
    ASSERT_EQ(run.LaneCount(), 3);
    QList<qsizetype> batches;
    const auto handOut = [&] {
      if (!run.BeginHandOut()) return;
      while (const auto a = run.NextAssignment(&many.manifest)) batches.append(a->Entries.size());
      run.EndHandOut();
    };
    const auto lanesIn = [&] {
      for (int n = 1; n <= 3; ++n) {
        run.LaneTakesAtOnce(n, row.laneAtOnce);
        run.LaneReady(n);
      }
    };
    qsizetype pos = 0;
    claPublishRun::Walk walk;
    do {
      walk = run.WalkOn(pos, true, &many.manifest);
      pos = walk.Pos;
      if (walk.OpenLanes && row.lanesIn) lanesIn();
      if (walk.HandOut) handOut();
    } while (pos < list.Count() + 1 && !run.Parked());
    const claPublishRun::Decision step = run.StepAt(pos, &many.manifest, false);
    qsizetype claimed = 0;
    for (qsizetype at = 1; at <= list.Count(); ++at) claimed += run.ClaimedByRun(at) ? 1 : 0;
    EXPECT_EQ(claimed, row.runClaims);
    EXPECT_EQ(step.Kind, row.runClaims > 0 ? claPublishRun::Step::Send : claPublishRun::Step::Wait);
    if (!row.lanesIn) {
      lanesIn();
      handOut();
    }
    EXPECT_EQ(batches, row.batches);
  }
}

// The lanes take a file as soon as every folder before it in the list is made, not once the
// run's connection has made them all; and nothing before the probe's check, however early they
// are in. A file at the top, then two folders with files inside, over three lanes.
TEST_F(PublishWalk, ALaneTakesAFileOnceTheFoldersBeforeItAreMade) {
  claTestSite tree;
  tree.folder = mTemp.filePath(QStringLiteral("tree"));
  QDir().mkpath(tree.folder);
  for (const char* name : {"top.png", "f1/a.png", "f1/b.png", "f2/c.png"}) tree.Write(QString::fromLatin1(name), "x");
  tree.Finish();
  WriteAll(mTemp.filePath(QString(kServerCheck)), "<?php");
  claUploadList list;
  list.Append({tree.folder + u'/' + kUpdatingManifest, QString(kManifest)});
  list.Append({mTemp.filePath(QString(kServerCheck)), QString(kServerCheck)});
  for (const char* name : {"top.png", "f1/", "f1/a.png", "f1/b.png", "f2/", "f2/c.png"}) {
    const QString remote = QString::fromLatin1(name);
    list.Append({tree.folder + u'/' + (remote.endsWith(u'/') ? remote.chopped(1) : remote), remote});
  }
  list.Append({tree.folder + u'/' + kManifest, QString(kManifest)});
  enum : qsizetype { kTop = 3, kF1, kA1, kB1, kF2, kC2, kEnd };
  claPublishRun run(list);
  run.Begin();
  run.PlanConfirmations(&tree.manifest);
  run.ConfirmationsRefused();
  run.PlanLanes(3, &tree.manifest);
  ASSERT_EQ(run.LaneCount(), 3);
  QList<qsizetype> handed;
  const auto handOut = [&] {
    if (!run.BeginHandOut()) return;
    while (const auto a = run.NextAssignment(&tree.manifest)) handed += a->Entries;
    run.EndHandOut();
  };
  const struct {
    const char* name;
    qsizetype walkAt;  // where the walk stands after the step
    QList<qsizetype> handed;
  } steps[] = {
      {"the twin, the lanes in at once", 1, {}},
      {"the probe, its check to come", 2, {}},
      {"checked: the file before the first folder", kF1, {kTop}},
      {"the first folder made: what it holds", kF2, {kTop, kA1, kB1}},
  };
  qsizetype pos = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const claPublishRun::Walk walk = run.WalkOn(pos, true, &tree.manifest);
    pos = walk.Pos;
    if (walk.OpenLanes)
      for (int n = 1; n <= 3; ++n) run.LaneReady(n);
    handOut();
    EXPECT_EQ(pos, step.walkAt);
    EXPECT_EQ(handed, step.handed);
    EXPECT_FALSE(run.Parked());
  }
  // Every lane busy when the second folder is made: the next one in takes what it holds.
  pos = run.WalkOn(pos, true, &tree.manifest).Pos;
  EXPECT_EQ(pos, kEnd);
  handOut();
  EXPECT_EQ(handed, (QList<qsizetype>{kTop, kA1, kB1}));
  const int topLane = [&] {
    for (int n = 1; n <= 3; ++n)
      if (run.LaneBook(n).Entry == kTop) return n;
    return 0;
  }();
  ASSERT_NE(topLane, 0);
  run.LaneStored(topLane, &tree.manifest);
  run.LaneReady(topLane);
  handOut();
  EXPECT_EQ(handed, (QList<qsizetype>{kTop, kA1, kB1, kC2}));
}

TEST_F(PublishWalk, IdleLanesQuitOnceNothingIsLeftToHandOut) {
  claPublishRun run(uploads);
  qsizetype pos = 0;
  ASSERT_NO_FATAL_FAILURE(WalkToTheSpan(run, 3, pos));
  for (int lane = 1; lane <= 3; ++lane) run.LaneReady(lane);
  ASSERT_TRUE(run.WalkOn(pos, true, &site.manifest).HandOut);
  EXPECT_TRUE(run.TakeIdleLanesWithoutWork(&site.manifest).empty()) << "files wait";
  // Walk every file out, lane by lane, until only the start page is out on one lane.
  for (int guard = 0; guard < 30; ++guard) {
    ASSERT_TRUE(run.BeginHandOut());
    std::vector<int> busy;
    while (const auto next = run.NextAssignment(&site.manifest)) busy.push_back(next->Lane);
    run.EndHandOut();
    if (run.LaneBook(1).Entry == kStart || run.LaneBook(2).Entry == kStart || run.LaneBook(3).Entry == kStart) break;
    for (int lane = 1; lane <= 3; ++lane)
      if (run.LaneBook(lane).Entry > 0) {
        run.LaneStored(lane, &site.manifest);
        run.LaneReady(lane);
      }
  }
  const std::vector<int> quit = run.TakeIdleLanesWithoutWork(&site.manifest);
  EXPECT_EQ(quit.size(), 2u);
  for (const int lane : quit) {
    EXPECT_TRUE(run.LaneBook(lane).Ended);
    EXPECT_NE(run.LaneBook(lane).Entry, kStart);
  }
  EXPECT_FALSE(run.LanesDone()) << "the start page is still out";
}

// Whatever the walk left, the final manifest names nothing the run did not send.
TEST_F(PublishWalk, AFileNoConnectionSentKeepsTheFinalManifestBack) {
  claPublishRun run(uploads);
  run.Begin();
  run.PlanLanes(2, &site.manifest);
  run.FolderRefused(QStringLiteral("media/"), QStringLiteral("550 Permission denied"));
  qsizetype pos = 0;
  for (int step = 0; step < 3; ++step) pos = run.WalkOn(pos, true, &site.manifest).Pos;
  ASSERT_TRUE(run.LanesOpen());
  // Both lanes go before they are in, while the run's connection is at the folder.
  EXPECT_EQ(run.LaneEnded(1).Then, claPublishRun::AfterLane::HandOut);
  EXPECT_EQ(run.LaneEnded(2).Then, claPublishRun::AfterLane::RunAloneLater);
  const claPublishRun::Decision step = run.StepAt(kFinal, &site.manifest, true);
  EXPECT_TRUE(step.FinalWithheld);
  EXPECT_EQ(step.Pos, kFinal + 1);
  EXPECT_EQ(step.Kind, claPublishRun::Step::End) << "no removals after a failure";
  // The folder, the pictures, the style and the pages, and the folder's refusal.
  EXPECT_EQ(step.EntryErrors.size(), kStart - kMedia + 2) << step.EntryErrors.join(u'\n').toStdString();
  EXPECT_TRUE(step.EntryErrors.contains(QStringLiteral("index.html was not sent")));
  EXPECT_EQ(run.FailedEntries().count(QStringLiteral("media/")), 1);
  EXPECT_TRUE(run.FailedEntries().contains(QStringLiteral("index.html")));
}
// Over a transport that keeps several additions on their way, the parked run sends the next one
// for a lane held while another is still on its way: each names what came since the one before,
// the bytes in doubt are all of theirs, and each lane goes on once the addition naming its files
// is up, in the order they went.
TEST_F(PublishWalk, AdditionsOnTheirWayReleaseTheirLanesInOrder) {
  claPublishRun run(uploads);
  run.Begin();
  run.PlanConfirmations(&site.manifest);
  ASSERT_EQ(run.Budget(), 49);
  run.PlanLanes(2, &site.manifest);
  qsizetype pos = 0;
  claPublishRun::Walk walk;
  do {
    walk = run.WalkOn(pos, true, &site.manifest);
    pos = walk.Pos;
    if (walk.OpenLanes)
      for (int n = 1; n <= 2; ++n) {
        run.LaneTakesAtOnce(n, 4);
        run.LaneReady(n);
      }
  } while (!walk.HandOut);
  ASSERT_TRUE(run.BeginHandOut());
  const auto first = run.NextAssignment(&site.manifest);
  const auto second = run.NextAssignment(&site.manifest);
  run.EndHandOut();
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->Entries, (QList<qsizetype>{kA, kB}));
  ASSERT_EQ(second->Entries, (QList<qsizetype>{kC}));
  EXPECT_FALSE(run.AnotherAdditionDue(8)) << "nothing stored yet";

  // a.png and b.png reach the budget: their lane is held for the first addition.
  run.LaneEntryThrough(first->Lane, kA, true, &site.manifest);
  run.LaneEntryThrough(first->Lane, kB, true, &site.manifest);
  run.LaneReady(first->Lane);
  EXPECT_EQ(run.LaneBook(first->Lane).HoldUntil, 1);
  ASSERT_TRUE(run.AnotherAdditionDue(8));
  run.BeginAddition();
  EXPECT_EQ(run.AdditionBytes(), 60);
  const QByteArray firstLines = run.Addition();
  EXPECT_TRUE(firstLines.contains("media/a.png") && firstLines.contains("media/b.png"));

  // c.png comes through while that addition is on its way: its lane waits for the second.
  run.LaneEntryThrough(second->Lane, kC, true, &site.manifest);
  run.LaneReady(second->Lane);
  EXPECT_EQ(run.LaneBook(second->Lane).HoldUntil, 2);
  EXPECT_FALSE(run.AnotherAdditionDue(1)) << "one at a time: the second waits for the first";
  ASSERT_TRUE(run.AnotherAdditionDue(8));
  run.BeginAddition();
  EXPECT_EQ(run.AdditionsOnTheirWay(), 2);
  EXPECT_EQ(run.AdditionBytes(), 70);
  EXPECT_TRUE(run.Addition().contains("media/c.png"));
  EXPECT_FALSE(run.Addition().contains("media/a.png"));
  EXPECT_FALSE(run.AnotherAdditionDue(8)) << "nothing gathered since";

  // The first is up: only its lane goes on, and takes the style once every picture is through.
  run.AdditionUp();
  EXPECT_TRUE(run.AdditionConfirmed());
  EXPECT_EQ(run.AdditionBytes(), 10);
  ASSERT_TRUE(run.BeginHandOut());
  const auto style = run.NextAssignment(&site.manifest);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->Lane, first->Lane);
  EXPECT_EQ(style->Pos, kStyle);
  EXPECT_FALSE(run.NextAssignment(&site.manifest)) << "the other lane is still held";
  run.EndHandOut();
  EXPECT_EQ(run.LaneBook(second->Lane).HoldUntil, 2);

  run.AdditionUp();
  EXPECT_TRUE(run.AdditionConfirmed());
  EXPECT_FALSE(run.AdditionUnderWay());
  EXPECT_EQ(run.LaneBook(second->Lane).HoldUntil, 0);
}

// One addition at a time (FTP): a lane held for the next addition goes on as soon as the one on
// its way is up and what is gathered for the next is below the budget, its own file not yet
// confirmed, as a lane that stored below the budget does.
TEST_F(PublishWalk, ALaneHeldForTheNextAdditionGoesOnOnceTheGatheredBytesAreBelowTheBudget) {
  claPublishRun run(uploads);
  run.Begin();
  run.PlanConfirmations(&site.manifest);
  ASSERT_EQ(run.Budget(), 49);
  run.PlanLanes(2, &site.manifest);
  qsizetype pos = 0;
  claPublishRun::Walk walk;
  do {
    walk = run.WalkOn(pos, true, &site.manifest);
    pos = walk.Pos;
    if (walk.OpenLanes)
      for (int n = 1; n <= 2; ++n) {
        run.LaneTakesAtOnce(n, 4);
        run.LaneReady(n);
      }
  } while (!walk.HandOut);
  ASSERT_TRUE(run.BeginHandOut());
  const auto first = run.NextAssignment(&site.manifest);
  const auto second = run.NextAssignment(&site.manifest);
  run.EndHandOut();
  ASSERT_TRUE(first && second);
  ASSERT_EQ(second->Entries, (QList<qsizetype>{kC}));

  run.LaneEntryThrough(first->Lane, kA, true, &site.manifest);
  run.LaneEntryThrough(first->Lane, kB, true, &site.manifest);
  run.LaneReady(first->Lane);
  ASSERT_TRUE(run.AnotherAdditionDue(1));
  run.BeginAddition();
  // c.png with the 60 bytes on their way reaches the budget: its lane is held for the next one.
  run.LaneEntryThrough(second->Lane, kC, true, &site.manifest);
  run.LaneReady(second->Lane);
  ASSERT_EQ(run.LaneBook(second->Lane).HoldUntil, 2);

  run.AdditionUp();
  EXPECT_TRUE(run.AdditionConfirmed());
  EXPECT_EQ(run.LaneBook(first->Lane).HoldUntil, 0);
  EXPECT_EQ(run.LaneBook(second->Lane).HoldUntil, 0) << "10 bytes gathered, below the budget of 49";
  EXPECT_EQ(run.PendingBytes(), 10);
  // Both lanes are idle: the style goes to the first asked, and the other is not held.
  ASSERT_TRUE(run.BeginHandOut());
  const auto style = run.NextAssignment(&site.manifest);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->Pos, kStyle);
  run.EndHandOut();
  EXPECT_TRUE(run.HasPending()) << "c.png still waits for its addition";
}
}  // namespace

// Lanes whose transport sends several entries at once: each hand-out gives a lane its share of
// what the tier has left (at most what it takes at once), in list order and of one tier, and a
// later tier only once every entry of the one before is through. A lane refused before its first
// file gives its whole batch back to the others; one that fails logged in keeps it (the lane
// names those entries as failed) and fails the run.
TEST_F(PublishWalk, LanesTakingSeveralAtOnceShareEachTierAndGiveBackOrKeepTheirBatch) {
  enum class Ends { None, Refused, FailedLoggedIn };
  struct Case {
    const char* name;
    int atOnce;
    Ends end;  // of the lane holding the pictures' first batch
    QList<qsizetype> firstBatch;   // of the first hand-out
    QList<qsizetype> secondBatch;  // of the same hand-out, to the other lane
  };
  const Case cases[] = {
      {"four at once share the pictures", 4, Ends::None, {kA, kB}, {kC}},
      {"one at a time", 1, Ends::None, {kA}, {kB}},
      {"a lane refused gives its batch back", 4, Ends::Refused, {kA, kB}, {kC}},
      {"a lane failing logged in keeps its batch", 4, Ends::FailedLoggedIn, {kA, kB}, {kC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.Finish();
    claPublishRun run(uploads);
    run.Begin();
    run.PlanConfirmations(&site.manifest);
    run.ConfirmationsRefused();
    run.PlanLanes(2, &site.manifest);
    ASSERT_EQ(run.LaneCount(), 2);
    qsizetype pos = 0;
    claPublishRun::Walk walk;
    do {
      walk = run.WalkOn(pos, true, &site.manifest);
      pos = walk.Pos;
      if (walk.OpenLanes)
        for (int n = 1; n <= 2; ++n) {
          run.LaneTakesAtOnce(n, c.atOnce);
          run.LaneReady(n);
        }
    } while (!walk.HandOut);
    QList<claPublishRun::Assignment> handed;
    const auto handOut = [&] {
      if (!run.BeginHandOut()) return;
      while (const auto a = run.NextAssignment(&site.manifest)) {
        EXPECT_LE(a->Entries.size(), c.atOnce);
        EXPECT_EQ(a->Entries.first(), a->Pos);
        EXPECT_TRUE(std::is_sorted(a->Entries.cbegin(), a->Entries.cend()));
        for (const qsizetype entry : a->Entries) {
          EXPECT_EQ(run.StateOf(entry), claPublishRun::EntryState::Handed);
          EXPECT_EQ(Drive::Tier(entry), Drive::Tier(a->Pos)) << "a batch of one tier";
          for (qsizetype before = kA; before <= kStart; ++before)
            if (Drive::Tier(before) < Drive::Tier(entry)) EXPECT_EQ(run.StateOf(before), claPublishRun::EntryState::Done);
        }
        handed.append(*a);
      }
      run.EndHandOut();
    };
    handOut();
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[0].Entries, c.firstBatch);
    EXPECT_EQ(handed[1].Entries, c.secondBatch);
    QList<qsizetype> stored;
    // Each lane's batch told through, stored, in order; the lane then asks for more.
    const auto through = [&](const claPublishRun::Assignment& a) {
      for (const qsizetype entry : a.Entries) {
        if (c.atOnce > 1) {
          run.LaneEntryThrough(a.Lane, entry, true, &site.manifest);
        } else {
          run.LaneStored(a.Lane, &site.manifest);
        }
        stored.append(entry);
      }
      run.LaneReady(a.Lane);
      handOut();
    };
    if (c.end != Ends::None) {
      const int lane = handed[0].Lane;
      if (c.end == Ends::Refused) run.LaneRefused(lane);
      const claPublishRun::LaneEnd end = run.LaneEnded(lane);
      if (c.end == Ends::FailedLoggedIn) {
        EXPECT_EQ(end.Then, claPublishRun::AfterLane::FailRun);
        for (const qsizetype entry : c.firstBatch) EXPECT_EQ(run.StateOf(entry), claPublishRun::EntryState::Done);
        continue;
      }
      EXPECT_EQ(end.Then, claPublishRun::AfterLane::HandOut);
      for (const qsizetype entry : c.firstBatch) EXPECT_EQ(run.StateOf(entry), claPublishRun::EntryState::Waiting);
      handed.removeFirst();
      handOut();
      ASSERT_EQ(handed.size(), 1) << "the other lane is busy";
      through(handed.takeFirst());
      ASSERT_FALSE(handed.isEmpty());
      EXPECT_EQ(handed.first().Entries, c.firstBatch) << "the batch given back goes whole to the lane left";
    }
    for (int guard = 0; guard < 20 && !handed.isEmpty(); ++guard) through(handed.takeFirst());
    EXPECT_TRUE(run.LanesDone());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (QList<qsizetype>{kA, kB, kC, kStyle, kOther, kPage, kStart})) << "each lane file once";
  }
}

// The tier's last files spread over lanes that come back one by one: a lane that asks while the
// others still store takes as much as each of them holds, not its share of what is left alone,
// so that no run ends in a string of ever smaller batches, each costing a whole one's round trips.
TEST_F(PublishRun, ALaneThatComesBackWhileOthersStoreTakesAFullShare) {
  struct Case {
    const char* name;
    int files;
    int lanes;
    int atOnce;
    QList<qsizetype> batches;  // the sizes handed out, lanes coming back in the order they left
  };
  const Case cases[] = {
      {"two lanes, the last batch smaller", 20, 2, 8, {8, 8, 4}},
      {"fewer files than one batch", 6, 2, 8, {3, 3}},
      {"three lanes, even shares", 9, 3, 4, {3, 3, 3}},
      {"four lanes, full batches", 40, 4, 8, {8, 8, 8, 8, 8}},
      {"one at a time", 4, 2, 1, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claTestSite many;
    many.folder = mTemp.filePath(QStringLiteral("many%1").arg(c.files * 100 + c.lanes * 10 + c.atOnce));
    QDir().mkpath(many.folder);
    for (int i = 0; i < c.files; ++i) many.Write(QStringLiteral("media/f%1.png").arg(i, 3, 10, QChar(u'0')), QByteArray(100, 'f'));
    many.Finish();
    claUploadList list;
    list.Append({many.folder + QStringLiteral("/media"), QStringLiteral("media/")});
    for (int i = 0; i < c.files; ++i) {
      const QString name = QStringLiteral("media/f%1.png").arg(i, 3, 10, QChar(u'0'));
      list.Append({many.folder + u'/' + name, name});
    }
    claPublishRun run(list);
    run.Begin();
    run.PlanConfirmations(&many.manifest);
    run.ConfirmationsRefused();
    run.PlanLanes(c.lanes, &many.manifest);
    ASSERT_EQ(run.LaneCount(), c.lanes);
    qsizetype pos = 0;
    claPublishRun::Walk walk;
    do {
      walk = run.WalkOn(pos, true, &many.manifest);
      pos = walk.Pos;
      if (walk.OpenLanes)
        for (int n = 1; n <= c.lanes; ++n) {
          run.LaneTakesAtOnce(n, c.atOnce);
          run.LaneReady(n);
        }
    } while (!walk.HandOut);
    QList<claPublishRun::Assignment> out;  // oldest first
    QList<qsizetype> sizes;
    const auto handOut = [&] {
      if (!run.BeginHandOut()) return;
      while (const auto a = run.NextAssignment(&many.manifest)) {
        sizes.append(a->Entries.size());
        out.append(*a);
      }
      run.EndHandOut();
    };
    handOut();
    for (int guard = 0; guard < 100 && !out.isEmpty(); ++guard) {
      const claPublishRun::Assignment a = out.takeFirst();
      for (const qsizetype entry : a.Entries) {
        if (c.atOnce > 1) run.LaneEntryThrough(a.Lane, entry, true, &many.manifest);
        else run.LaneStored(a.Lane, &many.manifest);
      }
      run.LaneReady(a.Lane);
      handOut();
    }
    EXPECT_EQ(sizes, c.batches);
    EXPECT_TRUE(run.LanesDone());
  }
}
