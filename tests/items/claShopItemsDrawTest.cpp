// The shop's items on the canvas: the cart's text button (the lines it draws, where, in which
// style, and the size it asks for) and the product's built-in button with its caption.
#include "claShopFixture.h"

#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>

namespace {
// Keeps every line drawn, with its place and its width in the font it was drawn in.
class RecordingGraphics : public claGraphics {
 public:
  struct Line {
    QString text;
    qint64 x, y;
    double width;
    claColor color;
    bool bold;
  };
  explicit RecordingGraphics(QPainter& p) : claGraphics(p, 1.0) {}
  void DrawString(const QString& text, qint64 x, qint64 y, qint64, bool) override {
    lines.push_back({text, x, y, StringWidth(text), ForeColor, Bold});
  }
  void FillRoundRect(qint64 x, qint64 y, qint64 width, qint64 height, qint64 arcWidth, qint64 arcHeight) override {
    boxes.push_back({x, y, width, height, arcWidth, arcHeight, ForeColor});
  }
  struct Box {
    qint64 x, y, width, height, arcWidth, arcHeight;
    claColor color;
  };
  std::vector<Line> lines;
  std::vector<Box> boxes;
};

struct TextButton : claShopFixture {
  claItemCart* cart = AddCart(AddPage(QStringLiteral("index")));
  claCartProperties& shop = cart->GetCartProperties();
  claDynamicVariables& d = *shop.Dyn();

  TextButton() {
    d.Assign(shop.KeyOf(u"ButtonType"), qint64(1));
    d.Assign(shop.KeyOf(u"StringButtonCartItems"), QStringLiteral("%s items, %s"));
    d.Assign(shop.KeyOf(u"StringButtonCheckout"), QStringLiteral("Checkout"));
    d.Assign(shop.KeyOf(u"Currency"), QStringLiteral("€"));
    d.Assign(shop.KeyOf(u"DecimalPoint"), QStringLiteral(","));
    Set(shop.ButtonFont(), claFont::kSizeEnabled, true);
    Set(shop.ButtonFont(), claFont::kSize, qint64(16));
    Set(shop.ButtonFont(), claFont::kLineSpaceEnabled, true);
    Set(shop.ButtonFont(), claFont::kLineSpace, qint64(4));
  }
  void Set(const claFont& font, const char16_t* key, const claValue& value) { d.Assign(font.KeyOf(key), value); }
  std::vector<RecordingGraphics::Line> Draw(qint64 x, qint64 y, qint64 width) {
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    RecordingGraphics g(painter);
    cart->CallUpdate(g, x, y, width, 10, false);
    return g.lines;
  }
};
}  // namespace

TEST(CartTextButton, DrawsTheEmptyCartAndTheCheckoutLineWhereTheAlignmentPutsThem) {
  const struct {
    qint64 alignment;
    const char* name;
  } alignments[] = {{0, "left"}, {1, "centred"}, {2, "right"}, {3, "justified"}};
  for (const auto& a : alignments) {
    SCOPED_TRACE(a.name);
    TextButton f;
    f.Set(f.shop.ButtonFont(), claFont::kAlignmentEnabled, true);
    f.Set(f.shop.ButtonFont(), claFont::kAlignment, a.alignment);
    const auto lines = f.Draw(20, 30, 200);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("0 items, 0,00 €"));
    EXPECT_EQ(lines[1].text, QStringLiteral("Checkout"));
    // Baselines one size below the top, the checkout one line advance (size + spacing) lower.
    EXPECT_EQ(lines[0].y, 30 + 16);
    EXPECT_EQ(lines[1].y, 30 + 20 + 16);
    for (const auto& line : lines) {
      const double free = 200 - line.width;
      const qint64 left = a.alignment == 1 ? qint64(free * 0.5) : a.alignment == 2 ? qint64(free) : 0;
      EXPECT_EQ(line.x, 20 + left) << line.text.toStdString();
    }
  }
}

// The editor shows the empty cart as the built page does, whatever the shop's currency and
// decimal point: amount first, then the currency.
TEST(CartTextButton, TheEmptyCartReadsInTheEditorAsOnTheBuiltPage) {
  const struct {
    const char* currency;
    const char* point;
    const char* reads;
  } shops[] = {{"€", ",", "0 items, 0,00 €"}, {"CHF", ".", "0 items, 0.00 CHF"}, {"US$", ".", "0 items, 0.00 US$"}};
  for (const auto& shop : shops) {
    SCOPED_TRACE(shop.currency);
    TextButton f;
    f.d.Assign(f.shop.KeyOf(u"Currency"), QString::fromUtf8(shop.currency));
    f.d.Assign(f.shop.KeyOf(u"DecimalPoint"), QString::fromUtf8(shop.point));
    f.d.Assign(f.shop.KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    const auto lines = f.Draw(0, 0, 300);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text.toStdString(), shop.reads);

    ASSERT_TRUE(f.Build()) << f.host.reports.join(u'\n').toStdString();
    const QString html = QString::fromUtf8(f.Read(f.Out() + QStringLiteral("/index.html")));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("class=\"shoppingCart shoppingCartText [^\"]*\"[^>]*>([^<]*)</div>")).match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_EQ(QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText().toStdString(), lines[0].text.toStdString());
  }
}

TEST(CartTextButton, TheCheckoutLineTakesTheLinkStylesThenTheProjectsThenTheButtons) {
  TextButton f;
  claFont& projectLink = *f.project->FontTemplates().GetFont(claFontTemplates::kLink);
  claDynamicVariables& link = *projectLink.Dyn();
  link.Assign(projectLink.KeyOf(claFont::kColorEnabled), true);
  link.Assign(projectLink.KeyOf(claFont::kColor), claColor(0, 0, 255));
  f.Set(f.shop.ButtonFont(), claFont::kStyleEnabled, true);
  f.Set(f.shop.ButtonFont(), claFont::kBold, true);
  f.Set(f.shop.LinkFont(), claFont::kSizeEnabled, true);
  f.Set(f.shop.LinkFont(), claFont::kSize, qint64(10));
  projectLink.ParentFont = nullptr;
  const claFont* linkParent = f.shop.LinkFont().ParentFont;
  const auto lines = f.Draw(0, 0, 300);
  ASSERT_EQ(lines.size(), 2u);
  // The checkout baseline: one button line advance, then the link style's own size.
  EXPECT_EQ(lines[1].y, 20 + 10);
  EXPECT_EQ(lines[1].color, claColor(0, 0, 255)) << "the project's link colour";
  EXPECT_NE(lines[0].color, claColor(0, 0, 255));
  EXPECT_FALSE(lines[1].bold) << "the project's link style sets the style group (underlined, not bold)";
  EXPECT_TRUE(lines[0].bold);
  // The project's link style is shared by every text and by builds: drawing leaves it as it was.
  EXPECT_EQ(projectLink.ParentFont, nullptr);
  EXPECT_EQ(f.shop.LinkFont().ParentFont, linkParent);
}

TEST(CartTextButton, AsksForTheWidthOfItsWidestLineInItsWholeStyleAndTwoLineHeights) {
  TextButton f;
  f.cart->CallCalculateMinMax();
  EXPECT_EQ(f.cart->MinHeight, 40);  // two lines of 16 + 4
  const qint64 regular = f.cart->MinWidth;
  EXPECT_GT(regular, 0);
  f.Set(f.shop.ButtonFont(), claFont::kStyleEnabled, true);
  f.Set(f.shop.ButtonFont(), claFont::kBold, true);
  f.cart->CallCalculateMinMax();
  EXPECT_GT(f.cart->MinWidth, regular) << "bold letters are wider";
  // A checkout caption longer than the item line decides the width.
  f.d.Assign(f.shop.KeyOf(u"StringButtonCheckout"), QStringLiteral("Go on to the checkout and pay for everything"));
  f.cart->CallCalculateMinMax();
  EXPECT_GT(f.cart->MinWidth, 2 * regular);
  // A caption of two lines asks for three.
  f.d.Assign(f.shop.KeyOf(u"StringButtonCartItems"), QStringLiteral("%s items\n%s"));
  f.cart->CallCalculateMinMax();
  EXPECT_EQ(f.cart->MinHeight, 60);
  const auto lines = f.Draw(0, 0, 300);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].text, QStringLiteral("0,00 €"));
  EXPECT_EQ(lines[2].y - lines[1].y, 20);
}

// The caption is placed in the button, not in the item's box, which may be wider.
TEST(ProductButton, TheBuiltInButtonIsAGreyPillAndItsCaptionSitsByTheAlignment) {
  claShopFixture f;
  claItemProduct* product = f.AddProduct(f.AddPage(QStringLiteral("index")), QStringLiteral("PRO-1"), QStringLiteral("Tea"), 2);
  claDynamicVariables& d = product->Dyn();
  d.Assign(u"Label", QStringLiteral("Buy"));
  d.Assign(u"CaptionPaddingLeft", qint64(10));
  d.Assign(u"CaptionPaddingRight", qint64(20));
  const struct {
    qint64 alignment;
    std::function<qint64(double)> offset;  // from the caption's width
  } cases[] = {
      {0, [](double) { return qint64(10); }},
      {1, [](double t) { return qint64((136.0 - 10 - 20 - t) * 0.5 + 10); }},
      {2, [](double t) { return qint64(136.0 - 20 - t); }},
      {7, [](double) { return qint64(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    d.Assign(u"Alignment", c.alignment);
    QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    RecordingGraphics g(painter);
    product->CallUpdate(g, 5, 7, 300, 60, false);
    ASSERT_EQ(g.boxes.size(), 1u);
    const auto& box = g.boxes[0];
    EXPECT_EQ(std::tuple(box.width, box.height, box.arcWidth, box.arcHeight), std::tuple(136, 26, 26, 26));
    EXPECT_EQ(box.color, claColor(0x97, 0x97, 0x97));
    ASSERT_EQ(g.lines.size(), 1u);
    EXPECT_EQ(g.lines[0].text, QStringLiteral("Buy"));
    EXPECT_EQ(g.lines[0].x - box.x, c.offset(g.lines[0].width));
  }
}

// A German buy button once wrapped "In den Warenkorb" in a button sized for "Add to cart": in
// every language the program ships, and for a label longer than any of them, the built-in button
// is as wide and tall as its caption and the item asks for that size.
TEST(ProductButton, TheBuiltInButtonHoldsItsLabelInEveryLanguage) {
  claShopFixture f;
  claItemProduct* product = f.AddProduct(f.AddPage(QStringLiteral("index")), QStringLiteral("PRO-1"), QStringLiteral("Tea"), 2);
  claDynamicVariables& d = product->Dyn();
  const QDir languages(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  QStringList labels;
  for (const QString& language : languages.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    Multilingual::LoadLanguageFile(languages.filePath(language + QStringLiteral("/strings.txt")));
    labels << Multilingual::GetString(QStringLiteral("ProductDefaultLabel"));
  }
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  ASSERT_GE(labels.size(), 2);
  ASSERT_TRUE(labels.contains(QStringLiteral("In den Warenkorb")));
  labels << QStringLiteral("In den Warenkorb legen und weiter einkaufen") << QStringLiteral("Jetzt<br>kaufen");
  for (const QString& label : labels) {
    SCOPED_TRACE(label.toStdString());
    d.Assign(u"Label", label);
    for (qint64 alignment : {0, 1, 2}) {
      d.Assign(u"Alignment", alignment);
      QImage image(800, 200, QImage::Format_ARGB32_Premultiplied);
      QPainter painter(&image);
      RecordingGraphics g(painter);
      product->CallUpdate(g, 5, 7, 136, 180, false);
      ASSERT_EQ(g.boxes.size(), 1u);
      const auto& box = g.boxes[0];
      ASSERT_FALSE(g.lines.empty());
      for (const auto& line : g.lines) {
        EXPECT_GE(line.x, box.x) << line.text.toStdString();
        EXPECT_LE(double(line.x) + line.width, double(box.x + box.width)) << line.text.toStdString();
        EXPECT_LE(line.y, box.y + box.height) << "the baseline lies in the button";
      }
      product->CallCalculateMinMax();
      EXPECT_GE(d.GetInt(u"Width"), box.width) << "the item's frame holds the button";
      EXPECT_GE(d.GetInt(u"Height"), box.height);
    }
  }
}
