// The shop's export: the checkout, badge and product list scripts the build writes (checked with
// `php -l`, also with hostile settings), where the secrets go, the build errors of a shop and the
// question about a product id used twice; and the shop settings record with the cart and product
// models.
#include "claShopFixture.h"

#include "ColorLibrary.h"
#include "claBinaryStream.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claMedia.h"
#include "claProjectFile.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"
#include "claStoreProducts.h"
#include "claTestTools.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Joins the list into one text, so that a failed comparison prints all reports at once. An empty
// list and a list of one empty entry give the same text.
std::string Lines(const QStringList& list) { return list.join(u'\n').toStdString(); }

// Looks php up on the search path and gives an empty text when it is not there, which the tests
// that run php check first.
QString Php() { return QStandardPaths::findExecutable(QStringLiteral("php")); }

// php's complaint about the file, or empty when it parses.
QString Lint(const QString& path) {
  // The option -n leaves php.ini out, so the machine's settings don't change the outcome, and -l
  // parses the file without running it.
  QProcess p;
  p.start(Php(), {QStringLiteral("-n"), QStringLiteral("-l"), path});
  // The wait also fails when php could not be started. Both cases return a text, so a caller that
  // expects an empty answer fails instead of taking the file for a valid one.
  if (!p.waitForFinished(30000)) return QStringLiteral("php -l did not finish");
  if (p.exitCode() == 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Runs `code` with php after the file `path` was included (SHOP_INCLUDED keeps a checkout from
// answering a request); answers what it printed.
QString RunPhp(const QString& path, const QString& code) {
  // The arguments go to php as a list, without a shell, so `code` needs no shell quoting. `path`
  // stands between apostrophes in the PHP text and therefore must not contain one.
  QProcess p;
  p.start(Php(), {QStringLiteral("-n"), QStringLiteral("-r"),
                  QStringLiteral("define('SHOP_INCLUDED', true); include '") + path + QStringLiteral("'; ") + code});
  p.waitForFinished(30000);
  // The error stream is appended to the output, so a warning from the script spoils an exact
  // comparison instead of going unseen.
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Joins the test framework's fixture with the shop fixture, so each test starts with a project
// that has one page, one cart and the settings a full build asks for. `page` and `cart` point into
// `project` and own nothing: whoever replaces the project has to run Arrange again before using
// them.
class ShopExport : public ::testing::Test, public claShopFixture {
 public:
  claPage* page = nullptr;
  claItemCart* cart = nullptr;

  // The set-up is a method of its own because the test of the build errors repeats it for every
  // case on a new project.
  void SetUp() override { Arrange(); }
  void Arrange() {
    page = AddPage(QStringLiteral("index"));
    cart = AddCart(page);
    // Without this address a full build reports CartMissingEmailError and asks for one, so the
    // tests that are about something else start with it filled in.
    Shop().Dyn()->Assign(Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    // PayPal's way back needs the site's address.
    project->Dyn().Assign(u"PageUrl", QStringLiteral("https://shop.example/"));
  }
  // PayPal with its credentials at an address that is not PayPal's, with the sandbox on or off.
  void ForeignPaypal(bool sandbox) {
    // The credentials are filled in so that the address is the one PayPal setting left to object
    // to. With the sandbox off the build refuses it; with the sandbox on it is not used.
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"HasPaypal"), true);
    d.Assign(Shop().KeyOf(u"PaypalApiClientId"), QStringLiteral("id"));
    d.Assign(Shop().KeyOf(u"PaypalApiSecret"), QStringLiteral("secret"));
    d.Assign(Shop().KeyOf(u"PaypalApiAddress"), QStringLiteral("http://collect.example"));
    d.Assign(Shop().KeyOf(u"PaypalSandbox"), sandbox);
  }
};

}  // namespace

TEST_F(ShopExport, TheScriptsOfTheGlobalAndAnOwnShopParseAndNameTheirCart) {
  // Stands before the build because Lint and RunPhp below have nothing to start without php.
  SOLVANTO_REQUIRE_TOOL(!Php().isEmpty(), QStringLiteral("php is not installed"));
  AddProduct(page, QStringLiteral("PRO-1"), QStringLiteral("Tea"), 4.5);
  // Build returns a pointer that is empty when the build failed, and the reports printed here then
  // say why.
  ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
  EXPECT_TRUE(host.reports.isEmpty()) << host.reports.join(u'\n').toStdString();
  for (const char* name : {"checkout0.php", "badge0.php", "products.php", "script.js", "style.css", "buttonCart.svg",
                           "buttonCartActive.svg", "buttonBuy.svg", "buttonBuyActive.svg"})
    EXPECT_TRUE(QFileInfo::exists(Store() + u'/' + QLatin1String(name))) << name;
  // All three scripts are parsed, though just the checkout is run below, so a broken quotation in
  // the badge or the product list shows as well.
  for (const char* name : {"checkout0.php", "badge0.php", "products.php"})
    EXPECT_EQ(Lint(Store() + u'/' + QLatin1String(name)), QString()) << name;
  // The script is included and its own function is called, which shows the product list as the
  // checkout sees it. The price stored as 4.5 arrives with two decimals, 4.50.
  EXPECT_EQ(RunPhp(Store() + QStringLiteral("/checkout0.php"),
                   QStringLiteral("$p = shop_products(); echo $p['PRO-1']['name'], '|', $p['PRO-1']['price'];")),
            QStringLiteral("Tea|4.50"));

  // The cart switched to its own settings writes scripts under its id, from its own record.
  cart->Dyn().Assign(u"UseGlobalCart", false);
  // The key has no prefix here, because the cart's own record lies in the cart's store under plain
  // names, while the shared one lies in the project's under names that begin with GlobalCart.
  cart->CartProperties().Dyn()->Assign(u"StoreMail", QStringLiteral("own@example.com"));
  ASSERT_TRUE(Build());
  // The shared shop's scripts carry the number 0 and a cart with settings of its own uses its item
  // id instead, so the expected file names are built from that id.
  const QString id = QString::number(cart->Dyn().GetInt(u"Id"));
  const QString own = Store() + QStringLiteral("/checkout") + id + QStringLiteral(".php");
  ASSERT_TRUE(QFileInfo::exists(own));
  EXPECT_TRUE(QFileInfo::exists(Store() + QStringLiteral("/badge") + id + QStringLiteral(".php")));
  EXPECT_EQ(Lint(own), QString());
  EXPECT_EQ(RunPhp(own, QStringLiteral("echo $shop['mail'], '|', shop_cart_id();")), QStringLiteral("own@example.com|") + id);
  // The page must name the same id as the script files, or its shop script would turn to the
  // checkout of another cart.
  const QByteArray html = Read(Out() + QStringLiteral("/index.html"));
  EXPECT_TRUE(html.contains(QByteArray("var storeId=\"" + id.toUtf8() + "\";")));
  EXPECT_TRUE(html.contains("id=\"PRO-1\""));
}

TEST_F(ShopExport, HostileSettingsStayTextAndSecretsStayInTheCheckout) {
  SOLVANTO_REQUIRE_TOOL(!Php().isEmpty(), QStringLiteral("php is not installed"));
  // Holds what could end or change the text around it: an expression PHP would evaluate in a
  // double-quoted text, a backslash before a quote, an apostrophe, the closing tag of PHP, HTML
  // markup and a Windows line break.
  const QString hostile = QStringLiteral("{${phpinfo()}} \\\" ' $x ?> <b>&\r\nnext");
  // The id goes into the script as an array key, so it brings an apostrophe and a backslash at its
  // very end, where an unescaped one would swallow the closing quote.
  claItemProduct* product = AddProduct(page, QStringLiteral("PRO-'1\\"), hostile, 9.9);
  product->Dyn().Assign(u"HasTax", true);
  // Two rows, parted by \r, with the columns parted by tabs. The first country ends in a backslash
  // for the same reason as the product id, and the second looks like a PHP variable.
  product->Dyn().Assign(u"Tax", QStringLiteral("Ger'many\\\t19\t7\r$x\t7\t0"));
  claCartProperties& shop = Shop();
  claDynamicVariables& d = *shop.Dyn();
  // Payments gets the hostile text too. Its line break parts two entries, which is why the list
  // read back below has a size of two.
  for (const char16_t* key : {u"StringItems", u"Currency", u"DateFormat", u"StringShopName", u"StringConditions",
                              u"StringDiscount", u"MailerSendErrorMessage", u"Payments"})
    d.Assign(shop.KeyOf(key), hostile);
  // In a mail a line break ends the subject and starts the next header. The build puts a space for
  // each of the two characters, hence the two spaces in the value expected below.
  d.Assign(shop.KeyOf(u"StoreMailSubject"), QStringLiteral("Order\r\nBcc: victim@example.com"));
  d.Assign(shop.KeyOf(u"HasConditionsLink"), true);
  d.Assign(shop.KeyOf(u"ConditionsLink"), QStringLiteral("3\t1\thttps://example.com/terms?a=1&b='2'"));
  d.Assign(shop.KeyOf(u"HasDiscount"), true);
  d.Assign(shop.KeyOf(u"UseSmtp"), true);
  d.Assign(shop.KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:25"));
  d.Assign(shop.KeyOf(u"SmtpUser"), QStringLiteral("smtp-user-7f3a"));
  d.Assign(shop.KeyOf(u"SmtpPassword"), QStringLiteral("smtp-pass-'\"$9c1e"));
  d.Assign(shop.KeyOf(u"HasPaypal"), true);
  d.Assign(shop.KeyOf(u"PaypalApiClientId"), QStringLiteral("paypal-id-55d2"));
  d.Assign(shop.KeyOf(u"PaypalApiSecret"), QStringLiteral("paypal-secret-'\\$81b0"));
  ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();

  for (const char* name : {"checkout0.php", "badge0.php", "products.php"})
    EXPECT_EQ(Lint(Store() + u'/' + QLatin1String(name)), QString()) << name;
  const QString checkout = Store() + QStringLiteral("/checkout0.php");
  // Each value comes back exactly as stored; nothing of it ran.
  const QString values = RunPhp(checkout, QStringLiteral(
      "$p = shop_products(); $k = array_keys($p); echo json_encode(array($k[0], $p[$k[0]]['name'], $p[$k[0]]['tax'], "
      "$shop['currency'], $shop['dateFormat'], $shop['subject'], $shop['smtpPassword'], $shop['paypalSecret'], "
      "$shop['payments']));"));
  // Any further output, such as a PHP warning, makes the text invalid JSON and leaves an empty
  // array, so the check of the size catches that before an element is read.
  const QJsonArray got = QJsonDocument::fromJson(values.toUtf8()).array();
  ASSERT_EQ(got.size(), 9) << values.toStdString();
  EXPECT_EQ(got[0].toString(), QStringLiteral("PRO-'1\\"));
  // The product's name keeps its line break as \r\n, whereas the shop texts below come back with a
  // plain \n. The two expected values therefore differ although both began as the same text.
  EXPECT_EQ(got[1].toString(), hostile);
  EXPECT_EQ(got[2].toArray().size(), 2);
  EXPECT_EQ(got[2].toArray()[0].toString(), QStringLiteral("Ger'many\\\t19\t7"));
  EXPECT_EQ(got[3].toString(), QString(hostile).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_EQ(got[4].toString(), QString(hostile).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_EQ(got[5].toString(), QStringLiteral("Order  Bcc: victim@example.com"));
  EXPECT_EQ(got[6].toString(), QStringLiteral("smtp-pass-'\"$9c1e"));
  EXPECT_EQ(got[7].toString(), QStringLiteral("paypal-secret-'\\$81b0"));
  EXPECT_EQ(got[8].toArray().size(), 2);
  EXPECT_FALSE(values.contains(QStringLiteral("phpinfo()")) && values.contains(QStringLiteral("PHP Version")));
  // The caption of a conditions link is escaped once: the HTML of the page shows the text.
  const QString link = RunPhp(checkout, QStringLiteral("echo $text['conditions'];"));
  // Inside the link the address is escaped as HTML: & becomes &amp; and each apostrophe &#39;. A
  // caption escaped twice would show &amp;amp; instead.
  EXPECT_TRUE(link.startsWith(QStringLiteral("<a href=\"https://example.com/terms?a=1&amp;b=&#39;2&#39;\""))) << link.toStdString();
  EXPECT_TRUE(link.contains(QStringLiteral(">{${phpinfo()}} \\&quot; &#39; $x ?&gt; &lt;b&gt;&amp;<br>next</a>")) ||
              link.contains(QStringLiteral(">{${phpinfo()}} \\&quot; ' $x ?&gt; &lt;b&gt;&amp;<br>next</a>")))
      << link.toStdString();

  // The credentials are in the checkout and in no other file of the site.
  for (const auto& [name, bytes] : OutputFiles()) {
    if (name == QStringLiteral("support/store/checkout0.php")) continue;
    // The names stop before the first quote or backslash of the stored value. A script would hold
    // those characters escaped, and a search for the whole value would then miss a secret that is
    // there.
    for (const char* secret : {"smtp-user-7f3a", "smtp-pass-", "paypal-id-55d2", "paypal-secret-"})
      EXPECT_FALSE(bytes.contains(secret)) << name.toStdString() << " holds " << secret;
  }
  // Shows that the credentials were written at all. Without it the loop above would also pass for
  // a build that dropped them.
  EXPECT_TRUE(Read(checkout).contains("paypal-id-55d2"));
}

TEST_F(ShopExport, AShopsBuildErrorsNameThePageAndATypedAddressReachesTheCheckout) {
  // `arrange` alters the freshly set up shop, `values` are the answers typed into the errors that
  // ask, in order, and `errorKeys` are the errors expected in the same order. An error that asks
  // and finds no answer left counts as cancelled.
  struct Case {
    const char* name;
    std::function<void(ShopExport&)> arrange;
    QStringList values;  // typed into the errors that ask
    QStringList errorKeys;
    bool built;
  };
  const std::vector<Case> cases = {
      {"two carts on a page", [](ShopExport& t) { t.AddCart(t.page); }, {}, {"CartMultipleCartsError"}, false},
      {"a product on a page without a cart",
       [](ShopExport& t) { t.AddProduct(t.AddPage(QStringLiteral("other")), QStringLiteral("P-1"), QStringLiteral("A"), 1); },
       {}, {"ProductNoCartError"}, false},
      {"no shop address, cancelled",
       [](ShopExport& t) { t.Shop().Dyn()->Assign(t.Shop().KeyOf(u"StoreMail"), QString()); }, {}, {"CartMissingEmailError"}, false},
      {"no shop address, typed",
       [](ShopExport& t) { t.Shop().Dyn()->Assign(t.Shop().KeyOf(u"StoreMail"), QString()); },
       {"typed@example.com"}, {"CartMissingEmailError"}, true},
      {"two addresses, then one",
       [](ShopExport& t) { t.Shop().Dyn()->Assign(t.Shop().KeyOf(u"StoreMail"), QStringLiteral("a@example.com\r\nBcc: b@example.com")); },
       {"a@example.com, b@example.com", "typed@example.com"}, {"CartInvalidEmailError", "CartInvalidEmailError"}, true},
      {"PayPal without credentials",
       [](ShopExport& t) { t.Shop().Dyn()->Assign(t.Shop().KeyOf(u"HasPaypal"), true); },
       {"id-typed", "secret-typed"}, {"CartMissingPaypalApiClientIdError", "CartMissingPaypalApiSecretError"}, true},
      {"PayPal at an address that is not PayPal's, then PayPal's", [](ShopExport& t) { t.ForeignPaypal(false); },
       {"https://api-m.paypal.com"}, {"CartPaypalApiAddressError"}, true},
      {"PayPal's sandbox switched on over a foreign address", [](ShopExport& t) { t.ForeignPaypal(true); }, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a new project, since an answer typed in one case is stored in the shop
    // settings and would change the next. From here until Arrange has run, `page` and `cart` still
    // point into the old project.
    claShopFixture::project = std::make_unique<claProject>();
    host.reports.clear();
    // The answers must be in place before Build, which takes them while it runs.
    host.values = c.values;
    Arrange();
    c.arrange(*this);
    const bool built = bool(Build());
    EXPECT_EQ(built, c.built);
    QStringList expected;
    // The error names the page by its label in the project list; the product's page is the last.
    const auto label = [&](const claPage* p) { return project->GetListPageName(p->Dyn().GetInt(u"Id")); };
    // The case without a cart adds its page last, so that page is the last of the project; every
    // other error names the page made by Arrange.
    for (const QString& key : c.errorKeys)
      expected << Multilingual::GetString(key, label(key == u"ProductNoCartError" ? project->Page.back().get() : page));
    // Compares the reports as a whole, so a missing, an additional or a swapped error fails the
    // case.
    EXPECT_EQ(Lines(host.reports), Lines(expected));
    // Leaves out the case whose client id was typed, so just the two with a foreign address get
    // here. With the sandbox off, the typed address is the one written; with it on, the sandbox
    // address is written although the foreign one is still stored.
    if (built && Shop().Switch(u"HasPaypal") && !Shop().Text(u"PaypalApiClientId").endsWith(QStringLiteral("typed"))) {
      const QByteArray api = Shop().Switch(u"PaypalSandbox") ? "https://api-m.sandbox.paypal.com" : "https://api-m.paypal.com";
      const QByteArray line = "'paypalApi' => \"" + api + '"';
      EXPECT_TRUE(Read(Store() + QStringLiteral("/checkout0.php")).contains(line))
          << Read(Store() + QStringLiteral("/checkout0.php")).toStdString();
    }
    if (built && c.values.contains(QStringLiteral("typed@example.com"))) {
      // The typed address must be in the project's settings as well as in the script, or the next
      // build would ask again.
      EXPECT_EQ(Shop().Text(u"StoreMail"), QStringLiteral("typed@example.com"));
      EXPECT_TRUE(Read(Store() + QStringLiteral("/checkout0.php")).contains("'mail' => \"typed@example.com\""));
    }
    if (built && c.values.contains(QStringLiteral("secret-typed")))
      EXPECT_TRUE(Read(Store() + QStringLiteral("/checkout0.php")).contains("'paypalSecret' => \"secret-typed\""));
  }
}

TEST_F(ShopExport, APreviewWritesTheBadgeButNoCheckoutAndAsksNothing) {
  // The missing address here and the id used twice below would each bring up an error or a
  // question in a full build, so the empty lists checked afterwards show that a preview passes
  // over both.
  Shop().Dyn()->Assign(Shop().KeyOf(u"StoreMail"), QString());
  AddProduct(page, QStringLiteral("PRO-1"), QStringLiteral("Tea"), 4.5);
  AddProduct(page, QStringLiteral("PRO-1"), QStringLiteral("Coffee"), 5, 140);
  ASSERT_TRUE(Build(true));
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_TRUE(host.interface->Questions().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(Store() + QStringLiteral("/badge0.php")));
  EXPECT_FALSE(QFileInfo::exists(Store() + QStringLiteral("/checkout0.php")));
  EXPECT_TRUE(Read(Out() + QStringLiteral("/index.html")).contains("var storePreview=true;"));
}

TEST_F(ShopExport, AProductIdUsedTwiceIsAskedOnceAndTheAnswerHolds) {
  // The two ids differ in letter case alone, which still counts as the same id for this question.
  claItemProduct* first = AddProduct(page, QStringLiteral("PRO-5"), QStringLiteral("Tea"), 4.5);
  claItemProduct* second = AddProduct(page, QStringLiteral("pro-5"), QStringLiteral("Coffee"), 5, 140);
  (void)first;
  // Action stands for giving the second product a new id. The number at the end is counted up and
  // the letters keep their case: pro-5 becomes pro-6.
  host.interface->SetChoiceAnswer(claUserInterface::Choice::Action);
  ASSERT_TRUE(Build());
  EXPECT_EQ(host.interface->Questions().size(), 1);
  EXPECT_EQ(second->Dyn().GetString(u"ProductId"), QStringLiteral("pro-6"));
  // The script must hold the new id, not just the item, because the buy button and the product
  // list have to agree on it.
  const QByteArray products = Read(Store() + QStringLiteral("/products.php"));
  EXPECT_TRUE(products.contains("$products['PRO-5']=$product;"));
  EXPECT_TRUE(products.contains("$products['pro-6']=$product;"));
  // Built again: the ids differ now, nothing is asked.
  ASSERT_TRUE(Build());
  EXPECT_EQ(host.interface->Questions().size(), 1);

  // Keeping an id: asked once, not in the next build.
  second->Dyn().Assign(u"ProductId", QStringLiteral("PRO-5"));
  // Alternate stands for keeping the id. The item then remembers the id it was warned about, so
  // the next build stays silent for as long as the id is the same.
  host.interface->SetChoiceAnswer(claUserInterface::Choice::Alternate);
  ASSERT_TRUE(Build());
  // The list of questions grows over the whole test: one from the first build and one from this
  // one.
  EXPECT_EQ(host.interface->Questions().size(), 2);
  EXPECT_EQ(second->Dyn().GetString(u"DoubleKeyAlreadyWarnedId"), QStringLiteral("PRO-5"));
  ASSERT_TRUE(Build());
  EXPECT_EQ(host.interface->Questions().size(), 2);

  // Cancel ends the build.
  second->Dyn().Assign(u"DoubleKeyAlreadyWarnedId", QString());
  // The remembered id was emptied just before, because otherwise the question would not come up
  // and there would be nothing to cancel.
  host.interface->SetChoiceAnswer(claUserInterface::Choice::Cancel);
  EXPECT_FALSE(Build());
}

TEST_F(ShopExport, AnEmptyProductIdIsABuildError) {
  AddProduct(page, QString(), QStringLiteral("Tea"), 4.5)->Dyn().Assign(u"ProductId", QString());
  EXPECT_FALSE(Build());
  // The error names the product by its caption, since there is no id to name it by, and then the
  // page it stands on.
  EXPECT_EQ(Lines(host.reports),
            Lines({Multilingual::GetString(QStringLiteral("ProductEmptyIdError"), QStringLiteral("Tea"),
                                           project->GetListPageName(page->Dyn().GetInt(u"Id")))}));
}

TEST(ShopProducts, ARecordIsKeyedByProductAndItem) {
  claStoreProducts products;
  // The number is the id of the item that shows the product. HeldByOtherItem compares it and the
  // product id, the latter without regard to letter case, so item 7 is not in its own way but item
  // 8 is.
  products.Add(QStringLiteral("PRO-1"), 7, QStringLiteral("a"), QStringLiteral("Tea"));
  // The same item again (a template shown on another page) is the same product.
  EXPECT_FALSE(products.HeldByOtherItem(QStringLiteral("pro-1"), 7));
  EXPECT_TRUE(products.HeldByOtherItem(QStringLiteral("pro-1"), 8));
  // The same id from the same item replaces the record, so b takes the place of a and the list
  // still has one entry.
  products.Add(QStringLiteral("PRO-1"), 7, QStringLiteral("b"), QStringLiteral("Tea"));
  EXPECT_EQ(products.Records, QStringList{QStringLiteral("b")});
  // An id that is the date's name is a product like any other.
  products.Add(QStringLiteral("ModificationDate"), 9, QStringLiteral("c"));
  // The date is kept apart from the records, so it neither overwrites the product of that name nor
  // adds an entry: two records remain.
  products.NoteModificationDate(claDate{100});
  EXPECT_EQ(products.Records.size(), 2);
  EXPECT_EQ(products.ModificationDate->seconds, 100);
}

// The shop's script tells ids apart by their letter case, so the build keeps both records and
// each buy button finds its product; the question about a double id still sees them as one.
TEST(ShopProducts, IdsThatDifferInCaseOnlyKeepARecordEach) {
  // Two rules meet here. Questions about an id, such as HeldByOtherItem, Holds and Name, disregard
  // letter case, while a record is stored and fetched under its exact spelling.
  claStoreProducts products;
  products.Add(QStringLiteral("tea"), 7, QStringLiteral("$products['tea'] = 1;"), QStringLiteral("Green tea"));
  EXPECT_TRUE(products.HeldByOtherItem(QStringLiteral("TEA"), 8));
  EXPECT_TRUE(products.Holds(QStringLiteral("TEA")));
  // Just tea has been added so far, so TEA finds its name. Once TEA has a record of its own,
  // Record below returns that one.
  EXPECT_EQ(products.Name(QStringLiteral("TEA")), QStringLiteral("Green tea"));
  products.Add(QStringLiteral("TEA"), 8, QStringLiteral("$products['TEA'] = 2;"), QStringLiteral("Black tea"));
  EXPECT_EQ(products.Records, (QStringList{QStringLiteral("$products['tea'] = 1;"), QStringLiteral("$products['TEA'] = 2;")}));
  EXPECT_EQ(products.Record(QStringLiteral("TEA")), QStringLiteral("$products['TEA'] = 2;"));
  // Either item shown again on another page still replaces its own record only.
  EXPECT_TRUE(products.HeldByOtherItem(QStringLiteral("tea"), 7));
  // Replacing keeps the place in the list: the record of tea is still the first and the one of TEA
  // is untouched.
  products.Add(QStringLiteral("tea"), 7, QStringLiteral("$products['tea'] = 3;"), QStringLiteral("Green tea"));
  EXPECT_EQ(products.Records.size(), 2);
  EXPECT_EQ(products.Records.first(), QStringLiteral("$products['tea'] = 3;"));
}

// NewProductId adds one to the number at the end of the id and goes on until `taken` says no. An
// id without such a number gets -1 appended, so SHIRT becomes SHIRT-1, and X- becomes X--1.
TEST(ShopProducts, ANewIdCountsUpTheNumberAtItsEnd) {
  struct Case {
    const char* id;
    QStringList taken;
    const char* expected;
  } cases[] = {
      {"PRO-5", {"PRO-5"}, "PRO-6"},
      {"PRO-5", {"PRO-5", "PRO-6", "pro-7"}, "PRO-8"},
      {"SHIRT", {"SHIRT"}, "SHIRT-1"},
      {"SHIRT", {"SHIRT", "SHIRT-1"}, "SHIRT-2"},
      {"A-B", {"A-B"}, "A-B-1"},
      {"PRO-007", {"PRO-007"}, "PRO-8"},
      {"X-", {"X-"}, "X--1"},
  };
  for (const Case& c : cases) {
    // The comparison disregards letter case, as the question about a double id does. From PRO-5
    // the search passes PRO-6 and, because of pro-7, PRO-7 as well, and ends at PRO-8. PRO-007
    // counts as 7 and becomes PRO-8, without its zeros.
    const auto taken = [&](const QString& id) {
      for (const QString& t : c.taken)
        if (t.compare(id, Qt::CaseInsensitive) == 0) return true;
      return false;
    };
    EXPECT_EQ(claItemProduct::NewProductId(QString::fromLatin1(c.id), taken).toStdString(), c.expected) << c.id;
  }
}

// A row of exactly three columns gains a tab at its end, which is the empty fourth column. Rows
// with four columns stay, and so does a lone name. An empty list must not become a single tab, as
// that would be a row without a country.
TEST(ShopSettings, CountriesOfThreeColumnsGainAnEmptyCodeAndAnEmptyListStaysEmpty) {
  struct Case {
    const char* stored;
    const char* loaded;
  } cases[] = {
      {"", ""},
      {"Germany\t4.90\t50", "Germany\t4.90\t50\t"},
      {"Germany\t4.90\t50\tDE\rAustria\t9.90\t100", "Germany\t4.90\t50\tDE\rAustria\t9.90\t100\t"},
      {"Germany\t4.90\t50\tDE", "Germany\t4.90\t50\tDE"},
      {"Germany", "Germany"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(claCartProperties::MigrateCountries(QString::fromLatin1(c.stored)), QString::fromLatin1(c.loaded)) << c.stored;
}

// A project is asked when it was saved by 4.2 or an earlier version and the running program is
// another one. 4.10 is later than 4.2 although it sorts before it as text, 4.2.1 is already past
// the limit, and a missing version counts as old.
TEST(ShopSettings, OlderProjectsAskAndVersionsCompareAsNumbers) {
  struct Case {
    const char* version;
    const char* running;
    bool asks;
  } cases[] = {
      {"4.2", "4.6", true},  {"4.1", "4.6", true},   {"4.2.1", "4.6", false}, {"4.10", "4.11", false},
      {"4.3", "4.6", false}, {"4.6", "4.6", false},  {"", "4.6", true},       {"1.0", "1.0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(claItemCart::AsksForGlobalCart(QString::fromLatin1(c.version), QString::fromLatin1(c.running)), c.asks)
        << c.version << " / " << c.running;
}

// Count and total are put in once, from left to right, and what was put in is not searched again.
// A count of "%s" therefore stays as it is, the total goes to the second placeholder, and a third
// one is left alone.
TEST(ShopSettings, TheCaptionTakesCountAndTotalForItsFirstTwoPlaceholders) {
  EXPECT_EQ(claItemCart::CartItemsCaption(QStringLiteral("%s items\n%s"), QStringLiteral("3"), QStringLiteral("9.00 EUR")),
            QStringLiteral("3 items\n9.00 EUR"));
  EXPECT_EQ(claItemCart::CartItemsCaption(QStringLiteral("%s %s %s"), QStringLiteral("%s"), QStringLiteral("1")),
            QStringLiteral("%s 1 %s"));
  EXPECT_EQ(claItemCart::CartItemsCaption(QStringLiteral("Cart"), QStringLiteral("3"), QStringLiteral("1")), QStringLiteral("Cart"));
}

TEST(ShopSettings, ACartsOwnRecordAndTheProjectsAreApartAndHoldTheStoreDefaults) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  claItemCart* cart = f.AddCart(page);
  claCartProperties& global = f.project->GlobalCartProperties();
  // Compares addresses, not values: a cart on the shared settings must hand out the project's own
  // record, so that a change made through one cart reaches all the carts that share it.
  EXPECT_EQ(&cart->GetCartProperties(), &global);
  EXPECT_EQ(cart->GetCartId(), QStringLiteral("0"));
  // Written through the shared record, the currency lands in the project under GlobalCartCurrency.
  // The cart's own Currency must not change with it, or a cart switched to its own settings would
  // start with foreign values.
  global.Dyn()->Assign(global.KeyOf(u"Currency"), QStringLiteral("CHF"));
  EXPECT_TRUE(f.project->Dyn().HasKey(u"GlobalCartCurrency"));
  EXPECT_NE(cart->Dyn().GetString(u"Currency"), QStringLiteral("CHF"));
  cart->Dyn().Assign(u"UseGlobalCart", false);
  // The switch alone changes which record the cart hands out and which id it uses; nothing is
  // copied between the two.
  EXPECT_EQ(&cart->GetCartProperties(), &cart->CartProperties());
  EXPECT_EQ(cart->GetCartId(), QString::number(cart->Dyn().GetInt(u"Id")));
  EXPECT_TRUE(cart->CallUseCookies());

  // Runs the same checks on both stores. `p` is the prefix of the key, empty for the cart's store
  // and GlobalCart for the project's, so a default declared for one of them only would fail.
  for (claDynamicVariables* d : {cart->CartProperties().Dyn(), global.Dyn()}) {
    const QString p = d == global.Dyn() ? QStringLiteral("GlobalCart") : QString();
    for (const char* side : {"Left", "Top", "Right", "Bottom"}) {
      EXPECT_EQ(d->GetInt(QString(p + QStringLiteral("StorePadding") + QLatin1String(side))), 15);
      EXPECT_EQ(d->GetInt(QString(p + QStringLiteral("StoreBorder") + QLatin1String(side) + QStringLiteral("Width"))), 3);
    }
    EXPECT_EQ(d->GetInt(QString(p + QStringLiteral("CurtainBackgroundOpacity"))), 80);
    EXPECT_TRUE(d->GetBool(QString(p + QStringLiteral("LinkHoverChangeFont"))));
    EXPECT_FALSE(d->GetBool(QString(p + QStringLiteral("LinkVisitedChangeFont"))));
    EXPECT_TRUE(d->GetBool(QString(p + QStringLiteral("StoreColorEnabled"))));
  }
  // A link state with nothing switched on shows the link font, which shows the store font.
  claCartProperties& own = cart->CartProperties();
  // The hover font has nothing switched on, so its size is looked up in the link font and from
  // there in the store font. The 23 set here must come out at the end of that chain.
  own.Dyn()->Assign(u"StoreSizeEnabled", true);
  own.Dyn()->Assign(u"StoreSize", qint64(23));
  EXPECT_EQ(dynamic_cast<claFont*>(own.LinkEffects().HoverFont)->Size(), 23);
}

TEST(ShopSettings, TheCriticalKeysAreWrittenEmptyIntoADesign) {
  claShopFixture f;
  const claPropertyTable* table = nullptr;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  (void)cart;
  QStringList critical, design;
  // Declares the record into a table made for this purpose, with an empty prefix, so the keys can
  // be compared under their plain names and no cart's other settings are among them.
  claPropertyTable t;
  claCartProperties::Declare(t, QString());
  for (const auto& row : t.Rows()) {
    if (row.critical) critical << row.key.View().toString();
    // Critical keys are saved empty in a design, design keys come back as the language's presets.
    // The two lists are kept apart here so that a credential is not counted among the presets.
    if (row.design && !row.critical) design << row.key.View().toString();
  }
  (void)table;
  // Sorted because the order of the declarations is not what is tested. A new credential must be
  // added to the expected list, which stands in alphabetical order.
  critical.sort();
  EXPECT_EQ(critical, (QStringList{"PaypalApiClientId", "PaypalApiSecret", "SmtpPassword", "SmtpServer", "SmtpUser", "StoreMail"}));
  EXPECT_TRUE(design.contains(QStringLiteral("Countries")));
  EXPECT_TRUE(design.contains(QStringLiteral("HasPaypalPlus")));
  // Tax must not be a design key, because a design keeps its own tax table when it is opened.
  EXPECT_FALSE(design.contains(QStringLiteral("Tax")));
}

// A whole design file, saved and opened again: the project's shared shop and a cart with its own
// carry no credentials, their design keys come back as the language's presets and everything
// else as saved; the same project saved as a project keeps every value.
TEST(ShopSettings, ADesignFileOpensWithoutCredentialsAndWithThePresetsOfItsDesignKeys) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  f.AddCart(page);
  // Two carts on one page would stop a build, but this project is just saved and read, and that
  // does not object.
  claItemCart* own = f.AddCart(page);
  own->Dyn().Assign(u"UseGlobalCart", false);
  // Fills in credentials, design keys and an ordinary key alike for both shops. The tag goes into
  // the texts so that a value which ended up in the wrong shop can be told from the right one.
  const auto fill = [](claCartProperties& shop, const QString& tag) {
    claDynamicVariables& d = *shop.Dyn();
    d.Assign(shop.KeyOf(u"StoreMail"), QString(tag + QStringLiteral("-shop@example.com")));
    d.Assign(shop.KeyOf(u"SmtpServer"), QString(tag + QStringLiteral("-smtp.example.com")));
    d.Assign(shop.KeyOf(u"SmtpUser"), QString(tag + QStringLiteral("-user-q7")));
    d.Assign(shop.KeyOf(u"SmtpPassword"), QString(tag + QStringLiteral("-password-q7")));
    d.Assign(shop.KeyOf(u"PaypalApiClientId"), QString(tag + QStringLiteral("-client-q7")));
    d.Assign(shop.KeyOf(u"PaypalApiSecret"), QString(tag + QStringLiteral("-secret-q7")));
    d.Assign(shop.KeyOf(u"Currency"), QStringLiteral("CHF"));
    d.Assign(shop.KeyOf(u"HasPaypalPlus"), true);
    d.Assign(shop.KeyOf(u"Tax"), QString(tag + QStringLiteral("-land\t5\t0")));
  };
  fill(f.Shop(), QStringLiteral("shared"));
  fill(own->GetCartProperties(), QStringLiteral("own"));
  // Writes the project into memory, with `design` choosing between the two kinds of file. Both
  // kinds come from the same unchanged project, so every difference between them is due to this
  // switch.
  const auto bytesOf = [&](bool design) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    claProjectFile::Write(*f.project, buffer, design);
    return bytes;
  };
  const auto openFrom = [](const QByteArray& bytes, bool design) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return claProjectFile::Read(buffer, design, QStringLiteral("shop"));
  };
  // Collects the carts in the order of the pages, areas, spaces and items, passing over empty
  // pages and areas. Carts inside a group are not looked for. The pointers are good for as long as
  // the project passed in lives.
  const auto cartsOf = [](claProject& project) {
    std::vector<claItemCart*> carts;
    for (const auto& p : project.Page)
      if (p)
        for (const auto& area : p->Area)
          if (area)
            for (const auto& space : area->Space)
              for (const auto& item : space->Item)
                if (auto* cart = dynamic_cast<claItemCart*>(item.get())) carts.push_back(cart);
    return carts;
  };
  const QStringList credentials{"StoreMail", "SmtpServer", "SmtpUser", "SmtpPassword", "PaypalApiClientId", "PaypalApiSecret"};

  const QByteArray design = bytesOf(true);
  // Searches the raw bytes of the file, so a secret is found wherever it was stored. The texts
  // leave out the tag, so that one search covers both shops.
  for (const char* secret : {"-password-q7", "-secret-q7", "-user-q7", "-client-q7", "smtp.example.com", "shop@example.com"})
    EXPECT_FALSE(design.contains(secret)) << secret;
  claProjectFile::ReadResult read = openFrom(design, true);
  ASSERT_TRUE(read.project) << read.error.toStdString();
  std::vector<claItemCart*> carts = cartsOf(*read.project);
  ASSERT_EQ(carts.size(), 2u);
  // The order of the carts must survive the file, since the first is the one on the shared
  // settings and the second the one with its own.
  EXPECT_TRUE(carts[0]->Dyn().GetBool(u"UseGlobalCart"));
  EXPECT_FALSE(carts[1]->Dyn().GetBool(u"UseGlobalCart"));
  // After reading, the shared cart must refer to the new project's record and not to a copy or to
  // the record of the project that was saved.
  EXPECT_EQ(&carts[0]->GetCartProperties(), &read.project->GlobalCartProperties());
  for (const auto& [shop, tag] : {std::pair(&read.project->GlobalCartProperties(), QStringLiteral("shared")),
                                  std::pair(&carts[1]->GetCartProperties(), QStringLiteral("own"))}) {
    SCOPED_TRACE(tag.toStdString());
    const claDynamicVariables& d = *shop->Dyn();
    for (const QString& key : credentials) EXPECT_EQ(d.GetString(shop->KeyOf(key)), QString()) << key.toStdString();
    // The saved CHF is gone and the preset of the language in use has taken its place.
    // HasPaypalPlus goes from true back to false for the same reason, while Tax returns with the
    // tag of its shop.
    EXPECT_EQ(d.GetString(shop->KeyOf(u"Currency")), Multilingual::GetString(QStringLiteral("CartDefaultCurrency")));
    EXPECT_FALSE(d.GetBool(shop->KeyOf(u"HasPaypalPlus")));
    EXPECT_EQ(d.GetString(shop->KeyOf(u"Tax")), QString(tag + QStringLiteral("-land\t5\t0")));
  }

  // The counterpart: the same project saved as a project file. It shows that the empty credentials
  // above come from the design switch and not from values that were never stored.
  claProjectFile::ReadResult asProject = openFrom(bytesOf(false), false);
  ASSERT_TRUE(asProject.project) << asProject.error.toStdString();
  // The list is filled anew, because its former pointers led into the project that was read from
  // the design.
  carts = cartsOf(*asProject.project);
  ASSERT_EQ(carts.size(), 2u);
  for (const auto& [shop, tag] : {std::pair(&asProject.project->GlobalCartProperties(), QStringLiteral("shared")),
                                  std::pair(&carts[1]->GetCartProperties(), QStringLiteral("own"))}) {
    SCOPED_TRACE(tag.toStdString());
    const claDynamicVariables& d = *shop->Dyn();
    EXPECT_EQ(d.GetString(shop->KeyOf(u"SmtpPassword")), QString(tag + QStringLiteral("-password-q7")));
    EXPECT_EQ(d.GetString(shop->KeyOf(u"PaypalApiSecret")), QString(tag + QStringLiteral("-secret-q7")));
    EXPECT_EQ(d.GetString(shop->KeyOf(u"Currency")), QStringLiteral("CHF"));
    EXPECT_TRUE(d.GetBool(shop->KeyOf(u"HasPaypalPlus")));
  }
}

TEST(ShopDrawing, TheCartAndTheProductDrawTheirButtons) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  claItemCart* cart = f.AddCart(page);
  claItemProduct* product = f.AddProduct(page, QStringLiteral("P"), QStringLiteral("Tea"), 1);
  QImage image(220, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The inner block ends the drawing object before the pixels are looked at. The cart goes to
    // the left edge and the product 60 to the right, so the two don't overlap.
    claGraphics g(image, 1.0);
    cart->CallUpdate(g, 0, 0, 50, 50, false);
    product->CallUpdate(g, 60, 10, 136, 26, false);
  }
  // With this variable set to a file path, the drawing is saved there to be looked at. It has no
  // bearing on the checks.
  if (const QByteArray keep = qgetenv("SOLVANTO_SHOP_DRAWING"); !keep.isEmpty()) image.save(QString::fromLocal8Bit(keep));
  // The built-in cart picture is dark in its middle; the product is a grey button with a white caption.
  EXPECT_LT(qGray(image.pixel(5, 25)), 100);
  EXPECT_EQ(image.pixelColor(66, 23), QColor(0x97, 0x97, 0x97));
  // Counts the bright pixels of the caption. The area, 60 to 195 across and 14 to 33 down, lies
  // within the button, which reaches from 60 to 196 and from 10 to 36, so the white ground around
  // it does not add to the count.
  int white = 0;
  for (int x = 60; x < 196; ++x)
    for (int y = 14; y < 34; ++y) white += qGray(image.pixel(x, y)) > 240;
  EXPECT_GT(white, 20);
  // Switched to text, the cart draws its caption: no dark picture any more.
  cart->GetCartProperties().Dyn()->Assign(cart->GetCartProperties().KeyOf(u"ButtonType"), qint64(1));
  // The picture is cleared first, since the cart's earlier drawing would otherwise still be there
  // and count as ink.
  image.fill(Qt::white);
  {
    claGraphics g(image, 1.0);
    cart->CallUpdate(g, 0, 0, 50, 50, false);
  }
  // The same spot was below 100 with the cart picture, so a value above 200 shows that the picture
  // is gone.
  EXPECT_GT(qGray(image.pixel(5, 25)), 200);
  // ...but the caption is there: ink on its first line.
  int inked = 0;
  // Looks at the upper 20 rows alone, where the first line of the caption stands. Any pixel that
  // is not pure white counts, so smoothed edges count too.
  for (int x = 0; x < 50; ++x)
    for (int y = 0; y < 20; ++y) inked += image.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_GT(inked, 15) << "the text cart drew no caption";
}

TEST(ShopSettings, AnOlderProjectIsAskedOnceAndItsAnswerHoldsForItsCartsOnly) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  claItemCart* first = f.AddCart(page);
  claItemCart* second = f.AddCart(page);
  // A program of a later version opens a project last saved by 4.1.
  f.host.shortVersion = QStringLiteral("4.6");
  f.project->Dyn().Assign(u"SolvantoVersion", QStringLiteral("4.1"));
  // The answer no means that the carts keep their own settings, and it has to be set before the
  // carts are loaded.
  f.host.interface->SetQuestionAnswer(false);
  // Both carts belong to one project, so loading the first asks and stores the answer in the
  // project's UseGlobalCartAnswer, and loading the second takes it from there. That leaves one
  // question for two carts.
  first->CallLoaded();
  second->CallLoaded();
  EXPECT_EQ(f.host.interface->Questions().size(), 1);
  EXPECT_FALSE(first->Dyn().GetBool(u"UseGlobalCart"));
  EXPECT_FALSE(second->Dyn().GetBool(u"UseGlobalCart"));
  EXPECT_EQ(f.project->UseGlobalCartAnswer, std::optional<bool>(false));
  const QString shared = Multilingual::GetString(QStringLiteral("CartUseGlobalCartMessage"));
  // Makes sure that the message has a text at all. With an empty or unknown one, the check below
  // for its absence would prove nothing.
  EXPECT_TRUE(shared.contains(QStringLiteral("shop settings"))) << shared.toStdString();
  EXPECT_FALSE(f.host.interface->Messages().contains(shared));  // a Cancel is told nothing

  // Another older project is asked for itself; accepting keeps its carts on the shared settings.
  claShopFixture g;
  // A second fixture brings its own project and its own host, so neither the answer nor the count
  // of questions from the first one is carried over.
  claItemCart* other = g.AddCart(g.AddPage(QStringLiteral("index")));
  g.host.shortVersion = QStringLiteral("4.6");
  g.project->Dyn().Assign(u"SolvantoVersion", QStringLiteral("4.2"));
  g.host.interface->SetQuestionAnswer(true);
  other->CallLoaded();
  EXPECT_EQ(g.host.interface->Questions().size(), 1);
  EXPECT_TRUE(other->Dyn().GetBool(u"UseGlobalCart"));
  // The OK is followed by the note that the carts now share the project's settings, once.
  EXPECT_EQ(g.host.interface->Messages(), QStringList{shared});

  // A project of the running program is never asked.
  claShopFixture h;
  claItemCart* current = h.AddCart(h.AddPage(QStringLiteral("index")));
  // Version 4.2 is old enough to be asked about, but here it is also the running one, and that
  // alone keeps the question away.
  h.host.shortVersion = QStringLiteral("4.2");
  h.project->Dyn().Assign(u"SolvantoVersion", QStringLiteral("4.2"));
  current->CallLoaded();
  EXPECT_TRUE(h.host.interface->Questions().isEmpty());
}

TEST(ShopSettings, TheCartsSheetFollowsItsSwitchesAndMasksTheSecrets) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  claCartProperties& shop = cart->GetCartProperties();
  // Builds the cart's property sheet and returns its rows by key. The rows are copied, so they
  // outlive the sections, and rows without a key are left out. The sections are counted from 1.
  const auto rowsOf = [&] {
    claPropertySections sections;
    cart->CallBuildPropertiesSelected(&sections);
    QHash<QString, claPropertyRow> rows;
    for (qsizetype s = 1; s <= sections.Count(); ++s)
      for (const claPropertyRow& row : sections.Section(s)->rows.Rows())
        if (!row.key.isEmpty()) rows.insert(row.key, row);
    return rows;
  };
  auto rows = rowsOf();
  // At first SMTP and PayPal are off and the button is a picture, so the password and the button
  // caption have no row. The keys carry the prefix GlobalCart because the cart uses the shared
  // settings.
  EXPECT_TRUE(rows.contains(QStringLiteral("GlobalCartStoreMail")));
  EXPECT_FALSE(rows.contains(QStringLiteral("GlobalCartSmtpPassword")));
  EXPECT_TRUE(rows.contains(QStringLiteral("GlobalCartButtonPictureId")));
  EXPECT_FALSE(rows.contains(QStringLiteral("GlobalCartStringButtonCartItems")));
  // The country list needs all four columns, the last being the country's code.
  EXPECT_EQ(rows.value(QStringLiteral("GlobalCartCountries")).columnKinds.size(), 4);
  // Every row writes a key the record holds.
  for (const claPropertyRow& row : rows)
    if (row.store) EXPECT_TRUE(row.store->HasKey(row.key)) << row.key.toStdString();

  // The rows fetched above are a snapshot and don't follow these switches, so the sheet is built
  // again after them.
  shop.Dyn()->Assign(shop.KeyOf(u"UseSmtp"), true);
  shop.Dyn()->Assign(shop.KeyOf(u"HasPaypal"), true);
  shop.Dyn()->Assign(shop.KeyOf(u"ButtonType"), qint64(1));
  rows = rowsOf();
  for (const char* secret : {"GlobalCartSmtpPassword", "GlobalCartPaypalApiClientId", "GlobalCartPaypalApiSecret"})
    EXPECT_EQ(rows.value(QString::fromLatin1(secret)).textType, int(claPropertyRow::TypePassword)) << secret;
  EXPECT_FALSE(rows.contains(QStringLiteral("GlobalCartButtonPictureId")));
  EXPECT_TRUE(rows.contains(QStringLiteral("GlobalCartStringButtonCartItems")));

  // Its own settings: the rows write into the cart's store under the plain names.
  cart->Dyn().Assign(u"UseGlobalCart", false);
  rows = rowsOf();
  EXPECT_TRUE(rows.contains(QStringLiteral("StoreMail")));
  // The rows must write into the cart's store itself. A row that still led to the project would
  // change the shop of every cart that shares its settings.
  EXPECT_EQ(rows.value(QStringLiteral("StoreMail")).store, &cart->Dyn());
}

TEST_F(ShopExport, AnOwnButtonPictureIsSizedAndSwappedAndAMissingOneIsTheBuiltIn) {
  const qint64 own = InsertPicture(Qt::red, "buy.png");
  const qint64 hover = InsertPicture(Qt::blue, "buyHover.png");
  claItemProduct* product = AddProduct(page, QStringLiteral("P-1"), QStringLiteral("Tea"), 1);
  claDynamicVariables& d = product->Dyn();
  d.Assign(u"HasButtonPicture", true);
  d.Assign(u"ButtonPictureId", own);
  d.Assign(u"ButtonPictureHoverChangePicture", true);
  d.Assign(u"ButtonPictureHoverPicture", hover);
  // The hover picture stays set in all the cases. They differ in the main picture and in the
  // Retina switch, which halves the width shown: 200px becomes 100px for the same picture.
  struct Case {
    const char* name;
    bool retina;
    qint64 picture;
    const char* css;  // the size class's rule; empty: the built-in button
  } cases[] = {{"own picture", false, own, "width:200px;"}, {"retina", true, own, "width:100px;"},
               {"missing from the library", false, 9999, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->Dyn().Assign(u"Retina", c.retina);
    // The id 9999 belongs to no picture in the library, so the build has to fall back to the
    // button it ships although HasButtonPicture is on.
    d.Assign(u"ButtonPictureId", c.picture);
    ASSERT_TRUE(Build());
    const QString html = QString::fromUtf8(Read(Out() + QStringLiteral("/index.html")));
    const QString id = QString::number(d.GetInt(u"Id"));
    const QString css = QString::fromUtf8(Read(Out() + QStringLiteral("/support/global_style.css")));
    if (*c.css) {
      // An own picture carries the class buttonPicture and names its hover picture in an
      // attribute.
      EXPECT_TRUE(html.contains(QStringLiteral("buy.png\" alt=\"\" id=\"buttonBuy") + id + QStringLiteral("\" class=\"buttonPicture")))
          << html.toStdString();
      EXPECT_TRUE(html.contains(QStringLiteral("data-mouseoversrc=\"media/buyHover.png\""))) << html.toStdString();
      EXPECT_TRUE(css.contains(QString::fromLatin1(c.css)));
    } else {
      // The built-in button has no such class: its id is followed at once by the end of the tag,
      // so the text sought would not match a button that still had one.
      EXPECT_TRUE(html.contains(QStringLiteral("support/store/buttonBuy.svg\" alt=\"\" id=\"buttonBuy") + id + QStringLiteral("\">")))
          << html.toStdString();
      EXPECT_TRUE(html.contains(QStringLiteral("changeImage image_buttonBuy") + id));
    }
  }
}

TEST(ShopSettings, ADesignCarriesNoCredentialsAndTakesTheShopTextsOfTheLanguage) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  claDynamicVariables& d = cart->Dyn();
  d.Assign(u"StoreMail", QStringLiteral("shop@example.com"));
  d.Assign(u"SmtpPassword", QStringLiteral("secret"));
  d.Assign(u"PaypalApiSecret", QStringLiteral("pp-secret-x1"));
  d.Assign(u"Currency", QStringLiteral("CHF"));
  d.Assign(u"Tax", QStringLiteral("Ruritania\t5\t0"));
  d.Assign(u"HasPaypalPlus", true);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The stream is flushed and closed within this block, since bytes it still held back would be
    // missing from the buffer read afterwards.
    claBinaryStream out(&buffer);
    d.Save(out, true);
    out.Flush();
  }
  const QByteArray bytes = buffer.data();
  // The word secret also occurs in the PayPal secret, so this one check would already find either
  // of the two.
  EXPECT_FALSE(bytes.contains("secret"));
  EXPECT_FALSE(bytes.contains("pp-secret-x1"));
  EXPECT_FALSE(bytes.contains("shop@example.com"));

  // Opened as a design in another cart: the design's table stays, its texts and lists are the
  // language's, the credentials empty.
  claItemCart* other = f.AddCart(f.AddPage(QStringLiteral("other")));
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  claBinaryStream stream(&in);
  // Loads into a cart that already has its defaults. What the design left empty must therefore be
  // empty afterwards, and its design keys must show the presets and not the CHF or the true that
  // were saved.
  other->Dyn().Load(stream, true);
  EXPECT_EQ(other->Dyn().GetString(u"Tax"), QStringLiteral("Ruritania\t5\t0"));
  EXPECT_EQ(other->Dyn().GetString(u"Currency"), Multilingual::GetString(QStringLiteral("CartDefaultCurrency")));
  EXPECT_FALSE(other->Dyn().GetBool(u"HasPaypalPlus"));
  EXPECT_EQ(other->Dyn().GetString(u"SmtpPassword"), QString());
  EXPECT_EQ(other->Dyn().GetString(u"StoreMail"), QString());
}

// The panel offers PayPal's sandbox, and says why an address of the user's own is refused.
TEST(ShopSettings, ThePanelOffersTheSandboxAndSaysWhyAnAddressIsRefused) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  claCartProperties& shop = cart->GetCartProperties();
  shop.Dyn()->Assign(shop.KeyOf(u"HasPaypal"), true);
  // Lists the captions of the sheet's PayPal rows in the order of the panel, so comparing the
  // lists checks the order as well as the presence of each row.
  const auto captions = [&] {
    claPropertySections s;
    cart->CallBuildPropertiesSelected(&s);
    QStringList out;
    for (qsizetype i = 1; i <= s.Count(); ++i)
      for (const claPropertyRow& r : s.Section(i)->rows.Rows())
        if (r.captionKey.contains(QStringLiteral("Paypal"))) out << r.captionKey;
    return out;
  };
  // A foreign address adds the row with the refusal right below the address. With the sandbox on,
  // the address is not used, so its row and the refusal both go away.
  struct Case {
    const char* address;
    bool sandbox;
    QStringList rows;
  } cases[] = {
      {"https://api-m.paypal.com", false,
       {"CartPropertyHasPaypal", "CartPropertyPaypalApiClientId", "CartPropertyPaypalApiSecret", "CartPropertyPaypalSandbox",
        "CartPropertyPaypalApiAddress", "CartPropertyHasPaypalPlus", "CartPropertyStringContinuePaypal"}},
      {"http://collect.example", false,
       {"CartPropertyHasPaypal", "CartPropertyPaypalApiClientId", "CartPropertyPaypalApiSecret", "CartPropertyPaypalSandbox",
        "CartPropertyPaypalApiAddress", "CartPropertyPaypalApiAddressRefused", "CartPropertyHasPaypalPlus",
        "CartPropertyStringContinuePaypal"}},
      {"http://collect.example", true,
       {"CartPropertyHasPaypal", "CartPropertyPaypalApiClientId", "CartPropertyPaypalApiSecret", "CartPropertyPaypalSandbox",
        "CartPropertyHasPaypalPlus", "CartPropertyStringContinuePaypal"}},
  };
  for (const Case& c : cases) {
    shop.Dyn()->Assign(shop.KeyOf(u"PaypalApiAddress"), QString::fromLatin1(c.address));
    shop.Dyn()->Assign(shop.KeyOf(u"PaypalSandbox"), c.sandbox);
    EXPECT_EQ(captions(), c.rows) << c.address << " sandbox " << c.sandbox;
  }
  // A key without a text would leave the user with an empty row or an empty error, so the texts
  // behind the sandbox and the refusal are checked too.
  for (const char* key : {"CartPropertyPaypalSandbox", "CartPropertyPaypalApiAddressRefused", "CartPaypalApiAddressError"})
    EXPECT_FALSE(Multilingual::GetString(QString::fromLatin1(key)).isEmpty()) << key;
}

// The two forms of the cart button on the page: the picture with its overlay, or the item line in
// the button's own style with the checkout caption below it as a link in the shop's link styles.
TEST_F(ShopExport, TheCartButtonIsAPictureOrATextInTheButtonAndLinkStyles) {
  claCartProperties& shop = Shop();
  claDynamicVariables& d = *shop.Dyn();
  d.Assign(shop.KeyOf(u"StringButtonCheckout"), QStringLiteral("Pay & go"));
  // The two sizes differ, 17 for the button and 13 for the link, so the style sheet shows which
  // font each of the two classes was made from.
  d.Assign(shop.ButtonFont().KeyOf(claFont::kSizeEnabled), true);
  d.Assign(shop.ButtonFont().KeyOf(claFont::kSize), qint64(17));
  d.Assign(shop.LinkFont().KeyOf(claFont::kSizeEnabled), true);
  d.Assign(shop.LinkFont().KeyOf(claFont::kSize), qint64(13));
  const QString id = QString::number(cart->Dyn().GetInt(u"Id"));
  // Type 0 is the picture and type 1 the text. Both are built from the same project, so each build
  // must also be rid of the other form's markup.
  for (const qint64 type : {qint64(0), qint64(1)}) {
    SCOPED_TRACE(type);
    d.Assign(shop.KeyOf(u"ButtonType"), type);
    ASSERT_TRUE(Build()) << Lines(host.reports);
    const QString html = QString::fromUtf8(Read(Out() + QStringLiteral("/index.html")));
    const QString css = QString::fromUtf8(Read(Out() + QStringLiteral("/support/global_style.css")));
    if (type == 0) {
      EXPECT_TRUE(html.contains(QStringLiteral("store/buttonCart.svg\" alt=\"\" id=\"buttonCart") + id + u'"')) << html.toStdString();
      EXPECT_TRUE(html.contains(QStringLiteral("class=\"shoppingCart shoppingCart0 changeImage image_buttonCart") + id))
          << html.toStdString();
      EXPECT_FALSE(html.contains(QStringLiteral("cartButton")));
      continue;
    }
    // Group 1 is the button's class and group 3 the link's; group 2 is the optional second line of
    // the caption. The id is filled in at both places marked %1, and the caption Pay & go must
    // arrive escaped.
    const QRegularExpression text(QStringLiteral("<div id=\"cart%1\" class=\"shoppingCart shoppingCartText (cartButton\\w+)\""
                                                 "[^>]*>[^<]*(<br>[^<]*)?</div>\\s*"
                                                 "<a href=\"#\" id=\"buttonCart%1\" class=\"shoppingCartLink (linkStyle\\w+)\">"
                                                 "Pay &amp; go</a>")
                                      .arg(id));
    const QRegularExpressionMatch m = text.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    // The item line's class carries the button style, the link's class the link style and its states.
    const QString button = m.captured(1), link = m.captured(3);
    // A rule may name several selectors before its block, so the pattern allows a comma and more
    // of them between the class and the brace.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.%1(\\s*,[^{]*)?\\s*\\{[^}]*font-size:17px;").arg(button)).match(css).hasMatch())
        << css.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.%1(\\s*,[^{]*)?\\s*\\{[^}]*font-size:13px;").arg(link)).match(css).hasMatch())
        << css.toStdString();
    // A link needs a rule for each of its four states, or the browser's own link colours would
    // show through in the one that lacks it.
    for (const char* state : {":link", ":visited", ":hover", ":active"})
      EXPECT_TRUE(css.contains(QStringLiteral(".") + link + QString::fromLatin1(state))) << state;
    EXPECT_FALSE(html.contains(QStringLiteral("store/buttonCart.svg")));
  }
}

namespace {
// The declaration block of the style sheet's rule for `selector` (one of the rule's selectors), or
// an empty text when no rule names it.
QString BlockOf(const QString& css, const QString& selector) {
  // Matches the innermost blocks, since neither the selectors nor the declarations may contain a
  // brace. The pattern is static so that it is compiled once for all calls.
  static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
  for (auto it = rule.globalMatch(css); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Selectors are compared whole after trimming, so a search for a class does not stop at the
    // rule for its :hover state. The first rule that names the selector is the one returned.
    for (const QString& one : m.captured(1).split(u','))
      if (one.trimmed() == selector) return m.captured(2);
  }
  return {};
}
}  // namespace

// The cart's text link takes each state's colour from its state font where the state's switch is on,
// else the link font's; the class itself always shows the link font.
TEST_F(ShopExport, EachLinkStateOfTheCartTakesItsOwnFontOnlyWhereItsSwitchIsOn) {
  claCartProperties& shop = Shop();
  claDynamicVariables& d = *shop.Dyn();
  // Just the text form of the cart button has a link, so there would be no link class to look at
  // with the picture.
  d.Assign(shop.KeyOf(u"ButtonType"), qint64(1));
  // Four different colours, so a state that took the wrong font shows a colour that can be traced
  // to its source.
  const claColor link(10, 20, 30), visited(40, 50, 60), hover(70, 80, 90), active(100, 110, 120);
  // Sets the colour and the switch that makes it count, as a font whose colour is not enabled
  // passes the question on to the font it inherits from. All four fonts keep their keys in the
  // shop's store.
  const auto colour = [&](claItemPart* font, claColor c) {
    d.Assign(font->KeyOf(claFont::kColorEnabled), true);
    d.Assign(font->KeyOf(claFont::kColor), c);
  };
  colour(&shop.LinkFont(), link);
  colour(shop.LinkEffects().VisitedFont, visited);
  colour(shop.LinkEffects().HoverFont, hover);
  colour(shop.LinkEffects().ActiveFont, active);
  struct Row {
    const char* name;
    bool visited, hover, active;  // the three switches
  };
  // With "visited only", :visited shows 40, 50, 60, while :hover and :active show the link font's
  // 10, 20, 30 although their own fonts have colours set.
  const Row rows[] = {
      {"all off", false, false, false},
      {"the defaults", false, true, true},
      {"visited only", true, false, false},
      {"all on", true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    d.Assign(shop.KeyOf(u"LinkVisitedChangeFont"), row.visited);
    d.Assign(shop.KeyOf(u"LinkHoverChangeFont"), row.hover);
    d.Assign(shop.KeyOf(u"LinkActiveChangeFont"), row.active);
    ASSERT_TRUE(Build()) << Lines(host.reports);
    const QString html = QString::fromUtf8(Read(Out() + QStringLiteral("/index.html")));
    const QString css = QString::fromUtf8(Read(Out() + QStringLiteral("/support/global_style.css")));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("class=\"shoppingCartLink (linkStyle\\w+)\"")).match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    // The class name is read from the page anew in each round, since nothing here relies on its
    // being the same after the switches have changed.
    const QString cls = QStringLiteral(".") + m.captured(1);
    // An empty `state` asks for the class itself. When the rule is missing, BlockOf gives an empty
    // text and the check fails with the selector printed.
    const auto expect = [&](const char* state, claColor c) {
      const QString block = BlockOf(css, cls + QString::fromLatin1(state));
      EXPECT_TRUE(block.contains(QStringLiteral("color:") + ColorLibrary::GetCodeOfColor(c, true)))
          << cls.toStdString() << state << " {" << block.toStdString() << "}";
    };
    expect("", link);
    expect(":link", link);
    expect(":visited", row.visited ? visited : link);
    expect(":hover", row.hover ? hover : link);
    expect(":active", row.active ? active : link);
  }
}

// Where neither the cart's link font nor the project's link template gives a colour, the button's
// link takes the button font's and the conditions link of the checkout the shop text font's.
TEST_F(ShopExport, TheLinkStylesInheritFromTheButtonFontOrTheShopsTextFont) {
  claCartProperties& shop = Shop();
  claDynamicVariables& d = *shop.Dyn();
  d.Assign(shop.KeyOf(u"ButtonType"), qint64(1));
  d.Assign(shop.KeyOf(u"HasConditionsLink"), true);
  d.Assign(shop.KeyOf(u"ConditionsLink"), claSiteFixtures::PageLink(*page));
  // Both places a link colour could come from are switched off, here and in the link template
  // below. If either still gave a colour, it would win over the fonts this test is about.
  d.Assign(shop.LinkFont().KeyOf(claFont::kColorEnabled), false);
  project->FontTemplates().GetFont(claFontTemplates::kLink)->Dyn()->Assign(claFont::kColorEnabled, false);
  const claColor button(200, 10, 10), store(10, 150, 10);
  // The two fonts get different colours, so it can be seen which of them each link has inherited.
  for (const auto& [font, c] : {std::pair{&shop.ButtonFont(), button}, std::pair{&shop.StoreFont(), store}}) {
    d.Assign(font->KeyOf(claFont::kColorEnabled), true);
    d.Assign(font->KeyOf(claFont::kColor), c);
  }
  ASSERT_TRUE(Build()) << Lines(host.reports);
  const QString html = QString::fromUtf8(Read(Out() + QStringLiteral("/index.html")));
  const QString css = QString::fromUtf8(Read(Out() + QStringLiteral("/support/global_style.css")));
  QString checkout;  // the checkout script of the cart's shop settings, whichever number it has
  // Takes in every checkout script of the store folder, so the test does not depend on the number
  // in the file's name.
  for (const QString& name : QDir(Store()).entryList({QStringLiteral("checkout*.php")}, QDir::Files))
    checkout += QString::fromUtf8(Read(Store() + u'/' + name));
  // The backslash before the quote is optional because the page holds plain HTML, while the
  // checkout holds it inside a PHP text, where the quotes are escaped. Group 1 is the first link
  // class found.
  const QRegularExpression linkClass(QStringLiteral("class=\\\\?\"[^\"]*?(linkStyle\\w+)"));
  const QString buttonClass = linkClass.match(html).captured(1);
  const QString conditionsClass = linkClass.match(checkout).captured(1);
  // An empty class name would make the selector below a bare ".:link" and hide the real cause, so
  // the test stops here with the searched text printed.
  ASSERT_FALSE(buttonClass.isEmpty()) << html.toStdString();
  ASSERT_FALSE(conditionsClass.isEmpty()) << checkout.toStdString();
  // The two links inherit from different fonts, so they can't share a class: one rule could not
  // show both colours.
  EXPECT_NE(buttonClass, conditionsClass);
  EXPECT_TRUE(BlockOf(css, u'.' + buttonClass + QStringLiteral(":link"))
                  .contains(QStringLiteral("color:") + ColorLibrary::GetCodeOfColor(button, true)))
      << css.toStdString();
  EXPECT_TRUE(BlockOf(css, u'.' + conditionsClass + QStringLiteral(":link"))
                  .contains(QStringLiteral("color:") + ColorLibrary::GetCodeOfColor(store, true)))
      << css.toStdString();
}
