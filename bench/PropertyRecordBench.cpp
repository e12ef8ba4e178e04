// Property record Save and Load of a store with 10,000 mixed entries, against the same content
// through QDataStream with a QVariantHash, the plain Qt way.
//
// Then an owner's construction: 300 defaults registered the way owners register them (keys of
// parts made at run time, texts made anew for every owner) into a store that replays the defaults
// of the previous owner of its kind, against the same registrations into a fresh store.
//
// Then the reads of an export: 20 keys by their literals from each of 1,000 records of three
// kinds of owner, which hold them in three different places, against the same values read from a
// QHash of each record by the keys' folded texts.
#include "BenchRatio.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claPropertyTable.h"

#include <QBuffer>
#include <QDataStream>
#include <QVariantHash>
#include <memory>
#include <vector>

namespace {
// Entry i takes its kind from i % 6, so the kinds alternate through the whole record: 10,000 = 6 x
// 1,666 + 4, which gives kinds 0 to 3 one entry more than kinds 4 and 5.
constexpr int kEntries = 10000;

QString KeyOf(int i) { return QStringLiteral("SettingKey%1").arg(i); }

// The explicit types choose which kind of value is stored. Entry 9 has 9 % 6 = 3 and becomes the
// text "Some text value of entry 9".
claValue ValueOf(int i) {
  switch (i % 6) {
    case 0: return qint64(i * 7);
    // The cast comes before the division; with whole numbers entry 1 would be 0 instead of 0.333.
    case 1: return double(i) / 3.0;
    case 2: return claDate{1.7e9 + i};
    case 3: return QByteArray(QByteArray("Some text value of entry ") + QByteArray::number(i));
    case 4: return i % 2 == 0;
    // The masks keep the channels within 0 to 255 for any entry: entry 1001 gives 1001 & 255 = 233
    // and (1001 >> 3) & 255 = 125.
    default: return claColor(i & 255, (i >> 3) & 255, 17, i % 3 == 0 ? 128 : 0);
  }
}

// Must follow ValueOf case by case, or the two sides would no longer save the same content. The
// date goes in as its bare number of seconds.
QVariant VariantOf(int i) {
  switch (i % 6) {
    case 0: return qint64(i * 7);
    case 1: return double(i) / 3.0;
    case 2: return 1.7e9 + i;
    case 3: return QByteArray(QByteArray("Some text value of entry ") + QByteArray::number(i));
    case 4: return i % 2 == 0;
    // The fourth argument runs opposite to the one in ValueOf: 0 there is paired with QColor's
    // 255, which is opaque.
    default: return QColor(i & 255, (i >> 3) & 255, 17, i % 3 == 0 ? 127 : 255);
  }
}

// Built on the first call and shared by the save and load benchmarks. The store is never deleted,
// so the reference stays valid until the process ends, and it is const because later benchmarks
// rely on the same content.
const claDynamicVariables& Store() {
  static claDynamicVariables* store = [] {
    auto* d = new claDynamicVariables;
    for (int i = 0; i < kEntries; ++i) d->Assign(KeyOf(i), ValueOf(i));
    return d;
  }();
  return *store;
}

const QVariantHash& Hash() {
  static QVariantHash* hash = [] {
    auto* h = new QVariantHash;
    for (int i = 0; i < kEntries; ++i) h->insert(KeyOf(i), VariantOf(i));
    return h;
  }();
  return *hash;
}

// Each side counts the bytes of its own format, so the bytes per second of the two describe
// outputs whose sizes may differ.
void PropertyRecordSave(benchmark::State& state) {
  qint64 bytes = 0;
  for (auto _ : state) {
    QByteArray out = Store().Serialize(false);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(bytes);
}

void PropertyRecordSave_Baseline(benchmark::State& state) {
  qint64 bytes = 0;
  for (auto _ : state) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << Hash();
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(bytes);
}

void PropertyRecordLoad(benchmark::State& state) {
  // Serialized once before the loop, so the timing holds only the loading, together with making
  // and freeing the store of each pass.
  const QByteArray record = Store().Serialize(false);
  for (auto _ : state) {
    claDynamicVariables d;
    d.DeSerialize(record, false);
    benchmark::DoNotOptimize(d.Count());
  }
  state.SetBytesProcessed(state.iterations() * record.size());
}

void PropertyRecordLoad_Baseline(benchmark::State& state) {
  QByteArray record;
  {
    // The inner block ends the writing stream before the loop reads the record.
    QDataStream s(&record, QIODevice::WriteOnly);
    s << Hash();
  }
  for (auto _ : state) {
    QVariantHash h;
    QDataStream s(record);
    s >> h;
    benchmark::DoNotOptimize(h.size());
  }
  state.SetBytesProcessed(state.iterations() * record.size());
}
constexpr int kDefaults = 300;

// One owner's registrations, as a constructor makes them.
void RegisterDefaults(claDynamicVariables& d) {
  static const QString prefixes[] = {QString(), QStringLiteral("Hover"), QStringLiteral("Active"),
                                     QStringLiteral("Visited"), QStringLiteral("Link")};
  for (int i = 0; i < kDefaults; ++i) {
    // The pair (i % 5, i / 5) is different for each i, so the 300 keys are distinct: i = 7 gives
    // "ActiveDefaultKey1".
    const QString key = prefixes[i % 5] + QStringLiteral("DefaultKey%1").arg(i / 5);
    // Texts are formatted here as QString rather than taken from ValueOf, which returns them as
    // QByteArray: i = 9 registers "Default caption 9" under "LinkDefaultKey1".
    if (i % 6 == 3)
      d.SetDefault(key, QStringLiteral("Default caption %1").arg(i));
    else
      d.SetDefault(key, ValueOf(i));
  }
}

// A new owner's store made from its kind's table, against registering every default one by one.
void OwnerRegistration(benchmark::State& state) {
  // The table is filled from a scratch store that went through the same RegisterDefaults as the
  // baseline, so both sides end with the same defaults. The kind is static and so outlives the
  // stores made in the loop.
  static const claOwnerKind kind([](claPropertyTable& t) {
    claDynamicVariables d;
    RegisterDefaults(d);
    for (qsizetype i = 0; i < d.Count(); ++i) t.Add(d.Key(i), d.ValueAt(i));
  });
  const claPropertyTable& table = kind.Table();
  for (auto _ : state) {
    claDynamicVariables d(nullptr, table);
    benchmark::DoNotOptimize(d.Count());
  }
}

void OwnerRegistration_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    claDynamicVariables d;
    RegisterDefaults(d);
    benchmark::DoNotOptimize(d.Count());
  }
}
constexpr int kRecords = 1000;
constexpr int kRecordEntries = 120;

// Three kinds of owner: their own settings first, as many as the kind has, then the ones all share.
int OwnSettings(int record) { return (record % 3) * 7; }

// The two vectors run in parallel: index i holds the same entries in both, with the hash keyed by
// lower-case text.
struct Records {
  std::vector<std::unique_ptr<claDynamicVariables>> stores;
  std::vector<QHash<QString, qint64>> hashes;
};

const Records& ReadRecords() {
  static Records* records = [] {
    // The list must keep 20 names: the loop below, the reads in both benchmarks and their item
    // counts all rely on that number.
    static const char16_t* shared[] = {u"Id",          u"Left",        u"Top",          u"Width",
                                       u"Height",      u"Opacity",     u"Rotation",     u"HtmlId",
                                       u"PaddingTop",  u"PaddingLeft", u"BorderWidth",  u"HasBorder",
                                       u"BorderColor", u"FillColor",   u"HasFillColor", u"Shape",
                                       u"Link",        u"Visible",     u"ZIndex",       u"RoundEdgesArc"};
    auto* r = new Records;
    for (int i = 0; i < kRecords; ++i) {
      auto d = std::make_unique<claDynamicVariables>();
      QHash<QString, qint64> h;
      const auto put = [&](const QString& key, qint64 v) {
        d->Assign(key, v);
        // Folding happens while building, so the baseline's lookups pay nothing for it.
        h.insert(key.toLower(), v);
      };
      for (int k = 0; k < OwnSettings(i); ++k) put(QStringLiteral("Own%1").arg(k), k);
      for (int k = 0; k < 20; ++k) put(QString::fromUtf16(shared[k]), i + k);
      // Fills up to the same total whatever the kind: record 4 has 7 own, 20 shared and then
      // More27 to More119, 93 entries, together 120.
      for (int k = OwnSettings(i) + 20; k < kRecordEntries; ++k) put(QStringLiteral("More%1").arg(k), k);
      r->stores.push_back(std::move(d));
      r->hashes.push_back(std::move(h));
    }
    return r;
  }();
  return *records;
}

void RecordReads(benchmark::State& state) {
  // Fetched before the loop, which keeps building the records out of the timing.
  const Records& r = ReadRecords();
  for (auto _ : state) {
    qint64 sum = 0;
    for (const auto& d : r.stores) {
      sum += d->GetInt(u"Id") + d->GetInt(u"Left") + d->GetInt(u"Top") + d->GetInt(u"Width") + d->GetInt(u"Height");
      sum += d->GetInt(u"Opacity") + d->GetInt(u"Rotation") + d->GetInt(u"HtmlId") + d->GetInt(u"PaddingTop");
      sum += d->GetInt(u"PaddingLeft") + d->GetInt(u"BorderWidth") + d->GetInt(u"HasBorder");
      sum += d->GetInt(u"BorderColor") + d->GetInt(u"FillColor") + d->GetInt(u"HasFillColor") + d->GetInt(u"Shape");
      sum += d->GetInt(u"Link") + d->GetInt(u"Visible") + d->GetInt(u"ZIndex") + d->GetInt(u"RoundEdgesArc");
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords * 20);
}

// Must read the same 20 keys as RecordReads, in lower case. QHash::value returns 0 for an absent
// key, so a misspelt one would go unnoticed and time a failed lookup.
void RecordReads_Baseline(benchmark::State& state) {
  const Records& r = ReadRecords();
  for (auto _ : state) {
    qint64 sum = 0;
    for (const auto& h : r.hashes) {
      sum += h.value(QStringLiteral("id")) + h.value(QStringLiteral("left")) + h.value(QStringLiteral("top")) +
             h.value(QStringLiteral("width")) + h.value(QStringLiteral("height"));
      sum += h.value(QStringLiteral("opacity")) + h.value(QStringLiteral("rotation")) +
             h.value(QStringLiteral("htmlid")) + h.value(QStringLiteral("paddingtop"));
      sum += h.value(QStringLiteral("paddingleft")) + h.value(QStringLiteral("borderwidth")) +
             h.value(QStringLiteral("hasborder"));
      sum += h.value(QStringLiteral("bordercolor")) + h.value(QStringLiteral("fillcolor")) +
             h.value(QStringLiteral("hasfillcolor")) + h.value(QStringLiteral("shape"));
      sum += h.value(QStringLiteral("link")) + h.value(QStringLiteral("visible")) + h.value(QStringLiteral("zindex")) +
             h.value(QStringLiteral("roundedgesarc"));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords * 20);
}
}  // namespace

// Each benchmark runs five times and reports only the aggregates, such as mean and median, not the
// single runs.
BENCHMARK(RecordReads)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(RecordReads_Baseline)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OwnerRegistration)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OwnerRegistration_Baseline)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordSave)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordSave_Baseline)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordLoad)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordLoad_Baseline)->Repetitions(5)->ReportAggregatesOnly(true);

SOLVANTO_BENCH_MAIN()
