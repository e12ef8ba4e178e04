#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <functional>

class claCreateWebsite;
class claHtmlFile;
class claMedia;

// Site-wide head data of a project or page: meta tags, site icon, share picture.
class claMetaTags : public claItemPart {
 public:
  // The part's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claMetaTags(claDynamicVariables* store, const QString& prefix, claProject* project);

  // Carries the site icon and the share picture into `target` and stores their keys there in `record`.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;

  // The project's tags, whose values the dialog of a page's tags shows as defaults; set by the
  // owner before it builds the panel. Not owned.
  claMetaTags* GlobalTags = nullptr;

  // Opens the meta tag dialog on these tags; true when the user confirmed it and the dialog wrote
  // the tags. Without an installed dialog nothing opens and nothing changes.
  bool ShowEditor();
  using Editor = std::function<bool(claMetaTags& tags)>;
  static void SetEditor(Editor editor);

  void BuildPropertyRows(claPropertyRows& rows, bool flag);
  // The head lines of the page's meta data (called on the page's tags with the project's), page
  // values left empty falling back to the project's, key by key: Open Graph lines (the share
  // picture is written into the media folder), the theme colour when there is a site icon, the
  // language and name lines, then the page's and the project's free head lines as typed. Every
  // line ends with "\n"; every value is escaped for its attribute. Writes nothing into `file`;
  // in a publish run the page's file is recorded for the site address.
  QString Export(claMetaTags& project, claHtmlFile& file, claCreateWebsite& website);

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
};
