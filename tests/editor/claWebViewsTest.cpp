// The preview pane with a real web view, and the new editor view's call-and-reply bridge.
#include "WebEngineTestSupport.h"
#include "claHtmlPreview.h"
#include "claTestUserInterface.h"
#include "claNewEditor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif

namespace {

// The value of `script` run in the pane's page, once the engine answered.
QVariant RunScript(claHtmlPreview& pane, const QString& script) {
  // runJavaScript returns at once and hands the value over later, while the event loop turns
  // inside WaitFor. The separate flag is needed because a script that yields undefined also gives
  // an invalid QVariant, which result alone could not tell from no answer yet.
  QVariant result;
  bool done = false;
  pane.WebView()->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  WaitFor([&] { return done; });
  return result;
}

// Clicks the middle of the element `id` of the pane's page, as a user would: the engine opens new
// windows only for a gesture of the user's, and going back skips pages no user touched.
void Click(claHtmlPreview& pane, const char* id) {
  // The rectangle is relative to the visible part of the page, so it serves directly as a position
  // in the widget, provided the element is in view. An unknown id makes the script throw; the
  // reply is then no list and toList() gives an empty one.
  const QVariantList box = RunScript(pane, QStringLiteral("var r = document.getElementById('%1').getBoundingClientRect();"
                                                          "[r.left + r.width / 2, r.top + r.height / 2]")
                                               .arg(QLatin1String(id)))
                               .toList();
  // A failed ASSERT leaves this helper only, and the calling test goes on to its next statement.
  ASSERT_EQ(box.size(), 2) << id;
  // The web view draws and takes its input in a child widget, which it names as its focus proxy; a
  // click sent to the outer view would not reach the page.
  QWidget* target = pane.WebView()->focusProxy() ? pane.WebView()->focusProxy() : pane.WebView();
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
}

// Makes the parent folders first, so a test can write "sub/next.html" without preparing "sub". The
// file is closed when f goes out of scope, so its bytes are on disk before a page asks for them.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Collects the warnings of one logging category while it lives.
class WarningLog {
 public:
  // The category is set and the old lines are cleared before the handler goes in, so a message
  // that comes at once is already judged by the new category.
  explicit WarningLog(const char* category) {
    sCategory = category;
    sLines.clear();
    mPrevious = qInstallMessageHandler(&Handle);
  }
  ~WarningLog() { qInstallMessageHandler(mPrevious); }
  const QStringList& Lines() const { return sLines; }

 private:
  // Keeps warnings of the chosen category and drops everything else without passing it to
  // mPrevious, so other Qt messages do not show while a log lives. The category pointer may be
  // null and is tested before the comparison.
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && context.category && sCategory == context.category) sLines << text;
  }
  // Static because Qt takes a plain function pointer as its handler, which carries no object. Two
  // logs alive at once would therefore share category and lines, so give each its own scope, one
  // after the other.
  static inline QByteArray sCategory;
  static inline QStringList sLines;
  QtMessageHandler mPrevious;
};

}  // namespace

// --- The preview pane without its web view ------------------------------------------------------------

TEST(PreviewPane, WithoutItsViewThePaneGoesBackAtMostThroughItsCapacity) {
  claHtmlPreview pane;  // never shown: no web view
  QTemporaryDir temp;
  // Five pages more than fit. With a capacity of N the pages are p0 to p(N+4), of which p5 to
  // p(N+4) remain. The shown page takes one of the N places, so N-1 steps back are possible and
  // end at p5, which is pages - N.
  const qsizetype pages = claHtmlPreview::kHistoryCapacity + 5;
  for (qsizetype i = 0; i < pages; ++i) pane.LoadPage(temp.filePath(QStringLiteral("p%1.html").arg(i)));
  qsizetype back = 0;
  // The bound on back ends the loop even if CanGoBack() stays true, so a broken history fails the
  // count below instead of hanging the test.
  while (pane.CanGoBack() && back <= pages) {
    pane.GoBack();
    ++back;
  }
  EXPECT_EQ(back, claHtmlPreview::kHistoryCapacity - 1);
  EXPECT_EQ(pane.LoadedFile(), temp.filePath(QStringLiteral("p%1.html").arg(pages - claHtmlPreview::kHistoryCapacity)))
      << "the oldest pages went first";
}

// --- The new editor view's bridge ---------------------------------------------------------------------

TEST(NewEditorBridge, ArgumentsAreScriptLiteralsAndOtherKindsRefuseTheCall) {
  // An empty optional means the value was refused, which differs from an empty text. In "breakout"
  // the inner quote gets a backslash, so the rest stays inside the literal instead of running as
  // code; U+2028 is written as an escape because older script engines end a line there.
  struct Case {
    const char* name;
    QVariant value;
    std::optional<QString> text;
  } cases[] = {
      {"integer", QVariant(qint64(-42)), QStringLiteral("-42")},
      {"int", QVariant(7), QStringLiteral("7")},
      {"double", QVariant(1.5), QStringLiteral("1.5")},
      {"string", QVariant(QStringLiteral("'x'")), QStringLiteral("\"'x'\"")},
      {"breakout", QVariant(QStringLiteral("\");alert(1);//</script>")),
       QStringLiteral("\"\\\");alert(1);//</script>\"")},
      {"line separator", QVariant(QString(QChar(0x2028))), QStringLiteral("\"\\u2028\"")},
      {"boolean", QVariant(true), std::nullopt},
      {"nothing", QVariant(), std::nullopt},
      {"not a number", QVariant(std::nan("")), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(claNewEditor::ConvertToJsParam(c.value), c.text);
  }
  EXPECT_EQ(claNewEditor::CallText(QStringLiteral("f"), {7, 1.5, QStringLiteral("x")}),
            QStringLiteral("f(7, 1.5, \"x\");"));
  EXPECT_EQ(claNewEditor::CallText(QStringLiteral("zoomEditor"), {150}), QStringLiteral("zoomEditor(150);"));
  // One refused argument refuses the whole call, so no text such as "g();" comes out with the
  // argument missing.
  EXPECT_EQ(claNewEditor::CallText(QStringLiteral("g"), {true}), std::nullopt) << "refused, not run with a gap";
  // The function name goes into the script unquoted and is checked as well; pasted as it stands,
  // this one would have run alert(1) before calling f.
  EXPECT_EQ(claNewEditor::CallText(QStringLiteral("alert(1);f"), {}), std::nullopt);
}

// ReplyOf looks at the text of the address alone. A value that reads as a number comes back as a
// number, other text is percent-decoded as UTF-8 (%C3%A9 is one letter), and an empty value is
// still a reply, unlike an address without the marker. When the marker occurs twice, the value
// ends where the second one starts, so "a%20b" gives "a b".
TEST(NewEditorBridge, RepliesAreReadFromTheMarkedAddressOnly) {
  const QString base = QStringLiteral("file:///data/NewEditor/");
  EXPECT_EQ(claNewEditor::ReplyOf(base + "corvelRes.html?res=42"), QVariant(42.0));
  EXPECT_EQ(claNewEditor::ReplyOf(base + "corvelRes.html?res=%C3%A9"), QVariant(QStringLiteral("\u00e9")));
  EXPECT_EQ(claNewEditor::ReplyOf(base + "corvelRes.html?res="), QVariant(QString()));
  EXPECT_EQ(claNewEditor::ReplyOf(base + "corvelRes.html?res=a%20b" + "corvelRes.html?res=c"),
            QVariant(QStringLiteral("a b")));
  EXPECT_FALSE(claNewEditor::ReplyOf(QStringLiteral("corvelRes.html?res=1")).has_value()) << "marker at the start";
  EXPECT_FALSE(claNewEditor::ReplyOf(base + "index.html").has_value());
}

// AddressKind judges the place of an address, which ReplyOf does not. None of the files in the
// table are created, so the verdict cannot depend on their existence.
TEST(NewEditorBridge, OnlyTheEditorFolderIsItsPageAndOnlyItsReplyAddressAnswers) {
  QTemporaryDir temp;
  const QString folder = temp.filePath(QStringLiteral("data/NewEditor"));
  const auto file = [](const QString& path) { return QUrl::fromLocalFile(path); };
  using A = claNewEditor::Address;
  // The refused cases each come close to a good address: ".." climbs out of the folder,
  // "NewEditorX" shares the folder's name only as a prefix, and "index.html?corvelRes.html?res=1"
  // carries the marker in its query while its file is another one.
  const struct {
    QUrl url;
    A kind;
  } cases[] = {
      {file(folder + "/index.html"), A::Page},
      {file(folder + "/scripts/editor.js"), A::Page},
      {QUrl(file(folder + "/index.html").toString() + "#part"), A::Page},
      {QUrl(file(folder + "/corvelRes.html").toString() + "?res=42"), A::Reply},
      {QUrl(file(folder + "/corvelRes.html").toString() + "?res="), A::Reply},
      {file(folder + "/../secret.html"), A::Refused},
      {file(temp.filePath(QStringLiteral("data/NewEditorX/index.html"))), A::Refused},
      {QUrl(file(temp.filePath(QStringLiteral("corvelRes.html"))).toString() + "?res=42"), A::Refused},
      {QUrl(file(folder + "/index.html").toString() + "?corvelRes.html?res=1"), A::Refused},
      {QUrl(file(folder + "/other.html").toString() + "?res=1"), A::Refused},
      {file(folder), A::Refused},
      {QUrl(QStringLiteral("https://example.com/NewEditor/corvelRes.html?res=1")), A::Refused},
      {QUrl(QStringLiteral("data:text/html,<p>x</p>")), A::Refused},
      {QUrl(QStringLiteral("about:blank")), A::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(claNewEditor::AddressKind(c.url, folder), c.kind) << c.url.toString().toStdString();
  EXPECT_EQ(claNewEditor::AddressKind(file(folder + "/index.html"), QString()), A::Refused) << "no data folder";

  // A reply from outside the folder answers no waiting call and is logged.
  claNewEditor editor;  // never shown
  QVariant result;
  int calls = 0;
  // The long limit keeps the call waiting through the rest of the test, so only a reply can raise
  // calls.
  ASSERT_TRUE(editor.JsCall(QStringLiteral("g"), {}, [&](const QVariant& v) { ++calls; result = v; }, 60000));
  {
    WarningLog log("solvanto.neweditor");
    // Has the right file name and query but the wrong folder. It must leave the waiting call in
    // place, since the next reply is expected to end that same call.
    editor.TakeReply(file(temp.filePath(QStringLiteral("corvelRes.html"))).toString() + "?res=99");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.Lines().size(), 1);
  }
  // The editor checks replies against its own Folder(), not against the temporary folder used in
  // the table above.
  editor.TakeReply(file(claNewEditor::Folder() + "/corvelRes.html").toString() + "?res=7");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, QVariant(7.0));
}

TEST(NewEditorBridge, AnUnansweredCallEndsWithNothingAndCallsDoNotOverlap) {
  claNewEditor editor;  // never shown: no page answers
  int calls = 0;
  // Starts as a valid value, so finding it invalid later proves that the callback ran and was
  // given nothing.
  QVariant result = QStringLiteral("unset");
  EXPECT_TRUE(editor.JsCall(QStringLiteral("g"), {1, 2}, [&](const QVariant& v) { ++calls; result = v; }, 50));
  EXPECT_FALSE(editor.JsCall(QStringLiteral("h"), {}, [](const QVariant&) {}, 50)) << "one reply slot";
  EXPECT_TRUE(WaitFor([&] { return calls > 0; }, kEventTurn, "the unanswered call to end"));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(result.isValid());
  // Asked after the first call has ended, so that the refusal is about the boolean, which has no
  // script literal, and not about the one reply slot being taken.
  EXPECT_FALSE(editor.JsCall(QStringLiteral("g"), {QVariant(true)}, [](const QVariant&) {}, 50));
}

#ifdef SOLVANTO_WEBENGINE
TEST(NewEditorView, TheEditorPageAnswersACallThroughItsReplyAddress) {
  // GTEST_SKIP returns from the test, so it has to stand before the first view is made.
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  claNewEditor editor;
  editor.resize(400, 300);
  editor.show();
  // Nothing here waits for the page to load. The level read back is 150 only if the zoom reaches
  // the page before the question does, so the order of these two calls matters.
  editor.Zoom(150);
  QVariant result;
  bool answered = false;
  ASSERT_TRUE(editor.JsCall(QStringLiteral("editorZoomLevel"), {}, [&](const QVariant& v) {
    result = v;
    answered = true;
  }));
  ASSERT_TRUE(WaitFor([&] { return answered; }));
  EXPECT_EQ(result, QVariant(150.0));
}

TEST(NewEditorView, APageThatLeavesForAFileOutsideItsFolderStaysAndIsLogged) {
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  QTemporaryDir temp;
  const QString outside = temp.filePath(QStringLiteral("outside.html"));
  Write(outside, "<!DOCTYPE html><html><head><title>Outside</title></head><body>outside</body></html>");
  // Differs from a true reply address in its folder alone. Its value 99 differs from the 5 the
  // page returns, so the result tells which of the two was taken.
  const QString outsideReply = QUrl::fromLocalFile(temp.filePath(QStringLiteral("corvelRes.html"))).toString() + "?res=99";
  claNewEditor editor;
  editor.resize(400, 300);
  editor.show();
  // The title comes from the editor's own document, so seeing it means that document is in place
  // and its address can be kept for the comparison at the end.
  ASSERT_TRUE(WaitFor([&] { return editor.WebView()->title() == QStringLiteral("Editor"); }));
  const QUrl page = editor.WebView()->url();
  ASSERT_EQ(claNewEditor::AddressKind(page, claNewEditor::Folder()), claNewEditor::Address::Page);

  // Starts after the page has loaded, so warnings from loading are not counted.
  WarningLog log("solvanto.neweditor");
  // The page asks for a reply from outside its folder first, then answers through its own address.
  editor.WebView()->page()->runJavaScript(
      QStringLiteral("function outsideFirst() { var f = document.createElement('iframe'); f.src = %1;"
                     " document.body.appendChild(f); return 5; }")
          .arg(*claNewEditor::ConvertToJsParam(outsideReply)));
  QVariant result;
  bool answered = false;
  ASSERT_TRUE(editor.JsCall(QStringLiteral("outsideFirst"), {}, [&](const QVariant& v) {
    result = v;
    answered = true;
  }));
  ASSERT_TRUE(WaitFor([&] { return answered; }));
  EXPECT_EQ(result, QVariant(5.0)) << "the outside address is no reply";

  // A mark in the page's document: after the refusal was logged, the same document still answers.
  const qsizetype logged = log.Lines().size();
  // The mark lives on the window object and would vanish with its document. ConvertToJsParam
  // brings its own quotes, so %1 stands bare in the script.
  editor.WebView()->page()->runJavaScript(
      QStringLiteral("window.stayMark = 7; location.href = %1;")
          .arg(*claNewEditor::ConvertToJsParam(QUrl::fromLocalFile(outside).toString())));
  // Waits for the count to grow rather than for a first line, because the refused frame may
  // already have logged one.
  ASSERT_TRUE(WaitFor([&] { return log.Lines().size() > logged; })) << log.Lines().join(u'\n').toStdString();
  QVariant mark;
  bool marked = false;
  editor.WebView()->page()->runJavaScript(QStringLiteral("window.stayMark"), [&](const QVariant& v) {
    mark = v;
    marked = true;
  });
  ASSERT_TRUE(WaitFor([&] { return marked; }, kPageLoad, "the page to answer after the refusal"));
  EXPECT_EQ(mark, QVariant(7.0)) << "another document replaced the page";
  EXPECT_EQ(editor.WebView()->url(), page);
  EXPECT_EQ(editor.WebView()->title(), QStringLiteral("Editor"));
  EXPECT_TRUE(log.Lines().last().contains(QStringLiteral("outside.html"))) << log.Lines().join(u'\n').toStdString();
}

TEST(NewEditorView, AClosedViewReleasesItsPageBeforeItsProfile) {
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  // "default" is the category Qt gives to messages sent without one of their own. The log is made
  // outside the inner scope because the warning looked for would come while the editor is being
  // destroyed.
  WarningLog log("default");
  {
    claNewEditor editor;
    editor.resize(200, 100);
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.WebView()->title() == QStringLiteral("Editor"); }));
  }
  for (const QString& line : log.Lines()) EXPECT_FALSE(line.contains(QStringLiteral("Release of profile"))) << line.toStdString();
}

// --- The preview pane with its web view ----------------------------------------------------------------

TEST(PreviewPane, ShowsASiteFollowsItsLinksGoesBackAndReadsNothingOutsideItsFolder) {
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  QTemporaryDir temp;
  const QString site = temp.filePath(QStringLiteral("website_preview"));
  Write(temp.filePath(QStringLiteral("secret.txt")), "secret");
  Write(site + "/index.html",
        "<!DOCTYPE html><html><head><title>Start</title></head><body>"
        "<a id=next href=\"sub/next.html\">Next</a>"
        "<img id=inside src=\"pic.svg\" onload=\"document.body.dataset.inside='read'\" "
        "onerror=\"document.body.dataset.inside='blocked'\">"
        "<img id=outside src=\"../secret.svg\" onload=\"document.body.dataset.outside='read'\" "
        "onerror=\"document.body.dataset.outside='blocked'\"></body></html>");
  // Both pictures get the same bytes, so a different outcome can come only from where they lie.
  const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  Write(site + "/pic.svg", svg);
  Write(temp.filePath(QStringLiteral("secret.svg")), svg);
  Write(site + "/sub/next.html", "<!DOCTYPE html><html><head><title>Next</title></head><body>Next page</body></html>");

  claHtmlPreview pane;
  pane.resize(600, 400);
  pane.show();
  QStringList paths;
  // Connected before LoadPage so that the first reported path is not missed.
  QObject::connect(&pane, &claHtmlPreview::SetPath, [&paths](const QString& p) { paths << p; });
  pane.LoadPage(site + "/index.html");
  ASSERT_TRUE(WaitFor([&] { return !paths.isEmpty(); }));
  EXPECT_TRUE(paths.last().endsWith(QStringLiteral("/website_preview/index.html")));

  // The pictures load on their own time. Until a handler has written its mark the script yields
  // '', so the loop asks again until there is an outcome, whichever it is.
  ASSERT_TRUE(WaitFor([&] { return RunScript(pane, QStringLiteral("document.body.dataset.outside || ''")).toString() != u""; }));
  EXPECT_EQ(RunScript(pane, QStringLiteral("document.body.dataset.inside")).toString(), QStringLiteral("read"));
  EXPECT_EQ(RunScript(pane, QStringLiteral("document.body.dataset.outside")).toString(), QStringLiteral("blocked"));

  const QString shots = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
  if (!shots.isEmpty()) pane.grab().save(QDir(shots).filePath(QStringLiteral("preview.png")));
  // A real click: the engine skips pages no user touched when going back.
  Click(pane, "next");
  ASSERT_TRUE(WaitFor([&] { return paths.last().endsWith(QStringLiteral("/sub/next.html")); }));
  EXPECT_TRUE(pane.CanGoBack());
  // The link's page has its own place in the history once it has loaded.
  ASSERT_TRUE(WaitFor([&] {
    return pane.WebView()->history()->currentItemIndex() > 0 &&
           RunScript(pane, QStringLiteral("document.readyState")).toString() == u"complete";
  })) << "the linked page did not finish loading";
  pane.GoBack();
  ASSERT_TRUE(WaitFor([&] { return paths.last().endsWith(QStringLiteral("/website_preview/index.html")); }))
      << paths.join(u' ').toStdString() << " " << pane.WebView()->url().toString().toStdString();
  EXPECT_TRUE(pane.WebView()->page()->profile()->isOffTheRecord()) << "nothing kept between runs";

  // However many pages the site adds, the pane goes back through a bounded list: the engine drops
  // the oldest entries long before the pane's own capacity (and throttles a page that adds them
  // faster than a user could).
  const int added = 80;
  RunScript(pane, QStringLiteral("for (var i = 0; i < %1; ++i) history.pushState({}, '', '#p' + i); history.length").arg(added));
  // The loop names its entries p0 to p79, and the view learns of them after the script has run.
  // Seeing p79 means the last one has arrived and the history can be counted.
  ASSERT_TRUE(WaitFor([&] { return pane.WebView()->url().fragment() == QStringLiteral("p%1").arg(added - 1); }));
  EXPECT_LT(pane.WebView()->history()->count(), added) << "the oldest entries went";
  EXPECT_LE(pane.WebView()->history()->count(), claHtmlPreview::kHistoryCapacity);
  EXPECT_TRUE(pane.CanGoBack());
}

TEST(PreviewPane, MailAndNewWindowLinksGoToTheSystemAndAlertsToTheProgramsMessageBox) {
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  // The recorder of messages and opened addresses is shared between tests, so it is emptied here
  // and again at the end; the counts below rely on starting from zero.
  TestUserInterface().Clear();
  QTemporaryDir temp;
  const QString site = temp.filePath(QStringLiteral("website_preview"));
  // Each link is a block 40 pixels high, so the three lie on rows of their own and a click in the
  // middle of one cannot hit another. The upper-case MAILTO checks that the scheme is recognised
  // in either case; QUrl reports it in lower case.
  Write(site + "/index.html",
        "<!DOCTYPE html><html><head><title>Start</title><style>a{display:block;height:40px}</style></head><body>"
        "<a id=mail href=\"MAILTO:info@example.com?subject=Hi\">Mail</a>"
        "<a id=away href=\"https://example.com/elsewhere\" target=\"_blank\">Away</a>"
        "<a id=other href=\"sub/other.html\" target=\"_blank\">Other</a>"
        "<script>alert('Hello \"there\" <b>x</b>');</script></body></html>");
  Write(site + "/sub/other.html", "<!DOCTYPE html><html><head><title>Other</title></head><body>Other</body></html>");

  claHtmlPreview pane;
  pane.resize(600, 400);
  pane.show();
  QStringList paths;
  QObject::connect(&pane, &claHtmlPreview::SetPath, [&paths](const QString& p) { paths << p; });
  pane.LoadPage(site + "/index.html");
  ASSERT_TRUE(WaitFor([&] { return !paths.isEmpty(); }));
  // The alert's text exactly, through the program's message box (which the test answers).
  EXPECT_EQ(TestUserInterface().Messages(), QStringList{QStringLiteral("Hello \"there\" <b>x</b>")});

  const QUrl shown = pane.WebView()->url();
  RunScript(pane, QStringLiteral("window.keptMark = 7"));
  const auto opened = [] { return TestUserInterface().OpenedUrls(); };
  // Each click is waited for before the next, which fixes the order of the opened addresses and
  // makes the indices 0, 1 and 2 below reliable.
  Click(pane, "mail");
  ASSERT_TRUE(WaitFor([&] { return opened().size() == 1; }));
  EXPECT_EQ(opened()[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(opened()[0].path(), QStringLiteral("info@example.com"));
  Click(pane, "away");
  ASSERT_TRUE(WaitFor([&] { return opened().size() == 2; }));
  EXPECT_EQ(opened()[1], QUrl(QStringLiteral("https://example.com/elsewhere")));
  Click(pane, "other");
  // A page of the same site also goes to the system when its link asks for a new window; the pane
  // does not show it in place of its own page.
  ASSERT_TRUE(WaitFor([&] { return opened().size() == 3; }));
  EXPECT_TRUE(opened()[2].isLocalFile());
  EXPECT_TRUE(opened()[2].toLocalFile().endsWith(QStringLiteral("/sub/other.html")));

  // The pane kept its page (the document that answers is the one marked before the clicks), its
  // path and its history.
  EXPECT_EQ(RunScript(pane, QStringLiteral("window.keptMark")), QVariant(7.0)) << "another document replaced the page";
  EXPECT_EQ(pane.WebView()->url(), shown);
  // A refused load may report the shown page once more; never another one.
  for (const QString& path : paths) EXPECT_TRUE(path.endsWith(QStringLiteral("/website_preview/index.html"))) << path.toStdString();
  EXPECT_FALSE(pane.CanGoBack());
  // The page raises its alert whenever it loads, so a single message also shows that it was not
  // loaded again.
  EXPECT_EQ(TestUserInterface().Messages().size(), 1);
  TestUserInterface().Clear();
}

TEST(PreviewPane, AClosedPaneReleasesItsPagesAndTheNewWindowsPagesBeforeTheirProfile) {
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  TestUserInterface().Clear();
  QTemporaryDir temp;
  const QString site = temp.filePath(QStringLiteral("website_preview"));
  Write(site + "/index.html",
        "<!DOCTYPE html><html><head><title>Start</title><style>a{display:block;height:40px}</style></head><body>"
        "<a id=other href=\"other.html\" target=\"_blank\">Other</a></body></html>");
  // Outlives the pane below, so that warnings sent while the pane is destroyed are still
  // collected.
  WarningLog log("default");
  {
    claHtmlPreview pane;
    pane.resize(600, 400);
    pane.show();
    pane.LoadPage(site + "/index.html");
    ASSERT_TRUE(WaitFor([&] { return pane.WebView()->title() == QStringLiteral("Start"); }));
    Click(pane, "other");
    // The scope ends as soon as the address has been handed over, so the pane closes soon after
    // the engine asked for a new window.
    ASSERT_TRUE(WaitFor([] { return TestUserInterface().OpenedUrls().size() == 1; }));
  }
  for (const QString& line : log.Lines()) EXPECT_FALSE(line.contains(QStringLiteral("Release of profile"))) << line.toStdString();
  TestUserInterface().Clear();
}
#endif
