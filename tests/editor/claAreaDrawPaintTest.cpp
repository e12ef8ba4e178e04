#include "EditorFixture.h"
#include "GoldenPicture.h"
#include "claBinaryStream.h"
#include "claGraphics.h"
#include "claPageItem.h"
#include "claSpace.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QRandomGenerator>
#include <QRegion>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// A swatch: its colour with a dark bar along its top, so that a turn shows; counts its drawings.
class SwatchItem : public claPageItem {
 public:
  QColor color = QColor(40, 140, 220);
  int draws = 0;

 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 w, qint64 h, bool) override {
    ++draws;
    g.ForeColor = claColor::FromQColor(color);
    g.FillRect(x, y, w, h);
    g.ForeColor = claColor(30, 30, 30);
    g.FillRect(x, y, w, std::max<qint64>(h / 4, 1));
  }
};

// An area whose pointer state the test sets as a gesture would.
class GestureArea : public claPageArea {
 public:
  using claPageArea::claPageArea;
  void Band(qint64 x0, qint64 y0, qint64 x1, qint64 y1) {
    ActionSelect = true;
    ActionStartX = x0;
    ActionStartY = y0;
    ActionSelectX = x1;
    ActionSelectY = y1;
  }
};

// The labels' "SmallSystem" drawn in the test font, so that the pictures do not depend on the
// machine's fonts.
void UseTestFont() {
  static const bool done = [] {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(SOLVANTO_TESTS_DIR "/integration/fonts/SolvantoTestSans.ttf"));
    if (id < 0) return false;
    QFont::insertSubstitution(QStringLiteral("SmallSystem"), QFontDatabase::applicationFontFamilies(id).value(0));
    return true;
  }();
  ASSERT_TRUE(done);
}

// A canvas of 300 x 220 showing one area template of 260 x 180.
struct Scene {
  EditorFixture f{300, 220};
  std::unique_ptr<GestureArea> area;

  Scene() {
    area = std::make_unique<GestureArea>(&f.project, nullptr, 5, QStringLiteral("Area"));
    area->Dyn().Assign(u"Width", qint64(260));
    area->Dyn().Assign(u"Height", qint64(180));
    f.canvas->SetItem(nullptr, area.get(), false);
  }
  SwatchItem* Add(qint64 left, qint64 top, qint64 w, qint64 h, size_t space = 0) {
    auto item = claPageItem::New<SwatchItem>(&f.project, nullptr, f.project.GetId());
    for (auto [key, v] : std::initializer_list<std::pair<const char16_t*, qint64>>{
             {u"Left", left}, {u"Top", top}, {u"Width", w}, {u"Height", h}})
      item->Dyn().Assign(key, v);
    SwatchItem* raw = item.get();
    while (area->Space.size() <= space) area->Space.push_back(std::make_unique<claSpace>(area.get()));
    area->Space[space]->Item.push_back(std::move(item));
    return raw;
  }
  QImage Paint(double scale, const QRegion& region = QRegion(), QColor fill = Qt::black) {
    QImage image(int(300 * scale), int(220 * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(fill);
    f.canvas->PaintTo(image, region);
    return image;
  }
};

// Below and right of the rulers, whose digits are the system's font.
QImage Content(const QImage& image) {
  const int s = int(image.devicePixelRatio());
  QImage content = image.copy(16 * s, 16 * s, image.width() - 16 * s, image.height() - 16 * s);
  content.setDevicePixelRatio(1);
  return content.convertToFormat(QImage::Format_ARGB32);
}

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Of the pixels where the golden or the paint differs from the empty scene, at least 99 % agree
// within 8 levels: a missing handle, mark or item fails, a smoothing difference does not.
void ExpectGolden(const QString& name, const QImage& painted, const QImage& empty) {
  const QString path = QStringLiteral(SOLVANTO_TESTS_DIR "/editor/golden/") + name + QStringLiteral(".png");
  const QImage actual = Content(painted), background = Content(empty);
  const QImage golden = GoldenPicture(path, actual);
  if (golden.isNull()) return;
  ASSERT_EQ(golden.size(), actual.size()) << name.toStdString();
  qint64 counted = 0, agreeing = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), g = golden.pixel(x, y), b = background.pixel(x, y);
      if (Near(a, b, 0) && Near(g, b, 0)) continue;
      ++counted;
      if (Near(a, g, 8)) ++agreeing;
    }
  ASSERT_GT(counted, 0) << name.toStdString() << ": the scene draws nothing";
  EXPECT_GE(double(agreeing), 0.99 * double(counted))
      << name.toStdString() << ": " << (counted - agreeing) << " of " << counted << " pixels differ";
}

// One golden per scale for a scene; the empty scene is the same area without items and marks.
void CheckScene(const char* name, const std::function<void(Scene&)>& build) {
  UseTestFont();
  for (const double scale : {1.0, 2.0}) {
    Scene empty;
    Scene s;
    build(s);
    ExpectGolden(QStringLiteral("%1@%2x").arg(QLatin1String(name)).arg(int(scale)), s.Paint(scale), empty.Paint(scale));
  }
}

}  // namespace

TEST(AreaDrawPaint, RotationAndOpacity) {
  CheckScene("turned", [](Scene& s) {
    s.Add(20, 20, 60, 40);                                           // upright
    s.Add(110, 20, 60, 40)->Dyn().Assign(u"Rotation", qint64(45));   // turned about its centre
    s.Add(190, 20, 60, 40)->Dyn().Assign(u"Rotation", qint64(360));  // a full turn: as upright
    s.Add(20, 100, 60, 40)->Dyn().Assign(u"Opacity", qint64(50));    // half through
    s.Add(110, 100, 60, 40)->Dyn().Assign(u"Opacity", qint64(0));    // not seen at all
  });
}

// Handles of a selected item, the lock marks of a locked one, a marquee, and the guides with the
// label of the one being dragged.
TEST(AreaDrawPaint, SelectionMarksGuidesAndLabel) {
  CheckScene("marks", [](Scene& s) {
    SwatchItem* a = s.Add(30, 30, 70, 50);
    SwatchItem* locked = s.Add(140, 30, 60, 50);
    locked->Dyn().Assign(u"Locked", true);
    s.area->Selected.push_back(a);
    s.area->Selected.push_back(locked);
    s.area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(120, 0));
    s.area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(220, 1));
    s.area->DragAlignmentGuide = s.area->AlignmentGuide.back().get();
    s.f.canvas->AlignmentGuideUse = true;
    s.area->Band(60, 130, 120, 160);
  });
}

// An item edited in place is drawn upright and opaque whatever its turn, with the edit bands.
TEST(AreaDrawPaint, EditMode) {
  CheckScene("edit", [](Scene& s) {
    SwatchItem* a = s.Add(60, 40, 100, 60);
    a->Dyn().Assign(u"Rotation", qint64(30));
    a->Dyn().Assign(u"Opacity", qint64(40));
    a->claEditorPart::Edit = true;
    s.area->Selected.push_back(a);
  });
}

// A slide show open for editing: back and forward buttons, one dot per space with the shown one
// filled, the space badge; a blog area shows its placeholder instead of its items.
TEST(AreaDrawPaint, SlideShowAndBlogMarkers) {
  CheckScene("slideshow", [](Scene& s) {
    s.area->Dyn().Assign(u"MultiSpace", true);
    s.area->Dyn().Assign(u"MultiSpacePagesColor", claColor(200, 30, 30));
    s.Add(70, 40, 120, 60, 0);
    s.Add(70, 40, 120, 60, 1);
    s.area->SkipToSpace(1);
    s.area->Edit = true;
  });
  CheckScene("blog", [](Scene& s) {
    s.area->Dyn().Assign(u"Blog", true);
    s.Add(10, 10, 200, 150);  // not drawn
  });
}

// A paint of a region gives the pixels of a full paint there and draws only the items meeting it.
TEST(AreaDrawPaint, ARegionPaintMatchesTheFullPaintInsideIt) {
  Scene s;
  QRandomGenerator random(77);
  std::vector<SwatchItem*> items;
  for (int i = 0; i < 40; ++i) {
    SwatchItem* item = s.Add(random.bounded(230), random.bounded(150), 10 + random.bounded(50), 10 + random.bounded(40));
    item->color = QColor::fromRgb(random.generate() | 0xFF000000u);
    if (i % 5 == 1) item->Dyn().Assign(u"Rotation", qint64(random.bounded(90)));
    if (i % 7 == 2) item->Dyn().Assign(u"Opacity", qint64(30 + random.bounded(60)));
    if (i % 6 == 3) s.area->Selected.push_back(item);
    items.push_back(item);
  }
  s.f.canvas->AlignmentGuideUse = true;
  s.area->AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(70, 0));
  for (const double scale : {1.0, 2.0}) {
    const QImage full = s.Paint(scale).convertToFormat(QImage::Format_ARGB32);
    for (int k = 0; k < 6; ++k) {
      const QRect a(int(random.bounded(260)), int(random.bounded(180)), 8 + int(random.bounded(60)), 8 + int(random.bounded(60)));
      const QRect b = a.translated(int(random.bounded(40)) - 20, int(random.bounded(40)) - 20);
      const QRegion region = QRegion(a) | QRegion(b);
      for (SwatchItem* item : items) item->draws = 0;
      const QImage part = s.Paint(scale, region, Qt::magenta).convertToFormat(QImage::Format_ARGB32);
      int drawn = 0;
      for (SwatchItem* item : items) drawn += item->draws;
      EXPECT_LT(drawn, int(items.size())) << "a small region draws only the items near it";
      for (const QRect& r : region) {
        const QRect px(QPoint(int(r.left() * scale), int(r.top() * scale)),
                       QSize(int(r.width() * scale), int(r.height() * scale)));
        for (int y = px.top(); y <= px.bottom(); ++y)
          for (int x = px.left(); x <= px.right(); ++x)
            // Qt blends under a many-rectangle clip through other span routines, which may round a
            // translucent or turned pixel a few levels apart; a missing or extra item is far beyond that.
            ASSERT_TRUE(Near(part.pixel(x, y), full.pixel(x, y), 6))
                << "scale " << scale << " at " << x << "," << y << ": " << std::hex << part.pixel(x, y) << " "
                << full.pixel(x, y);
      }
    }
  }
}

// A paint of the canvas leaves the project's saved bytes as they were.
TEST(AreaDrawPaint, PaintingTheCanvasChangesNoSavedByte) {
  Scene s;
  SwatchItem* item = s.Add(10, 10, 2, 2);
  item->MinWidth = 1;
  s.area->Dyn().Assign(u"Width", qint64(4));
  s.area->Selected.push_back(item);
  QByteArray before;
  {
    claBinaryStream out(&before);
    s.area->Save(out, false);
    out.Close();
  }
  s.Paint(1.0);
  s.Paint(2.0);
  QByteArray after;
  claBinaryStream out(&after);
  s.area->Save(out, false);
  out.Close();
  EXPECT_EQ(after, before);
}
