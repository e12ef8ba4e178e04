/*
 * Writes the defaults of a button and its three states into the owner's store and builds the
 * padding, font and effects parts that work on the same store. The first default written for a key
 * stands, so the order of the constructor decides which values win. The state fonts keep a plain
 * pointer to the button's font, which therefore has to be built before them and outlive them.
 * Later events are passed on to the parts, the effects first.
 */
#include "claButton.h"

#include "claColor.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claPadding.h"

claButton::claButton(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  claDynamicVariables& d = *Dyn();
  const auto def = [&](QStringView name, const claValue& v) { d.SetDefault(KeyOf(name), v); };
  def(u"Width", qint64(140));
  def(u"Height", qint64(40));
  // Has to come before claPadding is constructed, so that 9 stands against any default the padding
  // brings for this key. The same holds for SizeEnabled and Size ahead of claFont.
  def(u"PaddingTop", qint64(9));
  def(u"Alignment", qint64(1));
  def(u"BorderArc", qint64(10));
  def(u"HasBorder", true);
  def(u"BorderWidth", qint64(2));
  def(u"BorderColor", claColor(0, 0, 0));
  def(u"HasBackgroundColor", true);
  def(u"BackgroundColor", claColor(0xFF, 0xFF, 0xFF, 127));
  mPadding = std::make_unique<claPadding>(store, prefix, project, false);
  def(u"SizeEnabled", true);
  def(u"Size", qint64(18));
  mFont = std::make_unique<claFont>(store, prefix, project, false, false);

  // Hover and active start out changing font and background but not the border. The border values
  // are stored all the same, so switching the change on finds a complete set.
  def(u"HoverChangeFont", true);
  def(u"HoverColorEnabled", true);
  def(u"HoverColor", claColor(0xFF, 0xFF, 0xFF));
  def(u"HoverChangeSingleBackground", true);
  def(u"HoverHasBackgroundColor", true);
  def(u"HoverBackgroundColor", claColor(0, 0, 0, 127));
  def(u"HoverChangeSingleBorder", false);
  def(u"HoverHasBorder", true);
  def(u"HoverBorderWidth", qint64(2));
  def(u"HoverBorderColor", claColor(0, 0, 0));
  def(u"ActiveChangeFont", true);
  def(u"ActiveColorEnabled", true);
  def(u"ActiveColor", claColor(0xFF, 0xFF, 0xFF));
  def(u"ActiveChangeSingleBackground", true);
  def(u"ActiveHasBackgroundColor", true);
  def(u"ActiveBackgroundColor", claColor(0, 0, 0));
  def(u"ActiveChangeSingleBorder", false);
  def(u"ActiveHasBorder", true);
  def(u"ActiveBorderWidth", qint64(2));
  def(u"ActiveBorderColor", claColor(0, 0, 0));
  // Visited starts with neither background nor border changed, and unlike the other two states it
  // gets no font defaults here.
  def(u"VisitedChangeSingleBackground", false);
  def(u"VisitedHasBackgroundColor", true);
  def(u"VisitedBackgroundColor", claColor(0xC8, 0xC8, 0xC8));
  def(u"VisitedChangeSingleBorder", false);
  def(u"VisitedHasBorder", true);
  def(u"VisitedBorderWidth", qint64(2));
  def(u"VisitedBorderColor", claColor(0, 0, 0));

  mEffects = std::make_unique<claEffects>(store, prefix, project);
  for (const char* state : {"Hover", "Active", "Visited"}) {
    // A prefix "X" gives "XHover" for the hover parts, the same start as the Hover keys above;
    // those defaults must already be written when the parts are made.
    const QString statePrefix = prefix + QLatin1String(state);
    // Padding and font are held by plain pointers until the assignments below hand them to
    // mEffects.
    auto* padding = new claPadding(store, statePrefix, project, false);
    auto* font = new claFont(store, statePrefix, project, false, false);
    font->ParentFont = mFont.get();
    if (qstrcmp(state, "Hover") == 0) {
      mEffects->HoverPadding = padding;
      mEffects->HoverFont = font;
    } else if (qstrcmp(state, "Active") == 0) {
      mEffects->ActivePadding = padding;
      mEffects->ActiveFont = font;
    } else {
      mEffects->VisitedPadding = padding;
      mEffects->VisitedFont = font;
    }
  }
}

// Members are destroyed in reverse order of declaration, which already puts mEffects first; the
// explicit reset keeps that order even if the members are rearranged.
claButton::~claButton() {
  // The state fonts point at mFont; the effects part that owns them goes first.
  mEffects.reset();
}

// Only the effects have work left here, since the settings of font and padding went along with the
// copied record.
void claButton::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  mEffects->Duplicate(target, sourceMedia, targetMedia);
}

void claButton::Event_SetBase(claProject* project) {
  mEffects->CallSetBase(project);
  mFont->CallSetBase(project);
  mPadding->CallSetBase(project);
}

void claButton::Event_UseMedia(claUsedMedia* used) { mEffects->CallUseMedia(used); }

void claButton::Event_Loaded() {
  mEffects->CallLoaded();
  mFont->CallLoaded();
  mPadding->CallLoaded();
}
