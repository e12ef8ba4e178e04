/*
 * Keeps the effect switches of three link states in the owner's store and stands between the owner
 * and the state parts it has handed over. Project changes, load and buffer events are passed on to
 * the parts that exist, while media counting and copying concern only the state pictures and the
 * state backgrounds. The property rows are built state by state from what is present: a part
 * pointer that is set, or a key found in the store. The parts arrive after construction, so every
 * path here has to cope with null pointers.
 */
#include "claEffects.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"
#include "claPadding.h"
#include "claProject.h"
#include "claUsedMedia.h"

namespace {
// One string with the type names separated by semicolons; it goes unchanged into the picture row's
// fileTypes.
const QString kPictureTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");
}

claEffects::claEffects(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  // The lambda captures prefix by reference, so it may be used only during this constructor.
  AddPartDefaults(u"HoverChangeFont", "effects", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
}

void claEffects::Declare(claPropertyTable& t, const QString& prefix) {
  // Each state's changes in the order of the data model; a visited link shows no other picture.
  static constexpr const char16_t* kChanges[] = {
      u"HoverChangeFont",     u"HoverChangeBackground",  u"HoverChangeBorder",  u"HoverChangePadding",
      u"HoverChangePicture",  u"ActiveChangeFont",       u"ActiveChangeBackground", u"ActiveChangeBorder",
      u"ActiveChangePadding", u"ActiveChangePicture",    u"VisitedChangeFont",  u"VisitedChangeBackground",
      u"VisitedChangeBorder", u"VisitedChangePadding"};
  // Every switch starts as false, so a new record changes nothing in any state until the user
  // ticks one.
  for (const char16_t* change : kChanges) t.Add(prefix, change, false);
}

// The state parts are raw owning pointers: an owner that deletes one itself must also set the
// pointer to null, or it is deleted twice here. Parts never handed over are null, which delete
// accepts. The fonts are deleted through claItemPart, which relies on that class having a virtual
// destructor.
claEffects::~claEffects() {
  delete HoverFont;
  delete HoverBorder;
  delete HoverBackground;
  delete HoverPadding;
  delete ActiveBackground;
  delete ActiveBorder;
  delete ActiveFont;
  delete ActivePadding;
  delete VisitedBackground;
  delete VisitedBorder;
  delete VisitedFont;
  delete VisitedPadding;
}

// Calls f with every state part that is set, so the event handlers below need no null checks. A
// new part member has to be added here as well as in the destructor, or it misses project changes,
// loading and buffer clearing.
template <class F>
void claEffects::ForEachStatePart(F f) {
  // The casts give the braced list a single element type, without which the loop could not deduce
  // it; the fonts are claItemPart pointers already.
  for (claItemPart* part : {static_cast<claItemPart*>(ActiveBackground), static_cast<claItemPart*>(ActiveBorder),
                            static_cast<claItemPart*>(ActivePadding), ActiveFont,
                            static_cast<claItemPart*>(HoverBackground), static_cast<claItemPart*>(HoverBorder),
                            static_cast<claItemPart*>(HoverPadding), HoverFont,
                            static_cast<claItemPart*>(VisitedBackground), static_cast<claItemPart*>(VisitedBorder),
                            static_cast<claItemPart*>(VisitedPadding), VisitedFont})
    if (part) f(part);
}

void claEffects::Event_SetBase(claProject* project) {
  ForEachStatePart([project](claItemPart* p) { p->CallSetBase(project); });
}

void claEffects::Event_Loaded() {
  ForEachStatePart([](claItemPart* p) { p->CallLoaded(); });
}

void claEffects::Event_ClearBuffer() {
  ForEachStatePart([](claItemPart* p) { p->CallClearBuffer(); });
}

void claEffects::Event_UseMedia(claUsedMedia* used) {
  // A state picture is counted whenever its key exists, even while its ChangePicture switch is
  // off, so switching an effect off does not make its picture count as unused.
  for (const char16_t* name : {u"HoverPicture", u"ActivePicture"})
    if (Dyn()->HasKey(KeyOf(name))) used->Count(Dyn()->GetInt(KeyOf(name)));
  for (claBackground* b : {ActiveBackground, HoverBackground, VisitedBackground})
    if (b) b->CallUseMedia(used);
}

void claEffects::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  // Checked before anything is copied, so a missing source library leaves the target record
  // untouched.
  if (!sourceMedia) throw claNilObjectException(QStringLiteral("No media library to copy effects from."));
  for (claBackground* b : {ActiveBackground, HoverBackground, VisitedBackground})
    if (b) b->Duplicate(target, sourceMedia, targetMedia);
  for (const char16_t* name : {u"HoverPicture", u"ActivePicture"}) {
    const QString key = KeyOf(name);
    // An owner that offers no state picture has no such key, and the copy must not gain one.
    if (!Dyn()->HasKey(key)) continue;
    // The id is read from this part's own store, while the id of the copied medium goes into
    // target under the same key. Until then target still holds the id of the source library.
    target.Assign(key, sourceMedia->DuplicateMedia(targetMedia, Dyn()->Lookup(key, qint64(0)).ToInt64()));
  }
}

// Visited passes false for the picture, matching Declare, which has no switch for one.
void claEffects::BuildPropertyRows(claPropertyRows& rows, bool) {
  BuildState(rows, QStringLiteral("Hover"), HoverFont, HoverBackground, HoverBorder, HoverPadding, true);
  BuildState(rows, QStringLiteral("Active"), ActiveFont, ActiveBackground, ActiveBorder, ActivePadding, true);
  BuildState(rows, QStringLiteral("Visited"), VisitedFont, VisitedBackground, VisitedBorder, VisitedPadding, false);
}

void claEffects::BuildState(claPropertyRows& rows, const QString& state, claItemPart* font,
                            claBackground* background, claBorder* border, claPadding* padding, bool offersPicture) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables& d = *Dyn();
  // Puts the state's name between the prefix and the key: for "Hover" and "ChangeFont" the key is
  // the prefix followed by HoverChangeFont.
  const auto key = [&](const QString& name) { return KeyOf(QString(state + name)); };
  const bool picture = offersPicture && d.HasKey(key(QStringLiteral("Picture")));
  // Whether a state is offered depends on what the owner created, never on a value.
  if (!font && !background && !border && !padding && !picture) return;

  const auto row = [&](Kind kind, const QString& captionKey, const QString& k, claProject* project) {
    claPropertyRow r = claPropertyRow::Bound(kind, Dyn(), captionKey, k);
    r.project = project;
    return r;
  };
  const QString headingKey = state == u"Hover"    ? QStringLiteral("LinkEffectsEffectMouseMove")
                             : state == u"Active" ? QStringLiteral("LinkEffectsEffectMouseClick")
                                                  : QStringLiteral("LinkEffectsEffectVisited");
  rows.Append(row(Kind::Heading, headingKey, QString(), nullptr));

  bool first = true;
  // Appends a group's check box, with a separator before it unless it is the first, and returns
  // the switch's present value. The callers test for the part or key first and rely on && stopping
  // there, so an absent part leaves neither a check box nor a stray separator.
  const auto group = [&](const QString& captionKey, const QString& switchKey) {
    if (!first) rows.AddSeperator();
    first = false;
    rows.Append(row(Kind::Checkbox, captionKey, switchKey, Base()));
    return d.GetBool(switchKey);
  };

  if (font && group(QStringLiteral("LinkEffectsChangeFont"), key(QStringLiteral("ChangeFont"))))
    rows.AppendPart(font, false);
  if (background) {
    // Set before the background lists its rows below, whether or not the switch is on.
    background->DontShowLinesInProperties = true;
    if (group(QStringLiteral("LinkEffectsChangeBackground"), key(QStringLiteral("ChangeBackground"))))
      background->BuildPropertyRows(rows, false);
  }
  // The single variants have no state part: their values are plain keys of the store, so the rows
  // are bound here directly.
  if (d.HasKey(key(QStringLiteral("ChangeSingleBackground"))) &&
      group(QStringLiteral("LinkEffectsChangeBackground"), key(QStringLiteral("ChangeSingleBackground")))) {
    claPropertyRow color = row(Kind::SliderColor, QStringLiteral("LinkEffectsBackgroundColor"),
                               key(QStringLiteral("BackgroundColor")), nullptr);
    color.checkboxKey = key(QStringLiteral("HasBackgroundColor"));
    rows.Append(std::move(color));
  }
  if (border && group(QStringLiteral("LinkEffectsChangeBorder"), key(QStringLiteral("ChangeBorder"))))
    border->BuildPropertyRows(rows, false);
  if (d.HasKey(key(QStringLiteral("ChangeSingleBorder"))) &&
      group(QStringLiteral("LinkEffectsChangeBorder"), key(QStringLiteral("ChangeSingleBorder")))) {
    claPropertyRow width =
        row(Kind::Text, QStringLiteral("LinkEffectsBorderWidth"), key(QStringLiteral("BorderWidth")), Base());
    width.textType = 1;
    width.minimum = 0;
    width.checkboxKey = key(QStringLiteral("HasBorder"));
    rows.Append(std::move(width));
    // The colour is offered only while the border is on, so the list has to be built anew when
    // that check box changes.
    if (d.GetBool(key(QStringLiteral("HasBorder"))))
      rows.Append(row(Kind::Color, QStringLiteral("LinkEffectsBorderColor"), key(QStringLiteral("BorderColor")), nullptr));
  }
  if (padding && group(QStringLiteral("LinkEffectsChangePadding"), key(QStringLiteral("ChangePadding"))))
    padding->BuildPropertyRows(rows, false);
  // No group here: the picture's switch is the check box of the file row itself, so the row stays
  // listed while the effect is off.
  if (picture) {
    if (!first) rows.AddSeperator();
    first = false;
    claPropertyRow pic = row(Kind::File, QStringLiteral("LinkEffectsChangePicture"), key(QStringLiteral("Picture")), nullptr);
    // Without a project there is no media library to choose from, and the row gets null.
    pic.media = Base() ? &Base()->Media() : nullptr;
    pic.fileTypes = kPictureTypes;
    pic.checkboxKey = key(QStringLiteral("ChangePicture"));
    rows.Append(std::move(pic));
  }
}

void claEffects::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
