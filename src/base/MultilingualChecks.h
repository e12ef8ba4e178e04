#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>
#include <QString>

#include <utility>

// What a check of the language tables needs beyond the lookups of Multilingual: the entries of the
// loaded table and the keys the program asks for. Kept with the table in Multilingual.cpp.
namespace MultilingualChecks {

// The entries of the current table in file order, each key once (at its first line), with values
// as written: placeholders and "\n" unresolved.
QList<std::pair<QString, QString>> Entries();

// The keys that a language file's text defines more than once (each repetition once more): only
// the first line of a key is read, so a later one is an edit without effect.
QStringList RepeatedKeys(QStringView text);

// Sees every key Multilingual::GetString (or a claLanguageTable) is asked for.
class LookupRecorder {
 public:
  virtual ~LookupRecorder() = default;
  // Called on whichever thread looks the key up.
  virtual void Looked(const QString& key) = 0;
};
// Installs `recorder` (nullptr removes it); the caller keeps it alive while installed.
void SetLookupRecorder(LookupRecorder* recorder);
// Tells the installed recorder of a key looked up in another table than the program's (the texts
// a build writes in the site's language), so that a check sees those keys too.
void Looked(const QString& key);

}  // namespace MultilingualChecks
