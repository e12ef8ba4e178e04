// The product item's model: the defaults a new product starts with and the ids and names it is
// given when it is bound to a project.
#include "claShopFixture.h"

#include "claItemProduct.h"
#include "claMedia.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

#include <gtest/gtest.h>

TEST(ProductModel, ANewProductStartsAsAWhiteBoldCentredBuyButton) {
  claShopFixture f;
  auto product = claPageItem::New<claItemProduct>(nullptr, nullptr, 0);
  const claDynamicVariables& d = product->Dyn();
  EXPECT_EQ(d.GetInt(u"CaptionPaddingTop"), 6);
  EXPECT_EQ(d.GetInt(u"Alignment"), 1);
  EXPECT_TRUE(d.GetBool(u"FontStyleEnabled"));
  EXPECT_TRUE(d.GetBool(u"FontBold"));
  EXPECT_TRUE(d.GetBool(u"FontColorEnabled"));
  EXPECT_EQ(d.GetColor(u"FontColor"), claColor(255, 255, 255));
  EXPECT_DOUBLE_EQ(d.GetDouble(u"Price"), 9.9);
  EXPECT_EQ(d.GetString(u"Label"), Multilingual::GetString(QStringLiteral("ProductDefaultLabel")));
  EXPECT_TRUE(d.GetString(u"Name").isEmpty()) << "named when it is bound to a project";
  EXPECT_TRUE(d.GetString(u"ProductId").isEmpty());
  EXPECT_FALSE(d.GetBool(u"HasTax"));
  // The tax table keeps its rows apart by CR, whatever line end the language text has.
  EXPECT_FALSE(d.GetString(u"Tax").contains(u'\n'));
  EXPECT_EQ(d.GetString(u"Tax").split(u'\r').size(), 3);
  EXPECT_FALSE(d.GetBool(u"HasButtonPicture"));
  for (const char16_t* key : {u"ButtonPictureId", u"ButtonPictureHoverPicture", u"ButtonPictureActivePicture"})
    EXPECT_EQ(d.GetInt(key), 0);
}

// Ids and names come from the project's counter, which only ever rises.
TEST(ProductModel, BindingGivesTheNextNumberedIdAndNameAndTheCounterNeverFalls) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  claItemProduct* first = f.Add<claItemProduct>("Product", page, 0, 0, 136, 26);
  claItemProduct* second = f.Add<claItemProduct>("Product", page, 0, 40, 136, 26);
  const auto idAndName = [](const claItemProduct* p) -> QString {
    return p->Dyn().GetString(u"ProductId") + u'|' + p->Dyn().GetString(u"Name");
  };
  EXPECT_EQ(idAndName(first), QStringLiteral("PRO-1|Product 1"));
  EXPECT_EQ(idAndName(second), QStringLiteral("PRO-2|Product 2"));
  // Binding again changes nothing while both are set.
  second->CallSetBase(f.project.get());
  EXPECT_EQ(idAndName(second), QStringLiteral("PRO-2|Product 2"));
  EXPECT_EQ(f.project->Dyn().GetInt(u"ProductCounter"), 2);

  const struct {
    const char* name;
    const char* id;
    const char* label;
    const char* expected;
  } rebinds[] = {
      {"an emptied id takes the next number, the name stays", "", "Green tea", "PRO-3|Green tea"},
      {"an emptied name takes the next number, the id stays", "TEA", "", "TEA|Product 4"},
  };
  for (const auto& r : rebinds) {
    SCOPED_TRACE(r.name);
    first->Dyn().Assign(u"ProductId", QString::fromLatin1(r.id));
    first->Dyn().Assign(u"Name", QString::fromLatin1(r.label));
    first->CallSetBase(f.project.get());
    EXPECT_EQ(idAndName(first), QString::fromLatin1(r.expected));
  }
  claItemProduct* third = f.Add<claItemProduct>("Product", page, 0, 80, 136, 26);
  EXPECT_EQ(idAndName(third), QStringLiteral("PRO-5|Product 5"));
}

// The button's size rule, which the drawing and the size limits share: the built-in 136 by 26, or
// the own picture at its pixel size, halved in a high-resolution project and for an SVG.
TEST(ProductSizing, TheMinimumSizeIsTheButtonsByItsPictureAndTheProjectsResolution) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  const auto png = [&](int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return f.project->Media().InsertMedia(bytes, QStringLiteral("buy.png"), picture, QString());
  };
  const qint64 picture = png(201, 80);
  const QByteArray svgBytes(
      "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"30\"><rect width=\"120\" height=\"30\"/></svg>");
  const qint64 svg = f.project->Media().InsertMedia(svgBytes, QStringLiteral("buy.svg"), QImage(), QString());
  const struct {
    const char* name;
    bool hasPicture;
    qint64 pictureId;
    bool retina;
    QSize expected;
  } rows[] = {
      {"the built-in button", false, 0, false, {136, 26}},
      {"a picture that is not switched on", false, picture, false, {136, 26}},
      {"a PNG", true, picture, false, {201, 80}},
      {"a PNG in a high-resolution project, cut toward zero", true, picture, true, {100, 40}},
      {"an SVG, at its declared size", true, svg, false, {120, 30}},
      {"a picture the library does not hold", true, 999, false, {136, 26}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    f.project->Dyn().Assign(u"Retina", row.retina);
    claItemProduct* product = f.Add<claItemProduct>("Product", page, 0, 0, 300, 100);
    product->Dyn().Assign(u"HasButtonPicture", row.hasPicture);
    product->Dyn().Assign(u"ButtonPictureId", row.pictureId);
    product->CallCalculateMinMax();
    EXPECT_EQ(QSize(int(product->MinWidth), int(product->MinHeight)), row.expected);
    // A larger item keeps its size; the button stays its own.
    EXPECT_EQ(product->Dyn().GetInt(u"Width"), 300);
    EXPECT_EQ(product->Dyn().GetInt(u"Height"), 100);
  }
}

// The panel of a selected product: its product section and its button section, the button
// effects only while the own picture is switched on.
TEST(ProductPanel, TwoSectionsAndTheEffectsRowsFollowTheOwnPictureSwitch) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  claItemProduct* product = f.Add<claItemProduct>("Product", page, 0, 0, 136, 26);
  const auto keys = [](const claPropertySections& s, qsizetype section) {
    QStringList out;
    for (const claPropertyRow& r : s.Section(section)->rows.Rows())
      if (!r.key.isEmpty()) out << r.key;
    return out;
  };
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "own picture" : "built-in button");
    product->Dyn().Assign(u"HasButtonPicture", own);
    claPropertySections panel;
    product->CallBuildPropertiesSelected(&panel);
    ASSERT_EQ(panel.Count(), 3);  // the item's common section first, sections counted from 1
    EXPECT_EQ(panel.Section(2)->caption, Multilingual::GetString(QStringLiteral("ProductPropertyProduct")));
    EXPECT_EQ(panel.Section(3)->caption, Multilingual::GetString(QStringLiteral("ProductPropertyButton")));
    EXPECT_EQ(keys(panel, 2), (QStringList{"ProductId", "Name", "Price", "HasTax", "Label", "Alignment"}));
    // The caption's text style and the PHP notice, which edit no key of their own.
    QList<claPropertyRow::Kind> kinds;
    for (const claPropertyRow& r : panel.Section(2)->rows.Rows()) kinds << r.kind;
    EXPECT_TRUE(kinds.contains(claPropertyRow::Kind::FontButton));
    EXPECT_TRUE(kinds.contains(claPropertyRow::Kind::PhpMessage));
    const QStringList button = keys(panel, 3);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_EQ(button.front(), QStringLiteral("ButtonPictureId"));
    // The button effects' rows (the mouse-over and mouse-down pictures) come behind the picture.
    EXPECT_EQ(panel.Section(3)->rows.Rows().size() > 1, own);
  }
  // The id row takes an identifier (the text editor drops what an id may not hold), the price row
  // a number with two decimals.
  claPropertySections panel;
  product->CallBuildPropertiesSelected(&panel);
  int typed = 0;
  for (const claPropertyRow& row : panel.Section(2)->rows.Rows()) {
    if (row.key == u"ProductId") {
      EXPECT_EQ(row.textType, claPropertyRow::TypeIdentifier);
      ++typed;
    }
    if (row.key == u"Price") {
      EXPECT_EQ(row.textType, claPropertyRow::TypeDecimal);
      ++typed;
    }
  }
  EXPECT_EQ(typed, 2);
}
