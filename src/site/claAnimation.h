#pragma once

#include "claItemPart.h"

class claCreateWebsite;
class claHtmlFile;
class claPage;
class claPageArea;

// The animation service of a project, on the project record without a key prefix.
class claAnimation : public claItemPart {
 public:
  using claItemPart::claItemPart;
  // Raises "AnimationCounter" (bookkeeping, not journaled) and names the new animation after it.
  QString GetNewAnimationName();

  // Whether a trigger item whose animation name equals `name` (letter case ignored; `name` itself
  // is compared as given) stands in `area` or its chain of template areas; with no area, in any
  // area of `page` or the template areas they use. The page's template page and the members of
  // groups are not searched. When found and `found` is given, it receives the trigger's own name,
  // which is what the trigger's page function is named after.
  virtual bool IsAnimationOnPage(claPage* page, claPageArea* area, const QString& name, QString* found = nullptr);

  // The page script function of the animation `name` (a trigger's cleaned name): "animation" and
  // the name, with each "-" (allowed in an element id, not in a script name) written as "$". Names
  // without "-" keep their exact text; no two names share a function.
  static QString GetFunctionName(const QString& name);
  // Writes what the page's animation items registered during its export (the support script, the
  // triggers and the functions) and empties the registration; nothing when none was made.
  void Export(claHtmlFile& file, claCreateWebsite& website);

 private:
  bool IsAnimationOnArea(claPageArea* area, const QString& name, QString* found);
};
