#include "claBuildInputs.h"

#include "claFontSource.h"
#include "claHost.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QMutexLocker>
#include <QScopeGuard>
#include <algorithm>
#include <functional>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "solvanto build inputs 1";

// The kinds of input, the first byte of a key.
constexpr char kFile = 'F';       // a file as open() reaches it
constexpr char kItem = 'L';       // a file or folder as it stands, a link as a link
constexpr char kFolder = 'D';     // a folder's listing
constexpr char kReference = 'R';  // a stored reference and what it resolved to
constexpr char kFontConfig = 'C'; // what fontconfig would read, started in the run's environment

QByteArray Encoded(const QByteArray& bytes) { return 'v' + bytes.toBase64(); }
std::optional<QByteArray> Decoded(const QByteArray& field) {
  if (!field.startsWith('v')) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(field.mid(1), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// The digest of a file's bytes; none when it cannot be read to its end.
std::optional<QByteArray> BytesDigest(const QByteArray& native) {
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> chunk(1 << 16);
  bool whole = true;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      whole = false;
      break;
    }
    hash.addData(QByteArrayView(chunk.data(), n));
  }
  ::close(fd);
  if (!whole) return std::nullopt;
  return hash.result().toHex();
}

QByteArray StatLine(const struct stat& st) {
  return QByteArray::number(uint(st.st_mode), 8) + ',' + QByteArray::number(qulonglong(st.st_dev)) + ',' +
         QByteArray::number(qulonglong(st.st_ino)) + ',' + QByteArray::number(qlonglong(st.st_size)) + ',' +
         QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ',' +
         QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

// Whether the times cannot tell a later write apart: a file system that keeps whole seconds, and a
// change within the seconds around now (the kernel stamps files by a clock that may lag the wall
// clock by a tick). A file changed before that keeps its change time only if nobody writes it.
bool TimesAmbiguous(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0 &&
         qint64(st.st_ctim.tv_sec) + 2 > qint64(::time(nullptr));
}

// What tells a place's content apart without reading it; "missing" for none. With `digest` (none:
// where the times are ambiguous) a regular file carries its bytes' digest as well. None when the
// place cannot be looked at.
std::optional<QByteArray> Identity(const QByteArray& native, bool follow, std::optional<bool> digest = std::nullopt) {
  struct stat st {};
  if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
    return (errno == ENOENT || errno == ENOTDIR) ? std::optional<QByteArray>("missing") : std::nullopt;
  QByteArray line = StatLine(st);
  if (S_ISREG(st.st_mode) && digest.value_or(TimesAmbiguous(st))) {
    const std::optional<QByteArray> bytes = BytesDigest(native);
    if (!bytes) return std::nullopt;
    line += ',' + *bytes;
  }
  return line;
}

// Whether a recorded identity carries the bytes' digest: then the look now takes it too.
bool WithDigest(const QByteArray& identity) { return identity.count(',') == 6; }

struct Place {
  QByteArray path;
  bool follow;
};

// A folder's listing: each name, sorted, with the identity of what it names (a link as itself and
// what it leads to), without digests; the folders in it, real or reached through a link, go into
// `below`, and the files whose times are ambiguous into `ambiguous`, to be recorded with their
// bytes on their own; a link that leads nowhere sets `nowhere`. "missing" for no folder; none when
// it cannot be listed.
std::optional<QByteArray> Listing(const QByteArray& native, std::vector<QByteArray>* below,
                                  std::vector<Place>* ambiguous, bool* nowhere = nullptr) {
  DIR* dir = ::opendir(native.constData());
  if (!dir) return (errno == ENOENT || errno == ENOTDIR) ? std::optional<QByteArray>("missing") : std::nullopt;
  std::vector<QByteArray> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.push_back(name);
  }
  const bool listed = errno == 0;
  ::closedir(dir);
  if (!listed) return std::nullopt;
  std::sort(names.begin(), names.end());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const QByteArray prefix = native.endsWith('/') ? native : native + '/';
  for (const QByteArray& name : names) {
    const QByteArray path = prefix + name;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
      if (errno != ENOENT) return std::nullopt;
      continue;  // gone since the listing: what the build copies then has no such name either
    }
    hash.addData(QByteArray(name + '\0' + StatLine(st)));
    if (S_ISLNK(st.st_mode)) {
      struct stat led {};
      if (::stat(path.constData(), &led) == 0) {
        hash.addData(QByteArray(" -> " + StatLine(led)));
        if (S_ISDIR(led.st_mode) && below) below->push_back(path);
        if (ambiguous && TimesAmbiguous(led)) ambiguous->push_back({path, true});
      } else {
        hash.addData(QByteArrayView(" -> nowhere"));
        if (nowhere) *nowhere = true;
      }
    } else if (S_ISDIR(st.st_mode)) {
      if (below) below->push_back(path);
    } else if (ambiguous && TimesAmbiguous(st)) {
      ambiguous->push_back({path, false});
    }
    hash.addData(QByteArrayView("\n"));
  }
  return hash.result().toHex();
}

QByteArray Key(char kind, const QByteArray& place) { return QByteArray(1, kind) + ' ' + Encoded(place); }

// What fontconfig started now would read: its configuration files, the folders it reads
// configuration from, the folders of fonts and of caches its configuration names, as one digest.
// None when fontconfig cannot say.
std::optional<QByteArray> FontConfigurationNow() {
  std::optional<claFontSource::Configuration> now = claFontSource::ConfigurationNow();
  if (!now) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const std::pair<const char*, QStringList*> lists[] = {
      {"files", &now->ConfigFiles}, {"config", &now->ConfigDirs}, {"fonts", &now->FontDirs}, {"caches", &now->CacheDirs}};
  for (const auto& [label, list] : lists) {
    list->sort();
    hash.addData(QByteArray(QByteArray(label) + '\n'));
    for (const QString& place : std::as_const(*list)) hash.addData(QByteArray(QFile::encodeName(place) + '\n'));
  }
  return hash.result().toHex();
}

using FolderIdentity = std::pair<dev_t, ino_t>;

}  // namespace

claBuildInputs::claBuildInputs(const claBuildInputs& other) {
  QMutexLocker lock(&other.mLock);
  mInputs = other.mInputs;
  mComplete = other.mComplete;
}

claBuildInputs& claBuildInputs::operator=(const claBuildInputs& other) {
  if (this == &other) return *this;
  QMap<QByteArray, QByteArray> inputs;
  bool complete = true;
  {
    QMutexLocker lock(&other.mLock);
    inputs = other.mInputs;
    complete = other.mComplete;
  }
  QMutexLocker lock(&mLock);
  mInputs = std::move(inputs);
  mComplete = complete;
  return *this;
}

void claBuildInputs::Put(const QByteArray& key, const QByteArray& value) {
  QMutexLocker lock(&mLock);
  // The first look is what the build read after: a later one may already see a change.
  mInputs.insert(key, mInputs.value(key, value));
}

void claBuildInputs::Fail() {
  QMutexLocker lock(&mLock);
  mComplete = false;
}

void claBuildInputs::File(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const std::optional<QByteArray> identity = Identity(native, true);
  if (!identity) return Fail();
  Put(Key(kFile, native), *identity);
}

void claBuildInputs::Folder(const QByteArray& native, Walk walk) {
  std::vector<Place> ambiguous;
  std::vector<FolderIdentity> above;  // the folders the walk is inside
  // As the copy walks it (claHost::CopyFile): a folder a link leads to is walked like one of its
  // own, unless it is one the walk is already inside, which the copy leaves out.
  const std::function<bool(const QByteArray&)> below = [&](const QByteArray& folder) {
    struct stat st {};
    FolderIdentity identity{0, 0};
    if (::stat(folder.constData(), &st) == 0) identity = {st.st_dev, st.st_ino};
    // A link back up: the copy leaves it out and tells it, which only a build tells again.
    if (identity.second != 0 && std::find(above.cbegin(), above.cend(), identity) != above.cend())
      return walk == Walk::Fonts;
    const QByteArray key = Key(kFolder, folder);
    {
      QMutexLocker lock(&mLock);
      if (mInputs.contains(key)) return true;
    }
    std::vector<QByteArray> inner;
    bool nowhere = false;
    const std::optional<QByteArray> listing = Listing(folder, &inner, &ambiguous, &nowhere);
    if (!listing) return false;
    // A link that leads nowhere is left out of the copy with a warning: a record that let the
    // next publish skip the build would keep the warning from being told again.
    if (nowhere && walk == Walk::Copied) return false;
    Put(key, *listing);
    above.push_back(identity);
    const auto leave = qScopeGuard([&above] { above.pop_back(); });
    for (const QByteArray& next : inner)
      if (!below(next)) return false;
    return true;
  };
  if (!below(native)) return Fail();
  for (const Place& file : ambiguous) {
    const std::optional<QByteArray> identity = Identity(file.path, file.follow, true);
    if (!identity) return Fail();
    Put(Key(file.follow ? kFile : kItem, file.path), *identity);
  }
}

void claBuildInputs::Item(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const std::optional<QByteArray> identity = Identity(native, false);
  if (!identity) return Fail();
  Put(Key(kItem, native), *identity);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) return;
  // The copy takes what a link leads to: that is recorded as well.
  if (S_ISLNK(st.st_mode)) {
    File(path);
    if (::stat(native.constData(), &st) != 0) return Fail();
  }
  if (S_ISDIR(st.st_mode)) Folder(native, Walk::Copied);
}

void claBuildInputs::Reference(const QString& reference, const QString& projectFile, const QString& resolved) {
  const QByteArray key = QByteArray(1, kReference) + ' ' + Encoded(reference.toUtf8()) + ' ' + Encoded(projectFile.toUtf8());
  Put(key, Encoded(resolved.toUtf8()));
}

namespace {
// The places a configuration file's <include> elements name, as fontconfig finds them: "~" is the
// home folder, the "xdg" prefix the user's configuration folder, a relative name both the
// including file's folder and fontconfig's own. Those that are missing count as well: made later,
// fontconfig would read them.
QStringList Included(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&in);
  QStringList places;
  const QString home = QDir::homePath();
  QString xdgConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (xdgConfig.isEmpty()) xdgConfig = home + QStringLiteral("/.config");
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"include") continue;
    const QString prefix = xml.attributes().value(QStringLiteral("prefix")).toString();
    const QString name = xml.readElementText().trimmed();
    if (name.isEmpty()) continue;
    if (prefix == u"xdg") places << xdgConfig + u'/' + name;
    else if (name.startsWith(u'~')) places << home + name.mid(1);
    else if (QDir::isAbsolutePath(name)) places << name;
    else places << QFileInfo(file).absolutePath() + u'/' + name << QStringLiteral("/etc/fonts/") + name;
  }
  return places;
}
}  // namespace

void claBuildInputs::FontSystem() {
  // The environment may name another configuration next time, which the places below cannot show.
  const std::optional<QByteArray> now = FontConfigurationNow();
  if (!now) return Fail();
  Put(Key(kFontConfig, QByteArrayLiteral("fontconfig")), *now);
  const std::optional<claFontSource::Configuration> configuration = claFontSource::SystemConfiguration();
  if (!configuration) return Fail();
  for (const QString& file : configuration->ConfigFiles) {
    File(file);
    for (const QString& place : Included(file)) {
      File(place);
      if (QFileInfo(place).isDir()) Folder(QFile::encodeName(place), Walk::Fonts);
    }
  }
  // A folder fontconfig names is read through a link as well: the place it leads to is listed.
  for (const QStringList* folders : {&configuration->ConfigDirs, &configuration->FontDirs})
    for (const QString& folder : *folders) {
      File(folder);
      Folder(QFile::encodeName(folder), Walk::Fonts);
    }
}

bool claBuildInputs::Complete() const {
  QMutexLocker lock(&mLock);
  return mComplete;
}

qsizetype claBuildInputs::Count() const {
  QMutexLocker lock(&mLock);
  return mInputs.size();
}

QByteArray claBuildInputs::Text() const {
  QMutexLocker lock(&mLock);
  if (!mComplete) return {};
  QByteArray text = QByteArray(kHeader) + '\n';
  for (auto it = mInputs.cbegin(); it != mInputs.cend(); ++it) text += it.key() + ' ' + it.value() + '\n';
  return text;
}

std::optional<claBuildInputs> claBuildInputs::FromText(const QByteArray& text) {
  QList<QByteArray> lines = text.split('\n');
  if (lines.isEmpty() || lines.takeFirst() != kHeader || lines.isEmpty() || !lines.takeLast().isEmpty())
    return std::nullopt;
  claBuildInputs inputs;
  for (const QByteArray& line : lines) {
    const QList<QByteArray> f = line.split(' ');
    if (f.isEmpty() || f[0].size() != 1) return std::nullopt;
    const char kind = f[0][0];
    const qsizetype fields = kind == kReference ? 4 : 3;
    if (f.size() != fields ||
        (kind != kFile && kind != kItem && kind != kFolder && kind != kReference && kind != kFontConfig))
      return std::nullopt;
    for (qsizetype i = 1; i < fields - 1; ++i)
      if (!Decoded(f[i])) return std::nullopt;
    if (f.last().isEmpty()) return std::nullopt;
    inputs.mInputs.insert(f.mid(0, fields - 1).join(' '), f.last());
  }
  return inputs;
}

QByteArray claBuildInputs::Now(const QByteArray& key, const QByteArray& recorded) {
  const QList<QByteArray> f = key.split(' ');
  const QByteArray place = f.size() > 1 ? Decoded(f[1]).value_or(QByteArray()) : QByteArray();
  std::optional<QByteArray> now;
  switch (key.at(0)) {
    case kFile: now = Identity(place, true, WithDigest(recorded)); break;
    case kItem: now = Identity(place, false, WithDigest(recorded)); break;
    case kFolder: now = Listing(place, nullptr, nullptr); break;
    case kFontConfig: now = FontConfigurationNow(); break;
    case kReference:
      if (f.size() == 3) {
        // As the host's lookup answers when nobody is asked: a place it may not read is none.
        QString resolved = claHost::ResolveSaveInfo(QString::fromUtf8(place), QString::fromUtf8(Decoded(f[2]).value_or(QByteArray())));
        if (!resolved.isEmpty() && !claHost::SecurityScopeStart(resolved)) resolved.clear();
        now = Encoded(resolved.toUtf8());
      }
      break;
  }
  return now.value_or(QByteArray());
}

bool claBuildInputs::SameNow(QString* changed) const {
  QMap<QByteArray, QByteArray> inputs;
  {
    QMutexLocker lock(&mLock);
    if (!mComplete) {
      if (changed) *changed = QStringLiteral("an input the build could not record");
      return false;
    }
    inputs = mInputs;
  }
  for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) {
    const QByteArray now = Now(it.key(), it.value());
    if (!now.isEmpty() && now == it.value()) continue;
    if (changed) *changed = QFile::decodeName(Decoded(it.key().split(' ').value(1)).value_or(it.key()));
    return false;
  }
  return true;
}
