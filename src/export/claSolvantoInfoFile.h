#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>

struct stat;

// The publish manifest of a run: every output file and folder under its address relative to the
// output root, with what the upload compares. The build fills and writes the local one; the FTP
// client parses the copy it downloads from the server with SetData.
//
// Keys are paths and compare as the file system does, case-sensitively. Entries come out in the
// order of their keys, which puts every folder before what it holds ("a/" sorts before "a/b").
// A parsed manifest is untrusted text: its keys are whatever the server held, and the callers that
// send them to a server check each one first.
class claSolvantoInfoFile {
 public:
  struct Entry {
    QString ModificationDate;  // SQL date-time text, local time
    bool IsFolder = false;
    bool DoNotOverwrite = false;
    int Permissions = 0;  // octal mode bits, as the server sets them
    // Of a file dated by what it holds (claContentDates): the digest of its content, 32 hex
    // digits, written as a fifth field that readers of other versions leave alone. Empty for
    // what the build did not date so (a link). Two entries that both carry one are the same file exactly when the
    // digests are equal, whatever their dates say.
    QString Content;
    // Of a local file dated by its bytes: its date is the one its path had for these very bytes
    // in an earlier build (claContentDates), so that a server's entry of that date, without a
    // digest, names these bytes. Never written to the text.
    bool DateKept = false;
  };

  // Enters (or replaces) `path` with the item's date, kind and permissions.
  void AddFile(const QString& item, const QString& path);
  // The same from what a stat of the item (links followed) has just answered.
  void AddFile(const struct stat& st, const QString& path);

  // The entry under `path`, or null.
  Entry* GetFileInfo(const QString& path);
  // The text of "solvanto_info.txt": program and version (with TAB "*updating*" while Updating),
  // website id, website name, the time of this call, then one line per entry but the manifest's
  // own ("Folder" or "File", path, date, octal permissions, TAB-separated, and the content digest
  // where there is one). Every line ends with
  // CR, as the servers' copies of earlier versions do.
  QString GetData(const QString& programVersion) const;
  // Replaces everything by what `text` (a GetData text) holds. Entry lines with an unreadable date
  // or an empty path are skipped; a later line for the same path replaces the earlier one. Never
  // fails: a text without a whole heading (HasWholeHeading) gives an empty manifest that is
  // Interrupted.
  void SetData(const QString& text);
  // Whether `text` begins with the four lines every manifest this program writes begins with,
  // each ended by CR: "Solvanto " and a version, the website id (digits), the name, the date.
  // What lacks them is what a publish cut off while it wrote the file left (an empty file, one
  // cut inside its heading): no manifest another program or another website would leave.
  static bool HasWholeHeading(QStringView text);
  static bool HasWholeHeading(const QByteArray& text);
  qsizetype Count() const { return mEntries.size(); }
  // Whether an item of this name goes into the manifest and to the server (and a folder is walked):
  // everything the build writes or the user put in the site, names beginning with "." such as
  // ".htaccess" included, but for the folders and files of version control and editors (".git",
  // ".svn", ".DS_Store", "page.html~", ...), which are no part of a site and may hold secrets.
  static bool IsPublishedName(const QString& name);

  const QMap<QString, Entry>& Entries() const { return mEntries; }
  // Of a parsed updating manifest: the entries a run confirmed on the server (stored and checked,
  // or left alone as unchanged), from its "Confirmed" lines, which a run appends one by one so
  // that the next run after a cut sends only the rest. Readers of other versions skip the lines.
  const QMap<QString, Entry>& Confirmed() const { return mConfirmed; }
  // What the server holds under `path` as far as this parsed manifest tells: of a finished one
  // its entry, of an updating one the confirmed entry only; null when unknown.
  const Entry* OnServer(const QString& path) const;
  // The line that confirms `e` under `path`, CR first: an earlier line cut off by a broken
  // connection spoils no more than itself. The date goes last, so a cut line never reads.
  // A file's digest goes with it, before the date.
  static QByteArray ConfirmedLine(const QString& path, const Entry& e);
  // The entry's line as GetData writes it, CR last.
  static QByteArray EntryLine(const QString& path, const Entry& e);
  // Two entries name the same item on the server: kind and mode, and of a file its digest where
  // both carry one, else its date (and neither carries one).
  static bool SameEntry(const Entry& a, const Entry& b);
  qint64 WebsiteId = 0;
  QString WebsiteName;
  bool Updating = false;
  // Of a parsed text only: it had no whole heading. It belongs to this program's publish that was
  // cut off while the manifest went up, whichever website that was: it counts as updating, names
  // nothing on the server (every file goes again) and nothing to remove, and it is never taken
  // for another website's manifest.
  bool Interrupted = false;
  // Of a parsed text only: its line 4 (1970-01-01 when unreadable) and its line 1's first field,
  // "Solvanto " and the version that wrote it. Invalid and empty in a manifest never parsed.
  QDateTime WebsitePublishDate;
  QString SolvantoVersion;

 private:
  QMap<QString, Entry> mEntries;
  QMap<QString, Entry> mConfirmed;
  // Date texts by modification time in whole seconds: the files of one build share a handful of
  // dates, and each conversion to local time asks the time zone again.
  QHash<qint64, QString> mDateTexts;
};
