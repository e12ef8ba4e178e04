/*
 * Matches country names that may be written in different languages and rewrites the shop's tables
 * by the match. Tables are plain text, with rows divided by carriage returns and cells by tabs.
 * Parse turns the country list into entries, and the tax functions look each row up in them
 * through CountryOfRow, which compares names first and codes from KnownCode second.
 */
#include "claShopCountries.h"

#include "Multilingual.h"

#include <QHash>
#include <mutex>

namespace {
QString Folded(const QString& name) { return name.trimmed().toCaseFolded(); }

// Every language's default country list gives its names their codes.
QHash<QString, QString> ReadKnownCodes() {
  QHash<QString, QString> codes;
  const QString key = QStringLiteral("CartDefaultCountries");
  for (const QString& list : Multilingual::TextsInEveryLanguage({key}).value(key)) {
    // These lists divide their rows by line feeds, unlike the tables that Rows splits. A name met
    // again with another code keeps the later one.
    for (const QString& row : list.split(u'\n')) {
      const QStringList cells = row.split(u'\t');
      if (cells.size() < 4 || cells[0].trimmed().isEmpty() || cells[3].trimmed().isEmpty()) continue;
      codes.insert(Folded(cells[0]), cells[3].trimmed());
    }
  }
  return codes;
}

// An empty table gives one empty row. Callers skip empty rows but leave them in place, so joining
// restores the layout.
QStringList Rows(const QString& table) { return table.split(u'\r'); }
}  // namespace

QString claShopCountries::KnownCode(const QString& name) {
  static std::mutex lock;
  static QHash<QString, QString> codes;
  static quint64 generation = 0;
  static bool read = false;
  const std::lock_guard<std::mutex> hold(lock);
  // The flag covers the first call, when the generation may equal the initial 0. After that, a
  // changed generation rereads the codes.
  if (!read || generation != Multilingual::Generation()) {
    codes = ReadKnownCodes();
    generation = Multilingual::Generation();
    read = true;
  }
  return codes.value(Folded(name));
}

QList<claShopCountries::Country> claShopCountries::Parse(const QString& countries) {
  QList<Country> list;
  for (const QString& row : Rows(countries)) {
    if (row.isEmpty()) continue;
    const QStringList cells = row.split(u'\t');
    QString code = cells.size() > 3 ? cells[3].trimmed() : QString();
    if (code.isEmpty()) code = KnownCode(cells[0]);
    list.append({cells[0], code});
  }
  return list;
}

qsizetype claShopCountries::CountryOfRow(const QString& cell, const QList<Country>& countries) {
  const QString name = Folded(cell);
  if (name.isEmpty()) return -1;
  // Names go through the whole list before any code is tried, so a name match further down beats a
  // code match higher up.
  for (qsizetype i = 0; i < countries.size(); ++i)
    if (Folded(countries[i].name) == name) return i;
  const QString code = KnownCode(cell);
  // An unknown name must stop here: its empty code would equal that of a listed country without
  // one.
  if (code.isEmpty()) return -1;
  for (qsizetype i = 0; i < countries.size(); ++i)
    if (countries[i].code.compare(code, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString claShopCountries::TaxForCheckout(const QString& tax, const QList<Country>& countries) {
  QStringList rows = Rows(tax);
  for (QString& row : rows) {
    if (row.isEmpty()) continue;
    QStringList cells = row.split(u'\t');
    const qsizetype at = CountryOfRow(cells[0], countries);
    QString key;
    // With Germany listed as DE, a row starting with Deutschland comes out starting with DE, its
    // rates untouched.
    if (at >= 0) key = countries[at].code.isEmpty() ? countries[at].name : countries[at].code;
    else key = KnownCode(cells[0]);
    if (key.isEmpty()) continue;
    cells[0] = key;
    row = cells.join(u'\t');
  }
  return rows.join(u'\r');
}

QString claShopCountries::CountriesForCheckout(const QString& countries) {
  QStringList rows = Rows(countries);
  for (QString& row : rows) {
    if (row.isEmpty()) continue;
    QStringList cells = row.split(u'\t');
    if (cells.size() > 3 && !cells[3].trimmed().isEmpty()) continue;
    const QString code = KnownCode(cells[0]);
    if (code.isEmpty()) continue;
    while (cells.size() < 4) cells.append(QString());
    // The row now has at least four cells: France alone, with the known code FR, becomes France,
    // two empty cells and FR.
    cells[3] = code;
    row = cells.join(u'\t');
  }
  return rows.join(u'\r');
}

QStringList claShopCountries::WithoutTaxRow(const QString& tax, const QList<Country>& countries) {
  QList<bool> covered(countries.size(), false);
  for (const QString& row : Rows(tax)) {
    if (row.isEmpty()) continue;
    const qsizetype at = CountryOfRow(row.section(u'\t', 0, 0), countries);
    if (at >= 0) covered[at] = true;
  }
  QStringList names;
  for (qsizetype i = 0; i < countries.size(); ++i)
    if (!covered[i]) names << countries[i].name.trimmed();
  return names;
}

QString claShopCountries::NamedAsList(const QString& tax, const QList<Country>& countries) {
  QStringList rows = Rows(tax);
  bool changed = false;
  for (QString& row : rows) {
    if (row.isEmpty()) continue;
    QStringList cells = row.split(u'\t');
    const qsizetype at = CountryOfRow(cells[0], countries);
    // A name differing just in case or outer blanks stays as written, so a table that needs no
    // renaming is returned as the very text passed in.
    if (at < 0 || Folded(cells[0]) == Folded(countries[at].name)) continue;
    cells[0] = countries[at].name;
    row = cells.join(u'\t');
    changed = true;
  }
  return changed ? rows.join(u'\r') : tax;
}
