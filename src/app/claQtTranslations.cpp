#include "claQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

namespace {
// Installed for the program's life; a later call replaces them.
std::vector<std::unique_ptr<QTranslator>>& Installed() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
}
}  // namespace

QStringList claQtTranslations::Modules() {
  return {QStringLiteral("qtbase"), QStringLiteral("qtmultimedia"), QStringLiteral("qtwebengine")};
}

QStringList claQtTranslations::Install(const QString& language, const QString& folder) {
  for (const auto& translator : Installed()) QCoreApplication::removeTranslator(translator.get());
  Installed().clear();
  QStringList found;
  if (language.isEmpty() || language.startsWith(QLatin1String("en"), Qt::CaseInsensitive)) return found;
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // "pt-br" is the locale pt_BR; a table of the language alone ("pt") serves when no regional one is there.
  const QLocale locale(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
  for (const QString& module : Modules()) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, module, QStringLiteral("_"), from)) continue;
    QCoreApplication::installTranslator(translator.get());
    Installed().push_back(std::move(translator));
    found << module;
  }
  return found;
}
