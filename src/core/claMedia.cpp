/*
 * Holds a project's media as an ordered map from key to bytes, metadata record and cached values,
 * with the MD5 of the bytes as the identity of an entry. Inserting and duplicating both look for
 * that digest first and reuse the entry that has it; otherwise they take the lowest free key, pick
 * a file name that no entry with other bytes uses, and store the record. Digests are made on first
 * need behind one process-wide mutex, and StoreEntry clears them with everything else derived from
 * the old bytes. Plain record changes use Assign, while a comment edit goes through SetValue after
 * opening an undo step.
 */
#include "claMedia.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claHost.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"
#include "claMediaListEditor.h"
#include "claMediaPictureCodec.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <limits>
#include <mutex>

namespace {
const QRegularExpression& NotNameCharacters() {
  static const QRegularExpression re(QStringLiteral("[^a-zA-Z0-9_-]+"));
  return re;
}

// "archive.tar.gz" gives "archive.tar" and "gz", ".png" gives an empty base and "png", and a name
// without a full stop is all base.
void SplitAtLastStop(const QString& name, QString* base, QString* extension) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  *base = dot < 0 ? name : name.left(dot);
  *extension = dot < 0 ? QString() : name.mid(dot + 1);
}

QByteArray Md5(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5); }

claDate Now() { return claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0}; }
}  // namespace

claMedia::claMedia(claProject* project) : mProject(project), mUsedMedia(std::make_unique<claUsedMedia>()) {}

claMedia::~claMedia() = default;

// --- Entries ---------------------------------------------------------------------------------

QList<qint64> claMedia::Keys() const {
  QList<qint64> keys;
  keys.reserve(Count());
  for (const auto& [key, entry] : mEntries) keys << key;
  return keys;
}

// The record belongs to the entry: the pointer is good until the entry is removed or StoreEntry
// replaces its record.
claDynamicVariables* claMedia::MetaData(qint64 key) const {
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? nullptr : it->second.meta.get();
}

// Keys 1, 2 and 4 give 3. lower_bound leaves out keys below 1, and nothing is reserved: the key
// stays free until an entry is stored under it.
qint64 claMedia::GetKey() const {
  qint64 candidate = 1;
  // The map is ordered: the first gap from 1 upward is the answer.
  for (auto it = mEntries.lower_bound(1); it != mEntries.end() && it->first == candidate; ++it) ++candidate;
  return candidate;
}

QByteArray claMedia::GetMedia(qint64 key) const {
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? QByteArray() : it->second.bytes;
}

QString claMedia::GetName(qint64 key) const {
  const claDynamicVariables* meta = MetaData(key);
  return meta ? meta->GetString(u"Name") : QString();
}

QString claMedia::GetComment(qint64 key, qint64 itemId, bool keepLineBreaks) const {
  const claDynamicVariables* meta = MetaData(key);
  if (!meta) return {};
  const QString overrideKey = QStringLiteral("Comment") + QString::number(itemId);
  // HasKey decides, not the text: an item whose own comment is empty shows an empty one instead of
  // the shared text.
  QString comment = meta->HasKey(overrideKey) ? meta->Lookup(overrideKey, claValue()).ToString()
                                              : meta->GetString(u"Comment");
  comment.replace(QLatin1Char('\r'), keepLineBreaks ? QStringLiteral("\n") : QStringLiteral(" "));
  return comment;
}

claDate claMedia::GetCreationDate(qint64 key) const {
  const claDynamicVariables* meta = MetaData(key);
  if (meta && meta->HasKey(u"CreationDate")) {
    const claValue v = meta->Lookup(u"CreationDate", claValue());
    if (v.IsDate()) return v.ToDate();
  }
  return Now();
}

QString claMedia::GetType(qint64 key) const {
  const claDynamicVariables* meta = MetaData(key);
  if (!meta) return {};
  const QStringList pieces = meta->GetString(u"Name").split(QLatin1Char('.'));
  if (pieces.size() < 2) return {};
  const QString type = pieces[1].toLower();
  return type == QLatin1String("jpeg") ? QStringLiteral("jpg") : type;
}

namespace {
// Digests made on first need, by whichever page of a build asks first.
std::mutex gDigestMutex;
}  // namespace

// Hashes outside the lock, so threads needing different digests do not wait for each other's
// hashing. Two threads may hash the same entry at once; the first result is kept, and both are
// equal. An MD5 is never empty, so an empty field means not made yet.
QByteArray claMedia::Digest(qint64 key) const {
  const auto it = mEntries.find(key);
  if (it == mEntries.end()) return {};
  {
    const std::lock_guard lock(gDigestMutex);
    if (!it->second.digest.isEmpty()) return it->second.digest;
  }
  const QByteArray made = Md5(it->second.bytes);
  const std::lock_guard lock(gDigestMutex);
  if (it->second.digest.isEmpty()) it->second.digest = made;
  return it->second.digest;
}

// Walks in key order, so the lowest matching key wins, and hashes entries that have no digest yet
// on the way. 0 is free to mean none because keys start at 1.
qint64 claMedia::FindByDigest(const QByteArray& digest) const {
  for (const auto& [key, entry] : mEntries)
    if (Digest(key) == digest) return key;
  return 0;
}

// Creates the entry or overwrites it in place. Everything worked out from the old bytes must be
// reset here, or a replaced entry would answer with the earlier decode error or digest; callers
// that know the digest set it again afterwards.
void claMedia::StoreEntry(qint64 key, QByteArray bytes, std::unique_ptr<claDynamicVariables> meta,
                          const QImage& picture) {
  Entry& e = mEntries[key];
  e.bytes = std::move(bytes);
  e.meta = std::move(meta);
  e.picture = picture;
  e.pictureWidth = 0;
  e.pictureHeight = 0;
  e.decodeError.clear();
  e.damage.clear();
  e.digest.clear();
}

void claMedia::StoreEntryAt(qint64 key, QByteArray bytes, std::unique_ptr<claDynamicVariables> meta) {
  if (key < 1) throw claOutOfBoundsException(QStringLiteral("Media keys start at 1, not %1.").arg(key));
  // Name searches read every entry's record without a null check, so no entry may be stored
  // without one.
  if (!meta) throw claNilObjectException(QStringLiteral("A media entry needs its metadata record."));
  StoreEntry(key, std::move(bytes), std::move(meta), QImage());
}

void claMedia::RemoveEntry(qint64 key) { mEntries.erase(key); }

// --- Names -----------------------------------------------------------------------------------

qint64 claMedia::MaxFileNameLength() const {
  if (!mProject) return -1;
  return mProject->Dyn().Lookup(u"MaxFileNameLength", qint64(255)).ToInt64();
}

bool claMedia::IsSafeFileName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String(".."))) return false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    // The category test also catches the control characters from 0x80 to 0x9f, which the numeric
    // comparisons before it let through.
    if (u < 0x20 || u == 0x7f || u == u'/' || u == u'\\' || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

// Two entries may share a name as long as their bytes are the same, since one exported file then
// serves both. Case is ignored because some file systems ignore it.
bool claMedia::NameClashes(const QString& name, const QByteArray& digest) const {
  for (const auto& [key, entry] : mEntries) {
    if (entry.meta->GetString(u"Name").compare(name, Qt::CaseInsensitive) != 0) continue;
    if (Digest(key) != digest) return true;
  }
  return false;
}

QString claMedia::GetCorrectedFilename(const QString& baseName, const QString& extension,
                                       const QByteArray& bytes) const {
  QString base = baseName;
  base.remove(NotNameCharacters());
  const qint64 limit = MaxFileNameLength();
  // With the limit 255 and "jpg" the base is cut to 240 characters; the 12 set aside leave room
  // for the full stop, "_" and the number.
  if (limit >= 0) base.truncate(std::max<qint64>(0, limit - 12 - extension.size()));
  if (base.isEmpty()) base = QStringLiteral("file");
  // The extension keeps its characters and case, but nothing that would take a file name out of
  // its folder or hide it: it ends up as part of a file name in the exported site.
  QString ext;
  ext.reserve(extension.size());
  for (const QChar c : extension)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QLatin1Char('/') && c != QLatin1Char('\\') &&
        c != QLatin1Char('.') && c.category() != QChar::Other_Control)
      ext += c;

  // Names of the library, folded, each with its entries; only same-named entries are hashed.
  QHash<QString, QList<qint64>> byName;
  byName.reserve(Count());
  for (const auto& [key, entry] : mEntries) byName[entry.meta->GetString(u"Name").toCaseFolded()] << key;
  QByteArray digest;
  auto clashes = [&](const QString& candidate) {
    const auto it = byName.constFind(candidate.toCaseFolded());
    if (it == byName.cend()) return false;
    // Hashed at the first shared name only; a name nobody uses costs no MD5.
    if (digest.isEmpty()) digest = Md5(bytes);
    for (qint64 key : it.value())
      if (Digest(key) != digest) return true;
    return false;
  };
  // Each clash needs an entry of that name, so at most Count() + 1 candidates are tried.
  for (qint64 n = 0;; ++n) {
    // If "photo.jpg" and "photo_1.jpg" belong to other bytes, "photo_2.jpg" is the answer; an
    // entry with the same bytes does not block its name.
    QString candidate = n == 0 ? base : base + QLatin1Char('_') + QString::number(n);
    if (!ext.isEmpty()) candidate += QLatin1Char('.') + ext;
    if (!clashes(candidate)) return candidate;
  }
}

bool claMedia::IsFilenameValidBasicCheck(const QString& name, const QString& extension) const {
  const QStringList pieces = name.split(QLatin1Char('.'));
  if (pieces.size() != 2) return false;
  if (pieces[1].compare(extension, Qt::CaseInsensitive) != 0) return false;
  if (pieces[0].contains(NotNameCharacters())) return false;
  // The length of the stem: for "photo.jpg" and "jpg" it is 9 - 3 - 1 = 5. With the limit 255 a
  // stem of 247 characters still passes, one of 248 does not.
  const qint64 n = name.size() - extension.size() - 1;
  const qint64 limit = MaxFileNameLength();
  if (limit >= 0 && n > limit - 8) return false;
  return n >= 1;
}

bool claMedia::IsFilenameValid(const QString& name, const QString& extension, const QByteArray& bytes) const {
  if (!IsFilenameValidBasicCheck(name, extension)) return false;
  return !NameClashes(name, Md5(bytes));
}

void claMedia::RepairName(claDynamicVariables& meta, const QByteArray& bytes) const {
  const QString name = meta.Lookup(u"Name", claValue()).IsString() ? meta.GetString(u"Name") : QString();
  if (IsSafeFileName(name)) return;
  // A name that could leave the media folder of an exported site, or none at all: take the name
  // the library would have given.
  QString base, extension;
  // Both kinds of slash end a folder, whatever system wrote the name: "dir/sub\pic.png" leaves
  // "pic.png".
  const QString lastSegment = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
  SplitAtLastStop(lastSegment, &base, &extension);
  meta.Assign(u"Name", GetCorrectedFilename(base, extension, bytes));
}

// --- Insertion and resizing ------------------------------------------------------------------

qint64 claMedia::InsertMedia(const QByteArray& bytes, const QString& fileName, const QImage& picture,
                             const QString& comment) {
  // Checked before anything is hashed or stored, so the throw leaves the library as it was.
  if (bytes.size() > std::numeric_limits<qint32>::max())
    throw claOutOfBoundsException(QStringLiteral("The media file is too large (%1 bytes).").arg(bytes.size()));
  QString base, extension;
  SplitAtLastStop(fileName, &base, &extension);
  const QByteArray digest = Md5(bytes);
  if (const qint64 found = FindByDigest(digest)) {
    // The entry already serves other uses: its comment (their alternative text) stays, and only an
    // empty one takes the new text.
    claDynamicVariables* meta = MetaData(found);
    if (meta->GetString(u"Comment").isEmpty() && !comment.isEmpty()) meta->Assign(u"Comment", comment);
    return found;
  }
  const qint64 key = GetKey();
  auto meta = std::make_unique<claDynamicVariables>(mProject);
  meta->Assign(u"Comment", comment);
  meta->Assign(u"Name", GetCorrectedFilename(base, extension, bytes));
  meta->Assign(u"CreationDate", Now());
  meta->Assign(u"Key", key);
  meta->Assign(u"Length", qint64(bytes.size()));
  StoreEntry(key, bytes, std::move(meta), picture);
  // StoreEntry has just cleared the digest; putting it back saves hashing the same bytes again.
  mEntries[key].digest = digest;
  return key;
}

QImage claMedia::ResizeMedia(const QImage& picture, bool limitSize, int maxWidth, int maxHeight, int rotation,
                             bool flipHorizontal, bool flipVertical) {
  QImage result;
  // The codec turns clockwise.
  const int clockwise = rotation > 0 ? (360 - rotation % 360) % 360 : 0;
  if (limitSize) {
    qint64 w = picture.width();
    qint64 h = picture.height();
    // The picture is only ever made smaller, and a limit of 0 or less leaves that side free. 4000
    // x 3000 in 1000 x 600 becomes 1000 x 750 here, then 800 x 600 below. The floor of 1 keeps a
    // very flat picture from losing a side altogether.
    if (maxWidth > 0 && maxWidth < w) {
      h = std::max<qint64>(1, static_cast<qint64>(double(maxWidth) / double(w) * double(h)));
      w = maxWidth;
    }
    if (maxHeight > 0 && maxHeight < h) {
      w = std::max<qint64>(1, static_cast<qint64>(double(maxHeight) / double(h) * double(w)));
      h = maxHeight;
    }
    result = claMediaPictureCodec::ResizePicture(picture, int(w), int(h), clockwise);
  } else if (clockwise > 0) {
    result = claMediaPictureCodec::ResizePicture(picture, picture.width(), picture.height(), clockwise);
  } else {
    result = picture.copy();
  }
  // Mirrored after the turn, so horizontal and vertical refer to the picture as it stands once
  // turned.
  if (flipHorizontal || flipVertical) result = claMediaPictureCodec::FlipPicture(result, flipHorizontal, flipVertical);
  return result;
}

// --- Duplication -----------------------------------------------------------------------------

qint64 claMedia::DuplicateMedia(claMedia& target, qint64 key) {
  const auto it = mEntries.find(key);
  if (it == mEntries.end()) return 0;
  const QByteArray digest = Digest(key);
  // When target is this very library the search always finds a match, so nothing is ever copied
  // within one library.
  if (const qint64 found = target.FindByDigest(digest)) {
    // Reusing an entry keeps what its other uses show; an empty comment takes the source's.
    claDynamicVariables* meta = target.MetaData(found);
    const QString sourceComment = it->second.meta->GetString(u"Comment");
    if (meta->GetString(u"Comment").isEmpty() && !sourceComment.isEmpty()) meta->Assign(u"Comment", sourceComment);
    return found;
  }
  const qint64 newKey = target.GetKey();
  auto meta = it->second.meta->Duplicate(target.Project());
  meta->Assign(u"Key", newKey);
  // A name that the target gives to other bytes would make both share one exported file.
  QString base, extension;
  SplitAtLastStop(meta->GetString(u"Name"), &base, &extension);
  meta->Assign(u"Name", target.GetCorrectedFilename(base, extension, it->second.bytes));
  const QByteArray bytes = it->second.bytes;
  const QImage picture = it->second.picture;
  target.StoreEntry(newKey, bytes, std::move(meta), picture);
  target.mEntries[newKey].digest = digest;
  return newKey;
}

qint64 claMedia::DuplicateMedia(claMedia* target, qint64 key) {
  if (!HasEntry(key)) return 0;
  if (!target) throw claNilObjectException(QStringLiteral("No media library to copy the file into."));
  return DuplicateMedia(*target, key);
}

// --- Editors ---------------------------------------------------------------------------------

bool claMedia::ShowMediaEditor() {
  // The list shows every entry, used or not: opening it removes nothing. Unused entries go at the
  // next save.
  claMediaListEditor list(this);
  if (!claMediaDialogs::Instance().RunMediaList(list)) return false;
  list.WriteBack();
  return true;
}

bool claMedia::EditMediaComment(qint64 key, qint64 itemId) {
  claDynamicVariables* meta = MetaData(key);
  if (!meta) return false;
  const QString overrideKey = QStringLiteral("Comment") + QString::number(itemId);
  // Settled before the dialog opens: item 7 without a "Comment7" edits the shared text, which the
  // other items without their own comment show too.
  const bool forAll = !meta->HasKey(overrideKey);
  QString text = forAll ? meta->GetString(u"Comment") : meta->Lookup(overrideKey, claValue()).ToString();
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (!claMediaDialogs::Instance().RunComment(text)) return false;
  // The pairs go first; otherwise the next line would turn each "\r\n" into two carriage returns,
  // one line break too many. "a\r\nb" is stored as "a\rb".
  text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
  text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  // Through the journal, so that Undo takes the comment back like any other edit and the record
  // counts as changed; a plain assignment would leave the edit out of both.
  if (mProject && mProject->UndoManager())
    mProject->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  // Media records are not per responsive variant: an active set must not write "3_Comment".
  claVarSetScope noVariant(0);
  meta->SetValue(forAll ? QStringLiteral("Comment") : overrideKey, text);
  if (mProject) {
    // Assign, unlike SetValue above, stays out of the journal, so the date is not part of the undo
    // step.
    mProject->Dyn().Assign(u"ModificationDate", Now());
    // The window's Undo entry and its changed state follow the new step.
    if (mProject->Editor) {
      mProject->Editor->CallSetUndoStep();
      mProject->Editor->CallSetSaveChanges();
    }
  }
  return true;
}
