// The PHP lines that hand a page's redirect rules to the redirect script.
#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claRedirect.h"
#include "claTextFile.h"
#include "claTestTools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Builds a four-page site in memory, gives one page numbered redirect rules, and compares the PHP
// assignments that GetParams returns with exact text. SetUp makes the pages, the site, the output
// file and the HTML writer; Rule stores a rule in the record of team, and Params reads whatever is
// stored at that moment. One test goes further and lets a real php parse and run the text through
// RunPhp. The members are destroyed in reverse order, so html goes before the file, page and
// project whose pointers it was given.
class RedirectParams : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  claPage* team = nullptr;  // /about/team.php, the page being written
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    // The ids matter to the tests: a link to page 4 means contact, which lies beside the about
    // folder, so from team it is reached as ../contact.html.
    Add(1, 0, QStringLiteral("index"), true);
    Add(2, 1, QStringLiteral("about"), true);
    team = Add(3, 2, QStringLiteral("team"));
    Add(4, 1, QStringLiteral("contact"));
    site = std::make_unique<claCreateWebsite>(&project, temp.path() + QStringLiteral("/out"), BuildKind::Preview);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(team), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), team, &project);
  }
  claPage* Add(qint64 id, qint64 parent, const QString& name, bool subPages = false) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, name));
    project.Page.back()->Dyn().Assign(u"HasSubPages", subPages);
    return project.Page.back().get();
  }
  // The number becomes part of the three key names, so rule 2 lives in HasRedirect2, RedirectType2
  // and RedirectLink2. Condition and link are stored even when the rule is off, which lets a test
  // show that the switch alone silences it.
  void Rule(int n, const QString& condition, const QString& link, bool on = true) {
    claDynamicVariables& d = team->Dyn();
    d.Assign(QString(QStringLiteral("HasRedirect") + QString::number(n)), on);
    d.Assign(QString(QStringLiteral("RedirectType") + QString::number(n)), condition);
    d.Assign(QString(QStringLiteral("RedirectLink") + QString::number(n)), link);
  }
  QString Params() { return team->Redirect().GetParams(*html, *site); }

  // Runs `code` under php; its standard output, or a failure.
  static QString RunPhp(const QString& php, const QString& folder, const QString& code, const QStringList& options = {}) {
    // Each call overwrites the same script.php, so a folder serves one run at a time.
    const QString path = folder + QStringLiteral("/script.php");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the script");
    script.write(code.toUtf8());
    // Closing flushes the script to disk before php is started on it.
    script.close();
    QProcess p;
    // The options come before the path, since php hands anything after the script name to the
    // script itself.
    p.start(php, options + QStringList{path});
    // This is also false when php could not be started. Failures come back as text, so the
    // caller's comparison fails and prints the reason.
    if (!p.waitForFinished(30000)) return QStringLiteral("php did not finish");
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0) return QStringLiteral("php failed: ") + out + QString::fromUtf8(p.readAllStandardError());
    return out;
  }
};
}  // namespace

TEST_F(RedirectParams, RulesThatAreOnWriteConditionAndLinkUnderTheirOwnNumber) {
  EXPECT_EQ(Params(), QString());  // a new page has no rule on

  // Tab-separated link fields: the first is the kind of target, here 0 for a page, and the third
  // is the page's id, here 4. In rule 7 the 2 in the fourth field adds ?deactivateredirect to the
  // same address.
  Rule(2, QStringLiteral("devicePhone"), QStringLiteral("0\t0\t4\t0"));
  Rule(3, QStringLiteral("languageDe"), QStringLiteral("0\t0\t1\t0"), false);  // off: no lines
  // With kind 3 the third field is the address itself. Its & stays a plain &, because the text
  // goes into a PHP literal and not into HTML.
  Rule(5, QStringLiteral("connectionHttps"), QStringLiteral("3\t1\thttps://example.com/?a=1&b=2"));
  Rule(7, QStringLiteral("always"), QStringLiteral("0\t0\t4\t2"));
  Rule(10, QStringLiteral("systemLinux"), QString());  // on without a target: an empty address
  // Numbers keep their gaps, 2, 5, 7, 10, and are not renumbered. The back text appears once after
  // the last rule, without a closing line break, and is absent when no rule is on.
  EXPECT_EQ(Params(), QStringLiteral("$redirectCondition[2]='devicePhone';\n"
                                     "$redirectLink[2]='../contact.html';\n"
                                     "$redirectCondition[5]='connectionHttps';\n"
                                     "$redirectLink[5]='https://example.com/?a=1&b=2';\n"
                                     "$redirectCondition[7]='always';\n"
                                     "$redirectLink[7]='../contact.html?deactivateredirect';\n"
                                     "$redirectCondition[10]='systemLinux';\n"
                                     "$redirectLink[10]='';\n"
                                     "$redirectBackText='Show the version for this device';"));
}

TEST_F(RedirectParams, AbsolutePathsAndScriptAddressesFollowTheLinkRules) {
  team->Dyn().Assign(u"UseAbsolutePaths", true);
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/site"));
  // Replaces the preview site from SetUp after PageUrl is set. Params uses the member, so it sees
  // the new one, and the path part of PageUrl, /site, leads the expected page address.
  site = std::make_unique<claCreateWebsite>(&project, temp.path() + QStringLiteral("/out"), BuildKind::Export);
  Rule(1, QStringLiteral("deviceMobile"), QStringLiteral("0\t0\t4\t0"));
  // A javascript: address is written as an empty link, yet the rule keeps its condition line.
  Rule(2, QStringLiteral("deviceTablet"), QStringLiteral("3\t0\tjavascript:alert(1)"));
  EXPECT_EQ(Params(), QStringLiteral("$redirectCondition[1]='deviceMobile';\n"
                                     "$redirectLink[1]='/site/contact.html';\n"
                                     "$redirectCondition[2]='deviceTablet';\n"
                                     "$redirectLink[2]='';\n"
                                     "$redirectBackText='Show the version for this device';"));
}

// A value from a damaged or foreign project file must not reach out of its PHP literal: the block
// still parses, and the arrays hold exactly the stored texts.
TEST_F(RedirectParams, HostileValuesStayInsideTheirLiteralsUnderPhp) {
  const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
  SOLVANTO_REQUIRE_TOOL(!php.isEmpty(), QStringLiteral("php is not installed"));
  const struct {
    QString condition;
    QString address;
  } rules[] = {
      {QStringLiteral("always';system('id');//"), QStringLiteral("https://example.com/a'b\\c")},
      {QStringLiteral("x\\"), QStringLiteral("https://example.com/?>\n<?php echo 1;")},
      {QStringLiteral("?>x<?php phpinfo(); ?>"), QStringLiteral("https://example.com/\r\n$x{${system('id')}}")},
      {QStringLiteral("a\r\nb"), QStringLiteral("https://example.com/\\';phpinfo();//")},
  };
  int n = 0;
  // Numbers the rules from 1 to 4. The addresses contain no tabs, so each one stays whole in the
  // third field.
  for (const auto& r : rules) Rule(++n, r.condition, QStringLiteral("3\t0\t") + r.address);
  const QString params = Params();

  // The block as the page export writes it before the document.
  const QString block = QStringLiteral("<?php\n") + params + QStringLiteral("\nrequire '../support/redirect/index.php';\n?>");
  // With -l php only parses, so the required script need not exist in the temporary folder.
  const QString lint = RunPhp(php, temp.path(), block, {QStringLiteral("-l")});
  EXPECT_TRUE(lint.contains(QStringLiteral("No syntax errors"))) << lint.toStdString();

  // This run executes the assignments without the require line and prints both arrays as JSON,
  // which shows the values as PHP itself understood them.
  const QString values = RunPhp(php, temp.path(),
                                QStringLiteral("<?php\n") + params +
                                    QStringLiteral("\necho json_encode([$redirectCondition, $redirectLink]);\n?>"));
  const QJsonArray arrays = QJsonDocument::fromJson(values.toUtf8()).array();
  // If php failed, values holds its message, which does not parse as JSON; the array is then empty
  // and the message is printed here.
  ASSERT_EQ(arrays.size(), 2) << values.toStdString();
  // PHP encodes an array whose keys do not start at 0 as a JSON object, so rule 1 is found under
  // the key "1".
  const QJsonObject conditions = arrays[0].toObject(), links = arrays[1].toObject();
  ASSERT_EQ(conditions.size(), 4);
  // Counting starts again so that each row meets the number it was stored under.
  n = 0;
  for (const auto& r : rules) {
    const QString key = QString::number(++n);
    EXPECT_EQ(conditions[key].toString(), r.condition) << n;
    EXPECT_EQ(links[key].toString(), r.address) << n;
  }
}
