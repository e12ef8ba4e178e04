#pragma once

#include "claItemPart.h"

#include <QString>
#include <memory>

class claLink;
class claMedia;
class claPropertyRows;

// One link to the site's privacy policy: the owner's own ("HasPrivacyLink", "PrivacyLink",
// "PrivacyLinkCaption" under the prefix), or, while the owner has none switched on, the project's.
// The project's own part is the fallback of every other and has none of its own.
class claPrivacy : public claItemPart {
 public:
  // The part's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claPrivacy(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claPrivacy() override;

  // The working object of the owner's own link (editing, media counting); its Base also serves
  // the export, which makes the address of PrivacyLinkValue.
  claLink& PrivacyLink() const { return *mPrivacyLink; }

  bool HasPrivacyLink() const;
  QString GetPrivacyLinkCaption() const;
  // The link value in force: the owner's own when switched on, else the project's when that is;
  // empty when neither is. Pages exported at once read it; PrivacyLink is for editing.
  QString PrivacyLinkValue() const;
  // Carries a linked media file into `targetMedia` and rewrites the link in the copied record.
  void Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const;

  // The link button with its switch, then the caption while the switch is on; another owner's part
  // shows, while its switch is off, the note that the project's link applies.
  void BuildPropertyRows(claPropertyRows& rows, bool flag);

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;

 private:
  bool OwnSwitch() const;
  // The project's part, read directly one level deep; throws when there is no project.
  const claPrivacy& ProjectPart() const;

  std::unique_ptr<claLink> mPrivacyLink;
};
