#pragma once

#include <QSize>

#include "claTools.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class claPageItem;


// A palette entry that makes one kind of page item. The item comes from the item factory by its
// type name, so a type whose class this build does not have yet arrives as the factory's
// placeholder, which keeps its type and record until the class exists.
//
// The entry classes below differ only in what they name; they share this header so the area's
// list of entries reads in one place.
class claToolItem : public claTool {
 public:
  // `type` is the factory's type name, `icon` a picture of the data folder's "pictures" (without
  // ".png"), `helpKey` the language key of the caption.
  claToolItem(const char* type, const char* icon, const char* helpKey, qint64 width = 100, qint64 height = 100);

  const QString& ItemType() const { return mType; }

  // A new item without a project and with id 0; the drop binds and places it.
  std::any MakeObject() override;

  // The picture `name` of the data folder's "pictures", loaded once and kept; any thread.
  static QImage Picture(const QString& name);
  // The entries an area offers after the text entry, in palette order.
  static std::vector<std::unique_ptr<claTool>> AreaTools();

 protected:
  // The item of the entry's type, not yet parked.
  std::unique_ptr<claPageItem> NewItem() const;
  static std::any Park(std::unique_ptr<claPageItem> item);

 private:
  QString mType;
};

// An entry whose picture or media item keeps its proportions when resized.
class claToolItemKeepAspect : public claToolItem {
 public:
  using claToolItem::claToolItem;
  std::any MakeObject() override;
};

class claToolItemPicture final : public claToolItemKeepAspect {
 public:
  claToolItemPicture() : claToolItemKeepAspect("Picture", "picToolIconPicture", "PictureToolPicture", 200, 200) {}
};
class claToolItemMedia final : public claToolItemKeepAspect {
 public:
  claToolItemMedia() : claToolItemKeepAspect("Media", "picToolIconMedia", "MediaToolMedia", 560, 315) {}
};
class claToolItemShape final : public claToolItem {
 public:
  claToolItemShape() : claToolItem("Shape", "picToolIconShape", "ShapeToolShape", 200, 200) {}
};
class claToolItemMenu final : public claToolItem {
 public:
  claToolItemMenu() : claToolItem("Menu", "picToolIconMenu", "MenuToolMenu", 200, 360) {}
};
class claToolItemButton final : public claToolItem {
 public:
  claToolItemButton() : claToolItem("Button", "picToolIconButton", "ButtonToolButton", 140, 40) {}
};
class claToolItemLinkShape final : public claToolItem {
 public:
  claToolItemLinkShape() : claToolItem("LinkShape", "picToolIconLinkShape", "LinkShapeToolLinkShape", 200, 200) {}
};
class claToolItemSocialMarketing final : public claToolItem {
 public:
  claToolItemSocialMarketing()
      : claToolItem("SocialMarketing", "picToolIconSocialMarketing", "SocialMarketingToolSocialMarketing", 424, 30) {}
};
class claToolItemGallery final : public claToolItem {
 public:
  claToolItemGallery() : claToolItem("Gallery", "picToolIconGallery", "GalleryToolGallery", 380, 250) {}
};
class claItemForm;
// A form with the three fields every new form starts with.
class claToolItemForm final : public claToolItem {
 public:
  claToolItemForm() : claToolItem("Form", "picToolIconForm", "FormToolForm", 400, 340) {}
  std::any MakeObject() override;
  // Appends the ordinary set (a required name field, e-mail field and message area, names and
  // labels in the current language) after the form's elements; plain writes, no undo step, the
  // form's own keys untouched.
  static void SetDefaultElements(claItemForm& form);
};
// A form set up for newsletter sign-ups: "Type" 2 with its own texts and four fields.
class claToolItemNewsletter final : public claToolItem {
 public:
  claToolItemNewsletter() : claToolItem("Form", "picToolIconNewsletter", "FormToolFormNewsletter", 400, 260) {}
  std::any MakeObject() override;
  // Makes the form a newsletter form ("Type" 2, its send button caption, sent message and opt-in
  // text) and appends salutation, first name, last name and e-mail, all required, after the
  // form's elements. Plain writes, current language.
  static void SetDefaultElements(claItemForm& form);
};
class claToolItemCounter final : public claToolItem {
 public:
  claToolItemCounter() : claToolItem("Counter", "picToolIconCounter", "CounterToolCounter", 81, 27) {}
};
class claToolItemPath final : public claToolItem {
 public:
  claToolItemPath() : claToolItem("Path", "picToolIconPath", "PathToolPath", 600, 150) {}
};
class claToolItemFrame final : public claToolItem {
 public:
  claToolItemFrame() : claToolItem("Frame", "picToolIconFrame", "FrameToolFrame", 200, 200) {}
};
class claToolItemCode final : public claToolItem {
 public:
  claToolItemCode() : claToolItem("Code", "picToolIconCode", "CodeToolCode", 200, 200) {}
};
class claToolItemSearch final : public claToolItem {
 public:
  claToolItemSearch() : claToolItem("Search", "picToolIconSearch", "SearchToolSearch", 300, 28) {}
};
class claToolItemAnimation final : public claToolItem {
 public:
  claToolItemAnimation() : claToolItem("Animation", "picToolIconAnimation", "AnimationToolAnimation", 100, 100) {}
};
class claToolItemProduct final : public claToolItem {
 public:
  claToolItemProduct() : claToolItem("Product", "picToolIconProduct", "ProductToolProduct", 136, 26) {}
};
class claToolItemCart final : public claToolItem {
 public:
  claToolItemCart() : claToolItem("Cart", "picToolIconCart", "CartToolCart", 50, 50) {}
};
class claToolItem3d final : public claToolItem {
 public:
  claToolItem3d() : claToolItem("3d", "picToolIcon3d", "3dTool3d", 200, 200) {}
};
// A picture item that shows the product badge and links to the maker's site in a new window. The
// badge file is read afresh at every drag; a missing or unreadable file fails the drag with an I/O
// error and adds nothing.
class claToolItemSolvantoBadge final : public claToolItem {
 public:
  claToolItemSolvantoBadge() : claToolItem("Picture", "picToolIconSolvantoBadge", "ProductToolSolvantoLink", 140, 50) {}
  std::any MakeObject() override;
  // The address the badge links to.
  static QString LinkAddress;
};

class claClip;
class claClipPicture;

// The drag of an installed picture clip: a picture item showing the clip at its own pixel size
// times the percentage its file name may carry ("Logo.50.png": half), the drag picture the clip
// at that size. A clip whose file cannot be read fails the drag with an I/O error; one whose bytes
// give no picture starts no drag.
class claToolItemClip final : public claToolItem {
 public:
  static constexpr qint64 kMinPercent = 1;
  static constexpr qint64 kMaxPercent = 1000;
  // No side of a dropped clip grows beyond this, whatever its name asks.
  static constexpr qint64 kMaxPixels = 10000;

  // The library's clip: its file is read at its first drag and kept with it for the run.
  explicit claToolItemClip(claClipPicture& clip);
  // Any clip's file as a picture clip of the entry's own, read when the entry is made.
  explicit claToolItemClip(const claClip& clip);
  ~claToolItemClip() override;
  std::any MakeObject() override;

  // claClipPicture::SizePercent, cut to a whole percentage.
  static qint64 SizePercent(const QString& fileName);
  // claClipPicture::ScaledSize.
  static QSize ScaledSize(QSize pixels, qint64 percent);

 private:
  void Prepare();
  std::unique_ptr<claClipPicture> mOwn;
  claClipPicture* mClip;
  QString mLoadError;
};
