#pragma once

#include "claItemPart.h"

#include <memory>

class claFont;
class claPadding;

// The look of a form's controls (box, border, fill, inner spacing and text style), kept in the
// owner's store under the part's prefix. One part serves every control of its owner.
class claFormFields : public claItemPart {
 public:
  claFormFields(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claFormFields() override;

  claPadding& Padding() const { return *mPadding; }
  claFont& Font() const { return *mFont; }

 protected:
  void Event_SetBase(claProject* project) override;

 private:
  std::unique_ptr<claPadding> mPadding;
  std::unique_ptr<claFont> mFont;
};
