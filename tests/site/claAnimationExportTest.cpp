// The page script of animations: what triggers register while a page is exported, and what the
// page gets at its end.
#include "TestAnimationTrigger.h"
#include "claAnimation.h"
#include "claCreateWebsite.h"
#include "claExportPages.h"
#include "claException.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPage.h"
#include "claSiteFixtures.h"
#include "claTextFile.h"
#include "claTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString kTab = QStringLiteral("\t");

class AnimationExport : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  claPage* page = nullptr;  // /about/team.html
  claPageArea* area = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;
  claAnimation& service = project.Animation();

  void SetUp() override {
    Add(1, 0, QStringLiteral("index"), true);
    Add(2, 1, QStringLiteral("about"), true);
    page = Add(3, 2, QStringLiteral("team"));
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
    area = page->Area.back().get();
    Open(page);
  }
  claPage* Add(qint64 id, qint64 parent, const QString& name, bool subPages = false) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, name));
    project.Page.back()->Dyn().Assign(u"HasSubPages", subPages);
    return project.Page.back().get();
  }
  void Open(claPage* p) {
    if (!site)
      site = std::make_unique<claCreateWebsite>(&project, temp.path() + QStringLiteral("/out"), BuildKind::Preview);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(p), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), p, &project);
  }
  // An item of the area with that HTML id; its object id.
  qint64 Object(const QString& htmlId, claPageArea* in = nullptr) {
    TestTriggerItem* item = PlaceItem(project, in ? *in : *area, QString());
    item->Dyn().Assign(u"HtmlId", htmlId);
    return item->Dyn().GetInt(u"Id");
  }
  // A step line: object, HTML id, kind, start, delay, options.
  static QString Step(qint64 id, const QString& htmlId, const QString& kind, const QString& start, const QString& delay,
                      const QString& options) {
    return QStringList{QString::number(id), htmlId, kind, start, delay, options}.join(u'\n');
  }
  static QString Value(const QString& repeat, const QStringList& steps) {
    return (QStringList{repeat} + steps).join(u'\r');
  }
  // What the triggers registered for the page being written.
  const claAnimationScript& Script() const { return html->Animations; }
  void Register(const QString& value, const QString& event = QStringLiteral("load"), bool once = false,
                const QString& name = QStringLiteral("intro")) {
    service.AddFunction(*html, *site, value, event, once, name);
  }
};
}  // namespace

// The example of a repeating animation with a step that runs with the previous one.
TEST_F(AnimationExport, StepsNestByTheirStartAndObjectsShownFirstStartHidden) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  const qint64 txt = Object(QStringLiteral("txt1"));
  Register(Value(QStringLiteral("1"),
                 {Step(pic, QStringLiteral("pic1"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("sound\t\tduration\t2")),
                  Step(txt, QStringLiteral("txt1"), QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("0.5"),
                       QStringLiteral("sound\t\teasing\tease\tdirection\tleft")),
                  Step(pic, QStringLiteral("pic1"), QStringLiteral("13"), QStringLiteral("0"), QStringLiteral("1"),
                       QStringLiteral("sound\t\ttimes\t4"))}),
           QStringLiteral("inview"), true);

  EXPECT_EQ(Script().HiddenList.toStdString(), "\thideObject($('#pic1'));\n\thideObject($('#txt1'));\n");
  EXPECT_EQ(Script().FunctionList.toStdString(),
            "function animationintro() {\n"
            "\tvar functionName=arguments.callee.toString().substr(9, arguments.callee.toString().indexOf('()')-9);\n"
            "\tif(animationRunning[functionName]!=true){\n"
            "\t\tanimationRunning[functionName]=true;\n"
            "\t\tanimation('pic1', 2, 0, {sound: '', duration: '2'});\n"
            "\t\tanimation('txt1', 4, 0.5, {sound: '', easing: 'ease', direction: 'left'}, function(){\n"
            "\t\t\tanimation('pic1', 13, 1, {sound: '', times: '4'}, function(){\n"
            "\t\t\t\tanimationRunning[functionName]=false;\n"
            "\t\t\t\tanimationintro();\n"
            "\t\t\t});\n"
            "\t\t});\n"
            "\t}\n"
            "}\n\n\n");
  EXPECT_EQ(Script().EventId, QStringList{QStringLiteral("intro")});
  EXPECT_EQ(Script().EventFunction, QStringList{QStringLiteral("animationintro")});

  service.Export(*html, *site);
  const QString script = site->GetSupportFolder() + QStringLiteral("/animation.js");
  EXPECT_TRUE(QFileInfo::exists(script));
  EXPECT_EQ(html->HeaderCode().toStdString(), "<script type=\"text/javascript\" src=\"../support/animation.js\"></script>\n");
  EXPECT_EQ(html->JavaScriptDocumentReady().toStdString(),
            "\t\thideObject($('#pic1'));\n\thideObject($('#txt1'));\n\n"
            "\taddCameIntoViewEvent($('#intro'), function(evt){\n"
            "\t\tremoveCameIntoViewEvent($(this));\n"
            "\t\tanimationintro();\n"
            "\t\tevt.stopPropagation();\n"
            "\t});\n");
  EXPECT_TRUE(html->JavaScript().startsWith(QStringLiteral("function animationintro() {\n")));
  EXPECT_TRUE(html->JavaScript().endsWith(QStringLiteral("\t}\n}\n")));  // trimmed, then the line's end

  // Emptied for the next page: a second Export writes nothing more.
  EXPECT_TRUE(Script().FunctionList.isEmpty() && Script().HiddenList.isEmpty() && Script().EventId.isEmpty() &&
              Script().EventEvent.isEmpty() && Script().EventFunction.isEmpty() && Script().EventStartOnce.empty());
  const QString head = html->HeaderCode(), ready = html->JavaScriptDocumentReady(), js = html->JavaScript();
  service.Export(*html, *site);
  EXPECT_EQ(html->HeaderCode(), head);
  EXPECT_EQ(html->JavaScriptDocumentReady(), ready);
  EXPECT_EQ(html->JavaScript(), js);
}

TEST_F(AnimationExport, EachEventGetsItsTrigger) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  const QString value = Value(QStringLiteral("0"), {Step(pic, QStringLiteral("pic1"), QStringLiteral("1"),
                                                         QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("sound\t"))});
  const struct {
    const char* event;
    bool once;
    const char* ready;
    const char* loaded;
  } cases[] = {
      {"load", true, "", "\tanimationa();\n"},
      {"inview", false,
       "\taddCameIntoViewEvent($('#a'), function(evt){\n\t\tanimationa();\n\t\tevt.stopPropagation();\n\t});\n", ""},
      {"outview", true,
       "\taddCameOutOfViewEvent($('#a'), function(evt){\n\t\tremoveCameOutOfViewEvent($(this));\n"
       "\t\tanimationa();\n\t\tevt.stopPropagation();\n\t});\n",
       ""},
      {"scrollUp", true,
       "\t$(window).on('scrollUp', function(){\n\t\tif(!$('#a').data('dontStartAnimation')){\n"
       "\t\t\t$('#a').data('dontStartAnimation', true);\n\t\t\tanimationa();\n\t\t}\n\t});\n",
       ""},
      {"scrollDown", false,
       "\t$(window).on('scrollDown', function(){\n\t\tif(!$('#a').data('dontStartAnimation')){\n"
       "\t\t\tanimationa();\n\t\t}\n\t});\n",
       ""},
      {"click", false, "\t$('#a').click(animationa);\n", ""},
      {"", true, "", ""},  // started by a mouse hook only
      {"click);alert(1);//", false, "", ""},
  };
  for (const auto& c : cases) {
    Open(page);
    Register(value, QString::fromUtf8(c.event), c.once, QStringLiteral("a"));
    service.Export(*html, *site);
    // The first line is that of the (empty) hide lines.
    EXPECT_EQ(html->JavaScriptDocumentReady().mid(2).toStdString(), c.ready) << c.event;
    EXPECT_EQ(html->JavaScriptWindowLoaded().toStdString(), c.loaded) << c.event;
    EXPECT_TRUE(html->JavaScript().contains(QStringLiteral("function animationa() {"))) << c.event;
  }
}

TEST_F(AnimationExport, StepsFindTheirObjectsByHtmlIdFirstAndSkipWhatIsGone) {
  claPageArea& shared = *project.TemplateArea.emplace_back(
      std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("Footer")));
  area->Dyn().Assign(u"TemplateArea", shared.Dyn().GetInt(u"Id"));
  const qint64 moved = Object(QStringLiteral("Teaser"));
  const qint64 footer = Object(QStringLiteral("logo"), &shared);
  area->Dyn().Assign(u"HtmlId", QStringLiteral("box"));
  const qint64 box = area->Dyn().GetInt(u"Id");

  Register(Value(QStringLiteral("0"),
                 {// An object deleted since: left out, so the next step carries no joining text.
                  Step(9999, QStringLiteral("gone"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QString()),
                  // The stored HTML id now belongs to another object, in other letter case: that one.
                  Step(9998, QStringLiteral("teaser"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1.5"), QString()),
                  // Found by its id although its stored HTML id is stale; an area and an item of the
                  // area's template count too.
                  Step(footer, QStringLiteral("old"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2.9"), QString()),
                  Step(box, QString(), QStringLiteral("2.9"), QStringLiteral("1"), QStringLiteral("x"), QString()),
                  // Object 0 and no object: a step without an element.
                  Step(0, QString(), QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("sound\t"))}));
  EXPECT_EQ(Script().FunctionList.section(u'\n', 4).toStdString(),
            "\t\tanimation('Teaser', 1, 1.5, {}, function(){\n"
            "\t\t\tanimation('logo', 0, 2.9, {});\n"
            "\t\t\tanimation('box', 2, 0, {}, function(){\n"
            "\t\t\t\tanimation('', 3, 0, {sound: ''}, function(){\n"
            "\t\t\t\t\tanimationRunning[functionName]=false;\n"
            "\t\t\t\t});\n"
            "\t\t\t});\n"
            "\t\t});\n"
            "\t}\n"
            "}\n\n\n");
  // Only the first step of an object decides: a hide first (Teaser) keeps it visible, a show first
  // (logo) and a fade in (box) hide it.
  EXPECT_EQ(Script().HiddenList.toStdString(), "\thideObject($('#logo'));\n\thideObject($('#box'));\n");
  EXPECT_TRUE(claAnimation::IsVisbleAtStart(service.ObjectsOf(page, nullptr), moved, Value(QStringLiteral("0"), {Step(moved, QString(), QStringLiteral("1"),
                                                                               QStringLiteral("0"), QStringLiteral("0"), QString())})));
  html->Animations.Clear();

  // A value of its repeat line alone, or nothing, registers nothing.
  Register(QStringLiteral("1"));
  Register(QString());
  EXPECT_TRUE(Script().EventId.isEmpty() && Script().FunctionList.isEmpty());
  // No step on the page: no function, and no trigger that would call a missing one.
  Register(Value(QStringLiteral("1"), {Step(9999, QStringLiteral("gone"), QStringLiteral("0"), QStringLiteral("0"),
                                            QStringLiteral("0"), QString())}));
  EXPECT_TRUE(Script().EventId.isEmpty() && Script().FunctionList.isEmpty() && Script().HiddenList.isEmpty());
}

namespace {
// A service whose sounds cannot be written, as when the media folder is full.
class FailingSounds : public claAnimation {
 public:
  using claAnimation::claAnimation;
  QString ExportSound(claHtmlFile&, claCreateWebsite&, const QString&) const override {
    throw claIOException(QStringLiteral("disk full"));
  }
};
}  // namespace

// A trigger entry without its function would make the page call a function that does not exist.
TEST_F(AnimationExport, AStepThatFailsLeavesNeitherTriggerNorHideLines) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  claDynamicVariables store(&project);
  FailingSounds failing(&store, QString(), &project);
  const QString value = Value(QStringLiteral("0"), {Step(pic, QStringLiteral("pic1"), QStringLiteral("2"), QStringLiteral("0"),
                                                         QStringLiteral("0"), QStringLiteral("sound\tpop.mp3"))});
  EXPECT_THROW(failing.AddFunction(*html, *site, value, QStringLiteral("load"), false, QStringLiteral("intro")), claException);
  EXPECT_TRUE(Script().EventId.isEmpty() && Script().EventFunction.isEmpty() && Script().FunctionList.isEmpty() &&
              Script().HiddenList.isEmpty());
}

// Cleaned names that collide ("a b" and "ab") or are empty still give distinct element ids, and so
// distinct functions; a hook or link naming "ab" reaches the first trigger of the page.
TEST_F(AnimationExport, TriggersWithCollidingOrEmptyNamesGetDistinctIds) {
  TestTriggerItem* first = PlaceItem(project, *area, QStringLiteral("a b"));
  TestTriggerItem* second = PlaceItem(project, *area, QStringLiteral("ab"));
  TestTriggerItem* third = PlaceItem(project, *area, QStringLiteral("ab_2"));
  TestTriggerItem* blank = PlaceItem(project, *area, QStringLiteral("!!"));
  EXPECT_EQ(service.TriggerId(page, nullptr, *first), QStringLiteral("ab"));
  EXPECT_EQ(service.TriggerId(page, nullptr, *second), QStringLiteral("ab_2"));
  EXPECT_EQ(service.TriggerId(page, nullptr, *third), QStringLiteral("ab_2_2"));
  EXPECT_EQ(service.TriggerId(page, nullptr, *blank), QStringLiteral("animation") + QString::number(blank->Dyn().GetInt(u"Id")));
  QString found;
  ASSERT_TRUE(service.IsAnimationOnPage(page, nullptr, QStringLiteral("AB"), &found));
  EXPECT_EQ(found, service.TriggerId(page, nullptr, *first));
}

// Option values and link addresses come from the project file; none may leave its string.
TEST_F(AnimationExport, OptionsLinksAndSoundsAreWrittenAsScriptStrings) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  const qint64 sound = project.Media().InsertMedia("ID3", QStringLiteral("bell.mp3"), QImage(), QString());
  claLink lent(&project);
  service.Link = &lent;
  Register(Value(QStringLiteral("0"),
                 {Step(pic, QStringLiteral("pic1"), QStringLiteral("15"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("sound\tchime.mp3\tleft\t');alert(1);//\tx'y\t</script>\tdegree")),
                  Step(pic, QStringLiteral("pic1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("SOUND\t") + QString::number(sound) + QStringLiteral("\tx\t1")),
                  Step(pic, QStringLiteral("pic1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("sound\t../../../../etc/passwd\tduration\t1")),
                  Step(0, QString(), QStringLiteral("16"), QStringLiteral("0"), QStringLiteral("1"),
                       QStringLiteral("3\t1\thttps://example.com/?a=\"1\"&b='2'</script>"))}));
  const QString text = Script().FunctionList;
  EXPECT_TRUE(text.contains(QStringLiteral(
      "animation('pic1', 15, 0, {sound: '../media/chime.mp3', left: '\\');alert(1);//', 'x\\'y': '\\x3C/script>', degree: ''}")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("{SOUND: '../media/bell.mp3', x: '1'}")));
  EXPECT_TRUE(text.contains(QStringLiteral("{sound: '', duration: '1'}")));  // no path out of the sounds folder
  EXPECT_TRUE(text.contains(QStringLiteral(
      "animation('', 16, 1, {address: \"https://example.com/?a=\\\"1\\\"&b=\\x272\\x27\\x3C/script>\", newWindow: true}")))
      << text.toStdString();
  // The address is made of the step's text: a trigger shown on many pages keeps its link as it was.
  EXPECT_TRUE(lent.Link.isEmpty()) << lent.Link.toStdString();
  service.Link = nullptr;

  // The sound of the program's folder is copied into the media folder once, with the same bytes.
  QFile copied(site->GetMediaFolder() + QStringLiteral("/chime.mp3"));
  QFile source(QStringLiteral(SOLVANTO_DATA_FOLDER) + QStringLiteral("/sounds/chime.mp3"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), source.readAll());
  EXPECT_EQ(QDir(site->GetMediaFolder()).entryList(QDir::Files),
            (QStringList{QStringLiteral("bell.mp3"), QStringLiteral("chime.mp3")}));
  // A media key that the library lacks, and a sound that is not there, give no address.
  EXPECT_EQ(service.ExportSound(*html, *site, QStringLiteral("77")), QString());
  EXPECT_EQ(service.ExportSound(*html, *site, QStringLiteral("missing.mp3")), QString());
}

// A build into the folder of an earlier one finds the sound's name taken by other bytes (a hand, or
// an older program's sound): the page must play the program's sound.
TEST_F(AnimationExport, AProgramSoundLeftStaleInTheMediaFolderIsReplaced) {
  const QString copy = site->GetMediaFolder() + QStringLiteral("/chime.mp3");
  QFile stale(copy);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("not the chime");
  stale.close();
  EXPECT_EQ(service.ExportSound(*html, *site, QStringLiteral("chime.mp3")), QStringLiteral("../media/chime.mp3"));
  QFile copied(copy);
  QFile source(QStringLiteral(SOLVANTO_DATA_FOLDER) + QStringLiteral("/sounds/chime.mp3"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), source.readAll());
}

TEST_F(AnimationExport, APageWithoutRegistrationsGetsNothing) {
  service.Export(*html, *site);
  EXPECT_TRUE(html->HeaderCode().isEmpty());
  EXPECT_TRUE(html->JavaScriptDocumentReady().isEmpty());
  EXPECT_TRUE(html->JavaScript().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(site->GetSupportFolder() + QStringLiteral("/animation.js")));
}

// The written function runs: steps start in their order, wait for what they follow, the guard
// keeps a second start out while the function runs, and a repeating function starts over.
TEST_F(AnimationExport, TheWrittenFunctionPlaysItsStepsInOrderUnderNode) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  SOLVANTO_REQUIRE_TOOL(!node.isEmpty(), QStringLiteral("node is not installed"));
  const qint64 a = Object(QStringLiteral("a"));
  const qint64 b = Object(QStringLiteral("b"));
  const qint64 c = Object(QStringLiteral("c"));
  Register(Value(QStringLiteral("1"),
                 {Step(a, QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("sound\t")),
                  Step(b, QStringLiteral("b"), QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("sound\t")),
                  Step(c, QStringLiteral("c"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("sound\t")),
                  Step(a, QStringLiteral("a"), QStringLiteral("13"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("sound\t"))}),
           QStringLiteral("load"), false, QStringLiteral("intro-1"));
  service.Export(*html, *site);

  // Each call is logged when it starts and finishes at the next turn; the run stops after two rounds.
  const QString harness = QStringLiteral(R"(
var animationRunning = {};
var log = [];
var calls = 0;
function animation(id, kind, delay, options, done) {
  log.push("start " + id + kind);
  if (++calls > 8) return;
  setTimeout(function () { log.push("end " + id + kind); if (done) done(); }, 0);
}
)") + html->JavaScript() + QStringLiteral(R"(
animationintro$1();
animationintro$1();
setTimeout(function () { console.log(log.join(",")); }, 100);
)");
  const QString path = temp.path() + QStringLiteral("/harness.js");
  QFile script(path);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(harness.toUtf8());
  script.close();
  QProcess p;
  p.start(node, {path});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString(),
            "start a2,end a2,start b4,start c6,end b4,end c6,start a13,end a13,"
            "start a2,end a2,start b4,start c6,end b4,end c6,start a13,end a13,start a2");
}

// An HtmlId typed by the user stays text: it closes no string and no script element, and a jQuery
// selector made of it selects that id and throws on nothing.
TEST_F(AnimationExport, HtmlIdsAreEscapedForTheSelectorAndTheScript) {
  const QString nasty = QStringLiteral("x'</script><script>alert(1)//");
  const qint64 id = Object(nasty);
  Register(Value(QStringLiteral("0"), {Step(id, nasty, QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"),
                                            QStringLiteral("sound\t\tduration\t1"))}));
  EXPECT_EQ(Script().HiddenList.toStdString(),
            "\thideObject($('#x\\\\\\'\\\\\\x3C\\\\/script\\\\>\\\\\\x3Cscript\\\\>alert\\\\(1\\\\)\\\\/\\\\/'));\n");
  EXPECT_TRUE(Script().FunctionList.contains(QStringLiteral("animation('x\\'\\x3C/script>\\x3Cscript>alert(1)//', 2, 0,")))
      << Script().FunctionList.toStdString();
  EXPECT_FALSE(Script().FunctionList.contains(QStringLiteral("</script")));
  EXPECT_FALSE(Script().HiddenList.contains(QStringLiteral("</script")));
}

// A page whose export ended by an exception left its registrations behind; the next page starts
// without them.
TEST(AnimationPageCollection, APageStartsWithNothingOfAFailedOne) {
  QTemporaryDir temp;
  claProject project;
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
  claPageArea* area = claSiteFixtures::AddArea(project, *page, 980, 200);
  const qint64 pic = PlaceObject(project, *area, QStringLiteral("pic1"));
  {
    claCreateWebsite site(&project, temp.path() + QStringLiteral("/stale"), BuildKind::Preview);
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    project.Animation().AddFunction(html, site, QStringLiteral("0\r%1\npic1\n2\n0\n0\nsound\t").arg(pic),
                                    QStringLiteral("load"), false, QStringLiteral("stale"));
    ASSERT_FALSE(html.Animations.FunctionList.isEmpty());
  }
  const claExportedPages out = claExportPages(project, temp.path() + QStringLiteral("/site"));
  ASSERT_EQ(out.files.size(), 1);
  QFile built(out.files[0]);
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray text = built.readAll();
  EXPECT_FALSE(text.contains("animationstale")) << text.toStdString();
  EXPECT_FALSE(text.contains("animation.js"));
}
