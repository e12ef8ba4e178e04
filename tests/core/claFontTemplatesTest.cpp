/*
 * Exercises the font templates of a project: the built-in set, the binary section they are saved
 * to and read from, ids and names, copying, and the dialog that edits them. The tests build their
 * own claProject, whose registry starts with the built-in templates, then act on that registry and
 * read values back through GetFont, FontName and Ids. File tests work on byte arrays, which SaveOf
 * and Section produce and LoadInto feeds to a registry. Dialog tests put a callback into the
 * fixture's Ui to play the user, so the callback has to be set before the dialog is opened.
 */
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFontTestSupport.h"
#include <functional>
#include "claProject.h"
#include "claUndoManager.h"

namespace {
// Gives a registry's section as bytes. The stream writes into the local array through a pointer
// and is closed before the array is returned, so the result is the finished section. Comparing two
// such results is how the tests show that registries hold the same content.
QByteArray SaveOf(const claFontTemplates& t) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  t.Save(s);
  s.Close();
  return bytes;
}

// Load merges into what the registry already holds, so a test that needs a known starting state
// passes the registry of a new project. An exception for a damaged section passes through to the
// caller.
void LoadInto(claFontTemplates& t, const QByteArray& bytes) {
  claBinaryStream s(bytes);
  t.Load(s);
}

// A section of the given templates, each a store with the given keys.
QByteArray Section(const std::vector<std::pair<qint32, std::function<void(claDynamicVariables&)>>>& entries) {
  // The layout has to match what Load reads: the number of entries, then for each entry its id,
  // its name with a length in front, and its store. The name follows from the id, so id 3 is
  // called T3.
  QByteArray bytes;
  claBinaryStream s(&bytes);
  s.WriteInt32(qint32(entries.size()));
  for (const auto& [id, fill] : entries) {
    s.WriteInt32(id);
    s.WritePString(QStringLiteral("T%1").arg(id));
    // A new store for each entry keeps the keys of one template out of the next. Only the keys set
    // by fill are written, so tests can see which values the reader adds by itself.
    claDynamicVariables d;
    fill(d);
    d.Save(s, false);
  }
  s.Close();
  return bytes;
}

// The template dialog lists its rows in the same order: index 8 is id -2 and index 10 is id -4.
// Templates added by the user follow from index 11 on.
const QList<qint64> kBuiltInOrder{0, -5, -6, -7, -8, -9, -10, -1, -2, -3, -4};
}  // namespace

using FontTemplates = FontFixture;

TEST_F(FontTemplates, NewRegistryHoldsTheElevenBuiltIns) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  EXPECT_EQ(t.Ids(), kBuiltInOrder);
  const struct {
    qint64 id;
    const char* name;
    bool paragraph, justify;
  } rows[] = {{0, "MasterFont", true, true},       {-5, "Headline1Font", true, true},
              {-10, "Headline6Font", true, true},  {-1, "LinkFont", false, false},
              {-2, "LinkHoverFont", false, false}, {-4, "LinkVisitedFont", false, false}};
  // The master and the headlines carry paragraph values and allow justified text, while the link
  // templates do neither. The flags are compared as built, because reading a file changes them.
  for (const auto& r : rows) {
    claFont* f = t.GetFont(r.id);
    ASSERT_NE(f, nullptr) << r.id;
    EXPECT_EQ(t.FontName(r.id), QString::fromLatin1(r.name));
    EXPECT_EQ(f->HasParagraph(), r.paragraph) << r.id;
    EXPECT_EQ(f->HasTextAlignJustified(), r.justify) << r.id;
    EXPECT_EQ(f->Base(), &p);
    EXPECT_EQ(f->Dyn()->Owner(), nullptr);
    EXPECT_TRUE(f->Dyn()->HasKey(u"Size"));
    EXPECT_FALSE(f->Dyn()->Modified());
  }
  // An unknown id gives a null pointer and not the master; falling back to the master is done when
  // a style's values are looked up.
  EXPECT_EQ(t.GetFont(7), nullptr);
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);

  const claFont& h1 = *t.GetFont(-5);
  // GetAttribute gives the effective value after inheritance, while Dyn()->GetInt reads only what
  // the template itself stores.
  EXPECT_EQ(h1.GetAttribute(claFont::kSize).ToInt64(), 24);
  EXPECT_TRUE(h1.GetAttribute(claFont::kBold).ToBoolean());
  EXPECT_EQ(h1.GetAttribute(claFont::kFont).ToString(), claFont::DefaultFontList());
  EXPECT_EQ(h1.GetAttribute(claFont::kLineSpace).ToInt64(), 8);
  EXPECT_EQ(t.GetFont(-7)->Dyn()->GetInt(u"Size"), 14);
  EXPECT_EQ(t.GetFont(-4)->GetAttribute(claFont::kColor).ToColor(), claColor(0x57, 0x3c, 0x97));
  EXPECT_EQ(t.GetFont(-4)->GetAttribute(claFont::kSize).ToInt64(), 14);
  EXPECT_FALSE(t.GetFont(-1)->Dyn()->HasKey(u"LineSpace"));

  // The master decides what the others leave open; another project's master is another object.
  claProject other;
  // Headline -6 leaves its colour group off, so a new master colour shows through at once without
  // touching the headline's own store. The other project's headline still gives black, which
  // proves that registries share no master.
  t.GetFont(0)->Dyn()->Assign(u"Color", claColor(9, 9, 9));
  EXPECT_EQ(t.GetFont(-6)->GetAttribute(claFont::kColor).ToColor(), claColor(9, 9, 9));
  EXPECT_EQ(other.FontTemplates().GetFont(-6)->GetAttribute(claFont::kColor).ToColor(), claColor(0, 0, 0));
}

TEST_F(FontTemplates, SectionRoundTripsAndMarksTheFirstEntryRead) {
  claProject p;
  const QByteArray first = SaveOf(p.FontTemplates());
  {
    // Pins the start of the format: a count of 11, then the id and name of the master as the first
    // entry. Changing these fields or their order would make existing files unreadable.
    claBinaryStream s(first);
    EXPECT_EQ(s.ReadInt32(), 11);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.ReadPString(), "MasterFont");
  }
  claProject q;
  LoadInto(q.FontTemplates(), first);
  EXPECT_EQ(q.FontTemplates().Ids(), kBuiltInOrder);
  // Type is set to 1 on whichever entry is read first, here the master, and the later entries do
  // not get the key.
  EXPECT_EQ(q.FontTemplates().GetFont(0)->Dyn()->GetInt(u"Type"), 1);
  EXPECT_FALSE(q.FontTemplates().GetFont(-2)->Dyn()->HasKey(u"Type"));
  // Read templates all carry paragraph values, the link templates included.
  EXPECT_TRUE(q.FontTemplates().GetFont(-1)->HasParagraph());
  EXPECT_FALSE(q.FontTemplates().GetFont(0)->HasTextAlignJustified());
  // The link templates were saved without a LineSpace key, so the 8 is added while reading.
  EXPECT_EQ(q.FontTemplates().GetFont(-1)->Dyn()->GetInt(u"LineSpace"), 8);

  // The comparison starts with the second save, because the first load adds keys such as Type and
  // the links' LineSpace. From then on loading and saving must give identical bytes.
  const QByteArray second = SaveOf(q.FontTemplates());
  claProject r;
  LoadInto(r.FontTemplates(), second);
  EXPECT_EQ(SaveOf(r.FontTemplates()), second);
}

TEST_F(FontTemplates, ReadingMergesIntoTheBuiltInSet) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  // An empty section is valid and removes nothing: built-in templates that a file does not mention
  // stay as they were created.
  LoadInto(t, Section({}));
  EXPECT_EQ(t.Ids(), kBuiltInOrder);
  EXPECT_EQ(t.FontName(-3), "LinkActiveFont");
  EXPECT_TRUE(t.GetFont(-3)->Dyn()->HasKey(u"ColorEnabled"));

  // A template that is read replaces the object in the registry, so a pointer obtained from
  // GetFont before a load no longer leads to the current template.
  claFont* oldMaster = t.GetFont(0);
  LoadInto(t, Section({{3, [](claDynamicVariables& d) { d.Assign(u"Size", qint64(33)); }},
                       {0, [](claDynamicVariables& d) { d.Assign(u"Size", qint64(20)); }}}));
  // Id 3 stands before id 0 in the section but is listed after the built-ins. The master keeps its
  // place at the front although it was replaced.
  QList<qint64> expected = kBuiltInOrder;
  expected << 3;
  EXPECT_EQ(t.Ids(), expected);
  EXPECT_NE(t.GetFont(0), oldMaster);
  EXPECT_EQ(t.GetFont(0)->Dyn()->GetInt(u"Size"), 20);
  EXPECT_EQ(t.GetFont(3)->Dyn()->GetInt(u"Size"), 33);
  // Here the first entry read is id 3, so the Type mark goes by position in the file and not by
  // being the master. LineSpace was not in the section either and gets its default of 8.
  EXPECT_EQ(t.GetFont(3)->Dyn()->GetInt(u"Type"), 1);
  EXPECT_EQ(t.GetFont(3)->Dyn()->GetInt(u"LineSpace"), 8);
  EXPECT_EQ(t.FontName(3), "T3");
  EXPECT_FALSE(t.GetFont(-1)->HasParagraph());
}

TEST_F(FontTemplates, FilesOfFormatSevenAndLowerLoseHeadlineStyleAndSize) {
  const QByteArray section = Section({{-5, [](claDynamicVariables& d) {
                                         d.Assign(u"StyleEnabled", true);
                                         d.Assign(u"SizeEnabled", true);
                                       }}});
  // The version has to be set before loading, since the reader decides by it. With 7 both flags
  // end up false on the headlines, and with 8 they stay true.
  for (const qint64 version : {7, 8}) {
    claProject p;
    p.FileVersion = version;
    LoadInto(p.FontTemplates(), section);
    // The section names only -5, yet -6 to -10 are checked too: the clearing also reaches
    // headlines that the file does not contain.
    for (qint64 id = -10; id <= -5; ++id) {
      const claDynamicVariables& d = *p.FontTemplates().GetFont(id)->Dyn();
      EXPECT_EQ(d.GetBool(u"StyleEnabled"), version == 8) << version << " " << id;
      EXPECT_EQ(d.GetBool(u"SizeEnabled"), version == 8) << version << " " << id;
    }
  }
}

// A damaged or hostile file must end in a clear error, not a crash or a half-merged registry.
TEST_F(FontTemplates, DamagedSectionsFailCleanlyAndChangeNothing) {
  QByteArray good = Section({{4, [](claDynamicVariables& d) { d.Assign(u"Size", qint64(1)); }}});
  QByteArray huge;
  {
    claBinaryStream s(&huge);
    // Claims 2147483647 entries with only four more bytes behind the count.
    s.WriteInt32(0x7fffffff);
    s.WriteInt32(0);
    s.Close();
  }
  // The first entry is complete and would set the master's size to 99; the cut falls into the
  // second. If entries were stored as they are read, that 99 would remain, and the comparison with
  // the earlier save would show it.
  QByteArray truncated = Section({{0, [](claDynamicVariables& d) { d.Assign(u"Size", qint64(99)); }},
                                  {5, [](claDynamicVariables& d) { d.Assign(u"Font", "x"); }}});
  truncated.chop(3);
  QByteArray negativeText = good;
  {
    // The record's one entry: its string length made negative.
    QByteArray bytes;
    claBinaryStream s(&bytes);
    s.WriteInt32(1);
    // After the id and name comes the store: one entry made of a type tag, the key and the length
    // of its text. Four more bytes follow the negative length, so the data does not end directly
    // behind it.
    s.WriteInt32(6);
    s.WritePString(QByteArray("N"));
    s.WriteInt32(1);
    s.WriteInt32(claDynamicVariables::TagString);
    s.WritePString(QByteArray("Font"));
    s.WriteInt32(-5);
    s.WriteInt32(0);
    s.Close();
    negativeText = bytes;
  }
  // The last case is written by hand: count 1, id 2, then a name length of 255 with nothing after
  // it. Its size of 9 must be given, as the text would otherwise end at the first zero byte.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"count beyond the data", huge}, {"data ends inside a record", truncated},
               {"negative text length", negativeText}, {"name length beyond the end", QByteArray("\x01\0\0\0\x02\0\0\0\xff", 9)}};
  for (const auto& c : cases) {
    claProject p;
    const QByteArray before = SaveOf(p.FontTemplates());
    try {
      LoadInto(p.FontTemplates(), c.bytes);
      // Reached only when Load accepts the bytes. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const claFormatException& e) {
      EXPECT_TRUE(e.Message().contains("font templates")) << c.name << ": " << e.Message().toStdString();
    }
    EXPECT_EQ(SaveOf(p.FontTemplates()), before) << c.name;
  }
}

TEST_F(FontTemplates, CancelledSaveStopsAfterOneEntry) {
  claProject p;
  p.CancelSave = true;
  // The count is written before the entries, so it still says 11 although only the master follows.
  // The end of the data right after one store shows where the save stopped.
  claBinaryStream s(SaveOf(p.FontTemplates()));
  EXPECT_EQ(s.ReadInt32(), 11);
  EXPECT_EQ(s.ReadInt32(), 0);
  s.ReadPString();
  claDynamicVariables d;
  d.Load(s, false);
  EXPECT_TRUE(s.EndOfFile());
}

TEST_F(FontTemplates, LongNamesWrittenAsOneLengthByte) {
  claProject p;
  // The name takes 150 bytes in UTF-8. That fits one length byte only if it is treated as
  // unsigned, since a signed byte ends at 127.
  const QString name = QString(50, QChar(0x20AC));  // 50 characters of 3 bytes each
  p.FontTemplates().SetFontName(-1, name);
  claBinaryStream s(SaveOf(p.FontTemplates()));
  s.ReadInt32();
  s.ReadInt32();
  s.ReadPString();
  // The format has no offsets, so every earlier entry must be read to get past it: the master here
  // and the six headlines in the loop. The eighth entry is then -1.
  claDynamicVariables skip;
  skip.Load(s, false);
  for (int i = 0; i < 6; ++i) {
    s.ReadInt32();
    s.ReadPString();
    skip.Load(s, false);
  }
  EXPECT_EQ(s.ReadInt32(), -1);
  EXPECT_EQ(QString::fromUtf8(s.ReadPString()), name);
}

TEST_F(FontTemplates, AddRemoveAndIds) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  auto add = [&t](const QString& name) {
    // The style works on the store created with it, so both are moved into the registry together.
    // Neither local may be used after that.
    auto [style, store] = t.NewTemplateStyle();
    return t.AddFont(std::move(style), std::move(store), name);
  };
  EXPECT_EQ(add("a"), 1);
  EXPECT_EQ(add("b"), 2);
  EXPECT_EQ(add("c"), 3);
  EXPECT_EQ(add("d"), 4);
  EXPECT_EQ(add("e"), 5);
  t.RemoveFont(3);
  t.RemoveFont(4);
  EXPECT_EQ(add("f"), 6);  // gaps below the highest id stay
  // A new id is the highest one present plus 1. With 6 and 5 gone the highest is 2, so the next is
  // 3, an id that was used before.
  t.RemoveFont(6);
  t.RemoveFont(5);
  EXPECT_EQ(add("g"), 3);
  t.RemoveFont(0);  // the master stays
  t.RemoveFont(99);
  EXPECT_NE(t.GetFont(0), nullptr);
  EXPECT_EQ(t.Ids().front(), 0);
  const claFont& fresh = *t.GetFont(1);
  // A new template has its font group off and names template 0, so it takes its font from the
  // master until the user sets one.
  EXPECT_FALSE(fresh.Dyn()->GetBool(u"FontEnabled"));
  EXPECT_EQ(fresh.Dyn()->GetInt(u"TemplateFont"), 0);
  EXPECT_EQ(fresh.Dyn()->Owner(), nullptr);
}

TEST_F(FontTemplates, DefaultNamesAndNameRules) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  const QString base = Multilingual::GetString("FontTemplatesDefaultFontTemplateName");
  ASSERT_FALSE(base.isEmpty());
  EXPECT_EQ(t.GetDefaultTemplateName(), base);
  auto add = [&t](const QString& name) {
    auto [style, store] = t.NewTemplateStyle();
    return t.AddFont(std::move(style), std::move(store), name);
  };
  // The name in capitals already blocks the default name, so clashes are found regardless of
  // letter case.
  const qint64 first = add(base.toUpper());
  EXPECT_EQ(t.GetDefaultTemplateName(), base + " 1");
  add(base + " 1");
  add(base + " 3");
  // With the plain name, 1 and 3 taken, the lowest free number is used and not the one after the
  // highest.
  EXPECT_EQ(t.GetDefaultTemplateName(), base + " 2");

  // Length is counted in characters, not UTF-16 units: 50 characters beyond the BMP take 100 units
  // and still pass. The id tells which template is being named, so that its own present name is no
  // clash. Built-in internal names are taken as well.
  const struct {
    const char* name;
    QString text;
    qint64 id;
    bool valid;
  } rows[] = {{"empty", "", first, false},
              {"one blank", " ", first, true},
              {"50 characters", QString(50, 'x'), first, true},
              {"51 characters", QString(51, 'x'), first, false},
              {"50 characters beyond the BMP", QString::fromUcs4(std::u32string(50, U'\U0001F600').c_str(), 50), first, true},
              {"line feed", "a\nb", first, false},
              {"carriage return alone", "a\rb", first, true},
              {"own name, own id", base.toUpper(), first, true},
              {"own name in other case", base.toLower(), first, true},
              {"another's name in other case", (base + " 1").toLower(), first, false},
              {"built-in internal name", "masterfont", first, false}};
  for (const auto& r : rows) EXPECT_EQ(t.IsNameValid(r.text, r.id), r.valid) << r.name;
}

TEST_F(FontTemplates, DuplicateIsIndependentAndBoundToNoProject) {
  claProject p;
  auto [style, store] = p.FontTemplates().NewTemplateStyle();
  // The value is set before AddFont, because the store pointer is moved away there.
  store->Assign(u"Size", qint64(31));
  p.FontTemplates().AddFont(std::move(style), std::move(store), "Mine");
  claProject q;
  std::unique_ptr<claFontTemplates> copy = p.FontTemplates().Duplicate(&q);
  EXPECT_EQ(copy->Ids(), p.FontTemplates().Ids());
  for (const qint64 id : copy->Ids()) {
    EXPECT_EQ(copy->FontName(id), p.FontTemplates().FontName(id));
    const claDynamicVariables& source = *p.FontTemplates().GetFont(id)->Dyn();
    // Goes through the source's keys only. The copy may hold more, as link templates gain
    // paragraph values.
    for (const QString& key : source.Keys()) EXPECT_EQ(copy->GetFont(id)->Dyn()->Value(key), source.Value(key)) << id;
    // Copies are made as the reader makes templates: with paragraph values.
    EXPECT_TRUE(copy->GetFont(id)->HasParagraph());
  }
  EXPECT_EQ(copy->FontName(1), "Mine");
  EXPECT_EQ(copy->GetFont(1)->Base(), &q);
  EXPECT_EQ(copy->GetFont(1)->Dyn()->Owner(), nullptr);
  copy->GetFont(1)->Dyn()->SetValue(u"Size", qint64(5));
  EXPECT_EQ(p.FontTemplates().GetFont(1)->Dyn()->GetInt(u"Size"), 31);
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);
}

TEST_F(FontTemplates, TemplateDialogEditsTheRegistryAtOnce) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  const QString base = Multilingual::GetString("FontTemplatesDefaultFontTemplateName");
  Ui->TemplatesScript = [&](claFontTemplatesDialog& d) {
    // A failed ASSERT leaves only this callback, not the test, so the checks after the dialog
    // still run.
    ASSERT_EQ(d.lstFont.size(), 11);
    EXPECT_EQ(d.lstFont[0].text, Multilingual::GetString("FontTemplatesMasterTemplate"));
    EXPECT_TRUE(d.lstFont[0].italic);
    EXPECT_EQ(d.lstFont[8].text, Multilingual::GetString("FontTemplatesLinksHoverTemplate"));
    EXPECT_EQ(d.lstFont[8].tag, -2);
    EXPECT_FALSE(d.canRemoveEnabled || d.canEditEnabled || d.canDuplicateEnabled);
    EXPECT_TRUE(d.canAddEnabled);

    // The new row is put at the end and selected, and its template is in the registry at once
    // under the default name. There is no later confirmation that could take it back.
    d.Add();
    EXPECT_EQ(d.Selected, 11);
    EXPECT_EQ(d.lstFont[11].tag, 1);
    EXPECT_EQ(d.lstFont[11].text, base);
    EXPECT_FALSE(d.lstFont[11].italic);
    EXPECT_TRUE(d.canRemoveEnabled);

    // Built-in rows cannot be renamed; a clash is rejected and the old name comes back.
    EXPECT_FALSE(d.CellEditable(3));
    EXPECT_FALSE(d.FinishRename(3, "x"));
    d.ClickName(11);
    EXPECT_FALSE(d.FinishRename(11, "MASTERFONT"));
    EXPECT_EQ(d.lstFont[11].text, base);
    EXPECT_EQ(t.FontName(1), base);
    EXPECT_TRUE(d.FinishRename(11, "Body"));
    EXPECT_EQ(t.FontName(1), "Body");

    d.Select(0);  // duplicate the master
    EXPECT_FALSE(d.canRemoveEnabled);
    // Changed while the dialog is open: the copy gets 19, so Duplicate reads the registry at that
    // moment. Its name is the default again, which became free when template 1 was renamed to
    // Body.
    t.GetFont(0)->Dyn()->Assign(u"Size", qint64(19));
    d.Duplicate();
    EXPECT_EQ(d.lstFont[12].tag, 2);
    EXPECT_EQ(t.FontName(2), base);
    EXPECT_EQ(t.GetFont(2)->Dyn()->GetInt(u"Size"), 19);
    EXPECT_TRUE(t.GetFont(2)->Dyn()->GetBool(u"FontEnabled"));

    d.Select(11);
    // Removing row 11 of 13 moves the selection up to row 10. That is built-in template -4, so the
    // remove button goes off.
    d.Remove();
    EXPECT_EQ(t.GetFont(1), nullptr);
    EXPECT_EQ(d.Selected, 10);
    EXPECT_EQ(d.lstFont[10].tag, -4);
    EXPECT_FALSE(d.canRemoveEnabled);
    EXPECT_EQ(d.lstFont.size(), 12);
  };
  t.ShowFontTemplatesEditor();
  // The user templates' names are kept when the dialog closes; the built-in rows' labels, which
  // depend on the language, are not written into the project.
  EXPECT_EQ(t.FontName(0), "MasterFont");
  EXPECT_EQ(t.FontName(-2), "LinkHoverFont");
  EXPECT_EQ(t.FontName(-5), "Headline1Font");
  EXPECT_EQ(t.FontName(2), base);
  EXPECT_TRUE(t.IsNameValid(Multilingual::GetString("FontTemplatesHeadline1"), 2));
  // Neither the values, the names nor the templates added and removed are an undo step.
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);
  EXPECT_TRUE(p.UndoManager()->StepNames().isEmpty());
  p.UndoManager()->Undo();
  EXPECT_EQ(t.GetFont(0)->Dyn()->GetInt(u"Size"), 19);
}

TEST_F(FontTemplates, PanelRowCaptionAndAction) {
  claProject p;
  int runs = 0;
  Ui->TemplatesScript = [&](claFontTemplatesDialog&) { ++runs; };
  // Clears the flag first, so that a set flag later can only come from the dialog.
  p.Dyn().SetModified(false);
  EXPECT_EQ(p.FontTemplates().PropertyCaption(), Multilingual::GetString("FontTemplatesPropertyFontTemplates"));
  // A dialog closed without an edit reports no change, so the panel tells the window none.
  EXPECT_FALSE(p.FontTemplates().PropertyButtonAction());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(p.Dyn().Modified());
  Ui->TemplatesScript = [&](claFontTemplatesDialog& d) { d.Add(); };
  EXPECT_TRUE(p.FontTemplates().PropertyButtonAction());
  EXPECT_TRUE(p.Dyn().Modified());
  EXPECT_THROW(p.FontTemplates().BuildProperties(nullptr), claNilObjectException);
}

// A template chain that loops or names a removed template ends at the master, whose groups fill
// what the chain leaves off; it never hangs.
TEST_F(FontTemplates, InheritedValuesEndAtTheMasterForLoopsAndRemovedTemplates) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  claFontTemplatesDialog d(&t);
  d.Add();
  d.Add();
  // The master gets 33 instead of its built-in 14, so a 33 in the dialog can only have come from
  // the master.
  t.GetFont(0)->Dyn()->Assign(t.GetFont(0)->KeyOf(claFont::kSizeEnabled), true);
  t.GetFont(0)->Dyn()->Assign(t.GetFont(0)->KeyOf(claFont::kSize), qint64(33));
  auto base = [&](qint64 id, qint64 on) { t.GetFont(id)->Dyn()->Assign(t.GetFont(id)->KeyOf(claFont::kTemplateFont), on); };
  const struct {
    const char* name;
    qint64 start;
    std::function<void()> arrange;
  } rows[] = {
      {"two templates naming each other", 1, [&] { base(1, 2); base(2, 1); }},
      {"a template naming a removed one", 1, [&] { base(1, 7); }},
      {"a removed template itself", 9, [] {}},
  };
  // The rows share one project. The second row points template 1 at the missing id 7, which
  // replaces the link set by the first.
  for (const auto& r : rows) {
    r.arrange();
    claFontDialog dialog;
    dialog.SetSefaultFontValues(r.start, &p);
    EXPECT_EQ(dialog.comSize, QStringLiteral("33")) << r.name;
    // The list offered for template 1 must not contain template 1, or the user could make it
    // inherit from itself.
    dialog.FillTemplatePopup(1, &p);
    for (const claFontDialog::PopupRow& row : dialog.popFontTemplate) EXPECT_NE(row.tag, 1) << r.name;
  }
}

// The templates keep no undo, so an edit must at least mark the project modified: a window
// closed afterwards asks to save. A dialog closed without an edit, or a style confirmed as it
// was, leaves the project as it was.
TEST_F(FontTemplates, EditsInTheTemplateDialogMarkTheProjectModified) {
  const struct {
    const char* name;
    std::function<void(claFontTemplatesDialog&)> user;
    bool modified;
  } rows[] = {
      {"nothing done", [](claFontTemplatesDialog&) {}, false},
      {"a template added", [](claFontTemplatesDialog& d) { d.Add(); }, true},
      {"a rename to the same name", [](claFontTemplatesDialog& d) { d.FinishRename(0, d.lstFont[0].text); }, false},
      {"a style opened and confirmed unchanged", [this](claFontTemplatesDialog& d) {
         // Edit opens the style dialog, which runs FontScript in the user's place, so the script
         // has to be set first. Returning true stands for confirming the dialog.
         Ui->FontScript = [](claFontDialog&) { return true; };
         d.Select(0);
         d.Edit();
       }, false},
      {"a style edited and confirmed", [this](claFontTemplatesDialog& d) {
         Ui->FontScript = [](claFontDialog& f) {
           f.UserSetSize("31");
           return true;
         };
         d.Select(0);
         d.Edit();
       }, true},
  };
  for (const auto& r : rows) {
    claProject p;
    p.Dyn().SetModified(false);
    Ui->TemplatesScript = r.user;
    p.FontTemplates().ShowFontTemplatesEditor();
    EXPECT_EQ(p.Dyn().Modified(), r.modified) << r.name;
  }
}
