// The run's record without a server: the updating manifest it sends as the next run will read it
// (removals named, unchanged files confirmed, a broken run's copy added to rather than emptied),
// the marks it drops, the removals it names, its journal of confirmations and its book of failed
// entries.
#include <optional>

#include "claPublishRun.h"
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"
#include "claUploadList.h"

using claServerFileNames::kManifest;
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
      {"a broken run's copy is added to", Remote::UpdatingSameSite, false, true, false, true, true},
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
    run.KnowRemoteFolders(c.remote);
    run.FolderRefused(QString::fromLatin1(c.folder), QString::fromLatin1(c.reply));
    if (*c.stored) run.StoredInside(QString::fromLatin1(c.stored));
    const QList<std::pair<QString, QString>> refused = run.TakeRefusedFolders();
    ASSERT_EQ(refused.size(), c.failed ? 1 : 0);
    if (c.failed) EXPECT_EQ(refused.first(), std::make_pair(QString::fromLatin1(c.folder), QString::fromLatin1(c.reply)));
    EXPECT_TRUE(run.TakeRefusedFolders().isEmpty()) << "taken once";
  }
  // Only a final manifest shows a folder as made; an updating one also names what is to come.
  claPublishRun run(uploads);
  run.KnowRemoteFolders(&final);
  EXPECT_TRUE(run.FolderMade(QStringLiteral("media/")));
  run.KnowRemoteFolders(&updating);
  EXPECT_FALSE(run.FolderMade(QStringLiteral("media/")));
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
}  // namespace
