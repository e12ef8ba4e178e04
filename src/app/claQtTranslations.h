#pragma once

#include <QString>
#include <QStringList>

// Qt's own texts in the interface language: the file dialogs' captions and buttons, the names of
// keys in the menus' shortcuts ("Strg+N"), the web view's menus. Debian ships them as
// "<module>_<language>.qm" in Qt's translations folder (package qt6-translations-l10n).
class claQtTranslations {
 public:
  // The modules of Qt whose texts the program shows.
  static QStringList Modules();
  // Installs a translator for each module that has a table for `language` (a code such as "de" or
  // "pt-br"; the English of Qt needs none) in `folder` (Qt's translations folder when empty), and
  // drops those of an earlier call. Answers the modules found.
  static QStringList Install(const QString& language, const QString& folder = QString());
};
