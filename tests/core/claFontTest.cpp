/*
 * Tests a single text style: the keys it registers in its store, how its effective values are
 * found, the CSS it writes, how two styles compare, and how it draws. A claFont holds no values
 * itself but reads them from a claDynamicVariables under a key prefix, so the tests set keys in
 * the store and ask the style for the result. A value group that is switched off is answered by a
 * parent, a template or finally the project's master. Tests without a project switch on the groups
 * they check, since there is no master to ask. Drawing tests use small images or a subclass that
 * logs the calls.
 */
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFontTestSupport.h"
#include "claGraphics.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

namespace {
// Separates the family names inside a stored Font value.
const QChar CR(13);

// Builds a Font value from names in order of preference. The order matters, as the CSS weight
// looks at the first name and drawing takes the first usable one.
QString Families(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* n : names) list << QString::fromUtf8(n);
  return list.join(CR);
}

// A style of an item: a store of the project with its own prefix.
struct ItemStyle {
  explicit ItemStyle(claProject* p, const QString& prefix = QString(), bool paragraph = true, bool justify = true)
      : store(p), style(&store, prefix, p, paragraph, justify) {}
  // Must be declared before style: members are initialised in the order of declaration, and the
  // style's constructor already registers keys in this store.
  claDynamicVariables store;
  claFont style;
};
}  // namespace

using FontRecord = FontFixture;
using FontCss = FontFixture;
using FontDrawing = FontFixture;

TEST_F(FontRecord, ConstructorRegistersEveryKeyOfItsKindUnderThePrefix) {
  claDynamicVariables plain;
  claFont plainStyle(&plain, QStringLiteral("Hover"), nullptr, false, false);
  // The style without paragraph values registers 14 keys and the one with them 16. LineSpace and
  // Alignment are missing from the first, and the prefix is put in front of each key, so a plain
  // Color does not exist.
  EXPECT_EQ(plain.Count(), 14);
  EXPECT_TRUE(plain.HasKey(u"HoverColorEnabled"));
  EXPECT_TRUE(plain.HasKey(u"HoverColor"));
  EXPECT_FALSE(plain.HasKey(u"Color"));
  EXPECT_FALSE(plain.HasKey(u"HoverLineSpace"));
  EXPECT_FALSE(plain.HasKey(u"HoverAlignment"));
  EXPECT_EQ(plain.GetString(u"HoverFont"), QStringLiteral("Helvetica Neue\rHelvetica\rArial\rsans-serif"));

  claDynamicVariables paragraph;
  // Set before the style is created: the constructor adds only keys that are missing, so the 30
  // survives while LineSpace gets its default of 8. Registering defaults also leaves the store
  // unmodified.
  paragraph.Assign(u"Size", qint64(30));
  claFont paragraphStyle(&paragraph, QString(), nullptr, true, false);
  EXPECT_EQ(paragraph.Count(), 16);
  EXPECT_EQ(paragraph.GetInt(u"Size"), 30);
  EXPECT_EQ(paragraph.GetInt(u"LineSpace"), 8);
  EXPECT_EQ(paragraph.GetInt(u"Alignment"), 0);
  EXPECT_FALSE(paragraph.Modified());
}

TEST_F(FontRecord, EnableFlagsDefaultToTrueOnlyWhileAnOldFileIsRead) {
  claProject p;
  for (const bool hack : {false, true}) {
    // Has to be set before the style is created, as the defaults are chosen when the constructor
    // registers the keys.
    p.OpenOldFontHack = hack;
    ItemStyle s(&p);
    for (const char16_t* k : {claFont::kFontEnabled, claFont::kColorEnabled, claFont::kSizeEnabled,
                              claFont::kStyleEnabled, claFont::kLineSpaceEnabled, claFont::kAlignmentEnabled})
      EXPECT_EQ(s.store.GetBool(k), hack) << QString::fromUtf16(k).toStdString();
  }
  claDynamicVariables none;
  // Without a project there is no old file being read, so the flags start as false.
  claFont noProject(&none, QString(), nullptr, true, true);
  EXPECT_FALSE(none.GetBool(u"FontEnabled"));
}

TEST_F(FontRecord, EffectiveValuesFollowOwnParentTemplateMaster) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  auto [tplStyle, tplStore] = t.NewTemplateStyle();
  // Each source has a size of its own, so the result tells who answered: 9 the style itself, 22
  // the parent, 40 this template and 14 the master.
  tplStore->Assign(u"SizeEnabled", true);
  tplStore->Assign(u"Size", qint64(40));
  tplStore->Assign(u"StyleEnabled", true);
  tplStore->Assign(u"Italic", true);
  const qint64 tpl = t.AddFont(std::move(tplStyle), std::move(tplStore), QStringLiteral("Big"));

  ItemStyle parent(&p, QStringLiteral("Normal"));
  parent.store.Assign(u"NormalColorEnabled", true);
  parent.store.Assign(u"NormalColor", claColor(1, 2, 3));
  parent.store.Assign(u"NormalSizeEnabled", true);
  parent.store.Assign(u"NormalSize", qint64(22));

  struct Case {
    const char* name;
    std::function<void(ItemStyle&)> setUp;
    const char16_t* key;
    claValue expected;
  };
  // The order is own group, parent, named template, master. A style with a parent leaves the rest
  // to the parent's chain: italic comes out false although the style's own template sets it,
  // because the parent names no such template and ends at the master. The four style switches form
  // one group, so a style that enables it also answers for bold being off.
  const Case cases[] = {
      {"all disabled answers the master", [](ItemStyle&) {}, claFont::kSize, qint64(14)},
      {"own enabled group", [](ItemStyle& s) { s.store.Assign(u"SizeEnabled", true); s.store.Assign(u"Size", qint64(9)); },
       claFont::kSize, qint64(9)},
      {"named template", [&](ItemStyle& s) { s.store.Assign(u"TemplateFont", tpl); }, claFont::kSize, qint64(40)},
      {"removed template falls to the master", [](ItemStyle& s) { s.store.Assign(u"TemplateFont", qint64(77)); },
       claFont::kSize, qint64(14)},
      {"parent before the template", [&](ItemStyle& s) { s.style.ParentFont = &parent.style; s.store.Assign(u"TemplateFont", tpl); },
       claFont::kSize, qint64(22)},
      {"parent's own chain for what it leaves open", [&](ItemStyle& s) { s.style.ParentFont = &parent.style; s.store.Assign(u"TemplateFont", tpl); },
       claFont::kItalic, false},
      {"template's style group answers all four switches", [&](ItemStyle& s) { s.store.Assign(u"TemplateFont", tpl); },
       claFont::kBold, false},
      {"own style group with bold off beats a bold template",
       [](ItemStyle& s) { s.store.Assign(u"TemplateFont", qint64(-5)); s.store.Assign(u"StyleEnabled", true); },
       claFont::kBold, false},
      {"headline template's bold", [](ItemStyle& s) { s.store.Assign(u"TemplateFont", qint64(-5)); }, claFont::kBold, true},
  };
  for (const Case& c : cases) {
    // A new style for each case, so keys set by one setUp cannot affect the next.
    ItemStyle s(&p);
    c.setUp(s);
    EXPECT_EQ(s.style.GetAttribute(c.key), c.expected) << c.name;
  }
}

// A read of a style must never write: reads run on build threads too.
TEST_F(FontRecord, StyleWithoutParagraphTakesParagraphValuesElsewhereWithoutWriting) {
  claProject p;
  p.FontTemplates().GetFont(0)->Dyn()->Assign(u"LineSpace", qint64(11));
  ItemStyle s(&p, QStringLiteral("Link"), false, false);
  // Both groups are switched on, but this kind of style has no values for them. The lookup must
  // pass over the flags and go on to the master, which gives 11.
  s.store.Assign(u"LinkLineSpaceEnabled", true);
  s.store.Assign(u"LinkAlignmentEnabled", true);
  // Compares the whole store before and after. A lookup that registered the missing keys on the
  // way would show up here.
  const QByteArray before = s.store.Serialize(false);
  EXPECT_EQ(s.style.GetAttribute(claFont::kLineSpace).ToInt64(), 11);
  EXPECT_EQ(s.style.GetAttribute(claFont::kAlignment).ToInt64(), 0);
  EXPECT_EQ(s.store.Serialize(false), before);
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);
}

// Templates of a damaged file may name each other; a lookup must end instead of recursing forever.
TEST_F(FontRecord, TemplateLoopEndsAtTheMaster) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  auto [a, aStore] = t.NewTemplateStyle();
  // Taken before the store is moved into the registry. The store itself stays where it is, so the
  // pointer remains usable for closing the loop later.
  claDynamicVariables* aDyn = aStore.get();
  const qint64 idA = t.AddFont(std::move(a), std::move(aStore), QStringLiteral("A"));
  auto [b, bStore] = t.NewTemplateStyle();
  bStore->Assign(u"TemplateFont", idA);
  const qint64 idB = t.AddFont(std::move(b), std::move(bStore), QStringLiteral("B"));
  // The loop can only be closed now, as B's id is known after AddFont. The style names A, A names
  // B and B names A again, none with its size group on, so the answer is the master's 14.
  aDyn->Assign(u"TemplateFont", idB);
  ItemStyle s(&p);
  s.store.Assign(u"TemplateFont", idA);
  EXPECT_EQ(s.style.GetAttribute(claFont::kSize).ToInt64(), 14);

  // The master itself in a loop through its parent: the style's own value ends it.
  claFont* master = t.GetFont(0);
  // With its own size group off and A as its template, the master becomes part of the loop and can
  // no longer end it by an enabled group.
  master->Dyn()->Assign(u"SizeEnabled", false);
  master->Dyn()->Assign(u"TemplateFont", idA);
  master->Dyn()->Assign(u"Size", qint64(17));
  EXPECT_NO_THROW(s.style.GetAttribute(claFont::kSize));
}

// --- CSS --------------------------------------------------------------------------------------------

TEST_F(FontCss, BuiltInTemplatesWriteTheirCss) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  const QString masterFamily = "font-family:'Helvetica Neue','Helvetica','Arial',sans-serif;\n";
  // The argument decides whether the line spacing is added to the line height: 14 without it, 14 +
  // 8 = 22 with it. For the first headline it is 24 + 8 = 32.
  EXPECT_EQ(t.GetFont(0)->Export(false), masterFamily +
                                            "font-size:14px;\ncolor:#000000;\nline-height:14px;\n"
                                            "font-weight:normal;\nfont-style:normal;\ntext-decoration:none;\n");
  EXPECT_EQ(t.GetFont(0)->Export(true), masterFamily +
                                           "font-size:14px;\ncolor:#000000;\nline-height:22px;\n"
                                           "font-weight:normal;\nfont-style:normal;\ntext-decoration:none;\n");
  EXPECT_EQ(t.GetFont(0)->ExportParagraph(true), "text-align:left;\nline-height:22px;\n");
  EXPECT_EQ(t.GetFont(-5)->Export(true), masterFamily +
                                            "font-size:24px;\ncolor:#000000;\nline-height:32px;\n"
                                            "font-weight:bold;\nfont-style:normal;\ntext-decoration:none;\n");
  EXPECT_EQ(t.GetFont(-10)->ExportParagraph(false), "text-align:left;\nline-height:9px;\n");
  const struct {
    qint64 id;
    const char* color;
  } links[] = {{-1, "#0000ff"}, {-2, "#0096ff"}, {-3, "#ff0000"}, {-4, "#573c97"}};
  for (const auto& l : links)
    EXPECT_EQ(t.GetFont(l.id)->Export(false),
              masterFamily + "font-size:14px;\ncolor:" + l.color +
                  ";\nline-height:14px;\nfont-weight:normal;\nfont-style:normal;\ntext-decoration:underline;\n")
        << l.id;
  // The link template has no paragraph values of its own, so the alignment and the 8 of spacing
  // come from the master.
  EXPECT_EQ(t.GetFont(-4)->ExportParagraph(true), "text-align:left;\nline-height:22px;\n");
}

TEST_F(FontCss, FontFamilyAndWeight) {
  struct Case {
    const char* name;
    QString font;
    bool bold;
    const char* family;
    const char* weight;
  };
  // The weight is taken from a weight word in the first family name, and only without one from the
  // bold switch: Avenir Next Light gives 300 although bold is on. Longer words are tried first, or
  // Ultra-Light would match Light and give 300 instead of 100. A known face is written with its
  // PostScript name, its own name and its family, and repeated names are not removed.
  const Case cases[] = {
      {"unknown name only itself", Families({"Georgia", "serif"}), false, "'Georgia',serif", "normal"},
      {"face with PostScript and family names", Families({"Arial Black", "Arial Black"}), false,
       "'Arial-BlackMT','Arial Black','Arial','Arial-BlackMT','Arial Black','Arial'", "800"},
      {"generic keywords unquoted in any case", Families({"MONOSPACE", "Cursive", "fantasy", "system-ui"}), false,
       "monospace,cursive,fantasy,system-ui", "normal"},
      {"Light wins over bold", Families({"Avenir Next Light"}), true,
       "'AvenirNext-Light','Avenir Next Light','Avenir Next'", "300"},
      {"UltraLight before Light", Families({"Foo Ultra-Light"}), false, "'Foo Ultra-Light'", "100"},
      {"Medium", Families({"Foo Medium"}), false, "'Foo Medium'", "500"},
      {"ExtraLight", Families({"Foo ExtraLight"}), false, "'Foo ExtraLight'", "100"},
      {"weight word of a later name ignored", Families({"Georgia", "Foo Black"}), true, "'Georgia','Foo Black'", "bold"},
      {"quotes and tags cannot leave the string", Families({"a';}</style><script>x"}), false,
       "'a\\';}\\3c /style\\3e \\3c script\\3e x'", "normal"},
      {"backslash and line feed escaped", Families({"a\\b\nc"}), false, "'a\\\\b\\a c'", "normal"},
  };
  for (const Case& c : cases) {
    claDynamicVariables d;
    claFont s(&d, QString(), nullptr, true, true);
    // Without a project nothing can be inherited, so the groups under test are switched on to make
    // the style's own values count.
    d.Assign(u"FontEnabled", true);
    d.Assign(u"Font", c.font);
    d.Assign(u"StyleEnabled", true);
    d.Assign(u"Bold", c.bold);
    // Export writes one declaration per line in a fixed order, so the family is at index 0 and the
    // weight at index 4. In the escaped cases the space after a hex code ends it: without it, the
    // line feed code a followed by the letter c would be read as the single code ac.
    const QStringList lines = s.Export(false).split('\n');
    EXPECT_EQ(lines[0], QStringLiteral("font-family:%1;").arg(QString::fromUtf8(c.family))) << c.name;
    EXPECT_EQ(lines[4], QStringLiteral("font-weight:%1;").arg(QString::fromUtf8(c.weight))) << c.name;
  }
}

TEST_F(FontCss, DecorationColourAndAlignment) {
  claDynamicVariables d;
  claFont s(&d, QString(), nullptr, true, false);
  // The prefix is empty, so the constants can be used as store keys directly.
  for (const char16_t* k : {claFont::kColorEnabled, claFont::kStyleEnabled, claFont::kAlignmentEnabled,
                            claFont::kLineSpaceEnabled, claFont::kSizeEnabled})
    d.Assign(k, true);
  d.Assign(u"Underline", true);
  d.Assign(u"Strike", true);
  d.Assign(u"Italic", true);
  // An alpha of 128 out of 255 is about 0.502 and is written as 0.5. An opaque colour is written
  // in the hex form instead.
  d.Assign(u"Color", claColor(255, 0, 0, 128));
  const QStringList lines = s.Export(true).split('\n');
  EXPECT_EQ(lines[2], "color:rgba(255, 0, 0, 0.5);");
  EXPECT_EQ(lines[5], "font-style:italic;");
  // Both decorations share one declaration. Two separate ones would not add up, as the later one
  // replaces the earlier in CSS.
  EXPECT_EQ(lines[6], "text-decoration:underline line-through;");

  // Value 3 means justified only if the style allows it and otherwise falls back to left. Values
  // outside 0 to 3 write no alignment line at all, while the line height still follows.
  const struct {
    qint64 alignment;
    bool justify;
    const char* css;
  } rows[] = {{0, false, "text-align:left;\n"},   {1, false, "text-align:center;\n"},
              {2, false, "text-align:right;\n"},  {3, false, "text-align:left;\n"},
              {3, true, "text-align:justify;\n"}, {4, true, ""},
              {-1, true, ""}};
  for (const auto& r : rows) {
    claDynamicVariables e;
    claFont a(&e, QString(), nullptr, true, r.justify);
    e.Assign(u"AlignmentEnabled", true);
    e.Assign(u"Alignment", r.alignment);
    // The line height is built from size and spacing, so both groups are switched on. With the
    // spacing left out, the default size of 14 remains.
    e.Assign(u"LineSpaceEnabled", true);
    e.Assign(u"SizeEnabled", true);
    EXPECT_EQ(a.ExportParagraph(false), QString::fromUtf8(r.css) + "line-height:14px;\n") << r.alignment;
  }
}

// The CSS reads the four style switches together: whichever style answers them must be the one
// GetAttribute finds for each.
TEST_F(FontCss, StyleSwitchLinesComeFromTheStyleThatAnswersThem) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  auto [tplStyle, tplStore] = t.NewTemplateStyle();
  tplStore->Assign(u"StyleEnabled", true);
  tplStore->Assign(u"Italic", true);
  tplStore->Assign(u"Underline", true);
  const qint64 tpl = t.AddFont(std::move(tplStyle), std::move(tplStore), QStringLiteral("Slanted"));
  ItemStyle parent(&p, QStringLiteral("Normal"));
  // The parent has only strike set, the template only italic and underline. A result that mixed
  // the two groups would therefore show in the expected values.
  parent.store.Assign(u"NormalStyleEnabled", true);
  parent.store.Assign(u"NormalStrike", true);

  struct Case {
    const char* name;
    std::function<void(ItemStyle&)> setUp;
    bool bold, italic, underline, strike;
  };
  const Case cases[] = {
      {"the master", [](ItemStyle&) {}, false, false, false, false},
      {"own group", [](ItemStyle& s) { s.store.Assign(u"StyleEnabled", true); s.store.Assign(u"Bold", true); },
       true, false, false, false},
      {"named template", [&](ItemStyle& s) { s.store.Assign(u"TemplateFont", tpl); }, false, true, true, false},
      {"parent before the template",
       [&](ItemStyle& s) { s.style.ParentFont = &parent.style; s.store.Assign(u"TemplateFont", tpl); },
       false, false, false, true},
      {"headline template", [](ItemStyle& s) { s.store.Assign(u"TemplateFont", qint64(-5)); }, true, false, false, false},
  };
  for (const Case& c : cases) {
    ItemStyle s(&p);
    c.setUp(s);
    // First makes sure that GetAttribute itself finds the expected switches, so a failure further
    // down can only lie in the CSS.
    ASSERT_EQ(s.style.GetAttribute(claFont::kBold).ToBoolean(), c.bold) << c.name;
    ASSERT_EQ(s.style.GetAttribute(claFont::kItalic).ToBoolean(), c.italic) << c.name;
    ASSERT_EQ(s.style.GetAttribute(claFont::kUnderline).ToBoolean(), c.underline) << c.name;
    ASSERT_EQ(s.style.GetAttribute(claFont::kStrike).ToBoolean(), c.strike) << c.name;
    const QStringList lines = s.style.Export(false).split('\n');
    ASSERT_GE(lines.size(), 7) << c.name;
    // Underline comes before line-through, and none is written when both are off.
    QStringList words;
    if (c.underline) words << "underline";
    if (c.strike) words << "line-through";
    EXPECT_EQ(lines[4], c.bold ? "font-weight:bold;" : "font-weight:normal;") << c.name;
    EXPECT_EQ(lines[5], c.italic ? "font-style:italic;" : "font-style:normal;") << c.name;
    EXPECT_EQ(lines[6], "text-decoration:" + (words.isEmpty() ? QStringLiteral("none") : words.join(' ')) + ';') << c.name;
  }
}

TEST_F(FontCss, EqualsComparesStoredValuesUnderEachPrefix) {
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> changeB;
    bool bParagraph;
    bool equal;
  };
  // Stored values are compared, not effective ones, so a different size counts even while its
  // group is off. Letter case in family names and the number type do not count.
  const Case cases[] = {
      {"same values", [](claDynamicVariables&) {}, true, true},
      {"size differs while disabled", [](claDynamicVariables& b) { b.Assign(u"BSize", qint64(15)); }, true, false},
      {"font differs in letter case only",
       [](claDynamicVariables& b) { b.Assign(u"BFont", claFont::DefaultFontList().toUpper()); }, true, true},
      {"template differs", [](claDynamicVariables& b) { b.Assign(u"BTemplateFont", qint64(3)); }, true, false},
      {"line spacing differs", [](claDynamicVariables& b) { b.Assign(u"BLineSpace", qint64(2)); }, true, false},
      {"other side has no paragraph keys", [](claDynamicVariables&) {}, false, true},
      {"integer and double of one value", [](claDynamicVariables& b) { b.Assign(u"BSize", 14.0); }, true, true},
  };
  for (const Case& c : cases) {
    claDynamicVariables da, db;
    claFont a(&da, QStringLiteral("A"), nullptr, true, true);
    // Differs from the default of 8 on purpose. When the other style has no paragraph keys, the 5
    // must be left out of the comparison instead of being held against a default.
    da.Assign(u"ALineSpace", qint64(5));
    // The two styles also differ in whether they allow justified text, which must not make them
    // unequal.
    claFont b(&db, QStringLiteral("B"), nullptr, c.bParagraph, false);
    if (c.bParagraph) db.Assign(u"BLineSpace", qint64(5));
    c.changeB(db);
    EXPECT_EQ(a.Equals(b), c.equal) << c.name;
    // Asked in both directions, as only one of the two styles may have paragraph keys and the
    // answer must not depend on which one is asked.
    EXPECT_EQ(b.Equals(a), c.equal) << c.name;
  }
}

// --- Drawing ----------------------------------------------------------------------------------------

TEST_F(FontDrawing, FaceForDrawingPrefersInstalledThenActivated) {
  struct Case {
    const char* name;
    QString font;
    const char* expected;
  };
  // Maps the name of a web font to the installed name that drawing has to use. It is set before
  // any lookup, and the result must be the second name, not the first.
  claFontList::SetActivatedFont(QStringLiteral("Open Web"), QStringLiteral("Open Web Installed"));
  // The list is walked in order, and the first name that is either installed or activated wins;
  // neither kind goes before the other across positions. A generic keyword is no face, so a list
  // without a usable name gives an empty string.
  const Case cases[] = {
      {"first not installed, second is", Families({"Nope", "Arial", "Helvetica"}), "Arial"},
      {"activated web font", Families({"Nope", "Open Web"}), "Open Web Installed"},
      {"activated before a later installed name", Families({"Open Web", "Helvetica"}), "Open Web Installed"},
      {"installed before a later activated name", Families({"Helvetica", "Open Web"}), "Helvetica"},
      {"nothing usable", Families({"Nope", "sans-serif"}), ""},
  };
  for (const Case& c : cases) {
    claDynamicVariables d;
    claFont s(&d, QString(), nullptr, true, true);
    d.Assign(u"FontEnabled", true);
    d.Assign(u"Font", c.font);
    EXPECT_EQ(s.GetFontForGraphics(), QString::fromUtf8(c.expected)) << c.name;
  }
}

TEST_F(FontDrawing, SetGraphicsTakesEffectiveValues) {
  claProject p;
  ItemStyle s(&p);
  // The style sets nothing itself. Colour and underline come from link template -4, and the face
  // is the first usable name of the inherited list.
  s.store.Assign(u"TemplateFont", qint64(-4));
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  claGraphics g(image, 1.0);
  s.style.SetGraphics(g);
  EXPECT_EQ(g.TextFont, "Helvetica");
  EXPECT_EQ(g.ForeColor, claColor(0x57, 0x3c, 0x97));
  EXPECT_EQ(g.TextSize, 14);
  EXPECT_TRUE(g.Underline);
  EXPECT_FALSE(g.Bold || g.Italic || g.Strike);
}

TEST_F(FontDrawing, CursorIsABlackBarOneUnitWide) {
  QImage image(20, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The scale is 1.0, so one unit is one pixel and the checks below can name exact positions.
    // The graphics object is gone at the end of the block, so painting on the image has ended
    // before its pixels are read.
    claGraphics g(image, 1.0);
    g.ForeColor = claColor(255, 0, 0);
    claDynamicVariables d;
    claFont s(&d, QString(), nullptr, true, true);
    s.DrawCursor(g, 5, 7, 20);
    // DrawCursor leaves the drawing colour black, so a caller that goes on drawing has to put its
    // own colour back.
    EXPECT_EQ(g.ForeColor, claColor(0, 0, 0));
  }
  EXPECT_EQ(image.pixel(5, 7), qRgb(0, 0, 0));
  // The bar starts at 7 and is 20 high, so it covers rows 7 to 26. Row 27 and the columns next to
  // it must stay white.
  EXPECT_EQ(image.pixel(5, 26), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(5, 27), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(6, 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(4, 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(5, 6), qRgb(255, 255, 255));
}

namespace {
// Fixed metrics (4 units a character, text 15 high with ascent 12) and a log of what is drawn.
class RecordingGraphics : public claGraphics {
 public:
  explicit RecordingGraphics(QImage& image) : claGraphics(image, 1.0) {}
  struct Text {
    QString text;
    qint64 x, y;
    claColor color;
  };
  struct Fill {
    qint64 x, y, w, h;
    claColor color;
  };
  std::vector<Text> texts;
  std::vector<Fill> fills;
  // Fixed numbers make the expected positions independent of the fonts installed on the machine.
  double StringWidth(const QString& text) override { return 4.0 * text.size(); }
  qint64 TextHeight() override { return 15; }
  qint64 TextAscent() override { return 12; }
  // Stores the colour at the moment of the call, as the drawing code changes ForeColor between
  // pieces. Nothing is painted here.
  void DrawString(const QString& text, qint64 x, qint64 y, qint64, bool) override {
    texts.push_back({text, x, y, ForeColor});
  }
  // Logs the rectangle and paints it too, so the image still changes as with the base class.
  void FillRect(qint64 x, qint64 y, qint64 w, qint64 h) override {
    fills.push_back({x, y, w, h, ForeColor});
    claGraphics::FillRect(x, y, w, h);
  }
};
}  // namespace

TEST_F(FontDrawing, StringPiecesWithSelectionAndCaret) {
  QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
  claDynamicVariables d;
  claFont s(&d, QString(), nullptr, true, true);
  const claColor ink(10, 20, 30);
  // Taken from the running palette, because the selection colour depends on the system's settings.
  const claColor highlight =
      claColor::FromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));

  {  // No selection: one piece, baseline at y + ascent + round(2.5) = 100 + 12 + 3.
    RecordingGraphics g(image);
    g.ForeColor = ink;
    s.DrawString(g, QStringLiteral("ab cd"), 10, 100, 20, 0, false, 0, 0);
    ASSERT_EQ(g.texts.size(), 1u);
    EXPECT_EQ(g.texts[0].text, "ab cd");
    EXPECT_EQ(g.texts[0].y, 115);
    EXPECT_TRUE(g.fills.empty());
  }
  {  // Selection "b " with a stretched space of 12: the highlight is 8 + 8 + 1 wide.
    RecordingGraphics g(image);
    g.ForeColor = ink;
    s.DrawString(g, QStringLiteral("ab cd"), 10, 100, 20, 12, false, 1, 2);
    // Stops here if the number of pieces is wrong, as the lines below index into the log. The text
    // is split into the part before the selection, the selection and the part after it.
    ASSERT_EQ(g.texts.size(), 3u);
    EXPECT_EQ(g.texts[0].text, "a");
    EXPECT_EQ(g.texts[1].text, "b ");
    EXPECT_EQ(g.texts[1].x, 14);
    EXPECT_EQ(g.texts[1].color, ink);
    EXPECT_EQ(g.texts[2].text, "cd");
    // Three characters of 4 units come before this piece: 10 + 12 = 22.
    EXPECT_EQ(g.texts[2].x, 22);
    ASSERT_EQ(g.fills.size(), 1u);
    EXPECT_EQ(g.fills[0].x, 14);
    EXPECT_EQ(g.fills[0].y, 100);
    // Two characters of 4 make 8. The space is to be 12 wide instead of 4, which adds 8, and one
    // more unit gives 17.
    EXPECT_EQ(g.fills[0].w, 17);
    EXPECT_EQ(g.fills[0].h, 20);
    EXPECT_EQ(g.fills[0].color, highlight);
    // The highlight was filled in its own colour, so the text colour has to be put back for the
    // pieces and for the caller.
    EXPECT_EQ(g.ForeColor, ink);
  }
  {  // Caret at 0 stands at x; at the end of the text none is drawn.
    RecordingGraphics g(image);
    g.ForeColor = ink;
    s.DrawString(g, QStringLiteral("ab"), 10, 100, 20, 0, true, 0, 0);
    ASSERT_EQ(g.fills.size(), 1u);
    EXPECT_EQ(g.fills[0].x, 10);
    EXPECT_EQ(g.fills[0].w, 1);
    EXPECT_EQ(g.fills[0].color, claColor(0, 0, 0));
    // Unlike DrawCursor on its own, DrawString restores the caller's colour after drawing the
    // caret.
    EXPECT_EQ(g.ForeColor, ink);
    // Empties the log, so that a caret from the second call cannot be confused with the first.
    // Position 2 is the end of the two-character text.
    g.fills.clear();
    s.DrawString(g, QStringLiteral("ab"), 10, 100, 20, 0, true, 2, 0);
    EXPECT_TRUE(g.fills.empty());
  }
}
