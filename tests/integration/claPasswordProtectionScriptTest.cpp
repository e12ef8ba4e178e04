// The login script of protected pages, required by small pages whose prologues are written as the
// page export writes them (bcrypt hashes from claPasswordHash), served by PHP's own web server and
// driven by plain HTTP requests as a browser would: the login page, who gets in and who does not,
// the session, and hostile texts.
#include "claPasswordHash.h"
#include "claServerKit.h"

#include "PhpTestSite.h"
#include "RetryAfterTaken.h"

#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kWebsiteId = 4711;
const QByteArray kErrorMark = "<span class=\"formColor1\">! </span>";
const QByteArray kSessionCookie = "PHPSESSID";
// A user list password that stands for an empty hash in the prologue (a user without a password).
const QString kNoHash = QStringLiteral("\x01no hash");

struct Protection {
  qint64 pageId = 10;
  bool list = false;
  QString password;                      // single password
  QList<QPair<QString, QString>> users;  // user list: name, password (kNoHash: an empty hash)
  bool emptyHash = false;                // single password: "" instead of its hash
  QString caption = QStringLiteral("Members only");
  QString placeholderUser = QStringLiteral("Name");
  QString placeholderPassword = QStringLiteral("Password");
  QString ok = QStringLiteral("OK");
  QString cancel = QStringLiteral("Cancel");  // empty: no Cancel button
};

QByteArray Hash(const QString& password, qint64 pageId, const QString& user) {
  if (password == kNoHash) return {};
  return claPasswordHash::Bcrypt(password.toUtf8(), claPasswordHash::SaltSeed(kWebsiteId, pageId, user)).toLatin1();
}

// A protected page: the prologue, the document with its content, and the closing script inside
// the body, with the support folder at `support` relative to the page; the texts in UTF-8, or in
// ISO-8859-1 for a page written in that character set.
QByteArray ProtectedPage(const Protection& p, const QByteArray& content, const QByteArray& support = "support",
                         bool latin1 = false) {
  const auto text = [latin1](const QString& t) -> QByteArray { return latin1 ? t.toLatin1() : t.toUtf8(); };
  const auto single = [&](const QString& t) -> QByteArray {
    QByteArray out = "'";
    for (const char c : text(t)) {
      if (c == '\\' || c == '\'') out += '\\';
      out += c;
    }
    return out + '\'';
  };
  const auto dquoted = [&](const QString& t) -> QByteArray {
    QByteArray out = "\"";
    for (const char c : text(t)) {
      if (c == '\\' || c == '"' || c == '$') out += '\\';
      out += c;
    }
    return out + '"';
  };
  QByteArray page = "<?php\n";
  if (!p.list) {
    page += "$passwordProtectionPassword='" + (p.emptyHash ? QByteArray() : Hash(p.password, p.pageId, {})) + "';\n";
  } else {
    QByteArrayList entries;
    for (const auto& user : p.users)
      entries << "array(" + single(user.first) + ", '" + Hash(user.second, p.pageId, user.first) + "')";
    page += "$passwordProtectionPassword=array(" + entries.join(", ") + ");\n";
  }
  page += "$passwordProtectionPlaceholderUsername=" + single(p.placeholderUser) + ";\n";
  page += "$passwordProtectionPlaceholderPassword=" + single(p.placeholderPassword) + ";\n";
  page += "$passwordProtectionPath='" + support + "/passwordProtection';\n";
  page += "$passwordProtectionCaption=" + dquoted(p.caption) + ";\n";
  page += "$passwordProtectionOkButton=" + dquoted(p.ok) + ";\n";
  page += "$passwordProtectionCancelButton=" + (p.cancel.isEmpty() ? QByteArray("\"\"") : dquoted(p.cancel)) + ";\n";
  page += "$passwordProtectionError='" + kErrorMark + "';\n";
  page += "$passwordProtectionBoxClass='passwordProtectionBox1';\n";
  page += "require '" + support + "/passwordProtection/passwordProtectionTop.php';\n?>";
  page += "<!DOCTYPE html>\n<html lang=\"de\" class=\"html1\">\n<head>\n<meta http-equiv=\"Content-Type\" "
          "content=\"text/html; charset=" +
          QByteArray(latin1 ? "iso-8859-1" : "utf-8") +
          "\">\n<title>Secret page</title>\n</head>\n<body>\n<div class=\"pageContent1\">\n<?php\n\nrequire '" + support +
          "/passwordProtection/passwordProtectionBottom.php';\n\n?>\n" + content + "\n</div>\n</body>\n</html>\n";
  return page;
}

QByteArray Form(const QList<QPair<QByteArray, QString>>& fields) {
  QByteArrayList parts;
  for (const auto& f : fields) parts << f.first + '=' + QUrl::toPercentEncoding(f.second);
  return parts.join('&');
}

QByteArray Login(const QString& password, const QString& user = {}, bool withUser = false) {
  QList<QPair<QByteArray, QString>> fields = {{"solvantoLoginOk", "1"}, {"solvantoLoginPassword", password}};
  if (withUser) fields.append({"solvantoLoginUser", user});
  return Form(fields);
}

// Every value that could end a PHP literal, start code, interpolate or break the markup.
QString Hostile(const QString& marker) {
  return QStringLiteral("' \\ \\' \" $x {$x} ${x} ?> <?php touch('%1'); ?> '.touch('%1').' {${touch('%1')}} "
                        "</script><script>alert(1)</script> & &amp; line\r\nbreak")
      .arg(marker);
}

class PasswordProtectionScript : public ::testing::Test {
 protected:
  void SetUp() override {
    SOLVANTO_REQUIRE_PHP();
    site.CopySupportFolder(QStringLiteral("passwordProtection"));
    site.CopySupportFolder(QStringLiteral("serverKit"));  // as the build ships it: the test for https
    // The cases try more wrong passwords than the site lets one address try in a row.
    site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('loginTries' => 1000);");
    hostileUser = Hostile(site.Marker());

    Protection single;
    single.password = QStringLiteral("Geheim wört");
    WritePage("single.php", ProtectedPage(single, "CONTENT-single"));

    Protection list;
    list.pageId = 20;
    list.list = true;
    list.users = {{"anna", "anna-pw"}, {hostileUser, "hostile-pw"}, {"bob", "bob-pw"}, {"nohash", kNoHash}, {"blank", ""}};
    WritePage("list.php", ProtectedPage(list, "CONTENT-list"));
    // A page below the list's page, in a folder of its own, shares its protection.
    WritePage("sub/child.php", ProtectedPage(list, "CONTENT-child", "../support"));

    // Another protection whose password equals a user's password of the list.
    Protection other;
    other.pageId = 30;
    other.password = QStringLiteral("anna-pw");
    other.cancel.clear();
    WritePage("other.php", ProtectedPage(other, "CONTENT-other"));

    Protection empty;
    empty.pageId = 40;
    empty.emptyHash = true;
    WritePage("empty.php", ProtectedPage(empty, "CONTENT-empty"));

    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  }

  void TearDown() override {
    if (PhpTestSite::Php().isEmpty()) return;
    site.Stop();
    EXPECT_EQ(site.ErrorLog(), QString());
    EXPECT_FALSE(QFileInfo::exists(site.Marker()));
  }

  void WritePage(const QString& file, const QByteArray& page) {
    site.Write(file, page);
    EXPECT_EQ(site.LintErrors(file), QString()) << file.toStdString();
  }

  // A new visitor's first look at a page: the session cookie it got.
  QByteArray FirstVisit(const QByteArray& path) {
    const PhpTestSite::Response r = site.Request("GET", path);
    EXPECT_EQ(r.status, 200) << path.toStdString();
    EXPECT_FALSE(r.body.contains("CONTENT-")) << path.toStdString();
    return r.Cookie(kSessionCookie);
  }

  PhpTestSite::Response Get(const QByteArray& path, const QByteArray& session) {
    return site.Request("GET", path, {{"Cookie", kSessionCookie + '=' + session}});
  }
  PhpTestSite::Response Post(const QByteArray& path, const QByteArray& session, const QByteArray& form) {
    return site.Request("POST", path, {{"Cookie", kSessionCookie + '=' + session}}, form);
  }

  // Logs in; answers the session id to use afterwards (empty when refused).
  QByteArray LogIn(const QByteArray& path, const QByteArray& session, const QByteArray& form) {
    const PhpTestSite::Response r = Post(path, session, form);
    if (r.status != 303) return {};
    EXPECT_EQ(r.Header("Location"), path);
    return r.Cookie(kSessionCookie);
  }

  PhpTestSite site;
  QString hostileUser;
};

TEST_F(PasswordProtectionScript, LoginPageIsACompleteDocumentWithoutTheContent) {
  const PhpTestSite::Response r = site.Request("GET", "/single.php");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.Header("Content-Type").startsWith("text/html; charset=UTF-8")) << r.Header("Content-Type").toStdString();
  const QByteArray& b = r.body;
  EXPECT_TRUE(b.startsWith("<!DOCTYPE html>\n<html lang=\"de\">")) << b.left(60).toStdString();
  EXPECT_TRUE(b.contains("<meta charset=\"utf-8\">"));
  EXPECT_TRUE(b.contains("<title>Members only</title>"));
  EXPECT_TRUE(b.contains("<link rel=\"stylesheet\" href=\"support/passwordProtection/../global_style.css\""));
  EXPECT_TRUE(b.contains("class=\"solvantoLogin passwordProtectionBox1\" method=\"post\""));
  EXPECT_TRUE(b.contains("<h1 class=\"solvantoLoginCaption\">Members only</h1>"));
  EXPECT_TRUE(b.contains("type=\"password\" name=\"solvantoLoginPassword\""));
  EXPECT_TRUE(b.contains("placeholder=\"Password\""));
  EXPECT_FALSE(b.contains("solvantoLoginUser")) << "a single password asks for no user name";
  EXPECT_TRUE(b.contains(">OK</button>"));
  EXPECT_TRUE(b.contains(">Cancel</button>"));
  EXPECT_FALSE(b.contains(kErrorMark)) << "no failed try yet";
  EXPECT_TRUE(b.trimmed().endsWith("</html>"));
  EXPECT_FALSE(b.contains("CONTENT-single"));
  EXPECT_FALSE(b.contains("Secret page")) << "nothing of the page, not even its title";

  const QByteArray cookie = r.CookieLine(kSessionCookie);
  EXPECT_TRUE(cookie.contains("HttpOnly")) << cookie.toStdString();
  EXPECT_TRUE(cookie.contains("SameSite=Lax")) << cookie.toStdString();
  EXPECT_FALSE(cookie.contains("secure")) << cookie.toStdString();
  const PhpTestSite::Response https = site.Request("GET", "/single.php", {{"X-Forwarded-Proto", "https"}});
  EXPECT_TRUE(https.CookieLine(kSessionCookie).contains("secure")) << https.CookieLine(kSessionCookie).toStdString();

  const PhpTestSite::Response list = site.Request("GET", "/sub/child.php");
  EXPECT_TRUE(list.body.contains("type=\"text\" name=\"solvantoLoginUser\""));
  EXPECT_TRUE(list.body.contains("placeholder=\"Name\""));
  EXPECT_TRUE(list.body.contains("href=\"../support/passwordProtection/../global_style.css\""));
  EXPECT_FALSE(site.Request("GET", "/other.php").body.contains("solvantoLoginCancel")) << "no Cancel text, no button";
}

// Who gets in: the right password (and, in a list, only with the own user name); never an empty
// password or an empty stored hash. A success renews the session id and shows the page from then
// on; a refusal shows the login page again with the error mark before the caption.
TEST_F(PasswordProtectionScript, OnlyTheRightPasswordGetsIn) {
  struct Case {
    const char* name;
    QByteArray path;
    QByteArray form;
    bool admitted;
  };
  const QList<Case> cases = {
      {"single, right", "/single.php", Login("Geheim wört"), true},
      {"single, wrong", "/single.php", Login("geheim wört"), false},
      {"single, empty", "/single.php", Login(""), false},
      {"single, right plus more", "/single.php", Login("Geheim wört "), false},
      {"single, right up to a NUL byte", "/single.php", "solvantoLoginOk=1&solvantoLoginPassword=Geheim%20w%C3%B6rt%00x", false},
      {"single, password sent as an array", "/single.php", "solvantoLoginOk=1&solvantoLoginPassword[]=x", false},
      {"list, right", "/list.php", Login("anna-pw", "anna", true), true},
      {"list, hostile user name", "/list.php", Login("hostile-pw", hostileUser, true), true},
      {"list, another user's password", "/list.php", Login("bob-pw", "anna", true), false},
      {"list, user name in other case", "/list.php", Login("anna-pw", "Anna", true), false},
      {"list, unknown user", "/list.php", Login("anna-pw", "carl", true), false},
      {"list, no user name", "/list.php", Login("anna-pw", "", true), false},
      {"list, user without a hash", "/list.php", Login("", "nohash", true), false},
      {"list, user with the empty password's hash", "/list.php", Login("", "blank", true), false},
      {"empty stored hash, empty password", "/empty.php", Login(""), false},
      {"empty stored hash, some password", "/empty.php", Login("x"), false},
  };
  for (const Case& c : cases) {
    const QByteArray before = FirstVisit(c.path);
    ASSERT_FALSE(before.isEmpty()) << c.name;
    const PhpTestSite::Response r = Post(c.path, before, c.form);
    const QByteArray content = "CONTENT-" + c.path.mid(1).chopped(4);
    if (c.admitted) {
      ASSERT_EQ(r.status, 303) << c.name;
      EXPECT_EQ(r.Header("Location"), c.path) << c.name;
      const QByteArray after = r.Cookie(kSessionCookie);
      EXPECT_FALSE(after.isEmpty()) << c.name;
      EXPECT_NE(after, before) << c.name << ": the session id must change at login";
      const PhpTestSite::Response page = Get(c.path, after);
      EXPECT_EQ(page.status, 200) << c.name;
      EXPECT_TRUE(page.body.contains(content)) << c.name;
      EXPECT_FALSE(Get(c.path, before).body.contains(content)) << c.name << ": the id before the login is void";
    } else {
      EXPECT_EQ(r.status, 200) << c.name;
      EXPECT_FALSE(r.body.contains(content)) << c.name;
      EXPECT_TRUE(r.body.contains(QByteArray("<h1 class=\"solvantoLoginCaption\">" + kErrorMark + "Members only</h1>")))
          << c.name;
      EXPECT_FALSE(Get(c.path, before).body.contains(content)) << c.name;
    }
  }
}

// One login opens every page of its protection, in other folders too, and no other protection,
// even one with the same password; a second login adds to the first.
TEST_F(PasswordProtectionScript, LoginOpensItsOwnProtectionOnly) {
  QByteArray session = LogIn("/list.php", FirstVisit("/list.php"), Login("anna-pw", "anna", true));
  ASSERT_FALSE(session.isEmpty());
  EXPECT_TRUE(Get("/sub/child.php", session).body.contains("CONTENT-child"));
  EXPECT_FALSE(Get("/other.php", session).body.contains("CONTENT-other"));
  EXPECT_FALSE(Get("/single.php", session).body.contains("CONTENT-single"));

  session = LogIn("/other.php", session, Login("anna-pw"));
  ASSERT_FALSE(session.isEmpty());
  EXPECT_TRUE(Get("/other.php", session).body.contains("CONTENT-other"));
  EXPECT_TRUE(Get("/list.php", session).body.contains("CONTENT-list"));
  EXPECT_FALSE(Get("/single.php", session).body.contains("CONTENT-single"));
  // A session id the server never handed out is not taken on.
  EXPECT_FALSE(Get("/list.php", "forgedid1234567890abcdef").body.contains("CONTENT-list"));
}

// Cancel leaves for the site's start page; without a Cancel button the same post is a failed try.
TEST_F(PasswordProtectionScript, CancelGoesToTheStartPage) {
  const PhpTestSite::Response top = Post("/single.php", FirstVisit("/single.php"), "solvantoLoginCancel=1");
  EXPECT_EQ(top.status, 303);
  EXPECT_EQ(top.Header("Location"), "support/passwordProtection/../../");
  const PhpTestSite::Response sub = Post("/sub/child.php", FirstVisit("/sub/child.php"), "solvantoLoginCancel=1");
  EXPECT_EQ(sub.Header("Location"), "../support/passwordProtection/../../");
  const PhpTestSite::Response none = Post("/other.php", FirstVisit("/other.php"), "solvantoLoginCancel=1");
  EXPECT_EQ(none.status, 200);
  EXPECT_FALSE(none.body.contains("CONTENT-other"));
}

// Quotes, backslashes, PHP, markup and line ends in every text of the box: the page lints, the
// texts reach the login page unchanged (HTML-escaped), the hostile user logs in with its name,
// and nothing runs.
TEST_F(PasswordProtectionScript, HostileTextsStayText) {
  Protection p;
  p.pageId = 50;
  p.list = true;
  p.users = {{hostileUser, "pw"}};
  p.caption = Hostile(site.Marker());
  p.placeholderUser = Hostile(site.Marker()) + "U";
  p.placeholderPassword = Hostile(site.Marker()) + "P";
  p.ok = Hostile(site.Marker()) + "O";
  p.cancel = Hostile(site.Marker()) + "C";
  WritePage("hostile.php", ProtectedPage(p, "CONTENT-hostile"));

  const QByteArray session = FirstVisit("/hostile.php");
  const PhpTestSite::Response r = Post("/hostile.php", session, Login("wrong", hostileUser, true));
  const QByteArray& b = r.body;
  const QList<QByteArray> shown = {
      "<title>" + HtmlEscaped(p.caption.toUtf8()) + "</title>",
      "<h1 class=\"solvantoLoginCaption\">" + kErrorMark + HtmlEscaped(p.caption.toUtf8()) + "</h1>",
      "placeholder=\"" + HtmlEscaped(p.placeholderUser.toUtf8()) + '"',
      "placeholder=\"" + HtmlEscaped(p.placeholderPassword.toUtf8()) + '"',
      '>' + HtmlEscaped(p.ok.toUtf8()) + "</button>",
      '>' + HtmlEscaped(p.cancel.toUtf8()) + "</button>",
  };
  for (const QByteArray& text : shown) EXPECT_TRUE(b.contains(text)) << text.toStdString();
  EXPECT_FALSE(b.contains("<script>"));
  EXPECT_FALSE(b.contains("CONTENT-hostile"));

  const QByteArray in = LogIn("/hostile.php", session, Login("pw", hostileUser, true));
  ASSERT_FALSE(in.isEmpty());
  EXPECT_TRUE(Get("/hostile.php", in).body.contains("CONTENT-hostile"));
}

// A page written in ISO-8859-1: its texts show in that character set, and a user name with an
// umlaut, posted in UTF-8 as the form asks, still matches the list's Latin-1 name.
TEST_F(PasswordProtectionScript, Latin1PageWorksLikeUtf8) {
  Protection p;
  p.pageId = 60;
  p.list = true;
  p.users = {{QStringLiteral("Jürgen"), QStringLiteral("pässwort")}};
  p.caption = QStringLiteral("Größe & Mitglieder");
  WritePage("latin1.php", ProtectedPage(p, "CONTENT-latin1", "support", true));

  const PhpTestSite::Response first = site.Request("GET", "/latin1.php");
  EXPECT_TRUE(first.Header("Content-Type").contains("ISO-8859-1")) << first.Header("Content-Type").toStdString();
  EXPECT_TRUE(first.body.contains("<meta charset=\"iso-8859-1\">"));
  EXPECT_TRUE(first.body.contains(">Gr\xF6\xDF" "e &amp; Mitglieder</h1>"));
  EXPECT_TRUE(first.body.contains("accept-charset=\"UTF-8\""));
  const QByteArray session = first.Cookie(kSessionCookie);
  EXPECT_TRUE(LogIn("/latin1.php", session, Login(QStringLiteral("pässwort"), QStringLiteral("Jurgen"), true)).isEmpty());
  const QByteArray in = LogIn("/latin1.php", session, Login(QStringLiteral("pässwort"), QStringLiteral("Jürgen"), true));
  ASSERT_FALSE(in.isEmpty());
  EXPECT_TRUE(Get("/latin1.php", in).body.contains("CONTENT-latin1"));
}

}  // namespace

// After a few wrong passwords from one address the page takes no more tries for a while, the right
// one included, so a list of guesses gets nowhere; a new session changes nothing.
TEST_F(PasswordProtectionScript, WrongPasswordsFromOneAddressAreThrottled) {
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('loginTries' => 3, 'loginWindow' => 900);");
  for (int i = 0; i < 3; ++i) {
    const PhpTestSite::Response r = Post("/single.php", FirstVisit("/single.php"), Login(QStringLiteral("guess %1").arg(i)));
    EXPECT_EQ(r.status, 200) << i;
    EXPECT_TRUE(r.body.contains(kErrorMark)) << i;
  }
  for (const QString& password : {QStringLiteral("guess 4"), QStringLiteral("Geheim wört")}) {
    const PhpTestSite::Response r = Post("/single.php", FirstVisit("/single.php"), Login(password));
    EXPECT_EQ(r.status, 429) << password.toStdString();
    EXPECT_FALSE(r.body.contains("CONTENT-single"));
    EXPECT_TRUE(r.body.contains(kErrorMark));
  }
  // Another protection of the site keeps its own count.
  EXPECT_FALSE(LogIn("/other.php", FirstVisit("/other.php"), Login(QStringLiteral("anna-pw"))).isEmpty());
}

// The Retry-After of a throttled login is the true wait: the right password sent as soon as it
// said gets in, and the login page says why the try was refused and when to try again.
TEST_F(PasswordProtectionScript, AThrottledLoginsRetryAfterIsTheWait) {
  // The site's texts, as a build writes them.
  site.Write(QStringLiteral("support/serverKit/language.php"),
             claServerKit::LanguageTable(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("en")));
  const RetryAfterRow row{"wrong passwords of one address",
                          [&] { site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('loginTries' => 1, 'loginWindow' => 2);"); },
                          [&] { return Post("/single.php", FirstVisit("/single.php"), Login(QStringLiteral("a guess"))); },
                          [](const PhpTestSite::Response& r) { return r.status == 200 || r.status == 303; },
                          [&] { return Post("/single.php", FirstVisit("/single.php"), Login(QStringLiteral("Geheim wört"))); }};
  ExpectRetryAfterIsTheWait(row);
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('loginTries' => 1, 'loginWindow' => 900);");
  Post("/single.php", FirstVisit("/single.php"), Login(QStringLiteral("another guess")));
  const PhpTestSite::Response refused = Post("/single.php", FirstVisit("/single.php"), Login(QStringLiteral("a third guess")));
  EXPECT_EQ(refused.status, 429);
  EXPECT_TRUE(refused.body.contains("Too many wrong passwords came from your address. Please try again in ")) << refused.body.toStdString();
}


// A German site's login page speaks German, whatever the program's language that built it: its way
// back and its refusal of too many tries come from the site's table of texts.
TEST_F(PasswordProtectionScript, AGermanSitesLoginPageSpeaksGerman) {
  site.Write(QStringLiteral("support/serverKit/language.php"),
             claServerKit::LanguageTable(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("de")));
  site.Write(QStringLiteral("support/serverKit/limits.php"), "<?php return array('loginTries' => 1, 'loginWindow' => 900);");
  // The page as a build by the English program writes it: the way back in the program's language.
  Protection single;
  single.pageId = 50;
  single.password = QStringLiteral("Geheim");
  QByteArray page = ProtectedPage(single, "CONTENT-german");
  page.replace("require 'support/passwordProtection/passwordProtectionTop.php';",
               "$passwordProtectionBackLink=\"Back to the website\";\nrequire 'support/passwordProtection/passwordProtectionTop.php';");
  WritePage("german.php", page);
  const PhpTestSite::Response shown = site.Request("GET", "/german.php");
  Post("/german.php", FirstVisit("/german.php"), Login(QStringLiteral("a guess")));
  const PhpTestSite::Response refused = Post("/german.php", FirstVisit("/german.php"), Login(QStringLiteral("another guess")));
  EXPECT_EQ(refused.status, 429);
  for (const PhpTestSite::Response* r : {&shown, &refused}) {
    EXPECT_TRUE(r->body.contains("<html lang=\"de\">")) << r->body.toStdString();
    EXPECT_TRUE(r->body.contains(">Zurück zur Website</a>")) << r->body.toStdString();
    EXPECT_FALSE(r->body.contains("Back to the website")) << r->body.toStdString();
  }
  EXPECT_TRUE(refused.body.contains("Von Ihrer Adresse kamen zu viele falsche Passwörter")) << refused.body.toStdString();
  EXPECT_FALSE(refused.body.contains("Too many")) << refused.body.toStdString();
}
// A page that names no language of its own (none was set for it or the site) gets a login page in
// the site's language, as the site's table of texts names it, never an empty lang.
TEST_F(PasswordProtectionScript, ALoginPageOfAPageWithoutALanguageTakesTheSites) {
  site.Write(QStringLiteral("support/serverKit/language.php"),
             claServerKit::LanguageTable(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("de")));
  Protection single;
  single.pageId = 60;
  single.password = QStringLiteral("Geheim");
  QByteArray page = ProtectedPage(single, "CONTENT-unnamed");
  ASSERT_TRUE(page.contains("<html lang=\"de\" class=\"html1\">"));
  page.replace("<html lang=\"de\" class=\"html1\">", "<html class=\"html1\">");
  WritePage("unnamed.php", page);
  const PhpTestSite::Response shown = site.Request("GET", "/unnamed.php");
  EXPECT_EQ(shown.status, 200);
  EXPECT_TRUE(shown.body.startsWith("<!DOCTYPE html>\n<html lang=\"de\">")) << shown.body.left(80).toStdString();
  EXPECT_FALSE(shown.body.contains("CONTENT-unnamed"));
}
