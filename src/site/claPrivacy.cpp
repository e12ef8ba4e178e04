#include "claPrivacy.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claLink.h"
#include "claMedia.h"
#include "claProject.h"
#include "claPropertyRows.h"

claPrivacy::claPrivacy(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  if (!store) throw claNilObjectException(QStringLiteral("No record for the privacy link."));
  AddPartDefaults(u"HasPrivacyLink", "privacy", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
  mPrivacyLink = std::make_unique<claLink>(project);
}

void claPrivacy::Declare(claPropertyTable& t, const QString& prefix) {
  t.Add(prefix, u"HasPrivacyLink", false);
  t.Add(prefix, u"PrivacyLink", QByteArray());
  t.AddDesign(QString(prefix + u"PrivacyLinkCaption"),
              Multilingual::GetString(QStringLiteral("PrivacyDefaultPrivacyLinkCaption")), false);
}

claPrivacy::~claPrivacy() = default;

bool claPrivacy::OwnSwitch() const { return Dyn()->GetBool(KeyOf(u"HasPrivacyLink")); }

const claPrivacy& claPrivacy::ProjectPart() const {
  if (!Base()) throw claNilObjectException(QStringLiteral("The privacy link has no project to fall back to."));
  return Base()->Privacy();
}

bool claPrivacy::HasPrivacyLink() const {
  if (OwnSwitch()) return true;
  return ProjectPart().OwnSwitch();
}

QString claPrivacy::GetPrivacyLinkCaption() const {
  if (OwnSwitch()) return Dyn()->GetString(KeyOf(u"PrivacyLinkCaption"));
  const claPrivacy& project = ProjectPart();
  if (project.OwnSwitch()) return project.Dyn()->GetString(project.KeyOf(u"PrivacyLinkCaption"));
  return {};
}

void claPrivacy::SetPrivacyLink() {
  if (OwnSwitch()) {
    mPrivacyLink->Link = Dyn()->GetString(KeyOf(u"PrivacyLink"));
    return;
  }
  const claPrivacy& project = ProjectPart();
  if (project.OwnSwitch()) mPrivacyLink->Link = project.Dyn()->GetString(project.KeyOf(u"PrivacyLink"));
}

void claPrivacy::Event_SetBase(claProject* project) { mPrivacyLink->SetBase(project); }

void claPrivacy::Event_UseMedia(claUsedMedia* used) {
  mPrivacyLink->Link = Dyn()->GetString(KeyOf(u"PrivacyLink"));
  mPrivacyLink->UseMedia(*used);
}

void claPrivacy::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  // A copy that kept the source library's key would link another file, or none, in the target.
  const QString key = KeyOf(u"PrivacyLink");
  if (!sourceMedia || !target.HasKey(key)) return;
  QStringList fields = target.GetString(key).split(u'\t');
  if (fields.size() < 3 || claLink::NumericValue(fields[0]) != 2.0) return;
  const qint64 id = claLink::IntegerValue(fields[2]);
  if (id <= 0) return;
  fields[2] = QString::number(sourceMedia->DuplicateMedia(targetMedia, id));
  target.Assign(key, fields.join(u'\t'));
}

void claPrivacy::Event_BuildProperties(claPropertyRows* rows, bool) {
  if (!rows) return;
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  const bool own = Base() && &Base()->Privacy() == this;
  claPropertyRow link = claPropertyRow::Bound(
      Kind::LinkButton, d, own ? QStringLiteral("PrivacyPropertyPrivacyLink") : QStringLiteral("PrivacyPropertyCustomPrivacyLink"),
      KeyOf(u"PrivacyLink"));
  mPrivacyLink->Link = d->GetString(KeyOf(u"PrivacyLink"));
  link.linkObject = mPrivacyLink.get();
  if (!own) {
    // Switching it on or off shows or hides the caption row.
    link.checkboxKey = KeyOf(u"HasPrivacyLink");
    link.project = Base();
  }
  rows->Append(std::move(link));
  if (own || OwnSwitch())
    rows->Append(claPropertyRow::Bound(Kind::Text, d,
                                       own ? QStringLiteral("PrivacyPropertyPrivacyLinkCaption")
                                           : QStringLiteral("PrivacyPropertyCustomPrivacyLinkCaption"),
                                       KeyOf(u"PrivacyLinkCaption")));
  if (own) return;
  claPropertyRow note;
  note.kind = Kind::Message;
  note.caption = Multilingual::GetString(QStringLiteral("PrivacyPropertyProjectDescription"));
  note.info = true;
  rows->Append(std::move(note));
}
