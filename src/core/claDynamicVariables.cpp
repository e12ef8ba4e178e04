#include "claDynamicVariables.h"

#include "claBinaryStream.h"
#include "claException.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QtEndian>
#include <cstring>

namespace {
thread_local qint64 tVarSet = 0;

// Smallest record entry: Int32 tag and the key's length byte.
constexpr qint64 kMinEntryBytes = 5;
}  // namespace

QString claDynamicVariables::FoldKey(QStringView key) {
  // Keys are ASCII nearly always; fold those without the Unicode tables.
  QString folded(key.size(), Qt::Uninitialized);
  QChar* out = folded.data();
  for (qsizetype i = 0; i < key.size(); ++i) {
    const char16_t c = key[i].unicode();
    if (c >= 0x80) return key.toString().toCaseFolded();
    out[i] = (c >= 'A' && c <= 'Z') ? QChar(c + 32) : QChar(c);
  }
  return folded;
}

qint64 claDynamicVariables::VarSet() { return tVarSet; }
void claDynamicVariables::SetVarSet(qint64 set) { tVarSet = set; }

QString claDynamicVariables::OverrideKey(qint64 set, QStringView key) {
  return QString::number(set) + QLatin1Char('_') + key;
}

claDynamicVariables::claDynamicVariables(claProject* project) : mProject(project) {}
claDynamicVariables::~claDynamicVariables() = default;

namespace {
// Folds a key for a lookup into a buffer reused by the thread, so a read allocates nothing.
// Valid until the next lookup on the same thread; keys stored in an index are folded by FoldKey.
const QString& FoldForLookup(QStringView key) {
  thread_local QString scratch;
  for (qsizetype i = 0; i < key.size(); ++i)
    if (key[i].unicode() >= 0x80) return scratch = key.toString().toCaseFolded();
  scratch.resize(key.size());
  QChar* out = scratch.data();
  for (qsizetype i = 0; i < key.size(); ++i) {
    const char16_t c = key[i].unicode();
    out[i] = (c >= 'A' && c <= 'Z') ? QChar(c + 32) : QChar(c);
  }
  return scratch;
}
}  // namespace

namespace {
// Whether a stored key is `key` without regard to case. Characters that differ count as the same
// only as ASCII letters of two cases; other differences outside ASCII are left to the index.
bool SameAsciiKey(const QString& stored, QStringView key) {
  if (stored.size() != key.size()) return false;
  const char16_t* a = reinterpret_cast<const char16_t*>(stored.constData());
  const char16_t* b = key.utf16();
  for (qsizetype i = 0; i < key.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x == y) continue;
    if (x >= 0x80 || y >= 0x80) return false;
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}
}  // namespace

qsizetype claDynamicVariables::Find(QStringView key) const {
  const qsizetype newest = mLastFound[0].load(std::memory_order_relaxed);
  if (newest < Count() && SameAsciiKey(mEntries[size_t(newest)].key, key)) return newest;
  const qsizetype older = mLastFound[1].load(std::memory_order_relaxed);
  if (older < Count() && SameAsciiKey(mEntries[size_t(older)].key, key)) return older;
  const auto it = mIndex.constFind(FoldForLookup(key));
  if (it == mIndex.cend()) return -1;
  mLastFound[1].store(newest, std::memory_order_relaxed);
  mLastFound[0].store(it.value(), std::memory_order_relaxed);
  return it.value();
}

const QString& claDynamicVariables::Key(qsizetype i) const {
  if (i < 0 || i >= Count())
    throw claOutOfBoundsException(QStringLiteral("Entry %1 of %2 does not exist.").arg(i).arg(Count()));
  return mEntries[i].key;
}

const claValue& claDynamicVariables::ValueAt(qsizetype i) const {
  if (i < 0 || i >= Count())
    throw claOutOfBoundsException(QStringLiteral("Entry %1 of %2 does not exist.").arg(i).arg(Count()));
  return mEntries[i].value;
}

claValue claDynamicVariables::Lookup(QStringView key, const claValue& fallback) const {
  const qsizetype i = Find(key);
  return i < 0 ? fallback : mEntries[i].value;
}

void claDynamicVariables::Remove(QStringView key) {
  const QString folded = FoldKey(key);
  const auto it = mIndex.find(folded);
  if (it == mIndex.end()) throw claKeyNotFoundException(key.toString());
  const qsizetype removed = it.value();
  mIndex.erase(it);
  mEntries.erase(mEntries.begin() + removed);
  ++mGeneration;
  for (auto& index : mIndex)
    if (index > removed) --index;
}

void claDynamicVariables::Assign(QStringView key, const claValue& v) {
  // An existing entry is found without folding the key into a new string.
  const qsizetype i = Find(key);
  if (i >= 0) {
    mEntries[size_t(i)].value = v;
    ++mGeneration;
    return;
  }
  mIndex.insert(FoldKey(key), Count());
  mEntries.push_back(Entry{key.toString(), v});
  ++mGeneration;
}

QStringList claDynamicVariables::Keys() const {
  QStringList keys;
  keys.reserve(Count());
  for (const Entry& e : mEntries) keys.append(e.key);
  return keys;
}

void claDynamicVariables::Clear() {
  mEntries.clear();
  ++mGeneration;
  mIndex.clear();
}

claValue claDynamicVariables::Value(QStringView key) const {
  const qint64 set = VarSet();
  if (set != 0) {
    const qsizetype o = Find(OverrideKey(set, key));
    if (o >= 0) return mEntries[o].value;
  }
  const qsizetype i = Find(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  return mEntries[i].value;
}

void claDynamicVariables::ValueXXX(QStringView key, const claValue& v) {
  const qint64 set = VarSet();
  if (set == 0)
    Assign(key, v);
  else
    Assign(OverrideKey(set, key), v);
}

bool claDynamicVariables::HasKeyVs(QStringView key) const { return HasKey(OverrideKey(VarSet(), key)); }

void claDynamicVariables::RemoveVs(QStringView key) { Remove(OverrideKey(VarSet(), key)); }

void claDynamicVariables::SetValue(QStringView key, const claValue& v) {
  claUndoManager* journal = nullptr;
  if (mProject) {
    journal = mProject->UndoManager();
    if (!journal) throw claNilObjectException(QStringLiteral("The project has no undo journal."));
    journal->ChangeProperty1(*this, key, Value(key));
  }
  mModified = true;
  ValueXXX(key, v);
  if (mProject) {
    // The journal is read anew: the first call may have replaced it.
    journal = mProject->UndoManager();
    if (!journal) throw claNilObjectException(QStringLiteral("The project has no undo journal."));
    // Value(key) is `v` now: ValueXXX wrote the entry that Value reads (the set's override or the
    // key itself), so it is not looked up again.
    journal->ChangeProperty2(*this, key, v);
  }
}

void claDynamicVariables::SetDefault(QStringView key, const claValue& v) {
  if (!HasKey(key)) Assign(key, v);
}

void claDynamicVariables::SetDesign(QStringView key, const claValue& v, bool critical) {
  if (HasKey(key)) return;
  Assign(key, v);
  const QString folded = FoldKey(key);
  mDesignValues.insert(folded, v);
  if (critical) mDesignValueCritical.insert(folded, key.toString());
}

void claDynamicVariables::SetSave(QStringView key, const claDynamicVariables& source, QStringView sourceKey) {
  const claValue own = Value(key);
  Assign(key, source.Lookup(sourceKey, own));
}

void claDynamicVariables::CopyValuesToDyn(claDynamicVariables* target) const {
  if (!target) throw claNilObjectException(QStringLiteral("No store to copy the values into."));
  // Dates are values here, so every copy is independent of the source already.
  for (const Entry& e : mEntries) target->Assign(e.key, Value(e.key));
  for (auto it = mDesignValueCritical.cbegin(); it != mDesignValueCritical.cend(); ++it)
    target->mDesignValueCritical.insert(it.key(), it.value());
}

std::unique_ptr<claDynamicVariables> claDynamicVariables::Duplicate(claProject* project) const {
  auto copy = std::make_unique<claDynamicVariables>(project);
  CopyValuesToDyn(copy.get());
  return copy;
}

bool claDynamicVariables::HasDesignValue(QStringView key) const { return mDesignValues.contains(FoldForLookup(key)); }

bool claDynamicVariables::IsDesignValueCritical(QStringView key) const {
  return mDesignValueCritical.contains(FoldForLookup(key));
}

QStringList claDynamicVariables::DesignValueCriticalKeys() const { return mDesignValueCritical.values(); }

// --- The record -----------------------------------------------------------------------------

void claDynamicVariables::SaveValue(claBinaryStream& stream, QStringView key, bool design) const {
  const qsizetype i = Find(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  SaveEntry(stream, mEntries[i], design);
}

namespace {
// An entry's fixed-size fields gathered on the stack and handed to the stream in one write: an
// entry is a handful of small fields, and each write of its own costs more than the bytes.
class EntryFields {
 public:
  explicit EntryFields(bool bigEndian) : mBigEndian(bigEndian) {}
  void Int32(qint32 v) {
    const quint32 u = static_cast<quint32>(v);
    const quint32 out = mBigEndian ? qToBigEndian(u) : qToLittleEndian(u);
    Raw(&out, 4);
  }
  void Double(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    const quint64 out = mBigEndian ? qToBigEndian(bits) : qToLittleEndian(bits);
    Raw(&out, 8);
  }
  void Byte(quint8 v) { Raw(&v, 1); }
  // The length byte and the key, when it is ASCII of at most 255 characters; else nothing.
  bool AsciiKey(const QString& key) {
    const qsizetype n = key.size();
    if (n > 255) return false;
    const char16_t* k = reinterpret_cast<const char16_t*>(key.constData());
    char* out = mBytes + mSize + 1;
    for (qsizetype i = 0; i < n; ++i) {
      if (k[i] >= 0x80) return false;
      out[i] = char(k[i]);
    }
    mBytes[mSize] = char(n);
    mSize += 1 + n;
    return true;
  }
  void Raw(const void* data, qsizetype n) {
    std::memcpy(mBytes + mSize, data, size_t(n));
    mSize += n;
  }
  void WriteTo(claBinaryStream& stream) {
    stream.WriteBytes(mBytes, mSize);
    mSize = 0;
  }

 private:
  // Tag, length byte and a key of up to 255 bytes, then at most four 32-bit numbers.
  char mBytes[4 + 1 + 255 + 16];
  qsizetype mSize = 0;
  bool mBigEndian;
};
}  // namespace

void claDynamicVariables::SaveEntry(claBinaryStream& stream, const Entry& e, bool design) const {
  const claValue& v = e.value;
  qint32 tag = TagInteger;
  switch (v.GetKind()) {
    case claValue::Kind::Integer: tag = TagInteger; break;
    case claValue::Kind::Double: tag = TagDouble; break;
    case claValue::Kind::Date: tag = TagDate; break;
    case claValue::Kind::String: tag = TagString; break;
    case claValue::Kind::Boolean: tag = TagBoolean; break;
    case claValue::Kind::Color: tag = v.ToColor().IsOpaque() ? TagColor : TagColorAlpha; break;
  }
  EntryFields out(stream.BigEndian());
  out.Int32(tag);
  // Keys are short ASCII names nearly always: copied straight into the fields, without a UTF-8
  // conversion and a new array per entry.
  if (!out.AsciiKey(e.key)) {
    out.WriteTo(stream);
    stream.WritePString(e.key.toUtf8());
  }
  const QByteArray* text = nullptr;
  switch (tag) {
    case TagInteger: out.Int32(static_cast<qint32>(static_cast<quint32>(v.ToInt64()))); break;
    case TagDouble: out.Double(v.ToDouble()); break;
    case TagDate: out.Double(v.ToDate().seconds); break;
    case TagString:
      if (design && !mDesignValueCritical.isEmpty() && mDesignValueCritical.contains(FoldForLookup(e.key))) {
        out.Int32(0);
      } else {
        text = v.StringPtr();
        out.Int32(static_cast<qint32>(text->size()));
      }
      break;
    case TagBoolean: out.Byte(v.ToBoolean() ? 1 : 0); break;
    case TagColor:
    case TagColorAlpha: {
      const claColor c = v.ToColor();
      out.Int32(c.Red());
      out.Int32(c.Green());
      out.Int32(c.Blue());
      if (tag == TagColorAlpha) out.Int32(c.Alpha());
      break;
    }
  }
  out.WriteTo(stream);
  if (text) stream.WriteBytes(*text);
}

void claDynamicVariables::Save(claBinaryStream& stream, bool design) const {
  stream.WriteInt32(static_cast<qint32>(Count()));
  for (const Entry& e : mEntries) SaveEntry(stream, e, design);
}

namespace {
int ReadComponent(claBinaryStream& stream) {
  const qint32 c = stream.ReadInt32();
  if (c < 0 || c > 255)
    throw claFormatException(
        QStringLiteral("The record is damaged: colour component %1 at byte %2.").arg(c).arg(stream.Position() - 4));
  return c;
}
}  // namespace

void claDynamicVariables::LoadValue(claBinaryStream& stream, bool design) {
  const qint64 start = stream.Position();
  const qint32 tag = stream.ReadInt32();
  const QString key = QString::fromUtf8(stream.ReadPString());
  switch (tag) {
    case TagInteger: Assign(key, qint64(stream.ReadInt32())); break;
    case TagDouble: Assign(key, stream.ReadDouble()); break;
    case TagDate: Assign(key, claDate{stream.ReadDouble()}); break;
    case TagString: {
      const qint32 n = stream.ReadInt32();
      if (n < 0)
        throw claFormatException(
            QStringLiteral("The record is damaged: negative text length at byte %1.").arg(stream.Position() - 4));
      Assign(key, stream.ReadBytes(n));
      break;
    }
    case TagBoolean: Assign(key, stream.ReadByte() != 0); break;
    case TagColor:
    case TagColorAlpha: {
      const int r = ReadComponent(stream);
      const int g = ReadComponent(stream);
      const int b = ReadComponent(stream);
      const int a = tag == TagColorAlpha ? ReadComponent(stream) : 0;
      Assign(key, claColor(r, g, b, a));
      break;
    }
    default:
      // The program never writes another kind, and an entry of an unknown kind has no length to
      // skip: whatever follows would be misread. Only damage produces one.
      throw claFormatException(
          QStringLiteral("The record is damaged: unknown value kind %1 at byte %2.").arg(tag).arg(start));
  }
  if (design) {
    const auto it = mDesignValues.constFind(FoldForLookup(key));
    if (it != mDesignValues.cend()) Assign(key, it.value());
  }
}

void claDynamicVariables::Load(claBinaryStream& stream, bool design) {
  const qint64 start = stream.Position();
  const qint32 count = stream.ReadInt32();
  if (count <= 0) return;
  if (count > stream.Remaining() / kMinEntryBytes)
    throw claFormatException(QStringLiteral("The record is damaged: %1 entries announced at byte %2, but only %3 bytes follow.")
                                 .arg(count)
                                 .arg(start)
                                 .arg(stream.Remaining()));
  mEntries.reserve(mEntries.size() + count);
  for (qint32 i = 0; i < count; ++i) LoadValue(stream, design);
}

QByteArray claDynamicVariables::Serialize(bool design) const {
  QByteArray bytes;
  bytes.reserve(4 + Count() * 32);
  claBinaryStream stream(&bytes);
  Save(stream, design);
  stream.Close();
  return bytes;
}

void claDynamicVariables::DeSerialize(const QByteArray& bytes, bool design) {
  claBinaryStream stream(bytes);
  Load(stream, design);
  stream.Close();
}
