#include "claPublishUploadList.h"
#include "claPublishEvents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include "claCreateWebsite.h"
#include "claException.h"
#include "claFtpSocket.h"
#include "claHost.h"
#include "claProject.h"
#include "claPublishWindowServer.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kManifest{claServerFileNames::kManifest};
const QString kManifestUpdating{claServerFileNames::kUpdatingManifest};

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
      client.Uploads.Append(
          {child.absoluteFilePath(), website ? website->GetPathToFile(root, child.absoluteFilePath(), false, false)
                                             : claPublishUploadList::RelativePath(root, child.absoluteFilePath(), child.isDir())});
    }
    if (child.isDir() && !child.isSymLink()) Walk(client, child.absoluteFilePath(), website, root, infoFile, infoFileUpdating);
  }
}

// The last name of a remote path, without a folder's closing "/".
QStringView LastName(QStringView path) {
  if (path.endsWith(u'/')) path.chop(1);
  return path.sliced(path.lastIndexOf(u'/') + 1);
}

bool HasSuffix(QStringView name, std::initializer_list<const char16_t*> suffixes) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0) return false;
  const QStringView suffix = name.sliced(dot + 1);
  for (const char16_t* s : suffixes)
    if (suffix.compare(QStringView(s), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Where an entry goes in the upload: a visitor who opens a page while the upload runs must find
// what it names, so pictures, fonts and media go first, then the styles and scripts that name
// some of them, then the pages, and the start page, the way in for most visitors, last.
int UploadTier(const QString& path, bool folder, const QString& indexName) {
  if (folder) return 0;
  const QStringView name = LastName(path);
  if (claPublishUploadList::IsPage(path)) {
    const bool top = !QStringView(path).contains(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    return top && name.first(dot).compare(indexName, Qt::CaseInsensitive) == 0 ? 3 : 2;
  }
  if (HasSuffix(name, {u"css", u"js", u"mjs"})) return 1;
  return 0;
}
}  // namespace

bool claPublishUploadList::IsPage(const QString& path) {
  return !path.endsWith(u'/') && HasSuffix(LastName(path), {u"html", u"htm", u"shtml", u"xhtml", u"php", u"phtml"});
}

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
  client.Uploads.Clear();
  QString infoFile;
  QString infoFileUpdating;
  Walk(client, folder, website, root, infoFile, infoFileUpdating);
  {
    const QString indexName =
        website && website->Project ? website->Project->GetIndexFileName() : QStringLiteral("index");
    // A stable order within each tier keeps every folder before what it holds.
    QList<QList<claUploadEntry>> tiers(4);
    for (qsizetype pos = 1; pos <= client.Uploads.Count(); ++pos) {
      const claUploadEntry& e = client.Uploads.At(pos);
      tiers[UploadTier(e.Remote, client.Uploads.IsFolder(pos), indexName)].append(e);
    }
    client.Uploads.Clear();
    for (const QList<claUploadEntry>& tier : std::as_const(tiers))
      for (const claUploadEntry& e : tier) client.Uploads.Append(e);
  }
  if (!infoFileUpdating.isEmpty()) client.Uploads.Insert(1, {infoFileUpdating, kManifest});
  if (!probeFile.isEmpty() && QFileInfo(folder).isReadable() && !client.Uploads.IsEmpty())
    client.Uploads.Insert(2, {probeFile, claServerFileNames::kServerCheck});
  if (!infoFile.isEmpty()) client.Uploads.Append({infoFile, kManifest});
}

void claPublishUploadList::SyncWebsite(claSolvantoInfoFile& local, const claSolvantoInfoFile& remote,
                                       const QString& mediaFolderName, bool force, bool media,
                                       const QString& programVersion) {
  // Every attempt starts from clean marks: one left by an earlier attempt or another folder would
  // keep a file from being sent.
  for (const QString& key : local.Entries().keys()) local.GetFileInfo(key)->DoNotOverwrite = false;
  if (remote.SolvantoVersion != QStringLiteral("Solvanto ") + programVersion) force = true;
  const QString mediaPrefix = mediaFolderName + u'/';
  for (const QString& key : local.Entries().keys()) {
    if (key == kManifest) continue;
    // Of a broken run's manifest only what that run confirmed: its other dates are of files
    // it may never have sent, or sent in part.
    const claSolvantoInfoFile::Entry* there = remote.OnServer(key);
    if (force) {
      if (media) continue;
      if (there && (mediaFolderName.isEmpty() || !key.startsWith(mediaPrefix))) continue;
    }
    if (!there) continue;
    claSolvantoInfoFile::Entry* e = local.GetFileInfo(key);
    if (e && e->IsFolder && SetsMode(e->Permissions)) continue;
    if (!e || there->IsFolder != e->IsFolder) continue;
    // A file is told by its bytes' digest where both manifests carry one: a build whose memo of
    // dates was lost dates it anew, and a change within the second of the former version keeps
    // its date. The server's date stays the file's.
    if (!e->IsFolder && !e->Content.isEmpty() && !there->Content.isEmpty()) {
      if (e->Content == there->Content) {
        e->ModificationDate = there->ModificationDate;
        e->DoNotOverwrite = true;
      }
      continue;
    }
    // Without the server's digest (a manifest of an earlier version, a damaged field) an equal
    // date names the same bytes only where this build's date is the one its memo kept for them:
    // a date given anew may be the second of the server's other bytes.
    const bool dateTells = e->IsFolder || e->Content.isEmpty() || e->DateKept;
    if (dateTells && there->ModificationDate == e->ModificationDate) e->DoNotOverwrite = true;
  }
}

namespace {
QString RunPattern(const QString& stem) {
  const QString parent = Host().TempFolder();
  if (parent.isEmpty()) throw claIOException(claPublishEvents::Reason("PublishReasonTempFolderMissing"));
  return QDir(parent).filePath(stem + QStringLiteral("-XXXXXX"));
}
}  // namespace

std::unique_ptr<QTemporaryDir> claPublishUploadList::MakeRunFolder(const QString& stem) {
  auto folder = std::make_unique<QTemporaryDir>(RunPattern(stem));
  if (!folder->isValid())
    throw claIOException(claPublishEvents::Reason("PublishReasonTempFolderNotMade", {folder->errorString()}));
  return folder;
}

std::unique_ptr<QTemporaryFile> claPublishUploadList::MakeRunFile(const QString& stem) {
  auto file = std::make_unique<QTemporaryFile>(RunPattern(stem));
  if (!file->open()) throw claIOException(claPublishEvents::Reason("PublishReasonTempFileNotMade", {file->errorString()}));
  return file;
}

QString claPublishUploadList::CreateSolvantoServerCheck(claPublishWindowServer& server, const QString& folder) {
  const QString templatePath = Host().DataFolder().filePath(claServerFileNames::kServerCheck);
  QFile in(templatePath);
  if (!in.open(QIODevice::ReadOnly))
    throw claIOException(claPublishEvents::Reason("PublishReasonFileNotRead", {templatePath, in.errorString()}));
  QString text = QString::fromUtf8(in.readAll());
  in.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const int id = int(QRandomGenerator::global()->bounded(1000000));
  server.ServerTestId = QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
  const QString placeholder = QStringLiteral("<!%PLACEHOLDER#1%!>");
  const qsizetype at = text.indexOf(placeholder);
  if (at >= 0) text.replace(at, placeholder.size(), server.ServerTestId);
  text.replace(u'\n', QStringLiteral("\r\n"));
  const QString path = QDir(folder).filePath(claServerFileNames::kServerCheckStem + server.ServerTestId +
                                                 claServerFileNames::kServerCheckSuffix);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
    throw claIOException(claPublishEvents::Reason("PublishReasonFileNotWritten", {path, out.errorString()}));
  return path;
}
