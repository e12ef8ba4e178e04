#include "claPublishRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include <sys/stat.h>

#include "Multilingual.h"
#include "claBuildInputs.h"
#include "claCacheFile.h"
#include "claHost.h"

namespace {

constexpr const char* kHeader = "solvanto publish records 2";
// What a build read, kept beside the store: a large alias folder or many font folders make it
// longer than a line of the store should be.
constexpr qint64 kMostInputBytes = qint64(64) << 20;
// A store of kMaxRecords lines of a few hundred bytes each.
constexpr qint64 kMostBytes = 1 << 20;

// What tells a file's bytes apart without reading them: its identity and its last change.
void AddIdentity(QCryptographicHash& hash, const QByteArray& path) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) {
    hash.addData(QByteArrayView("missing "));
    hash.addData(path);
    hash.addData(QByteArrayView("\n"));
    return;
  }
  const QByteArray line = path + ' ' + QByteArray::number(qulonglong(st.st_dev)) + ' ' +
                          QByteArray::number(qulonglong(st.st_ino)) + ' ' + QByteArray::number(qlonglong(st.st_size)) + ' ' +
                          QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                          QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' ' +
                          QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
                          QByteArray::number(qlonglong(st.st_ctim.tv_nsec)) + '\n';
  hash.addData(line);
}

// The program's code: the executable and every library mapped to run, each by its identity (a
// rebuilt or updated one is another program, whatever its version says).
void AddLoadedCode(QCryptographicHash& hash) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  std::set<QByteArray> files;
  if (maps.open(QIODevice::ReadOnly)) {
    const QByteArray text = maps.readAll();
    for (const QByteArray& line : text.split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 6 || !fields[1].contains('x') || !fields[5].startsWith('/')) continue;
      files.insert(fields.mid(5).join(' '));
    }
  }
  files.insert(QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()));
  for (const QByteArray& file : files) AddIdentity(hash, file);
}

// Every file below `root` (folders included, for what was added or removed), by identity, a link
// by what it leads to and a folder a link leads to walked as the build's copy walks it
// (claHost::CopyFile). False where the copy leaves a link out (one that leads nowhere, or back up)
// and says so: only a build tells that again.
bool AddTree(QCryptographicHash& hash, const QString& root) {
  if (root.isEmpty() || !QFileInfo(root).isDir()) return true;
  const QByteArray top = QFile::encodeName(root);
  std::vector<QByteArray> paths{top};
  std::vector<std::pair<dev_t, ino_t>> above;
  const std::function<bool(const QByteArray&)> walk = [&](const QByteArray& folder) {
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) return true;  // gone meanwhile: its identity says "missing"
    const std::pair<dev_t, ino_t> identity{st.st_dev, st.st_ino};
    if (std::find(above.cbegin(), above.cend(), identity) != above.cend()) return false;
    above.push_back(identity);
    const QStringList names =
        QDir(QFile::decodeName(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
      const QByteArray path = folder + '/' + QFile::encodeName(name);
      paths.push_back(path);
      struct stat own {};
      if (::lstat(path.constData(), &own) != 0) continue;
      struct stat led = own;
      if (S_ISLNK(own.st_mode) && ::stat(path.constData(), &led) != 0) return false;
      if (S_ISDIR(led.st_mode) && !walk(path)) return false;
    }
    above.pop_back();
    return true;
  };
  if (!walk(top)) return false;
  std::sort(paths.begin(), paths.end());
  for (const QByteArray& path : paths) AddIdentity(hash, path);
  return true;
}

QByteArray KeyOf(const QString& projectFile) {
  return QCryptographicHash::hash(QFile::encodeName(QFileInfo(projectFile).absoluteFilePath()), QCryptographicHash::Sha256)
      .toHex();
}

// A field of the store: "v" and its UTF-8 bytes in base64, so that an empty one is a field too.
QByteArray Field(const QString& text) { return 'v' + text.toUtf8().toBase64(); }
std::optional<QString> FromField(const QByteArray& field) {
  if (!field.startsWith('v')) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(field.mid(1), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return QString::fromUtf8(*decoded);
}

bool IsDigest(const QByteArray& hex) {
  return hex.size() == 64 && std::all_of(hex.cbegin(), hex.cend(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The store's lines, each a record, as it holds them; empty when it is missing or damaged.
QList<QByteArray> Lines(const QString& store) {
  QFile file;
  if (!claCacheFile::OpenForReading(store, file)) return {};
  const QByteArray bytes = file.read(kMostBytes + 1);
  if (bytes.size() > kMostBytes) return {};
  QList<QByteArray> lines = bytes.split('\n');
  if (lines.isEmpty() || lines.takeFirst() != kHeader) return {};
  lines.removeAll(QByteArray());
  return lines;
}

struct Parsed {
  QByteArray key;
  claPublishRecord::Entry entry;
  QByteArray readDigest;
};

// A line of the store: the key, the digests of the inputs, of the manifest and of what the build
// read (the file beside the store), the target's four fields, then the digest of the sizes it
// left on the server where the record knows them.
std::optional<Parsed> Parse(const QByteArray& line) {
  const QList<QByteArray> f = line.split(' ');
  if ((f.size() != 8 && f.size() != 9) || !IsDigest(f[0]) || !IsDigest(f[1]) || !IsDigest(f[2]) || !IsDigest(f[3]))
    return std::nullopt;
  if (f.size() == 9 && !IsDigest(f[8])) return std::nullopt;
  Parsed parsed{f[0], {f[1], f[2], {}, {}, f.size() == 9 ? f[8] : QByteArray()}, f[3]};
  QString* fields[] = {&parsed.entry.To.Server, &parsed.entry.To.User, &parsed.entry.To.Path, &parsed.entry.To.Protocol};
  for (int i = 0; i < 4; ++i) {
    const std::optional<QString> text = FromField(f[4 + i]);
    if (!text) return std::nullopt;
    *fields[i] = *text;
  }
  return parsed;
}

QByteArray Digest(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// Where the store keeps what the build of the record under `key` read.
QString InputsFile(const QString& store, const QByteArray& key) {
  return QFileInfo(store).absolutePath() + QStringLiteral("/publish-inputs/") + QString::fromLatin1(key);
}

}  // namespace

QString claPublishRecord::DefaultStore() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (folder.isEmpty()) return {};
  return QDir(folder).filePath(QStringLiteral("publish-records.txt"));
}

QByteArray claPublishRecord::Inputs(const QString& projectFile) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The project file by its identity, where the file system's dates tell every write apart; by
  // its bytes where they may not (dates of whole seconds: a write within the second of the last
  // one keeps them).
  struct stat st {};
  const QByteArray native = QFile::encodeName(projectFile);
  if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (st.st_mtim.tv_nsec != 0 || st.st_ctim.tv_nsec != 0) {
    hash.addData(QByteArrayView("identity "));
    AddIdentity(hash, native);
  } else {
    QFile project(projectFile);
    if (!project.open(QIODevice::ReadOnly) || !hash.addData(&project)) return {};
  }
  hash.addData(QByteArrayView("\nprogram "));
  hash.addData((Host().LongVersion() + u' ' + QString::fromLatin1(qVersion())).toUtf8());
  hash.addData(QByteArrayView("\ncode\n"));
  AddLoadedCode(hash);
  hash.addData(QByteArrayView("data\n"));
  if (!AddTree(hash, Host().DataFolder().absolutePath())) return {};
  hash.addData(QByteArrayView("language "));
  hash.addData(Multilingual::LanguageFolder().toUtf8());
  hash.addData(QByteArrayView("\ntime zone "));
  hash.addData(QTimeZone::systemTimeZoneId());
  return hash.result().toHex();
}

QByteArray claPublishRecord::Identity(const QString& file) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  AddIdentity(hash, QFile::encodeName(file));
  return hash.result().toHex();
}

QByteArray claPublishRecord::ManifestDigest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray claPublishRecord::SizesDigest(const QMap<QString, qint64>& sizes) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
    hash.addData(it.key().toUtf8());
    hash.addData(QByteArrayView("\t"));
    hash.addData(QByteArray::number(it.value()));
    hash.addData(QByteArrayView("\n"));
  }
  return hash.result().toHex();
}

std::optional<claPublishRecord::Entry> claPublishRecord::Find(const QString& store, const QString& projectFile) {
  const QByteArray key = KeyOf(projectFile);
  for (const QByteArray& line : Lines(store)) {
    std::optional<Parsed> parsed = Parse(line);
    if (!parsed || parsed->key != key) continue;
    // What the build read is the record's only with the digest the record names.
    QFile read;
    if (!claCacheFile::OpenForReading(InputsFile(store, key), read)) return std::nullopt;
    parsed->entry.Read = read.read(kMostInputBytes + 1);
    if (parsed->entry.Read.size() > kMostInputBytes || Digest(parsed->entry.Read) != parsed->readDigest) return std::nullopt;
    return parsed->entry;
  }
  return std::nullopt;
}

bool claPublishRecord::Unchanged(const Entry& entry, const QByteArray& inputs, QString* changed) {
  if (inputs.isEmpty() || entry.Inputs != inputs) {
    if (changed) *changed = QStringLiteral("the project file, the program, its language or the time zone");
    return false;
  }
  const std::optional<claBuildInputs> read = claBuildInputs::FromText(entry.Read);
  if (!read) {
    if (changed) *changed = QStringLiteral("no record of what the build read");
    return false;
  }
  return read->SameNow(changed);
}

bool claPublishRecord::Save(const QString& store, const QString& projectFile, const Entry& entry, QString* error) {
  if (store.isEmpty()) return true;
  if (!IsDigest(entry.Inputs) || !IsDigest(entry.Manifest) || !claBuildInputs::FromText(entry.Read)) {
    if (error) *error = QStringLiteral("The publish record is incomplete.");
    return false;
  }
  const QByteArray key = KeyOf(projectFile);
  QByteArray bytes = QByteArray(kHeader) + '\n';
  bytes += key + ' ' + entry.Inputs + ' ' + entry.Manifest + ' ' + Digest(entry.Read) + ' ' + Field(entry.To.Server) +
           ' ' + Field(entry.To.User) + ' ' + Field(entry.To.Path) + ' ' + Field(entry.To.Protocol) +
           (IsDigest(entry.Sizes) ? ' ' + entry.Sizes : QByteArray()) + '\n';
  int kept = 1;
  QList<QByteArray> dropped;
  for (const QByteArray& line : Lines(store)) {
    const std::optional<Parsed> parsed = Parse(line);
    if (!parsed || parsed->key == key) continue;
    if (kept >= kMaxRecords) {
      dropped.append(parsed->key);
      continue;
    }
    bytes += line + '\n';
    ++kept;
  }
  // The cache's own folders are made; what stands at a record's name is replaced only when it
  // is a file (claCacheFile::Writable tells the rest once).
  const QString read = InputsFile(store, key);
  if (!QDir().mkpath(QFileInfo(read).absolutePath()) || !claCacheFile::Writable(store) || !claCacheFile::Writable(read)) {
    if (error) *error = QStringLiteral("\"%1\" cannot be written.").arg(store);
    return false;
  }
  // What the build read goes first: a store line names it by its digest, so a cut between the two
  // writes leaves a record that matches nothing.
  if (!claCacheFile::Write(read, entry.Read, error) || !claCacheFile::Write(store, bytes, error)) return false;
  for (const QByteArray& gone : std::as_const(dropped)) QFile::remove(InputsFile(store, gone));
  return true;
}
