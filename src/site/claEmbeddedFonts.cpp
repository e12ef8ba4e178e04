#include "claEmbeddedFonts.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"
#include "claCreateWebsite.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QStringList>

void claEmbeddedFonts::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  const QString value = Dyn()->GetString(KeyOf(u"EmbeddedFonts"));
  if (value.isEmpty()) return;
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the embedded fonts from."));
  QStringList lines = value.split(QLatin1Char('\r'));
  for (QString& line : lines) {
    QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 3) continue;
    QStringList keys = fields[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& key : keys) key = QString::number(source->DuplicateMedia(target, key.toLongLong()));
    fields[2] = keys.join(QLatin1Char(' '));
    line = fields.join(QLatin1Char('\t'));
  }
  record.Assign(KeyOf(u"EmbeddedFonts"), lines.join(QLatin1Char('\r')));
}

namespace {
// A family name goes between apostrophes in the rules; an apostrophe or backslash in it would end
// the string early, and a line break would end the declaration.
QString CssString(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'\'' || c == u'\\') out += u'\\';
    if (c == u'\r' || c == u'\n') continue;
    out += c;
  }
  return out;
}
}  // namespace

QString claEmbeddedFonts::ExportFont(claCreateWebsite& website, qint64 id, const QString& format,
                                     const QString& suffix) const {
  const QString file = Base()->Media().ExportMedia(website.GetMediaFolder(), id, &website);
  const QString address =
      file.isEmpty() ? QString() : website.GetPathToFile(website.StyleFile->OutputFile(), file, false, true);
  QString out = QStringLiteral("url('") + address + suffix + QStringLiteral("')");
  if (!format.isEmpty()) out += QStringLiteral(" format('") + format + QStringLiteral("')");
  return out;
}

QString claEmbeddedFonts::ExportFontFormat(claCreateWebsite& website, const QList<qint64>& ids, const QString& type,
                                           const QString& family) const {
  for (const qint64 id : ids) {
    if (Base()->Media().GetType(id) != type) continue;
    if (type == u"eot") return ExportFont(website, id, QStringLiteral("embedded-opentype"), QStringLiteral("?#iefix"));
    if (type == u"ttf") return ExportFont(website, id, QStringLiteral("truetype"), QString());
    if (type == u"svg") return ExportFont(website, id, type, QLatin1Char('#') + family);
    return ExportFont(website, id, type, QString());
  }
  return {};
}

QString claEmbeddedFonts::Export(claCreateWebsite& website) const {
  const QString value = Dyn()->GetString(KeyOf(u"EmbeddedFonts"));
  if (value.isEmpty()) return {};
  static const QStringList kKnown = {QStringLiteral("eot"), QStringLiteral("woff2"), QStringLiteral("woff"),
                                     QStringLiteral("ttf"), QStringLiteral("svg")};
  QString css;
  for (const QString& line : value.split(QLatin1Char('\r'))) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    const QString family = CssString(fields.value(0));
    const qint64 style = fields.value(1).toLongLong();
    QList<qint64> ids;
    for (const QString& id : fields.value(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      ids.append(qint64(id.toDouble()));

    css += QStringLiteral("@font-face{\n\tfont-family:'") + family + QStringLiteral("';\n");
    QString local1;
    QString local2;
    if (style >= 0 && style <= 3) {
      static const char* const kStyle[] = {"normal", "normal", "italic", "italic"};
      static const char* const kWeight[] = {"normal", "bold", "normal", "bold"};
      static const char* const kLocal1[] = {"", " Bold", " Italic", " Bold Italic"};
      static const char* const kLocal2[] = {"-Regular", "-Bold", "-Italic", "-BoldItalic"};
      css += QStringLiteral("\tfont-style:") + QLatin1String(kStyle[style]) + QStringLiteral(";\n");
      css += QStringLiteral("\tfont-weight:") + QLatin1String(kWeight[style]) + QStringLiteral(";\n");
      local1 = QLatin1String(kLocal1[style]);
      local2 = QLatin1String(kLocal2[style]);
    }
    for (const qint64 id : ids)
      if (Base()->Media().GetType(id) == u"eot")
        css += QStringLiteral("\tsrc:") + ExportFont(website, id, QString(), QString()) + QStringLiteral(";\n");
    css += QStringLiteral("\tsrc:local('") + family + local1 + QStringLiteral("'),local('") + family + local2 +
           QStringLiteral("')");
    for (const QString& type : kKnown) {
      const QString entry = ExportFontFormat(website, ids, type, family);
      if (!entry.isEmpty()) css += QStringLiteral(",\n\t") + entry;
    }
    for (const qint64 id : ids) {
      const QString type = Base()->Media().GetType(id);
      if (!kKnown.contains(type)) css += QStringLiteral(",\n\t") + ExportFont(website, id, type, QString());
    }
    css += QStringLiteral(";\n}\n");
  }
  return css;
}
