/*
 * Runs the font dialog without a user and checks what claFont puts into it and what it writes
 * back. A test sets Ui->FontScript, then calls ShowFontEditor; the script receives the filled
 * claFontDialog, inspects or edits it, and returns true for OK or false for Cancel. The results
 * are read from the claDynamicVariables store behind the style and from the project's undo
 * manager. Item styles are edited with claFont::kNoTemplate and record undo steps, while templates
 * are edited under their own id and add none.
 */
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFontTestSupport.h"
#include "claProject.h"
#include "claUndoManager.h"

namespace {
// Separates the names of a font list kept as one string. The first name goes to comFont and the
// rest to AlternativeFont.
const QChar CR(13);
using G = claFontDialog::Group;

// An item's style together with the store it writes to. The store must stay declared before the
// style: members are built in that order, and the style is given the store's address. Its keys
// carry the prefix "Text", so the size is TextSize here but plain Size in a template.
struct ItemStyle {
  explicit ItemStyle(claProject* p, bool paragraph = true, bool justify = false)
      : store(p), style(&store, QStringLiteral("Text"), p, paragraph, justify) {}
  claDynamicVariables store;
  claFont style;
};

// Adds a user template and returns its id. The base is assigned first because AddFont takes over
// both the style and the store, which leaves the local pointers empty.
qint64 AddTemplate(claFontTemplates& t, const QString& name, qint64 basedOn = 0) {
  auto [style, store] = t.NewTemplateStyle();
  store->Assign(u"TemplateFont", basedOn);
  return t.AddFont(std::move(style), std::move(store), name);
}
}  // namespace

using FontEditor = FontFixture;

TEST_F(FontEditor, PreparationByTemplateId) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  ItemStyle item(&p);
  ItemStyle child(&p);
  child.style.ParentFont = &item.style;
  ItemStyle linkLike(&p, false);
  const qint64 user = AddTemplate(t, "User");

  struct Case {
    const char* name;
    claFont* style;
    qint64 templateId;
    int height;
    bool checksEnabled, templateRow, paragraph, justified;
  };
  // The heights follow from the visible parts: 401 with everything, 32 less without the template
  // row (369), 120 less without the paragraph group (281), and 249 without both. A change to
  // either part must therefore be carried through several rows.
  const Case cases[] = {
      {"master template", t.GetFont(0), 0, 369, false, false, true, true},
      {"link template", t.GetFont(-1), -1, 249, true, false, false, false},
      {"headline template", t.GetFont(-5), -5, 369, true, false, true, true},
      {"user template", t.GetFont(user), user, 401, true, true, true, false},
      {"item style", &item.style, claFont::kNoTemplate, 401, true, true, true, false},
      {"item style with a parent", &child.style, claFont::kNoTemplate, 369, true, false, true, false},
      {"item style without paragraph", &linkLike.style, claFont::kNoTemplate, 281, true, true, false, false},
  };
  for (const Case& c : cases) {
    claFontDialog seen;
    // Copies the dialog so it can be checked after ShowFontEditor returns, and cancels so that no
    // case alters a style used by another.
    Ui->FontScript = [&](claFontDialog& d) {
      seen = d;
      return false;
    };
    EXPECT_FALSE(c.style->ShowFontEditor(nullptr, c.templateId)) << c.name;
    EXPECT_EQ(seen.Height, c.height) << c.name;
    EXPECT_EQ(seen.cheSize.enabled, c.checksEnabled) << c.name;
    EXPECT_EQ(seen.popFontTemplateVisible, c.templateRow) << c.name;
    EXPECT_EQ(seen.staFontTemplateVisible, c.templateRow) << c.name;
    EXPECT_EQ(seen.groParagraphVisible, c.paragraph) << c.name;
    EXPECT_EQ(seen.canAlignment3Visible, c.justified) << c.name;
  }
}

TEST_F(FontEditor, MasterTemplateShowsItsGroupsTickedAndWritesNoTemplate) {
  claProject p;
  claFont& master = *p.FontTemplates().GetFont(0);
  Ui->FontScript = [](claFontDialog& d) {
    EXPECT_TRUE(d.cheFont.value && d.cheSize.value && d.cheColor.value && d.cheStyle.value &&
                d.cheAlignment.value && d.cheLineSpace.value);
    EXPECT_FALSE(d.cheFont.enabled);
    EXPECT_EQ(d.comFont, "Helvetica Neue");
    EXPECT_EQ(d.AlternativeFont, QStringList({"Helvetica", "Arial", "sans-serif"}));
    EXPECT_EQ(d.comSize, "14");
    EXPECT_EQ(d.comLineSpace, "8");
    EXPECT_EQ(d.PressedAlignment(), 0);
    d.UserSetSize("16");
    return true;
  };
  EXPECT_TRUE(master.ShowFontEditor(nullptr, 0));
  EXPECT_EQ(master.Dyn()->GetInt(u"Size"), 16);
  EXPECT_EQ(master.Dyn()->GetInt(u"TemplateFont"), 0);
  // The list was split between comFont and AlternativeFont for display, so this proves OK joins it
  // again without loss.
  EXPECT_EQ(master.Dyn()->GetString(u"Font"), claFont::DefaultFontList());
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);
  EXPECT_TRUE(p.UndoManager()->StepNames().isEmpty());
}

TEST_F(FontEditor, LinkTemplateWritesNoParagraphKeys) {
  claProject p;
  claFont& link = *p.FontTemplates().GetFont(-1);
  // No script is set here; the true result shows that the fixture then accepts the dialog as it
  // was filled.
  EXPECT_TRUE(link.ShowFontEditor(nullptr, -1));
  EXPECT_FALSE(link.Dyn()->HasKey(u"LineSpace"));
  EXPECT_FALSE(link.Dyn()->HasKey(u"Alignment"));
  EXPECT_TRUE(link.Dyn()->GetBool(u"Underline"));
  EXPECT_EQ(link.Dyn()->GetColor(u"Color"), claColor(0, 0, 0xff));
}

// An OK without a change used to write every key as a step of its own, marking the document
// changed and throwing the redo tail away.
TEST_F(FontEditor, ItemStyleUnchangedRecordsNothingAndAChangeIsOneUndoStep) {
  claProject p;
  ItemStyle item(&p);
  item.store.Assign(u"Id", qint64(7));  // an item's store: the journal finds it again by its id
  item.store.Assign(u"TextFontEnabled", true);
  item.store.Assign(u"TextFont", QString(QStringLiteral("Georgia") + CR + "Times" + CR + "serif"));
  item.store.Assign(u"TextAlignmentEnabled", true);
  item.store.Assign(u"TextAlignment", qint64(2));
  // Comparing the whole serialized store also catches a key that OK adds, which checks of single
  // values would miss.
  const QByteArray before = item.store.Serialize(false);
  Ui->FontScript = [](claFontDialog& d) {
    EXPECT_EQ(d.comFont, "Georgia");
    EXPECT_EQ(d.AlternativeFont, QStringList({"Times", "serif"}));
    EXPECT_EQ(d.canAlignment, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(d.popFontTemplate[d.popFontTemplateIndex].tag, 0);
    return true;
  };
  EXPECT_TRUE(item.style.ShowFontEditor(nullptr, claFont::kNoTemplate));
  EXPECT_EQ(item.store.Serialize(false), before);
  EXPECT_TRUE(p.UndoManager()->StepNames().isEmpty());
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);
  EXPECT_FALSE(item.store.Modified());

  const qint64 size = item.store.GetInt(u"TextSize");
  Ui->FontScript = [](claFontDialog& d) {
    d.UserSetSize("19");
    return true;
  };
  EXPECT_TRUE(item.style.ShowFontEditor(nullptr, claFont::kNoTemplate));
  EXPECT_EQ(item.store.GetInt(u"TextSize"), 19);
  EXPECT_EQ(p.UndoManager()->StepNames(), QStringList({Multilingual::GetString("UndoModification")}));
  EXPECT_TRUE(item.store.Modified());
  // Guards the test itself: had the size been 19 from the start, the second OK would have changed
  // nothing.
  EXPECT_NE(size, 19);
}

TEST_F(FontEditor, NumbersTypedIntoTheSizeAndSpacingBoxes) {
  const struct {
    const char* name;
    const char* size;
    const char* lineSpace;
    // Values expected in the store after OK. A fresh item shows 14 and 8, so those numbers mean
    // the typed text was rejected. "12px" is refused as a whole and not read as 12.
    qint64 storedSize, storedLineSpace;
  } rows[] = {{"fraction cut toward zero", "12.7", "3.9", 12, 3},
              {"letters leave the value", "abc", "", 14, 8},
              {"unit after the number leaves the value", "12px", "4pt", 14, 8},
              {"size below 1 becomes 1, spacing may tighten", "-3", "-2", 1, -2},
              {"absurd numbers are bounded", "1e12", "-1e12", claFont::kMaxSize, -claFont::kMaxLineSpace}};
  for (const auto& r : rows) {
    // A new project and item for each row, so that a rejected entry falls back to the defaults and
    // not to the previous row's result.
    claProject p;
    ItemStyle item(&p);
    Ui->FontScript = [&](claFontDialog& d) {
      d.SetGroupChecked(G::Size, true);
      d.UserSetSize(r.size);
      d.UserSetLineSpace(r.lineSpace);
      return true;
    };
    item.style.ShowFontEditor(nullptr, claFont::kNoTemplate);
    EXPECT_EQ(item.store.GetInt(u"TextSize"), r.storedSize) << r.name;
    EXPECT_EQ(item.store.GetInt(u"TextLineSpace"), r.storedLineSpace) << r.name;
    EXPECT_TRUE(item.store.GetBool(u"TextSizeEnabled")) << r.name;
  }
}

TEST_F(FontEditor, DisabledGroupsStoreThePresetAndTheTemplateChoice) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  t.GetFont(0)->Dyn()->Assign(u"Color", claColor(1, 2, 3));
  const qint64 a = AddTemplate(t, "A");
  const qint64 b = AddTemplate(t, "B", a);
  AddTemplate(t, "C");
  ItemStyle item(&p);
  item.store.Assign(u"TextTemplateFont", qint64(-5));  // a built-in template is never offered
  Ui->FontScript = [&](claFontDialog& d) {
    EXPECT_EQ(d.popFontTemplate[d.popFontTemplateIndex].tag, 0);
    // The item's own colour group is unticked, so the dialog shows the colour of template 0. OK
    // then stores that colour along with a false enabled flag.
    EXPECT_EQ(d.canColor, claColor(1, 2, 3));
    EXPECT_FALSE(d.cheColor.value);
    return true;
  };
  item.style.ShowFontEditor(nullptr, claFont::kNoTemplate);
  EXPECT_EQ(item.store.GetInt(u"TextTemplateFont"), 0);
  EXPECT_EQ(item.store.GetColor(u"TextColor"), claColor(1, 2, 3));
  EXPECT_FALSE(item.store.GetBool(u"TextColorEnabled"));

  // Editing template A offers neither A nor B, which is based on it.
  claFont& styleA = *t.GetFont(a);
  QList<qint64> offered;
  Ui->FontScript = [&](claFontDialog& d) {
    // Choosing B as the base of A would close a loop, A on B on A. That leaves tag 0 and the third
    // template, whose id is expected to be b + 1 because ids are handed out in sequence.
    for (const auto& row : d.popFontTemplate)
      if (!row.separator) offered << row.tag;
    // UserSelectTemplate takes a row index, not a tag, and separators count as rows. The last row
    // is the third template.
    const int c = int(d.popFontTemplate.size()) - 1;
    d.UserSelectTemplate(c);
    return true;
  };
  QHash<QString, bool> changes;
  styleA.ShowFontEditor(&changes, a);
  EXPECT_EQ(offered, QList<qint64>({0, b + 1}));
  EXPECT_EQ(styleA.Dyn()->GetInt(u"TemplateFont"), b + 1);
  EXPECT_EQ(changes.keys(), QStringList({"TemplateFont"}));
  EXPECT_EQ(p.UndoManager()->StepNames().size(), 1);  // only the item's edit
}

TEST_F(FontEditor, CancelWritesNothingButKeepsTouchedGroupsAndClearsTheCanvas) {
  claProject p;
  ItemStyle item(&p);
  item.style.ClearBufferAfterEdit = true;
  const QByteArray before = item.store.Serialize(false);
  QHash<QString, bool> changes;
  Ui->FontScript = [](claFontDialog& d) {
    d.SetGroupChecked(G::Style, true);
    d.UserSetStyle(true, false, false, false);
    d.UserPressAlignment(1);
    return false;
  };
  EXPECT_FALSE(item.style.ShowFontEditor(&changes, claFont::kNoTemplate));
  EXPECT_EQ(item.store.Serialize(false), before);
  EXPECT_TRUE(p.UndoManager()->StepNames().isEmpty());
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);
  QStringList keys = changes.keys();
  // QHash returns its keys in no fixed order, so they are sorted before comparing.
  keys.sort();
  EXPECT_EQ(keys, QStringList({"Alignment", "Style"}));
  // The buffer is cleared once even though the dialog was cancelled.
  EXPECT_EQ(Ui->ClearBufferCalls, 1);
}

TEST_F(FontEditor, PanelRowOpensTheDialogAsNoTemplate) {
  claProject p;
  ItemStyle item(&p);
  EXPECT_EQ(item.style.PropertyCaption(), Multilingual::GetString("FontPropertyFontStyle"));
  // A description replaces the general caption, which is used only while the description is empty.
  item.style.PropertyDescription = "Hover";
  EXPECT_EQ(item.style.PropertyCaption(), "Hover");
  bool rowShown = false;
  Ui->FontScript = [&](claFontDialog& d) {
    // The template row is hidden for the built-in templates, so seeing it shows that the button
    // did not pass an id such as 0.
    rowShown = d.popFontTemplateVisible;
    return true;
  };
  EXPECT_TRUE(item.style.PropertyButtonAction(nullptr));
  EXPECT_TRUE(rowShown);
  EXPECT_THROW(item.style.CallBuildProperties(nullptr, false), claNilObjectException);
}
