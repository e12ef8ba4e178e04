// The in-place web text editor with its real page: texts pass through it unchanged, edits over the
// channel reach the styled text, and nothing of an edited or pasted text, or of another page, runs.
#include "WebEngineTestSupport.h"
#include "AreaPointerFixture.h"
#include "items/TextItemFixture.h"
#include "claHtmTextEdit.h"
#include "claHtmTextEditBridge.h"
#include "claGraphics.h"
#include "claPropertyEditButtonFontSelText.h"
#include "claPropertyEditButtonSelLink.h"
#include "claPropertyEditFileSelListPicture.h"
#include "model/FakeLinkDialog.h"
#include "claPropertyEditPopupSelTextType.h"
#include "core/claFontTestSupport.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#endif

namespace {

QString Fields(const QString& extra = QString(), const QString& type = QStringLiteral("0~20~0")) {
  return QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~") + type + u'|' + extra + u'\\';
}

// The warnings of the editor's logging category while it lives: what the view refused, in order.
class TextEditWarnings {
 public:
  TextEditWarnings() {
    sLines.clear();
    mPrevious = qInstallMessageHandler(&Handle);
  }
  ~TextEditWarnings() { qInstallMessageHandler(mPrevious); }
  const QStringList& Lines() const { return sLines; }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && context.category && qstrcmp(context.category, "solvanto.textedit") == 0) sLines << text;
  }
  static inline QStringList sLines;
  QtMessageHandler mPrevious;
};

QString GoldenRuns() {
  QFile f(QStringLiteral(SOLVANTO_TESTS_DIR "/items/styledtext/golden.runs"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class HtmTextEditTest : public TextItemTest {
 protected:
  QWidget canvasWidget;
  claHtmTextEdit* view = nullptr;

  void SetUp() override {
#ifndef SOLVANTO_WEBENGINE
    GTEST_SKIP() << "built without the web engine";
#endif
    if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
    TextItemTest::SetUp();
    canvasWidget.resize(800, 600);
    view = new claHtmTextEdit(&canvasWidget);
    canvas.web = view;
    item->DrawContentX = 20;
    item->DrawContentY = 30;
    item->DrawContentWidth = 400;
    item->DrawContentHeight = 200;
    canvasWidget.show();
  }
  void TearDown() override {
    canvas.web = nullptr;  // the view goes with its canvas widget, before the project
    TextItemTest::TearDown();
  }

  // Opens the editor on the runs and waits until the page shows them.
  void Open(const QString& runs) {
    if (!runs.isEmpty()) ASSERT_TRUE(item->Text().SetStyledText(runs));
    QSignalSpy shown(view, &claHtmTextEdit::TextShown);
    view->Initalize(item->Text(), *item);
    ASSERT_TRUE(shown.wait(claScaled(kPageWait))) << "the page never showed the text";
    EXPECT_TRUE(view->isVisible());
  }

  QString FetchRuns() {
    QSignalSpy arrived(view, &claHtmTextEdit::TextArrived);
    view->CallGetHtml(false);
    if (!arrived.wait(claScaled(kPageWait))) return QStringLiteral("<no answer>");
    return arrived.takeFirst().at(0).toString();
  }

  // Evaluates an expression in the page's main world (where the edited text lives).
  QVariant MainWorld(const QString& script) {
#ifdef SOLVANTO_WEBENGINE
    QVariant result;
    bool done = false;
    view->WebView()->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    if (!WaitFor([&done] { return done; })) ADD_FAILURE() << "the page did not answer";
    return result;
#else
    return {};
#endif
  }

  // Runs of a run-format text as the model reads them: text and every field.
  QString Normalized(const QString& runs) {
    claDynamicVariables owner;
    claStyledText probe(&owner, &project);
    if (!probe.SetStyledText(runs)) return QStringLiteral("<unreadable>");
    return probe.GetStyledText(0, 0);
  }

  // "Hello wide world" in an item whose text comes from its store, as a loaded project's does,
  // edited over the bridge as the panel would: "world" made bold, then "Hello" given `link`.
  void BoldAWordAndLinkAnother(const QString& link) {
    item = AddItem(11, QStringLiteral("Hello wide world") + Fields());
    item->DrawContentWidth = 400;
    item->DrawContentHeight = 200;
    item->Initialize();
    Open(QString());
    view->CallPage(QStringLiteral("selectCharacters"), {11, 16});
    view->Sel().Assign(u"StyleEnabled", true);
    view->Sel().Assign(u"Bold", true);
    view->UpdateSelFont({QStringLiteral("Style")});
    view->CallPage(QStringLiteral("selectCharacters"), {0, 5});
    view->Sel().Assign(u"HasLink", true);
    view->Sel().Assign(u"Link", link);
    view->UpdateSelFont({QStringLiteral("Link")});
  }
};

}  // namespace

TEST_F(HtmTextEditTest, TheRichTextFixturesPassThroughUnedited) {
  struct Fixture {
    const char* name;
    QString runs;
  } fixtures[] = {
      {"golden", GoldenRuns()},
      {"one run", QStringLiteral("Hello") + Fields()},
      {"two paragraphs and a bold word",
       QStringLiteral("First\r") + Fields() + QStringLiteral("bold") + Fields(QStringLiteral("be~1|b|")) +
           QStringLiteral(" end") + Fields()},
      {"lists", QStringLiteral("one\r") + Fields(QString(), QStringLiteral("8~25~0")) + QStringLiteral("dot\r") +
                    Fields(QString(), QStringLiteral("9~25~0")) + QStringLiteral("last") + Fields()},
      {"links with the separators",
       QStringLiteral("a <$%special-i%$> bar and a <$%special-/%$> backslash ") +
           Fields(QStringLiteral("q~3\t1\thttps://example.com/%7Euser/a%7Cb%5Cc%7Ed?x=1|")) + QStringLiteral("tail") +
           Fields(QStringLiteral("q~0\t0\t-1\tpart%7E2|"))},
      {"hostile characters",
       QStringLiteral("x\"); document.title='ran'; (\" </script><img src=x onerror=\"document.title='ran'\"> ") +
           QChar(0x2028) + QStringLiteral(" tab\there  two  blanks") + Fields()},
  };
  ASSERT_FALSE(fixtures[0].runs.isEmpty()) << "the golden fixture is missing";
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    Open(f.runs);
    const QString expected = Normalized(item->Text().GetStyledText(0, 0));
    EXPECT_EQ(Normalized(FetchRuns()).toStdString(), expected.toStdString());
    EXPECT_EQ(MainWorld(QStringLiteral("document.title")).toString(), QStringLiteral("Text")) << "nothing ran";
    // A look at the editor by eye, when asked for (under a real display server).
    const QString shots = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
    if (!shots.isEmpty() && f.name == std::string("golden")) {
      GrabWhenStill(canvasWidget).save(QDir(shots).filePath(QStringLiteral("web-text-editor.png")));
    }
  }
}

TEST_F(HtmTextEditTest, AScriptedBoldAndLinkReachTheStyledText) {
  const QString link = QStringLiteral("3\t1\thttps://example.com/a|b");
  BoldAWordAndLinkAnother(link);

  claDynamicVariables owner;
  claStyledText edited(&owner, &project);
  const QString runs = FetchRuns();
  ASSERT_TRUE(edited.SetStyledText(runs));
  EXPECT_EQ(edited.GetText(0, 0), QStringLiteral("Hello wide world"))
      << runs.toStdString() << "\n" << MainWorld(QStringLiteral("document.body.innerHTML")).toString().toStdString();
  std::map<QString, qint64> runOf;
  for (qint64 i = 1; i <= edited.RunCount(); ++i) runOf[edited.Run(i).TempText] = i;
  ASSERT_TRUE(runOf.count(QStringLiteral("world"))) << edited.GetStyledText(0, 0).toStdString();
  ASSERT_TRUE(runOf.count(QStringLiteral("Hello")));
  ASSERT_TRUE(runOf.count(QStringLiteral(" wide ")));
  EXPECT_TRUE(edited.Run(runOf[QStringLiteral("world")]).Dyn().GetBool(u"Bold"));
  EXPECT_FALSE(edited.Run(runOf[QStringLiteral(" wide ")]).Dyn().GetBool(u"Bold"));
  EXPECT_TRUE(edited.Run(runOf[QStringLiteral("Hello")]).Dyn().GetBool(u"HasLink"));
  EXPECT_EQ(edited.Run(runOf[QStringLiteral("Hello")]).Dyn().GetString(u"Link"), link);

  // Ending the edit hands the same text over and empties the view.
  QSignalSpy arrived(view, &claHtmTextEdit::TextArrived);
  view->CallGetHtml(true);
  ASSERT_TRUE(arrived.wait(claScaled(kPageWait)));
  EXPECT_EQ(arrived.at(0).at(0).toString(), runs);
  EXPECT_TRUE(view->IsEmpty());
}

// The rows of the selection in web editing send what they wrote to the real page, which shows it
// in its selection: a list type with its picture, a colour alone (each run keeps its own size),
// nothing for a cancelled style dialog, and a link holding tabs.
TEST_F(HtmTextEditTest, SelectionRowsSendTheirPayloadToThePage) {
  item = AddItem(12, QStringLiteral("Small") + Fields() +
                         QStringLiteral("Large") + Fields().replace(QStringLiteral("|s~14|"), QStringLiteral("|s~30|")));
  item->DrawContentWidth = 400;
  item->DrawContentHeight = 200;
  item->Initialize();
  Open(QString());
  auto ui = std::make_unique<claScriptedFontUi>();
  claScriptedFontUi* dialogs = ui.get();
  auto previous = claFontUi::Install(std::move(ui));

  view->CallPage(QStringLiteral("selectCharacters"), {0, 10});
  claPropertyEditPopupSelTextType type(&view->Sel(), QStringLiteral("Type"), QStringLiteral("TextType"), &project,
                                       QString(), false);
  for (qint64 v = 0; v <= 12; ++v) type.AddRow(v, QString::number(v));
  ASSERT_TRUE(type.Choose(12));
  // The bullet picture row as after the file row imported a picture under media key 7.
  struct PictureRow : claPropertyEditFileSelListPicture {
    using claPropertyEditFileSelListPicture::claPropertyEditFileSelListPicture;
    void Imported(qint64 key) {
      Dyn()->SetValue(u"ListPictureId", key);
      Action(QStringLiteral("bullet.png"));
    }
  } picture(&view->Sel(), QStringLiteral("Bullet"), QStringLiteral("ListPictureId"), &project.Media(), QString(),
            &project, QString(), true, false);
  picture.Imported(7);

  claPropertyEditButtonFontSelText style(&view->Sel(), QStringLiteral("Style"), &view->SelFont(), &project, QString());
  dialogs->FontScript = [](claFontDialog& d) {
    d.comSize = QStringLiteral("50");
    d.Changed(QStringLiteral("Size"));
    return false;  // cancelled: nothing is sent
  };
  style.CallMouseDown(300, 5);
  style.CallMouseUp(300, 5);
  dialogs->FontScript = [](claFontDialog& d) {
    d.txtColor = QStringLiteral("FF0000");
    d.canColor = claColor(255, 0, 0);
    d.Changed(QStringLiteral("Color"));
    return true;
  };
  style.CallMouseDown(300, 5);
  style.CallMouseUp(300, 5);

  // The link row: its box on, then the dialog confirmed; the link's tabs travel as "#chr9#".
  claLink::SetDialogFactory([]() -> std::unique_ptr<claLinkDialog> {
    auto dialog = std::make_unique<FakeLinkDialog>();
    dialog->user = [](FakeLinkDialog& d) {
      d.chosen = claLinkDialog::Kind::Custom;
      d.custom = QStringLiteral("https://example.com/b");
      d.newWindow = true;
    };
    return dialog;
  });
  view->CallPage(QStringLiteral("selectCharacters"), {0, 5});
  view->Sel().Assign(u"HasLink", true);
  claPropertyEditButtonSelLink link(&view->Sel(), QStringLiteral("Link"), QStringLiteral("Link"), &view->SelLink(),
                                    QString(), &project, QStringLiteral("HasLink"));
  link.CallMouseDown(300, 5);
  link.CallMouseUp(300, 5);
  claLink::SetDialogFactory({});

  claDynamicVariables owner;
  claStyledText edited(&owner, &project);
  const QString runs = FetchRuns();
  ASSERT_TRUE(edited.SetStyledText(runs)) << runs.toStdString();
  std::map<QString, qint64> runOf;
  for (qint64 i = 1; i <= edited.RunCount(); ++i) runOf[edited.Run(i).TempText] = i;
  ASSERT_TRUE(runOf.count(QStringLiteral("Small"))) << runs.toStdString();
  ASSERT_TRUE(runOf.count(QStringLiteral("Large"))) << runs.toStdString();
  for (const char* word : {"Small", "Large"}) {
    const claDynamicVariables& d = edited.Run(runOf[QString::fromLatin1(word)]).Dyn();
    EXPECT_EQ(d.GetInt(u"TextType"), 12) << word;
    EXPECT_EQ(d.GetInt(u"ListPictureId"), 7) << word;
  }
  // Red reached both runs; each kept its own size.
  EXPECT_EQ(runs.count(QStringLiteral("|c~255000000|")), 2) << runs.toStdString();
  EXPECT_EQ(edited.Run(runOf[QStringLiteral("Small")]).Dyn().GetInt(u"Size"), 14);
  EXPECT_EQ(edited.Run(runOf[QStringLiteral("Large")]).Dyn().GetInt(u"Size"), 30);
  EXPECT_TRUE(edited.Run(runOf[QStringLiteral("Small")]).Dyn().GetBool(u"HasLink"));
  EXPECT_EQ(edited.Run(runOf[QStringLiteral("Small")]).Dyn().GetString(u"Link"),
            QStringLiteral("3\t1\thttps://example.com/b"));
  EXPECT_FALSE(edited.Run(runOf[QStringLiteral("Large")]).Dyn().GetBool(u"HasLink"));
  claFontUi::Install(std::move(previous));
}

TEST_F(HtmTextEditTest, PastedHostileMarkupRunsNothingAndKeepsItsText) {
  Open(QStringLiteral("Start") + Fields());
#ifdef SOLVANTO_WEBENGINE
  view->WebView()->setFocus();
#endif
  view->CallPage(QStringLiteral("selectCharacters"), {5, 5});
  // The paste goes where the page's selection is, once it is there.
  ASSERT_TRUE(WaitFor([&] { return MainWorld(QStringLiteral("String(getSelection().focusOffset)")).toString() == u"5"; },
                      kPageLoad, "the page to select after the fifth character"));
  const QString hostile = QStringLiteral(
      "<img src=x onerror=\"document.title='img'\"><script>document.title='script'</script>"
      "<b onmouseover=\"document.title='b'\">Safe words</b> <a href=\"javascript:document.title='a'\">and a link</a>"
      "<iframe src=\"data:text/html,<script>parent.document.title='frame'</script>\"></iframe>");
  auto* data = new QMimeData;
  data->setHtml(hostile);
  data->setText(QStringLiteral("Safe words and a link"));
  QGuiApplication::clipboard()->setMimeData(data);
  auto pasted = [this] {
    return MainWorld(QStringLiteral("document.getElementById('textEditor').textContent"))
        .toString()
        .contains(QStringLiteral("and a link"));
  };
#ifdef SOLVANTO_WEBENGINE
  view->WebView()->page()->triggerAction(QWebEnginePage::Paste);
#endif
  if (!WaitFor(pasted, 3000)) {
    // A platform without a clipboard the engine reads: the same paste event, raised in the page.
    const QString arg = QString::fromUtf8(QJsonDocument(QJsonArray{hostile}).toJson(QJsonDocument::Compact));
    view->ExecuteJavaScript(QStringLiteral("(function(){var d=new DataTransfer();d.setData('text/html',%1[0]);"
                                           "document.getElementById('textEditor').dispatchEvent(new ClipboardEvent("
                                           "'paste',{clipboardData:d,bubbles:true,cancelable:true}));})();")
                                .arg(arg));
  }
  ASSERT_TRUE(WaitFor(pasted));
  // A picture of the same missing address, put in after the paste: once its error has come, the
  // error of any pasted picture would have run its handler before it.
  MainWorld(QStringLiteral("window.afterPaste = false; var probe = new Image();"
                           " probe.onerror = function () { window.afterPaste = true; }; probe.src = 'x?after';"));
  ASSERT_TRUE(WaitFor([&] { return MainWorld(QStringLiteral("window.afterPaste")).toBool(); }, kPageLoad,
                      "the error of a missing picture put in after the paste"));
  EXPECT_EQ(MainWorld(QStringLiteral("document.title")).toString(), QStringLiteral("Text"));
  EXPECT_EQ(MainWorld(QStringLiteral("document.querySelectorAll('#textEditor img,#textEditor script,#textEditor "
                                     "iframe,#textEditor a,#textEditor [onmouseover]').length"))
                .toInt(),
            0);
  claDynamicVariables owner;
  claStyledText edited(&owner, &project);
  const QString runs = FetchRuns();
  ASSERT_TRUE(edited.SetStyledText(runs));
  EXPECT_TRUE(edited.GetText(0, 0).startsWith(QStringLiteral("Start")))
      << runs.toStdString() << "\n" << MainWorld(QStringLiteral("document.body.innerHTML")).toString().toStdString();
  EXPECT_TRUE(edited.GetText(0, 0).contains(QStringLiteral("Safe words")));
}

TEST_F(HtmTextEditTest, PageContentReachesNoChannelAndNoOtherPageIsShown) {
  Open(QStringLiteral("Mine") + Fields());
  // The channel lives in the program's script world only.
  EXPECT_EQ(MainWorld(QStringLiteral("typeof qt + ',' + typeof QWebChannel")).toString(),
            QStringLiteral("undefined,undefined"));
#ifdef SOLVANTO_WEBENGINE
  // Another origin is never loaded into the view: once the view has refused the later of the two
  // requests, the document that answers is still the one marked before them.
  MainWorld(QStringLiteral("window.ownPage = 7"));
  TextEditWarnings warnings;
  view->WebView()->page()->setHtml(QStringLiteral("<script>document.title='evil'</script>"),
                                   QUrl(QStringLiteral("https://evil.example/")));
  view->WebView()->load(QUrl(QStringLiteral("https://evil.example/")));
  ASSERT_TRUE(WaitFor(
      [&] {
        return std::any_of(warnings.Lines().begin(), warnings.Lines().end(),
                           [](const QString& line) { return line.contains(QStringLiteral("\"https://evil.example/\"")); });
      },
      kPageLoad, "the view to refuse the load of the other origin"))
      << warnings.Lines().join(u'\n').toStdString();
  EXPECT_EQ(MainWorld(QStringLiteral("window.ownPage")).toInt(), 7) << "another document replaced the page";
  EXPECT_EQ(view->WebView()->url(), claHtmTextEdit::PageUrl());
#endif
  // A view that shows no page of its own takes no message.
  QWidget other;
  claHtmTextEdit idle(&other);
  QSignalSpy handled(&idle, &claHtmTextEdit::MessageHandled);
  const QString before = item->Text().GetStyledText(0, 0);
  idle.HandleMessage(QStringLiteral("getHtml"), QStringLiteral("stolen") + Fields());
  ASSERT_EQ(handled.count(), 1);
  EXPECT_FALSE(handled.at(0).at(1).toBool());
  EXPECT_EQ(item->Text().GetStyledText(0, 0), before);
}

TEST_F(HtmTextEditTest, BadMessagesAreIgnoredWholeAndHeightsAreClamped) {
  Open(QStringLiteral("Body") + Fields());
  QSignalSpy handled(view, &claHtmTextEdit::MessageHandled);
  view->Sel().Assign(u"Size", qint64(14));
  view->HandleMessage(QStringLiteral("selChange"), QStringLiteral("{\"Size\":\"big\"}"));
  view->HandleMessage(QStringLiteral("runThis"), QStringLiteral("alert(1)"));
  ASSERT_EQ(handled.count(), 2);
  EXPECT_FALSE(handled.at(0).at(1).toBool());
  EXPECT_FALSE(handled.at(1).at(1).toBool());
  EXPECT_EQ(view->Sel().GetInt(u"Size"), 14);

  for (const auto& [payload, height] : {std::pair{"-300", qint64(0)}, std::pair{"250.7", qint64(250)},
                                        std::pair{"1e99999", qint64(1)}, std::pair{"99999999999", claHtmTextEdit::kMaxHeight}}) {
    view->HandleMessage(QStringLiteral("heightChange"), QString::fromLatin1(payload));
    EXPECT_EQ(item->MinHeight, height) << payload;
  }
}

TEST_F(HtmTextEditTest, PlainTextPayloadsArriveUnchangedAndRunNothing) {
  Open(QStringLiteral("Start") + Fields());
  view->CallPage(QStringLiteral("selectCharacters"), {5, 5});
  const QString payload = QStringLiteral("a\"); document.title='ran'; (\" b\\\" </script><script>document.title='tag'"
                                         "</script> ") +
                          QChar(0x2028) + QStringLiteral(" ') + '") + QChar(0x2029) + QStringLiteral(" end");
  QGuiApplication::clipboard()->setText(payload);
  view->PasteAndMatchStyle();
  const QString content = QStringLiteral("document.getElementById('textEditor').textContent");
  ASSERT_TRUE(WaitFor([&] { return MainWorld(content).toString().contains(QStringLiteral(" end")); }));
  EXPECT_EQ(MainWorld(content).toString(), QStringLiteral("Start") + payload);
  EXPECT_EQ(MainWorld(QStringLiteral("document.title")).toString(), QStringLiteral("Text"));
  EXPECT_EQ(MainWorld(QStringLiteral("document.querySelectorAll('#textEditor script').length")).toInt(), 0);
}

// Text holding the run format's own escapes, in any letter case, reaches the styled text as it
// was pasted: the page wrote them unescaped, and they came back as "|" and "\".
TEST_F(HtmTextEditTest, PastedTextHoldingTheEscapesReachesTheStyledTextAsPasted) {
  Open(QStringLiteral("Start") + Fields());
  view->CallPage(QStringLiteral("selectCharacters"), {5, 5});
  const QString payload = QStringLiteral(" <$%special-i%$> <$%SPECIAL-/%$> <$%Special-<%$> | \\ end");
  QGuiApplication::clipboard()->setText(payload);
  view->PasteAndMatchStyle();
  const QString content = QStringLiteral("document.getElementById('textEditor').textContent");
  ASSERT_TRUE(WaitFor([&] { return MainWorld(content).toString().contains(QStringLiteral(" end")); }));
  const QString runs = FetchRuns();
  claDynamicVariables owner;
  claStyledText edited(&owner, &project);
  ASSERT_TRUE(edited.SetStyledText(runs)) << runs.toStdString();
  EXPECT_EQ(edited.GetText(0, 0).toStdString(), QString(QStringLiteral("Start") + payload).toStdString()) << runs.toStdString();
}

TEST_F(HtmTextEditTest, HeightsStayWithinWhatTheItemsFrameCanHold) {
  // Borders and paddings take their part of the largest frame; the content keeps the rest.
  item->Dyn().Assign(u"BorderTopWidth", qint64(7));
  item->Dyn().Assign(u"BorderBottomWidth", qint64(3));
  item->Dyn().Assign(u"PaddingTop", qint64(40));
  item->Dyn().Assign(u"PaddingBottom", qint64(50));
  const qint64 limit = claPageItem::kMaxFrameSide - 100;
  ASSERT_EQ(item->MaxContentHeight(), limit);
  Open(QStringLiteral("Body") + Fields());
  for (const auto& [payload, height] : {std::pair{"99999999", limit}, std::pair{"31950", limit},
                                        std::pair{"31899.9", qint64(31899)}, std::pair{"-1", qint64(0)}}) {
    view->HandleMessage(QStringLiteral("heightChange"), QString::fromLatin1(payload));
    EXPECT_EQ(item->MinHeight, height) << payload;
    EXPECT_LE(view->height(), claPageItem::kMaxFrameSide) << payload;
  }
}

TEST_F(HtmTextEditTest, TheBackgroundIsOnlyThePartOfTheCanvasThatShows) {
  // The canvas widget is 800 x 600; the view lies over the item's content box.
  struct Case {
    const char* name;
    qint64 x, y, width, height;
    QSize picture;
    const char* position;
  } const cases[] = {
      {"far taller than the window", 20, 30, 400, 5000, {400, 570}, "0px 0px"},
      {"scrolled partly above the window", 20, -150, 400, 300, {400, 150}, "0px 150px"},
      {"wider than the window on its left", -100, 100, 300, 200, {200, 200}, "100px 0px"},
      {"all inside", 50, 60, 300, 100, {300, 100}, "0px 0px"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    item->DrawContentX = c.x;
    item->DrawContentY = c.y;
    item->DrawContentWidth = c.width;
    item->DrawContentHeight = c.height;
    Open(QStringLiteral("Behind") + Fields());
    view->UpdateBackground();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(view->BackgroundBytes(), "PNG"));
    EXPECT_EQ(picture.size(), c.picture);
    const QString position = QStringLiteral("document.body.style.backgroundPosition");
    EXPECT_TRUE(WaitFor([&] { return MainWorld(position).toString() == QLatin1String(c.position); }, kPageLoad))
        << MainWorld(position).toString().toStdString();
  }
}

TEST_F(HtmTextEditTest, LinksFromThePageAreTakenOnlyInAFormTheLinkDialogCouldHaveMade) {
  const struct {
    const char* link;
    bool kept;
  } links[] = {
      {"3\t1\thttps://example.com/a", true},
      {"3\t0\tjavascript:document.title='ran'", false},
      {"3\t0\t JaVa ScRiPt:alert(1)", false},
      {"3\t0\tdata:text/html,<script>alert(1)</script>", false},
      {"1\t0\tinfo@example.com\r\nBcc: all@example.com", false},
      {"1\t0\tinfo@example.com", true},
      {"0\t0\t-1\ttop", true},
      {"0\t0\tnext page", false},
      {"7\t0\thttps://example.com/", false},
  };
  // One run for each link, kept apart by their sizes.
  QString runs;
  for (int i = 0; i < int(std::size(links)); ++i)
    runs += QStringLiteral("w%1 ").arg(i) + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(14 + i);
  Open(runs);
  // What a page that misbehaves (or was made to) could report back.
  QJsonArray values;
  for (const auto& l : links) values.append(QString::fromUtf8(l.link));
  const QString script = QStringLiteral(
                             "(function(v){var s=document.querySelectorAll('#textEditor [data-size]');"
                             "for(var i=0;i<v.length;++i){s[i].dataset.linkenabled='true';s[i].dataset.link=v[i];}"
                             "return s.length;})(%1)")
                             .arg(QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
  ASSERT_EQ(MainWorld(script).toInt(), int(std::size(links)));

  QSignalSpy arrived(view, &claHtmTextEdit::TextArrived);
  view->CallGetHtml(true);
  ASSERT_TRUE(arrived.wait(claScaled(kPageWait)));
  item->Initialize();  // the runs as the item stored them
  claStyledText& text = item->Text();
  ASSERT_GE(text.RunCount(), qint64(std::size(links))) << text.GetStyledText(0, 0).toStdString();
  for (int i = 0; i < int(std::size(links)); ++i) {
    SCOPED_TRACE(links[i].link);
    const claDynamicVariables& run = text.Run(i + 1).Dyn();
    EXPECT_EQ(run.GetBool(u"HasLink"), links[i].kept);
    EXPECT_EQ(run.GetString(u"Link"), links[i].kept ? QString::fromUtf8(links[i].link) : QString());
    EXPECT_EQ(run.GetInt(u"Size"), 14 + i) << "the rest of the run stays";
  }
  EXPECT_EQ(text.GetText(0, 0), QStringLiteral("w0 w1 w2 w3 w4 w5 w6 w7 w8 "));

  // The selection's link on its way in: the same rule.
  Open(QStringLiteral("Sel") + Fields());
  view->HandleMessage(QStringLiteral("selChange"),
                      QStringLiteral(R"j({"LinkEnabled":true,"Link":"3#chr9#0#chr9#javascript:alert(1)"})j"));
  EXPECT_FALSE(view->Sel().GetBool(u"HasLink"));
  EXPECT_EQ(view->Sel().GetString(u"Link"), QString());
  EXPECT_EQ(view->SelLink().Link, QString());
  view->HandleMessage(QStringLiteral("selChange"),
                      QStringLiteral(R"({"LinkEnabled":true,"Link":"3#chr9#1#chr9#https://example.com/"})"));
  EXPECT_TRUE(view->Sel().GetBool(u"HasLink"));
  EXPECT_EQ(view->SelLink().Link, QStringLiteral("3\t1\thttps://example.com/"));
}

TEST_F(HtmTextEditTest, AScriptedEditIsPaintedAsTheSameRunsBuiltDirectly) {
  BoldAWordAndLinkAnother(QStringLiteral("3\t1\thttps://example.com/a"));
  QSignalSpy arrived(view, &claHtmTextEdit::TextArrived);
  view->CallGetHtml(true);
  ASSERT_TRUE(arrived.wait(claScaled(kPageWait)));
  ASSERT_TRUE(view->IsEmpty());

  // The same text as the model writes it, without the editor.
  claItemText* direct = AddItem(12, QStringLiteral("Hello") + Fields(QStringLiteral("q~3\t1\thttps://example.com/a|")) +
                                        QStringLiteral(" wide ") + Fields() + QStringLiteral("world") +
                                        Fields(QStringLiteral("be~1|b|")));
  direct->Initialize();
  const auto paint = [](claItemText& text) {
    QImage picture(400, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
      claGraphics g(picture, 1.0);
      text.Draw(g, 0, 0, false);
    }
    return picture;
  };
  const QImage edited = paint(*item);
  const QImage built = paint(*direct);
  QImage blank(400, 200, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::white);
  ASSERT_NE(built, blank) << "the text was drawn";
  EXPECT_EQ(item->Text().GetText(0, 0), direct->Text().GetText(0, 0));
  EXPECT_TRUE(edited == built) << "edited: " << item->Text().GetStyledText(0, 0).toStdString()
                               << "\nbuilt:  " << direct->Text().GetStyledText(0, 0).toStdString();
  const QString shots = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
  if (!shots.isEmpty()) {
    edited.save(QDir(shots).filePath(QStringLiteral("web-edit-painted.png")));
    built.save(QDir(shots).filePath(QStringLiteral("web-edit-built.png")));
  }
}

namespace {

// `lines` numbered paragraphs, far taller than the canvas widget.
QString TallRuns(int lines) {
  QString runs;
  for (int i = 0; i < lines; ++i) runs += QStringLiteral("Line %1\r").arg(i);
  return runs + QStringLiteral("End") + Fields();
}

class HtmTextEditClipTest : public HtmTextEditTest {
 protected:
  QString Page(const QString& expression) { return MainWorld(expression).toString(); }
  // The editor element's top-left in the view, and the page's scroll offset, as "x,y" texts.
  QString EditorCorner() {
    return Page(QStringLiteral("(function(){var r=document.getElementById('textEditor').getBoundingClientRect();"
                               "return Math.round(r.left)+','+Math.round(r.top);})()"));
  }
  QString PageScroll() { return Page(QStringLiteral("Math.round(scrollX)+','+Math.round(scrollY)")); }
  static QString Pair(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

  // The view covers `shown` of the canvas, the page is scrolled by `offset`, and the text lies
  // where the item is: the view's corner plus the editor's place in the view is the item's corner.
  void ExpectShown(const QRect& shown, QPoint offset) {
    EXPECT_EQ(view->geometry(), shown);
    EXPECT_EQ(view->ClipOffset(), offset);
    EXPECT_TRUE(WaitFor([&] { return PageScroll() == Pair(offset); }, kPageLoad)) << PageScroll().toStdString();
    EXPECT_EQ(EditorCorner(), Pair(-offset)) << "the text sits where the item is";
  }
};

}  // namespace

TEST_F(HtmTextEditClipTest, ATallTextShowsOnlyThePartInsideTheCanvasAndWhereTheItemIs) {
  // The canvas widget is 800 x 600; the text is some thousands of pixels tall.
  struct Case {
    const char* name;
    int x, y, width;
    QRect shown;
    QPoint offset;
  } const cases[] = {
      {"scrolled down into the text", 20, -1000, 400, {20, 0, 400, 600}, {0, 1000}},
      {"scrolled left and down", -100, -50, 400, {0, 0, 300, 600}, {100, 50}},
      {"starting halfway down the canvas", 20, 300, 400, {20, 300, 400, 300}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    item->DrawContentX = c.x;
    item->DrawContentY = c.y;
    item->DrawContentWidth = c.width;
    item->DrawContentHeight = 200;
    Open(TallRuns(200));
    ASSERT_GT(item->MinHeight, 2000) << "the text is tall";
    EXPECT_EQ(view->ItemRect(), QRect(c.x, c.y, c.width, int(item->MinHeight)));
    ExpectShown(c.shown, c.offset);
    // The text keeps the item's width, however little of it shows.
    EXPECT_EQ(Page(QStringLiteral("String(document.getElementById('textEditor').offsetWidth)")),
              QString::number(c.width));
    // The background is the shown part of the canvas, placed at the shown part.
    view->UpdateBackground();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(view->BackgroundBytes(), "PNG"));
    EXPECT_EQ(picture.size(), c.shown.size());
    const QString position = QStringLiteral("document.body.style.backgroundPosition");
    const QString expected = QStringLiteral("%1px %2px").arg(c.offset.x()).arg(c.offset.y());
    EXPECT_TRUE(WaitFor([&] { return Page(position) == expected; }, kPageLoad)) << Page(position).toStdString();
  }
  // A look by eye at the last case, when asked for.
  const QString shots = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
  if (!shots.isEmpty()) {
    GrabWhenStill(canvasWidget).save(QDir(shots).filePath(QStringLiteral("web-text-editor-clipped.png")));
  }
}

TEST_F(HtmTextEditClipTest, TheViewFollowsTheCanvasAsItScrollsResizesAndTheTextGrows) {
  item->DrawContentY = 30;
  Open(TallRuns(200));
  const int height = int(item->MinHeight);
  ExpectShown({20, 30, 400, 570}, {0, 0});

  // The canvas repaints the item further up and to the left, as its scroll bars move.
  view->SetTop(-2000);
  ExpectShown({20, 0, 400, 600}, {0, 2000});
  view->SetLeft(-50);
  ExpectShown({0, 0, 350, 600}, {50, 2000});

  // A smaller canvas shows less.
  canvasWidget.resize(300, 400);
  ExpectShown({0, 0, 300, 400}, {50, 2000});
  canvasWidget.resize(800, 600);

  // Scrolled to the end of the text: only its last part shows; the item grows with new lines.
  view->SetLeft(20);
  view->SetTop(500 - height);
  ExpectShown({20, 0, 400, 500}, {0, height - 500});
  view->CallPage(QStringLiteral("selectCharacters"), {0, 0});
  view->CallPage(QStringLiteral("insertPlainText"), {QStringLiteral("more\nand more\nand more\n")});
  ASSERT_TRUE(WaitFor([&] { return item->MinHeight > height; }, kPageLoad)) << "the new lines made the text taller";
  EXPECT_EQ(view->ItemRect().height(), int(item->MinHeight));
  ExpectShown({20, 0, 400, 500 + int(item->MinHeight) - height}, {0, height - 500});
}

TEST_F(HtmTextEditClipTest, WhenThePageScrollsItselfTheCanvasFollowsAsFarAsItCan) {
  item->DrawContentY = 0;
  Open(TallRuns(200));
  ExpectShown({20, 0, 400, 600}, {0, 0});

  // A canvas that scrolls as far as asked: the item moves up by the page's scroll, and the page stays.
  QList<QPoint> asked;
  view->ScrollCanvasBy = [&asked](int dx, int dy) {
    asked << QPoint(dx, dy);
    return QPoint(dx, dy);
  };
  // The caret goes to the end of the text, below the shown part, the way the keyboard moves it;
  // the engine scrolls the page to show it.
  view->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return MainWorld(QStringLiteral("document.activeElement && document.activeElement.id")).toString() == u"textEditor"; },
                      kPageLoad, "the text to take the page's focus"));
  view->CallPage(QStringLiteral("selectCharacters"), {5, 5});
  ASSERT_TRUE(WaitFor([&] { return Page(QStringLiteral("String(getSelection().focusOffset)")) == u"5"; }, kPageLoad));
  QWidget* keys = view->WebView()->focusProxy() ? view->WebView()->focusProxy() : view->WebView();
  QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
  const bool byKeyboard = bool(WaitFor([&] { return !asked.isEmpty(); }, 3000));
  if (!byKeyboard) {
    // A platform whose key events do not reach the page: the same scroll, made in the page.
    MainWorld(QStringLiteral("window.scrollTo(0, 1500)"));
  }
  ASSERT_TRUE(WaitFor([&] { return !asked.isEmpty(); }, kPageLoad)) << "the page asked the canvas to scroll";
  const QPoint step = asked.first();
  EXPECT_EQ(step.x(), 0);
  EXPECT_GT(step.y(), 500);
  EXPECT_EQ(view->ItemRect().topLeft(), QPoint(20, -step.y()));
  ExpectShown({20, 0, 400, 600}, {0, step.y()});
  if (byKeyboard) {
    const int caretBottom =
        Page(QStringLiteral("String(Math.round(getSelection().getRangeAt(0).getBoundingClientRect().bottom))")).toInt();
    EXPECT_GT(caretBottom, 0);
    EXPECT_LE(caretBottom, 600) << "the caret shows in the view";
  }

  // A canvas at the end of its range moves less: the page goes back to the part that shows.
  asked.clear();
  view->ScrollCanvasBy = [&asked](int dx, int dy) {
    asked << QPoint(dx, dy);
    return QPoint(0, dy / 2);
  };
  MainWorld(QStringLiteral("window.scrollTo(0, scrollY - 400)"));
  ASSERT_TRUE(WaitFor([&] { return !asked.isEmpty(); }, kPageLoad));
  EXPECT_EQ(asked.first(), QPoint(0, -400));
  EXPECT_EQ(view->ItemRect().topLeft(), QPoint(20, -step.y() + 200));
  ExpectShown({20, 0, 400, 600}, {0, step.y() - 200});

  // Without a canvas to scroll, the page stays at the part that shows.
  view->ScrollCanvasBy = nullptr;
  QSignalSpy handled(view, &claHtmTextEdit::MessageHandled);
  MainWorld(QStringLiteral("window.scrollTo(0, 0)"));
  // The view hears of the page's own scroll and sends it back to the part that shows.
  ASSERT_TRUE(WaitFor(
      [&] {
        return std::any_of(handled.begin(), handled.end(),
                           [](const QList<QVariant>& m) { return m.at(0).toString() == u"scrollChange"; });
      },
      kPageLoad, "the view to hear of the page's scroll"));
  ExpectShown({20, 0, 400, 600}, {0, step.y() - 200});
}

namespace {
// A canvas of coloured 8-pixel cells, each of its own colour, so that a picture of it put in the
// wrong place shows; repainted in another shade, it tells its picture from itself.
class CheckeredCanvas : public QWidget {
 public:
  int shade = 200;
  QColor CellColor(int x, int y) const { return QColor((x / 8 * 37) % 256, (y / 8 * 53) % 256, shade); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int y = 0; y < height(); y += 8)
      for (int x = 0; x < width(); x += 8) p.fillRect(x, y, 8, 8, CellColor(x, y));
  }
};

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}
}  // namespace

TEST_F(HtmTextEditClipTest, BesideTheTextTheViewShowsThePictureOfTheCanvasWhereItLies) {
  CheckeredCanvas checkered;
  checkered.resize(800, 600);
  checkered.show();
  view = new claHtmTextEdit(&checkered);
  canvas.web = view;
  item->DrawContentX = 20;
  item->DrawContentY = -1000;
  item->DrawContentWidth = 400;
  item->MinHeight = 3000;  // as the canvas laid the text out
  // Right of the short lines the page shows only its background: the picture of the canvas as it
  // was painted when the picture was taken, not as it is painted now.
  const auto mismatch = [&](int shade) -> QString {
    const QImage shot = checkered.grab().toImage();
    CheckeredCanvas taken;
    taken.shade = shade;
    for (int x : {260, 330, 415})
      for (int y : {3, 100, 333, 597})
        if (!Near(shot.pixelColor(x, y), taken.CellColor(x, y)))
          return QStringLiteral("at %1,%2: %3 instead of %4")
              .arg(x)
              .arg(y)
              .arg(shot.pixelColor(x, y).name(), taken.CellColor(x, y).name());
    return {};
  };
  Open(TallRuns(200));
  ExpectShown({20, 0, 400, 600}, {0, 1000});
  const QString background = QStringLiteral("document.body.style.backgroundImage");
  ASSERT_TRUE(WaitFor([&] { return !Page(background).isEmpty(); }, kPageLoad));
  checkered.shade = 60;
  checkered.update();
  EXPECT_TRUE(WaitFor([&] { return mismatch(200).isEmpty(); }, kPageLoad)) << mismatch(200).toStdString();

  // Scrolled on, with the picture taken anew as the window does after a scroll.
  view->SetTop(-1503);
  view->UpdateBackground();
  ExpectShown({20, 0, 400, 600}, {0, 1503});
  checkered.shade = 130;
  checkered.update();
  EXPECT_TRUE(WaitFor([&] { return mismatch(60).isEmpty(); }, kPageLoad)) << mismatch(60).toStdString();
  delete view;  // before its canvas
  view = nullptr;
  canvas.web = nullptr;
}

TEST(HtmTextEditOnTheCanvas, AScrolledCanvasShowsTheEditedTextWhereItDrawsTheItem) {
#ifndef SOLVANTO_WEBENGINE
  GTEST_SKIP() << "built without the web engine";
#endif
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  WebEditorHost host;
  claHost* const previous = &claHost::Current();
  claHost::Install(&host);
  {
    AreaPointerFixture f(600, 400);
    auto* view = new claHtmTextEdit(f.canvas);
    f.canvas->SetTextEdit(view);
    f.canvas->SetWebTextEdit(view);
    f.area->Dyn().Assign(u"Height", qint64(4000));
    auto& text = dynamic_cast<claItemText&>(f.Add(100, 100, 300, 3500, "Text"));
    const QString runs = TallRuns(150);
    text.Dyn().Assign(u"Text", runs.toUtf8());
    text.Initialize();
    ASSERT_TRUE(text.Text().SetStyledText(runs));
    f.barY->setRange(0, 5000);
    f.barY->setValue(600);
    f.Paint();
    f.Select({&text});
    QSignalSpy shown(view, &claHtmTextEdit::TextShown);
    ASSERT_TRUE(text.CallEditActivate(5, 5));
    ASSERT_TRUE(shown.wait(claScaled(kPageWait)));

    const auto page = [view](const QString& expression) {
      QVariant result;
      bool done = false;
      view->WebView()->page()->runJavaScript(expression, QWebEngineScript::MainWorld, [&](const QVariant& v) {
        result = v;
        done = true;
      });
      EXPECT_TRUE(WaitFor([&done] { return done; }));
      return result.toString();
    };
    // Wherever the canvas draws the item, the view covers the part inside the canvas and the page's
    // text starts at the item's corner.
    const auto expectOverTheItem = [&](const char* when) {
      SCOPED_TRACE(when);
      f.Paint();
      const QRect item(int(text.DrawContentX), int(text.DrawContentY), int(text.DrawContentWidth),
                       view->ItemRect().height());
      ASSERT_LT(item.top(), 0) << "the item's top is scrolled out of the canvas";
      EXPECT_EQ(view->ItemRect(), item);
      // The rulers along the top and the left edge stay over the text, as over the canvas's items.
      const QRect shown = item.intersected(f.canvas->rect().adjusted(16, 16, 0, 0));
      EXPECT_EQ(view->geometry(), shown);
      EXPECT_EQ(view->ClipOffset(), shown.topLeft() - item.topLeft());
      const QString corner = QStringLiteral("%1,%2").arg(item.left() - view->x()).arg(item.top() - view->y());
      const QString editor = QStringLiteral(
          "(function(){var r=document.getElementById('textEditor').getBoundingClientRect();"
          "return Math.round(r.left)+','+Math.round(r.top);})()");
      EXPECT_TRUE(WaitFor([&] { return page(editor) == corner; }, kPageLoad)) << page(editor).toStdString();
    };
    expectOverTheItem("opened on the scrolled canvas");
    f.barY->setValue(1300);
    expectOverTheItem("scrolled on");
    const QString shots = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
    if (!shots.isEmpty()) {
      view->UpdateBackground();
      GrabWhenStill(f.host).save(QDir(shots).filePath(QStringLiteral("web-text-editor-on-canvas.png")));
    }
  }
  claHost::Install(previous);
}
