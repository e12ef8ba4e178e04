/*
 * Keeps one text value in the owner's record and passes it on unchanged, both to the page and to a
 * property row. The part itself holds only the caption, so each read and write goes straight to
 * the record.
 */
#include "claCode.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claPropertyRows.h"
#include "claPropertyTable.h"

claCode::claCode(claDynamicVariables* store, const QString& prefix, claProject* project, const QString& caption)
    : claItemPart(store, prefix, project), mCaption(caption) {
  // Thrown before any default is registered, so a finished part has had a record from the start.
  if (!store) throw claNilObjectException(QStringLiteral("No record for the code."));
  AddPartDefaults(u"Code", "code", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
}

void claCode::Declare(claPropertyTable& t, const QString& prefix) { t.Add(prefix, u"Code", QByteArray()); }

QString claCode::GetCode() const { return SettingOf(u"Code").ToString(); }

void claCode::SetCode(const QString& code) { Dyn()->Assign(KeyOf(u"Code"), code); }

QString claCode::Export(claHtmlFile&, claCreateWebsite&) const { return GetCode(); }

void claCode::Event_BuildProperties(claPropertyRows* rows, bool) {
  if (!rows) return;
  claPropertyRow row = claPropertyRow::Bound(claPropertyRow::Kind::CodeButton, Dyn(), QString(), KeyOf(u"Code"));
  row.caption = mCaption;
  row.project = Base();
  rows->Append(std::move(row));
}
