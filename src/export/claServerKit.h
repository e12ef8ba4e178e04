#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class QDir;
class claCreateWebsite;
class claItemForm;
class claProject;

// What a build writes into the site's "serverKit" beside the scripts it copies there: the table
// of the texts the scripts show visitors (serverKit/language.php, which serverKit/texts.php
// reads), in the language of the site's pages, and the limits table (serverKit/limits.php), the
// data folder's with the limits of every form's files, which follow from the form's settings.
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

  // The files the build writes into the folder itself, which the folder's copy leaves alone.
  static const QStringList& Written();

  // The forms of `project` that mail (e-mail and newsletter forms of all its pages, template pages
  // and template areas), each once, by id.
  static QMap<qint64, const claItemForm*> MailForms(const claProject& project);

  // The most files one post of any of those forms may carry (0 without upload fields): what PHP
  // must keep of one post (max_file_uploads) for the forms to get what they offer.
  static qint64 MostFilesOfAPost(const claProject& project);

  // The data folder's limits table `shipped` with the file limits of every form of `project` that
  // mails (all its pages, template pages and template areas) in place of its empty "formUploads";
  // `rooms` (when given) gets the bytes the forms' rooms hold together.
  static QByteArray LimitsTable(const QByteArray& shipped, const claProject& project, qint64* rooms = nullptr);

  // Writes what the build adds to the copied "serverKit" folder `folder` of `website`. Where the forms' rooms together
  // need more than the room the server gives all their files ("siteUploadBytes"), the run is
  // warned. Throws claFileSystemException.
  static void Write(claCreateWebsite& website, const QString& folder);
};
