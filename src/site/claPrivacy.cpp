/*
 * Resolves a privacy link by looking first at the owner's record and then, if its switch is off,
 * at the project's part. The getters read the record on each call, so a changed switch takes
 * effect at once. Editing and media counting share one working link object, which is reloaded from
 * the record before each use.
 */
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

// Defined here because the header only forward-declares claLink, and unique_ptr needs the complete
// type to delete it.
claPrivacy::~claPrivacy() = default;

bool claPrivacy::OwnSwitch() const { return Dyn()->GetBool(KeyOf(u"HasPrivacyLink")); }

const claPrivacy& claPrivacy::ProjectPart() const {
  if (!Base()) throw claNilObjectException(QStringLiteral("The privacy link has no project to fall back to."));
  return Base()->Privacy();
}

bool claPrivacy::HasPrivacyLink() const {
  if (OwnSwitch()) return true;
  // Asks for the project's own switch, not its HasPrivacyLink(): the project's part falls back to
  // itself, so that call would recurse without end while its switch is off.
  return ProjectPart().OwnSwitch();
}

QString claPrivacy::GetPrivacyLinkCaption() const {
  if (OwnSwitch()) return Dyn()->GetString(KeyOf(u"PrivacyLinkCaption"));
  const claPrivacy& project = ProjectPart();
  // The key is built by the project's part, since its prefix may differ from this one's.
  if (project.OwnSwitch()) return project.Dyn()->GetString(project.KeyOf(u"PrivacyLinkCaption"));
  return {};
}

QString claPrivacy::PrivacyLinkValue() const {
  // The switch alone decides: an owner that is on with an empty link yields the empty value, not
  // the project's link.
  if (OwnSwitch()) return Dyn()->GetString(KeyOf(u"PrivacyLink"));
  const claPrivacy& project = ProjectPart();
  if (project.OwnSwitch()) return project.Dyn()->GetString(project.KeyOf(u"PrivacyLink"));
  return {};
}

void claPrivacy::Event_SetBase(claProject* project) { mPrivacyLink->SetBase(project); }

void claPrivacy::Event_UseMedia(claUsedMedia* used) {
  // The switch is not consulted, so a link that is off still counts its media, and the project's
  // link is not counted here.
  mPrivacyLink->Link = Dyn()->GetString(KeyOf(u"PrivacyLink"));
  mPrivacyLink->UseMedia(*used);
}

void claPrivacy::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  // A copy that kept the source library's key would link another file, or none, in the target.
  const QString key = KeyOf(u"PrivacyLink");
  if (!sourceMedia || !target.HasKey(key)) return;
  const QString link = target.GetString(key);
  const QString copied = claLink::WithMediaCopied(link, sourceMedia, targetMedia);
  if (copied != link) target.Assign(key, copied);
}

void claPrivacy::BuildPropertyRows(claPropertyRows& rows, bool) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  // Compares identity, so without a project this is false and the custom captions apply.
  const bool projects = Base() && &Base()->Privacy() == this;
  claPropertyRow link = claPropertyRow::Bound(
      Kind::LinkButton, d,
      projects ? QStringLiteral("PrivacyPropertyPrivacyLink") : QStringLiteral("PrivacyPropertyCustomPrivacyLink"),
      KeyOf(u"PrivacyLink"));
  link.checkboxKey = KeyOf(u"HasPrivacyLink");
  // Loaded before the row receives the object, which may still hold an earlier value.
  mPrivacyLink->Link = d->GetString(KeyOf(u"PrivacyLink"));
  link.linkObject = mPrivacyLink.get();
  link.project = Base();
  rows.Append(std::move(link));
  if (OwnSwitch()) {
    rows.Append(claPropertyRow::Bound(Kind::Text, d,
                                      projects ? QStringLiteral("PrivacyPropertyPrivacyLinkCaption")
                                               : QStringLiteral("PrivacyPropertyCustomPrivacyLinkCaption"),
                                      KeyOf(u"PrivacyLinkCaption")));
  } else if (!projects) {
    claPropertyRow note = claPropertyRow::Bound(Kind::Message, nullptr, QStringLiteral("PrivacyPropertyProjectDescription"));
    note.info = true;
    rows.Append(std::move(note));
  }
}

void claPrivacy::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}

