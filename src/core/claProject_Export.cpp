// The shop's product list of a site build.
#include "claProject.h"

#include "claCreateWebsite.h"
#include "claException.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QFile>

namespace {

// In UTC: the date only stamps the file.
QDateTime ToDateTime(claDate date) { return QDateTime::fromMSecsSinceEpoch(qint64(date.seconds * 1000.0), Qt::UTC); }

}  // namespace

// Puts the product records in front of the first closing PHP tag of the shop's product list, in
// one pass: the records keep their order, and a record that itself holds "?>" cannot draw the
// next one into its own text.
void claProject::MergeStoreProducts(claCreateWebsite& website) {
  if (!StoreProducts) return;
  const claStoreProducts& products = *StoreProducts;
  const QString path = website.GetSupportFolder() + QStringLiteral("/store/products.php");
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("Cannot read the shop's product list %1: %2").arg(path, in.errorString()));
  QString text = QString::fromUtf8(in.readAll());
  in.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

  const qsizetype close = text.indexOf(QStringLiteral("?>"));
  if (close >= 0) {
    qsizetype size = 0;
    for (const QString& record : products.Records) size += record.size();
    QString merged;
    merged.reserve(text.size() + size);
    merged.append(QStringView(text).first(close));
    for (const QString& record : products.Records) merged.append(record);
    merged.append(QStringView(text).sliced(close));
    text = std::move(merged);
  }
  const QDateTime date = products.ModificationDate ? ToDateTime(*products.ModificationDate) : QDateTime::currentDateTime();
  claTextFile out(path, date, GetCodeFileEncoding());
  out.Write(text);
  out.Close();
}
