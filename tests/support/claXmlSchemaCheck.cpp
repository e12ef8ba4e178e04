/*
 * Finds the sitemap schema and xmllint, and judges a file by how an xmllint child process ends.
 */
#include "claXmlSchemaCheck.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString claXmlSchemaCheck::SitemapSchema() {
  QString path = qEnvironmentVariable("SOLVANTO_SITEMAP_XSD");
  if (path.isEmpty()) path = QStringLiteral(SOLVANTO_SITEMAP_XSD_DEFAULT);
  // A path set in the variable that does not exist gives empty, with no fall back to the default.
  return QFileInfo::exists(path) ? path : QString();
}

QString claXmlSchemaCheck::Xmllint() { return QStandardPaths::findExecutable(QStringLiteral("xmllint")); }

bool claXmlSchemaCheck::Validate(const QString& file, const QString& schema, QString* output) {
  QProcess lint;
  lint.setProcessChannelMode(QProcess::MergedChannels);
  lint.start(Xmllint(), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), schema, file});
  // Also false when xmllint never started, so a missing tool reads as invalid.
  const bool finished = lint.waitForFinished(60000);
  if (output) *output = QString::fromUtf8(lint.readAll());
  return finished && lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}
