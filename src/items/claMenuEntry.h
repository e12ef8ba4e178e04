#pragma once

#include "claColor.h"
#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QString>
#include <array>
#include <memory>

class claBackground;
class claBorder;
class claCreateWebsite;
class claEffects;
class claFont;
class claHtmlFile;
class claMedia;
class claPadding;

// The style of one level of a navigation menu: the outer size of an entry box, the alignment of its
// picture and title, and its background, border, padding and font with their hover, active and
// visited variants. Kept in the menu item's store under the style's prefix ("MainMenu", "SubMenu",
// "ImageBox"); the state parts under the prefix followed by "Hover", "Active" or "Visited".
class claMenuEntry : public claItemPart, public claPropertyRowSource {
 public:
  // The defaults an owner gives a style: the menu lightens its sub-levels and makes its picture
  // boxes larger. The entry style's own are the first-level ones.
  struct Defaults {
    qint64 width = 200;
    qint64 height = 30;
    claColor background = claColor(0xc8, 0xc8, 0xc8);
    claColor hover = claColor(0x96, 0x96, 0x96);
    claColor active = claColor(0x4e, 0x71, 0xf2);
    claColor visited = claColor(0x78, 0x00, 0xff);
  };
  // The style's keys under `prefix`, with the keys of its parts and state parts.
  static void Declare(claPropertyTable& t, const QString& prefix, const Defaults& defaults);

  claMenuEntry(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claMenuEntry() override;

  claBackground& Background() const { return *mBackground; }
  claBorder& Border() const { return *mBorder; }
  claPadding& Padding() const { return *mPadding; }
  claFont& Font() const { return *mFont; }
  claEffects& Effects() const { return *mEffects; }

  // The outer size of one entry as drawn and exported: at least one pixel, whatever is stored.
  qint64 Width() const;
  qint64 Height() const;
  qint64 Alignment() const;

  // The four parts an entry shows in its normal look, or in its active look when `active`.
  struct Look {
    claBackground* background;
    claBorder* border;
    claPadding* padding;
    claFont* font;
  };
  Look NormalLook() const;
  Look ActiveLook() const;
  // Every look a visitor can meet: normal, visited, hover and active.
  std::array<Look, 4> Looks() const;

  // The link class of the style's entries (plain, link, visited, hover and active rules, prefix
  // "menuLink") and its active class ("menuActive"), registered in the build's registry. Write
  // nothing into the page.
  virtual QString Export(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64 height);
  virtual QString ExportActive(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64 height);

  // Carries the media of the background and the effects into `target` (a copied record).
  void Duplicate(claDynamicVariables& target, claMedia* source, claMedia* targetMedia) const;

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;

 private:
  Look StateLook(const char16_t* state) const;
  QString Block(const Look& look, qint64 width, qint64 height, bool preload, claHtmlFile& html,
                claCreateWebsite& website) const;

  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claBorder> mBorder;
  std::unique_ptr<claPadding> mPadding;
  std::unique_ptr<claFont> mFont;
  std::unique_ptr<claEffects> mEffects;  // owns the twelve state parts
};
