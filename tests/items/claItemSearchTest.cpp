// The site search field: its settings and parts, its drawing and panel, the result links' CSS, its
// markup and registered classes, and the support folder and index that a build writes.
#include "ItemPageFixture.h"
#include "ItemMarkup.h"
#include "PictureFixture.h"
#include "claGolden.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claEffects.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claItemFactory.h"
#include "claItemSearch.h"
#include "claMedia.h"
#include "claPageArea.h"
#include "claPropertySections.h"
#include "claSpace.h"
#include "claUsedMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

namespace {
// The macro is joined to the literal at compile time, so it must itself be a string literal. The
// path ends in a slash, which lets a test append a bare file name.
QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/"); }

// The colour is the one thing that varies, so two calls with different colours give two different
// picture files.
QByteArray Png(QColor colour) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(colour);
  return picture_fixture::Encode(image, "PNG");
}

// The item is put on no page, and the caller owns it. Its height of 28 is twice the text size of
// 14, and several expectations below are worked out from the width of 300.
std::unique_ptr<claItemSearch> NewSearch(claProject* project, qint64 id, qint64 width = 300) {
  auto item = claPageItem::New<claItemSearch>(project, nullptr, id);
  item->Dyn().Assign(u"Width", width);
  item->Dyn().Assign(u"Height", qint64(28));
  return item;
}

// The declarations of the rule that the stylesheet writes for `selector` (first match).
QString Declarations(const QString& css, const QString& cls) {
  // The name must stand at the start of a line or after a comma, and a space, comma or brace must
  // follow it. Asking for a class therefore does not hit its ":hover" form or a longer name that
  // begins alike.
  const QRegularExpression rule(QStringLiteral("(^|\\n|, )\\.") + QRegularExpression::escape(cls) +
                                QStringLiteral("[ ,{][^{]*\\{([^}]*)\\}"));
  // Group 1 is the text before the selector, group 2 the block between the braces. Without a match
  // the result is an empty string, which callers test before they compare blocks.
  return rule.match(css).captured(2);
}

// Returns the first whole class name that begins with the prefix. An underscore may stand before
// it, so the name inside a token such as overlayClass_searchResultOverlay is found too. The prefix
// goes into the expression unescaped, which lets a caller add a lookahead.
QString ClassWithPrefix(const QString& html, const QString& prefix) {
  return QRegularExpression(QStringLiteral("(?:^|[\\s\"_])(") + prefix + QStringLiteral("[A-Za-z0-9_]*)")).match(html).captured(1);
}

// Adds nothing to the fixture. It gives these tests their suite name and the shared project, page,
// html and site that they export into.
class SearchTest : public ItemPageFixture {};
}  // namespace

TEST_F(SearchTest, ANewItemHasItsDefaults) {
  // The factory is asked in lower case while Type() answers "Search", so this also covers a lookup
  // that does not depend on the case of the name.
  auto made = claItemFactory::Create(QStringLiteral("search"), &project, nullptr);
  auto* item = dynamic_cast<claItemSearch*>(made.get());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Type(), "Search");
  const claDynamicVariables& d = item->Dyn();
  EXPECT_EQ(d.GetInt(u"Type"), 0);
  EXPECT_TRUE(d.GetBool(u"HasPlaceholder"));
  EXPECT_EQ(d.GetString(u"Placeholder"), Multilingual::GetString(QStringLiteral("SearchPropertyPlaceholderDefault")));
  EXPECT_TRUE(d.GetBool(u"HasMaxSearchResults"));
  EXPECT_EQ(d.GetInt(u"MaxSearchResults"), 5);
  EXPECT_EQ(d.GetInt(u"LinkWidth"), 400);
  EXPECT_EQ(d.GetInt(u"OverlayBackgroundOpacity"), 80);
  for (const char16_t* side : {u"LinkPaddingLeft", u"LinkPaddingRight", u"LinkPaddingTop", u"LinkPaddingBottom"})
    EXPECT_EQ(d.GetInt(side), 8);
  EXPECT_TRUE(d.GetBool(u"LinkHasBackgroundColor"));
  EXPECT_EQ(d.GetColor(u"LinkBackgroundColor"), claColor(0xd9, 0xd9, 0xd9));
  EXPECT_EQ(d.GetColor(u"OverlayBackgroundColor"), claColor(0, 0, 0));
  EXPECT_EQ(d.GetColor(u"LinkHoverBackgroundColor"), claColor(0x96, 0x96, 0x96));
  EXPECT_EQ(d.GetColor(u"LinkActiveBackgroundColor"), claColor(0x4e, 0x71, 0xf2));
  EXPECT_EQ(d.GetColor(u"LinkVisitedBackgroundColor"), claColor(0x78, 0x00, 0xff));
  EXPECT_EQ(d.GetColor(u"FieldBorderColor"), claColor(0xaf, 0xaf, 0xaf));
  EXPECT_EQ(d.GetColor(u"PlaceholderFontColor"), claColor(0xaf, 0xaf, 0xaf));
  EXPECT_TRUE(d.GetBool(u"LinkHoverChangeBackground"));
  EXPECT_TRUE(d.GetBool(u"LinkActiveChangeBackground"));
  // The visited colour checked above has a default although its switch is off. It must stay
  // without effect until LinkVisitedChangeBackground is set.
  for (const char16_t* off : {u"LinkHoverChangeFont", u"LinkHoverChangeBorder", u"LinkHoverChangePadding",
                              u"LinkActiveChangeFont", u"LinkVisitedChangeBackground", u"LinkVisitedChangeFont",
                              u"LinkVisitedChangeBorder", u"LinkVisitedChangePadding"})
    EXPECT_FALSE(d.GetBool(off)) << QString::fromUtf16(off).toStdString();
  EXPECT_FALSE(item->CallUseCookies());
  // The item adds none of its own words to the index, so a placeholder such as "Search this site"
  // does not turn its page into a hit.
  EXPECT_TRUE(item->CallGetSearchIndexContent().isEmpty());
}

TEST_F(SearchTest, AnOlderRecordKeepsItsValuesAndGetsTheDefaultsItLacks) {
  // The store is filled before the item exists and is then handed over, as when a saved record is
  // loaded. Defaults may fill only the keys it lacks.
  auto store = std::make_unique<claDynamicVariables>(&project);
  // Zero is the telling value here: if defaults were filled in wherever a value reads as zero,
  // this padding would come back as 8.
  store->Assign(u"LinkPaddingLeft", qint64(0));
  store->Assign(u"Placeholder", QStringLiteral("Find"));
  auto item = claPageItem::New<claItemSearch>(&project, std::move(store), 3);
  EXPECT_EQ(item->Dyn().GetInt(u"LinkPaddingLeft"), 0);
  EXPECT_EQ(item->Dyn().GetString(u"Placeholder"), "Find");
  EXPECT_EQ(item->Dyn().GetColor(u"PlaceholderFontColor"), claColor(0xaf, 0xaf, 0xaf));
  EXPECT_EQ(item->Dyn().GetInt(u"LinkPaddingTop"), 8);
}

TEST_F(SearchTest, TheLinkPositionIsTheLinkFontsAlignmentAndStateFontsFollowTheLinkFont) {
  auto item = NewSearch(&project, 4);
  // The font builds its keys from its prefix, "Link" and "Alignment" giving "LinkAlignment". The
  // position of the links is thus stored with the font and not under a key of its own.
  EXPECT_EQ(item->LinkFont().KeyOf(u"Alignment"), "LinkAlignment");
  item->Dyn().Assign(u"LinkSizeEnabled", true);
  item->Dyn().Assign(u"LinkSize", qint64(23));
  // Only the colour is switched on for the hover state. Its size is not, so the hover font has to
  // take 23 from the link font.
  item->Dyn().Assign(u"LinkHoverColorEnabled", true);
  auto* hover = dynamic_cast<claFont*>(item->Effects().HoverFont);
  ASSERT_TRUE(hover);
  EXPECT_EQ(hover->Size(), 23);
  EXPECT_EQ(item->LinkFont().Size(), 23);
}

TEST_F(SearchTest, ACopyIntoAnotherProjectCarriesItsPicturesAndLeavesTheSource) {
  const qint64 picture = project.Media().InsertMedia(Png(Qt::red), QStringLiteral("red.png"), QImage(), QString());
  const qint64 overlay = project.Media().InsertMedia(Png(Qt::blue), QStringLiteral("blue.png"), QImage(), QString());
  auto item = NewSearch(&project, 5);
  item->Dyn().Assign(u"LinkBackgroundImage", picture);
  item->Dyn().Assign(u"LinkHasBackgroundImage", true);
  item->Dyn().Assign(u"OverlayBackgroundImage", overlay);
  item->Dyn().Assign(u"OverlayHasBackgroundImage", true);
  // A snapshot of the source's settings. Writing the new picture ids into the source instead of
  // the copy would change it.
  const QByteArray before = item->Dyn().Serialize(false);

  claProject other;
  // With a file already in the target library, the new ids need not equal the old ones, so the
  // copies are checked by picture name and not by id.
  other.Media().InsertMedia(QByteArray("something else"), QStringLiteral("x.bin"), QImage(), QString());
  auto copy = item->CallDuplicate(&other, &project.Media(), &other.Media(), 0);
  ASSERT_TRUE(dynamic_cast<claItemSearch*>(copy.get()));
  const qint64 linkCopy = copy->Dyn().GetInt(u"LinkBackgroundImage");
  const qint64 overlayCopy = copy->Dyn().GetInt(u"OverlayBackgroundImage");
  EXPECT_EQ(other.Media().GetName(linkCopy), "red.png");
  EXPECT_EQ(other.Media().GetName(overlayCopy), "blue.png");
  EXPECT_EQ(item->Dyn().Serialize(false), before);

  claUsedMedia used;
  // Each of the two backgrounds has to report its own picture. A count of 0 would mean that a
  // picture in use goes unreported, a count of 2 that it is reported twice.
  item->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(picture), 1);
  EXPECT_EQ(used.GetCounter(overlay), 1);
}

TEST_F(SearchTest, TheFieldIsTwiceTheTextSizeHighAndSetsTheMinimumSize) {
  struct Case {
    const char* name;
    qint64 size;
    bool placeholder;
    const char* text;
    qint64 height;
  } cases[] = {
      {"default size", 14, true, "Search this site", 28},
      {"size 15", 15, true, "Search this site", 30},
      {"placeholder off", 14, false, "Search this site", 28},
      {"empty placeholder", 14, true, "", 28},
  };
  for (const Case& c : cases) {
    auto item = NewSearch(&project, 6);
    item->Dyn().Assign(u"FontSizeEnabled", true);
    item->Dyn().Assign(u"FontSize", c.size);
    item->Dyn().Assign(u"HasPlaceholder", c.placeholder);
    item->Dyn().Assign(u"Placeholder", QString::fromLatin1(c.text));
    QImage canvas(400, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // Declared outside the block because the drawing object must be gone before the canvas is
    // saved and its pixels are read, while the measured width is still needed then.
    double textWidth = 0;
    {
      claGraphics g(canvas, 1.0);
      // The item is drawn 40 high at (10, 10), which is more than any case needs. The field takes
      // only twice the text size, so part of the item below it stays empty.
      item->CallUpdate(g, 10, 10, 300, 40, false);
      // What the field needs comes from its size rule, which the drawing follows.
      item->MeasureContent();
      // The font must be set on the graphics first, or StringWidth would not measure in the item's
      // own font and size.
      item->Font().SetGraphics(g);
      textWidth = g.StringWidth(QString::fromLatin1(c.text));
    }
    if (const QByteArray keep = qgetenv("SOLVANTO_KEEP_SCREENSHOTS"); !keep.isEmpty())
      canvas.save(QString::fromLocal8Bit(keep) + QStringLiteral("/search-canvas-%1.png").arg(QString::fromLatin1(c.name).replace(u' ', u'-')));
    // The magnifier is 32 pixels drawn at 16: its margin m = (h - 16) / 2.
    const qint64 m = (c.height - 16) / 2;
    EXPECT_EQ(item->MinHeight, c.height) << c.name;
    // With size 14 the height is 28 and m is 6, so the width is 6 + 16 + 6 + text + 6, or 34 plus
    // the text, cut to a whole number. Size 15 gives m = 7 and 37 plus the text. The text counts
    // even while the placeholder is switched off, as the third case shows.
    EXPECT_EQ(item->MinWidth, qint64(m + 16 + m + textWidth + m)) << c.name;
    // Without text the three margins and the magnifier remain: 3 * 6 + 16 = 34.
    if (c.text[0] == 0) EXPECT_EQ(item->MinWidth, 3 * m + 16) << c.name;
    // The box is filled white at the top, nothing below it; the border is grey.
    EXPECT_EQ(QColor(canvas.pixel(290, 10 + c.height / 2)), QColor(Qt::white)) << c.name;
    // For a height of 28 this reads row 43, which is below the field's end at 38 but still inside
    // the item, whose end is at 50.
    EXPECT_EQ(qAlpha(canvas.pixel(290, 10 + c.height + 5)), 0) << c.name;
    // Row 10 is the field's top edge, so this pixel belongs to the border and not to the white
    // filling.
    EXPECT_EQ(QColor(canvas.pixel(290, 10)).red(), 0xaf) << c.name;
  }
}

TEST_F(SearchTest, ThePanelShowsTheOverlayRowsOnlyForTheOverlay) {
  auto item = NewSearch(&project, 7);
  struct Case {
    const char* name;
    qint64 type;
    bool placeholder;
    qsizetype fieldRows;
  } cases[] = {
      {"list below the field", 0, true, 9},
      {"overlay", 1, true, 12},
      {"no placeholder", 0, false, 8},
  };
  for (const Case& c : cases) {
    item->Dyn().Assign(u"Type", c.type);
    item->Dyn().Assign(u"HasPlaceholder", c.placeholder);
    claPropertySections s;
    item->CallBuildPropertiesSelected(&s);
    ASSERT_GE(s.Count(), 3) << c.name;
    // Sections are counted from 1, so Count() is itself the number of the last one. The two
    // sections are taken from the end, whatever number of common sections comes before them.
    const claPropertyRows& field = s.Section(s.Count() - 1)->rows;
    const claPropertyRows& links = s.Section(s.Count())->rows;
    // The overlay adds three rows to the nine (heading, background and slider), and switching the
    // placeholder off removes one. The check is fatal because the rows are then read by index.
    ASSERT_EQ(field.Count(), c.fieldRows) << c.name;
    EXPECT_EQ(field[5].key, "Placeholder") << c.name;
    EXPECT_EQ(field[5].checkboxKey, "HasPlaceholder") << c.name;
    EXPECT_EQ(field[5].project, &project) << c.name;  // rebuilt when the box changes
    // One row behind the placeholder's own is there only while the placeholder is on, so the rows
    // after it move up from 7 to 6 without it.
    const qsizetype results = c.placeholder ? 7 : 6;
    EXPECT_EQ(field[results].kind, claPropertyRow::Kind::PopupRebuild) << c.name;
    EXPECT_EQ(field[results].key, "Type") << c.name;
    EXPECT_EQ(field[results + 1].key, "MaxSearchResults") << c.name;
    EXPECT_EQ(field[results + 1].checkboxKey, "HasMaxSearchResults") << c.name;
    EXPECT_EQ(field[results + 1].textType, claPropertyRow::TypeInteger) << c.name;
    if (c.type == 1) {
      EXPECT_EQ(field[results + 2].kind, claPropertyRow::Kind::Heading) << c.name;
      EXPECT_EQ(field[results + 3].part, &item->OverlayBackground()) << c.name;
      EXPECT_EQ(field[results + 4].kind, claPropertyRow::Kind::Slider) << c.name;
      EXPECT_EQ(field[results + 4].maximum, 100) << c.name;
    }
    ASSERT_EQ(links.Count(), 10) << c.name;
    EXPECT_EQ(links[0].key, "LinkWidth") << c.name;
    EXPECT_EQ(links[1].key, "LinkAlignment") << c.name;
    // Compared by address: the row must edit this item's own effects, not a copy of them.
    EXPECT_EQ(links[9].part, &item->Effects()) << c.name;
  }
}

TEST_F(SearchTest, TheResultLinkStatesChangeOnlyWhatTheirSwitchesSay) {
  auto item = NewSearch(&project, 8);
  claDynamicVariables& d = item->Dyn();
  struct Case {
    const char* name;
    bool hoverBackground, activeBackground;
    qint64 alignment;
    const char* endsWith;
  } cases[] = {
      {"every switch off", false, false, 0, "text-align:left;"},
      {"hover background", true, false, 1, "text-align:center;"},
      {"no alignment", true, true, 3, "text-decoration:none;\n"},
  };
  for (const Case& c : cases) {
    // A new run starts with a fresh stylesheet. Declarations takes the first match, so rules left
    // from the case before could otherwise be read in place of the new ones.
    NewRun(false);
    d.Assign(u"LinkHoverChangeBackground", c.hoverBackground);
    d.Assign(u"LinkActiveChangeBackground", c.activeBackground);
    // 0 and 1 write left and center. 3 writes no text-align at all, so the block then ends with
    // its text-decoration.
    d.Assign(u"LinkAlignment", c.alignment);
    // The call registers the rules in the run's stylesheet and returns the class name. The
    // stylesheet can therefore be read only after it.
    const QString cls = item->ExportResultLink(*html, *site);
    EXPECT_TRUE(cls.startsWith(u"searchFieldResults")) << c.name;
    const QString css = site->Style->ExportStyle();
    const QString plain = Declarations(css, cls);
    const QString hover = Declarations(css, cls + QStringLiteral(":hover"));
    const QString active = Declarations(css, cls + QStringLiteral(":active"));
    ASSERT_FALSE(plain.isEmpty()) << c.name << "\n" << css.toStdString();
    EXPECT_TRUE(plain.trimmed().endsWith(QString::fromLatin1(c.endsWith).trimmed())) << c.name << plain.toStdString();
    // The visited switches are all off, so both link states must repeat the plain block word for
    // word, although a visited colour is stored.
    EXPECT_EQ(Declarations(css, cls + QStringLiteral(":link")), plain) << c.name;
    EXPECT_EQ(Declarations(css, cls + QStringLiteral(":visited")), plain) << c.name;
    EXPECT_TRUE(plain.contains(u"#d9d9d9")) << c.name;
    if (c.hoverBackground) {
      EXPECT_TRUE(hover.contains(u"#969696")) << c.name;
      // Putting the plain colour back in place of the hover colour must give the plain block
      // again, which proves that the background is the only thing that differs.
      EXPECT_EQ(QString(hover).replace(QStringLiteral("#969696"), QStringLiteral("#d9d9d9")), plain) << c.name;
    } else {
      EXPECT_EQ(hover, plain) << c.name;
    }
    EXPECT_EQ(active.contains(u"#4e71f2"), c.activeBackground) << c.name;
    if (!c.hoverBackground && !c.activeBackground) EXPECT_EQ(active, plain) << c.name;  // five alike blocks
  }
  // Two items alike share the class; a different one gets its own.
  NewRun(false);
  // The ids differ between the alike items, so a shared class shows that its name depends on the
  // look and not on the item's id.
  auto twin = NewSearch(&project, 9);
  auto other = NewSearch(&project, 10);
  other->Dyn().Assign(u"LinkBackgroundColor", claColor(1, 2, 3));
  const QString a = twin->ExportResultLink(*html, *site);
  const QString b = NewSearch(&project, 11)->ExportResultLink(*html, *site);
  const QString c = other->ExportResultLink(*html, *site);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

namespace {
struct Written {
  QString markup;
  QString css;
};
}  // namespace

TEST_F(SearchTest, TheMarkupAndBlocksFollowTheFieldsSize) {
  struct Case {
    const char* name;
    qint64 size;
    qint64 type;
    qint64 opacity;
    bool limit;
    // The base name of two files, one with the expected markup and one with the expected
    // stylesheet.
    const char* golden;
  } cases[] = {
      {"list", 14, 0, 80, true, "search_list"},
      {"overlay", 14, 1, 80, true, "search_overlay"},
      {"size 15, opaque overlay, no limit", 15, 1, 100, false, "search_overlay_opaque"},
  };
  for (const Case& c : cases) {
    NewRun(false);
    auto item = NewSearch(&project, 12);
    item->Dyn().Assign(u"FontSizeEnabled", true);
    item->Dyn().Assign(u"FontSize", c.size);
    item->Dyn().Assign(u"Type", c.type);
    item->Dyn().Assign(u"OverlayBackgroundOpacity", c.opacity);
    item->Dyn().Assign(u"HasMaxSearchResults", c.limit);
    // Set in each case, also where the limit is off. There the markup must say 0 and not the
    // stored 12.
    item->Dyn().Assign(u"MaxSearchResults", qint64(12));
    // Holds quotes, angle brackets and an ampersand, which must come out escaped both in the alt
    // attribute and in the visible text.
    item->Dyn().Assign(u"Placeholder", QStringLiteral("Find \"<b>\" & more"));
    // Exporting the item also registers its classes, so this must come before the stylesheet is
    // written out or a rule is looked up.
    const QString markup = ItemMarkup(ItemContent(*item, *html, *site));
    claExpectGolden(GoldenFolder() + QLatin1String(c.golden) + QStringLiteral(".html"), markup + u'\n');
    claExpectGolden(GoldenFolder() + QLatin1String(c.golden) + QStringLiteral(".css"), site->Style->ExportStyle());
    // The sizes, read back from the classes the markup names.
    const qint64 h = c.size / 2;
    // The lookahead passes over searchFieldField, searchFieldDelete and searchFieldResults, which
    // begin alike, and leaves the class of the box itself.
    const QString box = ClassWithPrefix(markup, QStringLiteral("searchField(?![A-Z])"));
    EXPECT_TRUE(Rule(box).contains(QStringLiteral("width:298px;height:%1px;border:1px solid #afafaf;").arg(c.size + 2 * h - 2)))
        << c.name << Rule(box).toStdString();
    // The padding of 7 on both sides and the two border pixels leave 300 - 14 - 2 = 284 for the
    // input at either size.
    EXPECT_TRUE(Rule(ClassWithPrefix(markup, QStringLiteral("searchFieldField"))).contains(QStringLiteral("width:%1px;").arg(300 - 2 * h - 2))) << c.name;
    const QString remove = Rule(ClassWithPrefix(markup, QStringLiteral("searchFieldDelete")));
    // The odd size leads to half a pixel, which must be written with its fraction and not be cut
    // to 6.
    EXPECT_TRUE(remove.contains(c.size == 15 ? QStringLiteral("top:6.5px;") : QStringLiteral("top:6px;"))) << c.name;
    EXPECT_TRUE(markup.contains(QStringLiteral("alt=\"Find &quot;&lt;b&gt;&quot; &amp; more\"> Find &quot;&lt;b&gt;&quot; &amp; more</div>"))) << c.name;
    EXPECT_TRUE(markup.contains(c.limit ? QStringLiteral(" maxSearchResults_12") : QStringLiteral(" maxSearchResults_0"))) << c.name;
    EXPECT_TRUE(markup.contains(QStringLiteral(" linkClass_searchFieldResults"))) << c.name;
    // The list has its own element in the page. The overlay has none there and instead gets its
    // width and class through tokens in the markup.
    EXPECT_EQ(markup.contains(QStringLiteral("id=\"search12Results\"")), c.type == 0) << c.name;
    EXPECT_EQ(markup.contains(QStringLiteral(" resultsFieldWidth_400")), c.type == 1) << c.name;
    EXPECT_EQ(markup.contains(QStringLiteral(" overlayClass_searchResultOverlay")), c.type == 1) << c.name;
    // A page with only the list must not ask for the overlay's helpers, while the overlay needs
    // all three.
    EXPECT_EQ(html->RequiresOverlay, c.type == 1) << c.name;
    EXPECT_EQ(html->RequiresSpinner, c.type == 1) << c.name;
    EXPECT_EQ(html->RequiresCurtain, c.type == 1) << c.name;
  }
}

TEST_F(SearchTest, TheOverlaysOpacityFollowsItsPercentage) {
  struct Case {
    qint64 opacity;
    // 80 must give 0.8 without a trailing zero, which the semicolon in the expected text makes
    // sure of. 0 is a real value and is written, whereas 100 needs no declaration.
    const char* expected;  // empty: no opacity declaration
  } cases[] = {{100, ""}, {99, "opacity:0.99;"}, {80, "opacity:0.8;"}, {0, "opacity:0;"}};
  for (const Case& c : cases) {
    NewRun(false);
    auto item = NewSearch(&project, 13);
    // The overlay's class is named in the markup only for this type, so without it there would be
    // no rule to look up.
    item->Dyn().Assign(u"Type", qint64(1));
    item->Dyn().Assign(u"OverlayBackgroundOpacity", c.opacity);
    const QString markup = ItemContent(*item, *html, *site);
    const QString rule = Rule(ClassWithPrefix(markup, QStringLiteral("searchResultOverlay")));
    ASSERT_FALSE(rule.isEmpty()) << c.opacity;
    EXPECT_TRUE(rule.contains(u"background-color:#000000;")) << rule.toStdString();
    if (c.expected[0] == 0) {
      // The filter's text contains the word opacity too, so this one check rules out both
      // declarations.
      EXPECT_FALSE(rule.contains(u"opacity")) << rule.toStdString();
    } else {
      EXPECT_TRUE(rule.contains(QLatin1String(c.expected))) << rule.toStdString();
      // The filter takes the percentage as it is stored, 80, where the declaration above takes the
      // fraction 0.8.
      EXPECT_TRUE(rule.contains(QStringLiteral("filter:alpha (opacity=%1);").arg(c.opacity))) << rule.toStdString();
    }
  }
}

TEST_F(SearchTest, TwoFieldsOnAPageLinkTheScriptOnceAndKeepTheirOwnIds) {
  auto first = NewSearch(&project, 20);
  auto second = NewSearch(&project, 21);
  // Both items go into the same page object, which has to notice that the second asks for files
  // already linked.
  const QString a = ItemContent(*first, *html, *site);
  const QString b = ItemContent(*second, *html, *site);
  EXPECT_TRUE(a.contains(u"id=\"search20Field\""));
  EXPECT_TRUE(b.contains(u"id=\"search21Field\""));
  // Read after both exports, since each of them may add to the page's head.
  const QString head = html->HeaderCode();
  EXPECT_EQ(head.count(QStringLiteral("search/script.js")), 1) << head.toStdString();
  EXPECT_EQ(head.count(QStringLiteral("search/style.css")), 1) << head.toStdString();
  EXPECT_TRUE(head.contains(QStringLiteral("<script type=\"text/javascript\" src=\"")));
  EXPECT_TRUE(head.contains(QStringLiteral("\" type=\"text/css\" />")));
}

TEST_F(SearchTest, ARunCopiesTheSupportFolderAndWritesTheIndexOnceReplacingAnOlderOne) {
  page->Dyn().Assign(u"MenuTitle", QStringLiteral("Home"));
  const QString folder = site->GetSupportFolder() + QStringLiteral("/search");
  QDir().mkpath(folder + QStringLiteral("/indexes"));
  // Stands for an index left by an earlier build. Its line has the index's form: address, title
  // and text with tabs between them.
  WriteFile(folder + QStringLiteral("/indexes/website.txt"), "/stale.html\tOld\tgone");
  auto item = NewSearch(&project, 30);
  // Exporting the item copies the support folder and lets the run know that it has a search. The
  // index itself is left to the call below.
  ItemContent(*item, *html, *site);
  // The index reads every page: it is written once the pages are.
  claItemSearch::ExportSearchIndex(*site);
  for (const char* name : {"script.js", "style.css", "searchIcon.svg", "closeWidget.svg", "indexes/indexList.php"})
    EXPECT_EQ(Read(folder + u'/' + QLatin1String(name)), Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/search/") + QLatin1String(name)))
        << name;
  const QByteArray index = Read(folder + QStringLiteral("/indexes/website.txt"));
  EXPECT_FALSE(index.contains("stale")) << index.constData();
  EXPECT_TRUE(index.startsWith("/\tHome")) << index.constData();  // the start page, as a short path

  // A later item of the same run leaves the index as the first one wrote it.
  WriteFile(folder + QStringLiteral("/indexes/website.txt"), "mark");
  auto later = NewSearch(&project, 31);
  ItemContent(*later, *html, *site);
  // The marker would be gone if exporting the second item had written the index or copied over it.
  EXPECT_EQ(Read(folder + QStringLiteral("/indexes/website.txt")), "mark");

  // A preview takes the preview folder and lists the index itself.
  NewRun(true);
  auto preview = NewSearch(&project, 32);
  const QString markup = ItemContent(*preview, *html, *site);
  claItemSearch::ExportSearchIndex(*site);
  const QString previewFolder = site->GetSupportFolder() + QStringLiteral("/search");
  EXPECT_EQ(Read(previewFolder + QStringLiteral("/script.js")), Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/search/script.js")));
  // In a build this file is a script that the server runs to list the index. A preview is opened
  // from its files, where no PHP runs, so it must already hold the plain answer.
  EXPECT_EQ(Read(previewFolder + QStringLiteral("/indexes/indexList.php")), "website.txt");
  // The start page goes by its file name here: the short path "/" needs a server to turn it into
  // index.html.
  EXPECT_TRUE(Read(previewFolder + QStringLiteral("/indexes/website.txt")).startsWith("/index.html\tHome"));
}

TEST_F(SearchTest, TheIndexIsWrittenInTheProjectsCharacterSet) {
  // With this setting the files are written in a single-byte character set instead of UTF-8.
  project.Dyn().Assign(u"CodeFileEncoding", qint64(1));
  page->Dyn().Assign(u"MenuTitle", QStringLiteral("Müller"));
  auto item = NewSearch(&project, 33);
  ItemContent(*item, *html, *site);
  claItemSearch::ExportSearchIndex(*site);
  const QByteArray index = Read(site->GetSupportFolder() + QStringLiteral("/search/indexes/website.txt"));
  // The letter ü must be the one byte FC, where UTF-8 would write C3 BC. The escape ends before
  // the "l", which is no hexadecimal digit.
  EXPECT_TRUE(index.contains("\tM\xfcller")) << index.toHex().constData();
}

// The index is written after the pages, dated by the first search item the run exported, not by a
// later one; a run that exported none writes no index.
TEST_F(SearchTest, TheIndexIsDatedByTheRunsFirstSearchItemAndOnlyWhenOneWasExported) {
  const QString index = site->GetSupportFolder() + QStringLiteral("/search/indexes/website.txt");
  // No search item has been exported in this run yet, so the call must return without creating the
  // file.
  claItemSearch::ExportSearchIndex(*site);
  EXPECT_FALSE(QFile::exists(index));

  auto first = NewSearch(&project, 40);
  first->Dyn().Assign(u"ModificationDate", claDate{1600000000.0});
  auto later = NewSearch(&project, 41);
  // The later item also has the later date, so an index dated by the last export or by the newest
  // item would fail the check at the end.
  later->Dyn().Assign(u"ModificationDate", claDate{1650000000.0});
  ItemContent(*first, *html, *site);
  ItemContent(*later, *html, *site);
  EXPECT_FALSE(QFile::exists(index)) << "the pages write no index";
  claItemSearch::ExportSearchIndex(*site);
  ASSERT_TRUE(QFile::exists(index));
  // The item's date is in seconds since 1970 and must become the file's modification time, not the
  // time at which the test runs.
  EXPECT_EQ(QFileInfo(index).lastModified().toSecsSinceEpoch(), 1600000000);
}
