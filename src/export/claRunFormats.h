#pragma once

#include "claValue.h"

#include <QString>
#include <QtGlobal>
#include <unordered_map>
#include <vector>

class claFont;
class claStyle;

// The formats of one rich text's runs, interned: runs whose records hold exactly the same entries
// (the same keys in the same order with the same values, text compared with letter case) and that
// share one link style get one number. Passes that group runs by format (the page export, merging)
// compare numbers instead of reading and comparing a record of over twenty entries per run.
//
// A run keeps its number together with the table's serial and its store's generation, so asking
// again costs a comparison of two counters; any write to the run's store makes it ask anew. A
// number, once given, always stands for the same entries: the table keeps a copy of them.
//
// Like the runs, the table belongs to the thread that works on the text (the editor, or a job
// while the document waits for it).
class claRunFormats {
 public:
  claRunFormats();
  ~claRunFormats();
  claRunFormats(const claRunFormats&) = delete;
  claRunFormats& operator=(const claRunFormats&) = delete;

  // The run's format, from 0 to Count() - 1; -1 for a run that shows another style than its own
  // (the caret's placeholder), which shares its format with no other run.
  qint32 Of(const claStyle& run);
  qint32 Count() const { return static_cast<qint32>(mFormats.size()); }
  // Changes whenever numbers given before stop counting (Trim): what was derived from them is stale.
  quint32 Serial() const { return mSerial; }
  // Forgets the formats when editing has left more than a text plausibly uses, so that the table
  // stays small. Numbers given before no longer count: call it before a pass, never during one.
  void Trim();

  static constexpr qint32 kMaxFormats = 4096;

  // Whether two runs look the same (claStyle::Equals), for one pass over the runs: runs of one
  // format always do, and for two formats the answer depends on their records alone, so it is
  // worked out once per pair.
  class Pairs {
   public:
    bool Same(const claStyle& a, qint32 formatA, const claStyle& b, qint32 formatB);

   private:
    std::unordered_map<quint64, bool> mSame;
  };

 private:
  struct Entry {
    const QString* key;  // interned by the store: one object per key text
    claValue value;
  };
  struct Format {
    const claFont* linkFont = nullptr;
    std::vector<Entry> entries;
  };
  static size_t Hash(const claStyle& run);
  static bool Matches(const Format& format, const claStyle& run);

  std::vector<Format> mFormats;
  std::unordered_multimap<size_t, qint32> mIndex;
  quint32 mSerial = 0;
};
