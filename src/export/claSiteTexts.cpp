/*
 * Turns a page's language into a text in three steps: the language picks a folder, the folder
 * picks a table, and the table answers the key. A language that is no code ends at the fallback
 * folder set by the constructor. Each table is loaded at its first use and then shared between
 * threads.
 */
#include "claSiteTexts.h"

#include "Multilingual.h"
#include "claLanguageTable.h"

#include <QRegularExpression>

claSiteTexts::claSiteTexts(QDir multilingualFolder, QString fallbackFolder)
    : mMultilingual(std::move(multilingualFolder)), mFallback(std::move(fallbackFolder)) {
  if (mFallback.isEmpty()) mFallback = QString::fromLatin1(Multilingual::kDefaultLanguageFolder);
}

claSiteTexts::~claSiteTexts() = default;

bool claSiteTexts::IsLanguageCode(const QString& code) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
  return form.match(code).hasMatch();
}

QString claSiteTexts::FolderOf(const QString& language, QString* code) const {
  QString own = language.trimmed();
  if (!IsLanguageCode(own)) own.clear();
  if (!own.isEmpty()) {
    if (code) *code = own;
    // "de-CH" and "de_CH" both name German in the table of languages.
    return Multilingual::SystemLanguage(mMultilingual, QString(own).replace(u'-', u'_'));
  }
  QString fallbackCode = Multilingual::LanguageCode(mFallback);
  if (!IsLanguageCode(fallbackCode)) fallbackCode = QStringLiteral("en");
  if (code) *code = fallbackCode;
  return mFallback;
}

const claLanguageTable& claSiteTexts::TableOf(const QString& folder) const {
  // The lock also covers the loading, so two threads asking for a new folder read it once. The
  // reference outlives the lock because the map keeps its shared pointer and nothing here removes
  // one.
  std::lock_guard lock(mLock);
  auto& table = mTables[folder];
  if (!table) table = std::make_shared<const claLanguageTable>(mMultilingual, folder);
  return *table;
}

QString claSiteTexts::GetString(const QString& language, const QString& key, const QString& p1, const QString& p2,
                                const QString& p3, const QString& p4) const {
  return TableOf(FolderOf(language)).GetString(key, p1, p2, p3, p4);
}
