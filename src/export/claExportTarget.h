#pragma once

#include <QSet>
#include <QString>

// The folder a site's export goes into, and the rules that keep it from destroying anything it
// did not make: the site is built into a new folder beside the target and moved in only when the
// build is complete, so a cancelled or failed build leaves the target as it was. In the target it
// writes a listing of what it put there (ListingName, with the site's WebsiteId); the next export
// of the same site replaces exactly those files. The folder of the project file and the folders
// above it are never a target. Shared by the export window and the command line.
class claExportTarget {
 public:
  // The listing file in an exported folder.
  static const QString ListingName;

  // Why `target` cannot take an export of the project saved in `projectFile` (may be empty): the
  // localisation key of the message, or empty when it can.
  static QString RefusalKey(const QString& target, const QString& projectFile);

  claExportTarget(const QString& folder, qint64 websiteId);
  ~claExportTarget();
  claExportTarget(const claExportTarget&) = delete;
  claExportTarget& operator=(const claExportTarget&) = delete;

  const QString& Folder() const { return mFolder; }
  // Whether the folder is missing, empty, or holds an earlier export of this site (whose listing
  // is read then); false when it holds somebody else's files, which only the user's word lets
  // the export go in among (Consent).
  bool HoldsOnlyThisSite();
  void Consent() { mConsented = true; }

  // Makes the build folder beside the target; throws claIOException when none can be made.
  QString MakeStaging();
  const QString& Staging() const { return mStaging; }
  // Removes the build folder (a cancelled or failed build, or after Install).
  void DiscardStaging();
  // Removes the build folders of every target of the process that has one, with system calls
  // alone: for a process that ends at once (a signal, memory that ran out inside a library).
  // Async-signal-safe.
  static void RemoveStagingsNow();
  // Removes the folders beside `target` that builds of it made and left, their process gone.
  // MakeStaging does it first.
  static void RemoveStale(const QString& target);
  // Moves the built site into the target, asking before it replaces files that no export of this
  // site made (unless consented); every step is undone when one fails, which is told. Writes the
  // listing. Answers whether the target now holds the new export.
  bool Install();

 private:
  QString mFolder;
  qint64 mWebsiteId = 0;
  bool mConsented = false;
  QSet<QString> mOldListing;  // what the site's previous export put into the target, relative
  QString mStaging;
};
