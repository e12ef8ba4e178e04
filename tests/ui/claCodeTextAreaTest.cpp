// The code view: a page's generated code with the page's own snippets placed into it in red.
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claCodeTextArea.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPage.h"
#include "claPlaceCodeSnippetEngineCodeTextArea.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// U+1F600 and U+1F200 share their second UTF-16 unit.
const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");
const QString kSquared = QString::fromUtf8("\xF0\x9F\x88\x80");

// Every property change that reaches the journal, whether or not it could be replayed.
class PropertyLog : public claUndoManager {
 public:
  QStringList log;
  void ChangeProperty1(const claDynamicVariables&, QStringView key, const claValue&) override {
    log << key.toString();
  }
  void StopStep(const QString& name) override { log << "Step " + name; }
};

struct CodeView {
  CodeView() {
    auto j = std::make_unique<PropertyLog>();
    journal = j.get();
    project.SetUndoManager(std::move(j));
    view.Page = &page;
    view.EnsureOpen();
  }
  claProject project;
  PropertyLog* journal = nullptr;
  claPage page{&project, nullptr, 1, 0, QStringLiteral("index")};
  claCodeTextArea view;

  void Add(const QString& code, const QString& before, const QString& after) {
    auto s = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>());
    s->Dyn().Assign(u"Code", code);
    s->Dyn().Assign(u"Before", before);
    s->Dyn().Assign(u"After", after);
    page.Snippets().Snippet.push_back(std::move(s));
  }
  QString NotAllocated() const { return page.Snippets().Dyn().GetString(u"NotAllocatedCode"); }

  // The view's text with snippet code in braces. Only text of exactly #FF0000, fully opaque,
  // counts as snippet code; any other colour than exact black fails the test.
  QString Marked() const {
    QString out;
    bool red = false;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
      if (block != view.document()->begin()) out += QLatin1Char('\n');
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QRgb colour = fragment.charFormat().foreground().color().rgba();
        EXPECT_TRUE(colour == 0xFFFF0000 || colour == 0xFF000000) << qPrintable(fragment.text());
        const bool isRed = colour == 0xFFFF0000;
        if (isRed != red) out += isRed ? QLatin1Char('{') : QLatin1Char('}');
        red = isRed;
        out += fragment.text();
      }
    }
    if (red) out += QLatin1Char('}');
    return out;
  }
};

}  // namespace

TEST(CodeTextArea, SnippetsArePlacedInRedAtTheirAnchors) {
  const struct {
    const char* name;
    QString text;
    QString before;
    QString after;
    QString shown;
    const char* notAllocated;
  } cases[] = {
      {"shortest unique tail of Before", "xab yab zcab", "zcab", "", "xab yab zcab{[C]}", ""},
      {"a head of After when Before is too short", "<b>one</b><i>two</i>", "b", "<i>t", "<b>one</b>{[C]}<i>two</i>",
       ""},
      {"Before and After together", "ab-cd ab+cd ab-ce", "ab", "-cd", "ab{[C]}-cd ab+cd ab-ce", ""},
      {"letter case is ignored", "<DIV id=x>", "<div ", "", "<DIV {[C]}id=x>", ""},
      {"across lines", "<head>\n</head>\n<body>\n</body>", "<body>\n", "", "<head>\n</head>\n<body>\n{[C]}</body>",
       ""},
      {"emoji in front of the anchor", kGrin + "<b>" + kGrin + "</b><p>xyz", "</b><p>", "",
       kGrin + "<b>" + kGrin + "</b><p>{[C]}xyz", ""},
      {"emoji in the anchor", "a" + kGrin + "b " + kGrin + "c", "x" + kGrin + "c", "",
       "a" + kGrin + "b " + kGrin + "c{[C]}", ""},
      {"bad: one character of Before is no anchor", "a" + kGrin + "b", kGrin, "", "a" + kGrin + "b", "[C]"},
      {"bad: half of another character is no match", kSquared + "ab ab", kGrin + "ab", "",
       kSquared + "ab ab", "[C]"},
      {"bad: a missing tail", "abc abc", "zz", "abc", "abc abc", "[C]"},
  };
  for (const auto& k : cases) {
    CodeView f;
    f.Add(QStringLiteral("[C]"), k.before, k.after);
    f.view.LockModified = true;
    f.view.SetText(k.text);
    EXPECT_EQ(f.Marked(), k.shown) << k.name;
    EXPECT_EQ(f.NotAllocated(), QString::fromUtf8(k.notAllocated)) << k.name;
    EXPECT_EQ(f.view.Modified, *k.notAllocated != 0) << k.name;
    EXPECT_EQ(f.view.PlaceCodeSnippetEngine->Text, f.view.Text()) << k.name;
  }
}

TEST(CodeTextArea, AnEmptyViewTakesTheFirstCodeAndLaterSnippetsAreSearchedInIt) {
  CodeView f;
  f.Add(QStringLiteral("<p>first</p>"), QStringLiteral("nowhere"), QStringLiteral("either"));
  f.Add(QStringLiteral("[2]"), QStringLiteral("<p>"), QString());
  f.view.LockModified = true;
  f.view.SetText(QString());
  EXPECT_EQ(f.Marked(), QStringLiteral("{<p>[2]first</p>}"));
  EXPECT_EQ(f.NotAllocated(), QString());
}

TEST(CodeTextArea, TwoSnippetsWithOneAnchorStandInReverseOrder) {
  CodeView f;
  f.Add(QStringLiteral("[1]"), QStringLiteral("<body>"), QString());
  f.Add(QStringLiteral("[2]"), QStringLiteral("<body>"), QString());
  f.view.SetText(QStringLiteral("<html><body></body>"));
  EXPECT_EQ(f.Marked(), QStringLiteral("<html><body>{[2][1]}</body>"));
}

// Code that has lost its place must not be lost: it is collected apart, trimmed, blank line
// between, without an undo step, and the snippet stays in the list.
TEST(CodeTextArea, UnplaceableCodeIsCollectedWithoutAnUndoStep) {
  CodeView f;
  f.Add(QStringLiteral("  x  "), QStringLiteral("gone"), QStringLiteral("away"));
  f.Add(QStringLiteral("<p>kept</p>"), QStringLiteral("<body>"), QString());
  f.Add(QStringLiteral("y()\n"), QStringLiteral("lost"), QString());
  f.view.LockModified = true;
  f.view.SetText(QStringLiteral("<body></body>"));
  EXPECT_EQ(f.Marked(), QStringLiteral("<body>{<p>kept</p>}</body>"));
  EXPECT_EQ(f.NotAllocated(), QStringLiteral("x\n\ny()"));
  EXPECT_TRUE(f.view.Modified);
  EXPECT_EQ(f.page.Snippets().Snippet.size(), 3u);
  EXPECT_EQ(f.journal->log, QStringList());

  // Filling the view again before a parse keeps the lost code once: a second copy would be a
  // duplicate the user has to find and delete.
  f.view.SetText(QStringLiteral("<body></body>"));
  EXPECT_EQ(f.NotAllocated(), QStringLiteral("x\n\ny()"));
  EXPECT_TRUE(f.view.Modified);
  EXPECT_EQ(f.journal->log, QStringList());

  // An edit of the same record does reach the journal, so the empty log above means something.
  f.page.Snippets().Dyn().SetValue(u"NotAllocatedCode", QStringLiteral("edited"));
  EXPECT_EQ(f.journal->log, QStringList{QStringLiteral("NotAllocatedCode")});
}

TEST(CodeTextArea, SetTextWhileLockedIsNoEditAndRestoresTheSelection) {
  CodeView f;
  f.Add(QStringLiteral("<!-- mine -->"), QStringLiteral("<head>"), QString());
  f.view.LockModified = true;
  f.view.StoredSelStart = 1;  // counted in characters: the emoji is one
  f.view.StoredSelLength = 3;
  int changes = 0;
  QObject::connect(&f.view, &claCodeTextArea::TextChange, [&] { ++changes; });
  f.view.SetText(kGrin + QStringLiteral("<head></head>"));
  EXPECT_EQ(f.Marked(), kGrin + QStringLiteral("<head>{<!-- mine -->}</head>"));
  EXPECT_FALSE(f.view.Modified);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(f.view.SelStart(), 1);
  EXPECT_EQ(f.view.SelLength(), 3);
  EXPECT_EQ(f.view.SelText(), QStringLiteral("<he"));
  EXPECT_EQ(f.view.StoredSelStart, 1);
  EXPECT_EQ(f.view.StoredSelLength, 3);

  // Unlocked, the view's own changes are edits the owner hears of.
  f.view.LockModified = false;
  f.view.SetText(QStringLiteral("<head></head>"));
  EXPECT_TRUE(f.view.Modified);
  EXPECT_GT(changes, 0);
  EXPECT_EQ(f.Marked(), QStringLiteral("<head>{<!-- mine -->}</head>"));
}

TEST(CodeTextArea, MissingPageOrTargetIsTheCallersError) {
  CodeView f;
  f.view.LockModified = true;
  f.view.SetText(QStringLiteral("<p>old</p>"));
  f.view.Page = nullptr;
  EXPECT_THROW(f.view.SetText(QStringLiteral("<p>new</p>")), claNilObjectException);
  EXPECT_EQ(f.view.Text(), QStringLiteral("<p>old</p>"));

  f.Add(QStringLiteral("[C]"), QStringLiteral("<p>"), QString());
  claPlaceCodeSnippetEngineCodeTextArea engine(nullptr);
  engine.Snippet = &f.page.Snippets().Snippet;
  engine.Text = QStringLiteral("<p>");
  EXPECT_THROW(engine.PlaceCodeSnippets(), claNilObjectException);
}

TEST(TextAreaSelectAll, PositionsCountCharactersAndTextIsKeptAsIs) {
  claTextAreaSelectAll area;
  const QString text = kGrin + QStringLiteral("a\u00A0b\n") + kGrin + QStringLiteral("cd");
  area.AssignText(text);
  EXPECT_EQ(area.Text(), text);  // the non-breaking space survives
  area.SetSelStart(5);           // after "<grin>a b\n"
  area.SetSelLength(2);
  EXPECT_EQ(area.SelText(), kGrin + QStringLiteral("c"));
  EXPECT_EQ(area.SelStart(), 5);
  EXPECT_EQ(area.SelLength(), 2);
  area.SetSelStart(100);  // beyond the end: the caret stands at the end
  EXPECT_EQ(area.SelStart(), 8);
}

TEST(TextAreaSelectAll, SelectAllAndDeselectAll) {
  claTextAreaSelectAll area;
  QAction selectAll, deselectAll;
  const struct {
    const char* name;
    const char* text;
    qint64 start, length;
    bool selectAllOn, deselectAllOn;
  } cases[] = {
      {"empty text", "", 0, 0, false, false},
      {"whole text selected", "abcdefghij", 0, 10, false, true},
      {"caret only", "abcdefghij", 4, 0, true, false},
      {"part selected", "abcdefghij", 3, 5, true, true},
  };
  for (const auto& k : cases) {
    area.AssignText(QString::fromUtf8(k.text));
    area.SetSelStart(k.start);
    area.SetSelLength(k.length);
    area.Event_EnableMenuItems(&selectAll, &deselectAll);
    EXPECT_EQ(selectAll.isEnabled(), k.selectAllOn) << k.name;
    EXPECT_EQ(deselectAll.isEnabled(), k.deselectAllOn) << k.name;
  }
  EXPECT_TRUE(area._EditDeselectAll_Action());  // from 3, 5 long: a caret at 3
  EXPECT_EQ(area.SelStart(), 3);
  EXPECT_EQ(area.SelLength(), 0);
  area.AssignText(kGrin + QStringLiteral("ab"));
  EXPECT_TRUE(area._EditSelectAll_Action());
  EXPECT_EQ(area.SelStart(), 0);
  EXPECT_EQ(area.SelLength(), 3);
}

namespace {

// Generated code "ab", snippet "cd", generated "ef" and a second snippet "gh" at the end: in
// Marked() form "ab{cd}ef{gh}".
void FillMixed(CodeView& f) {
  f.Add(QStringLiteral("cd"), QStringLiteral("ab"), QStringLiteral("ef"));
  f.Add(QStringLiteral("gh"), QStringLiteral("abcdef"), QString());
  f.view.LockModified = true;
  f.view.SetText(QStringLiteral("abef"));
  f.view.LockModified = false;
  f.view.Modified = false;
}

void Select(claCodeTextArea& view, int anchor, int position) {
  QTextCursor cursor(view.document());
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  view.setTextCursor(cursor);
}

}  // namespace

TEST(CodeTextArea, SelectionTestAndReadOnlyFollowTheSelection) {
  const struct {
    const char* name;
    int anchor, position;
    bool onlySnippets, readOnly;
  } cases[] = {
      {"one red character", 2, 3, true, false},
      {"a whole red run", 2, 4, true, false},
      {"ends where the red run ends and black begins", 3, 4, true, false},
      {"a red run and the black character after it", 2, 5, false, true},
      {"the black character before a red run and the run", 1, 4, false, true},
      {"selected backwards, touching black", 5, 3, false, true},
      {"two red runs and the black between", 2, 8, false, true},
      {"the last red run to the end", 6, 8, true, false},
      {"caret inside generated code", 1, 1, true, false},
      {"caret at 0", 0, 0, true, false},
  };
  for (const auto& k : cases) {
    CodeView f;
    FillMixed(f);
    ASSERT_EQ(f.Marked(), QStringLiteral("ab{cd}ef{gh}"));
    Select(f.view, k.anchor, k.position);
    if (k.anchor != k.position) EXPECT_EQ(f.view.OnlySnippetsSelected(), k.onlySnippets) << k.name;
    EXPECT_EQ(f.view.isReadOnly(), k.readOnly) << k.name;
  }

  // Select All takes in generated code: read-only, and the keyboard still moves the caret out.
  CodeView f;
  FillMixed(f);
  f.view._EditSelectAll_Action();
  EXPECT_TRUE(f.view.isReadOnly());
  QTest::keyClick(&f.view, Qt::Key_X);
  EXPECT_EQ(f.Marked(), QStringLiteral("ab{cd}ef{gh}")) << "typing over generated code is refused";
  QTest::keyClick(&f.view, Qt::Key_Left);
  EXPECT_FALSE(f.view.textCursor().hasSelection());
  EXPECT_FALSE(f.view.isReadOnly());
}

TEST(CodeTextArea, BackspaceDeletesSnippetCodeOnlyAndTypingIsAlwaysSnippetCode) {
  const struct {
    const char* name;
    int anchor, position;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* after;
    bool modified;
  } cases[] = {
      {"Backspace after a red character deletes it", 3, 3, Qt::Key_Backspace, {}, "ab{d}ef{gh}", true},
      {"Backspace after a black character deletes nothing", 2, 2, Qt::Key_Backspace, {}, "ab{cd}ef{gh}", false},
      {"Backspace at 0 has nothing to delete", 0, 0, Qt::Key_Backspace, {}, "ab{cd}ef{gh}", false},
      {"Backspace over a red selection deletes it", 2, 4, Qt::Key_Backspace, {}, "abef{gh}", true},
      {"Backspace over a selection touching black beeps", 1, 3, Qt::Key_Backspace, {}, "ab{cd}ef{gh}", false},
      {"Ctrl+Backspace over a word with black in it", 8, 8, Qt::Key_Backspace, Qt::ControlModifier, "ab{cd}ef{gh}",
       false},
      {"typing in generated code is red", 1, 1, Qt::Key_X, {}, "a{x}b{cd}ef{gh}", true},
      {"typing at a line start in front of black is red", 0, 0, Qt::Key_X, {}, "{x}ab{cd}ef{gh}", true},
      {"typing over a red run that follows black is red", 2, 4, Qt::Key_X, {}, "ab{x}ef{gh}", true},
      {"selected backwards, the same", 4, 2, Qt::Key_X, {}, "ab{x}ef{gh}", true},
      {"Return in generated code is a red line end", 4, 4, Qt::Key_Return, {}, "ab{cd\n}ef{gh}", true},
      {"a tab is typed, not a focus change", 4, 4, Qt::Key_Tab, {}, "ab{cd\t}ef{gh}", true},
      {"Delete of a selection touching black is refused", 3, 5, Qt::Key_Delete, {}, "ab{cd}ef{gh}", false},
  };
  for (const auto& k : cases) {
    CodeView f;
    FillMixed(f);
    Select(f.view, k.anchor, k.position);
    QTest::keyClick(&f.view, k.key, k.modifiers);
    EXPECT_EQ(f.Marked(), QString::fromUtf8(k.after)) << k.name;
    EXPECT_EQ(f.view.Modified, k.modified) << k.name;
  }
}

TEST(CodeTextArea, PasteIsPlainRedTextAndRefusedOverGeneratedCode) {
  CodeView f;
  FillMixed(f);
  auto* rich = new QMimeData;
  rich->setHtml(QStringLiteral("<b style='color:#00f'>bold</b>"));
  rich->setText(QStringLiteral("x\r\ny"));
  QGuiApplication::clipboard()->setMimeData(rich);

  Select(f.view, 1, 1);  // a caret in generated code
  EXPECT_TRUE(f.view._EditPaste_Action());
  EXPECT_EQ(f.Marked(), QStringLiteral("a{x\ny}b{cd}ef{gh}"));

  const QString before = f.Marked();
  Select(f.view, 0, 6);  // touches generated code
  EXPECT_TRUE(f.view._EditPaste_Action());
  EXPECT_EQ(f.Marked(), before);
  f.view.paste();  // the platform's own Paste and Ctrl+V end in the same place
  EXPECT_EQ(f.Marked(), before);

  QGuiApplication::clipboard()->clear();
  Select(f.view, 5, 7);  // "{cd}" after "a{x\ny}b": a red selection, an empty clipboard
  f.view._EditPaste_Action();
  EXPECT_EQ(f.Marked(), QStringLiteral("a{x\ny}bef{gh}"));
}

// Filling the view is no typing: Edit > Undo right after it must not empty the view, or the next
// parse would delete every snippet of the page.
TEST(CodeTextArea, FillingIsNotOnTheUndoStackAndTypingIs) {
  CodeView f;
  FillMixed(f);
  EXPECT_FALSE(f.view.document()->isUndoAvailable());
  f.view.undo();
  EXPECT_EQ(f.Marked(), QStringLiteral("ab{cd}ef{gh}"));

  Select(f.view, 4, 4);
  QTest::keyClicks(&f.view, QStringLiteral("zz"));
  EXPECT_EQ(f.Marked(), QStringLiteral("ab{cdzz}ef{gh}"));
  f.view.undo();
  EXPECT_EQ(f.Marked(), QStringLiteral("ab{cd}ef{gh}"));
  f.view.redo();
  EXPECT_EQ(f.Marked(), QStringLiteral("ab{cdzz}ef{gh}"));

  f.view.LockModified = true;
  f.view.Clear();
  EXPECT_TRUE(f.view.Text().isEmpty());
  EXPECT_FALSE(f.view.document()->isUndoAvailable());
}

TEST(CodeTextArea, ParseCutsAnchorsFromTheTextThePlacementWillSee) {
  const QString longHead = QString(200, QLatin1Char('h'));
  const struct {
    const char* name;
    QString generated;                   // the view's black text
    QList<std::pair<int, QString>> red;  // red code inserted at offsets of the black text, in order
    QStringList codes, befores, afters;
  } cases[] = {
      {"a run at the very start has no Before", "<p>x</p>", {{0, "[A]"}}, {"[A]"}, {""}, {"<p>x</p>"}},
      {"a run at the very end has no After", "<p>x</p>", {{8, "[A]"}}, {"[A]"}, {"<p>x</p>"}, {""}},
      {"Before near the start begins at 0", "<p>x</p>", {{3, "[A]"}}, {"[A]"}, {"<p>"}, {"x</p>"}},
      {"anchors are at most 150 characters", longHead + "<b>" + longHead, {{203, "[A]"}}, {"[A]"},
       {QString(longHead + "<b>").right(150)}, {longHead.left(150)}},
      {"After holds no later snippet's code, Before the earlier one's", "<p>x</p>", {{3, "[A]"}, {4, "[B]"}},
       {"[A]", "[B]"}, {"<p>", "<p>[A]x"}, {"x</p>", "</p>"}},
      {"spaces only are a snippet, untrimmed", "<p></p>", {{3, "  \n "}}, {"  \n "}, {"<p>"}, {"</p>"}},
      {"emoji count as one character", QString(149, QLatin1Char('a')) + kGrin + "b", {{152, "[A]"}}, {"[A]"},
       {QString(148, QLatin1Char('a')) + kGrin + "b"}, {""}},
  };
  for (const auto& k : cases) {
    CodeView f;
    f.view.LockModified = true;
    f.view.SetText(k.generated);
    int shift = 0;
    for (const auto& [at, code] : k.red) {
      f.view.SetSelStart(claTextAreaSelectAll::UnitsToCharacters(f.view.Text(), at + shift));
      f.view.SetSelTextColor(claCodeTextArea::SnippetColor());
      f.view.SetSelText(code);
      shift += code.size();
    }
    const QString shown = f.Marked();
    f.view.Modified = true;
    EXPECT_TRUE(f.view.ParseCodeSnippets()) << k.name;
    EXPECT_FALSE(f.view.Modified) << k.name;
    QStringList codes, befores, afters;
    for (const auto& s : f.page.Snippets().Snippet) {
      codes << s->Dyn().GetString(u"Code");
      befores << s->Dyn().GetString(u"Before");
      afters << s->Dyn().GetString(u"After");
    }
    EXPECT_EQ(codes, k.codes) << k.name;
    EXPECT_EQ(befores, k.befores) << k.name;
    EXPECT_EQ(afters, k.afters) << k.name;

    // The contract: freshly generated code takes every snippet back to where it was.
    f.view.SetText(k.generated);
    EXPECT_EQ(f.Marked(), shown) << k.name;
    EXPECT_EQ(f.NotAllocated(), QString()) << k.name;
    EXPECT_FALSE(f.view.ParseCodeSnippets()) << k.name << ": unchanged text, unchanged list";
  }
}

TEST(CodeTextArea, ExactlyOpaquePureRedIsSnippetCode) {
  CodeView f;
  f.view.LockModified = true;
  f.view.SetText(QStringLiteral("abc"));
  QTextCursor cursor(f.view.document());
  cursor.setPosition(1);
  cursor.setPosition(2, QTextCursor::KeepAnchor);
  QTextCharFormat seeThrough;
  seeThrough.setForeground(QColor(255, 0, 0, 128));
  cursor.mergeCharFormat(seeThrough);
  EXPECT_TRUE(f.view.SnippetRuns().isEmpty());
  cursor.setPosition(2);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  QTextCharFormat red;
  red.setForeground(claCodeTextArea::SnippetColor());
  cursor.mergeCharFormat(red);
  ASSERT_EQ(f.view.SnippetRuns().size(), 1);
  EXPECT_EQ(f.view.SnippetRuns()[0].Start, 2);
}
