#include "claCartProperties.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"

claCartProperties::claCartProperties(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  store->SetDefault(Prefix(), u"ButtonPictureId", qint64(0));
}

void claCartProperties::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the shop settings from."));
  const QString key = KeyOf(u"ButtonPictureId");
  record.Assign(key, source->DuplicateMedia(target, Dyn()->GetInt(key)));
}
