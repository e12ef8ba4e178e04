// The shop's checkout as a customer meets it: the built site served by `php -S`, orders posted to
// the checkout script and the order mails caught, through PHP's mail() and through a real SMTP
// server. Every figure of a mail is the server's, whatever the request claims.
#include "HelperServer.h"
#include "PhpTestSite.h"
#include "EnglishScriptTexts.h"
#include "FakeClock.h"
#include "claSmallDisk.h"
#include "RetryAfterTaken.h"
#include "claShopFixture.h"
#include "claTestTools.h"
#include "claWaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrlQuery>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

QByteArray Form(const QList<QPair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return body;
}

// What the PayPal stand-in was asked, and how it answers from now on.
struct PayPalLog {
  QString path;
  void Goes(const char* way) const {
    QFile mode(path + QStringLiteral(".mode"));
    ASSERT_TRUE(mode.open(QIODevice::WriteOnly));
    mode.write(way);
  }
  int Captures() const { return int(claShopFixture::Read(path).count("{\"captured\": ")); }
  int OrdersMade() const { return int(claShopFixture::Read(path).count("\"path\": \"/v2/checkout/orders\"")); }
};

class ShopServed : public ::testing::Test, public claShopFixture {
 protected:
  PhpTestSite site;
  claPage* page = nullptr;
  QString mails;

  void SetUp() override {
    outFolder = site.Root();
    mails = site.Temp() + QStringLiteral("/mails.txt");
    paypalLog.path = site.Temp() + QStringLiteral("/paypal.log");
    page = AddPage(QStringLiteral("index"));
    AddCart(page);
    AddProduct(page, QStringLiteral("TEA"), QStringLiteral("Tea"), 4.5);
    AddProduct(page, QStringLiteral("POT"), QStringLiteral("Pot"), 19.99, 140);
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    d.Assign(Shop().KeyOf(u"Tax"), QStringLiteral("Germany\t19\t0\rAustria\t20\t0"));
    d.Assign(Shop().KeyOf(u"Countries"), QStringLiteral("Germany\t4.90\t50\tDE\rAustria\t9.90\t100\tAT"));
    d.Assign(Shop().KeyOf(u"Payments"), QStringLiteral("Invoice\t0\rCash\t5"));
    d.Assign(Shop().KeyOf(u"Currency"), QStringLiteral("EUR"));
    d.Assign(Shop().KeyOf(u"DecimalPoint"), QStringLiteral(","));
    d.Assign(Shop().KeyOf(u"GenerateOrderNumber"), false);
    // The site's own address, which PayPal's way back needs.
    project->Dyn().Assign(u"PageUrl", QStringLiteral("https://shop.example/"));
    // mail() hands each mail to this command, which keeps it.
    site.ExtraArguments = {QStringLiteral("-d"),
                           QStringLiteral("sendmail_path=sh -c 'cat >> ") + mails + QStringLiteral("; echo ===END=== >> ") +
                               mails + u'\''};
  }

  void BuildAndServe() {
    ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
    // The tests order as fast as a machine can; the cases about limits set their own.
    site.Write(QStringLiteral("support/serverKit/limits.php"),
               Limits.isEmpty() ? QByteArray("<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000);") : Limits);
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  }

  QList<QPair<QString, QString>> Order(const QString& cart, const QString& country = QStringLiteral("0"),
                                       const QString& payment = QStringLiteral("0"), const QString& vatId = QString()) {
    return {{"action", "order"},      {"cart", cart},          {"firstname", "Ada"},  {"lastname", "Lovelace"},
            {"street", "1 Main St"},  {"zip", "12345"},        {"city", "Berlin"},    {"country", country},
            {"payment", payment},     {"mail", "ada@example.org"}, {"mail2", "ada@example.org"}, {"vatid", vatId},
            {"conditions", "1"},      {"conditions2", "1"}};
  }

  // An order as the customer sends it: from the order form the checkout showed, with its stamp.
  // `giveUp` as for PhpTestSite::RequestTo.
  PhpTestSite::Response Post(const QList<QPair<QString, QString>>& fields, const std::function<bool()>& giveUp = {}) {
    QList<QPair<QString, QString>> all = fields;
    const bool order = std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.first == u"action" && f.second == u"order"; });
    const bool stamped = std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.first == u"svStamp"; });
    if (order && !stamped) all.append({QStringLiteral("svStamp"), Stamp()});
    return site.RequestFrom(From, "POST", "/support/store/checkout0.php", Peer, Form(all), giveUp);
  }
  QHostAddress From;          // the visitor's address of the next orders; null: the system's own choice
  PhpTestSite::Headers Peer;  // the test's peer header, for addresses the machine does not have
  QString Stamp() {
    const PhpTestSite::Response form =
        site.Request("POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"TEA":1})"}}));
    return QRegularExpression(QStringLiteral("name=\"svStamp\" value=\"([0-9a-f-]+)\""))
        .match(QString::fromUtf8(form.body)).captured(1);
  }
  QByteArray Limits;  // the site's limits.php, when a case sets its own
  // PayPal switched on with the sandbox's interface and the shop's credentials.
  void UsePaypal() {
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"HasPaypal"), true);
    d.Assign(Shop().KeyOf(u"PaypalApiClientId"), QStringLiteral("client-7a1"));
    d.Assign(Shop().KeyOf(u"PaypalApiSecret"), QStringLiteral("secret-9b2"));
    d.Assign(Shop().KeyOf(u"PaypalApiAddress"), QStringLiteral("https://api-m.sandbox.paypal.com"));
  }
  HelperServer paypal;  // the PayPal stand-in, for the cases that start it
  PayPalLog paypalLog;
  // The stand-in started (`more`: its arguments after its port and log) and the shop paying through it.
  bool StartPaypal(const QStringList& more = {}) {
    if (!paypal.Start(QStringLiteral("paypal_stub.py"), QStringList{QStringLiteral("0"), paypalLog.path} + more)) return false;
    UsePaypal();
    site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
    return true;
  }
  // The limits of the cases that come back from PayPal again and again; `more` adds some.
  static QByteArray ManyReturns(const QByteArray& more = {}) {
    return "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, 'paypalReturns' => 1000" + more + ");";
  }
  // The shop paying through the stand-in with order numbers, served with room for every return.
  void ServePaypalOrders() {
    ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
    Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
    Limits = ManyReturns();
    BuildAndServe();
  }

  // The shop made anew, paying through PayPal with order numbers, its mail through the SMTP sink on
  // `smtpPort` or, with none, through PHP's mail() run as `sendmail` (php -S arguments).
  void ShopAnewMailingBy(std::optional<quint16> smtpPort, const QStringList& sendmail) {
    claShopFixture::project = std::make_unique<claProject>();
    SetUp();
    UsePaypal();
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
    if (smtpPort) {
      d.Assign(Shop().KeyOf(u"UseSmtp"), true);
      d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(*smtpPort));
      d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop"));
      d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
    } else {
      site.ExtraArguments = sendmail;
    }
  }

  // Waits till no request of the site follows its open matters after its page: each request
  // takes a follower's place before its page is finished, so once an answer is in the test's
  // hands, what it set off is done when no follower's place is noted.
  ::testing::AssertionResult Quiet() {
    return WaitFor([&] { return !site.ReadFile(QStringLiteral("support/saved/outside_waits.php")).contains("\"later|"); }, kEventTurn,
                   "the site's followers of its open matters");
  }
  // Puts every kept order and PayPal order of the shop `seconds` back in time.
  void AgeKept(qint64 seconds) {
    const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
    for (const char* store : {"support/saved/shop0_unpaid.php", "support/saved/shop0_paypal_orders.php"}) {
      const QByteArray text = site.ReadFile(QString::fromLatin1(store));
      ASSERT_TRUE(text.startsWith(guard)) << store;
      QJsonObject all = QJsonDocument::fromJson(text.mid(guard.size())).object();
      for (auto it = all.begin(); it != all.end(); ++it) {
        QJsonObject record = it.value().toObject();
        for (const char* field : {"time", "settledAt"})
          if (record.contains(QLatin1String(field))) record[QLatin1String(field)] = record.value(QLatin1String(field)).toInteger() - seconds;
        it.value() = record;
      }
      site.Write(QString::fromLatin1(store), guard + QJsonDocument(all).toJson(QJsonDocument::Compact));
    }
  }

  QString Mails() const { return QString::fromUtf8(Read(mails)); }
  // The customer's way back from PayPal, with the token PayPal gave the order.
  PhpTestSite::Response ReturnFromPaypal(const QByteArray& token) {
    return site.Request("GET", "/support/store/checkout0.php?action=paypalReturn&token=" + token);
  }
};

}  // namespace

TEST_F(ShopServed, OrderMailsHoldTheServersExactTotals) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  struct Case {
    const char* name;
    std::function<void(claCartProperties&)> settings;
    const char* cart;
    const char* country;
    const char* payment;
    const char* vatId;
    QStringList lines;  // lines the shop's mail holds
  };
  const auto set = [](const char16_t* key, claValue value) {
    return [key, value](claCartProperties& s) { s.Dyn()->Assign(s.KeyOf(key), value); };
  };
  const std::vector<Case> cases = {
      {"tax included, decimal comma", nullptr, R"({"TEA":2})", "0", "0", "",
       {"2 x Tea (TEA) 4,50 EUR = 9,00 EUR", "Subtotal: 9,00 EUR", "Shipping: 4,90 EUR", "incl. tax: 1,44 EUR",
        "Total: 13,90 EUR"}},
      {"tax added, another currency and point",
       [&](claCartProperties& s) {
         set(u"TaxIncluded", false)(s);
         set(u"Currency", QStringLiteral("USD"))(s);
         set(u"DecimalPoint", QStringLiteral("."))(s);
       },
       R"({"TEA":2})", "0", "0", "", {"Tax amount: 1.71 USD", "Total: 15.61 USD"}},
      {"VAT id given, tax added", set(u"TaxIncluded", false), R"({"TEA":2})", "0", "0", "DE123",
       {"Tax amount: 0,00 EUR", "Total: 13,90 EUR"}},
      {"below the free shipping value", nullptr, R"({"TEA":11})", "0", "0", "", {"Shipping: 4,90 EUR", "Total: 54,40 EUR"}},
      {"at the free shipping value", nullptr, R"({"TEA":12})", "0", "0", "", {"Shipping: 0,00 EUR", "Total: 54,00 EUR"}},
      {"another country's shipping and tax", nullptr, R"({"TEA":2})", "1", "0", "",
       {"Shipping: 9,90 EUR", "incl. tax: 1,50 EUR", "Total: 18,90 EUR"}},
      {"a payment fee", nullptr, R"({"TEA":2})", "0", "1", "", {"Payment: 5,00 EUR", "Total: 18,90 EUR"}},
      {"a percent discount, rounded half up",
       [&](claCartProperties& s) {
         set(u"HasDiscount", true)(s);
         set(u"DiscountPercent", 12.5)(s);
       },
       R"({"TEA":2})", "0", "0", "", {"Discount: -1,13 EUR", "incl. tax: 1,26 EUR", "Total: 12,77 EUR"}},
      {"a fixed discount",
       [&](claCartProperties& s) {
         set(u"HasDiscount", true)(s);
         set(u"DiscountType", qint64(1))(s);
         set(u"DiscountTotal", 5.0)(s);
       },
       R"({"POT":1})", "0", "0", "", {"Discount: -5,00 EUR", "Total: 19,89 EUR"}},
      {"999 of one product", nullptr, R"({"POT":999})", "0", "0", "",
       {"999 x Pot (POT) 19,99 EUR = 19970,01 EUR", "Shipping: 0,00 EUR", "Total: 19970,01 EUR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.Stop();
    QFile::remove(mails);
    claShopFixture::project = std::make_unique<claProject>();
    SetUp();
    if (c.settings) c.settings(Shop());
    BuildAndServe();
    const PhpTestSite::Response r = Post(Order(QString::fromLatin1(c.cart), QString::fromLatin1(c.country),
                                               QString::fromLatin1(c.payment), QString::fromLatin1(c.vatId)));
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    const QString mail = Mails();
    EXPECT_EQ(mail.count(QStringLiteral("===END===")), 2) << mail.toStdString();  // the shop's and the customer's
    for (const QString& line : c.lines) EXPECT_TRUE(mail.contains(line)) << line.toStdString() << "\n" << mail.toStdString();
    EXPECT_EQ(site.ErrorLog(), QString());
  }
}

TEST_F(ShopServed, PostedPricesAndTotalsAreIgnoredAndBadCartsAreRefused) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  BuildAndServe();
  auto fields = Order(QStringLiteral(R"({"TEA":2})"));
  fields += {{"price", "0.01"}, {"total", "0.01"}, {"tax", "0"}, {"TEA", "0.01"}};
  EXPECT_EQ(Post(fields).status, 200);
  EXPECT_TRUE(Mails().contains(QStringLiteral("Total: 13,90 EUR"))) << Mails().toStdString();

  QFile::remove(mails);
  struct Bad {
    const char* cart;
    const char* says;
  } bad[] = {{R"({"NOPE":1})", "Unknown product"},
             {R"({"TEA":1000})", "from 1 to 999"},
             {R"({"TEA":0})", "from 1 to 999"},
             {R"({"TEA":1.5})", "from 1 to 999"},
             {R"({"TEA":"2; DROP"})", "from 1 to 999"},
             {R"([])", "Your cart is empty."},
             {"not json", "Your cart is empty."}};
  for (const Bad& b : bad) {
    const PhpTestSite::Response r = Post(Order(QString::fromLatin1(b.cart)));
    EXPECT_EQ(r.status, 400) << b.cart;
    EXPECT_TRUE(r.body.contains(b.says)) << b.cart << ": " << r.body.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(mails));

  // The cart window's figures come from the same computation.
  const PhpTestSite::Response quote =
      site.Request("POST", "/support/store/checkout0.php", {}, Form({{"action", "quote"}, {"cart", R"({"TEA":2})"}}));
  EXPECT_EQ(QJsonDocument::fromJson(quote.body).object().value("total").toString(), QStringLiteral("13,90 EUR"));
  const PhpTestSite::Response badge = site.Request("POST", "/support/store/badge0.php", {}, Form({{"cart", R"({"TEA":3})"}}));
  EXPECT_EQ(QJsonDocument::fromJson(badge.body).object().value("count").toInt(), 3) << badge.body.toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

TEST_F(ShopServed, LineBreaksInAddressesAndSubjectsAddNoHeader) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  Shop().Dyn()->Assign(Shop().KeyOf(u"StoreMailSubject"), QStringLiteral("Order\r\nBcc: subject@example.net"));
  BuildAndServe();
  auto fields = Order(QStringLiteral(R"({"TEA":1})"));
  for (auto& [name, value] : fields)
    if (name == u"mail" || name == u"mail2") value = QStringLiteral("ada@example.org\r\nBcc: victim@example.net");
  EXPECT_EQ(Post(fields).status, 400);
  EXPECT_FALSE(QFileInfo::exists(mails));

  EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":1})"))).status, 200);
  const QString mail = Mails();
  EXPECT_TRUE(mail.contains(QStringLiteral("Subject: Order  Bcc: subject@example.net"))) << mail.toStdString();
  EXPECT_FALSE(mail.contains(QStringLiteral("\nBcc:")));
  EXPECT_FALSE(mail.contains(QStringLiteral("victim@example.net")));
}

TEST_F(ShopServed, SmtpDeliversTheOrderWithTheCredentialsOnlyOnTheServer) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  const QString box = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(box);
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"),
                         {QStringLiteral("0"), box, QStringLiteral("shop-user"), QStringLiteral("pa'ss\"w$rd")}))
      << smtp.Errors().toStdString();
  const quint16 port = smtp.Port();
  claDynamicVariables& d = *Shop().Dyn();
  d.Assign(Shop().KeyOf(u"UseSmtp"), true);
  d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(port));
  d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop-user"));
  d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pa'ss\"w$rd"));
  BuildAndServe();
  // A comment that holds the end of a message and further commands stays text of the one message.
  auto fields = Order(QStringLiteral(R"({"TEA":2,"POT":1})"));
  fields += {{"comment", "before\r\n.\r\nMAIL FROM:<x@example.net>\r\nRCPT TO:<y@example.net>\rafter"}};
  const PhpTestSite::Response r = Post(fields);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_FALSE(r.body.contains("pa'ss"));
  const QStringList files = QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 2) << site.ErrorLog().toStdString();
  const QString shopMail = QString::fromUtf8(Read(box + u'/' + files[0]));
  EXPECT_TRUE(shopMail.contains(QStringLiteral("X-Envelope-To: shop@example.com")));
  EXPECT_TRUE(shopMail.contains(QStringLiteral("Total: 33,89 EUR"))) << shopMail.toStdString();
  EXPECT_TRUE(shopMail.contains(QStringLiteral("Reply-To: ada@example.org")));
  EXPECT_TRUE(shopMail.contains(QStringLiteral("MAIL FROM:<x@example.net>"))) << shopMail.toStdString();
  EXPECT_FALSE(shopMail.contains(QStringLiteral("X-Envelope-To: y@example.net")));
  EXPECT_FALSE(QFileInfo::exists(mails));  // nothing went through mail()

  // A server that cannot be reached is a mail not sent and the shop's message, not a success.
  site.Stop();
  const claClosedPort closed;
  ASSERT_NE(closed.Port(), 0);
  d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(closed.Port()));
  BuildAndServe();
  const PhpTestSite::Response refused = Post(Order(QStringLiteral(R"({"TEA":2})")));
  EXPECT_EQ(refused.status, 500);
  EXPECT_TRUE(refused.body.contains("could not be sent")) << refused.body.toStdString();
}

TEST_F(ShopServed, PayPalIsAskedForTheServersTotalAndTheSecretTravelsOnlyThere) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  BuildAndServe();
  // The page offers PayPal after the shop's two methods.
  const PhpTestSite::Response form = Post({{"cart", R"({"TEA":2})"}});
  EXPECT_TRUE(form.body.contains(">PayPal</option>")) << form.body.toStdString();
  auto fields = Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2"));
  fields += {{"total", "0.01"}};
  const PhpTestSite::Response r = Post(fields);
  EXPECT_EQ(r.status, 303) << r.body.toStdString();
  EXPECT_EQ(r.Header("Location"), QByteArray("https://paypal.example/approve?token=ORDER-1"));
  const QList<QByteArray> requests = Read(paypalLog.path).split('\n');
  ASSERT_GE(requests.size(), 2);
  const QJsonObject token = QJsonDocument::fromJson(requests[0]).object();
  EXPECT_EQ(token.value("path").toString(), QStringLiteral("/v1/oauth2/token"));
  EXPECT_EQ(token.value("authorization").toString(),
            QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("client-7a1:secret-9b2").toBase64()));
  const QJsonObject order = QJsonDocument::fromJson(QJsonDocument::fromJson(requests[1]).object().value("body").toString().toUtf8()).object();
  const QJsonObject amount = order.value("purchase_units").toArray()[0].toObject().value("amount").toObject();
  EXPECT_EQ(amount.value("value").toString(), QStringLiteral("13.90"));
  EXPECT_EQ(amount.value("currency_code").toString(), QStringLiteral("EUR"));
  // The order mail tells the shop the payment is still to come.
  const QString number = order.value("purchase_units").toArray()[0].toObject().value("reference_id").toString();
  ASSERT_FALSE(number.isEmpty());
  EXPECT_EQ(Mails().count(QStringLiteral("awaiting payment (PayPal)")), 2) << Mails().toStdString();
  // Nothing the browser received holds the credentials.
  for (const QByteArray& body : {form.body, r.body}) {
    EXPECT_FALSE(body.contains("secret-9b2"));
    EXPECT_FALSE(body.contains("client-7a1"));
  }
  for (const auto& [name, bytes] : OutputFiles())
    if (!name.endsWith(QStringLiteral("checkout0.php"))) EXPECT_FALSE(bytes.contains("secret-9b2")) << name.toStdString();
  const PhpTestSite::Response script = site.Request("GET", "/support/store/checkout0.php");
  EXPECT_FALSE(script.body.contains("secret-9b2"));

  // Back from PayPal the payment is taken; an order PayPal does not know, or a forged token, is not.
  const PhpTestSite::Response back = ReturnFromPaypal("ORDER-1");
  EXPECT_EQ(back.status, 200) << back.body.toStdString();
  EXPECT_TRUE(Read(paypalLog.path).contains("/v2/checkout/orders/ORDER-1/capture"));
  // ... and the shop hears, under the order's number, that it is paid.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\nSubject: [^\n]* ") + number + QStringLiteral(" - paid\r?\n")).match(Mails()).hasMatch())
      << Mails().toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 3);
  EXPECT_EQ(ReturnFromPaypal("OTHER").status, 404);
  EXPECT_EQ(ReturnFromPaypal("..%2Fx").status, 404);
  // A payment is taken once: the same return again asks PayPal nothing and says the order is paid.
  const int calls = Read(paypalLog.path).count('\n');
  const PhpTestSite::Response reloaded = ReturnFromPaypal("ORDER-1");
  EXPECT_EQ(reloaded.status, 200);
  EXPECT_TRUE(reloaded.body.contains("This order is paid: PayPal confirmed its payment before")) << reloaded.body.toStdString();
  EXPECT_EQ(Read(paypalLog.path).count('\n'), calls);
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 3);
  EXPECT_FALSE(back.body.contains("secret-9b2"));
}

// PayPal sends the customer back to the checkout under the site's own address, whatever Host the
// order named; a script that holds no address for the site refuses PayPal orders before anything is
// sent or asked of PayPal, and the shop hears of it once. The checkout's pages are the site's:
// its name as the heading, the answer as the main content, a way back to the site's own page.
TEST_F(ShopServed, PayPalReturnsToTheSitesOwnAddressWhateverTheHost) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  project->Dyn().Assign(u"MetaTagTitle", QStringLiteral("Tea & Pots"));
  BuildAndServe();
  const QString paypalOrder = QStringLiteral("2");
  for (const QByteArray& host : {QByteArray("evil.example"), QByteArray("shop.example\"><x"), QByteArray()}) {
    Peer = host.isNull() ? PhpTestSite::Headers{} : PhpTestSite::Headers{{"Host", host}};
    const int before = Read(paypalLog.path).count('\n');
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), paypalOrder));
    ASSERT_EQ(r.status, 303) << host.toStdString() << r.body.toStdString();
    QJsonObject order;
    for (const QByteArray& line : Read(paypalLog.path).split('\n').mid(before)) {
      const QJsonObject request = QJsonDocument::fromJson(line).object();
      if (request.value("path").toString() == u"/v2/checkout/orders")
        order = QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
    }
    const QJsonObject context = order.value("application_context").toObject();
    EXPECT_EQ(context.value("return_url").toString(), QStringLiteral("https://shop.example/support/store/checkout0.php?action=paypalReturn"))
        << host.toStdString();
    EXPECT_EQ(context.value("cancel_url").toString(), context.value("return_url").toString());
  }

  // The order form is a page of the site, with the way back to the page the customer came from.
  Peer = {{"Referer", "https://shop.example/index.html"}};
  const PhpTestSite::Response form = Post({{"cart", R"({"TEA":2})"}});
  EXPECT_TRUE(form.body.contains("<main>") && form.body.contains("</main>")) << form.body.toStdString();
  EXPECT_TRUE(form.body.contains("<h1 class=\"shopSiteName\">Tea &amp; Pots</h1>")) << form.body.toStdString();
  EXPECT_TRUE(form.body.contains("<a href=\"/index.html\">")) << form.body.toStdString();
  Peer = {{"Referer", "https://evil.example/index.html"}};
  EXPECT_TRUE(Post({{"cart", R"({"TEA":2})"}}).body.contains("<a href=\"../../\">"));
  Peer = {};

  // A script without the site's address: PayPal orders are refused, the shop is told once.
  const QString script = site.Root() + QStringLiteral("/support/store/checkout0.php");
  QByteArray text = Read(script);
  ASSERT_TRUE(text.contains("'siteAddress' => \"https://shop.example/\""));
  text.replace("'siteAddress' => \"https://shop.example/\"", "'siteAddress' => \"\"");
  site.Write(QStringLiteral("support/store/checkout0.php"), text);
  const int asked = Read(paypalLog.path).count('\n');
  const int mailed = Mails().count(QStringLiteral("===END==="));
  for (int i = 0; i < 3; ++i) {
    const PhpTestSite::Response refused = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), paypalOrder));
    EXPECT_EQ(refused.status, 503) << refused.body.toStdString();
    EXPECT_TRUE(refused.body.contains("PayPal cannot be used")) << refused.body.toStdString();
  }
  EXPECT_EQ(Read(paypalLog.path).count('\n'), asked);
  ASSERT_TRUE(Quiet());  // the owner's notice goes after the page
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), mailed + 1) << Mails().toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("Subject: PayPal cannot be used in your shop")), 1) << Mails().toStdString();
  // Other payments go on.
  EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":2})"))).status, 200);
  EXPECT_EQ(site.ErrorLog(), QString());
}

// One address orders again and again, each time for another customer address: the shop and the
// customer get one mail each for the orders within the limit, nobody else anything.
TEST_F(ShopServed, CustomerCopiesGoOnlyForOrdersWithinTheLimit) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 5, 'orderWindow' => 3600);";
  BuildAndServe();
  int refused = 0;
  for (int i = 0; i < 50; ++i) {
    auto fields = Order(QStringLiteral(R"({"TEA":1})"));
    const QString address = QStringLiteral("customer%1@example.org").arg(i);
    for (auto& [name, value] : fields)
      if (name == u"mail" || name == u"mail2") value = address;
    const PhpTestSite::Response r = Post(fields);
    if (r.status == 429) {
      ++refused;
      EXPECT_TRUE(r.body.contains("Too many orders")) << r.body.toStdString();
    } else {
      EXPECT_EQ(r.status, 200) << r.body.toStdString();
    }
  }
  EXPECT_EQ(refused, 45);
  const QString mail = Mails();
  EXPECT_EQ(mail.count(QStringLiteral("===END===")), 10);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(mail.count(QStringLiteral("\nTo: customer%1@example.org").arg(i)), i < 5 ? 1 : 0) << i;  // the copy
    EXPECT_EQ(mail.count(QStringLiteral("Reply-To: customer%1@example.org").arg(i)), i < 5 ? 1 : 0) << i;  // the order
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// The PayPal credentials go to PayPal's own interfaces over https only. A design or a setting that
// names any other address makes the checkout refuse PayPal, and nothing is sent anywhere.
TEST_F(ShopServed, APayPalAddressOtherThanPayPalsGetsNoCredentials) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  const QString stub = QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port());
  for (const QString& address : {stub, QStringLiteral("http://api-m.paypal.com"), QStringLiteral("https://api-m.paypal.com.evil.example"),
                                 QStringLiteral("https://evil.example/api-m.paypal.com")}) {
    SCOPED_TRACE(address.toStdString());
    site.Stop();
    QFile::remove(mails);
    claShopFixture::project = std::make_unique<claProject>();
    SetUp();
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"HasPaypal"), true);
    d.Assign(Shop().KeyOf(u"PaypalApiClientId"), QStringLiteral("client-7a1"));
    d.Assign(Shop().KeyOf(u"PaypalApiSecret"), QStringLiteral("secret-9b2"));
    d.Assign(Shop().KeyOf(u"PaypalApiAddress"), address);
    // Even the stand-in that would take PayPal's place hears nothing.
    site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), stub}};
    // The user keeps the address when the build asks, as a design file would carry it.
    host.values = {address};
    const qsizetype reported = host.reports.size();
    BuildAndServe();
    // The build told the user why.
    EXPECT_TRUE(host.reports.mid(reported).join(u'\n').contains(QStringLiteral("is not one of PayPal's")))
        << host.reports.join(u'\n').toStdString();
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    EXPECT_EQ(r.status, 503) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("PayPal cannot be used")) << r.body.toStdString();
    EXPECT_FALSE(r.HasHeader("Location"));
    EXPECT_TRUE(Mails().isEmpty()) << Mails().toStdString();
    EXPECT_EQ(ReturnFromPaypal("ORDER-1").status, 404);
    EXPECT_TRUE(Read(paypalLog.path).isEmpty()) << Read(paypalLog.path).toStdString();
    EXPECT_EQ(site.ErrorLog(), QString());
  }
}

// A shop kept in Latin-1 quotes, badges and sells a product whose name is not plain ASCII.
TEST_F(ShopServed, ALatin1ShopSellsGroesse) {
  SOLVANTO_REQUIRE_PHP();
  claShopFixture::project->Dyn().Assign(u"CodeFileEncoding", qint64(1));
  AddProduct(page, QStringLiteral("GR"), QStringLiteral("Größe"), 10);
  BuildAndServe();
  ASSERT_TRUE(Read(outFolder + QStringLiteral("/support/store/products.php")).contains("Gr\xF6\xDF" "e"));
  const PhpTestSite::Response quote =
      site.Request("POST", "/support/store/checkout0.php", {}, Form({{"action", "quote"}, {"cart", R"({"GR":2})"}}));
  EXPECT_EQ(quote.status, 200) << quote.body.toStdString();
  const QJsonObject figures = QJsonDocument::fromJson(quote.body).object();
  ASSERT_EQ(figures.value("lines").toArray().size(), 1) << quote.body.toStdString();
  EXPECT_EQ(figures.value("lines").toArray()[0].toObject().value("name").toString(), QStringLiteral("Größe")) << quote.body.toStdString();
  EXPECT_EQ(figures.value("total").toString(), QStringLiteral("24,90 EUR"));
  const PhpTestSite::Response badge = site.Request("POST", "/support/store/badge0.php", {}, Form({{"cart", R"({"GR":2})"}}));
  EXPECT_EQ(QJsonDocument::fromJson(badge.body).object().value("count").toInt(), 2) << badge.body.toStdString();
  const PhpTestSite::Response form = site.Request("POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"GR":2})"}}));
  EXPECT_TRUE(form.body.contains("Größe")) << form.body.toStdString();
  EXPECT_TRUE(form.Header("Content-Type").toLower().contains("utf-8"));
  const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"GR":2})")));
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("2 x Größe (GR) 10,00 EUR = 20,00 EUR")), 2) << Mails().toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// Values of the wrong shape are a clear refusal, never a PHP warning.
TEST_F(ShopServed, MalformedRequestsAreRefusedWithA400) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  auto order = Order(QStringLiteral(R"({"TEA":1})"));
  order.append({QStringLiteral("svStamp"), Stamp()});
  const struct {
    const char* name;
    const char* script;
    QByteArray body;
  } cases[] = {
      {"the cart as an array", "checkout0.php", "action=quote&cart[]=x"},
      {"the action as an array", "checkout0.php", "action[]=order&cart=%7B%22TEA%22%3A1%7D"},
      {"the badge's cart as an array", "badge0.php", "cart[TEA]=1"},
      {"a NUL byte in a name", "checkout0.php",
       Form(order).replace("firstname=Ada", "firstname=A%00da")},
      {"a name as an array", "checkout0.php",
       Form(order).replace("firstname=Ada", "firstname[]=Ada")},
  };
  for (const auto& c : cases) {
    const PhpTestSite::Response r = site.Request("POST", QByteArray("/support/store/") + c.script, {}, c.body);
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("malformed")) << c.name << ": " << r.body.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(mails));
  EXPECT_EQ(site.ErrorLog(), QString());
}

// Orders from many addresses, each for another customer address: however many addresses, the
// customers get no more copies an hour than the site's limit, and a copy holds nothing the
// visitor typed. The many addresses of one IPv6 /64 count as one.
TEST_F(ShopServed, CustomerCopiesOfManyAddressesStopAtTheSitesLimit) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 5, 'siteCustomerCopies' => 25, 'siteOrders' => 1000);";
  site.AcceptTestPeerHeader();
  BuildAndServe();
  const auto order = [&](int i) {
    auto fields = Order(QStringLiteral(R"({"TEA":1})"));
    const QString address = QStringLiteral("customer%1@example.org").arg(i);
    for (auto& [name, value] : fields) {
      if (name == u"mail" || name == u"mail2") value = address;
      if (name == u"street") value = QStringLiteral("Buy now at spam.example");
    }
    fields.append({QStringLiteral("comment"), QStringLiteral("Cheap pills at spam.example")});
    return Post(fields).status;
  };
  int taken = 0;
  for (int i = 0; i < 100; ++i) {
    From = PhpTestSite::Visitor(i);
    if (order(i) == 200) ++taken;
  }
  EXPECT_EQ(taken, 100);
  From = QHostAddress();
  int takenV6 = 0, refusedV6 = 0;
  for (int i = 100; i < 200; ++i) {
    Peer = {{"X-Test-Peer", "2001:db8:7:1:" + QByteArray::number(i, 16) + "::" + QByteArray::number(i * 7, 16)}};
    const int status = order(i);
    if (status == 200) ++takenV6;
    if (status == 429) ++refusedV6;
  }
  EXPECT_EQ(takenV6, 5);
  EXPECT_EQ(refusedV6, 95);
  ASSERT_TRUE(Quiet());  // the owner's notice goes after the page
  const QString mail = Mails();
  int copies = 0;
  for (const QString& one : mail.split(QStringLiteral("===END===\n"), Qt::SkipEmptyParts)) {
    if (!one.contains(QRegularExpression(QStringLiteral("(^|\n)To: customer[0-9]+@example.org")))) continue;
    ++copies;
    EXPECT_FALSE(one.contains(QStringLiteral("spam.example"))) << one.toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("Total:"))) << one.toStdString();
  }
  EXPECT_EQ(copies, 25);
  EXPECT_EQ(mail.count(QStringLiteral("Reply-To: customer")), 105);  // the shop hears of every order
  EXPECT_EQ(mail.count(QStringLiteral("No copy went to the customer")), 80);
  EXPECT_EQ(mail.count(QStringLiteral("Subject: The shop sends no more copies to customers this hour")), 1);
  EXPECT_EQ(site.ErrorLog(), QString());
}

// The site takes no more orders an hour than its limit, from however many addresses.
TEST_F(ShopServed, OrdersOfManyAddressesStopAtTheSitesLimit) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0, 'siteOrders' => 10);";
  BuildAndServe();
  int taken = 0, refused = 0;
  for (int i = 0; i < 30; ++i) {
    From = PhpTestSite::Visitor(i);
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
    if (r.status == 200) ++taken;
    if (r.status == 503 && r.body.contains("no more orders")) ++refused;
  }
  EXPECT_EQ(taken, 10);
  EXPECT_EQ(refused, 20);
  ASSERT_TRUE(Quiet());  // the owner's notice goes after the page
  // The shop's and the customer's mail of each order, and the shop told once of the cap.
  EXPECT_EQ(Mails().count(QStringLiteral("Subject: The shop takes no more orders this hour")), 1) << Mails().toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 21);
}

// Returns from PayPal that name no order this checkout made ask PayPal nothing, and one address
// gets only so many returns; the access token serves every order until it expires.
TEST_F(ShopServed, MadeUpPayPalReturnsCallNobody) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal({QStringLiteral("32400")})) << paypal.Errors().toStdString();
  BuildAndServe();
  for (int i = 0; i < 30; ++i) {
    const QByteArray token = i % 3 == 0 ? QByteArray("ORDER-1") : QByteArray("MADE-UP-" + QByteArray::number(i));
    const auto r = site.RequestFrom(PhpTestSite::Visitor(i), "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + token);
    EXPECT_EQ(r.status, 404) << i;
  }
  EXPECT_EQ(Read(paypalLog.path), QByteArray());
  EXPECT_EQ(Mails(), QString());
  // One address asking again and again is stopped.
  int throttled = 0;
  for (int i = 0; i < 25; ++i)
    if (site.RequestFrom(PhpTestSite::Visitor(50), "GET", "/support/store/checkout0.php?action=paypalReturn&token=X" + QByteArray::number(i)).status == 429)
      ++throttled;
  EXPECT_EQ(throttled, 5);

  // Two orders by PayPal: one token for both.
  for (int i = 0; i < 2; ++i) {
    From = PhpTestSite::Visitor(60 + i);
    EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2"))).status, 303);
  }
  EXPECT_EQ(Read(paypalLog.path).count("/v1/oauth2/token"), 1) << Read(paypalLog.path).toStdString();
  EXPECT_EQ(Read(paypalLog.path).count("\"/v2/checkout/orders\""), 2) << Read(paypalLog.path).toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A shown order form is sent once: the same stamp again brings the form back and takes nothing.
TEST_F(ShopServed, AReplayedStampIsRefused) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  auto fields = Order(QStringLiteral(R"({"TEA":1})"));
  fields.append({QStringLiteral("svStamp"), Stamp()});
  EXPECT_EQ(Post(fields).status, 200);
  for (int i = 0; i < 5; ++i) {
    From = PhpTestSite::Visitor(i);
    const PhpTestSite::Response again = Post(fields);
    EXPECT_EQ(again.status, 400);
    EXPECT_TRUE(again.body.contains("send it again")) << again.body.toStdString();
  }
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 2);
}

// 1,000 views of the checkout from one address, then its order: taken, as a view spends nothing
// an order needs. And one address ordering as fast as its limits allow for two of the site's hours
// (shortened by the test's own limits) leaves the next customer able to order.
TEST_F(ShopServed, ViewsAndOneAddresssOrdersLeaveEveryCustomerAbleToOrder) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0, 'hourSeconds' => 3, 'daySeconds' => 72, 'siteOrders' => 20, 'orderPosts' => 4,"
           " 'siteCustomerCopies' => 20);";
  BuildAndServe();
  const QHostAddress office = PhpTestSite::Visitor(5);
  const auto stampFrom = [&](const QHostAddress& from) {
    const PhpTestSite::Response form = site.RequestFrom(from, "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"TEA":1})"}}));
    return QRegularExpression(QStringLiteral("name=\"svStamp\" value=\"([0-9a-f-]+)\"")).match(QString::fromUtf8(form.body)).captured(1);
  };
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(stampFrom(office).isEmpty()) << i;
  auto order = Order(QStringLiteral(R"({"TEA":1})"));
  From = office;
  auto first = order;
  first.append({QStringLiteral("svStamp"), stampFrom(office)});
  const auto viewed = Post(first);
  EXPECT_EQ(viewed.status, 200) << viewed.body.toStdString();

  const QHostAddress flood = PhpTestSite::Visitor(6);
  From = flood;
  int taken = 0, refused = 0, other = 0;
  // It orders until it has been refused and let in again twice: two of the site's hours went by
  // while it took all it might.
  int hoursOver = 0;
  bool refusedLast = false;
  for (int i = 0; hoursOver < 2; ++i) {
    auto fields = order;
    fields.append({QStringLiteral("svStamp"), stampFrom(flood)});
    const int status = Post(fields).status;
    if (status == 200) {
      ++taken;
      if (std::exchange(refusedLast, false)) ++hoursOver;
    } else if (status == 429) {
      ++refused;
      refusedLast = true;
    } else {
      ++other;
    }
    ASSERT_LT(i, 100000);
  }
  EXPECT_GE(taken, 4);
  EXPECT_EQ(other, 0);
  From = PhpTestSite::Visitor(7);
  auto honest = order;
  honest.append({QStringLiteral("svStamp"), stampFrom(From)});
  const auto r = Post(honest);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A body larger than the checkout takes is told as such, not as an empty cart.
TEST_F(ShopServed, ATooLargeBodyIsToldAsTooLarge) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  auto order = Order(QStringLiteral(R"({"TEA":1})"));
  order.append({QStringLiteral("comment"), QString(9 * 1024 * 1024, u'x')});
  const PhpTestSite::Response r = Post(order);
  EXPECT_EQ(r.status, 413) << r.body.left(2000).toStdString();
  EXPECT_TRUE(r.body.contains("larger than this shop takes")) << r.body.left(2000).toStdString();
  EXPECT_EQ(Mails(), QString());
}

// The page after an order says what happened to the customer's copy: where it went, or that none
// went and which window's cap stopped it, never the shop's promise of a mail that does not go;
// and it shows the order's number and figures, the number the shop's mail holds.
TEST_F(ShopServed, TheOrderPageSaysWhetherACopyWasMailed) {
  SOLVANTO_REQUIRE_PHP();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  const struct {
    const char* name;
    QByteArray limits;
    bool copy;
    const char* window;
  } cases[] = {
      {"within the caps", "", true, ""},
      {"the hour's cap of copies", "'siteCustomerCopies' => 0,", false, "in an hour"},
      {"the day's cap of copies", "'siteCustomerCopiesDay' => 0,", false, "in a day"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.Stop();
    QFile::remove(mails);
    QDir(site.Root() + QStringLiteral("/support/saved")).removeRecursively();
    Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, " + c.limits + ");";
    BuildAndServe();
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":2})")));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const QString mail = Mails();
    const QString number = QRegularExpression(QStringLiteral("Subject: Your order ([0-9]{14}-[0-9]{4})")).match(mail).captured(1);
    ASSERT_FALSE(number.isEmpty()) << mail.toStdString();
    EXPECT_TRUE(r.body.contains(QByteArray(QByteArray("Order number: ") + number.toUtf8()))) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("13,90 EUR")) << r.body.toStdString();  // 2 x 4,50 and the shipping
    EXPECT_EQ(mail.count(QStringLiteral("\nTo: ada@example.org")), c.copy ? 1 : 0) << mail.toStdString();
    // The page says once what became of the copy; the shop's thanks go with the copy, which is
    // the confirmation and so promises none to follow.
    EXPECT_FALSE(r.body.contains("this e-mail confirms it")) << r.body.toStdString();
    EXPECT_EQ(r.body.count("by e-mail"), 1) << r.body.toStdString();
    EXPECT_EQ(mail.count(QStringLiteral("Thank you for your order: this e-mail confirms it.")), c.copy ? 1 : 0) << mail.toStdString();
    EXPECT_FALSE(mail.contains(QStringLiteral("receive a confirmation"))) << mail.toStdString();
    if (c.copy) {
      EXPECT_TRUE(r.body.contains("A confirmation of your order went to ada@example.org by e-mail.")) << r.body.toStdString();
    } else {
      EXPECT_TRUE(r.body.contains(QByteArray(QByteArray("No confirmation was sent to you by e-mail, as the shop has sent as many as it sends ") +
                                             c.window)))
          << r.body.toStdString();
    }
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A PayPal payment that fails after the order's mails went out (PayPal unreachable, or its
// capture not completed) says so, keeps the order as unpaid under its number, and offers PayPal
// again or another payment; choosing one tells the shop, and the unpaid order is then gone.
TEST_F(ShopServed, AFailedPayPalPaymentKeepsTheOrderUnpaidAndOffersTheWaysOn) {
  SOLVANTO_REQUIRE_PHP();
  UsePaypal();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  const QString paypalChoice = QStringLiteral("2");
  const auto unpaidOf = [](const QByteArray& body) {
    return QRegularExpression(QStringLiteral("name=\"unpaid\" value=\"([0-9a-f]{32})\"")).match(QString::fromUtf8(body)).captured(1).toUtf8();
  };
  const auto expectWaysOn = [&](const PhpTestSite::Response& r, const char* says) {
    EXPECT_EQ(r.status, 502) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(says)) << r.body.toStdString();
    EXPECT_FALSE(r.body.contains("<p class=\"shopError\">PayPal</p>")) << r.body.toStdString();
    const QString number = QRegularExpression(QStringLiteral("Subject: Your order ([0-9]{14}-[0-9]{4})\r?\n")).match(Mails()).captured(1);
    EXPECT_FALSE(number.isEmpty()) << Mails().toStdString();
    EXPECT_TRUE(r.body.contains(QByteArray(QByteArray("Order number: ") + number.toUtf8()))) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("value=\"paypalAgain\"") && r.body.contains("Pay with PayPal again")) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("value=\"otherPayment\"") && r.body.contains(">Invoice</option>")) << r.body.toStdString();
    EXPECT_FALSE(r.body.contains(">PayPal</option>")) << r.body.toStdString();
    EXPECT_FALSE(unpaidOf(r.body).isEmpty()) << r.body.toStdString();
  };

  // PayPal unreachable when the order is placed: the mails went, the page says what did not.
  claClosedPort closed;
  site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(closed.Port())}};
  BuildAndServe();
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), paypalChoice));
  EXPECT_EQ(Mails().count(QStringLiteral("awaiting payment (PayPal)")), 2) << Mails().toStdString();
  expectWaysOn(placed, "PayPal could not be asked for the payment. The order is kept as unpaid");
  const QByteArray unpaid = unpaidOf(placed.body);

  // PayPal answers again, but does not complete the capture: the return says so.
  site.Stop();
  ASSERT_TRUE(StartPaypal({QStringLiteral("-"), QStringLiteral("PENDING")})) << paypal.Errors().toStdString();
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  const int mailed = Mails().count(QStringLiteral("===END==="));
  const PhpTestSite::Response again = site.Request("POST", "/support/store/checkout0.php", {},
                                                   Form({{"action", "paypalAgain"}, {"unpaid", QString::fromUtf8(unpaid)}}));
  ASSERT_EQ(again.status, 303) << again.body.toStdString();
  EXPECT_EQ(again.Header("Location"), QByteArray("https://paypal.example/approve?token=ORDER-1"));
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), mailed);  // paying again orders nothing twice
  const PhpTestSite::Response back = ReturnFromPaypal("ORDER-1");
  expectWaysOn(back, "PayPal did not confirm the payment, so your order is kept as unpaid.");
  EXPECT_EQ(unpaidOf(back.body), unpaid);
  EXPECT_FALSE(Mails().contains(QStringLiteral(" - paid"))) << Mails().toStdString();

  // Another payment instead: the shop hears of it under the order's number, the page confirms it.
  const PhpTestSite::Response other = site.Request("POST", "/support/store/checkout0.php", {},
                                                   Form({{"action", "otherPayment"}, {"unpaid", QString::fromUtf8(unpaid)}, {"payment", "0"}}));
  EXPECT_EQ(other.status, 200) << other.body.toStdString();
  EXPECT_TRUE(other.body.contains("Your order will be paid by Invoice: the shop has been told.")) << other.body.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("Subject: Your order [0-9]{14}-[0-9]{4} - payment changed\r?\n")).match(Mails()).hasMatch())
      << Mails().toStdString();
  EXPECT_TRUE(Mails().contains(QStringLiteral("Payment: Invoice, chosen instead of PayPal"))) << Mails().toStdString();
  // The order is no longer unpaid: neither way opens again, and each says how the order stands.
  for (const char* action : {"paypalAgain", "otherPayment"}) {
    const PhpTestSite::Response r = site.Request("POST", "/support/store/checkout0.php", {},
                                                 Form({{"action", action}, {"unpaid", QString::fromUtf8(unpaid)}, {"payment", "0"}}));
    EXPECT_EQ(r.status, 409) << action;
    EXPECT_TRUE(r.body.contains("This order is to be paid by Invoice, as you chose")) << action << r.body.toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A German site's checkout speaks German: the order form and every refusal carry lang="de" and
// the German texts, and a refusal keeps what the customer typed.
TEST_F(ShopServed, AGermanSitesCheckoutAndRefusalsSpeakGerman) {
  SOLVANTO_REQUIRE_PHP();
  project->Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de"));
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1, 'orderPostsDay' => 1000);";
  BuildAndServe();
  const PhpTestSite::Response form = Post({{"cart", R"({"TEA":2})"}});
  EXPECT_TRUE(form.body.contains("<html lang=\"de\">")) << form.body.left(300).toStdString();
  ASSERT_EQ(Post(Order(QStringLiteral(R"({"TEA":2})"))).status, 200);
  const struct {
    const char* name;
    QList<QPair<QString, QString>> fields;
    int status;
    const char* says;
  } cases[] = {
      {"the address's hour", Order(QStringLiteral(R"({"TEA":2})")), 429,
       "Von Ihrer Adresse kamen in einer Stunde zu viele Bestellungen. Bitte versuchen Sie es in "},
      {"an unknown product", Order(QStringLiteral(R"({"NOPE":1})")), 400, "Unbekanntes Produkt: NOPE. Der Shop hat kein solches Produkt (mehr)."},
      {"a malformed field", {{"action", "order"}, {"cart", R"({"TEA":1})"}, {"firstname", QString(10001, u'x')}}, 400,
       "Die Anfrage war fehlerhaft."},
  };
  for (const auto& c : cases) {
    const PhpTestSite::Response r = Post(c.fields);
    EXPECT_EQ(r.status, c.status) << c.name << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("<html lang=\"de\">")) << c.name << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains(QByteArray(c.says))) << c.name << r.body.toStdString();
  }
  // The wait is the one until the address's count lets the order in: past the hour of the first
  // order, as that hour's count still weighs on the next.
  const PhpTestSite::Response limited = Post(Order(QStringLiteral(R"({"TEA":2})")));
  const int wait = limited.Header("Retry-After").toInt();
  EXPECT_TRUE(wait > 3600 && wait <= 7201) << limited.Header("Retry-After").toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("Bitte versuchen Sie es in ([0-9]+ Minuten|2 Stunden) wieder\\."))
                  .match(QString::fromUtf8(limited.body)).hasMatch()) << limited.body.toStdString();
  EXPECT_TRUE(limited.body.contains("value=\"Lovelace\"") && limited.body.contains("value=\"1 Main St\"")) << limited.body.toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// An order whose mail the server refused never reached the shop, so it spends none of the
// customer's orders: once mail works, the same customer's order is taken though an address may
// order once an hour.
TEST_F(ShopServed, AnOrderWhoseMailFailedSpendsNothing) {
  SOLVANTO_REQUIRE_PHP();
  const QString down = site.Temp() + QStringLiteral("/mail-down");
  // PHP hands the command to the shell as it stands: while the flag file is there, it refuses.
  site.ExtraArguments = {QStringLiteral("-d"), QStringLiteral("sendmail_path=\"test -e ") + down +
                                                   QStringLiteral(" && cat > /dev/null && exit 1; cat >> ") + mails +
                                                   QStringLiteral("; echo ===END=== >> ") + mails + u'"'};
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1);";
  BuildAndServe();
  From = PhpTestSite::Visitor(6);
  ASSERT_TRUE(QFile(down).open(QIODevice::WriteOnly));
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":1})"))).status, 500);
  ASSERT_TRUE(QFile::remove(down));
  const PhpTestSite::Response taken = Post(Order(QStringLiteral(R"({"TEA":1})")));
  EXPECT_EQ(taken.status, 200) << "an order that never reached the shop spent the customer's allowance\n" << taken.body.toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 2);  // the order and the customer's copy
  EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":1})"))).status, 429);
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// What a customer pays takes effect once, whatever returns come and in what order: an order whose
// first capture went wrong (PayPal down, the payment declined, or not completed) and which was then
// paid again with a second PayPal order, or changed to another payment, or left as it was, is
// captured once at most however often either return page is reloaded once PayPal would take the
// payment, the shop hears "paid" at most once, and every page says how the order stands.
TEST_F(ShopServed, AnOrderIsCapturedOnceWhateverReturnsCome) {
  SOLVANTO_REQUIRE_PHP();
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  const QString box = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(box);
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw")}))
      << smtp.Errors().toStdString();
  claDynamicVariables& d = *Shop().Dyn();
  d.Assign(Shop().KeyOf(u"UseSmtp"), true);
  d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(smtp.Port()));
  d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop"));
  d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
  ASSERT_NO_FATAL_FAILURE(ServePaypalOrders());

  // The mails to the shop whose subject holds `text`.
  const auto shopMails = [&](const QString& text) {
    int n = 0;
    for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files)) {
      const QString mail = QString::fromUtf8(Read(box + u'/' + file));
      if (mail.contains(QStringLiteral("X-Envelope-To: shop@example.com")) &&
          QRegularExpression(QStringLiteral("\nSubject: [^\r\n]*") + QRegularExpression::escape(text) + QStringLiteral("\r?\n")).match(mail).hasMatch())
        ++n;
    }
    return n;
  };
  const auto captures = [&](const QString& order) {
    return Read(paypalLog.path).count(QByteArray(QByteArray("{\"captured\": \"") + order.toUtf8() + "\"}"));
  };
  const auto tokenOf = [](const PhpTestSite::Response& r) {
    return QString::fromUtf8(r.Header("Location")).section(QStringLiteral("token="), 1);
  };
  const auto unpaidOf = [](const QByteArray& body) {
    return QRegularExpression(QStringLiteral("name=\"unpaid\" value=\"([0-9a-f]{32})\"")).match(QString::fromUtf8(body)).captured(1);
  };

  enum class Then { PayAgain, OtherPayment, Nothing };
  struct Page {
    int status;
    const char* says;
  };
  const Page paid{200, "PayPal has confirmed your payment."};
  const Page alreadyPaid{200, "This order is paid: PayPal confirmed its payment before"};
  const Page paidBefore{409, "This order was paid before with another PayPal payment, so this payment was not taken."};
  const Page changed{409, "This order is to be paid by Invoice, as you chose, so no PayPal payment was taken."};
  int visitor = 0;
  for (const char* failure : {"DOWN", "DECLINED", "PENDING"}) {
    for (const Then then : {Then::PayAgain, Then::OtherPayment, Then::Nothing}) {
      for (const bool firstReloadedFirst : {true, false}) {
        SCOPED_TRACE(std::string(failure) + (then == Then::PayAgain ? ", paid again" : then == Then::OtherPayment ? ", another payment" : ", nothing") +
                     (firstReloadedFirst ? ", the first return reloaded first" : ", the second return reloaded first"));
        paypalLog.Goes("COMPLETED");
        From = PhpTestSite::Visitor(++visitor);
        const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
        ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
        const QString first = tokenOf(placed);
        ASSERT_FALSE(first.isEmpty());

        // The first return meets PayPal down, or a payment PayPal does not take.
        paypalLog.Goes(failure);
        const PhpTestSite::Response failed = ReturnFromPaypal(first.toUtf8());
        EXPECT_EQ(failed.status, 502) << failed.body.toStdString();
        EXPECT_TRUE(failed.body.contains("PayPal did not confirm the payment, so your order is kept as unpaid.")) << failed.body.toStdString();
        const QString number = QRegularExpression(QStringLiteral("Order number: ([0-9]{14}-[0-9]{4})")).match(QString::fromUtf8(failed.body)).captured(1);
        ASSERT_FALSE(number.isEmpty()) << failed.body.toStdString();
        const QString unpaid = unpaidOf(failed.body);
        ASSERT_FALSE(unpaid.isEmpty()) << failed.body.toStdString();
        EXPECT_EQ(captures(first), 0);

        // From here on PayPal takes every payment it is asked for.
        paypalLog.Goes("COMPLETED");
        QString second = first;
        Page firstAgain = alreadyPaid, secondAgain = alreadyPaid;
        if (then == Then::PayAgain) {
          const PhpTestSite::Response again = site.Request("POST", "/support/store/checkout0.php", {},
                                                           Form({{"action", "paypalAgain"}, {"unpaid", unpaid}}));
          ASSERT_EQ(again.status, 303) << again.body.toStdString();
          second = tokenOf(again);
          ASSERT_NE(second, first);
          const PhpTestSite::Response back = ReturnFromPaypal(second.toUtf8());
          EXPECT_EQ(back.status, paid.status) << back.body.toStdString();
          EXPECT_TRUE(back.body.contains(paid.says)) << back.body.toStdString();
          firstAgain = paidBefore;
        } else if (then == Then::OtherPayment) {
          const PhpTestSite::Response other = site.Request("POST", "/support/store/checkout0.php", {},
                                                           Form({{"action", "otherPayment"}, {"unpaid", unpaid}, {"payment", "0"}}));
          EXPECT_EQ(other.status, 200) << other.body.toStdString();
          EXPECT_TRUE(other.body.contains("Your order will be paid by Invoice: the shop has been told.")) << other.body.toStdString();
          firstAgain = secondAgain = changed;
        } else {
          // Nobody paid yet: the first reload takes the payment.
          (firstReloadedFirst ? firstAgain : secondAgain) = paid;
        }

        // Each return reloaded twice, in the case's order.
        const QList<QPair<QString, Page>> reloads =
            firstReloadedFirst ? QList<QPair<QString, Page>>{{first, firstAgain}, {second, secondAgain}, {first, firstAgain.status == 409 ? firstAgain : alreadyPaid}, {second, secondAgain.status == 409 ? secondAgain : alreadyPaid}}
                               : QList<QPair<QString, Page>>{{second, secondAgain}, {first, firstAgain}, {second, secondAgain.status == 409 ? secondAgain : alreadyPaid}, {first, firstAgain.status == 409 ? firstAgain : alreadyPaid}};
        for (const auto& [order, page] : reloads) {
          const PhpTestSite::Response r = ReturnFromPaypal(order.toUtf8());
          EXPECT_EQ(r.status, page.status) << order.toStdString() << ": " << r.body.toStdString();
          EXPECT_TRUE(r.body.contains(page.says)) << order.toStdString() << ": " << page.says << "\n" << r.body.toStdString();
          EXPECT_TRUE(r.body.contains(QByteArray(QByteArray("Order number: ") + number.toUtf8()))) << r.body.toStdString();
        }
        const int taken = captures(first) + (second != first ? captures(second) : 0);
        EXPECT_EQ(taken, then == Then::OtherPayment ? 0 : 1);
        EXPECT_EQ(shopMails(number + QStringLiteral(" - paid")), taken);
        EXPECT_EQ(shopMails(number + QStringLiteral(" - payment changed")), then == Then::OtherPayment ? 1 : 0);
        // The order is settled: neither way on opens again, and each says how the order stands.
        for (const char* action : {"paypalAgain", "otherPayment"}) {
          const PhpTestSite::Response r = site.Request("POST", "/support/store/checkout0.php", {},
                                                       Form({{"action", action}, {"unpaid", unpaid}, {"payment", "0"}}));
          EXPECT_EQ(r.status, 409) << action << r.body.toStdString();
          EXPECT_TRUE(r.body.contains(then == Then::OtherPayment ? changed.says : "paid before")) << action << r.body.toStdString();
        }
        EXPECT_EQ(captures(first) + (second != first ? captures(second) : 0), taken);
      }
    }
  }
  // Every capture carried a request id of its own attempt, and asked again under the same id
  // only after an answer was lost.
  for (const QByteArray& line : Read(paypalLog.path).split('\n')) {
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    if (request.value("path").toString().endsWith(u"/capture")) EXPECT_FALSE(request.value("request_id").toString().isEmpty()) << line.toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A PayPal that takes a request but sends its answer a byte at a time, or nothing for a minute,
// holds neither the customer's page nor the order's claim beyond the bound of one request (two
// seconds here, the stand-in taking a minute): the order made meanwhile says PayPal could not be
// asked, the capture says its payment is not known yet, and once PayPal answers again the order
// is paid, its payment taken once.
TEST_F(ShopServed, ASlowPayPalHoldsNoPageBeyondItsBound) {
  SOLVANTO_REQUIRE_PHP();
  // The token lasts, so that each slow answer is the order's or the capture's own.
  ASSERT_TRUE(StartPaypal({QStringLiteral("32400")})) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  Limits = ManyReturns(", 'paypalSeconds' => 2");
  BuildAndServe();

  const auto entries = [&] {
    QList<QJsonObject> all;
    for (const QByteArray& line : Read(paypalLog.path).split('\n'))
      if (!line.isEmpty()) all.append(QJsonDocument::fromJson(line).object());
    return all;
  };
  const auto asked = [&] {
    int n = 0;
    for (const QJsonObject& e : entries()) n = std::max(n, e.value("n").toInt());
    return n;
  };
  // The path of the n-th request PayPal got.
  const auto pathOf = [&](int n) {
    for (const QJsonObject& e : entries())
      if (e.value("n").toInt() == n) return e.value("path").toString();
    return QString();
  };
  // True once the stand-in is about to send the last byte of an answer to a request after `mark`:
  // a page still open then waited on PayPal's whole answer.
  const auto lastByteAfter = [&](int mark) {
    return [&, mark] {
      for (const QJsonObject& e : entries())
        if (e.value("last_byte").toInt() > mark) return true;
      return false;
    };
  };
  const auto tokenOf = [](const PhpTestSite::Response& r) {
    return QString::fromUtf8(r.Header("Location")).section(QStringLiteral("token="), 1).toUtf8();
  };
  const auto returnFrom = [&](const QByteArray& order, const std::function<bool()>& giveUp = {}) {
    return site.RequestFrom(QHostAddress(), "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + order, {}, {}, giveUp);
  };
  const auto placeOrder = [&](const std::function<bool()>& giveUp = {}) {
    return Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")), giveUp);
  };

  // A first order fetches the token that the cases use.
  paypalLog.Goes("COMPLETED");
  ASSERT_EQ(placeOrder().status, 303);

  // Where the slow PayPal is met: the making of the order, the capture, or the token the capture
  // asks for first.
  enum class At { Making, Capture, TokenOfCapture };
  const struct {
    const char* way;
    At at;
  } cases[] = {{"DRIBBLE", At::Making}, {"STALL", At::Making}, {"DRIBBLE", At::Capture}, {"STALL", At::Capture},
               {"DRIBBLE", At::TokenOfCapture}, {"STALL", At::TokenOfCapture}};
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.way) + (c.at == At::Making ? " at the making of the order" : c.at == At::Capture ? " at the capture" : " at the capture's token"));
    paypalLog.Goes("COMPLETED");
    From = PhpTestSite::Visitor(++visitor);
    const qsizetype taken = paypalLog.Captures();
    QByteArray order;
    if (c.at == At::Making) {
      paypalLog.Goes(c.way);
      const int mark = asked();
      const PhpTestSite::Response placed = placeOrder(lastByteAfter(mark));
      if (placed.abandoned) {
        ADD_FAILURE() << "the order's page was still waiting when PayPal's answer ended";
        continue;
      }
      EXPECT_EQ(placed.status, 502) << placed.body.toStdString();
      EXPECT_TRUE(placed.body.contains("PayPal could not be asked for the payment. The order is kept as unpaid")) << placed.body.toStdString();
      EXPECT_EQ(pathOf(mark + 1), QStringLiteral("/v2/checkout/orders"));
      const QString unpaid = QRegularExpression(QStringLiteral("name=\"unpaid\" value=\"([0-9a-f]{32})\"")).match(QString::fromUtf8(placed.body)).captured(1);
      ASSERT_FALSE(unpaid.isEmpty()) << placed.body.toStdString();
      // PayPal answers again: the customer pays with PayPal once more.
      paypalLog.Goes("COMPLETED");
      const PhpTestSite::Response again =
          site.Request("POST", "/support/store/checkout0.php", {}, Form({{"action", "paypalAgain"}, {"unpaid", unpaid}}));
      ASSERT_EQ(again.status, 303) << again.body.toStdString();
      order = tokenOf(again);
    } else {
      const PhpTestSite::Response placed = placeOrder();
      ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
      order = tokenOf(placed);
      // The token kept has lapsed: the capture asks for a new one first.
      if (c.at == At::TokenOfCapture) ASSERT_TRUE(QFile::remove(site.Root() + QStringLiteral("/support/saved/shop0_paypal_token.php")));
      paypalLog.Goes(c.way);
      const int mark = asked();
      const PhpTestSite::Response back = returnFrom(order, lastByteAfter(mark));
      if (back.abandoned) {
        ADD_FAILURE() << "the return's page was still waiting when PayPal's answer ended";
        continue;
      }
      EXPECT_EQ(back.status, 502) << back.body.toStdString();
      if (c.at == At::Capture) {
        EXPECT_EQ(pathOf(mark + 1), QStringLiteral("/v2/checkout/orders/") + QString::fromUtf8(order) + QStringLiteral("/capture"));
        EXPECT_TRUE(back.body.contains("it is not known yet whether your payment was taken")) << back.body.toStdString();
        // The stand-in took the payment whose answer was lost.
        EXPECT_EQ(paypalLog.Captures(), taken + 1);
      } else {
        // Without a token the capture was never asked: nothing was taken.
        EXPECT_EQ(pathOf(mark + 1), QStringLiteral("/v1/oauth2/token"));
        EXPECT_EQ(pathOf(mark + 2), QString());
        EXPECT_TRUE(back.body.contains("PayPal did not confirm the payment, so your order is kept as unpaid.")) << back.body.toStdString();
        EXPECT_EQ(paypalLog.Captures(), taken);
      }
      paypalLog.Goes("COMPLETED");
    }
    ASSERT_FALSE(order.isEmpty());
    const PhpTestSite::Response paid = returnFrom(order);
    EXPECT_EQ(paid.status, 200) << paid.body.toStdString();
    EXPECT_TRUE(paid.body.contains("PayPal has confirmed your payment.")) << paid.body.toStdString();
    const PhpTestSite::Response reloaded = returnFrom(order);
    EXPECT_TRUE(reloaded.body.contains("This order is paid: PayPal confirmed its payment before")) << reloaded.body.toStdString();
    EXPECT_EQ(paypalLog.Captures(), taken + 1);
    const QString number = QRegularExpression(QStringLiteral("Order number: ([0-9]{14}-[0-9]{4})")).match(QString::fromUtf8(paid.body)).captured(1);
    ASSERT_FALSE(number.isEmpty()) << paid.body.toStdString();
    EXPECT_EQ(Mails().count(number + QStringLiteral(" - paid")), 1) << Mails().toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A return that finds the order claimed by another return (whose capture is still at PayPal)
// captures nothing and says the payment is being confirmed; a claim left by a request that ended
// without recording its outcome is taken over, under the same request id.
TEST_F(ShopServed, AReturnWhileAnotherCapturesTakesNothing) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  BuildAndServe();
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  const QString records = QStringLiteral("support/saved/shop0_unpaid.php");
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  const auto setClaim = [&](qint64 since) {
    QByteArray text = site.ReadFile(records);
    ASSERT_TRUE(text.startsWith(guard));
    QJsonObject all = QJsonDocument::fromJson(text.mid(guard.size())).object();
    ASSERT_EQ(all.size(), 1);
    QJsonObject record = all.begin().value().toObject();
    record["state"] = QStringLiteral("capturing");
    record["claim"] = QStringLiteral("0123456789abcdef");
    record["since"] = since;
    all[all.begin().key()] = record;
    site.Write(records, guard + QJsonDocument(all).toJson(QJsonDocument::Compact));
  };
  setClaim(QDateTime::currentSecsSinceEpoch());
  const int asked = Read(paypalLog.path).count('\n');
  const PhpTestSite::Response busy = ReturnFromPaypal("ORDER-1");
  EXPECT_EQ(busy.status, 409) << busy.body.toStdString();
  EXPECT_TRUE(busy.body.contains("The payment of this order is being confirmed just now")) << busy.body.toStdString();
  EXPECT_EQ(Read(paypalLog.path).count('\n'), asked);  // PayPal was not asked
  EXPECT_FALSE(Mails().contains(QStringLiteral(" - paid")));

  setClaim(QDateTime::currentSecsSinceEpoch() - 3600);
  const PhpTestSite::Response back = ReturnFromPaypal("ORDER-1");
  EXPECT_EQ(back.status, 200) << back.body.toStdString();
  EXPECT_TRUE(back.body.contains("PayPal has confirmed your payment.")) << back.body.toStdString();
  EXPECT_EQ(Read(paypalLog.path).count("{\"captured\": \"ORDER-1\"}"), 1);
  EXPECT_EQ(Mails().count(QStringLiteral(" - paid")), 1) << Mails().toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A claim is taken over only once the request that holds it must have ended, however it waits on
// PayPal: the time follows from the bound of one request to PayPal (a capture asks twice, for the
// token and the payment), so that a shorter bound frees a forgotten claim sooner and a longer one
// never lets a second capture start while the first may still be at PayPal.
TEST_F(ShopServed, AClaimIsTakenOverOnlyOnceItsRequestMustHaveEnded) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  BuildAndServe();
  const QString records = QStringLiteral("support/saved/shop0_unpaid.php");
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  // The kept order paid by the PayPal order `order` claimed for a capture since `since`.
  const auto setClaim = [&](const QString& order, qint64 since) {
    QByteArray text = site.ReadFile(records);
    ASSERT_TRUE(text.startsWith(guard));
    QJsonObject all = QJsonDocument::fromJson(text.mid(guard.size())).object();
    bool found = false;
    for (auto it = all.begin(); it != all.end(); ++it) {
      QJsonObject record = it.value().toObject();
      if (!record.value("paypal").toObject().contains(order)) continue;
      record["state"] = QStringLiteral("capturing");
      record["claim"] = QStringLiteral("0123456789abcdef");
      record["since"] = since;
      it.value() = record;
      found = true;
    }
    ASSERT_TRUE(found) << text.toStdString();
    site.Write(records, guard + QJsonDocument(all).toJson(QJsonDocument::Compact));
  };
  const struct {
    const char* bound;  // seconds of one request to PayPal
    int age;            // seconds since the claim was made
    bool takenOver;
  } cases[] = {{"2", 0, false}, {"2", 10, false}, {"2", 150, true}, {"15", 60, false}, {"15", 150, true}, {"200", 150, false}, {"200", 3600, true}};
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("bound ") + c.bound + " s, claimed " + std::to_string(c.age) + " s ago");
    site.Write(QStringLiteral("support/serverKit/limits.php"),
               "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, 'paypalReturns' => 1000, 'paypalSeconds' => " +
                   QByteArray(c.bound) + ");");
    From = PhpTestSite::Visitor(++visitor);
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QString order = QString::fromUtf8(placed.Header("Location")).section(QStringLiteral("token="), 1);
    setClaim(order, QDateTime::currentSecsSinceEpoch() - c.age);
    const qsizetype asked = Read(paypalLog.path).count('\n');
    const PhpTestSite::Response back = ReturnFromPaypal(order.toUtf8());
    if (c.takenOver) {
      EXPECT_EQ(back.status, 200) << back.body.toStdString();
      EXPECT_TRUE(back.body.contains("PayPal has confirmed your payment.")) << back.body.toStdString();
    } else {
      EXPECT_EQ(back.status, 409) << back.body.toStdString();
      EXPECT_TRUE(back.body.contains("The payment of this order is being confirmed just now")) << back.body.toStdString();
      EXPECT_EQ(Read(paypalLog.path).count('\n'), asked);  // PayPal was not asked
    }
    EXPECT_EQ(Read(paypalLog.path).count(QByteArray(QByteArray("{\"captured\": \"") + order.toUtf8() + "\"}")), c.takenOver ? 1 : 0);
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// Every Retry-After of the checkout is the true wait: an order, or a return from PayPal, sent again
// as soon as the refusal said is taken, for each limit that refuses (an address's orders, the
// site's cap of orders, an address's returns), the windows shortened to seconds.
TEST_F(ShopServed, EveryRetryAfterIsTheWaitUntilTheOrderIsTaken) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  int visitor = 0;
  const auto limits = [&](const QByteArray& own) {
    return [&, own] {
      for (const char* table : {"address_flood.php", "site_flood.php", "shop0_flood.php"})
        QFile::remove(site.Root() + QStringLiteral("/support/saved/") + QLatin1String(table));
      site.Write(QStringLiteral("support/serverKit/limits.php"),
                 "<?php return array('minSeconds' => 0, 'hourSeconds' => 2, 'daySeconds' => 3, 'paypalReturnWindow' => 2, " + own + ");");
      From = PhpTestSite::Visitor(100 + visitor++);
    };
  };
  const auto order = [&] { return Post(Order(QStringLiteral(R"({"TEA":1})"))); };
  const auto ordered = [](const PhpTestSite::Response& r) { return r.status == 200; };
  const auto paypalReturn = [&] {
    return site.RequestFrom(From, "GET", "/support/store/checkout0.php?action=paypalReturn&token=MADE-UP");
  };
  // A return the limit let through reaches the check of its order, which knows none.
  const auto returned = [](const PhpTestSite::Response& r) { return r.status == 404; };
  const std::vector<RetryAfterRow> rows = {
      {"an address's orders", limits("'orderPosts' => 1"), order, ordered},
      {"the site's cap of orders", limits("'siteOrders' => 1"), order, ordered},
      {"an address's returns from PayPal", limits("'paypalReturns' => 1"), paypalReturn, returned},
  };
  for (const RetryAfterRow& row : rows) ExpectRetryAfterIsTheWait(row);
  EXPECT_EQ(site.ErrorLog(), QString());
}


// A German site's checkout speaks German on every page it answers and in every mail it sends, to
// the customer and to the shop: none of the English texts of its scripts appears, whichever way an
// order goes (invoice, PayPal declined then paid, PayPal changed to another payment, the limits).
TEST_F(ShopServed, AGermanSitesCheckoutPagesAndMailsHoldNoEnglish) {
  SOLVANTO_REQUIRE_PHP();
  const QStringList english = EnglishScriptTexts();
  ASSERT_GT(english.size(), 50);
  ASSERT_TRUE(english.contains(QStringLiteral("awaiting payment (PayPal)")));
  // The shop's own captions in German, as a German program gives them.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  claShopFixture::project = std::make_unique<claProject>();
  SetUp();
  project->Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de"));
  ASSERT_NO_FATAL_FAILURE(ServePaypalOrders());
  QList<QPair<QString, PhpTestSite::Response>> pages;
  const auto keep = [&](const char* name, const PhpTestSite::Response& r) {
    pages.append({QString::fromLatin1(name), r});
    return r;
  };
  const auto unpaidOf = [](const QByteArray& body) {
    return QRegularExpression(QStringLiteral("name=\"unpaid\" value=\"([0-9a-f]{32})\"")).match(QString::fromUtf8(body)).captured(1);
  };
  const auto post = [&](const char* name, const QList<QPair<QString, QString>>& fields) {
    return keep(name, site.Request("POST", "/support/store/checkout0.php", {}, Form(fields)));
  };
  const auto back = [&](const char* name, const QString& token) {
    return keep(name, ReturnFromPaypal(token.toUtf8()));
  };
  const QString paypalChoice = QStringLiteral("2");

  keep("the order form", Post({{"cart", R"({"TEA":2})"}}));
  EXPECT_EQ(keep("an order by invoice", Post(Order(QStringLiteral(R"({"TEA":2})")))).status, 200);
  // PayPal declines, then takes the payment of a second PayPal order; both returns reloaded.
  const PhpTestSite::Response toPaypal = keep("an order by PayPal", Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), paypalChoice)));
  ASSERT_EQ(toPaypal.status, 303);
  const QString first = QString::fromUtf8(toPaypal.Header("Location")).section(QStringLiteral("token="), 1);
  paypalLog.Goes("DECLINED");
  const QString unpaid = unpaidOf(back("a declined return", first).body);
  ASSERT_FALSE(unpaid.isEmpty());
  paypalLog.Goes("COMPLETED");
  const PhpTestSite::Response again = post("paying again", {{"action", "paypalAgain"}, {"unpaid", unpaid}});
  ASSERT_EQ(again.status, 303);
  const QString second = QString::fromUtf8(again.Header("Location")).section(QStringLiteral("token="), 1);
  EXPECT_EQ(back("the paid return", second).status, 200);
  back("the paid return reloaded", second);
  back("the first return reloaded", first);
  post("paying a paid order again", {{"action", "paypalAgain"}, {"unpaid", unpaid}});
  // A capture whose answer cannot be read, until the owner is told; one of another amount. Their
  // orders come from another address, whose limits the cases below leave alone.
  paypalLog.Goes("COMPLETED");
  From = PhpTestSite::Visitor(7);
  const PhpTestSite::Response unsure = keep("an order by PayPal, left unsure", Post(Order(QStringLiteral(R"({"TEA":3})"), QStringLiteral("0"), paypalChoice)));
  ASSERT_EQ(unsure.status, 303);
  const PhpTestSite::Response short_ = keep("an order by PayPal, paid short", Post(Order(QStringLiteral(R"({"TEA":4})"), QStringLiteral("0"), paypalChoice)));
  ASSERT_EQ(short_.status, 303);
  From = QHostAddress();
  paypalLog.Goes("GARBLED");
  for (int i = 0; i < 3; ++i) back("an unreadable capture", QString::fromUtf8(unsure.Header("Location")).section(QStringLiteral("token="), 1));
  paypalLog.Goes("BUSY");
  back("a capture PayPal is still at", QString::fromUtf8(unsure.Header("Location")).section(QStringLiteral("token="), 1));
  paypalLog.Goes("SHORT");
  back("a capture of another amount", QString::fromUtf8(short_.Header("Location")).section(QStringLiteral("token="), 1));
  // Captures PayPal holds as pending, and later completes or declines.
  paypalLog.Goes("COMPLETED");
  const auto tokenOf = [](const PhpTestSite::Response& r) { return QString::fromUtf8(r.Header("Location")).section(QStringLiteral("token="), 1); };
  From = PhpTestSite::Visitor(7);
  const PhpTestSite::Response completing = keep("an order by PayPal, pending", Post(Order(QStringLiteral(R"({"TEA":5})"), QStringLiteral("0"), paypalChoice)));
  const PhpTestSite::Response declining = keep("an order by PayPal, pending", Post(Order(QStringLiteral(R"({"TEA":6})"), QStringLiteral("0"), paypalChoice)));
  ASSERT_EQ(completing.status, 303);
  ASSERT_EQ(declining.status, 303);
  From = QHostAddress();
  paypalLog.Goes("HELD");
  EXPECT_EQ(back("a pending capture", tokenOf(completing)).status, 202);
  EXPECT_EQ(back("a pending capture", tokenOf(declining)).status, 202);
  paypalLog.Goes("COMPLETED");
  EXPECT_EQ(back("a pending capture completed", tokenOf(completing)).status, 200);
  paypalLog.Goes("DECLINED");
  EXPECT_EQ(back("a pending capture declined", tokenOf(declining)).status, 502);
  paypalLog.Goes("COMPLETED");
  // PayPal unreachable, then another payment instead.
  paypalLog.Goes("DOWN");
  const PhpTestSite::Response down = keep("PayPal down", Post(Order(QStringLiteral(R"({"TEA":1})"), QStringLiteral("0"), paypalChoice)));
  const QString other = unpaidOf(down.body);
  ASSERT_FALSE(other.isEmpty()) << down.body.toStdString();
  post("no payment chosen", {{"action", "otherPayment"}, {"unpaid", other}, {"payment", "9"}});
  EXPECT_EQ(post("another payment", {{"action", "otherPayment"}, {"unpaid", other}, {"payment", "0"}}).status, 200);
  post("a changed order paid again", {{"action", "paypalAgain"}, {"unpaid", other}});
  back("an unknown PayPal order", QStringLiteral("NOPE"));
  post("an unknown unpaid order", {{"action", "paypalAgain"}, {"unpaid", QString(32, u'a')}});
  // The limits: of an address, of the site, of the customers' copies, and of PayPal's returns.
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, 'orderPosts' => 0);");
  keep("an address's limit", Post(Order(QStringLiteral(R"({"TEA":2})"))));
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, 'siteOrders' => 0);");
  keep("the site's cap", Post(Order(QStringLiteral(R"({"TEA":2})"))));
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, 'siteCustomerCopies' => 0);");
  keep("no copy", Post(Order(QStringLiteral(R"({"TEA":2})"))));
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('paypalReturns' => 0);");
  keep("too many returns", ReturnFromPaypal("NOPE"));
  // A script without the site's address, which PayPal needs.
  site.Write(QStringLiteral("support/serverKit/limits.php"), Limits);
  QByteArray script = Read(site.Root() + QStringLiteral("/support/store/checkout0.php"));
  script.replace("'siteAddress' => \"https://shop.example/\"", "'siteAddress' => \"\"");
  site.Write(QStringLiteral("support/store/checkout0.php"), script);
  keep("PayPal without the site's address", Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), paypalChoice)));

  // The mails as they read (the owner's notices go after the pages): subjects beyond ASCII are
  // encoded words.
  ASSERT_TRUE(Quiet());
  QString mails = Mails();
  const QRegularExpression encoded(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?="));
  for (auto it = encoded.globalMatch(Mails()); it.hasNext();)
    mails += u'\n' + QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
  for (const char* sent : {"Zahlung ausstehend (PayPal)", " - bezahlt", "bezahlt (PayPal, ", " - Zahlungsart geändert",
                           "gewählt statt PayPal", "An den Kunden ging keine Kopie", "Der Shop nimmt in dieser Stunde keine Bestellungen mehr an",
                           "Der Shop sendet in dieser Stunde keine Kopien mehr an Kunden", "PayPal kann in Ihrem Shop nicht genutzt werden",
                           " - PayPal-Zahlung prüfen", "kam nicht oder war nicht lesbar, 3 Mal", "0.01 EUR für die PayPal-Bestellung",
                           " - PayPal-Zahlung ausstehend, nicht bezahlt", " - PayPal-Zahlung abgelehnt"})
    EXPECT_TRUE(mails.contains(QString::fromUtf8(sent))) << sent << "\n" << mails.toStdString();
  for (const auto& [name, r] : pages) {
    const QString body = TextOfHtml(QString::fromUtf8(r.body));
    if (r.status != 303) EXPECT_TRUE(body.contains(QStringLiteral("<html lang=\"de\">"))) << name.toStdString() << "\n" << body.toStdString();
    for (const QString& text : english) EXPECT_FALSE(body.contains(text)) << name.toStdString() << ": " << text.toStdString() << "\n" << body.toStdString();
  }
  for (const QString& text : english) EXPECT_FALSE(mails.contains(text)) << text.toStdString() << "\n" << mails.toStdString();
  // The page after an order says once that the confirmation went.
  EXPECT_EQ(pages[1].second.body.count("per E-Mail"), 1) << pages[1].second.body.toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A capture whose answer is lost on its way from PayPal may have taken the payment: the page says
// that nobody knows yet, and before the order is paid any other way (a reload, PayPal again,
// another payment) that capture is asked again under its request id, which PayPal answers with
// the payment it took. One capture, one "paid" mail, whichever way the customer goes on.
TEST_F(ShopServed, ACaptureWhoseAnswerIsLostIsAskedAgainBeforeAnyOtherPayment) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_NO_FATAL_FAILURE(ServePaypalOrders());
  const auto tokenOf = [](const PhpTestSite::Response& r) { return QString::fromUtf8(r.Header("Location")).section(QStringLiteral("token="), 1); };
  const auto paidMails = [&] { return Mails().count(QStringLiteral(" - paid")); };
  const char* const lost = "PayPal&#039;s answer did not come, so it is not known yet whether your payment was taken.";
  for (const char* then : {"reload", "paypalAgain", "otherPayment"}) {
    SCOPED_TRACE(then);
    const int capturesBefore = paypalLog.Captures(), mailsBefore = paidMails();
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QString first = tokenOf(placed);
    // A declined first payment gives the customer the ways on; the second PayPal order's answer is lost.
    paypalLog.Goes("DECLINED");
    const PhpTestSite::Response declined = ReturnFromPaypal(first.toUtf8());
    const QString unpaid = QRegularExpression(QStringLiteral("name=\"unpaid\" value=\"([0-9a-f]{32})\"")).match(QString::fromUtf8(declined.body)).captured(1);
    ASSERT_FALSE(unpaid.isEmpty()) << declined.body.toStdString();
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response again = site.Request("POST", "/support/store/checkout0.php", {}, Form({{"action", "paypalAgain"}, {"unpaid", unpaid}}));
    ASSERT_EQ(again.status, 303) << again.body.toStdString();
    const QString second = tokenOf(again);
    paypalLog.Goes("LOST");
    const PhpTestSite::Response unsure = ReturnFromPaypal(second.toUtf8());
    EXPECT_EQ(unsure.status, 502) << unsure.body.toStdString();
    EXPECT_TRUE(unsure.body.contains(lost)) << unsure.body.toStdString();
    EXPECT_FALSE(unsure.body.contains("value=\"paypalAgain\"")) << unsure.body.toStdString();
    EXPECT_EQ(paypalLog.Captures(), capturesBefore + 1);
    EXPECT_EQ(paidMails(), mailsBefore);
    // PayPal answers again: whichever way the customer goes, the payment taken pays the order.
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response next =
        QByteArray(then) == "reload" ? ReturnFromPaypal(second.toUtf8())
                                     : site.Request("POST", "/support/store/checkout0.php", {},
                                                    Form({{"action", QString::fromLatin1(then)}, {"unpaid", unpaid}, {"payment", "0"}}));
    EXPECT_EQ(next.status, 200) << next.body.toStdString();
    EXPECT_TRUE(next.body.contains("PayPal has confirmed your payment.")) << next.body.toStdString();
    EXPECT_EQ(paypalLog.Captures(), capturesBefore + 1);
    EXPECT_EQ(paidMails(), mailsBefore + 1);
    EXPECT_EQ(Mails().count(QStringLiteral(" - payment changed")), 0);
    for (const QString& order : {first, second}) {
      const PhpTestSite::Response reloaded = ReturnFromPaypal(order.toUtf8());
      EXPECT_TRUE(reloaded.body.contains(order == second ? "This order is paid: PayPal confirmed its payment before" : "paid before"))
          << reloaded.body.toStdString();
    }
    EXPECT_EQ(paypalLog.Captures(), capturesBefore + 1);
    EXPECT_EQ(paidMails(), mailsBefore + 1);
  }
  // The capture asked again carried the request id of the one whose answer was lost.
  QStringList ids;
  for (const QByteArray& line : Read(paypalLog.path).split('\n')) {
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    if (request.value("path").toString().endsWith(u"/capture")) ids << request.value("request_id").toString();
  }
  EXPECT_EQ(ids.removeDuplicates(), 3) << ids.join(u' ').toStdString();  // one repeat in each case
  EXPECT_EQ(site.ErrorLog(), QString());
}

// Once the shop's own mail of an order went, the shop has the order, whatever becomes of the
// customer's copy: a copy the mail server refuses for the customer's address (SMTP's 550, or
// mail() failing for it) leaves the order confirmed, with the page saying that no copy could be
// mailed there, and a PayPal order handed to PayPal. No error page, no order form to send again,
// so that no retry orders twice.
TEST_F(ShopServed, ACopyTheMailServerRefusesLeavesTheOrderTaken) {
  SOLVANTO_REQUIRE_PHP();
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  const QString box = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(box);
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw"),
                                                          QStringLiteral("--refuse"), QStringLiteral("ada@example.org")}))
      << smtp.Errors().toStdString();
  // mail() hands each mail to this command, which fails for a mail to the customer's address.
  const QString one = site.Temp() + QStringLiteral("/one.eml");
  const QStringList refusingSendmail = {
      QStringLiteral("-d"), QStringLiteral("sendmail_path=\"cat > ") + one + QStringLiteral("; grep -q '^To: ada@example.org' ") + one +
                                QStringLiteral(" && exit 1; cat ") + one + QStringLiteral(" >> ") + mails +
                                QStringLiteral("; echo ===END=== >> ") + mails + u'"'};
  const char* const noCopy = "No confirmation could be mailed to you at ada@example.org: the mail server did not take that address.";
  int visitor = 0;
  for (const bool byPaypal : {false, true}) {
    for (const bool bySmtp : {true, false}) {
      SCOPED_TRACE(std::string(byPaypal ? "PayPal" : "invoice") + (bySmtp ? ", SMTP refuses the address" : ", mail() fails for the address"));
      site.Stop();
      QFile::remove(mails);
      for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files)) QFile::remove(box + u'/' + file);
      ShopAnewMailingBy(bySmtp ? std::optional<quint16>(smtp.Port()) : std::nullopt, refusingSendmail);
      BuildAndServe();
      // What reached the shop (and nobody else).
      const auto shopMails = [&] {
        if (!bySmtp) return int(Mails().count(QStringLiteral("===END===")));
        int n = 0;
        for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files))
          if (Read(box + u'/' + file).contains("X-Envelope-To: shop@example.com")) ++n;
        return n;
      };
      const int captured = Read(paypalLog.path).count("{\"captured\": ");
      From = PhpTestSite::Visitor(++visitor);
      const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), byPaypal ? QStringLiteral("2") : QStringLiteral("0")));
      EXPECT_EQ(shopMails(), 1);  // the order
      EXPECT_FALSE(r.body.contains("name=\"action\" value=\"order\"")) << r.body.toStdString();
      EXPECT_FALSE(r.body.contains("could not be sent")) << r.body.toStdString();
      PhpTestSite::Response confirmed = r;
      if (byPaypal) {
        ASSERT_EQ(r.status, 303) << r.body.toStdString();
        const QByteArray token = r.Header("Location").split('=').last();
        confirmed = ReturnFromPaypal(token);
        EXPECT_TRUE(confirmed.body.contains("PayPal has confirmed your payment.")) << confirmed.body.toStdString();
        EXPECT_EQ(Read(paypalLog.path).count("{\"captured\": "), captured + 1);
        EXPECT_EQ(shopMails(), 2);  // the order, and that it is paid
      }
      EXPECT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
      EXPECT_TRUE(confirmed.body.contains(noCopy)) << confirmed.body.toStdString();
      EXPECT_FALSE(confirmed.body.contains("went to ada@example.org")) << confirmed.body.toStdString();
      EXPECT_TRUE(confirmed.body.contains("Order number: ")) << confirmed.body.toStdString();
      EXPECT_TRUE(confirmed.body.contains("13,90 EUR")) << confirmed.body.toStdString();
      EXPECT_EQ(site.ErrorLog(), QString());
    }
  }
}

// A capture whose answer came but cannot be read (a gateway's page in place of PayPal's JSON), or
// that PayPal answers with 409 for a request still in progress, may have taken the payment: like a
// lost answer, it is asked again under its request id before the order is paid any other way. While
// it is unsure no second PayPal order is made and no other payment is taken; once PayPal answers,
// whichever way the customer goes, the payment taken pays the order: one capture, one "paid" mail.
TEST_F(ShopServed, AnUnreadableOrBusyCaptureIsAskedAgainBeforeAnyOtherPayment) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_NO_FATAL_FAILURE(ServePaypalOrders());
  const auto ask = [&](const char* action, const QString& unpaid) {
    return site.Request("POST", "/support/store/checkout0.php", {},
                        Form({{"action", QString::fromLatin1(action)}, {"unpaid", unpaid}, {"payment", "0"}}));
  };
  const auto paidMails = [&] { return int(Mails().count(QStringLiteral(" - paid"))); };
  const struct {
    const char* way;
    const char* says;
  } answers[] = {{"GARBLED", "PayPal answered, but its answer could not be read, so it is not known yet whether your payment was taken."},
                 {"BUSY", "PayPal is still at an earlier request for this payment, so it is not known yet whether your payment was taken."}};
  int visitor = 0;
  for (const auto& answer : answers) {
    for (const char* then : {"reload", "paypalAgain", "otherPayment"}) {
      SCOPED_TRACE(std::string(answer.way) + ", then " + then);
      paypalLog.Goes("COMPLETED");
      From = PhpTestSite::Visitor(++visitor);
      const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
      ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
      const QByteArray order = placed.Header("Location").split('=').last();
      const int captures = paypalLog.Captures(), made = paypalLog.OrdersMade(), paid = paidMails();
      paypalLog.Goes(answer.way);
      const PhpTestSite::Response unsure = ReturnFromPaypal(order);
      EXPECT_EQ(unsure.status, 502) << unsure.body.toStdString();
      EXPECT_TRUE(unsure.body.contains(QByteArray(answer.says))) << unsure.body.toStdString();
      EXPECT_FALSE(unsure.body.contains("value=\"paypalAgain\"") || unsure.body.contains("value=\"otherPayment\"")) << unsure.body.toStdString();
      EXPECT_EQ(paypalLog.Captures(), captures + 1);
      // The kept order's id (which the pages of a failed payment hand out), from the records.
      const QByteArray records = site.ReadFile(QStringLiteral("support/saved/shop0_unpaid.php"));
      QString id;
      for (const auto& m : QRegularExpression(QStringLiteral("\"u([0-9a-f]{32})\":\\{[^{]*?\"number\":\"([0-9-]+)\"")).globalMatch(QString::fromUtf8(records)))
        if (unsure.body.contains(m.captured(2).toUtf8())) id = m.captured(1);
      ASSERT_FALSE(id.isEmpty()) << records.toStdString();
      // While PayPal still answers so, neither way on takes or orders anything.
      for (const char* action : {"paypalAgain", "otherPayment"}) {
        const PhpTestSite::Response r = ask(action, id);
        EXPECT_EQ(r.status, 502) << action << r.body.toStdString();
        EXPECT_TRUE(r.body.contains(QByteArray(answer.says))) << action << r.body.toStdString();
      }
      EXPECT_EQ(paypalLog.OrdersMade(), made);
      EXPECT_EQ(Mails().count(QStringLiteral(" - payment changed")), 0);
      EXPECT_EQ(paidMails(), paid);

      paypalLog.Goes("COMPLETED");
      const PhpTestSite::Response next = QByteArray(then) == "reload" ? ReturnFromPaypal(order) : ask(then, id);
      EXPECT_EQ(next.status, 200) << next.body.toStdString();
      EXPECT_TRUE(next.body.contains("PayPal has confirmed your payment.")) << next.body.toStdString();
      EXPECT_TRUE(ReturnFromPaypal(order).body.contains("This order is paid: PayPal confirmed its payment before"));
      EXPECT_EQ(paypalLog.Captures(), captures + 1);
      EXPECT_EQ(paypalLog.OrdersMade(), made);
      EXPECT_EQ(paidMails(), paid + 1);
      EXPECT_EQ(Mails().count(QStringLiteral(" - payment changed")), 0);
    }
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A completed capture pays the order only when it is the order's payment: PayPal's answer names
// the PayPal order captured, and its payment is the order's amount in the order's currency. One of
// 0.01, of the full value in yen, or naming another PayPal order leaves the order unpaid and held:
// the page says so, the owner is told once with what to check, and nothing more is captured or
// offered, whatever the customer does next.
TEST_F(ShopServed, ACompletedCaptureOfAnotherPaymentIsNotBelieved) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_NO_FATAL_FAILURE(ServePaypalOrders());
  const auto checkMails = [&](const QString& number) {
    return int(Mails().count(QStringLiteral("Subject: Your order ") + number + QStringLiteral(" - check the PayPal payment")));
  };
  const struct {
    const char* way;
    const char* reported;  // what the owner hears PayPal reported; %1 the PayPal order, %2 another
  } cases[] = {{"SHORT", "0.01 EUR for PayPal order %1"}, {"YEN", "13.90 JPY for PayPal order %1"}, {"OTHER", "13.90 EUR for PayPal order %2"}};
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    paypalLog.Goes("COMPLETED");
    From = PhpTestSite::Visitor(++visitor);
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QByteArray order = placed.Header("Location").split('=').last();
    const int captures = paypalLog.Captures();
    paypalLog.Goes(c.way);
    const PhpTestSite::Response held = ReturnFromPaypal(order);
    EXPECT_EQ(held.status, 502) << held.body.toStdString();
    EXPECT_FALSE(held.body.contains("PayPal has confirmed your payment.")) << held.body.toStdString();
    EXPECT_TRUE(held.body.contains("PayPal reports a payment that does not match this order")) << held.body.toStdString();
    EXPECT_TRUE(held.body.contains(QByteArray(QByteArray("checks the payment of PayPal order ") + order + " with PayPal"))) << held.body.toStdString();
    const QString number = QRegularExpression(QStringLiteral("Order number: ([0-9]{14}-[0-9]{4})")).match(QString::fromUtf8(held.body)).captured(1);
    ASSERT_FALSE(number.isEmpty()) << held.body.toStdString();
    EXPECT_EQ(paypalLog.Captures(), captures + 1);
    EXPECT_EQ(Mails().count(number + QStringLiteral(" - paid")), 0) << Mails().toStdString();
    EXPECT_EQ(checkMails(number), 1) << Mails().toStdString();
    const QString other = order == "ORDER-1" ? QStringLiteral("ORDER-2") : QStringLiteral("ORDER-1");
    const QString reported = QString::fromLatin1(c.reported).replace(QStringLiteral("%1"), QString::fromUtf8(order)).replace(QStringLiteral("%2"), other);
    EXPECT_TRUE(Mails().contains(QStringLiteral("13.90 EUR asked, PayPal reported ") + reported)) << reported.toStdString() << "\n" << Mails().toStdString();

    // PayPal would take anything now: nothing more is captured, made or changed, and the owner is
    // not told again.
    paypalLog.Goes("COMPLETED");
    const int asked = Read(paypalLog.path).count('\n');
    const QByteArray records = site.ReadFile(QStringLiteral("support/saved/shop0_unpaid.php"));
    const QString id = QRegularExpression(QStringLiteral("\"u([0-9a-f]{32})\":\\{[^{]*?\"number\":\"") + number).match(QString::fromUtf8(records)).captured(1);
    ASSERT_FALSE(id.isEmpty()) << records.toStdString();
    const QList<PhpTestSite::Response> after = {
        ReturnFromPaypal(order),
        site.Request("POST", "/support/store/checkout0.php", {}, Form({{"action", "paypalAgain"}, {"unpaid", id}})),
        site.Request("POST", "/support/store/checkout0.php", {}, Form({{"action", "otherPayment"}, {"unpaid", id}, {"payment", "0"}}))};
    for (const PhpTestSite::Response& r : after) {
      EXPECT_EQ(r.status, 502) << r.body.toStdString();
      EXPECT_TRUE(r.body.contains("PayPal reports a payment that does not match this order")) << r.body.toStdString();
    }
    EXPECT_EQ(Read(paypalLog.path).count('\n'), asked);
    EXPECT_EQ(Mails().count(number + QStringLiteral(" - paid")), 0);
    EXPECT_EQ(Mails().count(number + QStringLiteral(" - payment changed")), 0);
    EXPECT_EQ(checkMails(number), 1);
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A capture that stays unsure, reload after reload, is told to the shop's owner once, with the
// PayPal order to check by hand, and from then on the customer's page says that the shop checks
// it; once PayPal answers, the payment taken pays the order, once.
TEST_F(ShopServed, AnUnsureCaptureIsToldToTheOwnerOnce) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_NO_FATAL_FAILURE(ServePaypalOrders());
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  const QByteArray order = placed.Header("Location").split('=').last();
  const QByteArray checks = QByteArray("The shop has been told and checks with PayPal whether the payment of PayPal order ") + order + " was taken.";
  const auto checkMails = [&] { return int(Mails().count(QStringLiteral(" - check the PayPal payment"))); };
  // The answer is lost, then unreadable, then PayPal is still at it, and so on.
  const char* const ways[] = {"LOST", "GARBLED", "BUSY", "GARBLED", "BUSY", "GARBLED"};
  int seen = 0;
  for (const char* way : ways) {
    SCOPED_TRACE(std::string("return ") + std::to_string(seen + 1) + ", " + way);
    paypalLog.Goes(way);
    const PhpTestSite::Response r = ReturnFromPaypal(order);
    ++seen;
    EXPECT_EQ(r.status, 502) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("it is not known yet whether your payment was taken")) << r.body.toStdString();
    EXPECT_EQ(r.body.contains(checks), seen >= 3) << r.body.toStdString();
    EXPECT_EQ(checkMails(), seen >= 3 ? 1 : 0) << Mails().toStdString();
    EXPECT_EQ(paypalLog.Captures(), 1);
  }
  const QString mail = Mails();
  EXPECT_TRUE(mail.contains(QStringLiteral("Please check PayPal order ") + QString::fromUtf8(order) + QStringLiteral(" in your PayPal account.")))
      << mail.toStdString();
  EXPECT_TRUE(mail.contains(QStringLiteral("whether the payment of 13.90 EUR was taken"))) << mail.toStdString();
  paypalLog.Goes("COMPLETED");
  const PhpTestSite::Response paid = ReturnFromPaypal(order);
  EXPECT_EQ(paid.status, 200) << paid.body.toStdString();
  EXPECT_TRUE(paid.body.contains("PayPal has confirmed your payment.")) << paid.body.toStdString();
  EXPECT_EQ(paypalLog.Captures(), 1);
  EXPECT_EQ(Mails().count(QStringLiteral(" - paid")), 1);
  EXPECT_EQ(checkMails(), 1);
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A capture that PayPal refuses as captured before (ORDER_ALREADY_CAPTURED, as to a request id the
// shop's records no longer hold) pays the order only as far as the order PayPal holds shows the
// order's payment: its amount is read from PayPal, never taken on trust.
TEST_F(ShopServed, AnOrderCapturedBeforeIsPaidOnlyAsPayPalShowsIt) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Limits = ManyReturns();
  BuildAndServe();
  const QString records = QStringLiteral("support/saved/shop0_unpaid.php");
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  // The kept order paid by `order` as unpaid, its capture's outcome forgotten and its next attempt
  // under a request id of its own.
  const auto forget = [&](const QString& order) {
    const QByteArray text = site.ReadFile(records);
    ASSERT_TRUE(text.startsWith(guard));
    QJsonObject all = QJsonDocument::fromJson(text.mid(guard.size())).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
      QJsonObject record = it.value().toObject();
      QJsonObject listed = record.value("paypal").toObject();
      if (!listed.contains(order)) continue;
      listed[order] = 1;
      record["paypal"] = listed;
      record["state"] = QStringLiteral("unpaid");
      for (const char* key : {"unsure", "held", "done", "tries", "told"}) record.remove(QLatin1String(key));
      it.value() = record;
    }
    site.Write(records, guard + QJsonDocument(all).toJson(QJsonDocument::Compact));
  };
  const struct {
    const char* first;  // how the first capture went
    int status;
    const char* says;
  } cases[] = {{"LOST", 200, "PayPal has confirmed your payment."}, {"SHORT", 502, "PayPal reports a payment that does not match this order"}};
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    paypalLog.Goes("COMPLETED");
    From = PhpTestSite::Visitor(++visitor);
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QByteArray order = placed.Header("Location").split('=').last();
    const int captures = paypalLog.Captures(), paid = int(Mails().count(QStringLiteral(" - paid")));
    paypalLog.Goes(c.first);
    EXPECT_EQ(ReturnFromPaypal(order).status, 502);
    forget(QString::fromUtf8(order));
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response r = ReturnFromPaypal(order);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << r.body.toStdString();
    EXPECT_TRUE(Read(paypalLog.path).contains(QByteArray(QByteArray("\"method\": \"GET\", \"path\": \"/v2/checkout/orders/") + order + "\""))) << Read(paypalLog.path).toStdString();
    EXPECT_EQ(paypalLog.Captures(), captures + 1);
    EXPECT_EQ(Mails().count(QStringLiteral(" - paid")), paid + (c.status == 200 ? 1 : 0));
  }
  EXPECT_EQ(site.ErrorLog(), QString());
}

// An order whose mail to the shop the SMTP server refused was submitted by the shop's account: it
// counts against the customer's orders, so that nobody can have the shop submit refused mail
// without end; an order whose mail never reached the server spends nothing.
TEST_F(ShopServed, AnOrderMailTheServerRefusedCountsAgainstTheAddress) {
  SOLVANTO_REQUIRE_PHP();
  const QString box = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(box);
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop-user"), QStringLiteral("pw"),
                                                          QStringLiteral("--refuse"), QStringLiteral("shop@example.com")}))
      << smtp.Errors().toStdString();
  const claClosedPort closed;
  const struct {
    const char* name;
    quint16 port;
    int third;  // the status of the third order, with two orders an hour
  } cases[] = {
      {"the server refuses the shop's mailbox", smtp.Port(), 429},
      {"the server is not there", closed.Port(), 500},
  };
  claDynamicVariables& d = *Shop().Dyn();
  d.Assign(Shop().KeyOf(u"UseSmtp"), true);
  d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop-user"));
  d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 2);";
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.Stop();
    d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(c.port));
    BuildAndServe();
    From = PhpTestSite::Visitor(30 + n++);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
      EXPECT_EQ(r.status, 500) << r.body.toStdString();
      EXPECT_TRUE(r.body.contains("could not be sent")) << r.body.toStdString();
    }
    EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":1})"))).status, c.third);
  }
  EXPECT_EQ(Read(box + QStringLiteral("/refused.log")).count('\n'), 2) << "the refusing server was asked past the address's limit";
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// The owner's mail about a kept order's payment (a capture unsure SHOP_UNSURE_TRIES times, a
// capture of another payment, a payment that came) counts as told only once it went. While the
// mail server refuses the shop's mailbox (SMTP's 550) or mail() fails, the customer's page never
// says that the shop has been told: it says that the shop could not be told yet, and each reload
// tries again. Once the mail goes it goes once, and the page says so.
TEST_F(ShopServed, AnOwnersMailThatDidNotGoIsNeverToldAsGone) {
  SOLVANTO_REQUIRE_PHP();
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  const PayPalLog paypalLog{site.Temp() + QStringLiteral("/paypal.log")};
  HelperServer paypal;
  ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), paypalLog.path})) << paypal.Errors().toStdString();
  // While this file exists, the shop's mail does not go: the SMTP server refuses the addresses it
  // lists, and mail() fails.
  const QString refusing = site.Temp() + QStringLiteral("/refusing");
  const QString box = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(box);
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw"),
                                                          QStringLiteral("--refuse-file"), refusing}))
      << smtp.Errors().toStdString();
  const QString failed = site.Temp() + QStringLiteral("/failed.log");
  const auto refuse = [&](bool on) {
    if (!on) {
      ASSERT_TRUE(QFile::remove(refusing));
      return;
    }
    QFile f(refusing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("shop@example.com\n");
  };
  const struct {
    const char* place;
    std::vector<const char*> ways;  // PayPal's answers to the returns that bring the order there
    const char* subject;            // of the owner's mail
    const char* told;               // what the page says once the owner was told ('' for nothing); %1 the PayPal order
    const char* untold;             // what it says while the owner could not be told
  } places[] = {
      {"a capture unsure three times", {"LOST", "GARBLED", "BUSY"}, " - check the PayPal payment",
       "The shop has been told and checks with PayPal whether the payment of PayPal order %1 was taken.",
       "The shop is to check with PayPal whether the payment of PayPal order %1 was taken, but it could not be told yet"},
      {"a capture of another payment", {"SHORT"}, " - check the PayPal payment",
       "The shop has been told and checks the payment of PayPal order %1 with PayPal", "The shop could not be told of it yet"},
      {"a payment that came", {"COMPLETED"}, " - paid", "", "The shop could not be told of your payment yet"},
  };
  int visitor = 0;
  for (const bool bySmtp : {true, false}) {
    site.Stop();
    QFile::remove(mails);
    ShopAnewMailingBy(bySmtp ? std::optional<quint16>(smtp.Port()) : std::nullopt,
                      {QStringLiteral("-d"), QStringLiteral("sendmail_path=\"if test -e ") + refusing + QStringLiteral("; then cat > /dev/null; echo failed >> ") +
                                                 failed + QStringLiteral("; exit 1; fi; cat >> ") + mails + QStringLiteral("; echo ===END=== >> ") + mails + u'"'});
    site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
    Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, 'paypalReturns' => 1000);";
    BuildAndServe();
    // The owner's mails of `subject` for the order `number`, and the tries the mail server refused.
    const auto ownerMails = [&](const QString& number, const char* subject) {
      QString all = Mails();
      for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files)) all += QString::fromUtf8(Read(box + u'/' + file));
      return int(all.count(QStringLiteral("Subject: Your order ") + number + QLatin1String(subject)));
    };
    const auto refusals = [&] {
      return bySmtp ? int(Read(box + QStringLiteral("/refused.log")).count('\n')) : int(Read(failed).count('\n'));
    };
    for (const auto& p : places) {
      SCOPED_TRACE(std::string(p.place) + (bySmtp ? ", SMTP" : ", mail()"));
      paypalLog.Goes("COMPLETED");
      From = PhpTestSite::Visitor(++visitor);
      // A cart of its own: the same cart ordered again while a payment of it may still be taken
      // would be told first.
      const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":%1})").arg(visitor + 1), QStringLiteral("0"), QStringLiteral("2")));
      ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
      const QByteArray order = placed.Header("Location").split('=').last();
      const auto text = [&](const char* t) { return QString::fromUtf8(t).replace(QStringLiteral("%1"), QString::fromUtf8(order)).toUtf8(); };
      const auto returnFrom = [&] { return site.Request("GET", "/support/store/checkout0.php?action=paypalReturn&token=" + order); };
      refuse(true);
      const int refusedBefore = refusals(), captures = paypalLog.Captures();
      PhpTestSite::Response r;
      for (const char* way : p.ways) {
        paypalLog.Goes(way);
        r = returnFrom();
        EXPECT_FALSE(r.body.contains("has been told")) << way << r.body.toStdString();
        EXPECT_EQ(r.body.contains(text(p.untold)), way == p.ways.back()) << way << r.body.toStdString();
      }
      const QString number = QRegularExpression(QStringLiteral("Order number: ([0-9]{14}-[0-9]{4})")).match(QString::fromUtf8(r.body)).captured(1);
      ASSERT_FALSE(number.isEmpty()) << r.body.toStdString();
      EXPECT_EQ(ownerMails(number, p.subject), 0);
      EXPECT_EQ(refusals(), refusedBefore + 1);
      // A reload tries again, and says again that the shop could not be told.
      r = returnFrom();
      EXPECT_FALSE(r.body.contains("has been told")) << r.body.toStdString();
      EXPECT_TRUE(r.body.contains(text(p.untold))) << r.body.toStdString();
      EXPECT_EQ(refusals(), refusedBefore + 2);
      EXPECT_EQ(ownerMails(number, p.subject), 0);
      // The mail server takes the mail again: the next reload tells the owner, once.
      refuse(false);
      for (int reload = 0; reload < 2; ++reload) {
        r = returnFrom();
        EXPECT_FALSE(r.body.contains(text(p.untold))) << reload << r.body.toStdString();
        if (*p.told) EXPECT_TRUE(r.body.contains(text(p.told))) << reload << r.body.toStdString();
        EXPECT_EQ(ownerMails(number, p.subject), 1) << reload << Mails().toStdString();
      }
      EXPECT_EQ(refusals(), refusedBefore + 2);
      EXPECT_EQ(paypalLog.Captures(), captures + 1);
    }
  }
  // The tries are the site's: whatever the reloads, none of them spends the customer's allowance
  // of orders, and the customer orders again at once.
  site.Write(QStringLiteral("support/serverKit/limits.php"),
             "<?php return array('minSeconds' => 0, 'orderPosts' => 2, 'orderPostsDay' => 1000, 'paypalReturns' => 1000);");
  paypalLog.Goes("COMPLETED");
  From = PhpTestSite::Visitor(++visitor);
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"POT":2})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  const QByteArray order = placed.Header("Location").split('=').last();
  refuse(true);
  const int triesBefore = int(Read(failed).count('\n'));
  for (int reload = 0; reload < 5; ++reload) {
    const PhpTestSite::Response r = site.RequestFrom(From, "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + order, Peer);
    EXPECT_TRUE(r.body.contains("The shop could not be told of your payment yet")) << reload << r.body.toStdString();
  }
  EXPECT_EQ(int(Read(failed).count('\n')), triesBefore + 5);
  refuse(false);
  EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":1})"))).status, 200);
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A shop whose data folder PHP cannot write tells its owner by mail at most once a day. A mail that
// did not go (mail() failing) told nobody: an hour later the next order tries again, until one
// goes; then nothing more goes that day.
TEST_F(ShopServed, AnUnwritableStoresMailThatDidNotGoIsTriedAgain) {
  SOLVANTO_REQUIRE_PHP();
  const QString temp = site.Temp() + QStringLiteral("/phptmp");
  ASSERT_TRUE(QDir().mkpath(temp));
  const QString refusing = site.Temp() + QStringLiteral("/refusing"), failed = site.Temp() + QStringLiteral("/failed.log");
  site.ExtraArguments = {QStringLiteral("-d"), QStringLiteral("sendmail_path=\"if test -e ") + refusing + QStringLiteral("; then cat > /dev/null; echo failed >> ") +
                                                   failed + QStringLiteral("; exit 1; fi; cat >> ") + mails + QStringLiteral("; echo ===END=== >> ") + mails + u'"'};
  // The day of the last mail is kept in PHP's temporary folder.
  site.Environment = {{QStringLiteral("TMPDIR"), temp}};
  BuildAndServe();
  // The data folder is a file: PHP can neither make nor write it.
  QDir(site.Root() + QStringLiteral("/support/saved")).removeRecursively();
  site.Write(QStringLiteral("support/saved"), "not a folder");
  const struct {
    const char* step;
    bool refusing;    // whether mail() fails
    qint64 age;       // seconds the last mail's day is put back before the order
    int tries, mails;  // failed mails and mails that went, in all, after the order
  } steps[] = {
      {"the first order, whose mail fails", true, 0, 1, 0},
      {"an order within the hour", true, 600, 1, 0},
      {"an order an hour later", true, 3601, 2, 0},
      {"an order an hour later, the mail going", false, 3601, 2, 1},
      {"an order six hours later", false, 6 * 3600, 2, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.refusing) {
      QFile f(refusing);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    } else {
      QFile::remove(refusing);
    }
    for (const QString& name : QDir(temp).entryList({QStringLiteral("solvanto-unwritable-*")}, QDir::Files)) {
      QFile flag(temp + u'/' + name);
      ASSERT_TRUE(flag.open(QIODevice::ReadWrite));
      ASSERT_TRUE(flag.setFileTime(flag.fileTime(QFileDevice::FileModificationTime).addSecs(-s.age), QFileDevice::FileModificationTime));
    }
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
    EXPECT_EQ(r.status, 503) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("cannot store data now")) << r.body.toStdString();
    EXPECT_EQ(int(Read(failed).count('\n')), s.tries);
    EXPECT_EQ(int(Mails().count(QStringLiteral("Subject: The shop cannot store data"))), s.mails) << Mails().toStdString();
  }
  EXPECT_TRUE(site.ErrorLog().contains(QStringLiteral("cannot write the folder"))) << site.ErrorLog().toStdString();
}

// The tax of an order is the customer's own country's, in a site of either language: the German
// site's country list is German while its tax table kept the design's English names, and a country
// of the list without a row pays none, never another country's rate. The same amount stands on the
// checkout's figures, the confirmation and both order mails.
TEST_F(ShopServed, EachCountryPaysItsOwnTaxInEveryLanguage) {
  SOLVANTO_REQUIRE_PHP();
  struct Country {
    const char* name;
    const char* index;
    // The tax of a 23.50 cart: included without and with a VAT id, then added without and with.
    const char* tax[4];
  };
  const Country countries[] = {
      {"Germany", "0", {"3,75", "1,54", "4,47", "1,65"}},
      {"Austria", "1", {"3,92", "2,14", "4,70", "2,35"}},
      {"Switzerland", "2", {"1,76", "0,57", "1,90", "0,59"}},
      {"Liechtenstein, no row", "3", {"0,00", "0,00", "0,00", "0,00"}},
  };
  const QRegularExpression pageTax(QStringLiteral("shopTax\"[^>]*>[^<]*: <span class=\"shopAmount\">([^<]*)</span>"));
  for (const char* language : {"01 en", "02 de"}) {
    for (const bool included : {true, false}) {
      SCOPED_TRACE(std::string(language) + (included ? ", tax included" : ", tax added"));
      Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") + QString::fromLatin1(language) +
                                     QStringLiteral("/strings.txt"));
      site.Stop();
      claShopFixture::project = std::make_unique<claProject>();
      SetUp();
      AddProduct(page, QStringLiteral("BAG"), QStringLiteral("Bag"), 23.5, 180);
      claDynamicVariables& d = *Shop().Dyn();
      // The program's own country list, one country more; the tax table as an English design left it.
      d.Assign(Shop().KeyOf(u"Countries"), QString(claCartProperties::DefaultList(QStringLiteral("CartDefaultCountries")) +
                                                       QStringLiteral("\rLiechtenstein\t9.90\t100\tLI")));
      d.Assign(Shop().KeyOf(u"Tax"), QStringLiteral("Germany\t19\t7\rAustria\t20\t10\rSwitzerland\t8.1\t2.5"));
      d.Assign(Shop().KeyOf(u"TaxIncluded"), included);
      d.Assign(Shop().KeyOf(u"HasCompany"), true);
      d.Assign(Shop().KeyOf(u"HasVatId"), true);
      d.Assign(Shop().KeyOf(u"DecimalPoint"), QStringLiteral(","));
      const QString caption = Shop().Text(included ? u"StringTaxShort" : u"StringTaxValue");
      Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, "
               "'siteCustomerCopies' => 1000, 'siteCustomerCopiesDay' => 1000);";
      ASSERT_NO_FATAL_FAILURE(BuildAndServe());
      for (const Country& country : countries) {
        for (const bool vatId : {false, true}) {
          SCOPED_TRACE(std::string(country.name) + (vatId ? ", with a VAT id" : ""));
          const QString tax = QString::fromLatin1(country.tax[(included ? 0 : 2) + (vatId ? 1 : 0)]) + QStringLiteral(" EUR");
          const QString vat = vatId ? QStringLiteral("ATU12345678") : QString();
          QFile::remove(mails);
          const PhpTestSite::Response quote = Post({{"action", "quote"}, {"cart", R"({"BAG":1})"},
                                                    {"country", country.index}, {"payment", "0"}, {"vatid", vat}});
          EXPECT_EQ(QJsonDocument::fromJson(quote.body).object().value(u"tax").toString(), tax) << quote.body.toStdString();
          const PhpTestSite::Response confirmation =
              Post(Order(QStringLiteral(R"({"BAG":1})"), QString::fromLatin1(country.index), QStringLiteral("0"), vat));
          EXPECT_EQ(confirmation.status, 200) << confirmation.body.toStdString();
          EXPECT_EQ(pageTax.match(QString::fromUtf8(confirmation.body)).captured(1), tax) << confirmation.body.toStdString();
          const QStringList sent = Mails().split(QStringLiteral("===END==="), Qt::SkipEmptyParts);
          ASSERT_GE(sent.size(), 2) << Mails().toStdString();  // the shop's and the customer's
          for (qsizetype i = 0; i < 2; ++i)
            EXPECT_TRUE(sent[i].contains(caption + QStringLiteral(": ") + tax)) << sent[i].toStdString();
        }
      }
      EXPECT_EQ(site.ErrorLog(), QString());
    }
  }
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
}

// PayPal's word "COMPLETED" for the capture is what pays an order: a capture PayPal holds as
// pending is told to the customer as waiting for PayPal and to the owner as not paid, keeps the
// order and its PayPal order, and every later return or reload asks PayPal again, capturing
// nothing twice: the order is paid once (one "paid" mail) when PayPal completes it, and unpaid
// again, with the ways on, when PayPal declines it.
TEST_F(ShopServed, APendingCaptureIsPaidOnlyOncePayPalCompletesIt) {
  SOLVANTO_REQUIRE_PHP();
  ServePaypalOrders();
  const struct {
    const char* name;
    const char* later;      // how PayPal holds the capture when asked again
    int status;             // of the reloads then
    const char* says;       // on the page then
    const char* saysAgain;  // on the page of the reload after
    int paidMails, declinedMails;
  } cases[] = {
      {"PayPal completes the payment", "COMPLETED", 200, "PayPal has confirmed your payment.",
       "This order is paid: PayPal confirmed its payment before, and nothing more was taken.", 1, 0},
      {"PayPal declines the payment", "DECLINED", 502, "PayPal has declined your payment: nothing was taken.",
       "PayPal has declined your payment: nothing was taken.", 0, 1},
  };
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    From = PhpTestSite::Visitor(40 + visitor++);
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QByteArray order = placed.Header("Location").split('=').last();
    // The number of this order: the last order mail's.
    QString number;
    for (auto m = QRegularExpression(QStringLiteral("Subject: Your order ([0-9]{14}-[0-9]{4})\r?\n")).globalMatch(Mails()); m.hasNext();)
      number = m.next().captured(1);
    ASSERT_FALSE(number.isEmpty()) << Mails().toStdString();
    const auto mailsOf = [&](const char* subject) { return int(Mails().count(QStringLiteral("Subject: Your order ") + number + QLatin1String(subject))); };
    const int captures = paypalLog.Captures();
    paypalLog.Goes("HELD");
    for (int reload = 0; reload < 2; ++reload) {
      const PhpTestSite::Response r = ReturnFromPaypal(order);
      EXPECT_EQ(r.status, 202) << reload << r.body.toStdString();
      EXPECT_TRUE(r.body.contains(QByteArray(QByteArray("PayPal has not confirmed your payment yet: PayPal holds it as pending (PayPal order ") + order + ")")))
          << reload << r.body.toStdString();
      EXPECT_FALSE(r.body.contains("PayPal has confirmed your payment")) << r.body.toStdString();
      EXPECT_TRUE(r.body.contains(QByteArray(QByteArray("Order number: ") + number.toUtf8()))) << r.body.toStdString();
      // No other payment, and no new PayPal order, while PayPal holds this one.
      EXPECT_FALSE(r.body.contains("value=\"paypalAgain\"") || r.body.contains("value=\"otherPayment\"")) << r.body.toStdString();
    }
    EXPECT_EQ(mailsOf(" - PayPal payment pending, not paid"), 1) << Mails().toStdString();
    EXPECT_TRUE(Mails().contains(QStringLiteral("is pending at PayPal: PayPal has not credited it, and the order is not paid yet")));
    EXPECT_EQ(mailsOf(" - paid"), 0) << Mails().toStdString();
    paypalLog.Goes(c.later);
    for (int reload = 0; reload < 2; ++reload) {
      const PhpTestSite::Response r = ReturnFromPaypal(order);
      EXPECT_EQ(r.status, c.status) << reload << r.body.toStdString();
      EXPECT_TRUE(r.body.contains(reload == 0 ? c.says : c.saysAgain)) << reload << r.body.toStdString();
      EXPECT_FALSE(r.body.contains("holds it as pending")) << r.body.toStdString();
    }
    EXPECT_EQ(mailsOf(" - paid"), c.paidMails) << Mails().toStdString();
    EXPECT_EQ(mailsOf(" - PayPal payment declined"), c.declinedMails) << Mails().toStdString();
    EXPECT_EQ(paypalLog.Captures(), captures + 1) << "the pending payment was captured once";
  }
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

namespace {

// The shop mailing through a real SMTP server that refuses (550) or has no room for (452) the
// addresses a file lists while it exists.
struct RefusingSmtp {
  QString box, listing;
  HelperServer server;
  bool Start(const QString& temp, const char* how) {
    box = temp + QStringLiteral("/smtp");
    listing = temp + QStringLiteral("/listed");
    QDir().mkpath(box);
    return server.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw"),
                                                        QLatin1String(how), listing});
  }
  void Lists(bool on) const {
    if (!on) {
      QFile::remove(listing);
      return;
    }
    QFile f(listing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("shop@example.com\n");
  }
  int Refusals() const { return int(claShopFixture::Read(box + QStringLiteral("/refused.log")).count('\n')); }
  QString Kept() const {
    QString all;
    for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files)) all += QString::fromUtf8(claShopFixture::Read(box + u'/' + file));
    return all;
  }
};

}  // namespace

// The owner's mail that a payment came, refused by the mail server, is the site's to send: it goes
// after the next page loads of any visitor once the server takes it again (on its own schedule,
// here without a wait), once, and the tries spend nothing of the customer's allowance of orders,
// who orders again at once. The site's tries of all visitors together stop at its bound
// ('ownerMailRetries' in its hour).
TEST_F(ShopServed, AnOwnersMailThatDidNotGoGoesWithAnyVisitorsNextPageLoads) {
  SOLVANTO_REQUIRE_PHP();
  RefusingSmtp smtp;
  ASSERT_TRUE(smtp.Start(site.Temp(), "--refuse-file")) << smtp.server.Errors().toStdString();
  ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), paypalLog.path})) << paypal.Errors().toStdString();
  ShopAnewMailingBy(smtp.server.Port(), {});
  site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 2, 'paypalReturns' => 1000, 'ownerMailRetries' => 5, 'matterRetrySeconds' => 0);";
  BuildAndServe();
  const QHostAddress customer = PhpTestSite::Visitor(61), other = PhpTestSite::Visitor(62);
  const auto placeOrder = [&] {
    From = customer;
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    return placed.status == 303 ? placed.Header("Location").split('=').last() : QByteArray();
  };
  const auto returnFrom = [&](const QByteArray& order) {
    const PhpTestSite::Response r = site.RequestFrom(customer, "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + order);
    EXPECT_TRUE(Quiet());
    return r;
  };
  // A page load of another visitor: the order form of a cart, and what the site does after it.
  const auto otherLoads = [&] {
    const int status = site.RequestFrom(other, "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status;
    EXPECT_TRUE(Quiet());
    return status;
  };
  const auto paidMails = [&] { return int(smtp.Kept().count(QStringLiteral(" - paid\r\n"))); };

  const QByteArray order = placeOrder();
  ASSERT_FALSE(order.isEmpty());
  smtp.Lists(true);
  PhpTestSite::Response r = returnFrom(order);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_TRUE(r.body.contains("The shop could not be told of your payment yet")) << r.body.toStdString();
  EXPECT_TRUE(r.body.contains("the site tries again by itself")) << r.body.toStdString();
  EXPECT_EQ(smtp.Refusals(), 1);
  EXPECT_EQ(returnFrom(order).status, 200);
  EXPECT_EQ(otherLoads(), 200);
  EXPECT_EQ(smtp.Refusals(), 3) << "each later request of anyone tries the mail again";
  // The server takes the shop's mail again: within two page loads of anyone it goes, once.
  smtp.Lists(false);
  for (int load = 0; load < 2 && paidMails() == 0; ++load) EXPECT_EQ(otherLoads(), 200);
  EXPECT_EQ(paidMails(), 1) << smtp.Kept().toStdString();
  EXPECT_EQ(otherLoads(), 200);
  r = returnFrom(order);
  EXPECT_FALSE(r.body.contains("could not be told")) << r.body.toStdString();
  EXPECT_EQ(paidMails(), 1);
  // The customer orders again at once: none of the tries was theirs to pay.
  const QByteArray second = placeOrder();
  EXPECT_FALSE(second.isEmpty());

  // Two of the site's five tries are left this hour: a mail refused again is tried twice more,
  // however many visitors come.
  smtp.Lists(true);
  const int before = smtp.Refusals();
  EXPECT_EQ(returnFrom(second).status, 200);
  for (int load = 0; load < 6; ++load) EXPECT_EQ(otherLoads(), 200);
  EXPECT_EQ(smtp.Refusals(), before + 1 + 2);
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A full mailbox of the shop's owner (SMTP's 452) is not the customer's doing: the order page says
// that the shop's mailbox is full and nothing was ordered, keeps what the customer typed, counts
// nothing against the customer, who orders at once once there is room, and the owner is told of
// it, once, as soon as a mail reaches them.
TEST_F(ShopServed, AFullOwnersMailboxCostsTheCustomerNothingAndIsToldOnceItCanBe) {
  SOLVANTO_REQUIRE_PHP();
  RefusingSmtp smtp;
  ASSERT_TRUE(smtp.Start(site.Temp(), "--full-file")) << smtp.server.Errors().toStdString();
  ShopAnewMailingBy(smtp.server.Port(), {});
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 2);";
  BuildAndServe();
  From = PhpTestSite::Visitor(63);
  const auto told = [&] { return int(smtp.Kept().count(QStringLiteral("Subject: Your mailbox refused the shop's orders"))); };
  smtp.Lists(true);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
    EXPECT_EQ(r.status, 503) << attempt << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("The shop&#039;s mailbox is full just now, so your order could not reach the shop: nothing was ordered."))
        << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("value=\"Lovelace\"")) << r.body.toStdString();
  }
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(told(), 0);
  smtp.Lists(false);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
    EXPECT_EQ(r.status, 200) << attempt << r.body.toStdString();
    ASSERT_TRUE(Quiet());
  }
  EXPECT_EQ(told(), 1) << smtp.Kept().toStdString();
  EXPECT_TRUE(smtp.Kept().contains(QStringLiteral("because the mailbox was full"))) << smtp.Kept().toStdString();
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// The customer's copy that found the mail server's places taken by other visitors' waits says so,
// not that the server refused the customer's address.
TEST_F(ShopServed, ACopyThatFoundTheMailServerBusySaysSo) {
  SOLVANTO_REQUIRE_PHP();
  const QString box = site.Temp() + QStringLiteral("/smtp"), pause = site.Temp() + QStringLiteral("/pause");
  QDir().mkpath(box);
  QDir().mkpath(pause);
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw"),
                                                          QStringLiteral("--pause-for"), QStringLiteral("shop@example.com"), pause}))
      << smtp.Errors().toStdString();
  claDynamicVariables& d = *Shop().Dyn();
  d.Assign(Shop().KeyOf(u"UseSmtp"), true);
  d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(smtp.Port()));
  d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop"));
  d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, 'mailAtOnce' => 1);";
  BuildAndServe();
  const QString stamp = Stamp();
  PhpTestSite::Response r;
  std::thread order([&] { r = Post(Order(QStringLiteral(R"({"TEA":1})")) + QList<QPair<QString, QString>>{{"svStamp", stamp}}); });
  // While the shop's mail is on its way, another visitor's request begins to wait on the mail
  // server, for a minute: the one place there is, once the shop's mail is out.
  const bool paused = WaitFor([&] { return QFile::exists(pause + QStringLiteral("/paused")); }, claTimeout{60000}, "the shop's mail");
  const QString waits = site.Root() + QStringLiteral("/support/saved/outside_waits.php");
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  QJsonObject notes = QJsonDocument::fromJson(Read(waits).mid(guard.size())).object();
  notes.insert(QStringLiteral("mail|00000000000000aa|00000000000000bb"), double(QDateTime::currentSecsSinceEpoch() + 60));
  site.Write(QStringLiteral("support/saved/outside_waits.tmp"), guard + QJsonDocument(notes).toJson(QJsonDocument::Compact));
  QFile::remove(waits);
  EXPECT_TRUE(QFile::rename(site.Root() + QStringLiteral("/support/saved/outside_waits.tmp"), waits));
  EXPECT_TRUE(QFile(pause + QStringLiteral("/go")).open(QIODevice::WriteOnly));
  order.join();
  ASSERT_TRUE(paused);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_TRUE(r.body.contains("No confirmation could be mailed to you at ada@example.org just now: the mail server was busy with other mails."))
      << r.body.toStdString();
  EXPECT_FALSE(r.body.contains("did not take that address")) << r.body.toStdString();
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// Over SMTP as over mail(), a shop whose data folder PHP cannot write tells its owner so.
TEST_F(ShopServed, AnUnwritableStoreIsToldToTheOwnerOverSmtp) {
  SOLVANTO_REQUIRE_PHP();
  const QString box = site.Temp() + QStringLiteral("/smtp"), temp = site.Temp() + QStringLiteral("/phptmp");
  QDir().mkpath(box);
  ASSERT_TRUE(QDir().mkpath(temp));
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw")}))
      << smtp.Errors().toStdString();
  claDynamicVariables& d = *Shop().Dyn();
  d.Assign(Shop().KeyOf(u"UseSmtp"), true);
  d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(smtp.Port()));
  d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop"));
  d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
  site.Environment = {{QStringLiteral("TMPDIR"), temp}};
  BuildAndServe();
  QDir(site.Root() + QStringLiteral("/support/saved")).removeRecursively();
  site.Write(QStringLiteral("support/saved"), "not a folder");
  const auto told = [&] {
    int n = 0;
    for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files))
      n += int(Read(box + u'/' + file).count("Subject: The shop cannot store data"));
    return n;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
    EXPECT_EQ(r.status, 503) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("cannot store data now")) << r.body.toStdString();
  }
  EXPECT_EQ(told(), 1);
  EXPECT_TRUE(site.ErrorLog().contains(QStringLiteral("cannot write the folder"))) << site.ErrorLog().toStdString();
}

namespace {

// The SMTP sink with the options of a case (after its folder and login), and what it kept.
struct SinkServer {
  QString box;
  HelperServer server;
  bool Start(const QString& temp, const QStringList& options) {
    box = temp + QStringLiteral("/smtp");
    QDir().mkpath(box);
    return server.Start(QStringLiteral("smtp_sink.py"), QStringList{QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw")} + options);
  }
  QString Kept() const {
    QString all;
    for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files)) all += QString::fromUtf8(claShopFixture::Read(box + u'/' + file));
    return all;
  }
  // Mails whose subject is the shop's for the order `number` and ends with `tail`.
  int Subjects(const QString& number, const char* tail) const {
    return int(Kept().count(QStringLiteral("Subject: Your order ") + number + QLatin1String(tail) + QStringLiteral("\r\n")));
  }
  int Logged(const char* what) const { return int(claShopFixture::Read(box + QStringLiteral("/refused.log")).count(what)); }
};

void Lists(const QString& path, const QByteArray& lines) {
  if (lines.isEmpty()) {
    QFile::remove(path);
    return;
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(lines);
}

const QRegularExpression kOrderNumber(QStringLiteral("Order number: ([0-9]{14}-[0-9]{4})"));

}  // namespace

// A payment PayPal holds as pending is the site's to follow, not the customer's: with the customer
// gone, the page loads of other visitors ask PayPal again (by GET, capturing nothing), and once
// PayPal decides, the order is paid once with one "paid" mail, or unpaid with one "declined" mail,
// within a few loads; the customer's reload at any time later says how it stands.
TEST_F(ShopServed, APendingPaymentIsFollowedWithoutTheCustomerUntilPayPalDecides) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  Limits = ManyReturns(", 'matterRetrySeconds' => 0");
  BuildAndServe();
  const struct {
    const char* name;
    const char* later;    // how PayPal holds the capture once it decided
    const char* subject;  // of the owner's mail then
    int status;           // of the customer's reload then
    const char* reload;   // what it says
  } cases[] = {
      {"PayPal completes the payment", "COMPLETED", " - paid", 200, "This order is paid: PayPal confirmed its payment before, and nothing more was taken."},
      {"PayPal declines the payment", "DECLINED", " - PayPal payment declined", 502, "PayPal has declined your payment: nothing was taken."},
  };
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    From = PhpTestSite::Visitor(70 + visitor++);
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QByteArray order = placed.Header("Location").split('=').last();
    const int captures = paypalLog.Captures();
    paypalLog.Goes("HELD");
    const PhpTestSite::Response pending = ReturnFromPaypal(order);
    ASSERT_EQ(pending.status, 202) << pending.body.toStdString();
    const QString number = kOrderNumber.match(QString::fromUtf8(pending.body)).captured(1);
    ASSERT_FALSE(number.isEmpty()) << pending.body.toStdString();
    ASSERT_TRUE(Quiet());
    const auto mailsOf = [&](const char* subject) { return int(Mails().count(QStringLiteral("Subject: Your order ") + number + QLatin1String(subject))); };
    EXPECT_EQ(mailsOf(" - PayPal payment pending, not paid"), 1) << Mails().toStdString();
    // The customer stays away; PayPal decides, and other visitors load pages.
    paypalLog.Goes(c.later);
    const auto otherLoads = [&] {
      const PhpTestSite::Response r = site.RequestFrom(PhpTestSite::Visitor(95), "POST", "/support/store/checkout0.php", {},
                                                       Form({{"action", "quote"}, {"cart", R"({"POT":1})"}}));
      EXPECT_EQ(r.status, 200) << r.body.toStdString();
      EXPECT_TRUE(Quiet());
    };
    for (int load = 0; load < 3 && mailsOf(c.subject) == 0; ++load) otherLoads();
    EXPECT_EQ(mailsOf(c.subject), 1) << Mails().toStdString();
    for (int load = 0; load < 3; ++load) otherLoads();
    EXPECT_EQ(mailsOf(c.subject), 1) << Mails().toStdString();
    EXPECT_EQ(paypalLog.Captures(), captures + 1) << "the pending payment was captured once, and only looked at since";
    // The customer comes back, and is told how it stands.
    const PhpTestSite::Response back = ReturnFromPaypal(order);
    EXPECT_EQ(back.status, c.status) << back.body.toStdString();
    EXPECT_TRUE(back.body.contains(c.reload)) << back.body.toStdString();
    EXPECT_EQ(mailsOf(c.subject), 1) << Mails().toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A pending payment is kept until PayPal decides, however long that takes: days later the
// customer's reload says it is pending, and the same cart ordered again by the same customer is
// told before anything is ordered or paid (PayPal may still take the first); sent again
// knowingly, it is a second order. Once PayPal completes the first, it is paid once.
TEST_F(ShopServed, APendingPaymentOlderThanADayIsToldTrulyAndNotPaidTwiceUntold) {
  SOLVANTO_REQUIRE_PHP();
  ServePaypalOrders();
  From = PhpTestSite::Visitor(75);
  paypalLog.Goes("COMPLETED");
  const QString cart = QStringLiteral(R"({"TEA":2,"POT":1})");
  const PhpTestSite::Response placed = Post(Order(cart, QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  const QByteArray order = placed.Header("Location").split('=').last();
  paypalLog.Goes("HELD");
  const PhpTestSite::Response pending = ReturnFromPaypal(order);
  ASSERT_EQ(pending.status, 202) << pending.body.toStdString();
  const QString number = kOrderNumber.match(QString::fromUtf8(pending.body)).captured(1);
  ASSERT_FALSE(number.isEmpty());
  ASSERT_TRUE(Quiet());
  const int captures = paypalLog.Captures();
  AgeKept(3 * 86400);

  const PhpTestSite::Response reload = ReturnFromPaypal(order);
  EXPECT_EQ(reload.status, 202) << reload.body.toStdString();
  EXPECT_TRUE(reload.body.contains(QByteArray(QByteArray("PayPal holds it as pending (PayPal order ") + order + ")"))) << reload.body.toStdString();
  ASSERT_TRUE(Quiet());

  const int made = paypalLog.OrdersMade();
  const int orderMails = int(Mails().count(QStringLiteral("Subject: Your order ")));
  // The same cart in another order of its products, and every payment: none is ordered untold.
  for (const char* payment : {"2", "0"}) {
    SCOPED_TRACE(std::string("payment ") + payment);
    const PhpTestSite::Response again = Post(Order(QStringLiteral(R"({"POT":1,"TEA":2})"), QStringLiteral("0"), QString::fromLatin1(payment)));
    EXPECT_EQ(again.status, 409) << again.body.toStdString();
    EXPECT_TRUE(again.body.contains(QByteArray(QByteArray("You ordered this cart before (order number ") + number.toUtf8() + ")"))) << again.body.toStdString();
    EXPECT_TRUE(again.body.contains("value=\"Lovelace\"")) << again.body.toStdString();
    EXPECT_TRUE(again.body.contains("name=\"despitePending\" value=\"1\"")) << again.body.toStdString();
  }
  EXPECT_EQ(paypalLog.OrdersMade(), made);
  EXPECT_EQ(int(Mails().count(QStringLiteral("Subject: Your order "))), orderMails) << "nothing was ordered";
  // Another cart is no repeat.
  EXPECT_EQ(Post(Order(QStringLiteral(R"({"TEA":1})"))).status, 200);
  // Sent again knowingly: a second order.
  const PhpTestSite::Response knowingly =
      Post(Order(cart, QStringLiteral("0"), QStringLiteral("2")) + QList<QPair<QString, QString>>{{"despitePending", "1"}});
  EXPECT_EQ(knowingly.status, 303) << knowingly.body.toStdString();
  EXPECT_EQ(paypalLog.OrdersMade(), made + 1);

  paypalLog.Goes("COMPLETED");
  const PhpTestSite::Response paid = ReturnFromPaypal(order);
  EXPECT_EQ(paid.status, 200) << paid.body.toStdString();
  EXPECT_TRUE(paid.body.contains("PayPal has confirmed your payment.")) << paid.body.toStdString();
  EXPECT_EQ(paypalLog.Captures(), captures) << "the pending payment was captured once";
  EXPECT_EQ(int(Mails().count(QStringLiteral("Subject: Your order ") + number + QStringLiteral(" - paid"))), 1) << Mails().toStdString();
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// One owner's mail the mail server refuses by its content holds none of the others: beside it,
// four due "paid" mails (refused first as the mailbox was full) all go within a few page loads of
// anyone; the refused one is tried 'ownerMailRefusals' times, then the owner gets a short notice of
// it instead, once, and the customer's page says so.
TEST_F(ShopServed, OneMailRefusedByContentHoldsNoneOfTheOthers) {
  SOLVANTO_REQUIRE_PHP();
  SinkServer smtp;
  const QString content = site.Temp() + QStringLiteral("/content"), full = site.Temp() + QStringLiteral("/full");
  ASSERT_TRUE(smtp.Start(site.Temp(), {QStringLiteral("--refuse-content-file"), content, QStringLiteral("--full-file"), full}))
      << smtp.server.Errors().toStdString();
  ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), paypalLog.path})) << paypal.Errors().toStdString();
  ShopAnewMailingBy(smtp.server.Port(), {});
  site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
  Limits = ManyReturns(", 'matterRetrySeconds' => 0, 'ownerMailRefusals' => 3");
  BuildAndServe();
  QList<QByteArray> orders;
  for (int i = 0; i < 5; ++i) {
    From = PhpTestSite::Visitor(100 + i);
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":%1})").arg(i + 1), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    orders << placed.Header("Location").split('=').last();
  }
  // The server's filter refuses the mail that the first order's payment came; the others' mails
  // find the mailbox full.
  Lists(content, ": paid (PayPal, " + orders[0] + ")\n");
  QStringList numbers;
  for (int i = 0; i < 5; ++i) {
    if (i == 1) Lists(full, "shop@example.com\n");
    const PhpTestSite::Response r = site.RequestFrom(PhpTestSite::Visitor(100 + i), "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + orders[i]);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("PayPal has confirmed your payment.")) << r.body.toStdString();
    numbers << kOrderNumber.match(QString::fromUtf8(r.body)).captured(1);
    ASSERT_TRUE(Quiet());
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(smtp.Subjects(numbers[i], " - paid"), 0) << i;
  Lists(full, {});
  const auto otherLoads = [&] {
    EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(120), "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status, 200);
    EXPECT_TRUE(Quiet());
  };
  const auto allFour = [&] {
    for (int i = 1; i < 5; ++i)
      if (smtp.Subjects(numbers[i], " - paid") == 0) return false;
    return true;
  };
  for (int load = 0; load < 6 && !(allFour() && smtp.Subjects(numbers[0], " - a mail of the shop was refused") > 0); ++load) otherLoads();
  for (int load = 0; load < 4; ++load) otherLoads();
  for (int i = 1; i < 5; ++i) EXPECT_EQ(smtp.Subjects(numbers[i], " - paid"), 1) << i << smtp.Kept().toStdString();
  EXPECT_EQ(smtp.Subjects(numbers[0], " - paid"), 0);
  EXPECT_EQ(smtp.Logged("refused-content"), 3) << "the refused mail is tried as often as the site's bound says";
  EXPECT_EQ(smtp.Subjects(numbers[0], " - a mail of the shop was refused"), 1) << smtp.Kept().toStdString();
  EXPECT_TRUE(smtp.Kept().contains(QStringLiteral("paid (PayPal, ") + QString::fromUtf8(orders[0]) + u')')) << smtp.Kept().toStdString();
  const PhpTestSite::Response first = site.RequestFrom(PhpTestSite::Visitor(100), "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + orders[0]);
  EXPECT_TRUE(first.body.contains("so the shop is told of it by a short notice instead")) << first.body.toStdString();
  EXPECT_FALSE(first.body.contains("could not be told")) << first.body.toStdString();
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(smtp.Logged("refused-content"), 3);
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// While the owner's mail server stalls on an owner's mail the site tries again, no visitor's page
// waits on it: the page of the request that set the retry off is whole before the retry reaches
// the server, and the other visitors' pages (a cart quote, the order form, an order with its
// customer's copy, a return from PayPal) come whole while the retry is still held, with the same
// answers as without the stall. The retry's mail goes once the server goes on.
TEST_F(ShopServed, AStallingMailServerHoldsNoOtherVisitorsPage) {
  SOLVANTO_REQUIRE_PHP();
  SinkServer smtp;
  const QString refusing = site.Temp() + QStringLiteral("/refusing"), pause = site.Temp() + QStringLiteral("/pause");
  QDir().mkpath(pause);
  ASSERT_TRUE(smtp.Start(site.Temp(), {QStringLiteral("--refuse-file"), refusing, QStringLiteral("--pause-content"),
                                       QStringLiteral(" - paid\r\n"), pause}))
      << smtp.server.Errors().toStdString();
  ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), paypalLog.path})) << paypal.Errors().toStdString();
  ShopAnewMailingBy(smtp.server.Port(), {});
  // A host's several workers, which take one request each at a time.
  site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())},
                      {QStringLiteral("PHP_CLI_SERVER_WORKERS"), QStringLiteral("4")}};
  Limits = ManyReturns(", 'matterRetrySeconds' => 0");
  BuildAndServe();
  From = PhpTestSite::Visitor(110);
  paypalLog.Goes("COMPLETED");
  const PhpTestSite::Response paidLater = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(paidLater.status, 303) << paidLater.body.toStdString();
  const QByteArray paying = paidLater.Header("Location").split('=').last();
  From = PhpTestSite::Visitor(111);
  const PhpTestSite::Response declinedLater = Post(Order(QStringLiteral(R"({"POT":1})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(declinedLater.status, 303) << declinedLater.body.toStdString();
  const QByteArray declining = declinedLater.Header("Location").split('=').last();

  const QString checkout = QStringLiteral("/support/store/checkout0.php");
  const struct {
    const char* name;
    std::function<PhpTestSite::Response(const std::function<bool()>&)> load;
    const char* says;  // on its page
  } loads[] = {
      {"a cart quote", [&](const auto& giveUp) { return site.RequestFrom(PhpTestSite::Visitor(112), "POST", checkout.toUtf8(), {},
                                                                        Form({{"action", "quote"}, {"cart", R"({"TEA":3})"}}), giveUp); },
       "\"total\""},
      {"the order form", [&](const auto& giveUp) { return site.RequestFrom(PhpTestSite::Visitor(113), "POST", checkout.toUtf8(), {},
                                                                          Form({{"cart", R"({"TEA":3})"}}), giveUp); },
       "name=\"svStamp\""},
      {"an order by invoice, with its copy", [&](const auto& giveUp) { From = PhpTestSite::Visitor(114); return Post(Order(QStringLiteral(R"({"POT":2})")), giveUp); },
       "A confirmation of your order went to ada@example.org by e-mail."},
      {"a return from PayPal", [&](const auto& giveUp) { return site.RequestFrom(PhpTestSite::Visitor(111), "GET",
                                                                              "/support/store/checkout0.php?action=paypalReturn&token=" + declining, {}, {}, giveUp); },
       "PayPal did not confirm the payment, so your order is kept as unpaid."},
  };
  // The same pages without the stall.
  paypalLog.Goes("DECLINED");
  QList<int> usual;
  for (const auto& l : loads) {
    SCOPED_TRACE(std::string(l.name) + ", without the stall");
    const PhpTestSite::Response r = l.load({});
    EXPECT_TRUE(r.body.contains(l.says)) << r.body.toStdString();
    usual << r.status;
    ASSERT_TRUE(Quiet());
  }
  // A "paid" mail the server refused is due...
  paypalLog.Goes("COMPLETED");
  Lists(refusing, "shop@example.com\n");
  const PhpTestSite::Response paid = site.RequestFrom(PhpTestSite::Visitor(110), "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + paying);
  EXPECT_TRUE(paid.body.contains("The shop could not be told of your payment yet")) << paid.body.toStdString();
  ASSERT_TRUE(Quiet());
  Lists(refusing, {});
  paypalLog.Goes("DECLINED");
  // ...and the next visitor's page sets off its retry, which the server holds: that page is whole
  // before the retry reaches the server.
  const auto held = [&] { return QFile::exists(pause + QStringLiteral("/paused")); };
  const auto resumed = [&] { return QFile::exists(pause + QStringLiteral("/resumed")); };
  const PhpTestSite::Response first = loads[0].load(held);
  EXPECT_FALSE(first.abandoned) << "the page waited on the owner's mail";
  EXPECT_EQ(first.status, usual[0]) << first.body.toStdString();
  ASSERT_WAIT_FOR(held(), kEventTurn, "the retry of the owner's mail at the server");
  for (qsizetype i = 0; i < qsizetype(std::size(loads)); ++i) {
    SCOPED_TRACE(std::string(loads[i].name) + ", while the server stalls");
    const PhpTestSite::Response r = loads[i].load(resumed);
    EXPECT_FALSE(r.abandoned) << "the page waited on the owner's mail";
    EXPECT_EQ(r.status, usual[i]) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(loads[i].says)) << r.body.toStdString();
  }
  EXPECT_FALSE(resumed()) << "the retry was held while the pages came";
  ASSERT_TRUE(QFile(pause + QStringLiteral("/go")).open(QIODevice::WriteOnly));
  const QString number = kOrderNumber.match(QString::fromUtf8(paid.body)).captured(1);
  EXPECT_WAIT_FOR(smtp.Subjects(number, " - paid") == 1, kEventTurn, "the owner's mail once the server goes on");
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(smtp.Subjects(number, " - paid"), 1);
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// An owner's mail still due when its order's day ends is kept and goes once the mail server takes
// it again, and the customer's page of the order still answers.
TEST_F(ShopServed, AnOwnersMailDuePastItsOrdersDayGoes) {
  SOLVANTO_REQUIRE_PHP();
  SinkServer smtp;
  const QString refusing = site.Temp() + QStringLiteral("/refusing");
  ASSERT_TRUE(smtp.Start(site.Temp(), {QStringLiteral("--refuse-file"), refusing})) << smtp.server.Errors().toStdString();
  ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), paypalLog.path})) << paypal.Errors().toStdString();
  ShopAnewMailingBy(smtp.server.Port(), {});
  site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
  Limits = ManyReturns(", 'matterRetrySeconds' => 0");
  BuildAndServe();
  From = PhpTestSite::Visitor(130);
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  const QByteArray order = placed.Header("Location").split('=').last();
  Lists(refusing, "shop@example.com\n");
  const PhpTestSite::Response paid = ReturnFromPaypal(order);
  EXPECT_TRUE(paid.body.contains("The shop could not be told of your payment yet")) << paid.body.toStdString();
  const QString number = kOrderNumber.match(QString::fromUtf8(paid.body)).captured(1);
  ASSERT_TRUE(Quiet());
  AgeKept(2 * 86400);
  const auto otherLoads = [&] {
    EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(131), "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status, 200);
    EXPECT_TRUE(Quiet());
  };
  otherLoads();
  Lists(refusing, {});
  for (int load = 0; load < 3 && smtp.Subjects(number, " - paid") == 0; ++load) otherLoads();
  EXPECT_EQ(smtp.Subjects(number, " - paid"), 1) << smtp.Kept().toStdString();
  const PhpTestSite::Response reload = ReturnFromPaypal(order);
  EXPECT_EQ(reload.status, 200) << reload.body.toStdString();
  EXPECT_TRUE(reload.body.contains("This order is paid")) << reload.body.toStdString();
  EXPECT_FALSE(reload.body.contains("could not be told")) << reload.body.toStdString();
  EXPECT_EQ(smtp.Subjects(number, " - paid"), 1);
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A customer's copy that the mail server did not answer in time is told as that, in the site's
// language, never as an address the server did not take.
TEST_F(ShopServed, ACopyTheMailServerDidNotAnswerInTimeSaysSo) {
  SOLVANTO_REQUIRE_PHP();
  SinkServer smtp;
  const QString pause = site.Temp() + QStringLiteral("/pause");
  QDir().mkpath(pause);
  ASSERT_TRUE(smtp.Start(site.Temp(), {QStringLiteral("--pause-for"), QStringLiteral("ada@example.org"), pause}))
      << smtp.server.Errors().toStdString();
  const struct {
    const char* language;
    const char* says;
    const char* notSays;
  } cases[] = {
      {"01 en", "No confirmation could be mailed to you at ada@example.org: the mail server did not answer in time, the connection to it was lost, or it put the mail off for later.",
       "did not take that address"},
      {"02 de", "An ada@example.org konnte Ihnen keine Bestätigung gesendet werden: Der Mailserver hat nicht rechtzeitig geantwortet, die Verbindung zu ihm ist abgebrochen, oder er hat die E-Mail auf später verschoben.",
       "hat diese Adresse nicht angenommen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") + QString::fromLatin1(c.language) +
                                   QStringLiteral("/strings.txt"));
    site.Stop();
    claShopFixture::project = std::make_unique<claProject>();
    SetUp();
    if (QLatin1String(c.language) == QLatin1String("02 de")) project->Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de"));
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"UseSmtp"), true);
    d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(smtp.server.Port()));
    d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop"));
    d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
    // A request's whole time with outside services is short here, so the copy's wait ends soon.
    Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, 'requestSeconds' => 6);";
    BuildAndServe();
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << r.body.toStdString();
    EXPECT_FALSE(r.body.contains(c.notSays)) << r.body.toStdString();
  }
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A cart quote for a country or payment the shop does not list is refused, as an order with it
// is: it never gets another country's or payment's figures.
TEST_F(ShopServed, AQuoteForAChoiceTheShopHasNotIsRefusedAsAnOrderIs) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  const struct {
    const char* name;
    const char* country;  // nullptr: not sent
    const char* payment;
    int status;
    const char* total;  // of a quote that is answered
  } cases[] = {
      {"no choice: the first country and payment", nullptr, nullptr, 200, "9,40 EUR"},
      {"the first country", "0", "0", 200, "9,40 EUR"},
      {"the second country, the second payment", "1", "1", 200, "19,40 EUR"},
      {"the index just past the countries", "2", "0", 400, ""},
      {"a far index", "9999", "0", 400, ""},
      {"the index just past the payments", "0", "2", 400, ""},
      {"a country that is no number", "x", "0", 400, ""},
      {"a negative country", "-1", "0", 400, ""},
      {"an empty country", "", "0", 400, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QList<QPair<QString, QString>> fields{{"action", "quote"}, {"cart", R"({"TEA":1})"}};
    if (c.country) fields.append({QStringLiteral("country"), QString::fromLatin1(c.country)});
    if (c.payment) fields.append({QStringLiteral("payment"), QString::fromLatin1(c.payment)});
    const PhpTestSite::Response r = site.Request("POST", "/support/store/checkout0.php", {}, Form(fields));
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(r.body).object();
    if (c.status == 200) {
      EXPECT_EQ(answer.value("total").toString(), QString::fromUtf8(c.total)) << r.body.toStdString();
    } else {
      EXPECT_EQ(answer.value("error").toString(), QStringLiteral("This country or payment is not one of the shop's: please choose again."))
          << r.body.toStdString();
      EXPECT_FALSE(answer.contains("total")) << r.body.toStdString();
    }
    const PhpTestSite::Response order = Post(Order(QStringLiteral(R"({"TEA":1})"), QString::fromLatin1(c.country ? c.country : "0"),
                                                   QString::fromLatin1(c.payment ? c.payment : "0")));
    EXPECT_EQ(order.status, c.status) << order.body.toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A temporary answer of the owner's mail server (greylisting's 451, at RCPT or after DATA) puts
// the owner's mail off, never refuses it: held for longer than the site's refusals would allow,
// it is tried again on its back-off, no short notice stands in for it, the customer's page says
// the shop is yet to be told, and once the server takes mail again the mail goes, once.
TEST_F(ShopServed, AGreylistingMailServerPutsTheOwnersMailOffUntilItGoesOnce) {
  SOLVANTO_REQUIRE_PHP();
  SinkServer smtp;
  const QString deferring = site.Temp() + QStringLiteral("/deferring");
  ASSERT_TRUE(smtp.Start(site.Temp(), {QStringLiteral("--defer-file"), deferring})) << smtp.server.Errors().toStdString();
  ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), paypalLog.path})) << paypal.Errors().toStdString();
  ShopAnewMailingBy(smtp.server.Port(), {});
  site.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
  // The customer's page waits on the mail server long enough for a loaded machine: a page whose
  // brief wait ran out before the server's 451 leaves that try to the site uncounted, and the
  // count of tries below is of those the server answered.
  Limits = ManyReturns(", 'matterRetrySeconds' => 0, 'ownerMailRefusals' => 2, 'ownerMailPageSeconds' => 20");
  BuildAndServe();
  const struct {
    const char* name;
    const char* where;  // the sink's place of the 451: "rcpt" (the owner's address) or "data" (the mail's content)
  } cases[] = {{"451 at RCPT", "rcpt"}, {"451 after DATA", "data"}};
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    From = PhpTestSite::Visitor(140 + visitor++);
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":%1})").arg(visitor), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QByteArray order = placed.Header("Location").split('=').last();
    Lists(deferring, QByteArray(c.where) == "rcpt" ? QByteArray("rcpt shop@example.com\n") : ("data : paid (PayPal, " + order + ")\n"));
    const int deferredBefore = smtp.Logged("deferred");
    const PhpTestSite::Response paid = ReturnFromPaypal(order);
    EXPECT_EQ(paid.status, 200) << paid.body.toStdString();
    EXPECT_TRUE(paid.body.contains("The shop could not be told of your payment yet")) << paid.body.toStdString();
    const QString number = kOrderNumber.match(QString::fromUtf8(paid.body)).captured(1);
    ASSERT_FALSE(number.isEmpty()) << paid.body.toStdString();
    ASSERT_TRUE(Quiet());
    const auto otherLoads = [&] {
      EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(150), "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status, 200);
      EXPECT_TRUE(Quiet());
    };
    // Twice as many tries as a refusal would get: each one put off, none counted as refused.
    for (int load = 0; load < 4; ++load) otherLoads();
    EXPECT_GE(smtp.Logged("deferred"), deferredBefore + 5) << "each load tried the owner's mail again";
    EXPECT_EQ(smtp.Subjects(number, " - paid"), 0);
    EXPECT_EQ(smtp.Subjects(number, " - a mail of the shop was refused"), 0) << smtp.Kept().toStdString();
    const PhpTestSite::Response meanwhile = ReturnFromPaypal(order);
    EXPECT_TRUE(meanwhile.body.contains("The shop could not be told of your payment yet")) << meanwhile.body.toStdString();
    EXPECT_FALSE(meanwhile.body.contains("short notice")) << meanwhile.body.toStdString();
    ASSERT_TRUE(Quiet());
    // The server takes mail again: within a few loads of anyone the mail goes, once.
    Lists(deferring, {});
    for (int load = 0; load < 3 && smtp.Subjects(number, " - paid") == 0; ++load) otherLoads();
    for (int load = 0; load < 2; ++load) otherLoads();
    EXPECT_EQ(smtp.Subjects(number, " - paid"), 1) << smtp.Kept().toStdString();
    EXPECT_EQ(smtp.Subjects(number, " - a mail of the shop was refused"), 0) << smtp.Kept().toStdString();
    const PhpTestSite::Response reload = ReturnFromPaypal(order);
    EXPECT_TRUE(reload.body.contains("This order is paid")) << reload.body.toStdString();
    EXPECT_FALSE(reload.body.contains("could not be told")) << reload.body.toStdString();
    EXPECT_FALSE(reload.body.contains("short notice")) << reload.body.toStdString();
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(smtp.Subjects(number, " - paid"), 1);
  }
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

namespace {

const QByteArray kGuard = "<?php http_response_code(404); exit; ?>\n";

// The shop's list of open matters, as it stands, and written back.
QJsonObject MattersOf(const PhpTestSite& site) {
  return QJsonDocument::fromJson(site.ReadFile(QStringLiteral("support/saved/shop0_matters.php")).mid(kGuard.size())).object();
}
void WriteMatters(const PhpTestSite& site, const QJsonObject& matters) {
  site.Write(QStringLiteral("support/saved/shop0_matters.tmp"), kGuard + QJsonDocument(matters).toJson(QJsonDocument::Compact));
  QFile::remove(site.Root() + QStringLiteral("/support/saved/shop0_matters.php"));
  ASSERT_TRUE(QFile::rename(site.Root() + QStringLiteral("/support/saved/shop0_matters.tmp"), site.Root() + QStringLiteral("/support/saved/shop0_matters.php")));
}

}  // namespace

// A return from PayPal that finds the site's places for waiting on PayPal taken by other customers
// is told as that, never as a payment PayPal did not confirm: the order is kept, no other payment
// is offered, and the site captures the approved payment by itself after the page, once, with one
// "paid" mail; the customer's reload says it is paid.
TEST_F(ShopServed, AReturnThatFindsPayPalsPlacesTakenIsCapturedShortlyBySite) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  Limits = ManyReturns(", 'matterRetrySeconds' => 0, 'paypalAtOnce' => 2");
  BuildAndServe();
  From = PhpTestSite::Visitor(160);
  paypalLog.Goes("COMPLETED");
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":3})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  const QByteArray order = placed.Header("Location").split('=').last();
  ASSERT_TRUE(Quiet());
  const int captures = paypalLog.Captures();
  // Both of the site's places for waiting on PayPal are held by other customers' requests.
  const QString waits = site.Root() + QStringLiteral("/support/saved/outside_waits.php");
  QJsonObject notes = QJsonDocument::fromJson(Read(waits).mid(kGuard.size())).object();
  for (const char* other : {"00000000000000a1|00000000000000b1", "00000000000000a2|00000000000000b2"})
    notes.insert(QStringLiteral("paypal|") + QLatin1String(other), double(QDateTime::currentSecsSinceEpoch() + 120));
  site.Write(QStringLiteral("support/saved/outside_waits.tmp"), kGuard + QJsonDocument(notes).toJson(QJsonDocument::Compact));
  QFile::remove(waits);
  ASSERT_TRUE(QFile::rename(site.Root() + QStringLiteral("/support/saved/outside_waits.tmp"), waits));

  const PhpTestSite::Response busy = site.RequestFrom(From, "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + order);
  EXPECT_EQ(busy.status, 503) << busy.body.toStdString();
  EXPECT_TRUE(busy.body.contains("PayPal is being asked for other customers&#039; payments at this moment, so yours could not be asked for yet"))
      << busy.body.toStdString();
  EXPECT_FALSE(busy.body.contains("PayPal did not confirm")) << busy.body.toStdString();
  EXPECT_FALSE(busy.body.contains("value=\"paypalAgain\"") || busy.body.contains("value=\"otherPayment\"")) << busy.body.toStdString();
  EXPECT_FALSE(busy.Header("Retry-After").isEmpty());
  const QString number = kOrderNumber.match(QString::fromUtf8(busy.body)).captured(1);
  ASSERT_FALSE(number.isEmpty()) << busy.body.toStdString();
  ASSERT_TRUE(Quiet());
  // The site's own follower, which takes none of the customers' places, captured it.
  EXPECT_EQ(paypalLog.Captures(), captures + 1);
  const auto paidMails = [&] { return int(Mails().count(QStringLiteral("Subject: Your order ") + number + QStringLiteral(" - paid"))); };
  EXPECT_EQ(paidMails(), 1) << Mails().toStdString();
  const PhpTestSite::Response reload = site.RequestFrom(From, "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + order);
  EXPECT_EQ(reload.status, 200) << reload.body.toStdString();
  EXPECT_TRUE(reload.body.contains("This order is paid")) << reload.body.toStdString();
  ASSERT_TRUE(Quiet());
  for (int load = 0; load < 2; ++load) {
    EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(161), "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status, 200);
    ASSERT_TRUE(Quiet());
  }
  EXPECT_EQ(paypalLog.Captures(), captures + 1);
  EXPECT_EQ(paidMails(), 1);
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A list of open matters that cannot be read (cut short, its JSON broken, empty) loses none of
// them: it is kept aside and named in the log, and the matters are found again from the kept
// orders, so that three pending payments PayPal then completes are each paid once, with one mail.
TEST_F(ShopServed, ADamagedListOfMattersIsKeptAsideAndRebuiltFromTheOrders) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  Limits = ManyReturns(", 'matterRetrySeconds' => 0, 'mattersPerRequest' => 2");
  BuildAndServe();
  const struct {
    const char* name;
    std::function<QByteArray(const QByteArray&)> damage;
  } cases[] = {
      {"cut in the middle of its entries", [](const QByteArray& whole) { return whole.left(kGuard.size() + (whole.size() - kGuard.size()) / 2); }},
      {"cut within its first line", [](const QByteArray&) { return kGuard.left(12); }},
      {"its JSON broken", [](const QByteArray& whole) { QByteArray b = whole; b.replace("\"next\"", "\"next\"::"); return b; }},
      {"empty", [](const QByteArray&) { return QByteArray(); }},
  };
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList numbers;
    // PayPal holds each capture as pending, and keeps it so while the next orders are placed.
    paypalLog.Goes("HELD");
    for (int i = 0; i < 3; ++i) {
      From = PhpTestSite::Visitor(170 + visitor++);
      const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":%1})").arg(visitor), QStringLiteral("0"), QStringLiteral("2")));
      ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
      const PhpTestSite::Response pending = ReturnFromPaypal(placed.Header("Location").split('=').last());
      ASSERT_EQ(pending.status, 202) << pending.body.toStdString();
      numbers << kOrderNumber.match(QString::fromUtf8(pending.body)).captured(1);
      ASSERT_TRUE(Quiet());
    }
    const int captures = paypalLog.Captures();
    const QString store = QStringLiteral("support/saved/shop0_matters.php");
    const QByteArray whole = site.ReadFile(store);
    ASSERT_EQ(MattersOf(site).size(), 3) << whole.toStdString();
    site.Write(store, c.damage(whole));
    paypalLog.Goes("COMPLETED");
    const auto paid = [&](int i) { return int(Mails().count(QStringLiteral("Subject: Your order ") + numbers[i] + QStringLiteral(" - paid"))); };
    const auto allPaid = [&] { return paid(0) > 0 && paid(1) > 0 && paid(2) > 0; };
    const auto otherLoads = [&] {
      EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(199), "POST", "/support/store/checkout0.php", {}, Form({{"action", "quote"}, {"cart", R"({"POT":1})"}})).status, 200);
      EXPECT_TRUE(Quiet());
    };
    for (int load = 0; load < 4 && !allPaid(); ++load) otherLoads();
    for (int load = 0; load < 2; ++load) otherLoads();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(paid(i), 1) << i << Mails().toStdString();
    EXPECT_EQ(paypalLog.Captures(), captures) << "a pending payment is looked at, never captured again";
    EXPECT_TRUE(MattersOf(site).isEmpty()) << site.ReadFile(store).toStdString();
    EXPECT_TRUE(site.ErrorLog().contains(QStringLiteral("shop0_matters.php could not be read"))) << site.ErrorLog().toStdString();
    const QStringList aside = QDir(site.Root() + QStringLiteral("/support/saved")).entryList({QStringLiteral("shop0_matters_damaged_*.php")}, QDir::Files);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(site.ErrorLog().contains(aside.last())) << site.ErrorLog().toStdString();
    EXPECT_TRUE(Read(site.Root() + QStringLiteral("/support/saved/") + aside.last()).startsWith(kGuard)) << "kept where no request reads it";
    for (const QString& file : aside) QFile::remove(site.Root() + QStringLiteral("/support/saved/") + file);
    QFile::resize(site.Temp() + QStringLiteral("/php-errors.log"), 0);
  }
}

// A damaged list of matters on a full disk (the saved folder on a small disk of its own, as
// root can mount one) is kept aside once and told once however many loads meet it, and every
// page is served meanwhile; once the disk has room, the copy is made whole, the list rebuilt, and
// the pending payment PayPal completed meanwhile is paid once, with one mail.
TEST_F(ShopServed, ADamagedListOfMattersOnAFullDiskIsKeptAsideOnce) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
  const QString saved = site.Root() + QStringLiteral("/support/saved");
  claSmallDisk disk(saved, 8 * 1024 * 1024);
  SOLVANTO_REQUIRE_TOOL(disk.Mounted(), disk.Why());
  site.Write(QStringLiteral("support/serverKit/limits.php"), ManyReturns(", 'matterRetrySeconds' => 0"));
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  From = PhpTestSite::Visitor(180);
  paypalLog.Goes("COMPLETED");
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":1})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  paypalLog.Goes("HELD");
  const PhpTestSite::Response pending = ReturnFromPaypal(placed.Header("Location").split('=').last());
  ASSERT_EQ(pending.status, 202) << pending.body.toStdString();
  const QString number = kOrderNumber.match(QString::fromUtf8(pending.body)).captured(1);
  ASSERT_TRUE(Quiet());
  const QString store = QStringLiteral("support/saved/shop0_matters.php");
  const QByteArray whole = site.ReadFile(store);
  ASSERT_EQ(MattersOf(site).size(), 1) << whole.toStdString();
  const QByteArray damaged = whole.left(whole.size() / 2 + kGuard.size() / 2);
  site.Write(store, damaged);
  ASSERT_TRUE(disk.Fill());
  paypalLog.Goes("COMPLETED");
  const auto aside = [&] { return QDir(saved).entryList({QStringLiteral("shop0_matters_damaged_*.php")}, QDir::Files); };
  const auto load = [&] {
    const PhpTestSite::Response r =
        site.RequestFrom(PhpTestSite::Visitor(181), "POST", "/support/store/checkout0.php", {}, Form({{"action", "quote"}, {"cart", R"({"POT":1})"}}));
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_TRUE(Quiet());
  };
  for (int n = 0; n < 30; ++n) load();
  EXPECT_LE(aside().size(), 1) << aside().join(u' ').toStdString();
  EXPECT_EQ(int(site.ErrorLog().count(u'\n')), 1) << "the damage told once: " << site.ErrorLog().toStdString();
  EXPECT_TRUE(site.ErrorLog().contains(QStringLiteral("shop0_matters.php could not be read"))) << site.ErrorLog().toStdString();
  const auto paid = [&] { return int(Mails().count(QStringLiteral("Subject: Your order ") + number + QStringLiteral(" - paid"))); };
  EXPECT_EQ(paid(), 0) << "paid while its order could not be stored";
  ASSERT_TRUE(QFile::remove(saved + QStringLiteral("/filler")));
  for (int n = 0; n < 4 && paid() == 0; ++n) load();
  EXPECT_EQ(paid(), 1) << Mails().toStdString();
  load();
  EXPECT_EQ(paid(), 1);
  ASSERT_EQ(aside().size(), 1);
  EXPECT_EQ(Read(saved + u'/' + aside().first()), kGuard + damaged) << "the copy made whole once the disk had room";
  EXPECT_TRUE(MattersOf(site).isEmpty()) << site.ReadFile(store).toStdString();
  EXPECT_EQ(int(site.ErrorLog().count(u'\n')), 1) << site.ErrorLog().toStdString();
}

// The owner's one-time notice that the shop takes no more orders, which the mail system refuses,
// is tried again on a back-off of its own (the site's matters' back-off): not by every order
// refused meanwhile, again once its wait is over, and once it went, not again that day.
TEST_F(ShopServed, AnOwnersNoticeThatDidNotGoIsTriedAgainOnItsBackOff) {
  SOLVANTO_REQUIRE_PHP();
  FakeClock clock;
  SOLVANTO_REQUIRE_TOOL(clock.Usable(), clock.Why());
  const QString refusing = site.Temp() + QStringLiteral("/refusing");
  ASSERT_TRUE(QFile(refusing).open(QIODevice::WriteOnly));
  // Every mail handed over is kept; while "refusing" exists, the mail system says it failed.
  site.ExtraArguments = {QStringLiteral("-d"), QStringLiteral("sendmail_path=sh -c 'cat >> ") + mails + QStringLiteral("; echo ===END=== >> ") +
                                                   mails + QStringLiteral("; test ! -e ") + refusing + u'\''};
  site.Environment += clock.Environment();
  Limits = "<?php return array('minSeconds' => 0, 'orderPosts' => 1000, 'orderPostsDay' => 1000, 'siteOrders' => 0, 'siteOrdersDay' => 0);";
  BuildAndServe();
  const auto tries = [&] { return int(Mails().count(QStringLiteral("Subject: The shop takes no more orders this hour"))); };
  const auto refused = [&] {
    const PhpTestSite::Response r = Post(Order(QStringLiteral(R"({"TEA":1})")));
    EXPECT_EQ(r.status, 503) << r.body.toStdString();
    EXPECT_TRUE(Quiet());
  };
  refused();
  EXPECT_EQ(tries(), 1);
  for (int n = 0; n < 4; ++n) refused();
  EXPECT_EQ(tries(), 1) << "tried again before its wait";
  // The shipped back-off: 60 seconds after the first try, then 120.
  clock.Set(61);
  refused();
  EXPECT_EQ(tries(), 2);
  refused();
  EXPECT_EQ(tries(), 2);
  ASSERT_TRUE(QFile::remove(refusing));
  clock.Set(61 + 121);
  refused();
  EXPECT_EQ(tries(), 3);
  clock.Set(61 + 121 + 3600);
  for (int n = 0; n < 2; ++n) refused();
  EXPECT_EQ(tries(), 3) << "told again the same day";
}

// A clock set back (the matters' times written while it ran ahead, by two hours or a day) holds
// no open matter for longer than its own wait, with the site's own back-offs: the first load
// after the jump stores the pending payment's next try one wait from then, and a load one wait
// later asks PayPal, which completes it: paid once, with one mail, and not asked again. A clock
// set forward a day follows the matter at the first load, once.
TEST_F(ShopServed, AClockSetBackHoldsNoOpenMatterForTheJump) {
  SOLVANTO_REQUIRE_PHP();
  FakeClock clock;
  SOLVANTO_REQUIRE_TOOL(clock.Usable(), clock.Why());
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  site.Environment += clock.Environment();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  Limits = ManyReturns();
  BuildAndServe();
  // The wait after a pending payment's first look, as the shipped limits set it.
  constexpr qint64 kWait = 60;
  const struct {
    const char* name;
    qint64 written;  // the clock's offset while the matter is written
    qint64 read;     // ... when it is read next
  } cases[] = {{"set back two hours", 7200, 0}, {"set back a day", 86400, 0}, {"set forward a day", 0, 86400}};
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Set(c.written);
    From = PhpTestSite::Visitor(200 + visitor++);
    paypalLog.Goes("COMPLETED");
    const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":%1})").arg(visitor), QStringLiteral("0"), QStringLiteral("2")));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
    const QByteArray order = placed.Header("Location").split('=').last();
    paypalLog.Goes("HELD");
    const PhpTestSite::Response pending = ReturnFromPaypal(order);
    ASSERT_EQ(pending.status, 202) << pending.body.toStdString();
    const QString number = kOrderNumber.match(QString::fromUtf8(pending.body)).captured(1);
    ASSERT_TRUE(Quiet());
    ASSERT_EQ(MattersOf(site).size(), 1);
    paypalLog.Goes("COMPLETED");
    const auto looks = [&] { return int(claShopFixture::Read(paypalLog.path).count(QByteArray(QByteArray("\"method\": \"GET\", \"path\": \"/v2/checkout/orders/") + order + "\""))); };
    const auto paid = [&] { return int(Mails().count(QStringLiteral("Subject: Your order ") + number + QStringLiteral(" - paid"))); };
    const auto load = [&] {
      EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(209), "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status, 200);
      EXPECT_TRUE(Quiet());
    };
    const int looked = looks();
    clock.Set(c.read);
    load();
    if (c.read < c.written) {
      EXPECT_EQ(looks(), looked) << "asked before its wait";
      // What the read saw is stored: the matter is due one wait from the clock as it stands.
      const QJsonObject matters = MattersOf(site);
      ASSERT_EQ(matters.size(), 1);
      const double next = matters.begin().value().toObject().value(QStringLiteral("next")).toDouble();
      EXPECT_LE(next, double(QDateTime::currentSecsSinceEpoch() + c.read + kWait + 1)) << QJsonDocument(matters).toJson().toStdString();
      clock.Set(c.read + kWait + 1);
      load();
    }
    EXPECT_EQ(looks(), looked + 1) << site.ReadFile(QStringLiteral("support/saved/shop0_matters.php")).toStdString();
    EXPECT_EQ(paid(), 1) << Mails().toStdString();
    load();
    EXPECT_EQ(looks(), looked + 1);
    EXPECT_EQ(paid(), 1);
    EXPECT_TRUE(MattersOf(site).isEmpty()) << site.ReadFile(QStringLiteral("support/saved/shop0_matters.php")).toStdString();
  }
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A try of a matter that PHP ends inside its run (here its memory limit, on an answer of PayPal
// too large for it) counts as it begins: the matter is due again on its lease and back-off, and
// once 'matterDeaths' tries in a row died the owner is told, once, however many more die; once
// PayPal answers plainly the payment is paid with one mail.
TEST_F(ShopServed, ATryThatDiesInsideItsRunCountsAndIsToldOnce) {
  SOLVANTO_REQUIRE_PHP();
  ASSERT_TRUE(StartPaypal()) << paypal.Errors().toStdString();
  Shop().Dyn()->Assign(Shop().KeyOf(u"GenerateOrderNumber"), true);
  Limits = ManyReturns(", 'matterRetrySeconds' => 0, 'matterDeaths' => 2");
  site.ExtraArguments << QStringLiteral("-d") << QStringLiteral("memory_limit=32M");
  BuildAndServe();
  From = PhpTestSite::Visitor(210);
  paypalLog.Goes("COMPLETED");
  const PhpTestSite::Response placed = Post(Order(QStringLiteral(R"({"TEA":2})"), QStringLiteral("0"), QStringLiteral("2")));
  ASSERT_EQ(placed.status, 303) << placed.body.toStdString();
  const QByteArray order = placed.Header("Location").split('=').last();
  paypalLog.Goes("HELD");
  const PhpTestSite::Response pending = ReturnFromPaypal(order);
  ASSERT_EQ(pending.status, 202) << pending.body.toStdString();
  const QString number = kOrderNumber.match(QString::fromUtf8(pending.body)).captured(1);
  ASSERT_TRUE(Quiet());
  paypalLog.Goes("HEAVY");
  const auto deaths = [&] { return int(site.ErrorLog().count(QStringLiteral("Allowed memory size"))); };
  const auto told = [&] { return int(Mails().count(QStringLiteral("Subject: Your order - a task of the site stops short"))); };
  // The time a dead try's request would have held its place and its lease, passed: the follower's
  // note of its place and the lease's end put behind.
  const auto leaseEnds = [&] {
    const QString waits = site.Root() + QStringLiteral("/support/saved/outside_waits.php");
    QJsonObject notes = QJsonDocument::fromJson(Read(waits).mid(kGuard.size())).object();
    for (const QString& key : notes.keys())
      if (key.startsWith(QStringLiteral("later|"))) notes.remove(key);
    site.Write(QStringLiteral("support/saved/outside_waits.tmp"), kGuard + QJsonDocument(notes).toJson(QJsonDocument::Compact));
    QFile::remove(waits);
    ASSERT_TRUE(QFile::rename(site.Root() + QStringLiteral("/support/saved/outside_waits.tmp"), waits));
    QJsonObject matters = MattersOf(site);
    for (auto it = matters.begin(); it != matters.end(); ++it) {
      QJsonObject entry = it.value().toObject();
      if (entry.value(QStringLiteral("leased")).toBool()) entry[QStringLiteral("next")] = 0.0;
      it.value() = entry;
    }
    WriteMatters(site, matters);
  };
  for (int load = 1; load <= 5; ++load) {
    SCOPED_TRACE(load);
    EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(211), "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status, 200);
    ASSERT_TRUE(WaitFor([&] { return deaths() >= load; }, kEventTurn, "the follower's try to die")) << site.ErrorLog().toStdString();
    leaseEnds();
  }
  const QJsonObject matters = MattersOf(site);
  bool counted = false;
  for (auto it = matters.begin(); it != matters.end(); ++it)
    if (it.key().startsWith(u'p')) counted = it.value().toObject().value(QStringLiteral("tries")).toInt() >= 5;
  EXPECT_TRUE(counted) << QJsonDocument(matters).toJson().toStdString();
  EXPECT_EQ(told(), 1) << Mails().toStdString();
  EXPECT_TRUE(Mails().contains(QStringLiteral("the payment of order ") + number + QStringLiteral(" that PayPal holds as pending"))) << Mails().toStdString();
  paypalLog.Goes("COMPLETED");
  EXPECT_EQ(site.RequestFrom(PhpTestSite::Visitor(211), "POST", "/support/store/checkout0.php", {}, Form({{"cart", R"({"POT":1})"}})).status, 200);
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(int(Mails().count(QStringLiteral("Subject: Your order ") + number + QStringLiteral(" - paid"))), 1) << Mails().toStdString();
  EXPECT_EQ(told(), 1);
}
