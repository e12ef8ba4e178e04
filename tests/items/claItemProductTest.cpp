// The product item's model: the defaults a new product starts with and the ids and names it is
// given when it is bound to a project.
#include "claShopFixture.h"

#include "claItemProduct.h"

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
