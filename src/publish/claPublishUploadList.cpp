#include "claPublishUploadList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>

#include "claCreateWebsite.h"
#include "claException.h"
#include "claFtpSocket.h"
#include "claHost.h"
#include "claPublishWindowServer.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kManifest = QStringLiteral("solvanto_info.txt");
const QString kManifestUpdating = QStringLiteral("solvanto_info_updating.txt");

void Walk(claFtpSocket& client, const QString& folder, claCreateWebsite* website, const QString& root,
          QString& infoFile, QString& infoFileUpdating) {
  const QFileInfoList children =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  const QString rootPath = QDir(root).absolutePath();
  for (const QFileInfo& child : children) {
    if (!claSolvantoInfoFile::IsPublishedName(child.fileName())) continue;
    const bool top = child.absolutePath() == rootPath;
    if (top && child.fileName().compare(kManifest, Qt::CaseInsensitive) == 0) {
      infoFile = child.absoluteFilePath();
    } else if (top && child.fileName().compare(kManifestUpdating, Qt::CaseInsensitive) == 0) {
      infoFileUpdating = child.absoluteFilePath();
    } else {
      client.FileList.append(child.absoluteFilePath());
      client.FileListPath.append(website ? website->GetPathToFile(root, child.absoluteFilePath(), false, false)
                                         : claPublishUploadList::RelativePath(root, child.absoluteFilePath(), child.isDir()));
    }
    if (child.isDir() && !child.isSymLink()) Walk(client, child.absoluteFilePath(), website, root, infoFile, infoFileUpdating);
  }
}
}  // namespace

QString claPublishUploadList::RelativePath(const QString& root, const QString& item, bool folder) {
  const QString relative = QDir(root).relativeFilePath(item);
  QStringList parts;
  for (const QString& name : relative.split(u'/', Qt::SkipEmptyParts))
    parts.append(QString::fromLatin1(QUrl::toPercentEncoding(name, "!$&'()*+,;=:@~")));
  QString path = parts.join(u'/');
  if (folder) path += u'/';
  return path;
}

void claPublishUploadList::SetPublishFolder(claFtpSocket& client, const QString& folder, claCreateWebsite* website,
                                            const QString& root, const QString& probeFile) {
  client.FileList = QStringList{QString()};
  client.FileListPath = QStringList{QString()};
  QString infoFile;
  QString infoFileUpdating;
  Walk(client, folder, website, root, infoFile, infoFileUpdating);
  if (!infoFileUpdating.isEmpty()) {
    client.FileList.insert(1, infoFileUpdating);
    client.FileListPath.insert(1, kManifest);
  }
  if (!probeFile.isEmpty() && QFileInfo(folder).isReadable() && client.FileList.size() >= 2) {
    client.FileList.insert(2, probeFile);
    client.FileListPath.insert(2, QStringLiteral("solvantoServerCheck.php"));
  }
  if (!infoFile.isEmpty()) {
    client.FileList.append(infoFile);
    client.FileListPath.append(kManifest);
  }
}

void claPublishUploadList::SyncWebsite(claSolvantoInfoFile& local, const claSolvantoInfoFile& remote,
                                       const QString& mediaFolderName, bool force, bool media,
                                       const QString& programVersion) {
  // Every attempt starts from clean marks: one left by an earlier attempt or another folder would
  // keep a file from being sent.
  for (const QString& key : local.Entries().keys()) local.GetFileInfo(key)->DoNotOverwrite = false;
  if (remote.Updating) return;
  if (remote.SolvantoVersion != QStringLiteral("Solvanto ") + programVersion) force = true;
  const QString mediaPrefix = mediaFolderName + u'/';
  const QMap<QString, claSolvantoInfoFile::Entry>& remoteEntries = remote.Entries();
  for (const QString& key : local.Entries().keys()) {
    if (key == kManifest) continue;
    const auto there = remoteEntries.constFind(key);
    if (force) {
      if (media) continue;
      if (there != remoteEntries.cend() && (mediaFolderName.isEmpty() || !key.startsWith(mediaPrefix))) continue;
    }
    if (there == remoteEntries.cend()) continue;
    claSolvantoInfoFile::Entry* e = local.GetFileInfo(key);
    if (e && there->ModificationDate == e->ModificationDate && there->IsFolder == e->IsFolder) e->DoNotOverwrite = true;
  }
}

QString claPublishUploadList::CreateSolvantoServerCheck(claPublishWindowServer& server, const QString& folder) {
  const QString templatePath = Host().DataFolder().filePath(QStringLiteral("solvantoServerCheck.php"));
  QFile in(templatePath);
  if (!in.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("Cannot read the file %1: %2").arg(templatePath, in.errorString()));
  QString text = QString::fromUtf8(in.readAll());
  in.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const int id = int(QRandomGenerator::global()->bounded(1000000));
  server.ServerTestId = QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
  const QString placeholder = QStringLiteral("<!%PLACEHOLDER#1%!>");
  const qsizetype at = text.indexOf(placeholder);
  if (at >= 0) text.replace(at, placeholder.size(), server.ServerTestId);
  text.replace(u'\n', QStringLiteral("\r\n"));
  const QString path = QDir(folder).filePath(QStringLiteral("solvantoServerCheck") + server.ServerTestId + QStringLiteral(".php"));
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
    throw claIOException(QStringLiteral("Cannot write the file %1: %2").arg(path, out.errorString()));
  return path;
}
