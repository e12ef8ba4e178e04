// Edit paths of the value editors: one journal record per real change, none for an unchanged
// commit, refused bad input, and the conversions they rely on.
#include "PanelFixture.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditSlider.h"
#include "claPropertyEditText.h"
#include "claPropertyMessage.h"
#include "Multilingual.h"
#include "claEditableListbox.h"

#include <QTableWidgetItem>
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {
// Opens the field over the row as a press would, types and commits with Return.
template <class Row>
void Type(PanelFixture& f, Row* row, const QString& text) {
  // The field is placed over the row's rectangle, and a row has no width or position until it has
  // been laid out.
  f.Layout();
  row->ShowField();
  // A failed ASSERT leaves just this helper, not the calling test, which goes on to its own
  // checks. It also requires the helper to return void.
  ASSERT_TRUE(f.field->IsOpen());
  f.field->setText(text);
  // The key goes straight to the handler, so the test does not depend on the window having
  // keyboard focus.
  f.field->HandleKey(Qt::Key_Return, Qt::NoModifier);
}
}  // namespace

// Exercises the parser alone, without a row or a store. The whole text has to be a number:
// surrounding spaces are accepted, but trailing letters, a second decimal point, and the words
// "inf" and "nan" are refused.
TEST(TextEditor, NumberParsingTakesThePointAndTheCommaAndRefusesBadInput) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12", true, 12},         {"2.6", true, 2.6},     {"-2.6", true, -2.6}, {" 7 ", true, 7},
      {"1,234.50", true, 1234.5}, {"0.126", true, 0.126}, {"abc", false, 0},   {"", false, 0},
      {"12abc", false, 0},      {"1.2.3", false, 0},    {"inf", false, 0},    {"nan", false, 0},
      {"3,5", true, 3.5},  // a comma that cannot group thousands is a decimal sign, never 35
  };
  for (const Case& c : cases) {
    // The start value is compared with nothing after a refusal; just the returned flag counts
    // there.
    double v = -1;
    EXPECT_EQ(claPropertyEditText::ParseNumber(QString::fromUtf8(c.text), v), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // Unwanted characters are dropped, not replaced: the space and "!" vanish, and so does the
  // accented letter in the next line, while hyphen, underscore and digits stay.
  EXPECT_EQ(claPropertyEditText::CleanIdentifier(QStringLiteral("my id!")), QStringLiteral("myid"));
  EXPECT_EQ(claPropertyEditText::CleanIdentifier(QStringLiteral("naïve-name_1")), QStringLiteral("nave-name_1"));
}

// Every number row takes the window language's decimal sign and the plain point; a text that is
// no number writes nothing, is told in the row and opens again as typed. Regression: in a German
// window a price typed "1.250" read 1.25 (and "2.500" 2.5), where German writes 1250.
TEST(TextEditor, NumberRowsTakeTheOwnersDecimalSignOrTellTheFault) {
  // The two texts differ on purpose: the row shows grouped thousands and two decimals, while the
  // field opens with the plain number, without grouping or padding.
  struct Window {
    const char* language;
    bool comma;  // the window's decimal sign is the comma
    const char* price;  // 1234.5 as the price row shows it
    const char* opened;  // and as its field opens
  } windows[] = {{"02 de", true, "1.234,50", "1234,5"}, {"01 en", false, "1,234.50", "1234.5"}};
  // The expected value depends on the window where one mark could be either sign: "1.250" is 1250
  // in German and 1.25 in English. The window does not matter when the digits settle it: "1.2345"
  // has four digits after the point and "0.250" starts with a zero, so neither can be grouped.
  // With both marks present the last one is the decimal sign, and a group of two digits, as in
  // "1,23.4", is refused.
  struct Case {
    const char* typed;
    double de;  // NAN: told as no number
    double en;
  } cases[] = {
      {"12,50", 12.5, 12.5},       {"12.50", 12.5, 12.5},         {"13,75", 13.75, 13.75},
      {"7,5", 7.5, 7.5},           {"-0,5", -0.5, -0.5},          {" 2 ", 2, 2},
      {"1.234,5", 1234.5, 1234.5}, {"1,234.5", 1234.5, 1234.5},   {"1.234.567", 1234567, 1234567},
      {"1,250", 1.25, 1250},       {"1.250", 1250, 1.25},         {"0,500", 0.5, 0.5},
      // The window's thousands separator groups where it can, as its language writes numbers.
      {"2.500", 2500, 2.5},        {"12.345", 12345, 12.345},     {"0.250", 0.25, 0.25},
      {"1.2345", 1.2345, 1.2345},  {"1.250,75", 1250.75, 1250.75}, {"1,250.75", 1250.75, 1250.75},
      {"abc", NAN, NAN},           {"12 EUR", NAN, NAN},          {"12,5,0", NAN, NAN},
      {"1.2.3", NAN, NAN},         {"1,23.4", NAN, NAN},          {"", NAN, NAN},
      {",", NAN, NAN},
  };
  // The text rows' kinds, then a slider (whole numbers from 0 to kSliderMost).
  constexpr qint64 kSlider = -1, kSliderMost = 100000000;
  // The -1 is a marker of this test, not a text type; it selects the slider branch below and is
  // never passed to a text row.
  const qint64 kinds[] = {claPropertyEditText::TypeDecimal, claPropertyEditText::TypeOneDecimal,
                          claPropertyEditText::TypeInteger, kSlider};
  for (const Window& window : windows) {
    // The loaded language is shared by the whole process, so it is switched before any row is
    // built and set back to English at the end of the test.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") + QString::fromLatin1(window.language) +
                                   QStringLiteral("/strings.txt"));
    for (const Case& c : cases) {
      for (const qint64 kind : kinds) {
        SCOPED_TRACE(std::string(window.language) + " kind " + std::to_string(kind) + " \"" + c.typed + "\"");
        const double expected = window.comma ? c.de : c.en;
        const bool whole = kind == claPropertyEditText::TypeInteger || kind == kSlider;
        // A fresh project for each combination keeps the record count starting at zero.
        PanelFixture f;
        // Neither 99 nor 9.9 is a result in the table, so an entry that was wrongly ignored cannot
        // pass as written. The stored type matches the row's kind, because the checks below
        // compare whole values including their type.
        const claValue before = whole ? claValue(qint64(99)) : claValue(9.9);
        f.Dyn().SetDefault(u"K", before);
        claPropertyEditSection* section = f.AddSection(QStringLiteral("S"));
        claPropertyEditText* text = nullptr;
        claPropertyEditSlider* slider = nullptr;
        if (kind == kSlider)
          slider = section->Append(std::make_unique<claPropertyEditSlider>(&f.Dyn(), QStringLiteral("Size"), QStringLiteral("K"),
                                                                           kSliderMost, &f.project, QString()));
        else
          text = section->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("Price"), QStringLiteral("K"),
                                                                       kind, &f.project, QString(), false));
        // Exactly one of the two pointers is set, and both lambdas choose by the slider. Type is a
        // template, so each branch calls the version for its own row class.
        const auto type = [&](const QString& typed) { slider ? Type(f, slider, typed) : Type(f, text, typed); };
        const auto fault = [&] { return slider ? slider->Fault() : text->Fault(); };
        type(QString::fromUtf8(c.typed));
        // NAN compares unequal even to itself, so a refusal has to be recognised with isnan
        // instead of a comparison.
        if (std::isnan(expected)) {
          EXPECT_EQ(f.Dyn().Value(u"K"), before);
          EXPECT_EQ(f.Records(), 0);
          EXPECT_FALSE(fault().isEmpty());
          // The message quotes the refused text without its outer spaces. An empty entry has
          // nothing to quote, so for it a message of any wording is enough.
          if (*c.typed) EXPECT_TRUE(fault().contains(QString::fromUtf8(c.typed).trimmed())) << fault().toStdString();
          slider ? slider->ShowField() : text->ShowField();  // opens again with what was refused, for the owner to mend
          EXPECT_EQ(f.field->text(), QString::fromUtf8(c.typed));
          f.field->setText(QStringLiteral("5"));
          f.field->HandleKey(Qt::Key_Return, Qt::NoModifier);
          // A good entry clears the earlier message. 5 is valid for all four kinds and lies within
          // the slider's range.
          EXPECT_TRUE(fault().isEmpty());
          EXPECT_EQ(f.Dyn().Value(u"K").ToDouble(), 5.0);
        } else {
          EXPECT_TRUE(fault().isEmpty()) << fault().toStdString();
          // llround rounds halves away from zero: "-0,5" becomes -1, which the slider then clamps
          // to 0, while the integer row keeps the -1. "12,50" becomes 13 in both. The upper limit
          // lies above all values in the table, so here it never takes effect.
          if (kind == kSlider)
            EXPECT_EQ(f.Dyn().Value(u"K"), claValue(std::clamp<qint64>(std::llround(expected), 0, kSliderMost)));
          else if (whole)
            EXPECT_EQ(f.Dyn().Value(u"K"), claValue(qint64(std::llround(expected))));
          else
            EXPECT_DOUBLE_EQ(f.Dyn().Value(u"K").ToDouble(), expected);
        }
      }
    }
    // This row is only read, never edited, so it is built without a project.
    PanelFixture f;
    f.Dyn().SetDefault(u"Price", 1234.5);
    auto* price = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditText>(
        &f.Dyn(), QStringLiteral("P"), QStringLiteral("Price"), claPropertyEditText::TypeDecimal, nullptr, QString(), false));
    EXPECT_EQ(price->GetText(true), QString::fromLatin1(window.price));
    EXPECT_EQ(price->GetText(false), QString::fromLatin1(window.opened));
    // A value list's cells: the same rule, the typed text kept and told where it is no number.
    claEditableListbox list;
    // The column kinds are set before the cells arrive, so that the second column is already known
    // to hold numbers when its text is put in.
    list.Type = {claEditableListbox::KindText, claEditableListbox::KindRate};
    list.setColumnCount(2);
    list.setRowCount(1);
    // The table takes ownership of the items, so they are not deleted here.
    list.setItem(0, 0, new QTableWidgetItem(QStringLiteral("Österreich")));
    list.setItem(0, 1, new QTableWidgetItem(QStringLiteral("7,5")));
    // An accepted number is rewritten with the window's decimal sign: "7,5" is read as 7.5 in both
    // languages, but an English window shows it with a point.
    EXPECT_EQ(list.item(0, 1)->text(), window.comma ? QStringLiteral("7,5") : QStringLiteral("7.5"));
    EXPECT_TRUE(list.NumberFaults().isEmpty());
    list.item(0, 1)->setText(QStringLiteral("sieben"));
    EXPECT_EQ(list.item(0, 1)->text(), QStringLiteral("sieben"));
    // Just the rate cell is reported; the text column is not checked for numbers.
    ASSERT_EQ(list.NumberFaults().size(), 1);
    EXPECT_TRUE(list.NumberFaults()[0].contains(u"sieben"));
  }
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
}

// Runs one commit per case through the real field and checks its traces together: the stored
// value, the undo records and steps, the panel's change report, the store's modified flag and the
// state of the field.
TEST(TextEditor, CommitsWriteOnceAndOnlyRealChanges) {
  // The records column counts single writes, which may exceed the steps the owner can undo.
  // Whole-number rows round halves and above away from zero, so "2.6" gives 3 and "-2.6" gives -3.
  struct Case {
    qint64 type;
    claValue stored;
    const char* typed;
    claValue expected;
    int records;
  } cases[] = {
      {0, claValue("Hello"), "World", claValue("World"), 1},
      {0, claValue("Hello"), "Hello", claValue("Hello"), 0},
      {1, claValue(qint64(5)), "2.6", claValue(qint64(3)), 1},
      {1, claValue(qint64(5)), "-2.6", claValue(qint64(-3)), 1},
      {1, claValue(qint64(5)), "abc", claValue(qint64(5)), 0},  // refused: the old value stays
      {1, claValue(qint64(5)), "", claValue(qint64(5)), 0},
      {1, claValue(2.6), "2", claValue(2.6), 0},  // opened as "2": unchanged, not truncated
      {2, claValue(0.126), "0.126", claValue(0.126), 0},  // full precision survives a commit
      {2, claValue(1234.5), "1,234.75", claValue(1234.75), 1},
      {2, claValue(1.0), "x1", claValue(1.0), 0},
      {3, claValue(7.25), "8", claValue(8.0), 1},
      {4, claValue("a"), "my id!", claValue("myid"), 2},  // the text, then its clean-up, one step
      {4, claValue("a"), "ok_id", claValue("ok_id"), 1},
      {5, claValue("pw"), "secret", claValue("secret"), 1},
      {9, claValue("x"), "y", claValue("x"), 0},  // an unknown type writes nothing
  };
  for (const Case& c : cases) {
    PanelFixture f;
    f.Dyn().SetDefault(u"K", c.stored);
    auto* row = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditText>(
        &f.Dyn(), QStringLiteral("Caption"), QStringLiteral("K"), c.type, &f.project, QString(), false));
    // Connected before the typing, so that the commit's report is counted.
    ChangeCounter changed(&f.panel);
    Type(f, row, QString::fromUtf8(c.typed));
    EXPECT_EQ(f.Dyn().Value(u"K"), c.expected) << c.type << " " << c.typed;
    EXPECT_EQ(f.Records(), c.records) << c.type << " " << c.typed;
    // However many records a commit makes, they form one step: "my id!" is written and then
    // cleaned up to "myid", giving two records that a single undo takes back.
    EXPECT_EQ(f.Steps(), c.records ? 1 : 0) << c.typed;
    // The panel is told once per commit, not once per record, so the clean-up case also counts one
    // report.
    EXPECT_EQ(changed.count(), c.records ? 1 : 0) << c.typed;
    // Seeding with SetDefault does not mark the store as modified, so the flag reflects the commit
    // alone.
    EXPECT_EQ(f.Dyn().Modified(), c.records > 0) << c.typed;
    EXPECT_FALSE(f.field->isVisible());
    // All rows share this one field, so a password row that left it masked would hide the text of
    // the next row.
    EXPECT_EQ(f.field->echoMode(), QLineEdit::Normal);  // never left masked
  }
}

TEST(TextEditor, ShowsAndOpensEachTypeInItsForm) {
  PanelFixture f;
  f.Dyn().SetDefault(u"Price", 1234.5);
  f.Dyn().SetDefault(u"Pw", claValue("äbc"));
  auto* section = f.AddSection(QStringLiteral("S"));
  // The row asks for "price" while the store holds "Price": keys are found regardless of case.
  auto* price = section->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("P"),
                                                                      QStringLiteral("price"), 2, nullptr, QString(), false));
  auto* pw = section->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("W"), QStringLiteral("Pw"), 5,
                                                                   nullptr, QString(), false));
  EXPECT_EQ(price->GetText(true), QStringLiteral("1,234.50"));
  EXPECT_EQ(price->GetText(false), QStringLiteral("1234.5"));
  // One bullet per character, not per byte: "äbc" takes four bytes in UTF-8 but shows three
  // bullets.
  EXPECT_EQ(pw->GetText(true), QString(3, QChar(0x2022)));
  f.Layout();
  pw->ShowField();
  EXPECT_EQ(f.field->echoMode(), QLineEdit::Password);
  EXPECT_EQ(f.field->text(), QStringLiteral("äbc"));
  EXPECT_EQ(f.field->geometry(), pw->FieldRect());
  // The whole text is selected on opening, so that typing replaces it.
  EXPECT_EQ(f.field->selectedText(), QStringLiteral("äbc"));
  price->ShowField();  // reusing the open field hands the password row its text first
  EXPECT_EQ(f.field->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(f.field->text(), QStringLiteral("1234.5"));
}

// Covers the case where committing a row destroys that very row: the write makes the canvas refill
// the panel, and the focus move has to go on from the section and row numbers, not from the old
// row.
TEST(TextEditor, TabMovesToTheNextTextRowOfTheSectionAfterACommitThatRebuildsThePanel) {
  PanelFixture f;
  TestEditor canvas;
  // The canvas, the panel and the project are linked to one another, so that a committed edit
  // reaches the canvas and from there the panel's content.
  canvas.SetProperties(&f.panel);
  f.panel.SetEditor(&canvas);
  f.project.Editor = &canvas;
  f.Dyn().SetDefault(u"A", claValue("a"));
  f.Dyn().SetDefault(u"B", claValue("b"));
  canvas.builder = [&](claProperties& content) {
    // Clearing the content also drops its link to the open record, so the builder has to hand it
    // over on each fill.
    content.SetOpen(f.open);
    auto* s = content.AddSection(QStringLiteral("S"));
    s->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("A"), QStringLiteral("A"), 0, &f.project,
                                                    QString(), false));
    // The separator takes row 2 and refuses focus, so Tab from A has to pass over it to B in row
    // 3.
    s->AddSeperator();
    s->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("B"), QStringLiteral("B"), 0, &f.project,
                                                    QString(), false));
  };
  canvas.UpdateSelection(false);
  f.Layout();
  // Points into the first content and dangles once the commit has rebuilt the rows. It is used
  // only before the Tab; afterwards the rows are fetched anew.
  auto* first = static_cast<claPropertyEditText*>(f.panel.Properties().Section(1)->Row(1));
  f.panel.Properties().Section(1)->Focus(1);
  ASSERT_EQ(f.field->TheProperty(), first);
  f.field->setText(QStringLiteral("changed"));
  f.field->HandleKey(Qt::Key_Tab, Qt::NoModifier);  // the commit rebuilds every row
  EXPECT_EQ(f.Dyn().GetString(u"A"), QStringLiteral("changed"));
  // One fill from the call above and one from the commit. A third would mean that a single edit
  // rebuilt the panel twice.
  EXPECT_EQ(canvas.UpdateSelectionCount(), 2);
  auto* next = dynamic_cast<claPropertyEditText*>(f.field->TheProperty());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Text(), QStringLiteral("B"));
  EXPECT_EQ(next, f.panel.Properties().Section(1)->Row(3));  // a row of the rebuilt content
  EXPECT_TRUE(f.field->IsOpen());
  f.field->HandleKey(Qt::Key_Backtab, Qt::ShiftModifier);  // unchanged: back to A, nothing written
  // The one record is the earlier change to A; leaving B as it was added none.
  EXPECT_EQ(f.Records(), 1);
  EXPECT_EQ(dynamic_cast<claPropertyEditText*>(f.field->TheProperty())->Text(), QStringLiteral("A"));
}

TEST(TextEditor, AbsentKeyReadsAsEmptyInsteadOfFailingThePaint) {
  PanelFixture f;
  // Both the value key and the key that controls the enabled state are absent from the store, so
  // laying the row out has to cope with each lookup finding nothing.
  f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditText>(
      &f.Dyn(), QStringLiteral("C"), QStringLiteral("Missing"), 1, nullptr, QStringLiteral("AlsoMissing"), false));
  EXPECT_NO_THROW(f.Layout());
}

// Follows a press from the panel through its section to the checkbox, and checks that the rows it
// controls change with it.
TEST(CheckboxEditor, ToggleIsOneStepAndEnablesTheRowsItControls) {
  PanelFixture f;
  f.Dyn().SetDefault(u"On", false);
  // An ancient date, so that a stamp taken from the clock during the toggle is clearly told apart
  // from it.
  f.Dyn().Assign(u"ModificationDate", claDate{1.0});
  f.Dyn().SetDefault(u"T", claValue("t"));
  auto* section = f.AddSection(QStringLiteral("S"));
  auto* box = section->Append(std::make_unique<claPropertyEditCheckbox>(&f.Dyn(), QStringLiteral("On"),
                                                                         QStringLiteral("On"), &f.project, false));
  auto* text = section->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("T"), QStringLiteral("T"), 0,
                                                                     &f.project, QString(), false));
  // The link takes effect at once, before any layout: On is false, so the text row is disabled
  // right here and refuses focus.
  box->CallAddEnableItem(text);
  EXPECT_FALSE(text->Enabled());
  EXPECT_FALSE(text->CallSetFocus());
  f.Layout();
  // A press on the right half toggles, the release anywhere completes it.
  EXPECT_TRUE(f.panel.MouseDown(250, 30));
  f.panel.MouseUp(900, 900);
  EXPECT_TRUE(f.Dyn().GetBool(u"On"));
  EXPECT_TRUE(text->Enabled());
  // The new modification date makes no record of its own; just the toggle does.
  EXPECT_EQ(f.Records(), 1);
  EXPECT_EQ(f.Steps(), 1);
  EXPECT_GT(f.Dyn().GetDate(u"ModificationDate").seconds, 1.0e9);
}

namespace {
// Cancels each toggle: a true result from the action hook means that the change is refused and has
// to be taken back.
class RefusingCheckbox : public claPropertyEditCheckbox {
 public:
  using claPropertyEditCheckbox::claPropertyEditCheckbox;

 protected:
  bool CheckboxAction(bool) override { return true; }
};

// Replaces the popup's menu, which would wait for a user, with a choice set in advance. The choice
// is a position in the menu counted from 0, separators included; -1 stands for a menu closed
// without choosing.
class ScriptedPopup : public claPropertyEditPopup {
 public:
  using claPropertyEditPopup::claPropertyEditPopup;
  qsizetype choice = -1;
  bool refuse = false;
  int actions = 0;

 protected:
  qsizetype ExecMenu(const QPoint&) override { return choice; }
  bool PopupAction(const claValue&) override {
    // The call is counted before it is answered, so a test can tell a refused choice from one that
    // never got as far as the hook. True refuses, as for the checkbox.
    ++actions;
    return refuse;
  }
};
}  // namespace

// The value is written and then written back, which makes two records within one step. The
// modification date also returns to its old value, so a cancelled toggle does not look like an
// edit.
TEST(CheckboxEditor, ACancelledToggleRestoresTheValueInTheSameStep) {
  PanelFixture f;
  f.Dyn().SetDefault(u"On", false);
  f.Dyn().Assign(u"ModificationDate", claDate{1.0});
  auto* box = f.AddSection(QStringLiteral("S"))->Append(
      std::make_unique<RefusingCheckbox>(&f.Dyn(), QStringLiteral("On"), QStringLiteral("On"), &f.project, false));
  f.Layout();
  // A press on the left half, over the caption, toggles as well.
  ASSERT_TRUE(f.panel.MouseDown(20, 30));
  f.panel.MouseUp(20, 30);
  EXPECT_FALSE(f.Dyn().GetBool(u"On"));
  EXPECT_EQ(f.Records(), 2);
  EXPECT_EQ(f.Steps(), 1);
  EXPECT_EQ(f.Dyn().GetDate(u"ModificationDate"), claDate{1.0});
  (void)box;
}

// The hook is asked just when the chosen row is enabled, is no separator and holds another value
// than the stored one. The menu positions are 0 Left, 1 Right, 2 the separator and 3 the disabled
// Centre, so with 2 stored, position 0 writes 1.
TEST(PopupEditor, WritesOnlyAChangedChoice) {
  struct Case {
    qint64 stored;
    qsizetype choice;
    bool refuse;
    qint64 expected;
    int records;
    int actions;
  } cases[] = {
      {2, 1, false, 2, 0, 0},   // the current row
      {2, -1, false, 2, 0, 0},  // menu closed without a choice
      {2, 0, false, 1, 1, 1},
      {2, 2, false, 2, 0, 0},   // the separator
      {2, 3, false, 2, 0, 0},   // a disabled row
      {2, 0, true, 2, 2, 1},    // refused: the old value written back in the same step
      {7, 0, false, 1, 1, 1},   // no row matches: the first is shown, and choosing it writes
  };
  for (const Case& c : cases) {
    PanelFixture f;
    f.Dyn().SetDefault(u"Align", c.stored);
    auto* popup = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<ScriptedPopup>(
        &f.Dyn(), QStringLiteral("Align"), QStringLiteral("Align"), &f.project, QString(), false));
    popup->AddRow(qint64(1), QStringLiteral("Left"));
    popup->AddRow(qint64(2), QStringLiteral("Right"));
    popup->AddSeperator();
    popup->AddRow(qint64(3), QStringLiteral("Centre"), QImage(), false);
    popup->choice = c.choice;
    popup->refuse = c.refuse;
    ChangeCounter changed(&f.panel);
    f.Layout();
    // The menu opens and closes within the press, so the press does not capture the mouse and no
    // release is needed.
    EXPECT_FALSE(f.panel.MouseDown(250, 30));
    EXPECT_EQ(f.Dyn().GetInt(u"Align"), c.expected) << c.choice;
    EXPECT_EQ(f.Records(), c.records) << c.choice;
    EXPECT_EQ(f.Steps(), c.records ? 1 : 0) << c.choice;
    EXPECT_EQ(popup->actions, c.actions) << c.choice;
    // A refused choice leaves two records but no report to the panel, since the value ends where
    // it began. That is why the test asks for exactly one record here, not for at least one.
    EXPECT_EQ(changed.count(), (c.records == 1) ? 1 : 0) << c.choice;
  }
}

TEST(PopupEditor, ShowsAndMarksTheMatchingRows) {
  claDynamicVariables dyn;
  dyn.SetDefault(u"V", claValue("b"));
  claPropertyEditPopup popup(&dyn, QStringLiteral("C"), QStringLiteral("V"), nullptr, QString(), false);
  // Without rows the caption is empty; nothing is read from the empty menu.
  EXPECT_EQ(popup.CurrentCaption(), QString());
  popup.AddRow(claValue("a"), QStringLiteral("A"));
  popup.AddRow(claValue("b"), QStringLiteral("B1"));
  popup.AddRow(claValue("b"), QStringLiteral("B2"));
  EXPECT_EQ(popup.CurrentCaption(), QStringLiteral("B1"));
  // Two rows hold the same value. The caption comes from the first match, while the marks go on
  // both.
  popup.MarkRows();
  EXPECT_FALSE(popup.Menu()[0].checked);
  EXPECT_TRUE(popup.Menu()[1].checked);
  EXPECT_TRUE(popup.Menu()[2].checked);
}

// Colours store a transparency, but the last pair of an eight-digit code is an opacity, so it is
// turned round: 80 is 128, and 255 - 128 gives 127. In the short form each digit is doubled:
// "#f80" becomes ff, 88, 00, and 88 is 136.
TEST(ColorEditor, CodeParserTable) {
  const claColor current(10, 20, 30, 100);
  struct Case {
    const char* text;
    bool ok;
    claColor expected;
  } cases[] = {
      {"#FF8000", true, claColor(255, 128, 0, 100)},  // six digits keep the transparency
      {"ff8000", true, claColor(255, 128, 0, 100)},
      {" #ff8000 ", true, claColor(255, 128, 0, 100)},
      {"#f80", true, claColor(255, 136, 0, 100)},     // the short form is expanded
      {"#ff800080", true, claColor(255, 128, 0, 127)},  // the last pair is an opacity
      {"#ff8000ff", true, claColor(255, 128, 0, 0)},
      {"", false, {}},
      {"#", false, {}},
      {"#ff80", false, {}},
      {"#gg8000", false, {}},
      {"red", false, {}},
      {"#ff80001", false, {}},
  };
  for (const Case& c : cases) {
    claColor result(1, 2, 3);
    EXPECT_EQ(claPropertyEditColor::ParseColorCode(QString::fromUtf8(c.text), current, result), c.ok) << c.text;
    // The packed value includes the transparency, so this also checks that six digits keep the
    // current 100.
    if (c.ok) EXPECT_EQ(result.packed, c.expected.packed) << c.text;
  }
  // The code has no place for the transparency; the 40 is left out, and for this reason the parser
  // needs the current colour to restore it.
  EXPECT_EQ(claPropertyEditColor::GetCodeOfColor(claColor(255, 128, 0, 40)), QStringLiteral("#ff8000"));
}

TEST(ColorEditor, TypedCodeWritesOnlyAChange) {
  PanelFixture f;
  f.Dyn().SetDefault(u"Col", claColor(255, 128, 0, 50));
  auto* row = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditColor>(
      &f.Dyn(), QStringLiteral("Colour"), QStringLiteral("Col"), &f.project, QString(), false));
  f.Layout();
  row->ShowField();
  EXPECT_EQ(f.field->text(), QStringLiteral("#ff8000"));
  f.field->Commit();  // unchanged
  EXPECT_EQ(f.Records(), 0);
  row->ShowField();
  f.field->setText(QStringLiteral("nonsense"));
  f.field->Commit();  // refused
  EXPECT_EQ(f.Records(), 0);
  row->ShowField();
  f.field->setText(QStringLiteral("#000"));
  f.field->Commit();
  // The colour turns black but keeps the stored transparency of 50, which the typed code cannot
  // express.
  EXPECT_EQ(f.Dyn().GetColor(u"Col").packed, claColor(0, 0, 0, 50).packed);
  EXPECT_EQ(f.Records(), 1);
  EXPECT_EQ(f.Steps(), 1);
}

TEST(SliderEditor, PointerAndValueMapping) {
  // A row 300 wide: the track starts at 151 and is 114 wide.
  EXPECT_EQ(claPropertyEditSlider::ValueToHandleLeft(50, 151, 114, 100), 201);
  struct Case {
    int px;
    qint64 value;
  } cases[] = {{151, 0}, {157, 0}, {158, 1}, {208, 51}, {256, 99}, {257, 100}, {268, 100}, {-40, 0}};
  // In this range one pixel is one value, counted from 157: 208 gives 208 - 157 = 51. Pointers to
  // the left of it give 0 and those past 257 give 100, even far outside the track.
  for (const Case& c : cases) EXPECT_EQ(claPropertyEditSlider::PointerToValue(c.px, 151, 114, 100), c.value) << c.px;
  EXPECT_EQ(claPropertyEditSlider::PointerToValue(160, 151, 0, 100), 0);  // collapsed: no division by zero

  struct Alpha {
    int transparency;
    qint64 shown;
  } alphas[] = {{0, 100}, {255, 0}, {127, 50}, {170, 33}};
  // Transparency is turned into an opacity in percent: 170 leaves 85 of 255, which is 33.3 and
  // shows as 33.
  for (const Alpha& a : alphas)
    EXPECT_EQ(claPropertyEditSlider::ShownValue(claValue(claColor(1, 2, 3, a.transparency))), a.shown);
  // The way back drops the fraction: 33 percent leaves 67 percent of 255, which is 170.85 and is
  // stored as 170. That value shows as 33 again, so storing a shown value does not shift it.
  struct Write {
    qint64 shown;
    int transparency;
  } writes[] = {{0, 255}, {100, 0}, {33, 170}, {50, 127}};
  for (const Write& w : writes) {
    // The value already stored decides the form of the new one: a colour keeps its red, green and
    // blue and changes just its transparency, while a plain number, as in the last check, is
    // replaced.
    const claColor c = claPropertyEditSlider::ValueToStore(claValue(claColor(1, 2, 3, 9)), w.shown).ToColor();
    EXPECT_EQ(c.Alpha(), w.transparency) << w.shown;
    EXPECT_EQ(c.Red(), 1);
  }
  EXPECT_EQ(claPropertyEditSlider::ValueToStore(claValue(qint64(3)), 42), claValue(qint64(42)));
}

// Press, drag and release go through the panel, as a user's gesture would. The drag changes the
// store at once so that the canvas can follow, but the undo record is made on release.
TEST(SliderEditor, AGestureIsOneUndoRecordWhereverItIsReleased) {
  for (int releaseX : {208, 20}) {  // over the track, and left of it
    PanelFixture f;
    f.Dyn().SetDefault(u"Opacity", qint64(50));
    auto* slider = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditSlider>(
        &f.Dyn(), QStringLiteral("Opacity"), QStringLiteral("Opacity"), 100, &f.project, QString()));
    f.Layout();
    ASSERT_EQ(slider->SliderLeft(), 150);  // the panel is 300 wide: rows 299, value area from 149
    // Taken from the row's laid-out position, so that the press stays inside the row whatever the
    // header's height is.
    const int y = static_cast<int>(slider->Top()) + 10;
    ASSERT_TRUE(f.panel.MouseDown(158, y));
    EXPECT_TRUE(slider->Pressed());
    f.panel.MouseDrag(230, y);
    EXPECT_EQ(f.Records(), 0);  // live values are plain writes
    // Read before the release, because a release to the left of the value area has to keep this
    // last dragged value instead of falling to 0.
    const qint64 live = f.Dyn().GetInt(u"Opacity");
    f.panel.MouseUp(releaseX, y);
    EXPECT_FALSE(slider->Pressed());
    EXPECT_EQ(f.Records(), 1) << releaseX;
    EXPECT_EQ(f.Steps(), 1);
    EXPECT_EQ(f.Dyn().GetInt(u"Opacity"), releaseX == 208 ? 53 : live);
  }
}

// A number outside the range is clamped to 0 or 100 and written, whereas a text that is no number
// is refused. Typing the current value makes no record.
TEST(SliderEditor, TypedValuesAreClampedAndUnchangedOnesSkipped) {
  struct Case {
    const char* typed;
    qint64 expected;
    int records;
  } cases[] = {{"250", 100, 1}, {"-5", 0, 1}, {"42.4", 42, 1}, {"50", 50, 0}, {"abc", 50, 0}};
  for (const Case& c : cases) {
    PanelFixture f;
    f.Dyn().SetDefault(u"Opacity", qint64(50));
    auto* slider = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditSlider>(
        &f.Dyn(), QStringLiteral("Opacity"), QStringLiteral("Opacity"), 100, &f.project, QString()));
    f.Layout();
    slider->ShowField();
    f.field->setText(QString::fromUtf8(c.typed));
    f.field->Commit();
    EXPECT_EQ(f.Dyn().GetInt(u"Opacity"), c.expected) << c.typed;
    EXPECT_EQ(f.Records(), c.records) << c.typed;
  }
}

// The key is bound to three rows, and two of them must be passed over: the popup in the first
// section, as it is no text editor, and a text row that is disabled because Off is false.
TEST(ShowElement, FindsTheFirstEnabledTextEditorOfTheKey) {
  PanelFixture f;
  f.Dyn().SetDefault(u"PageUrl", claValue(""));
  f.Dyn().SetDefault(u"Other", claValue(""));
  f.Dyn().SetDefault(u"Off", false);
  auto* first = f.AddSection(QStringLiteral("One"));
  auto* popup = first->Append(std::make_unique<claPropertyEditPopup>(&f.Dyn(), QStringLiteral("P"),
                                                                     QStringLiteral("PageUrl"), nullptr, QString(), false));
  popup->AddRow(claValue(""), QStringLiteral("none"));
  auto* second = f.AddSection(QStringLiteral("Two"));
  second->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("O"), QStringLiteral("Other"), 0,
                                                       nullptr, QString(), false));
  second->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("Disabled"), QStringLiteral("PageUrl"),
                                                       0, nullptr, QStringLiteral("Off"), false));
  auto* wanted = second->Append(std::make_unique<claPropertyEditText>(&f.Dyn(), QStringLiteral("Url"),
                                                                      QStringLiteral("PageUrl"), 0, nullptr, QString(), false));
  // The section is found by the key of a row inside it, regardless of case. Opening it closes the
  // first one, as the panel keeps one section open at a time by default.
  f.panel.ShowSection(QStringLiteral("pageurl"));
  EXPECT_TRUE(f.open->IsOpen(2));
  EXPECT_FALSE(f.open->IsOpen(1));
  f.panel.ShowSection(QStringLiteral("PageUrl"));  // an open section stays open
  EXPECT_TRUE(f.open->IsOpen(2));
  f.panel.ShowElement(QStringLiteral("PAGEURL"));
  EXPECT_EQ(f.field->TheProperty(), wanted);
  // Rows count from 1, so 3 is the wanted row after the two that do not qualify.
  EXPECT_EQ(second->Active(), 3);
  EXPECT_TRUE(f.field->IsOpen());
  // Closes the field first, so that the check after the unknown key shows that nothing was opened,
  // not a field left over from before.
  f.field->Commit();
  f.panel.ShowElement(QStringLiteral("NoSuchKey"));
  EXPECT_FALSE(f.field->IsOpen());
}

TEST(MessageRow, OpensOnlyWebAddresses) {
  struct Case {
    const char* link;
    bool safe;
  } cases[] = {{"https://example.org/help", true}, {"http://example.org", true}, {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},     {"/usr/bin/xterm", false},    {"", false},
               {"https://", false}};
  for (const Case& c : cases) EXPECT_EQ(claPropertyMessage::IsSafeLink(QString::fromUtf8(c.link)), c.safe) << c.link;
}
