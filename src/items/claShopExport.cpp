#include "claShopExport.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
struct StoreFolderOfRun {
  QString path;
};
}  // namespace

QString claShopExport::RequireStoreFolder(claCreateWebsite& website) {
  StoreFolderOfRun& run = website.RunCache.Get<StoreFolderOfRun>();
  if (!run.path.isEmpty()) return run.path;
  const QString target = website.GetSupportFolder() + QStringLiteral("/store");
  const QString source = Host().DataFolder().filePath(website.Preview ? QStringLiteral("storePreview") : QStringLiteral("store"));
  if (!QFileInfo(source).isDir())
    throw claIOException(QStringLiteral("The shop's support folder %1 is missing.").arg(source));
  claSiteFileSync::CopyWhenChanged(source, target);
  run.path = target;
  return target;
}

QString claShopExport::PageAddress(claHtmlFile& html, claCreateWebsite& website, const QString& file) {
  const bool absolute = html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean();
  const QString from = html.File ? html.File->OutputFile() : website.GetProjectFolder() + QStringLiteral("/index.html");
  return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(from, file, absolute, true));
}

QString claShopExport::PageLabel(claHtmlFile& html) {
  if (!html.Page || !html.Base) return QString();
  return html.Base->GetListPageName(html.Page->Dyn().GetInt(u"Id"));
}

QDateTime claShopExport::LaterDate(claDate owner, const QString& templateFile) {
  const QDateTime own = QDateTime::fromMSecsSinceEpoch(qint64(owner.seconds * 1000.0), Qt::UTC);
  const QDateTime made = QFileInfo(templateFile).lastModified().toUTC();
  return made.isValid() && made > own ? made : own;
}

QString claShopExport::ReadTemplate(const QString& name) {
  QFile file(Host().DataFolder().filePath(name));
  if (!file.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("Cannot read the template %1: %2").arg(file.fileName(), file.errorString()));
  QString text = QString::fromUtf8(file.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

void claShopExport::FillMarker(QString& text, int number, const QString& value) {
  const QString marker = QStringLiteral("<!%PLACEHOLDER#") + QString::number(number) + QStringLiteral("%!>");
  const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
  if (at >= 0) text.replace(at, marker.size(), value);
}

bool claShopExport::IsOneMailAddress(const QString& address) {
  static const QRegularExpression pattern(QStringLiteral(
      "^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
  return address.size() <= 254 && pattern.match(address).hasMatch();
}
