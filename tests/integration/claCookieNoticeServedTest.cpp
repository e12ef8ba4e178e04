// The cookie notice as a visitor meets it: pages served by PHP's web server on 127.0.0.1 and opened
// in headless Chromium, which keeps its cookies from one page to the next.
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claPage.h"
#include "claProject.h"
#include "claTestTools.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class CookieNoticeServed : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  claPage* index = nullptr;
  claPage* privacy = nullptr;
  claPage* own = nullptr;  // with settings of its own
  std::unique_ptr<PhpTestSite> site;

  void SetUp() override {
    index = Add(1, 0, QStringLiteral("index"));
    index->Dyn().Assign(u"HasSubPages", true);
    privacy = Add(2, 1, QStringLiteral("privacy"));
    own = Add(3, 1, QStringLiteral("own"));
    claDynamicVariables& g = project.Dyn();
    g.Assign(u"CookiesWarningMessage", QStringLiteral("This site keeps cookies."));
    g.Assign(u"CookiesOkButtonCaption", QStringLiteral("Agreed"));
    g.Assign(u"PrivacyHasPrivacyLink", true);
    g.Assign(u"PrivacyPrivacyLink", QStringLiteral("0\t0\t2\t0"));
    g.Assign(u"PrivacyPrivacyLinkCaption", QStringLiteral("Our privacy policy"));
  }
  claPage* Add(qint64 id, qint64 parent, const QString& name) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, name));
    project.Page.back()->Dyn().Assign(u"Title", name);
    return project.Page.back().get();
  }
  // Builds the site into a fresh folder and serves it; false with the reason when it cannot.
  bool Serve(QString& why) {
    if (PhpTestSite::Php().isEmpty()) return why = QStringLiteral("php is not installed"), false;
    site = std::make_unique<PhpTestSite>();
    claExportPages(project, site->Root());
    return site->Start(&why);
  }
  QUrl Url(const char* path) const {
    return QUrl(QStringLiteral("http://") + site->Host() + QString::fromLatin1(path));
  }
};

// What the page shows of the notice and which cookies it holds.
const char kState[] =
    "const notice = document.getElementById('cookiesWarning');\n"
    "const link = notice ? notice.querySelector('a') : null;\n"
    "return {shown: !!notice && box('#cookiesWarning').visible, top: notice ? box('#cookiesWarning').y : -1,\n"
    "        bottom: notice ? box('#cookiesWarning').y + box('#cookiesWarning').height : -1,\n"
    "        height: window.innerHeight, cookie: document.cookie,\n"
    "        link: link ? link.href : '', linkText: link ? link.textContent : '',\n"
    "        linkStatus: link ? (await fetch(link.href)).status : 0};";
}  // namespace

TEST_F(CookieNoticeServed, AlwaysShownAtItsPlaceUntilOkThenRemembered) {
  SOLVANTO_REQUIRE_CHROMIUM();
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  project.Dyn().Assign(u"CookiesPosition", qint64(0));
  QString why;
  ASSERT_TRUE(Serve(why)) << why.toStdString();
  claBrowserProbe browser;
  claBrowserProbe::Options look;
  look.script = QString::fromLatin1(kState);
  look.screenshot = true;
  const claBrowserProbe::Result before = browser.Open(Url("/"), look);
  ASSERT_TRUE(before.Ran()) << before.failure.toStdString();
  EXPECT_TRUE(before.errors.isEmpty()) << before.ErrorsText().toStdString();
  const QJsonObject state = before.value.toObject();
  EXPECT_TRUE(state[QStringLiteral("shown")].toBool()) << QJsonDocument(state).toJson().toStdString();
  EXPECT_EQ(state[QStringLiteral("top")].toDouble(), 0.0);
  EXPECT_FALSE(state[QStringLiteral("cookie")].toString().contains(QStringLiteral("cookiesWarning")))
      << "no cookie of the notice before OK";
  EXPECT_TRUE(state[QStringLiteral("link")].toString().endsWith(QStringLiteral("/privacy.html")));
  EXPECT_EQ(state[QStringLiteral("linkText")].toString(), QStringLiteral("Our privacy policy"));
  EXPECT_EQ(state[QStringLiteral("linkStatus")].toInt(), 200);
  if (const QByteArray keep = qgetenv("SOLVANTO_KEEP_SCREENSHOTS"); !keep.isEmpty())
    before.screenshot.save(QString::fromLocal8Bit(keep) + QStringLiteral("/cookie-notice-top.png"));

  // A real click on OK hides it and sets the cookie; the next visit shows no notice.
  claBrowserProbe::Options click = look;
  click.clicks = {QStringLiteral("#cookiesWarningOk")};
  click.screenshot = false;
  const QJsonObject after = browser.Open(Url("/"), click).value.toObject();
  EXPECT_FALSE(after[QStringLiteral("shown")].toBool());
  EXPECT_TRUE(after[QStringLiteral("cookie")].toString().contains(QStringLiteral("=ok")));
  const QJsonObject again = browser.Open(Url("/privacy.html"), look).value.toObject();
  EXPECT_FALSE(again[QStringLiteral("shown")].toBool()) << QJsonDocument(again).toJson().toStdString();
}

TEST_F(CookieNoticeServed, AutomaticShowsOnlyOnASiteThatUsesCookiesAndOwnSettingsReplaceTheProjects) {
  SOLVANTO_REQUIRE_CHROMIUM();
  project.Dyn().Assign(u"CookiesShowWarning", qint64(1));
  project.Dyn().Assign(u"CookiesPosition", qint64(1));
  QString why;
  ASSERT_TRUE(Serve(why)) << why.toStdString();
  claBrowserProbe::Options look;
  look.script = QString::fromLatin1(kState);
  {
    claBrowserProbe browser;
    EXPECT_FALSE(browser.Open(Url("/"), look).value.toObject()[QStringLiteral("shown")].toBool())
        << "a site without cookies shows no notice";
  }
  // A page with a redirect rule keeps a cookie: now every page of the site shows the notice, at the
  // bottom; the page with its own settings says never.
  privacy->Dyn().Assign(u"HasRedirect1", true);
  privacy->Dyn().Assign(u"RedirectType1", QStringLiteral("deviceTablet"));
  privacy->Dyn().Assign(u"RedirectLink1", QStringLiteral("0\t0\t1\t0"));
  own->Dyn().Assign(u"CookiesUsePageSettings", true);
  own->Dyn().Assign(u"CookiesShowWarning", qint64(0));
  project.Dyn().Assign(u"PrivacyPrivacyLink", QStringLiteral("0\t0\t3\t0"));
  ASSERT_TRUE(Serve(why)) << why.toStdString();
  claBrowserProbe browser;
  look.screenshot = true;
  const claBrowserProbe::Result shown = browser.Open(Url("/"), look);
  ASSERT_TRUE(shown.Ran()) << shown.failure.toStdString();
  const QJsonObject state = shown.value.toObject();
  EXPECT_TRUE(state[QStringLiteral("shown")].toBool());
  EXPECT_EQ(state[QStringLiteral("bottom")].toDouble(), state[QStringLiteral("height")].toDouble());
  EXPECT_EQ(state[QStringLiteral("linkStatus")].toInt(), 200);
  if (const QByteArray keep = qgetenv("SOLVANTO_KEEP_SCREENSHOTS"); !keep.isEmpty())
    shown.screenshot.save(QString::fromLocal8Bit(keep) + QStringLiteral("/cookie-notice-bottom.png"));
  EXPECT_FALSE(browser.Open(Url("/own.html"), look).value.toObject()[QStringLiteral("shown")].toBool());

  // The page's own notice, always, with the project's privacy link.
  own->Dyn().Assign(u"CookiesShowWarning", qint64(2));
  own->Dyn().Assign(u"CookiesWarningMessage", QStringLiteral("Own words."));
  ASSERT_TRUE(Serve(why)) << why.toStdString();
  claBrowserProbe fresh;
  claBrowserProbe::Options text = look;
  text.screenshot = false;
  text.script = QStringLiteral("return document.getElementById('cookiesWarning').textContent;");
  const QString words = fresh.Open(Url("/own.html"), text).value.toString();
  EXPECT_TRUE(words.contains(QStringLiteral("Own words."))) << words.toStdString();
  EXPECT_FALSE(words.contains(QStringLiteral("This site keeps cookies.")));
}

// A page opened from a file keeps no cookie: OK hides the notice for that visit only.
TEST_F(CookieNoticeServed, AFilePageKeepsNoCookie) {
  SOLVANTO_REQUIRE_CHROMIUM();
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  const claExportedPages built = claExportPages(project, temp.path() + QStringLiteral("/files"));
  claBrowserProbe browser;
  // A file page may not fetch: only whether the notice shows and the cookies.
  const QString state = QStringLiteral(
      "return {shown: !!document.getElementById('cookiesWarning') && box('#cookiesWarning').visible,"
      " cookie: document.cookie};");
  claBrowserProbe::Options click;
  click.script = state;
  click.clicks = {QStringLiteral("#cookiesWarningOk")};
  const claBrowserProbe::Result after = browser.OpenFile(built.files[0], click);
  ASSERT_TRUE(after.Ran()) << after.failure.toStdString();
  EXPECT_FALSE(after.value.toObject()[QStringLiteral("shown")].toBool());
  EXPECT_EQ(after.value.toObject()[QStringLiteral("cookie")].toString(), QString());
  claBrowserProbe::Options look;
  look.script = state;
  const claBrowserProbe::Result again = browser.OpenFile(built.files[0], look);
  EXPECT_TRUE(again.value.toObject()[QStringLiteral("shown")].toBool())
      << "without a cookie the next visit asks again: " << QJsonDocument(again.value.toObject()).toJson().toStdString()
      << again.ErrorsText().toStdString() << again.failure.toStdString();
}

// Without a mouse: Tab reaches OK as a real button, and Enter or Space presses it; the notice is a
// region that its own text names.
TEST_F(CookieNoticeServed, TheKeyboardReachesOkAndEnterOrSpaceClosesTheNotice) {
  SOLVANTO_REQUIRE_CHROMIUM();
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  QString why;
  ASSERT_TRUE(Serve(why)) << why.toStdString();
  claBrowserProbe::Options look;
  look.script = QStringLiteral(
      "const notice = document.getElementById('cookiesWarning');\n"
      "const label = notice && document.getElementById(notice.getAttribute('aria-labelledby'));\n"
      "const ok = document.getElementById('cookiesWarningOk');\n"
      "return {tag: ok ? ok.tagName : '', role: notice ? notice.getAttribute('role') : '',\n"
      "        label: label ? label.textContent : '', caption: ok ? ok.textContent : ''};");
  {
    claBrowserProbe browser;
    const claBrowserProbe::Result r = browser.Open(Url("/"), look);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
    const QJsonObject state = r.value.toObject();
    EXPECT_EQ(state[QStringLiteral("tag")].toString(), QStringLiteral("BUTTON"));
    EXPECT_EQ(state[QStringLiteral("role")].toString(), QStringLiteral("region"));
    EXPECT_EQ(state[QStringLiteral("label")].toString(), QStringLiteral("This site keeps cookies."));
    EXPECT_EQ(state[QStringLiteral("caption")].toString(), QStringLiteral("Agreed"));
  }
  for (const char* press : {"key:Enter", "key:Space"}) {
    SCOPED_TRACE(press);
    claBrowserProbe browser;  // a visitor without the cookie
    claBrowserProbe::Options keys;
    // The page holds no link of its own: the first Tab lands on OK, the next one would go on to
    // the privacy link.
    keys.inputs = {QStringLiteral("key:Tab"), QString::fromLatin1(press)};
    keys.script = QStringLiteral(
        "return {open: !!document.getElementById('cookiesWarning'), cookie: document.cookie};");
    const claBrowserProbe::Result r = browser.Open(Url("/"), keys);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject state = r.value.toObject();
    EXPECT_FALSE(state[QStringLiteral("open")].toBool()) << QJsonDocument(state).toJson().toStdString();
    EXPECT_TRUE(state[QStringLiteral("cookie")].toString().contains(QStringLiteral("=ok")));
  }
}
