// A page area in an exported page: its wrapper elements, its spaces and items, the slide-show
// controls, the link-state styles of its blog and guestbook, and its answers to the build.
#include "BuildFixture.h"
#include "model/PrintQt.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claEffects.h"
#include "claExportPages.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claItemNotSupported.h"
#include "claMedia.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTestPictures.h"
#include "claTextFile.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// What the items of a test report about the walks over them.
struct Journal {
  // Entries read as a kind word, a blank and the item's name, such as "media 1.0" or "cookies
  // 1.1", in the order the walk reached the items. One journal serves several items and both kinds
  // of question, so a test clears it before a walk or filters it by the kind word.
  QStringList visits;
};

// An item that writes one marker line and answers the build's questions from its fields.
class MarkerItem : public claPageItem {
 public:
  QString name;
  QString searchText;
  bool cookies = false;
  bool cancelsBuild = false;
  // A null journal makes the item silent, which suits the tests that look at the exported body
  // alone. The item does not own the journal.
  Journal* journal = nullptr;

 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64, qint64) override {
    file.WriteLine(QStringLiteral("<p>") + name + QStringLiteral("</p>"));
    // The flag is raised after the marker line is written. The cancelling item's own marker
    // therefore still stands in the body, and a test can tell stopping after the item from
    // stopping before it.
    if (cancelsBuild) website.CancelBuild = true;
  }
  void Event_UseMedia(claUsedMedia*) override {
    if (journal) journal->visits << QStringLiteral("media ") + name;
  }
  QString Event_GetSearchIndexContent() override { return searchText; }
  bool Event_UseCookies() override {
    if (journal) journal->visits << QStringLiteral("cookies ") + name;
    return cookies;
  }
};

// The shop cart as its class will name itself.
class CartItem : public claPageItem {
 protected:
  // The type name is the one thing that sets this item apart from a plain page item. The cart test
  // below relies on that to ask an area for its cart without a real shop cart.
  void Event_Construct() override { SetType(QStringLiteral("Cart")); }
};

// Holds one page with id 1, one area with id 2 and the three objects of a build run. The file is
// made from the run's page path and the document holds a plain pointer to the file. The members
// are declared in the order site, file, document, so their destruction runs the other way and the
// document goes before what it points to.
class AreaExport : public BuildFixture {
 protected:
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    page = AddPage(1, 0, QStringLiteral("index"));
    area = AddArea(2);
    NewRun();
  }
  // A fresh build run: an empty registry and document.
  void NewRun() {
    // The document goes first because it points into the text file, and both go before the context
    // they were made with is replaced. The project, the page and the output folder stay as they
    // are, so areas added earlier and files already written carry over into the new run.
    html.reset();
    file.reset();
    site = Context();
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  }
  // The page owns the area. The returned pointer stays good when more areas are added, because the
  // list holds owning pointers and growing it does not move the areas themselves; it dies when the
  // list is cleared. The default size of 1000 by 300 is the base of the expected widths and button
  // positions in later tests.
  claPageArea* AddArea(qint64 id, qint64 width = 1000, qint64 height = 300) {
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, id, QString()));
    claPageArea* a = page->Area.back().get();
    a->Dyn().Assign(u"Width", width);
    a->Dyn().Assign(u"Height", height);
    return a;
  }
  // With basedOn left at 0 the template stands on no other. The number is stored as it is and not
  // looked up here, so a chain such as 70 on 71 can be set up before 71 exists, and two templates
  // can name each other.
  claPageArea* AddTemplate(qint64 id, qint64 basedOn = 0) {
    project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, id, QStringLiteral("T%1").arg(id)));
    claPageArea* t = project.TemplateArea.back().get();
    t->Dyn().Assign(u"TemplateArea", basedOn);
    return t;
  }
  // Creates the spaces up to the wanted index, so adding to space 2 of an area with one space
  // leaves space 1 empty. Each item sits at top 20 with height 100 and so ends at 120, a figure
  // the expected heights build on. The space takes ownership, and the returned pointer serves for
  // setting more values afterwards.
  template <class T = MarkerItem>
  T* AddItem(claPageArea& a, size_t space, const QString& name = QString()) {
    while (a.Space.size() <= space) a.Space.push_back(std::make_unique<claSpace>(&a));
    auto item = claPageItem::New<T>(&project, std::make_unique<claDynamicVariables>(&project), 0);
    item->Dyn().Assign(u"Top", qint64(20));
    item->Dyn().Assign(u"Height", qint64(100));
    // The other item class has no name field, so this line must drop out at compile time when T is
    // not the marker item; an ordinary condition would not compile.
    if constexpr (std::is_same_v<T, MarkerItem>) item->name = name;
    T* raw = item.get();
    a.Space[space]->Item.push_back(std::move(item));
    return raw;
  }
  // Turns the area into a slide show and puts one item, named s0, s1 and so on, into each of its
  // first spaces. A count of 0 sets the switch and adds nothing.
  void MultiSpace(claPageArea& a, qint64 spacesWithItems) {
    a.Dyn().Assign(u"MultiSpace", true);
    for (qint64 s = 0; s < spacesWithItems; ++s) AddItem(a, size_t(s), QStringLiteral("s%1").arg(s));
  }
  // Writes the two opening elements alone. The settings in own belong to the area, even where t is
  // its template. First and last fall back to the fixture's area and not to t, which has no effect
  // on the tests that leave stretching off; a test about the ends of a row must pass both.
  void Back(claPageArea& t, const claDynamicVariables& own, qint64 contentHeight = 280, qint64 rowWidth = 1000,
            qint64 alignment = 0, const claPageArea* first = nullptr, const claPageArea* last = nullptr,
            bool stretch = false) {
    t.ExportBack(*html, *site, 0, 0, contentHeight, own, rowWidth, alignment, first ? first : area,
                 last ? last : area, stretch);
  }
  // The declaration block of the rule that selects `name` (as the registry wrote it, indentation
  // removed); empty when no rule does.
  QString Block(const QString& name) const {
    // Rules are cut at their closing brace, and the text before the opening brace is split into
    // its selectors. A selector must match as a whole, so asking for a class does not return the
    // block of its hover state. The offset of 4 skips the blank, the brace, the line end and the
    // tab. The last declaration comes back without a line end, which is why callers trim or add
    // one when they compare.
    const QString css = site->Style->ExportStyle();
    for (const QString& rule : css.split(QStringLiteral("\n}\n"), Qt::SkipEmptyParts)) {
      const qsizetype open = rule.indexOf(QStringLiteral(" {\n\t"));
      if (open < 0) continue;
      const QStringList selectors = rule.left(open).split(QStringLiteral(", "));
      if (selectors.contains(u'.' + name)) return rule.mid(open + 4).replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    }
    return {};
  }
  // The classes and id attribute of the outer and inner opening tags at the start of the body.
  struct Tags {
    QString outerClass, classText, idAttribute, innerClass;
  };
  Tags OpeningTags() const {
    // The pattern is tied to the start of the body and wants both tags on one line with a line end
    // after them. The hexadecimal tail of the class names is left open, since it belongs to the
    // registry. The second group keeps its leading blank. On a mismatch the test is marked as
    // failed but goes on with empty strings.
    static const QRegularExpression re(
        QStringLiteral("^<div class=\"(pageArea[0-9a-f]+)([^\"]*)\"( id=\"[^\"]*\")?><div class=\"(pageAreaContent[0-9a-f]+)\">\n"));
    const QRegularExpressionMatch m = re.match(html->BodyText());
    EXPECT_TRUE(m.hasMatch()) << html->BodyText().toStdString();
    return {m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
  }
  // The body's lines without the item wrappers: space elements, item markers, controls and dots.
  QStringList Outline() const {
    QStringList lines;
    int depth = 0;  // inside an item wrapper
    for (const QString& line : html->BodyText().split(u'\n', Qt::SkipEmptyParts)) {
      // An item's wrapper ends with two closing lines, so the count starts at 2 and each closing
      // line takes one off. For a space with one item, the wrapper line is dropped, the marker is
      // kept, two closing lines bring the count to 0, and the third, which closes the space, is
      // kept. An item that wrote a closing line of its own would upset this count; the marker item
      // does not.
      if (line.startsWith(u"<div class=\"pageItem")) depth = 2;
      if (depth > 0) {
        if (line.startsWith(u"<p>")) lines << line;
        if (line == u"</div>") --depth;
        continue;
      }
      lines << line;
    }
    return lines;
  }
  // Reads the registered class from the first space numbered 0 in the body. The result is empty
  // when no space was written, so a caller that uses it as a search text has to allow for that.
  QString SpaceClass() const {
    static const QRegularExpression re(QStringLiteral("<div class=\"(space[0-9a-f]+) space spaceNo_0\""));
    return re.match(html->BodyText()).captured(1);
  }
  // Gives the address relative to the output folder. The same text therefore serves as the
  // expected src attribute and, behind the output path, as the place of the copied file.
  QString MediaAddress(const QString& name) const { return project.GetMediaFolderName() + u'/' + name; }
};

}  // namespace

// The stated width is what remains of the area's 1000 after margins and borders: 1000 - 10 - 10 -
// 1 - 1 = 978. The line height is the master font's size plus its line space, 16 + 9 = 25. The
// margins appear in the CSS order top, right, bottom, left, and the unequal 7 and 9 would reveal a
// swap of top and bottom.
TEST_F(AreaExport, OuterAndInnerElementsCarryTheTemplatesGeometryAndTheMasterLineHeight) {
  claDynamicVariables& d = area->Dyn();
  for (const char16_t* key : {u"MarginLeft", u"MarginRight"}) d.Assign(key, qint64(10));
  d.Assign(u"MarginTop", qint64(7));
  d.Assign(u"MarginBottom", qint64(9));
  d.Assign(u"BorderLeftWidth", qint64(1));
  d.Assign(u"BorderRightWidth", qint64(1));
  claFont& master = *project.FontTemplates().GetFont(0);
  master.Dyn()->Assign(u"Size", qint64(16));
  master.Dyn()->Assign(u"LineSpace", qint64(9));
  Back(*area, d, 280);
  const Tags tags = OpeningTags();
  EXPECT_EQ(tags.classText, QString());
  EXPECT_EQ(tags.idAttribute, QString());
  // One line end in the whole body means that both elements are opened on one line and left open.
  // Closing them is not the task of this call.
  EXPECT_EQ(html->BodyText().count(u'\n'), 1);
  // The border part is taken from the border itself, so the test fixes its place in the rule and
  // not its look. It is trimmed because the extracted block has no line end at its close.
  const QString border = area->Border().Export();
  EXPECT_EQ(Block(tags.outerClass), QStringLiteral("position:relative;\nwidth:978px;\nmargin:7px 10px 9px 10px;\npadding:0;\n"
                                                   "min-height:280px;\nbackground-color:#ffffff;\nbackground-image:none;\n") +
                                        border.trimmed());
  EXPECT_EQ(Block(tags.innerClass),
            QStringLiteral("position:relative;\nmargin:0;\npadding:0;\nmin-height:280px;\nline-height:25px;"));
  EXPECT_FALSE(html->RequiresChangeImage);
}

// The row is 900 wide, and alignment 0, 1 and 2 mean left, centre and right. An area that
// stretches itself gets padding on the free side of the row, and only if it stands at that end. In
// a window of 1300 a centred row leaves (1300 - 900) / 2 = 200 on both sides, a left row 400 on
// the right. A centred area that does not stretch beside one that does gets a margin instead, with
// its own margin of 10 or 12 added.
TEST_F(AreaExport, StretchDeclarationsByAlignmentAndPlaceInTheRow) {
  claPageArea* first = area;
  claPageArea* middle = AddArea(3);
  claPageArea* last = AddArea(4);
  const QString centreLeft = QStringLiteral("padding-left:calc((100% - 900px) / 2);");
  const QString centreRight = QStringLiteral("padding-right:calc((100% - 900px) / 2);");
  const struct {
    const char* name;
    // The area's own setting, while the next field is what the caller says about the row as a
    // whole. Apart, they give the cases in which another area of the row stretches and this one
    // does not.
    bool stretched;
    bool rowStretch;
    qint64 alignment;
    claPageArea* exported;
    claPageArea* rowFirst;
    claPageArea* rowLast;
    QString expected;
  } cases[] = {
      {"left, last of the row", true, true, 0, last, first, last, QStringLiteral("padding-right:calc(100% - 900px);")},
      {"left, first of the row", true, true, 0, first, first, last, QString()},
      {"centre, alone in the row", true, true, 1, first, first, first, centreLeft + centreRight},
      {"centre, first of the row", true, true, 1, first, first, last, centreLeft},
      {"centre, middle of the row", true, true, 1, middle, first, last, QString()},
      {"right, first of the row", true, true, 2, first, first, last, QStringLiteral("padding-left:calc(100% - 900px);")},
      {"right, last of the row", true, true, 2, last, first, last, QString()},
      {"an alignment out of range", true, true, 3, first, first, first, QString()},
      {"centre, another area stretches, first", false, true, 1, first, first, last,
       QStringLiteral("margin-left:calc((100% - 900px) / 2 + 10px);")},
      {"centre, another area stretches, last", false, true, 1, last, first, last,
       QStringLiteral("margin-right:calc((100% - 900px) / 2 + 12px);")},
      {"centre, another area stretches, alone", false, true, 1, first, first, first,
       QStringLiteral("margin-left:calc((100% - 900px) / 2 + 10px);margin-right:calc((100% - 900px) / 2 + 12px);")},
      {"left, another area stretches", false, true, 0, first, first, last, QString()},
      {"right, another area stretches", false, true, 2, last, first, last, QString()},
      {"centre, nothing stretches", false, false, 1, first, first, first, QString()},
  };
  for (const auto& c : cases) {
    NewRun();
    // The three areas are shared by the cases, so margins and the stretch switch are written anew
    // each time. Without that, an area stretched in an early case would still be stretched in the
    // later ones.
    claDynamicVariables& d = c.exported->Dyn();
    d.Assign(u"MarginLeft", qint64(10));
    d.Assign(u"MarginRight", qint64(12));
    d.Assign(u"StretchBackgroundToBorder", c.stretched);
    Back(*c.exported, d, 280, 900, c.alignment, c.rowFirst, c.rowLast, c.rowStretch);
    const QString block = Block(OpeningTags().outerClass);
    // The stretch declarations come after the border, so the text behind the border's last
    // declaration is the part under test. The position is asserted first, because with -1 the cut
    // would start at a wrong place and the comparison would say nothing.
    const QString partsEnd = QStringLiteral("border-color:#000000;");
    ASSERT_GE(block.indexOf(partsEnd), 0) << c.name;
    EXPECT_EQ(block.mid(block.indexOf(partsEnd) + partsEnd.size()).trimmed(), c.expected) << c.name;
  }
}

// The words come in a fixed order: the slide-show word, the animation, the hidden controls, the
// timer. An animation number without a name, such as 7, still yields the word with nothing behind
// its underscore. The timer word shows 10 when no speed is stored, and hidden controls or a timer
// add nothing while the slide show is off.
TEST_F(AreaExport, SlideShowClassesFollowTheAreasOwnSettings) {
  const struct {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    QString classText;
  } cases[] = {
      {"ordinary area", [](claDynamicVariables&) {}, QString()},
      {"slide show with the defaults", [](claDynamicVariables& d) { d.Assign(u"MultiSpace", true); },
       QStringLiteral(" spaceItem multiSpaceAnimationType_slideLeft")},
      {"slide up", [](claDynamicVariables& d) { d.Assign(u"MultiSpace", true); d.Assign(u"MultiSpaceAnimationType", qint64(1)); },
       QStringLiteral(" spaceItem multiSpaceAnimationType_slideUp")},
      {"slide right", [](claDynamicVariables& d) { d.Assign(u"MultiSpace", true); d.Assign(u"MultiSpaceAnimationType", qint64(2)); },
       QStringLiteral(" spaceItem multiSpaceAnimationType_slideRight")},
      {"slide down", [](claDynamicVariables& d) { d.Assign(u"MultiSpace", true); d.Assign(u"MultiSpaceAnimationType", qint64(3)); },
       QStringLiteral(" spaceItem multiSpaceAnimationType_slideDown")},
      {"unknown animation", [](claDynamicVariables& d) { d.Assign(u"MultiSpace", true); d.Assign(u"MultiSpaceAnimationType", qint64(7)); },
       QStringLiteral(" spaceItem multiSpaceAnimationType_")},
      {"timer with the default speed", [](claDynamicVariables& d) { d.Assign(u"MultiSpace", true); d.Assign(u"MultiSpaceHasDiashow", true); },
       QStringLiteral(" spaceItem multiSpaceAnimationType_slideLeft diashowSpeed_10")},
      {"fade, hidden controls, timer",
       [](claDynamicVariables& d) {
         d.Assign(u"MultiSpace", true);
         d.Assign(u"MultiSpaceAnimationType", qint64(4));
         d.Assign(u"MultiSpaceHideControls", true);
         d.Assign(u"MultiSpaceHasDiashow", true);
         d.Assign(u"MultiSpaceDiashowSpeed", qint64(3));
       },
       QStringLiteral(" spaceItem multiSpaceAnimationType_fade multiSpaceHideControls diashowSpeed_3")},
      {"slide-show settings of an ordinary area", [](claDynamicVariables& d) { d.Assign(u"MultiSpaceHideControls", true); d.Assign(u"MultiSpaceHasDiashow", true); },
       QString()},
  };
  for (const auto& c : cases) {
    NewRun();
    // A fresh area for each case keeps one case's switches out of the next, since the settings
    // functions turn switches on and do not turn them off again.
    claPageArea& a = *AddArea(100);
    c.set(a.Dyn());
    Back(a, a.Dyn());
    EXPECT_EQ(OpeningTags().classText, c.classText) << c.name;
    EXPECT_EQ(html->RequiresChangeImage, !c.classText.isEmpty()) << c.name;
  }
}

// Letters, digits, the underscore and the hyphen stay, and the quotes, brackets, equals signs and
// blanks of the samples are dropped. A stored text of x" onclick="alert(1) shrinks to
// xonclickalert1 and so stays inside the attribute's quotes. When nothing is left, the attribute
// is left out altogether instead of being written empty.
TEST_F(AreaExport, TheIdAttributeHoldsOnlyIdentifierCharacters) {
  const struct {
    const char* stored;
    const char* attribute;
  } cases[] = {
      {"", ""},
      {"news_2-b", " id=\"news_2-b\""},
      {"x\" onclick=\"alert(1)", " id=\"xonclickalert1\""},
      {"a'><script>alert(1)</script>", " id=\"ascriptalert1script\""},
      {"\"<> &", ""},
  };
  for (const auto& c : cases) {
    NewRun();
    area->Dyn().Assign(u"HtmlId", QString::fromUtf8(c.stored));
    Back(*area, area->Dyn());
    EXPECT_EQ(OpeningTags().idAttribute, QString::fromUtf8(c.attribute)) << c.stored;
    EXPECT_FALSE(html->BodyText().contains(u"<script")) << c.stored;
  }
}

// The call goes to the template and is handed the area's settings, the way the two are combined
// for an area with a template. The area is 1000 wide and the template 600, so a width of 600 shows
// which of them was read.
TEST_F(AreaExport, AnAreaOnATemplateTakesItsLookFromTheTemplateAndItsIdAndSlideShowFromItself) {
  claPageArea* t = AddTemplate(70);
  t->Dyn().Assign(u"Width", qint64(600));
  area->Dyn().Assign(u"TemplateArea", qint64(70));
  area->Dyn().Assign(u"HtmlId", QStringLiteral("gallery"));
  area->Dyn().Assign(u"MultiSpace", true);
  ASSERT_EQ(area->GetTemplateArea(), t);
  Back(*t, area->Dyn());
  const Tags tags = OpeningTags();
  EXPECT_EQ(tags.classText, QStringLiteral(" spaceItem multiSpaceAnimationType_slideLeft"));
  EXPECT_EQ(tags.idAttribute, QStringLiteral(" id=\"gallery\""));
  EXPECT_TRUE(Block(tags.outerClass).startsWith(u"position:relative;\nwidth:600px;\n"));
}

// This goes through the export of the contents, which does not write the area's wrapper. The empty
// space between the two filled ones leaves no trace, an area without spaces writes nothing, and
// neither the slide-show links nor its folder appear.
TEST_F(AreaExport, OrdinaryAreasWriteTheItemsOfEverySpaceAndNothingAroundThem) {
  AddItem(*area, 0, QStringLiteral("a"));
  AddItem(*area, 0, QStringLiteral("b"));
  AddItem(*area, 2, QStringLiteral("c"));  // space 1 stays empty
  area->Export(*html, *site);
  EXPECT_EQ(Outline(), (QStringList{"<p>a</p>", "<p>b</p>", "<p>c</p>"}));
  EXPECT_EQ(html->HeaderCode(), QString());
  EXPECT_FALSE(QFileInfo::exists(Out() + QStringLiteral("/support/space")));

  NewRun();
  claPageArea& empty = *AddArea(5);
  empty.Export(*html, *site);
  EXPECT_EQ(html->BodyText(), QString());
}

// The order of precedence is blog, then guestbook, then slide show, then ordinary items. With the
// three switches on the blog wins; without it the guestbook does. The area's items are not written
// in either case, and the slide-show files are not linked although its switch is on.
TEST_F(AreaExport, BlogAndGuestbookAreasAreWrittenByTheirExportersAlone) {
  claPageArea* t = AddTemplate(70);
  t->Dyn().Assign(u"Width", qint64(1000));
  area->Dyn().Assign(u"TemplateArea", qint64(70));
  area->Dyn().Assign(u"Width", qint64(400));
  AddItem(*area, 0, QStringLiteral("hidden by the blog"));
  const struct {
    const char* name;
    bool blog, guestbook, multiSpace;
    const char* container;
  } cases[] = {
      {"blog over everything", true, true, true, "<div class=\"blog "},
      {"guestbook over slide show", false, true, true, "<div class=\"guestbook "},
  };
  for (const auto& c : cases) {
    // A preview shows the static stand-in, which names the exporter that wrote it.
    html.reset();
    // These lines repeat the run set-up of the fixture with a preview context, and the same order
    // holds: document, file, then site.
    file.reset();
    site = Context(BuildKind::Preview);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
    area->Dyn().Assign(u"Blog", c.blog);
    area->Dyn().Assign(u"Guestbook", c.guestbook);
    area->Dyn().Assign(u"MultiSpace", c.multiSpace);
    area->Export(*html, *site);
    const QStringList lines = html->BodyText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << c.name;
    EXPECT_TRUE(lines[0].startsWith(QLatin1String(c.container))) << c.name;
    EXPECT_TRUE(lines[1].contains(u"adminLogin")) << c.name;
    EXPECT_EQ(lines[2], QStringLiteral("</div>")) << c.name;
    EXPECT_FALSE(html->BodyText().contains(u"hidden by the blog")) << c.name;
    EXPECT_TRUE(html->HasBlogGuestbook) << c.name;
    EXPECT_FALSE(html->HeaderCode().contains(u"space/script.js")) << c.name;
  }
}

// An empty space at the end is left out, while an empty one in the middle is written, so the
// spaces behind it keep their numbers. With items 1, 0, 2 the numbers are 0, 1, 2. Spaces after
// the first start with display:none. An area whose single space is empty writes no space at all.
TEST_F(AreaExport, SlideShowSpacesAreNumberedHiddenAfterTheFirstAndTheEditorsEmptyLastSpaceIsDropped) {
  const struct {
    const char* name;
    std::vector<int> items;  // per space
    QStringList outline;     // spaces and item markers only
  } cases[] = {
      {"last space empty", {1, 1, 0},
       {"<div class=\"S space spaceNo_0\">", "<p>0.0</p>", "</div>", "<div class=\"S space spaceNo_1\" style=\"display:none;\">",
        "<p>1.0</p>", "</div>"}},
      {"middle space empty", {1, 0, 2},
       {"<div class=\"S space spaceNo_0\">", "<p>0.0</p>", "</div>", "<div class=\"S space spaceNo_1\" style=\"display:none;\">",
        "</div>", "<div class=\"S space spaceNo_2\" style=\"display:none;\">", "<p>2.0</p>", "<p>2.1</p>", "</div>"}},
      {"only space empty", {0}, {}},
  };
  for (const auto& c : cases) {
    NewRun();
    // The distance of c from the start of the table is the index of the case, so the areas get the
    // ids 100, 101 and 102.
    claPageArea& a = *AddArea(100 + int(&c - cases));
    a.Dyn().Assign(u"MultiSpace", true);
    a.Dyn().Assign(u"MultiSpaceHasControls", false);
    a.Dyn().Assign(u"MultiSpaceShowPages", false);
    // The list is emptied first, so that the area has exactly as many spaces as the case lists
    // counts; a leftover space would shift the numbers or change which space is last.
    a.Space.clear();
    for (size_t s = 0; s < c.items.size(); ++s) {
      a.Space.push_back(std::make_unique<claSpace>(&a));
      for (int i = 0; i < c.items[s]; ++i) AddItem(a, s, QStringLiteral("%1.%2").arg(s).arg(i));
    }
    a.Export(*html, *site);
    QStringList outline = Outline();
    // When no space was written there is no class to look for, and the outline is compared as it
    // stands.
    if (!SpaceClass().isEmpty()) outline.replaceInStrings(SpaceClass(), QStringLiteral("S"));
    EXPECT_EQ(outline, c.outline) << c.name;
    // The slide-show support is linked whether or not a space was written.
    EXPECT_TRUE(html->HeaderCode().contains(u"space/script.js")) << c.name;
  }
}

// The width of 640 is the template's and not the area's 1000. The added item ends at 20 + 400 =
// 420, and the template's top margin of 5 makes that 425, more than the stored heights of 200 and
// 300. Both spaces share the one rule, although the item of the first ends at 120.
TEST_F(AreaExport, SpaceElementsTakeTheTemplatesWidthAndTheAreasHeight) {
  claPageArea* t = AddTemplate(70);
  t->Dyn().Assign(u"Width", qint64(640));
  t->Dyn().Assign(u"Height", qint64(200));
  t->Dyn().Assign(u"MarginTop", qint64(5));
  area->Dyn().Assign(u"TemplateArea", qint64(70));
  MultiSpace(*area, 2);
  AddItem(*area, 1)->Dyn().Assign(u"Height", qint64(400));  // reaches below the template's height
  area->Export(*html, *site);
  EXPECT_EQ(Block(SpaceClass()), QStringLiteral("position:absolute;\nleft:0;\ntop:0;\nwidth:640px;\nheight:425px;"));
  EXPECT_EQ(html->BodyText().count(QStringLiteral("<div class=\"") + SpaceClass() + QStringLiteral(" space spaceNo_")), 2);
}

// The body ends right behind the cancelling item: its space gets no closing tag and the second
// space is not begun. The head links and the support folder are missing too, so they must come
// after the spaces in a slide show's export. Such a body is unfinished and fit only to be thrown
// away.
TEST_F(AreaExport, ACancelledBuildStopsAfterTheItemAndLeavesTheSpaceOpen) {
  MultiSpace(*area, 2);
  AddItem(*area, 0, QStringLiteral("cancel"))->cancelsBuild = true;
  AddItem(*area, 0, QStringLiteral("never"));
  area->Export(*html, *site);
  EXPECT_EQ(Outline().replaceInStrings(SpaceClass(), QStringLiteral("S")),
            (QStringList{"<div class=\"S space spaceNo_0\">", "<p>s0</p>", "<p>cancel</p>"}));
  EXPECT_EQ(html->HeaderCode(), QString());
  EXPECT_FALSE(QFileInfo::exists(Out() + QStringLiteral("/support/space")));

  // An ordinary area stops the same way.
  NewRun();
  claPageArea& plain = *AddArea(5);
  // The cancelling item is in space 0 and the other in space 1, which shows that the stop reaches
  // beyond the space in which it happened.
  AddItem(plain, 0, QStringLiteral("first"))->cancelsBuild = true;
  AddItem(plain, 1, QStringLiteral("second space"));
  plain.Export(*html, *site);
  EXPECT_EQ(Outline(), (QStringList{"<p>first</p>"}));
}

// The head code is compared as a whole, so a second pair of links would fail the test. The spaces
// of the two areas are 2 and 3: numbers 0 and 1 appear twice, number 2 once, and the shared class
// 5 times. The number is thus unique within an area but not within the page.
TEST_F(AreaExport, TwoSlideShowsOnAPageLinkTheSupportOnceAndEachCountsFromZero) {
  MultiSpace(*area, 2);
  claPageArea& second = *AddArea(3);
  MultiSpace(second, 3);
  area->Export(*html, *site);
  second.Export(*html, *site);
  EXPECT_EQ(html->HeaderCode(), QStringLiteral("<script type=\"text/javascript\" src=\"support/space/script.js\"></script>\n"
                                               "<link rel=\"stylesheet\" href=\"support/space/style.css\" type=\"text/css\">\n"));
  const QString body = html->BodyText();
  EXPECT_EQ(body.count(u" space spaceNo_0\""), 2);
  EXPECT_EQ(body.count(u" space spaceNo_1\""), 2);
  EXPECT_EQ(body.count(u" space spaceNo_2\""), 1);
  // Equal width and height: one class for every space of both areas.
  EXPECT_EQ(body.count(QStringLiteral("<div class=\"") + SpaceClass() + u' '), 5);
}

// The slide show's folder is looked at once a run; a later run brings a changed file back to what
// the program writes, so no page runs with a stale script.
TEST_F(AreaExport, TheSlideShowFolderIsCopiedOnceARunAndAStaleFileIsReplacedByTheNextRun) {
  MultiSpace(*area, 1);
  area->Export(*html, *site);
  const QString folder = Out() + QStringLiteral("/support/space");
  for (const char* name : {"script.js", "style.css", "buttonBack.svg", "buttonForward.svg"})
    EXPECT_EQ(Read(folder + u'/' + QLatin1String(name)),
              Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/space/") + QLatin1String(name)))
        << name;
  // The script is changed behind the run's back. The second slide show of the same run leaves the
  // change alone, as the folder was already dealt with, and the export after the new run replaces
  // it.
  WriteFile(folder + QStringLiteral("/script.js"), "// the site's own");
  claPageArea& second = *AddArea(3);
  MultiSpace(second, 1);
  second.Export(*html, *site);  // same run
  NewRun();
  // Checked after the new run is set up and before it exports, so it also shows that setting up a
  // run does not touch the folder; the copy belongs to the export of a slide show.
  EXPECT_EQ(Read(folder + QStringLiteral("/script.js")), QByteArray("// the site's own"));
  area->Export(*html, *site);  // a later run over the same output
  EXPECT_EQ(Read(folder + QStringLiteral("/script.js")), Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/space/script.js")));
  EXPECT_TRUE(html->HeaderCode().contains(u"support/space/script.js"));
}

// A button is centred in the height of the slides: top = (height - shown height of the picture) /
// 2. The default arrow gives (300 - 40) / 2 = 130 and a picture 30 high gives (300 - 30) / 2 =
// 135. Own pictures also state their size and reset border and margin, while the default button
// does neither.
TEST_F(AreaExport, NavigationButtonsByPictureSettings) {
  const qint64 png = project.Media().InsertMedia(claTestPng(40, 30), QStringLiteral("arrow.png"), QImage(), QString());
  const qint64 odd = project.Media().InsertMedia(claTestPng(41, 30), QStringLiteral("odd.png"), QImage(), QString());
  // At 160 high this picture is taller than the slides of the case that uses it, which takes the
  // top below zero.
  const qint64 tall = project.Media().InsertMedia(claTestPng(10, 160), QStringLiteral("tall.png"), QImage(), QString());
  const qint64 svg = project.Media().InsertMedia(claTestSvg(40, 30), QStringLiteral("arrow.svg"), QImage(), QString());
  const qint64 over = project.Media().InsertMedia(claTestPng(40, 30, Qt::green), QStringLiteral("over.png"), QImage(), QString());
  const qint64 down = project.Media().InsertMedia(claTestPng(40, 30, Qt::blue), QStringLiteral("down.png"), QImage(), QString());
  const qint64 text = project.Media().InsertMedia("not a picture", QStringLiteral("notes.txt"), QImage(), QString());
  const QString tail = QStringLiteral("position:absolute;\nleft:10px;\n");
  // The default back arrow is 80 pixels high and shows at half that in an area 300 high.
  const QString defaultCss = tail + QStringLiteral("top:130px;\ncursor:pointer;");
  const QString defaultSrc = QStringLiteral("support/space/buttonBack.svg");
  // Builds the rule for a button with an own picture from its size lines and its top. The top is
  // passed as text so that halves such as 142.5 and negative values can be written down as they
  // should appear.
  const auto own = [&](const char* size, const char* top) -> QString {
    return QLatin1String(size) + QStringLiteral("border:none;\nmargin:0;\n") + tail + QStringLiteral("top:") +
           QLatin1String(top) + QStringLiteral("px;\ncursor:pointer;");
  };
  const struct {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    QString css;
    QString src;
    QString suffix;      // after the registered class and the crossed class word
    QString attributes;  // after the class attribute
  } cases[] = {
      {"default", [](claDynamicVariables&) {}, defaultCss, defaultSrc, {}, {}},
      {"own raster picture", [&](claDynamicVariables& d) { d.Assign(u"MultiSpaceHasLeftPicture", true); d.Assign(u"MultiSpaceLeftPictureId", png); },
       own("width:40px;\nheight:30px;\n", "135"), MediaAddress("arrow.png"), {}, {}},
      {"own raster picture on a high-resolution site",
       [&](claDynamicVariables& d) {
         // On such a site a raster picture shows at half its pixels: 40 by 30 becomes 20 by 15,
         // and the top moves to (300 - 15) / 2 = 142.5. The fraction is kept and not rounded.
         project.Dyn().Assign(u"Retina", true);
         d.Assign(u"MultiSpaceHasLeftPicture", true);
         d.Assign(u"MultiSpaceLeftPictureId", png);
       },
       own("width:20px;\nheight:15px;\n", "142.5"), MediaAddress("arrow.png"), {}, {}},
      {"odd width halved",
       [&](claDynamicVariables& d) {
         // An odd side is halved without rounding as well: 41 / 2 = 20.5.
         project.Dyn().Assign(u"Retina", true);
         d.Assign(u"MultiSpaceHasLeftPicture", true);
         d.Assign(u"MultiSpaceLeftPictureId", odd);
       },
       own("width:20.5px;\nheight:15px;\n", "142.5"), MediaAddress("odd.png"), {}, {}},
      {"own SVG shows at its own size", [&](claDynamicVariables& d) { d.Assign(u"MultiSpaceHasLeftPicture", true); d.Assign(u"MultiSpaceLeftPictureId", svg); },
       own("width:40px;\nheight:30px;\n", "135"), MediaAddress("arrow.svg"), {}, {}},
      {"picture taller than the area",
       [&](claDynamicVariables& d) {
         // The item makes the slides 120 high despite the stored 20, so the top is (120 - 160) / 2
         // = -20. The negative value is written as it is, and the picture sticks out equally above
         // and below.
         d.Assign(u"Height", qint64(20));  // the slide's item reaches down to 120
         d.Assign(u"MultiSpaceHasLeftPicture", true);
         d.Assign(u"MultiSpaceLeftPictureId", tall);
       },
       own("width:10px;\nheight:160px;\n", "-20"), MediaAddress("tall.png"), {}, {}},
      {"switch on without a picture", [](claDynamicVariables& d) { d.Assign(u"MultiSpaceHasLeftPicture", true); }, defaultCss, defaultSrc, {}, {}},
      {"entry that is no picture", [&](claDynamicVariables& d) { d.Assign(u"MultiSpaceHasLeftPicture", true); d.Assign(u"MultiSpaceLeftPictureId", text); },
       defaultCss, defaultSrc, {}, {}},
      // A raster picture chosen but switched off: the default button keeps the default's half size.
      {"own raster picture switched off", [&](claDynamicVariables& d) { d.Assign(u"MultiSpaceLeftPictureId", png); }, defaultCss, defaultSrc, {}, {}},
      {"mouse-over picture",
       [&](claDynamicVariables& d) {
         // Each swap needs its switch and a picture. The mouse-down switch is on here but names no
         // picture, so it adds no attribute, and the class word for swapping comes from the
         // mouse-over picture alone.
         d.Assign(u"MultiSpaceHasLeftPicture", true);
         d.Assign(u"MultiSpaceLeftPictureId", png);
         d.Assign(u"MultiSpaceLeftPictureHoverChangePicture", true);
         d.Assign(u"MultiSpaceLeftPictureHoverPicture", over);
         d.Assign(u"MultiSpaceLeftPictureActiveChangePicture", true);  // with no picture
       },
       own("width:40px;\nheight:30px;\n", "135"), MediaAddress("arrow.png"), QStringLiteral(" changeImage"),
       QStringLiteral(" data-mouseoversrc=\"") + MediaAddress("over.png") + u'"'},
      {"mouse-down picture",
       [&](claDynamicVariables& d) {
         d.Assign(u"MultiSpaceHasLeftPicture", true);
         d.Assign(u"MultiSpaceLeftPictureId", png);
         d.Assign(u"MultiSpaceLeftPictureActiveChangePicture", true);
         d.Assign(u"MultiSpaceLeftPictureActivePicture", down);
       },
       own("width:40px;\nheight:30px;\n", "135"), MediaAddress("arrow.png"), QStringLiteral(" changeImage"),
       QStringLiteral(" data-mousedownsrc=\"") + MediaAddress("down.png") + u'"'},
      {"both swap pictures",
       [&](claDynamicVariables& d) {
         d.Assign(u"MultiSpaceHasLeftPicture", true);
         d.Assign(u"MultiSpaceLeftPictureId", png);
         d.Assign(u"MultiSpaceLeftPictureHoverChangePicture", true);
         d.Assign(u"MultiSpaceLeftPictureHoverPicture", over);
         d.Assign(u"MultiSpaceLeftPictureActiveChangePicture", true);
         d.Assign(u"MultiSpaceLeftPictureActivePicture", down);
       },
       own("width:40px;\nheight:30px;\n", "135"), MediaAddress("arrow.png"), QStringLiteral(" changeImage"),
       QStringLiteral(" data-mouseoversrc=\"") + MediaAddress("over.png") + QStringLiteral("\" data-mousedownsrc=\"") +
           MediaAddress("down.png") + u'"'},
      {"swap pictures of a default button",
       [&](claDynamicVariables& d) {
         // Swap pictures count together with an own picture. Here the own picture is not switched
         // on, so the default button appears without the swapping word and without the attributes.
         d.Assign(u"MultiSpaceLeftPictureHoverChangePicture", true);
         d.Assign(u"MultiSpaceLeftPictureHoverPicture", over);
       },
       defaultCss, defaultSrc, {}, {}},
      {"hidden controls", [](claDynamicVariables& d) { d.Assign(u"MultiSpaceHideControls", true); },
       defaultCss + QStringLiteral("\ndisplay:none;"), defaultSrc, {}, {}},
  };
  for (const auto& c : cases) {
    NewRun();
    // Two of the cases turn this project-wide setting on, so it is put back before the case's own
    // settings are applied. After them it would undo what the case asks for.
    project.Dyn().Assign(u"Retina", false);
    claPageArea& a = *AddArea(100 + int(&c - cases));
    MultiSpace(a, 1);
    // Without the page dots, the back and the forward button are the last two lines of the body,
    // and the back button can be read as the last line but one.
    a.Dyn().Assign(u"MultiSpaceShowPages", false);
    c.set(a.Dyn());
    a.Export(*html, *site);
    const QStringList lines = html->BodyText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << c.name;
    // The groups are the address, the registered class, whatever follows the fixed class word, and
    // the attributes after the class. The back button carries the word spaceNavigationRight, and
    // that crossing is part of the expected output.
    static const QRegularExpression img(
        QStringLiteral("^<img src=\"([^\"]*)\" alt=\"\" class=\"(spaceNavigationRight[0-9a-f]+) spaceNavigationRight([^\"]*)\"(.*)>$"));
    const QRegularExpressionMatch m = img.match(lines[lines.size() - 2]);
    ASSERT_TRUE(m.hasMatch()) << c.name << ": " << lines[lines.size() - 2].toStdString();
    EXPECT_EQ(m.captured(1), c.src) << c.name;
    EXPECT_EQ(Block(m.captured(2)), c.css) << c.name;
    EXPECT_EQ(m.captured(3), c.suffix) << c.name;
    EXPECT_EQ(m.captured(4), c.attributes) << c.name;
    // An own picture has to reach the output folder through the export itself. The default arrows
    // are left out here because they arrive with the copied support folder, which has its own
    // test.
    if (c.src != defaultSrc) {
      EXPECT_TRUE(QFileInfo::exists(Out() + u'/' + c.src)) << c.name;
    }
  }
}

// The forward button is the last line, with the word spaceNavigationLeft, and it stands 10 pixels
// from the right as the back button does from the left. Its top of 130 comes from the same sum,
// and hiding the controls keeps the element and adds display:none.
TEST_F(AreaExport, TheForwardButtonFollowsTheBackButtonWithTheCrossedClassWord) {
  MultiSpace(*area, 1);
  area->Dyn().Assign(u"MultiSpaceShowPages", false);
  area->Dyn().Assign(u"MultiSpaceHideControls", true);
  area->Export(*html, *site);
  const QStringList lines = html->BodyText().split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 2);
  static const QRegularExpression img(
      QStringLiteral("^<img src=\"support/space/buttonForward.svg\" alt=\"\" class=\"(spaceNavigationLeft[0-9a-f]+) spaceNavigationLeft\">$"));
  const QRegularExpressionMatch m = img.match(lines.last());
  ASSERT_TRUE(m.hasMatch()) << lines.last().toStdString();
  EXPECT_EQ(Block(m.captured(1)), QStringLiteral("position:absolute;\nright:10px;\ntop:130px;\ncursor:pointer;\ndisplay:none;"));
  EXPECT_TRUE(lines[lines.size() - 2].startsWith(u"<img src=\"support/space/buttonBack.svg\""));

  // Two areas with the same buttons share their classes.
  const qsizetype rules = site->Style->RuleCount();
  claPageArea& twin = *AddArea(3);
  MultiSpace(twin, 1);
  twin.Dyn().Assign(u"MultiSpaceShowPages", false);
  twin.Dyn().Assign(u"MultiSpaceHideControls", true);
  twin.Export(*html, *site);
  EXPECT_EQ(site->Style->RuleCount(), rules);
}

TEST_F(AreaExport, PageDotsOnePerSpaceWithTheFirstSelectedAndFilled) {
  const QString grey = QStringLiteral("rgba(0, 0, 0, 0.6)");
  const QString red = QStringLiteral("#ff0000");
  // Writes the expected element of one dot. The border has the colour in both states; the selected
  // dot adds a class word and a fill in the same colour. The blank in front of the fill belongs to
  // the expected text, and an unselected dot ends right behind the border's semicolon.
  const auto dot = [](int n, const QString& colour, bool selected) {
    return QStringLiteral("<div class=\"multiSpacePagesItem spaceNo_%1%2\" style=\"border-color:%3;%4\"></div>")
        .arg(n)
        .arg(selected ? QStringLiteral(" multiSpacePagesItemSelected") : QString())
        .arg(colour)
        .arg(selected ? QStringLiteral(" background-color:") + colour + u';' : QString());
  };
  // The width is that of the area, 1000. The strip is one line of output from this opening tag to
  // its closing tag, which lets a whole strip be compared as one string.
  const QString open = QStringLiteral("<div class=\"multiSpacePages\" style=\"width:1000px;\">");
  const struct {
    const char* name;
    int spaces;
    bool controls;
    bool dots;
    // An empty value leaves the setting untouched, so the case sees the colour the program takes
    // by default, the half-transparent grey.
    std::optional<claColor> colour;
    QStringList after;  // the lines after the spaces
  } cases[] = {
      {"three spaces, default colour", 3, false, true, {}, {open + dot(0, grey, true) + dot(1, grey, false) + dot(2, grey, false) + "</div>"}},
      {"one space, opaque red", 1, false, true, claColor(255, 0, 0), {open + dot(0, red, true) + "</div>"}},
      {"no space written", 0, false, true, {}, {open + "</div>"}},
      {"controls and dots", 1, true, true, {}, {"img", "img", open + dot(0, grey, true) + "</div>"}},
      {"neither", 2, false, false, {}, {}},
  };
  for (const auto& c : cases) {
    NewRun();
    claPageArea& a = *AddArea(100 + int(&c - cases));
    // With a count of 0 no space is written, yet the strip still appears, opened and closed with
    // no dot in it.
    MultiSpace(a, c.spaces);
    a.Dyn().Assign(u"MultiSpaceHasControls", c.controls);
    a.Dyn().Assign(u"MultiSpaceShowPages", c.dots);
    if (c.colour) a.Dyn().Assign(u"MultiSpacePagesColor", *c.colour);
    a.Export(*html, *site);
    QStringList after;
    // The image tags are cut down to a bare word, since their content is tested elsewhere and just
    // their number and place before the dots matter here. The lines of the spaces are skipped.
    for (const QString& line : Outline()) {
      if (line.startsWith(u"<img ")) after << QStringLiteral("img");
      else if (line.startsWith(u"<div class=\"multiSpacePages\"")) after << line;
    }
    EXPECT_EQ(after, c.after) << c.name;
    EXPECT_TRUE(html->BodyText().endsWith(u'\n')) << c.name;
  }
}

// --- Link-state styles of the blog and guestbook.

class LinkStyles : public AreaExport {
 protected:
  // Distinct colours, so that every entry's block tells which style it came from.
  void SetUp() override {
    // The base set-up has to run first, because it creates the area whose styles are coloured
    // here.
    AreaExport::SetUp();
    // A colour takes effect only together with its enabling switch, so both are set. The keys are
    // asked from the font, as each style stores its values under a prefix of its own, for example
    // BlogLinkColor and BlogLinkHoverColor.
    const auto colour = [](claFont& f, claColor c) {
      f.Dyn()->Assign(f.KeyOf(claFont::kColorEnabled), true);
      f.Dyn()->Assign(f.KeyOf(claFont::kColor), c);
    };
    claEffects& e = area->BlogLinkEffects();
    colour(area->BlogLinkFont(), claColor(1, 1, 1));
    colour(*static_cast<claFont*>(e.HoverFont), claColor(2, 2, 2));
    colour(*static_cast<claFont*>(e.ActiveFont), claColor(3, 3, 3));
    colour(*static_cast<claFont*>(e.VisitedFont), claColor(4, 4, 4));
  }
  // Returns the first colour of a block, or an empty string when the block has none, so a missing
  // colour shows up as a failed comparison.
  static QString ColourOf(const QString& block) {
    static const QRegularExpression re(QStringLiteral("color:(#[0-9a-f]{6});"));
    return re.match(block).captured(1);
  }
};

// By default the hover and active states use their own styles and the visited state does not. A
// state whose switch is off repeats the link style. The order link, visited, hover, active matters
// in CSS: the selectors weigh the same and the later rule wins, so with hover written before
// visited a visited link would lose its hover look.
TEST_F(LinkStyles, EachStateCarriesItsStyleWhenItsSwitchIsOnAndTheLinkStyleOtherwise) {
  const QString link = QStringLiteral("#010101"), hover = QStringLiteral("#020202"), active = QStringLiteral("#030303"),
                visited = QStringLiteral("#040404");
  const struct {
    const char* name;
    // The area is shared by the cases and keeps what was assigned to it. The case that looks at
    // the registered defaults must therefore stay first in the table; behind the others it would
    // see their switches.
    bool assign;  // false: the switches as the area registers them
    bool visitedOn, hoverOn, activeOn;
    QStringList colours;  // plain, link, visited, hover, active
  } cases[] = {
      {"the area's defaults", false, false, false, false, {link, link, link, hover, active}},
      {"all off", true, false, false, false, {link, link, link, link, link}},
      {"visited only", true, true, false, false, {link, link, visited, link, link}},
      {"all on", true, true, true, true, {link, link, visited, hover, active}},
  };
  for (const auto& c : cases) {
    NewRun();
    claDynamicVariables& d = area->Dyn();
    if (c.assign) {
      d.Assign(u"BlogLinkVisitedChangeFont", c.visitedOn);
      d.Assign(u"BlogLinkHoverChangeFont", c.hoverOn);
      d.Assign(u"BlogLinkActiveChangeFont", c.activeOn);
    }
    // This call returns the five rules as text for a given selector. The export call further down
    // registers the same declarations under a generated class name, and the loop compares the two.
    const QString rules = area->GetLinkStyle(QStringLiteral("a"), area->BlogLinkFont(), area->BlogLinkEffects());
    const QStringList blocks = rules.split(QStringLiteral("\n}\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(blocks.size(), 5) << c.name;
    const QStringList heads = {"a{\n", "a:link{\n", "a:visited{\n", "a:hover{\n", "a:active{\n"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(blocks[i].startsWith(heads[i])) << c.name << " " << i;
      EXPECT_TRUE(blocks[i].endsWith(u";\n")) << c.name << " " << i;  // the block's own line end, then an empty line
      EXPECT_EQ(ColourOf(blocks[i]), c.colours[i]) << c.name << " " << i;
    }

    const QString name = area->ExportLinkStyle(area->BlogLinkFont(), area->BlogLinkEffects(), QStringLiteral("blogLinkStyle"),
                                               *html, *site);
    EXPECT_TRUE(name.startsWith(u"blogLinkStyle")) << c.name;
    EXPECT_EQ(ColourOf(Block(name)), link) << c.name;
    const QStringList states = {"link", "visited", "hover", "active"};
    // Each state is registered as a rule of its own, named by the class, a colon and the state.
    // The index is shifted by one because the plain rule comes first in the expected colours.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ColourOf(Block(name + u':' + states[i])), c.colours[i + 1]) << c.name << " " << i;
    // The rule text and the registered blocks are the same declarations.
    EXPECT_EQ(Block(name) + u'\n', blocks[0].mid(3)) << c.name;
  }
}

// The second area gets the same colours through its stored keys and not through the font objects.
// Its visited style stays unset while the first area's is coloured; both still give one name,
// because the visited switch is off and that style does not enter the rules.
TEST_F(LinkStyles, ExportingTheSameStyleTwiceGivesOneNameAndNoNewRules) {
  const QString first = area->ExportLinkStyle(area->BlogLinkFont(), area->BlogLinkEffects(), QStringLiteral("blogLinkStyle"),
                                              *html, *site);
  const qsizetype rules = site->Style->RuleCount();
  claPageArea& other = *AddArea(3);
  other.Dyn().Assign(u"BlogLinkColorEnabled", true);
  other.Dyn().Assign(u"BlogLinkColor", claColor(1, 1, 1));
  for (const char16_t* key : {u"BlogLinkHoverColorEnabled", u"BlogLinkActiveColorEnabled"}) other.Dyn().Assign(key, true);
  other.Dyn().Assign(u"BlogLinkHoverColor", claColor(2, 2, 2));
  other.Dyn().Assign(u"BlogLinkActiveColor", claColor(3, 3, 3));
  EXPECT_EQ(other.ExportLinkStyle(other.BlogLinkFont(), other.BlogLinkEffects(), QStringLiteral("blogLinkStyle"), *html, *site),
            first);
  EXPECT_EQ(site->Style->RuleCount(), rules);
  EXPECT_EQ(site->Style->ExportStyle().count(QStringLiteral(".") + first + QStringLiteral(":hover")), 1);
}

// A missing size is looked up in the state's link template and then in the blog text. The link's
// own size of 18 serves the plain, link and visited rules. Hover and active have styles without a
// size and pass the link style by, ending at the blog text's 30. The guestbook's links end there
// too, and its text size of 40 is not used.
TEST_F(LinkStyles, UnsetAttributesComeFromTheLinkTemplatesThenTheBlogTextEvenForTheGuestbook) {
  area->BlogFont().Dyn()->Assign(u"BlogFontSizeEnabled", true);
  area->BlogFont().Dyn()->Assign(u"BlogFontSize", qint64(30));
  area->GuestbookFont().Dyn()->Assign(u"GuestbookFontSizeEnabled", true);
  area->GuestbookFont().Dyn()->Assign(u"GuestbookFontSize", qint64(40));
  // The link style has a size of its own, which its hover state does not take over.
  area->BlogLinkFont().Dyn()->Assign(u"BlogLinkSizeEnabled", true);
  area->BlogLinkFont().Dyn()->Assign(u"BlogLinkSize", qint64(18));
  // Collects the font sizes in the order of the rules, so the list reads plain, link, visited,
  // hover, active. A rule without a size would make the list shorter and shift the rest.
  const auto sizes = [](const QString& rules) {
    QStringList out;
    static const QRegularExpression re(QStringLiteral("font-size:(\\d+)px;"));
    for (auto it = re.globalMatch(rules); it.hasNext();) out << it.next().captured(1);
    return out;
  };
  EXPECT_EQ(sizes(area->GetLinkStyle(QStringLiteral("a"), area->BlogLinkFont(), area->BlogLinkEffects())),
            (QStringList{"18", "18", "18", "30", "30"}));
  EXPECT_EQ(sizes(area->GetLinkStyle(QStringLiteral("a"), area->GuestbookLinkFont(), area->GuestbookLinkEffects())),
            (QStringList{"30", "30", "30", "30", "30"}));
  const QString guestbook = area->ExportLinkStyle(area->GuestbookLinkFont(), area->GuestbookLinkEffects(),
                                                  QStringLiteral("guestbookLinkStyle"), *html, *site);
  EXPECT_TRUE(Block(guestbook + QStringLiteral(":hover")).contains(u"font-size:30px;"));
}

TEST_F(LinkStyles, TheStylesKeepTheirLinkTemplatesAndTheTemplatesGetTheirParentsBack) {
  claFontTemplates& t = project.FontTemplates();
  // The templates with the ids -1 to -4 are shared by the whole project and get a parent only for
  // the length of an export. Giving one of them a parent beforehand tells restoring the old value
  // from merely clearing it.
  claFont* sentinel = &area->GuestbookFont();  // an earlier parent the export must not lose
  t.GetFont(-2)->ParentFont = sentinel;
  // The area's styles keep the parents they have: the export chains faces of them instead.
  const auto styleParents = [&] {
    // Collects the parents of two link styles and of their three states, so that one comparison
    // before and after the export covers all eight pointers.
    std::vector<const claFont*> out;
    for (claFont* link : {&area->BlogH1Font(), &area->GuestbookLinkFont()}) out.push_back(link->ParentFont);
    for (claEffects* e : {&area->BlogH1Effects(), &area->GuestbookLinkEffects()})
      for (claItemPart* state : {e->HoverFont, e->ActiveFont, e->VisitedFont})
        out.push_back(static_cast<claFont*>(state)->ParentFont);
    return out;
  };
  const std::vector<const claFont*> before = styleParents();
  area->GetLinkStyle(QStringLiteral("h1 a"), area->BlogH1Font(), area->BlogH1Effects());
  area->ExportLinkStyle(area->GuestbookLinkFont(), area->GuestbookLinkEffects(), QStringLiteral("guestbookLinkStyle"), *html,
                        *site);
  EXPECT_EQ(styleParents(), before);
  // The project's templates serve every link of the site: no area's blog text stays their parent,
  // so deleting the area cannot leave them pointing at a deleted style.
  EXPECT_EQ(t.GetFont(-1)->ParentFont, nullptr);
  EXPECT_EQ(t.GetFont(-2)->ParentFont, sentinel);
  EXPECT_EQ(t.GetFont(-3)->ParentFont, nullptr);
  EXPECT_EQ(t.GetFont(-4)->ParentFont, nullptr);
  // The sentinel is a style of the area, so the pointer has to be taken back before the areas are
  // deleted in the next line; otherwise the template would keep the address of a deleted style.
  t.GetFont(-2)->ParentFont = nullptr;
  page->Area.clear();
  // Exporting the template after the area is gone follows its parents, if it has some left, and so
  // would touch the deleted style.
  EXPECT_TRUE(t.GetFont(-1)->Export(true).contains(u"color:#0000ff;"));
}

// --- The area's answers to the build.

class BuildAnswers : public AreaExport {
 protected:
  Journal journal;
  // Three spaces holding items 0.0, 1.0 1.1, 2.0, the first shown.
  void ThreeSpaces(claPageArea& a) {
    // Replaces whatever spaces the area had, which lets one test call it again for each case. The
    // first character of a name is the index of its space, so "1.1" goes to space 1. The search
    // texts have blanks at both ends to show that they are trimmed.
    a.Space.clear();
    for (const char* name : {"0.0", "1.0", "1.1", "2.0"}) {
      MarkerItem* item = AddItem(a, size_t(name[0] - '0'), QLatin1String(name));
      item->journal = &journal;
      item->searchText = QStringLiteral("  text ") + QLatin1String(name) + u' ';
    }
    a.SpacePos = 0;
  }
};

// The spaces that are not shown come first in rising order, and the shown one comes last: with
// space 1 shown the walk is 0.0, 2.0, 1.0, 1.1. Media, search text and cookies follow the same
// order, so the search text of a page depends on which space was shown.
TEST_F(BuildAnswers, ItemsAreWalkedOtherSpacesFirstThenTheShownOne) {
  const struct {
    qint64 shown;
    QStringList order;
  } cases[] = {
      {0, {"1.0", "1.1", "2.0", "0.0"}},
      {1, {"0.0", "2.0", "1.0", "1.1"}},
      {2, {"0.0", "1.0", "1.1", "2.0"}},
  };
  for (const auto& c : cases) {
    ThreeSpaces(*area);
    area->SpacePos = c.shown;
    journal.visits.clear();
    claUsedMedia used;
    area->UseMedia(used);
    QStringList expected;
    for (const QString& n : c.order) expected << QStringLiteral("media ") + n;
    EXPECT_EQ(journal.visits, expected) << c.shown;
    QStringList texts;
    // An item's text loses its blanks at the ends, so "  text 0.0 " counts as "text 0.0", and one
    // blank joins the items.
    for (const QString& n : c.order) texts << QStringLiteral("text ") + n;
    EXPECT_EQ(area->GetSearchIndexContent(), texts.join(u' ')) << c.shown;
    journal.visits.clear();
    EXPECT_FALSE(area->UseCookies());
    expected.replaceInStrings(QStringLiteral("media "), QStringLiteral("cookies "));
    EXPECT_EQ(journal.visits, expected) << c.shown;
  }
}

// The item without a text still takes its place in the joining: "one", an empty text and "two
// words" give two blanks in a row. An area without spaces gives an empty text and needs no
// cookies.
TEST_F(BuildAnswers, SearchTextKeepsABlankForEveryItemAndCookiesStopAtTheFirstItemThatNeedsThem) {
  AddItem(*area, 0, QStringLiteral("a"))->searchText = QStringLiteral("one");
  AddItem(*area, 0, QStringLiteral("b"));
  AddItem(*area, 0, QStringLiteral("c"))->searchText = QStringLiteral(" two words ");
  EXPECT_EQ(area->GetSearchIndexContent(), QStringLiteral("one  two words"));
  claPageArea& empty = *AddArea(3);
  EXPECT_EQ(empty.GetSearchIndexContent(), QString());
  EXPECT_FALSE(empty.UseCookies());

  // A counter on a space that is not shown needs the notice; the items after it are not asked.
  ThreeSpaces(*area);
  for (size_t s = 0; s < area->Space.size(); ++s)
    for (size_t i = 1; i < area->Space[s]->Item.size(); ++i) {
      // Counting starts at 1 because the first entry of a space's list is not one of the items the
      // tests add. The cast holds for the entries behind it, since ThreeSpaces has just filled the
      // area with marker items and nothing else.
      auto* item = static_cast<MarkerItem*>(area->Space[s]->Item[i].get());
      item->cookies = item->name == QLatin1String("1.1");
    }
  journal.visits.clear();
  EXPECT_TRUE(area->UseCookies());
  // Space 1 is walked before space 2 and before the shown space 0. The walk ends with the yes of
  // 1.1, and so 2.0 and 0.0 do not appear.
  EXPECT_EQ(journal.visits, (QStringList{"cookies 1.0", "cookies 1.1"}));
}

// A page build asks the items of the pages it builds whether they set cookies in its walk over
// them, once each where none does; the notice follows the site's answer, for an item on the built
// page or on one the run leaves alone.
TEST_F(BuildAnswers, ABuildAsksEachItemOnceForCookiesAndItsNoticeFollowsTheSitesAnswer) {
  // Two pages are set up and one is built. The item on the other page still has a say, because the
  // cookie notice speaks for the whole site.
  ThreeSpaces(*area);
  claPage* other = AddPage(5, 0, QStringLiteral("other"));
  other->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 6, QString()));
  AddItem(*other->Area.back(), 0, QStringLiteral("elsewhere"))->journal = &journal;
  std::vector<MarkerItem*> items;
  for (claPageArea* a : {area, other->Area.back().get()})
    for (const auto& space : a->Space)
      for (size_t i = 1; i < space->Item.size(); ++i) items.push_back(static_cast<MarkerItem*>(space->Item[i].get()));
  project.Dyn().Assign(u"CookiesShowWarning", qint64(1));
  const struct {
    const char* sets;
    bool shown;
  } cases[] = {{"", false}, {"1.1", true}, {"elsewhere", true}, {"", false}};
  // The table ends with the same case it began with. That last run follows two in which the notice
  // was shown, so an answer kept from an earlier build would be caught.
  for (const auto& c : cases) {
    for (MarkerItem* item : items) item->cookies = item->name == QLatin1String(c.sets);
    journal.visits.clear();
    const claExportedPages out = claExportPages(project, temp.path() + QStringLiteral("/site"), {page});
    ASSERT_EQ(out.files.size(), 1) << c.sets;
    const QString document = QString::fromUtf8(Read(out.files.front()));
    EXPECT_EQ(document.contains(QStringLiteral("var cookiesWarningMessage")), c.shown) << c.sets;
    // Once an item has said yes the rest need not be asked, so the full list can be expected only
    // where none sets cookies.
    if (c.shown) continue;
    // Media questions land in the same journal and are filtered out. Sorting leaves the order of
    // the pages open, while a repeated question would still show as a double entry.
    QStringList asked = journal.visits.filter(QStringLiteral("cookies "));
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"cookies 0.0", "cookies 1.0", "cookies 1.1", "cookies 2.0", "cookies elsewhere"}));
  }
}

// The numbers 11 to 17 are seven distinct settings, each of which must count once. The slide show
// is off and no guestbook is switched on, yet their pictures count, as does the item in a space
// that is not shown. A picture that is merely stored in a setting is thus still in use and not
// free for removal.
TEST_F(BuildAnswers, MediaCountsTheBackgroundItemsButtonPicturesAndGuestbookButtonEvenWhenUnused) {
  claDynamicVariables& d = area->Dyn();
  d.Assign(u"BackgroundImage", qint64(11));
  d.Assign(u"MultiSpaceLeftPictureId", qint64(12));
  d.Assign(u"MultiSpaceLeftPictureHoverPicture", qint64(13));
  d.Assign(u"MultiSpaceRightPictureId", qint64(14));
  d.Assign(u"MultiSpaceRightPictureActivePicture", qint64(15));
  d.Assign(u"GuestbookButtonHoverPicture", qint64(16));
  AddItem(*area, 1)->Dyn().Assign(u"BackgroundImage", qint64(17));
  claUsedMedia used;
  area->UseMedia(used);
  for (qint64 id = 11; id <= 17; ++id) EXPECT_EQ(used.GetCounter(id), 1) << id;
  EXPECT_FALSE(d.GetBool(u"MultiSpace"));

  // Ids of 0 count nothing.
  claUsedMedia none;
  // An unset picture is stored as 0, and the walk must not count that as a medium.
  AddArea(3)->UseMedia(none);
  EXPECT_EQ(none.GetCounter(0), 0);
}

// The search looks at the shown space of the area and then at the templates, one after the other.
// Templates may name each other, as 70 on 71 and 71 on 70, or themselves, so the search has to end
// on a ring and still find a cart that sits further along it.
TEST_F(BuildAnswers, ACartCountsInTheShownSpaceOfTheAreaOrOfATemplateOnItsChain) {
  const struct {
    const char* name;
    // Runs after the loop has made a new area, and the functions reach that area through the
    // fixture's member. A pointer taken when the table was built would refer to an area that has
    // been deleted since.
    std::function<void()> build;
    bool expected;
  } cases[] = {
      {"no cart", [] {}, false},
      {"cart in the shown space", [&] { AddItem<CartItem>(*area, 0); }, true},
      {"cart only in a space that is not shown", [&] { AddItem<CartItem>(*area, 1); }, false},
      {"cart on the template", [&] {
         AddItem<CartItem>(*AddTemplate(70), 0);
         area->Dyn().Assign(u"TemplateArea", qint64(70));
       }, true},
      {"cart two templates down", [&] {
         // The area stands on 70 and 70 stands on 71, so the cart is found only if the search goes
         // past the first template.
         AddTemplate(70, 71);
         AddItem<CartItem>(*AddTemplate(71), 0);
         area->Dyn().Assign(u"TemplateArea", qint64(70));
       }, true},
      {"a template id that names no template", [&] { area->Dyn().Assign(u"TemplateArea", qint64(99)); }, false},
      {"templates naming each other, no cart", [&] {
         AddTemplate(70, 71);
         AddTemplate(71, 70);
         area->Dyn().Assign(u"TemplateArea", qint64(70));
       }, false},
      {"templates naming each other, cart on the second", [&] {
         AddTemplate(70, 71);
         // Template 70 has no items here. The search must get from it to 71 before it notices that
         // the chain leads back to 70.
         AddItem<CartItem>(*AddTemplate(71, 70), 0);
         area->Dyn().Assign(u"TemplateArea", qint64(70));
       }, true},
      {"a template naming itself", [&] {
         AddTemplate(70, 70);
         area->Dyn().Assign(u"TemplateArea", qint64(70));
       }, false},
      {"the placeholder of a cart record exports no cart", [&] {
         while (area->Space.empty()) area->Space.push_back(std::make_unique<claSpace>(area));
         area->Space[0]->Item.push_back(claItemNotSupported::NewPending(&project, std::make_unique<claDynamicVariables>(&project), QStringLiteral("Cart")));
       }, false},
  };
  for (const auto& c : cases) {
    // Keeps the first entry of the template list and drops the templates of the case before, since
    // the same ids 70 and 71 are used again with other contents.
    project.TemplateArea.resize(1);
    page->Area.clear();
    // Puts an empty first entry into the list, so the new area stands at index 1. Walks over this
    // list have to cope with a null entry.
    page->Area.push_back(nullptr);
    area = AddArea(2);
    c.build();
    EXPECT_EQ(area->GetHasCart(), c.expected) << c.name;
  }
}

// The built-in arrows measure 40 by 80 and the exported drawings 20 by 40. The button test takes
// the shown height of 40 for its top of 130, so a new drawing of another size would change that
// figure too.
TEST(MultiSpacePictures, TheDefaultArrowsAreBuiltIntoTheDocumentLibrary) {
  for (const QImage& picture : {claPageArea::picMultiSpaceBack(), claPageArea::picMultiSpaceForward()}) {
    EXPECT_EQ(picture.height(), 80);
    EXPECT_EQ(picture.width(), 40);
  }
  // The exported default buttons are the same drawing at half the size.
  for (const char* name : {"buttonBack.svg", "buttonForward.svg"}) {
    QFile svg(QStringLiteral(SOLVANTO_DATA_FOLDER "/space/") + QLatin1String(name));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << name;
    // The size is looked for as literal text in the drawing, so a file that states the same size
    // in another spelling or order would fail here.
    EXPECT_TRUE(svg.readAll().contains("width=\"20\" height=\"40\"")) << name;
  }
}
