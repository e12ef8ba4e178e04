// The caches builds keep between runs change nothing of what a build writes: a site built with them
// on, again over its own output (where they answer), and with them off gives the same bytes in
// every file.
#include "claBuildCaches.h"
#include "claFolderSnapshot.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claShapeFixture.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claStylesheets.h"
#include "claWaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

namespace {
// Every file below `root`, relative, with its bytes; the build's time stamp, the one thing two
// builds of the same site may differ in, is taken out.
QMap<QString, QByteArray> Snapshot(const QString& root) {
  static const QRegularExpression kStamp(QStringLiteral("cdate=[0-9]{14}"));
  QMap<QString, QByteArray> files = FolderSnapshot(root);
  for (QByteArray& bytes : files)
    if (bytes.contains("cdate=")) bytes = QString::fromUtf8(bytes).replace(kStamp, QStringLiteral("cdate=")).toUtf8();
  return files;
}

// The files that differ between two snapshots: each name, with its first line that differs.
QStringList Differences(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b) {
  QStringList found;
  for (auto at = a.begin(); at != a.end(); ++at) {
    if (!b.contains(at.key())) {
      found << at.key() + QStringLiteral(": missing");
      continue;
    }
    const QList<QByteArray> mine = at.value().split('\n'), theirs = b.value(at.key()).split('\n');
    for (qsizetype k = 0; k < std::max(mine.size(), theirs.size()); ++k)
      if (mine.value(k) != theirs.value(k)) {
        found << at.key() + QStringLiteral(": ") + QString::fromUtf8(mine.value(k)) + QStringLiteral(" | ") +
                     QString::fromUtf8(theirs.value(k));
        break;
      }
  }
  for (auto at = b.begin(); at != b.end(); ++at)
    if (!a.contains(at.key())) found << at.key() + QStringLiteral(": added");
  return found;
}

// Switches the caches back on, empty, whatever a test left them as.
struct CachesOn {
  CachesOn() { Reset(); }
  ~CachesOn() { Reset(); }
  static void Reset() {
    claBuildCaches::Shared().SetEnabled(true);
    claBuildCaches::Shared().Clear();
  }
};
}  // namespace

TEST(BuildCaches, ASiteIsWrittenToTheSameBytesWithTheCachesOnAndOff) {
  const struct {
    const char* name;
    std::function<void(claProject&)> build;
    bool derivesFiles;  // writes files that the checked files remember (recoloured shapes)
  } sites[] = {
      {"every kind of area", [](claProject& p) { claSiteFixtures::BuildFixtureA(p); }, false},
      {"shapes, link areas and buttons", [](claProject& p) { claShapeFixture::Build(p); }, true},
      {"a generated site", [](claProject& p) { claSiteFixtures::BuildGeneratedSite(p, 12, 2, 6); }, false},
  };
  const CachesOn restore;
  claBuildCaches& caches = claBuildCaches::Shared();
  for (const auto& site : sites) {
    SCOPED_TRACE(site.name);
    claProject project;
    site.build(project);
    QTemporaryDir temp;
    claPerformProgress progress;
    // Two previews into one folder, as while a site is edited: the second compares every file with
    // what the first wrote.
    const auto twice = [&](const QString& folder) {
      std::vector<QMap<QString, QByteArray>> made;
      for (int run = 0; run < 2; ++run) {
        auto website =
            claSiteBuild(project, {.folder = folder, .kind = BuildKind::Preview, .websiteName = QStringLiteral("Site")},
                         &progress)
                .Run()
                .website;
        EXPECT_TRUE(website);
        made.push_back(Snapshot(folder));
        // Past the coarse clock's step, so that the files just written may be remembered.
        EXPECT_TRUE(WaitTillTheCoarseClockPassesNow());
      }
      return made;
    };

    CachesOn::Reset();
    const auto on = twice(temp.path() + QStringLiteral("/on"));
    EXPECT_GT(caches.StyleDigestCount(), 0u);
    if (site.derivesFiles) {
      EXPECT_GT(caches.CheckedFileCount(), 0u);
    }

    caches.SetEnabled(false);
    EXPECT_EQ(caches.StyleDigestCount(), 0u);
    EXPECT_EQ(caches.CheckedFileCount(), 0u);
    const auto off = twice(temp.path() + QStringLiteral("/off"));
    EXPECT_EQ(caches.StyleDigestCount(), 0u);
    EXPECT_EQ(caches.CheckedFileCount(), 0u);
    caches.SetEnabled(true);

    ASSERT_FALSE(on[0].isEmpty());
    EXPECT_TRUE(on[0].contains(QStringLiteral("support/global_style.css")));
    for (const auto* other : {&on[1], &off[0], &off[1]})
      EXPECT_EQ(Differences(on[0], *other).join(u'\n').toStdString(), "") << (other == &on[1] ? "on, again" : "off");
  }
}

// A clear leaves nothing behind, even of a registry that lived across it: the memo it gives back
// afterwards is dropped.
TEST(BuildCaches, AClearForgetsEverythingAndAMemoTakenBeforeItIsNotKept) {
  const CachesOn restore;
  claBuildCaches& caches = claBuildCaches::Shared();
  {
    claStylesheets css;
    css.AddStyle(1, QStringLiteral("p"), QStringLiteral("left:1px;"));
  }
  EXPECT_EQ(caches.StyleDigestCount(), 1u);
  {
    claStylesheets css;
    css.AddStyle(1, QStringLiteral("p"), QStringLiteral("left:2px;"));
    caches.Clear();
    EXPECT_EQ(caches.StyleDigestCount(), 0u);
  }
  EXPECT_EQ(caches.StyleDigestCount(), 0u);
  {
    claStylesheets css;
    css.AddStyle(1, QStringLiteral("p"), QStringLiteral("left:3px;"));
    caches.SetEnabled(false);
  }
  EXPECT_EQ(caches.StyleDigestCount(), 0u);
  caches.SetEnabled(true);
  {
    claStylesheets css;
    EXPECT_EQ(css.AddStyle(1, QStringLiteral("p"), QStringLiteral("left:3px;")),
              QStringLiteral("p") + claStylesheets::CalculateHash(QStringLiteral("left:3px;")));
  }
  EXPECT_EQ(caches.StyleDigestCount(), 1u);
}
