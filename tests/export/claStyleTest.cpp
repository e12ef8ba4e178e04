/*
 * Checks text runs: how their text is cut into words and measured, how their formatting is
 * compared, written as attributes and copied, and how their effective font is put together. Each
 * test builds its own run, on a fresh project or on none, sets the text through SetText and the
 * formatting through the record that Dyn() returns, then reads the results back. The word lists
 * must be filled by SetText before widths or positions are looked at. Fonts that several runs
 * share are created by the test and have to outlive the runs pointing to them.
 */
#include "claStyle.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claProject.h"

#include <QImage>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {
// Every character is 5.35 units wide, so truncation and trimming are visible.
class FixedWidthGraphics : public claGraphics {
 public:
  explicit FixedWidthGraphics(QImage& image) : claGraphics(image, 1.0) {}
  // The size counts UTF-16 units, so a character stored as a surrogate pair would measure 10.7;
  // the texts measured here are plain ASCII.
  double StringWidth(const QString& text) override { return 5.35 * static_cast<double>(text.size()); }
};

// Words are numbered from 1, so entry 0 is dropped before comparing with the expected lists.
QStringList Words(const claStyle& s) { return s.WordText.mid(1); }
}  // namespace

TEST(claStyleTest, SetTextCutsWordsThatJoinBackToTheText) {
  struct Case {
    const char* name;
    QString text;
    QStringList words;
  } cases[] = {
      {"empty", QString(), {}},
      {"two words", QStringLiteral("ab cd"), {QStringLiteral("ab "), QStringLiteral("cd")}},
      {"trailing blank", QStringLiteral("ab "), {QStringLiteral("ab ")}},
      {"trailing return", QStringLiteral("ab\r"), {QStringLiteral("ab\r")}},
      {"double blank", QStringLiteral("a  b"), {QStringLiteral("a "), QStringLiteral(" "), QStringLiteral("b")}},
      {"two returns", QStringLiteral("\r\r"), {QStringLiteral("\r"), QStringLiteral("\r")}},
      {"leading blank", QStringLiteral(" a"), {QStringLiteral(" "), QStringLiteral("a")}},
      {"tab separates, line feed does not", QStringLiteral("a\tb\nc"), {QStringLiteral("a\t"), QStringLiteral("b\nc")}},
  };
  claProject project;
  for (const Case& c : cases) {
    // A new run per case keeps words left from the previous text from hiding a mistake.
    claStyle run(&project, nullptr);
    run.SetText(c.text);
    EXPECT_EQ(Words(run), c.words) << c.name;
    // Slot 0 has a width too: "ab cd" gives two words and three widths, and the empty text still
    // has one.
    EXPECT_EQ(run.WordDrawWidth.size(), static_cast<size_t>(c.words.size() + 1)) << c.name;
    EXPECT_EQ(run.WordDrawY.size(), run.WordDrawX.size()) << c.name;
    // A separator stays at the end of the word it closes, so joining the words loses nothing.
    EXPECT_EQ(Words(run).join(QString()), c.text) << c.name;
    EXPECT_EQ(run.GetText(), c.text) << c.name;
  }
}

TEST(claStyleTest, CharCountCountsCharactersAndIsResetBySetText) {
  claProject project;
  claStyle run(&project, nullptr);
  // Five letters, a blank and one emoji make 7, although the string holds 8 UTF-16 units because
  // the emoji takes two.
  run.SetText(QStringLiteral("Grüße 😀"));
  EXPECT_EQ(run.GetCharCount(), 7);
  // The count has already been asked for once, so a remembered 7 would show up here.
  run.SetText(QStringLiteral("ab"));
  EXPECT_EQ(run.GetCharCount(), 2);
  run.SetText(QString());
  EXPECT_EQ(run.GetCharCount(), 0);
}

TEST(claStyleTest, CalculateWidthMeasuresTrimmedWordsTruncated) {
  claProject project;
  claStyle run(&project, nullptr);
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  FixedWidthGraphics g(image);
  // The words are "ab " and "cdef". Measured with its blank, the first would be 16.05 wide and
  // give 16; rounded instead of truncated, it would give 11.
  run.SetText(QStringLiteral("ab cdef"));
  run.CalculateWidth(g);
  EXPECT_EQ(run.WordDrawWidth[1], 10);  // "ab" alone: 10.7 truncated
  EXPECT_EQ(run.WordDrawWidth[2], 21);  // 21.4
  EXPECT_EQ(run.MaxWordWidth, 21);
  // Unlike the word widths, the width of a blank keeps its fraction.
  EXPECT_DOUBLE_EQ(run.SpaceWidth, 5.35);
  // Measuring again without words must bring the maximum of 21 back down to 0.
  run.SetText(QString());
  run.CalculateWidth(g);
  EXPECT_EQ(run.MaxWordWidth, 0);
}

TEST(claStyleTest, EqualsComparesFormattingNotText) {
  claProject project;
  claStyle a(&project, nullptr);
  claStyle b(&project, nullptr);
  a.SetText(QStringLiteral("one"));
  b.SetText(QStringLiteral("two"));
  EXPECT_TRUE(a.Equals(b));
  b.Dyn().Assign(u"ListHasPicture", true);
  EXPECT_FALSE(a.Equals(b));
  // Each difference is undone before the next is made, so that a single key is responsible for
  // each unequal result.
  b.Dyn().Assign(u"ListHasPicture", false);
  b.Dyn().Assign(u"Bold", true);
  EXPECT_FALSE(a.Equals(b));
  b.Dyn().Assign(u"Bold", false);
  a.Dyn().Assign(u"Link", QByteArray("http://a.example/X"));
  b.Dyn().Assign(u"Link", QByteArray("http://a.example/x"));
  EXPECT_FALSE(a.Equals(b)) << "a link's address may depend on letter case";
}

TEST(claStyleTest, EffectiveFontChainsLinkAndHeadingTemplates) {
  claProject project;
  claFontTemplates& templates = project.FontTemplates();
  claDynamicVariables ownerStore;
  // The name given here is the prefix of the font's keys in the store: its colour is read from
  // "LinkColor", assigned below.
  claFont linkStyle(&ownerStore, QStringLiteral("Link"), &project, false, false);
  claFont* linkTemplate = templates.GetFont(claFontTemplates::kLink);
  claFont* heading2 = templates.GetFont(-6);
  // Each link of the chain answers one group: the link style the colour, the link template the
  // switches, the heading template the size, the run its font.
  for (claFont* style : {linkTemplate, heading2})
    for (const char16_t* group : {u"FontEnabled", u"ColorEnabled", u"SizeEnabled", u"StyleEnabled"})
      style->Dyn()->Assign(QStringView(group), false);
  ownerStore.Assign(u"LinkColorEnabled", true);
  ownerStore.Assign(u"LinkColor", claColor(200, 0, 0));
  linkTemplate->Dyn()->Assign(u"StyleEnabled", true);
  linkTemplate->Dyn()->Assign(u"Italic", true);
  heading2->Dyn()->Assign(u"SizeEnabled", true);
  heading2->Dyn()->Assign(u"Size", qint64(33));
  // The parents are noted before the run exists, to be compared once it has been used and deleted.
  const std::vector<claFont*> parents = [&] {
    std::vector<claFont*> out;
    for (qint64 id : templates.Ids()) out.push_back(templates.GetFont(id)->ParentFont);
    return out;
  }();

  // Held by pointer so that the run can be destroyed midway while the templates and the link style
  // live on.
  auto run = std::make_unique<claStyle>(&project, &linkStyle);
  run->Dyn().Assign(u"TextType", qint64(2));
  run->Dyn().Assign(u"HasLink", true);
  run->Dyn().Assign(u"FontEnabled", true);
  run->Dyn().Assign(u"Font", QStringLiteral("Courier"));
  {
    // The enclosing block ends before the run is reset, so the returned font is not used after its
    // run is gone.
    const auto& effective = run->GetFontWithTemplates();
    EXPECT_EQ(effective->GetAttribute(claFont::kColor).ToColor(), claColor(200, 0, 0));
    EXPECT_TRUE(effective->GetAttribute(claFont::kItalic).ToBoolean());
    EXPECT_EQ(effective->GetAttribute(claFont::kSize).ToInt64(), 33);
    EXPECT_EQ(effective->GetAttribute(claFont::kFont).ToString(), QStringLiteral("Courier"));
  }
  // The shared styles keep their parents: a template left pointing at the run would read the
  // deleted run below, and would lend one run's look to every other text of the site.
  run.reset();
  std::vector<claFont*> after;
  for (qint64 id : templates.Ids()) after.push_back(templates.GetFont(id)->ParentFont);
  EXPECT_EQ(after, parents);
  // The link style is not one of the project's templates, so the list above does not cover it.
  EXPECT_EQ(linkStyle.ParentFont, nullptr);
  EXPECT_TRUE(heading2->Export(true).contains(u"font-size:33px;"));

  claStyle list(&project, &linkStyle);
  list.Dyn().Assign(u"TextType", qint64(7));
  // With this text type and no HasLink set, nothing is chained. Comparing addresses shows that the
  // run's own font comes back, not an equal copy.
  EXPECT_EQ(&*list.GetFontWithTemplates(), &list.Font());
}

TEST(claStyleTest, EffectiveFontWithoutTemplatesIsAnError) {
  claStyle run(nullptr, nullptr);
  run.Dyn().Assign(u"TextType", qint64(1));
  EXPECT_THROW(run.GetFontWithTemplates(), claException);
  // Back to type 0, so that the second exception comes from the link and not from the text type.
  run.Dyn().Assign(u"TextType", qint64(0));
  run.Dyn().Assign(u"HasLink", true);
  EXPECT_THROW(run.GetFontWithTemplates(), claException) << "a link without a link style";
}

TEST(claStyleTest, GetStyleWritesTheEditorsAttributesEscaped) {
  claProject project;
  claStyle run(&project, nullptr);
  // The short form ends in a blank, while the full form below ends directly after its last
  // attribute.
  EXPECT_EQ(run.GetStyle(true),
            QStringLiteral("data-alignmentenabled=\"false\" data-alignment=\"0\" data-lineSpaceenabled=\"false\" "
                           "data-linespace=\"8\" "));
  const QString full = run.GetStyle(false);
  EXPECT_TRUE(full.endsWith(QStringLiteral("data-link=\"\"")));
  EXPECT_TRUE(full.contains(QStringLiteral("data-font=\"Helvetica Neue#chr13#Helvetica#chr13#Arial#chr13#sans-serif\"")));
  EXPECT_TRUE(full.contains(QStringLiteral(" data-color=\"#000000\" ")));
  // Each attribute contributes one equals sign followed by a quote, so this counts the attributes;
  // the link is still empty and adds none of its own.
  EXPECT_EQ(full.count(QStringLiteral("=\"")), 21);

  // Control characters become their code between # signs, as tab becomes #chr9#. The ampersand of
  // an entity must not be escaped again, or &quot; would turn into &amp;quot;.
  run.Dyn().Assign(u"Link", QStringLiteral("a\t\"b\"&<c>"));
  EXPECT_TRUE(run.GetStyle(false).endsWith(QStringLiteral("data-link=\"a#chr9#&quot;b&quot;&amp;&lt;c&gt;\"")));
}

TEST(claStyleTest, DuplicateOwnsItsRecordAndSharesTheLinkStyle) {
  claProject project;
  claDynamicVariables ownerStore;
  claFont linkStyle(&ownerStore, QString(), &project, false, false);
  claStyle run(&project, &linkStyle);
  run.SetText(QStringLiteral("ab cd"));
  // Set after SetText, when word 2, "cd", exists; the copy must take over positions as well as
  // text.
  run.WordDrawX[2] = 40;
  run.Dyn().Assign(u"Size", qint64(30));
  auto copy = run.Duplicate();
  EXPECT_EQ(copy->GetText(), run.GetText());
  EXPECT_EQ(Words(*copy), Words(run));
  EXPECT_EQ(copy->WordDrawX[2], 40);
  EXPECT_EQ(copy->Dyn().GetInt(u"Size"), 30);
  // The same pointer, not a copy: the link style belongs to the caller and has to outlive both
  // runs.
  EXPECT_EQ(copy->LinkFont(), &linkStyle);
  copy->Dyn().Assign(u"Size", qint64(9));
  EXPECT_EQ(run.Dyn().GetInt(u"Size"), 30);
  EXPECT_TRUE(run.Equals(run));
}

// A copy's record is the one a new run with every value of the source written over it holds:
// the same keys in the same order (run formats compare them in order), the same values, the same
// critical marks. Also for a source that lost an entry, and one that gained a key of its own.
TEST(claStyleTest, DuplicateHoldsTheRecordANewRunWithTheSourcesValuesHolds) {
  claProject project;
  claDynamicVariables ownerStore;
  claFont linkStyle(&ownerStore, QString(), &project, false, false);
  struct Case {
    const char* name;
    void (*change)(claDynamicVariables&);
  } cases[] = {
      {"registered values changed", [](claDynamicVariables& d) {
         d.Assign(u"Size", qint64(30));
         d.Assign(u"HasLink", true);
         d.Assign(u"Link", QByteArray("https://example.com/"));
       }},
      {"a key of its own", [](claDynamicVariables& d) { d.Assign(u"CustomStyleCode", QByteArray("x")); }},
      {"an entry removed", [](claDynamicVariables& d) {
         // Bold is removed and then assigned anew, so its place in the source's record need not be
         // the one it has in a new run.
         d.Remove(u"Bold");
         d.Assign(u"Bold", true);
       }},
  };
  for (const Case& c : cases) {
    claStyle run(&project, &linkStyle);
    run.SetText(QStringLiteral("ab cd"));
    c.change(run.Dyn());
    claStyle expected(&project, &linkStyle);
    // A new run already has its registered keys in their order, and the source's values are then
    // written over them; this is the record the copy is held against.
    run.Dyn().CopyValuesToDyn(&expected.Dyn());
    const auto copy = run.Duplicate();
    EXPECT_EQ(copy->Dyn().Keys(), expected.Dyn().Keys()) << c.name;
    EXPECT_EQ(copy->Dyn().Serialize(false), expected.Dyn().Serialize(false)) << c.name;
    EXPECT_TRUE(copy->Equals(expected)) << c.name;
    EXPECT_EQ(copy->GetText(), run.GetText()) << c.name;
    // The copy is a run like any other: written to, it keeps its own values.
    copy->Dyn().Assign(u"Size", qint64(7));
    EXPECT_EQ(copy->Dyn().GetInt(u"Size"), 7) << c.name;
    // Compared with 7 and not with a fixed size, since the source holds 30 in the first case and
    // its untouched default in the others.
    EXPECT_NE(run.Dyn().GetInt(u"Size"), 7) << c.name;
  }
}
