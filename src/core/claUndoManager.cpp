#include "claUndoManager.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claBinaryStream.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claPageArea.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"
#include "claPage.h"
#include "claSpace.h"
#include "claPageItem.h"
#include "claProject.h"

#include <QDir>
#include <QtEndian>
#include <cstring>
#include <QTemporaryFile>
#include <limits>

namespace {
// Records gather in memory and go to the file in chunks of this size, or before a replay reads.
constexpr qsizetype kWriteChunk = 64 * 1024;
// Dead bytes before the oldest live record are reclaimed once they outweigh the live ones and this.
constexpr quint64 kReclaimFloor = 1024 * 1024;

void Tell(const QString& text) { Host().Error(text); }

QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}

qint32 ToInt32(qint64 v, const char* what) {
  if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
    throw claFormatException(QStringLiteral("The %1 %2 does not fit the journal's 32-bit field.")
                                 .arg(QString::fromLatin1(what))
                                 .arg(v));
  return static_cast<qint32>(v);
}

// A record's fixed-size fields gathered on the stack and handed to the stream in one write (the
// journal's numbers are big-endian): a record is a handful of small fields, and each write of its
// own costs more than the bytes.
class Fields {
 public:
  void Int32(qint32 v) {
    const quint32 out = qToBigEndian(static_cast<quint32>(v));
    Raw(&out, 4);
  }
  void UInt64(quint64 v) {
    const quint64 out = qToBigEndian(v);
    Raw(&out, 8);
  }
  // A key or tag as a Pascal string. Short ASCII names (nearly all) are copied as they are, without
  // a UTF-8 array per record; anything else takes the stream's general path with its cut at 255 bytes.
  template <typename View>
  void PString(claBinaryStream& s, View text) {
    const qsizetype n = text.size();
    bool plain = n <= 255;
    for (qsizetype i = 0; plain && i < n; ++i) plain = QChar(text[i]).unicode() < 0x80;
    if (!plain) {
      WriteTo(s);
      s.WritePString(text.toString().toUtf8());
      return;
    }
    mBytes[mSize++] = char(n);
    for (qsizetype i = 0; i < n; ++i) mBytes[mSize++] = char(QChar(text[i]).unicode());
  }
  void WriteTo(claBinaryStream& s) {
    s.WriteBytes(mBytes, mSize);
    mSize = 0;
  }

 private:
  void Raw(const void* data, qsizetype n) {
    std::memcpy(mBytes + mSize, data, size_t(n));
    mSize += n;
  }
  // A tag and a name of up to 255 bytes each with its length byte, two 32-bit numbers, a 64-bit length.
  char mBytes[2 * (1 + 255) + 4 + 4 + 8];
  qsizetype mSize = 0;
};

void AppendTo(QByteArray& bytes, const char* data, qsizetype size) { claBinaryStream::Append(bytes, data, size); }

void WriteLongText(claBinaryStream& s, const QByteArray& utf8) {
  s.WriteUInt64(static_cast<quint64>(utf8.size()));
  s.WriteBytes(utf8);
}
}  // namespace

claUndoManager::claUndoManager(claProject* project) : mBase(project) {
  // The file's name carries the website number the project held when its journal began.
  if (mBase && mBase->Dyn().HasKey(u"WebsiteId")) mWebsiteId = mBase->Dyn().GetInt(u"WebsiteId");
}

claUndoManager::~claUndoManager() = default;  // the temporary file removes itself

bool claUndoManager::Recording() const { return mBase && !mWriting && !mStepBroken; }

// --- The file -----------------------------------------------------------------------------------

bool claUndoManager::EnsureFile() {
  if (mFile) return true;
  const QString folder = Host().TempFolder();
  const QString name = QStringLiteral("SolvantoUndoRedoStoreFile") + QString::number(mWebsiteId);
  if (folder.isEmpty()) {
    WriteFailed(Text("AppFileSaveErrorNoPermissions", QDir::tempPath() + QLatin1Char('/') + name), Records() - 1);
    return false;
  }
  // A unique name per manager: the website number alone is drawn from a million and is shared by
  // every open copy of one project. QTemporaryFile creates it exclusively with mode 0600.
  auto file = std::make_unique<QTemporaryFile>(folder + QLatin1Char('/') + name + QStringLiteral("-XXXXXX"));
  if (!file->open()) {
    WriteFailed(Text("AppFileSaveError", file->fileTemplate(), file->errorString()), Records() - 1);
    return false;
  }
  file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  mFile = std::move(file);
  return true;
}

QString claUndoManager::JournalFileName() const { return mFile ? mFile->fileName() : QString(); }

bool claUndoManager::WritePending() {
  // Only committed records go to the file; a record still being built stays behind in memory.
  const qsizetype committed = Committed();
  if (committed == 0) return true;
  if (!mFile) return false;
  const bool ok = mFile->seek(static_cast<qint64>(mWrittenEnd)) &&
                  mFile->write(mPending.constData(), committed) == committed && mFile->flush();
  if (!ok) {
    const QString reason = mFile->errorString();
    mFile->resize(static_cast<qint64>(mWrittenEnd));
    // The records still in memory did not reach the file.
    qsizetype firstLost = Records();
    for (qsizetype i = 0; i < Records(); ++i)
      if (mEntries[i].pos >= mWrittenEnd) {
        firstLost = i;
        break;
      }
    WriteFailed(Text("UndoJournalWriteError", reason), firstLost);
    return false;
  }
  mWrittenEnd += static_cast<quint64>(committed);
  if (mPending.size() == committed)
    mPending.resize(0);
  else
    mPending.remove(0, committed);
  mFailureTold = false;
  return true;
}

quint64 claUndoManager::EndOf(qsizetype index) const {
  return index + 1 < Records() ? mEntries[index + 1].pos : mEnd;
}

QByteArray claUndoManager::ReadRange(quint64 from, quint64 to) {
  if (to < from || !mFile) throw claIOException(QStringLiteral("The journal has no such records."));
  if (!mFile->seek(static_cast<qint64>(from)))
    throw claIOException(QStringLiteral("The journal could not be read: %1").arg(mFile->errorString()));
  const QByteArray bytes = mFile->read(static_cast<qint64>(to - from));
  if (bytes.size() != static_cast<qsizetype>(to - from))
    throw claIOException(QStringLiteral("The journal ends early: %1 of %2 bytes at byte %3.")
                             .arg(bytes.size())
                             .arg(to - from)
                             .arg(from));
  return bytes;
}

// Forgets the records from `index` on: the journal ends where the first of them started.
//
// The file keeps its length: the next records overwrite the forgotten ones in place. Cutting it
// would hand the pages of a large redo tail (a deletion of thousands of items) back to the system
// only for the very next step to ask for as many again, at a cost that grows with the journal's
// size, not with the step. The bytes past the journal's end are never read, the file is private
// to this manager, and Reclaim cuts the file to its live records.
void claUndoManager::DropFrom(qsizetype index) {
  DropPartial();
  if (index >= Records()) return;
  for (qsizetype i = index; i < Records(); ++i)
    if (mEntries[i].step) --mStepCount;
  mEnd = mEntries[index].pos;
  mEntries.resize(index);
  if (mEnd < mWrittenEnd) {
    mWrittenEnd = mEnd;
    mPending.resize(0);
  } else {
    mPending.resize(Committed());
  }
  mPos = std::min<qint64>(mPos, Records() - 1);
}

// Drops the bytes of a record being built, if any.
void claUndoManager::DropPartial() {
  mBlockPending = false;
  if (mPending.size() > Committed()) mPending.resize(Committed());
}

// Drops the oldest applied steps while the live records exceed the size limit; the newest step
// stays. Every step is kept for as long as the project is open otherwise: the bound is there only
// so that a run of huge steps (a page of pictures pasted again and again) cannot fill the disk, and
// the owner is told the first time it takes steps away, since they can no longer be undone.
void claUndoManager::DropOldest() {
  bool dropped = false;
  for (;;) {
    if (mEntries.empty() || mPos < 0) break;
    const qint64 groups = mStepCount + (mEntries.front().step ? 0 : 1);
    const bool tooLarge = static_cast<qint64>(mEnd - mEntries.front().pos) > mSizeLimit;
    if (groups <= 1 || !tooLarge) break;
    // The oldest group: a step opening and its records, or the records before the first opening.
    qsizetype j = mEntries.front().step ? 1 : 0;
    while (j < Records() && !mEntries[j].step) ++j;
    if (j > mPos + 1) break;  // only applied steps are dropped
    if (mEntries.front().step) --mStepCount;
    mEntries.erase(mEntries.begin(), mEntries.begin() + j);
    mPos -= j;
    dropped = true;
  }
  if (!dropped) return;
  if (!mDropTold) {
    mDropTold = true;
    Tell(Text("UndoJournalOldStepsDropped", claHost::FormatByteString(mSizeLimit)));
  }
  // Dead bytes only grow when records leave the front.
  Reclaim();
}

// Moves the live records to the start of the file once the dead bytes before them dominate.
void claUndoManager::Reclaim() {
  if (!mFile) return;
  const quint64 dead = mEntries.empty() ? mEnd : mEntries.front().pos;
  const quint64 live = mEnd - dead;
  if (dead < std::min<quint64>(kReclaimFloor, static_cast<quint64>(mSizeLimit)) || dead < live) return;
  if (!WritePending()) return;
  try {
    quint64 from = dead;
    quint64 to = 0;
    while (from < mWrittenEnd) {
      const quint64 n = std::min<quint64>(mWrittenEnd - from, 4 * kWriteChunk);
      const QByteArray chunk = ReadRange(from, from + n);
      if (!mFile->seek(static_cast<qint64>(to)) || mFile->write(chunk) != chunk.size())
        throw claIOException(mFile->errorString());
      from += n;
      to += n;
    }
    if (!mFile->flush() || !mFile->resize(static_cast<qint64>(live))) throw claIOException(mFile->errorString());
  } catch (const claException& e) {
    // The live records may be half moved: none of them can be trusted any more.
    mEntries.clear();
    mStepCount = 0;
    mPos = -1;
    mEnd = mWrittenEnd = 0;
    mPending.resize(0);
    mBlockPending = false;
    mFile->resize(0);
    WriteFailed(Text("UndoJournalWriteError", e.Message()), Records());
    mStepBroken = false;
    return;
  }
  for (Entry& e : mEntries) e.pos -= dead;
  mEnd -= dead;
  mWrittenEnd -= dead;
}

// A record could not be written: the step it belongs to is dropped whole (from the record
// `firstLost` on), and the rest of that step is not recorded. Told once until a write succeeds.
void claUndoManager::WriteFailed(const QString& reason, qsizetype firstLost) {
  if (firstLost >= 0 && firstLost < Records()) {
    qsizetype s = firstLost;
    while (s > 0 && !mEntries[s].step) --s;
    DropFrom(s);
  }
  mStepBroken = true;
  DropPartial();
  if (!mFailureTold) {
    mFailureTold = true;
    Tell(reason.isEmpty() ? Text("UndoJournalWriteError") : reason);
  }
}

quint32 claUndoManager::InternName(const QString& name) {
  if (name.isEmpty()) return 0;
  // Steps of one kind come in runs, mostly with the very same text.
  const QString& last = mNames[mLastName];
  if (last.size() == name.size() && (last.constData() == name.constData() || last == name)) return mLastName;
  for (size_t i = 1; i < mNames.size(); ++i)
    if (mNames[i] == name) return mLastName = static_cast<quint32>(i);
  if (mNames.size() >= mNamesCompactAt) {
    // Keep only the names live steps use, renumbered in the order met.
    std::vector<QString> live{QString()};
    std::vector<quint32> renumber(mNames.size(), 0);
    for (Entry& e : mEntries) {
      if (e.name == 0) continue;
      if (renumber[e.name] == 0) {
        renumber[e.name] = static_cast<quint32>(live.size());
        live.push_back(std::move(mNames[e.name]));
      }
      e.name = renumber[e.name];
    }
    mNames = std::move(live);
    mNamesCompactAt = std::max<size_t>(64, 2 * mNames.size());
  }
  mNames.push_back(name);
  return mLastName = static_cast<quint32>(mNames.size() - 1);
}

bool claUndoManager::Commit(qsizetype start, quint32 name, bool step) {
  ++mChangeCount;
  mEntries.push_back(Entry{mEnd, name, step});
  ++mPos;
  if (step) ++mStepCount;
  mEnd += static_cast<quint64>(mPending.size() - start);
  if (mPending.size() >= kWriteChunk && !WritePending()) return false;
  // Old steps go only once the live records pass the size limit; the common record is far from
  // it, and is told so without a call.
  const Entry& front = mEntries.front();
  if (static_cast<qint64>(mEnd - front.pos) > mSizeLimit && mStepCount + (front.step ? 0 : 1) > 1) DropOldest();
  return true;
}

bool claUndoManager::BeginRecord() {
  if (!mFile && !EnsureFile()) return false;
  // A new record cuts the redo tail, and is built where it will stay. A record begun before the
  // cut moves along to the new end.
  if (mPos + 1 < Records() && !mAppendPastTail) {
    const QByteArray partial = mPending.mid(Committed());
    const bool pending = mBlockPending;
    DropFrom(mPos + 1);
    mPending.append(partial);
    mBlockPending = pending;
  }
  return true;
}

template <typename Body>
void claUndoManager::Record(const char* tag, Body&& body, const QString& name, bool step) {
  claUndoWritingScope guard(*this);
  DropPartial();
  if (!BeginRecord()) return;
  const qsizetype start = mPending.size();
  try {
    claBinaryStream stream(&mPending);
    stream.SetBigEndian(true);
    Fields head;
    head.PString(stream, QLatin1StringView(tag));
    head.WriteTo(stream);
    body(stream);
  } catch (const std::exception& e) {
    // The object could not be serialised: without this record the step cannot be undone whole.
    mPending.resize(start);
    WriteFailed(Text("UndoJournalWriteError", QString::fromUtf8(e.what())), Records() - 1);
    return;
  }
  Commit(start, step ? InternName(name) : 0, step);
}

// --- Steps and titles -----------------------------------------------------------------------------

void claUndoManager::StopStep(const QString& name) {
  if (!mBase || mWriting) return;
  mStepBroken = false;
  claUndoWritingScope guard(*this);
  DropPartial();
  if (!BeginRecord()) return;
  // The opening is the tag alone: its bytes are written as they stand.
  static constexpr char kOpening[] = "\x08" "STOPSTEP";
  const qsizetype start = mPending.size();
  AppendTo(mPending, kOpening, sizeof kOpening - 1);
  Commit(start, InternName(name), true);
}

QString claUndoManager::GetUndoMenuTitle() const {
  if (mUndoLock || mPos < 0) return Text("MenuEditUndo");
  qint64 n = mPos;
  while (n >= 0 && mEntries[n].name == 0) --n;
  if (n < 0) return Text("MenuEditUndo");
  return Text("MenuEditUndoEnabled", mNames[mEntries[n].name]);
}

QString claUndoManager::GetRedoMenuTitle() const {
  if (mUndoLock || mPos >= Records() - 1) return Text("MenuEditRedo");
  for (qsizetype i = mPos + 1; i < Records(); ++i)
    if (mEntries[i].name != 0) return Text("MenuEditRedoEnabled", mNames[mEntries[i].name]);
  return Text("MenuEditRedo");
}

int claUndoManager::RecordCount() const {
  int n = 0;
  for (const Entry& e : mEntries) n += e.step ? 0 : 1;
  return n;
}

QStringList claUndoManager::StepNames() const {
  QStringList names;
  for (const Entry& e : mEntries)
    if (e.step) names << mNames[e.name];
  return names;
}

QByteArray claUndoManager::JournalBytes() {
  if (mEntries.empty() || !WritePending()) return QByteArray();
  return ReadRange(mEntries.front().pos, mEnd);
}

// --- Recorders ------------------------------------------------------------------------------------

bool claUndoManager::OwnerOf(const claDynamicVariables& store, qint32& id, qint32& mediaKey) const {
  mediaKey = 0;
  // The project's own record also holds an "Id" (0): it is known by identity, not by its keys.
  if (mBase && &store == &mBase->Dyn()) {
    id = -1;
    return true;
  }
  if (const claValue* own = store.Get(u"Id")) {
    id = ToInt32(own->ToInt64(), "id");
    return true;
  }
  if (store.HasKey(u"WebsiteId")) {
    id = -1;
    return true;
  }
  if (const claValue* key = store.Get(u"Key")) {
    id = -2;
    mediaKey = ToInt32(key->ToInt64(), "media key");
    return true;
  }
  // A page's list of code snippets keeps a record without an id of its own (the code that found no
  // place in the page): it is known by its page. Only such rare stores get this far.
  if (mBase) {
    for (const auto* pages : {&mBase->Page, &mBase->TemplatePage})
      for (size_t i = 1; i < pages->size(); ++i)
        if ((*pages)[i] && &(*pages)[i]->Snippets().Dyn() == &store) {
          id = -3;
          mediaKey = ToInt32((*pages)[i]->Dyn().GetInt(u"Id"), "page id");
          return true;
        }
  }
  return false;
}

namespace {
// A "PROPERTY" record: the tag, the owner's id and media key, the changed key, the length of the
// entry before the change, that entry and the entry after it.
constexpr qsizetype kPropertyOwnerAt = 1 + 8;  // the owner's fields follow the tag "PROPERTY"
}  // namespace

// The record is begun here, straight in the pending bytes past the committed ones, with the entry
// before the change as the caller hands it over; ChangeProperty2 fills in the owner (known
// only after the change, which may be to the owner's own id) and adds the entry after it.
void claUndoManager::ChangeProperty1(const claDynamicVariables& store, QStringView key, const claValue& valueBefore) {
  if (!Recording()) return;
  claUndoWritingScope guard(*this);
  DropPartial();
  // The editing path writes the override of the active variant set; that entry is what changes.
  const qint64 set = claDynamicVariables::VarSet();
  if (set != 0)
    mBlockKey = claDynamicVariables::OverrideKey(set, key);
  else if (!mBlockKey.isEmpty())
    mBlockKey.clear();
  const QStringView changed = set != 0 ? QStringView(mBlockKey) : key;
  const qsizetype start = mPending.size();
  try {
    claBinaryStream stream(&mPending);
    stream.SetBigEndian(true);
    // The tag, then the owner and media key as zeros: ChangeProperty2 fills them in.
    static constexpr char kHead[kPropertyOwnerAt + 8] = "\x08" "PROPERTY";
    AppendTo(mPending, kHead, sizeof kHead);
    Fields head;
    head.PString(stream, changed);
    head.UInt64(0);  // the length of the entry before, below
    head.WriteTo(stream);
    const qsizetype before = mPending.size();
    // Absent before (only an override can be): undo removes it again.
    if (set == 0 || store.HasKey(changed)) store.SaveValue(stream, changed, valueBefore, false);
    const quint64 length = qToBigEndian(static_cast<quint64>(mPending.size() - before));
    std::memcpy(mPending.data() + before - 8, &length, 8);
  } catch (...) {
    mPending.resize(start);
    throw;
  }
  mBlockPending = true;
}

void claUndoManager::ChangeProperty2(const claDynamicVariables& store, QStringView key, const claValue&) {
  if (!Recording() || !mBlockPending) return;
  qint32 owner = 0;
  qint32 mediaKey = 0;
  bool known = false;
  try {
    known = OwnerOf(store, owner, mediaKey);
  } catch (...) {
    DropPartial();
    throw;
  }
  // A store with none of the owner keys cannot be found again by a replay: nothing to record.
  if (!known) {
    DropPartial();
    return;
  }
  claUndoWritingScope guard(*this);
  if (!BeginRecord()) return;
  mBlockPending = false;
  const qsizetype start = Committed();
  if (mPending.size() < start + kPropertyOwnerAt + 8) return;  // the begun record was dropped since
  const QStringView changed = mBlockKey.isEmpty() ? key : QStringView(mBlockKey);
  try {
    const quint32 ids[2] = {qToBigEndian(static_cast<quint32>(owner)), qToBigEndian(static_cast<quint32>(mediaKey))};
    std::memcpy(mPending.data() + start + kPropertyOwnerAt, ids, sizeof ids);
    claBinaryStream stream(&mPending);
    stream.SetBigEndian(true);
    store.SaveValue(stream, changed, false);
  } catch (const std::exception& e) {
    // Without this record the step cannot be undone whole.
    mPending.resize(start);
    WriteFailed(Text("UndoJournalWriteError", QString::fromUtf8(e.what())), Records() - 1);
    return;
  }
  Commit(start, 0, false);
}

void claUndoManager::ChangeDeleteMedia(const claMedia& media, qint64 key) {
  if (!Recording()) return;
  Record("DELETEMEDIA", [&](claBinaryStream& s) { media.SaveMedia(s, key); });
}

void claUndoManager::ChangeAddArea(const claPageArea& area, const claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("ADDAREA", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(page.Dyn().GetInt(u"Id"), "page id"));
    s.WriteInt32(ToInt32(position, "position"));
    area.Save(s, false);
  });
}

void claUndoManager::ChangeRemoveArea(const claPageArea& area, const claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("REMOVEAREA", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(page.Dyn().GetInt(u"Id"), "page id"));
    s.WriteInt32(ToInt32(position, "position"));
    area.Save(s, false);
  });
}

void claUndoManager::ChangeRemovePage(claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("REMOVEPAGE", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(position, "position"));
    page.Save(s, false);
  });
}

namespace {
// The shown space of an area: the one its items are recorded against.
const claSpace& ShownSpace(const claPageArea& area) {
  if (area.SpacePos < 0 || area.SpacePos >= static_cast<qint64>(area.Space.size()))
    throw claOutOfBoundsException(QStringLiteral("The area shows no space %1.").arg(area.SpacePos));
  return *area.Space[static_cast<size_t>(area.SpacePos)];
}
}  // namespace

void claUndoManager::ChangeAddItem(claPageItem& item, const claPageArea& area, qint64 position) {
  if (!Recording()) return;
  Record("ADDITEM", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(area.Dyn().GetInt(u"Id"), "area id"));
    s.WriteInt32(ToInt32(area.SpacePos, "space"));
    s.WriteInt32(ToInt32(position, "position"));
    ShownSpace(area).SaveItem(s, item, false);
  });
}

void claUndoManager::ChangeRemoveItem(claPageItem& item, const claPageArea& area, qint64 position) {
  if (!Recording()) return;
  Record("REMOVEITEM", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(area.Dyn().GetInt(u"Id"), "area id"));
    s.WriteInt32(ToInt32(area.SpacePos, "space"));
    s.WriteInt32(ToInt32(position, "position"));
    ShownSpace(area).SaveItem(s, item, false);
  });
}

void claUndoManager::ChangeAddPage(claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("ADDPAGE", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(position, "position"));
    page.Save(s, false);
  });
}

void claUndoManager::ChangeAddTemplatePage(claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("ADDTEMPLATEPAGE", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(position, "position"));
    page.Save(s, false);
  });
}

void claUndoManager::ChangeRemoveTemplatePage(claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("REMOVETEMPLATEPAGE", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(position, "position"));
    page.Save(s, false);
  });
}

void claUndoManager::ChangeAddTemplateArea(const claPageArea& area, qint64 position) {
  if (!Recording()) return;
  Record("ADDTEMPLATEAREA", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(position, "position"));
    area.Save(s, false);
  });
}

void claUndoManager::ChangeRemoveTemplateArea(const claPageArea& area, qint64 position) {
  if (!Recording()) return;
  Record("REMOVETEMPLATEAREA", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(position, "position"));
    area.Save(s, false);
  });
}

void claUndoManager::ChangeAddCodeSnippet(const claCodeSnippet& snippet, const claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("ADDCODESNIPPET", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(page.Dyn().GetInt(u"Id"), "page id"));
    s.WriteInt32(ToInt32(position, "position"));
    snippet.Dyn().Save(s, false);
  });
}

void claUndoManager::ChangeRemoveCodeSnippet(const claCodeSnippet& snippet, const claPage& page, qint64 position) {
  if (!Recording()) return;
  Record("REMOVECODESNIPPET", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(page.Dyn().GetInt(u"Id"), "page id"));
    s.WriteInt32(ToInt32(position, "position"));
    snippet.Dyn().Save(s, false);
  });
}

void claUndoManager::ChangeText1(const QString& text, qint64 selStart, qint64 selEnd) {
  if (!Recording()) return;
  mOldText = text.toUtf8();
  mOldTextSelStart = selStart;
  mOldTextSelLength = selEnd;
}

void claUndoManager::ChangeText2(qint64 itemId, const QString& text, qint64 selStart, qint64 selEnd) {
  if (!Recording()) return;
  Record("TEXT", [&](claBinaryStream& s) {
    s.WriteInt32(ToInt32(itemId, "item id"));
    WriteLongText(s, mOldText);
    s.WriteInt32(ToInt32(mOldTextSelStart, "selection"));
    s.WriteInt32(ToInt32(mOldTextSelLength, "selection"));
    WriteLongText(s, text.toUtf8());
    s.WriteInt32(ToInt32(selStart, "selection"));
    s.WriteInt32(ToInt32(selEnd, "selection"));
  });
  mLastText = mOldText;
  mLastTextSelStart = mOldTextSelStart;
  mLastTextSelLength = mOldTextSelLength;
  mLastTextItem = itemId;
  mLastTextChange = mChangeCount;
  mOldText.clear();
}

bool claUndoManager::UpdateText2(qint64 itemId, const QString& text, qint64 selStart, qint64 selEnd) {
  if (!Recording() || mLastTextItem != itemId || mLastTextChange != mChangeCount || Records() == 0 ||
      mPos != Records() - 1 || mEntries.back().step)
    return false;
  // The record is rewritten whole at the journal's end: its old side stays, its new side is now.
  DropFrom(Records() - 1);
  mOldText = mLastText;
  mOldTextSelStart = mLastTextSelStart;
  mOldTextSelLength = mLastTextSelLength;
  const qsizetype before = Records();
  ChangeText2(itemId, text, selStart, selEnd);
  return Records() > before;
}
