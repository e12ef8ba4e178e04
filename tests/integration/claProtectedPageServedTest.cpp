// The site of a protected, redirected folder page exported for real (as the site build writes it,
// support scripts and all) and served by PHP's own web server, asked by plain HTTP requests as a
// browser would: who gets past the login of the page and its sub-page, where the redirect rules
// send which visitor, and hostile texts of the login box.
#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include "PhpTestSite.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using Fixtures = claSiteFixtures;
using Response = PhpTestSite::Response;

const QByteArray kSessionCookie = "PHPSESSID";
const QByteArray kRedirectOffCookie = "solvantoRedirectOff";

const char* const kIphone =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.1 Mobile/15E148 Safari/604.1";
const char* const kWindows =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";

// What of an exported page tells it apart from a login page: its title and the wrapper of its item.
struct PageMarks {
  QByteArray path;   // the address on the server, from the site's root
  QByteArray title;  // "<title>...</title>"
  QByteArray item;   // the item wrapper's class ending its class attribute
};

PageMarks MarksOf(const claPage& page, const QString& file, const QString& root) {
  const claPageItem& item = *page.Area.back()->Space.front()->Item.back();
  return {'/' + QDir(root).relativeFilePath(file).toUtf8(), "<title>" + page.Dyn().GetString(u"Title").toUtf8() + "</title>",
          "pageItem" + QByteArray::number(item.Dyn().GetInt(u"Id")) + '"'};
}

bool Shows(const Response& r, const PageMarks& page) { return r.body.contains(page.title) || r.body.contains(page.item); }

QByteArray LoginForm(const QString& password, const QString* user = nullptr) {
  QByteArray form = "solvantoLoginOk=1&solvantoLoginPassword=" + QUrl::toPercentEncoding(password);
  if (user) form += "&solvantoLoginUser=" + QUrl::toPercentEncoding(*user);
  return form;
}

// One exported Fixture B on its own server, shared by the tests of a group: exporting hashes the
// passwords with bcrypt, which is slow by design.
struct ServedSite {
  PhpTestSite site;
  PageMarks plain, members, inside, phone, french;
  QStringList files;  // every exported file, relative to the site's root

  // Builds Fixture B, lets `adjust` change it, exports every page into the site's folder, checks
  // that every exported page and script is valid PHP, and starts the server.
  static std::unique_ptr<ServedSite> Make(const std::function<void(Fixtures::FixtureB&, const PhpTestSite&)>& adjust) {
    auto served = std::make_unique<ServedSite>();
    claProject project;
    Fixtures::FixtureB b = Fixtures::BuildFixtureB(project);
    if (adjust) adjust(b, served->site);
    const QString root = served->site.Root();
    const claExportedPages out = claExportPages(project, root);
    const std::vector<claPage*> pages = {b.plain, b.members, b.inside, b.phone, b.french};
    if (out.files.size() != qsizetype(pages.size())) {
      ADD_FAILURE() << "exported " << out.files.size() << " pages";
      return nullptr;
    }
    PageMarks* marks[] = {&served->plain, &served->members, &served->inside, &served->phone, &served->french};
    for (size_t i = 0; i < pages.size(); ++i) *marks[i] = MarksOf(*pages[i], out.files[qsizetype(i)], root);

    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = QDir(root).relativeFilePath(it.next());
      served->files << file;
      const QString suffix = QFileInfo(file).suffix();
      if (suffix == u"php" || suffix == u"html") {
        EXPECT_EQ(served->site.LintErrors(file), QString()) << file.toStdString();
      }
    }
    // The cases try more wrong passwords than the site lets one address try in a row.
    served->site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('loginTries' => 1000);");
    QString why;
    if (!served->site.Start(&why)) {
      ADD_FAILURE() << why.toStdString();
      return nullptr;
    }
    return served;
  }

  // PHP logged nothing and nothing hostile ran.
  void CheckClean() {
    site.Stop();
    EXPECT_EQ(site.ErrorLog(), QString());
    EXPECT_FALSE(QFileInfo::exists(site.Marker()));
  }

  Response Get(const QByteArray& path, const QByteArray& session = {}, PhpTestSite::Headers headers = {}) const {
    if (!session.isEmpty()) headers.append({"Cookie", kSessionCookie + '=' + session});
    return site.Request("GET", path, headers);
  }
  Response Post(const QByteArray& path, const QByteArray& session, const QByteArray& form) const {
    return site.Request("POST", path, {{"Cookie", kSessionCookie + '=' + session}}, form);
  }
  // A new visitor's first look at a page: the session it got with the login page.
  QByteArray FirstVisit(const PageMarks& page) const {
    const Response r = Get(page.path);
    EXPECT_EQ(r.status, 200) << page.path.toStdString();
    EXPECT_FALSE(Shows(r, page)) << page.path.toStdString();
    return r.Cookie(kSessionCookie);
  }
};

// Logs in to `page` with `form` from a new session. Checks what every login must do: a refusal
// shows the login page again without the content; an admission answers 303 back to the page with
// a new session id, under which the page shows, while the id from before the login stays locked
// out. Answers the session after the login (empty when refused) and the session before it.
std::pair<QByteArray, QByteArray> TryLogin(const ServedSite& s, const PageMarks& page, const QByteArray& form,
                                           bool admitted, const char* name) {
  const QByteArray before = s.FirstVisit(page);
  EXPECT_FALSE(before.isEmpty()) << name;
  const Response r = s.Post(page.path, before, form);
  if (!admitted) {
    EXPECT_EQ(r.status, 200) << name;
    EXPECT_FALSE(Shows(r, page)) << name;
    EXPECT_TRUE(r.body.contains("solvantoLoginPassword")) << name << ": the login page again";
    EXPECT_FALSE(Shows(s.Get(page.path, before), page)) << name;
    return {{}, before};
  }
  EXPECT_EQ(r.status, 303) << name;
  EXPECT_EQ(r.Header("Location"), page.path) << name;
  const QByteArray after = r.Cookie(kSessionCookie);
  EXPECT_FALSE(after.isEmpty()) << name;
  EXPECT_NE(after, before) << name << ": the session id must change at login";
  const Response shown = s.Get(page.path, after);
  EXPECT_EQ(shown.status, 200) << name;
  EXPECT_TRUE(shown.body.contains(page.title)) << name;
  EXPECT_TRUE(shown.body.contains(page.item)) << name;
  EXPECT_FALSE(Shows(s.Get(page.path, before), page)) << name << ": the id before the login is void";
  return {after, before};
}

// --- Fixture B as it is, with a third rule for visitors on the www host.

class ProtectedPageServed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (PhpTestSite::Php().isEmpty()) return;
    // The texts a site gets from the program's language, the login page's way back among them.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    served = ServedSite::Make([](Fixtures::FixtureB& b, const PhpTestSite&) {
      claDynamicVariables& d = b.members->Dyn();
      d.Assign(u"HasRedirect3", true);
      d.Assign(u"RedirectType3", QStringLiteral("connectionDomainWww"));
      d.Assign(u"RedirectLink3", Fixtures::PageLink(*b.plain));
    }).release();
  }
  static void TearDownTestSuite() {
    if (!served) return;
    served->CheckClean();
    delete served;
    served = nullptr;
  }
  void SetUp() override {
    SOLVANTO_REQUIRE_PHP();
    ASSERT_NE(served, nullptr);
  }
  static ServedSite* served;
};
ServedSite* ProtectedPageServed::served = nullptr;

TEST_F(ProtectedPageServed, ExportWritesThePagesAndTheirSupportScripts) {
  EXPECT_EQ(served->members.path, "/members/index.php");
  EXPECT_EQ(served->inside.path, "/members/inside.php");
  for (const char* script : {"support/redirect/index.php", "support/passwordProtection/passwordProtectionTop.php",
                             "support/passwordProtection/passwordProtectionBottom.php"})
    EXPECT_TRUE(served->files.contains(QString::fromLatin1(script))) << script;
  // The plain pages need no PHP and show as they are.
  for (const PageMarks* page : {&served->plain, &served->phone, &served->french}) {
    const Response r = served->Get(page->path);
    EXPECT_EQ(r.status, 200) << page->path.toStdString();
    EXPECT_TRUE(r.body.contains(page->item)) << page->path.toStdString();
  }
}

// Nothing of the protected page or its sub-page goes out without a login, in the folder's address
// too; each user of the list gets in with the own password only, and a login on the page opens
// its sub-page under the same session, not under the session from before.
// The login page stands in for the page at its address, for crawlers too: it is kept out of the
// index, has a heading and a main landmark, and a visitor without the password finds the way back
// to the site's start page. Pages at the site's top level and one folder down alike.
TEST_F(ProtectedPageServed, TheLoginPageIsAPageOfItsOwnWithAWayBack) {
  const ServedSite& s = *served;
  for (const PageMarks* page : {&s.members, &s.inside}) {
    SCOPED_TRACE(page->path.toStdString());
    const Response r = s.Get(page->path);
    ASSERT_EQ(r.status, 200);
    const QString body = QString::fromUtf8(r.body);
    EXPECT_TRUE(body.contains(u"<meta name=\"robots\" content=\"noindex\">")) << body.toStdString();
    EXPECT_EQ(body.count(u"<h1"), 1) << body.toStdString();
    const qsizetype main = body.indexOf(u"<main>");
    const qsizetype form = body.indexOf(u"<form");
    EXPECT_TRUE(main >= 0 && main < form && form < body.indexOf(u"</main>")) << body.toStdString();
    const QRegularExpression back(QStringLiteral("<a href=\"([^\"]*)\">Back to the website</a>"));
    const QRegularExpressionMatch m = back.match(body);
    ASSERT_TRUE(m.hasMatch()) << body.toStdString();
    const QUrl here(QStringLiteral("http://%1").arg(s.site.Host()) + QString::fromUtf8(page->path));
    EXPECT_EQ(here.resolved(QUrl(m.captured(1))).path(), QStringLiteral("/")) << m.captured(1).toStdString();
  }
}

TEST_F(ProtectedPageServed, OnlyListedUsersWithTheirOwnPasswordGetIn) {
  const ServedSite& s = *served;
  for (const QByteArray& path : {QByteArray("/members/"), s.members.path, s.inside.path}) {
    const Response r = s.Get(path);
    EXPECT_EQ(r.status, 200) << path.toStdString();
    EXPECT_TRUE(r.body.contains("name=\"solvantoLoginUser\"")) << path.toStdString();
    for (const PageMarks* page : {&s.members, &s.inside}) EXPECT_FALSE(Shows(r, *page)) << path.toStdString();
  }

  const QString anna = QStringLiteral("anna"), bernd = QStringLiteral("bernd"), carl = QStringLiteral("carl");
  const QString empty;
  struct Case {
    const char* name;
    QByteArray form;
    bool admitted;
  };
  const QList<Case> cases = {
      {"anna, right", LoginForm(QStringLiteral("Anna-Pass-1"), &anna), true},
      {"bernd, right", LoginForm(QStringLiteral("Bernd-Pass-2"), &bernd), true},
      {"anna with bernd's password", LoginForm(QStringLiteral("Bernd-Pass-2"), &anna), false},
      {"bernd with anna's password", LoginForm(QStringLiteral("Anna-Pass-1"), &bernd), false},
      {"anna, wrong", LoginForm(QStringLiteral("anna-pass-1"), &anna), false},
      {"anna, empty", LoginForm(QString(), &anna), false},
      {"unknown user, a listed password", LoginForm(QStringLiteral("Anna-Pass-1"), &carl), false},
      {"no user name", LoginForm(QStringLiteral("Anna-Pass-1"), &empty), false},
      {"no user field", LoginForm(QStringLiteral("Anna-Pass-1")), false},
      {"the whole list line as the password", LoginForm(QStringLiteral("anna\tAnna-Pass-1"), &anna), false},
  };
  for (const Case& c : cases) {
    const auto [after, before] = TryLogin(s, s.members, c.form, c.admitted, c.name);
    const QByteArray session = c.admitted ? after : before;
    const Response sub = s.Get(s.inside.path, session);
    EXPECT_EQ(sub.status, 200) << c.name;
    if (c.admitted) {
      EXPECT_TRUE(sub.body.contains(s.inside.item)) << c.name << ": the sub-page opens with the page's login";
      EXPECT_TRUE(sub.body.contains(s.inside.title)) << c.name;
      EXPECT_FALSE(Shows(s.Get(s.inside.path, before), s.inside)) << c.name;
    } else {
      EXPECT_FALSE(Shows(sub, s.inside)) << c.name;
    }
  }

  // The sub-page takes the same login itself, and it opens the page above as well.
  const auto [in, before] = TryLogin(s, s.inside, LoginForm(QStringLiteral("Bernd-Pass-2"), &bernd), true, "sub-page");
  EXPECT_TRUE(Shows(s.Get(s.members.path, in), s.members));
  EXPECT_FALSE(Shows(s.Get(s.members.path, before), s.members));
}

// The rules in their order: a phone goes to the phone page whatever its language, a French
// desktop to the French page, a desktop on the www host to the start page; anyone else stays and
// meets the login. Each address is where the exported target page lies, seen from the page.
TEST_F(ProtectedPageServed, RedirectRulesSendEachVisitorToTheExportedTarget) {
  const ServedSite& s = *served;
  struct Case {
    const char* name;
    PhpTestSite::Headers headers;
    const PageMarks* target;  // nullptr: the page stays
  };
  const QList<Case> cases = {
      {"phone, German, bare host", {{"User-Agent", kIphone}, {"Accept-Language", "de-DE,de;q=0.9"}, {"Host", "example.com"}},
       &s.phone},
      {"phone, French, www host", {{"User-Agent", kIphone}, {"Accept-Language", "fr"}, {"Host", "www.example.com"}},
       &s.phone},
      {"desktop, French, bare host", {{"User-Agent", kWindows}, {"Accept-Language", "fr-FR,fr;q=0.9"}, {"Host", "example.com"}},
       &s.french},
      {"desktop, French, www host", {{"User-Agent", kWindows}, {"Accept-Language", "fr"}, {"Host", "www.example.com"}},
       &s.french},
      {"desktop, German, www host", {{"User-Agent", kWindows}, {"Accept-Language", "de"}, {"Host", "www.example.com"}},
       &s.plain},
      {"desktop, German, bare host", {{"User-Agent", kWindows}, {"Accept-Language", "de"}, {"Host", "example.com"}},
       nullptr},
      {"desktop, French second, bare host",
       {{"User-Agent", kWindows}, {"Accept-Language", "de, fr;q=0.5"}, {"Host", "example.com"}}, nullptr},
      {"no agent, no language, bare host", {{"Host", "example.com"}}, nullptr},
  };
  for (const QByteArray& path : {QByteArray("/members/"), s.members.path}) {
    for (const Case& c : cases) {
      const Response r = s.Get(path, {}, c.headers);
      const std::string name = std::string(c.name) + " at " + path.toStdString();
      if (!c.target) {
        EXPECT_EQ(r.status, 200) << name;
        EXPECT_FALSE(r.HasHeader("Location")) << name;
        EXPECT_TRUE(r.body.contains("solvantoLoginPassword")) << name;
        EXPECT_FALSE(Shows(r, s.members)) << name;
        continue;
      }
      EXPECT_EQ(r.status, 302) << name;
      const QByteArray location = r.Header("Location");
      EXPECT_TRUE(QUrl(QString::fromUtf8(location)).isRelative()) << name << ": " << location.toStdString();
      const QString resolved = QUrl(QStringLiteral("http://example.com") + QString::fromUtf8(path))
                                   .resolved(QUrl(QString::fromUtf8(location)))
                                   .path();
      // The address of an index file may be its folder's (the project's short paths).
      const QByteArray folder = c.target->path.left(c.target->path.lastIndexOf('/') + 1);
      const bool index = c.target->path.mid(folder.size()).startsWith("index.");
      EXPECT_TRUE(resolved.toUtf8() == c.target->path || (index && resolved.toUtf8() == folder))
          << name << ": " << location.toStdString();
      const Response target = s.Get(resolved.toUtf8());
      EXPECT_EQ(target.status, 200) << name;
      EXPECT_TRUE(target.body.contains(c.target->item)) << name;
    }
  }
}

// "?deactivateredirect" keeps a phone on the page, which then asks for the login like any other
// visit; the cookie it sets keeps the phone there on later visits, and after the login it sees
// the page itself.
TEST_F(ProtectedPageServed, DeactivatedRedirectShowsTheLoginThenThePage) {
  const ServedSite& s = *served;
  const PhpTestSite::Headers phone = {{"User-Agent", kIphone}, {"Host", "example.com"}};
  const Response off = s.Get(s.members.path + "?deactivateredirect", {}, phone);
  EXPECT_EQ(off.status, 200);
  EXPECT_FALSE(off.HasHeader("Location"));
  EXPECT_TRUE(off.body.contains("name=\"solvantoLoginUser\""));
  EXPECT_FALSE(Shows(off, s.members));
  EXPECT_EQ(off.Cookie(kRedirectOffCookie), "1");
  const QByteArray session = off.Cookie(kSessionCookie);
  ASSERT_FALSE(session.isEmpty());

  const QByteArray cookies = kRedirectOffCookie + "=1; " + kSessionCookie + '=' + session;
  PhpTestSite::Headers again = phone;
  again.append({"Cookie", cookies});
  const Response later = s.site.Request("GET", s.members.path, again);
  EXPECT_EQ(later.status, 200);
  EXPECT_FALSE(Shows(later, s.members));

  const QString anna = QStringLiteral("anna");
  const Response login = s.site.Request("POST", s.members.path + "?deactivateredirect", again,
                                        LoginForm(QStringLiteral("Anna-Pass-1"), &anna));
  ASSERT_EQ(login.status, 303);
  EXPECT_EQ(login.Header("Location"), s.members.path + "?deactivateredirect");
  PhpTestSite::Headers in = phone;
  in.append({"Cookie", kRedirectOffCookie + "=1; " + kSessionCookie + '=' + login.Cookie(kSessionCookie)});
  const Response page = s.site.Request("GET", s.members.path, in);
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains(s.members.item));

  // Without the cookie the same logged-in phone is sent on, as the rule says.
  in.removeLast();
  in.append({"Cookie", kSessionCookie + '=' + login.Cookie(kSessionCookie)});
  EXPECT_EQ(s.site.Request("GET", s.members.path, in).status, 302);
}

// --- The same page protected by a single password.

class SinglePasswordPageServed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (PhpTestSite::Php().isEmpty()) return;
    served = ServedSite::Make([](Fixtures::FixtureB& b, const PhpTestSite&) {
      claDynamicVariables& d = b.members->Dyn();
      d.Assign(u"PasswordProtectionType", qint64(0));
      d.Assign(u"PasswordProtectionPassword", QStringLiteral("Geheim wört 9"));
    }).release();
  }
  static void TearDownTestSuite() {
    if (!served) return;
    served->CheckClean();
    delete served;
    served = nullptr;
  }
  void SetUp() override {
    SOLVANTO_REQUIRE_PHP();
    ASSERT_NE(served, nullptr);
  }
  static ServedSite* served;
};
ServedSite* SinglePasswordPageServed::served = nullptr;

TEST_F(SinglePasswordPageServed, OnlyThePasswordGetsIn) {
  const ServedSite& s = *served;
  const Response first = s.Get(s.members.path);
  EXPECT_TRUE(first.body.contains("name=\"solvantoLoginPassword\""));
  EXPECT_FALSE(first.body.contains("solvantoLoginUser")) << "a single password asks for no user name";

  const QString anna = QStringLiteral("anna");
  struct Case {
    const char* name;
    QByteArray form;
    bool admitted;
  };
  const QList<Case> cases = {
      {"right", LoginForm(QStringLiteral("Geheim wört 9")), true},
      {"right, with a user name sent along", LoginForm(QStringLiteral("Geheim wört 9"), &anna), true},
      {"other case", LoginForm(QStringLiteral("geheim wört 9")), false},
      {"right plus a space", LoginForm(QStringLiteral("Geheim wört 9 ")), false},
      {"empty", LoginForm(QString()), false},
      {"a password of the user list the page had", LoginForm(QStringLiteral("Anna-Pass-1"), &anna), false},
  };
  for (const Case& c : cases) {
    const auto [after, before] = TryLogin(s, s.members, c.form, c.admitted, c.name);
    if (c.admitted) {
      EXPECT_TRUE(Shows(s.Get(s.inside.path, after), s.inside)) << c.name;
    } else {
      EXPECT_FALSE(Shows(s.Get(s.inside.path, before), s.inside)) << c.name;
    }
  }
}

// The store of wrong tries, filled by 300,000 addresses, stays within its bound and still lets the
// right password in. Every login reads only its own record: its cost and the server's memory are
// the same at 100 addresses as at 300,000 (the figures are printed, as a benchmark).
TEST_F(SinglePasswordPageServed, ThrottleStoreAtItsBoundStillLetsTheRightPasswordIn) {
  const ServedSite& s = *served;
  const QString table = s.site.Root() + QStringLiteral("/support/saved/login_flood.php");
  // Wrong tries of many addresses, recorded by the site's own code in one PHP process.
  const auto fill = [&](int from, int to) {
    const QString filler = s.site.Temp() + QStringLiteral("/fill.php");
    QFile f(filler);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?php require " + PhpSingleQuoted(s.site.Root() + QStringLiteral("/support/serverKit/store.php")) + ";\n"
            "for ($i = (int)$argv[1]; $i < (int)$argv[2]; $i++) {\n"
            "  $_SERVER['REMOTE_ADDR'] = long2ip(0x0A000000 + $i);\n"
            "  sv_flood_ok('login', 'members', 5, 900);\n"
            "}\n");
    f.close();
    QProcess php;
    php.start(PhpTestSite::Php(), {QStringLiteral("-n"), filler, QString::number(from), QString::number(to)});
    ASSERT_TRUE(php.waitForFinished(-1));
    ASSERT_EQ(php.exitCode(), 0) << php.readAll().toStdString();
  };
  const auto logins = [&](const char* when) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
      const Response first = s.site.RequestFrom(PhpTestSite::Visitor(1000 + i), "GET", s.members.path);
      const QByteArray session = first.Cookie(kSessionCookie);
      const Response wrong = s.site.RequestFrom(PhpTestSite::Visitor(1000 + i), "POST", s.members.path,
                                                {{"Cookie", kSessionCookie + '=' + session}}, LoginForm(QStringLiteral("wrong")));
      EXPECT_FALSE(Shows(wrong, s.members)) << when;
    }
    const auto [after, before] = TryLogin(s, s.members, LoginForm(QStringLiteral("Geheim wört 9")), true, when);
    EXPECT_FALSE(after.isEmpty()) << when;
    std::printf("[ benchmark ] 21 logins with %s throttled addresses: %lld ms, server peak %lld KiB, store %lld bytes\n", when,
                timer.elapsed(), s.site.PeakMemoryKiB(), QFileInfo(table).size());
  };
  fill(0, 100);
  logins("100");
  const qint64 small = QFileInfo(table).size();
  fill(100, 300000);
  const qint64 bound = QFileInfo(table).size();
  EXPECT_LE(bound, 1 << 20);
  logins("300,000");
  EXPECT_EQ(QFileInfo(table).size(), bound);  // full: new addresses take the place of the longest idle
  EXPECT_GE(bound, small);
  // The memory a login takes does not grow with the store.
  EXPECT_LT(s.site.PeakMemoryKiB(), 64 * 1024);
}

// --- Hostile texts in the login box and the user names.

// What could end a PHP literal, interpolate, close the PHP block, run code or break out of the
// markup, if any of it reached the page unescaped.
QString Hostile(const QString& marker) {
  return QStringLiteral("' \\ \\' \" $x {$x} ${x} ?> <?php touch('%1'); ?> '.touch('%1').' \".touch('%1').\" "
                        "{${touch('%1')}} </script><script>alert(1)</script> & &amp;")
      .arg(marker);
}

class HostileProtectionTextsServed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (PhpTestSite::Php().isEmpty()) return;
    served = ServedSite::Make([](Fixtures::FixtureB& b, const PhpTestSite& site) {
      claDynamicVariables& d = b.members->Dyn();
      const QString h = Hostile(site.Marker());
      d.Assign(u"PasswordProtectionCaption", QString(h + u"C"));
      d.Assign(u"PasswordProtectionOkButton", QString(h + u"O"));
      d.Assign(u"PasswordProtectionHasCancelButton", true);
      d.Assign(u"PasswordProtectionCancelButton", QString(h + u"X"));
      d.Assign(u"PasswordProtectionPlaceholderUsername", QString(h + u"U"));
      d.Assign(u"PasswordProtectionPlaceholderPassword", QString(h + u"P"));
      d.Assign(u"PasswordProtectionPasswordList", QString(h + u"N\tN-pass\r" + h + u"M\tM-pass\rplain\tplain-pass"));
    }).release();
  }
  static void TearDownTestSuite() {
    if (!served) return;
    served->CheckClean();
    delete served;
    served = nullptr;
  }
  void SetUp() override {
    SOLVANTO_REQUIRE_PHP();
    ASSERT_NE(served, nullptr);
  }
  static ServedSite* served;
};
ServedSite* HostileProtectionTextsServed::served = nullptr;

TEST_F(HostileProtectionTextsServed, TextsShowUnchangedAndNothingRuns) {
  const ServedSite& s = *served;
  const QByteArray h = Hostile(s.site.Marker()).toUtf8();
  const QString hostileName = QString::fromUtf8(h + 'N');
  const Response r = s.Post(s.members.path, s.FirstVisit(s.members), LoginForm(QStringLiteral("wrong"), &hostileName));
  EXPECT_EQ(r.status, 200);
  const QList<QByteArray> shown = {
      "<title>" + HtmlEscaped(h + 'C') + "</title>",
      HtmlEscaped(h + 'C') + "</h1>",
      "placeholder=\"" + HtmlEscaped(h + 'U') + '"',
      "placeholder=\"" + HtmlEscaped(h + 'P') + '"',
      '>' + HtmlEscaped(h + 'O') + "</button>",
      '>' + HtmlEscaped(h + 'X') + "</button>",
  };
  for (const QByteArray& text : shown) EXPECT_TRUE(r.body.contains(text)) << text.toStdString();
  EXPECT_FALSE(r.body.contains("<script>"));
  EXPECT_FALSE(Shows(r, s.members));

  // Cancel leaves for the site's start page, from the sub-folder of the exported page.
  const Response cancel = s.Post(s.members.path, s.FirstVisit(s.members), "solvantoLoginCancel=1");
  EXPECT_EQ(cancel.status, 303);
  const QString start = QUrl(QStringLiteral("http://example.com") + QString::fromUtf8(s.members.path))
                            .resolved(QUrl(QString::fromUtf8(cancel.Header("Location"))))
                            .path();
  EXPECT_EQ(start, QStringLiteral("/")) << cancel.Header("Location").toStdString();
  EXPECT_TRUE(s.Get(start.toUtf8()).body.contains(s.plain.item));

  // Each hostile user gets in with the own name and password, not with the other's.
  const QString other = QString::fromUtf8(h + 'M');
  TryLogin(s, s.members, LoginForm(QStringLiteral("N-pass"), &hostileName), true, "hostile user N");
  TryLogin(s, s.members, LoginForm(QStringLiteral("M-pass"), &other), true, "hostile user M");
  TryLogin(s, s.members, LoginForm(QStringLiteral("M-pass"), &hostileName), false, "N with M's password");
  TryLogin(s, s.members, LoginForm(QStringLiteral("plain-pass"), &hostileName), false, "N with plain's password");
}

}  // namespace
