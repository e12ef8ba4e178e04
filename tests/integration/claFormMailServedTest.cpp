// A form's mail script as visitors meet it: the script the build wrote, served by `php -S`, posts
// checked field by field, the mail caught from mail() and from a real SMTP server. Refused posts
// send nothing and leave the server answering.
#include "HelperServer.h"
#include "PhpTestSite.h"
#include "claTestTools.h"

#include "Multilingual.h"
#include "claCaptcha.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHtmlFile.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using Part = PhpFormPart;

class FormServed : public ::testing::Test {
 protected:
  PhpTestSite site;
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  claItemForm* form = nullptr;
  claFormElement* upload = nullptr;
  QString mails;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/"));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    area = page->Area.back().get();
    auto made = claPageItem::New<claItemForm>(&project, nullptr, 7);
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    made->Dyn().Assign(u"EmailSubject", QStringLiteral("Anfrage für Müller"));
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    made->Dyn().Assign(u"ReplyEmail", QStringLiteral("email"));
    form = made.get();
    area->Item().push_back(std::move(made));
    Add("Text", "name").Record().Assign(u"Required", true);
    Add("Text", "email").Record().Assign(u"Type", qint64(1));
    Add("Text", "phone").Record().Assign(u"Type", qint64(3));
    Add("Textarea", "message");
    claFormElement& pick = Add("Select", "pick");
    pick.Record().Assign(u"Kind", qint64(2));
    pick.Record().Assign(u"Options", QStringLiteral("a&b\tA and B\t\rc\tC\t"));
    upload = &Add("File", "upload");
    mails = site.Temp() + QStringLiteral("/mails.txt");
    site.ExtraArguments = {QStringLiteral("-d"), QStringLiteral("sendmail_path=sh -c 'cat >> ") + mails +
                                                     QStringLiteral("; echo ===END=== >> ") + mails + u'\''};
  }
  claFormElement& Add(const char* kind, const char* name) {
    claFormElement* e = form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, nullptr));
    e->Record().Assign(u"Name", QString::fromLatin1(name));
    e->Record().Assign(u"DisplayName", QString::fromLatin1(name).toUpper());
    return *e;
  }
  void BuildAndServe() { BuildAndServe(site); }
  void BuildAndServe(PhpTestSite& target) {
    claCreateWebsite website(&project, target.Root(), BuildKind::Export);
    claTextFile file(website.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    form->CallExport(html, website);
    ASSERT_TRUE(target.LintErrors(QStringLiteral("support/forms/form_7.php")).isEmpty())
        << target.LintErrors(QStringLiteral("support/forms/form_7.php")).toStdString();
    // The tests post as fast as a machine can; the cases about limits set their own, over the
    // table the build wrote (which holds the form's file limits).
    built = target.ReadFile(QStringLiteral("support/serverKit/limits.php"));
    target.WriteLimits(Limits.isEmpty() ? QByteArray("<?php return array('minSeconds' => 0, 'formPosts' => 1000, 'formPostsDay' => 1000);") : Limits);
    QString why;
    ASSERT_TRUE(target.Start(&why)) << why.toStdString();
  }
  PhpTestSite::Response Post(const QList<Part>& parts) { return Post(parts, site); }
  // A post as the page makes it: with the stamp its script fetched when the form was shown.
  PhpTestSite::Response Post(const QList<Part>& parts, PhpTestSite& target) {
    QList<Part> all = parts;
    if (!std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.name == "svStamp"; }))
      all.append({"svStamp", Stamp(target), {}});
    QByteArray type;
    const QByteArray body = PhpMultipart(all, &type);
    return target.RequestFrom(From, "POST", "/support/forms/form_7.php", PhpTestSite::Headers{{"Content-Type", type}} + Extra, body);
  }
  QHostAddress From;  // the visitor's address of the next posts; null: the system's own choice
  PhpTestSite::Headers Extra;  // more headers of the next posts, as a browser sends them
  static QByteArray Stamp(PhpTestSite& target) {
    return target.Request("GET", "/support/forms/form_7.php?stamp=1").body.trimmed();
  }
  QByteArray Limits;  // the site's limits.php, when a case sets its own
  QByteArray built;   // the limits.php the last build wrote
  // A certificate of the SMTP sink's address 127.0.0.2, which a case may have PHP trust.
  static void MakeCertificate(const QString& cert, const QString& key) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.2"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.2")});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
  }
  void UseSmtp(const QString& server, const QString& user, const QString& password) {
    form->Dyn().Assign(u"UseSmtp", true);
    form->Dyn().Assign(u"SmtpServer", server);
    form->Dyn().Assign(u"SmtpUser", user);
    form->Dyn().Assign(u"SmtpPassword", password);
  }
  // The mails an SMTP sink kept in `folder`, in the order they came.
  static QStringList SmtpMails(const QString& folder) {
    QStringList mails;
    QDir out(folder);
    for (const QString& name : out.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
      QFile m(out.filePath(name));
      if (m.open(QIODevice::ReadOnly)) mails << QString::fromUtf8(m.readAll());
    }
    return mails;
  }
  // Waits till no request of the site does work of its own after its page (a notice to the owner,
  // an open matter): each takes a follower's place before its page is finished.
  ::testing::AssertionResult Quiet() {
    return WaitFor([&] { return !site.ReadFile(QStringLiteral("support/saved/outside_waits.php")).contains("\"later|"); }, kEventTurn,
                   "the site's work after its pages");
  }
  QString Mails() const {
    QFile f(mails);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QStringList Saved() const {
    QStringList names;
    for (QDirIterator it(site.Root() + QStringLiteral("/support/saved"), QDir::Files | QDir::Hidden); it.hasNext();)
      names << QFileInfo(it.next()).fileName();
    return names;
  }
  // The host's PHP takes what the form offers (PHP's own defaults take files of 2 MB).
  void AllowLargePosts() {
    site.ExtraArguments << QStringLiteral("-d") << QStringLiteral("upload_max_filesize=16M") << QStringLiteral("-d")
                        << QStringLiteral("post_max_size=26M") << QStringLiteral("-d") << QStringLiteral("max_file_uploads=30");
  }
  static QByteArray Pdf(qint64 bytes) { return QByteArray("%PDF-1.4\n") + QByteArray(bytes - 9, 'p'); }
  // The file limits the build wrote for the form into the site's limits table, by name.
  QHash<QString, qint64> UploadLimits(const QByteArray& table) const {
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("'form_7' => array\\(([^)]*)\\)")).match(QString::fromUtf8(table));
    QHash<QString, qint64> limits;
    for (auto it = QRegularExpression(QStringLiteral("'(\\w+)' => (\\d+)")).globalMatch(line.captured(1)); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      limits.insert(m.captured(1), m.captured(2).toLongLong());
    }
    return limits;
  }
  static QList<Part> Valid() {
    return {{"name", "Jürgen Ölmann", {}},   {"email", "j@example.org", {}}, {"phone", "+49 30 1234", {}},
            {"message", "Grüße\r\nzwei Zeilen", {}}, {"pick[]", "a&b", {}}};
  }
};

}  // namespace

TEST_F(FormServed, AValidPostGivesOneMailWithEveryField) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  BuildAndServe();
  QList<Part> post = Valid();
  post.append({"upload[]", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x'), "photo.png"});
  const auto r = Post(post);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  const QString mail = Mails();
  EXPECT_EQ(mail.count(QStringLiteral("===END===")), 1) << mail.toStdString();
  for (const char* line : {"NAME: Jürgen Ölmann", "EMAIL: j@example.org", "PHONE: +49 30 1234", "PICK: A and B (a&b)",
                           "Reply-To: j@example.org", "Subject: =?UTF-8?B?", "UPLOAD: photo.png: https://example.com/support/saved/"})
    EXPECT_TRUE(mail.contains(QString::fromUtf8(line))) << line << "\n" << mail.toStdString();
  const QStringList saved = Saved();
  ASSERT_EQ(saved.filter(QStringLiteral(".png")).size(), 1) << saved.join(u' ').toStdString();
  EXPECT_TRUE(mail.contains(saved.filter(QStringLiteral(".png")).first()));
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

TEST_F(FormServed, FaultyPostsSendNothingAndTheServerStaysUp) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  BuildAndServe();
  struct Case {
    const char* name;
    std::function<void(QList<Part>&)> change;
    int status;
  };
  const auto set = [](const char* field, QByteArray value) {
    return [field, value](QList<Part>& p) {
      for (Part& part : p)
        if (part.name == field) part.value = value;
    };
  };
  const auto file = [](const char* name, QByteArray content) {
    return [name, content](QList<Part>& p) { p.append({"upload[]", content, name}); };
  };
  const std::vector<Case> cases = {
      {"required field missing", set("name", ""), 200},
      {"malformed e-mail", set("email", "not an address"), 200},
      {"CR/LF in the reply address", set("email", "a@example.org\r\nBcc: victim@example.net"), 200},
      {"malformed phone", set("phone", "call me"), 200},
      {"an array where text belongs", [](QList<Part>& p) { p.append({"name[]", "x", {}}); }, 200},
      {"a .php upload", file("shell.php", "<?php system('id'); ?>"), 200},
      {"a .phtml upload", file("shell.phtml", "<?php ?>"), 200},
      {"an .htaccess upload", file(".htaccess", "AddType application/x-httpd-php .png"), 200},
      {"x.php.jpg", file("x.php.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + "<?php ?>"), 200},
      {"a scripted SVG", file("x.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>"), 200},
      {"a PNG name on other content", file("fake.png", "<html><script>alert(1)</script></html>"), 200},
      {"a huge field", set("message", QByteArray(60000, 'a')), 400},
      {"a NUL byte in a text area", set("message", QByteArray("two\0lines", 9)), 400},
      {"a NUL byte in a choice", set("pick[]", QByteArray("a\0b", 3)), 400},
      {"a filled trap field", [](QList<Part>& p) { p.append({"svWebsite", "http://spam.example", {}}); }, 400},
  };
  for (const Case& c : cases) {
    QList<Part> post = Valid();
    c.change(post);
    const auto r = Post(post);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(Mails().isEmpty()) << c.name << "\n" << Mails().toStdString();
  }
  // Nothing but the script's own stores (its secret, its counts and the stamps taken) is kept.
  EXPECT_TRUE(Saved()
                  .filter(QRegularExpression(QStringLiteral("^(?!visitors_secret(\\.lock)?\\.php$|.*_flood(\\.lock)?\\.php$|stamps_used(\\.lock)?\\.php$).*\\.(png|jpg|php|phtml|svg)$")))
                  .isEmpty())
      << Saved().join(u' ').toStdString();
  // An added recipient field changes nothing: the mail goes to the owner alone.
  QList<Part> post = Valid();
  post.append({"recipient", "attacker@example.net", {}});
  post.append({"to", "attacker@example.net", {}});
  EXPECT_EQ(Post(post).status, 200);
  EXPECT_FALSE(Mails().contains(QStringLiteral("attacker@example.net")));
  EXPECT_EQ(Mails().count(QStringLiteral("To: owner@example.com")), 1) << Mails().toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

TEST_F(FormServed, AFaultyPostComesBackWithTheTypedValuesEscaped) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  BuildAndServe();
  QList<Part> post = Valid();
  post[0].value = "";
  post[3].value = "</textarea><script>alert(1)</script>";
  const auto r = Post(post);
  EXPECT_EQ(r.status, 200);
  const QString body = QString::fromUtf8(r.body);
  EXPECT_TRUE(body.contains(QStringLiteral("&lt;/textarea&gt;&lt;script&gt;"))) << body.toStdString();
  EXPECT_FALSE(body.contains(QStringLiteral("<script>alert")));
  EXPECT_TRUE(body.contains(QStringLiteral("value=\"j@example.org\"")));
  EXPECT_TRUE(body.contains(QStringLiteral("value=\"a&amp;b\" class=")));
  EXPECT_TRUE(body.contains(QStringLiteral(" checked>")));  // the chosen radio, matched by its raw value
  EXPECT_TRUE(body.contains(QStringLiteral("! </span>")));
  EXPECT_TRUE(Mails().isEmpty());
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

TEST_F(FormServed, SentActionRedirectsToTheAddressFromTheBuild) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  form->Dyn().Assign(u"SentAction", qint64(2));
  form->Dyn().Assign(u"SentLink", QStringLiteral("3\t0\thttps://example.com/thanks.html"));
  BuildAndServe();
  const auto r = Post(Valid());
  EXPECT_EQ(r.status, 303);
  EXPECT_EQ(r.Header("Location"), QByteArray("https://example.com/thanks.html"));
}

// The page the script answers with is one of the site: its name as the heading, the answer as
// the main content and a way back to the page the visitor came from, when that page is one of the
// site's own address, else to the start page: never to another address.
TEST_F(FormServed, TheAnswerPageLeadsBackToTheSitesOwnPageOnly) {
  SOLVANTO_REQUIRE_PHP();
  project.Dyn().Assign(u"MetaTagTitle", QStringLiteral("Müller & Söhne"));
  form->Dyn().Assign(u"SendPageSentMessage", QStringLiteral("Thank you."));
  BuildAndServe();
  const struct {
    const char* name;
    QByteArray referer;  // empty: none sent
    QByteArray back;
  } cases[] = {
      {"a page of the site", "https://example.com/contact.html?x=1#top", "/contact.html"},
      {"the site over http", "http://example.com/club/page.html", "/club/page.html"},
      {"no referer", "", "../../"},
      {"another site", "https://evil.example/contact.html", "../../"},
      {"a host that ends like the site's", "https://example.com.evil.example/contact.html", "../../"},
      {"another port", "https://example.com:8443/contact.html", "../../"},
      {"a path that names another host", "https://example.com//evil.example/", "../../"},
      {"a backslash", "https://example.com/\\evil.example/", "../../"},
      {"a script address", "javascript:alert(1)//example.com/", "../../"},
      {"the script's own page", "https://example.com/support/forms/form_7.php", "../../"},
      {"markup in the path", "https://example.com/a\"><script>.html", "/a&quot;&gt;&lt;script&gt;.html"},
  };
  for (const auto& c : cases) {
    Extra = c.referer.isEmpty() ? PhpTestSite::Headers{} : PhpTestSite::Headers{{"Referer", c.referer}};
    const PhpTestSite::Response r = Post(Valid());
    ASSERT_EQ(r.status, 200) << c.name << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("<main>") && r.body.contains("</main>")) << c.name;
    EXPECT_TRUE(r.body.contains("<h1>Müller &amp; Söhne</h1>")) << c.name << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("Thank you.")) << c.name;
    EXPECT_TRUE(r.body.contains(QByteArray("<a href=\"" + c.back + "\">"))) << c.name << r.body.toStdString();
    EXPECT_FALSE(r.body.contains("evil") || r.body.contains("<script>.html")) << c.name;
  }
  // A refused post's page is one of the site's too.
  Extra = {{"Referer", "https://example.com/contact.html"}};
  const PhpTestSite::Response refused = Post({{"name", QByteArray(20000, 'x'), {}}});
  EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
  EXPECT_TRUE(refused.body.contains("<main>") && refused.body.contains("<h1>Müller &amp; Söhne</h1>")) << refused.body.toStdString();
  EXPECT_TRUE(refused.body.contains("<a href=\"/contact.html\">")) << refused.body.toStdString();
  EXPECT_EQ(site.ErrorLog(), QString());
}

// Each form deletes its own old uploads after its own period; another form's files, which may be
// kept longer, stay.
TEST_F(FormServed, OldUploadsAreDeleted) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  form->Dyn().Assign(u"DeleteFilesAfterDays", qint64(7));
  BuildAndServe();
  const struct {
    const char* file;
    int ageDays;
    bool kept;
  } files[] = {{"form_7-0123456789abcdef0123456789abcdef.png", 8, false},
               {"form_7-fedcba9876543210fedcba9876543210.mp3", 1, true},
               {"form_8-0123456789abcdef0123456789abcdef.png", 8, true},
               {"newsletter_subscribers.php", 400, true}};
  for (const auto& f : files) {
    const QString path = site.Root() + QStringLiteral("/support/saved/") + QString::fromLatin1(f.file);
    site.Write(QStringLiteral("support/saved/") + QString::fromLatin1(f.file), "x");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-f.ageDays), QFileDevice::FileModificationTime);
  }
  site.Request("GET", "/support/forms/form_7.php");
  for (const auto& f : files)
    EXPECT_EQ(QFile::exists(site.Root() + QStringLiteral("/support/saved/") + QString::fromLatin1(f.file)), f.kept) << f.file;
}

TEST_F(FormServed, SmtpAuthReachesTheLocalServer) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  const QString folder = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(folder);
  HelperServer sink;
  ASSERT_TRUE(sink.Start(QStringLiteral("smtp_sink.py"),
                         {QStringLiteral("0"), folder, QStringLiteral("mailer"), QStringLiteral("s3cr'et")}))
      << sink.Errors().toStdString();
  UseSmtp(QStringLiteral("127.0.0.1:%1").arg(sink.Port()), QStringLiteral("mailer"), QStringLiteral("s3cr'et"));
  BuildAndServe();
  const auto r = Post(Valid());
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  const QStringList got = SmtpMails(folder);
  ASSERT_EQ(got.size(), 1);
  EXPECT_TRUE(got.first().contains(QStringLiteral("X-Envelope-To: owner@example.com")));
  EXPECT_TRUE(got.first().contains(QStringLiteral("NAME: Jürgen Ölmann")));
  EXPECT_TRUE(Mails().isEmpty());
}

// The login goes over STARTTLS to a server whose certificate the script checks, and never over a
// plain connection to a server elsewhere than this machine: 127.0.0.2 is another address to it.
TEST_F(FormServed, SmtpLoginOnlyOverCheckedTlsOrToThisMachine) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  SOLVANTO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(),
                        QStringLiteral("openssl is not installed"));
  const QString cert = site.Temp() + QStringLiteral("/cert.pem"), key = site.Temp() + QStringLiteral("/key.pem");
  ASSERT_NO_FATAL_FAILURE(MakeCertificate(cert, key));

  struct Case {
    const char* name;
    bool tls;            // the server offers STARTTLS with the test certificate
    bool trusted;        // the script's PHP trusts that certificate
    bool delivered;
  };
  for (const Case& c : {Case{"STARTTLS with a trusted certificate", true, true, true},
                        Case{"STARTTLS with a certificate nobody vouches for", true, false, false},
                        Case{"a plain server elsewhere", false, false, false}}) {
    SCOPED_TRACE(c.name);
    PhpTestSite served;
    const QString folder = served.Temp() + QStringLiteral("/smtp");
    QDir().mkpath(folder);
    QStringList arguments{QStringLiteral("0"), folder, QStringLiteral("mailer"), QStringLiteral("pa55-word"),
                          QStringLiteral("--host"), QStringLiteral("127.0.0.2")};
    if (c.tls) arguments << QStringLiteral("--tls") << cert << key;
    HelperServer sink;
    ASSERT_TRUE(sink.Start(QStringLiteral("smtp_sink.py"), arguments)) << sink.Errors().toStdString();
    UseSmtp(QStringLiteral("127.0.0.2:%1").arg(sink.Port()), QStringLiteral("mailer"), QStringLiteral("pa55-word"));
    served.ExtraArguments = site.ExtraArguments;
    if (c.trusted) served.ExtraArguments << QStringLiteral("-d") << QStringLiteral("openssl.cafile=") + cert;
    BuildAndServe(served);
    const auto r = Post(Valid(), served);
    const QStringList got = SmtpMails(folder);
    QFile logins(folder + QStringLiteral("/auth.log"));
    const QByteArray login = logins.open(QIODevice::ReadOnly) ? logins.readAll() : QByteArray();
    if (c.delivered) {
      EXPECT_EQ(r.status, 200) << r.body.toStdString();
      ASSERT_EQ(got.size(), 1);
      EXPECT_TRUE(got.first().contains(QStringLiteral("NAME: Jürgen Ölmann")));
      EXPECT_EQ(login, QByteArray("mailer pa55-word tls=True\n"));
    } else {
      EXPECT_EQ(r.status, 500) << r.body.toStdString();
      EXPECT_TRUE(got.isEmpty());
      EXPECT_TRUE(login.isEmpty()) << login.toStdString();
    }
    EXPECT_FALSE(r.body.contains("pa55-word"));
    EXPECT_TRUE(served.ErrorLog().isEmpty()) << served.ErrorLog().toStdString();
  }
}

TEST_F(FormServed, PrivacyOptInIsCheckedOnTheServer) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  form->Dyn().Assign(u"HasPrivacyOptIn", true);
  form->Dyn().Assign(u"PrivacyHasPrivacyLink", true);
  form->Dyn().Assign(u"PrivacyPrivacyLink", QStringLiteral("3\t0\thttps://example.com/privacy.html"));
  BuildAndServe();
  struct Case {
    const char* name;
    QList<Part> extra;
    int status;
    bool sent;
  };
  for (const Case& c : {Case{"no tick", {}, 200, false}, Case{"an empty tick", {{"privacyOptIn", "", {}}}, 200, false},
                        Case{"a tick as an array", {{"privacyOptIn[]", "1", {}}}, 200, false},
                        Case{"ticked", {{"privacyOptIn", "1", {}}}, 200, true}}) {
    QList<Part> post = Valid();
    post.append(c.extra);
    const auto r = Post(post);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(Mails().count(QStringLiteral("===END===")), c.sent ? 1 : 0) << c.name;
    if (!c.sent) {
      // The form comes back with the mark at the opt-in and the visitor's values.
      const QString body = QString::fromUtf8(r.body);
      const qsizetype optIn = body.indexOf(QStringLiteral("id=\"privacyOptIn7\""));
      ASSERT_GE(optIn, 0) << c.name;
      EXPECT_TRUE(body.mid(optIn, 400).contains(QStringLiteral("! </span>"))) << c.name << body.mid(optIn, 400).toStdString();
      EXPECT_FALSE(body.mid(optIn, 200).contains(QStringLiteral(" checked"))) << c.name;
      EXPECT_TRUE(body.contains(QStringLiteral("value=\"j@example.org\""))) << c.name;
    }
  }
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// The answer of the captcha is asked of the verify service, whose address is a setting; without a
// right answer, or while the service cannot be reached, nothing is sent.
TEST_F(FormServed, CaptchaAnswerIsVerifiedByTheService) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  const QString log = site.Temp() + QStringLiteral("/verify.log");
  HelperServer verify;
  ASSERT_TRUE(verify.Start(QStringLiteral("recaptcha_stub.py"),
                           {QStringLiteral("0"), log, QStringLiteral("6LcSecret_key-forTests"), QStringLiteral("right-answer")}))
      << verify.Errors().toStdString();
  const claClosedPort down;
  const QString before = claCaptcha::VerifyAddress();
  form->Dyn().Assign(u"UseCaptcha", true);
  form->Dyn().Assign(u"ReCaptchaPublicKey", QStringLiteral("6LcPublic_key-forTests"));
  form->Dyn().Assign(u"ReCaptchaPrivateKey", QStringLiteral("6LcSecret_key-forTests"));
  struct Case {
    const char* name;
    quint16 port;
    QList<Part> extra;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"no answer", verify.Port(), {}, false},
      {"a wrong answer", verify.Port(), {{"g-recaptcha-response", "wrong", {}}}, false},
      {"an answer as an array", verify.Port(), {{"g-recaptcha-response[]", "right-answer", {}}}, false},
      {"the service down", down.Port(), {{"g-recaptcha-response", "right-answer", {}}}, false},
      {"the right answer", verify.Port(), {{"g-recaptcha-response", "right-answer", {}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    claCaptcha::SetVerifyAddress(QStringLiteral("http://127.0.0.1:%1/siteverify").arg(c.port));
    BuildAndServe(served);
    claCaptcha::SetVerifyAddress(before);
    QList<Part> post = Valid();
    post.append(c.extra);
    const auto r = Post(post, served);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Mails().count(QStringLiteral("===END===")), c.sent ? 1 : 0) << Mails().toStdString();
    EXPECT_FALSE(r.body.contains("6LcSecret")) << "the secret stays in the script";
    if (!c.sent) {
      EXPECT_TRUE(r.body.contains("! </span>"));
      // The form shown again can be sent: its page loads the captcha as the site's page does.
      const QByteArray api = "<script src=\"" + claCaptcha::ApiScriptAddress().toUtf8() + "\"></script>";
      EXPECT_TRUE(r.body.contains(api)) << r.body.toStdString();
      EXPECT_TRUE(r.body.contains("<script src=\"../reCaptcha/script.js\"></script>"));
      EXPECT_TRUE(QFile::exists(served.Root() + QStringLiteral("/support/reCaptcha/script.js")));
    }
    EXPECT_TRUE(served.ErrorLog().isEmpty()) << served.ErrorLog().toStdString();
    // The page, its scripts and styles hold the public key alone.
    for (QDirIterator it(served.Root(), {QStringLiteral("*.html"), QStringLiteral("*.js"), QStringLiteral("*.css")},
                         QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
      QFile page(it.next());
      ASSERT_TRUE(page.open(QIODevice::ReadOnly));
      EXPECT_FALSE(page.readAll().contains("6LcSecret")) << it.filePath().toStdString();
    }
  }
  // The service was asked with the form's secret and the visitor's answer, and only when there was one.
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> requests = f.readAll().trimmed().split('\n');
  ASSERT_EQ(requests.size(), 2);
  for (const QByteArray& line : requests) {
    const QJsonObject fields = QJsonDocument::fromJson(line).object().value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(fields.value(QStringLiteral("secret")).toString(), QStringLiteral("6LcSecret_key-forTests"));
  }
}

// A newsletter sign-up is kept under its data source, where no request reaches it.
TEST_F(FormServed, NewsletterSignUpsAreStoredOutOfReach) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  form->Dyn().Assign(u"Type", qint64(2));
  form->Dyn().Assign(u"DataSourceNewsletter", QStringLiteral("subscribers"));
  BuildAndServe();
  ASSERT_EQ(Post(Valid()).status, 200);
  ASSERT_EQ(Mails().count(QStringLiteral("===END===")), 1);
  const QString store = QStringLiteral("support/saved/newsletter_subscribers.php");
  const QByteArray stored = site.ReadFile(store);
  const QList<QByteArray> lines = stored.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2) << stored.toStdString();
  const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromBase64(lines[1])).object();
  EXPECT_EQ(entry.value(QStringLiteral("EMAIL")).toString(), QStringLiteral("j@example.org"));
  EXPECT_EQ(entry.value(QStringLiteral("NAME")).toString(), QStringLiteral("Jürgen Ölmann"));
  // Neither the file nor its folder gives anything away (PHP's server answers a folder without an
  // index with the site's home page), and a server that reads .htaccess refuses its .php files.
  const struct {
    const char* path;
    bool found;
  } requests[] = {{"/support/saved/newsletter_subscribers.php", false}, {"/support/saved/subscribers.php", false},
                  {"/support/saved/", true}, {"/support/saved", true}, {"/support/saved/.htaccess", true}};
  for (const auto& request : requests) {
    const auto r = site.Request("GET", request.path);
    if (!request.found) {
      EXPECT_EQ(r.status, 404) << request.path;
    }
    EXPECT_FALSE(r.body.contains(lines[1].left(20))) << request.path;
    EXPECT_FALSE(r.body.contains("j@example.org")) << request.path;
    EXPECT_FALSE(r.body.contains("rgen")) << request.path;
  }
  const QByteArray guard = site.ReadFile(QStringLiteral("support/saved/.htaccess"));
  EXPECT_TRUE(guard.contains("php[0-9]?|phtml|phar") && guard.contains("Require all denied")) << guard.toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// One address sends the form again and again: only the limit's worth of mails goes out and only
// their files are kept; the rest get a page that says why.
TEST_F(FormServed, PostsFromOneAddressAreMailedUpToTheLimit) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 3, 'formWindow' => 3600);";
  BuildAndServe();
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    QList<Part> post = Valid();
    post.append({"upload[]", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x'), "photo.png"});
    const auto r = Post(post);
    if (r.status == 429) {
      ++refused;
      EXPECT_TRUE(r.body.contains("as often as it takes from one address in an hour")) << r.body.toStdString();
    } else {
      EXPECT_EQ(r.status, 200) << i;
    }
  }
  EXPECT_EQ(refused, 197);
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 3);
  EXPECT_EQ(Saved().filter(QRegularExpression(QStringLiteral("^form_7-[0-9a-f]{32}\\.png$"))).size(), 3)
      << Saved().join(u' ').toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A post must carry the stamp of a form the script showed, signed by the site and at least the
// fill time old; without one the form comes back with the values to be sent again.
TEST_F(FormServed, PostsWithoutAFairStampComeBackUnsent) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 30, 'stampSeconds' => 86400);";
  BuildAndServe();
  ASSERT_FALSE(Stamp(site).isEmpty());  // makes the site's secret
  const QByteArray stored = site.ReadFile(QStringLiteral("support/saved/visitors_secret.php"));
  const QByteArray key = QJsonDocument::fromJson(stored.mid(stored.indexOf('\n') + 1)).object().value(QStringLiteral("key")).toString().toLatin1();
  ASSERT_EQ(key.size(), 64) << stored.toStdString();
  const auto signedAt = [&](qint64 secondsAgo) -> QByteArray {
    const QByteArray time = QByteArray::number(QDateTime::currentSecsSinceEpoch() - secondsAgo);
    const QByteArray nonce = QByteArray::number(secondsAgo, 16).rightJustified(16, '0');
    return time + '-' + nonce + '-' + QMessageAuthenticationCode::hash("form_7|" + time + '|' + nonce, key, QCryptographicHash::Sha256).toHex();
  };
  struct Case {
    const char* name;
    QByteArray stamp;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"no stamp", "", false},
      {"a made-up signature", QByteArray::number(QDateTime::currentSecsSinceEpoch() - 60) + '-' + QByteArray(16, 'b') + '-' + QByteArray(64, 'a'), false},
      {"sent at once", signedAt(0), false},
      {"a stamp of two days ago", signedAt(2 * 86400), false},
      {"a person's minute", signedAt(60), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = Mails().count(QStringLiteral("===END==="));
    QList<Part> post = Valid();
    post.append({"svStamp", c.stamp, {}});
    const auto r = Post(post);
    EXPECT_EQ(Mails().count(QStringLiteral("===END===")) - before, c.sent ? 1 : 0);
    if (c.sent) {
      EXPECT_EQ(r.status, 200);
    } else {
      EXPECT_EQ(r.status, 400);
      EXPECT_TRUE(r.body.contains("value=\"j@example.org\"")) << r.body.toStdString();
      EXPECT_TRUE(QRegularExpression(QStringLiteral("name=\"svStamp\" value=\"[0-9]+-[0-9a-f]{16}-[0-9a-f]{64}\"")).match(QString::fromUtf8(r.body)).hasMatch());
    }
  }
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// The server takes the kinds of file the field names, as the browser's chooser offers them.
TEST_F(FormServed, UploadsFollowTheFieldsFileType) {
  SOLVANTO_REQUIRE_PHP();
  const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x');
  const QByteArray zip = QByteArray("PK\x03\x04", 4) + QByteArray(64, 'z');
  const QByteArray mp3 = QByteArray("ID3\x03\x00", 5) + QByteArray(64, '\x11');
  const QByteArray doc = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0');
  struct Case {
    const char* name;
    qint64 type;
    const char* file;
    QByteArray content;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"pictures only: a PNG", 1, "a.png", png, true},
      {"pictures only: a ZIP", 1, "a.zip", zip, false},
      {"any kind: a ZIP", 0, "a.zip", zip, true},
      {"custom .mp3, .doc: an MP3", 2, "song.mp3", mp3, true},
      {"custom .mp3, .doc: a DOC", 2, "letter.DOC", doc, true},
      {"custom .mp3, .doc: a PNG", 2, "a.png", png, false},
      {"custom .mp3, .doc: code named .mp3", 2, "x.mp3", "<?php system('id'); ?>", false},
  };
  upload->Record().Assign(u"CustomFileType", QStringLiteral(".mp3, .doc"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    upload->Record().Assign(u"FileType", c.type);
    BuildAndServe(served);
    const int before = Mails().count(QStringLiteral("===END==="));
    QList<Part> post = Valid();
    post.append({"upload[]", c.content, c.file});
    const auto r = Post(post, served);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Mails().count(QStringLiteral("===END===")) - before, c.taken ? 1 : 0);
    QStringList kept;
    for (QDirIterator it(served.Root() + QStringLiteral("/support/saved"), QDir::Files); it.hasNext();)
      if (QFileInfo(it.next()).fileName().startsWith(QStringLiteral("form_7-"))) kept << it.fileName();
    EXPECT_EQ(kept.size(), c.taken ? 1 : 0) << kept.join(u' ').toStdString();
    if (!c.taken) {
      EXPECT_TRUE(r.body.contains("! </span>"));
    }
    EXPECT_TRUE(served.ErrorLog().isEmpty()) << served.ErrorLog().toStdString();
  }
}

// A mail that could not go leaves nothing behind: no upload, no sign-up, so sending again keeps
// the visitor once.
TEST_F(FormServed, AFailedSendKeepsNoFileAndNoSignUp) {
  SOLVANTO_REQUIRE_PHP();
  const claClosedPort down;
  form->Dyn().Assign(u"Type", qint64(2));
  form->Dyn().Assign(u"DataSourceNewsletter", QStringLiteral("subscribers"));
  UseSmtp(QStringLiteral("127.0.0.1:%1").arg(down.Port()), QString(), QString());
  BuildAndServe();
  QList<Part> post = Valid();
  post.append({"upload[]", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x'), "photo.png"});
  const auto r = Post(post);
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(Saved().filter(QRegularExpression(QStringLiteral("\\.png$|^newsletter_"))).isEmpty()) << Saved().join(u' ').toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A site kept in Latin-1 takes a visitor's accented letters whichever way the browser sends them,
// and its mail has the subject.
TEST_F(FormServed, ALatin1SiteTakesAccentedPosts) {
  SOLVANTO_REQUIRE_PHP();
  project.Dyn().Assign(u"CodeFileEncoding", qint64(1));
  BuildAndServe();
  ASSERT_TRUE(site.ReadFile(QStringLiteral("support/forms/form_7.php")).contains("$sv_charset = 'iso-8859-1';"));
  for (const QByteArray& name : {QByteArray("M\xC3\xBCller"), QByteArray("M\xFCller")}) {
    QList<Part> post = Valid();
    post[0].value = name;
    const auto r = Post(post);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
  }
  const QString mail = Mails();
  EXPECT_EQ(mail.count(QStringLiteral("NAME: Müller")), 2) << mail.toStdString();
  EXPECT_EQ(mail.count(QStringLiteral("Subject: =?UTF-8?B?") + QString::fromLatin1(QStringLiteral("Anfrage für Müller").toUtf8().toBase64()) + u'?'), 2)
      << mail.toStdString();
  // The form shown again is a Latin-1 page that shows the visitor's text as it was typed.
  QList<Part> post = Valid();
  post[0].value = "";
  const auto again = Post(post);
  EXPECT_EQ(again.status, 200);
  EXPECT_TRUE(again.Header("Content-Type").contains("iso-8859-1"));
  EXPECT_TRUE(again.body.contains("Gr&#252;&#223;e")) << again.body.toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// "Show a page" shows the site's page in place of the form's answer; "redirect" sends the
// browser there.
TEST_F(FormServed, SentActionShowAPageShowsItInPlace) {
  SOLVANTO_REQUIRE_PHP();
  form->Dyn().Assign(u"SentAction", qint64(1));
  form->Dyn().Assign(u"SentLink", QStringLiteral("3\t0\tthanks.html"));
  BuildAndServe();
  site.Write(QStringLiteral("thanks.html"), "<!DOCTYPE html>\n<html><head><title>Thanks</title></head><body><p>Danke!</p></body></html>\n");
  const auto r = Post(Valid());
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_FALSE(r.HasHeader("Location"));
  EXPECT_TRUE(r.body.contains("<p>Danke!</p>")) << r.body.toStdString();
  EXPECT_TRUE(r.body.contains("<head><base href=\"../../thanks.html\">")) << r.body.toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 1);
}

// Providers take mail from their users over TLS from the first byte (port 465) or after
// STARTTLS, with AUTH PLAIN or LOGIN, and only under the login's own address; the visitor is
// who the owner answers.
TEST_F(FormServed, SmtpSpeaksEitherTlsAndEitherLogin) {
  SOLVANTO_REQUIRE_PHP();
  SOLVANTO_REQUIRE_TOOL(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(),
                        QStringLiteral("openssl is not installed"));
  const QString cert = site.Temp() + QStringLiteral("/cert.pem"), key = site.Temp() + QStringLiteral("/key.pem");
  ASSERT_NO_FATAL_FAILURE(MakeCertificate(cert, key));
  struct Case {
    const char* name;
    QStringList server;  // the sink's options
    const char* address;  // the form's server setting; %1 is the port
  };
  for (const Case& c : {Case{"TLS from the first byte, AUTH PLAIN", {QStringLiteral("--implicit-tls"), cert, key, QStringLiteral("--only-auth"), QStringLiteral("PLAIN")}, "ssl://127.0.0.2:%1"},
                        Case{"STARTTLS, AUTH LOGIN", {QStringLiteral("--tls"), cert, key, QStringLiteral("--only-auth"), QStringLiteral("LOGIN")}, "127.0.0.2:%1"},
                        Case{"STARTTLS, AUTH PLAIN", {QStringLiteral("--tls"), cert, key, QStringLiteral("--only-auth"), QStringLiteral("PLAIN")}, "127.0.0.2:%1"}}) {
    SCOPED_TRACE(c.name);
    PhpTestSite served;
    const QString folder = served.Temp() + QStringLiteral("/smtp");
    QDir().mkpath(folder);
    HelperServer sink;
    ASSERT_TRUE(sink.Start(QStringLiteral("smtp_sink.py"),
                           QStringList{QStringLiteral("0"), folder, QStringLiteral("mailer@example.net"), QStringLiteral("pa55-word"),
                                       QStringLiteral("--host"), QStringLiteral("127.0.0.2")} + c.server))
        << sink.Errors().toStdString();
    UseSmtp(QString::fromLatin1(c.address).arg(sink.Port()), QStringLiteral("mailer@example.net"), QStringLiteral("pa55-word"));
    served.ExtraArguments = site.ExtraArguments;
    served.ExtraArguments << QStringLiteral("-d") << QStringLiteral("openssl.cafile=") + cert;
    BuildAndServe(served);
    const auto r = Post(Valid(), served);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    const QStringList got = SmtpMails(folder);
    ASSERT_EQ(got.size(), 1);
    for (const char* line : {"X-Envelope-From: mailer@example.net", "X-Envelope-To: owner@example.com",
                             "From: mailer@example.net", "Reply-To: j@example.org", "NAME: Jürgen Ölmann"})
      EXPECT_TRUE(got.first().contains(QString::fromUtf8(line))) << line << "\n" << got.first().toStdString();
    QFile logins(folder + QStringLiteral("/auth.log"));
    ASSERT_TRUE(logins.open(QIODevice::ReadOnly));
    EXPECT_EQ(logins.readAll(), QByteArray("mailer@example.net pa55-word tls=True\n"));
    EXPECT_TRUE(served.ErrorLog().isEmpty()) << served.ErrorLog().toStdString();
  }
}

// Many addresses send files together: the site keeps no more than the room all its forms' files
// share. Past it every post with files is refused with 507 and nothing is kept, the owner hears
// of it once, and a post without files still goes.
TEST_F(FormServed, UploadsFromManyAddressesStopAtTheSitesBudget) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 1000, 'formPostsDay' => 1000, 'siteUploadBytes' => 1000000);";
  BuildAndServe();
  const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(60000, 'x');
  int kept = 0, full = 0;
  for (int visitor = 0; visitor < 20; ++visitor) {
    From = PhpTestSite::Visitor(visitor);
    for (int post = 0; post < 3; ++post) {
      QList<Part> parts = Valid();
      parts.append({"upload[]", png, "photo.png"});
      const auto r = Post(parts);
      if (r.status == 200) {
        ++kept;
      } else {
        EXPECT_EQ(r.status, 507) << visitor << ' ' << post << r.body.toStdString();
        EXPECT_TRUE(r.body.contains("keeps as many visitors&#039; files as it has room for (977 KB)")) << r.body.toStdString();
        EXPECT_TRUE(r.body.contains("value=\"j@example.org\"")) << r.body.toStdString();
        ++full;
      }
    }
  }
  EXPECT_EQ(kept, 1000000 / png.size());
  EXPECT_EQ(full, 60 - kept);
  qint64 bytes = 0;
  for (const QString& name : Saved().filter(QRegularExpression(QStringLiteral("^form_7-[0-9a-f]{32}\\.png$"))))
    bytes += QFileInfo(site.Root() + QStringLiteral("/support/saved/") + name).size();
  EXPECT_EQ(bytes, kept * png.size());
  EXPECT_EQ(Mails().count(QStringLiteral("cannot keep more sent files")), 1) << Mails().toStdString();
  EXPECT_EQ(Post(Valid()).status, 200);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// The form mails of all addresses together stop at the site's hourly limit, and a stamp is taken
// once: sent again, it brings the form back and mails nothing.
TEST_F(FormServed, TheSiteMailsNoMoreThanItsLimitAndAStampIsTakenOnce) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 1000, 'formPostsDay' => 1000, 'siteFormMails' => 12);";
  BuildAndServe();
  QList<Part> first = Valid();
  const QByteArray stamp = Stamp(site);
  first.append({"svStamp", stamp, {}});
  EXPECT_EQ(Post(first).status, 200);
  const auto replayed = Post(first);
  EXPECT_EQ(replayed.status, 400);
  EXPECT_TRUE(replayed.body.contains("send it again")) << replayed.body.toStdString();
  From = PhpTestSite::Visitor(7);
  EXPECT_EQ(Post(first).status, 400);  // nor from another address
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 1);

  int sent = 1, refused = 0;
  for (int visitor = 0; visitor < 40; ++visitor) {
    From = PhpTestSite::Visitor(visitor);
    const auto r = Post(Valid());
    if (r.status == 200) ++sent;
    if (r.status == 503) ++refused;
  }
  EXPECT_EQ(sent, 12);
  EXPECT_EQ(refused, 40 - 11);
  EXPECT_EQ(Mails().count(QStringLiteral("NAME: ")), 12);
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 13);  // and the owner told of the cap
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// 100 addresses post twice each into a site that mails 100 an hour: the first 100 go, the rest are
// refused, and the owner is told once that visitors now meet an error page.
TEST_F(FormServed, AddressesReachingTheSitesCapTellTheOwnerOnce) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0);";
  BuildAndServe();
  int sent = 0, refused = 0;
  for (int round = 0; round < 2; ++round)
    for (int visitor = 0; visitor < 100; ++visitor) {
      From = PhpTestSite::Visitor(visitor);
      const auto r = Post(Valid());
      if (r.status == 200) ++sent;
      if (r.status == 503 && r.body.contains("has sent as many messages as it sends in an hour")) ++refused;
    }
  EXPECT_EQ(sent, 100);
  EXPECT_EQ(refused, 100);
  EXPECT_TRUE(Quiet());  // the owner's notice goes after the page
  const QString mail = Mails();
  EXPECT_EQ(mail.count(QStringLiteral("NAME: ")), 100);
  EXPECT_EQ(mail.count(QStringLiteral("Subject: The site takes no more form messages this hour")), 1) << mail.right(3000).toStdString();
  EXPECT_EQ(mail.count(QStringLiteral("===END===")), 101);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// One address fetches 5,000 stamps and posts each at once: every view gets its stamp, which costs
// nothing, the posts stop at the address's limit of mails, and a page another visitor opened
// before all of them still sends.
TEST_F(FormServed, FiveThousandStampsFromOneAddressLeaveAnOpenPageSendable) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 0);";
  qputenv("PHP_CLI_SERVER_WORKERS", "4");
  BuildAndServe();
  qunsetenv("PHP_CLI_SERVER_WORKERS");
  const QHostAddress reader = PhpTestSite::Visitor(1);
  const QByteArray opened = site.RequestFrom(reader, "GET", "/support/forms/form_7.php?stamp=1").body.trimmed();
  ASSERT_FALSE(opened.isEmpty());
  const QHostAddress attacker = PhpTestSite::Visitor(2);
  std::atomic<int> stamps{0}, taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 10; ++t)
    threads.emplace_back([&] {
      QByteArray type;
      for (int i = 0; i < 500; ++i) {
        const QByteArray stamp = site.RequestFrom(attacker, "GET", "/support/forms/form_7.php?stamp=1").body.trimmed();
        if (!stamp.isEmpty()) ++stamps;
        QList<Part> post = Valid();
        post.append({"svStamp", stamp, {}});
        const QByteArray body = PhpMultipart(post, &type);
        if (site.RequestFrom(attacker, "POST", "/support/forms/form_7.php", {{"Content-Type", type}}, body).status == 200) ++taken;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(stamps.load(), 5000);
  EXPECT_EQ(taken.load(), 10);
  QList<Part> post = Valid();
  post.append({"svStamp", opened, {}});
  From = reader;
  const auto r = Post(post);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 11);
  // Only the posts taken used a stamp.
  const QByteArray used = site.ReadFile(QStringLiteral("support/saved/stamps_used.php"));
  EXPECT_EQ(QJsonDocument::fromJson(used.mid(used.indexOf('\n') + 1)).object().value(QStringLiteral("used")).toObject().size(), 11)
      << used.toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// Two 6 MB PDFs from a fresh address are taken. A post past the address's hour is refused with the
// limit it met and when it frees, shows the form with what the visitor typed, and spends nothing:
// refused again and again, it neither keeps a file nor sends a mail, and the same visitor's next
// post without files still goes, as does one within the limit.
TEST_F(FormServed, APostAtTheFormsOfferIsTakenAndARefusedOneSpendsNothing) {
  SOLVANTO_REQUIRE_PHP();
  upload->Record().Assign(u"Multiple", true);
  Limits = "<?php return array('minSeconds' => 0);";  // the shipped post limits: 10 an hour
  AllowLargePosts();
  BuildAndServe();
  From = PhpTestSite::Visitor(3);
  QList<Part> two = Valid();
  two.append({"upload[]", Pdf(6000000), "offer.pdf"});
  two.append({"upload[]", Pdf(6000000), "plan.pdf"});
  auto r = Post(two);
  ASSERT_EQ(r.status, 200) << r.body.left(3000).toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 1);
  EXPECT_EQ(Saved().filter(QRegularExpression(QStringLiteral("^form_7-[0-9a-f]{32}\\.pdf$"))).size(), 2);

  struct Case {
    const char* name;
    QList<std::pair<qint64, const char*>> files;
    int status;
    const char* says;
    bool retry;
  };
  const std::vector<Case> cases = {
      {"past the address's hour", {{7000000, "a.pdf"}, {7000000, "b.pdf"}}, 429,
       "as many files as this form takes from one address in an hour (24.0 MB)", true},
      {"past the form's post", {{9000000, "a.pdf"}, {9000000, "b.pdf"}, {7300000, "c.pdf"}}, 413,
       "The files of one message may be 24.0 MB together; these are 24.1 MB", false},
      {"a file past its bound", {{10485761, "a.pdf"}}, 413, "is larger than a file may be (10.0 MB)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int attempt = 0; attempt < 6; ++attempt) {
      QList<Part> post = Valid();
      for (const auto& [bytes, name] : c.files) post.append({"upload[]", Pdf(bytes), name});
      r = Post(post);
      EXPECT_EQ(r.status, c.status) << r.body.left(3000).toStdString();
      EXPECT_TRUE(r.body.contains(c.says)) << r.body.toStdString();
      EXPECT_TRUE(r.body.contains("value=\"j@example.org\"")) << r.body.toStdString();
      if (c.retry) {
        // The hour's files count on, for their share, into the next hour.
        const int after = r.Header("Retry-After").toInt();
        EXPECT_TRUE(after > 0 && after <= 2 * 3600 + 1) << r.Header("Retry-After").toStdString();
        EXPECT_TRUE(r.body.contains(QByteArray("send the files again in "))) << r.body.toStdString();
      } else {
        EXPECT_FALSE(r.HasHeader("Retry-After"));
      }
    }
  }
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 1);
  EXPECT_EQ(Saved().filter(QRegularExpression(QStringLiteral("^form_7-[0-9a-f]{32}\\.pdf$"))).size(), 2);
  // 18 refused posts spent none of the address's 10 an hour.
  EXPECT_EQ(Post(Valid()).status, 200);
  QList<Part> within = Valid();
  within.append({"upload[]", Pdf(10000000), "more.pdf"});
  EXPECT_EQ(Post(within).status, 200);
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 3);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// Five addresses send two posts of 10 MB each, as the attack did, and the next honest
// visitor's small file is still taken. Whatever the form's fields and keep time, what five
// addresses may send within the hour, the day and the whole keep time leaves room for more,
// and one post at the form's largest fits an address's hour.
TEST_F(FormServed, FiveAddressesCannotCloseTheFormsUploads) {
  SOLVANTO_REQUIRE_PHP();
  upload->Record().Assign(u"Multiple", true);
  Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 1000, 'formPostsDay' => 1000);";
  AllowLargePosts();
  BuildAndServe();
  for (int visitor = 0; visitor < 5; ++visitor) {
    From = PhpTestSite::Visitor(visitor);
    for (int post = 0; post < 2; ++post) {
      QList<Part> parts = Valid();
      parts.append({"upload[]", Pdf(10000000), "scan.pdf"});
      const auto r = Post(parts);
      EXPECT_EQ(r.status, 200) << visitor << ' ' << post << r.body.left(2000).toStdString();
    }
  }
  From = PhpTestSite::Visitor(50);
  QList<Part> honest = Valid();
  honest.append({"upload[]", Pdf(100000), "cv.pdf"});
  const auto r = Post(honest);
  EXPECT_EQ(r.status, 200) << r.body.left(2000).toStdString();
  EXPECT_EQ(Saved().filter(QRegularExpression(QStringLiteral("^form_7-[0-9a-f]{32}\\.pdf$"))).size(), 11);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();

  struct Offer {
    const char* name;
    bool multiple;
    int fields;
    qint64 keepDays;
  };
  const std::vector<Offer> offers = {{"one file, a week", false, 1, 7},   {"one file, a month", false, 1, 30},
                                     {"many files, a day", true, 1, 1},   {"many files, a month", true, 1, 30},
                                     {"two fields, a year", true, 2, 365}, {"many files, for ever", true, 1, 0}};
  for (const Offer& o : offers) {
    SCOPED_TRACE(o.name);
    PhpTestSite built;
    upload->Record().Assign(u"Multiple", o.multiple);
    claFormElement* second = o.fields > 1 ? &Add("File", "second") : nullptr;
    if (second) second->Record().Assign(u"Multiple", true);
    form->Dyn().Assign(u"DeleteFilesAfterDays", o.keepDays);
    BuildAndServe(built);
    const QHash<QString, qint64> l = UploadLimits(this->built);
    ASSERT_GT(l.value(QStringLiteral("post")), 0);
    EXPECT_EQ(l.value(QStringLiteral("post")), std::min<qint64>((o.multiple ? 10 : 1) * o.fields * 10485760, 24 * 1048576));
    EXPECT_LE(l.value(QStringLiteral("post")), l.value(QStringLiteral("hour")));
    EXPECT_LT(5 * l.value(QStringLiteral("hour")), l.value(QStringLiteral("siteHour")));
    EXPECT_LT(5 * l.value(QStringLiteral("day")), l.value(QStringLiteral("siteDay")));
    EXPECT_LT(5 * l.value(QStringLiteral("kept")), l.value(QStringLiteral("room")));
    // Over the keep time an address sends no more than its days allow: the room holds it.
    const qint64 days = l.value(QStringLiteral("keptSeconds")) / 86400;
    EXPECT_EQ(days, o.keepDays > 0 ? o.keepDays : 3650);
    EXPECT_LE(l.value(QStringLiteral("kept")), l.value(QStringLiteral("day")) * days);
    if (second) form->DeleteElement(form->Count());
  }
}

// A German site's form answers in German, with lang="de": the sent page, a refusal and the form
// sent back; an English site's in English.
TEST_F(FormServed, TheAnswersSpeakTheSitesLanguage) {
  SOLVANTO_REQUIRE_PHP();
  struct Case {
    const char* language;
    QByteArray back, refused, again, title;
  };
  const std::vector<Case> cases = {
      {"de", "Zurück zur Website", "Dieses Formular wurde von Ihrer Adresse so oft gesendet, wie es in einer Stunde von einer Adresse annimmt. Bitte senden Sie es in ",
       "Bitte prüfen Sie das Formular und senden Sie es noch einmal.", "<title>Das Formular wurde nicht gesendet</title>"},
      {"en", "Back to the website", "This form was sent from your address as often as it takes from one address in an hour. Please send it again in ",
       "Please check the form and send it again.", "<title>The form was not sent</title>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    project.Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(c.language));
    Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 1);";
    BuildAndServe(served);
    const QByteArray lang = "<html lang=\"" + QByteArray(c.language) + "\">";
    QList<Part> unstamped = Valid();
    unstamped.append({"svStamp", "", {}});
    const auto again = Post(unstamped, served);
    EXPECT_EQ(again.status, 400);
    const auto sent = Post(Valid(), served);
    EXPECT_EQ(sent.status, 200);
    const auto refused = Post(Valid(), served);
    EXPECT_EQ(refused.status, 429);
    // The post that was taken counts in this hour and, for its share, in the next: the refusal
    // tells when that frees, as its Retry-After does.
    const int after = refused.Header("Retry-After").toInt();
    EXPECT_TRUE(after > 0 && after <= 2 * 3600 + 1) << refused.Header("Retry-After").toStdString();
    const int minutes = (after + 59) / 60;
    const bool german = c.language[0] == 'd';
    const QByteArray when = minutes < 120 ? QByteArray::number(minutes) + QByteArray(german ? " Minuten" : " minutes")
                                          : QByteArray(german ? "2 Stunden" : "2 hours");
    EXPECT_TRUE(refused.body.contains(QByteArray(c.refused + when))) << when.toStdString() << "\n" << refused.body.toStdString();
    for (const auto* page : {&sent, &refused, &again}) {
      EXPECT_TRUE(page->body.contains(lang)) << page->body.left(400).toStdString();
      EXPECT_TRUE(page->body.contains(c.back)) << page->body.toStdString();
    }
    EXPECT_TRUE(refused.body.contains(c.refused)) << refused.body.toStdString();
    EXPECT_TRUE(refused.body.contains(c.title)) << refused.body.toStdString();
    EXPECT_TRUE(again.body.contains(c.again)) << again.body.toStdString();
    EXPECT_TRUE(served.ErrorLog().isEmpty()) << served.ErrorLog().toStdString();
  }
}

// A refused post names the window that is full, the address's or the site's, of the hour or of the
// day, and tells when it frees, as its Retry-After does; the form comes back with what was typed.
TEST_F(FormServed, ARefusalNamesTheWindowThatIsFull) {
  SOLVANTO_REQUIRE_PHP();
  struct Case {
    const char* name;
    QByteArray limits;
    int status;
    const char* says;
    int longest;  // seconds Retry-After may say at most: the window and its share of the next
  };
  const std::vector<Case> cases = {
      {"the address's hour", "'formPosts' => 1, 'formPostsDay' => 10", 429, "as often as it takes from one address in an hour", 2 * 3600},
      {"the address's day", "'formPosts' => 10, 'formPostsDay' => 1", 429, "as often as it takes from one address in a day", 2 * 86400},
      {"the site's hour", "'siteFormMails' => 1, 'siteFormMailsDay' => 10", 503, "as many messages as it sends in an hour", 2 * 3600},
      {"the site's day", "'siteFormMails' => 10, 'siteFormMailsDay' => 1", 503, "as many messages as it sends in a day", 2 * 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    Limits = "<?php return array('minSeconds' => 0, " + c.limits + ");";
    BuildAndServe(served);
    ASSERT_EQ(Post(Valid(), served).status, 200);
    const auto r = Post(Valid(), served);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.body.contains(c.says)) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("value=\"j@example.org\"")) << r.body.toStdString();
    const int after = r.Header("Retry-After").toInt();
    EXPECT_TRUE(after > 0 && after <= c.longest + 1) << r.Header("Retry-After").toStdString();
    if (c.longest > 2 * 3600) {
      EXPECT_GT(after, 3600);  // a day's window does not free within the hour
    }
  }
}

// PHP keeps max_file_uploads files of a post (20 where no .user.ini is read) and drops the rest
// before the script runs: a post that lost files is refused in words with what the visitor typed
// and mails nothing, whether the page's script counted the chosen files or not; a post whose
// files all arrived is taken.
TEST_F(FormServed, APostThatLostFilesToTheServerIsRefusedNotMailed) {
  SOLVANTO_REQUIRE_PHP();
  upload->Record().Assign(u"Multiple", true);
  for (const char* name : {"more", "most"}) Add("File", name).Record().Assign(u"Multiple", true);
  BuildAndServe();
  const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x');
  struct Case {
    const char* name;
    int files;           // spread over the three fields, ten at most each
    QByteArray chosen;   // svFiles as the page's script sends it; empty: no script ran
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"thirty files, counted by the page", 30, "30", 413, "You chose 30 files, but the server took only 20 of them"},
      {"thirty files, without the page's script", 30, {}, 413, "The server took only 20 of the files you chose"},
      {"a file lost on the way", 2, "3", 413, "You chose 3 files, but the server took only 2 of them"},
      {"twenty files, all arrived", 20, "20", 200, "Thank you"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int mailed = Mails().count(QStringLiteral("===END==="));
    const qsizetype kept = Saved().filter(QStringLiteral(".png")).size();
    QList<Part> post = Valid();
    for (int i = 0; i < c.files; ++i)
      post.append({i < 10 ? "upload[]" : i < 20 ? "more[]" : "most[]", png, "p" + QByteArray::number(i) + ".png"});
    if (!c.chosen.isEmpty()) post.append({"svFiles", c.chosen, {}});
    const auto r = Post(post);
    EXPECT_EQ(r.status, c.status) << r.body.left(2000).toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << r.body.left(2000).toStdString();
    if (c.status == 200) {
      EXPECT_EQ(Mails().count(QStringLiteral("===END===")), mailed + 1);
      EXPECT_EQ(Saved().filter(QStringLiteral(".png")).size(), kept + c.files);
    } else {
      EXPECT_EQ(Mails().count(QStringLiteral("===END===")), mailed) << "files the server dropped were mailed as sent";
      EXPECT_EQ(Saved().filter(QStringLiteral(".png")).size(), kept);
      EXPECT_TRUE(r.body.contains("value=\"j@example.org\"")) << r.body.toStdString();
    }
  }
  // PHP's own word on the dropped files is all the log holds.
  for (const QString& line : site.ErrorLog().split(u'\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.contains(QStringLiteral("Maximum number of allowable file uploads"))) << line.toStdString();
}

// A post whose mail the server refused is not delivered, so it spends nothing: once mail works,
// the same visitor's same post is taken, though the address may send one post an hour and the
// files of one post only.
TEST_F(FormServed, APostWhoseMailFailedSpendsNothing) {
  SOLVANTO_REQUIRE_PHP();
  upload->Record().Assign(u"Multiple", true);
  const QString down = site.Temp() + QStringLiteral("/mail-down");
  // PHP hands the command to the shell as it stands: while the flag file is there, it refuses.
  site.ExtraArguments = {QStringLiteral("-d"), QStringLiteral("sendmail_path=\"test -e ") + down +
                                                   QStringLiteral(" && cat > /dev/null && exit 1; cat >> ") + mails +
                                                   QStringLiteral("; echo ===END=== >> ") + mails + u'"'};
  AllowLargePosts();
  Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 1);";
  BuildAndServe();
  From = PhpTestSite::Visitor(5);
  QList<Part> post = Valid();
  post.append({"upload[]", Pdf(7000000), "offer.pdf"});
  post.append({"upload[]", Pdf(7000000), "plan.pdf"});
  post.append({"svFiles", "2", {}});
  ASSERT_TRUE(QFile(down).open(QIODevice::WriteOnly));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto failed = Post(post);
    EXPECT_EQ(failed.status, 500) << failed.body.left(2000).toStdString();
    EXPECT_TRUE(failed.body.contains("could not be sent")) << failed.body.left(2000).toStdString();
  }
  EXPECT_TRUE(Saved().filter(QStringLiteral(".pdf")).isEmpty()) << Saved().join(u' ').toStdString();
  ASSERT_TRUE(QFile::remove(down));
  const auto taken = Post(post);
  EXPECT_EQ(taken.status, 200) << taken.body.left(2000).toStdString();
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 1);
  EXPECT_EQ(Saved().filter(QStringLiteral(".pdf")).size(), 2);
  // The taken post counts: the address's one post of the hour is spent now.
  EXPECT_EQ(Post(Valid()).status, 429);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A form sent faster than a person fills it comes back saying so, in the site's language, with
// what the visitor typed.
TEST_F(FormServed, AFormSentTooSoonSaysWhy) {
  SOLVANTO_REQUIRE_PHP();
  Limits = "<?php return array('minSeconds' => 30, 'formPosts' => 1000, 'formPostsDay' => 1000);";
  const struct {
    const char* language;
    const char* says;
  } cases[] = {
      {"en", "The form was sent less than 30 seconds after its page was opened"},
      {"de", "Das Formular wurde weniger als 30 Sekunden nach dem Öffnen seiner Seite gesendet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    project.Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(c.language));
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    BuildAndServe(served);
    const auto r = Post(Valid(), served);
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(r.body.contains(c.says)) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("value=\"j@example.org\"")) << r.body.toStdString();
    EXPECT_TRUE(Mails().isEmpty());
  }
}

// A captcha service that answers a byte every 0.3 s, and a mail server whose greeting never ends,
// hold the visitor's post no longer than their bounds (10 s for the check, 12 s for the mail):
// the post comes back unsent, saying so, where a bound on each read alone kept it for ever.
TEST_F(FormServed, SlowServicesHoldAPostNoLongerThanTheirBounds) {
  SOLVANTO_REQUIRE_PHP();
  const struct {
    const char* name;
    const char* mode;
    bool captcha;
    int bound;  // seconds
    int status;
    const char* says;
  } cases[] = {
      {"a captcha check that dribbles", "dribble", true, 10, 200, "! </span>"},
      {"a mail server that never finishes its greeting", "greet", false, 12, 500, "could not be sent"},
  };
  const QString before = claCaptcha::VerifyAddress();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HelperServer slow;
    const QString log = site.Temp() + QStringLiteral("/slow-%1.log").arg(QLatin1String(c.mode));
    ASSERT_TRUE(slow.Start(QStringLiteral("network_trickle.py"), {QStringLiteral("0"), log, QString::fromLatin1(c.mode)}))
        << slow.Errors().toStdString();
    form->Dyn().Assign(u"UseCaptcha", c.captcha);
    form->Dyn().Assign(u"ReCaptchaPublicKey", QStringLiteral("6LcPublic_key-forTests"));
    form->Dyn().Assign(u"ReCaptchaPrivateKey", QStringLiteral("6LcSecret_key-forTests"));
    if (!c.captcha) UseSmtp(QStringLiteral("127.0.0.1:%1").arg(slow.Port()), QString(), QString());
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    claCaptcha::SetVerifyAddress(QStringLiteral("http://127.0.0.1:%1/siteverify").arg(slow.Port()));
    BuildAndServe(served);
    claCaptcha::SetVerifyAddress(before);
    QList<Part> post = Valid();
    post.append({"g-recaptcha-response", "right-answer", {}});
    QElapsedTimer clock;
    clock.start();
    const auto r = Post(post, served);
    const qint64 took = clock.elapsed();
    EXPECT_EQ(r.status, c.status) << r.body.left(2000).toStdString();
    EXPECT_TRUE(r.body.contains(c.says)) << r.body.left(3000).toStdString();
    EXPECT_LE(took, claScaled((c.bound + 3) * 1000)) << "the post waited past the service's bound";
    EXPECT_TRUE(Mails().isEmpty());
    form->Dyn().Assign(u"UseSmtp", false);
  }
}

// A post its stamp or its address's limit refuses gets that answer without a question to the
// captcha's service; a post that passes both is checked as before.
TEST_F(FormServed, PostsTheStampOrTheLimitsRefuseAskTheCaptchaNothing) {
  SOLVANTO_REQUIRE_PHP();
  const QString log = site.Temp() + QStringLiteral("/verify.log");
  HelperServer verify;
  ASSERT_TRUE(verify.Start(QStringLiteral("recaptcha_stub.py"), {QStringLiteral("0"), log, QStringLiteral("6LcSecret"), QStringLiteral("right")}))
      << verify.Errors().toStdString();
  form->Dyn().Assign(u"UseCaptcha", true);
  form->Dyn().Assign(u"ReCaptchaPublicKey", QStringLiteral("6LcPublic"));
  form->Dyn().Assign(u"ReCaptchaPrivateKey", QStringLiteral("6LcSecret"));
  const QString before = claCaptcha::VerifyAddress();
  claCaptcha::SetVerifyAddress(QStringLiteral("http://127.0.0.1:%1/siteverify").arg(verify.Port()));
  Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 1);";
  BuildAndServe();
  claCaptcha::SetVerifyAddress(before);
  const auto asked = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
  };
  From = PhpTestSite::Visitor(9);
  QList<Part> post = Valid();
  post.append({"g-recaptcha-response", "right", {}});
  const QByteArray madeUp = QByteArray("1700000000-") + QByteArray(16, 'b') + '-' + QByteArray(64, 'a');
  for (const QByteArray& stamp : {QByteArray(), madeUp}) {
    QList<Part> unfair = post;
    unfair.append({"svStamp", stamp, {}});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Post(unfair).status, 400);
  }
  EXPECT_EQ(asked(), 0) << "posts without a fair stamp asked the captcha's service";
  EXPECT_EQ(Post(post).status, 200);
  EXPECT_EQ(asked(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Post(post).status, 429);
  EXPECT_EQ(asked(), 1) << "posts past the address's limit asked the captcha's service";
  EXPECT_EQ(Mails().count(QStringLiteral("===END===")), 1);
}

// A mail the SMTP server refused was submitted by the owner's account: it counts against the
// visitor's posts, so that no visitor can have the site submit refused mail without end. A mail
// that never reached the server still spends nothing.
TEST_F(FormServed, AMailTheServerRefusedCountsAgainstTheAddress) {
  SOLVANTO_REQUIRE_PHP();
  const QString folder = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(folder);
  HelperServer sink;
  ASSERT_TRUE(sink.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), folder, QStringLiteral("mailer"), QStringLiteral("pw"),
                                                          QStringLiteral("--refuse"), QStringLiteral("owner@example.com")}))
      << sink.Errors().toStdString();
  const claClosedPort down;
  const struct {
    const char* name;
    quint16 port;
    int third;  // the status of the third post, with two posts an hour
  } cases[] = {
      {"the server refuses the owner's mailbox", sink.Port(), 429},
      {"the server is not there", down.Port(), 500},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseSmtp(QStringLiteral("127.0.0.1:%1").arg(c.port), QStringLiteral("mailer"), QStringLiteral("pw"));
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 2);";
    BuildAndServe(served);
    From = PhpTestSite::Visitor(20 + n++);
    for (int i = 0; i < 2; ++i) {
      const auto r = Post(Valid(), served);
      EXPECT_EQ(r.status, 500) << r.body.left(2000).toStdString();
      EXPECT_TRUE(r.body.contains("could not be sent")) << r.body.left(2000).toStdString();
    }
    EXPECT_EQ(Post(Valid(), served).status, c.third);
    EXPECT_TRUE(served.ErrorLog().isEmpty()) << served.ErrorLog().toStdString();
  }
  QFile refused(folder + QStringLiteral("/refused.log"));
  ASSERT_TRUE(refused.open(QIODevice::ReadOnly));
  EXPECT_EQ(refused.readAll().count('\n'), 2) << "the refusing server was asked past the address's limit";
  EXPECT_TRUE(SmtpMails(folder).isEmpty());
}

// A form whose page got no stamp (the site could not sign one) is refused with when to send again.
TEST_F(FormServed, APostWithoutTheSitesStampSaysWhenToSendAgain) {
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  QList<Part> post = Valid();
  post.append({"svStamp", "none", {}});
  const auto r = Post(post);
  EXPECT_EQ(r.status, 503) << r.body.toStdString();
  EXPECT_GE(r.Header("Retry-After").toInt(), 1) << "no Retry-After";
  EXPECT_TRUE(r.body.contains("value=\"j@example.org\"")) << r.body.toStdString();
  EXPECT_TRUE(Mails().isEmpty());
}

// The owner's full mailbox (SMTP's 452) is not the visitor's doing: the post is refused as that,
// with when to send again, and once a mail reaches the owner again, the owner is told of it once.
TEST_F(FormServed, AFullOwnersMailboxIsToldToTheOwnerOnceMailGoesAgain) {
  SOLVANTO_REQUIRE_PHP();
  const QString folder = site.Temp() + QStringLiteral("/smtp"), full = site.Temp() + QStringLiteral("/full");
  QDir().mkpath(folder);
  HelperServer sink;
  ASSERT_TRUE(sink.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), folder, QStringLiteral("mailer"), QStringLiteral("pw"),
                                                          QStringLiteral("--full-file"), full}))
      << sink.Errors().toStdString();
  UseSmtp(QStringLiteral("127.0.0.1:%1").arg(sink.Port()), QStringLiteral("mailer"), QStringLiteral("pw"));
  Limits = "<?php return array('minSeconds' => 0, 'formPosts' => 1000, 'formPostsDay' => 1000);";
  BuildAndServe();
  const auto told = [&] {
    return int(SmtpMails(folder).filter(QStringLiteral("Subject: Your mailbox refused the site's form messages")).size());
  };
  {
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("owner@example.com\n");
  }
  for (int post = 0; post < 2; ++post) {
    const PhpTestSite::Response r = Post(Valid());
    EXPECT_EQ(r.status, 503) << r.body.left(2000).toStdString();
    EXPECT_TRUE(r.body.contains("The site owner&#039;s mailbox is full just now, so your message could not be delivered: nothing was sent."))
        << r.body.left(2000).toStdString();
    EXPECT_EQ(r.Header("Retry-After"), "3600");
    EXPECT_TRUE(Quiet());
  }
  EXPECT_EQ(told(), 0);
  QFile::remove(full);
  for (int post = 0; post < 2; ++post) {
    EXPECT_EQ(Post(Valid()).status, 200);
    EXPECT_TRUE(Quiet());
  }
  EXPECT_EQ(told(), 1) << SmtpMails(folder).join(u'\n').toStdString();
  EXPECT_EQ(SmtpMails(folder).filter(QStringLiteral("because the mailbox was full")).size(), 1);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// The owner reads a form's mail in the site's language: a check box answers in its words, each
// choice of a list and a radio row is named by the text the visitor saw (with the value the form
// posts for it where that differs), and the consent the visitor gave is stated with its text;
// through a real SMTP server, on a German and an English site.
TEST_F(FormServed, TheMailSpeaksTheSitesLanguageAndNamesWhatTheVisitorChose) {
  SOLVANTO_REQUIRE_PHP();
  const QString folder = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(folder);
  HelperServer sink;
  ASSERT_TRUE(sink.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), folder, QStringLiteral("mailer"), QStringLiteral("pw")}))
      << sink.Errors().toStdString();
  UseSmtp(QStringLiteral("127.0.0.1:%1").arg(sink.Port()), QStringLiteral("mailer"), QStringLiteral("pw"));
  Add("Checkbox", "agree");
  claFormElement& list = Add("Select", "liste");
  list.Record().Assign(u"Kind", qint64(0));
  list.Record().Assign(u"Multiple", true);
  list.Record().Assign(u"Options", QStringLiteral("1\tOption 1\t\r2\tOption 2\t\rGrün\tGrün\t"));
  form->Dyn().Assign(u"HasPrivacyOptIn", true);
  form->Dyn().Assign(u"PrivacyHasPrivacyLink", true);
  form->Dyn().Assign(u"PrivacyPrivacyLink", QStringLiteral("3\t0\thttps://example.com/privacy.html"));
  form->Dyn().Assign(u"PrivacyPrivacyLinkCaption", QStringLiteral("Datenschutzerklärung"));
  form->Dyn().Assign(u"PrivacyOptInText", QStringLiteral("Ich habe die %s gelesen & stimme zu."));
  const struct {
    const char* language;
    const char* yes;
    const char* no;
    const char* consent;
  } cases[] = {
      {"de", "AGREE: ja\r\n", "AGREE: nein\r\n", "Einwilligung: erteilt für „Ich habe die Datenschutzerklärung gelesen & stimme zu.“\r\n"},
      {"en", "AGREE: yes\r\n", "AGREE: no\r\n", "Consent: given to \"Ich habe die Datenschutzerklärung gelesen & stimme zu.\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    PhpTestSite served;
    served.ExtraArguments = site.ExtraArguments;
    project.Dyn().Assign(u"MetaTagLanguage", QString::fromLatin1(c.language));
    BuildAndServe(served);
    const int before = int(SmtpMails(folder).size());
    QList<Part> ticked = Valid();
    ticked += QList<Part>{{"agree", "1", {}}, {"liste[]", "2", {}}, {"liste[]", "Grün", {}}, {"privacyOptIn", "1", {}}};
    ticked.removeIf([](const Part& p) { return p.name == "pick[]"; });
    ticked.append(Part{"pick[]", "c", {}});
    EXPECT_EQ(Post(ticked, served).status, 200);
    QList<Part> unticked = Valid();
    unticked += QList<Part>{{"liste[]", "1", {}}, {"privacyOptIn", "1", {}}};
    EXPECT_EQ(Post(unticked, served).status, 200);
    const QStringList got = SmtpMails(folder).mid(before);
    ASSERT_EQ(got.size(), 2) << SmtpMails(folder).join(u'\n').toStdString();
    for (const char* line : {c.yes, "LISTE: Option 2 (2), Grün\r\n", "PICK: C (c)\r\n", c.consent})
      EXPECT_TRUE(got[0].contains(QString::fromUtf8(line))) << line << "\n" << got[0].toStdString();
    for (const char* line : {c.no, "LISTE: Option 1 (1)\r\n", "PICK: A and B (a&b)\r\n", c.consent})
      EXPECT_TRUE(got[1].contains(QString::fromUtf8(line))) << line << "\n" << got[1].toStdString();
    if (QLatin1String(c.language) == QLatin1String("de"))
      for (const QString& mail : got) EXPECT_FALSE(mail.contains(QStringLiteral(": yes")) || mail.contains(QStringLiteral(": no\r"))) << mail.toStdString();
    EXPECT_TRUE(served.ErrorLog().isEmpty()) << served.ErrorLog().toStdString();
  }
}
