#include "claFormFields.h"

#include "claColor.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claPadding.h"

claFormFields::claFormFields(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  claDynamicVariables& d = *Dyn();
  d.SetDefault(KeyOf(u"BorderArc"), qint64(2));
  d.SetDefault(KeyOf(u"HasBorder"), true);
  d.SetDefault(KeyOf(u"BorderWidth"), qint64(1));
  d.SetDefault(KeyOf(u"BorderColor"), claColor(0x66, 0x66, 0x66));
  d.SetDefault(KeyOf(u"BackgroundColor"), claColor(0xFF, 0xFF, 0xFF));
  // The 5 px spacings go in before the padding part, whose own defaults are 0.
  for (const char16_t* name : {u"PaddingTop", u"PaddingLeft", u"PaddingRight", u"PaddingBottom"})
    d.SetDefault(KeyOf(name), qint64(5));
  mPadding = std::make_unique<claPadding>(store, prefix, project, false);
  d.SetDefault(KeyOf(u"ColorEnabled"), true);
  mFont = std::make_unique<claFont>(store, prefix, project, true, false);
}

claFormFields::~claFormFields() = default;

void claFormFields::Event_SetBase(claProject* project) {
  mFont->CallSetBase(project);
  mPadding->CallSetBase(project);
}
