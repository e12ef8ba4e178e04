#pragma once

#include <QDir>
#include <QHash>
#include <QString>

// One language's texts beside the program's own table (Multilingual): a language folder's
// "strings.txt" with the English table behind it, read once when made. For what is written in
// another language than the one the program speaks to its user in (a site's pages and scripts).
// Immutable once made: any thread may read it.
class claLanguageTable {
 public:
  // The table of `languageFolderName` in `multilingualFolder` ("02 de"); a folder without a table
  // gives the English one, and without that an empty table.
  claLanguageTable(const QDir& multilingualFolder, const QString& languageFolderName);

  // The text of `key` filled as Multilingual::GetString fills it; a key neither table has: "".
  QString GetString(const QString& key, const QString& p1 = {}, const QString& p2 = {}, const QString& p3 = {},
                    const QString& p4 = {}) const;
  // The language folder it was made for, as named.
  const QString& FolderName() const { return mFolderName; }

 private:
  QString mFolderName;
  QHash<QString, QString> mTexts;  // folded key -> text, "\n" already a line end
};
