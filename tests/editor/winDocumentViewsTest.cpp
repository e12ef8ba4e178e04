// The document window's code view, its bar, the switches between the main pages, and the starts
// of the preview, publish and export builds, through the window's own commands.
#include "WebEngineTestSupport.h"
#include "HostedWindowFixture.h"
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claCodeTextArea.h"
#include "claDynamicVariables.h"
#include "claDocumentAutosave.h"
#include "claEditor.h"
#include "claHost.h"
#include "claHtmlPreview.h"
#include "claItemFactory.h"
#include "claMiniButton.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claPublishWindow.h"
#include "claTestUserInterface.h"
#include "claUndoManager.h"
#include "winDocument.h"
#include "winHostingDone.h"
#include "claDialogWindow.h"
#include "claLabelLink.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif

namespace {

// Expected texts go through the same lookup by key as the window's own, so the tests compare with
// the loaded wording and need no change when a translation is reworded.
QString Tr(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// A file that cannot be opened gives empty bytes. A build that wrote nothing therefore shows up as
// a failed contains() in the test, not as a crash.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ViewsHost : public claHost {
 public:
  ViewsHost() {
    // The raw pointer is taken before the move, because the unique_ptr is empty once
    // SetUserInterface has it.
    auto ui = std::make_unique<claTestUserInterface>();
    this->ui = ui.get();
    SetUserInterface(std::move(ui));
  }
  // Not owned: the object went to the host as a unique_ptr, and this pointer only lets a test set
  // answers and read what the window asked, told or opened.
  claTestUserInterface* ui = nullptr;
};

// Keeps the title of each notification in the order sent. A test can flip `available` between two
// calls to act out a system with and without notifications.
class Notifications : public claUserNotifications {
 public:
  bool available = true;
  bool Available() const override { return available; }
  void SendNotification(const claUserNotification& n) override { sent << n.Title; }
  QStringList sent;
};

// A publish window that finishes its upload at once, to an FTP server or the hosting service.
// The result windows over the document window (the end of a publish).
QList<claDialogWindow*> ResultWindows(QWidget& window) {
  QList<claDialogWindow*> found;
  // Only direct children count, and the type alone is not enough: another dialog of the window is
  // passed over by its object name. The list owns nothing, so a test that deletes a window must
  // not use the entry again.
  for (claDialogWindow* d : window.findChildren<claDialogWindow*>(QString(), Qt::FindDirectChildrenOnly))
    if (d->objectName() == QLatin1String("winPublishDone") || d->objectName() == QLatin1String("winHostingDone")) found << d;
  return found;
}

// The factory hands each instance to the window as a unique_ptr, so a test never holds one. What
// it needs to see afterwards, the folder and the bytes, is therefore kept in statics.
class PublishNow : public claPublishWindow {
 public:
  explicit PublishNow(bool hosting) : mHosting(hosting) {}
  void SetPublishFolder(const QString& folder, claCreateWebsite*, const QString&) override { Folder() = folder; }
  bool ShowModal() override {
    // The bytes are read while the publish is still running, so the test does not depend on the
    // build folder still being there once the jobs have ended.
    Published() = Read(Folder() + "/index.html");
    return true;
  }
  bool HostingProtocol() const override { return mHosting; }
  QString ServerFtp() const override { return QStringLiteral("ftp.example.com"); }
  QString UserFtp() const override { return QStringLiteral("anna"); }
  QString UserHosting() const override { return QStringLiteral("anna"); }
  QString WorkingDirectoryPath() const override { return QStringLiteral("/mysite/htdocs"); }
  // The key is written MySite while the working directory says mysite. The hosting publish at the
  // end of the notification test still expects my.example.net from this pair.
  QHash<QString, QString> AliasNames() const override { return {{QStringLiteral("MySite"), QStringLiteral("my.example.net")}}; }
  // A function-local static returned by reference works as getter and setter in one. It outlives
  // the instance and the test, so the value stays until the next publish overwrites it.
  static QString& Folder() {
    static QString folder;
    return folder;
  }
  static QByteArray& Published() {
    static QByteArray bytes;
    return bytes;
  }

 private:
  bool mHosting;
};

// Each test gets an open window on a project with one added page, index, titled Welcome. The usual
// flow is AddSnippet, ShowCode, WaitForJobs, TypeIntoSnippet, then the command under test. Typing
// before the jobs have ended would find no red run.
class DocumentViews : public HostedWindowTest<ViewsHost> {
 public:
  // Owned by project->Page. The page object stays put when a test appends further pages, since the
  // vector holds unique_ptrs and moves only those.
  claPage* start = nullptr;

  void SetUp() override {
    OpenWindow();
    // A failed ASSERT inside OpenWindow returns from that function only. Without this check the
    // next line would go on to use a project that may not have been set.
    if (HasFatalFailure()) return;
    project->Page.push_back(std::make_unique<claPage>(project, nullptr, 1, 0, QStringLiteral("index")));
    start = project->Page.back().get();
    // The title makes "Welcome</title>" appear in the generated code, and most tests use that text
    // as the place where their snippet belongs.
    start->Dyn().Assign(u"Title", QStringLiteral("Welcome"));
    window->SuggestionName = QStringLiteral("Site");
  }
  void TearDown() override {
    // The hook is static and may hold a lambda that refers to locals of the finished test. It is
    // cleared here, before the window closes and before another test can call it.
    winDocument::EditCode = nullptr;
    CloseWindow();
  }

  // The snippet is placed by the code that comes before it: `before` must occur in the generated
  // page, or the snippet ends up among the code without a place. An empty After leaves the
  // following code out of it. Call order is the order in the page's list.
  void AddSnippet(claPage* page, const QString& code, const QString& before) {
    auto snippet = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>(project));
    snippet->Dyn().Assign(u"Code", code);
    snippet->Dyn().Assign(u"Before", before);
    snippet->Dyn().Assign(u"After", QString());
    page->Snippets().Snippet.push_back(std::move(snippet));
  }
  // A timeout is recorded as a fatal failure, but ASSERT leaves only this helper, so the calling
  // test runs on and its later checks may fail too.
  void WaitForJobs() { ASSERT_TRUE(WaitFor([&] { return !claPerformThread::Busy(window.get()); }, 30000)); }
  // One character for each of Design, Code and Preview, in that order: "-X-" means that Code alone
  // is checked. A single comparison so also catches two buttons checked at once.
  QString Pushed() const {
    QString s;
    for (QAction* a : {window->tolDesign, window->tolCode, window->tolPreview}) s += a->isChecked() ? 'X' : '-';
    return s;
  }
  // Types `text` into the first red run, after its first ten characters ("<!-- mine "), as a user
  // would.
  void TypeIntoSnippet(const QString& text) {
    const auto runs = window->txtCode->SnippetRuns();
    ASSERT_FALSE(runs.isEmpty());
    // The caret is put into the view first and the text inserted through the view's cursor without
    // a format. Qt then uses the format of the character before the caret, so the new text is red
    // like the snippet around it.
    QTextCursor cursor(window->txtCode->document());
    // For "<!-- mine -->" the caret lands just before "-->". The offset is fixed, so a second call
    // inserts in front of the first: "A" and then "B" give "<!-- mine BA-->".
    cursor.setPosition(runs[0].Start + 10);
    window->txtCode->setTextCursor(cursor);
    window->txtCode->textCursor().insertText(text);
  }
  QStringList SnippetCodes(claPage* page) {
    QStringList codes;
    for (const auto& s : page->Snippets().Snippet) codes << s->Dyn().GetString(u"Code");
    return codes;
  }
};

}  // namespace

// Follows one edit through the whole cycle: build, fill, typing, parse on leaving, undo. The
// snippets must stay as they were until the view is left, and the parse must cost exactly one undo
// step.
TEST_F(DocumentViews, TheCodeViewFillsUnchangedThenTakesTheUsersEditIntoTheSnippetsAsOneStep) {
  // Before ends in \r\n here, while the view and a parse work with \n. The two forms let the test
  // tell later whether Undo restored the old value or kept the parsed one.
  AddSnippet(start, QStringLiteral("<!-- mine -->"), QStringLiteral("Welcome</title>\r\n"));
  // ShowCode returns before the page is built, so the checks down to WaitForJobs see the state in
  // between.
  window->ShowCode();
  // While the page is built: the code page, locked, the bar silent.
  EXPECT_EQ(window->pagMain->currentIndex(), 1);
  EXPECT_EQ(Pushed(), "-X-");
  EXPECT_TRUE(window->txtCode->LockModified);
  EXPECT_FALSE(window->canDeleteCustomCode->isEnabled());
  EXPECT_TRUE(window->staCodeExplanation->text().isEmpty());
  WaitForJobs();

  // The \r\n of the stored Before has become \n in the view, and the snippet still found its place
  // behind it.
  EXPECT_TRUE(window->txtCode->Text().contains(QStringLiteral("Welcome</title>\n<!-- mine -->")));
  EXPECT_FALSE(window->txtCode->LockModified);
  EXPECT_FALSE(window->ContentsChanged()) << "filling the view is no edit";
  EXPECT_TRUE(window->canDeleteCustomCode->isEnabled());
  EXPECT_FALSE(window->canNotAllocatedCustomCode->isEnabled());
  EXPECT_EQ(window->staCodeExplanation->text(), Tr("DocumentCodeExplanation"));

  // Counted after the fill, so the check further down measures only what leaving the view adds.
  const int steps = project->UndoManager()->StepNames().size();
  TypeIntoSnippet(QStringLiteral(" too"));
  EXPECT_TRUE(window->ContentsChanged()) << "the first character typed marks the document";
  EXPECT_EQ(SnippetCodes(start), QStringList{"<!-- mine -->"}) << "not taken before the view is left";

  // Leaving the code view is what parses it: the text is read back into the page's snippets, then
  // the view is emptied and locked again.
  window->ShowDesign();
  EXPECT_EQ(Pushed(), "X--");
  EXPECT_EQ(window->pagMain->currentIndex(), 0);
  // Two spaces are right here: the ten characters before the caret end in one, and the typed "
  // too" begins with another.
  EXPECT_EQ(SnippetCodes(start), QStringList{"<!-- mine  too-->"});
  // The parse collects Before anew from the text in front of the red run and may take in more than
  // was given, so only its end is compared.
  EXPECT_TRUE(start->Snippets().Snippet[0]->Dyn().GetString(u"Before").endsWith(QStringLiteral("Welcome</title>\n")));
  EXPECT_TRUE(window->txtCode->Text().isEmpty());
  EXPECT_TRUE(window->txtCode->LockModified);
  // An ASSERT, because last() on the next line needs a list that is not empty.
  ASSERT_EQ(project->UndoManager()->StepNames().size(), steps + 1);
  EXPECT_EQ(project->UndoManager()->StepNames().last(), Tr("UndoEditCode"));

  // Undo has to bring back the whole snippet, not just its code: Before has its \r\n again.
  project->UndoManager()->Undo();
  EXPECT_EQ(SnippetCodes(start), QStringList{"<!-- mine -->"});
  EXPECT_EQ(start->Snippets().Snippet[0]->Dyn().GetString(u"Before"), QStringLiteral("Welcome</title>\r\n"));

  // Design again, nothing edited: the toggles are set once more, no step is opened.
  window->ShowDesign();
  EXPECT_EQ(Pushed(), "X--");
  EXPECT_EQ(project->UndoManager()->StepNames().size(), steps + 1);
}

TEST_F(DocumentViews, CodeShownAgainOrPreviewedInTheBrowserKeepsTheEditsOfTheCodeView) {
  AddSnippet(start, QStringLiteral("<!-- mine -->"), QStringLiteral("Welcome</title>\n"));
  window->ShowCode();
  WaitForJobs();
  TypeIntoSnippet(QStringLiteral("A"));
  // Showing the code while it is already shown must parse the view before it is filled anew, or
  // the typed "A" would be overwritten by the old snippet.
  window->ShowCode();
  WaitForJobs();
  EXPECT_EQ(SnippetCodes(start), QStringList{"<!-- mine A-->"});
  EXPECT_TRUE(window->txtCode->Text().contains(QStringLiteral("<!-- mine A-->")));

  TypeIntoSnippet(QStringLiteral("B"));
  // With true the preview goes to the browser. The opened file is read from disk, which proves
  // that the edit reached the build and not just the snippet list.
  window->PreviewWebsite(true);
  WaitForJobs();
  ASSERT_EQ(host.ui->OpenedUrls().size(), 1);
  // "B" stands before "A" because both were typed at the same offset, ten characters into the run.
  EXPECT_TRUE(Read(host.ui->OpenedUrls()[0].toLocalFile()).contains("<!-- mine BA-->"));
}

// Ctrl+S on the code page: the file must hold the edit, not the snippets from before it.
TEST_F(DocumentViews, SavingOnTheCodePageSavesTheEditedSnippets) {
  AddSnippet(start, QStringLiteral("<!-- mine -->"), QStringLiteral("Welcome</title>\n"));
  const QString file = temp.filePath(QStringLiteral("Site.svp"));
  // Stands in for the file dialog. The lambda refers to the local `file`, so the static hook is
  // cleared right after the save.
  winDocument::ChooseSaveFile = [&](winDocument&, const QString&, const QString&, winDocument::FileType) {
    return file;
  };
  window->ShowCode();
  WaitForJobs();
  TypeIntoSnippet(QStringLiteral("edited "));
  // Save has to parse the view before it writes. The project's snippets, the file read back and
  // the cleared change flag are then checked separately, as each could fail alone.
  EXPECT_TRUE(window->Save());
  winDocument::ChooseSaveFile = nullptr;
  EXPECT_FALSE(window->ContentsChanged());
  EXPECT_EQ(SnippetCodes(start), QStringList{"<!-- mine edited -->"});

  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  claProjectFile::ReadResult read = claProjectFile::Read(in, false, file);
  ASSERT_TRUE(read.project);
  // The list may hold empty entries, so the first page that is there is taken.
  claPage* savedPage = nullptr;
  for (const auto& p : read.project->Page)
    if (p && !savedPage) savedPage = p.get();
  ASSERT_TRUE(savedPage);
  const auto& saved = savedPage->Snippets().Snippet;
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]->Dyn().GetString(u"Code"), QStringLiteral("<!-- mine edited -->"));

  // Leaving the page after the save changes nothing more: the close has nothing to ask.
  window->ShowDesign();
  EXPECT_FALSE(window->ContentsChanged());
}

// The crash copy lost what was typed into the code view since its last parse: after a crash,
// the user's code was gone.
TEST_F(DocumentViews, TheAutosaveCopyHoldsTheCodeTypedSinceTheLastParse) {
  // Takes the copy's bytes as the program's autosave does, on the main thread.
  struct RecordingAutosave : claDocumentAutosave {
    qint64 NewAutosaveId() override { return 1; }
    int AutosavePeriod() const override { return 0; }
    bool Save(winDocument& w) override {
      // Only the bytes are kept; nothing is written to disk. The test can then read the copy as if
      // it were a project file.
      copies << w.WriteFile1(true, false);
      return true;
    }
    bool SaveNow(winDocument& w) override { return Save(w); }
    bool CancelQuit(winDocument&) override { return false; }
    void RemoveWindow(winDocument&) override {}
    QList<QByteArray> copies;
  } recorder;
  // The recorder is a local, so the previous autosave is put back before any ASSERT that could end
  // the test early and leave a dangling pointer in the static.
  claDocumentAutosave* before = winDocument::Autosave();
  winDocument::SetAutosave(&recorder);
  AddSnippet(start, QStringLiteral("<!-- mine -->"), QStringLiteral("Welcome</title>\n"));
  window->ShowCode();
  WaitForJobs();
  TypeIntoSnippet(QStringLiteral("typed "));
  EXPECT_TRUE(window->AutosaveContentChanged);
  // The timer's action is called directly, so the test need not wait for a period to pass. The
  // flag must be set before the call and cleared by it.
  window->timAutosave_Action();
  winDocument::SetAutosave(before);
  ASSERT_EQ(recorder.copies.size(), 1);
  EXPECT_FALSE(window->AutosaveContentChanged);
  // QBuffer works on the recorder's own byte array without copying it, so `copies` must not change
  // while the buffer is in use.
  QBuffer buffer(&recorder.copies[0]);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  claProjectFile::ReadResult read = claProjectFile::Read(buffer, false, QStringLiteral("copy.svp"));
  ASSERT_TRUE(read.project) << read.error.toStdString();
  QStringList codes;
  // Entry 0 is not looked at: the page under test was appended in SetUp and is expected behind it.
  for (size_t i = 1; i < read.project->Page.size(); ++i)
    for (const auto& snippet : read.project->Page[i]->Snippets().Snippet) codes << snippet->Dyn().GetString(u"Code");
  EXPECT_EQ(codes, QStringList{"<!-- mine typed -->"});
  // The view goes on as the user left it.
  EXPECT_TRUE(window->txtCode->Text().contains(QStringLiteral("<!-- mine typed -->")));
  EXPECT_EQ(window->pagMain->currentIndex(), 1);
}

// Edit > Undo right after the view fills took the fill back, and the next parse then deleted
// every snippet of the page.
TEST_F(DocumentViews, UndoRightAfterTheFillKeepsEverySnippet) {
  AddSnippet(start, QStringLiteral("<!-- one -->"), QStringLiteral("Welcome</title>\n"));
  // The second snippet's place is named by the first one's code, so it can be found only once the
  // first has been put in. Losing or reordering one would therefore show in the other.
  AddSnippet(start, QStringLiteral("<!-- two -->"), QStringLiteral("Welcome</title>\n<!-- one -->"));
  window->ShowCode();
  WaitForJobs();
  const QString filled = window->txtCode->Text();
  window->txtCode->setFocus();
  window->Event_EnableMenuItems();
  EXPECT_FALSE(window->MenuItem(QStringLiteral("EditUndo"))->isEnabled());
  // Called although the menu item is disabled: the action itself must leave the fill alone too,
  // not rely on the menu to keep it from being reached.
  window->_EditUndo_Action();
  EXPECT_EQ(window->txtCode->Text(), filled);
  window->ShowDesign();
  EXPECT_EQ(SnippetCodes(start), (QStringList{"<!-- one -->", "<!-- two -->"}));
  EXPECT_FALSE(window->ContentsChanged());

  // The user's own typing is still taken back.
  window->ShowCode();
  WaitForJobs();
  // Compared with the text just before the typing: a fill in another second dates the style
  // sheet's address anew.
  const QString before = window->txtCode->Text();
  // In "<!-- one -->" the tenth character is the first closing dash, so this gives "<!-- one
  // -x->". That does not matter here, as whole texts are compared.
  TypeIntoSnippet(QStringLiteral("x"));
  // Makes sure that the typing changed something. Otherwise the comparison after Undo would pass
  // with nothing taken back.
  ASSERT_NE(window->txtCode->Text(), before);
  window->_EditUndo_Action();
  EXPECT_EQ(window->txtCode->Text(), before);
}

// A parse that drops a snippet the placement could not place changes the page: the document must
// say so, or a close loses the change unasked.
TEST_F(DocumentViews, AParseThatChangesTheSnippetsMarksTheDocument) {
  // Three section signs occur nowhere in the page, so the snippet cannot be placed and its code
  // goes to NotAllocatedCode during the fill.
  AddSnippet(start, QStringLiteral("<!-- lost -->"), QString::fromUtf8("\u00a7\u00a7\u00a7"));
  window->ShowCode();
  WaitForJobs();
  // The fill alone must not mark the document, even though it has just noted code without a place.
  // The mark belongs to the parse, which is what changes the snippets.
  EXPECT_FALSE(window->ContentsChanged());
  EXPECT_EQ(start->Snippets().Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("<!-- lost -->"));
  window->ShowCode();  // shown again before it is left: collected once
  WaitForJobs();
  EXPECT_EQ(start->Snippets().Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("<!-- lost -->"));
  window->ShowDesign();
  // The code had no red run in the view, so the parse finds nothing to keep and the list ends up
  // empty.
  EXPECT_TRUE(start->Snippets().Snippet.empty());
  EXPECT_TRUE(window->ContentsChanged());
}

TEST_F(DocumentViews, TheCodeViewsContextMenuCopiesTheEditAndHelpItems) {
  AddSnippet(start, QStringLiteral("<!-- mine -->"), QStringLiteral("Welcome</title>\n"));
  window->ShowCode();
  WaitForJobs();
  window->txtCode->setFocus();
  // Separators have no useful name and become "-", so one list comparison checks the items, their
  // order and their grouping.
  auto names = [](QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return list;
  };
  std::unique_ptr<QMenu> menu = window->txtCode->ConstructContextualMenu();
  ASSERT_TRUE(menu);
  const QStringList expected{"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll", "EditDeselectAll",
                             "-", "HelpHelp", "HelpTrevaluxSupport", "HelpAppManual", "HelpTrevaluxNews"};
  EXPECT_EQ(names(menu.get()), expected);
  // `menu` is captured by reference, so after each rebuild the lookup finds the action of the
  // newest menu. An action pointer from an earlier menu is dead once the unique_ptr is reassigned.
  auto item = [&](const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
  EXPECT_TRUE(item("EditPaste")->isEnabled());
  EXPECT_FALSE(item("EditCut")->isEnabled());

  window->txtCode->_EditSelectAll_Action();  // takes in generated code: read-only
  // The menu is built again after the selection has changed, because the enabled states are those
  // of the moment it was constructed.
  menu = window->txtCode->ConstructContextualMenu();
  EXPECT_FALSE(item("EditPaste")->isEnabled());
  EXPECT_FALSE(item("EditCut")->isEnabled());
  EXPECT_TRUE(item("EditCopy")->isEnabled());

  // Chosen from the menu, Paste arrives as plain red text at the caret.
  const auto runs = window->txtCode->SnippetRuns();
  // Position 0 lies before all generated code, so the pasted text touches no other snippet and has
  // to form a run of its own.
  window->txtCode->SetSelStart(0);
  QGuiApplication::clipboard()->setText(QStringLiteral("<!-- pasted -->"));
  menu = window->txtCode->ConstructContextualMenu();
  item("EditPaste")->trigger();
  EXPECT_TRUE(window->txtCode->Text().startsWith(QStringLiteral("<!-- pasted -->")));
  ASSERT_EQ(window->txtCode->SnippetRuns().size(), runs.size() + 1);
  EXPECT_EQ(window->txtCode->SnippetRuns()[0].Start, 0);
}

// The build finishes after the view has been left. Its late result must not fill a view that is no
// longer shown, as the next parse would take that text for the user's.
TEST_F(DocumentViews, LeavingTheCodeViewBeforeItsBuildEndsLeavesItEmptyAndLocked) {
  window->ShowCode();
  window->ShowDesign();
  WaitForJobs();
  EXPECT_TRUE(window->txtCode->Text().isEmpty());
  EXPECT_TRUE(window->txtCode->LockModified);
  EXPECT_FALSE(window->ContentsChanged());
}

TEST_F(DocumentViews, RedRunsAreExactlyPureRedAndSpanTheirOwnLineEnds) {
  claCodeTextArea& view = *window->txtCode;
  // Locked while the text is put together, so that only the removal further down can set Modified.
  view.LockModified = true;
  view.SetSelTextColor(Qt::black);
  view.AssignText(QStringLiteral("<p>"));
  // Appends with an explicit colour, so the text does not inherit the format of the run before it.
  auto append = [&](const QString& text, const QColor& colour) {
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.insertText(text, format);
  };
  append(QStringLiteral("a\nb\n"), QColor(255, 0, 0));  // one snippet over two lines, with its line end
  append(QStringLiteral("x\n"), Qt::black);
  append(QStringLiteral("near"), QColor(254, 0, 0));   // generated, however red it looks
  append(QStringLiteral("\n"), Qt::black);
  append(QStringLiteral("c"), QColor(255, 0, 0));
  const QString text = view.Text();
  QStringList runs;
  // The whole text is "<p>a\nb\nx\nnear\nc". The red runs are at 3 with length 4 and at 14 with
  // length 1. The line end after "b" is red and belongs to the run, the one after "near" is black
  // and does not.
  for (const auto& run : view.SnippetRuns()) runs << text.mid(run.Start, run.Length);
  EXPECT_EQ(runs, (QStringList{"a\nb\n", "c"}));

  view.LockModified = false;
  // Returns the number of runs removed, not of characters. Text in 254,0,0 stays, as do the black
  // line ends.
  EXPECT_EQ(view.RemoveSnippetRuns(), 2);
  EXPECT_EQ(view.Text(), QStringLiteral("<p>x\nnear\n"));
  EXPECT_TRUE(view.Modified);
  EXPECT_TRUE(view.SnippetRuns().isEmpty());
}

TEST_F(DocumentViews, TheDeleteButtonAsksThenTakesEveryRedRunAndRefreshesTheBar) {
  AddSnippet(start, QStringLiteral("<!-- one -->"), QStringLiteral("Welcome</title>\n"));
  // The two places lie apart in the page, so the snippets show as two separate red runs.
  AddSnippet(start, QStringLiteral("<!-- two -->"), QStringLiteral("<body"));
  window->ShowCode();
  WaitForJobs();
  ASSERT_EQ(window->txtCode->SnippetRuns().size(), 2);
  const QString filled = window->txtCode->Text();

  host.ui->SetQuestionAnswer(false);
  // Emptied by hand, so that the text found after the refused question can only come from a
  // refresh.
  window->staCodeExplanation->clear();
  window->canDeleteCustomCode_Action();
  EXPECT_EQ(host.ui->Questions().size(), 1);
  EXPECT_EQ(window->txtCode->Text(), filled);
  EXPECT_EQ(window->staCodeExplanation->text(), Tr("DocumentCodeExplanation")) << "refreshed all the same";
  EXPECT_FALSE(window->ContentsChanged());

  host.ui->SetQuestionAnswer(true);
  window->canDeleteCustomCode_Action();
  EXPECT_TRUE(window->txtCode->SnippetRuns().isEmpty());
  // Holds only because the generated page has no HTML comment of its own; both snippets were
  // comments.
  EXPECT_FALSE(window->txtCode->Text().contains(QStringLiteral("<!--")));
  EXPECT_FALSE(window->canDeleteCustomCode->isEnabled());
  EXPECT_TRUE(window->ContentsChanged());
  // The page loses them when the view is left, in one step.
  window->ShowDesign();
  EXPECT_TRUE(start->Snippets().Snippet.empty());
}

TEST_F(DocumentViews, CodeWithoutAPlaceShowsInRedAndItsEditIsKeptAndMarksTheDocument) {
  start->Snippets().Dyn().Assign(u"NotAllocatedCode", QStringLiteral("<b>lost</b>"));
  window->ShowCode();
  WaitForJobs();
  EXPECT_TRUE(window->canNotAllocatedCustomCode->isEnabled());
  EXPECT_EQ(window->staCodeExplanation->text(), Tr("DocumentCodeExplanationNotAllocated"));
  EXPECT_EQ(window->staCodeExplanation->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(window->canNotAllocatedCustomCode->Icon, winDocument::CodeIcon(true));

  QString shown;
  // The code is passed by reference and the return value says whether it is to be taken. This one
  // changes it and then cancels, so the stored value must stay as it was and the document
  // unmarked.
  winDocument::EditCode = [&](winDocument&, QString& code) {
    shown = code;
    code = QStringLiteral("edited, then cancelled");
    return false;
  };
  window->canNotAllocatedCustomCode_Action();
  EXPECT_EQ(shown, QStringLiteral("<b>lost</b>"));
  EXPECT_EQ(start->Snippets().Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("<b>lost</b>"));
  EXPECT_FALSE(window->ContentsChanged());

  const int steps = project->UndoManager()->StepNames().size();
  // Accepting an empty text clears the value. The bar then has to switch back from the red warning
  // to the ordinary explanation without the view being shown again.
  winDocument::EditCode = [&](winDocument&, QString& code) {
    code.clear();
    return true;
  };
  window->canNotAllocatedCustomCode_Action();
  EXPECT_TRUE(start->Snippets().Dyn().GetString(u"NotAllocatedCode").isEmpty());
  ASSERT_EQ(project->UndoManager()->StepNames().size(), steps + 1) << "one step for the edit";
  EXPECT_EQ(project->UndoManager()->StepNames().last(), Tr("UndoEditCode"));
  EXPECT_TRUE(window->ContentsChanged()) << "an edit the close must ask about";
  EXPECT_FALSE(window->canNotAllocatedCustomCode->isEnabled()) << "the bar follows the new value";
  EXPECT_EQ(window->staCodeExplanation->text(), Tr("DocumentCodeExplanation"));
  EXPECT_EQ(window->staCodeExplanation->palette().color(QPalette::WindowText), QColor(Qt::black));

  // The value lives in the project, so Undo and Redo work on it while the code view stays open.
  project->UndoManager()->Undo();
  EXPECT_EQ(start->Snippets().Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("<b>lost</b>"));
  project->UndoManager()->Redo();
  EXPECT_TRUE(start->Snippets().Dyn().GetString(u"NotAllocatedCode").isEmpty());
}

TEST_F(DocumentViews, APanePreviewShowsTheEmptyPageThenTheBuiltPageWithItsPathAndTitle) {
  // A leftover title, so that its clearing when the preview starts can be seen.
  window->PreviewTitle = QStringLiteral("old");
  window->PreviewWebsite(false);
  EXPECT_EQ(Pushed(), "--X");
  EXPECT_EQ(window->pagMain->currentIndex(), 2);
  EXPECT_EQ(window->htmPreview->LoadedFile(), winDocument::EmptyPreviewPage());
  EXPECT_TRUE(QFileInfo::exists(winDocument::EmptyPreviewPage()));
  EXPECT_TRUE(window->PreviewTitle.isEmpty());
  EXPECT_TRUE(window->staBrowserPath->text().isEmpty());
  WaitForJobs();

  // PreviewFolder is read after the build has ended, and the label shows the page's path relative
  // to it, with a leading slash.
  EXPECT_EQ(window->htmPreview->LoadedFile(), QDir(window->PreviewFolder).filePath(QStringLiteral("index.html")));
  EXPECT_EQ(window->staBrowserPath->text(), QStringLiteral("/index.html"));
  EXPECT_TRUE(window->PreviewTitle.contains(QStringLiteral("Welcome"))) << window->PreviewTitle.toStdString();
  EXPECT_TRUE(window->canBrowserBack->isEnabled() == window->htmPreview->CanGoBack());

  // The path label: a page of the latest build by its path, anything else whole, nothing cleared.
  struct Case {
    QString path, label;
  };
  const QString base = QUrl::fromLocalFile(window->PreviewFolder).toString();
  // The folder is named like a preview folder but is not the one of the latest build, so its
  // address must be shown whole.
  const QString elsewhere = QUrl::fromLocalFile(temp.filePath(QStringLiteral("website_preview_0000001/a.html"))).toString();
  // The upper-case address stands for the same folder written differently: the build's part is
  // still cut off and the rest, "/B.HTML", keeps its case. An empty path gives an empty label.
  for (const Case& c : {Case{base + "/sub/a.html", "/sub/a.html"}, Case{base.toUpper() + "/B.HTML", "/B.HTML"},
                        Case{elsewhere, elsewhere}, Case{QString(), QString()}}) {
    // The signal is emitted by hand, so each address is tried without loading a page that does not
    // exist.
    Q_EMIT window->htmPreview->SetPath(c.path);
    EXPECT_EQ(window->staBrowserPath->text(), c.label) << c.path.toStdString();
  }
}

TEST_F(DocumentViews, BackGoesThroughThePagesOfOnePreviewOnly) {
  project->Page.push_back(std::make_unique<claPage>(project, nullptr, 2, 1, QStringLiteral("about")));
  start->Dyn().Assign(u"HasSubPages", true);
  window->PreviewWebsite(false);
  WaitForJobs();
  EXPECT_FALSE(window->canBrowserBack->isEnabled()) << "the preview starts with an empty history";
  // A link followed inside the preview.
  window->htmPreview->LoadPage(QDir(window->PreviewFolder).filePath(QStringLiteral("about.html")));
  EXPECT_EQ(window->staBrowserPath->text(), QStringLiteral("/about.html"));
  EXPECT_TRUE(window->canBrowserBack->isEnabled());
  window->canBrowserBack->CallAction();
  EXPECT_EQ(window->staBrowserPath->text(), QStringLiteral("/index.html"));
  EXPECT_FALSE(window->canBrowserBack->isEnabled());

  // Leaves a page to go back to, so that the new preview really has a history to drop.
  window->htmPreview->LoadPage(QDir(window->PreviewFolder).filePath(QStringLiteral("about.html")));
  window->PreviewWebsite(false);
  WaitForJobs();
  EXPECT_FALSE(window->canBrowserBack->isEnabled()) << "nothing of the last preview to go back to";
}

#ifdef SOLVANTO_WEBENGINE
TEST_F(DocumentViews, TheShownPaneShowsTheBuiltSiteFollowsALinkWithItsPathAndGoesBack) {
  // GTEST_SKIP returns from the test, so no web view is created under the sanitizer.
  if (!kWebViewTests) GTEST_SKIP() << "the web engine cannot run under the sanitizer";
  project->Page.push_back(std::make_unique<claPage>(project, nullptr, 2, 1, QStringLiteral("about")));
  start->Dyn().Assign(u"HasSubPages", true);
  // The test above works with a window that is not shown; here the engine has to load and lay out
  // the page for a real click.
  window->show();
  window->PreviewWebsite(false);
  WaitForJobs();
  auto path = [this] { return window->staBrowserPath->text(); };
  ASSERT_TRUE(WaitFor([&] { return path() == u"/index.html"; }, 30000))
      << "shown: \"" << path().toStdString() << "\"; messages: " << host.ui->Messages().join(u'|').toStdString();
  EXPECT_TRUE(WaitFor([&] { return window->PreviewTitle.contains(QStringLiteral("Welcome")); }, 30000));
  ASSERT_NE(window->htmPreview->WebView(), nullptr);
  // An off-the-record profile keeps cookies and cache in memory, so previewed sites leave nothing
  // on disk.
  EXPECT_TRUE(window->htmPreview->WebView()->page()->profile()->isOffTheRecord());

  // A link the user clicks: the engine skips pages no user touched when going back.
  QWebEngineView* view = window->htmPreview->WebView();
  // The click waits until the page answers that the link lies under it.
  bool placed = false;
  // The script runs asynchronously and its answer comes to the lambda later. The point it asks
  // about, 50,50, is the one clicked below and lies inside the link's 200 by 100 pixels.
  view->page()->runJavaScript(QStringLiteral(
      "var a = document.createElement('a'); a.href = 'about.html'; a.textContent = 'About';"
      "a.style = 'position:fixed;left:0;top:0;width:200px;height:100px;display:block;z-index:99999';"
      "document.body.appendChild(a); document.elementFromPoint(50, 50) === a"),
                              [&](const QVariant& under) { placed = under.toBool(); });
  ASSERT_TRUE(WaitFor([&] { return placed; }, 30000)) << "the link was not placed under the point clicked";
  // The web view passes its input to a child widget, its focus proxy. A click sent to the view
  // itself would not reach the page.
  QTest::mouseClick(view->focusProxy() ? view->focusProxy() : view, Qt::LeftButton, {}, QPoint(50, 50));
  ASSERT_TRUE(WaitFor([&] { return path() == u"/about.html"; }, 30000)) << path().toStdString();
  EXPECT_TRUE(WaitFor([&] { return window->canBrowserBack->isEnabled(); }, kPageLoad));
  window->canBrowserBack->CallAction();
  EXPECT_TRUE(WaitFor([&] { return path() == u"/index.html"; }, 30000)) << path().toStdString();
  // The picture is saved only when the variable names a folder; an ordinary run writes none.
  const QString shots = qEnvironmentVariable("SOLVANTO_SCREENSHOTS");
  if (!shots.isEmpty()) {
    GrabWhenStill(*window).save(QDir(shots).filePath(QStringLiteral("preview-window.png")));
  }
}
#endif

TEST_F(DocumentViews, AnExternalPreviewFromTheCodeViewKeepsTheWindowWhereItIs) {
  window->ShowCode();
  WaitForJobs();
  const QString code = window->txtCode->Text();
  window->PreviewWebsite(true);
  EXPECT_EQ(window->pagMain->currentIndex(), 1);
  EXPECT_EQ(Pushed(), "-X-");
  // The pane holds the empty page even though the build is meant for the browser, so no earlier
  // preview is left in it.
  EXPECT_EQ(window->htmPreview->LoadedFile(), winDocument::EmptyPreviewPage());
  WaitForJobs();
  ASSERT_EQ(host.ui->OpenedUrls().size(), 1);
  EXPECT_EQ(host.ui->OpenedUrls()[0], QUrl::fromLocalFile(window->PreviewFolder + "/index.html"));
  EXPECT_EQ(window->txtCode->Text(), code);
}

TEST_F(DocumentViews, EveryBuildStartEndsTheInPlaceEditFirst) {
  claEditor editor(window.get());
  editor.SetProject(project);
  // The window gets a plain pointer to a local, so it is cleared at the end of the test, before
  // the editor is destroyed and TearDown closes the window.
  window->canEditor = &editor;
  project->TemplateArea.push_back(std::make_unique<claPageArea>(project, std::make_unique<claDynamicVariables>(project),
                                                                project->GetId(), QStringLiteral("Area")));
  claPageArea* area = project->TemplateArea.back().get();
  editor.SetItem(nullptr, area, false);
  auto item = claItemFactory::Create(QStringLiteral("Shape"), project, std::make_unique<claDynamicVariables>(project));
  item->Dyn().Assign(u"Id", project->GetId());
  // Taken before the move: the area owns the item from then on, and the pointer stays valid as
  // long as it does.
  claPageItem* shape = item.get();
  area->Item().push_back(std::move(item));

  // The three ways to start a build go through the same check. The loop variable hides the
  // fixture's page of the same name.
  for (auto start : std::vector<std::function<void()>>{[&] { window->ShowCode(); },
                                                        [&] { window->PreviewWebsite(false); },
                                                        [&] { window->PreviewWebsite(true); }}) {
    // The selection and the Edit flag are set afresh each round, since the build started in the
    // round before has already ended the edit.
    area->DeselectAll();
    area->Selected.push_back(shape);
    shape->Edit = true;
    start();
    // Checked before waiting: the edit must be over when the command returns, not at some point
    // during the build.
    EXPECT_FALSE(shape->Edit);
    WaitForJobs();
  }
  // Nothing selected: nothing to end, and the build runs all the same.
  area->DeselectAll();
  window->PreviewWebsite(false);
  WaitForJobs();
  EXPECT_TRUE(QFileInfo::exists(window->htmPreview->LoadedFile()));
  window->canEditor = nullptr;
}

TEST_F(DocumentViews, PublishAndExportTakeTheCodeViewsEditsWithThem) {
  AddSnippet(start, QStringLiteral("<!-- mine -->"), QStringLiteral("Welcome</title>\n"));
  // The factory replaces the publish dialog for every kind asked for. With false the upload counts
  // as one to an FTP server.
  claPublishWindow::Factory() = [](claPublishWindow::Kind) { return std::make_unique<PublishNow>(false); };
  window->ShowCode();
  WaitForJobs();
  TypeIntoSnippet(QStringLiteral("X"));
  window->PublishWebsite(false);
  WaitForJobs();
  EXPECT_TRUE(PublishNow::Published().contains("<!-- mine X-->")) << PublishNow::Published().toStdString();

  // Possible because a publish leaves the code view filled and open to edits. "Y" lands before the
  // "X" typed earlier.
  TypeIntoSnippet(QStringLiteral("Y"));
  const QString target = temp.filePath(QStringLiteral("export/site"));
  // Only the parent folder is made; the target itself does not exist yet when the export starts.
  QDir().mkpath(QFileInfo(target).absolutePath());
  host.ui->SetSaveFileAnswer(target);
  EXPECT_TRUE(window->_ExportWebsite_Action());
  WaitForJobs();
  EXPECT_TRUE(Read(target + "/index.html").contains("<!-- mine YX-->"));
  EXPECT_EQ(SnippetCodes(start), QStringList{"<!-- mine YX-->"});
  // The result windows are not modal and stay open as children of the document window, so the test
  // removes them itself.
  qDeleteAll(ResultWindows(*window));
}

TEST_F(DocumentViews, AnExportNeverReplacesTheFolderOfItsProject) {
  const QString folder = temp.filePath(QStringLiteral("project"));
  QDir().mkpath(folder);
  window->File = folder + "/site.svp";
  // The temporary QFile creates an empty file and closes it again at the end of the statement.
  QFile(window->File).open(QIODevice::WriteOnly);
  host.ui->SetSaveFileAnswer(folder);
  window->_ExportWebsite_Action();
  WaitForJobs();
  ASSERT_EQ(host.ui->Messages().size(), 1);
  // The project file must still be there and be the only one: neither may the export have cleared
  // the folder nor have put an index.html into it.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"site.svp"});
}

TEST_F(DocumentViews, TheEndOfAPublishIsToldOnceByNotificationOrResultWindow) {
  // Shared by the host and the test, so that the test can switch `available` and read `sent` while
  // the host uses the same object.
  auto notifications = std::make_shared<Notifications>();
  host.SetUserNotifications(notifications);
  struct Case {
    bool update, available;
    QString domain;
    int notes;
    const char* window;  // the result window shown; empty: none
  };
  const QString domain = QStringLiteral("https://my.example.net");
  // A quick update with notifications gives a notification alone. A full publish gives one and a
  // window as well, which is the hosting one when an address is known. Without notifications the
  // window has to do the telling.
  for (const Case& c : {Case{true, true, {}, 1, ""}, Case{false, true, {}, 1, "winPublishDone"},
                        Case{false, true, domain, 1, "winHostingDone"},
                        // Without notifications even a quick re-publish says that it went well.
                        Case{true, false, {}, 0, "winPublishDone"}}) {
    notifications->available = c.available;
    notifications->sent.clear();
    window->ShowWebsitePublishedMessage(c.update, c.domain);
    EXPECT_EQ(notifications->sent.size(), c.notes);
    if (c.notes) {
      EXPECT_EQ(notifications->sent[0], Tr(c.update ? "PublishFinishNotificationTitleUpdate" : "PublishFinishNotificationTitle"));
    }
    const QList<claDialogWindow*> results = ResultWindows(*window);
    if (!*c.window) {
      EXPECT_TRUE(results.isEmpty());
      continue;
    }
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0]->objectName(), QString::fromLatin1(c.window));
    EXPECT_TRUE(results[0]->isVisible());
    EXPECT_FALSE(results[0]->isModal()) << "a result that only informs blocks no window";
    EXPECT_EQ(results[0]->parentWidget(), window.get()) << "a box of the document window";
    if (!c.domain.isEmpty()) {
      auto* hosting = qobject_cast<winHostingDone*>(results[0]);
      ASSERT_NE(hosting, nullptr);
      EXPECT_EQ(hosting->staDomain()->text(), QStringLiteral("https://my.example.net"));
    }
    // Removed before the next case, so that its count of result windows starts from none.
    delete results[0];
  }

  // The full publish to the hosting service names the site's address from the hosting folder.
  notifications->available = true;
  claPublishWindow::Factory() = [](claPublishWindow::Kind) { return std::make_unique<PublishNow>(true); };
  window->_FilePublishWebsiteAs_Action();
  WaitForJobs();
  const QList<claDialogWindow*> results = ResultWindows(*window);
  ASSERT_EQ(results.size(), 1);
  auto* hosting = qobject_cast<winHostingDone*>(results[0]);
  ASSERT_NE(hosting, nullptr);
  EXPECT_EQ(hosting->staDomain()->text(), QStringLiteral("https://my.example.net"));
  delete results[0];
}

TEST_F(DocumentViews, OneResultWindowAtATime) {
  window->ShowWebsitePublishedMessage(false, QString());
  window->ShowWebsitePublishedMessage(false, QStringLiteral("https://my.example.net"));
  // Qt holds deferred deletes back until control returns to an event loop, which does not happen
  // here. Sending them by hand lets a window closed by the second message really go before the
  // count.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<claDialogWindow*> results = ResultWindows(*window);
  ASSERT_EQ(results.size(), 1);
  // The later result is the one that stays.
  EXPECT_EQ(results[0]->objectName(), QStringLiteral("winHostingDone"));
  delete results[0];
}

TEST_F(DocumentViews, AHostileAddressIsNeitherShownNorLinked) {
  // Not a host name: the result is told without an address, so nothing of it can be opened.
  window->ShowWebsitePublishedMessage(false, QStringLiteral("https://x.example\"><img src=y>"));
  const QList<claDialogWindow*> results = ResultWindows(*window);
  ASSERT_EQ(results.size(), 1);
  // The same window as for a publish without a domain, so the user still learns that it went well.
  EXPECT_EQ(results[0]->objectName(), QStringLiteral("winPublishDone"));
  // All labels are searched, not just the one for the address, since the text could also have been
  // put into a sentence.
  for (QLabel* label : results[0]->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(QStringLiteral("<img")));
  delete results[0];
}
