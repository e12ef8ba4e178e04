/*
 * Tests the two-way traffic between the program and its HTML text editor page. Incoming messages
 * are split at a marker, matched to a command, and their payloads turned into a selection record,
 * a height, a scroll position or text. Outgoing data is a stylesheet built from a project's
 * styles, and JSON members built from a selection record and the styles it inherits from. In
 * transit a carriage return is written #chr13# and a tab #chr9#. The tests pass strings and
 * records straight to the bridge functions; the one that replaces the current font list puts the
 * old one back when it ends.
 */
#include "StyledTextFixture.h"
#include "claGolden.h"
#include "claColor.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontList.h"
#include "claFontTemplates.h"
#include "claHtmTextEditBridge.h"
#include "claProject.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace bridge = claHtmTextEditBridge;

namespace {

// A selection record as the editor view starts it: a style's keys and the five extra entries.
struct SelRecord {
  // Must stay declared before font: members are built in declaration order, and font's constructor
  // is handed the address of this store.
  claDynamicVariables sel;
  claFont font{&sel, QString(), nullptr, true, true};
  SelRecord() {
    sel.Assign(u"HasLink", false);
    sel.Assign(u"Link", QString());
    sel.Assign(u"TextType", qint64(0));
    sel.Assign(u"ListPadding", qint64(20));
    sel.Assign(u"ListPictureId", qint64(0));
  }
};

// A payload with 21 members, the same number that asking SelFontObject for all eleven groups adds
// to the 70 inherited ones in the last test. Some values are set while their flag is off, such as
// Size 18 with SizeEnabled false, and the colour mixes upper and lower case hex digits.
QString FullSelChange() {
  return QStringLiteral(
      R"({"FontEnabled":true,"ColorEnabled":true,"SizeEnabled":false,"LineSpaceEnabled":true,)"
      R"("AlignmentEnabled":false,"StyleEnabled":true,"Font":"Georgia#chr13#serif","Color":"#1a2B3c",)"
      R"("Size":18,"Bold":true,"Italic":false,"Underline":true,"LineSpace":6,"Strike":false,"Alignment":2,)"
      R"("TemplateFont":-5,"LinkEnabled":true,"Link":"3#chr9#1#chr9#https://example.com/","TextType":7,)"
      R"("ListPadding":25,"ListPictureId":4})");
}

}  // namespace

// Text before the first #toSv# is the command and text up to a second one is the payload, so
// "heightChange#toSv#12#toSv#lost" gives 12 and drops the rest. An empty command still counts as a
// message; only text without a marker gives no result. A backslash or a bar in the payload passes
// through unchanged.
TEST(HtmTextEditBridge, MessagesSplitAtTheFirstMarkerAndEndAtTheNext) {
  struct Case {
    const char* text;
    bool message;
    const char* command;
    const char* payload;
  } cases[] = {
      {"getHtml#toSv#a|b\\", true, "getHtml", "a|b\\"},
      {"textChange#toSv#", true, "textChange", ""},
      {"heightChange#toSv#12#toSv#lost", true, "heightChange", "12"},
      {"#toSv#x", true, "", "x"},
      {"no marker at all", false, "", ""},  // bad input: an alert of the page's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = bridge::Split(QString::fromUtf8(c.text));
    ASSERT_EQ(m.has_value(), c.message);
    // The case without a marker has passed by now and has no command or payload to compare.
    if (!m) continue;
    EXPECT_EQ(m->command, QString::fromUtf8(c.command));
    EXPECT_EQ(m->payload, QString::fromUtf8(c.payload));
  }
}

TEST(HtmTextEditBridge, CommandNamesIgnoreCaseAndOthersAreUnknown) {
  using C = bridge::Command;
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("SELCHANGE")), C::SelChange);
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("selchange")), C::SelChange);
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("getHTML")), C::GetHtml);
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("toprotocol")), C::ToProtocol);
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("textChange")), C::TextChange);
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("HeightChange")), C::HeightChange);
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("scrollchange")), C::ScrollChange);
  EXPECT_EQ(bridge::CommandOf(QStringLiteral("eval")), C::Unknown);
  // An empty name must map to Unknown as well, because Split accepts a message whose command is
  // empty.
  EXPECT_EQ(bridge::CommandOf(QString()), C::Unknown);
}

TEST(HtmTextEditBridge, SelChangeFillsTheRecordWithItsConversions) {
  SelRecord r;
  // The returned string is the error text, so empty means the record was accepted. The checks
  // below would mean little after a rejection, hence the ASSERT.
  ASSERT_TRUE(bridge::ApplySelChange(FullSelChange(), r.sel).isEmpty());
  EXPECT_EQ(r.sel.GetString(u"Font"), QStringLiteral("Georgia\rserif"));
  EXPECT_EQ(r.sel.GetString(u"Link"), QStringLiteral("3\t1\thttps://example.com/"));
  EXPECT_TRUE(r.sel.GetBool(u"HasLink")) << "LinkEnabled goes in as HasLink";
  // The page's name for the flag must not be stored next to HasLink, or the record would hold two
  // entries for one fact.
  EXPECT_FALSE(r.sel.HasKey(u"LinkEnabled"));
  const claColor color = r.sel.GetColor(u"Color");
  EXPECT_EQ(color.Red(), 0x1a);
  EXPECT_EQ(color.Green(), 0x2b);
  EXPECT_EQ(color.Blue(), 0x3c);
  // Size is copied although SizeEnabled came in as false, and Alignment likewise: the flags travel
  // beside the values and do not filter them.
  EXPECT_EQ(r.sel.GetInt(u"Size"), 18);
  EXPECT_EQ(r.sel.GetInt(u"Alignment"), 2);
  EXPECT_EQ(r.sel.GetInt(u"TemplateFont"), -5);
  EXPECT_EQ(r.sel.GetInt(u"TextType"), 7);
  EXPECT_EQ(r.sel.GetInt(u"ListPictureId"), 4);
  EXPECT_TRUE(r.sel.GetBool(u"Bold"));
  EXPECT_TRUE(r.sel.GetBool(u"Underline"));
  EXPECT_FALSE(r.sel.GetBool(u"SizeEnabled"));
}

// The payloads fail at different levels: no JSON at all, an array in place of an object, a member
// of the wrong type, and a colour that is too short. The one with a good Size beside a bad Color
// shows that all members have to pass before the first is stored.
TEST(HtmTextEditBridge, ABadSelChangeChangesNothingAndSaysWhy) {
  const QString bad[] = {
      QStringLiteral("not json"),
      QStringLiteral("[1,2]"),
      QStringLiteral(R"({"Bold":"yes"})"),
      QStringLiteral(R"({"Size":18,"Color":"#12"})"),
      QStringLiteral(R"({"Font":7})"),
  };
  for (const QString& payload : bad) {
    SCOPED_TRACE(payload.toStdString());
    // A fresh record for each payload, so that one rejected change cannot hide or cause a
    // difference in the next.
    SelRecord r;
    const qint64 size = r.sel.GetInt(u"Size");
    EXPECT_FALSE(bridge::ApplySelChange(payload, r.sel).isEmpty());
    EXPECT_EQ(r.sel.GetInt(u"Size"), size) << "nothing copied from a rejected record";
  }
  // Members the page leaves out keep their values.
  SelRecord r;
  r.sel.Assign(u"Link", QStringLiteral("kept"));
  EXPECT_TRUE(bridge::ApplySelChange(QStringLiteral(R"({"Bold":true})"), r.sel).isEmpty());
  EXPECT_EQ(r.sel.GetString(u"Link"), QStringLiteral("kept"));
  EXPECT_TRUE(r.sel.GetBool(u"Bold"));
}

// Reading stops at the first character that is not part of a whole number, so "120.9" gives 120
// and "1e9" gives 1. Text without a leading number gives 0, as do negative numbers. Values above
// the limit become 500, including one with too many digits for 64 bits, which must not wrap round
// or fall back to 0.
TEST(HtmTextEditBridge, HeightIsTheWholeNumberWithinZeroAndTheLimit) {
  struct Case {
    const char* payload;
    qint64 height;
  } cases[] = {{"120.9", 120}, {"  64", 64}, {"0", 0}, {"abc", 0}, {"", 0},
               {"-40", 0},     {"999999999999", 500}, {"1e9", 1}, {"99999999999999999999999", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(bridge::HeightOf(QString::fromUtf8(c.payload), 500), c.height);
  }
}

// Stricter than the height: the payload must be exactly two whole numbers, so "1.5,2" is refused
// where HeightOf would have taken the 1. Spaces around a number are allowed, a plus sign is not.
// Numbers out of range are still accepted and clamped one by one, so "-5,20" becomes 0 and 20.
TEST(HtmTextEditBridge, ScrollIsTwoWholeNumbersWithinZeroAndTheLimit) {
  struct Case {
    const char* payload;
    std::optional<QPoint> to;
  } const cases[] = {{"0,1500", QPoint(0, 1500)}, {" 12 , 7 ", QPoint(12, 7)},  {"-5,20", QPoint(0, 20)},
                     {"3,99999999999", QPoint(3, 2000)}, {"1.5,2", std::nullopt},   {"1,2,3", std::nullopt},
                     {"", std::nullopt},               {"x,1", std::nullopt},      {"+1,2", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(bridge::ScrollOf(QString::fromUtf8(c.payload), 2000), c.to);
  }
}

TEST(HtmTextEditBridge, GetHtmlPayloadTurnsItsEscapesBack) {
  EXPECT_EQ(bridge::RunFormatOf(QStringLiteral("a#chr13#b#chr9#c")), QStringLiteral("a\rb\tc"));
}

TEST_F(StyledTextTest, EditorMarkupComesOutOfItsScriptEscapesExactly) {
  // Each piece strains a different layer: quotes and the closing script tag need markup escaping,
  // the <$%special-/%$> code comes out as a backslash, and the characters 0x2028 and 0x2029 are
  // line terminators to JavaScript.
  const QString hostile = QStringLiteral("say \"hi\"); alert(1); </script> back<$%special-/%$>slash ") + QChar(0x2028) +
                          QChar(0x2029) + QStringLiteral(" end");
  SetRuns({{hostile, QString()}});
  const QString escaped = text->ExportForHtmlEditField();
  const QString html = bridge::UnescapeScriptString(escaped);
  EXPECT_FALSE(html.contains(QStringLiteral("</script>"))) << "text is markup-escaped";
  EXPECT_TRUE(html.contains(QStringLiteral("say &quot;hi&quot;); alert(1); &lt;/script&gt; back\\slash"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QChar(0x2029)));
  // Unescaping undoes exactly the script escapes: escaping the result again gives the same text.
  QString again = html;
  // Backslashes have to be doubled before the other replacements. Done later, this step would also
  // double the backslashes those add, turning an escaped quote \" into \\".
  again.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  again.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
  again.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
  EXPECT_EQ(again, escaped);
  EXPECT_EQ(text->HtmlForEditField(), html) << "the markup handed to the page as a value is the unescaped literal";
}

TEST(HtmTextEditBridge, StylesheetHasEightRulesInOrderFramedAsThePageNeedsThem) {
  claProject project;
  const QString css = bridge::ExportStyle(&project);
  QStringList openings;
  const QStringList lines = css.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].endsWith(u'{')) openings << lines[i];
    // Compares the whole line, so only a brace standing alone counts as the end of a rule.
    if (lines[i] == u"}") EXPECT_TRUE(lines[i - 1].isEmpty()) << "an empty line before each closing";
  }
  EXPECT_EQ(openings, (QStringList{"body{", "h1{", "h2{", "h3{", "h4{", "h5{", "h6{", ".link{"}));
  EXPECT_TRUE(css.startsWith(QStringLiteral("body{\n")));
  EXPECT_TRUE(css.endsWith(QStringLiteral("}\n")));
  EXPECT_EQ(css, bridge::ExportStyle(&project)) << "same project, same styles";

  // Size 14 with line spacing 8: 14 px first, 22 px in the paragraph part.
  claFont* master = project.FontTemplates().GetFont(0);
  ASSERT_NE(master, nullptr);
  // KeyOf gives the key under which this style keeps the value in its store, so writes go through
  // it and not through the bare name.
  master->Dyn()->Assign(master->KeyOf(u"Size"), qint64(14));
  master->Dyn()->Assign(master->KeyOf(u"LineSpace"), qint64(8));
  // Cuts the sheet off before the first heading, so that a line height from another rule cannot
  // satisfy the checks.
  const QString body = bridge::ExportStyle(&project).section(QStringLiteral("h1{"), 0, 0);
  EXPECT_LT(body.indexOf(QStringLiteral("line-height:14px;")), body.indexOf(QStringLiteral("line-height:22px;")));
  // Needed beside the comparison above: indexOf gives -1 for missing text, and -1 would also count
  // as less than the position of the 22px line.
  EXPECT_GE(body.indexOf(QStringLiteral("line-height:14px;")), 0);
}

// The editor page's whole stylesheet for a project whose built-in styles were changed, against its
// reference file. SOLVANTO_UPDATE_GOLDEN=1 writes the file instead of comparing.
TEST(HtmTextEditBridge, StylesheetOfAStyledProjectMatchesItsReference) {
  // A fixed catalogue: the family list a style writes depends on the fonts a computer has.
  const std::shared_ptr<const claFontList> systemFonts = claFontList::Current();
  auto catalogue = std::make_shared<claFontList>();
  catalogue->Add(QStringLiteral("Lato"), QStringLiteral("Lato-Regular"), QStringLiteral("Lato"));
  catalogue->Add(QStringLiteral("Lato Light"), QStringLiteral("Lato-Light"), QStringLiteral("Lato"));
  catalogue->Add(QStringLiteral("Georgia"), QStringLiteral("Georgia"), QStringLiteral("Georgia"));
  // Has to happen before the export below, which looks up the family names in the current list.
  claFontList::SetCurrent(catalogue);
  // Restores the list from a destructor because a failing ASSERT returns from the test early, and
  // later tests would then run with the three fonts above. It is declared before the project, so
  // the project is destroyed first, while the fixed list is still current.
  struct Restore {
    std::shared_ptr<const claFontList> fonts;
    ~Restore() { claFontList::SetCurrent(fonts); }
  } restore{systemFonts};

  claProject project;
  claFontTemplates& templates = project.FontTemplates();
  struct Style {
    // The id decides the rule: 0 is body, -5 to -10 are h1 to h6 in that order, and -1 is .link.
    qint64 id;
    const char* font;  // empty: the style's own
    // The line spacing is added to the size for the final line height: 15 and 9 give 24px, 18 and
    // -2 give 16px. Alignment 0 is written as left, 2 as right and 3 as justify; 9 has no
    // counterpart.
    qint64 size, lineSpace, alignment;
    claColor color;
    bool bold, italic, underline, strike;
  } const styles[] = {
      {0, "Lato\rsans-serif", 15, 9, 0, claColor(0x33, 0x33, 0x33), false, false, false, false},
      {-5, "Lato Light", 40, 10, 1, claColor(0x10, 0x20, 0x80), false, false, false, false},
      {-6, "Georgia\rserif", 30, 6, 2, claColor(0x80, 0, 0), true, false, false, false},
      {-7, "", 24, 4, 3, claColor(0, 0x60, 0), false, true, false, false},
      {-8, "", 20, 0, 9, claColor(0, 0, 0), true, true, false, false},  // alignment out of range
      {-9, "", 18, -2, 0, claColor(0x44, 0x44, 0x44), false, false, true, true},
      {-10, "'Quote\\\"</style>", 16, 8, 1, claColor(0x99, 0x99, 0x99), false, false, false, false},
      {-1, "", 15, 9, 0, claColor(0xc8, 0x1e, 0x28), false, false, true, false},
      {-2, "Never Shown", 15, 9, 0, claColor(1, 2, 3), false, false, false, false},  // the hover state: no rule
  };
  for (const Style& s : styles) {
    claFont* font = templates.GetFont(s.id);
    ASSERT_NE(font, nullptr) << s.id;
    claDynamicVariables& d = *font->Dyn();
    const QString family = QString::fromUtf8(s.font);
    // Styles without a name here keep both font entries exactly as the new project set them.
    if (!family.isEmpty()) {
      d.Assign(font->KeyOf(u"FontEnabled"), true);
      d.Assign(font->KeyOf(u"Font"), family);
    }
    // Switches on the flag of every group written below, so that the result does not depend on
    // which flags a new project's styles start with.
    for (const char16_t* flag : {u"SizeEnabled", u"ColorEnabled", u"StyleEnabled", u"LineSpaceEnabled", u"AlignmentEnabled"})
      d.Assign(font->KeyOf(flag), true);
    d.Assign(font->KeyOf(u"Size"), s.size);
    d.Assign(font->KeyOf(u"LineSpace"), s.lineSpace);
    d.Assign(font->KeyOf(u"Alignment"), s.alignment);
    d.Assign(font->KeyOf(u"Color"), s.color);
    d.Assign(font->KeyOf(u"Bold"), s.bold);
    d.Assign(font->KeyOf(u"Italic"), s.italic);
    d.Assign(font->KeyOf(u"Underline"), s.underline);
    d.Assign(font->KeyOf(u"Strike"), s.strike);
  }
  // A style of the user's own gets no rule either.
  auto [own, store] = templates.NewTemplateStyle();
  store->Assign(own->KeyOf(u"FontEnabled"), true);
  store->Assign(own->KeyOf(u"Font"), QStringLiteral("Users Own"));
  // Hands over both the style and its store, so its keys must be filled in before this call and
  // neither variable used after it.
  templates.AddFont(std::move(own), std::move(store), QStringLiteral("Note"));

  const QString css = bridge::ExportStyle(&project);
  claExpectGolden(QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/textEditStyle.css"), css);

  // What the reference must show, so that a rewrite cannot make a wrong output golden unnoticed.
  const auto rule = [&css](const char* opening) {
    // Returns the rule from its opening up to the newline before the closing brace. As an empty
    // line precedes that brace, the returned text still ends in one newline, which the endsWith
    // checks below include. An absent rule gives an empty string.
    const qsizetype at = css.indexOf(QLatin1String(opening));
    return at < 0 ? QString() : css.mid(at, css.indexOf(QStringLiteral("\n}\n"), at) - at);
  };
  // The second name given to Add is written first, then the first name. The family equals the
  // first name here and is not repeated, while for h1 below all three differ and all three appear.
  // The generic sans-serif stays unquoted.
  EXPECT_TRUE(rule("body{").contains(QStringLiteral("font-family:'Lato-Regular','Lato',sans-serif;")));
  EXPECT_TRUE(rule("body{").contains(QStringLiteral("line-height:15px;\n")));
  EXPECT_TRUE(rule("body{").endsWith(QStringLiteral("text-decoration:none;\n\ntext-align:left;\nline-height:24px;\n")))
      << "the size alone first, the size and the line spacing last";
  EXPECT_TRUE(rule("h1{").contains(QStringLiteral("'Lato-Light','Lato Light','Lato'")));
  // Bold is false for this style, so the weight of 300 has to come from the chosen face and not
  // from the flag.
  EXPECT_TRUE(rule("h1{").contains(QStringLiteral("font-weight:300;")));
  EXPECT_TRUE(rule("h2{").contains(QStringLiteral("font-weight:bold;")));
  EXPECT_TRUE(rule("h2{").contains(QStringLiteral("text-align:right;")));
  EXPECT_TRUE(rule("h3{").contains(QStringLiteral("text-align:justify;")));
  EXPECT_FALSE(rule("h4{").contains(QStringLiteral("text-align"))) << "an alignment out of range writes none";
  // Also proves that the h4 rule exists, since the check above would pass on an empty string. The
  // line height follows the empty line directly because no text-align was written; 20 plus 0 stays
  // 20.
  EXPECT_TRUE(rule("h4{").endsWith(QStringLiteral("text-decoration:none;\n\nline-height:20px;\n")));
  EXPECT_TRUE(rule("h5{").contains(QStringLiteral("text-decoration:underline line-through;")));
  EXPECT_TRUE(rule("h5{").endsWith(QStringLiteral("line-height:16px;\n"))) << "a negative line spacing";
  // CSS ends a hex escape at a space, so \3c followed by a space stands for the less-than sign and
  // the space is not part of the name.
  EXPECT_TRUE(rule("h6{").contains(QStringLiteral("\\3c /style\\3e"))) << "the name's markup is escaped";
  EXPECT_TRUE(rule(".link{").contains(QStringLiteral("color:#c81e28;")));
  EXPECT_FALSE(css.contains(QStringLiteral("</style"), Qt::CaseInsensitive));
  EXPECT_FALSE(css.contains(QStringLiteral("Never Shown")));
  EXPECT_FALSE(css.contains(QStringLiteral("Users Own")));
  EXPECT_TRUE(css.startsWith(QStringLiteral("body{\n")));
  EXPECT_TRUE(css.endsWith(QStringLiteral("\n\n}\n")));
}

TEST(HtmTextEditBridge, AFontNameCannotLeaveTheStyleElementAndAMissingStyleTakesDefaults) {
  claProject project;
  claFont* h1 = project.FontTemplates().GetFont(-5);
  ASSERT_NE(h1, nullptr);
  h1->Dyn()->Assign(h1->KeyOf(u"Font"), QStringLiteral("Evil'}</style><script>alert(1)</script>"));
  h1->Dyn()->Assign(h1->KeyOf(u"FontEnabled"), true);
  const QString css = bridge::ExportStyle(&project);
  EXPECT_FALSE(css.contains(QStringLiteral("</style>"), Qt::CaseInsensitive));
  EXPECT_FALSE(css.contains(QStringLiteral("<script>"), Qt::CaseInsensitive));
  // Counts lines that are exactly a closing brace, so a brace inside the font name does not add to
  // the eight.
  EXPECT_EQ(css.split(u'\n').count(QStringLiteral("}")), 8) << "still eight whole rules";

  // Without a project every rule is still written, from a new style's defaults.
  const QString defaults = bridge::ExportStyle(nullptr);
  EXPECT_EQ(defaults.count(QStringLiteral("{\n")), 8);
  EXPECT_TRUE(defaults.contains(QStringLiteral("font-size:%1px;").arg(claFont::kDefaultSize)));
}

// The reverse of ApplySelChange: HasLink goes out as LinkEnabled, control characters become
// #chr13# and #chr9#, and a colour becomes lower case hex. Group names ignore case, and one group
// can bring several members: "style" sends both Bold and StyleEnabled.
TEST(HtmTextEditBridge, SelFontSendsTheChangedGroupsWithThePagesEscapes) {
  SelRecord r;
  EXPECT_TRUE(bridge::SelFontObject(r.sel, {}).isEmpty()) << "no change, no call";
  // An unknown group adds nothing and is no error; the last test uses this to start from an empty
  // object.
  EXPECT_TRUE(bridge::SelFontObject(r.sel, {QStringLiteral("Nothing")}).isEmpty());

  r.sel.Assign(u"Bold", true);
  r.sel.Assign(u"Font", QStringLiteral("A\rB"));
  r.sel.Assign(u"Color", claColor(0xAB, 0x01, 0xFF));
  r.sel.Assign(u"HasLink", true);
  r.sel.Assign(u"Link", QStringLiteral("3\t1\t/x"));
  const QJsonObject o = bridge::SelFontObject(
      r.sel, {QStringLiteral("style"), QStringLiteral("FONT"), QStringLiteral("Color"), QStringLiteral("Link")});
  EXPECT_EQ(o.value(QStringLiteral("Bold")), QJsonValue(true));
  EXPECT_TRUE(o.contains(QStringLiteral("StyleEnabled")));
  EXPECT_EQ(o.value(QStringLiteral("Font")).toString(), QStringLiteral("A#chr13#B"));
  EXPECT_EQ(o.value(QStringLiteral("Color")).toString(), QStringLiteral("#ab01ff"));
  EXPECT_EQ(o.value(QStringLiteral("LinkEnabled")), QJsonValue(true));
  EXPECT_EQ(o.value(QStringLiteral("Link")).toString(), QStringLiteral("3#chr9#1#chr9#/x"));
  EXPECT_FALSE(o.contains(QStringLiteral("Size"))) << "only the groups asked for";
}

TEST(HtmTextEditBridge, EveryCallCarriesTheInheritedValuesSeventyToNinetyOneMembers) {
  claProject project;
  SelRecord r;
  claFont* master = project.FontTemplates().GetFont(0);
  claFont* h3 = project.FontTemplates().GetFont(-7);
  ASSERT_NE(master, nullptr);
  ASSERT_NE(h3, nullptr);
  h3->Dyn()->Assign(h3->KeyOf(u"Font"), QStringLiteral("One\rTwo"));
  h3->Dyn()->Assign(h3->KeyOf(u"FontEnabled"), true);
  h3->Dyn()->Assign(h3->KeyOf(u"Color"), claColor(10, 11, 12));
  h3->Dyn()->Assign(h3->KeyOf(u"ColorEnabled"), true);

  QJsonObject none = bridge::SelFontObject(r.sel, {QStringLiteral("Unknown")});
  bridge::AddInheritedMembers(none, master, nullptr, &project);
  // The object was empty before, so this is the number of inherited members alone. Keys in a JSON
  // object are unique, so two members sharing a name would lower the count.
  EXPECT_EQ(none.size(), 70);
  // Style -7 appears under the prefix h3, and its values get the same escapes and colour form as
  // the selection's own.
  EXPECT_EQ(none.value(QStringLiteral("h3Font")).toString(), QStringLiteral("One#chr13#Two"));
  EXPECT_EQ(none.value(QStringLiteral("h3Color")).toString(), QStringLiteral("#0a0b0c"));
  EXPECT_TRUE(none.value(QStringLiteral("tplBold")).isBool());

  QJsonObject all = bridge::SelFontObject(
      r.sel, {"Font", "Style", "Size", "Color", "LineSpace", "Alignment", "TemplateFont", "Link", "TextType",
              "ListPadding", "ListPictureId"});
  bridge::AddInheritedMembers(all, master, nullptr, &project);
  // The 70 inherited members plus 21 from the eleven groups. A name used by both sets would
  // overwrite a selection value and make the total smaller.
  EXPECT_EQ(all.size(), 91);

  // Without a project (a damaged one) the members are still all there, from defaults.
  QJsonObject bare;
  // Null styles and a null project must still give the full set, so the page receives the same
  // members whatever state the project is in.
  bridge::AddInheritedMembers(bare, nullptr, nullptr, nullptr);
  EXPECT_EQ(bare.size(), 70);
}
