#pragma once

#include "claBuildKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

// The dates of the files a build writes, by what they hold, remembered from build to build. Every
// build that writes a manifest dates every file it lists through DateOf, with a digest of the
// bytes the server will hold (claCreateWebsite::FillSolvantoInfoFile), whatever wrote the file.
//
// A file that holds what its path held in the last build keeps the date it had then: builds of an
// unchanged site are the same, and a publish, which sends a file whose date differs from the one
// the server's manifest names, sends only what changed. A path met for the first time gets the
// run's time. A path whose content changed gets the run's time too, but always a later one than
// its former date: manifests name whole seconds, and a change dated in the second of its former
// version would count as no change on the server for good (and a cache that asks whether the
// file changed since the date it holds would be told it did not). So a path changed within the
// second of its former date is dated a second after it, which may be the next second; the run
// then ends only once the clock shows it (WaitTillPast), so that no file is dated in the future
// when the build hands it on. Only the last content of a path counts: content that comes back
// after another one is a change, dated anew, never the older date it once had.
//
// A path is remembered per site (the project's file) and kind of build, under a digest of those
// and its place below the output folder, with a digest of its content, its date and the time of
// the last run that met it; nothing of the site's names or content is kept in the clear.
//
// The memo lives in the user's cache folder. A run reads it once, when it begins, and writes it
// once, when it built (Save): merged with what other runs wrote meanwhile, as a whole new file, at
// most kMaxEntries paths, those that no run met for the longest dropped. A memo that is missing,
// damaged or of another form counts as empty, and so does a remembered date further ahead of the
// clock than kMostAhead (a clock set back): such files are dated at the run's time. No date is
// given further ahead of the clock than kMostAhead either, read when the date is asked for: a
// clock set back while the run goes gets a date no later than it shows, even where that is not
// later than the path's former date (the digest then tells the change).
//
// The former dates may also come from what the target already holds (UseTarget: the manifest of
// the folder built into, or of the server): a path whose content there has the digest of this
// run's keeps the date it has there. That is what keeps the dates of a build whose memo cannot be
// written (a read-only cache folder, a file in its place); the build says so once (Save's error)
// and stays as it was. DigestOf gives the content's digest for the manifest, which carries it to
// the server so that the next publish can tell the content by it.
//
// The wall clock is the system's unless the run is given one (a test steps it); waits on it are
// measured on the monotonic clock as well and last at most kMostAhead seconds, whatever the wall
// clock does meanwhile.
//
// Threads: DateOf from any page on any thread. Its answer depends only on the path, the digest and
// what the memo held when the run began, not on which page asks first, so a run on the pool dates
// its files as one on one thread does.
class claContentDates {
 public:
  // Every file of a few sites of ten thousand pages each, and their builds' kinds.
  static constexpr int kMaxEntries = 1 << 17;
  // How far ahead of the clock a date may be, given or remembered (a changed path dated a second
  // after its former date, which a run cut before WaitTillPast left); one further ahead is of a
  // clock set back.
  static constexpr qint64 kMostAhead = 1;
  // Milliseconds since 1970 (UTC).
  using WallClock = std::function<qint64()>;

  // A memo of this run alone: nothing read, nothing kept, every file dated at the time it was made.
  // For a build context made outside a site build.
  claContentDates();
  // The memo kept in `store` (DefaultStore in a build), for a run of `kind` of the site whose
  // project file is `site` (empty for a project never saved) into the folder `root`.
  claContentDates(const QString& store, const QString& site, BuildKind kind, const QString& root,
                  WallClock clock = {});
  claContentDates(const claContentDates&) = delete;
  claContentDates& operator=(const claContentDates&) = delete;

  // The file in the user's cache folder.
  static QString DefaultStore();

  // The date for `file` (an absolute path below the root, or any path) holding content whose
  // digest is `digest`: its date of the last run when that run's digest was this one, else the
  // run's time. `kept` tells whether the date is one the path had for this very content before
  // (so that another manifest naming the path with that date, from this memo, names this content).
  // A path this run already dated with the same digest keeps the date it got then.
  QDateTime DateOf(const QString& file, const QByteArray& digest, bool* kept = nullptr);
  // Writes what this run met into the store. False, with the reason, when it could not.
  bool Save(QString* error = nullptr);
  // Returns once the wall clock shows the latest date this run gave, or after kMostAhead seconds
  // on the monotonic clock, whichever comes first.
  void WaitTillPast() const;
  // The former dates of the target: every file of `manifest` (its paths relative to the root)
  // that names a content digest (claSolvantoInfoFile::Entry::Content). Called before the run's
  // first DateOf; a memo's entry of the same digest goes first.
  void UseTarget(const class claSolvantoInfoFile& manifest);
  // Every content of this run counts as changed, whatever the memo and the target held: the run
  // of a project last saved by another version of the program, whose files that version wrote.
  // Each is dated as a changed content is, later than its former date. Called before the run's
  // first DateOf.
  void CountEveryContentChanged() { mEveryContentChanged = true; }
  // The digest (hex, 32 characters) `file` had in the last run (or in the target); empty for a
  // path neither of them knows.
  QByteArray FormerDigestOf(const QString& file) const;
  // The digest (hex, 32 characters) of what this run dated under `file`; empty for a file it did
  // not date.
  QByteArray DigestOf(const QString& file) const;

  // The run's time, in whole seconds since 1970 (UTC).
  qint64 RunTime() const { return mRunTime; }
  // Whether the store was read and held a memo (none: missing, damaged, or in memory only).
  bool Found() const { return mFound; }

 private:
  struct Entry {
    QByteArray digest;  // 16 bytes
    qint64 date = 0;    // seconds since 1970
    qint64 seen = 0;    // the time of the last run that met the path
  };
  using Entries = QHash<QByteArray, Entry>;
  // What `store` holds; false (and nothing) when it is missing or damaged.
  static bool Read(const QString& store, qint64 now, Entries& entries);
  QByteArray KeyOf(const QString& file) const;
  QString PlaceOf(const QString& file) const;
  qint64 Now() const;  // seconds, of mClock

  const WallClock mClock;
  const QString mStore;  // empty: in memory only
  const QByteArray mSite;
  const QString mRoot;
  const qint64 mRunTime;
  bool mFound = false;
  bool mEveryContentChanged = false;  // read-only once the run dates files
  Entries mBefore;  // as the store held it when the run began; read-only after the constructor
  Entries mTarget;  // as the target held it (UseTarget); read-only once the run dates files
  mutable std::mutex mLock;
  Entries mMet;  // under mLock
  qint64 mLatest = 0;  // the latest date given; under mLock
  QHash<QString, QByteArray> mDigests;  // by place below the root; under mLock
};
