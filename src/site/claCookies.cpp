/*
 * Gathers the settings of a cookie notice in one record and delegates its look to six sub-parts
 * that work on that same record under related prefixes. Defaults are registered first and the
 * sub-parts made afterwards, because the notice overrides some of their defaults. Later calls for
 * a new project, for used media and for duplication are passed down to the sub-parts concerned.
 * The property rows are built from the notice's own values mixed with the rows of the sub-parts.
 */
#include "claCookies.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claButton.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claPadding.h"
#include "claPrivacy.h"

namespace {
const claColor kGrey(0x66, 0x66, 0x66);
}

// The notice's own values are registered before each sub-part is made, so they win over the
// sub-parts' defaults (its button is 150 x 30 with radius 3, not 140 x 40 with 10).
claCookies::claCookies(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  // The sub-parts below all receive this pointer, so a missing record is refused before any of
  // them is made.
  if (!store) throw claNilObjectException(QStringLiteral("No record for the cookie notice."));
  AddPartDefaults(u"ShowWarning", "cookies", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
  mFont = std::make_unique<claFont>(store, prefix + QStringLiteral("Font"), project, true, false);
  mPadding = std::make_unique<claPadding>(store, prefix, project, false);
  mBackground = std::make_unique<claBackground>(store, prefix, project, true, claColor(255, 255, 255, 13), true, false);
  mBorder = std::make_unique<claBorder>(store, prefix, project, 0, 0, 0, 0, false);
  mButton = std::make_unique<claButton>(store, prefix + QStringLiteral("Button"), project);
  mPrivacy = std::make_unique<claPrivacy>(store, prefix + QStringLiteral("Privacy"), project);
}

// Own values come before the Declare of the sub-part that shares their keys, since the earlier
// default wins. The keys meet because the prefixes join up: with the prefix "Cookies",
// "ButtonWidth" here and "Width" under the button's prefix "CookiesButton" both give
// "CookiesButtonWidth". Moving a set call below the matching Declare would lose the notice's
// value.
void claCookies::Declare(claPropertyTable& t, const QString& prefix) {
  const auto set = [&](QStringView name, const claValue& value) { t.Add(prefix, name, value); };
  // Takes a language key, not a text: the default is the string looked up while Declare runs.
  const auto setText = [&](QStringView name, const QString& languageKey) {
    t.AddDesign(QString(prefix + name), Multilingual::GetString(languageKey), false);
  };
  set(u"ShowWarning", qint64(1));
  set(u"Position", qint64(1));
  setText(u"WarningMessage", QStringLiteral("CookiesPropertyCookiesWarningDefault"));
  set(u"FontColorEnabled", true);
  set(u"FontColor", claColor(0, 0, 0));
  claFont::Declare(t, prefix + QStringLiteral("Font"), true, false);
  // Padding, background and border use the notice's bare prefix, so these names are already the
  // sub-part's full names.
  for (const char16_t* side : {u"PaddingLeft", u"PaddingTop", u"PaddingRight", u"PaddingBottom"})
    set(side, qint64(25));
  claPadding::Declare(t, prefix);
  claBackground::Declare(t, prefix, true, claColor(255, 255, 255, 13), false);
  set(u"BorderTopWidth", qint64(1));
  set(u"BorderTopColor", kGrey);
  set(u"BorderBottomWidth", qint64(1));
  set(u"BorderBottomColor", kGrey);
  claBorder::Declare(t, prefix, 0, 0, 0, 0);
  setText(u"OkButtonCaption", QStringLiteral("CookiesPropertyCookiesOkButtonDefault"));
  set(u"ButtonWidth", qint64(150));
  set(u"ButtonHeight", qint64(30));
  set(u"ButtonPaddingTop", qint64(7));
  set(u"ButtonBorderArc", qint64(3));
  set(u"ButtonBorderWidth", qint64(1));
  set(u"ButtonBorderColor", kGrey);
  set(u"ButtonBackgroundColor", claColor(255, 255, 255));
  set(u"ButtonColorEnabled", true);
  set(u"ButtonColor", claColor(0, 0, 0));
  set(u"ButtonSize", qint64(14));
  set(u"ButtonHoverBackgroundColor", kGrey);
  claButton::Declare(t, prefix + QStringLiteral("Button"));
  claPrivacy::Declare(t, prefix + QStringLiteral("Privacy"));
}

// Defined here because the header only forward-declares the sub-part types, and unique_ptr needs
// them complete to delete them.
claCookies::~claCookies() = default;

// Each sub-part was given its own project when it was made, so a change must reach all six, or
// some would go on working with the former project.
void claCookies::Event_SetBase(claProject* project) {
  mBackground->CallSetBase(project);
  mBorder->CallSetBase(project);
  mButton->CallSetBase(project);
  mFont->CallSetBase(project);
  mPadding->CallSetBase(project);
  mPrivacy->CallSetBase(project);
}

// Only background, button and privacy link are asked for media here. Duplicate goes through the
// same three, so a sub-part that starts to refer to media belongs in both.
void claCookies::Event_UseMedia(claUsedMedia* used) {
  mBackground->CallUseMedia(used);
  mButton->CallUseMedia(used);
  mPrivacy->CallUseMedia(used);
}

// Covers only what the three sub-parts copy; the notice's own values, such as the message, are not
// written to the target here.
void claCookies::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  mBackground->Duplicate(target, sourceMedia, targetMedia);
  mButton->Duplicate(target, sourceMedia, targetMedia);
  mPrivacy->Duplicate(target, sourceMedia, targetMedia);
}

void claCookies::BuildPropertyRows(claPropertyRows& rows, bool) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  // Each choice pairs the stored number with a language key, so the number in the record does not
  // depend on the order of the entries.
  auto popup = [&](const char* caption, QStringView name, std::initializer_list<std::pair<qint64, const char*>> choices) {
    claPropertyRow row = claPropertyRow::Bound(Kind::Popup, d, QString::fromLatin1(caption), KeyOf(name));
    for (const auto& [value, key] : choices)
      row.entries.push_back(claPropertyPopupEntry::Choice(value, QString::fromLatin1(key)));
    rows.Append(std::move(row));
  };
  auto textRow = [&](const char* caption, QStringView name) {
    rows.Append(claPropertyRow::Bound(Kind::Text, d, QString::fromLatin1(caption), KeyOf(name)));
  };
  popup("CookiesPropertyCookiesShowWarning", u"ShowWarning",
        {{0, "CookiesPropertyCookiesShowWarningNo"}, {1, "CookiesPropertyCookiesShowWarningAuto"},
         {2, "CookiesPropertyCookiesShowWarningYes"}});
  // A notice that never shows offers only its switch.
  if (d->GetInt(KeyOf(u"ShowWarning")) < 1) return;
  textRow("CookiesPropertyCookiesWarning", u"WarningMessage");
  popup("CookiesPropertyPosition", u"Position",
        {{0, "CookiesPropertyPositionTop"}, {1, "CookiesPropertyPositionBottom"}});
  rows.AppendPart(mFont.get(), false);
  textRow("CookiesPropertyCookiesOkButton", u"OkButtonCaption");
  rows.AddSeperator();
  rows.AppendPart(mPrivacy.get(), false);
  rows.AddSeperator();
  rows.AppendPart(mBackground.get(), false);
  rows.AddSeperator();
  rows.AppendPart(mPadding.get(), false);
  rows.AddSeperator();
  rows.AppendPart(mBorder.get(), false);
  // The heading edits nothing and so is bound to no record.
  rows.Append(claPropertyRow::Bound(Kind::Heading, nullptr, QStringLiteral("CookiesPropertyCookiesButtonStyle")));
  rows.AppendPart(mButton.get(), false);
}

void claCookies::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
