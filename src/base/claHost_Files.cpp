// File and folder operations, stored file references and byte counts the host offers every layer.
#include "claHost.h"

#include "Multilingual.h"
#include "claException.h"
#include "claLinkWalk.h"
#include "claOutputBackup.h"
#include "claSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUrl>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr qint64 kCopyChunk = 1 << 20;  // media and videos can be far larger than the memory we want to hold

fs::path FsPath(const QString& path) { return fs::path(path.toStdU16String()); }

bool IsJunk(const QString& name) { return name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0; }

void KeepModificationTime(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const auto time = fs::last_write_time(from, ec);
  if (!ec) fs::last_write_time(to, time, ec);  // a target that cannot take the date keeps its own
}

claIOException CannotRead(const QString& source, const QString& reason) {
  return claIOException(
      Multilingual::GetStringOr(QStringLiteral("FileCannotRead"), QStringLiteral("Cannot read <!%PLACEHOLDER#1%!>: <!%PLACEHOLDER#2%!>"), source, reason));
}

// A link the copy met in place of a file or folder of its own, or an older copy's link: replaced,
// never written through, as it could lead anywhere.
void RemoveLinkAt(const QString& target) {
  if (!QFileInfo(target).isSymLink()) return;
  claOutputBackup::BeforeReplacing(target);
  if (!QFile::remove(target)) throw claIOException(Multilingual::GetStringOr(QStringLiteral("FileCannotReplaceLink"), QStringLiteral("Cannot replace the link <!%PLACEHOLDER#1%!>."), target));
}

// Streams the bytes into a file beside the target and renames it over the target when complete,
// so a copy that fails halfway loses neither the old target nor a part of the new one.
void CopyRegularFile(const QString& source, const QString& target) {
  QFile in(source);
  errno = 0;
  if (!in.open(QIODevice::ReadOnly)) throw CannotRead(source, claFileSystemException::ReasonOf(in, errno));
  // A link at the target is replaced by the copy, never written through: it could point anywhere.
  RemoveLinkAt(target);
  if (QFileInfo(target).isDir())
    throw claIOException(Multilingual::GetStringOr(QStringLiteral("FileCannotReplaceFolderWithFile"),
                                                   QStringLiteral("Cannot replace the folder <!%PLACEHOLDER#1%!> with a file."), target));
  claOutputBackup::BeforeReplacing(target);
  QSaveFile out(target);
  const QString writing = Multilingual::GetStringOr(QStringLiteral("FileCannotWrite"), QStringLiteral("Cannot write"));
  claFileSystemException::Try(writing, target, out, [&out] { return out.open(QIODevice::WriteOnly); });
  QByteArray chunk;
  while (!in.atEnd()) {
    chunk = in.read(kCopyChunk);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      throw CannotRead(source, claFileSystemException::ReasonOf(in, errno));
    claFileSystemException::Try(writing, target, out, [&] { return out.write(chunk) == chunk.size(); });
  }
  claFileSystemException::Try(writing, target, out, [&out] { return out.commit(); });
  KeepModificationTime(FsPath(source), FsPath(target));
}

void CopyItem(const QString& source, const QString& target, claLinkWalk& walk, claHost::LeaveOut leaveOut) {
  if (IsJunk(QFileInfo(source).fileName())) return;
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(FsPath(source), ec);
  if (ec) throw CannotRead(source, claSystemError::Text(ec.value()));
  // What a link leads to is what the site gets, as a reader of the site's folder would see it.
  const bool link = fs::is_symlink(own);
  const fs::file_status status = link ? fs::status(FsPath(source), ec) : own;
  if (link && (ec || !fs::exists(status))) return walk.Nowhere(source);
  if (fs::is_regular_file(status)) return CopyRegularFile(source, target);
  // Devices, pipes and sockets have no content to copy; reading a pipe would wait for ever.
  if (!fs::is_directory(status)) return;
  if (!walk.Enter(source)) return;
  const auto leave = qScopeGuard([&walk] { walk.Leave(); });
  RemoveLinkAt(target);
  if (QFileInfo(target).isFile())
    throw claIOException(Multilingual::GetStringOr(QStringLiteral("FileCannotReplaceFileWithFolder"),
                                                   QStringLiteral("Cannot replace the file <!%PLACEHOLDER#1%!> with a folder."), target));
  claHost::MakeFolder(target);
  walk.Made(target);
  // The entries are listed once: what appears in the source while it is copied is not chased.
  const QStringList names =
      QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names)
    if (!leaveOut || !leaveOut(name)) CopyItem(source + u'/' + name, target + u'/' + name, walk, leaveOut);
  // After the entries: writing them into the folder changes its date.
  KeepModificationTime(FsPath(source), FsPath(target));
}

QString CleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Whether `inner` is `outer` or lies below it, by the real folders (links resolved), compared as
// the file system names them: case matters on Linux.
bool IsWithin(const QString& inner, const QString& outer) {
  auto real = [](const QString& path) {
    // The target may not exist yet: resolve its nearest existing folder and append the rest.
    QString existing = CleanAbsolute(path);
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
      rest = u'/' + QFileInfo(existing).fileName() + rest;
      existing = QFileInfo(existing).absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
  };
  const QString in = real(inner);
  const QString out = real(outer);
  return in == out || in.startsWith(out == QLatin1String("/") ? out : out + u'/');
}

QStringList Components(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

QString EncodeComponent(const QString& name) {
  // As a file address writes a path segment: the sub-delimiters and ":@" stay readable.
  return QString::fromLatin1(QUrl::toPercentEncoding(name, "!$&'()*+,;=:@"));
}
}  // namespace

void claHost::MakeFolder(const QString& folder) {
  // An empty path is the current folder, as for QDir::mkpath.
  if (folder.isEmpty()) return;
  std::error_code ec;
  const fs::path path = FsPath(folder);
  std::error_code seen;
  if (fs::create_directories(path, ec) || fs::is_directory(path, seen)) return;
  // A name taken by a file is refused by the system's own words.
  const int error = ec ? ec.value() : EEXIST;
  throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotCreateFolder"), QStringLiteral("Cannot create the folder")), folder, error);
}

QStringList claHost::CopyFile(const QString& source, const QString& destination, const QString& newName, LeaveOut leaveOut) {
  const QFileInfo src(source);
  if (!src.exists() && src.isSymLink())
    throw claIOException(Multilingual::GetString(QStringLiteral("BuildErrorLinkNowhere"), QDir::toNativeSeparators(source)));
  if (!src.exists())
    throw claIOException(Multilingual::GetStringOr(QStringLiteral("FileDoesNotExist"), QStringLiteral("The file <!%PLACEHOLDER#1%!> does not exist."), source));
  if (destination.isEmpty()) throw claNilObjectException(QStringLiteral("No destination to copy %1 to.").arg(source));
  if (IsJunk(src.fileName())) return {};
  const QFileInfo dest(destination);
  const bool destIsFile = dest.exists() && !dest.isDir();
  QString target;
  if (dest.isDir())
    target = dest.absoluteFilePath() + u'/' + (newName.isEmpty() ? src.fileName() : newName);
  else if (newName.isEmpty())
    target = dest.absoluteFilePath();
  else
    target = dest.absolutePath() + u'/' + newName;
  target = QDir::cleanPath(target);
  if (src.isDir() && IsWithin(target, src.absoluteFilePath()))
    throw claIOException(Multilingual::GetStringOr(QStringLiteral("FileCannotCopyIntoItself"),
                                                   QStringLiteral("Cannot copy the folder <!%PLACEHOLDER#1%!> into itself (<!%PLACEHOLDER#2%!>)."), source, target));
  claLinkWalk walk;
  CopyItem(src.absoluteFilePath(), target, walk, leaveOut);
  // A destination file that the copy went beside is given up, as the caller asked, but only once the
  // copy is complete.
  if (destIsFile && CleanAbsolute(destination) != target) {
    claOutputBackup::BeforeReplacing(destination);
    QFile::remove(destination);
  }
  return walk.LeftOut();
}

qint64 claHost::DeleteFolder(const QString& item, bool continueOnError) {
  if (item.isEmpty()) return 0;
  std::error_code ec;
  const fs::path path = FsPath(item);
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return 0;
  qint64 first = 0;
  if (fs::is_directory(status)) {
    // Listed once, without following links: a link is removed as itself, never what it points to.
    QStringList files;
    QStringList folders;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      const QString child = QString::fromStdU16String(it->path().u16string());
      if (it->is_directory(typeError) && !it->is_symlink(typeError))
        folders << child;
      else
        files << child;
    }
    if (ec) return ec.value();
    // In name order, so that what a stop leaves behind does not depend on the file system's order.
    files.sort();
    folders.sort();
    for (const QString& file : files) {
      std::error_code removeError;
      fs::remove(FsPath(file), removeError);
      if (removeError) {
        if (!continueOnError) return removeError.value();
        if (!first) first = removeError.value();
      }
    }
    for (const QString& folder : folders) {
      const qint64 code = DeleteFolder(folder, continueOnError);
      if (code) {
        if (!continueOnError) return code;
        if (!first) first = code;
      }
    }
  }
  if (first) return first;
  fs::remove(path, ec);
  return ec ? ec.value() : 0;
}

QString claHost::GetNotUsedName(const QString& name, const QString& folder, const QString& extension) {
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString base = dot < 0 ? name : name.left(dot);
  const QString own = dot < 0 ? QString() : name.mid(dot + 1);
  const QString ext = own.isEmpty() ? QString() : (extension.isEmpty() ? own : extension);
  const QDir dir(folder);
  // Bounded so that a folder that answers "exists" to everything cannot hold the caller for ever.
  for (qint64 n = 0; n < 1000000; ++n) {
    QString candidate = base;
    if (n > 0) candidate += u' ' + QString::number(n);
    if (!ext.isEmpty()) candidate += u'.' + ext;
    const QFileInfo info(dir.filePath(candidate));
    if (!info.exists() && !info.isSymLink()) return candidate;
  }
  return {};
}

QStringList claHost::GetFolderContentSorted(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::unique_ptr<QSaveFile> claHost::CreateBinaryStream(const QString& file, bool overwrite) {
  const QFileInfo info(file);
  const QString name = info.fileName();
  const bool exists = info.exists() || info.isSymLink();
  const bool writable = exists ? info.isWritable() : QFileInfo(info.absolutePath()).isWritable();
  if (!writable) {
    Current().Error(Multilingual::GetString(QStringLiteral("AppFileSaveErrorNoPermissions"), name));
    return nullptr;
  }
  if (exists && !overwrite) {
    Current().Error(Multilingual::GetString(QStringLiteral("AppFileSaveError"), name, QString::number(EEXIST)));
    return nullptr;
  }
  auto stream = std::make_unique<QSaveFile>(file);
  stream->setDirectWriteFallback(false);
  errno = 0;
  if (!stream->open(QIODevice::WriteOnly)) {
    const int code = errno ? errno : int(stream->error());
    Current().Error(Multilingual::GetString(QStringLiteral("AppFileSaveError"), name, QString::number(code)));
    return nullptr;
  }
  return stream;
}

bool claHost::GetAllowOverwiteEarlierVersionFile(const QString& fileName) {
  return Question(Multilingual::GetString(QStringLiteral("AppEarlierVersionWaring"), fileName),
                  Multilingual::GetString(QStringLiteral("AppEarlierVersionWaringExplanation"), QStringLiteral("4.0")),
                  QString());
}

QString claHost::FormatByteString(qint64 n) {
  // std::llround rounds halves away from zero.
  if (n <= 1024) return Multilingual::GetString(QStringLiteral("AppBytes"), QString::number(n));
  if (n < 1048576)
    return Multilingual::GetString(QStringLiteral("AppKB"), QString::number(std::llround(double(n) / 1024.0)));
  return Multilingual::GetString(QStringLiteral("AppMB"), QString::number(std::llround(double(n) / 1048576.0)));
}

// --- Stored references ------------------------------------------------------------------------

QString claHost::GetRelativePath(const QString& item, const QString& projectFile) {
  const QString path = CleanAbsolute(item);
  const bool folder = QFileInfo(path).isDir();
  if (projectFile.isEmpty() || !QFileInfo::exists(projectFile)) {
    QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    if (folder && !url.endsWith(u'/')) url += u'/';
    return url;
  }
  QStringList itemParts = Components(path);
  QStringList baseParts = Components(QFileInfo(CleanAbsolute(projectFile)).absolutePath());
  // Case counts: on Linux "Site" and "site" are different folders.
  while (!itemParts.isEmpty() && !baseParts.isEmpty() && itemParts.first() == baseParts.first()) {
    itemParts.removeFirst();
    baseParts.removeFirst();
  }
  QString reference;
  for (qsizetype i = 0; i < baseParts.size(); ++i) reference += QLatin1String("../");
  QStringList encoded;
  for (const QString& part : itemParts) encoded << EncodeComponent(part);
  reference += encoded.join(u'/');
  if (folder && !itemParts.isEmpty()) reference += u'/';
  // The project's own folder: an empty text would read as "no reference".
  if (reference.isEmpty()) reference = QStringLiteral("./");
  return reference;
}

namespace {
// The place a stored reference names, read as GetRelativeFile reads it, whether what it names is
// there or is a link that leads nowhere; every folder on the way must be there. Empty when the
// reference names no place.
QString ReferencedPlace(const QString& reference, const QString& projectFile) {
  if (reference.isEmpty()) return {};
  const auto there = [](const QString& place) { return QFileInfo::exists(place) || QFileInfo(place).isSymLink(); };
  if (reference.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    const QUrl url(reference);
    if (!url.isValid() || !url.isLocalFile()) return {};
    return url.toLocalFile();
  }
  if (!QDir::isRelativePath(reference)) return reference;  // an absolute path, as older projects stored it
  // Relative to the project file's folder, never to the program's working folder.
  if (projectFile.isEmpty()) return {};
  QString path = QFileInfo(projectFile).absolutePath();
  for (const QString& part : Components(reference)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      path = QFileInfo(path).absolutePath();
      continue;
    }
    // The stored form is percent-encoded; references written unencoded by earlier versions
    // still name their file when the decoded name does not exist.
    const QString decoded = QUrl::fromPercentEncoding(part.toUtf8());
    QString next = path + u'/' + decoded;
    if (!there(next) && decoded != part) next = path + u'/' + part;
    path = QDir::cleanPath(next);
    if (!there(path)) return {};
  }
  return path;
}
}  // namespace

QString claHost::GetRelativeFile(const QString& reference, const QString& projectFile) {
  const QString path = ReferencedPlace(reference, projectFile);
  // Used only once it is known to be there: a reference never hands out a place that is gone.
  const QFileInfo target(path);
  if (path.isEmpty() || !target.exists()) return {};
  return QDir::cleanPath(target.absoluteFilePath());
}

QString claHost::LinkLeadingNowhere(const QString& reference, const QString& projectFile) {
  const QString path = ReferencedPlace(reference, projectFile);
  const QFileInfo place(path);
  return !path.isEmpty() && place.isSymLink() && !place.exists() ? QDir::cleanPath(place.absoluteFilePath()) : QString();
}

QString claHost::ResolveSaveInfo(const QString& saveInfo, const QString& projectFile) {
  return GetRelativeFile(saveInfo, projectFile);
}

bool claHost::SecurityScopeStart(const QString& item) { return QFileInfo(item).isReadable(); }

void claHost::SecurityScopeStop(const QString&) {}

QString claHost::GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile, claProject*, bool&,
                                           const QString&, bool) {
  const QString found = GetRelativeFile(saveInfo, projectFile);
  return !found.isEmpty() && SecurityScopeStart(found) ? found : QString();
}
