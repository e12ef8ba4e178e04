#include "claClipsFolders.h"

#include "claException.h"
#include "claHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <optional>

namespace {
const QString kAppName = QStringLiteral("Solvanto");
}  // namespace

QString claClipsFolders::ApplicationFolder(const QString& userDataFolder) {
  const QString base = userDataFolder.isEmpty()
                           ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           : userDataFolder;
  if (base.isEmpty()) return {};
  const QString folder = QDir(base).filePath(kAppName);
  return QDir().mkpath(folder) ? folder : QString();
}

QString claClipsFolders::DesignsFolder(const QString& longVersion, const QString& userDataFolder) {
  const QString app = ApplicationFolder(userDataFolder);
  return app.isEmpty() ? QString() : QDir(app).filePath(QStringLiteral("Designs ") + longVersion);
}

namespace {
// The list in `path`; none when the file cannot be read or holds no JSON array.
std::optional<QJsonArray> ReadPackageList(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // A list is a few kilobytes; anything far larger is not ours.
  const QJsonDocument document = QJsonDocument::fromJson(file.read(4 << 20));
  if (!document.isArray()) return std::nullopt;
  return document.array();
}
}  // namespace

QJsonArray claClipsFolders::LoadPackageList(const QString& dataFolder, const QString& prefFolder) {
  const QString kName = QStringLiteral("clipsPackages.json");
  const QFileInfo data(QDir(dataFolder).filePath(kName));
  const QFileInfo user(QDir(prefFolder).filePath(kName));
  if (!dataFolder.isEmpty() && !prefFolder.isEmpty() && data.isFile() && data.isReadable() &&
      (!user.exists() || user.lastModified() < data.lastModified())) {
    try {
      QDir().mkpath(prefFolder);
      claHost::CopyFile(data.absoluteFilePath(), prefFolder, QString());
    } catch (const claException& e) {
      // The list the user has (or none) serves this run.
      Host().AddToProtocol(QStringLiteral("Clip package list not copied: %1").arg(e.Message()));
    }
  }
  if (!prefFolder.isEmpty())
    if (const std::optional<QJsonArray> list = ReadPackageList(user.absoluteFilePath())) return *list;
  // A user copy cut short or damaged must not leave the clips unnamed: the program's copy serves.
  if (!dataFolder.isEmpty())
    if (const std::optional<QJsonArray> list = ReadPackageList(data.absoluteFilePath())) return *list;
  return {};
}

QStringList claClipsFolders::ClipPackageFolders() {
  return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("solvanto/clip-packages"),
                                   QStandardPaths::LocateDirectory);
}

void claClipsFolders::SearchClipsFolder(const QStringList& packageFolders, bool skip, const QString& userDataFolder) {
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
      break;
    }
    current = parent;
  }
  if (!name.isEmpty()) {
    for (const QString& category : mClipsCategory)
      if (category.compare(name, Qt::CaseInsensitive) == 0) return;
  } else {
    ++mOtherClipsCounter;
    name = QStringLiteral("Clips ") + QString::number(mOtherClipsCounter);
  }
  mClipsFolder.append(QDir::cleanPath(info.absoluteFilePath()));
  mClipsCategory.append(name);
}
