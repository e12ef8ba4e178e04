#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <memory>

class claBackground;
class claBorder;
class claButton;
class claFont;
class claMedia;
class claPadding;
class claPrivacy;

// The cookie notice settings of a site (the project's part) or of one page (used while the page's
// "CookiesUsePageSettings" is on): whether and where the notice shows, its message, its look and
// that of its OK button, and its privacy link. Keys under the prefix "Cookies" of the owner's
// record; the sub-parts work on the same record.
class claCookies : public claItemPart {
 public:
  // The part's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claCookies(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claCookies() override;

  claBackground& Background() const { return *mBackground; }
  claBorder& Border() const { return *mBorder; }
  claButton& Button() const { return *mButton; }
  claFont& Font() const { return *mFont; }
  claPadding& Padding() const { return *mPadding; }
  claPrivacy& Privacy() const { return *mPrivacy; }

  void Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const;

  // The show-notice popup; while the notice can show, its text, position, text style, OK caption,
  // privacy link, look and the OK button's style.
  void BuildPropertyRows(claPropertyRows& rows, bool flag);

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;

 private:
  std::unique_ptr<claFont> mFont;
  std::unique_ptr<claPadding> mPadding;
  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claBorder> mBorder;
  std::unique_ptr<claButton> mButton;
  std::unique_ptr<claPrivacy> mPrivacy;
};
