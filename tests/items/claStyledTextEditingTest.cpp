/*
 * Checks how a rich text is edited through its list of runs and its selection. The runs are
 * numbered from 1 in Style, where index 0 holds the selection record. SetSelection clamps the
 * positions and gathers the attributes of the selected runs into that record; SetStyleOfSelection
 * writes the groups flagged in SelectionChanged back to the runs. Deleting, typing and pasting
 * work on the current selection, so the tests set it first. The later tests cover copying a text,
 * with its media if needed, and binding it to a project.
 */
#include "StyledTextFixture.h"
#include "claCursorBlinkTimer.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claMedia.h"

#include <QImage>

namespace {
const QString kBold = QStringLiteral("b|");
}  // namespace

// --- Run editing ---------------------------------------------------------------------------------

TEST_F(StyledTextTest, SplittingLeavesRangeOnRunBoundaries) {
  // The arguments are a start and a length. Position 3 is the end of "abc", so the cut there
  // leaves an empty piece behind it, and the cut at 6 leaves another behind "def"; the last empty
  // run is the one reading adds. A position belongs to the run that ends at it, so the range
  // covers the run after that of position 3 up to the run of position 6, here runs 2 to 3.
  SetRuns({{"abc", kBold}, {"def", ""}});
  text->SeperateStyleAtSelection(3, 3);
  EXPECT_EQ(Texts(), (QStringList{"abc", "", "def", "", ""}));
  EXPECT_TRUE(RunDyn(2).GetBool(u"Bold"));  // the empty piece is a copy of the run it was cut from
  EXPECT_EQ(text->GetStyleIdOfCharPos(3) + 1, 2);
  EXPECT_EQ(text->GetStyleIdOfCharPos(6), 3);

  SetRuns({{"abcdef", kBold}});
  text->SeperateStyleAtSelection(2, 2);
  EXPECT_EQ(Texts(), (QStringList{"ab", "cd", "ef", ""}));
  for (qint64 i = 1; i <= 3; ++i) EXPECT_TRUE(RunDyn(i).GetBool(u"Bold")) << i;

  // A character outside the basic plane is one position and is never cut in half.
  SetRuns({{QStringLiteral("a\U0001F600b"), ""}});
  text->SeperateStyleAtSelection(1, 1);
  EXPECT_EQ(Texts(), (QStringList{"a", QStringLiteral("\U0001F600"), "b", ""}));
}

// The return counts as one position: in "ab\rcd" it lies between 2 and 3, and 5 is the end. The
// direction matters for a caret, where it picks the character before or after; a selection from 1
// to 4 removes "b", the return and "c" whichever end comes first.
TEST_F(StyledTextTest, DeletingAcrossRunsAndParagraphs) {
  const struct {
    const char* name;
    qint64 from, to;
    bool forward;
    QString remaining;
  } cases[] = {
      {"backspace at the start", 0, 0, false, "ab\rcd"},
      {"forward delete at the end", 5, 5, true, "ab\rcd"},
      {"forward delete at the start", 0, 0, true, "b\rcd"},
      {"backspace after the return joins the paragraphs", 3, 3, false, "abcd"},
      {"selection over the return", 1, 4, false, "ad"},
      {"backwards selection", 4, 1, false, "ad"},
      {"everything", 0, 5, false, ""},
  };
  for (const auto& c : cases) {
    SetRuns({{"ab\r", kBold}, {"cd", ""}});
    text->SetSelection(c.from, c.to);
    text->DeleteSelection(c.forward);
    EXPECT_EQ(text->GetText(0, 0), c.remaining) << c.name;
    EXPECT_EQ(text->SelLength(), 0) << c.name;
  }
  // Deleting up to the end leaves an empty run with the formatting of the last deleted character
  // (here without the empty run that reading leaves at the end).
  SetRuns({{"ab", ""}, {"cd", kBold}});
  // Without this the empty run expected below could be the one left by reading, which is not bold,
  // instead of the one made by the deletion.
  text->Style.pop_back();
  text->SetSelection(1, 4);
  text->DeleteSelection(false);
  EXPECT_EQ(Texts(), (QStringList{"a", ""}));
  EXPECT_TRUE(RunDyn(2).GetBool(u"Bold"));
  EXPECT_TRUE(text->ActionItemEdited);
}

TEST_F(StyledTextTest, InsertingTextMakesOneRunPerLine) {
  const struct {
    const char* name;
    QString typed;
    QStringList runs;
  } cases[] = {
      {"CR LF", "one\r\ntwo", {"one\r", "two"}},
      {"LF", "one\ntwo", {"one\r", "two"}},
      {"CR", "one\rtwo", {"one\r", "two"}},
      {"mixed line ends are all paragraph ends", "a\r\nb\nc\rd", {"a\r", "b\r", "c\r", "d"}},
      {"trailing break", "x\n", {"x\r", ""}},
  };
  for (const auto& c : cases) {
    // A new text for each case, so the caret starts at 0 and its final position equals the length
    // of what was inserted.
    claStyledText t(&owner, &project);
    t.InsertText(c.typed);
    QStringList runs;
    for (qint64 i = 1; i <= t.RunCount(); ++i) runs << t.Run(i).TempText;
    // One empty run may remain behind the inserted ones. It is dropped from the comparison unless
    // the case itself expects an empty last run, as after a trailing break.
    if (runs.size() > c.runs.size() && runs.back().isEmpty() && !c.runs.back().isEmpty()) runs.removeLast();
    EXPECT_EQ(runs, c.runs) << c.name;
    // The caret counts the stored text, not the typed one: "one\r\ntwo" has 8 characters, but its
    // line end is stored as a single return, so the caret stands at 7.
    EXPECT_EQ(t.SelStart(), c.runs.join(QString()).size()) << c.name;
  }
}

// Typed characters take the formatting that the selection record held for the replaced text:
// over paragraphs of different alignment that is the mixed marker, written as "d~0".
TEST_F(StyledTextTest, TypingOverASelectionTakesItsAttributes) {
  SetRuns({{"ab\r", QStringLiteral("b|")}, {"cd", QStringLiteral("d~3|")}});
  // Both runs are now bold and differ in alignment, so one typed character shows a common value
  // and a mixed one. The file format stores the alignment plus one: 3 is read as 2, and the mixed
  // marker -1 is written as 0.
  RunDyn(2).Assign(u"Bold", true);
  text->SetSelection(1, 4);
  text->InsertText(QStringLiteral("X"));
  EXPECT_EQ(text->GetText(0, 0), QStringLiteral("aXd"));
  const qint64 typed = text->GetStyleIdOfCharPos(2);
  // Looks at the last character alone, so the test does not depend on whether "X" got a run of its
  // own or joined the one before.
  EXPECT_EQ(text->Run(typed).TempText.right(1), QStringLiteral("X"));
  EXPECT_EQ(RunDyn(typed).GetInt(u"Alignment"), -1);
  EXPECT_TRUE(RunDyn(typed).GetBool(u"Bold"));
  EXPECT_TRUE(text->GetStyledText(1, 1).contains(QStringLiteral("|d~0|")));
}

TEST_F(StyledTextTest, InsertingRunsReplacesTheSelection) {
  SetRuns({{"0123456789", ""}});
  text->SetSelection(2, 5);
  // "234" goes and five characters come in at 2, so the caret ends at 2 + 5 = 7, behind the pasted
  // text.
  ASSERT_TRUE(text->SetStyledTextInSelection(Run("abcde", kBold)));
  EXPECT_EQ(text->GetText(0, 0), QStringLiteral("01abcde56789"));
  EXPECT_EQ(text->SelFrom, 7);
  EXPECT_EQ(text->SelTo, 7);
  // An empty list of runs only deletes the selection.
  text->SetSelection(0, 2);
  text->InsertStyles({});
  EXPECT_EQ(text->GetText(0, 0), QStringLiteral("abcde56789"));
  EXPECT_EQ(text->SelStart(), 0);
  // Text that is not the run format is refused and changes nothing.
  text->SetSelection(0, 3);
  // The refusal has to come before the selected text is deleted, or the three selected characters
  // would be lost with nothing put in their place.
  EXPECT_FALSE(text->SetStyledTextInSelection(QStringLiteral("plain")));
  EXPECT_EQ(text->GetText(0, 0), QStringLiteral("abcde56789"));
}

// --- Merging, plain text, paragraphs ---------------------------------------------------------------

class OptimizeTest : public StyledTextTest {
 protected:
  // Puts runs in place as editing leaves them, untidied; a bold run differs from a plain one.
  void Place(std::initializer_list<std::pair<QString, bool>> runs) {
    // Keeps index 0, the selection record, and drops all runs. Going round SetRuns matters: no
    // empty run is added at the end, and equal neighbours stay as given until Optimize sees them.
    text->Style.resize(1);
    for (const auto& [t, bold] : runs) {
      auto run = std::make_unique<claStyle>(&project, &text->LinkFont());
      run->SetText(t);
      run->Dyn().Assign(u"Bold", bold);
      text->Style.push_back(std::move(run));
    }
  }
};

// The last run is left out of merging, so two equal runs stay two, while three equal ones followed
// by a bold one become "abc" and "d". In the last case "a" is compared with the empty bold run
// behind it, which differs; that run is then removed, and "a" and "b" are neighbours that this
// pass has not compared.
TEST_F(OptimizeTest, MergesEqualNeighboursButNeverAcrossAReturn) {
  const struct {
    const char* name;
    std::initializer_list<std::pair<QString, bool>> runs;
    QStringList after;
  } cases[] = {
      {"the last run stays apart", {{"a", false}, {"b", false}}, {"a", "b"}},
      {"a row of equal runs joins", {{"a", false}, {"b", false}, {"c", false}, {"d", true}}, {"abc", "d"}},
      {"a return ends the row", {{"a\r", false}, {"b", false}, {"c", false}}, {"a\r", "b", "c"}},
      {"empty runs go, the last stays", {{"", false}, {"a", true}, {"", false}, {"", true}}, {"a", ""}},
      {"removed after the comparison", {{"a", false}, {"", true}, {"b", false}, {"c", true}}, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    Place(c.runs);
    text->Optimize();
    EXPECT_EQ(Texts(), c.after) << c.name;
  }
  // The first pass removes the empty run, the second finds "a" and "b" side by side and joins
  // them. One call therefore does not promise the shortest list.
  Place({{"a", false}, {"", true}, {"b", false}, {"c", true}});
  text->Optimize();
  text->Optimize();
  EXPECT_EQ(Texts(), (QStringList{"ab", "c"}));
}

// The arguments are a start and a length. Zero for both asks for the whole text, while a zero
// length from another start gives nothing. A negative start uses up part of the length: 6
// characters from -4 end at 2 and give "He", and 3 from -4 end before the text begins.
TEST_F(StyledTextTest, PlainTextOfRanges) {
  SetRuns({{"Hello ", ""}, {"world\r", kBold}, {"again", ""}});
  EXPECT_EQ(text->GetText(0, 0), QStringLiteral("Hello world\ragain"));
  EXPECT_EQ(text->GetText(6, 5), QStringLiteral("world"));
  EXPECT_EQ(text->GetText(0, 5), QStringLiteral("Hello"));
  EXPECT_EQ(text->GetText(3, 0), QString());
  EXPECT_EQ(text->GetText(12, 1000), QStringLiteral("again"));  // clamped to the text
  EXPECT_EQ(text->GetText(-4, 6), QStringLiteral("He"));
  EXPECT_EQ(text->GetText(-4, 3), QString());
  EXPECT_EQ(text->GetText(1000, 3), QString());
}

// Takes and returns run numbers, not character positions. Runs 2 and 3 form one paragraph because
// "cd" has no return. A number below 1 yields the bounds of the whole text, 1 to 4, while one past
// the end is treated as the last run.
TEST_F(OptimizeTest, ParagraphBounds) {
  Place({{"ab\r", false}, {"cd", true}, {"ef\r", false}, {"gh", true}});
  const struct {
    qint64 run, start, end;
  } cases[] = {{1, 1, 1}, {2, 2, 3}, {3, 2, 3}, {4, 4, 4}, {0, 1, 4}, {-5, 1, 4}, {5, 4, 4}, {100, 4, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(text->GetParagraphStart(c.run), c.start) << c.run;
    EXPECT_EQ(text->GetParagraphEnd(c.run), c.end) << c.run;
  }
  // Only a return at the end of a run ends a paragraph; an empty run belongs to the next one.
  Place({{"ab\r", false}, {"", false}, {"cd", true}});
  EXPECT_EQ(text->GetParagraphStart(3), 2);
  EXPECT_EQ(text->GetParagraphEnd(2), 3);
  Place({{"ab\rcd", false}, {"ef", true}});
  EXPECT_EQ(text->GetParagraphStart(2), 1);
  EXPECT_EQ(text->GetParagraphEnd(1), 2);
  // With no runs left the start is 1 and the end 0, so a loop from start to end does nothing.
  text->Style.resize(1);
  EXPECT_EQ(text->GetParagraphStart(0), 1);
  EXPECT_EQ(text->GetParagraphEnd(3), 0);
}

// --- Selection ------------------------------------------------------------------------------------

TEST_F(StyledTextTest, SelectionIsClampedIntoTheText) {
  SetRuns({{"Hello world!", ""}});
  text->SetSelection(-5, 1000);
  EXPECT_EQ(text->SelFrom, 0);
  EXPECT_EQ(text->SelTo, 12);
  // A selection made backwards keeps its direction, so SelFrom may be greater than SelTo; code
  // that needs the lower end must not take it from SelFrom.
  text->SetSelection(7, 3);
  EXPECT_EQ(text->SelFrom, 7);
  EXPECT_EQ(text->SelTo, 3);
}

// Where the selected runs differ, the group gets its neutral marker; the values stay the first run's.
TEST_F(StyledTextTest, SelectionCommonAttributes) {
  // The neutral marker depends on the group: false for the enabling flags and for HasLink, -1 for
  // the alignment, 0 for the list type and the font template. Code that reads the record must
  // check the marker first, since Size still says 20 when the runs hold 20 and 30.
  const struct {
    const char* name;
    QString first, second;  // extra fields of the two runs
    const char16_t* key;
    claValue expected;
  } cases[] = {
      {"same", "be~1|b|", "be~1|b|", u"StyleEnabled", true},
      {"italic differs", "be~1|", "be~1|i|", u"StyleEnabled", false},
      {"italic keeps the first run's value", "be~1|", "be~1|i|", u"Italic", false},
      {"alignment differs", "de~1|d~2|", "de~1|d~3|", u"Alignment", qint64(-1)},
      {"alignment flag is the first run's", "de~1|d~2|", "d~3|", u"AlignmentEnabled", true},
      {"size differs", "se~1|s~20|", "se~1|s~30|", u"SizeEnabled", false},
      {"size keeps the first value", "se~1|s~20|", "se~1|s~30|", u"Size", qint64(20)},
      {"colour differs", "ce~1|c~255000000|", "ce~1|", u"ColorEnabled", false},
      {"links differ", "q~3\t0\ta|", "q~3\t0\tb|", u"HasLink", false},
      {"link keeps the first", "q~3\t0\ta|", "", u"Link", QStringLiteral("3\t0\ta")},
      {"list padding differs", "t~9~20~0|", "t~9~30~0|", u"TextType", qint64(0)},
      {"same list", "t~9~20~0|", "t~9~20~0|", u"TextType", qint64(9)},
      {"template differs", "x~5|", "", u"TemplateFont", qint64(0)},
      {"font names differ only in case", "fe~1|f~arial|", "fe~1|f~ARIAL|", u"FontEnabled", true},
  };
  for (const auto& c : cases) {
    claStyledText t(&owner, &project);
    // Written directly: SetStyledText's defaults would hide the fields of the helper.
    ASSERT_TRUE(t.SetStyledText(QStringLiteral("ab|") + c.first + QStringLiteral("\\cd|") + c.second + u'\\'));
    // Selects "b" and "c", one character of each run, so both runs take part without either being
    // selected whole.
    t.SetSelection(1, 3);
    EXPECT_EQ(t.SelectionDyn().Value(c.key), c.expected) << c.name;
  }
}

TEST_F(StyledTextTest, CaretTakesTheRunBeforeIt) {
  // The first run is the only list item and the last the only bold one, so each value read below
  // tells which run the record was filled from.
  SetRuns({{"ab\r", QStringLiteral("t~1~20~0|d~3|")}, {"cd", ""}, {"ef", kBold}});
  text->SetSelection(3, 3);  // right after the return: the end of the first paragraph
  EXPECT_EQ(text->SelectionDyn().GetInt(u"TextType"), 1);
  EXPECT_EQ(text->SelectionDyn().GetInt(u"Alignment"), 2);
  text->SetSelection(5, 5);  // on the boundary: the run before
  EXPECT_FALSE(text->SelectionDyn().GetBool(u"Bold"));
  text->SetSelection(3, 5);  // starts on a boundary and ends on one: touches "cd" only
  EXPECT_EQ(text->SelectionDyn().GetInt(u"TextType"), 0);
  EXPECT_FALSE(text->SelectionDyn().GetBool(u"Bold"));
}

TEST_F(StyledTextTest, CaretKeepsBlinking) {
  SetRuns({{"abc", ""}});
  claCursorBlinkTimer& timer = text->BlinkTimer();
  text->SetSelection(1, 1);
  EXPECT_FALSE(timer.isActive());  // a timer that is off stays off
  timer.Activate();
  // Hidden by hand so that the effect of SetSelection shows: placing a caret makes it visible at
  // once, whatever phase the blinking was in.
  timer.CursorVisible = false;
  text->SetSelection(0, 2);
  EXPECT_FALSE(timer.CursorVisible);  // a selection leaves it alone
  text->SetSelection(2, 2);
  EXPECT_TRUE(timer.CursorVisible);
  timer.Deactivate();
}

// --- Applying attributes ------------------------------------------------------------------------

class ApplyTest : public StyledTextTest {
 protected:
  // Ten characters in two paragraphs with returns and a last one without: the returns end at 5 and
  // 8. The first paragraph is made of two runs, so a paragraph attribute has to reach beyond the
  // run that was selected.
  void SetUp() override { SetRuns({{"ab", ""}, {"cd\r", ""}, {"ef\r", ""}, {"gh", ""}}); }
  void Apply(qint64 from, qint64 to) {
    // The selection has to come first, because SetSelection fills the record from the runs and
    // would overwrite values assigned before it.
    text->SetSelection(from, to);
    text->SelectionDyn().Assign(u"Bold", true);
    text->SelectionDyn().Assign(u"Italic", true);
    text->SelectionDyn().Assign(u"Alignment", qint64(2));
    text->SelectionChanged.insert(QStringLiteral("Style"), true);
    text->SelectionChanged.insert(QStringLiteral("Alignment"), true);
    text->SetStyleOfSelection(true);
  }
  // Two marks per character: "B" when bold, "R" when aligned right.
  QString Marks() const {
    QString marks;
    for (qint64 i = 1; i <= text->RunCount(); ++i)
      for (qsizetype k = 0; k < text->Run(i).TempText.size(); ++k)
        marks += QString(RunDyn(i).GetBool(u"Bold") ? u'B' : u'-') + (RunDyn(i).GetInt(u"Alignment") == 2 ? u'R' : u'-');
    return marks;
  }
};

TEST_F(ApplyTest, CharacterGroupsReachTheSelectionParagraphGroupsTheParagraphs) {
  // Bold marks follow the selected characters, alignment marks the paragraphs touched. From 2 to 5
  // ends right behind the return and does not touch the next paragraph. A caret at 5 aligns the
  // paragraph that begins there, although reading the attributes at such a caret takes them from
  // the run before the return.
  const struct {
    const char* name;
    qint64 from, to;
    QString marks;  // two letters per character: a b c d CR e f CR g h
  } cases[] = {
      {"inside a paragraph", 1, 3, "-RBRBR-R-R" "------" "----"},
      {"over two paragraphs", 3, 6, "-R-R-RBRBR" "BR-R-R" "----"},
      {"ending right after a return", 2, 5, "-R-RBRBRBR" "------" "----"},
      {"starting right after a return", 5, 6, "----------" "BR-R-R" "----"},
      {"caret inside", 1, 1, "-R-R-R-R-R" "------" "----"},
      {"caret right after a return styles its own paragraph", 5, 5, "----------" "-R-R-R" "----"},
      {"caret at the end", 10, 10, "----------" "------" "-R-R"},
  };
  for (const auto& c : cases) {
    SetUp();
    Apply(c.from, c.to);
    QString marks = Marks();
    EXPECT_EQ(marks, c.marks) << c.name;
    // The flags must be cleared once applied; otherwise the next call would write these groups
    // again onto another selection.
    for (const QString& key : claStyledText::ChangeFlagKeys()) EXPECT_FALSE(text->SelectionChanged.value(key)) << key.toStdString();
    EXPECT_TRUE(text->ActionItemEdited);
  }
}

TEST_F(ApplyTest, AGroupIsCopiedWholeAndNothingWithoutAFlag) {
  // Only this run is italic. Bold and Italic share the "Style" flag, so applying bold also writes
  // the record's Italic, here false, over it.
  RunDyn(1).Assign(u"Italic", true);
  text->SetSelection(0, 4);
  text->SelectionDyn().Assign(u"Bold", true);
  text->SelectionDyn().Assign(u"Italic", false);
  text->SelectionChanged.insert(QStringLiteral("Style"), true);
  text->SetStyleOfSelection(false);
  // Looked up by position, because applying a style may cut or join runs and change their numbers.
  const qint64 ab = text->GetStyleIdOfCharPos(1);
  EXPECT_FALSE(RunDyn(ab).GetBool(u"Italic"));
  EXPECT_TRUE(RunDyn(ab).GetBool(u"Bold"));

  const QString before = text->GetStyledText(0, 0);
  text->SetSelection(1, 7);
  // The size is changed in the record without its flag, and the earlier call has cleared "Style",
  // so nothing may reach the runs. The selection starts inside a run, so a cut left there would
  // show in the comparison too.
  text->SelectionDyn().Assign(u"Size", qint64(40));
  text->SetStyleOfSelection(true);
  EXPECT_EQ(text->GetStyledText(0, 0), before);
}

// --- Duplication ------------------------------------------------------------------------------------

TEST_F(StyledTextTest, DuplicateIsIndependent) {
  SetRuns({{"one\r", kBold}, {"two", ""}});
  // Declared before the copy, which refers to this record instead of owning one, so the record is
  // destroyed after it.
  claDynamicVariables otherOwner;
  std::unique_ptr<claStyledText> copy = text->Duplicate(&project, &otherOwner, nullptr, nullptr);
  EXPECT_EQ(copy->GetStyledText(0, 0), text->GetStyledText(0, 0));
  EXPECT_EQ(&copy->Dyn(), &otherOwner);
  EXPECT_TRUE(copy->ActionItemEdited);
  EXPECT_FALSE(copy->Initialized);
  copy->Run(1).Dyn().Assign(u"Bold", false);
  EXPECT_TRUE(RunDyn(1).GetBool(u"Bold"));
}

TEST_F(StyledTextTest, DuplicateIntoAnotherProjectCopiesMedia) {
  claProject target;
  const QByteArray picture("picture bytes");
  const QByteArray document("document bytes");
  // Uses up an id in the target, so that the copied picture is unlikely to get the id it had in
  // the source. Otherwise a copy that kept the old id could pass.
  target.Media().InsertMedia(QByteArray("unrelated"), QStringLiteral("other.bin"), QImage(), QString());
  const qint64 pictureId = project.Media().InsertMedia(picture, QStringLiteral("dot.png"), QImage(), QString());
  const qint64 documentId = project.Media().InsertMedia(document, QStringLiteral("menu.pdf"), QImage(), QString());
  SetRuns({{"item\r", QStringLiteral("t~12~20~%1|").arg(pictureId)},
           {"menu", QStringLiteral("q~2\t1\t%1\t|").arg(documentId)}});
  claDynamicVariables otherOwner;
  std::unique_ptr<claStyledText> copy = text->Duplicate(&target, &otherOwner, &project.Media(), &target.Media());
  const qint64 copiedPicture = copy->Run(1).Dyn().GetInt(u"ListPictureId");
  EXPECT_EQ(target.Media().GetMedia(copiedPicture), picture);
  EXPECT_TRUE(copy->Run(1).Dyn().GetBool(u"ListHasPicture"));
  // The link is one string of four fields parted by tabs, with the media id in the third.
  // Duplicating must replace that id and leave the other fields as they were.
  const QStringList link = copy->Run(2).Dyn().GetString(u"Link").split(u'\t');
  ASSERT_EQ(link.size(), 4);
  EXPECT_EQ(target.Media().GetMedia(link[2].toLongLong()), document);
  EXPECT_EQ(link[1], QStringLiteral("1"));
  // Within one project the entries are the same ones.
  std::unique_ptr<claStyledText> same = text->Duplicate(&project, &otherOwner, &project.Media(), &project.Media());
  EXPECT_EQ(same->Run(1).Dyn().GetInt(u"ListPictureId"), pictureId);
}

// --- Construction and binding ---------------------------------------------------------------------

TEST_F(StyledTextTest, LinkStylesInheritFromTheSelectionThenFromTheProjectsTemplates) {
  claFont* hover = dynamic_cast<claFont*>(text->Effects().HoverFont);
  ASSERT_NE(hover, nullptr);
  // Before a project is bound, the link style falls back on the selection's font and the hover
  // style on the link style.
  EXPECT_EQ(text->LinkFont().ParentFont, &text->SelectionFont());
  EXPECT_EQ(hover->ParentFont, &text->LinkFont());
  EXPECT_EQ(&text->Run(0).Font(), &text->SelectionFont());

  SetRuns({{"abc", kBold}});
  claProject other;
  text->SetBase(&other);
  text->SetBase(&other);  // twice is once
  EXPECT_EQ(text->Base(), &other);
  EXPECT_EQ(text->Run(1).Font().Base(), &other);
  EXPECT_EQ(text->LinkFont().Base(), &other);
  // Binding changes where the parents point: each link state now inherits from its own template in
  // the project, and hover no longer goes through the link style.
  EXPECT_EQ(text->LinkFont().ParentFont, other.FontTemplates().GetFont(claFontTemplates::kLink));
  EXPECT_EQ(hover->ParentFont, other.FontTemplates().GetFont(claFontTemplates::kLinkHover));
  EXPECT_EQ(dynamic_cast<claFont*>(text->Effects().VisitedFont)->ParentFont,
            other.FontTemplates().GetFont(claFontTemplates::kLinkVisited));
  EXPECT_EQ(text->GetText(0, 0), QStringLiteral("abc"));  // the runs stay as they were
}

TEST_F(StyledTextTest, ATextWithoutRunsTakesInsertedTextAtTheStart) {
  // Leaves the selection record alone, without even an empty run. The caret is clamped to 0, and
  // typing has to create the first run itself; no empty run follows it, unlike after reading.
  text->Style.resize(1);
  EXPECT_EQ(text->GetCharCount(), 0);
  text->SetSelection(3, 3);
  EXPECT_EQ(text->SelFrom, 0);
  text->InsertText(QStringLiteral("new"));
  EXPECT_EQ(Texts(), (QStringList{"new"}));
  EXPECT_EQ(text->SelStart(), 3);
}
