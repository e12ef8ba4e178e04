#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QString>

class claBackground;
class claBorder;
class claMedia;
class claPadding;

// The hover, active and visited effects of a link, button or picture: switches in the owner's
// store, the state pictures, and up to twelve state parts that the owner creates (with this
// part's prefix followed by "Hover", "Active" or "Visited") and hands over right after
// construction. The part owns its state parts. It writes no CSS: owners read the switches and ask
// the state parts when they export or draw.
class claEffects : public claItemPart, public claPropertyRowSource {
 public:
  // The effects' keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claEffects(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claEffects() override;

  // The state fonts are text style parts; held through their part face, which is all this part
  // uses of them.
  claItemPart* HoverFont = nullptr;
  claBorder* HoverBorder = nullptr;
  claBackground* HoverBackground = nullptr;
  claPadding* HoverPadding = nullptr;
  claBackground* ActiveBackground = nullptr;
  claBorder* ActiveBorder = nullptr;
  claItemPart* ActiveFont = nullptr;
  claPadding* ActivePadding = nullptr;
  claBackground* VisitedBackground = nullptr;
  claBorder* VisitedBorder = nullptr;
  claItemPart* VisitedFont = nullptr;
  claPadding* VisitedPadding = nullptr;

  // Copies the state pictures and the state backgrounds' media into `targetMedia` and rewrites
  // their keys in the copied record `target`.
  void Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const;

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;
  void Event_ClearBuffer() override;

 private:
  template <class F>
  void ForEachStatePart(F f);
  void BuildState(claPropertyRows& rows, const QString& state, claItemPart* font, claBackground* background,
                  claBorder* border, claPadding* padding, bool offersPicture);
};
