#include "claMetaTags.h"
#include "claPropertyTable.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claMedia.h"
#include "Multilingual.h"


claMetaTags::claMetaTags(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  AddPartDefaults(u"MetaTagIcon", "meta tags", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
}

void claMetaTags::Declare(claPropertyTable& t, const QString& prefix) {
  t.Add(prefix, u"MetaTagIcon", qint64(0));
  t.Add(prefix, u"MetaTagPreviewPicture", qint64(0));
}

void claMetaTags::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the site icon from."));
  for (const char16_t* name : {u"MetaTagIcon", u"MetaTagPreviewPicture"}) {
    const QString key = KeyOf(QStringView(name));
    record.Assign(key, source->DuplicateMedia(target, Dyn()->GetInt(key)));
  }
}

void claMetaTags::SetEditor(Editor editor) { Host().MetaTagsEditor = std::move(editor); }

bool claMetaTags::ShowEditor() {
  const Editor editor = Host().MetaTagsEditor;
  return editor ? editor(*this) : false;
}

void claMetaTags::BuildPropertyRows(claPropertyRows& rows, bool) {
  claPropertyRow row =
      claPropertyRow::Bound(claPropertyRow::Kind::MetaTagsButton, Dyn(), QStringLiteral("MetaTagsPropertyMetaTags"));
  row.part = this;
  rows.Append(std::move(row));
}

void claMetaTags::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
