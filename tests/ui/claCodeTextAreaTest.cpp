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
#include <QTextBlock>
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

  // Filling the view again adds the lost code once more: collection is the parse's to end.
  f.view.SetText(QStringLiteral("<body></body>"));
  EXPECT_EQ(f.NotAllocated(), QStringLiteral("x\n\ny()\n\n  x\n\ny()"));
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
