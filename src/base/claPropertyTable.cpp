#include "claPropertyTable.h"
#include "claDynamicVariables_Private.h"

#include "Multilingual.h"

claPropertyTable::claPropertyTable() = default;
claPropertyTable::~claPropertyTable() = default;

void claPropertyTable::Add(claPropertyKey key, const claValue& value, const char* caption) {
  const QString folded = claDynamicVariables::FoldKey(key.View());
  if (mFolded.contains(folded)) return;
  mFolded.insert(folded);
  mRows.push_back(Row{key, value, false, false, caption});
}

void claPropertyTable::AddDesign(QStringView key, const claValue& value, bool critical) {
  const QString folded = claDynamicVariables::FoldKey(key);
  if (mFolded.contains(folded)) return;
  mFolded.insert(folded);
  mRows.push_back(Row{claPropertyKey(key), value, true, critical, nullptr});
}

const claPropertyTable::Prebuilt& claPropertyTable::Built() const {
  mBuiltOnce.Run([this] {
    auto built = std::make_unique<Prebuilt>();
    auto entries = std::make_shared<std::vector<claDynamicVariables::Entry>>();
    entries->reserve(mRows.size());
    auto slots = std::make_shared<std::vector<qint32>>(claStoreIndex::SlotsFor(Count()), -1);
    const size_t mask = slots->size() - 1;
    for (const Row& row : mRows) {
      const claKeyName* name = row.key.Name();
      size_t at = name->hash & mask;
      while ((*slots)[at] >= 0) at = (at + 1) & mask;
      (*slots)[at] = qint32(entries->size());
      entries->push_back(claDynamicVariables::Entry{claDynamicVariables::NameRef::Adopt(name), row.value});
      if (name->tree) built->tree = true;
      if (row.design) {
        built->designValues.insert(name->folded, row.value);
        if (row.critical) built->designValueCritical.insert(name->folded, name->text);
      }
    }
    built->entries = std::move(entries);
    built->slots = std::move(slots);
    mBuilt = std::move(built);
  });
  return *mBuilt;
}

const claPropertyTable& claPartTable(const char* part, const QString& variant,
                                     const std::function<void(claPropertyTable&)>& declare) {
  struct Tables {
    std::mutex lock;
    QHash<QString, std::shared_ptr<const claPropertyTable>> byName;
    // The tables of earlier languages: a store that took one whole refers to it (AddDefaults), so
    // they are kept for the run, as the owner kinds keep theirs. A language change is rare.
    std::vector<std::shared_ptr<const claPropertyTable>> earlier;
    quint64 language = 0;
  };
  static Tables* tables = new Tables;  // stores of static objects may outlive any other
  const QString name = QLatin1String(part) + QLatin1Char('\x1f') + variant;
  const quint64 language = Multilingual::Generation();
  std::lock_guard guard(tables->lock);
  if (tables->language != language) {
    for (auto& table : tables->byName) tables->earlier.push_back(std::move(table));
    tables->byName.clear();
    tables->language = language;
  }
  auto& table = tables->byName[name];
  if (!table) {
    auto made = std::make_shared<claPropertyTable>();
    declare(*made);
    made->Built();
    table = std::move(made);
  }
  return *table;
}

const claPropertyTable& claOwnerKind::Table() const {
  const quint64 language = Multilingual::Generation();
  std::lock_guard guard(mLock);
  if (mTables.empty() || mLanguage != language) {
    auto table = std::make_unique<claPropertyTable>();
    mDeclare(*table);
    table->Built();
    mTables.push_back(std::move(table));
    mLanguage = language;
  }
  return *mTables.back();
}
