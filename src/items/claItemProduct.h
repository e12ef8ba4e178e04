#pragma once

#include "claPageItem.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class claEffects;
class claFont;
class claPadding;

// One product of the shop as a buy button with a caption. Bound to a project it gets a product id
// "PRO-<n>" and a default name from the project's "ProductCounter". The export writes the button
// and, outside previews, the product's record for the shop's product list (store/products.php),
// whose prices the checkout computes the order from.
class claItemProduct : public claPageItem {
 public:
  ~claItemProduct() override;

  claFont& Font() const { return *mFont; }
  claPadding& CaptionPadding() const { return *mPadding; }
  claEffects& Effects() const { return *mEffects; }

  // The product's record of the product list: PHP statements that store its name, its price as a
  // text with two decimals and its tax rows, every value a single-quoted PHP literal.
  QString ProductRecord() const;
  // A free id for a product whose id an earlier product of the build holds: the id's "-<number>"
  // ending counted up, or "-1" appended, until `taken` answers false.
  static QString NewProductId(const QString& id, const std::function<bool(const QString&)>& taken);

  // The built-in button (no own picture): at least kBuiltInWidth x kBuiltInHeight, and as large
  // as the caption needs in the caption's font and paddings, so that a label of any language
  // lies inside it. A caption wider than the frame's content width (its widening stopped at the
  // area's edge or at the item beside it) is laid out in the frame instead: broken between its
  // words, and a word longer than a line inside it, on as many lines as that takes. The editor
  // draws it at this size and with these lines, and the export writes the same lines (each one
  // kept whole there, so a browser cannot break them elsewhere); measured on the calling thread.
  static constexpr qint64 kBuiltInWidth = 136, kBuiltInHeight = 26;
  struct ButtonSize {
    qint64 width, height;
    QStringList lines;     // the caption's lines as drawn
    bool wrapped = false;  // broken to fit the frame, beyond the lines the label has
  };
  // Laid out in the frame's content width (`room`); unbounded: the caption on its own lines.
  ButtonSize BuiltInButtonSize(qint64 room = kMaxFrameSide) const;

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_SetBase(claProject* project) override;
  void Event_CalculateMinMax() override;
  qint64 Event_WidestNeed() override;
  void Event_UseMedia(claUsedMedia* used) override;
  QString Event_GetSearchIndexContent() override;
  void Event_Loaded() override;

 private:
  friend class claPageItem;
  claItemProduct();

  // Asks on the main thread what to do about the product id that an earlier product of the build
  // holds: another id, keep it, or cancel the build.
  void ShowDoubleProductKeyWarning(claHtmlFile& file, claCreateWebsite& website);
  void WarnOfUntaxedCountries(claHtmlFile& file, claCreateWebsite& website) const;

  // Room on either side of the caption of the built-in button, beyond the caption's paddings.
  static constexpr qint64 kButtonInset = 6;

  std::unique_ptr<claFont> mFont;
  std::unique_ptr<claPadding> mPadding;
  std::unique_ptr<claEffects> mEffects;
};
