#pragma once

#include "claPageItem.h"

#include <QString>
#include <memory>

class claCartProperties;

// The shop's cart button on a page. Which shop settings apply is the cart's "UseGlobalCart": the
// project's shared record (cart id "0") or the cart's own record in its store (cart id its "Id").
// Everything that reads or edits shop settings goes through GetCartProperties.
//
// The export writes the cart button, and into the site's support folder "store" the shop's
// scripts, the checkout script checkout<cart id>.php (the only output file that carries the mail
// and PayPal credentials) and the badge script badge<cart id>.php.
class claItemCart : public claPageItem {
 public:
  ~claItemCart() override;

  claCartProperties& CartProperties() const { return *mCartProperties; }
  claCartProperties& GetCartProperties() const;
  QString GetCartId() const;

  // The caption of the text button: the first "%s" of `caption` becomes `count`, the second
  // `total`; further ones stay as they are.
  static QString CartItemsCaption(const QString& caption, const QString& count, const QString& total);
  // The total of an empty cart, written as the shop's page script writes every total (amount,
  // then the currency), so that the editor shows what the built page shows.
  static QString EmptyCartTotal(const claCartProperties& settings);

  // Where a line of the text button starts in a box `width` wide, by the button style's alignment
  // (left and justified 0, centred, right), measured in the context's current font; negative when
  // the line is wider than the box.
  qint64 CalculateLeft(claGraphics& g, const QString& text, qint64 width) const;

  // Whether carts of a project last saved by `version` ask whether they should share the project's
  // shop settings: versions up to 4.2 that are older than the `running` program, compared number by
  // number ("4.10" is newer than "4.2"). A project the running program saved never asks.
  static bool AsksForGlobalCart(const QString& version, const QString& running);

  // The checkout template `text` filled with `settings` for this cart: every value escaped for the
  // double-quoted PHP string or the array element its marker stands in.
  QString FillCheckout(QString text, claHtmlFile& file, claCreateWebsite& website, const claCartProperties& settings,
                       const QString& storeClass);

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_CalculateMinMax() override;
  void Event_Loaded() override;
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  bool Event_UseCookies() override { return true; }

 private:
  friend class claPageItem;
  claItemCart();

  QString ExportLinkStyle(claHtmlFile& file, claCreateWebsite& website);
  QString ExportLinkStyleButton(claHtmlFile& file, claCreateWebsite& website);
  void ExportButton(claHtmlFile& file, claCreateWebsite& website, const claCartProperties& settings,
                    const QString& store, const QString& badgeClass);
  // A build warning naming the countries of the shop's list that its tax table has no row for:
  // their customers pay no tax.
  static void WarnOfUntaxedCountries(claHtmlFile& file, claCreateWebsite& website, const claCartProperties& settings);
  QString ConditionsLink(claHtmlFile& file, claCreateWebsite& website, const claCartProperties& settings,
                         bool additional);

  std::unique_ptr<claCartProperties> mCartProperties;
};
