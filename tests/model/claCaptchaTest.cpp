// The captcha: settings, rows, editor block, its markup in previews and sites, the keys asked for
// during a build, and the one-time message about new keys.
#include "Multilingual.h"
#include "claBuildErrorReport.h"
#include "claCaptcha.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPropertyRows.h"
#include "claRecaptchaUpdateWarning.h"
#include "claTestUserInterface.h"
#include "claTextFile.h"
#include "export/BuildFixture.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <QUrl>

namespace {

// A host that answers build errors as a user would: each question takes the next answer; an empty
// answer, or none left, cancels.
class AnsweringHost : public claHost {
 public:
  // The current host is read before Install(this) replaces it: its data folder is taken over so
  // that the build still finds its files, and its address is kept in mBefore for the destructor to
  // install again. Two of these hosts alive at once must go in reverse order of creation, as
  // locals on the stack do.
  explicit AnsweringHost(QStringList answers) : mAnswers(std::move(answers)) {
    SetDataFolder(claHost::Current().DataFolder());
    mBefore = &claHost::Current();
    claHost::Install(this);
  }
  ~AnsweringHost() override { claHost::Install(mBefore); }
  // The report is kept before the answer is looked at, so a cancelled question counts in reports
  // too. *value is written only when the result is Given.
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value) override {
    reports << report;
    const QString answer = mAnswers.isEmpty() ? QString() : mAnswers.takeFirst();
    if (answer.isEmpty()) return claBuildErrorAnswer::Declined;
    // The dialog checks what is typed; this host hands anything over, as a dialog without the
    // check would, so that the build's own check is seen at work.
    *value = answer;
    return claBuildErrorAnswer::Given;
  }
  QList<claBuildErrorReport> reports;

 private:
  // Used up from the front, one answer for each question.
  QStringList mAnswers;
  claHost* mBefore = nullptr;
};

// Sets up one page and one captcha over a project. Export leaves site, file and html alive so that
// a test can look at the build afterwards. The captcha holds the address of store, and html that
// of file, so each is declared after what it points to and is destroyed before it.
class Captcha : public BuildFixture {
 protected:
  claDynamicVariables store{&project};
  std::unique_ptr<claCaptcha> captcha;
  claPage* page = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    page = AddPage(1, 0, QStringLiteral("contact"));
    store.Assign(u"ModificationDate", claDate{1.7e9});
    captcha = std::make_unique<claCaptcha>(&store, QString(), &project);
    // This is a static setting, not one of the captcha object. The site test expects the address
    // unchanged in the page head.
    claCaptcha::SetApiScriptAddress(QStringLiteral("http://127.0.0.1:9/recaptcha/api.js"));
  }
  // Each call starts a new build with its own site, file and page code, so header code and
  // CancelBuild are those of the latest call alone. The old html goes first because it was made
  // over the old file.
  QString Export(bool preview, const QString& label = QStringLiteral("formLabel1"), bool errors = false) {
    html.reset();
    file.reset();
    site = Context(preview ? BuildKind::Preview : BuildKind::Export);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
    return captcha->Export(*html, *site, 15, label, errors);
  }
};

}  // namespace

TEST(CaptchaKeys, OnlyWhatTheServiceIssuesIsAKey) {
  // Spaces around a key are accepted, as in "  6LcAbC  ", but not inside it. Quotes, angle
  // brackets, semicolons and backslashes are refused, as are letters outside ASCII, which is why
  // the text is read as UTF-8.
  const struct {
    const char* key;
    bool valid;
  } cases[] = {{"6LcAbC-_09xyz", true}, {"  6LcAbC  ", true}, {"", false}, {"   ", false}, {"abc'def", false},
               {"abc\"def", false}, {"a b", false}, {"<script>", false}, {"key;phpinfo()", false}, {"k\\n", false},
               {"ключ", false}, {"a\tb", false}};
  for (const auto& c : cases) EXPECT_EQ(claCaptcha::IsValidKey(QString::fromUtf8(c.key)), c.valid) << c.key;
}

TEST_F(Captcha, DefaultsRowsAndSizes) {
  EXPECT_FALSE(store.GetBool(u"UseCaptcha"));
  EXPECT_EQ(store.GetString(u"CaptchaCaption"), Multilingual::GetString(QStringLiteral("CaptchaPropertyCaptchaDefault")));
  EXPECT_EQ(store.GetString(u"ReCaptchaPrivateKey"), QString());
  // The rows are built anew at each call, so they follow what the store holds at that moment.
  const auto rows = [&] {
    claPropertyRows r;
    captcha->CallBuildProperties(&r, false);
    return r;
  };
  // With the captcha off only its checkbox is offered; switching it on brings four more rows.
  EXPECT_EQ(rows().Count(), 1);
  EXPECT_EQ(rows()[0].checkboxKey, QStringLiteral("UseCaptcha"));
  store.Assign(u"UseCaptcha", true);
  const claPropertyRows on = rows();
  ASSERT_EQ(on.Count(), 5);
  EXPECT_EQ(on[2].key, QStringLiteral("ReCaptchaPrivateKey"));
  EXPECT_EQ(on[2].textType, claPropertyRow::TypePassword) << "the secret is typed masked";
  EXPECT_NE(on[1].textType, claPropertyRow::TypePassword);
  EXPECT_EQ(on[4].link, claCaptcha::KeysPageAddress());

  claDynamicVariables labels(&project);
  claFont label(&labels, QStringLiteral("Display"), &project, true, false);
  for (const char16_t* k : {u"DisplaySizeEnabled", u"DisplayLineSpaceEnabled"}) labels.Assign(k, true);
  labels.Assign(u"DisplaySize", qint64(12));
  labels.Assign(u"DisplayLineSpace", qint64(4));
  // The heights below rest on this number: the picture is shown at half its pixel size, so 156
  // gives 78. With a caption size of 12, a line space of 4 and the margin of 15 passed in, 12 + 4
  // + 78 + 15 = 109.
  ASSERT_EQ(claCaptcha::picCaptchaLight().height(), 156);
  EXPECT_EQ(captcha->GetHeight(15, label), 109);
  EXPECT_EQ(captcha->GetWidth(), 304);
  QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    claGraphics g(image, 1.0);
    EXPECT_EQ(captcha->DrawPreview(g, 10, 10, 15, label), 109);
  }
  // Drawing began at 10, 10. The caption takes 12 + 4, so y = 36 lies 10 below the top of the
  // picture, and x = 160 lies well inside its width of 304.
  EXPECT_NE(image.pixelColor(10 + 150, 10 + 12 + 4 + 10), QColor(Qt::white)) << "the picture below the caption";
  // The style is not limited to 0 and 1: 5 gives "dark" here, as 1 does in the site markup.
  store.Assign(u"ReCaptchaStyle", qint64(5));
  EXPECT_EQ(captcha->GetStyle(), QStringLiteral("dark"));
  store.Assign(u"UseCaptcha", false);
  // A captcha that is off takes no height, while its width stays the same.
  EXPECT_EQ(captcha->GetHeight(15, label), 0);
  EXPECT_EQ(captcha->GetWidth(), 304);
}

TEST_F(Captcha, NothingWhenNotUsed) {
  // With no answers to give, this host would still record any question, so an empty reports shows
  // that nothing was asked.
  AnsweringHost host({});
  EXPECT_EQ(Export(false), QString());
  // This second export replaces html and site, so the header and file checks below look at the
  // preview.
  EXPECT_EQ(Export(true), QString());
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_FALSE(html->HeaderCode().contains(u"recaptcha", Qt::CaseInsensitive));
  EXPECT_FALSE(QFileInfo::exists(site->GetProjectFolder() + QStringLiteral("/media/lightCaptchaPreview.png")));
}

TEST_F(Captcha, PreviewShowsThePictureAndNeedsNoKey) {
  AnsweringHost host({});
  store.Assign(u"UseCaptcha", true);
  store.Assign(u"CaptchaCaption", QStringLiteral("Fish & <chips>"));
  const QString markup = Export(true);
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_EQ(markup,
            QStringLiteral("<label class=\"formLabel1\">Fish &amp; &lt;chips&gt; *</label>\n"
                           "<div style=\"position:relative;line-height:0;\" class=\"captchaPreview\">\n"
                           "<img src=\"media/lightCaptchaPreview.png\" width=\"304\" height=\"78\" "
                           "style=\"margin-bottom:15px;\" alt=\"\"><div style=\"position:absolute;left:53px;top:31px;"
                           "font-family:Arial;font-size:14px;font-weight:normal;line-height:14px;color:#000000\">"
                           "I'm not a robot</div></div>"))
      << markup.toStdString();
  const QString picture = site->GetMediaFolder() + QStringLiteral("/lightCaptchaPreview.png");
  // A file that can't be decoded gives a null image of size 0 by 0, so the size also shows that
  // the picture is readable. It has twice the width and height named in the markup, 304 by 78.
  EXPECT_EQ(QImage(picture).size(), QSize(608, 156));
  // A damaged picture left by an earlier build is replaced.
  WriteFile(picture, "broken");
  Export(true);
  EXPECT_EQ(QImage(picture).size(), QSize(608, 156));
}

TEST_F(Captcha, SiteMarkupCarriesThePublicKeyAlone) {
  AnsweringHost host({});
  store.Assign(u"UseCaptcha", true);
  store.Assign(u"ReCaptchaStyle", qint64(1));
  // Caption and label hold PHP, quotes and markup characters, which must reach the page as escaped
  // text and not as code.
  store.Assign(u"CaptchaCaption", QStringLiteral("<?php echo 1; ?> & \"x\""));
  store.Assign(u"ReCaptchaPublicKey", QStringLiteral(" 6LcPublic_Key-1 "));
  store.Assign(u"ReCaptchaPrivateKey", QStringLiteral("6LcSECRETsecret"));
  const QString markup = Export(false, QStringLiteral("a\" onmouseover=\"x"), true);
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_EQ(markup,
            QStringLiteral("<label class=\"a&quot; onmouseover=&quot;x\"><?php if (isset($error['recaptchaField'])) "
                           "echo $error['recaptchaField']; ?>&lt;?php echo 1; ?&gt; &amp; &quot;x&quot; *</label>\n"
                           "<div style=\"margin-bottom:15px;\">\n<div class=\"g-recaptcha\" "
                           "data-sitekey=\"6LcPublic_Key-1\" data-theme=\"dark\"></div></div>"))
      << markup.toStdString();
  // The caption still spells a PHP tag, but escaped as &lt;?php, so a plain one could come only
  // from the error echo.
  EXPECT_FALSE(Export(false).contains(u"<?php")) << "no error echo unless asked";
  const QString head = html->HeaderCode();
  EXPECT_TRUE(head.contains(QStringLiteral("<script src=\"http://127.0.0.1:9/recaptcha/api.js\"></script>\n"
                                           "<script src=\"support/reCaptcha/script.js\"></script>")))
      << head.toStdString();
  // Called on the captcha itself, because the fixture's Export would start a new page and the
  // count would prove nothing.
  captcha->Export(*html, *site, 15, QString(), false);
  EXPECT_EQ(html->HeaderCode().count(u"api.js"), 1) << "a second captcha on the page links the scripts once";
  EXPECT_EQ(Read(site->GetSupportFolder() + QStringLiteral("/reCaptcha/script.js")),
            Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/reCaptcha/script.js")));
  EXPECT_FALSE(QString(markup + head).contains(u"SECRET"));
}

TEST_F(Captcha, MissingOrMalformedKeysAreAskedForUntilValid) {
  store.Assign(u"UseCaptcha", true);
  store.Assign(u"ReCaptchaPrivateKey", QStringLiteral("bad'key"));
  // The site key is asked for first, then the secret key, which is stored but malformed. Each gets
  // one valid answer.
  AnsweringHost host({QStringLiteral("  6LcTyped-public  "), QStringLiteral("6Lc_typed_secret")});
  const QString markup = Export(false);
  ASSERT_EQ(host.reports.size(), 2);
  EXPECT_TRUE(host.reports[0].message.contains(u"site key")) << host.reports[0].message.toStdString();
  EXPECT_EQ(host.reports[0].message, Multilingual::GetString(QStringLiteral("CaptchaMissingReCaptchaPublicKeyError"),
                                                            project.GetListPageName(1)));
  ASSERT_TRUE(host.reports[0].valueCheck && host.reports[1].valueCheck) << "the dialog takes only keys";
  EXPECT_FALSE(host.reports[0].valueCheck(QStringLiteral("a'b")));
  EXPECT_TRUE(host.reports[1].valueCheck(QStringLiteral(" 6Lc-x_y ")));
  EXPECT_FALSE(host.reports[0].secret);
  EXPECT_TRUE(host.reports[1].secret) << "the secret key is typed masked";
  EXPECT_FALSE(host.reports[1].message.contains(u"bad'key")) << "no key in a message";
  EXPECT_TRUE(markup.contains(u"data-sitekey=\"6LcTyped-public\"")) << markup.toStdString();
  // The typed keys are kept in the store, with the spaces around the site key removed.
  EXPECT_EQ(store.GetString(u"ReCaptchaPublicKey"), QStringLiteral("6LcTyped-public"));
  EXPECT_EQ(store.GetString(u"ReCaptchaPrivateKey"), QStringLiteral("6Lc_typed_secret"));
  EXPECT_FALSE(site->CancelBuild);
}

TEST_F(Captcha, ACancelStopsTheBuildWithoutAWidget) {
  store.Assign(u"UseCaptcha", true);
  // The first answer has spaces inside, so the site key is asked for again; the empty one then
  // cancels. The secret key is missing too, but would have made a third report.
  AnsweringHost host({QStringLiteral("not a key"), QString()});
  EXPECT_EQ(Export(false), QString());
  EXPECT_TRUE(site->CancelBuild);
  EXPECT_EQ(host.reports.size(), 2) << "an invalid answer asks again; the cancel asks no more";
  EXPECT_FALSE(html->HeaderCode().contains(u"api.js"));
}

TEST(RecaptchaWarning, VersionsCompareByNumber) {
  // Parts compare as numbers, so 4.10 is newer than 4.2 although it sorts before it as text. A
  // missing part counts as zero, an empty version is older, and a suffix as in 4.2b3 makes it
  // newer.
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"4.10", "4.2", 1}, {"4.2", "4.2", 0}, {"4.2.0", "4.2", 0}, {"4.1.5", "4.2", -1}, {"10.0", "4.2", 1},
               {"3.0", "4.2", -1}, {"", "4.2", -1}, {"4.2.1", "4.2", 1}, {"4.2b3", "4.2", 1}};
  for (const auto& c : cases)
    EXPECT_EQ(claRecaptchaUpdateWarning::CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order)
        << c.a << " " << c.b;
}

TEST(RecaptchaWarning, ShownOnceForOldProjectsWithACaptchaForm) {
  claProject project;
  claDynamicVariables form(&project);
  form.Assign(u"UseCaptcha", true);
  // The flag belongs to the whole program run, so a test that ran earlier may have left it set.
  claRecaptchaUpdateWarning::SetShown(false);
  TestUserInterface().Clear();
  TestUserInterface().SetQuestionAnswer(false);

  project.Dyn().Assign(u"SolvantoVersion", QStringLiteral("4.10"));
  EXPECT_EQ(claRecaptchaUpdateWarning::CheckLoaded(&project, form), nullptr);
  // Version 4.2 itself still counts as old, so from here only the unused captcha, then the missing
  // project, holds the message back.
  project.Dyn().Assign(u"SolvantoVersion", QStringLiteral("4.2"));
  form.Assign(u"UseCaptcha", false);
  EXPECT_EQ(claRecaptchaUpdateWarning::CheckLoaded(&project, form), nullptr);
  EXPECT_EQ(claRecaptchaUpdateWarning::CheckLoaded(nullptr, form), nullptr);
  EXPECT_TRUE(TestUserInterface().Questions().isEmpty());

  form.Assign(u"UseCaptcha", true);
  // The returned object is dropped at the end of this statement, yet the question still arrives
  // once events are processed.
  EXPECT_NE(claRecaptchaUpdateWarning::CheckLoaded(&project, form), nullptr);
  EXPECT_TRUE(TestUserInterface().Questions().isEmpty()) << "not in the middle of loading";
  QCoreApplication::processEvents();
  EXPECT_EQ(TestUserInterface().Questions().size(), 1);
  EXPECT_TRUE(TestUserInterface().OpenedUrls().isEmpty()) << "OK only closes the message";
  EXPECT_EQ(claRecaptchaUpdateWarning::CheckLoaded(&project, form), nullptr);
  EXPECT_EQ(TestUserInterface().Questions().size(), 1) << "once per program run";

  // From a loading thread the message is handed over and the loader does not wait for it.
  claRecaptchaUpdateWarning::SetShown(false);
  TestUserInterface().SetQuestionAnswer(true);
  std::unique_ptr<claRecaptchaUpdateWarning> fromThread;
  QThread* loader = QThread::create([&] { fromThread = claRecaptchaUpdateWarning::CheckLoaded(&project, form); });
  loader->start();
  // The main thread handles no events while it waits here, so a loader that needed an answer from
  // it would run into the five seconds.
  ASSERT_TRUE(loader->wait(5000)) << "the loader must not wait for the main thread";
  delete loader;
  EXPECT_NE(fromThread, nullptr);
  // The flag is set when the message is handed over, before it has been seen.
  EXPECT_TRUE(claRecaptchaUpdateWarning::Shown());
  QCoreApplication::processEvents();
  // The list was not cleared in between, so this is the earlier question and the new one.
  EXPECT_EQ(TestUserInterface().Questions().size(), 2);
  ASSERT_EQ(TestUserInterface().OpenedUrls().size(), 1);
  EXPECT_EQ(TestUserInterface().OpenedUrls()[0], QUrl(claCaptcha::KeysPageAddress()));
  TestUserInterface().Clear();
}
