#include "claServerKit.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claProject.h"
#include "claSiteFileSync.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
QString Php(const QString& text) { return claCreateWebsite::GetPhpSingleQuotedString(text); }

// A language code as a lang attribute takes it; anything else is no code.
bool IsLanguageCode(const QString& code) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
  return form.match(code).hasMatch();
}
}  // namespace

QByteArray claServerKit::LanguageTable(const QDir& multilingualFolder, const QString& siteLanguage,
                                       const QString& fallbackFolder) {
  QString code = siteLanguage.trimmed();
  if (!IsLanguageCode(code)) code.clear();
  QString folder;
  if (!code.isEmpty()) {
    // "de-CH" and "de_CH" both name German in the table of languages.
    folder = Multilingual::SystemLanguage(multilingualFolder, QString(code).replace(u'-', u'_'));
  } else {
    folder = fallbackFolder.isEmpty() ? QString::fromLatin1(Multilingual::kDefaultLanguageFolder) : fallbackFolder;
    code = Multilingual::LanguageCode(folder);
    if (!IsLanguageCode(code)) code = QStringLiteral("en");
  }
  const QString prefix = QString::fromLatin1(kTextPrefix);
  QString out = QStringLiteral(
      "<?php\n// Written by the build: the language of the site's pages and the texts its scripts show visitors,\n"
      "// from the program's language table. serverKit/texts.php reads it.\n"
      "if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {\n"
      "  http_response_code(404);\n  exit;\n}\nreturn array(\n  'lang' => '");
  out += Php(code) + QStringLiteral("',\n  'texts' => array(\n");
  for (const auto& [key, text] : Multilingual::TextsOfFolder(multilingualFolder, folder, prefix))
    out += QStringLiteral("    '") + Php(key.mid(prefix.size())) + QStringLiteral("' => '") + Php(text) + QStringLiteral("',\n");
  out += QStringLiteral("  ),\n);\n");
  return out.toUtf8();
}

void claServerKit::Write(const claCreateWebsite& website, const QString& folder) {
  const QString language = website.Project ? website.Project->Dyn().GetString(u"MetaTagLanguage") : QString();
  const QString current = Multilingual::LanguageFolder();
  const QDir multilingual(Host().DataFolder().filePath(QStringLiteral("Multilingual")));
  claSiteFileSync::WriteWhenChanged(folder + QStringLiteral("/language.php"),
                                    LanguageTable(multilingual, language, current.isEmpty() ? QString() : QFileInfo(current).fileName()),
                                    QDateTime());
}
