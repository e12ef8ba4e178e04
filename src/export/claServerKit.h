#pragma once

#include <QByteArray>
#include <QString>

class QDir;
class claCreateWebsite;

// What a build writes into the site's "serverKit" beside the scripts it copies there: the table
// of the texts the scripts show visitors (serverKit/language.php, which serverKit/texts.php
// reads), in the language of the site's pages.
class claServerKit {
 public:
  claServerKit() = delete;

  // The keys of the language table whose texts go to the site's scripts begin with this; the
  // scripts ask for them without it.
  static constexpr const char* kTextPrefix = "SiteScript";

  // language.php for a site whose pages are in `siteLanguage` (a code such as "de" or "de-CH";
  // empty: the language of `fallbackFolder`, a folder name of `multilingualFolder` such as
  // "02 de", or English without one): that language's texts of the site's scripts with the
  // English behind, and its code for the pages' lang attribute.
  static QByteArray LanguageTable(const QDir& multilingualFolder, const QString& siteLanguage,
                                  const QString& fallbackFolder = {});

  // Writes what the build adds to the copied "serverKit" folder `folder` of `website`; a file
  // that holds it already is left alone (and keeps its date). Throws claFileSystemException.
  static void Write(const claCreateWebsite& website, const QString& folder);
};
