// The wrapper every page item stands in on an exported page.
#include "BuildFixture.h"
#include "TestAnimationTrigger.h"
#include "claBackground.h"
#include "claException.h"
#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <functional>

namespace {
// An item type that writes one line of content and remembers the size it was given.
class ContentItem : public claPageItem {
 public:
  qint64 width = -1, height = -1;
  bool fail = false;

 protected:
  void Event_Export(claHtmlFile& file, claCreateWebsite&, qint64 w, qint64 h) override {
    width = w;
    height = h;
    if (fail) throw claIOException(QStringLiteral("content failed"));
    file.WriteLine(QStringLiteral("<p>content %1x%2</p>").arg(w).arg(h));
  }
};

const QString kContentCss = QStringLiteral("width:100%;\nheight:100%;\nposition:relative;");
// What the item's parts add at their defaults: no padding, a transparent background, a border of
// width 0.
const QString kPartsCss = QStringLiteral(
    "padding:0px 0px 0px 0px;\nbackground-color:transparent;\nbackground-image:none;\n"
    "border-width:0px;\nborder-style:solid;\nborder-color:#000000;\n");

QString Rule(const QString& name, const QString& block) {
  return QStringLiteral(".") + name + QStringLiteral(" {\n\t") + QString(block).replace(QStringLiteral("\n"), QStringLiteral("\n\t")) +
         QStringLiteral("\n}\n");
}

class ItemExport : public BuildFixture {
 protected:
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    page = AddPage(1, 0, QStringLiteral("index"));
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    area = page->Area.back().get();
    NewRun();
  }
  // A fresh build run with an empty registry and document.
  void NewRun() {
    html.reset();
    file.reset();
    site = Context();
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  }
  template <class T = ContentItem>
  std::unique_ptr<T> NewItem(qint64 id, qint64 width = 200, qint64 height = 100) {
    auto item = claPageItem::New<T>(&project, std::make_unique<claDynamicVariables>(&project), id);
    item->Dyn().Assign(u"Left", qint64(10));
    item->Dyn().Assign(u"Top", qint64(20));
    item->Dyn().Assign(u"Width", width);
    item->Dyn().Assign(u"Height", height);
    return item;
  }
  // The classes of the wrapper start tag in the body, in order.
  QStringList WrapperClasses() const {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^<div class=\"([^\"]*)\"")).match(html->BodyText());
    return m.captured(1).split(u' ');
  }
  QString ContentClass() const {
    static const QRegularExpression tag(QStringLiteral("<div class=\"(itemContent[^\"]*)\">$"),
                                        QRegularExpression::MultilineOption);
    return tag.match(html->BodyText()).captured(1);
  }
};
}  // namespace

TEST_F(ItemExport, WrapperCssOfATableOfSettings) {
  const QString base = QStringLiteral("position:absolute;\nleft:10px;\ntop:20px;\nwidth:200px;\nheight:100px;\nmargin:0px;\n");
  const auto rotate = [](int deg) {
    QString css;
    for (const char* p : {"", "-webkit-", "-moz-", "-o-", "-ms-"})
      css += QLatin1String(p) + QStringLiteral("transform: rotate(%1deg);\n").arg(deg);
    return css;
  };
  const auto opacity = [](const char* fraction, int percent) {
    return QStringLiteral("opacity:%1;\n-ms-filter:\"alpha (opacity=%2)\";\nfilter:alpha (opacity=%2);\n")
        .arg(QLatin1String(fraction))
        .arg(percent);
  };
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    QString css;
    QString rotationClass;
  };
  const Case cases[] = {
      {"defaults", [](claDynamicVariables&) {}, base + kPartsCss, {}},
      {"opacity 99", [](claDynamicVariables& d) { d.Assign(u"Opacity", qint64(99)); }, base + opacity("0.99", 99) + kPartsCss, {}},
      {"opacity 50", [](claDynamicVariables& d) { d.Assign(u"Opacity", qint64(50)); }, base + opacity("0.5", 50) + kPartsCss, {}},
      {"opacity 7", [](claDynamicVariables& d) { d.Assign(u"Opacity", qint64(7)); }, base + opacity("0.07", 7) + kPartsCss, {}},
      {"opacity 0", [](claDynamicVariables& d) { d.Assign(u"Opacity", qint64(0)); }, base + opacity("0", 0) + kPartsCss, {}},
      {"opacity above the range writes nothing", [](claDynamicVariables& d) { d.Assign(u"Opacity", qint64(250)); },
       base + kPartsCss, {}},
      {"rotation 360", [&](claDynamicVariables& d) { d.Assign(u"Rotation", qint64(360)); }, base + rotate(360) + kPartsCss,
       QStringLiteral("styleRotate_360deg")},
      {"rotation 1 with opacity", [&](claDynamicVariables& d) {
         d.Assign(u"Rotation", qint64(1));
         d.Assign(u"Opacity", qint64(10));
       },
       base + opacity("0.1", 10) + rotate(1) + kPartsCss, QStringLiteral("styleRotate_1deg")},
      {"border and padding shrink the content box",
       [](claDynamicVariables& d) {
         d.Assign(u"PaddingLeft", qint64(5));
         d.Assign(u"PaddingRight", qint64(6));
         d.Assign(u"PaddingTop", qint64(7));
         d.Assign(u"PaddingBottom", qint64(8));
         d.Assign(u"BorderLeftWidth", qint64(1));
         d.Assign(u"BorderRightWidth", qint64(2));
         d.Assign(u"BorderTopWidth", qint64(3));
         d.Assign(u"BorderBottomWidth", qint64(4));
       },
       QStringLiteral("position:absolute;\nleft:10px;\ntop:20px;\nwidth:186px;\nheight:78px;\nmargin:0px;\n"
                      "padding:7px 6px 8px 5px;\nbackground-color:transparent;\nbackground-image:none;\n"
                      "border-width:3px 2px 4px 1px;\nborder-style:solid;\nborder-color:#000000;\n"),
       {}},
  };
  for (const Case& c : cases) {
    NewRun();
    auto item = NewItem(42);
    c.set(item->Dyn());
    item->CallExport(*html, *site);
    const QStringList classes = WrapperClasses();
    ASSERT_GE(classes.size(), 2) << c.name;
    EXPECT_TRUE(classes[0].startsWith(u"pageItem")) << c.name;
    EXPECT_EQ(classes[1], QStringLiteral("pageItem42")) << c.name;
    EXPECT_EQ(classes.value(2), c.rotationClass) << c.name;
    EXPECT_EQ(site->Style->ExportStyle().toStdString(),
              QString(Rule(classes[0], c.css.trimmed()) + Rule(ContentClass(), kContentCss)).toStdString())
        << c.name;
  }
}

// Items of one run whose paddings and borders differ from the item before, and come back to it:
// each wrapper gets the block it gets in a run of its own (the block names its class).
TEST_F(ItemExport, EachItemOfARunWritesItsOwnPaddingAndBorder) {
  const std::function<void(claDynamicVariables&)> steps[] = {
      [](claDynamicVariables&) {},
      [](claDynamicVariables& d) { d.Assign(u"PaddingTop", qint64(3)); },
      [](claDynamicVariables& d) { d.Assign(u"PaddingLeft", qint64(3)); },
      [](claDynamicVariables&) {},
      [](claDynamicVariables& d) { d.Assign(u"BorderRightWidth", qint64(2)); },
      [](claDynamicVariables& d) {
        d.Assign(u"BorderRightWidth", qint64(2));
        d.Assign(u"BorderRightColor", claColor(255, 0, 0));
      },
      [](claDynamicVariables& d) { d.Assign(u"BorderBottomColor", claColor(0, 0, 255, 128)); },
      [](claDynamicVariables&) {},
  };
  const auto wrapperOf = [&](int step, claCreateWebsite& run) {
    auto item = NewItem(50 + step);
    steps[step](item->Dyn());
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
    item->CallExport(*html, run);
    return WrapperClasses().value(0);
  };
  const std::unique_ptr<claCreateWebsite> shared = Context();
  for (int step = 0; step < int(std::size(steps)); ++step) {
    const QString inRun = wrapperOf(step, *shared);
    const std::unique_ptr<claCreateWebsite> alone = Context();
    EXPECT_EQ(inRun, wrapperOf(step, *alone)) << "step " << step;
  }
  EXPECT_EQ(shared->Style->RuleCount(), 7);  // six blocks and the content's
}

TEST_F(ItemExport, TheTypeWritesItsContentInsideTheContentElementAtTheContentSize) {
  auto item = NewItem(42);
  item->Dyn().Assign(u"PaddingLeft", qint64(4));
  item->Dyn().Assign(u"BorderBottomWidth", qint64(3));
  item->CallExport(*html, *site);
  EXPECT_EQ(item->width, 196);
  EXPECT_EQ(item->height, 97);
  const QStringList lines = html->BodyText().split(u'\n');
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[1], QStringLiteral("<div class=\"") + ContentClass() + QStringLiteral("\">"));
  EXPECT_EQ(lines.mid(2), (QStringList{"<p>content 196x97</p>", "</div>", "</div>", ""}));
}

TEST_F(ItemExport, ThePlaceholderOfAnUnknownTypeGivesAnEmptyWrapperWithItsHooks) {
  PlaceItem(project, *area, QStringLiteral("Intro"));
  auto item = claItemFactory::Create(QStringLiteral("FromTheFuture"), &project, std::make_unique<claDynamicVariables>(&project));
  item->Dyn().Assign(u"Id", qint64(9));
  item->Dyn().Assign(u"HasAnimationMouseOver", true);
  item->Dyn().Assign(u"AnimationMouseOver", QStringLiteral("Intro"));
  item->CallExport(*html, *site);
  const QStringList lines = html->BodyText().split(u'\n');
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[0].contains(u" pageItem9\">"));
  EXPECT_EQ(lines[1], QStringLiteral("<div class=\"") + ContentClass() + QStringLiteral("\">"));
  EXPECT_EQ(lines.mid(2), (QStringList{"</div>", "</div>", ""}));
  EXPECT_EQ(html->JavaScriptDocumentReady(), QStringLiteral("\t$('.pageItem9').mouseenter(function(){ if (window.animationIntro) animationIntro(); });\n"));
}

TEST_F(ItemExport, EqualBoxesShareTheWrapperClassAndThePerItemClassTellsThemApart) {
  auto a = NewItem(42);
  auto b = NewItem(43);
  auto c = NewItem(44, 300);
  a->CallExport(*html, *site);
  const QStringList first = WrapperClasses();
  const QString content = ContentClass();
  html = std::make_unique<claHtmlFile>(file.get(), page, &project);  // same run, fresh document
  b->CallExport(*html, *site);
  EXPECT_EQ(WrapperClasses(), (QStringList{first[0], "pageItem43"}));
  EXPECT_EQ(ContentClass(), content);
  html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  c->CallExport(*html, *site);
  EXPECT_NE(WrapperClasses()[0], first[0]);
  EXPECT_EQ(ContentClass(), content);
  EXPECT_EQ(site->Style->RuleCount(), 3);
}

// The id alone is the link target: an "<a name>" anchor beside it is invalid HTML.
TEST_F(ItemExport, HtmlIdGivesTheIdAndOnlyIdentifierCharactersReachThePage) {
  const struct {
    const char* name;
    const char* stored;
    const char* written;  // empty: no id attribute
  } cases[] = {
      {"empty", "", ""},
      {"plain identifier kept as it is", "Intro_2-b", "Intro_2-b"},
      {"attribute break-out", "x\" onmouseover=\"alert(1)", "xonmouseoveralert1"},
      {"markup", "a'><script>alert(1)</script>", "ascriptalert1script"},
      {"nothing but unsafe characters", "\"<>& \r\n", ""},
  };
  for (const auto& c : cases) {
    NewRun();
    auto item = NewItem(42);
    item->Dyn().Assign(u"HtmlId", QString::fromUtf8(c.stored));
    item->CallExport(*html, *site);
    const QString body = html->BodyText();
    const QStringList lines = body.split(u'\n');
    const QString written = QString::fromUtf8(c.written);
    if (written.isEmpty()) {
      EXPECT_FALSE(body.contains(u" id=")) << c.name;
      EXPECT_FALSE(body.contains(u"<a ")) << c.name;
    } else {
      EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\" id=\"") + written + QStringLiteral("\">"))) << c.name;
      EXPECT_TRUE(lines[1].startsWith(QStringLiteral("<div class=\"itemContent"))) << c.name;
    }
    EXPECT_FALSE(body.contains(u"<a ")) << c.name;
    EXPECT_FALSE(body.contains(u"<script")) << c.name;
    EXPECT_EQ(body.count(u'"'), 2 * 2 + (written.isEmpty() ? 0 : 2)) << c.name;  // two class values and the id
  }
}

TEST_F(ItemExport, AVideoBackgroundComesFirstInsideTheWrapperBeforeTheContent) {
  const qint64 clip = project.Media().InsertMedia("webm", QStringLiteral("clip.webm"), QImage(), QString());
  auto item = NewItem(42);
  item->Dyn().Assign(u"HtmlId", QStringLiteral("top"));
  item->Dyn().Assign(u"BackgroundHasVideo", true);
  item->Dyn().Assign(u"BackgroundVideoId", clip);
  item->CallExport(*html, *site);
  // The layer as the background makes it for this page: the same classes and addresses.
  QString video;
  item->Background().Export(*html, *site, false, &video);
  ASSERT_TRUE(video.contains(u"<video"));
  const QString body = html->BodyText();
  const qsizetype wrapperEnd = body.indexOf(u'\n') + 1;
  EXPECT_EQ(body.mid(wrapperEnd, video.size()), video);
  EXPECT_EQ(body.mid(wrapperEnd + video.size()).section(u'\n', 0, 0),
            QStringLiteral("<div class=\"") + ContentClass() + QStringLiteral("\">"));

  // Without the video the content opens the line; a stale layer of an earlier run is not repeated.
  NewRun();
  item->Dyn().Assign(u"BackgroundHasVideo", false);
  item->CallExport(*html, *site);
  EXPECT_TRUE(html->BodyText().section(u'\n', 1, 1).startsWith(u"<div class=\"itemContent"));
  EXPECT_FALSE(html->BodyText().contains(u"<video"));
}

TEST_F(ItemExport, MouseHooksOnlyForAnimationsWhoseTriggerIsOnThePage) {
  claPageArea& t = *project.TemplateArea.emplace_back(std::make_unique<claPageArea>(&project, nullptr, 70, QStringLiteral("T")));
  PlaceItem(project, *area, QStringLiteral("Intro"));
  PlaceItem(project, *area, QStringLiteral("fade-in"));
  PlaceItem(project, t, QStringLiteral("Footer"));
  area->Dyn().Assign(u"TemplateArea", qint64(70));
  const QString enter = QStringLiteral("\t$('.pageItem42').mouseenter(function(){ if (window.%1) %1(); });\n");
  const QString leave = QStringLiteral("\t$('.pageItem42').mouseleave(function(){ if (window.%1) %1(); });\n");
  const struct {
    const char* name;
    bool over;
    const char* overName;
    bool out;
    const char* outName;
    QString script;
  } cases[] = {
      {"over", true, "Intro", false, "", enter.arg("animationIntro")},
      {"out", false, "", true, "Intro", leave.arg("animationIntro")},
      {"both, in this order", true, "Intro", true, "Footer", enter.arg("animationIntro") + leave.arg("animationFooter")},
      {"flag off, name on the page", false, "Intro", false, "Intro", {}},
      {"name no trigger on the page carries", true, "Intro2", true, "Intro2", {}},
      {"trigger in the template area the page's area uses", true, "Footer", false, "", enter.arg("animationFooter")},
      {"other letter case calls the trigger's function", true, "INTRO", false, "", enter.arg("animationIntro")},
      {"hyphen becomes a script identifier", true, "fade-in", false, "", enter.arg("animationfade$in")},
      {"script break-out cannot name a trigger", true, "Intro');alert(1);//", false, "", {}},
      {"unsafe characters are dropped before the lookup", true, "In\"tro", false, "", enter.arg("animationIntro")},
      {"empty name with the flag on", true, "", true, "", {}},
  };
  for (const auto& c : cases) {
    NewRun();
    auto item = NewItem(42);
    item->Dyn().Assign(u"HasAnimationMouseOver", c.over);
    item->Dyn().Assign(u"AnimationMouseOver", QString::fromUtf8(c.overName));
    item->Dyn().Assign(u"HasAnimationMouseOut", c.out);
    item->Dyn().Assign(u"AnimationMouseOut", QString::fromUtf8(c.outName));
    item->CallExport(*html, *site);
    EXPECT_EQ(html->JavaScriptDocumentReady().toStdString(), c.script.toStdString()) << c.name;
  }
}

TEST_F(ItemExport, AFailingTypeEndsTheExportAndLeavesWhatWasWritten) {
  auto item = NewItem(42);
  item->fail = true;
  item->Dyn().Assign(u"HasAnimationMouseOver", true);
  item->Dyn().Assign(u"AnimationMouseOver", QStringLiteral("Intro"));
  PlaceItem(project, *area, QStringLiteral("Intro"));
  EXPECT_THROW(item->CallExport(*html, *site), claIOException);
  EXPECT_EQ(html->BodyText().count(u'\n'), 2);  // wrapper and content start tags, nothing closed
  EXPECT_TRUE(html->JavaScriptDocumentReady().isEmpty());
  EXPECT_EQ(site->Style->RuleCount(), 2);
}

TEST_F(ItemExport, GoldenBodyOfOneItem) {
  PlaceItem(project, *area, QStringLiteral("Intro"));
  auto item = NewItem(42, 240, 120);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"HtmlId", QStringLiteral("welcome"));
  d.Assign(u"Opacity", qint64(85));
  d.Assign(u"Rotation", qint64(15));
  d.Assign(u"PaddingLeft", qint64(10));
  d.Assign(u"PaddingRight", qint64(10));
  d.Assign(u"BorderTopWidth", qint64(2));
  d.Assign(u"BorderBottomWidth", qint64(2));
  d.Assign(u"HasBackgroundColor", true);
  d.Assign(u"BackgroundColor", claColor(255, 240, 200));
  d.Assign(u"HasAnimationMouseOver", true);
  d.Assign(u"AnimationMouseOver", QStringLiteral("Intro"));
  item->CallExport(*html, *site);
  const QString actual = html->BodyText() + QStringLiteral("--- document ready\n") + html->JavaScriptDocumentReady() +
                         QStringLiteral("--- style\n") + site->Style->ExportStyle();

  const QString path = QStringLiteral(SOLVANTO_TESTS_DIR "/export/golden/item_body.html");
  if (qEnvironmentVariableIsSet("SOLVANTO_UPDATE_GOLDEN")) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(actual.toUtf8());
    return;
  }
  EXPECT_EQ(actual.toStdString(), QString::fromUtf8(Read(path)).toStdString())
      << "golden " << path.toStdString() << " (SOLVANTO_UPDATE_GOLDEN=1 rewrites it)";
}
