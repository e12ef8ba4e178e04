/*
 * Provides the list of clip packages, preferring the user's copy in the preferences folder over
 * the one in the data folder. The constructor first brings in a newer list from the data folder,
 * then asks the updater to refresh that same user file, and loads last.
 */
#include "claClipsPackages.h"

#include "claException.h"
#include "claHost.h"
#include "claUpdateClipsPackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <optional>

namespace {
const QString kName = QStringLiteral("clipsPackages.json");

// The list in `path`; none when the file cannot be read or holds no JSON array.
std::optional<QJsonArray> ReadPackageList(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // At most kMaxListBytes are read; an array cut off there does not parse and counts as no list.
  const QJsonDocument document = QJsonDocument::fromJson(file.read(claClipsPackages::kMaxListBytes));
  if (!document.isArray()) return std::nullopt;
  return document.array();
}
}  // namespace

claClipsPackages::claClipsPackages(const QString& dataFolder, const QString& prefFolder,
                                   QNetworkAccessManager* network, const QString& service)
    : mDataFolder(dataFolder), mPrefFolder(prefFolder) {
  const QFileInfo data(QDir(mDataFolder).filePath(kName));
  const QFileInfo user(UserFile());
  // Copies when the user has no list or an older one: a data list from Tuesday replaces a user's
  // from Monday, while equal times leave the user's in place.
  if (!mDataFolder.isEmpty() && !mPrefFolder.isEmpty() && data.isFile() && data.isReadable() &&
      (!user.exists() || user.lastModified() < data.lastModified())) {
    try {
      QDir().mkpath(mPrefFolder);
      claHost::CopyFile(data.absoluteFilePath(), mPrefFolder, QString());
    } catch (const claException& e) {
      // The list the user has (or none) serves this run.
      Host().AddToProtocol(QStringLiteral("Clip package list not copied: %1").arg(e.Message()));
    }
  }
  mUpdateClipsPackages = std::make_unique<claUpdateClipsPackages>(network, this);
  if (!service.isEmpty() && !mPrefFolder.isEmpty()) mUpdateClipsPackages->Refresh(service, UserFile());
  LoadJson();
}

claClipsPackages::~claClipsPackages() = default;

QString claClipsPackages::UserFile() const {
  return mPrefFolder.isEmpty() ? QString() : QDir(mPrefFolder).filePath(kName);
}

// Can be called again: the old list is dropped first, so mPackages ends up empty when neither file
// gives an array.
void claClipsPackages::LoadJson() {
  mPackages = QJsonArray();
  if (!mPrefFolder.isEmpty())
    if (const std::optional<QJsonArray> list = ReadPackageList(UserFile())) {
      // An empty array in the user's file still counts as a list, so the data folder is consulted
      // only when that file is unreadable or not an array.
      mPackages = *list;
      return;
    }
  if (!mDataFolder.isEmpty())
    if (const std::optional<QJsonArray> list = ReadPackageList(QDir(mDataFolder).filePath(kName))) mPackages = *list;
}
