// Property record Save and Load of a store with 10,000 mixed entries, against the same content
// through QDataStream with a QVariantHash, the plain Qt way.
//
// Then an owner's construction: 300 defaults registered the way owners register them (keys of
// parts made at run time, texts made anew for every owner) into a store that replays the defaults
// of the previous owner of its kind, against the same registrations into a fresh store.
#include "BenchRatio.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"

#include <QBuffer>
#include <QDataStream>
#include <QVariantHash>

namespace {
constexpr int kEntries = 10000;

QString KeyOf(int i) { return QStringLiteral("SettingKey%1").arg(i); }

claValue ValueOf(int i) {
  switch (i % 6) {
    case 0: return qint64(i * 7);
    case 1: return double(i) / 3.0;
    case 2: return claDate{1.7e9 + i};
    case 3: return QByteArray(QByteArray("Some text value of entry ") + QByteArray::number(i));
    case 4: return i % 2 == 0;
    default: return claColor(i & 255, (i >> 3) & 255, 17, i % 3 == 0 ? 128 : 0);
  }
}

QVariant VariantOf(int i) {
  switch (i % 6) {
    case 0: return qint64(i * 7);
    case 1: return double(i) / 3.0;
    case 2: return 1.7e9 + i;
    case 3: return QByteArray(QByteArray("Some text value of entry ") + QByteArray::number(i));
    case 4: return i % 2 == 0;
    default: return QColor(i & 255, (i >> 3) & 255, 17, i % 3 == 0 ? 127 : 255);
  }
}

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
    const QString key = prefixes[i % 5] + QStringLiteral("DefaultKey%1").arg(i / 5);
    if (i % 6 == 3)
      d.SetDefault(key, QStringLiteral("Default caption %1").arg(i));
    else
      d.SetDefault(key, ValueOf(i));
  }
}

void OwnerRegistration(benchmark::State& state) {
  claOwnerDefaults defaults;
  for (auto _ : state) {
    claDynamicVariables d;
    defaults.Adopt(d);
    RegisterDefaults(d);
    defaults.Learn(d);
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
}  // namespace

BENCHMARK(OwnerRegistration)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OwnerRegistration_Baseline)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordSave)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordSave_Baseline)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordLoad)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PropertyRecordLoad_Baseline)->Repetitions(5)->ReportAggregatesOnly(true);

SOLVANTO_BENCH_MAIN()
