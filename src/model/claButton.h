#pragma once

#include "claItemPart.h"

#include <memory>

class claEffects;
class claFont;
class claMedia;
class claPadding;

// The look of a push button (box, corner radius, border, fill, caption style and alignment,
// padding) and of its hover, active and visited states, kept in the owner's store under the part's
// prefix. Owners write their own defaults for some keys before constructing it; as every default
// is written only where the key is absent, the owner's values win over the button's.
class claButton : public claItemPart {
 public:
  claButton(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claButton() override;

  claPadding& Padding() const { return *mPadding; }
  claFont& Font() const { return *mFont; }
  // Holds the three state paddings and state fonts; the state fonts fall back to Font().
  claEffects& Effects() const { return *mEffects; }

  // Called by the owner after its whole record was copied into `target`: the media of the state
  // pictures move into `targetMedia`.
  void Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const;

 protected:
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;

 private:
  std::unique_ptr<claPadding> mPadding;
  std::unique_ptr<claFont> mFont;
  std::unique_ptr<claEffects> mEffects;
};
