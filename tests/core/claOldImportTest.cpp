// Files of format version 1, written here record by record in the old layout, converted into
// current projects: media and page ids, meta tags, pages, every item kind, style values, link
// effects, text markup; and the damaged files that must end in a clear error.
#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claItemGallery.h"
#include "claMedia.h"
#include "claOldImport.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "support/claVersionOneWriter.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <set>

namespace {
namespace v1 = claVersionOne;

QByteArray Png(int width, int height) { return v1::PngPicture(width, height); }

// QBuffer takes a pointer to a QByteArray it may change, so the constant input is copied first;
// the copy is declared before the buffer and therefore outlives it. A cut or damaged file also
// goes through here, since nothing is expected of the result. With design set, the project is read
// as the base of a new site.
claProjectFile::ReadResult Read(const QByteArray& bytes, bool design = false) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return claProjectFile::Read(buffer, design, QStringLiteral("old.svp"));
}

// A whole file that must convert without a fault.
std::unique_ptr<claProject> Import(const v1::File& file) {
  // Both expectations treat any shortfall as a failure, so files that are meant to end incomplete
  // or refused have to go through Read instead.
  claProjectFile::ReadResult read = Read(v1::Write(file));
  EXPECT_FALSE(read.incomplete) << read.error.toStdString();
  EXPECT_TRUE(read.project);
  return std::move(read.project);
}

// The file of one page (old id 2, the start page) holding `items`, with the given media.
v1::File OnePage(std::vector<v1::Record> items, std::vector<v1::Media> media = {}) {
  // The template gets old id 1000, far from the page ids used in these tests, so it clashes with
  // none of them. Media take their keys from their order in the vector, starting at 1, and many
  // expected numbers below rest on that.
  v1::File f;
  f.media = std::move(media);
  f.templatePage.settings = v1::PageSettings(1000, 0);
  v1::Page page;
  page.fileName = QStringLiteral("index.html");
  // Old page 2 becomes current page 1, which is why the tests write id 2 here and then ask the
  // project for page 1.
  page.settings = v1::PageSettings(2, 0);
  page.items = std::move(items);
  f.pages.push_back(std::move(page));
  return f;
}

claPage* PageById(claProject& p, qint64 id) { return p.GetPage(id); }

std::vector<claPageItem*> ItemsOf(claPageArea& area) {
  std::vector<claPageItem*> items;
  // The lists of a project count from 1, so the loop leaves out entry 0. For the same reason a
  // size of 1 means an empty list and a size of 2 means one element in the checks below.
  for (size_t i = 1; i < area.Item().size(); ++i) items.push_back(area.Item()[i].get());
  return items;
}

// The one item of the start page of a file made by OnePage.
claPageItem& OnlyItem(claProject& p) {
  claPage* page = PageById(p, 1);
  // EXPECT is used because GoogleTest's ASSERT macros return without a value and so only compile
  // in functions returning void.
  EXPECT_TRUE(page);
  auto items = ItemsOf(*page->Area[1]);
  EXPECT_EQ(items.size(), 1u);
  return *items.front();
}

// The record holds nothing but its kind. Any field a test does not add is absent from the file,
// which is how the default values get exercised.
v1::Record Item(const char* type) {
  v1::Record r;
  r.Set("Type", QString::fromLatin1(type));
  return r;
}

// An importer that has read `file` (its header skipped as the opener does), for calling the
// conversions with the file's media and page maps.
struct RunImport {
  // Members are built in the order they are declared, and the constructor depends on it: the
  // stream is built from the bytes, and the import from the stream and the project. Moving one of
  // these lines would hand over an object that is not built yet.
  QByteArray bytes;
  claProject project;
  claBinaryStream stream;
  claOldImport import;
  explicit RunImport(const v1::File& file = OnePage({}))
      : bytes(v1::Write(file)), stream(bytes), import(stream, project, false) {
    // These four reads pass over the format name, the version, the preview picture and the
    // information text. Run begins at the record after them, so a read too many or too few would
    // shift everything that follows.
    stream.ReadPString();
    stream.ReadInt32();
    // The inner call runs first and yields the length of the preview, then that many bytes are
    // passed over. With no preview the length is 0.
    stream.ReadBytes(stream.ReadInt32());
    stream.ReadPString();
    import.Run();
  }
};
}  // namespace

class OldImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Several tests look for English words in error messages, such as "newer" or "3 items", so the
    // English strings must be loaded before each test.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
};

// ---------------------------------------------------------------------------------------------
// The top level and the job's read order

TEST_F(OldImportTest, VersionsOneAndBelowAreConvertedAndNewerOnesRefused) {
  // The layout written is the same in every case and only the version number differs, so that
  // number alone decides. Zero and negative versions count as old; 10 is refused.
  struct Case {
    qint32 version;
    bool converted;
  } cases[] = {{1, true}, {0, true}, {-7, true}, {10, false}};
  for (const Case& c : cases) {
    v1::File f = OnePage({});
    f.version = c.version;
    auto read = Read(v1::Write(f));
    EXPECT_EQ(bool(read.project), c.converted) << c.version;
    if (c.converted) {
      EXPECT_FALSE(read.incomplete) << c.version << read.error.toStdString();
      // The project keeps the number found in the file, 0 and -7 included; it is not raised to 1.
      EXPECT_EQ(read.project->FileVersion, c.version);
      EXPECT_FALSE(read.project->OpenOldFontHack);
      EXPECT_TRUE(read.project->GetPage(1));
    } else {
      EXPECT_TRUE(read.error.contains(u"newer")) << read.error.toStdString();
    }
  }
}

TEST_F(OldImportTest, PreviewInformationAndProjectRecordAreTakenOver) {
  v1::File f = OnePage({});
  f.preview = Png(4, 3);
  // Letters outside ASCII show that the text survives its encoding in the file and is not read
  // byte by byte as Latin-1.
  f.information = QString::fromUtf8("Grüße");
  f.project.Set("LockAlignmentGuides", true).Set("WebsiteId", qint64(42)).Set("Title", QStringLiteral("old"));
  auto p = Import(f);
  EXPECT_EQ(p->PreviewPicture.size(), QSize(4, 3));
  EXPECT_EQ(p->Information, QString::fromUtf8("Grüße"));
  EXPECT_TRUE(p->Dyn().GetBool(u"LockAlignmentGuides"));
  // Nothing else of the old project record is carried over.
  EXPECT_NE(p->Dyn().GetInt(u"WebsiteId"), 42);
  // A new project may bring a title of its own, so the check passes when the key is absent and
  // also when it holds something else; only the old value fails it.
  EXPECT_FALSE(p->Dyn().HasKey(u"Title") && p->Dyn().GetString(u"Title") == u"old");
}

// The template page and its area are stored in two separate lists, each of which must hold exactly
// one entry here. A size of 2 is that one entry plus the unused entry 0.
TEST_F(OldImportTest, AFileWithoutPagesStillReadsItsTemplateAndOpensOnAStartPage) {
  v1::File f;
  f.templatePage.settings = v1::PageSettings(7, 0);
  f.templatePage.items.push_back(Item("Code").Set("Code", QStringLiteral("<b>t</b>")));
  auto p = Import(f);
  ASSERT_EQ(p->TemplatePage.size(), 2u);
  ASSERT_EQ(p->TemplateArea.size(), 2u);
  EXPECT_EQ(p->TemplatePage[1]->Dyn().GetString(u"Name"), QStringLiteral("Template"));
  EXPECT_EQ(p->TemplateArea[1]->Dyn().GetString(u"Name"), QStringLiteral("Template area"));
  EXPECT_EQ(ItemsOf(*p->TemplateArea[1]).size(), 1u);
  EXPECT_TRUE(p->TemplatePage[1]->Area.size() == 1) << "the template area belongs to no page";
  // A document window shows a page: the empty file opens on an empty start page.
  ASSERT_EQ(p->Page.size(), 2u);
  // The start page has id 1 even though no page record was read, so code that asks for page 1
  // finds one.
  EXPECT_EQ(p->Page[1]->Dyn().GetInt(u"Id"), 1);
}

TEST_F(OldImportTest, ADesignBecomesANewSite) {
  v1::File f = OnePage({});
  // The set drops repeated ids. A single repeat among the five reads is therefore allowed, and the
  // test fails only if all five sites get the same id.
  std::set<qint64> ids;
  for (int i = 0; i < 5; ++i) {
    auto read = Read(v1::Write(f), true);
    ASSERT_TRUE(read.project);
    const qint64 id = read.project->Dyn().GetInt(u"WebsiteId");
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 999999);
    ids.insert(id);
  }
  EXPECT_GT(ids.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Media and the id maps

TEST_F(OldImportTest, MediaTakeKeysInFileOrderAndNamesResolveWithoutRegardToCase) {
  v1::File f = OnePage({});
  // The second and third names differ only in letter case, yet each medium keeps its own key and
  // its own bytes. The third value of the first entry is its comment, which the conversion drops.
  f.media = {{QStringLiteral("b.png"), "one", QStringLiteral("kept nowhere")},
             {QStringLiteral("A.png"), "two"},
             {QStringLiteral("a.PNG"), "three"},
             {QStringLiteral("empty.bin"), ""}};
  auto p = Import(f);
  claMedia& m = p->Media();
  ASSERT_EQ(m.Count(), 4);
  EXPECT_EQ(m.GetMedia(1), "one");
  EXPECT_EQ(m.GetMedia(2), "two");
  EXPECT_EQ(m.GetMedia(3), "three");
  EXPECT_EQ(m.GetName(2), QStringLiteral("A.png"));
  EXPECT_EQ(m.MetaData(1)->GetString(u"Comment"), QString());
  // The bytes are the word "three", so the length is 5; it is counted from the content.
  EXPECT_EQ(m.MetaData(3)->GetInt(u"Length"), 5);
  EXPECT_EQ(m.MetaData(3)->GetInt(u"Key"), 3);
  // An empty medium still takes key 4. Leaving it out would shift the key of every medium after
  // it.
  EXPECT_EQ(m.MetaData(4)->GetInt(u"Length"), 0);
  EXPECT_TRUE(m.GetMedia(4).isEmpty());
}

TEST_F(OldImportTest, IdMapsAnswerForNamesAndPagesTheFileNeverHeld) {
  RunImport c;
  // 0 is the answer for "no such medium", and an empty name gets it too. Real keys start at 1, so
  // the two cannot be confused.
  EXPECT_EQ(c.import.GetMediaId(QStringLiteral("nothing.png")), 0);
  EXPECT_EQ(c.import.GetMediaId(QString()), 0);
  // Old ids 1 and 2 trade places, because old page 2 is the start page and the start page has id 1
  // today. The answer for old page 1 is fixed: this file holds no such page and still gets 2.
  EXPECT_EQ(c.import.GetPageId(1), 2);
  EXPECT_EQ(c.import.GetPageId(2), 1);
  // Ids below 1 that no page record carries give 0, which stands for no page.
  EXPECT_EQ(c.import.GetPageId(0), 0);
  EXPECT_EQ(c.import.GetPageId(-4), 0);
}

TEST_F(OldImportTest, OldNamesBecomeSafeFileNames) {
  // Each slash, backslash or pair of dots becomes one underscore, control characters vanish and a
  // leading dot is dropped. So "../../etc/passwd" gives underscores for "..", "/", ".." and "/",
  // then "etc", one more for the slash and "passwd". An empty name takes the second argument, here
  // "media".
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {{"photo.jpg", "photo.jpg"}, {"../../etc/passwd", "____etc_passwd"}, {"a\\b.png", "a_b.png"},
               {"bell\a.png", "bell.png"},  {"..", "_"},                   {".hidden", "hidden"},
               {"", "media"},              {"x..y.gif", "x_y.gif"}};
  for (const Case& c : cases) {
    EXPECT_EQ(claOldImport::SafeName(QString::fromLatin1(c.name), QStringLiteral("media")), QString::fromLatin1(c.safe))
        << c.name;
  }
  // The map keeps the old name, so records still find the file.
  v1::File f = OnePage({Item("Counter").Set("PictureFileName", QStringLiteral("../up.png"))},
                       {{QStringLiteral("../up.png"), "x"}});
  auto p = Import(f);
  // The pair of dots and the slash give one underscore each. The counter's record still says
  // "../up.png" and must reach medium 1, so the lookup cannot go by the cleaned name.
  EXPECT_EQ(p->Media().GetName(1), QStringLiteral("__up.png"));
  EXPECT_EQ(OnlyItem(*p).Dyn().GetInt(u"FileId"), 1);
}

// ---------------------------------------------------------------------------------------------
// Meta tags

TEST_F(OldImportTest, MetaTagListsBecomeOneLinePerTag) {
  // The carriage return ends an entry in the three old lists and a line in the result; character 8
  // separates name, content and flag within a line.
  const QString cr = QStringLiteral("\r"), bs = QString(QChar(8));
  // The lists are read side by side, entry by entry. An entry counts only when a return ends it,
  // so "author" without one gives nothing, while an empty name between two returns still gives a
  // line. Any flag other than "1" becomes "0", and character 8 inside a name or content is
  // removed, since it would split the line in the wrong place.
  struct Case {
    const char* name;
    QString names, contents, flags;
    bool hasContents = true, hasFlags = true;
    QString expected;
  } cases[] = {
      {"one tag", u"author" + cr, u"Me" + cr, u"1" + cr, true, true, u"author" + bs + u"Me" + bs + u"1" + cr},
      {"no final return", QStringLiteral("author"), QStringLiteral("Me"), QStringLiteral("1"), true, true, QString()},
      {"empty entry", u"a" + cr + cr, u"x" + cr + u"y" + cr, u"0" + cr + cr, true, true,
       u"a" + bs + u"x" + bs + u"0" + cr + bs + u"y" + bs + u"0" + cr},
      {"flag other than 1", u"k" + cr, u"v" + cr, u"yes" + cr, true, true, u"k" + bs + u"v" + bs + u"0" + cr},
      {"separator inside", u"a" + bs + u"b" + cr, u"c" + bs + cr, u"1" + cr, true, true,
       u"ab" + bs + u"c" + bs + u"1" + cr},
      {"lists missing", u"k" + cr, QString(), QString(), false, false, u"k" + bs + bs + u"0" + cr},
  };
  for (const Case& c : cases) {
    RunImport cv;
    claDynamicVariables source, target;
    source.Assign(u"MetaTagName", c.names);
    // Leaving the key out is a different case from assigning an empty list. Without the contents
    // and flags the tag is still written, with an empty content and the flag "0".
    if (c.hasContents) source.Assign(u"MetaTagContent", c.contents);
    if (c.hasFlags) source.Assign(u"MetaTagHttp", c.flags);
    cv.import.ImportMetaTags(target, QString(), source, QString());
    EXPECT_EQ(target.GetString(u"MetaTags"), c.expected) << c.name;
  }
  RunImport cv;
  claDynamicVariables source, target;
  // The old value is there to be overwritten. Without it, a conversion that wrote nothing at all
  // would pass as well.
  target.Assign(u"MetaTags", QStringLiteral("held"));
  cv.import.ImportMetaTags(target, QString(), source, QString());
  EXPECT_EQ(target.GetString(u"MetaTags"), QString()) << "no name list writes the empty value";
}

TEST_F(OldImportTest, PageMetaTagsReachTheCurrentMetaTagSettings) {
  v1::File f = OnePage({});
  // The three lists belong together by position: "description" goes with "An old site" and "0",
  // "x-custom" with "value" and "1". The first has a setting of its own in current projects, and
  // the second ends up in the general tag text.
  f.pages[0].settings.Set("MetaTagName", QStringLiteral("description\rx-custom\r"))
      .Set("MetaTagContent", QStringLiteral("An old site\rvalue\r"))
      .Set("MetaTagHttp", QStringLiteral("0\r1\r"));
  auto p = Import(f);
  const claDynamicVariables& d = p->GetPage(1)->Dyn();
  EXPECT_EQ(d.GetString(u"MetaTagDescription"), QStringLiteral("An old site"));
  EXPECT_TRUE(d.GetString(u"MetaTagTags").contains(u"x-custom")) << d.GetString(u"MetaTagTags").toStdString();
}

// ---------------------------------------------------------------------------------------------
// Pages

TEST_F(OldImportTest, PageRecordsBecomePagesWithOneAreaEach) {
  v1::File f;
  f.templatePage.settings = v1::PageSettings(9, 0).Set("StandardPage", true);
  v1::Page start;
  start.fileName = QStringLiteral("index.html");
  // The old parent 5 is no page of this file, so the page ends at the top level with parent 0.
  start.settings = v1::PageSettings(2, 5, QStringLiteral("Home")).Set("Folder", false).Set("Width", qint64(780));
  start.settings.Set("Position", qint64(1)).Set("PageBorderPaddingLeft", qint64(11)).Set("PageBorderPaddingTop", qint64(12));
  start.settings.Set("HasDocumentShortTitle", true).Set("DocumentShortTitle", QStringLiteral("H"));
  // StandardPage is what ties a page to the template. This page sets it and the second one does
  // not, so both outcomes are seen.
  start.settings.Set("ObjectBackgroundColor", claColor(1, 2, 3)).Set("StandardPage", true);
  start.guides = {{40, true}, {-5, false}};
  v1::Page second;
  second.fileName = QStringLiteral("about.us.html");
  second.settings = v1::PageSettings(1, 2, QStringLiteral("About"));
  f.pages = {start, second};
  auto p = Import(f);

  claPage* home = p->GetPage(1);
  ASSERT_TRUE(home);
  const claDynamicVariables& d = home->Dyn();
  // The start page has an empty name; "index" is not taken from its file name.
  EXPECT_EQ(d.GetString(u"Name"), QString());
  // The old Folder flag is false here, so the value cannot come from it. The about page names this
  // page as its parent.
  EXPECT_TRUE(d.GetBool(u"HasSubPages"));
  EXPECT_EQ(d.GetInt(u"Parent"), 0);
  EXPECT_EQ(d.GetString(u"Title"), QStringLiteral("Home"));
  EXPECT_TRUE(d.GetBool(u"HasMenuTitle"));
  EXPECT_EQ(d.GetString(u"MenuTitle"), QStringLiteral("H"));
  EXPECT_EQ(d.GetInt(u"Width"), 780);
  EXPECT_EQ(d.GetInt(u"Alignment"), 1);
  EXPECT_EQ(d.GetInt(u"MarginLeft"), 11);
  EXPECT_EQ(d.GetInt(u"MarginTop"), 12);
  EXPECT_EQ(d.GetColor(u"BackgroundColor"), claColor(1, 2, 3));
  ASSERT_EQ(home->Area.size(), 2u);
  const claPageArea& area = *home->Area[1];
  EXPECT_EQ(area.Dyn().GetInt(u"Height"), 100);
  // The old background colour goes to the page, and the area above it has none of its own that
  // would cover it.
  EXPECT_FALSE(area.Dyn().GetBool(u"HasBackgroundColor"));
  EXPECT_EQ(area.Dyn().GetInt(u"Width"), 780);
  EXPECT_EQ(d.GetInt(u"TemplatePage"), p->TemplatePage[1]->Dyn().GetInt(u"Id"));
  EXPECT_EQ(area.Dyn().GetInt(u"TemplateArea"), p->TemplateArea[1]->Dyn().GetInt(u"Id"));
  ASSERT_EQ(area.AlignmentGuide.size(), 3u);
  // The flag of an old guide becomes its alignment, 1 for true and 0 for false. Negative positions
  // are kept as they are.
  EXPECT_EQ(area.AlignmentGuide[1]->Pos, 40);
  EXPECT_EQ(area.AlignmentGuide[1]->Alignment, 1);
  EXPECT_EQ(area.AlignmentGuide[2]->Pos, -5);
  EXPECT_EQ(area.AlignmentGuide[2]->Alignment, 0);

  // The about page has old id 1 and so becomes page 2. Its parent, old page 2, is the start page
  // and becomes 1.
  claPage* about = p->GetPage(2);
  ASSERT_TRUE(about);
  EXPECT_EQ(about->Dyn().GetString(u"Name"), QStringLiteral("about"));
  EXPECT_EQ(about->Dyn().GetInt(u"Parent"), 1);
  // Without StandardPage the setting must stay at its default. The default is read from a newly
  // made page rather than written as a number, so this check follows if the default changes.
  EXPECT_EQ(about->Dyn().GetInt(u"TemplatePage"), claPage(nullptr, nullptr, 0, 0, {}).Dyn().GetInt(u"TemplatePage"));
  // The template record marked as a standard page has no template to point at yet: it is kept.
  EXPECT_EQ(p->TemplatePage[1]->Dyn().GetInt(u"Parent"), 0);
}

TEST_F(OldImportTest, PageNamesComeFromTheFileNames) {
  // The name ends at the first dot, not the last, so "a.b.c" gives "a". Slashes and control
  // characters are treated as in media names, but an empty file name stays empty and gets no
  // substitute.
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"news.html", "news"}, {"a.b.c", "a"}, {"plain", "plain"}, {"", ""}, {"x/y.html", "x_y"},
               {"tab\tname.html", "tabname"}};
  for (const Case& c : cases) {
    v1::File f = OnePage({});
    v1::Page page;
    page.fileName = QString::fromLatin1(c.file);
    page.settings = v1::PageSettings(3, 2);
    f.pages.push_back(page);
    auto p = Import(f);
    ASSERT_EQ(p->Page.size(), 3u) << c.file;
    EXPECT_EQ(p->Page[2]->Dyn().GetString(u"Name"), QString::fromLatin1(c.name)) << c.file;
  }
}

TEST_F(OldImportTest, ParentsAndLinksToLaterPagesResolveOnceAllPagesAreRead) {
  // Old pages 7 and 8 come after the page that names them; 9 is in no record at all.
  v1::File f = OnePage({Item("Picture").Set("LinkInternalAddress", qint64(8)),
                        Item("Text")
                            .Set("TextFieldText", QString(v1::Run(QStringLiteral("go"), v1::OldLink(7)) +
                                                              v1::Run(QStringLiteral("nowhere"), v1::OldLink(9))))
                            .Set("TextFieldLineHeight", qint64(0)),
                        Item("Menu_2").Set("BaseFolderId", qint64(9))});
  v1::Page child;
  child.fileName = QStringLiteral("child.html");
  child.settings = v1::PageSettings(5, 7);
  v1::Page parent;
  parent.fileName = QStringLiteral("parent.html");
  parent.settings = v1::PageSettings(7, 2);
  v1::Page orphan;
  orphan.fileName = QStringLiteral("orphan.html");
  orphan.settings = v1::PageSettings(8, 9);
  f.pages.push_back(child);
  f.pages.push_back(parent);
  f.pages.push_back(orphan);
  auto p = Import(f);
  ASSERT_EQ(p->Page.size(), 5u);
  const qint64 childId = p->Page[2]->Dyn().GetInt(u"Id");
  const qint64 parentId = p->Page[3]->Dyn().GetInt(u"Id");
  const qint64 orphanId = p->Page[4]->Dyn().GetInt(u"Id");
  // The numbers 1 and 2 are held for old pages 2 and 1, so all other pages are numbered from 3.
  EXPECT_GE(childId, 3);
  EXPECT_NE(childId, parentId);
  EXPECT_EQ(p->Page[2]->Dyn().GetInt(u"Parent"), parentId);
  EXPECT_EQ(p->Page[3]->Dyn().GetInt(u"Parent"), 1);
  EXPECT_EQ(p->Page[4]->Dyn().GetInt(u"Parent"), 0) << "a parent the file never held";
  // The parent page counts as having sub pages although its child came before it in the file, so
  // this too is settled after the last page.
  EXPECT_TRUE(p->Page[3]->Dyn().GetBool(u"HasSubPages"));
  EXPECT_FALSE(p->Page[2]->Dyn().GetBool(u"HasSubPages"));

  auto items = ItemsOf(*p->GetPage(1)->Area[1]);
  ASSERT_EQ(items.size(), 3u);
  // A page link starts with the kind 0 and the new window flag, followed by the id of the current
  // page. The old id 8 must no longer appear in it.
  EXPECT_EQ(items[0]->Dyn().GetString(u"Link"), u"0\t0\t" + QString::number(orphanId) + u"\t0");
  const QString text = items[1]->Dyn().GetString(u"Text");
  EXPECT_TRUE(text.contains(u"q~0\t0\t" + QString::number(parentId) + u"\t0|")) << text.toStdString();
  // A link to an unknown page keeps its form and points at page 0; the text around it is not lost.
  EXPECT_TRUE(text.contains(u"q~0\t0\t0\t0|")) << text.toStdString();
  EXPECT_EQ(items[2]->Dyn().GetInt(u"BaseFolder"), 0);
}

TEST_F(OldImportTest, TheSameOldIdTwiceGivesTwoPagesAndLaterLinksReachTheLaterOne) {
  v1::File f = OnePage({});
  // Both pages carry old id 4. Neither is dropped and neither replaces the other in the project;
  // only the entry in the id map is overwritten by the second.
  for (const char* name : {"first.html", "second.html"}) {
    v1::Page page;
    page.fileName = QString::fromLatin1(name);
    page.settings = v1::PageSettings(4, 2);
    f.pages.push_back(page);
  }
  v1::Page child;
  child.fileName = QStringLiteral("child.html");
  child.settings = v1::PageSettings(6, 4);
  f.pages.push_back(child);
  auto p = Import(f);
  ASSERT_EQ(p->Page.size(), 5u);
  EXPECT_NE(p->Page[2]->Dyn().GetInt(u"Id"), p->Page[3]->Dyn().GetInt(u"Id"));
  // The child is Page[4] and its old parent is 4. The map then holds the id of second.html, which
  // is Page[3].
  EXPECT_EQ(p->Page[4]->Dyn().GetInt(u"Parent"), p->Page[3]->Dyn().GetInt(u"Id"));
}

TEST_F(OldImportTest, ParentLoopsAndIdsBelowOneEndAtTheTopLevel) {
  v1::File f = OnePage({});
  // Each pair is an old id and its old parent. Pages 3 and 4 name each other, 5 names itself, 0
  // lies below the start page and -2 names old page 1, which is not in the file.
  const std::pair<qint32, qint32> pages[] = {{3, 4}, {4, 3}, {5, 5}, {0, 2}, {-2, 1}};
  for (const auto& [id, parent] : pages) {
    v1::Page page;
    page.fileName = QStringLiteral("p%1.html").arg(id);
    page.settings = v1::PageSettings(id, parent);
    f.pages.push_back(page);
  }
  auto p = Import(f);
  ASSERT_EQ(p->Page.size(), 7u);
  // Following parents from any page ends at the top level.
  for (size_t i = 1; i < p->Page.size(); ++i) {
    qint64 parent = p->Page[i]->Dyn().GetInt(u"Parent");
    for (int steps = 0; parent != 0; ++steps) {
      // There are six pages, so a path without a loop ends after six steps at most. The limit of
      // 10 turns an endless walk into a failure.
      ASSERT_LT(steps, 10) << "page " << i << " lies in a loop";
      claPage* up = p->GetPage(parent);
      // Every parent other than 0 must exist. This matters for the page with old id -2: its parent
      // maps to id 2, which no page here has, so the parent has to become 0.
      ASSERT_TRUE(up);
      parent = up->Dyn().GetInt(u"Parent");
    }
  }
  // Old ids below 1 take ids of their own: no two pages share one.
  std::set<qint64> ids;
  for (size_t i = 1; i < p->Page.size(); ++i) ids.insert(p->Page[i]->Dyn().GetInt(u"Id"));
  EXPECT_EQ(ids.size(), p->Page.size() - 1);
  // Page[5] is the one with old id 0. It gets a number from the free range, since 0 means "no
  // page" in parents and links.
  EXPECT_GE(p->Page[5]->Dyn().GetInt(u"Id"), 3);
}

TEST_F(OldImportTest, PagesAndTemplatesNeverShareAnId) {
  v1::File f = OnePage({});
  f.templatePage.settings = v1::PageSettings(2, 0);  // the start page's old id
  // Together with the start page there are now two pages with old id 2 and two with old id 1, and
  // the template claims 2 as well.
  for (qint32 old : {2, 1, 1}) {
    v1::Page page;
    page.fileName = QStringLiteral("p.html");
    page.settings = v1::PageSettings(old, 2);
    f.pages.push_back(page);
  }
  auto p = Import(f);
  std::set<qint64> ids{p->TemplatePage[1]->Dyn().GetInt(u"Id")};
  for (size_t i = 1; i < p->Page.size(); ++i) ids.insert(p->Page[i]->Dyn().GetInt(u"Id"));
  // The set holds the template's id and those of four pages, five in all. The page list also has
  // size 5, because its unused entry 0 makes up for the template.
  EXPECT_EQ(ids.size(), p->Page.size());
  EXPECT_FALSE(ids.count(0));
  EXPECT_EQ(p->Page[1]->Dyn().GetInt(u"Id"), 1);
  // The first page with old id 1 gets the 2 that is held for it; the later one with the same old
  // id takes a free number.
  EXPECT_EQ(p->Page[3]->Dyn().GetInt(u"Id"), 2);
}

TEST_F(OldImportTest, CountsOfZeroOrBelowReadNoRecords) {
  v1::File f = OnePage({});
  // These values are written to the file in place of the real counts. A count of -3 must read as
  // none and consume nothing, or the next page would be read from the wrong position.
  f.pages[0].itemCount = -3;
  f.pages[0].guideCount = 0;
  v1::Page next;
  next.fileName = QStringLiteral("next.html");
  next.settings = v1::PageSettings(1, 2);
  next.guideCount = -1;
  f.pages.push_back(next);
  auto p = Import(f);
  ASSERT_EQ(p->Page.size(), 3u);
  // The right name shows that the reader was still in step with the file after the odd counts of
  // the page before.
  EXPECT_EQ(p->Page[2]->Dyn().GetString(u"Name"), QStringLiteral("next"));
  EXPECT_EQ(p->Page[1]->Area[1]->Item().size(), 1u);
  EXPECT_EQ(p->Page[2]->Area[1]->AlignmentGuide.size(), 1u);
}

TEST_F(OldImportTest, APageWithoutIdOrParentEndsTheReadButKeepsEarlierPages) {
  for (const char* missing : {"Id", "ParentId"}) {
    v1::File f = OnePage({});
    v1::Page broken;
    broken.fileName = QStringLiteral("broken.html");
    broken.settings = v1::PageSettings(3, 2);
    // The record stays well formed and loses only the one entry, so the read stops over its
    // meaning and not over its bytes.
    broken.settings.entries.removeIf([&](const auto& e) { return e.first == missing; });
    f.pages.push_back(broken);
    auto read = Read(v1::Write(f));
    ASSERT_TRUE(read.project) << missing;
    EXPECT_TRUE(read.incomplete) << missing;
    EXPECT_TRUE(read.error.contains(u"could not be loaded completely")) << read.error.toStdString();
    // The message names the key that was missing.
    EXPECT_TRUE(read.error.contains(QString::fromLatin1(missing))) << read.error.toStdString();
    // The size of 2 is the unused entry 0 and the start page; the broken page is not added half
    // converted.
    EXPECT_EQ(read.project->Page.size(), 2u) << missing;
  }
}

// ---------------------------------------------------------------------------------------------
// Items

TEST_F(OldImportTest, OldKindsBecomeTheirCurrentItems) {
  // The kind is matched without regard to letter case, as "rectangle" shows. Lines become shapes,
  // and headlines and lists become texts. A kind without a current counterpart becomes a
  // NotSupported item, so its place on the page is kept.
  struct Case {
    const char* old;
    const char* type;
  } cases[] = {{"Rectangle", "Shape"}, {"rectangle", "Shape"}, {"Line", "Shape"},     {"Counter", "Counter"},
               {"Picture", "Picture"}, {"Menu_2", "Menu"},     {"Gallery", "Gallery"}, {"Code", "Code"},
               {"Media", "Media"},     {"Text", "Text"},       {"Headline", "Text"},   {"List", "Text"},
               {"Comments", "NotSupported"}, {"Frame", "NotSupported"}};
  for (const Case& c : cases) {
    v1::Record r = Item(c.old);
    // What each kind reads without a default.
    r.Set("TextFieldText", QString()).Set("TextFieldLineHeight", qint64(0)).Set("Bullet", qint64(0));
    // One record carries the required fields of all kinds. A kind ignores the ones it does not
    // read, so the same record serves every case.
    r.Set("Text", QStringLiteral("h")).Set("Align", qint64(0)).Set("TextFontFont", QStringLiteral("Arial"));
    r.Set("TextFontTextColor", claColor()).Set("TextFontTextSize", qint64(12)).Set("TextFontBold", false);
    r.Set("TextFontItalic", false).Set("TextFontUnderline", false);
    r.Set("Files", QString()).Set("IconBackgroundEnabled", false);
    r.Set("Left", qint64(10)).Set("Top", qint64(20)).Set("Width", qint64(30)).Set("Height", qint64(40)).Set("Locked", true);
    auto p = Import(OnePage({r}));
    claPageItem& item = OnlyItem(*p);
    EXPECT_EQ(item.Type(), QString::fromLatin1(c.type)) << c.old;
    EXPECT_EQ(item.Dyn().GetInt(u"Left"), 10) << c.old;
    EXPECT_EQ(item.Dyn().GetInt(u"Top"), 20) << c.old;
    EXPECT_EQ(item.Dyn().GetInt(u"Width"), 30) << c.old;
    EXPECT_EQ(item.Dyn().GetInt(u"Height"), 40) << c.old;
    EXPECT_TRUE(item.Dyn().GetBool(u"Locked")) << c.old;
    EXPECT_GE(item.Dyn().GetInt(u"Id"), 3) << c.old << ": the exported page names elements by their id";
    // A NotSupported item remembers its old kind in the Type setting. The QByteArray makes the
    // comparison look at the text; two plain character pointers would be compared by address.
    if (QByteArray(c.type) == "NotSupported") EXPECT_EQ(item.Dyn().GetString(u"Type"), QString::fromLatin1(c.old));
  }
}

TEST_F(OldImportTest, CommonStyleOfAnItemIsConverted) {
  // This kind has no conversion of its own, so whatever arrives in the item comes from the style
  // conversion shared by all kinds.
  v1::Record r = Item("Comments");
  r.Set("PaddingTop", qint64(10)).Set("BorderLeftWidth", qint64(3)).Set("BorderLeftColor", claColor(9, 8, 7));
  r.Set("BackgroundColor", claColor(1, 1, 1)).Set("BackgroundRepeat", qint64(2)).Set("BackgroundEnabled", true);
  r.Set("BackgroundColorEnabled", true).Set("BackgroundPictureFilename", QStringLiteral("bg.png"));
  r.Set("SomethingNobodyReads", qint64(5));
  auto p = Import(OnePage({r}, {{QStringLiteral("x.png"), Png(2, 2)}, {QStringLiteral("bg.png"), Png(3, 3)}}));
  const claDynamicVariables& d = OnlyItem(*p).Dyn();
  EXPECT_EQ(d.GetInt(u"PaddingTop"), 10);
  EXPECT_EQ(d.GetInt(u"BorderLeftWidth"), 3);
  EXPECT_EQ(d.GetColor(u"BorderLeftColor"), claColor(9, 8, 7));
  EXPECT_EQ(d.GetColor(u"BackgroundColor"), claColor(1, 1, 1));
  EXPECT_EQ(d.GetInt(u"BackgroundImageRepeat"), 2);
  EXPECT_TRUE(d.GetBool(u"HasBackgroundColor"));
  // "bg.png" is the second medium, so its key is 2. The other picture is put before it so that a
  // fixed 1 would not pass.
  EXPECT_EQ(d.GetInt(u"BackgroundImage"), 2);
  EXPECT_TRUE(d.GetBool(u"HasBackgroundImage"));
  EXPECT_FALSE(d.HasKey(u"SomethingNobodyReads"));
}

TEST_F(OldImportTest, BackgroundConversionFollowsItsSwitch) {
  // The switch is the last argument of ImportBackground. When it is off, neither colour nor
  // picture is shown, although the old record enables the colour and names a picture. The colour
  // value is still taken over. A picture unknown to the file gives image 0 and no image.
  struct Case {
    const char* name;
    bool enabled;
    const char* picture;
    bool hasColor;
    qint64 image;
    bool hasImage;
  } cases[] = {
      {"on, known picture", true, "bg.png", true, 1, true},
      {"on, unknown picture", true, "gone.png", true, 0, false},
      {"on, no picture", true, nullptr, true, 0, false},
      {"off, picture ignored", false, "bg.png", false, 0, false},
  };
  for (const Case& c : cases) {
    RunImport run(OnePage({}, {{QStringLiteral("BG.PNG"), Png(1, 1)}}));
    claDynamicVariables old;
    // The text "Obj" passed below is put before every key that is read from the old record, while
    // the empty text leaves the target keys as they are.
    old.Assign(u"ObjBackgroundColor", claColor(5, 6, 7));
    old.Assign(u"objbackgroundcolorenabled", true);  // keys in another letter case are found
    if (c.picture) old.Assign(u"ObjBackgroundPictureFilename", QString::fromLatin1(c.picture));
    claDynamicVariables& d = run.project.Page[1]->Dyn();
    run.import.ImportBackground(d, QString(), old, QStringLiteral("Obj"), c.enabled);
    EXPECT_EQ(d.GetColor(u"BackgroundColor"), claColor(5, 6, 7)) << c.name;
    EXPECT_EQ(d.GetBool(u"HasBackgroundColor"), c.hasColor) << c.name;
    EXPECT_EQ(d.GetInt(u"BackgroundImage"), c.image) << c.name;
    EXPECT_EQ(d.GetBool(u"HasBackgroundImage"), c.hasImage) << c.name;
  }
}

TEST_F(OldImportTest, ShapeCounterCodeLineAndMediaItems) {
  const std::vector<v1::Media> media = {{QStringLiteral("digits.png"), Png(10, 10)},
                                        {QStringLiteral("clip.mp4"), "video"}};
  {
    auto p = Import(OnePage({Item("Rectangle").Set("HasFillColor", false).Set("FillColor", claColor(1, 2, 3))}));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    // The shape is hidden when its fill is switched off, but the colour is kept, so it is there
    // again if the fill is turned on.
    EXPECT_FALSE(d.GetBool(u"HasShape"));
    EXPECT_FALSE(d.GetBool(u"HasBorder"));
    EXPECT_EQ(d.GetColor(u"FillColor"), claColor(1, 2, 3));
    EXPECT_EQ(d.GetInt(u"Shape"), 1);
    EXPECT_EQ(d.GetInt(u"RoundEdgesArc"), 15);
  }
  {
    auto p = Import(OnePage({Item("Rectangle")}));
    // A record without HasFillColor counts as filled.
    EXPECT_TRUE(OnlyItem(*p).Dyn().GetBool(u"HasShape"));
  }
  {
    // The record writes the name in other letters than the media list. The lookup still finds
    // medium 1.
    auto p = Import(OnePage({Item("Counter").Set("PictureFileName", QStringLiteral("DIGITS.png"))}, media));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    EXPECT_EQ(d.GetInt(u"FileId"), 1);
    EXPECT_TRUE(d.GetBool(u"HasPicture"));
    EXPECT_EQ(d.GetInt(u"Style"), 1);
    EXPECT_EQ(d.GetInt(u"Size"), 4);
  }
  {
    auto p = Import(OnePage({Item("Counter").Set("PictureFileName", QStringLiteral("none.png")).Set("Style", qint64(3))}, media));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    // An unknown picture leaves file 0 and HasPicture false. The style is read independently of it
    // and keeps its 3.
    EXPECT_EQ(d.GetInt(u"FileId"), 0);
    EXPECT_FALSE(d.GetBool(u"HasPicture"));
    EXPECT_EQ(d.GetInt(u"Style"), 3);
  }
  {
    auto p = Import(OnePage({Item("Code")}));
    EXPECT_EQ(OnlyItem(*p).Dyn().GetString(u"Code"), QString());
    auto q = Import(OnePage({Item("Code").Set("Code", QStringLiteral("<p>x</p>"))}));
    EXPECT_EQ(OnlyItem(*q).Dyn().GetString(u"Code"), QStringLiteral("<p>x</p>"));
  }
  {
    auto p = Import(OnePage({Item("Line").Set("Size", qint64(6)).Set("LineColor", claColor(200, 0, 0))}));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    // A line is stored as shape 3, a rectangle as shape 1.
    EXPECT_EQ(d.GetInt(u"Shape"), 3);
    EXPECT_EQ(d.GetInt(u"LineSize"), 6);
    EXPECT_EQ(d.GetColor(u"FillColor"), claColor(200, 0, 0));
    // The shape's own upgrade of old lines: thickness and colour are the border's.
    EXPECT_EQ(d.GetInt(u"BorderWidth"), 6);
    EXPECT_EQ(d.GetColor(u"BorderColor"), claColor(200, 0, 0));
    auto q = Import(OnePage({Item("Line")}));
    // Without an old Size no thickness is written at all, so the shape's own default applies.
    EXPECT_FALSE(OnlyItem(*q).Dyn().HasKey(u"LineSize"));
  }
  {
    auto p = Import(OnePage({Item("Media").Set("MediaFileName", QStringLiteral("clip.mp4")).Set("Controller", false)}, media));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    EXPECT_EQ(d.GetInt(u"FileId"), 2);
    EXPECT_TRUE(d.GetBool(u"HasMedia"));
    EXPECT_FALSE(d.GetBool(u"HasController"));
    EXPECT_FALSE(d.GetBool(u"AutoStart"));
    auto q = Import(OnePage({Item("Media").Set("MediaFileName", QStringLiteral("x")).Set("AutoStart", true)}, media));
    const claDynamicVariables& e = OnlyItem(*q).Dyn();
    EXPECT_EQ(e.GetInt(u"FileId"), 0);
    EXPECT_FALSE(e.GetBool(u"HasMedia"));
    // The two switches have opposite defaults: a missing Controller means it is shown, and a
    // missing AutoStart means the media waits.
    EXPECT_TRUE(e.GetBool(u"HasController"));
    EXPECT_TRUE(e.GetBool(u"AutoStart"));
  }
}

TEST_F(OldImportTest, MenuKeepsItsFolderKindMarginsAndBothLevels) {
  {
    auto p = Import(OnePage({Item("Menu_2").Set("MenuType", qint64(3))}));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    EXPECT_EQ(d.GetInt(u"MenuType"), 3);
    // The default is an old id and goes through the page map like any other, so 1 becomes 2. An id
    // that is written but unknown gives 0 instead.
    EXPECT_EQ(d.GetInt(u"BaseFolder"), 2) << "an absent folder is old page 1";
    EXPECT_EQ(d.GetInt(u"MarginHorizontal"), 0);
    EXPECT_EQ(d.GetInt(u"MainMenuWidth"), 200);
    EXPECT_EQ(d.GetInt(u"SubMenuHeight"), 30);
    EXPECT_FALSE(d.GetBool(u"MainMenuHasBackgroundColor"));
    EXPECT_FALSE(d.GetBool(u"SubMenuHasBackgroundColor"));
  }
  v1::Record r = Item("Menu_2");
  r.Set("BaseFolderId", qint64(2)).Set("EntryMarginHorizontal", qint64(4)).Set("EntryMarginVertical", qint64(5));
  // Keys that begin with Entry describe the main level, and those that begin with EntrySubMenu the
  // level below.
  r.Set("EntryWidth", qint64(120)).Set("EntryLinkAlign", qint64(2)).Set("EntryLinkFontFontTextSize", qint64(17));
  r.Set("EntrySubMenuBackgroundEnabled", true).Set("EntrySubMenuBackgroundBackgroundColorEnabled", true);
  r.Set("EntrySubMenuBackgroundBackgroundColor", claColor(10, 20, 30));
  // The doubled LinkEffects is part of the old key: the prefix of the menu entry and the prefix of
  // the effect each bring it. Shortened, the key would not be found.
  r.Set("EntryLinkEffectsLinkEffectsBackgroundHoverEnabled", true);
  r.Set("EntryLinkEffectsLinkEffectsBackgroundHoverBackgroundPictureFilename", QStringLiteral("hover.png"));
  r.Set("EntryLinkEffectsLinkEffectsBackgroundActiveEnabled", false);
  r.Set("EntryLinkEffectsLinkEffectsBackgroundActiveBackgroundColor", claColor(7, 7, 7));
  r.Set("EntryLinkEffectsLinkEffectsFontHoverEnabled", true).Set("EntryLinkEffectsLinkEffectsFontHoverFontBold", true);
  r.Set("EntryLinkEffectsPictureHover", QStringLiteral("hover.png"));
  auto p = Import(OnePage({r}, {{QStringLiteral("hover.png"), Png(5, 5)}}));
  const claDynamicVariables& d = OnlyItem(*p).Dyn();
  EXPECT_EQ(d.GetInt(u"BaseFolder"), 1);
  EXPECT_EQ(d.GetInt(u"MarginHorizontal"), 4);
  EXPECT_EQ(d.GetInt(u"MarginVertical"), 5);
  EXPECT_EQ(d.GetInt(u"MainMenuWidth"), 120);
  EXPECT_EQ(d.GetInt(u"MainMenuAlignment"), 2);
  EXPECT_EQ(d.GetInt(u"MainMenuSize"), 17);
  // The sub menu's background was switched on and the main level's was not. One level must not
  // take over the switch of the other.
  EXPECT_FALSE(d.GetBool(u"MainMenuHasBackgroundColor"));
  EXPECT_TRUE(d.GetBool(u"SubMenuHasBackgroundColor"));
  EXPECT_EQ(d.GetColor(u"SubMenuBackgroundColor"), claColor(10, 20, 30));
  EXPECT_TRUE(d.GetBool(u"MainMenuHoverChangeBackground"));
  EXPECT_TRUE(d.GetBool(u"MainMenuHoverHasBackgroundImage"));
  EXPECT_EQ(d.GetInt(u"MainMenuHoverBackgroundImage"), 1);
  EXPECT_FALSE(d.GetBool(u"MainMenuActiveChangeBackground"));
  EXPECT_FALSE(d.GetBool(u"MainMenuActiveHasBackgroundColor"));
  // The active background is switched off, yet its colour is kept, as with item backgrounds.
  EXPECT_EQ(d.GetColor(u"MainMenuActiveBackgroundColor"), claColor(7, 7, 7));
  EXPECT_TRUE(d.GetBool(u"MainMenuHoverChangeFont"));
  EXPECT_TRUE(d.GetBool(u"MainMenuHoverBold"));
  // The levels' link effect pictures are never converted.
  EXPECT_FALSE(d.HasKey(u"MainMenuHoverPicture") && d.GetInt(u"MainMenuHoverPicture") != 0);
}

TEST_F(OldImportTest, GalleryPicturesKeepTheirOrderAndUnknownNamesTheirPlace) {
  const std::vector<v1::Media> media = {{QStringLiteral("a.png"), Png(1, 1)},
                                        {QStringLiteral("b.png"), Png(2, 2)},
                                        {QStringLiteral("c.png"), Png(3, 3)}};
  // The ids follow the order of the names, not of the media. An unknown name becomes 0 and keeps
  // its place, so the pictures after it do not move up. The return separates names here, so one at
  // the end leaves an empty last name and the list 1 0. An empty text gives no entry, not one with
  // 0.
  struct Case {
    const char* name;
    QString files;
    std::vector<qint64> ids;
    const char* sourceMedia;
  } cases[] = {
      {"three", QStringLiteral("c.png\ra.png\rb.png"), {3, 1, 2}, "3 1 2"},
      {"unknown between", QStringLiteral("a.png\rnone.png\rb.png"), {1, 0, 2}, "1 0 2"},
      {"final return", QStringLiteral("a.png\r"), {1, 0}, "1 0"},
      {"empty", QString(), {}, ""},
  };
  for (const Case& c : cases) {
    v1::Record r = Item("Gallery");
    r.Set("Files", c.files).Set("IconBackgroundEnabled", false).Set("IconWidth", qint64(90));
    r.Set("IconBackgroundBackgroundColor", claColor(4, 4, 4)).Set("IconPaddingPaddingLeft", qint64(6));
    auto p = Import(OnePage({r}, media));
    auto& gallery = static_cast<claItemGallery&>(OnlyItem(*p));
    // The pictures are counted from 1, so the comparison starts behind entry 0. That entry must
    // exist even in an empty gallery for the range to be valid.
    EXPECT_EQ(std::vector<qint64>(gallery.SourceId.begin() + 1, gallery.SourceId.end()), c.ids) << c.name;
    EXPECT_EQ(gallery.Dyn().GetString(u"SourceMedia"), QString::fromLatin1(c.sourceMedia)) << c.name;
    EXPECT_EQ(gallery.Dyn().GetInt(u"IconWidth"), 90) << c.name;
    EXPECT_EQ(gallery.Dyn().GetInt(u"IconHeight"), 120) << c.name;
    EXPECT_FALSE(gallery.Dyn().GetBool(u"IconHasBackgroundColor")) << c.name;
    EXPECT_EQ(gallery.Dyn().GetColor(u"IconBackgroundColor"), claColor(4, 4, 4)) << c.name;
    EXPECT_EQ(gallery.Dyn().GetInt(u"IconPaddingLeft"), 6) << c.name;
  }
}

TEST_F(OldImportTest, PictureKeepsItsFileSizeLinkAndEffects) {
  const std::vector<v1::Media> media = {{QStringLiteral("photo.png"), Png(640, 480)},
                                        {QStringLiteral("doc.pdf"), "%PDF"},
                                        {QStringLiteral("over.png"), Png(2, 2)}};
  // An old record can name several targets at once. The page wins over the file and the file over
  // the address. The link starts with its kind, 0 for a page, 2 for a file and 3 for an address,
  // then the new window flag, then the target. "2, 1, 2" is therefore medium 2, the PDF, in a new
  // window.
  struct Case {
    const char* name;
    v1::Record record;
    QString link;
  } cases[] = {
      {"page beats file and address",
       Item("Picture").Set("LinkInternalAddress", qint64(1)).Set("LinkFileName", QStringLiteral("doc.pdf"))
           .Set("LinkExternalAddress", QStringLiteral("https://example.org/")),
       QStringLiteral("0\t0\t2\t0")},
      {"file in new window",
       Item("Picture").Set("LinkFileName", QStringLiteral("doc.pdf")).Set("LinkNewWindow", true),
       QStringLiteral("2\t1\t2")},
      {"address", Item("Picture").Set("LinkExternalAddress", QStringLiteral("https://example.org/")),
       QStringLiteral("3\t0\thttps://example.org/")},
      {"old page 2", Item("Picture").Set("LinkInternalAddress", qint64(2)), QStringLiteral("0\t0\t1\t0")},
      {"no link", Item("Picture").Set("LinkEnabled", true), QString()},
  };
  for (Case& c : cases) {
    c.record.Set("PictureFileName", QStringLiteral("photo.png")).Set("PictureHoverEnabled", true);
    c.record.Set("PictureHover", QStringLiteral("over.png")).Set("PictureActive", QStringLiteral("gone.png"));
    auto p = Import(OnePage({c.record}, media));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    EXPECT_EQ(d.GetString(u"Link"), c.link) << c.name;
    EXPECT_EQ(d.GetInt(u"FileId"), 1) << c.name;
    EXPECT_TRUE(d.GetBool(u"HasPicture")) << c.name;
    // The record has no such values. The size is read from the picture's own bytes, which were
    // made 640 by 480.
    EXPECT_EQ(d.GetInt(u"OrginalWidth"), 640) << c.name;
    EXPECT_EQ(d.GetInt(u"OrginalHeight"), 480) << c.name;
    EXPECT_TRUE(d.GetBool(u"HoverChangePicture")) << c.name;
    EXPECT_EQ(d.GetInt(u"HoverPicture"), 3) << c.name;
    // The hover picture is the third medium and is found; the active one is unknown and becomes 0
    // without making the import incomplete.
    EXPECT_EQ(d.GetInt(u"ActivePicture"), 0) << c.name;
  }
  auto p = Import(OnePage({Item("Picture").Set("LinkEnabled", true)}, media));
  const claDynamicVariables& d = OnlyItem(*p).Dyn();
  EXPECT_EQ(d.GetInt(u"FileId"), 0);
  EXPECT_FALSE(d.GetBool(u"HasPicture"));
  EXPECT_EQ(d.GetInt(u"OrginalWidth"), 0);
  // LinkEnabled is no link target. It only says that the picture serves as its own link, so the
  // Link text stays empty.
  EXPECT_TRUE(d.GetBool(u"UsePictureAsLink"));
}

TEST_F(OldImportTest, AnItemThatCannotBeConvertedIsSkippedAndToldOnce) {
  // A picture whose bytes are no picture, a record without kind, a text without its line height.
  v1::File f = OnePage({Item("Picture").Set("PictureFileName", QStringLiteral("bad.png")), v1::Record(),
                        Item("Text").Set("TextFieldText", QString()), Item("Code").Set("Code", QStringLiteral("kept"))},
                       {{QStringLiteral("bad.png"), "not a picture"}});
  auto read = Read(v1::Write(f));
  ASSERT_TRUE(read.project);
  EXPECT_TRUE(read.incomplete);
  // The three failures are gathered into one message with their number, and that message also
  // names the picture that could not be read.
  EXPECT_TRUE(read.error.contains(u"3 items")) << read.error.toStdString();
  EXPECT_TRUE(read.error.contains(u"bad.png")) << read.error.toStdString();
  auto items = ItemsOf(*read.project->GetPage(1)->Area[1]);
  ASSERT_EQ(items.size(), 1u);
  // The good item comes last, behind the three bad ones. It is only reached if a failed conversion
  // leaves the reader at the start of the next record.
  EXPECT_EQ(items[0]->Dyn().GetString(u"Code"), QStringLiteral("kept"));
}

// ---------------------------------------------------------------------------------------------
// Text markup

TEST_F(OldImportTest, MarkupGainsLineSpacingTextTypeAndCurrentLinks) {
  const QString tab = QStringLiteral("\t");
  // A run is its text and its attributes, each ended by a bar, and a backslash closes it. The
  // attributes z and t are added before every backslash: "Hi|b|\" with spacing 12, type 0, indent
  // 20 and picture 0 becomes "Hi|b|z~12|t~0~20~0|\". Markup without a closing backslash gets
  // neither.
  struct Case {
    const char* name;
    // An old q attribute holds page, address, new window flag and media name, separated by tildes.
    // Page beats media and media beats address. A page that is no number counts as 0, so "abc"
    // falls through to the address. With no target at all an empty q remains, and an unknown media
    // name stays a file link to medium 0.
    QString markup;
    qint64 z, t, indent, picture;
    QString expected;
  } cases[] = {
      {"empty", QString(), 12, 0, 20, 0, QString()},
      {"bold run", QStringLiteral("Hi|b|\\"), 12, 0, 20, 0, QStringLiteral("Hi|b|z~12|t~0~20~0|\\")},
      {"three runs", QStringLiteral("a|\\b|\\c|\\"), 1, 9, 30, 4,
       QStringLiteral("a|z~1|t~9~30~4|\\b|z~1|t~9~30~4|\\c|z~1|t~9~30~4|\\")},
      {"negative spacing", QStringLiteral("a|\\"), -3, 0, 20, 0, QStringLiteral("a|z~-3|t~0~20~0|\\")},
      {"escapes stay", QStringLiteral("a<$%special-i%$>b<$%special-/%$>|\\"), 0, 0, 20, 0,
       QStringLiteral("a<$%special-i%$>b<$%special-/%$>|z~0|t~0~20~0|\\")},
      {"page link", QStringLiteral("go|q~1~~1~|\\"), 0, 0, 20, 0,
       u"go|q~0" + tab + u"1" + tab + u"2" + tab + u"0|z~0|t~0~20~0|\\"},
      {"media beats address", QStringLiteral("f|q~0~https://x.org~0~a.png|\\"), 0, 0, 20, 0,
       u"f|q~2" + tab + u"0" + tab + u"1|z~0|t~0~20~0|\\"},
      {"not a number", QStringLiteral("f|q~abc~https://x.org~1~|\\"), 0, 0, 20, 0,
       u"f|q~3" + tab + u"1" + tab + u"https://x.org|z~0|t~0~20~0|\\"},
      {"no target then page", QStringLiteral("a|q~0~~0~|\\b|q~2~~0~|\\"), 0, 0, 20, 0,
       u"a|q~|z~0|t~0~20~0|\\b|q~0" + tab + u"0" + tab + u"1" + tab + u"0|z~0|t~0~20~0|\\"},
      {"unknown media", QStringLiteral("a|q~0~~0~none.png|\\"), 0, 0, 20, 0,
       u"a|q~2" + tab + u"0" + tab + u"0|z~0|t~0~20~0|\\"},
      {"no run end", QStringLiteral("a|q~1~~0~"), 0, 0, 20, 0, u"a|q~0" + tab + u"0" + tab + u"2" + tab + u"0"},
  };
  // "a.png" is media 1 of the file.
  RunImport run(OnePage({}, {{QStringLiteral("a.png"), Png(1, 1)}}));
  for (const Case& k : cases)
    EXPECT_EQ(run.import.ConvertTextData(k.markup, k.z, k.t, k.indent, k.picture), k.expected) << k.name;
}

TEST_F(OldImportTest, TextHeadlineAndListBecomeStyledRuns) {
  {
    v1::Record r = Item("Headline");
    // The text contains both characters that structure the markup. They must be replaced by their
    // escapes, or the bar would start an attribute and the backslash would end the run in the
    // middle of the word.
    r.Set("Text", QStringLiteral("A|B\\C")).Set("Align", qint64(1)).Set("TextFontFont", QStringLiteral("Georgia"));
    r.Set("TextFontTextColor", claColor(255, 0, 0)).Set("TextFontTextSize", qint64(24)).Set("TextFontBold", true);
    r.Set("TextFontItalic", false).Set("TextFontUnderline", false);
    auto p = Import(OnePage({r}));
    const QString text = OnlyItem(*p).Dyn().GetString(u"Text");
    // The heading's run as converted, then the empty run every text ends with.
    EXPECT_EQ(text.section(u'\\', 0, 0) + u'\\',
              QStringLiteral("A<$%special-i%$>B<$%special-/%$>C|de~1|d~2|fe~1|f~Georgia|x~0|ce~1|c~255000000|se~1|s~24|"
                             "be~1|b|ze~1|z~0|t~1~20~0|\\"))
        << text.toStdString();
    // One backslash closes the heading's run and one the empty run after it. An unescaped one from
    // the text would make it three.
    EXPECT_EQ(text.count(u'\\'), 2);
    EXPECT_TRUE(text.section(u'\\', 1, 1).startsWith(u'|'));
  }
  {
    v1::Record r = Item("Headline");
    r.Set("Text", QStringLiteral("x")).Set("Align", qint64(0)).Set("TextFontFont", QStringLiteral("Arial"));
    r.Set("TextFontTextColor", claColor(0, 128, 5)).Set("TextFontTextSize", qint64(10)).Set("TextFontBold", false);
    r.Set("TextFontItalic", true).Set("TextFontUnderline", true);
    auto p = Import(OnePage({r}));
    const QString text = OnlyItem(*p).Dyn().GetString(u"Text");
    // Each colour channel takes three digits, so 0, 128 and 5 give 000, 128 and 005. Without the
    // leading zeros the channels could not be told apart.
    EXPECT_TRUE(text.contains(u"c~000128005|")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"|i|u|")) << text.toStdString();
  }
  {
    v1::Record r = Item("List");
    r.Set("Bullet", qint64(1)).Set("ListPictureFilename", QStringLiteral("dot.png")).Set("PaddingLeft", qint64(30));
    r.Set("TextFieldText", QStringLiteral("one\r|\\two|\\")).Set("TextFieldLineHeight", qint64(4));
    auto p = Import(OnePage({r}, {{QStringLiteral("dot.png"), Png(4, 4)}}));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    // The left padding of a list becomes the indent of its paragraphs, so the item's own padding
    // is cleared; otherwise the text would be moved in twice.
    EXPECT_EQ(d.GetInt(u"PaddingLeft"), 0);
    // Type 12 is the list with a picture, 30 is the former padding and 1 the medium. The attribute
    // stands once in each of the two runs.
    EXPECT_EQ(d.GetString(u"Text").count(u"t~12~30~1|"), 2) << d.GetString(u"Text").toStdString();
    EXPECT_EQ(d.GetString(u"Text").count(u"z~4|"), 2);
  }
  // The old bullet numbers do not map in order: 5 becomes type 8, between 0 with type 7 and 2 with
  // type 9. Values outside the known range, such as 6 and -1, give type 0, which is plain text.
  // Bullet 1 needs a picture and is covered above.
  struct Bullet {
    qint64 bullet;
    const char* type;
  } bullets[] = {{0, "t~7~"}, {2, "t~9~"}, {3, "t~10~"}, {4, "t~11~"}, {5, "t~8~"}, {6, "t~0~"}, {-1, "t~0~"}};
  for (const Bullet& b : bullets) {
    v1::Record r = Item("List");
    r.Set("Bullet", b.bullet).Set("TextFieldText", QStringLiteral("x|\\")).Set("TextFieldLineHeight", qint64(0));
    auto p = Import(OnePage({r}));
    EXPECT_TRUE(OnlyItem(*p).Dyn().GetString(u"Text").contains(QString::fromLatin1(b.type) + u"0~0|")) << b.bullet;
  }
  {
    v1::Record r = Item("Text");
    r.Set("TextFieldText", QString()).Set("TextFieldLineHeight", qint64(0));
    r.Set("TextFieldFontTextSize", qint64(14)).Set("TextFieldFontBold", true);
    r.Set("TextFieldLinkEffectsFontHoverEnabled", true).Set("TextFieldLinkEffectsFontHoverFontUnderline", true);
    r.Set("TextFieldLinkEffectsBackgroundHoverEnabled", true);
    auto p = Import(OnePage({r}));
    const claDynamicVariables& d = OnlyItem(*p).Dyn();
    // The font of the whole text field becomes the font of its links.
    EXPECT_EQ(d.GetInt(u"LinkSize"), 14);
    EXPECT_TRUE(d.GetBool(u"LinkBold"));
    EXPECT_TRUE(d.GetBool(u"HoverChangeFont"));
    EXPECT_TRUE(d.GetBool(u"HoverUnderline"));
    // Of the hover effects of a text, the font is converted and the background is not, although
    // the record switches both on.
    EXPECT_FALSE(d.HasKey(u"HoverChangeBackground") && d.GetBool(u"HoverChangeBackground"));
  }
}

// ---------------------------------------------------------------------------------------------
// Damaged files

TEST_F(OldImportTest, EveryCutOfAFileEndsInAClearErrorAndNoDamageCrashesOrHangs) {
  v1::File f = OnePage({Item("Picture").Set("PictureFileName", QStringLiteral("p.png")).Set("LinkInternalAddress", qint64(3)),
                        Item("Text").Set("TextFieldText", v1::Run(QStringLiteral("t"), v1::OldLink(3))).Set("TextFieldLineHeight", qint64(1)),
                        Item("Gallery").Set("Files", QStringLiteral("p.png")).Set("IconBackgroundEnabled", true)},
                       {{QStringLiteral("p.png"), Png(3, 2)}});
  // The project's own meta tags are added so that the cuts below also fall inside that record.
  f.project.Set("MetaTagName", QStringLiteral("author\r")).Set("MetaTagContent", QStringLiteral("me\r"));
  v1::Page second;
  second.fileName = QStringLiteral("b.html");
  second.settings = v1::PageSettings(3, 2);
  second.guides = {{3, true}};
  f.pages.push_back(second);
  const QByteArray whole = v1::Write(f);
  // The undamaged file has to read without a fault first. If it did not, every cut would report an
  // error for another reason and prove nothing.
  ASSERT_FALSE(Read(whole).incomplete);
  // The format name takes one length byte and its text, and the version four bytes more. A cut
  // before this point may be refused without a project, because the reader cannot yet tell what
  // the file is.
  const qsizetype headerEnd = 1 + f.header.size() + 4;
  for (qsizetype n = 0; n < whole.size(); ++n) {
    auto read = Read(whole.left(n));
    ASSERT_FALSE(read.error.isEmpty()) << "a file cut after " << n << " of " << whole.size() << " bytes read whole";
    if (n >= headerEnd) {
      ASSERT_TRUE(read.incomplete) << n;
      ASSERT_TRUE(read.project) << n;
      // Even a cut right after the version, before any page was read, gives a project with a start
      // page.
      ASSERT_GE(read.project->Page.size(), 2u) << n << ": an incomplete conversion still opens on a page";
    }
  }
  // The fixed seed makes each run damage the same bytes in the same way, so a failing round can be
  // repeated.
  QRandomGenerator random(1999);
  for (int round = 0; round < 300; ++round) {
    QByteArray damaged = whole;
    // Damage starts behind the format name and version, so that the file still reaches the
    // conversion. The upper bound is not included, which keeps the index inside the array. The
    // four positions may coincide.
    for (int k = 0; k < 4; ++k) damaged[random.bounded(int(headerEnd), int(damaged.size()))] = char(random.bounded(256));
    // Damage anywhere after the header ends in a refusal or a project, never in a crash.
    auto read = Read(damaged);
    EXPECT_TRUE(read.project || !read.error.isEmpty()) << "round " << round;
  }
}

TEST_F(OldImportTest, HugeCountsAndLengthsAreRefusedBeforeAnythingIsAllocated) {
  struct Case {
    const char* name;
    qint32 media, length, pages;
  } cases[] = {{"media count", 0x7FFFFFFF, 0, 0}, {"media length", 1, 0x7FFFFFF0, 0},
               {"negative length", 1, -5, 0},      {"page count", 0, 0, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    // The fields are written one by one, so that a huge count can stand at the very end of the
    // file with none of its records behind it.
    QByteArray bytes;
    claBinaryStream s(&bytes);
    v1::WriteShort(s, "Solvanto Version 1.0 Document");
    s.WriteInt32(1);
    s.WriteInt32(0);
    v1::WriteShort(s, "");
    v1::WriteRecord(s, v1::Record());
    s.WriteInt32(c.media);
    // Only the two length cases have a medium record, and it ends at its length, with no content
    // following. The case with the huge media count stops right after the count.
    if (c.media == 1) {
      v1::WriteShort(s, "m.png");
      v1::WriteShort(s, "");
      s.WriteInt32(c.length);
    }
    // The page count comes after the media, so it is only reached when there are none.
    if (c.media == 0) s.WriteInt32(c.pages);
    s.Close();
    auto read = Read(bytes);
    // Each case must come back quickly as incomplete. A reader that believed the number would try
    // to reserve up to two thousand million bytes or entries first.
    EXPECT_TRUE(read.incomplete) << c.name;
    EXPECT_TRUE(read.error.contains(u"could not be loaded completely")) << c.name;
  }
}

TEST_F(OldImportTest, AConvertedProjectSavesAndReadsBackInTheCurrentFormat) {
  v1::File f = OnePage({Item("Text").Set("TextFieldText", v1::Run(QStringLiteral("Hello"), QStringLiteral("b|")))
                            .Set("TextFieldLineHeight", qint64(2)),
                        Item("Picture").Set("PictureFileName", QStringLiteral("p.png"))},
                       {{QStringLiteral("p.png"), Png(8, 6)}});
  auto p = Import(f);
  QByteArray saved;
  {
    // The inner block ends the writing buffer before a second buffer is opened on the same bytes.
    QBuffer out(&saved);
    out.open(QIODevice::WriteOnly);
    claProjectFile::Write(*p, out, false);
  }
  QBuffer in(&saved);
  in.open(QIODevice::ReadOnly);
  auto again = claProjectFile::Read(in, false, QStringLiteral("again.svp"));
  ASSERT_TRUE(again.project) << again.error.toStdString();
  EXPECT_FALSE(again.incomplete);
  EXPECT_EQ(again.project->Page.size(), p->Page.size());
  auto before = ItemsOf(*p->GetPage(1)->Area[1]);
  auto after = ItemsOf(*again.project->GetPage(1)->Area[1]);
  ASSERT_EQ(after.size(), 2u);
  // The text is compared with the converted item rather than a fixed string, so the check covers
  // saving and reading only; how the markup is converted is tested above.
  EXPECT_EQ(after[0]->Dyn().GetString(u"Text"), before[0]->Dyn().GetString(u"Text"));
  EXPECT_TRUE(after[0]->Dyn().GetString(u"Text").contains(u"Hello|")) << after[0]->Dyn().GetString(u"Text").toStdString();
  EXPECT_EQ(after[1]->Dyn().GetInt(u"FileId"), 1);
  // Comparing the bytes under key 1 shows that the picture is stored with the project and that the
  // item's FileId still points to it.
  EXPECT_EQ(again.project->Media().GetMedia(1), p->Media().GetMedia(1));
}
