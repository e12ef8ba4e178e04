#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <vector>

// One entry of a publish's upload list: the local file or folder and where it goes.
struct claUploadEntry {
  QString Local;
  QString Remote;  // URL form, relative to the publish folder; a folder's ends with "/"
  bool operator==(const claUploadEntry& other) const { return Local == other.Local && Remote == other.Remote; }

  // What the file system said of Local, asked once (claUploadList's accessors).
  mutable bool Known = false;
  mutable bool LocalFolder = false;
  mutable qint64 LocalSize = 0;
  mutable QFileDevice::Permissions LocalPermissions{};
};

// The upload list in the order it goes up; each entry keeps its local and its remote path
// together. Positions count from 1, the first entry: 0 is the place before it, where a run's walk
// starts, and Count() + 1 the place after the last, where it ends. Position-keyed tables of a run
// (the lanes' entry states) have Count() + 1 slots for that reason.
class claUploadList {
 public:
  qsizetype Count() const { return qsizetype(mEntries.size()); }
  bool IsEmpty() const { return mEntries.empty(); }
  bool Has(qsizetype pos) const { return pos >= 1 && pos <= Count(); }
  // Only for a position the list has (Has).
  const claUploadEntry& At(qsizetype pos) const { return mEntries[size_t(pos - 1)]; }
  // The paths at `pos`, empty for a position the list does not have.
  QString Local(qsizetype pos) const { return Has(pos) ? At(pos).Local : QString(); }
  QString Remote(qsizetype pos) const { return Has(pos) ? At(pos).Remote : QString(); }

  // The local side of the entry at `pos`, asked of the file system once for the list: a run asks
  // each of them several times a file (which connection takes it, whether to make a folder, the
  // bytes it adds to the confirmations, the mode to set), and the build's output stays as it is
  // while it goes up. Folder: the remote path names a folder, or the local path is one.
  bool IsFolder(qsizetype pos) const;
  qint64 LocalSize(qsizetype pos) const;
  QFileDevice::Permissions LocalPermissions(qsizetype pos) const;
  // The local files `rewritten` changed (the page addresses filled in once the server check is
  // through): their entries' facts are asked of the file system again.
  void ForgetFacts(const QStringList& rewritten);

  void Append(claUploadEntry entry) { mEntries.push_back(std::move(entry)); }
  // `entry` goes to position `pos` (1 to Count() + 1); the entries from there move one on.
  void Insert(qsizetype pos, claUploadEntry entry);
  // Only for a list that is not empty.
  void RemoveLast() { mEntries.pop_back(); }
  void Clear() { mEntries.clear(); }

  // The remote paths in order, for comparisons and logs.
  QStringList Remotes() const;

  auto begin() const { return mEntries.cbegin(); }
  auto end() const { return mEntries.cend(); }

 private:
  // The entry at `pos` with its local facts known (Has(pos) must hold).
  const claUploadEntry& Facts(qsizetype pos) const;

  std::vector<claUploadEntry> mEntries;
};
