// The cart's property sheet from the order options on: the additional texts and the PHP note, the
// button section of either button type, the curtain and the store window's texts.
#include "claShopFixture.h"

#include "claBackground.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"

#include "claMedia.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {
// The rows of the section titled by `titleKey`: caption keys, "-" for a separator, "<part>" for a
// part's rows, each with a letter for its kind where it matters (T text dialog, S slider colour,
// C colour, P PHP note).
QStringList Rows(claItemCart& cart, const char* titleKey) {
  claPropertySections sections;
  cart.CallBuildPropertiesSelected(&sections);
  for (qsizetype i = 1; i <= sections.Count(); ++i) {
    if (sections.Section(i)->caption != Multilingual::GetString(QString::fromLatin1(titleKey))) continue;
    QStringList out;
    for (const claPropertyRow& r : sections.Section(i)->rows.Rows()) {
      using K = claPropertyRow::Kind;
      if (r.kind == K::Line) out << QStringLiteral("-");
      else if (r.kind == K::PartRows) out << QStringLiteral("<part>");
      else if (r.kind == K::TextAreaButton) out << QStringLiteral("T ") + r.captionKey;
      else if (r.kind == K::SliderColor) out << QStringLiteral("S ") + r.captionKey;
      else if (r.kind == K::Color) out << QStringLiteral("C ") + r.captionKey;
      else if (r.kind == K::PhpMessage) out << QStringLiteral("P ") + r.captionKey;
      else out << r.captionKey;
    }
    return out;
  }
  ADD_FAILURE() << "no section " << titleKey;
  return {};
}
}  // namespace

TEST(CartSheet, TheButtonSectionShowsTheRowsOfItsType) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  claCartProperties& shop = cart->GetCartProperties();
  const struct {
    qint64 type;
    bool ownPicture;
    QStringList rows;
  } cases[] = {
      {0, false, {"CartPropertyButtonType", "CartPropertyStringButtonCheckout", "CartPropertyButtonAnimation",
                  "S CartPropertyButtonBadgeColor", "C CartPropertyButtonBadgeFontColor", "-", "CartPropertyButtonPictureId"}},
      {0, true, {"CartPropertyButtonType", "CartPropertyStringButtonCheckout", "CartPropertyButtonAnimation",
                 "S CartPropertyButtonBadgeColor", "C CartPropertyButtonBadgeFontColor", "-", "CartPropertyButtonPictureId",
                 "<part>"}},
      {1, false, {"CartPropertyButtonType", "CartPropertyButtonFont", "CartPropertyStringButtonCartItems",
                  "CartPropertyStringButtonCartItems1", "CartPropertyStringButtonCheckout", "CartPropertyButtonAnimation"}},
      // A type the sheet does not offer shows the rows of neither.
      {2, false, {"CartPropertyButtonType", "CartPropertyStringButtonCheckout", "CartPropertyButtonAnimation"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    shop.Dyn()->Assign(shop.KeyOf(u"ButtonType"), c.type);
    shop.Dyn()->Assign(shop.KeyOf(u"HasButtonPicture"), c.ownPicture);
    EXPECT_EQ(Rows(*cart, "CartPropertyButton"), c.rows);
  }
}

TEST(CartSheet, TheOrderOptionsEndWithTheAdditionalTextsAndThePhpNote) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  const QStringList rows = Rows(*cart, "CartPropertyPayments");
  ASSERT_GE(rows.size(), 4);
  EXPECT_EQ(rows.mid(rows.size() - 4),
            (QStringList{"T CartPropertyTextInCart", "T CartPropertyTextInOrderSummary", "T CartPropertyOrderConfirmation",
                         "P PhpMessage"}));
}

TEST(CartSheet, TheCurtainsOpacityIsSetApartOnlyFromAPicture) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  claCartProperties& shop = cart->GetCartProperties();
  const QString picture = shop.CurtainBackground().KeyOf(u"HasBackgroundImage");
  for (bool hasPicture : {false, true}) {
    SCOPED_TRACE(hasPicture);
    shop.Dyn()->Assign(picture, hasPicture);
    QStringList expected{"<part>"};
    if (hasPicture) expected << QStringLiteral("-");
    expected << QStringLiteral("CartPropertyCurtainBackgroundOpacity");
    EXPECT_EQ(Rows(*cart, "CartPropertyPageBackground"), expected);
  }
}

TEST(CartSheet, TheTextsSectionHoldsTheStoreLookThenEveryInterfaceText) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  const QStringList rows = Rows(*cart, "CartPropertyUserInterface");
  const QStringList look{"<part>", "-", "<part>", "-", "<part>", "-", "CartPropertyStoreFont", "-"};
  ASSERT_EQ(rows.size(), look.size() + 38);
  EXPECT_EQ(rows.mid(0, look.size()), look);
  const QStringList texts = rows.mid(look.size());
  EXPECT_EQ(texts.count(QStringLiteral("-")), 1);
  EXPECT_EQ(texts.indexOf(QStringLiteral("-")), 26) << "the separator follows the date format";
  EXPECT_EQ(texts[25], QStringLiteral("CartPropertyDateFormat"));
  EXPECT_EQ(texts[0], QStringLiteral("CartPropertyStringItems"));
  EXPECT_EQ(texts.mid(33), (QStringList{"C CartPropertyCartBackgroundColor", "CartPropertyStringConditions",
                                        "CartPropertyStringAdditionalConditions", "CartPropertyStringContinuePaypal",
                                        "CartPropertyDiscount"}));
}

// Regression: a picture button asked for the picture's size rounded up (151 x 61 for a 301 x 121
// picture in a retina project) while it drew it truncated (150 x 60), so the item stood a pixel
// larger than what it showed. Both are truncated now.
TEST(CartSheet, APictureButtonAsksForTheSizeItDraws) {
  claShopFixture f;
  claItemCart* cart = f.AddCart(f.AddPage(QStringLiteral("index")));
  claCartProperties& shop = cart->GetCartProperties();
  const struct {
    bool retina;
    int width, height;
    qint64 minWidth, minHeight;
  } cases[] = {{true, 301, 121, 150, 60}, {true, 300, 120, 150, 60}, {false, 301, 121, 301, 121}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    f.project->Dyn().Assign(u"Retina", c.retina);
    QImage picture(c.width, c.height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const qint64 id = f.project->Media().InsertMedia(png, QStringLiteral("button.png"), picture, QString());
    shop.Dyn()->Assign(shop.KeyOf(u"ButtonType"), qint64(0));
    shop.Dyn()->Assign(shop.KeyOf(u"HasButtonPicture"), true);
    shop.Dyn()->Assign(shop.KeyOf(u"ButtonPictureId"), id);
    cart->CallCalculateMinMax();
    EXPECT_EQ(cart->MinWidth, c.minWidth);
    EXPECT_EQ(cart->MinHeight, c.minHeight);
  }
}
