// A page into its document: the order of the pieces in the assembler's buffers, the rows of areas
// with their registered classes, the prologues of redirected and protected pages, the head lines,
// and the answers the build asks of a page.
#include "BuildFixture.h"

#include "claBuildErrorReport.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHost.h"
#include "Multilingual.h"
#include "claHtmlFile.h"
#include "claPageArea.h"
#include "claPageIndex.h"
#include "claPasswordHash.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claTestTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <array>
#include <atomic>
#include <latch>
#include <thread>

namespace {

// A host that answers build errors as a user would: with a typed value, or by cancelling.
class AnsweringHost : public claHost {
 public:
  // Takes over the data folder of the host in place, so files are still found there while this one
  // answers. The earlier host has to be remembered before Install, because afterwards
  // claHost::Current() would return this object.
  explicit AnsweringHost(QString answer) : mAnswer(std::move(answer)) {
    SetDataFolder(claHost::Current().DataFolder());
    mBefore = &claHost::Current();
    claHost::Install(this);
  }
  // Puts the earlier host back at the end of the scope, so a test declares its host as a local and
  // later tests do not see it.
  ~AnsweringHost() override { claHost::Install(mBefore); }
  // Records the message first, so declined reports are counted too. A value is given only when the
  // report asks for one and the answer is not empty. The value pointer may be null, in which case
  // the result is Given and nothing is stored.
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value) override {
    reports << report.message;
    if (!report.asksValue || mAnswer.isEmpty()) return claBuildErrorAnswer::Declined;
    if (value) *value = mAnswer;
    return claBuildErrorAnswer::Given;
  }
  QStringList reports;

 private:
  // An empty answer means the user cancels: every report is then declined.
  QString mAnswer;
  // Not owned. The earlier host has to outlive this one, since the destructor installs it again.
  claHost* mBefore = nullptr;
};

QString Css(std::initializer_list<const char*> lines) {
  QString css;
  for (const char* l : lines) css += QString::fromUtf8(l);
  return css;
}

// Builds the class name a style is expected to have: the prefix and the hash of its css. The css
// is trimmed first, so a trailing newline makes no difference, but each inner character and line
// break does. Comparing class names therefore compares whole style texts.
QString ClassOf(const QString& prefix, const QString& css) {
  return prefix + claStylesheets::CalculateHash(css.trimmed());
}

}  // namespace

// Tests set properties and add areas, call Run, and then read the buffers of html. The members are
// destroyed in reverse order, so html goes before the file it holds a pointer to.
class PageExport : public BuildFixture {
 protected:
  claPage* page = nullptr;
  std::unique_ptr<claCreateWebsite> website;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    // Loaded before a page is exported, because some expected texts are language strings: the
    // alias test compares its reports with Multilingual::GetString.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    page = AddPage(1, 0, QStringLiteral("index"));
    page->Dyn().Assign(u"Title", QStringLiteral("Home"));
  }

  // Appends an area to the page, which owns it. The returned pointer is valid only until the area
  // is removed, for example by the resize in the row test. The default height of 100 is the one
  // that shows up as P100 in the expected rows.
  claPageArea* AddArea(claPage* owner, qint64 id, qint64 width, qint64 height = 100) {
    owner->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, id, QString()));
    claPageArea* area = owner->Area.back().get();
    area->Dyn().Assign(u"Width", width);
    area->Dyn().Assign(u"Height", height);
    return area;
  }

  // Exports one page, the fixture's own when none is given. Context, file and html are built anew
  // each time, so settings have to be assigned before the call. They are made in this order
  // because the path comes from the context and the html is given the file. All three stay alive
  // for the checks that follow.
  void Run(claPage* which = nullptr, bool preview = false) {
    which = which ? which : page;
    website = Context(preview ? BuildKind::Preview : BuildKind::Export);
    file = std::make_unique<claTextFile>(website->GetFileOfPage(which), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), which, &project);
    which->Export(*html, *website);
  }

  // The row starts and fixed-row placeholders of the body, in order.
  QStringList RowTokens() const {
    QStringList tokens;
    // A row start that directly follows a closing tag is taken together with that tag, as the
    // match begins at the earlier position. The token thus tells whether the previous row was
    // closed right before it. After a placeholder the start stands alone, because the row was
    // closed before the placeholder.
    static const QRegularExpression re(
        QStringLiteral(R"((<div class="layoutLineDiv [^"]+">|</div><div class="layoutLineDiv [^"]+">|)"
                       R"(<div class="placeHolderHeight[^"]*"></div>))"));
    for (auto it = re.globalMatch(html->BodyText()); it.hasNext();) tokens << it.next().captured(1);
    return tokens;
  }
};

// Lays out areas on a page 1000 wide and checks where rows break, which css each row registers and
// where placeholders stand. Areas share a row while their widths fit: 600 and 400 do, a third 400
// after 400 and 400 does not.
TEST_F(PageExport, RowsOfAreasTakeTheirRegisteredClassesByAlignmentAndFixedRows) {
  struct Case {
    const char* name;
    std::vector<qint64> widths;
    qint64 alignment;
    bool fixFirst, fixLast;
    QStringList rows;  // expected tokens: row css or "P<height>" for a placeholder
  };
  // Builds the css of a row exactly as it is hashed. The width brings its own semicolon and the
  // justify text its own line break or none, so the left-aligned case, which has none, puts the
  // position on the same line.
  const auto row = [](const QString& minWidth, const QString& justify, const QString& position) -> QString {
    return QStringLiteral("display:flex;margin:0;\npadding:0;\nline-height:0px;\nmin-width:") + minWidth + u'\n' +
           justify + position;
  };
  const QString center = QStringLiteral("justify-content:center;\n");
  const QString relative = QStringLiteral("position:relative;");
  // A fixed element leaves the normal flow of the page, so the content below would move up under
  // it. That is why the expected lists hold a placeholder of the row's height after each fixed
  // row.
  const QString fixedTop = QStringLiteral("position:fixed;\nleft:0;\nwidth:100%;\nz-index:10000;\n");
  const QString fixedBottom = QStringLiteral("position:fixed;\nleft:0;\nbottom:15px;\nwidth:100%;\nz-index:10000;\n");
  // The minimum width of a centred row is the page width less half the free space, with the half
  // truncated. For 333 the free space is 667, its half 333, and 1000 - 333 gives 667. For 1200 the
  // free space is -200, its half -100, and the result 1100. Right alignment uses the row's own
  // width, left and other values the page width.
  const std::vector<Case> cases = {
      {"two areas centred", {300, 300}, 1, false, false, {row("800px;", center, relative)}},
      {"odd remainder truncated", {333}, 1, false, false, {row("667px;", center, relative)}},
      {"right carries the row width", {300}, 2, false, false,
       {row("300px;", QStringLiteral("justify-content:flex-end;\n"), relative)}},
      {"left keeps its position on the same line", {300}, 0, false, false,
       {row("1000px;", QStringLiteral("justify-content:flex-start;"), relative)}},
      {"other alignment: no justify", {300}, 3, false, false, {row("1000px;", QString(), relative)}},
      {"exact fit shares a row", {600, 400}, 1, false, false, {row("1000px;", center, relative)}},
      {"break into two rows", {400, 400, 400}, 1, false, false,
       {row("900px;", center, relative), u'>' + row("700px;", center, relative)}},
      {"fixed first row and its placeholder", {400, 400, 400}, 1, true, false,
       {row("900px;", center, fixedTop), QStringLiteral("P100"), u'>' + row("700px;", center, relative)}},
      {"fixed last row of three", {600, 600, 600}, 1, false, true,
       {row("800px;", center, relative), u'>' + row("800px;", center, relative), u'>' + row("800px;", center, fixedBottom),
        QStringLiteral("P100")}},
      {"a one-row page with both: the first row wins", {300}, 1, true, true,
       {row("650px;", center, fixedTop), QStringLiteral("P100")}},
      {"an area wider than the page stands alone", {400, 1200, 400}, 1, false, false,
       {row("700px;", center, relative), u'>' + row("1100px;", center, relative), u'>' + row("700px;", center, relative)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the areas of the previous case but keeps slot 0, so the ids from 10 on can be used
    // again.
    page->Area.resize(1);
    qint64 id = 10;
    for (qint64 w : c.widths) AddArea(page, id++, w);
    page->Dyn().Assign(u"Alignment", c.alignment);
    page->Dyn().Assign(u"FixFirstRow", c.fixFirst);
    page->Dyn().Assign(u"FixLastRow", c.fixLast);
    Run();
    QStringList expected;
    for (const QString& r : c.rows) {
      // P100 stands for an empty div whose class is hashed from a css with height:100px. The
      // number after the P goes into that css unchanged.
      if (r.startsWith(u'P')) {
        expected << QStringLiteral("<div class=\"") +
                        ClassOf(QStringLiteral("placeHolderHeight"),
                                QStringLiteral("margin:0;\npadding:0;\nheight:") + r.mid(1) + QStringLiteral("px;\n")) +
                        QStringLiteral("\"></div>");
        continue;
      }
      // The mark > is only a notation of the table: it says that a row came before this one. It is
      // cut off before the css is hashed, otherwise the class name would differ.
      const bool closesPrevious = r.startsWith(u'>');
      // A row after a placeholder follows it directly; one after a row closes that row first.
      const QString css = closesPrevious ? r.mid(1) : r;
      const QString start = QStringLiteral("<div class=\"layoutLineDiv ") + ClassOf(QStringLiteral("lineDiv"), css) + QStringLiteral("\">");
      expected << ((closesPrevious && !(expected.size() && expected.back().contains(u"placeHolderHeight")))
                       ? QStringLiteral("</div>") + start
                       : start);
    }
    EXPECT_EQ(RowTokens().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The height of a fixed row waits in this field of the page until its placeholder is written.
    // It has to be back at zero after the export, or the next export of the same page would start
    // with a stale height.
    EXPECT_EQ(page->FixedLinePlaceHolderHeight, 0);
    // The last row closes, then the content box: a placeholder of a fixed row stands between them.
    EXPECT_TRUE(html->BodyText().endsWith(QStringLiteral("</div>\n</div>\n")) ||
                html->BodyText().endsWith(QStringLiteral("</div>\n") + expected.back() + QStringLiteral("</div>\n")))
        << html->BodyText().right(120).toStdString();
  }
}

// Switches on a redirect, a password, the mobile settings and a web font together, so that the
// order of the pieces can be checked and not just their presence.
TEST_F(PageExport, TheBuffersHoldTheirPiecesInDocumentOrder) {
  // The id ends up inside a script address. Only its letters and digits remain, so the quote and
  // the angle brackets vanish and the expected file name is abc123script.js.
  project.Dyn().Assign(u"TypekitId", QStringLiteral("abc123\"><script>"));
  page->Dyn().Assign(u"HasRedirect1", true);
  page->Dyn().Assign(u"RedirectType1", QStringLiteral("devicePhone"));
  page->Dyn().Assign(u"HasPasswordProtection", true);
  page->Dyn().Assign(u"PasswordProtectionPassword", QStringLiteral("secret"));
  page->Dyn().Assign(u"MobileHideBrowserControls", true);
  page->Dyn().Assign(u"MobileBlackStatusBar", true);
  page->Dyn().Assign(u"Title", QStringLiteral("A <b> & \"c\""));
  AddArea(page, 10, 500);
  Run();

  // The redirect comes before the login, so a visitor is sent on before a password is asked for.
  // Both blocks have to stand ahead of the first html output.
  const QString first = html->AtFirstCode();
  EXPECT_TRUE(first.startsWith(QStringLiteral("<?php\n$redirectCondition[1]='devicePhone';\n$redirectLink[1]='';\n$redirectBackText='Show the version for this device';\nrequire __DIR__ . '/support/redirect/index.php';\n?><?php\n$passwordProtectionPassword='")))
      << first.toStdString();
  EXPECT_TRUE(first.endsWith(QStringLiteral("require 'support/passwordProtection/passwordProtectionTop.php';\n?>")));
  // The password must not appear in plain text in the generated page; only its hash is written.
  EXPECT_FALSE(first.contains(u"secret"));

  const QString head = html->HeaderCode();
  const qsizetype capable = head.indexOf(u"apple-mobile-web-app-capable");
  const qsizetype status = head.indexOf(u"apple-mobile-web-app-status-bar-style");
  const qsizetype viewport = head.indexOf(u"<meta name=\"viewport\" content=\"width=1030\">");
  const qsizetype kit = head.indexOf(u"<script src=\"https://use.typekit.net/abc123script.js\"></script>\n"
                                     u"<script>try{Typekit.load();}catch(e){}</script>\n");
  // A piece that is not found has the position -1. Requiring the first to be at least 0 and each
  // next one to be larger therefore also proves that all four are there.
  EXPECT_TRUE(capable >= 0 && capable < status && status < viewport && viewport < kit) << head.toStdString();
  EXPECT_TRUE(head.endsWith(u"<script>try{Typekit.load();}catch(e){}</script>\n"));
  EXPECT_EQ(html->Title, QStringLiteral("A <b> & \"c\""));  // escaped when the title element is written

  const QString body = html->BodyText();
  const QString box = QStringLiteral("<div class=\"pageContent pageContent");
  EXPECT_TRUE(body.startsWith(box)) << body.left(120).toStdString();
  const qsizetype epilogue =
      body.indexOf(u"\n<?php\n\nrequire 'support/passwordProtection/passwordProtectionBottom.php';\n\n?>\n");
  const qsizetype rowStart = body.indexOf(u"<div class=\"layoutLineDiv");
  // The closing part of the login stands inside the content box but ahead of the first row: after
  // position 0, where the box opens, and before the first layoutLineDiv.
  EXPECT_TRUE(epilogue > 0 && epilogue < rowStart);
  EXPECT_TRUE(html->HtmlStyle.startsWith(u"html"));
  EXPECT_TRUE(html->BodyStyle.startsWith(u"body"));
  EXPECT_FALSE(html->DisableContent);
}

// The redirect and the login are switched on as well, to show that the content switch wins over
// them. Not even the support folder of the redirect may be created in the output.
TEST_F(PageExport, ContentSwitchedOffWritesNothingAtAll) {
  page->Dyn().Assign(u"DisableContent", true);
  page->Dyn().Assign(u"HasRedirect1", true);
  page->Dyn().Assign(u"HasPasswordProtection", true);
  AddArea(page, 10, 500);
  Run();
  EXPECT_TRUE(html->DisableContent);
  EXPECT_TRUE(html->AtFirstCode().isEmpty() && html->HeaderCode().isEmpty() && html->BodyText().isEmpty());
  EXPECT_TRUE(html->Title.isEmpty() && html->HtmlStyle.isEmpty() && html->BodyStyle.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Out() + QStringLiteral("/support/redirect")));
}

TEST_F(PageExport, APreviewKeepsTheRedirectButNeitherLoginNorItsError) {
  page->Dyn().Assign(u"HasRedirect2", true);
  page->Dyn().Assign(u"HasPasswordProtection", true);  // and no password: no report in a preview
  // This host declines everything, so a report about the missing password would show up in its
  // list and cancel the build. Both are checked below.
  AnsweringHost host{QString()};
  Run(nullptr, true);
  EXPECT_TRUE(html->AtFirstCode().startsWith(u"<?php\n$redirectCondition[2]="));
  EXPECT_FALSE(html->AtFirstCode().contains(u"passwordProtection"));
  EXPECT_FALSE(html->BodyText().contains(u"<?php"));
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_FALSE(website->CancelBuild);
}

// The page refers to its template by id 50 and takes width, margins and alignment from it.
TEST_F(PageExport, TheTemplatePageShapesThePageAndOnlyThePagesOwnAreasAreWritten) {
  auto templatePage = std::make_unique<claPage>(&project, nullptr, 50, 0, QStringLiteral("T"));
  templatePage->Dyn().Assign(u"Width", qint64(800));
  templatePage->Dyn().Assign(u"MarginLeft", qint64(10));
  templatePage->Dyn().Assign(u"MarginRight", qint64(10));
  templatePage->Dyn().Assign(u"Alignment", qint64(0));
  // Added before the template is moved into the project, since the local pointer is empty after
  // that.
  AddArea(templatePage.get(), 90, 300);
  project.TemplatePage.push_back(std::move(templatePage));
  page->Dyn().Assign(u"TemplatePage", qint64(50));
  page->Dyn().Assign(u"MobileDeactiveZoom", true);
  AddArea(page, 10, 300);
  Run();
  // The viewport is the template's width plus both side margins: 800 + 10 + 10 = 820. The same sum
  // is the minimum width of the content box, while the row inside it has 800.
  EXPECT_TRUE(html->HeaderCode().contains(u"<meta name=\"viewport\" content=\"width=820, user-scalable=no\">"));
  const QString box = QStringLiteral("box-sizing:border-box;\nmargin:0;\npadding:15px 10px 15px 10px;\nmin-width:820px;\n"
                                     "min-height:100vh;\noverflow:hidden;\n");
  EXPECT_TRUE(html->BodyText().startsWith(QStringLiteral("<div class=\"pageContent ") + ClassOf(QStringLiteral("pageContent"), box)));
  EXPECT_TRUE(html->BodyText().contains(u"min-width:") == false);  // the css is in the registry, not the page
  EXPECT_EQ(RowTokens().size(), 1);
  EXPECT_TRUE(RowTokens()[0].contains(ClassOf(QStringLiteral("lineDiv"),
                                              QStringLiteral("display:flex;margin:0;\npadding:0;\nline-height:0px;\n"
                                                             "min-width:800px;\njustify-content:flex-start;position:relative;"))));
}

// The expected class is hashed from the complete css of the body, so a change to the master font's
// export, to the line height or to the order of the lines gives another name.
TEST_F(PageExport, TheBodyClassCarriesTheMasterFontAndItsLineHeight) {
  Run();
  claFont* master = project.FontTemplates().GetFont(0);
  ASSERT_NE(master, nullptr);
  // The font css is trimmed because the line break after it is written here explicitly; a second
  // one would change the hash.
  const QString css = QStringLiteral("margin:0;\npadding:0;\n") + master->Export(true).trimmed() +
                      QStringLiteral("\nline-height:22px;\n-webkit-text-size-adjust:100%;\n");
  EXPECT_EQ(html->BodyStyle, ClassOf(QStringLiteral("body"), css));
  // A page without areas: the content box opens and closes, nothing in between.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^<div class="pageContent pageContent\w+">\n</div>\n$)"))
                  .match(html->BodyText())
                  .hasMatch())
      << html->BodyText().toStdString();
}

// The list of users is empty and the host declines, so the build is cancelled while the prologue
// is made. The page is not dropped at once: the prologue and the first area are still written and
// the open boxes are closed, so the html stays balanced.
TEST_F(PageExport, ACancelledBuildEndsThePageAfterTheAreaItWasWriting) {
  page->Dyn().Assign(u"HasPasswordProtection", true);
  page->Dyn().Assign(u"PasswordProtectionType", qint64(1));  // an empty list cancels the build
  project.Dyn().Assign(u"TypekitId", QStringLiteral("kit"));
  AddArea(page, 10, 400);
  AddArea(page, 11, 400);
  page->FixedLinePlaceHolderHeight = 77;  // left over from a cancelled export
  AnsweringHost host{QString()};
  Run();
  EXPECT_TRUE(website->CancelBuild);
  ASSERT_EQ(host.reports.size(), 1);
  EXPECT_TRUE(html->AtFirstCode().contains(u"$passwordProtectionPassword=array();"));
  // Unlike a finished page, a cancelled one has no line break after the last closing tag.
  EXPECT_TRUE(html->BodyText().endsWith(u"</div>\n</div>")) << html->BodyText().right(60).toStdString();
  EXPECT_EQ(html->BodyText().count(u"layoutLineDiv"), 1);
  // The web font is the last piece of the head in a finished page, and a cancelled export ends
  // before it gets there.
  EXPECT_FALSE(html->HeaderCode().contains(u"typekit"));
  EXPECT_FALSE(html->BodyText().contains(u"placeHolderHeight"));
}

// The page has a login but no password, so the build asks for one. The typed value is stored in
// the page as it is, so it need not be asked for again, while the generated php receives only its
// hash.
TEST_F(PageExport, AMissingPasswordIsAskedForAndTheTypedOneIsHashed) {
  page->Dyn().Assign(u"HasPasswordProtection", true);
  AnsweringHost host{QStringLiteral("typed")};
  Run();
  ASSERT_EQ(host.reports.size(), 1);
  EXPECT_FALSE(website->CancelBuild);
  EXPECT_EQ(page->Dyn().GetString(u"PasswordProtectionPassword"), QStringLiteral("typed"));
  // A bcrypt hash has its variant, its cost of 10 and then 53 characters: 22 of salt and 31 of
  // digest. The dollar signs must survive in the php text, which is why the literal is
  // single-quoted.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\$passwordProtectionPassword='\$2y\$10\$[./A-Za-z0-9]{53}';)"))
                  .match(html->AtFirstCode())
                  .hasMatch())
      << html->AtFirstCode().toStdString();
}

// Users are separated by carriage returns, name and password by a tab. The user without a password
// is reported and left out, but the ones after it are still written. A third field, as in carl's
// line, does not keep a user out.
TEST_F(PageExport, AUserListSkipsBlankLinesAndRefusesAUserWithoutPassword) {
  page->Dyn().Assign(u"HasPasswordProtection", true);
  page->Dyn().Assign(u"PasswordProtectionType", qint64(1));
  page->Dyn().Assign(u"PasswordProtectionPasswordList", QStringLiteral("anna\tone\r\r  \rbert\rcarl\ttwo\textra"));
  AnsweringHost host{QString()};
  Run();
  ASSERT_EQ(host.reports.size(), 1);  // bert: no password
  EXPECT_TRUE(host.reports[0].contains(u'4')) << host.reports[0].toStdString();
  const QString first = html->AtFirstCode();
  EXPECT_TRUE(first.contains(u"array(array('anna', '$2y$10$"));
  EXPECT_TRUE(first.contains(u"), array('carl', '$2y$10$"));
  EXPECT_FALSE(first.contains(u"bert"));
}

// Three levels each have their own login: the start page a password, the page below it a list, the
// leaf nothing but the switch. The search goes upwards from the leaf and stops at the first
// protected page, so zoe's list is used and not the outer password.
TEST_F(PageExport, ASubPageUsesTheNearestProtectedAncestorWithoutCheckingIt) {
  page->Dyn().Assign(u"HasSubPages", true);
  claPage* middle = AddPage(2, 1, QStringLiteral("club"), true);
  claPage* leaf = AddPage(3, 2, QStringLiteral("members"));
  page->Dyn().Assign(u"HasPasswordProtection", true);
  page->Dyn().Assign(u"PasswordProtectionPassword", QStringLiteral("outer"));
  middle->Dyn().Assign(u"HasPasswordProtection", true);
  middle->Dyn().Assign(u"PasswordProtectionType", qint64(1));
  middle->Dyn().Assign(u"PasswordProtectionPasswordList", QStringLiteral("zoe\tinner"));
  leaf->Dyn().Assign(u"HasPasswordProtection", true);  // its own settings lose, and are never checked
  AnsweringHost host{QString()};
  Run(leaf);
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_TRUE(html->AtFirstCode().contains(u"array(array('zoe', '$2y$10$"));
  // Pages directly below the start page lie in the root folder, and club opens a folder of its
  // own. The leaf is therefore one level down and needs one step up to reach the support folder.
  EXPECT_TRUE(html->AtFirstCode().contains(u"$passwordProtectionPath='../support/passwordProtection/';"))
      << html->AtFirstCode().toStdString();
  EXPECT_EQ(leaf->GetSuffix(*website), QStringLiteral("php"));
}

TEST_F(PageExport, HostileTextsStayInsideTheirPhpLiteralsAndThePrologueLints) {
  const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
  SOLVANTO_REQUIRE_TOOL(!php.isEmpty(), QStringLiteral("php is not installed"));
  // Each part could break a php literal in its own way: the quote and the backslash in a
  // single-quoted one, $d and {$x} in a double-quoted one. The rest covers the ends of a php block
  // and of a script, and a Windows line break.
  const QString hostile = QStringLiteral("a'b\\c$d{$x}?>\r\n</script>\"e");
  page->Dyn().Assign(u"HasPasswordProtection", true);
  page->Dyn().Assign(u"PasswordProtectionType", qint64(1));
  // A user name is one line of the list: the hostile text without its line break.
  const QString user = QString(hostile).remove(u'\r').remove(u'\n');
  page->Dyn().Assign(u"PasswordProtectionPasswordList", QString(user + QStringLiteral("\tpw")));
  for (const char16_t* key : {u"PasswordProtectionPlaceholderUsername", u"PasswordProtectionPlaceholderPassword",
                              u"PasswordProtectionCaption", u"PasswordProtectionOkButton",
                              u"PasswordProtectionCancelButton"})
    page->Dyn().Assign(key, hostile);
  Run();
  // The prologue with its include replaced by a print of what the script would receive.
  QString code = html->AtFirstCode();
  // With the include replaced, the script runs without the support files and prints the values php
  // really holds. Qt reads only backslash sequences in the replacement as references, so the
  // dollar signs pass through unchanged.
  code.replace(QRegularExpression(QStringLiteral("require '[^']*';")),
               QStringLiteral("echo json_encode([$passwordProtectionPassword[0][0], $passwordProtectionPlaceholderUsername, "
                              "$passwordProtectionPlaceholderPassword, $passwordProtectionCaption, "
                              "$passwordProtectionOkButton, $passwordProtectionCancelButton]);"));
  const QString script = temp.path() + QStringLiteral("/prologue.php");
  WriteFile(script, code.toUtf8());
  QProcess lint;
  // The first call only parses the script, which tells a syntax error apart from a wrong value.
  // The second one below runs it.
  lint.start(php, {QStringLiteral("-l"), script});
  ASSERT_TRUE(lint.waitForFinished(20000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAll().toStdString();
  QProcess run;
  run.start(php, {script});
  ASSERT_TRUE(run.waitForFinished(20000));
  const QByteArray out = run.readAllStandardOutput();
  // Captions carry line ends as "\n": what a user typed on two lines stays two lines.
  const QString expectedCaption = QStringLiteral("a'b\\c$d{$x}?>\n</script>\"e");
  QStringList values;
  // The user name and the two placeholders come back unchanged, including \r\n in the
  // placeholders. The caption and the two buttons have it reduced to \n.
  for (const QString& v : {user, hostile, hostile, expectedCaption, expectedCaption, expectedCaption})
    values << v;
  QByteArray expected = "[";
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i) expected += ',';
    QString v = values[i];
    // Follows the default escaping of json_encode, which also puts a backslash before each slash.
    // Backslashes have to be doubled first; done later, the ones added for quotes and slashes
    // would be doubled too.
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'/', QStringLiteral("\\/"));
    v.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    expected += '"' + v.toUtf8() + '"';
  }
  expected += ']';
  EXPECT_EQ(out, expected);
}

// Works on the UTF-8 bytes, not on the characters: é gives c3 and a9. Small values keep their
// leading zero, as in 0a, and the separator stands only between bytes, so an empty text gives an
// empty result.
TEST_F(PageExport, StringToHexGivesTwoDigitsPerByte) {
  EXPECT_EQ(claPage::StringToHex(QStringLiteral("abc"), QString()), QStringLiteral("616263"));
  EXPECT_EQ(claPage::StringToHex(QStringLiteral("abc"), QStringLiteral(":")), QStringLiteral("61:62:63"));
  EXPECT_EQ(claPage::StringToHex(QStringLiteral("\n\u00e9"), QStringLiteral("--")), QStringLiteral("0a--c3--a9"));
  EXPECT_EQ(claPage::StringToHex(QString(), QStringLiteral(":")), QString());
}

// --- Head lines: the desktop and mobile counterparts.

TEST_F(PageExport, CounterpartsPairByNameAndTitleAndTheStartPagesPairEachOther) {
  // The links are absolute and need the address of the site. Without it no link line is written,
  // as the last check of this test shows.
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
  // The site's pages hang below the start page; the mobile site is one of its branches.
  page->Dyn().Assign(u"HasSubPages", true);
  claPage* d2 = AddPage(2, 1, QStringLiteral("contact"));
  d2->Dyn().Assign(u"Title", QStringLiteral("Contact"));
  claPage* m3 = AddPage(3, 1, QStringLiteral("mobile"), true);
  m3->Dyn().Assign(u"Title", QStringLiteral("Mobile"));
  claPage* m4 = AddPage(4, 3, QStringLiteral("contact"));
  // Written in capitals on purpose: the titles of a pair are compared without regard to case.
  m4->Dyn().Assign(u"Title", QStringLiteral("CONTACT"));
  claPage* m5 = AddPage(5, 3, QStringLiteral("news"));
  m5->Dyn().Assign(u"Title", QStringLiteral("News"));
  // Only a mobile page with content is offered as an alternate. The pages added after this line
  // get none, so about on the desktop has no link line although its mobile page points back to it.
  for (claPage* p : {m3, m4, m5}) GiveContent(*p);
  // A phone page with nothing on it is no alternate of its desktop page; it still names its
  // desktop page as the canonical one.
  claPage* d6 = AddPage(6, 1, QStringLiteral("about"));
  d6->Dyn().Assign(u"Title", QStringLiteral("About"));
  claPage* m7 = AddPage(7, 3, QStringLiteral("about"));
  m7->Dyn().Assign(u"Title", QStringLiteral("About"));
  const struct {
    claPage* page;
    QString line;
  } cases[] = {
      {page, QStringLiteral("<link rel=\"alternate\" media=\"only screen and (max-width: 640px)\" href=\"https://example.com/mobile/\">")},
      {d2, QStringLiteral("<link rel=\"alternate\" media=\"only screen and (max-width: 640px)\" href=\"https://example.com/mobile/contact.html\">")},
      {m3, QStringLiteral("<link rel=\"canonical\" href=\"https://example.com/\">")},
      {m4, QStringLiteral("<link rel=\"canonical\" href=\"https://example.com/contact.html\">")},
      {m5, QString()},
      {d6, QString()},
      {m7, QStringLiteral("<link rel=\"canonical\" href=\"https://example.com/about.html\">")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page->Dyn().GetString(u"Name").toStdString());
    Run(c.page);
    const QString head = html->HeaderCode();
    if (c.line.isEmpty())
      EXPECT_FALSE(head.contains(u"<link rel=")) << head.toStdString();
    else
      EXPECT_TRUE(head.contains(c.line + u'\n')) << head.toStdString();
  }
  project.Dyn().Assign(u"PageUrl", QString());
  Run(d2);
  EXPECT_FALSE(html->HeaderCode().contains(u"<link rel="));
}

// The index answers from tables built once, the scan walks the page list for each question. Both
// have to agree on each page, also on trees a user could hardly build, and neither may hang on a
// loop of parents.
TEST_F(PageExport, ThePageTablesAnswerAsTheListScanDoesOnAnyTree) {
  // Names and titles from small sets, so that pairs, mobile branches and odd orders all occur.
  const QStringList names = {QStringLiteral("index"), QStringLiteral("contact"), QStringLiteral("Mobile"),
                             QStringLiteral("MOBIL"), QStringLiteral("mobiles"), QStringLiteral("news")};
  const QStringList titles = {QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("B")};
  // The seed is fixed, so a failure comes back with the same round and page number in each run.
  QRandomGenerator random(20261217);
  for (int round = 0; round < 150; ++round) {
    // Slot 0 stays and the pages of the previous round go. Pointers to those pages are invalid
    // from here on, which is why the index is built anew in each round.
    project.Page.resize(1);
    const int count = 1 + int(random.bounded(9));
    for (int i = 1; i <= count; ++i) {
      // Parents may point anywhere, even at the page itself or into a loop.
      const qint64 parent = random.bounded(3) == 0 ? 0 : qint64(random.bounded(count + 2));
      claPage* p = AddPage(i, parent, names[int(random.bounded(qint64(names.size())))]);
      p->Dyn().Assign(u"Title", titles[int(random.bounded(qint64(titles.size())))]);
    }
    const claPageIndex index(project);
    for (size_t i = 1; i < project.Page.size(); ++i) {
      claPage* p = project.Page[i].get();
      // Cleared so that the scan has to find its answer from the tree alone.
      p->GuessedMobileStartPage = nullptr;
      bool scanMobile = false, indexMobile = false;
      claPage* scanned = p->GuessCorrespondingPage(scanMobile);
      claPage* indexed = index.Counterpart(p, indexMobile);
      ASSERT_EQ(indexMobile, scanMobile) << "round " << round << " page " << i;
      ASSERT_EQ(indexed, scanned) << "round " << round << " page " << i;
      ASSERT_EQ(index.ProtectionParent(p), project.GetPasswordProtecionParent(p));
    }
  }
}

// Pages built side by side ask for the hash of a protection they share at the same moment: it is
// made once, and every page gets that one.
TEST_F(PageExport, PagesBuiltSideBySideShareEachPasswordHashMadeOnce) {
  // One index is shared by all threads, as its cache of hashes is what is tested here.
  claPageIndex index(project);
  constexpr int kThreads = 8;
  constexpr int kKeys = 4;
  std::array<std::atomic<int>, kKeys> made{};
  std::array<QString, kKeys> expected;
  // The seed fixes the hash, so the same password and seed give the same text again and the
  // results can be compared directly.
  for (int k = 0; k < kKeys; ++k) expected[size_t(k)] = claPasswordHash::Bcrypt("secret", QByteArray::number(k));
  std::latch start(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> pages;
  for (int t = 0; t < kThreads; ++t)
    pages.emplace_back([&] {
      // No thread goes on until all eight have arrived. Without this the first one could fill the
      // cache before the others ask, and the simultaneous request would not be tested.
      start.arrive_and_wait();
      for (int k = 0; k < kKeys; ++k) {
        const QByteArray seed = QByteArray::number(k);
        // The function is passed along and called only when the hash is not there yet. Of the 8 *
        // 4 = 32 requests just four may reach it, one for each seed; the others wait for that
        // result or find it.
        const QString hash = index.CachedPasswordHash(seed, "secret", [&] {
          ++made[size_t(k)];
          return claPasswordHash::Bcrypt("secret", seed);
        });
        // The threads only count mismatches; the checks themselves run on the main thread.
        if (hash != expected[size_t(k)]) ++wrong;
      }
    });
  // All threads have to end before the counters are read, and before the index and the latch they
  // refer to are destroyed.
  for (std::thread& page : pages) page.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int k = 0; k < kKeys; ++k) EXPECT_EQ(made[size_t(k)].load(), 1) << "hash " << k;
}

// --- What the build asks of a page.

TEST_F(PageExport, TheLatestChangeComesFromThePageItsTemplatesItsAreasOrTheProject) {
  // Simple second counts stand in for real dates, so the newest one can be seen at a glance.
  const auto at = [](qint64 s) { return claDate{double(s)}; };
  page->Dyn().Assign(u"ModificationDate", at(1000));
  project.Dyn().Assign(u"ModificationDate", at(500));
  EXPECT_EQ(page->GetModificationDate().seconds, 1000);
  auto t1 = std::make_unique<claPage>(&project, nullptr, 60, 0, QStringLiteral("T1"));
  auto t2 = std::make_unique<claPage>(&project, nullptr, 61, 0, QStringLiteral("T2"));
  t1->Dyn().Assign(u"TemplatePage", qint64(61));
  t2->Dyn().Assign(u"TemplatePage", qint64(60));  // a loop of a damaged file
  t1->Dyn().Assign(u"ModificationDate", at(900));
  t2->Dyn().Assign(u"ModificationDate", at(1500));
  project.TemplatePage.push_back(std::move(t1));
  project.TemplatePage.push_back(std::move(t2));
  page->Dyn().Assign(u"TemplatePage", qint64(60));
  // The chain is followed beyond the first template: the page has 1000, its template 900 and that
  // one's template 1500. The search has to stop although the second template refers back to the
  // first.
  EXPECT_EQ(page->GetModificationDate().seconds, 1500);
  claPageArea* area = AddArea(page, 10, 100);
  area->Dyn().Assign(u"ModificationDate", at(2000));
  EXPECT_EQ(page->GetModificationDate().seconds, 2000);
  project.Dyn().Assign(u"ModificationDate", at(3000));
  // The project's own date counts as well. With 500 it changed nothing above; with 3000 it is
  // newer than everything else.
  EXPECT_EQ(page->GetModificationDate().seconds, 3000);
}

TEST_F(PageExport, SearchTextKeepsTheBlanksBetweenTitleAndAreasAndFollowsTemplateChains) {
  page->Dyn().Assign(u"Title", QStringLiteral("  Home "));
  // Blanks at both ends are removed from the result, so a page without any text gives an empty
  // string and not a single blank.
  EXPECT_EQ(page->GetSearchIndexContent(), QStringLiteral("Home"));
  AddArea(page, 10, 100);
  AddArea(page, 11, 100)->Dyn().Assign(u"TemplateArea", qint64(70));
  auto t = std::make_unique<claPageArea>(&project, nullptr, 70, QString());
  t->Dyn().Assign(u"TemplateArea", qint64(70));  // refers to itself
  project.TemplateArea.push_back(std::move(t));
  // Title, one blank, then one blank and a text per area and per template: all empty here.
  EXPECT_EQ(page->GetSearchIndexContent(), QStringLiteral("Home"));
  page->Dyn().Assign(u"Title", QString());
  EXPECT_EQ(page->GetSearchIndexContent(), QString());
}

// The two questions look at different things: cookies depend on the page's own settings, while the
// suffix also follows a login inherited from a page above. Each change of a setting that affects
// the suffix is followed by a new context before the suffix is asked for again.
TEST_F(PageExport, CookiesAndSuffixFromTheOwnProtectionRedirectAndAreas) {
  claPage* child = AddPage(2, 1, QStringLiteral("child"));
  page->Dyn().Assign(u"HasSubPages", true);
  website = Context();
  EXPECT_FALSE(page->UseCookies());
  EXPECT_EQ(page->GetSuffix(*website), QStringLiteral("html"));
  page->Dyn().Assign(u"HasPasswordProtection", true);
  EXPECT_TRUE(page->UseCookies());
  EXPECT_FALSE(child->UseCookies());  // protected only through its parent
  website = Context();
  EXPECT_EQ(child->GetSuffix(*website), QStringLiteral("php"));
  child->Dyn().Assign(u"HasRedirect10", true);
  EXPECT_TRUE(child->UseCookies());
  claPage* blog = AddPage(3, 0, QStringLiteral("blog"));
  AddArea(blog, 20, 300)->Dyn().Assign(u"Blog", true);
  project.Dyn().Assign(u"CodeFileSuffix", QStringLiteral("htm"));
  website = Context();
  // A blog area needs php, so the suffix chosen for the project applies only to pages that are
  // plain html, like the one below.
  EXPECT_EQ(blog->GetSuffix(*website), QStringLiteral("php"));
  EXPECT_EQ(AddPage(4, 0, QStringLiteral("plain"))->GetSuffix(*website), QStringLiteral("htm"));
}

// An alias that is a link is what the link leads to; one that leads nowhere is refused as a link,
// not as a file that could not be found.
TEST_F(PageExport, AnAliasCopiesItsFileOrFolderOrWhatItsLinkLeadsToAndReportsAMissingTarget) {
  // The sources lie beside the output folder and not in it, so a file found in the output must
  // have been copied there.
  const QString source = temp.path() + QStringLiteral("/outside");
  ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/folder/sub")));
  WriteFile(source + QStringLiteral("/doc.pdf"), "pdf");
  WriteFile(source + QStringLiteral("/folder/sub/a.txt"), "a");
  ASSERT_TRUE(QFile::link(source + QStringLiteral("/doc.pdf"), source + QStringLiteral("/link.pdf")));
  ASSERT_TRUE(QFile::link(source + QStringLiteral("/folder"), source + QStringLiteral("/linked-folder")));
  // The target of this link is never created. The link itself exists, which is what sets this case
  // apart from a path that is simply missing.
  ASSERT_TRUE(QFile::link(source + QStringLiteral("/gone.pdf"), source + QStringLiteral("/nowhere.pdf")));
  // ExportAlias is called directly here, without a whole build, so the output folder has to be
  // made first.
  ASSERT_TRUE(QDir().mkpath(Out()));

  claPage* alias = AddPage(2, 0, QStringLiteral("manual.pdf"));
  alias->Dyn().Assign(u"Alias", QString(source + QStringLiteral("/doc.pdf")));
  website = Context();
  AnsweringHost host{QString()};
  alias->ExportAlias(Out(), *website);
  EXPECT_EQ(Read(Out() + QStringLiteral("/manual.pdf")), QByteArray("pdf"));
  EXPECT_TRUE(website->PageAliases().isEmpty()) << "a target in its place is no new reference";

  claPage* folder = AddPage(3, 0, QStringLiteral("files"));
  folder->Dyn().Assign(u"Alias", QString(source + QStringLiteral("/folder")));
  folder->Dyn().Assign(u"AliasIsFolder", true);
  folder->ExportAlias(Out(), *website);
  EXPECT_EQ(Read(Out() + QStringLiteral("/files/sub/a.txt")), QByteArray("a"));

  claPage* linked = AddPage(4, 0, QStringLiteral("linked.pdf"));
  linked->Dyn().Assign(u"Alias", QString(source + QStringLiteral("/link.pdf")));
  linked->ExportAlias(Out(), *website);
  EXPECT_EQ(Read(Out() + QStringLiteral("/linked.pdf")), QByteArray("pdf"));
  // The content alone would also be right if the link itself had been copied. The output must hold
  // a real file, since a link to a folder outside would lead nowhere once the site is uploaded.
  EXPECT_FALSE(QFileInfo(Out() + QStringLiteral("/linked.pdf")).isSymLink());
  claPage* linkedFolder = AddPage(5, 0, QStringLiteral("more"));
  linkedFolder->Dyn().Assign(u"Alias", QString(source + QStringLiteral("/linked-folder")));
  linkedFolder->Dyn().Assign(u"AliasIsFolder", true);
  linkedFolder->ExportAlias(Out(), *website);
  EXPECT_EQ(Read(Out() + QStringLiteral("/more/sub/a.txt")), QByteArray("a"));
  EXPECT_FALSE(QFileInfo(Out() + QStringLiteral("/more")).isSymLink());
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_FALSE(website->CancelBuild);

  // QString, not the string builder's expression: a list of those would hold the pieces of
  // temporaries that end with this line.
  for (const QString& target :
       {QString(source + QStringLiteral("/gone.pdf")), QString(source + QStringLiteral("/nowhere.pdf"))}) {
    claPage* broken = AddPage(9, 0, QStringLiteral("broken"));
    broken->Dyn().Assign(u"Alias", target);
    // The first broken alias cancels its build. A new context makes sure that the second one has
    // to cancel by itself.
    website = Context();
    broken->ExportAlias(Out(), *website);
    EXPECT_FALSE(QFileInfo::exists(Out() + QStringLiteral("/broken")));
    EXPECT_TRUE(website->CancelBuild);
    // Removed again, so the next round can add a page with the same id and name.
    project.Page.pop_back();
  }
  ASSERT_EQ(host.reports.size(), 2);
  EXPECT_TRUE(host.reports[0].contains(u"broken")) << host.reports[0].toStdString();
  // A missing file is reported with the name of the page alone. A link that leads nowhere has its
  // own message, which also gives the path of the link.
  EXPECT_EQ(host.reports[0], Multilingual::GetString(QStringLiteral("PageAliasError"), QStringLiteral("broken")));
  EXPECT_EQ(host.reports[1], Multilingual::GetString(QStringLiteral("PageAliasLinkError"), QStringLiteral("broken"),
                                                     source + QStringLiteral("/nowhere.pdf")))
      << host.reports[1].toStdString();
}
