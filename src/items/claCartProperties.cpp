#include "claCartProperties.h"
#include "claPropertyTable.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"

claCartProperties::claCartProperties(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  AddPartDefaults(u"ButtonPictureId", "cart", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
}

void claCartProperties::Declare(claPropertyTable& t, const QString& prefix) { t.Add(prefix, u"ButtonPictureId", qint64(0)); }

void claCartProperties::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the shop settings from."));
  const QString key = KeyOf(u"ButtonPictureId");
  record.Assign(key, source->DuplicateMedia(target, Dyn()->GetInt(key)));
}
