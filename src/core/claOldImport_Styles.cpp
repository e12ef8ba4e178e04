/*
 * Carries style settings from an old record to a new store, with the key on each side built from a
 * prefix and a fixed ending. The prefixes let the same code serve an item itself, a menu level, a
 * gallery's icons and the states of a link. ImportLinkEffects sits on top and calls the other
 * converters once per link state with longer prefixes. Picture file names become media ids through
 * GetMediaId on the way.
 */
#include "claOldImport.h"

#include "claDynamicVariables.h"

// Every copy goes through Copy: the new key takes the old value, or keeps the new object's
// default where the old record lacks it. The new key must exist (the new object's parts made it).

void claOldImport::ImportBackground(claDynamicVariables& target, const QString& targetPrefix,
                                    const claDynamicVariables& source, const QString& sourcePrefix, bool enabled) {
  // Colour and repeat are carried over even for a background that is off, so the old choice is
  // still in the store if it is switched on later.
  Copy(target, QString(targetPrefix + u"BackgroundColor"), source, QString(sourcePrefix + u"BackgroundColor"));
  Copy(target, QString(targetPrefix + u"BackgroundImageRepeat"), source, QString(sourcePrefix + u"BackgroundRepeat"));
  // Leaving here keeps the image keys at the new object's defaults, and the old picture name is
  // not looked up.
  if (!enabled) {
    target.Assign(QString(targetPrefix + u"HasBackgroundColor"), false);
    return;
  }
  // A background that is on may still have no colour, only a picture, so the colour has its own
  // switch in the old record.
  Copy(target, QString(targetPrefix + u"HasBackgroundColor"), source, QString(sourcePrefix + u"BackgroundColorEnabled"));
  const qint64 picture =
      GetMediaId(source.Lookup(QString(sourcePrefix + u"BackgroundPictureFilename"), claValue(QByteArray())).ToString());
  target.Assign(QString(targetPrefix + u"BackgroundImage"), picture);
  // The flag is only ever raised here; with id 0 it keeps the new object's default.
  if (picture >= 1) target.Assign(QString(targetPrefix + u"HasBackgroundImage"), true);
}

void claOldImport::ImportBorder(claDynamicVariables& target, const QString& targetPrefix,
                                const claDynamicVariables& source, const QString& sourcePrefix) {
  for (const char16_t* side : {u"Left", u"Right", u"Top", u"Bottom"}) {
    const QString width = QString(u"Border" + QStringView(side) + u"Width");
    const QString color = QString(u"Border" + QStringView(side) + u"Color");
    Copy(target, QString(targetPrefix + width), source, QString(sourcePrefix + width));
    Copy(target, QString(targetPrefix + color), source, QString(sourcePrefix + color));
  }
}

void claOldImport::ImportPadding(claDynamicVariables& target, const QString& targetPrefix,
                                 const claDynamicVariables& source, const QString& sourcePrefix) {
  for (const char16_t* key : {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"})
    Copy(target, QString(targetPrefix + QStringView(key)), source, QString(sourcePrefix + QStringView(key)));
}

void claOldImport::ImportFont(claDynamicVariables& target, const QString& targetPrefix,
                              const claDynamicVariables& source, const QString& sourcePrefix) {
  // New ending first, old ending second. With the prefixes "Link" and "TextField", LinkColor comes
  // from TextFieldFontTextColor.
  static const std::pair<const char16_t*, const char16_t*> kKeys[] = {
      {u"Font", u"FontFont"}, {u"Color", u"FontTextColor"}, {u"Size", u"FontTextSize"},
      {u"Bold", u"FontBold"}, {u"Italic", u"FontItalic"},   {u"Underline", u"FontUnderline"}};
  for (const auto& [now, before] : kKeys)
    Copy(target, QString(targetPrefix + QStringView(now)), source, QString(sourcePrefix + QStringView(before)));
}

// The switches name the groups the target has keys for. Asking for a group it lacks makes Copy
// throw, which costs the whole item.
void claOldImport::ImportLinkEffects(claDynamicVariables& target, const QString& targetPrefix,
                                     const claDynamicVariables& source, const QString& sourcePrefix, bool font,
                                     bool background, bool border, bool padding, bool picture) {
  static const char16_t* const kStates[] = {u"Hover", u"Active", u"Visited"};
  const auto group = [&](const char16_t* name, auto&& style) {
    for (const char16_t* state : kStates) {
      const QString now = QString(targetPrefix + QStringView(state));
      // With "MainMenu" and "EntryLinkEffects", MainMenuHoverChangeFont comes from
      // EntryLinkEffectsLinkEffectsFontHoverEnabled; the doubled word is part of the old key.
      const QString before = QString(QString(sourcePrefix + u"LinkEffects") + QStringView(name) + QStringView(state));
      Copy(target, QString(now + u"Change" + QStringView(name)), source, QString(before + u"Enabled"));
      // The switch is read back from the target, after the copy, so that the new object's default
      // decides when the old record has none. Only the background group uses it; the others copy
      // their values whether on or off.
      style(now, before, target.Lookup(QString(now + u"Change" + QStringView(name)), false).ToBoolean());
    }
  };
  if (font) group(u"Font", [&](const QString& now, const QString& before, bool) { ImportFont(target, now, source, before); });
  if (background)
    group(u"Background", [&](const QString& now, const QString& before, bool on) {
      ImportBackground(target, now, source, before, on);
    });
  if (border)
    group(u"Border", [&](const QString& now, const QString& before, bool) { ImportBorder(target, now, source, before); });
  if (padding)
    group(u"Padding", [&](const QString& now, const QString& before, bool) { ImportPadding(target, now, source, before); });
  // Pictures change on hover and active only, and their old keys lack the "LinkEffects" part, so
  // they do not go through `group`.
  if (picture) {
    Copy(target, QString(targetPrefix + u"HoverChangePicture"), source, QString(sourcePrefix + u"PictureHoverEnabled"));
    Copy(target, QString(targetPrefix + u"ActiveChangePicture"), source, QString(sourcePrefix + u"PictureActiveEnabled"));
    // Unlike the two switches above, the ids are written in every case, and a name without a media
    // record gives 0.
    target.Assign(QString(targetPrefix + u"HoverPicture"),
                  GetMediaId(source.Lookup(QString(sourcePrefix + u"PictureHover"), claValue(QByteArray())).ToString()));
    target.Assign(QString(targetPrefix + u"ActivePicture"),
                  GetMediaId(source.Lookup(QString(sourcePrefix + u"PictureActive"), claValue(QByteArray())).ToString()));
  }
}
