#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <memory>

class claCreateWebsite;
class claHtmlFile;
class claLink;
class claMedia;

// The conditional redirects of a page: ten rules, each switched on by "HasRedirect" + n.
class claRedirect : public claItemPart {
 public:
  static constexpr int kRuleCount = 10;

  // Registers the rule keys with their defaults; values a loaded page already holds stay.
  // The part's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claRedirect(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claRedirect() override;

  // True as soon as one rule is switched on.
  bool HasRedirect() const;
  // Whether a rule that is on goes by the visitor's browser (its device or system).
  bool SendsByDevice() const;
  // The PHP lines that define the rules that are on for the redirect script: "$redirectCondition[n]"
  // and "$redirectLink[n]" with the rule's number n, each value a single-quoted PHP literal; the
  // link is the plain address as seen from the page's file (no HTML entities), empty when the link
  // leads nowhere. Trimmed, no final line end; empty when no rule is on.
  // A rule that sends visitors to a page of the mobile site without content of its own (the phone
  // page a new project starts with, an empty main area under a header, before the user fills it)
  // is left out: its visitors stay on the page with the content.
  QString GetParams(claHtmlFile& file, claCreateWebsite& website);

  // Carries the media files that rules link to (on or off) into `targetMedia` and rewrites those
  // links in `target`, the copied page's record; nothing changes within one library.
  void Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const;

  // The link object every rule's button edits through; rebound to the rule's value before each use.
  claLink& Link() const { return *mLink; }

  // The information note, each rule's link button with its on/off box (the condition popup while
  // the rule is on), up to one free rule after the last rule that is on, and the server note.
  void BuildPropertyRows(claPropertyRows& rows, bool flag);
  // The condition identifiers with their caption keys, in menu order; an empty identifier stands
  // for a separator.
  static const std::vector<std::pair<QString, QString>>& Conditions();

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_SetBase(claProject* project) override;
  // Every rule's link counts, on or off: a rule switched off keeps its target for when it is
  // switched on again, so its media file must outlive the pruning before a save.
  void Event_UseMedia(claUsedMedia* used) override;

 private:
  // Whether the link value `value` leads to the whole of a mobile page without content.
  static bool LeadsToEmptyMobilePage(const QString& value, claCreateWebsite& website);

  std::unique_ptr<claLink> mLink;
};
