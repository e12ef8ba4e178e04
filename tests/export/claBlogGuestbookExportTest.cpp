// Blog and guestbook areas in an exported page: the filled scripts and e-mail template compared
// with reference files, every script passed through `php -l` (hostile settings included), the
// preview's stand-in and feed, the checks that ask for a data source or sender again, the rule of
// one blog or guestbook per page, and what a build must leave as it found it.
#include "BuildFixture.h"
#include "claGolden.h"
#include "claSiteFixtures.h"
#include "claTestTools.h"

#include "Multilingual.h"
#include "claCaptcha.h"
#include "claException.h"
#include "claExportPages.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claContentDates.h"
#include "claPageArea.h"
#include "claSolvantoInfoFile.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

// The returned path ends in a slash, so callers append a bare file name. The folder macro is a
// string literal that the preprocessor joins to the rest.
QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/export/golden/blog/"); }

// A build run whose questions a test answers: a property the test has an answer for gets it, as
// if the user had typed it; any other question cancels the build.
class AnsweredSite : public claCreateWebsite {
 public:
  using claCreateWebsite::claCreateWebsite;
  // `messages` collects the texts of both overloads below, `keys` only the properties asked for
  // through the second. An empty `keys` therefore means that no property had to be entered again.
  QStringList messages, keys;
  // The lists are used up from the front. Since NewRun makes a new site, a test has to fill this
  // after NewRun and before the export.
  QHash<QString, QStringList> answers;  // key -> the answers, one per question

  // This overload names no property, so there is nothing an answer could be stored in and the
  // build is cancelled at once.
  void BuildError(const QString& message, const QString&, bool) override {
    messages << message;
    if (!CancelBuild) CancelBuild = true;
  }
  // Puts the next prepared answer into the store under `key`. The answer is not checked here: the
  // exporter has to read the property again and may ask once more, which takes the following
  // answer.
  void BuildError(const QString& message, claDynamicVariables* store, const QString& key, const QString&, qint64,
                  const QString&, const QString&, const QString&, const QString&) override {
    // Once the build is cancelled, later questions are neither recorded nor answered, so `keys`
    // ends with the question that cancelled it.
    if (CancelBuild) return;
    messages << message;
    keys << key;
    // The index operator adds an empty list for a key without answers, so "never prepared" and
    // "used up" end in the same cancelling branch.
    QStringList& left = answers[key];
    if (left.isEmpty()) {
      CancelBuild = true;
      return;
    }
    store->Assign(key, left.takeFirst());
  }
};

// A text that breaks every string kind it could land in.
const QString kHostile = QStringLiteral("It's \"quoted\" \\ $x {${y}} ?> <?php echo 1; ?> <!%PLACEHOLDER#6%!>\r\nline <b>two</b> & more");

// Exports single areas straight into a page file, without running a whole build. SetUp makes a
// project with one page and blog area 17, NewRun makes the run and its files, the test calls
// Export on the area, and Support and Markup then read what was written. The project outlives the
// runs, so a property changed between two runs is seen by the next.
class BlogExport : public BuildFixture {
 protected:
  claPage* page = nullptr;
  // Not owned here: the page's `Area` list owns the area that this points to.
  claPageArea* blog = nullptr;
  // The order of these three matters: `html` is built on `file`, and the path of `file` comes from
  // `site`. Members are destroyed in reverse, so `html` goes first.
  std::unique_ptr<AnsweredSite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    // The tests search the messages for English words such as "sender" and "more than one", so the
    // English texts have to be loaded.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
    project.Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
    project.Dyn().Assign(u"Retina", false);
    page = AddPage(1, 0, QStringLiteral("index"));
    blog = AddArea(17, QStringLiteral("Blog"));
    // 1.6e9 seconds is a moment in September 2020. The dating test needs it to be older than the
    // script and mail templates.
    blog->Dyn().Assign(u"ModificationDate", claDate{1.6e9});
  }
  // `kind` is the name of the switch property that turns the area into a blog or a guestbook. The
  // returned pointer stays valid when more areas are added, because the list holds owning pointers
  // and growing it moves only those.
  claPageArea* AddArea(qint64 id, const QString& kind) {
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, id, QString()));
    claPageArea* a = page->Area.back().get();
    // The content widths expected in the marker test are worked out from this 600.
    a->Dyn().Assign(u"Width", qint64(600));
    a->Dyn().Assign(kind, true);
    return a;
  }
  // Starts a fresh run over the same project. Recorded messages, keys and prepared answers are
  // gone afterwards, and so is the markup of the previous run, so anything needed from it must be
  // copied first.
  void NewRun(BuildKind kind = BuildKind::Export) {
    // `html` holds a plain pointer to `file`, so it is released before it, and both before the
    // site is replaced.
    html.reset();
    file.reset();
    site = std::make_unique<AnsweredSite>(&project, Out(), kind);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  }
  // The page's share of the area: the code before the document, the head lines and the body.
  QString Markup() const {
    // The headings keep the three parts apart in one golden file. They are part of the compared
    // text, so changing one means changing the golden page files too.
    return QStringLiteral("== before the document\n") + html->AtFirstCode() + QStringLiteral("\n== head\n") +
           html->HeaderCode() + QStringLiteral("== body\n") + html->BodyText();
  }
  // Decodes the bytes as UTF-8. A test that is about the encoding itself should compare the raw
  // bytes from Read instead.
  QString Support(const QString& relative) const {
    return QString::fromUtf8(Read(site->GetSupportFolder() + u'/' + relative));
  }
  // Returns an empty string when the syntax is valid, otherwise PHP's output for the failure
  // message. `-n` ignores any php.ini and `-l` parses without running the script. If PHP is not
  // installed the wait fails and a text comes back, so a missing tool fails the test instead of
  // passing it.
  static QString Lint(const QString& path) {
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-n"), QStringLiteral("-l"), path});
    if (!php.waitForFinished(30000)) return QStringLiteral("php -l did not finish");
    return php.exitCode() == 0 ? QString() : QString::fromUtf8(php.readAllStandardOutput() + php.readAllStandardError());
  }
  // Every switch of the blog on, with hostile texts wherever the user types one.
  void EverySwitch(claPageArea& a) {
    claDynamicVariables& d = a.Dyn();
    d.Assign(u"BlogBlogName", QStringLiteral("Notes & \"News\" <of> it's"));
    d.Assign(u"BlogBlogDescription", kHostile);
    // A plain name, unlike its neighbours: a data source with other characters would raise a
    // question, and the tests that use this setup expect none.
    d.Assign(u"BlogDataSource", QStringLiteral("news-2024_a"));
    // The quote and the backslash are the two characters with a meaning inside a single-quoted PHP
    // string.
    d.Assign(u"BlogDateFormat", QStringLiteral("d.m.Y '\\ H:i"));
    d.Assign(u"BlogStringAddEntry", kHostile);
    d.Assign(u"BlogStringCommentNameDate", QStringLiteral("wrote <on>\r\n  twice"));
    d.Assign(u"BlogHasCategory", true);
    d.Assign(u"BlogCategory", QStringLiteral("Trips ' \\ <x>"));
    d.Assign(u"BlogHasNewsletter", true);
    d.Assign(u"BlogNewsletterSenderAddress", QStringLiteral("news@example.com"));
    d.Assign(u"BlogNewsletterSubject", QStringLiteral("Grüße ' \\ news"));
    d.Assign(u"BlogUseSmtp", true);
    // Written unescaped between single quotes, this would end the string after the port, add a
    // call and comment out the rest of the line.
    d.Assign(u"BlogSmtpServer", QStringLiteral("smtp.example.com:587'; system('id'); //"));
    // Sent as it stands, the line break would end the SMTP command and start a second one. The
    // golden test checks that this break does not reach the script.
    d.Assign(u"BlogSmtpUser", QStringLiteral("us'er\r\nRCPT TO:<x@y>"));
    // The quote comes right after "Smtp-Pa", and escaping changes the text from there on. The
    // search for leaked secrets therefore looks for that prefix.
    d.Assign(u"BlogSmtpPassword", QStringLiteral("Smtp-Pa'ss\\word-7"));
    d.Assign(claCaptcha::kUseCaptcha, true);
    d.Assign(claCaptcha::kReCaptchaPublicKey, QStringLiteral("6LePublicSiteKey_0123456789"));
    d.Assign(claCaptcha::kReCaptchaPrivateKey, QStringLiteral("6LeCaptchaSecret_9876543210"));
    d.Assign(claCaptcha::kReCaptchaStyle, qint64(1));
  }
};

}  // namespace

TEST_F(BlogExport, EverySwitchAndHostileTextsMatchTheGoldenScriptMailTemplateAndPage) {
  EverySwitch(*blog);
  NewRun();
  blog->Export(*html, *site);
  ASSERT_FALSE(site->CancelBuild) << site->messages.join(u'\n').toStdString();
  // Hostile free texts have to be escaped, not refused: none of them may lead to a question.
  EXPECT_TRUE(site->keys.isEmpty()) << site->keys.join(u' ').toStdString();
  claExpectGolden(GoldenFolder() + QStringLiteral("every_switch_blog17.php"), Support(QStringLiteral("blog/blog17.php")));
  claExpectGolden(GoldenFolder() + QStringLiteral("every_switch_htmlEmailTemplate.htm"),
                  Support(QStringLiteral("blog/htmlEmailTemplate.htm")));
  claExpectGolden(GoldenFolder() + QStringLiteral("every_switch_page.txt"), Markup());
  // The golden comparison shows that the text is the expected one; this shows that the expected
  // text is also valid PHP.
  EXPECT_EQ(Lint(site->GetSupportFolder() + QStringLiteral("/blog/blog17.php")), QString());
  // A value is never read again as a marker, and no marker of the template is left unfilled.
  const QString script = Support(QStringLiteral("blog/blog17.php"));
  EXPECT_TRUE(script.contains(QStringLiteral("<!%PLACEHOLDER#6%!>")));
  // The hostile text itself carries marker 6. If markers of all numbers are as many as those with
  // number 6, no marker with another number is left over.
  EXPECT_EQ(script.count(QStringLiteral("<!%PLACEHOLDER#")), script.count(QStringLiteral("<!%PLACEHOLDER#6%!>")));
  EXPECT_FALSE(script.contains(QStringLiteral("\r\nRCPT")));
}

TEST_F(BlogExport, GuestbookWithHostileTextsMatchesTheGoldenScriptAndPage) {
  claPageArea* guestbook = blog;
  // The same area 17 is turned from a blog into a guestbook, which is why the files below are
  // named guestbook17.
  guestbook->Dyn().Assign(u"Blog", false);
  guestbook->Dyn().Assign(u"Guestbook", true);
  claDynamicVariables& d = guestbook->Dyn();
  for (const char16_t* key : {u"GuestbookStringAdminLogin", u"GuestbookStringButtonComment", u"GuestbookStringCommentName",
                              u"GuestbookStringErrorMessage", u"GuestbookStringCommentNameDate"})
    d.Assign(QStringView(key), kHostile);
  d.Assign(u"GuestbookDateFormat", QStringLiteral("d.m.Y '\\"));
  d.Assign(claCaptcha::kUseCaptcha, true);
  d.Assign(claCaptcha::kReCaptchaPublicKey, QStringLiteral("6LePublicSiteKey_0123456789"));
  d.Assign(claCaptcha::kReCaptchaPrivateKey, QStringLiteral("6LeCaptchaSecret_9876543210"));
  d.Assign(claCaptcha::kCaptchaCaption, QStringLiteral("Robot & 'you'?"));
  NewRun();
  guestbook->Export(*html, *site);
  ASSERT_FALSE(site->CancelBuild) << site->messages.join(u'\n').toStdString();
  claExpectGolden(GoldenFolder() + QStringLiteral("guestbook17.php"), Support(QStringLiteral("guestbook/guestbook17.php")));
  claExpectGolden(GoldenFolder() + QStringLiteral("guestbook_page.txt"), Markup());
  EXPECT_EQ(Lint(site->GetSupportFolder() + QStringLiteral("/guestbook/guestbook17.php")), QString());
}

TEST_F(BlogExport, PreviewShowsTheStandInAndFillsItsFeedEscaped) {
  EverySwitch(*blog);
  NewRun(BuildKind::Preview);
  blog->Export(*html, *site);
  EXPECT_TRUE(site->messages.isEmpty());  // a preview asks for nothing
  claExpectGolden(GoldenFolder() + QStringLiteral("preview_entries.rss"), Support(QStringLiteral("blog/entries.rss")));
  claExpectGolden(GoldenFolder() + QStringLiteral("preview_page.txt"), Markup());
  // A preview gets the feed in place of the PHP script.
  EXPECT_FALSE(QFileInfo::exists(site->GetSupportFolder() + QStringLiteral("/blog/blog17.php")));
  QProcess xmllint;
  // `--noout` only parses. An unescaped `&` or `<` from the hostile blog name or description would
  // make the feed malformed and the exit code non-zero.
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), site->GetSupportFolder() + QStringLiteral("/blog/entries.rss")});
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

// With a width of 600 and paddings of 15 and 15 the content is 570 wide. With 400 and 300 the sum
// would be -100, which has to come out as 0. Retina doubles the picture limits from 500 to 1000
// but leaves the content width at 570.
TEST_F(BlogExport, MarkersFollowRetinaSwitchesAndAContentWidthNeverBelowZero) {
  const struct {
    const char* name;
    bool retina;
    qint64 paddingLeft, paddingRight;
    const char* expected[4];
  } cases[] = {
      {"defaults", false, 15, 15, {"'pictureWidth' => 500,", "'pictureHeight' => 500,", "'width' => 570,", "'retina' => false,"}},
      {"retina", true, 15, 15, {"'pictureWidth' => 1000,", "'pictureHeight' => 1000,", "'width' => 570,", "'retina' => true,"}},
      {"paddings wider than the content", false, 400, 300, {"'width' => 0,", "'teaser' => true,", "'rss' => true,", "'newsletter' => false,"}},
  };
  for (const auto& c : cases) {
    project.Dyn().Assign(u"Retina", c.retina);
    blog->Dyn().Assign(u"BlogPaddingLeft", c.paddingLeft);
    blog->Dyn().Assign(u"BlogPaddingRight", c.paddingRight);
    // The area's date is the same in all cases, so the script must be written again for changed
    // settings even though that date did not move.
    NewRun();
    blog->Export(*html, *site);
    const QString script = Support(QStringLiteral("blog/blog17.php"));
    for (const char* line : c.expected) EXPECT_TRUE(script.contains(QString::fromLatin1(line))) << c.name << ": " << line;
    EXPECT_TRUE(script.contains(QStringLiteral("'script' => 'blog17',"))) << c.name;
    EXPECT_TRUE(script.contains(QStringLiteral("'support' => 'support/',"))) << c.name;
    // EverySwitch is not called here. Values of features that are off are still written, as empty
    // strings, so the script finds the key in either case.
    EXPECT_TRUE(script.contains(QStringLiteral("'captchaKey' => '',"))) << c.name;
    EXPECT_TRUE(script.contains(QStringLiteral("'smtpPassword' => '',"))) << c.name;
  }
}

TEST_F(BlogExport, AHostileDataSourceIsAskedForUntilItIsAPlainName) {
  for (const char16_t* kind : {u"Blog", u"Guestbook"}) {
    const bool isBlog = QStringView(kind) == u"Blog";
    blog->Dyn().Assign(u"Blog", isBlog);
    blog->Dyn().Assign(u"Guestbook", !isBlog);
    const QString key = isBlog ? QStringLiteral("BlogDataSource") : QStringLiteral("GuestbookDataSource");
    const QString script = isBlog ? QStringLiteral("blog/blog17.php") : QStringLiteral("guestbook/guestbook17.php");
    blog->Dyn().Assign(key, QStringLiteral("../x'); system('id"));
    NewRun();
    // The stored name is refused first, then "still/bad" because of its slash, and "clean_1" is
    // accepted. That makes two questions, hence the key twice in `keys`.
    site->answers[key] = {QStringLiteral("still/bad"), QStringLiteral("clean_1")};
    blog->Export(*html, *site);
    EXPECT_FALSE(site->CancelBuild);
    EXPECT_EQ(site->keys, (QStringList{key, key}));
    EXPECT_TRUE(Support(script).contains(QStringLiteral("'source' => 'clean_1',")));
    // The accepted answer stays in the project, so the next build does not ask again.
    EXPECT_EQ(blog->Dyn().GetString(key), QStringLiteral("clean_1"));

    // Cancelled instead: the build stops and no script is written.
    blog->Dyn().Assign(key, QStringLiteral("x y"));
    // The accepted pass above wrote this script into the same folder. Without removing it, the
    // check that none is written would find the old one.
    QFile::remove(site->GetSupportFolder() + u'/' + script);
    NewRun();
    blog->Export(*html, *site);
    EXPECT_TRUE(site->CancelBuild);
    EXPECT_FALSE(QFileInfo::exists(site->GetSupportFolder() + u'/' + script)) << QStringView(kind).toString().toStdString();
    blog->Dyn().Assign(key, QStringLiteral("plain"));
  }
}

TEST_F(BlogExport, TheNewsletterSenderIsOneAddressOrAskedFor) {
  blog->Dyn().Assign(u"BlogHasNewsletter", true);
  // An empty sender, a line break that would add a mail header, and two addresses in one field:
  // each has to lead to exactly one question, as the prepared answer is accepted.
  for (const QString& bad : {QString(), QStringLiteral("a@example.com\r\nBcc: victim@example.net"),
                             QStringLiteral("a@example.com, b@example.com")}) {
    blog->Dyn().Assign(u"BlogNewsletterSenderAddress", bad);
    NewRun();
    site->answers[QStringLiteral("BlogNewsletterSenderAddress")] = {QStringLiteral("news@example.com")};
    blog->Export(*html, *site);
    EXPECT_EQ(site->keys, QStringList{QStringLiteral("BlogNewsletterSenderAddress")});
    // Has to stop the test on failure, because the next line reads the first message.
    ASSERT_EQ(site->messages.size(), 1);
    EXPECT_TRUE(site->messages[0].contains(u"sender")) << site->messages[0].toStdString();
    EXPECT_TRUE(Support(QStringLiteral("blog/blog17.php")).contains(QStringLiteral("'sender' => 'news@example.com',")));
  }
}

TEST_F(BlogExport, ASecondBlogOrGuestbookOnAPageCancelsTheBuildAndLeavesNoOutput) {
  // A blog and a guestbook count together: the page has one of each, and that is already one too
  // many.
  AddArea(18, QStringLiteral("Guestbook"));
  NewRun();
  // The areas share one run and one page file; the refusal comes from the second meeting what the
  // first left there.
  for (size_t i = 1; i < page->Area.size(); ++i) page->Area[i]->Export(*html, *site);
  EXPECT_TRUE(site->CancelBuild);
  ASSERT_FALSE(site->messages.isEmpty());
  EXPECT_TRUE(site->messages.last().contains(u"more than one")) << site->messages.last().toStdString();

  // The whole build: cancelled, and the folder it made is gone.
  claDynamicVariables& d = project.Dyn();
  d.Assign(u"PageUrl", QStringLiteral("https://example.com"));
  const QString folder = temp.path() + QStringLiteral("/site");
  EXPECT_THROW(claExportPages(project, folder, {}), claException);
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/support/blog/blog17.php")));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/index.php")));
}

TEST_F(BlogExport, ABuildDatesFilesByTheNewerTemplateAndLeavesTheModelAsItWas) {
  EverySwitch(*blog);
  claFontTemplates& templates = project.FontTemplates();
  // The parent is compared by identity as well as through the stored bytes, so a build that
  // redirects the link font for a while has to put the same object back.
  const claFont* linkParent = templates.GetFont(claFontTemplates::kLink)->ParentFont;
  const QByteArray before = claSiteFixtures::StoreBytes(project);
  NewRun();
  blog->Export(*html, *site);
  EXPECT_EQ(claSiteFixtures::StoreBytes(project), before);
  EXPECT_EQ(templates.GetFont(claFontTemplates::kLink)->ParentFont, linkParent);
  // 1.6e9 is a whole number that a double holds exactly, so comparing for equality is sound.
  EXPECT_EQ(blog->Dyn().GetDate(u"ModificationDate").seconds, 1.6e9);
  // The templates are newer than the area: the files carry the templates' dates.
  const QDateTime script = QFileInfo(site->GetSupportFolder() + QStringLiteral("/blog/blog17.php")).lastModified();
  const QDateTime newest = std::max(QFileInfo(QStringLiteral(SOLVANTO_DATA_FOLDER "/blog.php")).lastModified(),
                                    QFileInfo(QStringLiteral(SOLVANTO_DATA_FOLDER "/htmlEmailTemplate.htm")).lastModified());
  // Compared in whole seconds, since file systems differ in how finely they keep a time.
  EXPECT_EQ(script.toSecsSinceEpoch(), newest.toSecsSinceEpoch());
  // An area changed after the templates dates them itself.
  const double later = double(newest.toSecsSinceEpoch() + 1000);
  blog->Dyn().Assign(u"ModificationDate", claDate{later});
  NewRun();
  blog->Export(*html, *site);
  EXPECT_EQ(QFileInfo(site->GetSupportFolder() + QStringLiteral("/blog/blog17.php")).lastModified().toSecsSinceEpoch(),
            qint64(later));
}

TEST_F(BlogExport, SupportFilesAreRefreshedAndTheSavedFolderIsNotWorldWritable) {
  NewRun();
  blog->Export(*html, *site);
  const QString stale = site->GetSupportFolder() + QStringLiteral("/blog/script.js");
  // The spoiled copies have just been written. The next run must replace them although they may be
  // newer than their sources.
  WriteFile(stale, "stale");
  WriteFile(site->GetSupportFolder() + QStringLiteral("/blog/htmlEmailTemplate.htm"), "stale");
  NewRun();
  blog->Export(*html, *site);
  EXPECT_EQ(Read(stale), Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/blog/script.js")));
  // The mail template is filled during the export, so it cannot be compared byte for byte with its
  // source; a piece of its style block shows that "stale" is gone.
  EXPECT_TRUE(Support(QStringLiteral("blog/htmlEmailTemplate.htm")).contains(u"body {"));
  EXPECT_TRUE(QFileInfo::exists(site->GetSupportFolder() + QStringLiteral("/serverKit/store.php")));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(site->GetSupportFolder() + QStringLiteral("/saved")).constData(), &info), 0);
  // The mask drops the file type bits. 0755 lets the owner write and everyone else only list and
  // enter.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(BlogExport, SecretsStayInTheScriptsAndThePasswordOnlyAsAHashPhpAccepts) {
  EverySwitch(*blog);
  AddArea(18, QStringLiteral("Blog"));  // a second page area is no matter here: one is exported
  NewRun();
  blog->Export(*html, *site);
  const QString script = Support(QStringLiteral("blog/blog17.php"));
  EXPECT_FALSE(script.contains(u"Owner-Secret-9"));
  // The shape of a bcrypt hash as PHP writes it: `$2y$`, cost 10, then 53 characters, 22 of salt
  // and 31 of digest. The capture is handed to PHP below.
  const QRegularExpression hash(QStringLiteral("'passwordHash' => '(\\$2y\\$10\\$[./A-Za-z0-9]{53})',"));
  const QRegularExpressionMatch m = hash.match(script);
  ASSERT_TRUE(m.hasMatch());
  QProcess php;
  // The hash stands in single quotes because PHP would read its dollar signs as variables in
  // double quotes. The arguments go to the process directly, with no shell in between, and `arg`
  // fills both `%1`.
  php.start(QStringLiteral("php"), {QStringLiteral("-n"), QStringLiteral("-r"),
                                    QStringLiteral("echo password_verify('Owner-Secret-9', '%1') ? 'yes' : 'no', "
                                                   "password_verify('Owner-Secret-8', '%1') ? 'yes' : 'no';")
                                        .arg(m.captured(1))});
  ASSERT_TRUE(php.waitForFinished(30000));
  // "yes" for the right password and "no" for one that differs in its last digit: a check that
  // accepted anything would print "yesyes".
  EXPECT_EQ(php.readAllStandardOutput(), "yesno");

  // Nothing secret in the page, its support files, the stylesheet or a preview.
  QStringList places{Markup(), site->Style->ExportStyle()};
  for (const char* name : {"blog/script.js", "blog/style.css", "blog/htmlEmailTemplate.htm"}) places << Support(QString::fromLatin1(name));
  // The places of the export run were collected before this line because NewRun replaces the page
  // file and site they are read from.
  NewRun(BuildKind::Preview);
  blog->Export(*html, *site);
  places << Markup() << Support(QStringLiteral("blog/entries.rss"));
  for (const QString& place : places)
    for (const char* secret : {"Owner-Secret-9", "Smtp-Pa", "6LeCaptchaSecret", "$2y$"})
      EXPECT_FALSE(place.contains(QString::fromLatin1(secret))) << secret << " in\n" << place.left(300).toStdString();
}

// The address the publish fills in (one typed at the server check, say) is the one the manifest's
// digest and date of the script name: the fill dates the script again by the bytes it wrote, on
// the disk and in its entry, and says the manifest changed; a fill that leaves the bytes as the
// build dated them changes nothing.
TEST_F(BlogExport, TheFilledScriptsDigestAndDateAreThoseOfItsFilledBytes) {
  NewRun(BuildKind::Publish);
  blog->Export(*html, *site);
  const QString script = site->GetSupportFolder() + QStringLiteral("/blog/blog17.php");
  ASSERT_TRUE(site->PageUrlPlaceholderFiles().contains(script));
  // Exporting a single area makes no manifest here, so the test sets one up and enters the script
  // under its path relative to the project folder.
  site->SolvantoInfoFile = std::make_unique<claSolvantoInfoFile>();
  const QString key = site->GetPathToFile(site->GetProjectFolder(), script, false, false);
  site->SolvantoInfoFile->AddFile(script, key);
  // As the build dated it, with the address it knew then (none).
  claSolvantoInfoFile::Entry* entry = site->SolvantoInfoFile->GetFileInfo(key);
  ASSERT_TRUE(entry);
  // A made-up digest of the usual length, so that the fill has to be what replaces it.
  entry->Content = QStringLiteral("0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(site->PageUrlPlaceHolderReplace().isEmpty());
  EXPECT_TRUE(site->ManifestRedated());
  EXPECT_TRUE(Support(QStringLiteral("blog/blog17.php")).contains(QStringLiteral("https://example.com/")));
  EXPECT_EQ(entry->Content, QString::fromLatin1(site->ContentDates().DigestOf(script)));
  EXPECT_NE(entry->Content, QStringLiteral("0123456789abcdef0123456789abcdef"));
  // The manifest keeps the date as text to the second, in the same format and time zone as the
  // file's own date is printed here.
  EXPECT_EQ(entry->ModificationDate, QFileInfo(script).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  // Filled already: the same bytes, the same digest, nothing changed.
  const QString digest = entry->Content;
  EXPECT_TRUE(site->PageUrlPlaceHolderReplace().isEmpty());
  // The flag describes the latest fill, not the whole run: it was true after the first and has to
  // be false again now.
  EXPECT_FALSE(site->ManifestRedated());
  EXPECT_EQ(entry->Content, digest);
}

TEST_F(BlogExport, ALatinOneProjectKeepsEveryCharacterInItsScripts) {
  project.Dyn().Assign(u"CodeFileEncoding", qint64(1));
  // The euro sign and the Chinese characters do not exist in ISO-8859-1. They survive because the
  // script itself is written in UTF-8, while its 'charset' entry names the project's encoding.
  blog->Dyn().Assign(u"BlogBlogName", QStringLiteral("Grüße € 中文"));
  NewRun();
  blog->Export(*html, *site);
  // Read as bytes, since decoding first would hide which encoding the file is in.
  const QByteArray script = Read(site->GetSupportFolder() + QStringLiteral("/blog/blog17.php"));
  EXPECT_TRUE(script.contains(QStringLiteral("'name' => 'Grüße € 中文',").toUtf8()));
  EXPECT_TRUE(script.contains("'charset' => 'iso-8859-1',"));
  EXPECT_EQ(Lint(site->GetSupportFolder() + QStringLiteral("/blog/blog17.php")), QString());
}

TEST_F(BlogExport, APublishRunFillsTheSiteAddressIntoTheScriptOnceItIsKnown) {
  NewRun(BuildKind::Publish);
  blog->Export(*html, *site);
  const QString script = site->GetSupportFolder() + QStringLiteral("/blog/blog17.php");
  // A publish leaves the token in the script even though the project has an address already; the
  // address goes in with the replace call below.
  EXPECT_TRUE(Support(QStringLiteral("blog/blog17.php")).contains(claCreateWebsite::kPageUrlToken));
  EXPECT_TRUE(site->PageUrlPlaceholderFiles().contains(script));
  EXPECT_TRUE(site->PageUrlPlaceHolderReplace().isEmpty());
  const QString filled = Support(QStringLiteral("blog/blog17.php"));
  // The project's address has no slash at its end. The fill adds one, and the support address
  // continues from there with "support/".
  EXPECT_TRUE(filled.contains(QStringLiteral("'pageUrl' => 'https://example.com/',"))) << filled.left(2000).toStdString();
  EXPECT_TRUE(filled.contains(QStringLiteral("'supportUrl' => 'https://example.com/support/',")));
  // Checked after the fill, so that it is the finished script whose syntax is tested.
  EXPECT_EQ(Lint(script), QString());
}
