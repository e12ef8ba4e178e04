#include "claBackground.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"

claBackground::claBackground(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  store->SetDefault(KeyOf(u"BackgroundImage"), qint64(0));
}

void claBackground::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy a background from."));
  record.Assign(KeyOf(u"BackgroundImage"), source->DuplicateMedia(target, Dyn()->GetInt(KeyOf(u"BackgroundImage"))));
}
