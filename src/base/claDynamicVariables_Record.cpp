#include "claDynamicVariables.h"
#include "claThreadLocals.h"
#include "claDynamicVariables_Private.h"

#include "claBinaryStream.h"
#include "claException.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

// The store's binary record: its writer and its reader.

namespace {
// Smallest record entry: Int32 tag and the key's length byte.
constexpr qint64 kMinEntryBytes = 5;

// Bytes compared eight at a time: a key as a record holds it against the bytes read.
inline bool SameBytes(const char* a, const char* b, qsizetype n) {
  const auto word = [](const char* at) {
    quint64 w;
    std::memcpy(&w, at, 8);
    return w;
  };
  if (n < 8) {
    for (qsizetype i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // Eight bytes at a time; the last eight may overlap the ones before.
  for (qsizetype i = 0; i + 8 < n; i += 8)
    if (word(a + i) != word(b + i)) return false;
  return word(a + n - 8) == word(b + n - 8);
}

// The text a record holds under a key of its owner's kind that is not the kind's default, shared
// with the last store this thread read the same text into under that key. Such texts repeat from
// store to store (a font the site sets on every item; a project saved in another language, whose
// localised defaults all differ from the opener's), and each would otherwise be an allocation of
// its own in every store. The values are immutable and shared as every copy of a value is; the
// slots are the thread's own, so readers on several threads take no lock. A slot that holds
// another key or text is taken over: only equal bytes are ever shared.
class RecentTexts {
 public:
  static claValue Of(const claKeyName* name, QByteArrayView bytes) {
    if (bytes.size() > kLongest) return claValue(QByteArray(bytes.data(), bytes.size()));
    Slot& slot = Mine().mSlots[name->hash & (kSlots - 1)];
    const QByteArray* held = slot.value.StringPtr();
    if (slot.name != name || !held || *held != bytes) {
      slot.name = name;
      slot.value = claValue(QByteArray(bytes.data(), bytes.size()));
    }
    return slot.value;
  }
  // The empty text as a record holds it (the null bytes), one value for every store and thread.
  static const claValue& Empty() {
    static const claValue empty{QByteArray()};
    return empty;
  }

 private:
  static constexpr qsizetype kLongest = 256;  // so a thread holds at most some hundreds of KB
  static constexpr size_t kSlots = 1024;
  struct Slot {
    const claKeyName* name = nullptr;  // compared only, never followed: it may have gone since
    claValue value;
  };
  // The thread's own.
  static RecentTexts& Mine();

  Slot mSlots[kSlots];
};

claThreadLocal<RecentTexts> tRecentTexts;

RecentTexts& RecentTexts::Mine() { return *tRecentTexts; }
}  // namespace


void claDynamicVariables::SaveValue(claBinaryStream& stream, QStringView key, bool design) const {
  const qsizetype i = Find(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  SaveEntry(stream, NameAt(i), ValueOf(i), design);
}

void claDynamicVariables::SaveValue(claBinaryStream& stream, QStringView key, const claValue& value,
                                    bool design) const {
  const qsizetype i = Find(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  SaveEntry(stream, NameAt(i), value, design);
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
  void Int64(qint64 v) {
    const quint64 u = static_cast<quint64>(v);
    const quint64 out = mBigEndian ? qToBigEndian(u) : qToLittleEndian(u);
    Raw(&out, 8);
  }
  void Double(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    const quint64 out = mBigEndian ? qToBigEndian(bits) : qToLittleEndian(bits);
    Raw(&out, 8);
  }
  void Byte(quint8 v) { Raw(&v, 1); }
  void Raw(const void* data, qsizetype n) {
    std::memcpy(mBytes + mSize, data, size_t(n));
    mSize += n;
  }
  void WriteTo(claBinaryStream& stream) { stream.WriteBytes(mBytes, mSize); }

 private:
  // Tag, a key record (length byte and at most 255 bytes), then at most four 32-bit numbers.
  char mBytes[4 + 1 + 255 + 16];
  qsizetype mSize = 0;
  bool mBigEndian;
};
}  // namespace

void claDynamicVariables::SaveEntry(claBinaryStream& stream, const claKeyName* key, const claValue& v,
                                    bool design) const {
  qint32 tag = TagInteger;
  switch (v.GetKind()) {
    case claValue::Kind::Integer: {
      const qint64 n = v.ToInt64();
      tag = n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? TagInteger : TagInteger64;
      break;
    }
    case claValue::Kind::Double: tag = TagDouble; break;
    case claValue::Kind::Date: tag = TagDate; break;
    case claValue::Kind::String: tag = TagString; break;
    case claValue::Kind::Boolean: tag = TagBoolean; break;
    case claValue::Kind::Color: tag = v.ToColor().IsOpaque() ? TagColor : TagColorAlpha; break;
  }
  EntryFields out(stream.BigEndian());
  out.Int32(tag);
  out.Raw(key->record.constData(), key->record.size());
  const QByteArray* text = nullptr;
  switch (tag) {
    case TagInteger: out.Int32(static_cast<qint32>(v.ToInt64())); break;
    case TagInteger64: out.Int64(v.ToInt64()); break;
    case TagDouble: out.Double(v.ToDouble()); break;
    case TagDate: out.Double(v.ToDate().seconds); break;
    case TagString:
      if (design && !mDesignValueCritical.isEmpty() && mDesignValueCritical.contains(key->folded)) {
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
  for (qsizetype i = 0; i < Count(); ++i) SaveEntry(stream, NameAt(i), ValueOf(i), design);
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
  qsizetype hint = Count();
  LoadEntry(stream, design, hint);
}

// `hint` is where the entry is expected: a store filled with its owner's defaults meets the keys
// of a record in the order it wrote them, so the key is compared there before it is looked up.
void claDynamicVariables::LoadEntry(claBinaryStream& stream, bool design, qsizetype& hint) {
  const qint64 start = stream.Position();
  const qint32 tag = stream.ReadInt32();
  const QByteArrayView keyBytes = stream.ReadView(stream.ReadByte());
  const claKeyName* name = nullptr;
  NameRef acquired;
  qsizetype at = -1;
  if (hint < Count()) {
    const claKeyName* expected = NameAt(hint);
    if (!expected->cut && expected->record.size() == keyBytes.size() + 1 &&
        // An empty key is read as a null view, which memcmp must not be handed.
        (keyBytes.isEmpty() ||
         std::memcmp(expected->record.constData() + 1, keyBytes.data(), keyBytes.size()) == 0)) {
      name = expected;
      at = hint;
    }
  }
  if (!name) {
    acquired = NameRef::Adopt(claKeyNames::AcquireUtf8(keyBytes));
    name = acquired.get();
    at = FindName(name);
  }
  claValue value;
  switch (tag) {
    case TagInteger: value = qint64(stream.ReadInt32()); break;
    case TagInteger64: value = stream.ReadInt64(); break;
    case TagDouble: value = stream.ReadDouble(); break;
    case TagDate: value = claDate{stream.ReadDouble()}; break;
    case TagString: {
      const qint32 n = stream.ReadInt32();
      if (n < 0)
        throw claFormatException(
            QStringLiteral("The record is damaged: negative text length at byte %1.").arg(stream.Position() - 4));
      // A record repeats most of its owner's defaults: a text equal to the one in place keeps that
      // one, shared, instead of an allocation of its own for every record of a project.
      const QByteArray* current = at >= 0 && n > 0 ? ValueOf(at).StringPtr() : nullptr;
      if (current && current->size() == n) {
        const QByteArrayView bytes = stream.ReadView(n);
        if (bytes == *current)
          value = ValueOf(at);
        else
          value = QByteArray(bytes.data(), bytes.size());
      } else {
        value = stream.ReadBytes(n);
      }
      break;
    }
    case TagBoolean: value = stream.ReadByte() != 0; break;
    case TagColor:
    case TagColorAlpha: {
      const int r = ReadComponent(stream);
      const int g = ReadComponent(stream);
      const int b = ReadComponent(stream);
      const int a = tag == TagColorAlpha ? ReadComponent(stream) : 0;
      value = claColor(r, g, b, a);
      break;
    }
    default:
      // The program never writes another kind, and an entry of an unknown kind has no length to
      // skip: whatever follows would be misread. Only damage produces one.
      throw claFormatException(
          QStringLiteral("The record is damaged: unknown value kind %1 at byte %2.").arg(tag).arg(start));
  }
  if (design) {
    const auto it = mDesignValues.constFind(name->folded);
    if (it != mDesignValues.cend()) value = it.value();
  }
  if (at >= 0) {
    PutAt(at, std::move(value));
    NoteWrite(name->tree);
    Changed(name->place);
  } else {
    at = Insert(std::move(acquired), std::move(value));
  }
  hint = at + 1;
}

// The entries a record holds under the keys the store holds in their place, from `hint` on, read
// in place from the stream's buffer: a record of a project file holds over a thousand entries a
// page, nearly all of them where its owner's defaults put them, and a call into the stream per
// field cost more than the entry. Reads at most `most` and stops, with nothing of it read, at the
// first entry that is anything else (another key, one the buffered bytes do not hold, a value
// LoadEntry refuses as damage), which LoadEntry then reads and reports the ordinary way.
qint32 claDynamicVariables::LoadExpectedEntries(claBinaryStream& stream, qsizetype& hint, qint32 most) {
  const bool big = stream.BigEndian();
  const auto int32 = [big](const char* at) {
    quint32 v;
    std::memcpy(&v, at, 4);
    return static_cast<qint32>(big ? qFromBigEndian(v) : qFromLittleEndian(v));
  };
  const auto float64 = [big](const char* at) {
    quint64 v;
    std::memcpy(&v, at, 8);
    v = big ? qFromBigEndian(v) : qFromLittleEndian(v);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  };
  const qsizetype count = Count();
  qint32 done = 0;
  for (; done < most && hint < count; ++done, ++hint) {
    const claKeyName* name = NameAt(hint);
    const claValue& now = ValueOf(hint);
    if (name->cut) return done;
    // Tag and key, then at most four 32-bit numbers.
    constexpr qint64 kLongestFixed = 4 + 1 + 255 + 16;
    QByteArrayView ahead = stream.Ahead(kLongestFixed);
    const qint64 keyBytes = name->record.size();  // the length byte and the key
    if (ahead.size() < 4 + keyBytes || !SameBytes(ahead.data() + 4, name->record.constData(), keyBytes))
      return done;
    // Most of a record repeats the defaults in place: an equal value is left as it is. (Numbers
    // with a fraction are always taken: -0.0 equals 0.0 but is not the same value.)
    const auto put = [&](const auto& v) {
      using T = std::decay_t<decltype(v)>;
      const T* held = now.If<T>();
      if (!held || !(*held == v)) ValueForWrite(hint) = v;
    };
    qint64 at = 4 + keyBytes;
    const qint64 left = ahead.size() - at;
    const char* p = ahead.data() + at;
    const qint32 tag = int32(ahead.data());
    switch (tag) {
      case TagInteger:
        if (left < 4) return done;
        put(qint64(int32(p)));
        at += 4;
        break;
      case TagDouble:
      case TagDate:
        if (left < 8) return done;
        if (tag == TagDouble)
          PutAt(hint, float64(p));
        else
          PutAt(hint, claDate{float64(p)});
        at += 8;
        break;
      case TagBoolean:
        if (left < 1) return done;
        put(*p != 0);
        at += 1;
        break;
      case TagColor:
      case TagColorAlpha: {
        const int components = tag == TagColorAlpha ? 4 : 3;
        if (left < 4 * components) return done;
        qint32 c[4] = {0, 0, 0, 0};
        for (int k = 0; k < components; ++k) {
          c[k] = int32(p + 4 * k);
          if (c[k] < 0 || c[k] > 255) return done;
        }
        put(claColor(c[0], c[1], c[2], c[3]));
        at += 4 * components;
        break;
      }
      case TagString: {
        if (left < 4) return done;
        const qint32 n = int32(p);
        // A long text is read straight into its own bytes (ReadBytes), not through the buffer.
        constexpr qint32 kLongText = 16 * 1024;
        if (n < 0 || n >= kLongText) return done;
        at += 4;
        if (n == 0) {
          const QByteArray* current = now.StringPtr();
          if (!current || !current->isNull()) ValueForWrite(hint) = RecentTexts::Empty();
          break;
        }
        if (ahead.size() < at + n) {
          ahead = stream.Ahead(at + n);
          if (ahead.size() < at + n) return done;
        }
        const QByteArrayView bytes(ahead.data() + at, n);
        // A text equal to the one in place keeps that one, shared (see LoadEntry).
        const QByteArray* current = now.StringPtr();
        if (!current || current->size() != n || bytes != *current) ValueForWrite(hint) = RecentTexts::Of(name, bytes);
        at += n;
        break;
      }
      default:
        return done;
    }
    stream.Skip(at);
    NoteWrite(name->tree);
    Changed(name->place);
  }
  return done;
}

void claDynamicVariables::ExpectRecord(claBinaryStream& stream) {
  const QByteArrayView ahead = stream.Ahead(4);
  if (ahead.size() < 4) return;
  quint32 v;
  std::memcpy(&v, ahead.data(), 4);
  const qint32 count = static_cast<qint32>(stream.BigEndian() ? qFromBigEndian(v) : qFromLittleEndian(v));
  if (count <= 0 || count > stream.Remaining() / kMinEntryBytes) return;
  mExpectedEntries = count;
}

void claDynamicVariables::Load(claBinaryStream& stream, bool design) {
  mExpectedEntries = 0;
  const qint32 count = stream.ReadCount(kMinEntryBytes, u"entries", claBinaryStream::CountForm::CountOrNone);
  if (count == 0) return;
  // A record written by the same kind of owner holds the owner's defaults and perhaps more, so
  // the store ends with as many entries as the larger of the two, nearly always. The defaults
  // grew the list by doubling: what they left unused is given back.
  const qsizetype expected = std::max<qsizetype>(Count(), count);
  const size_t own = size_t(expected) - mBaseCount;
  if (mEntries.capacity() < own || mEntries.capacity() > own + own / 4 + 8) {
    std::vector<Entry> exact;
    exact.reserve(own);
    std::move(mEntries.begin(), mEntries.end(), std::back_inserter(exact));
    mEntries.swap(exact);
  }
  if (!mSlots || claStoreIndex::SlotsFor(expected) > mSlots->size()) RebuildIndex(claStoreIndex::SlotsFor(expected));
  qsizetype hint = 0;
  // A design takes design values in place of some of the record's: those go the ordinary way.
  for (qint32 i = 0; i < count; ++i) {
    if (!design) i += LoadExpectedEntries(stream, hint, count - i);
    if (i < count) LoadEntry(stream, design, hint);
  }
  // The values a record wrote over the shared defaults grew their list by doubling; a project's
  // stores keep them as read, and each would hold up to as much again unused.
  if (mWrittenValues.capacity() > mWrittenValues.size() + mWrittenValues.size() / 4 + 4) mWrittenValues.shrink_to_fit();
  ShareIndex();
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

