#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a country of a shop is, for its tax: the country list of the shop settings names each
// country the customer can choose (name, shipping fee, free-shipping value, code), and each tax
// table (the shop's, a product's) has a row per country (name, rate, rate with a VAT id). A tax row
// stands for a country when it names it as the list does (letter case and surrounding blanks
// aside), or when both names are names of the same country in the program's languages: the
// program's default country lists, one per language, give each name its code ("Germany",
// "Deutschland" -> "DE"). A country of the list that carries a code of its own is that code.
//
// The checkout finds a customer's row by the country's key (its code, else its name), never by a
// neighbouring row: a country without a row pays no tax, and the build tells the owner of it.
//
// Any thread: the known names are read once per language table and kept under a lock.
class claShopCountries {
 public:
  struct Country {
    QString name;
    QString code;  // the list's own code cell, else the code the program's languages give the name
  };

  // The countries of a "Countries" value in their list order, empty rows left out as the checkout
  // leaves them out, so that a country's place here is its place in the checkout's choice.
  static QList<Country> Parse(const QString& countries);
  // The code of a country name in any of the program's languages; empty for a name none knows.
  static QString KnownCode(const QString& name);
  // The place in `countries` of the country a tax row's country cell stands for; -1 for none.
  static qsizetype CountryOfRow(const QString& cell, const QList<Country>& countries);

  // A tax table as the checkout reads it: each row's country cell the key of its country (the
  // country of `countries` it stands for, else the known code of its name); a row of no country
  // either way keeps its name.
  static QString TaxForCheckout(const QString& tax, const QList<Country>& countries);
  // A country list as the checkout reads it: an empty code cell filled with the known code.
  static QString CountriesForCheckout(const QString& countries);
  // The names of the countries of `countries` that no row of `tax` stands for, in list order.
  static QStringList WithoutTaxRow(const QString& tax, const QList<Country>& countries);
  // `tax` with each row's country cell named as `countries` names that country; rows of no
  // country of the list stay. For a project whose tax table kept another language's names.
  static QString NamedAsList(const QString& tax, const QList<Country>& countries);
};
