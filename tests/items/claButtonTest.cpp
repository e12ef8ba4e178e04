// The button look: its settings, its property rows, its preview and its CSS.
#include "claButton.h"
#include "claEffects.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claHtmlFile.h"
#include "claPropertyRows.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "export/BuildFixture.h"

#include <QImage>
#include <QPainter>

namespace {

// The button reads its look from a record under keys that start with "Button", so a test changes
// the record and exports or draws again. Export registers the CSS with the site's stylesheet and
// answers the class name, by which Block then finds the rules.
class ButtonStyle : public BuildFixture {
 protected:
  claDynamicVariables store{&project};
  std::unique_ptr<claCreateWebsite> site;

  std::unique_ptr<claButton> NewButton() { return NewButton(store); }
  // The parameter hides the member `store`. The button keeps working on this record, so the record
  // must outlive it. What is assigned after the constructor replaces the defaults that the
  // constructor filled in.
  std::unique_ptr<claButton> NewButton(claDynamicVariables& store) {
    store.Assign(u"Id", qint64(7));
    auto button = std::make_unique<claButton>(&store, QStringLiteral("Button"), &project);
    // A generic family keeps the font line the same on every machine.
    for (const QString& s : {QString(), QStringLiteral("Hover"), QStringLiteral("Active"), QStringLiteral("Visited")}) {
      // The empty state name gives the normal look's keys, ButtonFontEnabled and ButtonFont;
      // "Hover" gives ButtonHoverFontEnabled and ButtonHoverFont.
      store.Assign(QString(QStringLiteral("Button") + s + QStringLiteral("FontEnabled")), true);
      store.Assign(QString(QStringLiteral("Button") + s + QStringLiteral("Font")), QStringLiteral("sans-serif"));
    }
    // Switched on for the normal font only; the state fonts keep what the constructor gave them
    // for these groups.
    for (const char16_t* k : {u"ButtonColorEnabled", u"ButtonStyleEnabled"}) store.Assign(k, true);
    return button;
  }
  // The registry's rules of one export.
  QString ExportCss(claButton& button, QString* name = nullptr) {
    // A new site brings an empty registry, so the CSS holds nothing of an earlier export. It is a
    // member so that it outlives this call.
    site = Context();
    claTextFile file(temp.path() + QStringLiteral("/p.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, nullptr, &project);
    const QString n = button.Export(html, *site);
    if (name) *name = n;
    return site->Style->ExportStyle();
  }
  // The block a selector carries in the registry's output.
  static QString Block(const QString& css, const QString& selector) {
    // Splitting at the closing brace leaves pieces of the form "selectors { declarations"; the
    // rest after the last rule has no opening brace and is passed over. Selectors are compared
    // whole, so ".x" does not find ".x:hover", while a rule for ".x, .x:link" is found under
    // either name. The first match wins, and no match gives an empty string.
    for (const QString& rule : css.split(u'}')) {
      const qsizetype open = rule.indexOf(u'{');
      if (open < 0) continue;
      const QStringList selectors = rule.left(open).trimmed().split(QStringLiteral(", "));
      if (selectors.contains(selector)) return rule.mid(open + 1).trimmed().replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    }
    return {};
  }
};

}  // namespace

TEST_F(ButtonStyle, DefaultsGoInOnlyWhereTheRecordHasNoValue) {
  store.Assign(u"ButtonWidth", qint64(150));
  store.Assign(u"ButtonHoverBackgroundColor", claColor(0x66, 0x66, 0x66));
  // Made directly, not through NewButton, whose own assignments would mix with the defaults under
  // test. The two values above must be in the record before the constructor runs.
  claButton button(&store, QStringLiteral("Button"), &project);
  EXPECT_EQ(store.GetInt(u"ButtonWidth"), 150);
  EXPECT_EQ(store.GetInt(u"ButtonHeight"), 40);
  EXPECT_EQ(store.GetInt(u"ButtonPaddingTop"), 9) << "the button's 9, not the padding part's 0";
  EXPECT_EQ(store.GetInt(u"ButtonSize"), 18) << "the button's 18, not the font part's 14";
  // Alpha 127 of 255 is what the stylesheet writes as 0.5.
  EXPECT_EQ(store.GetColor(u"ButtonBackgroundColor"), claColor(255, 255, 255, 127));
  EXPECT_EQ(store.GetColor(u"ButtonHoverBackgroundColor"), claColor(0x66, 0x66, 0x66));
  EXPECT_TRUE(store.GetBool(u"ButtonHoverChangeFont"));
  EXPECT_FALSE(store.GetBool(u"ButtonVisitedChangeFont"));
  EXPECT_FALSE(store.GetBool(u"ButtonVisitedChangeSingleBackground"));
  // The visited colour gets its default although its switch is off, so turning the switch on finds
  // a value.
  EXPECT_EQ(store.GetColor(u"ButtonVisitedBackgroundColor"), claColor(0xC8, 0xC8, 0xC8));
  EXPECT_FALSE(store.HasKey(u"ButtonHoverPicture")) << "no picture rows for a button";
  // A state font falls back to the button's font for a group it does not enable.
  store.Assign(u"ButtonFontEnabled", true);
  store.Assign(u"ButtonFont", QStringLiteral("Courier"));
  store.Assign(u"ButtonHoverFontEnabled", false);
  EXPECT_EQ(static_cast<claFont*>(button.Effects().HoverFont)->GetAttribute(claFont::kFont).ToString(), QStringLiteral("Courier"));

}

TEST_F(ButtonStyle, RowsFollowTheBorderSwitch) {
  auto button = NewButton();
  // Collects the rows anew on each call, because which rows there are depends on the record at
  // that moment. Rows that stand for a nested part are noted as "part" in place of a key.
  const auto keys = [&] {
    claPropertyRows rows;
    button->CallBuildProperties(&rows, false);
    QStringList k;
    for (const claPropertyRow& r : rows.Rows()) k << (r.kind == claPropertyRow::Kind::PartRows ? QStringLiteral("part") : r.key);
    return k;
  };
  QStringList rows = keys();
  EXPECT_EQ(rows.mid(0, 5), QStringList({"ButtonWidth", "ButtonHeight", "ButtonAlignment", "part", "ButtonBorderArc"}));
  // Rows 5 to 7 are left unchecked; a row added above this point shifts the tail and fails the
  // comparison.
  EXPECT_EQ(rows.mid(8), QStringList({"ButtonBackgroundColor", "ButtonBorderWidth", "ButtonBorderColor", "part"}));
  store.Assign(u"ButtonHasBorder", false);
  rows = keys();
  EXPECT_FALSE(rows.contains(QStringLiteral("ButtonBorderColor")));
  EXPECT_EQ(rows.last(), QStringLiteral("part"));
}

TEST_F(ButtonStyle, CssOfTheDefaultButton) {
  auto button = NewButton();
  QString name;
  const QString css = ExportCss(*button, &name);
  ASSERT_TRUE(name.startsWith(u"buttonLink")) << name.toStdString();
  const QString normal = Block(css, u'.' + name);
  EXPECT_EQ(normal, Block(css, u'.' + name + QStringLiteral(":link")));
  // With content-box the CSS size excludes border and padding, so the 140 x 40 box shrinks: 140 -
  // 2 * 2 = 136 wide, and 40 - 2 * 2 - 9 = 27 high, the 9 being the top padding.
  EXPECT_EQ(normal,
            QStringLiteral("display:inline-block;\nbox-sizing:content-box;\n-webkit-appearance:none;\n"
                           "-moz-appearance:none;\nappearance:none;\nmargin:0;\nwidth:136px;\nheight:27px;\n"
                           "padding:9px 0px 0px 0px;\nborder:2px solid #000000;\n"
                           "background-color:rgba(255, 255, 255, 0.5);\nfont-family:sans-serif;\nfont-size:18px;\n"
                           "color:#000000;\nline-height:18px;\nfont-weight:normal;\nfont-style:normal;\n"
                           "text-decoration:none;\ntext-align:center;-webkit-border-radius: 10px;"
                           "-moz-border-radius: 10px;border-radius: 10px;cursor:pointer;"))
      << normal.toStdString();
  const QString hover = Block(css, u'.' + name + QStringLiteral(":hover"));
  EXPECT_TRUE(hover.contains(QStringLiteral("background-color:rgba(0, 0, 0, 0.5);\n"))) << hover.toStdString();
  EXPECT_TRUE(hover.contains(QStringLiteral("color:#ffffff;\n"))) << hover.toStdString();
  // The hover look keeps the normal content size, so the button does not change its size under the
  // mouse.
  EXPECT_TRUE(hover.contains(QStringLiteral("width:136px;\nheight:27px;\n")));
  EXPECT_TRUE(Block(css, u'.' + name + QStringLiteral(":active")).contains(QStringLiteral("background-color:#000000;")));
  // The visited fill is not switched on: the visited look is the normal one.
  EXPECT_EQ(Block(css, u'.' + name + QStringLiteral(":visited")), normal);
}

// Each case changes a few settings and looks at one state's block. The sizes follow from the 140 x
// 40 box less that state's own border and padding. Hover without border: 140 and 40 - 9 = 31.
// Active with paddings 10 and 3: 140 - 4 - 10 = 126 and 40 - 4 - 3 = 33. Visited with a border of
// 5: 140 - 10 = 130. The box 10 wide would come to 10 - 4 - 10 = -4 and is held at 0.
TEST_F(ButtonStyle, EachStateSetUp) {
  const struct {
    const char* what;
    // Assigned after NewButton, so they win over the defaults and over the switches set there.
    std::vector<std::pair<const char16_t*, claValue>> settings;
    // Appended to the class name; empty means the normal look.
    const char* selector;  // of the block looked at
    // Plain substrings of the block. "border:" does not match "border-radius:", so the rounded
    // corners may stay where the border must be gone.
    std::vector<const char*> present, absent;
  } cases[] = {
      {"all switches off: every state looks normal",
       {{u"ButtonHoverChangeSingleBackground", false}, {u"ButtonHoverChangeFont", false},
        {u"ButtonActiveChangeSingleBackground", false}, {u"ButtonActiveChangeFont", false}},
       ":hover", {"background-color:rgba(255, 255, 255, 0.5);", "color:#000000;"}, {}},
      {"a state border switched off: no border and the content keeps the whole box",
       {{u"ButtonHoverChangeSingleBorder", true}, {u"ButtonHoverHasBorder", false}},
       ":hover", {"width:140px;\nheight:31px;"}, {"border:"}},
      {"a state without fill", {{u"ButtonActiveHasBackgroundColor", false}}, ":active", {}, {"background-color"}},
      {"a state with its own paddings",
       {{u"ButtonActiveChangePadding", true}, {u"ButtonActivePaddingLeft", qint64(10)}, {u"ButtonActivePaddingTop", qint64(3)}},
       ":active", {"width:126px;\nheight:33px;\npadding:3px 0px 0px 10px;"}, {}},
      {"a thick visited border", {{u"ButtonVisitedChangeSingleBorder", true}, {u"ButtonVisitedBorderWidth", qint64(5)}},
       ":visited", {"width:130px;", "border:5px solid #000000;"}, {}},
      {"border width 0 writes no border", {{u"ButtonBorderWidth", qint64(0)}}, "", {"width:140px;"}, {"border:"}},
      {"a box too small for its paddings has no room, not a negative size",
       {{u"ButtonWidth", qint64(10)}, {u"ButtonPaddingLeft", qint64(5)}, {u"ButtonPaddingRight", qint64(5)}},
       "", {"width:0px;"}, {"width:-"}},
      {"no alignment, no radius", {{u"ButtonAlignment", qint64(7)}, {u"ButtonBorderArc", qint64(0)}},
       "", {"cursor:pointer;"}, {"text-align", "radius"}},
  };
  for (const auto& c : cases) {
    // A record of its own for each case, so no setting carries over to the next one.
    claDynamicVariables record(&project);
    auto button = NewButton(record);
    for (const auto& [key, value] : c.settings) record.Assign(key, value);
    QString name;
    const QString css = ExportCss(*button, &name);
    QString block = Block(css, u'.' + name + QString::fromLatin1(c.selector));
    block.remove(QStringLiteral("-webkit-appearance:none;\n-moz-appearance:none;\n"));
    for (const char* p : c.present) EXPECT_TRUE(block.contains(QString::fromUtf8(p))) << c.what << "\n" << block.toStdString();
    for (const char* a : c.absent) EXPECT_FALSE(block.contains(QString::fromUtf8(a))) << c.what << "\n" << block.toStdString();
  }
}

// The blocks of a build's buttons are kept by what the buttons are made of: a button gets the
// blocks of its own look, whichever look came before it.
TEST_F(ButtonStyle, ButtonsOfOneBuildShareOnlyTheBlocksOfTheirOwnLook) {
  // Two records with the same Id and the same settings but for the fill, so only the look can tell
  // the buttons apart.
  claDynamicVariables a(&project), b(&project);
  auto first = NewButton(a);
  auto second = NewButton(b);
  b.Assign(u"ButtonBackgroundColor", claColor(0x11, 0x22, 0x33));
  site = Context();
  claTextFile file(temp.path() + QStringLiteral("/p.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, nullptr, &project);
  const QString na = first->Export(html, *site), nb = second->Export(html, *site);
  EXPECT_NE(na, nb);
  // Asked for again after the other button came in between, then twice in a row for the second:
  // the name must depend on the look alone, not on which button was exported last.
  EXPECT_EQ(first->Export(html, *site), na);
  EXPECT_EQ(second->Export(html, *site), nb);
  EXPECT_EQ(second->Export(html, *site), nb);
  // A look changed after its button was exported is a look of its own.
  b.Assign(u"ButtonBackgroundColor", claColor(0x44, 0x55, 0x66));
  const QString nc = second->Export(html, *site);
  EXPECT_NE(nc, nb);
  EXPECT_NE(nc, na);
  // The second button's earlier look must still be in the stylesheet next to its new one, since a
  // page already written with the name `nb` refers to it.
  const QString css = site->Style->ExportStyle();
  EXPECT_TRUE(Block(css, u'.' + nb).contains(QStringLiteral("background-color:#112233;"))) << css.toStdString();
  EXPECT_TRUE(Block(css, u'.' + nc).contains(QStringLiteral("background-color:#445566;"))) << css.toStdString();
  EXPECT_TRUE(Block(css, u'.' + na).contains(QStringLiteral("background-color:rgba(255, 255, 255, 0.5);")));
}

TEST_F(ButtonStyle, ADamagedRecordLeavesNothingPendingAndLoadingRepairsIt) {
  auto button = NewButton();
  // Export needs this key and throws without it, at a point where blocks may already have been
  // handed to the registry.
  store.Remove(u"ButtonActiveChangeFont");
  site = Context();
  claTextFile file(temp.path() + QStringLiteral("/p.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, nullptr, &project);
  EXPECT_ANY_THROW(button->Export(html, *site));
  // The next class of the run is made of its own blocks alone.
  site->Style->AddPseudoStyle(QString(), QStringLiteral("color:red;"));
  // Blocks are gathered by AddPseudoStyle and become one class here. Blocks left over from the
  // failed export would join this class and put its name into the stylesheet more than once.
  const QString other = site->Style->AddPseudoStyleDone(1, QStringLiteral("x"));
  EXPECT_EQ(site->Style->ExportStyle().count(other), 1) << site->Style->ExportStyle().toStdString();

  // Loading fills in the missing key with its default, here true, after which the same button
  // exports again.
  button->CallLoaded();
  EXPECT_TRUE(store.GetBool(u"ButtonActiveChangeFont"));
  EXPECT_TRUE(button->Export(html, *site).startsWith(u"buttonLink"));
  EXPECT_EQ(button->ExportActive(html, *site, 1, 2), QString());
}

TEST_F(ButtonStyle, PreviewDrawsFillBorderAndCaptionOffset) {
  auto button = NewButton();
  store.Assign(u"ButtonBackgroundColor", claColor(0, 0, 255));
  store.Assign(u"ButtonBorderColor", claColor(255, 0, 0));
  // Square corners, so that the pixel at the box's very corner belongs to the border; an arc would
  // leave it unpainted or blended.
  store.Assign(u"ButtonBorderArc", qint64(0));
  store.Assign(u"ButtonAlignment", qint64(0));
  // Fill, border and caption get one pure colour each, so a pixel's colour tells which of them
  // drew it.
  store.Assign(u"ButtonColor", claColor(0, 255, 0));
  QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The block ends the painting before the image's pixels are read.
    claGraphics g(image, 1.0);
    button->Update(g, QStringLiteral("WWWW"), 10, 5, false);
  }
  EXPECT_EQ(image.pixelColor(10, 5), QColor(255, 0, 0)) << "the 2-pixel border at the box's corner";
  EXPECT_EQ(image.pixelColor(11, 30), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(12, 30), QColor(0, 0, 255)) << "the fill inside the border";
  // The last pixel inside the box: 10 + 140 - 1 = 149 and 5 + 40 - 1 = 44. The next one diagonally
  // is outside and still white.
  EXPECT_EQ(image.pixelColor(149, 44), QColor(255, 0, 0)) << "140 x 40";
  EXPECT_EQ(image.pixelColor(150, 45), QColor(255, 255, 255));
  // The caption starts 2 + 0 right of the box's left edge and 2 + 9 below its top.
  int firstGreenX = 1000, firstGreenY = 1000;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Thresholds instead of an exact green, because smoothed glyph edges are blended with the
      // blue fill.
      if (c.green() > 150 && c.red() < 100 && c.blue() < 100) {
        firstGreenX = std::min(firstGreenX, x);
        firstGreenY = std::min(firstGreenY, y);
      }
    }
  // The text area starts at x = 10 + 2 + 0 = 12 and y = 5 + 2 + 9 = 16. The slack of 4 and 10
  // pixels allows for the space a font leaves beside and above a capital letter. With no caption
  // drawn both values stay at 1000 and the upper bounds fail.
  EXPECT_GE(firstGreenX, 12);
  EXPECT_LE(firstGreenX, 16);
  EXPECT_GE(firstGreenY, 16);
  EXPECT_LE(firstGreenY, 26);

  store.Assign(u"ButtonHasBorder", false);
  // Wiped first, so that no red of the first drawing can remain at the corner.
  image.fill(Qt::white);
  {
    claGraphics g(image, 1.0);
    button->Update(g, QString(), 10, 5, false);
  }
  EXPECT_EQ(image.pixelColor(10, 5), QColor(0, 0, 255)) << "no outline without a border";
}

// Known tags count only without attributes and come out in lower case, with the forms of br made
// one. The tag with onclick turns into text as a whole, so its end tag has nothing to close and
// becomes text too. A tag left open is closed at the end. Character references pass unchanged, but
// the ten-digit one is not taken as a reference and gets its ampersand escaped.
TEST(ButtonCaption, SimpleMarkupTakesEffectEverythingElseIsText) {
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"Send", "Send"},
      {"<b>Send</b> now", "<b>Send</b> now"},
      {"<STRONG>a</STRONG><br/>b<br>c<br />", "<strong>a</strong><br>b<br>c<br>"},
      {"<em>x<i>y</i></em>", "<em>x<i>y</i></em>"},
      {"Fish &amp; chips &#8364; &#x20AC; &nbsp;", "Fish &amp; chips &#8364; &#x20AC; &nbsp;"},
      {"Fish & chips", "Fish &amp; chips"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<b onclick=\"x()\">go</b>", "&lt;b onclick=&quot;x()&quot;&gt;go&lt;/b&gt;"},
      {"<?php echo 1; ?>", "&lt;?php echo 1; ?&gt;"},
      {"<b>open", "<b>open</b>"},
      {"</div>close", "&lt;/div&gt;close"},
      {"</b>stray", "&lt;/b&gt;stray"},
      // Closing an outer element closes the ones inside it; the stray end tag left over is text.
      {"<b><i>cross</b></i>", "<b><i>cross</i></b>&lt;/i&gt;"},
      {"it's \"quoted\"", "it&#39;s &quot;quoted&quot;"},
      {"&#1234567890;", "&amp;#1234567890;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(claButton::CaptionHtml(QString::fromUtf8(c.typed)).toStdString(), std::string(c.written)) << c.typed;
}

// Regression: a caption's runs of blanks went out as plain blanks, which the page collapsed into
// one while the editor drew them all. Every blank that starts a line or follows an ordinary one is
// a fixed one, as the editor lays the caption out (claLabelLines::PageBlanks); tags of emphasis
// leave the run as it is, a line break starts a line.
TEST(ButtonCaption, RunsOfBlanksAreKeptAsTheEditorLaysThemOut) {
  // In "a   b" the first blank is ordinary, the second follows an ordinary one and is fixed, and
  // the third follows a fixed one and is ordinary again. At the start of a line the pattern begins
  // with a fixed blank, hence "&nbsp; a &nbsp;" for two blanks on either side. The b tag between
  // two blanks does not interrupt their run, so the one inside it is fixed.
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"a b", "a b"},
      {"a  b", "a &nbsp;b"},
      {"a   b", "a &nbsp; b"},
      {" a", "&nbsp;a"},
      {"  a  ", "&nbsp; a &nbsp;"},
      {"a<br> b", "a<br>&nbsp;b"},
      {"a <b> b</b>", "a <b>&nbsp;b</b>"},
      {"a &amp;  b", "a &amp; &nbsp;b"},
      {"a\t\tb", "a\t\tb"},  // tabs collapse on the page and in the editor alike
  };
  for (const auto& c : cases)
    EXPECT_EQ(claButton::CaptionHtml(QString::fromUtf8(c.typed)).toStdString(), std::string(c.written)) << c.typed;
}
