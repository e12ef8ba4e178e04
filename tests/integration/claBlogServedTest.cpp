// The blog and guestbook of a built site as the owner and visitors meet them under `php -S`: the
// owner's actions need the password and the session's token, stored markup stays inert, data
// files answer nothing, floods stop at their bound, concurrent posts all arrive, the feed is
// well-formed XML, and the newsletter reaches the form's sign-ups by mail() and by SMTP with a
// signed cancel link.
#include "EnglishScriptTexts.h"
#include "HelperServer.h"
#include "PhpTestSite.h"
#include "RetryAfterTaken.h"
#include "claBrowserProbe.h"
#include "claCaptcha.h"
#include "claHtmlChecker.h"
#include "claSiteBuild.h"
#include "claTestTools.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHost.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claProject.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("Owner-Secret-9");

QByteArray Form(const QList<QPair<QByteArray, QByteArray>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(QString::fromUtf8(name)) + '=' + QUrl::toPercentEncoding(QString::fromUtf8(value));
  }
  return body;
}

// A probe script that fills fields (selector -> value) and then clicks `submit` in the page, as a
// visitor types and presses the button; deletion questions are answered yes.
QString FillAndClick(const QList<QPair<QString, QString>>& fields, const QString& submit) {
  QString script = QStringLiteral("window.confirm = () => true;\n");
  for (const auto& [selector, value] : fields) {
    script += QStringLiteral("{ const e = document.querySelector(%1); if (!e) throw new Error('no ' + %1);\n"
                             "  if (e.isContentEditable) e.innerHTML = %2; else e.value = %2;\n"
                             "  e.dispatchEvent(new Event('input', {bubbles: true})); }\n")
                  .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                       QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
  }
  return script + QStringLiteral("setTimeout(() => document.querySelector(%1).click(), 0); return true;")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{submit}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One visitor's browser: its session cookie and what the page last gave it.
struct Visitor {
  QByteArray cookie;
  QByteArray page;
  QByteArray Token() const {
    static const QRegularExpression token(QStringLiteral("name=\"token\" value=\"([0-9a-f]{32})\""));
    return token.match(QString::fromUtf8(page)).captured(1).toUtf8();
  }
  PhpTestSite::Headers Headers() const {
    return cookie.isEmpty() ? PhpTestSite::Headers{} : PhpTestSite::Headers{{"Cookie", "PHPSESSID=" + cookie}};
  }
  void Take(const PhpTestSite::Response& r) {
    const QByteArray c = r.Cookie("PHPSESSID");
    if (!c.isEmpty()) cookie = c;
  }
};

class BlogServed : public ::testing::Test {
 protected:
  PhpTestSite site;
  claProject project;
  claPage* page = nullptr;
  claPage* signup = nullptr;
  claPageArea* blog = nullptr;
  claPageArea* guestbook = nullptr;
  QString mails;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    mails = site.Temp() + QStringLiteral("/mails.txt");
    site.ExtraArguments = {QStringLiteral("-d"), QStringLiteral("extension=gd"), QStringLiteral("-d"),
                           QStringLiteral("sendmail_path=sh -c 'cat >> ") + mails + QStringLiteral("; echo ===END=== >> ") +
                               mails + u'\''};
    claDynamicVariables& p = project.Dyn();
    p.Assign(u"AdminPassword", kPassword);
    p.Assign(u"WebsiteId", qint64(99));
    p.Assign(u"Retina", false);
    page = AddPage(0, QStringLiteral("index"), true);
    blog = AddArea(*page, QStringLiteral("Blog"));
    claDynamicVariables& b = blog->Dyn();
    b.Assign(u"BlogDataSource", QStringLiteral("news"));
    b.Assign(u"BlogHasNewsletter", true);
    b.Assign(u"BlogNewsletterSenderAddress", QStringLiteral("news@example.com"));
    b.Assign(u"BlogNewsletterSubject", QStringLiteral("Neuigkeiten für Sie"));
    claPage* guest = AddPage(page->Dyn().GetInt(u"Id"), QStringLiteral("guests"));
    guestbook = AddArea(*guest, QStringLiteral("Guestbook"));
    guestbook->Dyn().Assign(u"GuestbookDataSource", QStringLiteral("visitors"));
    signup = AddPage(page->Dyn().GetInt(u"Id"), QStringLiteral("signup"));
    claPageArea* area = AddArea(*signup, QString());
    auto form = claPageItem::New<claItemForm>(&project, nullptr, project.GetId());
    claDynamicVariables& f = form->Dyn();
    f.Assign(u"Width", qint64(400));
    f.Assign(u"Type", qint64(2));
    f.Assign(u"Email", QStringLiteral("owner@example.com"));
    f.Assign(u"HasPrivacyOptIn", false);
    f.Assign(u"DataSourceNewsletter", QStringLiteral("news"));
    claFormElement* e = form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));
    e->Record().Assign(u"Name", QStringLiteral("email"));
    e->Record().Assign(u"DisplayName", QStringLiteral("E-mail"));
    e->Record().Assign(u"Type", qint64(1));
    e->Record().Assign(u"Required", true);
    formId = f.GetInt(u"Id");
    signupForm = form.get();
    area->Item().push_back(std::move(form));
  }
  claPage* AddPage(qint64 parent, const QString& name, bool folder = false) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), parent, name));
    claPage* made = project.Page.back().get();
    made->Dyn().Assign(u"HasSubPages", folder);
    return made;
  }
  claPageArea* AddArea(claPage& on, const QString& kind) {
    on.Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
    claPageArea* a = on.Area.back().get();
    a->Dyn().Assign(u"Width", qint64(800));
    a->Dyn().Assign(u"Height", qint64(400));
    if (!kind.isEmpty()) a->Dyn().Assign(kind, true);
    return a;
  }
  qint64 formId = 0;
  claItemForm* signupForm = nullptr;
  QByteArray BlogScript() const { return "/support/blog/blog" + QByteArray::number(blog->Id()) + ".php"; }
  QByteArray GuestbookScript() const {
    return "/support/guestbook/guestbook" + QByteArray::number(guestbook->Id()) + ".php";
  }

  void BuildAndServe() {
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
    project.Dyn().Assign(u"PageUrl", QString(QStringLiteral("http://") + site.Host()));
    claPerformProgress progress;
    const auto website =
        claSiteBuild(project, {.folder = site.Root(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Test")},
                     &progress)
            .Run()
            .website;
    ASSERT_TRUE(website) << Host().LastProgramError().toStdString();
    for (const QString& script : {QString::fromUtf8(BlogScript()), QString::fromUtf8(GuestbookScript())})
      ASSERT_EQ(site.LintErrors(script.mid(1)), QString());
    RelaxLimits();
  }
  // The tests send forms as fast as a machine can, 30 from one address; a build writes the limits anew.
  void RelaxLimits() {
    site.Write(QStringLiteral("support/serverKit/limits.php"),
               "<?php return array('minSeconds' => 0, 'guestbookPosts' => 30, 'guestbookPostsDay' => 30, 'commentPosts' => 30,"
               " 'commentPostsDay' => 30);");
  }
  Visitor Open(const QByteArray& path = "/index.php") {
    Visitor v;
    const auto r = site.Request("GET", path);
    v.Take(r);
    v.page = r.body;
    return v;
  }
  void Reload(Visitor& v, const QByteArray& path = "/index.php") {
    const auto r = site.Request("GET", path, v.Headers());
    v.Take(r);
    v.page = r.body;
  }
  // The stamp the page of `script` carries when it shows the visitor's form to `from`: the
  // guestbook's page, or the blog's page of the entry the comment goes to.
  QByteArray StampFor(const QByteArray& script, const QList<QPair<QByteArray, QByteArray>>& fields,
                      const QHostAddress& from = QHostAddress()) {
    QByteArray entry = "1";
    for (const auto& [name, value] : fields)
      if (name == "entry") entry = value;
    const QByteArray path = script == GuestbookScript() ? QByteArray("/guests.php") : "/index.php?entry=" + entry;
    const QRegularExpression stamp(QStringLiteral("name=\"svStamp\" value=\"([0-9]+-[0-9a-f]{16}-[0-9a-f]{64})\""));
    return stamp.match(QString::fromUtf8(site.RequestFrom(from, "GET", path).body)).captured(1).toUtf8();
  }
  // A visitor's sign or comment as the page sends it: with the stamp of its form.
  QByteArray Signed(const QByteArray& script, QList<QPair<QByteArray, QByteArray>> fields, const QHostAddress& from = QHostAddress()) {
    fields.append(qMakePair(QByteArray("svStamp"), StampFor(script, fields, from)));
    return Form(fields);
  }
  PhpTestSite::Response Post(Visitor& v, const QByteArray& script, QList<QPair<QByteArray, QByteArray>> fields,
                             bool withToken = true) {
    const bool visitor = std::any_of(fields.begin(), fields.end(), [](const auto& f) {
      return f.first == "action" && (f.second == "comment" || f.second == "sign");
    });
    if (visitor) fields.append(qMakePair(QByteArray("svStamp"), StampFor(script, fields)));
    if (withToken) fields.append(qMakePair(QByteArray("token"), v.Token()));
    fields.append(qMakePair(QByteArray("back"), QByteArray("/index.php")));
    const auto r = site.Request("POST", script, v.Headers(), Form(fields));
    v.Take(r);
    return r;
  }
  Visitor Owner() {
    Visitor v = Open();
    const auto r = Post(v, BlogScript(), {{"action", "login"}, {"password", kPassword.toUtf8()}});
    EXPECT_EQ(r.status, 303) << r.body.toStdString();
    Reload(v);
    EXPECT_TRUE(v.page.contains("blogAdmin")) << v.page.toStdString();
    return v;
  }
  QByteArray Stored(const QString& name) const { return ReadBytes(site.Root() + QStringLiteral("/support/saved/") + name); }
  QString Mails() const { return QString::fromUtf8(ReadBytes(mails)); }
};

}  // namespace

TEST_F(BlogServed, OwnerActionsNeedThePasswordAndTheSessionsToken) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor v = Open();
  ASSERT_FALSE(v.Token().isEmpty()) << v.page.toStdString();
  // No password, a wrong one, no token, a foreign token: refused, nothing stored.
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "login"}, {"password", "wrong"}}).status, 403);
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "login"}}).status, 403);
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "login"}, {"password", kPassword.toUtf8()}}, false).status, 403);
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "login"}, {"password", kPassword.toUtf8()}, {"token", QByteArray(32, 'a')}}, false).status, 403);
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "save"}, {"title", "Not the owner"}}).status, 403);
  EXPECT_EQ(Post(v, GuestbookScript(), {{"action", "delete"}, {"entry", "1"}}).status, 403);

  const QByteArray before = v.cookie;
  const auto login = Post(v, BlogScript(), {{"action", "login"}, {"password", kPassword.toUtf8()}});
  EXPECT_EQ(login.status, 303);
  EXPECT_NE(v.cookie, before);  // a new session id
  const QByteArray line = login.CookieLine("PHPSESSID").toLower();
  EXPECT_TRUE(line.contains("httponly") && line.contains("samesite=lax")) << line.toStdString();
  Reload(v);
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "save"}, {"title", "Without token"}}, false).status, 403);
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "save"}, {"title", "First entry"}, {"category", "Trips"}}).status, 303);
  Reload(v);
  EXPECT_TRUE(v.page.contains("First entry"));
  EXPECT_FALSE(Stored(QStringLiteral("blog_news.php")).contains("Without token"));
  // Another visitor sees the entry but gets no owner controls.
  Visitor other = Open();
  EXPECT_TRUE(other.page.contains("First entry"));
  EXPECT_FALSE(other.page.contains("blogAdmin"));
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "logout"}}).status, 303);
  EXPECT_EQ(Post(v, BlogScript(), {{"action", "delete"}, {"entry", "1"}}).status, 403);
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A name with a right-to-left override turns only itself around, never the date beside it: each
// visitor's name stands isolated, in the comments and in the guestbook.
TEST_F(BlogServed, AVisitorsNameIsIsolatedFromTheTextBesideIt) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  const QByteArray name = "\xE2\x80\xAE" "Anna";  // U+202E, then the name
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "News"}, {"html", "<p>Hi</p>"}}).status, 303);
  Visitor visitor = Open();
  ASSERT_EQ(Post(visitor, BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", name},
                                          {"message", "Hello"}}, false).status, 303);
  ASSERT_EQ(Post(visitor, GuestbookScript(), {{"action", "sign"}, {"name", name}, {"message", "Hello"}}, false).status, 303);
  for (const QByteArray& path : {QByteArray("/index.php?entry=1"), QByteArray("/guests.php")}) {
    Reload(visitor, path);
    const QByteArray isolated = QByteArray("<bdi>").append(name).append("</bdi>");
    EXPECT_TRUE(visitor.page.contains(isolated)) << path.toStdString();
  }
}

TEST_F(BlogServed, StoredMarkupStaysInertAndDataFilesAnswerNothing) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  const QByteArray hostile =
      "<p onclick=\"alert(1)\">Hi</p><script>alert(2)</script><img src=x onerror=alert(3)>"
      "<a href=\"javascript:alert(4)\">j</a><a href=\" JaVaScRiPt:alert(5)\">k</a><iframe src=\"https://evil\"></iframe>"
      "<a href=\"https://example.org/\" title=\"t\">ok</a><div style=\"background:url(x)\">s</div>";
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "<script>alert(6)</script>"}, {"html", hostile}}).status, 303);
  Visitor visitor = Open();
  ASSERT_EQ(Post(visitor, BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "<img src=x onerror=alert(7)>"},
                                          {"message", "\"><script>alert(8)</script>"}}, false).status, 303);
  ASSERT_EQ(Post(visitor, GuestbookScript(), {{"action", "sign"}, {"name", "<b onmouseover=alert(9)>x</b>"},
                                               {"message", "</p><script>alert(10)</script>"}}, false).status, 303);
  for (const QByteArray& path : {QByteArray("/index.php?entry=1"), QByteArray("/index.php"), QByteArray("/guests.php")}) {
    Reload(visitor, path);
    const QByteArray& html = visitor.page;
    EXPECT_FALSE(html.contains("<script>alert")) << path.toStdString();
    static const QRegularExpression handler(QStringLiteral("<[a-zA-Z][^>]*\\son[a-z]+\\s*="));
    static const QRegularExpression script(QStringLiteral("(href|src)=\"\\s*javascript:"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(handler.match(QString::fromUtf8(html)).hasMatch()) << path.toStdString();
    EXPECT_FALSE(script.match(QString::fromUtf8(html)).hasMatch()) << path.toStdString();
    EXPECT_FALSE(html.contains("<iframe") || html.contains("background:url")) << path.toStdString();
  }
  Reload(visitor, "/index.php?entry=1");
  EXPECT_TRUE(visitor.page.contains("\" href=\"https://example.org/\">ok</a>")) << visitor.page.toStdString();
  EXPECT_TRUE(visitor.page.contains("&lt;script&gt;alert(8)"));

  // Data files, the shared code and the script requested without a task give nothing.
  QStringList saved;
  for (QDirIterator it(site.Root() + QStringLiteral("/support/saved"), QDir::Files | QDir::Hidden); it.hasNext();)
    saved << QFileInfo(it.next()).fileName();
  EXPECT_TRUE(saved.contains(QStringLiteral("blog_news.php"))) << saved.join(u' ').toStdString();
  EXPECT_TRUE(saved.contains(QStringLiteral("guestbook_visitors.php"))) << saved.join(u' ').toStdString();
  for (const QString& name : saved) {
    if (name.endsWith(u".htaccess") || name == u"index.html") continue;  // the folder's guards
    const auto r = site.Request("GET", "/support/saved/" + name.toUtf8());
    EXPECT_EQ(r.status, 404) << name.toStdString();
    EXPECT_TRUE(r.body.isEmpty()) << name.toStdString();
  }
  for (const QByteArray& path : {QByteArray("/support/serverKit/store.php"), QByteArray("/support/serverKit/mail.php"),
                                 QByteArray("/support/serverKit/later.php"), BlogScript(),
                                 GuestbookScript()}) {
    const auto r = site.Request("GET", path);
    EXPECT_EQ(r.status, 404) << path.toStdString();
    EXPECT_TRUE(r.body.isEmpty()) << path.toStdString();
  }
  // Path-like parameters reach no file.
  for (const QByteArray& path : QList<QByteArray>
       {QByteArray("/index.php?entry=../../../../etc/passwd"), QByteArray("/index.php?category=../../../etc/passwd"),
        QByteArray("/index.php?edit=..%2F..%2Fsaved%2Fblog_news"), QByteArray("/index.php?blogpage=-1"),
        BlogScript() + "?cancel=Li4vLi4vZXRjL3Bhc3N3ZA&sig=00"}) {
    const auto r = site.Request("GET", path);
    EXPECT_FALSE(r.body.contains("root:")) << path.toStdString();
    EXPECT_NE(r.status, 500) << path.toStdString();
  }
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

TEST_F(BlogServed, AFloodStopsAtItsBoundAndTwentyConcurrentPostsKeepTwentyEntries) {
  SOLVANTO_REQUIRE_PHP();
  qputenv("PHP_CLI_SERVER_WORKERS", "4");
  BuildAndServe();
  qunsetenv("PHP_CLI_SERVER_WORKERS");
  std::atomic<int> ok{0};
  std::vector<std::thread> posts;
  for (int i = 0; i < 20; ++i)
    posts.emplace_back([&, i] {
      const auto r = site.Request("POST", GuestbookScript(), {},
                                  Signed(GuestbookScript(), {{"action", "sign"}, {"name", "Visitor " + QByteArray::number(i)},
                                        {"message", "Hello number " + QByteArray::number(i)}, {"back", "/guests.php"}}));
      if (r.status == 303) ++ok;
    });
  for (std::thread& t : posts) t.join();
  EXPECT_EQ(ok.load(), 20);
  const QByteArray stored = Stored(QStringLiteral("guestbook_visitors.php"));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(stored.contains(QByteArray("Hello number " + QByteArray::number(i) + "\""))) << i;
  EXPECT_EQ(stored.count("\"name\":\"Visitor "), 20);

  // The same address goes on posting: past its bound every post is refused and nothing stored.
  int refused = 0;
  for (int i = 20; i < 40; ++i) {
    const auto r = site.Request("POST", GuestbookScript(), {},
                                Signed(GuestbookScript(), {{"action", "sign"}, {"name", "Flood"}, {"message", "Flood " + QByteArray::number(i)}}));
    if (r.status == 429) ++refused;
  }
  EXPECT_EQ(refused, 10);
  EXPECT_EQ(Stored(QStringLiteral("guestbook_visitors.php")).count("\"name\":\""), 30);
  // Posts past a field's bound: an error page, nothing stored.
  const auto big = site.Request("POST", BlogScript(), {},
                                Form({{"action", "comment"}, {"entry", "1"}, {"name", "x"}, {"message", QByteArray(70000, 'a')}}));
  EXPECT_EQ(big.status, 413);
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// The guestbook says what it refused: a request of the wrong shape and a body too large each get
// their own status and words, and nothing is stored.
TEST_F(BlogServed, TheGuestbooksRefusalsSayWhatWasRefused) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  const struct {
    const char* name;
    QByteArray body;
    int status;
    const char* says;
  } cases[] = {
      {"an action that is a list", "action[]=sign&name=Ada&message=Hello", 400, "The request was malformed."},
      {"a body of 10 MB", "action=sign&name=Ada&message=" + QByteArray(10 * 1024 * 1024, 'a'), 413,
       "The entry is larger than this guestbook takes."},
  };
  for (const auto& c : cases) {
    const auto r = site.Request("POST", GuestbookScript(), {}, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << c.name << r.body.toStdString();
  }
  EXPECT_FALSE(Stored(QStringLiteral("guestbook_visitors.php")).contains("\"name\":\"Ada\""));
}

TEST_F(BlogServed, OwnerWritesWithAPictureAndTheFeedIsWellFormed) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  for (const QByteArray& title : {QByteArray("Tea & <biscuits>"), QByteArray("\"Quoted\" ]]> 'title'")})
    ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", title}, {"teaser", "Teaser & more <b>"}, {"category", "Food & drink"},
                                         {"html", "<p>Body</p>"}}).status, 303);
  const auto feed = site.Request("GET", BlogScript() + "?rss=1");
  EXPECT_EQ(feed.status, 200);
  EXPECT_TRUE(feed.Header("Content-Type").startsWith("application/rss+xml"));
  const QString file = site.Temp() + QStringLiteral("/feed.xml");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(feed.body);
  }
  QProcess xmllint;
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString() << feed.body.toStdString();
  EXPECT_EQ(feed.body.count("<item>"), 2);
  EXPECT_TRUE(feed.body.contains("Tea &amp; &lt;biscuits&gt;"));
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

TEST_F(BlogServed, ANewsletterReachesTheSignUpsByMailAndItsSignedCancelLinkWorks) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  const QByteArray formScript = "/support/forms/form_" + QByteArray::number(formId) + ".php";
  const QByteArray boundary = "----svb";
  // With the stamp the page's script fetches when it shows the form; each sign-up its own.
  const auto signUp = [&]() -> QByteArray {
    const QByteArray stamp = site.Request("GET", formScript + "?stamp=1").body.trimmed();
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\nreader@example.org\r\n--" + boundary +
           "\r\nContent-Disposition: form-data; name=\"svStamp\"\r\n\r\n" + stamp + "\r\n--" + boundary + "--\r\n";
  };
  const auto signedUp = site.Request("POST", formScript, {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, signUp());
  ASSERT_EQ(signedUp.status, 200) << signedUp.body.toStdString() << site.ErrorLog().toStdString();
  ASSERT_TRUE(Stored(QStringLiteral("newsletter_news.php")).size() > 40);
  QFile::remove(mails);  // the form's own mail to the owner

  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer news"}, {"html", "<p>Hello</p>"}}).status, 303);
  const auto sent = Post(owner, BlogScript(), {{"action", "newsletter"}, {"entry", "1"}});
  EXPECT_EQ(sent.status, 200) << sent.body.toStdString();
  const QString mail = Mails();
  EXPECT_EQ(mail.count(QStringLiteral("===END===")), 1) << mail.toStdString();
  EXPECT_TRUE(mail.contains(QStringLiteral("To: reader@example.org"))) << mail.toStdString();
  EXPECT_TRUE(mail.contains(QStringLiteral("From: news@example.com")));
  EXPECT_TRUE(mail.contains(QStringLiteral("Subject: =?UTF-8?B?")));
  EXPECT_TRUE(mail.contains(QStringLiteral("Summer news")));
  const QRegularExpression link(QStringLiteral("href=\"http://[^/]+(/support/blog/blog[0-9]+\\.php\\?cancel=[A-Za-z0-9_-]+&amp;sig=[0-9a-f]{64})\""));
  const QRegularExpressionMatch m = link.match(mail);
  ASSERT_TRUE(m.hasMatch()) << mail.toStdString();
  const QByteArray cancel = m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")).toUtf8();
  QByteArray altered = cancel;
  altered[altered.size() - 1] = altered.endsWith('0') ? '1' : '0';
  EXPECT_EQ(site.Request("GET", altered).status, 403);
  QByteArray otherAddress = cancel;
  otherAddress.replace(QByteArray("cancel="), QByteArray("cancel=b3RoZXJAZXhhbXBsZS5vcmc&x="));
  EXPECT_EQ(site.Request("GET", otherAddress).status, 403);
  EXPECT_TRUE(Stored(QStringLiteral("newsletter_news.php")).size() > 40);
  EXPECT_EQ(site.Request("GET", cancel).status, 200);
  EXPECT_EQ(Stored(QStringLiteral("newsletter_news.php")).count('\n'), 1);  // only the guard line is left

  // By SMTP: a real server on this machine, with its login.
  QFile::remove(mails);
  const QString box = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(box);
  const bool aiosmtpd = QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
  SOLVANTO_REQUIRE_TOOL(aiosmtpd, QStringLiteral("python3-aiosmtpd is not installed"));
  QProcess smtp;
  smtp.start(Python(), {QStringLiteral(SOLVANTO_TESTS_DIR "/helpers/smtp_sink.py"), QStringLiteral("0"), box,
                        QStringLiteral("news-user"), QStringLiteral("pa'ss\"w$rd")});
  ASSERT_TRUE(smtp.waitForStarted(10000));
  QByteArray ready;
  while (!ready.contains('\n') && smtp.waitForReadyRead(claScaled(kServerStart))) ready += smtp.readAllStandardOutput();
  ASSERT_TRUE(ready.startsWith("ready ")) << ready.toStdString();
  const QByteArray port = ready.mid(6).trimmed();
  site.Stop();
  claDynamicVariables& b = blog->Dyn();
  b.Assign(u"BlogUseSmtp", true);
  b.Assign(u"BlogSmtpServer", QString(QStringLiteral("127.0.0.1:") + QString::fromLatin1(port)));
  b.Assign(u"BlogSmtpUser", QStringLiteral("news-user"));
  b.Assign(u"BlogSmtpPassword", QStringLiteral("pa'ss\"w$rd"));
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  project.Dyn().Assign(u"PageUrl", QString(QStringLiteral("http://") + site.Host()));
  claPerformProgress progress;
  ASSERT_TRUE(claSiteBuild(project,
                           {.folder = site.Root(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Test")},
                           &progress)
                  .Run()
                  .website);
  RelaxLimits();
  ASSERT_EQ(site.Request("POST", formScript, {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, signUp()).status, 200);
  QFile::remove(mails);
  Visitor again = Owner();
  EXPECT_EQ(Post(again, BlogScript(), {{"action", "newsletter"}, {"entry", "1"}}).status, 200);
  const QStringList files = QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 1) << site.ErrorLog().toStdString();
  const QString smtpMail = QString::fromUtf8(ReadBytes(box + u'/' + files[0]));
  EXPECT_TRUE(smtpMail.contains(QStringLiteral("X-Envelope-To: reader@example.org"))) << smtpMail.toStdString();
  EXPECT_TRUE(smtpMail.contains(QStringLiteral("cancel=")));
  EXPECT_FALSE(QFileInfo::exists(mails));  // nothing went through mail()
  smtp.closeWriteChannel();
  smtp.waitForFinished(5000);
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

TEST_F(BlogServed, InChromiumTheOwnerWritesEditsAndDeletesAndVisitorsCommentAnswerAndSign) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  SOLVANTO_REQUIRE_CHECKER();
  BuildAndServe();
  const QString base = QStringLiteral("http://") + site.Host();
  // SOLVANTO_KEEP_SCREENSHOTS names a folder that keeps the pictures of blog, guestbook and login.
  const QByteArray keep = qgetenv("SOLVANTO_KEEP_SCREENSHOTS");
  const QString shots = (keep.isEmpty() ? site.Temp() + QStringLiteral("/shots") : QString::fromLocal8Bit(keep)) + u'/';
  QDir().mkpath(shots);
  QStringList errors;
  const auto open = [&](claBrowserProbe& probe, const QString& path, const QStringList& clicks, const QString& script,
                        const QString& shot = QString()) {
    claBrowserProbe::Options options;
    options.width = 1000;
    options.height = 900;
    options.clicks = clicks;
    options.script = script;
    // A submitted form reaches the server and its answer page in its own time on a busy machine:
    // the run ends once the tab shows a document without the mark of the one that sent it,
    // loaded whole.
    if (script.contains(QStringLiteral(".click()"))) {
      options.script = QStringLiteral("window.sentFromHere = true;\n") + script;
      options.doneWhen = QStringLiteral("window.sentFromHere === undefined && document.readyState === 'complete'");
    }
    options.screenshot = !shot.isEmpty();
    const claBrowserProbe::Result r = probe.Open(QUrl(base + path), options);
    EXPECT_TRUE(r.Ran()) << path.toStdString() << ": " << r.failure.toStdString();
    const QString e = r.ErrorsText();
    if (!e.isEmpty()) errors << path + QStringLiteral(": ") + e;
    if (!shot.isEmpty()) r.screenshot.save(shots + shot);
    return r;
  };
  const QString state = QStringLiteral(
      // Every picture loaded or failed: the sizes are known and a hostile onerror has had its turn.
      "await waitFor(() => [...document.images].every(i => i.complete), 'the page\\'s pictures to load or fail');"
      "return {admin: !!document.querySelector('.blogAdmin'),"
      " titles: [...document.querySelectorAll('.blogEntry h2')].map(e => e.textContent),"
      " comments: [...document.querySelectorAll('.blogCommentText')].map(e => e.textContent),"
      " pictures: [...document.querySelectorAll('.blogPicture img')].map(e => e.naturalWidth),"
      " category: [...document.querySelectorAll('.blogPosted a')].map(e => e.textContent),"
      " guest: [...document.querySelectorAll('.guestbookText')].map(e => e.textContent), xss: window.svXss || 0};");

  claBrowserProbe owner;
  open(owner, QStringLiteral("/index.php"), {QStringLiteral(".blogLogin summary")}, QString(), QStringLiteral("login.png"));
  open(owner, QStringLiteral("/index.php?admin=1"), {},
       FillAndClick({{QStringLiteral(".blogLogin input[name=password]"), kPassword}}, QStringLiteral(".blogLogin button")));
  // The owner's session is there before anything is written with it: the login's answer page
  // was awaited, so the next visit has it.
  ASSERT_TRUE(open(owner, QStringLiteral("/index.php"), {}, QStringLiteral("return !!document.querySelector('.blogAdmin');"))
                  .value.toBool())
      << "the owner's login did not take";
  // A new entry with a category and a picture drawn in the page, chosen in the file field.
  const QString picture = QStringLiteral(
      "const c = document.createElement('canvas'); c.width = 1200; c.height = 600; const g = c.getContext('2d');"
      "g.fillStyle = '#3070c0'; g.fillRect(0, 0, 1200, 600);"
      "const blob = await new Promise(ok => c.toBlob(ok, 'image/png'));"
      "const t = new DataTransfer(); t.items.add(new File([blob], 'sky.png', {type: 'image/png'}));"
      "document.querySelector('.blogEditor input[type=file]').files = t.files;\n");
  open(owner, QStringLiteral("/index.php?edit=0"), {},
       picture + FillAndClick({{QStringLiteral(".blogEditor input[name=title]"), QStringLiteral("Summer at the lake")},
                               {QStringLiteral(".blogEditor input[name=category]"), QStringLiteral("Trips")},
                               {QStringLiteral(".blogEditor .blogRich"), QStringLiteral("<p>We <b>swam</b> <img src=x onerror=\"window.svXss=1\">every day.</p>")}},
                              QStringLiteral(".blogEditor button[type=submit]")));
  QJsonObject seen = open(owner, QStringLiteral("/index.php?entry=1"), {}, state).value.toObject();
  EXPECT_TRUE(seen.value(QStringLiteral("admin")).toBool());
  EXPECT_EQ(seen.value(QStringLiteral("titles")).toArray(), QJsonArray{QStringLiteral("Summer at the lake")});
  EXPECT_EQ(seen.value(QStringLiteral("category")).toArray(), QJsonArray{QStringLiteral("Trips")});
  ASSERT_EQ(seen.value(QStringLiteral("pictures")).toArray().size(), 1);
  EXPECT_EQ(seen.value(QStringLiteral("pictures")).toArray()[0].toInt(), 500);  // scaled to the largest width
  // Edited, then a second entry written and deleted.
  open(owner, QStringLiteral("/index.php?edit=1"), {},
       FillAndClick({{QStringLiteral(".blogEditor input[name=title]"), QStringLiteral("Summer at the lake, edited")}},
                    QStringLiteral(".blogEditor button[type=submit]")));
  open(owner, QStringLiteral("/index.php?edit=0"), {},
       FillAndClick({{QStringLiteral(".blogEditor input[name=title]"), QStringLiteral("To be deleted")}},
                    QStringLiteral(".blogEditor button[type=submit]")));
  open(owner, QStringLiteral("/index.php?entry=2"), {}, FillAndClick({}, QStringLiteral(".blogOwner .blogDelete")));
  seen = open(owner, QStringLiteral("/index.php"), {}, state).value.toObject();
  EXPECT_EQ(seen.value(QStringLiteral("titles")).toArray(), QJsonArray{QStringLiteral("Summer at the lake, edited")});

  // A visitor in a browser of their own comments, answers and signs the guestbook.
  claBrowserProbe visitor;
  open(visitor, QStringLiteral("/index.php?entry=1"), {QStringLiteral("details.blogWrite summary")},
       FillAndClick({{QStringLiteral("details.blogWrite input[name=name]"), QStringLiteral("Mia <img src=x onerror=window.svXss=2>")},
                     {QStringLiteral("details.blogWrite textarea[name=message]"), QStringLiteral("Lovely! <script>window.svXss=3</script>")}},
                    QStringLiteral("details.blogWrite button")));
  open(visitor, QStringLiteral("/index.php?entry=1"), {QStringLiteral("details.blogAnswer summary")},
       FillAndClick({{QStringLiteral("details.blogAnswer input[name=name]"), QStringLiteral("Ole")},
                     {QStringLiteral("details.blogAnswer textarea[name=message]"), QStringLiteral("Agreed.")}},
                    QStringLiteral("details.blogAnswer button")));
  seen = open(visitor, QStringLiteral("/index.php?entry=1"), {}, state, QStringLiteral("blog.png")).value.toObject();
  EXPECT_FALSE(seen.value(QStringLiteral("admin")).toBool());
  EXPECT_EQ(seen.value(QStringLiteral("comments")).toArray(),
            (QJsonArray{QStringLiteral("Lovely! <script>window.svXss=3</script>"), QStringLiteral("Agreed.")}));
  EXPECT_EQ(seen.value(QStringLiteral("xss")).toInt(), 0);
  open(visitor, QStringLiteral("/guests.php"), {},
       FillAndClick({{QStringLiteral(".guestbookForm input[name=name]"), QStringLiteral("Ada")},
                     {QStringLiteral(".guestbookForm textarea[name=message]"), QStringLiteral("A fine site <b>indeed</b>")}},
                    QStringLiteral(".guestbookForm button")));
  seen = open(visitor, QStringLiteral("/guests.php"), {}, state, QStringLiteral("guestbook.png")).value.toObject();
  EXPECT_EQ(seen.value(QStringLiteral("guest")).toArray(), QJsonArray{QStringLiteral("A fine site <b>indeed</b>")});
  EXPECT_EQ(errors.join(u'\n').toStdString(), "");

  // The pages as visitors get them, and the previews, pass the Nu Html Checker.
  QStringList copies;
  for (const QByteArray& path : {QByteArray("/index.php?entry=1"), QByteArray("/index.php"), QByteArray("/guests.php")}) {
    const QString copy = site.Temp() + QStringLiteral("/checked/") + QString::fromUtf8(path).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_")) + ".html";
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(site.Request("GET", path).body);
    copies << copy;
  }
  const QString preview = site.Temp() + QStringLiteral("/preview");
  claPerformProgress progress;
  ASSERT_TRUE(claSiteBuild(project, {.folder = preview, .kind = BuildKind::Preview}, &progress).Run().website);
  copies << preview + QStringLiteral("/index.html") << preview + QStringLiteral("/guests.html");
  const auto htmlErrors = claHtmlChecker::Errors(claHtmlChecker::Check(copies));
  EXPECT_TRUE(htmlErrors.isEmpty()) << claHtmlChecker::Text(htmlErrors).toStdString();
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

TEST_F(BlogServed, ALatinOnePageGetsTheBlogsTextAsCharacterReferences) {
  SOLVANTO_REQUIRE_PHP();
  project.Dyn().Assign(u"CodeFileEncoding", qint64(1));
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Grüße € 中"}}).status, 303);
  Reload(owner);
  EXPECT_TRUE(owner.page.contains("Gr&#252;&#223;e &#8364; &#20013;")) << owner.page.toStdString();
  EXPECT_FALSE(owner.page.contains("Grüße")) << owner.page.toStdString();
  EXPECT_TRUE(owner.page.contains("accept-charset=\"utf-8\""));
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// 200 addresses sign the guestbook and comment on an entry as often as each may, 6,000 times
// each: past the site's hourly caps every further one is refused, every earlier entry and
// comment stays, and the owner hears of each cap once (the guestbook's owner, who left no mail
// address, in the server's error log; the blog's by mail to its sender address).
TEST_F(BlogServed, ManyAddressesStopAtTheSitesCapsAndEveryEarlierEntryStays) {
  SOLVANTO_REQUIRE_PHP();
  qputenv("PHP_CLI_SERVER_WORKERS", "4");
  BuildAndServe();
  qunsetenv("PHP_CLI_SERVER_WORKERS");
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "The owner's entry"}}).status, 303);
  for (int i = 0; i < 10; ++i) {
    const QHostAddress from = PhpTestSite::Visitor(1000 + i);
    const QByteArray n = QByteArray::number(i);
    ASSERT_EQ(site.RequestFrom(from, "POST", GuestbookScript(), {},
                               Signed(GuestbookScript(), {{"action", "sign"}, {"name", "Earlier " + n}, {"message", "earlier sign " + n}}, from))
                  .status, 303);
    ASSERT_EQ(site.RequestFrom(from, "POST", BlogScript(), {},
                               Signed(BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Earlier " + n},
                                                     {"message", "earlier comment " + n}}, from))
                  .status, 303);
  }
  std::atomic<int> signed_{0}, signsRefused{0}, commented{0}, commentsRefused{0}, other{0};
  std::vector<std::thread> visitors;
  for (int t = 0; t < 20; ++t)
    visitors.emplace_back([&, t] {
      for (int visitor = t; visitor < 200; visitor += 20)
        for (int i = 0; i < 30; ++i) {
          const QHostAddress from = PhpTestSite::Visitor(visitor);
          const QByteArray n = QByteArray::number(visitor * 30 + i);
          const auto sign = site.RequestFrom(from, "POST", GuestbookScript(), {},
                                             Signed(GuestbookScript(), {{"action", "sign"}, {"name", "Filler"}, {"message", "m" + n}}, from));
          if (sign.status == 303) ++signed_;
          else if (sign.status == 503 && sign.body.contains("no more entries")) ++signsRefused;
          else ++other;
          const auto comment = site.RequestFrom(from, "POST", BlogScript(), {},
                                                Signed(BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"},
                                                                      {"name", "Filler"}, {"message", "c" + n}}, from));
          if (comment.status == 303) ++commented;
          else if (comment.status == 503 && comment.body.contains("no more comments")) ++commentsRefused;
          else ++other;
        }
    });
  for (std::thread& t : visitors) t.join();
  EXPECT_EQ(signed_.load(), 90);
  EXPECT_EQ(signsRefused.load(), 6000 - 90);
  EXPECT_EQ(commented.load(), 90);
  EXPECT_EQ(commentsRefused.load(), 6000 - 90);
  EXPECT_EQ(other.load(), 0);
  const QByteArray guestbookStore = Stored(QStringLiteral("guestbook_visitors.php"));
  const QByteArray blogStore = Stored(QStringLiteral("blog_news.php"));
  EXPECT_EQ(guestbookStore.count("\"name\":\""), 100);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(guestbookStore.contains(QByteArray("\"earlier sign " + QByteArray::number(i) + '"'))) << i;
    EXPECT_TRUE(blogStore.contains(QByteArray("\"earlier comment " + QByteArray::number(i) + '"'))) << i;
  }
  EXPECT_TRUE(blogStore.contains("The owner's entry"));
  EXPECT_EQ(Mails().count(QStringLiteral("Subject: The blog takes no more comments this hour")), 1) << Mails().toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("To: news@example.com")), 1) << Mails().toStdString();
  site.Stop();
  const QStringList logged = site.ErrorLog().split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(logged.size(), 1) << site.ErrorLog().toStdString();
  EXPECT_TRUE(logged.first().contains(QStringLiteral("guestbook \"visitors\" took as many entries this hour"))) << logged.first().toStdString();
}

// A guestbook full of entries and an entry full of comments take no more: each sign and comment
// gets a 507 that says so, the stored files stay as they were, byte for byte, and the owner hears
// of each once. Malformed fields get a 400 that says so.
TEST_F(BlogServed, AFullGuestbookAndAFullEntryRefuseAndDeleteNothing) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "The owner's entry"}}).status, 303);
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  const auto storeOf = [&](const QByteArray& text) { return QJsonDocument::fromJson(text.mid(guard.size())).object(); };
  QJsonArray entries;
  for (int i = 1; i <= 5000; ++i)
    entries.append(QJsonObject{{"id", i}, {"name", "Earlier"}, {"email", ""}, {"text", QStringLiteral("e%1").arg(i)},
                               {"date", 1700000000 + i}, {"answer", ""}});
  site.Write(QStringLiteral("support/saved/guestbook_visitors.php"),
             guard + QJsonDocument(QJsonObject{{"next", 5001}, {"entries", entries}}).toJson(QJsonDocument::Compact));
  QJsonObject blogData = storeOf(Stored(QStringLiteral("blog_news.php")));
  QJsonArray blogEntries = blogData.value("entries").toArray();
  ASSERT_EQ(blogEntries.size(), 1);
  QJsonObject entry = blogEntries.first().toObject();
  QJsonArray comments;
  for (int i = 0; i < 500; ++i)
    comments.append(QJsonObject{{"id", 100 + i}, {"name", "Earlier"}, {"email", ""}, {"text", QStringLiteral("c%1").arg(i)},
                                {"date", 1700000000 + i}, {"replies", QJsonArray()}});
  entry.insert("comments", comments);
  blogEntries.replace(0, entry);
  blogData.insert("entries", blogEntries);
  blogData.insert("next", 600);
  site.Write(QStringLiteral("support/saved/blog_news.php"), guard + QJsonDocument(blogData).toJson(QJsonDocument::Compact));
  const QByteArray guestbookBefore = Stored(QStringLiteral("guestbook_visitors.php"));
  const QByteArray blogBefore = Stored(QStringLiteral("blog_news.php"));

  for (int visitor = 0; visitor < 10; ++visitor) {
    const QHostAddress from = PhpTestSite::Visitor(visitor);
    for (int i = 0; i < 3; ++i) {
      const auto sign = site.RequestFrom(from, "POST", GuestbookScript(), {},
                                         Signed(GuestbookScript(), {{"action", "sign"}, {"name", "Late"}, {"message", "late"}}, from));
      EXPECT_EQ(sign.status, 507) << sign.body.toStdString();
      EXPECT_TRUE(sign.body.contains("The guestbook is full")) << sign.body.toStdString();
      const auto comment = site.RequestFrom(from, "POST", BlogScript(), {},
                                            Signed(BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"},
                                                                  {"name", "Late"}, {"message", "late"}}, from));
      EXPECT_EQ(comment.status, 507) << comment.body.toStdString();
      EXPECT_TRUE(comment.body.contains("takes no more comments")) << comment.body.toStdString();
    }
  }
  EXPECT_EQ(Stored(QStringLiteral("guestbook_visitors.php")), guestbookBefore);
  EXPECT_EQ(Stored(QStringLiteral("blog_news.php")), blogBefore);
  EXPECT_EQ(Mails().count(QStringLiteral("Subject: The blog takes no more comments")), 1) << Mails().toStdString();
  const auto page = site.Request("GET", "/guests.php");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("e5000")) << page.body.left(2000).toStdString();

  const auto malformed = site.RequestFrom(PhpTestSite::Visitor(501), "POST", GuestbookScript(), {},
                                          Form({{"action", "sign"}, {"name", QByteArray(300, 'n')}, {"message", "x"}}));
  EXPECT_EQ(malformed.status, 400);
  EXPECT_TRUE(malformed.body.contains("too long")) << malformed.body.toStdString();
  site.Stop();
  const QStringList logged = site.ErrorLog().split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(logged.size(), 1) << site.ErrorLog().toStdString();
  EXPECT_TRUE(logged.first().contains(QStringLiteral("guestbook \"visitors\" is full"))) << logged.first().toStdString();
}

// Behind a TLS proxy (which says so in X-Forwarded-Proto) the session cookie of the blog's and the
// guestbook's pages is secure, as the members' pages' is; over plain http it is not.
TEST_F(BlogServed, EverySessionCookieFollowsTheOneHttpsDecision) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  const struct {
    const char* name;
    PhpTestSite::Headers headers;
    bool secure;
  } cases[] = {{"plain http", {}, false},
               {"behind a TLS proxy", {{"X-Forwarded-Proto", "https"}}, true},
               {"behind a proxy that sets X-Forwarded-Ssl", {{"X-Forwarded-Ssl", "on"}}, true}};
  for (const auto& c : cases) {
    for (const QByteArray& path : {QByteArray("/index.php"), QByteArray("/guests.php")}) {
      const auto r = site.Request("GET", path, c.headers);
      const QByteArray line = r.CookieLine("PHPSESSID").toLower();
      ASSERT_FALSE(line.isEmpty()) << c.name << ' ' << path.toStdString();
      EXPECT_EQ(line.contains("; secure"), c.secure) << c.name << ' ' << path.toStdString() << ' ' << line.toStdString();
    }
  }
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

namespace {
// The answers of one address's sign, comment and form post.
struct Posted {
  int sign = 0, comment = 0, form = 0;
};
}  // namespace

class BlogServedLimits : public BlogServed {
 protected:
  QByteArray FormScript() const { return "/support/forms/form_" + QByteArray::number(formId) + ".php"; }
  // A sign, a comment on entry 1 and a form post from `from`, each with the stamp its page gives.
  Posted PostAll(const QHostAddress& from, const QByteArray& n) {
    Posted p;
    p.sign = site.RequestFrom(from, "POST", GuestbookScript(), {},
                              Signed(GuestbookScript(), {{"action", "sign"}, {"name", "N" + n}, {"message", "sign " + n}}, from)).status;
    p.comment = site.RequestFrom(from, "POST", BlogScript(), {},
                                 Signed(BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "N" + n},
                                                       {"message", "comment " + n}}, from)).status;
    const QByteArray stamp = site.RequestFrom(from, "GET", FormScript() + "?stamp=1").body.trimmed();
    p.form = site.RequestFrom(from, "POST", FormScript(), {}, Form({{"email", "r" + n + "@example.org"}, {"svStamp", stamp}})).status;
    return p;
  }
};

// Every pair of limits of the built site's limits.php: no one address may take more than a fifth
// of the site's cap in the same hour or day, every limit the scripts use is in the file, and the
// scripts' own defaults are the file's.
TEST_F(BlogServedLimits, EveryAddressLimitOfTheBuiltSiteIsAtMostAFifthOfItsCap) {
  SOLVANTO_REQUIRE_PHP();
  claPerformProgress progress;
  project.Dyn().Assign(u"PageUrl", QStringLiteral("http://127.0.0.1/"));
  ASSERT_TRUE(claSiteBuild(project, {.folder = site.Root(), .kind = BuildKind::Export, .websiteName = QStringLiteral("Test")}, &progress)
                  .Run().website);
  const QString kit = site.Root() + QStringLiteral("/support/serverKit/");
  const auto phpJson = [](const QString& code) {
    QProcess php;
    php.start(PhpTestSite::Php(), {QStringLiteral("-n"), QStringLiteral("-r"), code});
    EXPECT_TRUE(php.waitForFinished(30000));
    return QJsonDocument::fromJson(php.readAllStandardOutput()).object();
  };
  const QJsonObject shipped = phpJson(QStringLiteral("echo json_encode(include '%1limits.php');").arg(kit));
  ASSERT_FALSE(shipped.isEmpty());
  // Address limit | site cap, in the site's hour and in its day.
  const struct {
    const char* address;
    const char* site;
  } pairs[] = {
      {"formPosts", "siteFormMails"}, {"formPostsDay", "siteFormMailsDay"},
      {"orderPosts", "siteOrders"}, {"orderPostsDay", "siteOrdersDay"},
      {"orderPosts", "siteCustomerCopies"}, {"orderPostsDay", "siteCustomerCopiesDay"},
      {"guestbookPosts", "siteGuestbookEntries"}, {"guestbookPostsDay", "siteGuestbookEntriesDay"},
      {"commentPosts", "siteBlogComments"}, {"commentPostsDay", "siteBlogCommentsDay"},
      {"shareMisses", "siteShareMisses"}, {"shareMissesDay", "siteShareMissesDay"},
      {"addressStoreBytes", "guestbookBytes"},
      {"addressStoreBytes", "blogCommentBytes"},
  };
  QSet<QString> paired;
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p.address) + " / " + p.site);
    ASSERT_TRUE(shipped.value(QLatin1String(p.address)).isDouble());
    ASSERT_TRUE(shipped.value(QLatin1String(p.site)).isDouble());
    const qint64 address = shipped.value(QLatin1String(p.address)).toInteger();
    const qint64 cap = shipped.value(QLatin1String(p.site)).toInteger();
    EXPECT_GT(address, 0);
    EXPECT_LE(address * 5, cap);
    paired << QLatin1String(p.address) << QLatin1String(p.site);
  }
  // Whatever the file holds besides the pairs: windows and limits that have no site cap.
  // The room all forms' files share, and the forms' own file limits, which follow from their
  // settings (the build writes them; this site has no form).
  for (const char* other : {"hourSeconds", "daySeconds", "siteUploadBytes", "formUploads", "blogEntryBytes", "loginTries", "loginWindow", "ownerLoginTries",
                            "ownerLoginWindow", "ownerMailRetries", "ownerMailRetriesDay", "paypalReturns", "paypalReturnWindow", "paypalSeconds", "minSeconds", "stampSeconds",
                            "shareMissesAtOnce", "shareMissSeconds", "shareRetrySeconds", "shareWaitersAtOnce", "shareWaitMilliseconds",
                            "requestSeconds", "captchaAtOnce", "mailAtOnce", "paypalAtOnce", "outsideAtOnce",
                            "matterRetrySeconds", "matterRetryMostSeconds", "mattersPerRequest", "mattersAtOnce", "ownerMailRefusals",
                            "ownerMailPageSeconds", "matterDeaths", "matterPageSeconds", "mattersAsideKept", "mattersAsideDays"})
    paired << QLatin1String(other);
  EXPECT_EQ(shipped.value(QStringLiteral("hourSeconds")).toInteger(), 3600);
  EXPECT_EQ(shipped.value(QStringLiteral("daySeconds")).toInteger(), 86400);
  for (const QString& key : shipped.keys()) EXPECT_TRUE(paired.contains(key)) << "a limit without its pair: " << key.toStdString();
  for (const QString& key : paired) EXPECT_TRUE(shipped.contains(key)) << "missing from limits.php: " << key.toStdString();

  // The scripts' defaults, read where limits.php is missing, are the shipped file's.
  const QString bare = site.Temp() + QStringLiteral("/bare");
  ASSERT_TRUE(QDir().mkpath(bare));
  for (const char* file : {"store.php", "https.php", "texts.php"}) ASSERT_TRUE(QFile::copy(kit + QLatin1String(file), bare + u'/' + QLatin1String(file)));
  QString keys;
  QJsonObject numbers = shipped;
  numbers.remove(QStringLiteral("formUploads"));
  for (const QString& key : numbers.keys()) keys += u'\'' + key + QStringLiteral("', ");
  const QJsonObject defaults = phpJson(QStringLiteral("require '%1/store.php'; $o = array(); foreach (array(%2) as $k) $o[$k] = sv_limit($k); echo json_encode($o);").arg(bare, keys));
  EXPECT_EQ(defaults, numbers);
}

// One address posts as fast as its limits allow for two of the site's hours (shortened by the
// test's own limits, with caps and address limits a fifth of the shipped ones): the next honest
// visitor can still sign the guestbook, comment on the blog and send the form.
TEST_F(BlogServedLimits, OneAddressPostingAllItMayLeavesTheNextVisitorEveryForm) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "The owner's entry"}}).status, 303);
  site.Write(QStringLiteral("support/serverKit/limits.php"),
             "<?php return array('minSeconds' => 0, 'hourSeconds' => 3, 'daySeconds' => 72,"
             " 'siteGuestbookEntries' => 20, 'guestbookPosts' => 4, 'siteBlogComments' => 20, 'commentPosts' => 4,"
             " 'siteFormMails' => 20, 'formPosts' => 4);");
  const QHostAddress flood = PhpTestSite::Visitor(1);
  int taken = 0, refused = 0, other = 0;
  // It posts until it has been refused and let in again twice: two of the site's hours went by
  // while it took all it might.
  int hoursOver = 0;
  bool refusedLast = false;
  for (int i = 0; hoursOver < 2; ++i) {
    const Posted p = PostAll(flood, QByteArray::number(i));
    bool refusedNow = false, takenNow = false;
    for (int status : {p.sign, p.comment, p.form}) {
      if (status == 303 || status == 200) {
        ++taken;
        takenNow = true;
      } else if (status == 429) {
        ++refused;
        refusedNow = true;
      } else {
        ++other;
      }
    }
    if (refusedNow) refusedLast = true;
    else if (takenNow && std::exchange(refusedLast, false)) ++hoursOver;
    ASSERT_LT(i, 100000);
  }
  EXPECT_GE(taken, 3 * 4);
  EXPECT_GT(refused, 0);
  const Posted honest = PostAll(PhpTestSite::Visitor(2), "honest");
  EXPECT_EQ(honest.sign, 303);
  EXPECT_EQ(honest.comment, 303);
  EXPECT_EQ(honest.form, 200);
  EXPECT_TRUE(Stored(QStringLiteral("guestbook_visitors.php")).contains("sign honest"));
  EXPECT_TRUE(Stored(QStringLiteral("blog_news.php")).contains("comment honest"));
  EXPECT_EQ(other, 0);
}

// 1,000 views of the guestbook, the blog and the form from one address, then a post of each from
// it: every post is taken, as a view spends nothing a post needs.
TEST_F(BlogServedLimits, AThousandPageViewsFromOneAddressThenItsPostsAreTaken) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "The owner's entry"}}).status, 303);
  const QHostAddress office = PhpTestSite::Visitor(3);
  for (int i = 0; i < 1000; ++i) {
    const QByteArray path = i % 3 == 0 ? QByteArray("/guests.php") : i % 3 == 1 ? QByteArray("/index.php?entry=1") : FormScript() + "?stamp=1";
    ASSERT_EQ(site.RequestFrom(office, "GET", path).status, 200) << i;
  }
  const Posted p = PostAll(office, "after");
  EXPECT_EQ(p.sign, 303);
  EXPECT_EQ(p.comment, 303);
  EXPECT_EQ(p.form, 200);
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A blog whose comments fill all the room the blog keeps takes its owner's new entry, as the
// owner's entries have their own room; a visitor's comment is refused and nothing is lost.
TEST_F(BlogServedLimits, ABlogFullOfCommentsTakesTheOwnersNewEntry) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "The owner's entry"}}).status, 303);
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  const QByteArray before = Stored(QStringLiteral("blog_news.php"));
  QJsonObject data = QJsonDocument::fromJson(before.mid(guard.size())).object();
  QJsonArray entries = data.value("entries").toArray();
  ASSERT_EQ(entries.size(), 1);
  QJsonObject entry = entries.first().toObject();
  QJsonArray comments;
  const QString text(9900, u'c');
  for (int i = 0; i < 2000; ++i)
    comments.append(QJsonObject{{"id", 100 + i}, {"name", "Filler"}, {"email", ""}, {"text", text}, {"date", 1700000000 + i},
                                {"replies", QJsonArray()}});
  entry.insert("comments", comments);
  entries.replace(0, entry);
  data.insert("entries", entries);
  data.insert("next", 3000);
  const QByteArray full = guard + QJsonDocument(data).toJson(QJsonDocument::Compact);
  ASSERT_GT(full.size(), 19900000);
  ASSERT_LT(full.size(), 20000000);
  site.Write(QStringLiteral("support/saved/blog_news.php"), full);

  const auto comment = site.RequestFrom(PhpTestSite::Visitor(4), "POST", BlogScript(), {},
                                        Signed(BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"},
                                                              {"name", "Late"}, {"message", "late comment"}}, PhpTestSite::Visitor(4)));
  EXPECT_EQ(comment.status, 507) << comment.body.left(2000).toStdString();
  EXPECT_EQ(Stored(QStringLiteral("blog_news.php")), full);
  const auto saved = Post(owner, BlogScript(), {{"action", "save"}, {"title", "News of the owner"},
                                                {"html", "<p>Still room" + QByteArray(100000, '.') + "</p>"}});
  EXPECT_EQ(saved.status, 303) << saved.body.left(2000).toStdString();
  const QByteArray after = Stored(QStringLiteral("blog_news.php"));
  EXPECT_TRUE(after.contains("News of the owner"));
  EXPECT_EQ(after.count("\"name\":\"Filler\""), 2000);
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// The owner removes many entries at once: the guestbook's entries and the blog's comments of one
// day, or of every day from one on; the others stay.
TEST_F(BlogServedLimits, TheOwnerRemovesAllOfADayOrAllSinceADay) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "The owner's entry"}}).status, 303);
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  // Noon of three days in a row, by the server's calendar (PHP's default zone, UTC).
  const qint64 day1 = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
  const QString names[] = {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"), QStringLiteral("2026-03-03")};
  QJsonArray entries;
  for (int i = 0; i < 30; ++i)
    entries.append(QJsonObject{{"id", i + 1}, {"name", "V"}, {"email", ""}, {"text", QStringLiteral("g%1-day%2").arg(i).arg(i % 3)},
                               {"date", day1 + 86400 * (i % 3)}, {"answer", ""}});
  site.Write(QStringLiteral("support/saved/guestbook_visitors.php"),
             guard + QJsonDocument(QJsonObject{{"next", 31}, {"entries", entries}}).toJson(QJsonDocument::Compact));
  QJsonObject blogData = QJsonDocument::fromJson(Stored(QStringLiteral("blog_news.php")).mid(guard.size())).object();
  QJsonArray blogEntries = blogData.value("entries").toArray();
  QJsonObject entry = blogEntries.first().toObject();
  QJsonArray comments;
  for (int i = 0; i < 30; ++i)
    comments.append(QJsonObject{{"id", 100 + i}, {"name", "V"}, {"email", ""}, {"text", QStringLiteral("c%1-day%2").arg(i).arg(i % 3)},
                                {"date", day1 + 86400 * (i % 3)},
                                {"replies", QJsonArray{QJsonObject{{"id", 200 + i}, {"name", "R"}, {"email", ""},
                                                                   {"text", QStringLiteral("r%1-day%2").arg(i).arg((i + 1) % 3)},
                                                                   {"date", day1 + 86400 * ((i + 1) % 3)}}}}});
  entry.insert("comments", comments);
  blogEntries.replace(0, entry);
  blogData.insert("entries", blogEntries);
  site.Write(QStringLiteral("support/saved/blog_news.php"), guard + QJsonDocument(blogData).toJson(QJsonDocument::Compact));

  Visitor guestOwner = Open("/guests.php?admin=1");
  ASSERT_EQ(Post(guestOwner, GuestbookScript(), {{"action", "login"}, {"password", kPassword.toUtf8()}}).status, 303);
  Reload(guestOwner, "/guests.php");
  ASSERT_TRUE(guestOwner.page.contains("deleteSince")) << guestOwner.page.left(3000).toStdString();
  Reload(owner);
  ASSERT_TRUE(owner.page.contains("deleteCommentsSince")) << owner.page.left(3000).toStdString();

  // The middle day first, then everything since the last day: only the first day is left.
  EXPECT_EQ(Post(guestOwner, GuestbookScript(), {{"action", "deleteDay"}, {"day", names[1].toUtf8()}}).status, 303);
  EXPECT_EQ(Post(owner, BlogScript(), {{"action", "deleteCommentsDay"}, {"day", names[1].toUtf8()}}).status, 303);
  QByteArray guestbook = Stored(QStringLiteral("guestbook_visitors.php"));
  QByteArray blog = Stored(QStringLiteral("blog_news.php"));
  EXPECT_EQ(guestbook.count("-day1\""), 0);
  EXPECT_EQ(guestbook.count("-day0\"") + guestbook.count("-day2\""), 20);
  EXPECT_EQ(blog.count("-day1\""), 0);
  EXPECT_EQ(Post(guestOwner, GuestbookScript(), {{"action", "deleteSince"}, {"day", names[2].toUtf8()}}).status, 303);
  EXPECT_EQ(Post(owner, BlogScript(), {{"action", "deleteCommentsSince"}, {"day", names[2].toUtf8()}}).status, 303);
  guestbook = Stored(QStringLiteral("guestbook_visitors.php"));
  blog = Stored(QStringLiteral("blog_news.php"));
  EXPECT_EQ(guestbook.count("\"text\":\"g"), 10);
  EXPECT_EQ(guestbook.count("-day0\""), 10);
  // Comments of the first day stay; their answers of a later day go with that day.
  EXPECT_EQ(blog.count("\"text\":\"c"), 10);
  EXPECT_EQ(blog.count("-day0\""), 10 + blog.count("\"text\":\"r"));
  EXPECT_TRUE(blog.contains("The owner's entry"));
  // A day that is none, and a visitor without the owner's login: refused, nothing removed.
  // A day is checked whole, by both scripts: a final line end is no part of a date.
  for (const QByteArray& day : {QByteArray("2026-02-30"), QByteArray(names[0].toUtf8() + '\n')}) {
    const auto malformed = Post(guestOwner, GuestbookScript(), {{"action", "deleteSince"}, {"day", day}});
    EXPECT_EQ(malformed.status, 400) << day.toStdString();
    EXPECT_TRUE(malformed.body.contains("year-month-day")) << malformed.body.toStdString();
    const auto comments = Post(owner, BlogScript(), {{"action", "deleteCommentsSince"}, {"day", day}});
    EXPECT_EQ(comments.status, 400) << day.toStdString();
  }
  Visitor stranger = Open("/guests.php");
  EXPECT_EQ(Post(stranger, GuestbookScript(), {{"action", "deleteSince"}, {"day", names[0].toUtf8()}}).status, 403);
  EXPECT_EQ(Stored(QStringLiteral("guestbook_visitors.php")), guestbook);
  EXPECT_EQ(Stored(QStringLiteral("blog_news.php")), blog);
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// The blog and the guestbook say what they refused under the site's heading, and a refused
// comment or entry comes back with what the visitor typed, in a form with a new stamp to send it
// again.
TEST_F(BlogServedLimits, RefusalsSayWhatWasRefusedAndKeepTheVisitorsText) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "The owner's entry"}}).status, 303);
  Visitor v = Open();
  const struct {
    const char* name;
    QByteArray script;
    QByteArray body;
    int status;
    const char* says;
  } cases[] = {
      {"a blog action that is a list", BlogScript(), "action[]=save&title=x", 400, "The request was malformed."},
      {"an owner's action without the owner's login", BlogScript(), "action=explode&token=" + v.Token(), 403, "Please log in first."},
      {"a wrong token", BlogScript(), "action=save&title=x&token=" + QByteArray(32, 'a'), 403, "Your page was too old"},
      {"a wrong password", BlogScript(), "action=login&password=wrong&token=" + v.Token(), 403, "The password is wrong."},
      {"a blog body of 10 MB", BlogScript(), "action=comment&message=" + QByteArray(10 * 1024 * 1024, 'a'), 413,
       "larger than this blog takes"},
      {"a guestbook token that is not the session's", GuestbookScript(), "action=delete&entry=1&token=" + QByteArray(32, 'b'), 403,
       "Your page was too old"},
  };
  for (const auto& c : cases) {
    const auto r = site.Request("POST", c.script, v.Headers(), c.body);
    EXPECT_EQ(r.status, c.status) << c.name << r.body.left(1000).toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << c.name << r.body.left(1000).toStdString();
    EXPECT_FALSE(r.body.contains("Please fill in every field")) << c.name;
    // The site's heading, as on every page the site's scripts answer with: here its address's host.
    EXPECT_TRUE(r.body.contains("<h1>127.0.0.1</h1>")) << c.name << r.body.left(1000).toStdString();
  }
  // Refused for a bad address, each keeps the typed text, escaped, and a fresh stamp.
  const QByteArray typed = "Dear <owner> & friends,\nthanks";
  for (const QByteArray& script : {BlogScript(), GuestbookScript()}) {
    QList<QPair<QByteArray, QByteArray>> fields{{"action", script == BlogScript() ? "comment" : "sign"}, {"entry", "1"}, {"parent", "0"},
                                                 {"name", "Ada"}, {"email", "not an address"}, {"message", typed}};
    const auto r = site.Request("POST", script, {}, Signed(script, fields));
    EXPECT_EQ(r.status, 400) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(QByteArray(HtmlEscaped(typed) + "</textarea>"))) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("value=\"Ada\"")) << r.body.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("name=\"svStamp\" value=\"[0-9]+-[0-9a-f]{16}-[0-9a-f]{64}\"")).match(QString::fromUtf8(r.body)).hasMatch())
        << r.body.toStdString();
  }
  site.Stop();
  // PHP itself notes the body it dropped for its size; nothing else.
  for (const QString& line : site.ErrorLog().split(u'\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.contains(QStringLiteral("exceeds the limit"))) << line.toStdString();
}

// A removed blog entry is a 404 with its own text, and every error of the blog names its own
// cause: none of them is the form's "Please fill in every field.".
TEST_F(BlogServed, AMissingEntryIsA404AndEveryErrorSaysItsOwnCause) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Autumn"}}).status, 303);
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "delete"}, {"entry", "2"}}).status, 303);
  const auto shown = site.Request("GET", "/index.php?entry=1");
  EXPECT_EQ(shown.status, 200);
  EXPECT_TRUE(shown.body.contains("Summer"));
  const auto removed = site.Request("GET", "/index.php?entry=2");
  EXPECT_EQ(removed.status, 404) << removed.body.toStdString();
  EXPECT_TRUE(removed.body.contains("This entry is not there: it may have been removed.")) << removed.body.toStdString();
  EXPECT_FALSE(removed.body.contains("Please fill in every field"));
  EXPECT_TRUE(removed.body.contains("</html>"));  // the whole page, with the blog's text at its place

  const struct {
    const char* name;
    QList<QPair<QByteArray, QByteArray>> fields;
    int status;
    const char* says;
  } cases[] = {
      {"saving a removed entry", {{"action", "save"}, {"entry", "2"}, {"title", "Again"}}, 404, "This entry is not there"},
      {"an entry without a title", {{"action", "save"}, {"title", " "}}, 400, "Please give the entry a title."},
      {"an unreadable date", {{"action", "save"}, {"title", "Dated"}, {"date", "the day after"}}, 400, "The date could not be read."},
      {"deleting a removed entry", {{"action", "delete"}, {"entry", "2"}}, 404, "This entry is not there"},
      {"deleting a comment that is not there", {{"action", "deleteComment"}, {"entry", "1"}, {"comment", "99"}}, 404,
       "This comment is not there any more."},
      {"a newsletter of a removed entry", {{"action", "newsletter"}, {"entry", "2"}}, 404, "This entry is not there"},
      {"removing an address not on the list", {{"action", "deleteRecipient"}, {"address", "nobody@example.org"}}, 404,
       "This address is not on the newsletter&#039;s list."},
  };
  for (const auto& c : cases) {
    const auto r = Post(owner, BlogScript(), c.fields);
    EXPECT_EQ(r.status, c.status) << c.name << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << c.name << r.body.toStdString();
    EXPECT_FALSE(r.body.contains("Please fill in every field")) << c.name;
  }
  const auto link = site.Request("GET", BlogScript() + "?cancel=cmVhZGVyQGV4YW1wbGUub3Jn&sig=00");
  EXPECT_EQ(link.status, 403);
  EXPECT_TRUE(link.body.contains("This link cannot cancel the newsletter")) << link.body.toStdString();
  EXPECT_FALSE(link.body.contains("Please fill in every field"));
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A German site's blog and guestbook speak German on the server: their refusals carry lang="de"
// and the German texts and keep what the visitor typed, a missing entry is told in German, and
// the owner's removal of many comments is labelled in German.
TEST_F(BlogServed, AGermanSitesBlogAndGuestbookSpeakGerman) {
  SOLVANTO_REQUIRE_PHP();
  project.Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de"));
  BuildAndServe();
  Visitor owner = Owner();
  EXPECT_TRUE(owner.page.contains("Alle Kommentare seit diesem Tag löschen")) << owner.page.toStdString();
  EXPECT_FALSE(owner.page.contains("Delete all comments"));
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Sommer"}}).status, 303);
  const auto missing = site.Request("GET", "/index.php?entry=7");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.body.contains("Diesen Eintrag gibt es nicht: Er wurde vielleicht entfernt.")) << missing.body.toStdString();
  for (const QByteArray& script : {BlogScript(), GuestbookScript()}) {
    QList<QPair<QByteArray, QByteArray>> fields{{"action", script == BlogScript() ? "comment" : "sign"}, {"entry", "1"}, {"parent", "0"},
                                                 {"name", "Ada"}, {"email", "keine Adresse"}, {"message", "Grüße"}};
    const auto r = site.Request("POST", script, {}, Signed(script, fields));
    EXPECT_EQ(r.status, 400) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("<html lang=\"de\">")) << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains("Die E-Mail-Adresse ist keine gültige Adresse.")) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("Grüße</textarea>")) << r.body.toStdString();
  }
  const auto malformed = site.Request("POST", GuestbookScript(), {}, "action[]=sign");
  EXPECT_TRUE(malformed.body.contains("<html lang=\"de\">") && malformed.body.contains("Die Anfrage war fehlerhaft."))
      << malformed.body.toStdString();
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// A refusal at a cap names the window that cap counts in, and its Retry-After is the wait until
// that cap lets the post in, which the text tells too: past the window of the first post, as its
// count still weighs on the next window. An address's hour or day, the site's hour or day, for
// the guestbook and the comments alike.
TEST_F(BlogServed, ARefusalAtACapNamesItsWindow) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  const struct {
    const char* name;
    QByteArray limits;
    int status;
    QByteArray retry;
    const char* sign;
    const char* comment;
  } cases[] = {
      {"the address's hour", "'guestbookPosts' => 1, 'commentPosts' => 1", 429, "3600",
       "as often as it may in an hour.", "as many comments as it may in an hour."},
      {"the address's day", "'guestbookPostsDay' => 1, 'commentPostsDay' => 1", 429, "86400",
       "as often as it may in a day.", "as many comments as it may in a day."},
      {"the site's hour", "'siteGuestbookEntries' => 1, 'siteBlogComments' => 1", 503, "3600",
       "takes no more entries for now: it has taken as many as it takes in an hour.",
       "takes no more comments for now: it has taken as many as it takes in an hour."},
      {"the site's day", "'siteGuestbookEntriesDay' => 1, 'siteBlogCommentsDay' => 1", 503, "86400",
       "takes no more entries for now: it has taken as many as it takes in a day.",
       "takes no more comments for now: it has taken as many as it takes in a day."},
  };
  int visitor = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"address_flood.php", "site_flood.php"}) QFile::remove(site.Root() + QStringLiteral("/support/saved/") + QLatin1String(table));
    site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, " + c.limits + ");");
    for (const bool sign : {true, false}) {
      const QByteArray script = sign ? GuestbookScript() : BlogScript();
      const QHostAddress from = PhpTestSite::Visitor(visitor++);
      QList<QPair<QByteArray, QByteArray>> fields{{"action", sign ? "sign" : "comment"}, {"entry", "1"}, {"parent", "0"},
                                                   {"name", "Ada"}, {"message", "Hello"}};
      ASSERT_EQ(site.RequestFrom(from, "POST", script, {}, Signed(script, fields, from)).status, 303);
      const auto r = site.RequestFrom(from, "POST", script, {}, Signed(script, fields, from));
      EXPECT_EQ(r.status, c.status) << r.body.toStdString();
      const int window = c.retry.toInt();
      const int wait = r.Header("Retry-After").toInt();
      EXPECT_TRUE(wait > window && wait <= 2 * window + 1) << r.Header("Retry-After").toStdString();
      EXPECT_TRUE(r.body.contains(sign ? c.sign : c.comment)) << r.body.toStdString();
      EXPECT_TRUE(QRegularExpression(QStringLiteral("Please try again in ([0-9]+ minutes|[0-9]+ hours|2 days)\\."))
                      .match(QString::fromUtf8(r.body)).hasMatch()) << r.body.toStdString();
      EXPECT_TRUE(r.body.contains("Hello</textarea>")) << r.body.toStdString();
    }
  }
  site.Stop();
  // Only the guestbook's word to its owner, who has no mail address, of the site's cap.
  for (const QString& line : site.ErrorLog().split(u'\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.contains(QStringLiteral("Solvanto site: The guestbook"))) << line.toStdString();
}

// The owner's edit of an entry changes the entry and keeps its visitors' comments and answers.
TEST_F(BlogServed, EditingAnEntryKeepsItsComments) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  Visitor visitor = Open();
  ASSERT_EQ(Post(visitor, BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Ada"},
                                          {"message", "Lovely summer"}}, false).status, 303);
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"entry", "1"}, {"title", "Summer, edited"}}).status, 303);
  const auto page = site.Request("GET", "/index.php?entry=1");
  EXPECT_TRUE(page.body.contains("Summer, edited")) << page.body.toStdString();
  EXPECT_TRUE(page.body.contains("Lovely summer")) << page.body.toStdString();
  EXPECT_TRUE(Stored(QStringLiteral("blog_news.php")).contains("Lovely summer"));
  site.Stop();
  EXPECT_EQ(site.ErrorLog(), QString()) << site.ErrorLog().toStdString();
}

// A comment refused for a full room says which room: the entry's count of comments, or the
// bytes the blog keeps for all its comments.
TEST_F(BlogServed, AFullBlogSaysWhichRoomIsFull) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  const QByteArray guard = "<?php http_response_code(404); exit; ?>\n";
  QJsonObject data = QJsonDocument::fromJson(Stored(QStringLiteral("blog_news.php")).mid(guard.size())).object();
  QJsonArray entries = data.value("entries").toArray();
  QJsonObject full = entries.first().toObject();
  QJsonArray comments;
  for (int i = 0; i < 500; ++i)
    comments.append(QJsonObject{{"id", 100 + i}, {"name", "Earlier"}, {"email", ""}, {"text", "c"}, {"date", 1700000000 + i},
                                {"replies", QJsonArray()}});
  full.insert("comments", comments);
  full.insert("id", 2);
  entries.append(full);
  data.insert("entries", entries);
  data.insert("next", 700);
  site.Write(QStringLiteral("support/saved/blog_news.php"), guard + QJsonDocument(data).toJson(QJsonDocument::Compact));
  const struct {
    const char* name;
    QByteArray limits;
    const char* entry;
    const char* says;
  } cases[] = {
      {"an entry with as many comments as it may", "", "2", "This entry holds as many comments as it may (500) and takes no more comments."},
      {"a blog whose comments fill their room", "'blogCommentBytes' => 20000,", "1",
       "The blog&#039;s comments fill all the room it keeps for them, so it takes no more comments until the owner deletes some."},
  };
  int visitor = 0;
  for (const auto& c : cases) {
    site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, " + c.limits + ");");
    const QHostAddress from = PhpTestSite::Visitor(visitor++);
    const auto r = site.RequestFrom(from, "POST", BlogScript(), {},
                                    Signed(BlogScript(), {{"action", "comment"}, {"entry", c.entry}, {"parent", "0"}, {"name", "Ada"},
                                                          {"message", "Hello"}}, from));
    EXPECT_EQ(r.status, 507) << c.name << r.body.toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << c.name << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("Hello</textarea>")) << c.name;
  }
}

// An entry or comment that is not kept (its entry removed, the room full) spends none of the
// visitor's allowance: with one post an hour, the same visitor's next post is taken once it can be.
TEST_F(BlogServed, APostThatIsNotKeptSpendsNothing) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Autumn"}}).status, 303);
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "delete"}, {"entry", "2"}}).status, 303);
  const struct {
    const char* name;
    QByteArray script;
    QByteArray refusing;  // the limits while the post cannot be kept
    QList<QPair<QByteArray, QByteArray>> refused, taken;
    int status;
  } cases[] = {
      {"a comment on a removed entry", BlogScript(), "'commentPosts' => 1",
       {{"action", "comment"}, {"entry", "2"}, {"parent", "0"}, {"name", "Ada"}, {"message", "Late"}},
       {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Ada"}, {"message", "Lovely"}}, 404},
      {"a comment past the blog's room", BlogScript(), "'commentPosts' => 1, 'blogCommentBytes' => 10",
       {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Bo"}, {"message", "Long words"}},
       {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Bo"}, {"message", "Long words"}}, 507},
      {"an entry past the guestbook's room", GuestbookScript(), "'guestbookPosts' => 1, 'guestbookBytes' => 10",
       {{"action", "sign"}, {"name", "Cy"}, {"message", "Hello"}}, {{"action", "sign"}, {"name", "Cy"}, {"message", "Hello"}}, 507},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QHostAddress from = PhpTestSite::Visitor(40 + n++);
    const QByteArray relaxed = "'minSeconds' => 0, 'commentPosts' => 1, 'guestbookPosts' => 1";
    site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array(" + relaxed + ", " + c.refusing + ");");
    for (int attempt = 0; attempt < 2; ++attempt) {
      // The stamp of the page the form was shown on: a removed entry's page shows none.
      QList<QPair<QByteArray, QByteArray>> fields = c.refused;
      fields.append(qMakePair(QByteArray("svStamp"), StampFor(c.script, {{"entry", "1"}}, from)));
      const auto r = site.RequestFrom(from, "POST", c.script, {}, Form(fields));
      EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    }
    site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array(" + relaxed + ");");
    const auto r = site.RequestFrom(from, "POST", c.script, {}, Signed(c.script, c.taken, from));
    EXPECT_EQ(r.status, 303) << "a post that was not kept spent the visitor's allowance\n" << r.body.toStdString();
    // The taken one counts.
    EXPECT_EQ(site.RequestFrom(from, "POST", c.script, {}, Signed(c.script, c.taken, from)).status, 429);
  }
  site.Stop();
  // The full guestbook told its owner so, in PHP's log; nothing else is there.
  for (const QString& line : site.ErrorLog().split(u'\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.contains(QStringLiteral("is full"))) << line.toStdString();
}

// Every Retry-After of the blog, the guestbook and the forms is the true wait: a post sent again as
// soon as the refusal said is taken, for each limit that refuses (an address's posts, its stored
// bytes, the site's cap, the owner's wrong passwords), the windows shortened to seconds.
TEST_F(BlogServed, EveryRetryAfterIsTheWaitUntilThePostIsTaken) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  int visitor = 0;
  QHostAddress from;
  const auto limits = [&](const QByteArray& own) {
    return [&, own] {
      for (const char* table : {"address_flood.php", "site_flood.php", "guestbook_visitors_flood.php", "blog_news_flood.php"})
        QFile::remove(site.Root() + QStringLiteral("/support/saved/") + QLatin1String(table));
      site.Write(QStringLiteral("support/serverKit/limits.php"),
                 "<?php return array('minSeconds' => 0, 'hourSeconds' => 2, 'daySeconds' => 3, 'ownerLoginWindow' => 2, " + own + ");");
      from = PhpTestSite::Visitor(100 + visitor++);
    };
  };
  const auto post = [&](bool sign) {
    return [&, sign] {
      const QByteArray script = sign ? GuestbookScript() : BlogScript();
      const QList<QPair<QByteArray, QByteArray>> fields{{"action", sign ? "sign" : "comment"}, {"entry", "1"}, {"parent", "0"},
                                                         {"name", "Ada"}, {"message", "Hello there"}};
      return site.RequestFrom(from, "POST", script, {}, Signed(script, fields, from));
    };
  };
  const auto posted = [](const PhpTestSite::Response& r) { return r.status == 303; };
  // The owner's login from the row's address: a wrong password, or the right one.
  const auto login = [&](bool script, bool right) {
    return [&, script, right] {
      const QByteArray path = script ? BlogScript() : GuestbookScript();
      const auto page = site.RequestFrom(from, "GET", "/index.php");
      Visitor v;
      v.Take(page);
      v.page = page.body;
      return site.RequestFrom(from, "POST", path, v.Headers(),
                              Form({{"action", "login"}, {"password", right ? kPassword.toUtf8() : QByteArray("wrong")},
                                    {"token", v.Token()}, {"back", "/index.php"}}));
    };
  };
  const auto loginTaken = [](const PhpTestSite::Response& r) { return r.status == 303 || r.status == 403; };
  // A sign-up on the form's page, as its script sends it: with the stamp the page fetched.
  const QByteArray formScript = "/support/forms/form_" + QByteArray::number(formId) + ".php";
  const auto signUp = [&] {
    const QByteArray boundary = "----svb";
    const QByteArray stamp = site.RequestFrom(from, "GET", formScript + "?stamp=1").body.trimmed();
    return site.RequestFrom(from, "POST", formScript, {{"Content-Type", "multipart/form-data; boundary=" + boundary}},
                            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\nreader@example.org\r\n--" +
                                boundary + "\r\nContent-Disposition: form-data; name=\"svStamp\"\r\n\r\n" + stamp + "\r\n--" + boundary + "--\r\n");
  };
  const auto signedUp = [](const PhpTestSite::Response& r) { return r.status == 200 || r.status == 303; };
  const std::vector<RetryAfterRow> rows = {
      {"the form: an address's posts", limits("'formPosts' => 1"), signUp, signedUp},
      {"the form: the site's cap", limits("'siteFormMails' => 1"), signUp, signedUp},
      {"the guestbook: an address's posts", limits("'guestbookPosts' => 1"), post(true), posted},
      {"the guestbook: an address's bytes", limits("'addressStoreBytes' => 30"), post(true), posted},
      {"the guestbook: the site's cap", limits("'siteGuestbookEntries' => 1"), post(true), posted},
      {"the comments: an address's posts", limits("'commentPosts' => 1"), post(false), posted},
      {"the comments: an address's bytes", limits("'addressStoreBytes' => 30"), post(false), posted},
      {"the comments: the site's cap", limits("'siteBlogComments' => 1"), post(false), posted},
      {"the blog's owner: wrong passwords", limits("'ownerLoginTries' => 1"), login(true, false), loginTaken, login(true, true)},
      {"the guestbook's owner: wrong passwords", limits("'ownerLoginTries' => 1"), login(false, false), loginTaken, login(false, true)},
  };
  for (const RetryAfterRow& row : rows) ExpectRetryAfterIsTheWait(row);
  site.Stop();
  for (const QString& line : site.ErrorLog().split(u'\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.contains(QStringLiteral("Solvanto site: The guestbook"))) << line.toStdString();
}

// A German site's blog and guestbook speak German on every page their scripts answer and in the
// owner's mails: none of the English texts of the scripts appears, on the pages, the owner's
// login and pages, and every refusal of a visitor's post or the owner's login.
TEST_F(BlogServed, AGermanSitesBlogAndGuestbookPagesAndMailsHoldNoEnglish) {
  SOLVANTO_REQUIRE_PHP();
  const QStringList english = EnglishScriptTexts();
  ASSERT_GT(english.size(), 50);
  project.Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de"));
  BuildAndServe();
  QList<QPair<QString, PhpTestSite::Response>> pages;
  const auto keep = [&](const char* name, const PhpTestSite::Response& r) { pages.append({QString::fromLatin1(name), r}); };
  Visitor owner = Owner();
  keep("the owner's page", site.Request("GET", "/index.php", owner.Headers()));
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Sommer"}}).status, 303);
  for (const QByteArray path : {"/index.php", "/index.php?entry=1", "/index.php?admin=1", "/index.php?entry=9", "/guests.php", "/guests.php?admin=1"})
    keep(path.constData(), site.Request("GET", path));
  int visitor = 0;
  const auto limits = [&](const QByteArray& own) {
    for (const char* table : {"address_flood.php", "site_flood.php"}) QFile::remove(site.Root() + QStringLiteral("/support/saved/") + QLatin1String(table));
    site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, " + own + ");");
  };
  for (const QByteArray& script : {BlogScript(), GuestbookScript()}) {
    const bool sign = script == GuestbookScript();
    QList<QPair<QByteArray, QByteArray>> fields{{"action", sign ? "sign" : "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Ada"},
                                                 {"message", "Grüße"}};
    for (const QByteArray& own : {QByteArray("'guestbookPosts' => 1, 'commentPosts' => 1"), QByteArray("'guestbookPostsDay' => 1, 'commentPostsDay' => 1"),
                                  QByteArray("'siteGuestbookEntries' => 1, 'siteBlogComments' => 1"), QByteArray("'addressStoreBytes' => 10")}) {
      limits(own);
      const QHostAddress from = PhpTestSite::Visitor(visitor++);
      keep("a first post", site.RequestFrom(from, "POST", script, {}, Signed(script, fields, from)));
      keep("a post past a limit", site.RequestFrom(from, "POST", script, {}, Signed(script, fields, from)));
    }
    RelaxLimits();
    auto faulty = fields;
    faulty.append(qMakePair(QByteArray("email"), QByteArray("keine Adresse")));
    keep("a faulty post", site.Request("POST", script, {}, Signed(script, faulty)));
    keep("a post without a stamp", site.Request("POST", script, {}, Form(fields)));
    keep("a malformed post", site.Request("POST", script, {}, "action[]=x"));
    keep("a post too large", site.Request("POST", script, {}, "action=sign&message=" + QByteArray(10 * 1024 * 1024, 'a')));
    limits("'ownerLoginTries' => 1");
    Visitor v = Open(sign ? "/guests.php?admin=1" : "/index.php?admin=1");
    keep("a wrong password", Post(v, script, {{"action", "login"}, {"password", "falsch"}}));
    keep("too many wrong passwords", Post(v, script, {{"action", "login"}, {"password", "falsch"}}));
    keep("an old page", Post(v, script, {{"action", "login"}, {"password", "falsch"}}, false));
    RelaxLimits();
  }
  keep("a missing entry's comment", site.Request("POST", BlogScript(), {},
                                                  Signed(BlogScript(), {{"action", "comment"}, {"entry", "7"}, {"parent", "0"}, {"name", "Ada"}, {"message", "Hallo"}})));
  site.Stop();
  const QString mails = Mails();
  EXPECT_TRUE(mails.contains(QStringLiteral("Subject: Der Blog nimmt in dieser Stunde keine Kommentare mehr an"))) << mails.toStdString();
  EXPECT_EQ(pages.size(), 38);
  for (const auto& [name, r] : pages) {
    const QString body = TextOfHtml(QString::fromUtf8(r.body));
    if (r.status != 303) EXPECT_TRUE(body.contains(QStringLiteral("lang=\"de\""))) << name.toStdString() << "\n" << body.left(400).toStdString();
    for (const QString& text : english) EXPECT_FALSE(body.contains(text)) << name.toStdString() << ": " << text.toStdString() << "\n" << body.toStdString();
  }
  for (const QString& text : english) EXPECT_FALSE(mails.contains(text)) << text.toStdString() << "\n" << mails.toStdString();
}

// A visitor's sign or comment that its stamp or its address's limit refuses is refused without a
// question to the captcha's service: forty posts without a stamp ask it nothing, and neither do
// posts past the address's limit; a post that passes both is checked as before.
TEST_F(BlogServed, PostsTheStampOrTheLimitsRefuseAskTheCaptchaNothing) {
  SOLVANTO_REQUIRE_PHP();
  const QString log = site.Temp() + QStringLiteral("/verify.log");
  HelperServer verify;
  ASSERT_TRUE(verify.Start(QStringLiteral("recaptcha_stub.py"), {QStringLiteral("0"), log, QStringLiteral("6LcSecret"), QStringLiteral("right")}))
      << verify.Errors().toStdString();
  for (claPageArea* area : {blog, guestbook}) {
    area->Dyn().Assign(claCaptcha::kUseCaptcha, true);
    area->Dyn().Assign(claCaptcha::kReCaptchaPublicKey, QStringLiteral("6LcPublic"));
    area->Dyn().Assign(claCaptcha::kReCaptchaPrivateKey, QStringLiteral("6LcSecret"));
  }
  const QString before = claCaptcha::VerifyAddress();
  claCaptcha::SetVerifyAddress(QStringLiteral("http://127.0.0.1:%1/siteverify").arg(verify.Port()));
  BuildAndServe();
  claCaptcha::SetVerifyAddress(before);
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, 'guestbookPosts' => 1, 'commentPosts' => 1);");
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  const auto asked = [&] { return int(ReadBytes(log).count('\n')); };
  const struct {
    const char* name;
    QByteArray script;
    QList<QPair<QByteArray, QByteArray>> fields;
  } cases[] = {
      {"the guestbook", GuestbookScript(), {{"action", "sign"}, {"name", "Cy"}, {"message", "Hello"}, {"g-recaptcha-response", "right"}}},
      {"a blog comment", BlogScript(),
       {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Ada"}, {"message", "Lovely"}, {"g-recaptcha-response", "right"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QHostAddress from = PhpTestSite::Visitor(60 + n++);
    const int first = asked();
    for (int i = 0; i < 40; ++i) {
      QList<QPair<QByteArray, QByteArray>> fields = c.fields;
      if (i % 2) fields.append(qMakePair(QByteArray("svStamp"), QByteArray("1700000000-") + QByteArray(16, 'b') + '-' + QByteArray(64, 'a')));
      const auto r = site.RequestFrom(from, "POST", c.script, {}, Form(fields));
      EXPECT_EQ(r.status, 400) << r.body.toStdString();
    }
    EXPECT_EQ(asked(), first) << "posts without a fair stamp asked the captcha's service";
    // A fair post is checked and taken; past the address's limit nothing more is asked.
    const auto taken = site.RequestFrom(from, "POST", c.script, {}, Signed(c.script, c.fields, from));
    EXPECT_EQ(taken.status, 303) << taken.body.toStdString();
    EXPECT_EQ(asked(), first + 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(site.RequestFrom(from, "POST", c.script, {}, Signed(c.script, c.fields, from)).status, 429);
    EXPECT_EQ(asked(), first + 1) << "posts past the address's limit asked the captcha's service";
  }
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A wrong answer to the captcha is judged by its service once and costs the visitor's address a
// post, at each place a visitor answers it (a sign, a blog comment, a form): its stamp is spent,
// so that sending it again asks the service nothing, and two wrong answers use up an address's
// two posts an hour, so that its right answer then is refused too. An answer the service was not
// asked about (none given) spends nothing.
TEST_F(BlogServedLimits, AWrongCaptchaAnswerSpendsItsStampAndCountsAsAPost) {
  SOLVANTO_REQUIRE_PHP();
  const QString log = site.Temp() + QStringLiteral("/verify.log");
  HelperServer verify;
  ASSERT_TRUE(verify.Start(QStringLiteral("recaptcha_stub.py"), {QStringLiteral("0"), log, QStringLiteral("6LcSecret"), QStringLiteral("right")}))
      << verify.Errors().toStdString();
  for (claDynamicVariables* d : {&blog->Dyn(), &guestbook->Dyn(), &signupForm->Dyn()}) {
    d->Assign(claCaptcha::kUseCaptcha, true);
    d->Assign(claCaptcha::kReCaptchaPublicKey, QStringLiteral("6LcPublic"));
    d->Assign(claCaptcha::kReCaptchaPrivateKey, QStringLiteral("6LcSecret"));
  }
  const QString before = claCaptcha::VerifyAddress();
  claCaptcha::SetVerifyAddress(QStringLiteral("http://127.0.0.1:%1/siteverify").arg(verify.Port()));
  BuildAndServe();
  claCaptcha::SetVerifyAddress(before);
  site.Write(QStringLiteral("support/serverKit/limits.php"),
             "<?php return array('minSeconds' => 0, 'guestbookPosts' => 2, 'commentPosts' => 2, 'formPosts' => 2);");
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  const auto asked = [&] { return int(ReadBytes(log).count('\n')); };
  const struct {
    const char* name;
    QByteArray script;
    QList<QPair<QByteArray, QByteArray>> fields;
    bool mails;  // whether a post taken is a mail (the form's), else an entry (303)
  } cases[] = {
      {"the guestbook", GuestbookScript(), {{"action", "sign"}, {"name", "Cy"}, {"message", "Hello"}}, false},
      {"a blog comment", BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Ada"}, {"message", "Lovely"}}, false},
      {"the form", FormScript(), {{"email", "ada@example.org"}}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QHostAddress from = PhpTestSite::Visitor(80 + n++);
    // Whether a post of `fields` from `who` was taken.
    const auto taken = [&](const QHostAddress& who, const QList<QPair<QByteArray, QByteArray>>& fields) {
      const int mailed = int(Mails().count(QStringLiteral("===END===")));
      const PhpTestSite::Response r = site.RequestFrom(who, "POST", c.script, {}, Form(fields));
      return c.mails ? Mails().count(QStringLiteral("===END===")) > mailed : r.status == 303;
    };
    const auto post = [&](const QByteArray& withStamp, const QByteArray& answer) {
      QList<QPair<QByteArray, QByteArray>> fields = c.fields;
      fields.append(qMakePair(QByteArray("svStamp"), withStamp));
      if (!answer.isEmpty()) fields.append(qMakePair(QByteArray("g-recaptcha-response"), answer));
      return taken(from, fields);
    };
    const auto freshStamp = [&] {
      if (c.script == FormScript()) return site.RequestFrom(from, "GET", FormScript() + "?stamp=1").body.trimmed();
      return StampFor(c.script, c.fields, from);
    };
    const int first = asked();
    // No answer: nothing is asked and nothing spent.
    const QByteArray unanswered = freshStamp();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(post(unanswered, {}));
    EXPECT_EQ(asked(), first);
    // A wrong answer is asked once: its stamp is spent.
    const QByteArray once = freshStamp();
    EXPECT_FALSE(post(once, "wrong"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(post(once, "right"));
    EXPECT_EQ(asked(), first + 1) << "a spent stamp asked the captcha's service again";
    // A second wrong answer uses up the address's two posts: its right answer is refused.
    EXPECT_FALSE(post(freshStamp(), "wrong"));
    EXPECT_FALSE(post(freshStamp(), "right"));
    EXPECT_EQ(asked(), first + 2);
    // Another address is served.
    const QHostAddress other = PhpTestSite::Visitor(90 + n);
    QList<QPair<QByteArray, QByteArray>> fields = c.fields;
    fields.append(qMakePair(QByteArray("g-recaptcha-response"), QByteArray("right")));
    fields.append(qMakePair(QByteArray("svStamp"), c.script == FormScript() ? site.RequestFrom(other, "GET", FormScript() + "?stamp=1").body.trimmed()
                                                                           : StampFor(c.script, c.fields, other)));
    EXPECT_TRUE(taken(other, fields));
  }
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// The owner's notice that the site's comments are used up is one of the blog's open matters, tried
// after the page: with the owner's mail server holding every conversation (a greeting that never
// ends), the refused commenter's page is whole while the server still holds the notice's
// conversation, every other refused commenter's page too, and the notice is tried once, not once
// per refused commenter.
TEST_F(BlogServed, TheOwnersNoticeOnAStalledMailServerHoldsNoRefusedCommenter) {
  SOLVANTO_REQUIRE_PHP();
  const QString log = site.Temp() + QStringLiteral("/smtp.log");
  HelperServer smtp;
  ASSERT_TRUE(smtp.Start(QStringLiteral("network_trickle.py"), {QStringLiteral("0"), log, QStringLiteral("greet"), QStringLiteral("0.3")}))
      << smtp.Errors().toStdString();
  claDynamicVariables& b = blog->Dyn();
  b.Assign(u"BlogUseSmtp", true);
  b.Assign(u"BlogSmtpServer", QStringLiteral("127.0.0.1:%1").arg(smtp.Port()));
  b.Assign(u"BlogSmtpUser", QStringLiteral("news-user"));
  b.Assign(u"BlogSmtpPassword", QStringLiteral("pw"));
  // Workers, so that a request the site's follower holds holds no other visitor's.
  qputenv("PHP_CLI_SERVER_WORKERS", "4");
  BuildAndServe();
  qunsetenv("PHP_CLI_SERVER_WORKERS");
  Visitor owner = Owner();
  ASSERT_EQ(Post(owner, BlogScript(), {{"action", "save"}, {"title", "Summer"}}).status, 303);
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('minSeconds' => 0, 'siteBlogComments' => 1);");
  const auto comment = [&](int visitor, const std::function<bool()>& giveUp) {
    const QHostAddress from = PhpTestSite::Visitor(300 + visitor);
    return site.RequestFrom(from, "POST", BlogScript(), {},
                            Signed(BlogScript(), {{"action", "comment"}, {"entry", "1"}, {"parent", "0"}, {"name", "Ada"},
                                                  {"message", "Hello " + QByteArray::number(visitor)}}, from),
                            giveUp);
  };
  const auto notGone = [&] { return QuestionsEnded(log) > 0; };
  ASSERT_EQ(comment(0, notGone).status, 303);
  const PhpTestSite::Response refused = comment(1, notGone);
  EXPECT_FALSE(refused.abandoned) << "the refused commenter waited on the owner's mail server";
  EXPECT_EQ(refused.status, 503) << refused.body.toStdString();
  EXPECT_TRUE(refused.body.contains("no more comments")) << refused.body.toStdString();
  EXPECT_WAIT_FOR(MostOpenAtOnce(log) > 0, kEventTurn, "the owner's notice at the mail server");
  for (int v = 2; v < 6; ++v) {
    const PhpTestSite::Response again = comment(v, notGone);
    EXPECT_FALSE(again.abandoned) << "refused commenter " << v << " waited on the owner's mail server";
    EXPECT_EQ(again.status, 503) << again.body.toStdString();
  }
  EXPECT_EQ(QuestionsEnded(log), 0) << "the mail server let the notice go before the pages came";
  // The notice's try ends within its bound; the refused commenters after it start no other.
  EXPECT_WAIT_FOR(QuestionsEnded(log) == 1, kEventTurn, "the notice's try to end at its bound");
  EXPECT_WAIT_FOR(!Stored(QStringLiteral("outside_waits.php")).contains("\"later|"), kEventTurn, "the blog's follower to end");
  EXPECT_EQ(comment(6, {}).status, 503);
  EXPECT_WAIT_FOR(!Stored(QStringLiteral("outside_waits.php")).contains("\"later|"), kEventTurn, "the blog's follower to end");
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count("begin "), 1) << "the notice was tried once per refused commenter";
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}
