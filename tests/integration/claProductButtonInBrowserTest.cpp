// A buy button whose caption is wider than its frame may become (the widening stops at the
// area's edge and short of the item beside it) holds its caption inside the frame: broken
// between its words, after a hyphen as a page breaks a word, and a piece longer than a line
// inside it. The editor draws those lines in the frame, and a visitor's browser shows the very
// same lines inside the same box.
#include "claBrowserProbe.h"
#include "claColor.h"
#include "claGraphics.h"
#include "claItemGrowth.h"
#include "claShopFixture.h"
#include "claTestTools.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using claItemGrowth::Box;

class RecordingGraphics : public claGraphics {
 public:
  struct Line {
    QString text;
    qint64 x;
    double width;
  };
  explicit RecordingGraphics(QPainter& p) : claGraphics(p, 1.0) {}
  void DrawString(const QString& text, qint64 x, qint64, qint64, bool) override {
    lines.push_back({text, x, StringWidth(text)});
  }
  void FillRoundRect(qint64 x, qint64 y, qint64 width, qint64 height, qint64, qint64) override {
    boxes.push_back({x, y, width, height});
  }
  std::vector<Line> lines;
  std::vector<Box> boxes;
};

struct Case {
  const char* name;
  const char* label;
  qint64 areaWidth;
  qint64 left;
  qint64 besideAt;      // the left edge of a block beside the button; 0: none
  bool staysOneLine;    // the caption fits the room: the frame widens and keeps it on one line
  bool atBreaks = false;  // every line ends at a blank or where a page's line may end inside a word
  qint64 width = 0;       // the frame's width as the owner left it; 0: the new product's
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ProductButtonFit : public ::testing::TestWithParam<Case>, public claShopFixture {
 public:
  claPage* index = nullptr;
  claItemProduct* product = nullptr;

  void SetUp() override {
    const Case& c = GetParam();
    index = claSiteFixtures::AddPage(*project, 0, QStringLiteral("index"), QStringLiteral("index"));
    claSiteFixtures::AddArea(*project, *index, c.areaWidth, 400);
    AddCart(index)->Dyn().Assign(u"Left", c.areaWidth - 60);
    product = AddProduct(index, QStringLiteral("PRO-1"), QStringLiteral("Tea"), 4.5, 100);
    product->Dyn().Assign(u"Left", c.left);
    product->Dyn().Assign(u"Label", QString::fromUtf8(c.label));
    if (c.width > 0) product->Dyn().Assign(u"Width", c.width);
    if (c.besideAt > 0) claSiteFixtures::AddItem(*project, AreaOf(index), 0, c.besideAt, 90, 60, 60, claColor(200, 0, 0));
    claDynamicVariables& d = *Shop().Dyn();
    d.Assign(Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    d.Assign(Shop().KeyOf(u"Countries"), QStringLiteral("Germany\t4.90\t50\tDE"));
    // The fit an open and a build make.
    claItemGrowth::FitAll(*project);
  }
  Box Frame() const {
    const claPageItem::FrameBox f = product->OuterFrame();
    return {f.left, f.top, f.width, f.height};
  }
  struct Drawn {
    std::vector<RecordingGraphics::Line> lines;
    std::vector<Box> boxes;
  };
  // The button as the editor's canvas draws it in its frame.
  Drawn Draw() {
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    RecordingGraphics g(painter);
    product->Draw(g, 0, 0, false);
    return {g.lines, g.boxes};
  }
  static QString Letters(const QString& text) { return QString(text).remove(QStringLiteral("<br>")).remove(u' '); }
};

}  // namespace

TEST_P(ProductButtonFit, TheEditorDrawsTheCaptionInsideTheFrame) {
  const Case& c = GetParam();
  const Box frame = Frame();
  EXPECT_LE(frame.Right(), c.areaWidth) << "the frame stays in its area";
  if (c.besideAt > 0) {
    EXPECT_LE(frame.Right(), c.besideAt) << "and short of the block beside it";
  }
  const Drawn g = Draw();
  ASSERT_EQ(g.boxes.size(), 1u);
  const Box button = g.boxes[0];
  EXPECT_GE(button.left, frame.left);
  EXPECT_LE(button.Right(), frame.Right()) << "the button is drawn inside its frame";
  EXPECT_LE(button.Bottom(), frame.Bottom());
  ASSERT_FALSE(g.lines.empty());
  QString shown;
  for (const auto& line : g.lines) {
    EXPECT_GE(line.x, button.left) << line.text.toStdString();
    EXPECT_LE(double(line.x) + line.width, double(button.Right())) << line.text.toStdString();
    shown += line.text;
  }
  EXPECT_EQ(Letters(shown), Letters(QString::fromUtf8(c.label))) << "every letter is shown, none twice";
  EXPECT_EQ(g.lines.size() == 1, c.staysOneLine) << "a caption wraps only when the room is too small";
  if (c.atBreaks) {
    // As the browser breaks such words: after a hyphen, not after a slash or a full stop, nor
    // between two letters while a line holds the piece up to the next hyphen.
    const QString label = QString::fromUtf8(c.label);
    qsizetype end = 0;
    for (const auto& line : g.lines) {
      const qsizetype at = label.indexOf(line.text, end);
      ASSERT_GE(at, end) << line.text.toStdString();
      end = at + line.text.size();
      EXPECT_TRUE(end == label.size() || label.at(end) == u' ' || label.at(end - 1) == u'-')
          << line.text.toStdString() << ": ends inside a piece of its word";
    }
  }
  EXPECT_EQ(claItemGrowth::FitAll(*project), 0) << "the frame holds the wrapped caption";
}

TEST_P(ProductButtonFit, TheBrowserShowsTheEditorsLinesInsideTheSameFrame) {
  SOLVANTO_REQUIRE_CHROMIUM();
  const Case& c = GetParam();
  const Drawn g = Draw();
  QStringList drawn;
  for (const auto& line : g.lines) drawn << line.text;
  const Box frame = Frame();
  ASSERT_TRUE(Build()) << host.reports.join(u'\n').toStdString();
  claBrowserProbe::Options o;
  o.javascript = false;
  o.width = int(c.areaWidth) + 200;
  o.script = QStringLiteral(
      "const label = document.getElementById('PRO-1');"
      "const item = label.parentElement.getBoundingClientRect();"
      "const picture = document.getElementById('buttonBuy%1').getBoundingClientRect();"
      "const lines = [];"
      "for (const node of label.childNodes) {"
      "  if (node.nodeType !== 3) continue;"
      "  const range = document.createRange();"
      "  range.selectNodeContents(node);"
      "  const r = range.getBoundingClientRect();"
      "  lines.push({text: node.textContent, rects: range.getClientRects().length,"
      "              left: r.left - item.left, right: r.right - item.left, top: r.top - item.top, bottom: r.bottom - item.top});"
      "}"
      "return {lines, item: [item.width, item.height],"
      "        picture: [picture.left - item.left, picture.top - item.top, picture.right - item.left, picture.bottom - item.top]};")
                 .arg(product->Dyn().GetInt(u"Id"));
  const claBrowserProbe::Result r = claBrowserProbe().Open(QUrl::fromLocalFile(Out() + QStringLiteral("/index.html")), o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString() << Read(Out() + QStringLiteral("/index.html")).toStdString();
  const QJsonObject seen = r.value.toObject();
  const QJsonArray item = seen.value(QStringLiteral("item")).toArray();
  EXPECT_EQ(item[0].toDouble(), double(frame.width)) << "the site's frame is the editor's";
  const QJsonArray picture = seen.value(QStringLiteral("picture")).toArray();
  EXPECT_GE(picture[0].toDouble(), -0.5);
  EXPECT_LE(picture[2].toDouble(), double(frame.width) + 0.5) << "the button lies inside the frame";
  QStringList shown;
  for (const QJsonValue& v : seen.value(QStringLiteral("lines")).toArray()) {
    const QJsonObject line = v.toObject();
    const QString text = line.value(QStringLiteral("text")).toString();
    shown << text;
    EXPECT_EQ(line.value(QStringLiteral("rects")).toInt(), 1) << text.toStdString() << ": one line in the browser too";
    EXPECT_GE(line.value(QStringLiteral("left")).toDouble(), picture[0].toDouble() - 0.5) << text.toStdString();
    EXPECT_LE(line.value(QStringLiteral("right")).toDouble(), picture[2].toDouble() + 0.5)
        << text.toStdString() << ": inside the button";
    EXPECT_LE(line.value(QStringLiteral("bottom")).toDouble(), picture[3].toDouble() + 0.5) << text.toStdString();
  }
  EXPECT_EQ(shown, drawn) << "the browser shows the lines the editor draws";
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, ProductButtonFit,
    ::testing::Values(
        Case{"one long word short of the block beside it", "Rechtsschutzversicherungsgesellschaften", 980, 20, 200, false},
        Case{"one long word at the area's edge", "Rechtsschutzversicherungsgesellschaften", 320, 120, 0, false},
        Case{"several words short of the block beside it", "In den Warenkorb legen und weiter einkaufen", 980, 20, 190,
             false},
        Case{"a label with its own breaks and a long word", "Jetzt<br>Rechtsschutzversicherungsgesellschaften", 980, 20,
             180, false},
        Case{"a label the room holds widens the frame", "In den Warenkorb", 980, 20, 400, true},
        Case{"the German label in a frame narrower than the least button", "In den Warenkorb", 320, 200, 0, false, false,
             120},
        Case{"a hyphenated compound breaks after its hyphens", "Kinder-und-Jugend-Rechtsschutz-Angebote", 320, 120, 0,
             false, true},
        Case{"a web address breaks after its hyphens only", "www.familien-und-jugend.de/kurse-angebote", 320, 120, 0,
             false, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });
