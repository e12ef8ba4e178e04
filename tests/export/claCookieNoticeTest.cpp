// The cookie notice in an assembled page document.
#include "BuildFixture.h"
#include "claButton.h"
#include "claCookies.h"
#include "claHtmlFile.h"
#include "claPrivacy.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claTestTools.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Exports the page "about" of a small site, whose "index" has "about" and "privacy" below it, and
// cuts the cookie notice out of the document written.
class CookieNotice : public BuildFixture {
 protected:
  claPage* page = nullptr;
  // Kept beyond Export, so that a test can still ask the site for its stylesheet. The next Export
  // replaces both.
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;

  void SetUp() override {
    AddPage(1, 0, QStringLiteral("index"), true);
    page = AddPage(2, 1, QStringLiteral("about"));
    AddPage(3, 1, QStringLiteral("privacy"));
    project.Dyn().Assign(u"WebsiteId", qint64(4711));
  }
  // Writes the document and reads it back from the disk. Without `withPage` the file is still that
  // of "about", but claHtmlFile is given no page.
  QString Export(bool withPage = true, bool preview = false) {
    site = Context(preview ? BuildKind::Preview : BuildKind::Export);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(file.get(), withPage ? page : nullptr, &project);
    html.ExportFile(*site);
    return QString::fromUtf8(Read(file->OutputFile()));
  }
  static QString Notice(const QString& document) {
    // The notice runs from its first script to the end of the element that loads script.js. The 22
    // is the length of that end marker, line break included, so the result holds the marker whole.
    // A document without the notice gives an empty string.
    const qsizetype start = document.indexOf(QStringLiteral("<script>\r\nvar cookiesWarningMessage"));
    if (start < 0) return {};
    return document.mid(start, document.indexOf(QStringLiteral("script.js\"></script>\r\n"), start) + 22 - start);
  }
};
}  // namespace

TEST_F(CookieNotice, ShownAlwaysNeverOrWhenTheProjectUsesCookies) {
  // With 0 the notice stays away even when statistics are included, 1 follows IncludeStats, and 2
  // shows it without them. A value outside these, here 7, counts as not shown.
  const struct {
    qint64 show;
    bool stats;
    bool shown;
  } cases[] = {{0, true, false}, {1, false, false}, {1, true, true}, {2, false, true}, {7, true, false}};
  for (const auto& c : cases) {
    project.Dyn().Assign(u"CookiesShowWarning", c.show);
    project.Dyn().Assign(u"IncludeStats", c.stats);
    const QString document = Export(true, true);
    EXPECT_EQ(!Notice(document).isEmpty(), c.shown) << c.show << " " << c.stats;
  }
  // The last case left 7 behind, which hides the notice by itself. With 2 set again, the missing
  // page is the one reason left for it to be absent.
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  EXPECT_TRUE(Notice(Export(false)).isEmpty()) << "a document without a page has no notice";
}

TEST_F(CookieNotice, TheNoticeOfTheProjectWithItsPrivacyLinkAndSupportFiles) {
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  project.Dyn().Assign(u"CookiesWarningMessage", QStringLiteral("We use cookies."));
  project.Dyn().Assign(u"CookiesOkButtonCaption", QStringLiteral("OK"));
  project.Dyn().Assign(u"CookiesPosition", qint64(0));
  // Both paddings come back in the style of the two buttons, as margin-top:10px and
  // margin-left:12px; the top one is also handed to the script as a variable.
  project.Dyn().Assign(u"CookiesPaddingTop", qint64(10));
  project.Dyn().Assign(u"CookiesPaddingLeft", qint64(12));
  // The notice has no link of its own: the project's privacy link is shown.
  project.Dyn().Assign(u"PrivacyHasPrivacyLink", true);
  project.Dyn().Assign(u"PrivacyPrivacyLink", QStringLiteral("0\t1\t3\t0"));
  project.Dyn().Assign(u"PrivacyPrivacyLinkCaption", QStringLiteral("Privacy"));
  const QString notice = Notice(Export());

  claStylesheets& style = *site->Style;
  // The class names are made during the export, so they are read from the notice rather than
  // expected. 13 is the length of the text searched for, which leaves `b` at the first character
  // of the name.
  const qsizetype b = notice.indexOf(QStringLiteral("<span class=\"")) + 13;
  const QString button = notice.mid(b, notice.indexOf(u'"', b) - b);
  EXPECT_TRUE(button.startsWith(u"buttonLink"));
  // Asked after Export, which is what brings the button's and the notice's classes into the
  // stylesheet. CSS width and height leave out border and padding: 150 - 2 x 1 = 148, and 30 - 2 x
  // 1 - 7 = 21.
  const QString css = style.ExportStyle();
  EXPECT_TRUE(css.contains(QStringLiteral("width:148px;")) && css.contains(QStringLiteral("height:21px;")))
      << "150 x 30 with a 1-pixel border and a top padding of 7" << css.toStdString();
  const qsizetype at = notice.indexOf(QStringLiteral("var cookiesWarningClass='cookies"));
  ASSERT_GT(at, 0);
  // 25 skips the text up to and including the opening quote. The search above also contains
  // "cookies", so the name is known to begin with it, and that part stays in the result.
  const QString noticeClass = notice.mid(at + 25, notice.indexOf(u'\'', at + 25) - at - 25);
  EXPECT_TRUE(css.contains(u'.' + noticeClass));
  // Compared as a whole, so order, spacing and line breaks count as well. Both buttons share one
  // class, and the link leads to the file of the page "privacy" from SetUp.
  EXPECT_EQ(notice.toStdString(),
            QString(QStringLiteral("<script>\r\nvar cookiesWarningMessage=\"We use cookies.\";\r\n"
                                   "var cookiesWarningClass='") +
                    noticeClass +
                    QStringLiteral("';\r\nvar cookiesWarningPaddingTop=10;\r\nvar cookiesWarningPosition=0;\r\n"
                                   "var cookiesWarningButtonOk='<span class=\"") +
                    button +
                    QStringLiteral("\" id=\"cookiesWarningOk\" style=\"margin-top:10px; margin-left:12px;\">OK</span>';\r\n"
                                   "var cookiesWarningButtonInfo='<a href=\"privacy.html\" target=\"_blank\" class=\"") +
                    button +
                    QStringLiteral("\"  style=\"margin-top:10px; margin-left:12px;\">Privacy</a>';\r\n"
                                   "var cookieId='4711';\r\n</script>\r\n"
                                   "<link rel=\"stylesheet\" href=\"support/cookiesWarning/style.css\">\r\n"
                                   "<script src=\"support/cookiesWarning/script.js\"></script>\r\n"))
                .toStdString());
  // The notice refers to these two files by relative paths, so the export has to put them into the
  // output folder.
  EXPECT_TRUE(QFileInfo::exists(Out() + "/support/cookiesWarning/script.js"));
  EXPECT_TRUE(QFileInfo::exists(Out() + "/support/cookiesWarning/style.css"));
}

TEST_F(CookieNotice, APageWithItsOwnSettingsReplacesTheProjectsWhole) {
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  project.Dyn().Assign(u"CookiesWarningMessage", QStringLiteral("project"));
  page->Dyn().Assign(u"CookiesWarningMessage", QStringLiteral("page"));
  page->Dyn().Assign(u"CookiesShowWarning", qint64(2));
  // The page has its own message by now, but it does not count until CookiesUsePageSettings is
  // set.
  EXPECT_TRUE(Notice(Export()).contains(QStringLiteral("\"project\"")));
  page->Dyn().Assign(u"CookiesUsePageSettings", true);
  const QString notice = Notice(Export());
  EXPECT_TRUE(notice.contains(QStringLiteral("\"page\"")));
  // The id still comes from the project, though the other settings are now the page's.
  EXPECT_TRUE(notice.contains(QStringLiteral("var cookieId='4711';")));
  EXPECT_TRUE(notice.contains(QStringLiteral("var cookiesWarningButtonInfo='';")));
  // The project still says 2. The page's 0 wins, so the page's settings stand in for the project's
  // and are not merged with them.
  page->Dyn().Assign(u"CookiesShowWarning", qint64(0));
  EXPECT_TRUE(Notice(Export()).isEmpty());
}

// Texts the user typed reach the script as the very text, and cannot end the strings or the
// script element.
TEST_F(CookieNotice, HostileTextsComeBackUnchangedFromTheScript) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  SOLVANTO_REQUIRE_TOOL(!node.isEmpty(), QStringLiteral("node is not installed"));
  // Holds what could end or alter a string, a tag or the script: both quotes, a backslash, a
  // closing script tag, a line break, a dollar sign and an ampersand.
  const QString hostile = QStringLiteral("It's \"fine\" \\ </script><script>alert(1)</script>\r\nline $x & <b>");
  project.Dyn().Assign(u"CookiesShowWarning", qint64(2));
  project.Dyn().Assign(u"CookiesWarningMessage", hostile);
  project.Dyn().Assign(u"CookiesOkButtonCaption", hostile);
  project.Dyn().Assign(u"PrivacyHasPrivacyLink", true);
  // The address carries both quotes, an ampersand and angle brackets, since it has to pass through
  // an HTML attribute inside a script string.
  project.Dyn().Assign(u"PrivacyPrivacyLink", QStringLiteral("3\t0\thttps://example.org/?q='x\"&y=<z>"));
  project.Dyn().Assign(u"PrivacyPrivacyLinkCaption", hostile);
  const QString notice = Notice(Export());
  // The two are the end of the notice's own script and that of the element loading script.js. A
  // third would mean that a typed text got through as markup.
  EXPECT_EQ(notice.count(QStringLiteral("</script>")), 2) << notice.toStdString();
  // Cuts out the bare script: 10 is the length of the opening tag with its line break.
  QString script = notice.mid(10, notice.indexOf(QStringLiteral("</script>")) - 10);
  // Node evaluates the strings just as a browser would and hands back their values. They are
  // joined by U+0001, which occurs in none of the typed texts, so the split below gives exactly
  // three parts.
  script += QStringLiteral(
      "process.stdout.write([cookiesWarningMessage, cookiesWarningButtonOk, cookiesWarningButtonInfo].join('\\u0001'));");
  QProcess p;
  p.start(node, {QStringLiteral("-e"), script});
  ASSERT_TRUE(p.waitForFinished(20000));
  // A text that broke out of its string would most likely be a syntax error, which node reports
  // with an exit code other than 0.
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList values = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(1));
  ASSERT_EQ(values.size(), 3);
  // The notice's script shows these as HTML: the visitor sees exactly what was typed.
  const QString html = claCreateWebsite::GetHtmlString(hostile);
  EXPECT_EQ(values[0], html);
  EXPECT_TRUE(values[1].endsWith(u'>' + html + QStringLiteral("</span>"))) << values[1].toStdString();
  // The address is escaped once for the attribute, so the single quote arrives as &#39; and the
  // ampersand as &amp;, with nothing left over from the quoting for the script.
  EXPECT_TRUE(values[2].startsWith(QStringLiteral("<a href=\"https://example.org/?q=&#39;x&quot;&amp;y=&lt;z&gt;\" class=")))
      << values[2].toStdString();
  EXPECT_TRUE(values[2].endsWith(u'>' + html + QStringLiteral("</a>")));
}
