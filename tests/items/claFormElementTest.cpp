// The form elements on their own: keys and defaults of the six kinds, caption, the old element
// format, copies, search texts, the reading rule for stored numbers, widths and panel rows.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFormElement.h"
#include "claFormElementNote.h"
#include "claFormElementSelect.h"
#include "claFormElementText.h"
#include "claItemForm.h"
#include "claProject.h"
#include "claPropertyRows.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The text comes from whichever language file is loaded at the moment of the call, so a test that
// builds expected values with this must call English() before its case table is initialised.
QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

void English() { Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt")); }

// The null record makes Create start from the kind's defaults. The element belongs to no form, so
// a test that needs one sets Parent or goes through FormFixture::Add.
std::unique_ptr<claFormElement> Make(const char* kind) {
  return claFormElement::Create(QString::fromLatin1(kind), nullptr, nullptr);
}

// The form is built with a pointer to the project, so the project is declared first: members are
// destroyed in reverse order, and the form is gone before the project it points to.
struct FormFixture {
  claProject project;
  std::unique_ptr<claItemForm> form = claPageItem::New<claItemForm>(&project, nullptr, 1);
  // Append takes over the element, and the reference returned here is to the one now held by the
  // form. It must not be used after the fixture ends.
  claFormElement& Add(const char* kind) { return *form->Append(Make(kind)); }
};

// Reduces a panel to its caption keys in order, with "-" for a dividing line. One list comparison
// then checks which rows exist and their sequence, without depending on translated text.
QStringList Captions(const claPropertyRows& rows) {
  QStringList captions;
  for (const claPropertyRow& r : rows.Rows()) captions << (r.kind == claPropertyRow::Kind::Line ? QStringLiteral("-") : r.captionKey);
  return captions;
}
}  // namespace

// Each case lists what a kind adds to the common keys. The table calls T() for the Select options,
// which is why the language is loaded above it.
TEST(claFormElement, EveryKindStartsWithTheCommonKeysAndItsOwn) {
  English();
  const struct {
    const char* kind;
    std::vector<std::pair<const char16_t*, claValue>> keys;
  } cases[] = {
      {"Text",
       {{u"Type", qint64(0)}, {u"Value", QString()}, {u"PlaceHolder", QString()}, {u"HasMaxLength", false},
        {u"MaxLength", qint64(30)}, {u"DeactivateAutocorrect", false}, {u"DeactivateAutocapitalize", false}}},
      {"Textarea",
       {{u"Height", qint64(100)}, {u"MaxLength", qint64(200)}, {u"Resizable", qint64(0)}, {u"Text", QString()},
        {u"PlaceHolder", QString()}, {u"HasMaxLength", false}}},
      {"Checkbox", {{u"Checked", false}}},
      {"Select",
       {{u"Kind", qint64(1)}, {u"Height", qint64(75)}, {u"Multiple", false},
        {u"Options", claFormElementSelect::OptionLines(T("FormElementSelectDefaultOptions"))}}},
      {"Note", {{u"Text", QStringLiteral("Lorem ipsum dolor sit amet elit elit et morbi.")}}},
      {"File", {{u"Multiple", false}, {u"FileType", qint64(0)}, {u"CustomFileType", QStringLiteral(".jpg, .jpeg, .png")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<claFormElement> e = Make(c.kind);
    // Stops the test here on a null element, since the checks below dereference it.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ElementType, QString::fromLatin1(c.kind));
    const claDynamicVariables& d = e->Record();
    EXPECT_EQ(d.Owner(), nullptr) << "an element's edits record no undo step";
    // The expected text is trimmed because the element must store its default label without the
    // white space that the language string may carry at its ends.
    EXPECT_EQ(d.GetString(u"DisplayName"), T("FormPropertyDefaultDisplayName").trimmed());
    EXPECT_EQ(d.GetString(u"Name"), T("FormPropertyDefaultName").trimmed());
    EXPECT_FALSE(d.GetBool(u"Required"));
    EXPECT_FALSE(d.GetBool(u"ShowDisplayName"));
    EXPECT_EQ(d.GetInt(u"Width"), 100);
    // Comparing the byte form lets one loop check booleans, numbers and strings alike. The key is
    // printed on failure, as the trace names just the kind.
    for (const auto& [key, value] : c.keys) EXPECT_EQ(d.Value(key).ToBytes(), value.ToBytes()) << QString::fromUtf16(key).toStdString();
    // Kind names match without regard to case.
    EXPECT_EQ(claFormElement::Create(QString::fromLatin1(c.kind).toLower(), nullptr, nullptr)->ElementType, e->ElementType);
  }
  // An unknown kind yields null and no exception, so a caller has to check the result of Create.
  EXPECT_EQ(claFormElement::Create(QStringLiteral("Slider"), nullptr, nullptr), nullptr);
  // A record filled before keeps its values.
  auto record = std::make_unique<claDynamicVariables>();
  // Width differs from the default of 100 on purpose: if Create wrote its defaults over existing
  // keys, the check below would read 100 and not 50.
  record->Assign(u"Width", qint64(50));
  EXPECT_EQ(claFormElement::Create(QStringLiteral("Text"), std::move(record), nullptr)->Record().GetInt(u"Width"), 50);
}

// The marker is a space and an asterisk appended to the label as it stands. With an empty label
// the space remains, giving " *".
TEST(claFormElement, TheCaptionMarksARequiredField) {
  const struct {
    const char* name;
    bool required;
    const char* caption;
  } cases[] = {{"Email", true, "Email *"}, {"Email", false, "Email"}, {"", true, " *"}};
  for (const auto& c : cases) {
    std::unique_ptr<claFormElement> e = Make("Text");
    e->Record().Assign(u"DisplayName", QString::fromLatin1(c.name));
    e->Record().Assign(u"Required", c.required);
    EXPECT_EQ(e->GetCaption(), QString::fromLatin1(c.caption));
  }
}

// The old line holds kind, name, label, required flag and the kind's data, in that order. The flag
// counts as set for exactly "1": "10" and "true" both leave the field optional. Missing fields end
// as empty text.
TEST(claFormElement, AnOldLineSetsTheCommonFieldsAndHandsTheRestToTheKind) {
  // Two levels of separators: character 11 divides the fields of the line, character 12 divides
  // the values inside the data field. In the last case the data "v" plus character 12 splits into
  // "v" and an empty value, and the field after it is ignored.
  const QChar vt(11), ff(12);
  const struct {
    const char* name;
    QString line;
    const char* fieldName;
    const char* label;
    bool required;
    const char* value;
  } cases[] = {
      {"all fields", QStringList{"text", "mail", "Your mail", "1", "preset"}.join(vt), "mail", "Your mail", true, "preset"},
      {"a required flag of 0", QStringList{"text", "a", "A", "0"}.join(vt), "a", "A", false, ""},
      {"the word true", QStringList{"text", "a", "A", "true"}.join(vt), "a", "A", false, ""},
      {"1 and more", QStringList{"text", "a", "A", "10"}.join(vt), "a", "A", false, ""},
      {"the kind word alone", QStringLiteral("text"), "", "", false, ""},
      {"a sixth field", QStringList{"text", "a", "A", "1", QString("v") + ff, "ignored"}.join(vt), "a", "A", true, "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<claFormElement> e = Make("Text");
    e->CallOldImport(c.line);
    EXPECT_EQ(e->Record().GetString(u"Name"), QString::fromLatin1(c.fieldName));
    EXPECT_EQ(e->Record().GetString(u"DisplayName"), QString::fromLatin1(c.label));
    EXPECT_EQ(e->Record().GetBool(u"Required"), c.required);
    EXPECT_EQ(e->Record().GetString(u"Value"), QString::fromLatin1(c.value));
  }
}

// Before version 9 the data is value and two flags, where the second flag wins: "1","0" gives type
// 2, but "1","1" gives type 1. From version 9 it is value, type number, autocorrect off,
// autocapitalize off. The same data "", "", "1" therefore means type 1 in version 8, and type 0
// with autocorrect off in version 9.
TEST(claFormElement, TheOldTextFieldReadsItsTypeByTheFileVersion) {
  const QChar ff(12);
  const struct {
    qint64 version;
    QStringList data;
    qint64 type;
    bool autocorrectOff, autocapitalizeOff;
  } cases[] = {
      {8, {"v", "1", "0"}, 2, false, false},  {8, {"v", "0", "1"}, 1, false, false},
      {8, {"v", "1", "1"}, 1, false, false},  {8, {"v"}, 0, false, false},
      {8, {"", "", "1"}, 1, false, false},    {9, {"v", "4", "1", "0"}, 4, true, false},
      {9, {"", "", "1"}, 0, true, false},     {9, {"v"}, 0, false, false},
      {9, {"v", "x", "0", "1"}, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1: %2").arg(c.version).arg(c.data.join('|')).toStdString());
    FormFixture f;
    // The version sits on the project, which the element reaches through its form. Both this and
    // Parent must be set before the import runs.
    f.project.FileVersion = c.version;
    std::unique_ptr<claFormElement> e = Make("Text");
    // Sets the link without Append, so the element stays owned by this test while the form merely
    // serves as the way to the project.
    e->Parent = f.form.get();
    e->CallOldImport(QStringList{"text", "n", "N", "0", c.data.join(ff)}.join(QChar(11)));
    EXPECT_EQ(e->Record().GetString(u"Value"), c.data[0]);
    // Reads through the range rule because the record may hold a real number. A type that is no
    // number, such as "x", comes out as 0.
    EXPECT_EQ(e->ReadInt(u"Type", 0, 7, 0), c.type);
    if (c.version >= 9) EXPECT_TRUE(e->Record().Value(u"Type").IsDouble()) << "an old import stores a real number";
    EXPECT_EQ(e->Record().GetBool(u"DeactivateAutocorrect"), c.autocorrectOff);
    EXPECT_EQ(e->Record().GetBool(u"DeactivateAutocapitalize"), c.autocapitalizeOff);
  }
}

// For these kinds too, character 12 divides the data values. A selection's data is kind, height,
// multiple and options, and a text area's is text, height, autocorrect off and autocapitalize off.
TEST(claFormElement, OldSelectionsTextAreasAndCheckBoxesKeepTheirSettings) {
  // Character 14 closes each old option, and a CR divides value, text and choice flag within it.
  const QChar ff(12), end(14);
  // Builds a complete old line with fixed name, label and flag, so that each case below states
  // just the data of its kind.
  const auto line = [&](const char* kind, const QStringList& data) {
    return QStringList{QString::fromLatin1(kind), "n", "N", "0", data.join(ff)}.join(QChar(11));
  };
  std::unique_ptr<claFormElement> select = Make("Select");
  select->CallOldImport(line("select", {"2", "120", "1", QString("red\rRed\r1") + end + "green\rGreen\r0" + end}));
  EXPECT_EQ(select->Record().GetDouble(u"Kind"), 2.0);
  EXPECT_EQ(select->Record().GetDouble(u"Height"), 120.0);
  EXPECT_TRUE(select->Record().GetBool(u"Multiple"));
  // The CR changes its role in the conversion: it divided the parts of an option and now divides
  // the options, while a tab divides the parts. "red CR Red CR 1" plus the end mark becomes "red
  // TAB Red TAB 1".
  EXPECT_EQ(select->Record().GetString(u"Options"), QStringLiteral("red\tRed\t1\rgreen\tGreen\t0"));

  std::unique_ptr<claFormElement> lost = Make("Select");
  // Unreadable input falls back quietly: the kind "abc" becomes 0 and the choice "yes" becomes 0.
  // Option b has no end mark and is dropped, although its text is complete.
  lost->CallOldImport(line("select", {"abc", "", "0", QString("a\rA\ryes") + end + "b\rB\r1"}));
  EXPECT_EQ(lost->Record().GetDouble(u"Kind"), 0.0);
  EXPECT_FALSE(lost->Record().GetBool(u"Multiple"));
  EXPECT_EQ(lost->Record().GetString(u"Options"), QStringLiteral("a\tA\t0")) << "an option without its end is not read";

  std::unique_ptr<claFormElement> area = Make("Textarea");
  area->CallOldImport(line("textarea", {"short", "80", "1", "0"}));
  EXPECT_EQ(area->Record().GetString(u"Text"), QStringLiteral("short"));
  EXPECT_EQ(area->Record().GetDouble(u"Height"), 80.0);
  EXPECT_TRUE(area->Record().GetBool(u"DeactivateAutocorrect"));
  EXPECT_FALSE(area->Record().GetBool(u"DeactivateAutocapitalize"));
  std::unique_ptr<claFormElement> empty = Make("Textarea");
  // With no data field at all the import still writes the height, so the default of 100 is
  // replaced by 0.
  empty->CallOldImport(QStringLiteral("textarea"));
  EXPECT_EQ(empty->ReadAtLeast(u"Height", 1), 1) << "a height of 0 reads as 1";
  EXPECT_EQ(empty->Record().GetDouble(u"Height"), 0.0) << "the record keeps what was read";

  // As with the required flag, exactly "1" ticks the box; an empty flag and "yes" leave it clear.
  for (const char* flag : {"1", "0", "", "yes"}) {
    std::unique_ptr<claFormElement> box = Make("Checkbox");
    box->CallOldImport(line("checkbox", {QString::fromLatin1(flag)}));
    EXPECT_EQ(box->Record().GetBool(u"Checked"), qstrcmp(flag, "1") == 0) << flag;
  }
}

// A value outside its range is not clamped to the nearer end but read as the default: Kind 5 and
// Kind -1 both give 1. Heights have a lower bound instead, so -5 gives 1. Fractions are cut, not
// rounded: 2.9 reads as 2 and 80.7 as 80.
TEST(claFormElement, StoredNumbersReadInRangeWithoutChangingTheRecord) {
  const struct {
    const char* kind;
    const char16_t* key;
    claValue stored;
    qint64 read;
  } cases[] = {
      {"Select", u"Kind", qint64(5), 1},       {"Select", u"Kind", qint64(-1), 1}, {"Select", u"Kind", 2.9, 2},
      {"Select", u"Height", qint64(-5), 1},    {"Textarea", u"Height", 80.7, 80},  {"Textarea", u"Height", qint64(0), 1},
      {"Text", u"Type", qint64(9), 0},         {"Text", u"Type", 4.0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
    std::unique_ptr<claFormElement> e = Make(c.kind);
    e->Record().Assign(c.key, c.stored);
    // Picks the reader that belongs to the key. The cast to the selection type holds because the
    // Kind key appears in Select cases alone; a new row using that key with another kind would
    // break it.
    const qint64 read = QStringView(c.key) == u"Height" ? e->ReadAtLeast(c.key, 1)
                        : QStringView(c.key) == u"Kind"  ? static_cast<claFormElementSelect&>(*e).Kind()
                                                         : e->ReadInt(c.key, 0, 7, 0);
    EXPECT_EQ(read, c.read);
    // Reading must leave the stored value as it was, so an out-of-range number is still in the
    // record afterwards.
    EXPECT_EQ(e->Record().Value(c.key).ToBytes(), c.stored.ToBytes());
  }
}

TEST(claFormElement, ACopyHasTheSameSettingsInARecordOfItsOwn) {
  for (const char* kind : {"Text", "Textarea", "Checkbox", "Select", "Note", "File"}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<claFormElement> e = Make(kind);
    e->Record().Assign(u"Name", QStringLiteral("original"));
    e->Record().Assign(u"Width", qint64(33));
    std::unique_ptr<claFormElement> copy = e->CallDuplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ElementType, e->ElementType);
    // Compares the whole serialized record, so a key that the copy loses or adds shows up without
    // being named here.
    EXPECT_EQ(copy->Record().Serialize(false), e->Record().Serialize(false));
    // The copy is not attached to the original's form; it has to be given a parent before anything
    // that needs one, such as GetWidth.
    EXPECT_EQ(copy->Parent, nullptr);
    copy->Record().Assign(u"Name", QStringLiteral("copy"));
    EXPECT_EQ(e->Record().GetString(u"Name"), QStringLiteral("original"));
  }
  // The note's style is the copy's own.
  std::unique_ptr<claFormElement> note = Make("Note");
  // The size is set before copying, so both start at 20. If the two shared their style, the 9
  // written to the copy would show up in the note.
  note->Record().Assign(u"TextSize", qint64(20));
  std::unique_ptr<claFormElement> copy = note->CallDuplicate();
  copy->Record().Assign(u"TextSize", qint64(9));
  EXPECT_EQ(note->Record().GetInt(u"TextSize"), 20);
}

// The search text is the label, one space and the kind's content. The space stays when there is no
// content, hence "Colour ". A selection adds the texts of its options with nothing between them,
// leaving out values and flags: "RedGreen".
TEST(claFormElement, SearchTextsAreTheLabelAndWhatTheKindShows) {
  const struct {
    const char* kind;
    const char16_t* key;
    const char* value;
    const char* search;
  } cases[] = {
      {"Text", u"Value", "preset", "Colour preset"}, {"Textarea", u"Text", "", "Colour "},
      {"Checkbox", nullptr, "", "Colour "},          {"File", nullptr, "", "Colour "},
      {"Note", u"Text", "a hint", "Colour a hint"},  {"Select", u"Options", "r\tRed\t1\rg\tGreen\t0", "Colour RedGreen"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<claFormElement> e = Make(c.kind);
    e->Record().Assign(u"DisplayName", QStringLiteral("Colour"));
    // Checkbox and File have no key here because they add nothing to the label.
    if (c.key) e->Record().Assign(c.key, QString::fromLatin1(c.value));
    EXPECT_EQ(e->CallGetSearchIndexContent(), QString::fromLatin1(c.search)) << c.kind;
  }
}

// The flag is compared exactly, so "true", "01" and " 1" with its leading space do not select.
// Option e is selected, and its fourth part "extra" is ignored.
TEST(claFormElement, OptionLinesSplitAtCrAndTabAndOnlyOneMarksAChoice) {
  const auto options = claFormElementSelect::ParseOptions(QStringLiteral("a\rb\tB\ttrue\rc\tC\t01\rd\tD\t 1\re\tE\t1\textra\r"));
  ASSERT_EQ(options.size(), 6u) << "a CR at the end adds an empty option";
  EXPECT_EQ(options[0].value, QStringLiteral("a"));
  EXPECT_TRUE(options[0].text.isEmpty());
  // Covers a missing flag (a) and the three near misses of b, c and d.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(options[size_t(i)].selected) << i;
  EXPECT_TRUE(options[4].selected);
  EXPECT_TRUE(options[5].value.isEmpty());
  // Empty text gives no options at all, unlike the empty piece after a closing CR, which counts as
  // one.
  EXPECT_TRUE(claFormElementSelect::ParseOptions(QString()).empty());
}

// The expected widths follow (available + gap) * percent / 100 - gap, rounded down and at least 1.
// For 50 percent of 400 with gap 15: 415 / 2 - 15 = 192.5, so 192. Two such fields and the gap
// between them take 399 and fit the row, and a 100 percent field gets the full 400.
TEST(claFormElement, AWidthIsTheShareOfTheRowLessOneGap) {
  const struct {
    qint64 percent, available, gap, width;
  } cases[] = {{100, 400, 15, 400}, {50, 400, 15, 192}, {33, 600, 10, 191}, {0, 400, 15, 1}, {-20, 400, 15, 1}};
  for (const auto& c : cases) {
    FormFixture f;
    // The gap between fields side by side is taken from the form's MarginVertical, so the element
    // has to be in a form before its width can be asked.
    f.form->Dyn().Assign(u"MarginVertical", c.gap);
    claFormElement& e = f.Add("Text");
    e.Record().Assign(u"Width", c.percent);
    EXPECT_EQ(e.GetWidth(c.available), c.width) << c.percent;
  }
  std::unique_ptr<claFormElement> orphan = Make("Text");
  EXPECT_THROW(orphan->GetWidth(100), claNilObjectException) << "an element without a form cannot be sized";
}

// The rows depend on the record at the time they are built. Text type 1 drops the autocorrect and
// autocapitalize rows, Select kind 0 adds height and multiple, and FileType 2 adds the extensions.
// The common rows and their dividing line come first.
TEST(claFormElement, ThePanelShowsTheCommonRowsAndThoseOfTheKind) {
  English();
  FormFixture f;
  const QStringList common = {"FormElementDisplayName", "FormElementName", "FormElementRequired", "FormElementWidth", "-"};
  const struct {
    const char* kind;
    std::function<void(claDynamicVariables&)> set;
    QStringList rows;
  } cases[] = {
      {"Text", nullptr,
       common + QStringList{"FormElementTextDefaultText", "FormElementPlaceholder", "FormElementTextType", "FormElementMaxLength",
                            "FormElementDeactivateAutocorrect", "FormElementDeactivateAutocapitalize"}},
      {"Text", [](claDynamicVariables& d) { d.Assign(u"Type", qint64(1)); },
       common + QStringList{"FormElementTextDefaultText", "FormElementPlaceholder", "FormElementTextType", "FormElementMaxLength"}},
      {"Select", nullptr, common + QStringList{"FormElementSelectKind", "FormElementSelectOptions"}},
      {"Select", [](claDynamicVariables& d) { d.Assign(u"Kind", qint64(0)); },
       common + QStringList{"FormElementSelectKind", "FormElementSelectOptions", "FormElementSelectHeight", "FormElementSelectMultiple"}},
      {"File", nullptr, common + QStringList{"FormElementSelectMultiple", "FormElementAllowedFileTypes"}},
      {"File", [](claDynamicVariables& d) { d.Assign(u"FileType", qint64(2)); },
       common + QStringList{"FormElementSelectMultiple", "FormElementAllowedFileTypes", "FormElementFileExtensions"}},
      {"Checkbox", nullptr, common + QStringList{"FormElementCheckboxChecked"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The elements pile up in one form across the cases, but each case builds its rows from its
    // own element into a fresh list.
    claFormElement& e = f.Add(c.kind);
    // Cases with a null setter test the defaults; calling an empty std::function would throw.
    if (c.set) c.set(e.Record());
    claPropertyRows rows;
    e.CallBuildProperties(&rows, false);
    EXPECT_EQ(Captions(rows), c.rows);
    for (const claPropertyRow& r : rows.Rows()) {
      // The name row must carry the identifier text type, unlike a row for free text.
      if (r.key == u"Name") EXPECT_EQ(r.textType, claPropertyRow::TypeIdentifier);
      if (r.store) EXPECT_EQ(r.store, &e.Record()) << "rows edit the element's own record";
    }
  }
  // A note departs from the common rows: it starts with the width and has no label, name or
  // required row, so it is checked apart from the table.
  claFormElement& note = f.Add("Note");
  claPropertyRows rows;
  note.CallBuildProperties(&rows, false);
  // Just the first three rows are compared, so the rows that follow the note's text may change
  // without touching this test.
  ASSERT_GE(rows.Count(), 3);
  EXPECT_EQ(Captions(rows).mid(0, 3), (QStringList{"FormElementWidth", "-", "FormElementText"}));
}
