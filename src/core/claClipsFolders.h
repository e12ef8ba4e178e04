#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

// The per-user folders of the program that start-up prepares once a run: the designs folder of this
// program version, the folders of ready-made clips that installed clip packages bring, each with
// the category name the clip library shows it under, and the cache of clip icons.
//
// The per-user application folder is "<user data folder>/<application name>" (on Linux
// ~/.local/share/Solvanto). Clip packages are folders whose names begin with "Trevalux " inside a
// "solvanto/clip-packages" folder of the system's or the user's data folders; each brings its clips
// in its "Clips" folder. Main thread; the lists are written only while the search runs.
class claClipsFolders {
 public:
  // `packages` is the clip package list: records whose "appSeach" text, found in the name of a
  // clips folder or of a folder above it, gives the category "shortName".
  explicit claClipsFolders(QJsonArray packages = {}) : mPackages(std::move(packages)) {}

  // The per-user application folder in `userDataFolder` (empty: the user's data folder), made
  // when missing. Empty when it cannot be made.
  static QString ApplicationFolder(const QString& userDataFolder = {});
  // Where ApplicationFolder lies, made or not; empty when the system names no data folder.
  static QString ApplicationFolderPath(const QString& userDataFolder = {});
  // "Designs <longVersion>" in the application folder, which is made; the designs folder itself
  // is not (start-up fills it from the program's own designs when it is missing).
  static QString DesignsFolder(const QString& longVersion, const QString& userDataFolder = {});
  // The folders that hold installed clip packages, the user's first.
  static QStringList ClipPackageFolders();

  // Registers the "Clips" folder of every package in `packageFolders` (listed by name), unless
  // `skip` (the user held Alt at start-up); then makes the icon cache folder, in every case. A
  // package that cannot be examined contributes nothing, and the search goes on.
  void SearchClipsFolder(const QStringList& packageFolders, bool skip, const QString& userDataFolder = {});
  // Registers one clips folder, when it is a readable folder, under the category of the nearest
  // folder (itself, then up) whose name holds a package's search text, the earlier package winning
  // at one level; a category already registered is not registered twice. Without one it is
  // "Clips 1", "Clips 2" ... in the order such folders come. A matching package without a
  // "shortName" leaves the folder out.
  void AddClipsFolder(const QString& folder);

  const QStringList& ClipsFolder() const { return mClipsFolder; }
  const QStringList& ClipsCategory() const { return mClipsCategory; }
  qint64 OtherClipsCounter() const { return mOtherClipsCounter; }
  const QString& ClipsCacheFolder() const { return mClipsCacheFolder; }

 private:
  QJsonArray mPackages;
  QStringList mClipsFolder;    // registered clips folders ...
  QStringList mClipsCategory;  // ... and the category of each, entry by entry
  qint64 mOtherClipsCounter = 0;
  QString mClipsCacheFolder;
};
