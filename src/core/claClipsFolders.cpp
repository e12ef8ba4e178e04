/*
 * Finds the folders that hold clips, gives each a category name, and locates the program's own
 * data folders. SearchClipsFolder walks the package folders and passes each candidate to
 * AddClipsFolder, which names it from the records in mPackages, so these must be filled before the
 * search. Folders and categories are kept in two lists that share their indexes.
 */
#include "claClipsFolders.h"

#include "claHost.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>

namespace {
const QString kAppName = QStringLiteral("Solvanto");
}  // namespace

QString claClipsFolders::ApplicationFolderPath(const QString& userDataFolder) {
  const QString base = userDataFolder.isEmpty()
                           ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           : userDataFolder;
  return base.isEmpty() ? QString() : QDir(base).filePath(kAppName);
}

QString claClipsFolders::ApplicationFolder(const QString& userDataFolder) {
  const QString folder = ApplicationFolderPath(userDataFolder);
  // mkpath also succeeds when the folder exists; an empty result tells callers that there is no
  // usable folder.
  return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
}

QString claClipsFolders::DesignsFolder(const QString& longVersion, const QString& userDataFolder) {
  const QString app = ApplicationFolder(userDataFolder);
  // Only the application folder is created here; the designs folder is just named.
  return app.isEmpty() ? QString() : QDir(app).filePath(QStringLiteral("Designs ") + longVersion);
}

QStringList claClipsFolders::ClipPackageFolders() {
  return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("solvanto/clip-packages"),
                                   QStandardPaths::LocateDirectory);
}

void claClipsFolders::SearchClipsFolder(const QStringList& packageFolders, bool skip, const QString& userDataFolder) {
  // Skipping leaves out the packages only; the cache folder below is still set up.
  if (!skip) {
    for (const QString& packages : packageFolders) {
      const QStringList entries = QDir(packages).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
      for (const QString& entry : entries) {
        if (!entry.startsWith(QLatin1String("Trevalux "), Qt::CaseInsensitive)) continue;
        AddClipsFolder(QDir(packages).filePath(entry + QStringLiteral("/Clips")));
      }
    }
  }
  const QString app = ApplicationFolder(userDataFolder);
  if (app.isEmpty()) return;
  const QString cache = QDir(app).filePath(QStringLiteral("Solvanto Clips Cache"));
  // On failure the member keeps its earlier value.
  if (QDir().mkpath(cache)) mClipsCacheFolder = cache;
}

void claClipsFolders::AddClipsFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.isDir() || !info.isReadable()) return;
  QString name;
  // Up from the folder itself; the root's name is never tested.
  for (QString current = QDir::cleanPath(info.absoluteFilePath()); name.isEmpty();) {
    const QString parent = QFileInfo(current).absolutePath();
    if (current == parent || current == QLatin1String("/")) break;
    const QString currentName = QFileInfo(current).fileName();
    // The nearest folder wins, then the first matching record. For "/srv/Winter/Clips" and the
    // search text "winter", "Clips" is tested without a match, then "Winter" matches and its
    // record's short name becomes the category.
    for (const QJsonValue& value : mPackages) {
      const QJsonObject record = value.toObject();
      if (!record.contains(QLatin1String("appSeach"))) continue;
      const QString search = record.value(QLatin1String("appSeach")).toString();
      // A search text is part of a name, not a path: letter case does not matter.
      if (!currentName.contains(search, Qt::CaseInsensitive)) continue;
      if (!record.contains(QLatin1String("shortName"))) {
        // It can neither name the folder nor let it be registered unnamed.
        Host().AddToProtocol(QStringLiteral("Clips folder %1: its package record has no short name.").arg(folder));
        return;
      }
      name = record.value(QLatin1String("shortName")).toString();
      // Leaves the record loop only; the outer loop ends by its own condition once the name is not
      // empty.
      break;
    }
    current = parent;
  }
  if (!name.isEmpty()) {
    // One folder per named category: the first one registered stays and a later one is dropped.
    for (const QString& category : mClipsCategory)
      if (category.compare(name, Qt::CaseInsensitive) == 0) return;
  } else {
    // Counts unnamed folders only, so they become "Clips 1", "Clips 2" and so on, however many
    // named ones lie between.
    ++mOtherClipsCounter;
    name = QStringLiteral("Clips ") + QString::number(mOtherClipsCounter);
  }
  // Both appends belong together, or the categories would shift against their folders.
  mClipsFolder.append(QDir::cleanPath(info.absoluteFilePath()));
  mClipsCategory.append(name);
}
