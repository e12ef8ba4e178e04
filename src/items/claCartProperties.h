#pragma once

#include "claItemPart.h"

#include <QString>
#include <memory>

class claBackground;
class claBorder;
class claEffects;
class claFont;
class claLink;
class claMedia;
class claPadding;

// The shop settings of a web site: order mail and SMTP, currency and decimal point, the tax,
// payment and country tables, shipping, discount, the order form's fields and conditions, PayPal,
// every text of the cart and the checkout, and the looks of the cart button, the store window, the
// curtain behind it and the shop's links. The project holds one record under the prefix
// "GlobalCart" that its carts share; every cart holds one of its own under the empty prefix.
//
// The record keeps no values: its keys and those of its style parts stand in the owner's store
// under the record's prefix. The three tables are value lists: rows separated by CR, the cells of
// a row by TAB; money cells are plain decimal texts with a point ("4.90"), rate cells the same in
// percent ("19", "8.1").
//
// The mail address, the SMTP server, user and password and the PayPal client id and secret are
// critical design keys: a design file carries them empty.
class claCartProperties : public claItemPart {
 public:
  // The record's keys and its parts' keys under `prefix`, with their defaults, for the owner's kind
  // table; a key a part declares too is declared before the part, so that the record's value wins.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claCartProperties(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claCartProperties() override;

  // Carries the media the record names (the custom button and its state pictures, the curtain
  // and store backgrounds) from `source` into `target` and writes their new keys into `record`,
  // the store of a copy.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;

  // A "Countries" value of an older file, rows of three cells, in the four-column form: each row
  // gains an empty country code cell. An empty list stays empty, a four-column one as it is.
  static QString MigrateCountries(const QString& countries);
  // The default of a value list: the localised text of `key` with its line ends turned into CR.
  static QString DefaultList(const QString& key);

  claLink& ConditionsLink() const { return *mConditionsLink; }
  claLink& AdditionalConditionsLink() const { return *mAdditionalConditionsLink; }
  claEffects& Effects() const { return *mEffects; }
  claBackground& CurtainBackground() const { return *mCurtainBackground; }
  claFont& StoreFont() const { return *mStoreFont; }
  claPadding& StorePadding() const { return *mStorePadding; }
  claBackground& StoreBackground() const { return *mStoreBackground; }
  claBorder& StoreBorder() const { return *mStoreBorder; }
  claFont& ButtonFont() const { return *mButtonFont; }
  claFont& LinkFont() const { return *mLinkFont; }
  claEffects& LinkEffects() const { return *mLinkEffects; }

  // Whether an address is one of PayPal's own REST interfaces (live or sandbox) over https: the
  // only places the shop's PayPal credentials may go.
  static bool IsPaypalAddress(const QString& address);
  // The PayPal interface the shop talks to: the sandbox while "PaypalSandbox" is on, else the
  // address setting.
  QString PaypalAddress() const;

  // Typed reads of the record's settings (the prefix goes in front of `name`).
  QString Text(QStringView name) const;
  bool Switch(QStringView name) const;
  qint64 Integer(QStringView name) const;
  double Number(QStringView name) const;

 protected:
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;

 private:
  // The tax rows named as the country list names their countries (see claShopCountries).
  void NameTaxRowsAsCountries();

  std::unique_ptr<claLink> mConditionsLink;
  std::unique_ptr<claLink> mAdditionalConditionsLink;
  std::unique_ptr<claEffects> mEffects;
  std::unique_ptr<claBackground> mCurtainBackground;
  std::unique_ptr<claFont> mStoreFont;
  std::unique_ptr<claPadding> mStorePadding;
  std::unique_ptr<claBackground> mStoreBackground;
  std::unique_ptr<claBorder> mStoreBorder;
  std::unique_ptr<claFont> mButtonFont;
  std::unique_ptr<claFont> mLinkFont;
  std::unique_ptr<claEffects> mLinkEffects;
};
