#include "claEmbeddedFonts.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"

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
