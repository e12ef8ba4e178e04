// Link values become addresses of the exported site, with their target and title attributes.
#include "BuildFixture.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMedia.h"
#include "claTextFile.h"

#include <QFileInfo>
#include <QImage>

namespace {
class LinkAddress : public BuildFixture {
 protected:
  claPage* team = nullptr;  // /about/team.html, the page being written
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;
  qint64 pdf = 0;

  void Open(BuildKind kind = BuildKind::Export) {
    if (!team) {
      AddPage(1, 0, QStringLiteral("index"), true);
      AddPage(2, 1, QStringLiteral("about"), true);
      team = AddPage(3, 2, QStringLiteral("team"));
      AddPage(4, 1, QStringLiteral("contact"));
      project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/site"));
      pdf = project.Media().InsertMedia("%PDF", QStringLiteral("pricelist.pdf"), QImage(),
                                        QStringLiteral("Prices \"2024\" & <more>"));
    }
    site = Context(kind);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(team), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), team, &project);
  }
  QString Address(const QString& value, QString* params = nullptr) {
    claLink link(&project);
    link.Link = value;
    const QString address = link.GetAdress(*html, *site);
    if (params) *params = link.GetParams();
    return address;
  }
};
}  // namespace

TEST_F(LinkAddress, EveryKindWithRelativeAbsoluteAndShortPaths) {
  Open();
  struct Case {
    const char* value;
    bool absolute;
    bool shortPaths;
    const char* address;
    const char* params;
  };
  const Case cases[] = {
      {"0\t0\t4\t0", false, false, "../contact.html", ""},
      {"0\t0\t4", false, false, "../contact.html", ""},  // three fields: the page itself
      {"0\t1\t4\t", false, false, "../contact.html", " target=\"_blank\""},
      {"0\t0\t-1\t0", false, false, "team.html", ""},  // the page being written
      {"0\t0\t4\t2", false, false, "../contact.html?deactivateredirect", ""},
      {"0\t0\t4\tprices", false, false, "../contact.html#prices", ""},
      {"0\t0\t4\ta b\"<", false, false, "../contact.html#a%20b%22%3C", ""},
      {"0\t0\t2\t0", false, false, "index.html", ""},
      {"0\t0\t2\t0", false, true, "../about", ""},
      {"0\t0\t1\t0", false, true, "../", ""},
      {"0\t0\t4\t0", true, false, "/site/contact.html", ""},
      {"0\t0\t2\tteam", true, false, "/site/about/index.html#team", ""},
      {"0\t0\t4\t1", false, false, "https://example.com/site/contact.xml", ""},
      {"0\t0\t4\t1", true, false, "https://example.com/site/contact.xml", ""},
      {"0\t0\t99\t0", false, false, "", ""},  // no such page
      {"", false, false, "", ""},
      {"1\t0\tinfo@example.com", false, false, "mailto:info@example.com", ""},
      {"1\t1\tinfo@example.com?subject=Hello you&body=x", false, false,
       "mailto:info@example.com?subject=Hello%20you&amp;body=x", " target=\"_blank\""},
      {"1\t0\ta@example.com, b@example.org", false, false, "mailto:a@example.com,b@example.org", ""},
      {"1\t0\tx\" onmouseover=\"alert(1)@example.com", false, false, "", ""},
      {"1\t0\tnot an address", false, false, "", ""},
      {"2\t0\t1", false, false, "../media/pricelist.pdf",
       " title=\"Prices &quot;2024&quot; &amp; &lt;more&gt;\""},
      {"2\t1\t1", true, false, "/site/media/pricelist.pdf",
       " target=\"_blank\" title=\"Prices &quot;2024&quot; &amp; &lt;more&gt;\""},
      {"2.0\t0\t1", false, false, "../media/pricelist.pdf", " title=\"Prices &quot;2024&quot; &amp; &lt;more&gt;\""},
      {"2\t0\t0", false, false, "", ""},
      {"2\t0\t77", false, false, "", " title=\"\""},  // the entry is gone
      {"3\t0\thttps://example.org/?a=1&b=\"2\"", false, false, "https://example.org/?a=1&amp;b=&quot;2&quot;", ""},
      {"3\t1\t  https://example.org/a  b ", false, false, "https://example.org/a  b", " target=\"_blank\""},
      {"3\t0\tjavascript:alert(1)", false, false, "", ""},
      {"3\t0\t JaVa\nScRiPt:alert(1)", false, false, "", ""},
      {"3\t0\tdata:text/html,<script>", false, false, "", ""},
      {"3\t0\tvbscript:x", false, false, "", ""},
      // Stored with the prefill before a full address: one scheme, and the script check on what
      // the mending leaves.
      {"3\t0\thttps://https://example.org/a", false, false, "https://example.org/a", ""},
      {"3\t0\t https://HTTP://https://example.org/a", false, false, "https://example.org/a", ""},
      {"3\t0\thttps://mailto:info@example.org", false, false, "mailto:info@example.org", ""},
      {"3\t0\thttps://tel:+4930123", false, false, "tel:+4930123", ""},
      {"3\t0\thttps://javascript://%0aalert(1)", false, false, "", ""},
      {"3\t0\thttps://JavaScript:alert(1)", false, false, "", ""},
      {"3\t0\thttps://data:8080/x", false, false, "https://data:8080/x", ""},  // a host called data
      {"3\t0\thttps://example.org/go?to=https://example.com", false, false,
       "https://example.org/go?to=https://example.com", ""},
      {"7\t1\t4", false, false, "", " target=\"_blank\""},
  };
  for (const Case& c : cases) {
    team->Dyn().Assign(u"UseAbsolutePaths", c.absolute);
    project.Dyn().Assign(u"UseShortPaths", c.shortPaths);
    QString params;
    EXPECT_EQ(Address(QString::fromUtf8(c.value), &params).toStdString(), c.address) << c.value;
    EXPECT_EQ(params.toStdString(), c.params) << c.value;
  }
  EXPECT_TRUE(QFileInfo::exists(Out() + "/media/pricelist.pdf"));
}

TEST_F(LinkAddress, APreviewWritesRelativeAddressesWhateverThePageSays) {
  Open(BuildKind::Preview);
  team->Dyn().Assign(u"UseAbsolutePaths", true);
  EXPECT_EQ(Address(QStringLiteral("0\t0\t4\t0")), QStringLiteral("../contact.html"));
}

TEST_F(LinkAddress, APublishRunWritesTokensThatStayInTheAttributeAndAreRecorded) {
  Open(BuildKind::Publish);
  team->Dyn().Assign(u"UseAbsolutePaths", true);
  EXPECT_EQ(Address(QStringLiteral("0\t0\t4\t0")), QStringLiteral("<!%PLACEHOLDER#PAGEURLPATH%!>/contact.html"));
  EXPECT_EQ(Address(QStringLiteral("0\t0\t4\t1")), QStringLiteral("<!%PLACEHOLDER#PAGEURL%!>/contact.xml"));
  EXPECT_TRUE(site->PageUrlPlaceholderFiles().contains(file->OutputFile()));
}

TEST_F(LinkAddress, ParamsBelongToTheLastAddressOnly) {
  Open();
  claLink link(&project);
  EXPECT_TRUE(link.GetParams().isEmpty());
  link.Link = QStringLiteral("2\t1\t1");
  link.GetAdress(*html, *site);
  link.Link = QStringLiteral("0\t0\t4\t0");
  link.GetAdress(*html, *site);
  EXPECT_TRUE(link.GetParams().isEmpty());
}

// A run makes a page's address once for each file that links to it: a second file of the same run
// still gets the address from its own folder, and the first keeps its own.
TEST_F(LinkAddress, EachFileOfARunGetsTheAddressFromItsOwnFolder) {
  Open();
  EXPECT_EQ(Address(QStringLiteral("0\t0\t4\t0")), QStringLiteral("../contact.html"));
  claPage* contact = project.GetPage(4);
  ASSERT_NE(contact, nullptr);
  claTextFile rootFile(site->GetFileOfPage(contact), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile rootHtml(&rootFile, contact, &project);
  claLink link(&project);
  link.Link = QStringLiteral("0\t0\t4\t0");
  EXPECT_EQ(link.GetAdress(rootHtml, *site), QStringLiteral("contact.html"));
  link.Link = QStringLiteral("0\t0\t3\t0");
  EXPECT_EQ(link.GetAdress(rootHtml, *site), QStringLiteral("about/team.html"));
  EXPECT_EQ(Address(QStringLiteral("0\t0\t4\t0")), QStringLiteral("../contact.html"));
  EXPECT_EQ(Address(QStringLiteral("0\t0\t3\t0")), QStringLiteral("team.html"));
}
