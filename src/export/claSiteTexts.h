#pragma once

#include <QDir>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class claLanguageTable;

// The texts a build writes into a site, in the site's language: a page's own content language,
// else the project's. The program's language speaks only to its user (warnings, questions, the
// log) and only stands in for a site that names no language it has, so that one project builds
// to the same site whatever the desktop's locale.
//
// Threads: any; the tables are read once per language and shared (a lock only while one is found).
class claSiteTexts {
 public:
  // `fallbackFolder`: the language folder name ("02 de") for a site that names no language;
  // empty: English.
  claSiteTexts(QDir multilingualFolder, QString fallbackFolder);
  ~claSiteTexts();

  // The language folder for pages in `language` (a code such as "de", "de-CH" or "pt_BR"; empty
  // or not a code: the fallback's), and in `code` the code for their lang attribute.
  QString FolderOf(const QString& language, QString* code = nullptr) const;
  // The text of `key` in `language`, filled as Multilingual::GetString fills it; English where
  // that language lacks it.
  QString GetString(const QString& language, const QString& key, const QString& p1 = {}, const QString& p2 = {},
                    const QString& p3 = {}, const QString& p4 = {}) const;
  const QDir& MultilingualFolder() const { return mMultilingual; }

  // A language code as a lang attribute takes it.
  static bool IsLanguageCode(const QString& code);

 private:
  const claLanguageTable& TableOf(const QString& folder) const;

  QDir mMultilingual;
  QString mFallback;
  mutable std::mutex mLock;
  mutable QHash<QString, std::shared_ptr<const claLanguageTable>> mTables;  // by folder name; under mLock
};
