// The services outside the site that its scripts wait on for a visitor (the captcha's check, the
// mail server, PayPal), slow to answer or silent, on nginx with five PHP-FPM workers as a host
// runs them, with twenty visitors posting at once: a few requests wait on a service, every other
// one is answered at once with a true Retry-After, each wait ends within the request's deadline,
// and the site's other pages are served all along.
#include "HelperServer.h"
#include "PhpTestSite.h"
#include "WebServers.h"
#include "claShopFixture.h"
#include "claTestTools.h"
#include "claWaitFor.h"

#include "claCaptcha.h"
#include "claFormElement.h"
#include "claItemForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray UrlForm(const QList<QPair<QByteArray, QByteArray>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(QString::fromUtf8(name)) + '=' + QUrl::toPercentEncoding(QString::fromUtf8(value));
  }
  return body;
}
enum class Service { Captcha, Mail, Paypal };

class OutsideServicesOnAHost : public ::testing::Test, public claShopFixture {
 protected:
  claPage* guests = nullptr;
  claItemForm* form = nullptr;

  void SetUp() override {
    claPage* index = AddPage(QStringLiteral("index"));
    AddCart(index);
    AddProduct(index, QStringLiteral("TEA"), QStringLiteral("Tea"), 4.5);
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    d.Assign(Shop().KeyOf(u"Countries"), QStringLiteral("Germany\t4.90\t50\tDE"));
    d.Assign(Shop().KeyOf(u"Payments"), QStringLiteral("Invoice\t0"));
    d.Assign(Shop().KeyOf(u"Currency"), QStringLiteral("EUR"));
    d.Assign(Shop().KeyOf(u"HasPaypal"), true);
    d.Assign(Shop().KeyOf(u"PaypalApiClientId"), QStringLiteral("client-7a1"));
    d.Assign(Shop().KeyOf(u"PaypalApiSecret"), QStringLiteral("secret-9b2"));
    d.Assign(Shop().KeyOf(u"PaypalApiAddress"), QStringLiteral("https://api-m.sandbox.paypal.com"));
    project->Dyn().Assign(u"PageUrl", QStringLiteral("https://shop.example/"));
    project->Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
    project->Dyn().Assign(u"WebsiteId", qint64(99));

    guests = AddPage(QStringLiteral("guests"));
    AreaOf(guests).Dyn().Assign(u"Guestbook", true);
    AreaOf(guests).Dyn().Assign(u"GuestbookDataSource", QStringLiteral("visitors"));

    claPage* contact = AddPage(QStringLiteral("contact"));
    form = Add<claItemForm>("Form", contact, 20, 20, 400, 200);
    form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    form->Dyn().Assign(u"HasPrivacyOptIn", false);
    claFormElement* name = form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));
    name->Record().Assign(u"Name", QStringLiteral("name"));
    name->Record().Assign(u"DisplayName", QStringLiteral("Name"));
  }
  QByteArray FormScript() const { return "/support/forms/form_" + QByteArray::number(form->Dyn().GetInt(u"Id")) + ".php"; }
  QByteArray GuestbookScript() const {
    return "/support/guestbook/guestbook" + QByteArray::number(AreaOf(guests).Id()) + ".php";
  }
  claPageArea& AreaOf(claPage* page) const { return *page->Area.back(); }

  // A shop on a host whose paid order's mail to the owner the mail server refused at the
  // customer's return, so that it is left to the site's open matters (the server takes mail
  // again once `refusing` is removed).
  struct LeftMail {
    ServedFolder folder;
    QString box = folder.path() + QStringLiteral("/smtp"), refusing = folder.path() + QStringLiteral("/refusing");
    HelperServer smtp, paypal;
    std::unique_ptr<WebServer> served;
    PhpTestSite::Response Ask(const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) const {
      return PhpTestSite::RequestTo(served->Port(), PhpTestSite::Visitor(40), method, path, {}, body);
    }
    // Mail server refusals so far.
    int Refusals() const { return int(Read(box + QStringLiteral("/refused.log")).count("refused ")); }
    // "paid" mails the mail server kept.
    int PaidMails() const {
      int n = 0;
      for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files)) n += int(Read(box + u'/' + file).count(" - paid\r\n"));
      return n;
    }
  };
  // Serves the shop on `setup` with PHP's `settings` into `m` and leaves its owner's mail there.
  void LeaveOwnersMail(LeftMail& m, const HostSetup& setup, const QList<QPair<QString, QString>>& settings) {
    QDir().mkpath(m.box);
    ASSERT_TRUE(m.smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), m.box, QStringLiteral("shop"), QStringLiteral("pw"),
                                                              QStringLiteral("--refuse-file"), m.refusing}))
        << m.smtp.Errors().toStdString();
    ASSERT_TRUE(m.paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), m.folder.path() + QStringLiteral("/paypal.log")}))
        << m.paypal.Errors().toStdString();
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"UseSmtp"), true);
    d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(m.smtp.Port()));
    d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop"));
    d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
    outFolder = m.folder.path() + QStringLiteral("/site");
    ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
    PhpTestSite::WriteLimitsOver(outFolder, "<?php return array('minSeconds' => 0, 'paypalReturns' => 1000, 'matterRetrySeconds' => 0);");
    ASSERT_TRUE(QDir().mkpath(outFolder + QStringLiteral("/support/saved")));
    OpenUp(outFolder);
    GiveToWorkers(outFolder + QStringLiteral("/support/saved"), true);
    m.served = std::make_unique<WebServer>(setup, outFolder);
    m.served->Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(m.paypal.Port())}};
    m.served->PhpSettings = settings;
    QString why;
    ASSERT_TRUE(m.served->Start(&why)) << why.toStdString();
    const QRegularExpression stampIn(QStringLiteral("name=\"svStamp\" value=\"([0-9]+-[0-9a-f]{16}-[0-9a-f]{64})\""));
    const QByteArray cart = R"({"TEA":1})";
    const QByteArray stamp =
        stampIn.match(QString::fromUtf8(m.Ask("POST", "/support/store/checkout0.php", UrlForm({{"cart", cart}})).body)).captured(1).toUtf8();
    const PhpTestSite::Response placed =
        m.Ask("POST", "/support/store/checkout0.php",
              UrlForm({{"action", "order"}, {"cart", cart}, {"firstname", "Ada"}, {"lastname", "Lovelace"}, {"street", "1 Main St"},
                       {"zip", "12345"}, {"city", "Berlin"}, {"country", "0"}, {"payment", "1"}, {"mail", "ada@example.org"},
                       {"mail2", "ada@example.org"}, {"conditions", "1"}, {"conditions2", "1"}, {"svStamp", stamp}}));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString() << m.served->PhpLog().toStdString();
    {
      QFile f(m.refusing);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("shop@example.com\n");
    }
    // The return's own try of the owner's mail is refused: the mail is left to the site's matters.
    const PhpTestSite::Response paid =
        m.Ask("GET", "/support/store/checkout0.php?action=paypalReturn&token=" + placed.Header("Location").split('=').last());
    EXPECT_EQ(paid.status, 200) << paid.body.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !Read(outFolder + QStringLiteral("/support/saved/outside_waits.php")).contains("\"later|"); },
                        kEventTurn, "the site's followers of its open matters"));
  }
};

}  // namespace

// Twenty visitors post again and again, each post waiting on a service that sends a byte now and
// then or nothing at all; the workers are five. A few posts wait on the service, at most as many
// as the site lets wait at once, and each no longer than what is left of the request's deadline;
// every other post is told at once, in words and with a Retry-After no later than when a wait
// must have ended; nothing gets the web server's 504; and the guestbook page is served all along
// within a few seconds, where before the visitors' waits took every worker for tens of seconds.
TEST_F(OutsideServicesOnAHost, SlowServicesHoldAFewWorkersAndEveryOtherPageIsServed) {
  const HostSetup setup{"nginx with PHP-FPM", Server::Nginx, ""};
  SOLVANTO_REQUIRE_TOOL(Missing(setup).isEmpty(), Missing(setup));
  constexpr int kDeadline = 8, kMargin = 2, kAtOnce = 2, kVisitors = 20;
  const struct {
    const char* name;
    Service service;
    QStringList stand;  // the stand-in's arguments after its port and log
  } cases[] = {
      {"a captcha check that sends a byte every 0.3 s", Service::Captcha, {QStringLiteral("dribble"), QStringLiteral("0.3")}},
      {"a captcha check that never answers", Service::Captcha, {QStringLiteral("stall")}},
      {"a mail server whose greeting never ends", Service::Mail, {QStringLiteral("greet"), QStringLiteral("0.3")}},
      {"a mail server that never answers", Service::Mail, {QStringLiteral("stall")}},
      {"PayPal sending a byte every 0.3 s", Service::Paypal, {QStringLiteral("-"), QStringLiteral("DRIBBLE")}},
      {"PayPal answering nothing for a minute", Service::Paypal, {QStringLiteral("-"), QStringLiteral("STALL")}},
  };
  const QString verifyBefore = claCaptcha::VerifyAddress();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServedFolder folder;
    const QString log = folder.path() + QStringLiteral("/service.log");
    HelperServer stand;
    ASSERT_TRUE(stand.Start(c.service == Service::Paypal ? QStringLiteral("paypal_stub.py") : QStringLiteral("network_trickle.py"),
                            QStringList{QStringLiteral("0"), log} + c.stand))
        << stand.Errors().toStdString();
    const bool captcha = c.service == Service::Captcha;
    AreaOf(guests).Dyn().Assign(claCaptcha::kUseCaptcha, captcha);
    AreaOf(guests).Dyn().Assign(claCaptcha::kReCaptchaPublicKey, QStringLiteral("6LcPublic"));
    AreaOf(guests).Dyn().Assign(claCaptcha::kReCaptchaPrivateKey, QStringLiteral("6LcSecret"));
    form->Dyn().Assign(u"UseSmtp", c.service == Service::Mail);
    form->Dyn().Assign(u"SmtpServer", QStringLiteral("127.0.0.1:%1").arg(stand.Port()));
    claCaptcha::SetVerifyAddress(QStringLiteral("http://127.0.0.1:%1/siteverify").arg(stand.Port()));
    outFolder = folder.path() + QStringLiteral("/site");
    const bool built = bool(Build());
    claCaptcha::SetVerifyAddress(verifyBefore);
    ASSERT_TRUE(built) << host.reports.join(u'\n').toStdString();
    PhpTestSite::WriteLimitsOver(outFolder, QByteArray("<?php return array('minSeconds' => 0, 'requestSeconds' => ") +
                                                QByteArray::number(kDeadline) + ", 'captchaAtOnce' => " + QByteArray::number(kAtOnce) +
                                                ", 'mailAtOnce' => " + QByteArray::number(kAtOnce) + ", 'paypalAtOnce' => " +
                                                QByteArray::number(kAtOnce) +
                                                ", 'guestbookPosts' => 100000, 'guestbookPostsDay' => 100000, 'siteGuestbookEntries' => 100000,"
                                                " 'siteGuestbookEntriesDay' => 100000, 'formPosts' => 100000, 'formPostsDay' => 100000,"
                                                " 'siteFormMails' => 100000, 'siteFormMailsDay' => 100000, 'orderPosts' => 100000,"
                                                " 'orderPostsDay' => 100000, 'siteOrders' => 100000, 'siteOrdersDay' => 100000);");
    ASSERT_TRUE(QDir().mkpath(outFolder + QStringLiteral("/support/saved")));
    OpenUp(outFolder);
    GiveToWorkers(outFolder + QStringLiteral("/support/saved"), true);
    WebServer served(setup, outFolder);
    served.Workers = 5;
    served.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(stand.Port())}};
    QString why;
    ASSERT_TRUE(served.Start(&why)) << why.toStdString();
    const auto ask = [&](const QHostAddress& from, const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
      // No wait is cut short: a page that waits past the web server's own limit gets its 504.
      QElapsedTimer clock;
      clock.start();
      return PhpTestSite::RequestTo(served.Port(), from, method, path, {}, body,
                                    [&] { return clock.elapsed() > claScaled(claTimeout{90000}); });
    };
    const QRegularExpression stampIn(QStringLiteral("name=\"svStamp\" value=\"([0-9]+-[0-9a-f]{16}-[0-9a-f]{64})\""));
    const auto stampOf = [&](const QByteArray& page) { return stampIn.match(QString::fromUtf8(page)).captured(1).toUtf8(); };
    // One post of the case's kind, as its page sends it.
    const auto post = [&](const QHostAddress& from) {
      switch (c.service) {
        case Service::Captcha:
          return ask(from, "POST", GuestbookScript(),
                     UrlForm({{"action", "sign"}, {"name", "Cy"}, {"message", "Hello"}, {"g-recaptcha-response", "an answer"},
                              {"svStamp", stampOf(ask(from, "GET", "/guests.php").body)}}));
        case Service::Mail:
          return ask(from, "POST", FormScript(),
                     UrlForm({{"name", "Cy"}, {"svStamp", ask(from, "GET", FormScript() + "?stamp=1").body.trimmed()}}));
        case Service::Paypal: {
          const QByteArray cart = R"({"TEA":1})";
          const QByteArray stamp = stampOf(ask(from, "POST", "/support/store/checkout0.php", UrlForm({{"cart", cart}})).body);
          return ask(from, "POST", "/support/store/checkout0.php",
                     UrlForm({{"action", "order"}, {"cart", cart}, {"firstname", "Ada"}, {"lastname", "Lovelace"}, {"street", "1 Main St"},
                              {"zip", "12345"}, {"city", "Berlin"}, {"country", "0"}, {"payment", "1"}, {"mail", "ada@example.org"},
                              {"mail2", "ada@example.org"}, {"conditions", "1"}, {"conditions2", "1"}, {"svStamp", stamp}}));
        }
      }
      return PhpTestSite::Response{};
    };
    ASSERT_EQ(ask({}, "GET", "/guests.php").status, 200) << served.PhpLog().toStdString() << served.ServerLog().toStdString();

    std::atomic<bool> stop{false};
    std::atomic<int> posts{0}, waited{0}, busy{0}, slowest{0}, untrue{0}, gateway{0}, unanswered{0};
    std::vector<std::thread> visitors;
    for (int v = 0; v < kVisitors; ++v)
      visitors.emplace_back([&, v] {
        while (!stop) {
          QElapsedTimer clock;
          clock.start();
          const PhpTestSite::Response r = post(PhpTestSite::Visitor(v + 1));
          const int took = int(clock.elapsed());
          for (int s = slowest; took > s && !slowest.compare_exchange_weak(s, took);) {
          }
          if (r.status == 0) ++unanswered;
          if (r.status == 504) ++gateway;
          if (r.HasHeader("Retry-After")) {
            const int retry = r.Header("Retry-After").toInt();
            if (retry < 1 || retry > kDeadline + kMargin + 1) ++untrue;
            ++busy;
          } else if (r.status != 0) {
            ++waited;
          }
          ++posts;
        }
      });
    // The guestbook page is asked again and again meanwhile, until posts that waited on the
    // service came back and many others were told to try again.
    qint64 otherSlowest = 0;
    int otherServed = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          QElapsedTimer clock;
          clock.start();
          const PhpTestSite::Response page = ask({}, "GET", "/guests.php");
          if (page.status == 200) ++otherServed;
          else if (page.status == 504) ++gateway;
          otherSlowest = std::max(otherSlowest, clock.elapsed());
          return waited >= 2 * kAtOnce && busy >= kVisitors;
        },
        claTimeout{(kDeadline + kMargin) * 8000}, "posts that waited on the service to come back"));
    stop = true;
    for (std::thread& t : visitors) t.join();
    EXPECT_GT(otherServed, 0);
    EXPECT_LE(otherSlowest, claScaled(5000)) << "the site's other page waited on the visitors' posts";
    EXPECT_LE(slowest.load(), claScaled((kDeadline + 5) * 1000)) << "a post waited past the request's deadline";
    EXPECT_EQ(gateway.load(), 0) << "the web server's 504";
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(untrue.load(), 0) << "a refusal without a true Retry-After";
    if (c.service != Service::Paypal && (c.service == Service::Captcha || c.stand.first() != u"stall"))
      EXPECT_LE(MostOpenAtOnce(log), kAtOnce) << "more requests waited on the service at once than the site allows";
    EXPECT_TRUE(served.PhpLog().isEmpty()) << served.PhpLog().toStdString();
  }
}

// One address floods the captcha's slow check from two loops, with wrong answers, while eight
// visitors of other addresses sign the guestbook, send the form (both behind the captcha) and
// order with PayPal, one after another. A wrong answer spends its stamp and counts against the
// address as a post does, and an address waits on one outside service at a time: the honest
// visitors are served all along. The rows: the flooder keeps sending the one stamp its page gave
// it, or fetches a fresh stamp for every post (its allowance raised, so that only the places
// stand in its way).
TEST_F(OutsideServicesOnAHost, OneAddressFloodingTheCaptchaLeavesOtherVisitorsServed) {
  const HostSetup setup{"nginx with PHP-FPM", Server::Nginx, ""};
  SOLVANTO_REQUIRE_TOOL(Missing(setup).isEmpty(), Missing(setup));
  constexpr int kHonest = 8;
  const struct {
    const char* name;
    bool freshStamps;
    QByteArray limits;
  } cases[] = {
      {"one stamp sent again and again", false, ""},
      {"a fresh stamp for every post", true,
       ", 'guestbookPosts' => 100000, 'guestbookPostsDay' => 100000, 'siteGuestbookEntries' => 100000, 'siteGuestbookEntriesDay' => 100000,"
       " 'formPosts' => 100000, 'formPostsDay' => 100000, 'siteFormMails' => 100000, 'siteFormMailsDay' => 100000"},
  };
  const QString verifyBefore = claCaptcha::VerifyAddress();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServedFolder folder;
    HelperServer verify, paypal;
    // Every check takes a second, as a slow service's.
    ASSERT_TRUE(verify.Start(QStringLiteral("recaptcha_stub.py"), {QStringLiteral("0"), folder.path() + QStringLiteral("/verify.log"),
                                                                   QStringLiteral("6LcSecret"), QStringLiteral("right"), QStringLiteral("1")}))
        << verify.Errors().toStdString();
    ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), folder.path() + QStringLiteral("/paypal.log")}))
        << paypal.Errors().toStdString();
    AreaOf(guests).Dyn().Assign(claCaptcha::kUseCaptcha, true);
    AreaOf(guests).Dyn().Assign(claCaptcha::kReCaptchaPublicKey, QStringLiteral("6LcPublic"));
    AreaOf(guests).Dyn().Assign(claCaptcha::kReCaptchaPrivateKey, QStringLiteral("6LcSecret"));
    form->Dyn().Assign(u"UseCaptcha", true);
    form->Dyn().Assign(u"ReCaptchaPublicKey", QStringLiteral("6LcPublic"));
    form->Dyn().Assign(u"ReCaptchaPrivateKey", QStringLiteral("6LcSecret"));
    claCaptcha::SetVerifyAddress(QStringLiteral("http://127.0.0.1:%1/siteverify").arg(verify.Port()));
    outFolder = folder.path() + QStringLiteral("/site");
    const bool built = bool(Build());
    claCaptcha::SetVerifyAddress(verifyBefore);
    ASSERT_TRUE(built) << host.reports.join(u'\n').toStdString();
    PhpTestSite::WriteLimitsOver(outFolder, "<?php return array('minSeconds' => 0" + c.limits + ");");
    ASSERT_TRUE(QDir().mkpath(outFolder + QStringLiteral("/support/saved")));
    OpenUp(outFolder);
    GiveToWorkers(outFolder + QStringLiteral("/support/saved"), true);
    WebServer served(setup, outFolder);
    served.Workers = 5;
    served.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
    QString why;
    ASSERT_TRUE(served.Start(&why)) << why.toStdString();
    const auto ask = [&](const QHostAddress& from, const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
      QElapsedTimer clock;
      clock.start();
      return PhpTestSite::RequestTo(served.Port(), from, method, path, {}, body,
                                    [&] { return clock.elapsed() > claScaled(claTimeout{90000}); });
    };
    const QRegularExpression stampIn(QStringLiteral("name=\"svStamp\" value=\"([0-9]+-[0-9a-f]{16}-[0-9a-f]{64})\""));
    const auto signStamp = [&](const QHostAddress& from) { return stampIn.match(QString::fromUtf8(ask(from, "GET", "/guests.php").body)).captured(1).toUtf8(); };
    const auto formStamp = [&](const QHostAddress& from) { return ask(from, "GET", FormScript() + "?stamp=1").body.trimmed(); };
    const auto sign = [&](const QHostAddress& from, const QByteArray& stamp, const QByteArray& answer) {
      return ask(from, "POST", GuestbookScript(),
                 UrlForm({{"action", "sign"}, {"name", "Cy"}, {"message", "Hello"}, {"g-recaptcha-response", answer}, {"svStamp", stamp}}));
    };
    const auto send = [&](const QHostAddress& from, const QByteArray& stamp, const QByteArray& answer) {
      return ask(from, "POST", FormScript(), UrlForm({{"name", "Cy"}, {"g-recaptcha-response", answer}, {"svStamp", stamp}}));
    };
    const auto order = [&](const QHostAddress& from) {
      const QByteArray cart = R"({"TEA":1})";
      const QByteArray stamp = stampIn.match(QString::fromUtf8(ask(from, "POST", "/support/store/checkout0.php", UrlForm({{"cart", cart}})).body))
                                   .captured(1).toUtf8();
      return ask(from, "POST", "/support/store/checkout0.php",
                 UrlForm({{"action", "order"}, {"cart", cart}, {"firstname", "Ada"}, {"lastname", "Lovelace"}, {"street", "1 Main St"},
                          {"zip", "12345"}, {"city", "Berlin"}, {"country", "0"}, {"payment", "1"}, {"mail", "ada@example.org"},
                          {"mail2", "ada@example.org"}, {"conditions", "1"}, {"conditions2", "1"}, {"svStamp", stamp}}));
    };

    const QHostAddress flooder = PhpTestSite::Visitor(200);
    std::atomic<bool> stop{false};
    std::atomic<int> floods{0};
    std::vector<std::thread> loops;
    for (int loop = 0; loop < 2; ++loop)
      loops.emplace_back([&, loop] {
        const QByteArray signOnce = signStamp(flooder), sendOnce = formStamp(flooder);
        for (int n = 0; !stop; ++n) {
          if ((n + loop) % 2 == 0) sign(flooder, c.freshStamps ? signStamp(flooder) : signOnce, "wrong");
          else send(flooder, c.freshStamps ? formStamp(flooder) : sendOnce, "wrong");
          ++floods;
        }
      });
    // The flood is on before the first honest visitor comes.
    EXPECT_TRUE(WaitFor([&] { return floods >= 4; }, claTimeout{60000}, "the flooder's first posts"));
    int signed_ = 0, sent = 0, ordered = 0;
    std::string refusals;
    for (int v = 0; v < kHonest; ++v) {
      const QHostAddress from = PhpTestSite::Visitor(v + 1);
      const PhpTestSite::Response s = sign(from, signStamp(from), "right");
      if (s.status == 303) ++signed_;
      else refusals += "sign " + std::to_string(s.status) + ": " + s.body.left(300).toStdString() + "\n";
      const PhpTestSite::Response f = send(from, formStamp(from), "right");
      if (f.status == 200) ++sent;
      else refusals += "form " + std::to_string(f.status) + ": " + f.body.left(300).toStdString() + "\n";
      const PhpTestSite::Response o = order(from);
      if (o.status == 303) ++ordered;
      else refusals += "order " + std::to_string(o.status) + ": " + o.body.left(300).toStdString() + "\n";
    }
    stop = true;
    for (std::thread& t : loops) t.join();
    EXPECT_GE(signed_, kHonest - 1) << refusals;
    EXPECT_GE(sent, kHonest - 1) << refusals;
    EXPECT_GE(ordered, kHonest - 1) << refusals;
    EXPECT_GT(floods.load(), 8);
    EXPECT_TRUE(served.PhpLog().isEmpty()) << served.PhpLog().toStdString();
  }
}

// On every host a site meets, the site's retry of an owner's mail runs only once the page of the
// request that sets it off is whole and let go: while the mail server holds the retry, that page
// is whole (its whole Content-Length, or its connection closed), and so are the cart badge, the
// order form and the form's stamp asked by another visitor meanwhile; the mail goes once the
// server goes on. The rows: Apache with mod_php and Debian's php.ini (output_buffering 4096), with
// buffering off, with PHP's zlib compression, with mod_deflate (the browser asking for gzip each
// time), PHP's built-in server with the machine's php.ini and with none, nginx with PHP-FPM, and
// lighttpd with php-cgi over FastCGI and as plain CGI (which lighttpd ends once its answer is
// whole by its length). (The built-in server runs workers: with one process it serves nobody
// while any script runs.)
TEST_F(OutsideServicesOnAHost, AnOwnersMailRetryRunsAfterThePageIsFinishedOnEveryHost) {
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  const QPair<QString, QString> bufferingOff{QStringLiteral("output_buffering"), QStringLiteral("0")};
  const QPair<QString, QString> zlib{QStringLiteral("zlib.output_compression"), QStringLiteral("1")};
  const struct {
    HostSetup setup;
    QList<QPair<QString, QString>> settings;
    bool deflate = false;
    bool machineIni = true;
    bool gzip = false;  // the browser asks for a compressed answer
  } cases[] = {
      {{"Apache with mod_php and Debian's php.ini", Server::ApacheModPhp, "None"}, {}},
      {{"Apache with mod_php, output buffering off", Server::ApacheModPhp, "None"}, {bufferingOff}},
      {{"Apache with mod_php and zlib.output_compression", Server::ApacheModPhp, "None"}, {zlib}, false, true, true},
      {{"Apache with mod_php and mod_deflate", Server::ApacheModPhp, "None"}, {bufferingOff}, true, true, true},
      {{"Apache with mod_php and mod_deflate, buffering on", Server::ApacheModPhp, "None"}, {}, true, true, true},
      {{"php -S with the machine's php.ini", Server::PhpBuiltIn, ""}, {}, false, true, true},
      {{"php -S -n", Server::PhpBuiltIn, ""}, {}, false, false},
      {{"nginx with PHP-FPM", Server::Nginx, ""}, {}, false, true, true},
      {{"nginx with PHP-FPM and zlib.output_compression", Server::Nginx, ""}, {zlib}, false, true, true},
      {{"lighttpd with php-cgi over FastCGI", Server::LighttpdFastCgi, ""}, {}, false, true, true},
      {{"lighttpd with php-cgi as plain CGI", Server::LighttpdCgi, ""}, {}, false, true, true},
  };
  for (const auto& c : cases) SOLVANTO_REQUIRE_TOOL(Missing(c.setup).isEmpty(), Missing(c.setup));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup.name);
    ServedFolder folder;
    const QString box = folder.path() + QStringLiteral("/smtp"), pause = folder.path() + QStringLiteral("/pause"),
                  refusing = folder.path() + QStringLiteral("/refusing");
    QDir().mkpath(box);
    QDir().mkpath(pause);
    HelperServer smtp, paypal;
    ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("shop"), QStringLiteral("pw"),
                                                            QStringLiteral("--refuse-file"), refusing, QStringLiteral("--pause-content"),
                                                            QStringLiteral(" - paid\r\n"), pause}))
        << smtp.Errors().toStdString();
    ASSERT_TRUE(paypal.Start(QStringLiteral("paypal_stub.py"), {QStringLiteral("0"), folder.path() + QStringLiteral("/paypal.log")}))
        << paypal.Errors().toStdString();
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"UseSmtp"), true);
    d.Assign(Shop().KeyOf(u"SmtpServer"), QStringLiteral("127.0.0.1:%1").arg(smtp.Port()));
    d.Assign(Shop().KeyOf(u"SmtpUser"), QStringLiteral("shop"));
    d.Assign(Shop().KeyOf(u"SmtpPassword"), QStringLiteral("pw"));
    outFolder = folder.path() + QStringLiteral("/site");
    ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
    PhpTestSite::WriteLimitsOver(outFolder, "<?php return array('minSeconds' => 0, 'paypalReturns' => 1000, 'matterRetrySeconds' => 0);");
    ASSERT_TRUE(QDir().mkpath(outFolder + QStringLiteral("/support/saved")));
    OpenUp(outFolder);
    GiveToWorkers(outFolder + QStringLiteral("/support/saved"), true);
    WebServer served(c.setup, outFolder);
    served.Environment = {{QStringLiteral("SOLVANTO_PAYPAL_API"), QStringLiteral("http://127.0.0.1:%1").arg(paypal.Port())}};
    served.PhpSettings = c.settings;
    served.Deflate = c.deflate;
    served.MachinePhpIni = c.machineIni;
    QString why;
    ASSERT_TRUE(served.Start(&why)) << why.toStdString();
    // The pages that are watched ask for a compressed answer where the row says so.
    PhpTestSite::Headers gzip;
    if (c.gzip) gzip.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip, deflate")));
    const auto ask = [&](int visitor, const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                         const std::function<bool()>& giveUp = {}) {
      return PhpTestSite::RequestTo(served.Port(), PhpTestSite::Visitor(visitor), method, path, giveUp ? gzip : PhpTestSite::Headers{},
                                    body, giveUp);
    };
    const auto quiet = [&] {
      return WaitFor([&] { return !Read(outFolder + QStringLiteral("/support/saved/outside_waits.php")).contains("\"later|"); },
                     kEventTurn, "the site's followers of its open matters");
    };
    const QRegularExpression stampIn(QStringLiteral("name=\"svStamp\" value=\"([0-9]+-[0-9a-f]{16}-[0-9a-f]{64})\""));
    const QByteArray cart = R"({"TEA":1})";
    const QByteArray stamp =
        stampIn.match(QString::fromUtf8(ask(40, "POST", "/support/store/checkout0.php", UrlForm({{"cart", cart}})).body)).captured(1).toUtf8();
    const PhpTestSite::Response placed =
        ask(40, "POST", "/support/store/checkout0.php",
            UrlForm({{"action", "order"}, {"cart", cart}, {"firstname", "Ada"}, {"lastname", "Lovelace"}, {"street", "1 Main St"},
                     {"zip", "12345"}, {"city", "Berlin"}, {"country", "0"}, {"payment", "1"}, {"mail", "ada@example.org"},
                     {"mail2", "ada@example.org"}, {"conditions", "1"}, {"conditions2", "1"}, {"svStamp", stamp}}));
    ASSERT_EQ(placed.status, 303) << placed.body.toStdString() << served.PhpLog().toStdString();
    const QByteArray order = placed.Header("Location").split('=').last();
    {
      QFile f(refusing);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("shop@example.com\n");
    }
    // The payment is taken; the owner's mail is refused and left to the site to try again.
    const PhpTestSite::Response paid = ask(40, "GET", "/support/store/checkout0.php?action=paypalReturn&token=" + order);
    EXPECT_EQ(paid.status, 200) << paid.body.toStdString();
    ASSERT_TRUE(quiet());
    QFile::remove(refusing);
    const auto held = [&] { return QFile::exists(pause + QStringLiteral("/paused")); };
    // The retry's conversation ends at the server: let go by the test, or given up by the script.
    const auto resumed = [&] {
      return QFile::exists(pause + QStringLiteral("/resumed")) || QFile::exists(pause + QStringLiteral("/left"));
    };
    // Each request runs on a thread of its own and gives up only once the retry's conversation at
    // the server has ended: a page that is whole before that was not held by the retry.
    struct Asked {
      const char* what;
      std::function<PhpTestSite::Response()> ask;
      PhpTestSite::Response response;
      std::atomic<bool> done{false};
      std::thread thread;
    };
    const auto start = [&](Asked& a) {
      a.thread = std::thread([&a] {
        a.response = a.ask();
        a.done = true;
      });
    };
    Asked quote{"the cart's quote whose request retries the mail",
                [&] { return ask(41, "POST", "/support/store/checkout0.php", UrlForm({{"action", "quote"}, {"cart", R"({"TEA":3})"}}), resumed); }};
    Asked badge{"another visitor's cart badge",
                [&] { return ask(42, "POST", "/support/store/badge0.php", UrlForm({{"cart", R"({"TEA":2})"}}), resumed); }};
    Asked orderForm{"another visitor's order form",
                    [&] { return ask(43, "POST", "/support/store/checkout0.php", UrlForm({{"cart", cart}}), resumed); }};
    Asked formStamp{"another visitor's form stamp", [&] { return ask(44, "GET", FormScript() + "?stamp=1", {}, resumed); }};
    start(quote);
    EXPECT_WAIT_FOR(held(), kEventTurn, "the retry of the owner's mail at the server");
    EXPECT_WAIT_FOR(quote.done.load(), kEventTurn, "the quote's page while the mail server holds its request's retry");
    for (Asked* a : {&badge, &orderForm, &formStamp}) start(*a);
    for (Asked* a : {&badge, &orderForm, &formStamp})
      EXPECT_WAIT_FOR(a->done.load(), kEventTurn, std::string(a->what) + " while the mail server holds the retry");
    EXPECT_TRUE(held());
    EXPECT_FALSE(resumed()) << "the retry's conversation ended before the pages came";
    ASSERT_TRUE(QFile(pause + QStringLiteral("/go")).open(QIODevice::WriteOnly));
    for (Asked* a : {&quote, &badge, &orderForm, &formStamp}) {
      a->thread.join();
      EXPECT_FALSE(a->response.abandoned) << a->what << " waited on the owner's mail";
      EXPECT_EQ(a->response.status, 200) << a->what << ": " << a->response.body.toStdString();
    }
    // Where the host compresses after the page is let go (PHP-FPM's own end), the page comes
    // compressed and whole; elsewhere it comes as it is.
    for (Asked* a : {&quote, &badge, &orderForm, &formStamp})
      if (a->response.Header("Content-Encoding") == "gzip") EXPECT_TRUE(a->response.body.startsWith("\x1f\x8b")) << a->what;
    if (quote.response.Header("Content-Encoding").isEmpty()) {
      EXPECT_TRUE(QJsonDocument::fromJson(quote.response.body).object().contains(QStringLiteral("total"))) << quote.response.body.toStdString();
      EXPECT_EQ(QJsonDocument::fromJson(badge.response.body).object().value(QStringLiteral("count")).toInt(), 2)
          << badge.response.body.toStdString();
      EXPECT_TRUE(orderForm.response.body.contains("svStamp")) << orderForm.response.body.left(400).toStdString();
      EXPECT_FALSE(formStamp.response.body.trimmed().isEmpty());
    }
    const auto paidMails = [&] {
      int n = 0;
      for (const QString& file : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files))
        n += int(Read(box + u'/' + file).count(" - paid\r\n"));
      return n;
    };
    EXPECT_WAIT_FOR(paidMails() == 1, kEventTurn, "the owner's mail once the server goes on");
    EXPECT_TRUE(quiet());
    EXPECT_EQ(paidMails(), 1);
    EXPECT_TRUE(served.PhpLog().isEmpty()) << served.PhpLog().toStdString();
  }
}

// A host whose own output handler the site cannot measure (one a prepended file starts around
// every script, as some hosts do) cannot finish a page before the request ends: there the site
// follows no matter in the visitor's request. The page comes whole at once, the owner's mail server
// is not asked, and the matter stays open for a request that can finish its page first.
TEST_F(OutsideServicesOnAHost, AHostThatCannotFinishAPageFirstFollowsNoMatterInIt) {
  const HostSetup setup{"php -S with a host's own output handler", Server::PhpBuiltIn, ""};
  SOLVANTO_REQUIRE_TOOL(Missing(setup).isEmpty(), Missing(setup));
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  LeftMail m;
  const QString prepend = m.folder.path() + QStringLiteral("/prepend.php");
  {
    QFile f(prepend);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?php ob_start(function ($bytes) { return $bytes; });\n");
  }
  LeaveOwnersMail(m, setup, {{QStringLiteral("auto_prepend_file"), prepend}});
  if (HasFatalFailure()) return;
  const int refusedBefore = m.Refusals();
  EXPECT_GT(refusedBefore, 0);
  // Requests whose page the host cannot finish first try none of it.
  for (int n = 0; n < 3; ++n) {
    const PhpTestSite::Response quote = m.Ask("POST", "/support/store/checkout0.php", UrlForm({{"action", "quote"}, {"cart", R"({"TEA":3})"}}));
    EXPECT_EQ(quote.status, 200) << quote.body.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(quote.body).object().contains(QStringLiteral("total"))) << quote.body.toStdString();
  }
  EXPECT_EQ(m.Refusals(), refusedBefore) << "a request whose page could not be finished first tried the owner's mail";
  EXPECT_EQ(m.PaidMails(), 0) << "the owner's mail went in a request that could not finish first";
  EXPECT_TRUE(Read(outFolder + QStringLiteral("/support/saved/shop0_matters.php")).contains("\"m")) << "the owner's mail is no open matter";
  EXPECT_TRUE(m.served->PhpLog().isEmpty()) << m.served->PhpLog().toStdString();
}

// PHP as plain CGI where no process of its own can outlive the script (pcntl_fork switched off,
// as shared hosts do) cannot follow anything after a page, which lighttpd ends the script with:
// there each page follows at most one due matter before it, within its bound, and PHP's error log
// says why, once. The owner's mail the return could not send goes with the next page, whole.
TEST_F(OutsideServicesOnAHost, PlainCgiWithoutAChildFollowsOneMatterBeforeThePage) {
  const HostSetup setup{"lighttpd with php-cgi as plain CGI, pcntl_fork switched off", Server::LighttpdCgi, ""};
  SOLVANTO_REQUIRE_TOOL(Missing(setup).isEmpty(), Missing(setup));
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  LeftMail m;
  LeaveOwnersMail(m, setup, {{QStringLiteral("disable_functions"), QStringLiteral("pcntl_fork")}});
  if (HasFatalFailure()) return;
  QFile::remove(m.refusing);
  ASSERT_EQ(m.PaidMails(), 0);
  for (int n = 0; n < 3; ++n) {
    const PhpTestSite::Response quote = m.Ask("POST", "/support/store/checkout0.php", UrlForm({{"action", "quote"}, {"cart", R"({"TEA":3})"}}));
    EXPECT_EQ(quote.status, 200) << quote.body.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(quote.body).object().contains(QStringLiteral("total"))) << quote.body.toStdString();
    if (n == 0) EXPECT_WAIT_FOR(m.PaidMails() == 1, kEventTurn, "the owner's mail the first page followed");
  }
  EXPECT_EQ(m.PaidMails(), 1);
  EXPECT_EQ(int(m.served->PhpLog().count(QStringLiteral("nothing can follow a page"))), 1) << m.served->PhpLog().toStdString();
}
