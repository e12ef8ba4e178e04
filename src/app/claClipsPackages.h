#pragma once

#include <QJsonArray>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class claUpdateClipsPackages;

// The clip package list of the run: which text in a package's folder name identifies it and under
// which category its clips show. The user's copy of "clipsPackages.json" in the settings folder is
// the one read; the program's copy in its data folder seeds it; the maker's service may replace it
// once a run with a newer list (claUpdateClipsPackages). One per run, made by the start-up before
// the clip folders are searched, so they are named from the list as stored at that moment. Main
// thread.
class claClipsPackages {
 public:
  // A list is a few kilobytes; anything far larger, stored or downloaded, is not ours.
  static constexpr qint64 kMaxListBytes = 4 << 20;

  // Brings the user's copy up to the program's copy when that one is newer or the user's is
  // missing (the copy keeps the program copy's date, which the next start compares), sends the
  // refresh to `service` (none when it is empty) and loads the list. The reply is handled when the
  // main thread next handles events, so it always meets the list loaded here.
  claClipsPackages(const QString& dataFolder, const QString& prefFolder, QNetworkAccessManager* network,
                   const QString& service);
  ~claClipsPackages();
  claClipsPackages(const claClipsPackages&) = delete;
  claClipsPackages& operator=(const claClipsPackages&) = delete;

  // Reads the user's copy into Packages. A copy that cannot be read or holds no array gives the
  // program's copy, so a copy cut short by a crash does not leave the clips unnamed; empty when
  // neither serves.
  void LoadJson();

  const QJsonArray& Packages() const { return mPackages; }
  // The refresh request, kept until the end of the run.
  claUpdateClipsPackages* UpdateClipsPackages() const { return mUpdateClipsPackages.get(); }
  // "clipsPackages.json" in the settings folder; empty without one.
  QString UserFile() const;

 private:
  QString mDataFolder;
  QString mPrefFolder;
  QJsonArray mPackages;
  std::unique_ptr<claUpdateClipsPackages> mUpdateClipsPackages;
};
