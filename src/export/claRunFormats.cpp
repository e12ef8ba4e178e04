#include "claRunFormats.h"

#include "claDynamicVariables.h"
#include "claStyle.h"

#include <QHash>
#include <atomic>

namespace {
// Tables made one after another never share a serial, so a number a run kept from a table that is
// gone (or was trimmed) is never taken for one of another table. 0 is no table's.
quint32 NextSerial() {
  static std::atomic<quint32> serial{0};
  quint32 s = ++serial;
  while (s == 0) s = ++serial;
  return s;
}
}  // namespace

claRunFormats::claRunFormats() : mSerial(NextSerial()) {}

claRunFormats::~claRunFormats() = default;

void claRunFormats::Trim() {
  if (Count() <= kMaxFormats) return;
  mFormats.clear();
  mIndex.clear();
  mSerial = NextSerial();
}

size_t claRunFormats::Hash(const claStyle& run) {
  const claDynamicVariables& d = *run.mDyn;
  size_t h = qHash(quintptr(run.LinkFont()));
  // The values alone: Matches compares the keys.
  for (qsizetype i = 0; i < d.Count(); ++i) {
    const claValue& v = d.ValueAt(i);
    switch (v.GetKind()) {
      case claValue::Kind::Integer: h = qHash(v.ToInt64(), h); break;
      case claValue::Kind::Double: h = qHash(v.ToDouble(), h); break;
      case claValue::Kind::Date: h = qHash(v.ToDate().seconds, h); break;
      case claValue::Kind::String: h = qHash(*v.StringPtr(), h); break;
      case claValue::Kind::Boolean: h = qHash(int(v.ToBoolean()), h); break;
      case claValue::Kind::Color: h = qHash(v.ToColor().packed, h); break;
    }
  }
  return h;
}

bool claRunFormats::Matches(const Format& format, const claStyle& run) {
  if (format.linkFont != run.LinkFont()) return false;
  const claDynamicVariables& d = *run.mDyn;
  if (qsizetype(format.entries.size()) != d.Count()) return false;
  for (qsizetype i = 0; i < d.Count(); ++i) {
    const Entry& e = format.entries[size_t(i)];
    if (e.key != &d.Key(i) || !(e.value == d.ValueAt(i))) return false;
  }
  return true;
}

qint32 claRunFormats::Of(const claStyle& run) {
  if (run.mFontView) return -1;
  const claDynamicVariables& d = *run.mDyn;
  if (run.mFormatTable == mSerial && run.mFormatGeneration == d.Generation()) return run.mFormat;
  const size_t hash = Hash(run);
  qint32 format = -1;
  for (auto [it, end] = mIndex.equal_range(hash); it != end; ++it) {
    if (Matches(mFormats[size_t(it->second)], run)) {
      format = it->second;
      break;
    }
  }
  if (format < 0) {
    Format& made = mFormats.emplace_back();
    made.linkFont = run.LinkFont();
    made.entries.reserve(size_t(d.Count()));
    for (qsizetype i = 0; i < d.Count(); ++i) made.entries.push_back(Entry{&d.Key(i), d.ValueAt(i)});
    format = Count() - 1;
    mIndex.emplace(hash, format);
  }
  run.mFormatTable = mSerial;
  run.mFormatGeneration = d.Generation();
  run.mFormat = format;
  return format;
}

bool claRunFormats::Pairs::Same(const claStyle& a, qint32 formatA, const claStyle& b, qint32 formatB) {
  if (formatA == formatB && formatA >= 0) return true;
  if (formatA < 0 || formatB < 0) return a.Equals(b);
  const quint64 pair = (quint64(quint32(formatA)) << 32) | quint32(formatB);
  const auto known = mSame.find(pair);
  if (known != mSame.end()) return known->second;
  return mSame.emplace(pair, a.Equals(b)).first->second;
}
