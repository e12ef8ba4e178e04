/*
 * Copies one language's texts into a hash under folded keys when constructed; GetString folds its
 * key the same way, then fills the parameters into the text found.
 */
#include "claLanguageTable.h"

#include "Multilingual.h"
#include "MultilingualChecks.h"
#include "claDynamicVariables.h"

claLanguageTable::claLanguageTable(const QDir& multilingualFolder, const QString& languageFolderName)
    : mFolderName(languageFolderName) {
  const auto texts = Multilingual::TextsOfFolder(multilingualFolder, languageFolderName, u"");
  mTexts.reserve(texts.size());
  // Where two keys fold alike, the later one replaces the earlier.
  for (const auto& [key, text] : texts) mTexts.insert(claDynamicVariables::FoldKey(key), text);
}

QString claLanguageTable::GetString(const QString& key, const QString& p1, const QString& p2, const QString& p3,
                                    const QString& p4) const {
  MultilingualChecks::Looked(key);
  const auto it = mTexts.constFind(claDynamicVariables::FoldKey(key));
  if (it == mTexts.constEnd()) return {};
  return Multilingual::Fill(*it, p1, p2, p3, p4);
}
