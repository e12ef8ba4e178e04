// A form's mail script as visitors meet it: the script the build wrote, served by `php -S`, posts
// checked field by field, the mail caught from mail() and from a real SMTP server. Refused posts
// send nothing and leave the server answering.
#include "PhpTestSite.h"
#include "claTestTools.h"

#include "Multilingual.h"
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
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString Python() {
  return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

struct Part {
  QByteArray name, value, fileName;
};

QByteArray Multipart(const QList<Part>& parts, QByteArray* type) {
  const QByteArray boundary = "----svboundary7d1";
  *type = "multipart/form-data; boundary=" + boundary;
  QByteArray body;
  for (const Part& p : parts) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + p.name + '"';
    if (!p.fileName.isNull()) body += "; filename=\"" + p.fileName + "\"\r\nContent-Type: application/octet-stream";
    body += "\r\n\r\n" + p.value + "\r\n";
  }
  return body + "--" + boundary + "--\r\n";
}

class FormServed : public ::testing::Test {
 protected:
  PhpTestSite site;
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  claItemForm* form = nullptr;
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
    Add("File", "upload");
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
  void BuildAndServe() {
    claCreateWebsite website(&project, site.Root(), false, false);
    claTextFile file(website.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    form->CallExport(html, website);
    ASSERT_TRUE(site.LintErrors(QStringLiteral("support/forms/form_7.php")).isEmpty())
        << site.LintErrors(QStringLiteral("support/forms/form_7.php")).toStdString();
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  }
  PhpTestSite::Response Post(const QList<Part>& parts) {
    QByteArray type;
    const QByteArray body = Multipart(parts, &type);
    return site.Request("POST", "/support/forms/form_7.php", {{"Content-Type", type}}, body);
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
  for (const char* line : {"NAME: Jürgen Ölmann", "EMAIL: j@example.org", "PHONE: +49 30 1234", "PICK: a&b",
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
  };
  for (const Case& c : cases) {
    QList<Part> post = Valid();
    c.change(post);
    const auto r = Post(post);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(Mails().isEmpty()) << c.name << "\n" << Mails().toStdString();
  }
  EXPECT_TRUE(Saved().filter(QRegularExpression(QStringLiteral("\\.(png|jpg|php|phtml|svg)$"))).isEmpty())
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

TEST_F(FormServed, OldUploadsAreDeleted) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  form->Dyn().Assign(u"DeleteFilesAfterDays", qint64(7));
  BuildAndServe();
  const QString old = QStringLiteral("support/saved/0123456789abcdef0123456789abcdef.png");
  const QString fresh = QStringLiteral("support/saved/fedcba9876543210fedcba9876543210.png");
  site.Write(old, "x");
  site.Write(fresh, "x");
  QFile f(site.Root() + u'/' + old);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-8), QFileDevice::FileModificationTime);
  f.close();
  site.Request("GET", "/support/forms/form_7.php");
  EXPECT_FALSE(QFile::exists(site.Root() + u'/' + old));
  EXPECT_TRUE(QFile::exists(site.Root() + u'/' + fresh));
}

TEST_F(FormServed, SmtpAuthReachesTheLocalServer) {
  SOLVANTO_REQUIRE_TOOL(!PhpTestSite::Php().isEmpty(), QStringLiteral("php is not installed"));
  const quint16 port = FreePort();
  const QString folder = site.Temp() + QStringLiteral("/smtp");
  QDir().mkpath(folder);
  QProcess sink;
  sink.start(Python(), {QStringLiteral(SOLVANTO_TESTS_DIR "/helpers/smtp_sink.py"), QString::number(port), folder,
                        QStringLiteral("mailer"), QStringLiteral("s3cr'et")});
  ASSERT_TRUE(sink.waitForReadyRead(15000)) << sink.readAllStandardError().toStdString();
  form->Dyn().Assign(u"UseSmtp", true);
  form->Dyn().Assign(u"SmtpServer", QStringLiteral("127.0.0.1:%1").arg(port));
  form->Dyn().Assign(u"SmtpUser", QStringLiteral("mailer"));
  form->Dyn().Assign(u"SmtpPassword", QStringLiteral("s3cr'et"));
  BuildAndServe();
  const auto r = Post(Valid());
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  QDir out(folder);
  const QStringList got = out.entryList({QStringLiteral("*.eml")});
  ASSERT_EQ(got.size(), 1);
  QFile m(out.filePath(got.first()));
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  const QString mail = QString::fromUtf8(m.readAll());
  EXPECT_TRUE(mail.contains(QStringLiteral("X-Envelope-To: owner@example.com")));
  EXPECT_TRUE(mail.contains(QStringLiteral("NAME: Jürgen Ölmann")));
  EXPECT_TRUE(Mails().isEmpty());
  sink.closeWriteChannel();
  sink.waitForFinished(5000);
}
