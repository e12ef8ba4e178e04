// The interface languages against each other and against what the program asks for: a key one table
// lacks shows the other language's text (or nothing at all), a lost placeholder drops what the
// program fills in.
#include "Multilingual.h"
#include "MultilingualChecks.h"
#include "claDynamicVariables.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

const QString kMultilingual = QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual");
const char* const kLanguages[] = {"01 en", "02 de"};

// A table's entries by folded key, read by the program's own reader.
std::map<QString, std::pair<QString, QString>> Table(const char* folder) {
  Multilingual::LoadLanguageFile(kMultilingual + QLatin1Char('/') + QLatin1String(folder) + "/strings.txt");
  std::map<QString, std::pair<QString, QString>> table;
  for (const auto& [key, value] : MultilingualChecks::Entries())
    table[claDynamicVariables::FoldKey(key)] = {key, value};
  return table;
}

// What the program fills into a text: its placeholders, "%s" markers and line breaks.
QStringList Slots(const QString& value) {
  static const QRegularExpression slot(QStringLiteral(R"(<!%PLACEHOLDER#[1-4]%!>|\\n|%s)"));
  QStringList found;
  for (auto it = slot.globalMatch(value); it.hasNext();) found << it.next().captured();
  found.sort();  // a translation may put the arguments in another order
  return found;
}

// Every key of `keys` that a shipped table lacks, one line each. Lists numbered "Key1", "Key2", ...
// are read up to the first number a table lacks, so that key is asked for and missing on purpose.
QStringList MissingFromTables(const QSet<QString>& keys) {
  static const QRegularExpression numbered(QStringLiteral(R"(^(.*\D)(\d+)$)"));
  QStringList missing;
  for (const char* folder : kLanguages) {
    const auto table = Table(folder);
    auto has = [&table](const QString& key) { return table.count(claDynamicVariables::FoldKey(key)) > 0; };
    for (const QString& key : keys) {
      if (key.isEmpty() || has(key)) continue;  // the empty key: a row that brings its own caption
      const QRegularExpressionMatch m = numbered.match(key);
      if (m.hasMatch() && has(m.captured(1) + QString::number(m.captured(2).toInt() - 1))) continue;
      missing << QString::fromLatin1(folder) + ": " + key;
    }
  }
  missing.sort();
  return missing;
}

}  // namespace

TEST(LanguageTables, GermanAndEnglishHoldTheSameKeysAndFillTheSameSlots) {
  const auto english = Table("01 en");
  const auto german = Table("02 de");
  ASSERT_GT(english.size(), 1000u) << "the English table was not read";
  QStringList onlyEnglish, onlyGerman, slots, blank;
  for (const auto& [folded, entry] : english) {
    const auto it = german.find(folded);
    if (it == german.end()) {
      onlyEnglish << entry.first;
      continue;
    }
    if (Slots(entry.second) != Slots(it->second.second)) slots << entry.first;
    if (it->second.second.trimmed().isEmpty() && !entry.second.trimmed().isEmpty()) blank << entry.first;
  }
  for (const auto& [folded, entry] : german)
    if (!english.count(folded)) onlyGerman << entry.first;
  EXPECT_TRUE(onlyEnglish.isEmpty()) << "not in the German table: " << onlyEnglish.join(", ").toStdString();
  EXPECT_TRUE(onlyGerman.isEmpty()) << "not in the English table: " << onlyGerman.join(", ").toStdString();
  EXPECT_TRUE(slots.isEmpty()) << "placeholders, %s or line breaks differ: " << slots.join(", ").toStdString();
  EXPECT_TRUE(blank.isEmpty()) << "empty in German only: " << blank.join(", ").toStdString();
}

// Catches keys whose code no test reaches: every key written out in a lookup in the sources.
TEST(LanguageTables, EveryKeyTheSourcesNameInALookupIsInBothTables) {
  // A literal right after GetString( and ended there; one with "+" after it is only a prefix.
  static const QRegularExpression lookup(QStringLiteral(
      R"re(Multilingual::GetString\(\s*(?:(?:QStringLiteral|QString::fromLatin1|Key)\("([A-Za-z0-9_.]+)"\)|u?"([A-Za-z0-9_.]+)")\s*[,)])re"));
  QSet<QString> keys;
  qsizetype files = 0;
  QDirIterator it(QStringLiteral(SOLVANTO_DATA_FOLDER "/../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    ++files;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = lookup.globalMatch(text); m.hasNext();) {
      const QRegularExpressionMatch match = m.next();
      keys.insert(match.captured(1) + match.captured(2));
    }
  }
  ASSERT_GT(files, 100) << "the sources were not found";
  ASSERT_GT(keys.size(), 200) << "the lookups were not recognised";
  const QStringList missing = MissingFromTables(keys);
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}
