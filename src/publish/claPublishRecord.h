#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// What the last whole publish of a project file left, so that the next publish of the same file
// can tell, before it opens and builds the project, that the server already holds what the build
// would make.
//
// A build's output is a function of what it reads. The project file (which holds the media
// library too) is known by its identity on disk, its device, inode, size and change dates, where
// the file system dates every write apart, else by its bytes; the program by its executable, every
// library it has loaded and its data folder; then the language of its texts and the time zone the
// manifest's dates are written in: Inputs digests these. Everything else the build read from the
// disk (alias pages' files and folders, the fonts and fontconfig's configuration) the build
// itself recorded as it opened it (claBuildInputs), and the record keeps that set (Read). File
// dates come from what the files hold (claContentDates). A publish that ended with every file up
// records both together with the digest of the final manifest it sent, which names every file of
// the site with its date and its content's digest, and the target it went to. When a later
// publish finds the same Inputs, every input of the set proven the same now, and the server's
// manifest with exactly the recorded bytes, a build would make the site the server holds: nothing
// needs building or sending. Anything else (another project file's bytes, another program, an
// input that changed or cannot be looked at, a server's manifest another run or a cut left) is a
// build and a publish as before.
//
// A record is found under a digest of the project file's path; what it names of the target (the
// server, the user, the folder, the protocol) is what that file's bytes name, since the digest of
// those bytes is in it. No password is kept. The records live in one file of the user's cache
// folder (claCacheFile, written whole through claSafeFile), at most kMaxRecords of them, the
// latest first, each with the set its build read in a file of its own beside it ("publish-inputs",
// named by the record's key and named in the record by its digest, written before the record); a
// record file that is missing, damaged or of another form counts as empty, and a record whose set
// is missing or has other bytes is none.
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
    QByteArray Read;      // claBuildInputs::Text() of its build: what it read outside the project file
    // SizesDigest() of the files it left on the server: the listing of a later run must show each
    // at that size, or the server lost or cut one since. Empty in a record without it, which then
    // proves nothing.
    QByteArray Sizes;
  };

  // The file in the user's cache folder.
  static QString DefaultStore();
  // The digest of what a build of `projectFile` depends on besides what it records itself: the
  // project file, the program, its data folder (links followed, as the build copies them), the
  // language, the time zone. Empty when the file cannot be read, or when the data folder holds a
  // link the build leaves out and warns of (no record can then match).
  static QByteArray Inputs(const QString& projectFile);
  // Whether a build now would read what the build of `entry` read: `inputs` (Inputs() now) is the
  // entry's, and every input of its Read is the same now. False, with the first difference in
  // `changed`, otherwise; an input that cannot be looked at is a difference.
  static bool Unchanged(const Entry& entry, const QByteArray& inputs, QString* changed = nullptr);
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
