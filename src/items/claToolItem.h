#pragma once

#include "claTools.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class claPageItem;

// How a new item waits in the drag store, as claParkedArea does for areas.
using claParkedItem = std::shared_ptr<std::unique_ptr<claPageItem>>;

// A palette entry that makes one kind of page item. The item comes from the item factory by its
// type name, so a type whose class this build does not have yet arrives as the factory's
// placeholder, which keeps its type and record until the class exists.
//
// The entry classes below differ only in what they name; they share this header so the area's
// list of entries reads in one place.
class claToolItem : public claTool {
 public:
  // `type` is the factory's type name, `icon` a picture of the data folder's "pictures" (without
  // ".png"), `helpKey` the language key of the tooltip.
  claToolItem(const char* type, const char* icon, const char* helpKey, qint64 width = 100, qint64 height = 100);

  // The entry's picture and the caption the palette shows for it.
  QImage Icon;
  QString HelpTag;
  const QString& ItemType() const { return mType; }

  // A new item without a project and with id 0; the drop binds and places it.
  std::any MakeObject() const override;

  // The picture `name` of the data folder's "pictures", loaded once and kept; any thread.
  static QImage Picture(const QString& name);
  // The entries an area offers after the text entry, in palette order.
  static std::vector<std::unique_ptr<claTool>> AreaTools();

 private:
  QString mType;
};

class claToolItemPicture final : public claToolItem {
 public:
  claToolItemPicture() : claToolItem("Picture", "picToolIconPicture", "PictureToolPicture") {}
};
class claToolItemMedia final : public claToolItem {
 public:
  claToolItemMedia() : claToolItem("Media", "picToolIconMedia", "MediaToolMedia") {}
};
class claToolItemShape final : public claToolItem {
 public:
  claToolItemShape() : claToolItem("Shape", "picToolIconShape", "ShapeToolShape") {}
};
class claToolItemMenu final : public claToolItem {
 public:
  claToolItemMenu() : claToolItem("Menu", "picToolIconMenu", "MenuToolMenu") {}
};
class claToolItemButton final : public claToolItem {
 public:
  claToolItemButton() : claToolItem("Button", "picToolIconButton", "ButtonToolButton") {}
};
class claToolItemLinkShape final : public claToolItem {
 public:
  claToolItemLinkShape() : claToolItem("LinkShape", "picToolIconLinkShape", "LinkShapeToolLinkShape") {}
};
class claToolItemSocialMarketing final : public claToolItem {
 public:
  claToolItemSocialMarketing()
      : claToolItem("SocialMarketing", "picToolIconSocialMarketing", "SocialMarketingToolSocialMarketing") {}
};
class claToolItemGallery final : public claToolItem {
 public:
  claToolItemGallery() : claToolItem("Gallery", "picToolIconGallery", "GalleryToolGallery") {}
};
class claToolItemForm final : public claToolItem {
 public:
  claToolItemForm() : claToolItem("Form", "picToolIconForm", "FormToolForm") {}
};
// A form set up for newsletter sign-ups; until the form item exists it makes the form placeholder.
class claToolItemNewsletter final : public claToolItem {
 public:
  claToolItemNewsletter() : claToolItem("Form", "picToolIconNewsletter", "FormToolFormNewsletter") {}
};
class claToolItemCounter final : public claToolItem {
 public:
  claToolItemCounter() : claToolItem("Counter", "picToolIconCounter", "CounterToolCounter") {}
};
class claToolItemPath final : public claToolItem {
 public:
  claToolItemPath() : claToolItem("Path", "picToolIconPath", "PathToolPath") {}
};
class claToolItemFrame final : public claToolItem {
 public:
  claToolItemFrame() : claToolItem("Frame", "picToolIconFrame", "FrameToolFrame") {}
};
class claToolItemCode final : public claToolItem {
 public:
  claToolItemCode() : claToolItem("Code", "picToolIconCode", "CodeToolCode") {}
};
class claToolItemSearch final : public claToolItem {
 public:
  claToolItemSearch() : claToolItem("Search", "picToolIconSearch", "SearchToolSearch") {}
};
class claToolItemAnimation final : public claToolItem {
 public:
  claToolItemAnimation() : claToolItem("Animation", "picToolIconAnimation", "AnimationToolAnimation") {}
};
class claToolItemProduct final : public claToolItem {
 public:
  claToolItemProduct() : claToolItem("Product", "picToolIconProduct", "ProductToolProduct") {}
};
class claToolItemCart final : public claToolItem {
 public:
  claToolItemCart() : claToolItem("Cart", "picToolIconCart", "CartToolCart") {}
};
class claToolItem3d final : public claToolItem {
 public:
  claToolItem3d() : claToolItem("3d", "picToolIcon3d", "3dTool3d") {}
};
// A picture item that links to the maker's site with the product badge.
class claToolItemSolvantoBadge final : public claToolItem {
 public:
  claToolItemSolvantoBadge() : claToolItem("Picture", "picToolIconSolvantoBadge", "ProductToolSolvantoLink") {}
};
