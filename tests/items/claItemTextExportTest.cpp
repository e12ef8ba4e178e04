// The text item on an exported page: as HTML, as a rendered picture, and with the web text editor
// open while the build runs.
#include "claGolden.h"
#include "TextItemFixture.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claException.h"
#include "claGraphics.h"
#include "claHtmlFile.h"
#include "claStylesheets.h"
#include "claThreadBudget.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {
class TextExport : public TextItemTest {
 protected:
  QTemporaryDir temp;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    TextItemTest::SetUp();
    project.Dyn().Assign(u"Retina", false);
    claItemText::ClearRenderCache();
    NewRun();
  }
  void NewRun() {
    html.reset();
    file.reset();
    site = std::make_unique<claCreateWebsite>(&project, temp.path() + QStringLiteral("/out"), BuildKind::Export);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  }
  QString Media(const QString& name) const { return QDir(site->GetMediaFolder()).filePath(name); }
  QString Css() const { return site->Style->ExportStyle(); }
  static void ExpectGolden(const QString& name, const QString& actual) {
    claExpectGolden(QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/") + name, actual);
  }
};
}  // namespace

TEST_F(TextExport, AsHtmlTheItemWritesOnlyTheStyledTextsMarkup) {
  auto* other = AddItem(11, Run(QStringLiteral("Plain & simple")));
  other->CallExport(*html, *site);
  EXPECT_TRUE(html->BodyText().contains(QStringLiteral("Plain &amp; simple")));
  EXPECT_FALSE(html->BodyText().contains(QStringLiteral("<img")));
  EXPECT_FALSE(QDir(site->GetMediaFolder()).exists() && !QDir(site->GetMediaFolder()).isEmpty());
  EXPECT_EQ(claItemText::RenderCacheCount(), 0);
}

// One fixture item, as HTML and as a picture, against kept markup and styles.
TEST_F(TextExport, GoldenMarkupAndStylesOfAFixtureItem) {
  auto* fixture = AddItem(40, Run(QStringLiteral("Golden \"text\"\r"), 16) + Run(QStringLiteral("second <line>")));
  fixture->CallExport(*html, *site);
  ExpectGolden(QStringLiteral("textAsHtml.txt"), html->BodyText() + QStringLiteral("----\n") + Css());

  NewRun();
  fixture->Dyn().Assign(u"RenderAsPicture", true);
  fixture->CallExport(*html, *site);
  ExpectGolden(QStringLiteral("textAsPicture.txt"), html->BodyText() + QStringLiteral("----\n") + Css());
  EXPECT_FALSE(QImage(Media(QStringLiteral("renderedText40_1.png"))).isNull());
}

// A build makes its texts ahead on several threads: each comes out as the export makes it one by
// one, runs, selection and markup alike; a text being edited is left to the export.
TEST_F(TextExport, TextsMadeAheadOnSeveralThreadsAreTheTextsMadeOneByOne) {
  const QString link = QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~0~20~0|q~1~https://example.com/a%7Cb|\\");
  const QStringList texts = {
      Run(QStringLiteral("Plain & simple")),
      Run(QStringLiteral("Heading\r"), 28).replace(QStringLiteral("t~0~20~0"), QStringLiteral("t~1~20~0")),
      Run(QStringLiteral("first ")) + Run(QStringLiteral("bold"), 18) + Run(QStringLiteral(" last\r")),
      Run(QStringLiteral("one\r")).replace(QStringLiteral("t~0~20~0"), QStringLiteral("t~9~30~0")) +
          Run(QStringLiteral("two")).replace(QStringLiteral("t~0~20~0"), QStringLiteral("t~9~30~0")),
      QStringLiteral("go <there>") + link,
      Run(QStringLiteral("tab\tand <$%special-i%$> bar")),
      Run(QString()) + Run(QStringLiteral("after an empty run")),
      Run(QStringLiteral("same ")) + Run(QStringLiteral("format joins")),
  };
  std::vector<claItemText*> ahead, oneByOne;
  for (int n = 0; n < 80; ++n) {
    ahead.push_back(AddItem(100 + n, texts[n % texts.size()]));
    oneByOne.push_back(AddItem(1000 + n, texts[n % texts.size()]));
  }
  ahead[5]->Edit = true;

  claItemText::PrepareForExport(ahead);
  // One processor has no thread to share the texts with: the export makes each itself then.
  const bool madeAhead = claThreadBudget::Process().Threads() > 1;
  EXPECT_FALSE(ahead[5]->Text().Initialized);
  ahead[5]->Edit = false;
  for (claItemText* item : oneByOne) item->Initialize();

  claTextFile otherFile(temp.path() + QStringLiteral("/other.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile other(&otherFile, page, &project);
  for (size_t n = 0; n < ahead.size(); ++n) {
    SCOPED_TRACE(n);
    claStyledText& a = ahead[n]->Text();
    claStyledText& b = oneByOne[n]->Text();
    EXPECT_EQ(a.Initialized, madeAhead && n != 5);
    ahead[n]->Initialize();
    EXPECT_EQ(a.RunCount(), b.RunCount());
    EXPECT_EQ(a.SelFrom, b.SelFrom);
    EXPECT_EQ(a.SelTo, b.SelTo);
    EXPECT_EQ(a.GetStyledText(0, 0), b.GetStyledText(0, 0));
    a.Export(*html, *site, 300, 120);
    b.Export(other, *site, 300, 120);
  }
  EXPECT_EQ(html->BodyText(), other.BodyText());
  EXPECT_TRUE(html->BodyText().contains(QStringLiteral("after an empty run")));
}

// The build's other work runs once, on the build's own thread, while the texts are made; what it
// throws comes out only after every text thread has ended, and the texts are made all the same.
TEST_F(TextExport, PreparedTextsRunTheBuildsOtherWorkOnceAndPassItsFailureOn) {
  qint64 id = 2000;
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    std::vector<claItemText*> items;
    for (int n = 0; n < 80; ++n) items.push_back(AddItem(++id, Run(QStringLiteral("text %1").arg(n))));
    int runs = 0;
    bool onCaller = false;
    const std::thread::id caller = std::this_thread::get_id();
    const auto meanwhile = [&] {
      ++runs;
      onCaller = std::this_thread::get_id() == caller;
      if (fails) throw std::runtime_error("meanwhile");
    };
    if (fails)
      EXPECT_THROW(claItemText::PrepareForExport(items, meanwhile), std::runtime_error);
    else
      claItemText::PrepareForExport(items, meanwhile);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onCaller);
    // Where there is a thread to share them with: one processor leaves each to the export.
    if (claThreadBudget::Process().Threads() > 1)
      for (claItemText* item : items) EXPECT_TRUE(item->Text().Initialized);
  }
}

// A build lets go of a window's texts once their pages are written and frees what it took out on
// another thread: no item reaches the parts any more, an item being edited keeps its runs, and the
// next export writes the same markup again, also while the parts are being freed.
TEST_F(TextExport, BuiltTextsTakenOutAreFreedElsewhereAndTheItemsWriteTheSameMarkupAgain) {
  if (claThreadBudget::Process().Threads() < 2) GTEST_SKIP() << "one processor: no text is made ahead, so none is taken out";
  std::vector<claItemText*> items;
  for (int n = 0; n < 40; ++n)
    items.push_back(AddItem(3000 + n, Run(QStringLiteral("first %1 ").arg(n)) + Run(QStringLiteral("bold <b>"), 18)));
  claItemText::PrepareForExport(items);
  claTextFile firstFile(temp.path() + QStringLiteral("/first.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile first(&firstFile, page, &project);
  for (claItemText* item : items) item->Text().Export(first, *site, 300, 120);
  const qint64 editedRuns = items[7]->Text().RunCount();
  items[7]->Edit = true;

  auto parts = std::make_shared<claItemText::Released>(claItemText::TakeBuilt(items));
  EXPECT_FALSE(parts->runs.empty());
  EXPECT_EQ(parts->pieces.size(), items.size() - 1) << "what the export flattened goes with the runs";
  for (size_t n = 0; n < items.size(); ++n) EXPECT_EQ(items[n]->Text().Initialized, n == 7) << n;
  for (size_t n = 0; n < items.size(); ++n) EXPECT_EQ(items[n]->PreparedText() != nullptr, n == 7) << n;
  EXPECT_EQ(items[7]->Text().RunCount(), editedRuns);
  std::thread freeing([p = std::move(parts)]() mutable { p.reset(); });
  items[7]->Edit = false;
  claTextFile againFile(temp.path() + QStringLiteral("/again.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile again(&againFile, page, &project);
  for (claItemText* item : items) {
    item->Initialize();
    item->Text().Export(again, *site, 300, 120);
  }
  freeing.join();
  EXPECT_EQ(again.BodyText(), first.BodyText());
  EXPECT_TRUE(first.BodyText().contains(QStringLiteral("first 39")));
}

// Within a site build's pages a text is exported from what was prepared for it, and only read: as
// often as pages show it, it writes what an export on its own writes. A text that reaches its page
// unprepared, or changed since it was prepared, fails the page with the reason instead of building
// itself there, where pages that share it would build it at once.
TEST_F(TextExport, InABuildsPagesATextIsOnlyReadAndAnUnpreparedOneFailsItsPage) {
  const QString runs = Run(QStringLiteral("first ")) + Run(QStringLiteral("bold <b>\r"), 18) + Run(QStringLiteral("end"));
  auto* alone = AddItem(4000, runs);
  claTextFile aloneFile(temp.path() + QStringLiteral("/alone.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile aloneHtml(&aloneFile, page, &project);
  alone->Initialize();
  alone->Text().Export(aloneHtml, *site, 300, 120);

  const struct {
    const char* name;
    std::function<void(claItemText&)> before;
    bool fails;
  } cases[] = {
      {"prepared", [](claItemText& item) { item.PrepareExport(); }, false},
      {"never prepared", [](claItemText&) {}, true},
      {"built, not prepared", [](claItemText& item) { item.Initialize(); }, true},
      {"a run restyled since", [](claItemText& item) {
         item.PrepareExport();
         item.Text().Run(1).Dyn().Assign(u"TextType", qint64(2));
       }, true},
      {"runs replaced since", [](claItemText& item) {
         item.PrepareExport();
         item.Text().SetStyledText(Run(QStringLiteral("other")));
       }, true},
  };
  qint64 id = 4100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* item = AddItem(++id, runs);
    c.before(*item);
    const bool built = item->Text().Initialized;
    const claItemText::PreparedExportScope pages;
    QString pages2[2];
    for (QString& body : pages2) {
      claTextFile out(temp.path() + QStringLiteral("/page.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
      claHtmlFile html(&out, page, &project);
      if (c.fails) {
        try {
          item->CallExport(html, *site);
          ADD_FAILURE() << "exported";
        } catch (const claException& error) {
          EXPECT_TRUE(error.Message().contains(QStringLiteral("item %1 reached its page unprepared").arg(id)))
              << error.Message().toStdString();
        }
        EXPECT_EQ(item->Text().Initialized, built) << "the page did not build the text";
        EXPECT_EQ(item->PreparedText(), nullptr);
      } else {
        item->CallExport(html, *site);
        ASSERT_NE(item->PreparedText(), nullptr) << "the export left the text as prepared";
        claTextFile textFile(temp.path() + QStringLiteral("/text.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
        claHtmlFile textHtml(&textFile, page, &project);
        item->PreparedText()->ExportPrepared(textHtml, *site, 300, 120);
        body = textHtml.BodyText();
      }
    }
    if (!c.fails) {
      EXPECT_EQ(pages2[0], aloneHtml.BodyText());
      EXPECT_EQ(pages2[1], aloneHtml.BodyText());
    }
  }
}

// The site's search index reads every page's texts after the pages, when a build has let go of
// them: a text not built is read from its key and stays unbuilt, with the characters its built
// runs hold. Damaged keys read as the built text reads them.
TEST_F(TextExport, TheSearchContentOfATextNotBuiltIsReadFromItsKeyWithoutBuildingIt) {
  const QString link = QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~0~20~0|q~1~https://example.com/a%7Cb|\\");
  const struct {
    const char* name;
    QString key;
  } cases[] = {
      {"one run", Run(QStringLiteral("Plain & simple"))},
      {"paragraphs", Run(QStringLiteral("Heading\r"), 28) + Run(QStringLiteral("body\tmore"))},
      {"a link and an empty run", QStringLiteral("go <there>") + link + Run(QString()) + Run(QStringLiteral("after"))},
      {"escaped characters", Run(QStringLiteral("a | bar ~ tilde \\ back"))},
      {"no run format", QStringLiteral("not runs at all")},
      {"empty", QString()},
  };
  qint64 id = 4200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* item = AddItem(++id, Run(QStringLiteral("placeholder")));
    item->Dyn().Assign(u"Text", c.key.toUtf8());
    const QString fromKey = item->CallGetSearchIndexContent();
    EXPECT_FALSE(item->Text().Initialized);
    item->Initialize();
    EXPECT_EQ(fromKey, item->CallGetSearchIndexContent());
  }
}

TEST_F(TextExport, RetinaPicturesAreTwiceTheBoxAndCappedAt32000) {
  project.Dyn().Assign(u"Retina", true);
  struct Case {
    qint64 width, height;
    int pixelsWide, pixelsHigh;
    QString css;
  };
  const Case cases[] = {
      {300, 120, 600, 240, QStringLiteral("width:300px;\n\theight:120px;")},
      {20000, 10, 32000, 20, QStringLiteral("width:16000px;\n\theight:10px;")},
  };
  qint64 id = 50;
  for (const Case& c : cases) {
    NewRun();
    auto* other = AddItem(++id, Run(QStringLiteral("Sharp")));
    other->Dyn().Assign(u"RenderAsPicture", true);
    other->Dyn().Assign(u"Width", c.width);
    other->Dyn().Assign(u"Height", c.height);
    other->CallExport(*html, *site);
    const QImage written(Media(QStringLiteral("renderedText%1_1.png").arg(id)));
    EXPECT_EQ(written.size(), QSize(c.pixelsWide, c.pixelsHigh)) << c.width;
    EXPECT_TRUE(Css().contains(c.css)) << Css().toStdString();
  }
}

// Regression: the cache was keyed by the text alone, so a second item of the same text but
// another size got the first one's picture.
TEST_F(TextExport, TheRenderCacheIsKeyedByTextSizeAndScaleAndBounded) {
  auto* small = AddItem(61, Run(QStringLiteral("Same text")));
  auto* large = AddItem(62, Run(QStringLiteral("Same text")));
  small->Dyn().Assign(u"RenderAsPicture", true);
  large->Dyn().Assign(u"RenderAsPicture", true);
  large->Dyn().Assign(u"Width", qint64(500));
  small->CallExport(*html, *site);
  large->CallExport(*html, *site);
  EXPECT_EQ(QImage(Media(QStringLiteral("renderedText61_1.png"))).width(), 300);
  EXPECT_EQ(QImage(Media(QStringLiteral("renderedText62_1.png"))).width(), 500);
  EXPECT_EQ(claItemText::RenderCacheCount(), 2);
  EXPECT_EQ(claItemText::CachedRender(QByteArray("not a digest"), 300, 120, 1.0).isNull(), true);

  for (int i = 0; i < claItemText::kRenderCacheLimit + 10; ++i)
    claItemText::StoreRender(QByteArray::number(i), 1, 1, 1.0, QImage(1, 1, QImage::Format_ARGB32));
  EXPECT_EQ(claItemText::RenderCacheCount(), claItemText::kRenderCacheLimit);
  EXPECT_TRUE(claItemText::CachedRender(QByteArray::number(0), 1, 1, 1.0).isNull());  // the oldest went
  EXPECT_FALSE(claItemText::CachedRender(QByteArray::number(claItemText::kRenderCacheLimit + 9), 1, 1, 1.0).isNull());
}

// Regression: a file left by an older export under the same name stayed, stale, and a failed
// write went unreported while the page named the file.
TEST_F(TextExport, AStaleFileIsReplacedAndAFailedWriteIsABuildError) {
  auto* other = AddItem(70, Run(QStringLiteral("Fresh")));
  other->Dyn().Assign(u"RenderAsPicture", true);
  QDir().mkpath(site->GetMediaFolder());
  {
    QFile stale(Media(QStringLiteral("renderedText70_1.png")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old picture");
  }
  other->CallExport(*html, *site);
  EXPECT_FALSE(QImage(Media(QStringLiteral("renderedText70_1.png"))).isNull());
  EXPECT_TRUE(site->Errors().isEmpty());
  const QDateTime stamped = QFileInfo(Media(QStringLiteral("renderedText70_1.png"))).lastModified();
  const claDate date = other->Dyn().GetDate(u"ModificationDate");
  EXPECT_NEAR(stamped.toMSecsSinceEpoch() / 1000.0, date.seconds, 1.0);

  // The media folder is a file: nothing can be written into it.
  NewRun();
  auto* blocked = AddItem(71, Run(QStringLiteral("Blocked")));
  blocked->Dyn().Assign(u"RenderAsPicture", true);
  QDir(site->GetMediaFolder()).removeRecursively();
  QDir().mkpath(QFileInfo(site->GetMediaFolder()).path());
  {
    QFile f(site->GetMediaFolder());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  blocked->CallExport(*html, *site);
  ASSERT_EQ(site->Errors().size(), 1);
  EXPECT_FALSE(html->BodyText().contains(QStringLiteral("renderedText71")));
}

// A box under one pixel holds no picture: the item writes nothing instead of failing.
TEST_F(TextExport, ABoxUnderOnePixelWritesNothing) {
  auto* other = AddItem(80, Run(QStringLiteral("Tiny")));
  other->Dyn().Assign(u"RenderAsPicture", true);
  other->Dyn().Assign(u"Height", qint64(0));
  EXPECT_NO_THROW(other->CallExport(*html, *site));
  EXPECT_FALSE(html->BodyText().contains(QStringLiteral("<img")));
  EXPECT_FALSE(QFile::exists(Media(QStringLiteral("renderedText80_1.png"))));
}

TEST_F(TextExport, TheAlternativeTextJoinsParagraphsAndEscapes) {
  auto* other = AddItem(90, Run(QStringLiteral("A & B\r")) + Run(QStringLiteral("\"C\" <D>")));
  other->Dyn().Assign(u"RenderAsPicture", true);
  other->CallExport(*html, *site);
  EXPECT_TRUE(html->BodyText().contains(QStringLiteral(" alt=\"A &amp; B &quot;C&quot; &lt;D&gt;\" ")))
      << html->BodyText().toStdString();
}

// --- The web text editor during a build ---------------------------------------------------------------

class WebEditExport : public TextExport {
 protected:
  WebEditorHost host;
  StandInTextEdit web;

  void SetUp() override {
    TextExport::SetUp();
    claHost::Install(&host);
    canvas.web = &web;
    claItemText::SetHandOverWait(400);
    area->Selected.push_back(item);
    item->Dyn().Assign(u"Text", Run(QStringLiteral("stored text")).toUtf8());
    ASSERT_TRUE(item->CallEditActivate(5, 5));
    ASSERT_TRUE(item->Edit);
  }
  void TearDown() override {
    claItemText::SetHandOverWait(3000);
    claHost::Install(nullptr);
    TextExport::TearDown();
  }
  // Runs the item's export on a job thread while the main thread handles its events.
  void ExportOnJobThread() {
    std::atomic<bool> done{false};
    QThread* job = QThread::create([&] {
      item->CallExport(*html, *site);
      done = true;
    });
    job->start();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    job->wait();
    delete job;
  }
};

TEST_F(WebEditExport, StartingLocksTheJournalAndHandsTheItemToTheEditor) {
  EXPECT_TRUE(project.UndoManager()->UndoLock());
  EXPECT_EQ(web.calls.first(), QStringLiteral("Initalize"));
  EXPECT_EQ(web.item, item);
}

TEST_F(WebEditExport, ALateAnswerIsExportedAndTheItemStaysInEditMode) {
  web.delayMs = 100;
  web.answer = Run(QStringLiteral("typed#chr9#in the editor"));
  ExportOnJobThread();
  EXPECT_TRUE(html->BodyText().contains(QStringLiteral("typed\tin the editor")) ||
              html->BodyText().contains(QStringLiteral("typed")))
      << html->BodyText().toStdString();
  EXPECT_FALSE(html->BodyText().contains(QStringLiteral("stored text")));
  EXPECT_TRUE(web.calls.contains(QStringLiteral("getHtml")));
  EXPECT_TRUE(item->Edit);
  EXPECT_TRUE(project.UndoManager()->UndoLock());
  EXPECT_TRUE(item->Dyn().GetString(u"Text").startsWith(QStringLiteral("typed\tin the editor|")));
  EXPECT_TRUE(host.Ui().Messages().isEmpty());
}

// Regression: an editor that never answered hung the build forever and left undo locked.
TEST_F(WebEditExport, NoAnswerExportsTheStoredTextSaysSoAndReleasesTheJournal) {
  web.delayMs = -1;
  // Returning at all is the check: before, the build waited for the editor forever.
  ExportOnJobThread();
  EXPECT_TRUE(html->BodyText().contains(QStringLiteral("stored text")));
  EXPECT_FALSE(item->HtmlFieldSendingText.load());
  EXPECT_FALSE(project.UndoManager()->UndoLock());
  EXPECT_FALSE(item->Edit);
  EXPECT_TRUE(web.calls.contains(QStringLiteral("Empty")));
  ASSERT_EQ(host.Ui().Messages().size(), 1);
  EXPECT_TRUE(host.Ui().Messages().first().contains(QStringLiteral("did not hand over"))) << host.Ui().Messages().first().toStdString();
}

TEST_F(WebEditExport, EndingWaitsForTheAnswerThenUnlocks) {
  web.delayMs = 50;
  web.answer = Run(QStringLiteral("final words"));
  EXPECT_TRUE(area->Selected[1] == item);
  item->CallEditDeactivate(0, 0);
  EXPECT_FALSE(item->Edit);
  EXPECT_TRUE(project.UndoManager()->UndoLock());
  QElapsedTimer clock;
  clock.start();
  while (project.UndoManager()->UndoLock() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(project.UndoManager()->UndoLock());
  EXPECT_EQ(item->CallGetSearchIndexContent(), QStringLiteral("final words"));
  EXPECT_TRUE(host.Ui().Messages().isEmpty());
}

// Regression: without an answer the journal stayed locked after the editing ended.
TEST_F(WebEditExport, EndingWithoutAnAnswerUnlocksAfterTheWait) {
  web.delayMs = -1;
  item->CallEditDeactivate(0, 0);
  QElapsedTimer clock;
  clock.start();
  while (project.UndoManager()->UndoLock() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(project.UndoManager()->UndoLock());
  EXPECT_EQ(item->CallGetSearchIndexContent(), QStringLiteral("stored text"));
  EXPECT_EQ(host.Ui().Messages().size(), 1);
}

// Regression: switching the preference during an edit made the end act as the other editor.
TEST_F(WebEditExport, AnEditEndsInTheWayItBegan) {
  claHost::Install(nullptr);  // the preference now says: the canvas editor
  web.delayMs = 10;
  web.answer = Run(QStringLiteral("from the page"));
  item->CallEditDeactivate(0, 0);
  EXPECT_TRUE(web.calls.contains(QStringLiteral("getHtml quit")));
  QElapsedTimer clock;
  clock.start();
  while (project.UndoManager()->UndoLock() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(project.UndoManager()->UndoLock());
  claHost::Install(&host);
}

TEST_F(WebEditExport, DrawingKeepsTheViewOverTheContentBoxAndDrawsNothing) {
  QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::white);
  claGraphics g(surface, 1.0);
  item->MinWidth = 7;
  item->CallUpdate(g, 30, 40, 200, 100, false);
  EXPECT_EQ(web.left, 30);
  EXPECT_EQ(web.top, 40);
  EXPECT_EQ(item->MinWidth, 7);
  const qsizetype moves = web.calls.size();
  item->CallUpdate(g, 30, 40, 200, 100, false);
  EXPECT_EQ(web.calls.size(), moves);  // already in place: nothing set
  EXPECT_EQ(surface.pixel(60, 60), QColor(Qt::white).rgb());
}

TEST_F(WebEditExport, TheEditorsLinksAreTakenOnlyInAFormTheLinkDialogCouldHaveMade) {
  const struct {
    const char* link;  // as the page writes it, TAB escaped
    bool kept;
  } links[] = {
      {"3#chr9#1#chr9#https://example.com/a?b=1", true},
      {"3#chr9#0#chr9#./next.html", true},
      {"3#chr9#0#chr9#javascript:alert(1)", false},
      {"3#chr9#0#chr9# VBScript:msgbox(1)", false},
      {"3#chr9#0#chr9#DATA:text/html;base64,PHNjcmlwdD4=", false},
      {"1#chr9#0#chr9#info@example.com", true},
      {"1#chr9#0#chr9#info@example.com\">", false},
      {"2#chr9#0#chr9#4", true},
      {"2#chr9#0#chr9#0", false},
      {"0#chr9#1#chr9#12#chr9#anchor", true},
      {"0#chr9#0#chr9#12;drop", false},
      {"3#chr9#2#chr9#https://example.com/", false},  // no such window setting
      {"9#chr9#0#chr9#https://example.com/", false},
  };
  QString answer;
  for (int i = 0; i < int(std::size(links)); ++i)
    answer += QStringLiteral("w%1 |d~1|f~Arial|x~0|c~000000000|s~%2|z~8|t~0~20~0|q~%3|\\")
                  .arg(i)
                  .arg(14 + i)
                  .arg(QString::fromUtf8(links[i].link));
  web.delayMs = 10;
  web.answer = answer;
  item->CallEditDeactivate(0, 0);
  QElapsedTimer clock;
  clock.start();
  while (project.UndoManager()->UndoLock() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_FALSE(project.UndoManager()->UndoLock());
  item->Initialize();  // the runs as the item stored them
  claStyledText& text = item->Text();
  ASSERT_GE(text.RunCount(), qint64(std::size(links))) << text.GetStyledText(0, 0).toStdString();
  for (int i = 0; i < int(std::size(links)); ++i) {
    SCOPED_TRACE(links[i].link);
    const claDynamicVariables& run = text.Run(i + 1).Dyn();
    EXPECT_EQ(run.GetBool(u"HasLink"), links[i].kept);
    EXPECT_EQ(run.GetString(u"Link"),
              links[i].kept ? QString::fromUtf8(links[i].link).replace(QStringLiteral("#chr9#"), QStringLiteral("\t")) : QString());
    EXPECT_EQ(run.GetInt(u"Size"), 14 + i) << "the run keeps the rest";
  }
  EXPECT_TRUE(text.GetText(0, 0).startsWith(QStringLiteral("w0 w1 w2 ")));
  EXPECT_TRUE(host.Ui().Messages().isEmpty());
}
