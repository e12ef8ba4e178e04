// A shop's tax rows go by the countries of its country list: by the list's own names, by another
// of the program's languages' name for the same country, never by a neighbouring row; a site made
// from a design names both lists in the program's language, an older project's tax table is
// renamed after its country list on open (a design's too), and the build names every country
// without a row.
#include "claShopFixture.h"
#include "claProjectFile.h"
#include "claShopCountries.h"

#include <QBuffer>
#include <functional>

#include <gtest/gtest.h>

namespace {
const QString kEnglish = QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt");
const QString kGerman = QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt");

struct EnglishAfterwards {
  ~EnglishAfterwards() { Multilingual::LoadLanguageFile(kEnglish); }
};

QByteArray Written(claProject& project, bool design) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  claProjectFile::Write(project, buffer, design);
  return bytes;
}

claProjectFile::ReadResult ReadBack(const QByteArray& bytes, bool design) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return claProjectFile::Read(buffer, design, QStringLiteral("shop.svp"));
}

// A project file needs a page.
void AddPage(claProject& project) {
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("index"));
  claSiteFixtures::AddArea(project, *page, 980, 400);
}

QString GlobalText(claProject& project, QStringView name) { return project.GlobalCartProperties().Text(name); }
}  // namespace

TEST(ShopCountries, ATaxRowStandsForTheCountryItNamesInAnyLanguage) {
  EnglishAfterwards english;
  Multilingual::LoadLanguageFile(kGerman);
  const QList<claShopCountries::Country> list = claShopCountries::Parse(
      QStringLiteral("Deutschland\t4.90\t50\tDE\r\rÖsterreich\t9.90\t100\t\rKosovo\t9.90\t100\tXK\rLiechtenstein\t9\t0\tLI"));
  ASSERT_EQ(list.size(), 4);  // the empty row is no country, as in the checkout's choice
  EXPECT_EQ(list[1].code, QStringLiteral("AT"));  // an older list's empty code: the name's
  const struct {
    const char* name;
    const char* cell;
    qsizetype country;
  } cases[] = {
      {"the list's own name", "Deutschland", 0},
      {"letter case and blanks aside", "  österreich ", 1},
      {"the English name of a listed country", "Austria", 1},
      {"the English name of a listed country with a code", "Germany", 0},
      {"a name only the list knows", "kosovo", 2},
      {"a known country the list lacks", "Switzerland", -1},
      {"a name nobody knows", "Atlantis", -1},
      {"an empty cell", "", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(claShopCountries::CountryOfRow(QString::fromUtf8(c.cell), list), c.country) << c.name;

  const QString tax = QStringLiteral("Germany\t19\t7\rSchweiz\t8.1\t0\rAtlantis\t5\t0\rkosovo\t18\t0");
  EXPECT_EQ(claShopCountries::TaxForCheckout(tax, list), QStringLiteral("DE\t19\t7\rCH\t8.1\t0\rAtlantis\t5\t0\rXK\t18\t0"));
  EXPECT_EQ(claShopCountries::WithoutTaxRow(tax, list), QStringList({QStringLiteral("Österreich"), QStringLiteral("Liechtenstein")}));
  EXPECT_EQ(claShopCountries::NamedAsList(tax, list),
            QStringLiteral("Deutschland\t19\t7\rSchweiz\t8.1\t0\rAtlantis\t5\t0\rkosovo\t18\t0"));
  EXPECT_EQ(claShopCountries::CountriesForCheckout(QStringLiteral("Österreich\t9.90\t100\t\rAtlantis\t1\t0")),
            QStringLiteral("Österreich\t9.90\t100\tAT\rAtlantis\t1\t0"));
}

// A new site in German from a design made in English: the country list takes the German
// program's names, and the design's own tax rates stand under the same names.
TEST(ShopCountries, ADesignTakesBothListsInTheProgramsLanguage) {
  EnglishAfterwards english;
  Multilingual::LoadLanguageFile(kEnglish);
  claProject made;
  AddPage(made);
  made.GlobalCartProperties().Dyn()->Assign(u"GlobalCartTax", QStringLiteral("Germany\t19\t7\rAustria\t20\t10"));
  const QByteArray design = Written(made, true);
  Multilingual::LoadLanguageFile(kGerman);
  const claProjectFile::ReadResult read = ReadBack(design, true);
  ASSERT_TRUE(read.project) << read.error.toStdString();
  EXPECT_EQ(GlobalText(*read.project, u"Countries"), claCartProperties::DefaultList(QStringLiteral("CartDefaultCountries")));
  EXPECT_EQ(GlobalText(*read.project, u"Tax"), QStringLiteral("Deutschland\t19\t7\rÖsterreich\t20\t10"));
}

// A project saved before both lists went together: its tax rows take the country list's names on
// open and the owner is told; a project whose lists agree opens as it was.
TEST(ShopCountries, AnOlderProjectsTaxRowsAreNamedAfterItsCountryList) {
  EnglishAfterwards english;
  Multilingual::LoadLanguageFile(kGerman);
  const struct {
    const char* name;
    const char* tax;
    const char* opened;
    bool told;
  } cases[] = {
      {"English rows, German list", "Germany\t19\t7\rAustria\t20\t10\rSwitzerland\t8.1\t2.5",
       "Deutschland\t19\t7\rÖsterreich\t20\t10\rSchweiz\t8.1\t2.5", true},
      {"one row in English", "Deutschland\t19\t0\rAustria\t20\t0", "Deutschland\t19\t0\rÖsterreich\t20\t0", true},
      {"the lists agree", "Deutschland\t19\t0\rSchweiz\t8.1\t0", "Deutschland\t19\t0\rSchweiz\t8.1\t0", false},
      {"a row of no listed country stays", "Atlantis\t5\t0", "Atlantis\t5\t0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    claProject project;
    AddPage(project);
    project.GlobalCartProperties().Dyn()->Assign(u"GlobalCartTax", QString::fromUtf8(c.tax));
    const claProjectFile::ReadResult read = ReadBack(Written(project, false), false);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    EXPECT_EQ(GlobalText(*read.project, u"Tax"), QString::fromUtf8(c.opened));
    EXPECT_EQ(read.project->ChangedByLoad, c.told);
    EXPECT_EQ(read.project->LoadNotes.size(), c.told ? 1 : 0) << read.project->LoadNotes.join(u'\n').toStdString();
  }
}

namespace {
// Builds a shop of one product made by `shop`, and checks the build's warnings of tax tables:
// none when `untaxed` is empty, else one that ends with it, names the page and, when given, the
// product `product`.
void ExpectTaxWarning(const std::function<void(claShopFixture&, claItemProduct&)>& shop, const char* untaxed, const char* product = "") {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  f.AddCart(page);
  claItemProduct* item = f.AddProduct(page, QStringLiteral("TEA"), QStringLiteral("Green tea"), 4.5);
  f.Shop().Dyn()->Assign(f.Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
  shop(f, *item);
  const std::unique_ptr<claCreateWebsite> website = f.Build();
  ASSERT_TRUE(website) << f.host.reports.join(u'\n').toStdString();
  const QStringList warnings = website->Warnings().filter(QStringLiteral("tax table"));
  if (*untaxed == 0) {
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    return;
  }
  ASSERT_EQ(warnings.size(), 1) << website->Warnings().join(u'\n').toStdString();
  EXPECT_TRUE(warnings[0].endsWith(QString::fromUtf8(untaxed))) << warnings[0].toStdString();
  if (*product) EXPECT_TRUE(warnings[0].contains(u'"' + QString::fromUtf8(product) + u'"')) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains(u'"' + f.project->GetListPageName(page->Dyn().GetInt(u"Id")) + u'"')) << warnings[0].toStdString();
}
}  // namespace

TEST(ShopCountries, TheBuildNamesEveryCountryWithoutATaxRow) {
  const struct {
    const char* name;
    bool hasTax;
    const char* tax;
    const char* untaxed;  // empty: no warning
  } cases[] = {
      {"every country has its row", true, "Germany\t19\t0\rAustria\t20\t0\rSwitzerland\t8.1\t0", ""},
      {"a row in another language counts", true, "Deutschland\t19\t0\rÖsterreich\t20\t0\rSchweiz\t8.1\t0", ""},
      {"two countries without a row", true, "Austria\t20\t0", "Germany, Switzerland"},
      {"no tax at all", false, "Austria\t20\t0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTaxWarning(
        [&](claShopFixture& f, claItemProduct&) {
          claDynamicVariables& d = *f.Shop().Dyn();
          d.Assign(f.Shop().KeyOf(u"HasTax"), c.hasTax);
          d.Assign(f.Shop().KeyOf(u"Tax"), QString::fromUtf8(c.tax));
        },
        c.untaxed);
  }
}

// A product's own tax table stands in for the shop's on its lines: a country of the shop's list
// that it lacks pays no tax on that product, which the build names, whatever the shop's table says.
TEST(ShopCountries, TheBuildNamesEveryCountryAProductsOwnTableLacks) {
  const struct {
    const char* name;
    bool ownTax;
    const char* tax;
    const char* untaxed;  // empty: no warning
  } cases[] = {
      {"the product's table has every country", true, "Germany\t7\t0\rAustria\t10\t0\rSwitzerland\t2.6\t0", ""},
      {"a row in another language counts", true, "Deutschland\t7\t0\rÖsterreich\t10\t0\rSchweiz\t2.6\t0", ""},
      {"one country without a row", true, "Germany\t7\t0\rSwitzerland\t2.6\t0", "Austria"},
      {"an empty table", true, "", "Germany, Austria, Switzerland"},
      {"no table of its own", false, "Germany\t7\t0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTaxWarning(
        [&](claShopFixture& f, claItemProduct& product) {
          claDynamicVariables& d = *f.Shop().Dyn();
          d.Assign(f.Shop().KeyOf(u"HasTax"), true);
          d.Assign(f.Shop().KeyOf(u"Tax"), QStringLiteral("Germany\t19\t0\rAustria\t20\t0\rSwitzerland\t8.1\t0"));
          product.Dyn().Assign(u"HasTax", c.ownTax);
          product.Dyn().Assign(u"Tax", QString::fromUtf8(c.tax));
        },
        c.untaxed, "Green tea");
  }
}
