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
  // values left empty falling back to the project's. Writes nothing into `file`.
  QString Export(claMetaTags& project, claHtmlFile& file, claCreateWebsite& website);

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
};
