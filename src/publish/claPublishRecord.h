#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// What the last whole publish of a project file left, so that the next publish of the same file
// can tell, before it opens and builds the project, that the server already holds what the build
// would make.
//
// A build's output is a function of what it reads: the project file (which holds the media
// library too; known by its identity on disk, its device, inode, size and change dates, where
// the file system dates every write apart, else by its bytes), the program (its executable and every library it has loaded, its data folder),
// the language of its texts, the time zone the manifest's dates are written in and the fonts the
// texts are measured with; file dates come from what the files hold (claContentDates). Inputs
// digests all of it. A publish that ended with every file up records that digest together with
// the digest of the final manifest it sent, which names every file of the site with its date and
// its content's digest, and the target it went to. When a later publish finds the same inputs and
// the server's manifest has exactly the recorded bytes, a build would make the site the server
// holds: nothing needs building or sending. Anything else (another project file's bytes, another
// program, a server's manifest another run or a cut left) is a build and a publish as before.
//
// A record is found under a digest of the project file's path; what it names of the target (the
// server, the user, the folder, the protocol) is what that file's bytes name, since the digest of
// those bytes is in it. No password is kept. The records live in one file of the user's cache
// folder (claCacheFile, written whole through claSafeFile), at most kMaxRecords of them, the
// latest first; a record file that is missing, damaged or of another form counts as empty.
//
// Threads: any, one call at a time per store.
class claPublishRecord {
 public:
  static constexpr int kMaxRecords = 256;

  struct Target {
    QString Server;
    QString User;
    QString Path;
    QString Protocol;
    bool operator==(const Target&) const = default;
  };
  struct Entry {
    QByteArray Inputs;    // Inputs() of the publish that left the record
    QByteArray Manifest;  // ManifestDigest() of the final manifest it sent
    Target To;
    // SizesDigest() of the files it left on the server: the listing of a later run must show each
    // at that size, or the server lost or cut one since. Empty in a record of an earlier form,
    // which then proves nothing.
    QByteArray Sizes;
  };

  // The file in the user's cache folder.
  static QString DefaultStore();
  // The digest of everything a build of `projectFile` reads but the clock; empty when the file
  // cannot be read (no record can then match).
  static QByteArray Inputs(const QString& projectFile);
  // What tells the bytes of `file` apart without reading them (its device, inode, size and
  // change dates): a project file with the same identity after a build is the one it read.
  static QByteArray Identity(const QString& file);
  // The digest of a manifest's bytes as the server holds them.
  static QByteArray ManifestDigest(const QByteArray& bytes);
  // The digest of the site's files by their paths on the server (decoded, below the site's
  // folder) and their sizes in bytes.
  static QByteArray SizesDigest(const QMap<QString, qint64>& sizes);

  // The record of `projectFile` in `store`, if any.
  static std::optional<Entry> Find(const QString& store, const QString& projectFile);
  // Records `entry` for `projectFile` (replacing its earlier one). False, with the reason, when
  // the store could not be written.
  static bool Save(const QString& store, const QString& projectFile, const Entry& entry, QString* error = nullptr);
};
