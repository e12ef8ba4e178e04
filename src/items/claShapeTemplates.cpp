/*
 * Reads a folder's SVG drawings once, recolours a drawing's text for one shape, and turns that
 * text into a picture. A shape's text comes from Svg on the catalogue that Of returns, goes
 * through Modify, and the result goes to Raster. Catalogues and pictures are shared by the
 * threads, each behind its own mutex, while the texts Modify made are kept per thread and need no
 * lock.
 */
#include "claShapeTemplates.h"
#include "claThreadLocals.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claGraphicsLibrary.h"
#include "claHost.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <array>
#include <atomic>

namespace {
QMutex gCatalogueMutex;
QHash<QString, std::shared_ptr<const claShapeTemplates>> gCatalogues;  // folder -> catalogue
std::atomic<int> gListings{0};

QMutex gRasterMutex;
// QCache reorders its entries even on a lookup, so object() needs gRasterMutex held just as
// insert() does.
QCache<QString, QImage>& Rasters() {
  // Cost in pixels: some 16 million, a few hundred shapes of an ordinary page at screen size.
  static QCache<QString, QImage> cache(16 * 1024 * 1024);
  return cache;
}
std::atomic<int> gRasterings{0};

// Replaces the first occurrence of `marker` (letter case ignored); text without it is unchanged.
void ReplaceFirst(QString& text, QStringView marker, const QString& replacement) {
  const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
  if (at >= 0) text.replace(at, marker.size(), replacement);
}

// The shortest decimal text of a number: 1.5, 4, 0.
QString Number(double value) {
  // Fixed notation keeps an exponent out of the attribute. Six decimals are then cut back:
  // 1.500000 becomes 1.5, and 4.000000 loses its zeros and then its point.
  QString text = QString::number(value, 'f', 6);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
}  // namespace

// The lock is held while the folder is read, so threads asking for it together wait and share one
// catalogue. The path's spelling is the key: two spellings of one folder are listed separately.
std::shared_ptr<const claShapeTemplates> claShapeTemplates::Of(const QString& folder) {
  const QString path = folder.isEmpty() ? Host().DataFolder().filePath(QStringLiteral("shapes")) : folder;
  QMutexLocker lock(&gCatalogueMutex);
  if (const auto it = gCatalogues.constFind(path); it != gCatalogues.constEnd()) return *it;

  auto catalogue = std::make_shared<claShapeTemplates>();
  ++gListings;
  QDir dir(path);
  // The file system's own order decides which of two files with one display name stays.
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Unsorted);
  for (const QFileInfo& info : files) {
    const QString name = info.fileName();
    if (!name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) continue;
    const QString stem = name.section(u'.', 0, 0);
    QString display = Multilingual::GetString(QStringLiteral("ShapePropertySvg") + stem);
    if (display.isEmpty()) display = stem;
    QFile file(info.filePath());
    // Leaving before the duplicate search means that an unreadable file cannot displace a readable
    // one of the same display name.
    if (!file.open(QIODevice::ReadOnly)) continue;
    Entry entry{display, name, QString::fromUtf8(file.readAll())};
    auto& entries = catalogue->mEntries;
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return e.displayName.compare(display, Qt::CaseInsensitive) == 0;
    });
    if (same != entries.end())
      *same = std::move(entry);
    else
      entries.push_back(std::move(entry));
  }
  // No two entries compare equal here, since duplicates were replaced above, so the unstable sort
  // still has one possible result.
  std::sort(catalogue->mEntries.begin(), catalogue->mEntries.end(), [](const Entry& a, const Entry& b) {
    return a.displayName.compare(b.displayName, Qt::CaseInsensitive) < 0;
  });
  gCatalogues.insert(path, catalogue);
  return catalogue;
}

int claShapeTemplates::ListingCount() { return gListings; }

// The pointer leads into the catalogue's own list: keep the shared pointer from Of for as long as
// it is used.
const claShapeTemplates::Entry* claShapeTemplates::Find(const QString& fileName) const {
  for (const Entry& e : mEntries)
    if (e.fileName.compare(fileName, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

QString claShapeTemplates::Svg(const QString& fileName) const {
  // The returned text shares its data with the entry, which lets Modify recognise it by address on
  // the next call.
  const Entry* e = Find(fileName);
  return e ? e->svg : FallbackSvg();
}

// It holds neither colour marker, so Modify leaves its red as it is, and it begins with the XML
// declaration that Raster looks for.
const QString& claShapeTemplates::FallbackSvg() {
  static const QString svg = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<svg width=\"95px\" height=\"95px\" viewBox=\"0 0 95 95\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
      "    <title>picItemNotSupported</title>\n"
      "    <defs></defs>\n"
      "    <g id=\"Page-1\" stroke=\"none\" stroke-width=\"1\" fill=\"none\" fill-rule=\"evenodd\">\n"
      "        <path d=\"M33.4779775,0 L0,0 L0,95 L44.6071474,95 L37.0271159,67.3646484 L52.2295898,43.5936198 "
      "L30.1909505,14.1473307 L33.4779775,2.66453526e-15 Z M54.4375201,0 L95,0 L95,95 L48.6085016,95 "
      "L45.3439453,69.946224 L64.8090495,43.5936198 L47.7962565,14.1473307 L54.4375201,-8.8817842e-16 Z\" "
      "id=\"Rectangle-1\" fill=\"#D0021B\"></path>\n"
      "    </g>\n"
      "</svg>");
  return svg;
}

namespace {
// A page repeats a template in a few sizes and colours, and each replacement searches the whole
// text: the last texts made on this thread are kept. The kept copy of `svg` holds its data, so
// the same address is the same text.
struct Made {
  QString svg;
  qint64 width = 0, height = 0, borderWidth = 0;
  bool hasFill = false;
  claColor fillColor, borderColor;
  QString result;
};
constexpr size_t kKept = 16;
claThreadLocal<std::array<Made, kKept>> tMade;
}  // namespace

QString claShapeTemplates::Modify(const QString& svg, qint64 width, qint64 height, bool hasFill, claColor fillColor,
                                  qint64 borderWidth, claColor borderColor) {
  std::array<Made, kKept>& made = *tMade;
  thread_local size_t next = 0;
  // Unused slots hold an empty text, so an empty `svg` is kept out of both the search and the
  // store.
  if (!svg.isEmpty())
    for (const Made& m : made)
      if (m.svg.constData() == svg.constData() && m.svg.size() == svg.size() && m.width == width &&
          m.height == height && m.hasFill == hasFill && m.fillColor == fillColor && m.borderWidth == borderWidth &&
          m.borderColor == borderColor)
        return m.result;

  // The longer side counts: a box of 200 x 50 with a border of 4 gives 100 / 200 * 4, a stroke
  // width of 2.
  const double side = double(std::max<qint64>({width, height, 1}));
  QString out = svg;
  ReplaceFirst(out, u"stroke-width=\"1\"",
               QStringLiteral("stroke-width=\"") + Number(100.0 / side * double(borderWidth)) + u'"');
  ReplaceFirst(out, u"#979797", ColorLibrary::GetCodeOfColor(borderColor, true));
  if (hasFill)
    ReplaceFirst(out, u"#D8D8D8", ColorLibrary::GetCodeOfColor(fillColor, true));
  else
    ReplaceFirst(out, u"fill=\"#D8D8D8\"", QString());
  if (!svg.isEmpty()) {
    // The slots form a ring, so the seventeenth text replaces the first; a hit does not renew a
    // slot.
    made[next] = Made{svg, width, height, borderWidth, hasFill, fillColor, borderColor, out};
    next = (next + 1) % kKept;
  }
  return out;
}

QImage claShapeTemplates::Raster(const QString& modifiedSvg, qint64 width, qint64 height) {
  if (width < 1 || height < 1) return QImage();
  const QString key = QString::number(width) + u'x' + QString::number(height) + u'\n' + modifiedSvg;
  {
    // The lock covers the lookup alone, so slow drawing does not hold up other threads. Two that
    // miss the same key both draw it, and the later insert replaces the earlier. The copy returned
    // shares its pixels and outlives a removal from the cache.
    QMutexLocker lock(&gRasterMutex);
    if (const QImage* cached = Rasters().object(key)) return *cached;
  }
  ++gRasterings;
  claGraphicsLibrary library;
  QImage picture;
  if (modifiedSvg.startsWith(QLatin1String("<?xml"))) picture = library.BinToPicture(modifiedSvg.toUtf8(), width, height);
  // A damaged template still shows where the shape is.
  if (picture.isNull()) picture = library.BinToPicture(FallbackSvg().toUtf8(), width, height);
  QMutexLocker lock(&gRasterMutex);
  // The cache owns the new image and deletes it at once when its cost exceeds the limit of
  // 16777216, as 5000 x 4000 does. Hence the return of `picture` rather than the cached object.
  Rasters().insert(key, new QImage(picture), std::max<qsizetype>(1, qsizetype(width * height)));
  return picture;
}

int claShapeTemplates::RasterCount() { return gRasterings; }
