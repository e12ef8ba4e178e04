// The shop in a visitor's browser: the built site served by `php -S` and opened in headless
// Chromium with real mouse input. Buy buttons swap their pictures under the pointer, put products
// into the cart, the cart and its badge follow the visitor to other pages and through a reload,
// quantities change the server's figures, and the order form posts to the checkout.
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claFont.h"
#include "claHtmlChecker.h"
#include "claShopFixture.h"
#include "claTestTools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ShopInBrowser : public ::testing::Test, public claShopFixture {
 protected:
  PhpTestSite site;
  claPage* index = nullptr;
  claPage* other = nullptr;
  claItemProduct* tea = nullptr;
  QString base;

  void SetUp() override {
    outFolder = site.Root();
    index = AddPage(QStringLiteral("index"));
    other = AddPage(QStringLiteral("other"));
    AddCart(index);
    AddCart(other);
    tea = AddProduct(index, QStringLiteral("TEA"), QStringLiteral("Tea"), 4.5);
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    d.Assign(Shop().KeyOf(u"Countries"), QStringLiteral("Germany\t4.90\t50\tDE"));
    d.Assign(Shop().KeyOf(u"DecimalPoint"), QStringLiteral(","));
    d.Assign(Shop().KeyOf(u"Currency"), QStringLiteral("EUR"));
  }
  void Serve() {
    ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
    base = QStringLiteral("http://") + site.Host();
  }
  // The served start page in a browser: `click` clicked, then `script` run.
  claBrowserProbe::Result ClickOnTheStartPage(const QString& click, const QString& script) {
    claBrowserProbe::Options options;
    options.clicks = {click};
    options.script = script;
    return claBrowserProbe().Open(QUrl(base + QStringLiteral("/index.html")), options);
  }
};

}  // namespace

TEST_F(ShopInBrowser, ProductsGoIntoTheCartThatFollowsTheVisitorToTheCheckout) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  Serve();
  claBrowserProbe probe;
  const QString buy = QStringLiteral("#TEA");
  const QString picture = QStringLiteral("#buttonBuy") + QString::number(tea->Dyn().GetInt(u"Id"));

  // The pointer over the buy button shows its hover picture.
  claBrowserProbe::Options hover;
  hover.hovers = {buy};
  hover.script = QStringLiteral("return document.querySelector('%1').getAttribute('src');").arg(picture);
  claBrowserProbe::Result r = probe.Open(QUrl(base + QStringLiteral("/index.html")), hover);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.value.toString().endsWith(QStringLiteral("buttonBuyActive.svg"))) << r.value.toString().toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();

  // Two clicks: two of the product, counted by the server's badge.
  claBrowserProbe::Options add;
  add.clicks = {buy, buy};
  add.script = QStringLiteral(
      "const badge = () => document.querySelector('.shoppingCartBadge').textContent;"
      "await waitFor(() => badge() === '2', () => 'the badge to count two (it reads ' + badge() + ')');"
      "return badge();");
  r = probe.Open(QUrl(base + QStringLiteral("/index.html")), add);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_EQ(r.value.toString(), QStringLiteral("2"));
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();

  // Another page, and a reload of it: the badge still counts them.
  claBrowserProbe::Options look;
  look.script = QStringLiteral("const badge = () => document.querySelector('.shoppingCartBadge').textContent;"
                               "await waitFor(() => badge() === '2', () => 'the badge to count two (it reads ' + badge() + ')');"
                               "return badge();");
  r = probe.Open(QUrl(base + QStringLiteral("/other.html")), look);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_EQ(r.value.toString(), QStringLiteral("2"));
  r = probe.Open(QUrl(base + QStringLiteral("/other.html")), look);
  EXPECT_EQ(r.value.toString(), QStringLiteral("2"));

  // The cart window: a quantity changed is the server's new total.
  claBrowserProbe::Options cart;
  cart.clicks = {QStringLiteral(".shoppingCart")};
  cart.script = QStringLiteral(
      "const input = await waitFor(() => document.querySelector('.shopQuantity'), 'the cart window');"
      "const figures = () => [document.querySelector('.shopTotal').textContent, document.querySelector('.shoppingCartBadge').textContent];"
      "await waitFor(() => figures()[1] === '2', () => 'the cart to count two (' + figures() + ')');"
      "input.value = '5'; input.dispatchEvent(new Event('change'));"
      "await waitFor(() => figures()[1] === '5', () => 'the server to count five (' + figures() + ')');"
      "return figures();");
  r = probe.Open(QUrl(base + QStringLiteral("/index.html")), cart);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonArray figures = r.value.toArray();
  EXPECT_EQ(figures[0].toString(), QStringLiteral("Total: 27,40 EUR"));
  EXPECT_EQ(figures[1].toString(), QStringLiteral("5"));

  // Checkout: the order form of the checkout script, with the cart in it.
  claBrowserProbe::Options checkout;
  // The checkout button once the cart window holds the server's figures: the window grows when
  // they come, which moves the button. The script runs in the checkout's page.
  checkout.inputs = {QStringLiteral("click:.shoppingCart"),
                     QStringLiteral("until:document.querySelector('.shopCheckoutButton') && document.querySelector('.shopTotal')"),
                     QStringLiteral("click:.shopCheckoutButton")};
  checkout.scriptWhen = QStringLiteral("location.pathname.endsWith('.php') && document.readyState === 'complete'");
  checkout.script = QStringLiteral(
      "await waitFor(() => document.querySelector('form'), 'the checkout form');"
      "const form = document.querySelector('form');"
      "return [location.pathname, form ? form.querySelector('input[name=action]').value : '',"
      "form ? form.querySelector('input[name=cart]').value : ''];");
  r = probe.Open(QUrl(base + QStringLiteral("/index.html")), checkout);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonArray order = r.value.toArray();
  EXPECT_EQ(order[0].toString(), QStringLiteral("/support/store/checkout0.php"));
  EXPECT_EQ(order[1].toString(), QStringLiteral("order"));
  EXPECT_EQ(order[2].toString(), QStringLiteral("{\"TEA\":5}"));
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// The owner's buy button pictures under a real pointer: resting, hovered, and held down with the
// left button, each shows its own picture.
TEST_F(ShopInBrowser, AnOwnBuyButtonSwapsItsPictureOnHoverAndOnPress) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  claDynamicVariables& d = tea->Dyn();
  d.Assign(u"HasButtonPicture", true);
  d.Assign(u"ButtonPictureId", InsertPicture(Qt::red, "buy.png"));
  d.Assign(u"ButtonPictureHoverChangePicture", true);
  d.Assign(u"ButtonPictureHoverPicture", InsertPicture(Qt::blue, "buyHover.png"));
  d.Assign(u"ButtonPictureActiveChangePicture", true);
  d.Assign(u"ButtonPictureActivePicture", InsertPicture(Qt::green, "buyPress.png"));
  Serve();
  claBrowserProbe probe;
  const QString picture = QStringLiteral("#buttonBuy") + QString::number(d.GetInt(u"Id"));
  struct Case {
    const char* name;
    bool hover;
    bool press;
    const char* shown;
  } cases[] = {{"resting", false, false, "media/buy.png"},
               {"hovered", true, false, "media/buyHover.png"},
               {"pressed", false, true, "media/buyPress.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claBrowserProbe::Options options;
    if (c.hover) options.hovers = {QStringLiteral("#TEA")};
    if (c.press) options.presses = {QStringLiteral("#TEA")};
    options.script = QStringLiteral("return document.querySelector('%1').getAttribute('src');").arg(picture);
    const claBrowserProbe::Result r = probe.Open(QUrl(base + QStringLiteral("/index.html")), options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_EQ(r.value.toString(), QString::fromLatin1(c.shown));
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  }
}

TEST_F(ShopInBrowser, PagesAndTheCheckoutPassTheHtmlChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  Serve();
  const PhpTestSite::Response form =
      site.Request("POST", "/support/store/checkout0.php", {}, QByteArray("cart=%7B%22TEA%22%3A2%7D"));
  ASSERT_EQ(form.status, 200);
  const QString copy = site.Temp() + QStringLiteral("/checkout.html");
  QFile f(copy);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(form.body);
  f.close();
  const auto errors = claHtmlChecker::Errors(claHtmlChecker::Check({site.Root() + QStringLiteral("/index.html"), copy}));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  const auto css = claHtmlChecker::Errors(
      claHtmlChecker::CheckCss({site.Root() + QStringLiteral("/support/store/style.css"),
                                site.Root() + QStringLiteral("/support/global_style.css")}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}

// A cart shown as text: the item line in the button's style with the cart's figures, and the
// checkout link below it in the link style, which opens the cart.
TEST_F(ShopInBrowser, ATextCartShowsItsFiguresAndItsCheckoutLinkOpensTheCart) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  claCartProperties& shop = Shop();
  claDynamicVariables& d = *shop.Dyn();
  d.Assign(shop.KeyOf(u"ButtonType"), qint64(1));
  d.Assign(shop.KeyOf(u"StringButtonCheckout"), QStringLiteral("To the checkout"));
  d.Assign(shop.ButtonFont().KeyOf(claFont::kSizeEnabled), true);
  d.Assign(shop.ButtonFont().KeyOf(claFont::kSize), qint64(17));
  d.Assign(shop.LinkFont().KeyOf(claFont::kSizeEnabled), true);
  d.Assign(shop.LinkFont().KeyOf(claFont::kSize), qint64(13));
  Serve();
  const claBrowserProbe::Result r = ClickOnTheStartPage(
      QStringLiteral(".shoppingCartLink"),
      QStringLiteral(
          "await waitFor(() => document.querySelector('.shopWindow'), 'the cart window', 20000);"
          "const line = document.querySelector('.shoppingCartText'), link = document.querySelector('.shoppingCartLink');"
          "return [!!document.querySelector('.shopWindow'), line.textContent, getComputedStyle(line).fontSize,"
          "link.textContent, getComputedStyle(link).fontSize];"));
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonArray seen = r.value.toArray();
  ASSERT_EQ(seen.size(), 5);
  EXPECT_TRUE(seen[0].toBool()) << "the checkout link opened no cart";
  EXPECT_TRUE(seen[1].toString().contains(QStringLiteral("0 items"))) << seen[1].toString().toStdString();
  EXPECT_EQ(seen[2].toString(), QStringLiteral("17px"));
  EXPECT_EQ(seen[3].toString(), QStringLiteral("To the checkout"));
  EXPECT_EQ(seen[4].toString(), QStringLiteral("13px"));
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
}

// The cart window with every charge the shop makes: each figure the server's total holds is a line
// of its own before the total, and the window is a named modal dialog that axe passes while it is
// open, that holds the focus, keeps Tab inside, closes on Escape and gives the focus back.
TEST_F(ShopInBrowser, TheCartWindowIsANamedDialogThatListsEveryChargeBeforeTheTotal) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  SOLVANTO_REQUIRE_TOOL(!claBrowserProbe::AccessibilityEngine().isEmpty(),
                        QStringLiteral("axe-core is not installed (scripts/install.sh installs it)"));
  claDynamicVariables& d = *Shop().Dyn();
  d.Assign(Shop().KeyOf(u"Payments"), QStringLiteral("Card\t1.50"));
  d.Assign(Shop().KeyOf(u"HasDiscount"), true);
  d.Assign(Shop().KeyOf(u"DiscountType"), qint64(1));
  d.Assign(Shop().KeyOf(u"DiscountTotal"), 1.0);
  // A page of a site in a language, as every new site has one.
  project->Dyn().Assign(u"MetaTagLanguage", QStringLiteral("en"));
  Serve();
  claBrowserProbe probe;
  const QStringList open = {QStringLiteral("click:#TEA"), QStringLiteral("click:#TEA"),
                            QStringLiteral("until:document.querySelector('.shoppingCartBadge').textContent === '2'"),
                            QStringLiteral("click:.shoppingCart"),
                            QStringLiteral("until:document.querySelector('.shopWindow .shopTotal') && document"
                                           ".querySelector('.shopWindow .shopTotal').textContent.indexOf('14') >= 0")};

  claBrowserProbe::Options look;
  look.inputs = open;
  look.accessibility = true;
  look.script = QStringLiteral(
      "const w = document.querySelector('.shopWindow');"
      "const title = document.getElementById(w.getAttribute('aria-labelledby') || '');"
      "return {role: w.getAttribute('role'), modal: w.getAttribute('aria-modal'), name: title ? title.textContent : '',"
      " focusInside: w.contains(document.activeElement),"
      " lines: Array.from(w.querySelectorAll('.shopCharge, .shopTotal')).map(e => e.textContent),"
      " remove: Array.from(w.querySelectorAll('.shopRemove')).map(e => e.getAttribute('aria-label'))};");
  claBrowserProbe::Result r = probe.Open(QUrl(base + QStringLiteral("/index.html")), look);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject seen = r.value.toObject();
  const auto text = [&](const char* key) { return seen[QString::fromLatin1(key)].toString().toStdString(); };
  const auto lines = [&](const char* key) {
    std::vector<std::string> out;
    for (const QJsonValue& v : seen[QString::fromLatin1(key)].toArray()) out.push_back(v.toString().toStdString());
    return out;
  };
  EXPECT_EQ(text("role"), "dialog");
  EXPECT_EQ(text("modal"), "true");
  EXPECT_EQ(text("name"), "Shopping cart");
  EXPECT_TRUE(seen[QStringLiteral("focusInside")].toBool()) << "the focus stayed behind the cart window";
  EXPECT_EQ(lines("lines"), (std::vector<std::string>{"Subtotal: 9,00 EUR", "Discount: -1,00 EUR", "Shipping: 4,90 EUR",
                                                      "Payment: 1,50 EUR", "incl. tax: 1,28 EUR", "Total: 14,40 EUR"}));
  EXPECT_EQ(lines("remove"), (std::vector<std::string>{"Remove Tea"}));
  const QStringList serious = claBrowserProbe::SeriousViolations(r);
  EXPECT_TRUE(serious.isEmpty()) << serious.join(u'\n').toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();

  // The keyboard: Tab and Shift+Tab past either end stay in the window; Escape closes it and the
  // focus is back on the cart button that opened it.
  claBrowserProbe::Options keys;
  // The cart kept in the browser's storage since: the window opens with it.
  keys.inputs = open.mid(3);
  QStringList tabs;
  for (int i = 0; i < 8; ++i) tabs << QStringLiteral("key:Tab");
  for (int i = 0; i < 3; ++i) tabs << QStringLiteral("key:Shift+Tab");
  keys.inputs << tabs << QStringLiteral("key:Escape");
  keys.preload = QStringLiteral(
      "document.addEventListener('focusin', () => { const w = document.querySelector('.shopWindow');"
      " if (w && !w.contains(document.activeElement))"
      "   window.__left = document.activeElement.outerHTML.slice(0, 80); }, true);");
  keys.script = QStringLiteral(
      "return {left: window.__left || '', open: !!document.querySelector('.shopWindow'),"
      " back: document.activeElement === document.querySelector('.shoppingCart')};");
  r = probe.Open(QUrl(base + QStringLiteral("/index.html")), keys);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject after = r.value.toObject();
  EXPECT_EQ(after[QStringLiteral("left")].toString().toStdString(), "") << "Tab left the open cart window";
  EXPECT_FALSE(after[QStringLiteral("open")].toBool()) << "Escape left the cart window open";
  EXPECT_TRUE(after[QStringLiteral("back")].toBool()) << "the focus did not return to the cart button";
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
}

// The order form as a customer fills it: for every country and payment chosen, the charges and
// the total the form shows are the ones the order is charged (the shop's mail), and a fee or
// another country's shipping shows on its own line before "Place order".
TEST_F(ShopInBrowser, TheOrderFormShowsTheTotalTheOrderIsChargedForEveryChoice) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  claDynamicVariables& d = *Shop().Dyn();
  d.Assign(Shop().KeyOf(u"Tax"), QStringLiteral("Germany\t19\t0\rAustria\t20\t0"));
  d.Assign(Shop().KeyOf(u"Countries"), QStringLiteral("Germany\t4.90\t50\tDE\rAustria\t9.90\t100\tAT"));
  d.Assign(Shop().KeyOf(u"Payments"), QStringLiteral("Invoice\t0\rCash on delivery\t5"));
  d.Assign(Shop().KeyOf(u"HasDiscount"), true);
  d.Assign(Shop().KeyOf(u"DiscountPercent"), 12.5);
  d.Assign(Shop().KeyOf(u"GenerateOrderNumber"), false);
  const QString mails = site.Temp() + QStringLiteral("/mails.txt");
  site.ExtraArguments = {QStringLiteral("-d"), QStringLiteral("sendmail_path=sh -c 'cat >> ") + mails + u'\''};
  ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
  // A customer here fills the form faster than a person; the site's other limits stay.
  site.Write(QStringLiteral("support/serverKit/limits.php"), QByteArray("<?php return array('minSeconds' => 0, 'orderPosts' => 1000);"));
  // The cart window's checkout posts the cart to the checkout; this page does the same.
  site.Write(QStringLiteral("go.html"),
             QByteArray("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>go</title></head><body>"
                        "<form method=\"post\" action=\"support/store/checkout0.php\">"
                        "<input type=\"hidden\" name=\"cart\" value=\"{&quot;TEA&quot;:2}\">"
                        "<button id=\"go\" type=\"submit\">Checkout</button></form></body></html>"));
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  claBrowserProbe probe;

  struct Case {
    const char* name;
    int country;
    int payment;
    const char* total;  // as the form shows it and the mail charges it
    const char* fee;    // the fee's line, empty when the form shows none
  } cases[] = {{"first country, no fee", 0, 0, "Total: 12,77 EUR", ""},
               {"first country, cash on delivery", 0, 1, "Total: 17,77 EUR", "Payment: 5,00 EUR"},
               {"second country, no fee", 1, 0, "Total: 17,77 EUR", ""},
               {"second country, cash on delivery", 1, 1, "Total: 22,77 EUR", "Payment: 5,00 EUR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(mails);
    claBrowserProbe::Options order;
    order.inputs = {QStringLiteral("click:#go")};
    order.scriptWhen = QStringLiteral("location.pathname.endsWith('checkout0.php') && document.readyState === 'complete'"
                                      " && document.querySelector('input[name=shownTotal]')");
    order.script = QStringLiteral(
        "const form = document.querySelector('input[name=shownTotal]').form;"
        "const figures = document.querySelector('.shopFigures');"
        "const choose = async (name, value) => {"
        "  const field = form.elements[name];"
        "  if (field.value === value) return;"
        "  field.value = value; field.dispatchEvent(new Event('change'));"
        "  await waitFor(() => !figures.hasAttribute('aria-busy'), 'the figures of ' + name + ' ' + value);"
        "};"
        "await choose('country', '%1');"
        "await choose('payment', '%2');"
        "const lines = Array.from(figures.querySelectorAll('.shopCharge, .shopTotal'))"
        "    .filter(e => !e.hidden).map(e => e.textContent);"
        "for (const [name, value] of [['firstname', 'Ada'], ['lastname', 'Lovelace'], ['street', '1 Main St'],"
        "    ['zip', '12345'], ['city', 'Vienna'], ['mail', 'ada@example.org'], ['mail2', 'ada@example.org']])"
        "  form.elements[name].value = value;"
        "form.elements['conditions'].checked = true;"
        "if (form.elements['conditions2']) form.elements['conditions2'].checked = true;"
        "form.querySelector('button[type=submit]').click();"
        "return lines;")
                       .arg(c.country)
                       .arg(c.payment);
    order.doneWhen = QStringLiteral("document.readyState === 'complete' && !document.querySelector('input[name=shownTotal]')"
                                    " && document.querySelector('.shopTotal')");
    const claBrowserProbe::Result r = probe.Open(QUrl(QStringLiteral("http://") + site.Host() + QStringLiteral("/go.html")), order);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    QStringList shown;
    for (const QJsonValue& v : r.value.toArray()) shown << v.toString();
    EXPECT_EQ(shown.value(shown.size() - 1).toStdString(), c.total) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.contains(QString::fromLatin1(c.fee)), *c.fee != 0) << shown.join(u'|').toStdString();
    EXPECT_EQ(std::any_of(shown.begin(), shown.end(), [](const QString& l) { return l.startsWith(u"Payment:"); }), *c.fee != 0)
        << shown.join(u'|').toStdString();
    // The order went through and its mail charges what the form showed.
    const QString answer = QString(r.dom).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_TRUE(answer.contains(QLatin1String(c.total))) << answer.right(2000).toStdString();
    const QString mail = QString::fromUtf8(Read(mails));
    EXPECT_TRUE(mail.contains(QLatin1String(c.total) + u'\n')) << mail.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// The German buy button once wrapped its label below a button sized for the English one, white
// on the light page: in the built page, each language's label lies inside its button's picture.
TEST_F(ShopInBrowser, EveryLanguagesBuyButtonHoldsItsLabel) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  QStringList labels;
  for (const char* language : {"01 en", "02 de"}) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") + QString::fromLatin1(language) +
                                   QStringLiteral("/strings.txt"));
    labels << Multilingual::GetString(QStringLiteral("ProductDefaultLabel"));
  }
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  ASSERT_EQ(labels[1], QStringLiteral("In den Warenkorb"));
  tea->Dyn().Assign(u"Label", labels[0]);
  claItemProduct* german = AddProduct(index, QStringLiteral("KAFFEE"), QStringLiteral("Kaffee"), 6.5, 200);
  german->Dyn().Assign(u"Label", labels[1]);
  Serve();
  claBrowserProbe probe;
  claBrowserProbe::Options o;
  o.script = QStringLiteral(
      "const out = [];"
      "for (const [label, picture] of [['#TEA', '#buttonBuy%1'], ['#KAFFEE', '#buttonBuy%2']]) {"
      "  const b = document.querySelector(picture).getBoundingClientRect();"
      "  const range = document.createRange();"
      "  range.selectNodeContents(document.querySelector(label));"
      "  const t = range.getBoundingClientRect();"
      "  out.push({label, inside: t.width > 0 && t.left >= b.left - 0.5 && t.right <= b.right + 0.5 &&"
      "            t.top >= b.top - 0.5 && t.bottom <= b.bottom + 0.5,"
      "            text: [t.left, t.top, t.right, t.bottom].join(' '), button: [b.left, b.top, b.right, b.bottom].join(' ')});"
      "}"
      "return out;")
                 .arg(tea->Dyn().GetInt(u"Id"))
                 .arg(german->Dyn().GetInt(u"Id"));
  const claBrowserProbe::Result r = probe.Open(QUrl(base + QStringLiteral("/index.html")), o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonArray seen = r.value.toArray();
  ASSERT_EQ(seen.size(), 2);
  for (const QJsonValue& v : seen) {
    const QJsonObject button = v.toObject();
    EXPECT_TRUE(button.value(QStringLiteral("inside")).toBool())
        << button.value(QStringLiteral("label")).toString().toStdString() << ": the label "
        << button.value(QStringLiteral("text")).toString().toStdString() << " in the button "
        << button.value(QStringLiteral("button")).toString().toStdString();
  }
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
}

// The text cart's lines are measured for an empty cart; the figures a visitor's order writes into
// them are longer ("50,40 EUR" for "0,00 EUR"): each line of the label stays one
// line, in German as in every language.
TEST_F(ShopInBrowser, TheTextCartsLinesStayLinesWhenItsFiguresGrow) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  const QString items = Multilingual::GetString(QStringLiteral("CartDefaultButtonCartItems"));
  const QString oneItem = Multilingual::GetString(QStringLiteral("CartDefaultButtonCartItems1"));
  const QString checkout = Multilingual::GetString(QStringLiteral("CartDefaultButtonCheckout"));
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claCartProperties& shop = Shop();
  claDynamicVariables& d = *shop.Dyn();
  d.Assign(shop.KeyOf(u"ButtonType"), qint64(1));
  d.Assign(shop.KeyOf(u"StringButtonCartItems"), items);
  d.Assign(shop.KeyOf(u"StringButtonCartItems1"), oneItem);
  d.Assign(shop.KeyOf(u"StringButtonCheckout"), checkout);
  tea->Dyn().Assign(u"Price", 45.5);
  // The frame the editor gives the cart: as wide as its widest line.
  for (claPageArea* area : {&AreaOf(index), &AreaOf(other)})
    for (size_t i = 1; i < area->Space[0]->Item.size(); ++i) area->Space[0]->Item[i]->CallCalculateMinMax();
  Serve();
  const claBrowserProbe::Result r = ClickOnTheStartPage(
      QStringLiteral("#TEA"),
      QStringLiteral(
          "const cart = document.querySelector('.shoppingCartText');"
          "await waitFor(() => /^1 /.test(cart.textContent), () => 'the cart to show the order (' + cart.textContent + ')');"
          "const lines = element => {"
          "  const range = document.createRange();"
          "  range.selectNodeContents(element);"
          "  return new Set([...range.getClientRects()].filter(r => r.width > 0).map(r => Math.round(r.top))).size;"
          "};"
          "return [cart.textContent, lines(cart), lines(document.querySelector('.shoppingCartLink'))];"));
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonArray seen = r.value.toArray();
  ASSERT_EQ(seen.size(), 3);
  const int itemLines = int(QString(items).replace(QStringLiteral("\\n"), QStringLiteral("\n")).split(u'\n').size());
  ASSERT_EQ(itemLines, 2);
  EXPECT_EQ(seen[1].toInt(), itemLines) << seen[0].toString().toStdString();
  EXPECT_EQ(seen[2].toInt(), 1) << "the checkout caption " << checkout.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
}
