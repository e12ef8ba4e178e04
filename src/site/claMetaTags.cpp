#include "claMetaTags.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"

claMetaTags::claMetaTags(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  store->SetDefault(KeyOf(u"MetaTagIcon"), qint64(0));
  store->SetDefault(KeyOf(u"MetaTagPreviewPicture"), qint64(0));
}

void claMetaTags::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the site icon from."));
  for (const char16_t* name : {u"MetaTagIcon", u"MetaTagPreviewPicture"}) {
    const QString key = KeyOf(QStringView(name));
    record.Assign(key, source->DuplicateMedia(target, Dyn()->GetInt(key)));
  }
}
