// The picture item's model (records, copies, old files), its crop mode through its own handlers, its
// drawing and its panel and menu as data.
#include "Multilingual.h"
#include "PictureFixture.h"

#include "claBinaryStream.h"
#include "claContextMenu.h"
#include "claGraphics.h"
#include "claMedia.h"
#include "claTestPictures.h"
#include "claPropertySections.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {
QByteArray SaveItem(claSpace& space, claPageItem& item) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  space.SaveItem(s, item, false);
  s.Close();
  return bytes;
}

double Num(const claPageItem& item, const char16_t* key) { return item.Dyn().GetDouble(key); }
}  // namespace

// A "Picture" record becomes the picture item and keeps every key it held, also keys this version
// does not know; saving it again writes the same bytes.
TEST(PictureItem, RecordLoadsAsThePictureItemKeepingEveryKey) {
  PictureProject f;
  claDynamicVariables record(&f.project);
  record.Assign(u"Id", qint64(77));
  record.Assign(u"FileId", qint64(3));
  record.Assign(u"CalculatePicture", false);
  record.Assign(u"SourceLeft", qint64(12));
  record.Assign(u"SourceWidth", 250.5);
  record.Assign(u"FlipVertical", true);
  record.Assign(u"HasShadow", true);
  record.Assign(u"ShadowColor", claColor(10, 20, 30, 40));
  record.Assign(u"ShadowAngle", qint64(200));
  record.Assign(u"HoverPicture", qint64(4));
  record.Assign(u"ImageZoom", true);
  record.Assign(u"ZoomBackgroundOpacity", qint64(55));
  record.Assign(u"ZoomBold", false);
  record.Assign(u"Link", QStringLiteral("3\t1\thttps://example.org/?a=1&b=2\t"));
  record.Assign(u"SourceScal", 2.0);
  record.Assign(u"KeyOfALaterVersion", QStringLiteral("kept"));
  QByteArray bytes;
  {
    claBinaryStream s(&bytes);
    s.WritePString(QByteArray("Picture"));
    record.Save(s, false);
    s.Close();
  }
  claBinaryStream in(bytes);
  std::unique_ptr<claPageItem> item = f.area->Space[0]->LoadItem(in, false);
  auto* picture = dynamic_cast<claItemPicture*>(item.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Type(), QStringLiteral("Picture"));
  for (const QString& key : record.Keys()) {
    ASSERT_TRUE(picture->Dyn().HasKey(key)) << key.toStdString();
    EXPECT_TRUE(picture->Dyn().Lookup(key, {}) == record.Lookup(key, {})) << key.toStdString();
  }
  // Defaults fill what the record lacked.
  EXPECT_EQ(picture->Dyn().GetInt(u"ReflectionSize"), 80);
  EXPECT_TRUE(picture->Dyn().GetBool(u"ZoomDescription"));

  const QByteArray once = SaveItem(*f.area->Space[0], *picture);
  claBinaryStream again(once);
  std::unique_ptr<claPageItem> reread = f.area->Space[0]->LoadItem(again, false);
  EXPECT_EQ(SaveItem(*f.area->Space[0], *reread), once);
}

TEST(PictureItem, NewItemHasTheDefaultsAndNoPicture) {
  PictureProject f;
  claItemPicture* p = f.Add(0, 0, 0, 200, 200);
  const claDynamicVariables& d = p->Dyn();
  EXPECT_EQ(d.GetInt(u"FileId"), 0);
  EXPECT_TRUE(d.GetBool(u"CalculatePicture"));
  for (const char16_t* key : {u"SourceLeft", u"SourceTop", u"SourceWidth", u"SourceHeight"}) EXPECT_EQ(d.GetInt(key), 0);
  EXPECT_EQ(d.GetInt(u"ShadowAngle"), 45);
  EXPECT_EQ(d.GetInt(u"ShadowOpacity"), 75);
  EXPECT_EQ(d.GetInt(u"ZoomAlignment"), 1);
  EXPECT_TRUE(d.GetBool(u"ZoomAlignmentEnabled"));
  EXPECT_TRUE(d.GetBool(u"ZoomHasBackgroundColor"));
  EXPECT_FALSE(p->CallIsEditable());
}

// A copy into another project refers to that project's media only, and keeps its own settings.
TEST(PictureItem, CopyIntoAnotherProjectRekeysItsPictures) {
  PictureProject from, to;
  to.AddMedia(Encode(Quarters(8, 8), "png"), QStringLiteral("other.png"));
  const qint64 main = from.AddMedia(Encode(Quarters(40, 20), "jpeg"), QStringLiteral("photo.jpg"));
  const qint64 hover = from.AddMedia(Encode(Quarters(20, 20), "png"), QStringLiteral("hover.png"));
  claItemPicture* p = from.Add(main, 0, 0, 100, 50);
  p->Dyn().Assign(u"HoverPicture", hover);
  p->Dyn().Assign(u"ActivePicture", qint64(99));  // no such entry
  p->Dyn().Assign(u"ZoomAlignmentEnabled", false);
  p->Dyn().Assign(u"ZoomAlignment", qint64(2));
  p->Dyn().Assign(u"ReflectionSize", qint64(33));
  p->Dyn().Assign(u"ZoomBackgroundImage", hover);
  p->Dyn().Assign(u"Link", QStringLiteral("2\t1\t%1\t").arg(hover));

  auto copy = p->CallDuplicate(&to.project, &from.project.Media(), &to.project.Media(), 0);
  auto* c = dynamic_cast<claItemPicture*>(copy.get());
  ASSERT_NE(c, nullptr);
  const qint64 copiedMain = c->Dyn().GetInt(u"FileId");
  EXPECT_EQ(to.project.Media().GetMedia(copiedMain), from.project.Media().GetMedia(main));
  EXPECT_EQ(to.project.Media().GetMedia(c->Dyn().GetInt(u"HoverPicture")), from.project.Media().GetMedia(hover));
  EXPECT_EQ(c->Dyn().GetInt(u"ActivePicture"), 0);
  const qint64 copiedHover = c->Dyn().GetInt(u"HoverPicture");
  EXPECT_NE(copiedHover, hover);  // the target library held another picture under that key
  EXPECT_EQ(c->Dyn().GetInt(u"ZoomBackgroundImage"), copiedHover);
  EXPECT_EQ(c->Dyn().GetString(u"Link"), QStringLiteral("2\t1\t%1\t").arg(copiedHover));
  EXPECT_TRUE(c->Dyn().GetBool(u"ZoomAlignmentEnabled"));
  EXPECT_EQ(c->Dyn().GetInt(u"ZoomAlignment"), 2);
  EXPECT_EQ(c->Dyn().GetInt(u"ReflectionSize"), 33);
}

// A copy made without naming the library the item's keys are in (a drag out of an area that has
// no project) takes them from the item's own project: it lost its picture, or the whole copy
// failed on the background's missing library.
TEST(PictureItem, ACopyWithoutASourceLibraryKeepsItsPictures) {
  PictureProject from;
  const qint64 main = from.AddMedia(Encode(Quarters(40, 20), "jpeg"), QStringLiteral("photo.jpg"));
  const qint64 hover = from.AddMedia(Encode(Quarters(20, 20), "png"), QStringLiteral("hover.png"));
  claItemPicture* p = from.Add(main, 0, 0, 100, 50);
  p->Dyn().Assign(u"HoverPicture", hover);
  claMedia parked(nullptr);
  parked.InsertMedia(Encode(Quarters(8, 8), "png"), QStringLiteral("other.png"), QImage(), QString());

  auto copy = p->CallDuplicate(nullptr, nullptr, &parked, p->Dyn().GetInt(u"Id"));
  ASSERT_NE(copy, nullptr);
  const qint64 copied = copy->Dyn().GetInt(u"FileId");
  ASSERT_GT(copied, 0);
  EXPECT_EQ(parked.GetMedia(copied), from.project.Media().GetMedia(main));
  EXPECT_EQ(parked.GetMedia(copy->Dyn().GetInt(u"HoverPicture")), from.project.Media().GetMedia(hover));
  EXPECT_EQ(copy->Dyn().GetInt(u"Id"), p->Dyn().GetInt(u"Id"));
}

// Files of format 8 and below stored the crop as a scale; loading turns it into a crop size. A scale
// of 0 or below must not become an infinite crop.
TEST(PictureItem, OldFilesGetTheirCropSizeFromTheScale) {
  struct Case {
    const char* name;
    qint64 version;
    std::optional<double> scale;
    bool svg;
    double width, height;
  };
  const Case cases[] = {
      {"no scale", 8, std::nullopt, false, 400, 300},
      {"scale 1", 8, 1.0, false, 400, 300},
      {"scale 2", 8, 2.0, false, 200, 150},
      {"scale 0 (damaged)", 8, 0.0, false, 400, 300},
      {"negative scale (damaged)", 8, -3.0, false, 400, 300},
      {"newer file", 9, 2.0, false, 17, 19},
      {"svg keeps its crop", 8, 2.0, true, 17, 19},
      {"missing entry keeps its crop", 8, 2.0, false, 17, 19},
      {"undecodable entry keeps its crop", 8, std::nullopt, false, 17, 19},
  };
  const QByteArray svg("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                       "<rect width=\"400\" height=\"300\" fill=\"red\"/></svg>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureProject f;
    const std::string name = c.name;
    qint64 key = c.svg ? f.AddMedia(svg, QStringLiteral("drawing.svg"))
                       : f.AddMedia(Encode(Quarters(400, 300), "png"), QStringLiteral("photo.png"));
    if (name.starts_with("missing")) key = 42;
    if (name.starts_with("undecodable")) key = f.AddMedia("not a picture at all", QStringLiteral("x.png"));
    claItemPicture* p = f.Add(key, 0, 0, 100, 100);
    p->Dyn().Assign(u"SourceWidth", qint64(17));
    p->Dyn().Assign(u"SourceHeight", qint64(19));
    if (c.scale) p->Dyn().Assign(u"SourceScal", *c.scale);
    f.project.FileVersion = c.version;
    p->CallLoaded();
    EXPECT_DOUBLE_EQ(Num(*p, u"SourceWidth"), c.width);
    EXPECT_DOUBLE_EQ(Num(*p, u"SourceHeight"), c.height);
  }
}

TEST(PictureItem, CountsEveryMediaEntryItRefersTo) {
  PictureProject f;
  claItemPicture* p = f.Add(5, 0, 0, 10, 10);
  p->Dyn().Assign(u"HoverPicture", qint64(6));
  p->Dyn().Assign(u"ActivePicture", qint64(7));
  p->Dyn().Assign(u"Link", QStringLiteral("2\t0\t8\t"));
  p->Dyn().Assign(u"ZoomHasBackgroundImage", true);
  p->Dyn().Assign(u"ZoomBackgroundImage", qint64(9));
  claUsedMedia used;
  p->CallUseMedia(&used);
  for (qint64 key : {5, 6, 7, 8, 9}) EXPECT_EQ(used.GetCounter(key), 1) << key;
}

TEST(PictureItem, SearchTextIsTheCommentOnOneLine) {
  PictureProject f;
  const qint64 key = f.AddMedia(Encode(Quarters(4, 4), "png"), QStringLiteral("a.png"), QStringLiteral(" first\rsecond "));
  claItemPicture* p = f.Add(key, 0, 0, 10, 10);
  EXPECT_EQ(p->CallGetSearchIndexContent(), QStringLiteral("first second"));
}

TEST(PictureItem, ContextMenuOffersSizeAndCommentEntries) {
  LoadEnglish();
  PictureProject f;
  claItemPicture* empty = f.Add(0, 0, 0, 10, 10);
  claContextMenu none;
  empty->CallConstructContexualMenu(&none, 0, 0);
  ASSERT_EQ(none.Entries().size(), 3u);
  EXPECT_FALSE(none.Entries()[0].enabled);
  EXPECT_FALSE(none.Entries()[1].enabled);
  EXPECT_TRUE(none.Entries()[2].separator);

  const qint64 key = f.AddMedia(Encode(Quarters(40, 30), "png"), QStringLiteral("a.png"));
  claItemPicture* p = f.Add(key, 0, 0, 300, 300);
  p->Dyn().Assign(u"OrginalWidth", qint64(40));
  p->Dyn().Assign(u"OrginalHeight", qint64(30));
  p->Dyn().Assign(u"BorderLeftWidth", qint64(2));
  p->Dyn().Assign(u"BorderRightWidth", qint64(2));
  p->Dyn().Assign(u"SourceWidth", qint64(10));
  claContextMenu menu;
  p->CallConstructContexualMenu(&menu, 0, 0);
  ASSERT_EQ(menu.Entries().size(), 2u);
  EXPECT_TRUE(menu.Entries()[0].caption.contains(QStringLiteral("40")));
  EXPECT_TRUE(menu.Entries()[1].enabled);
  menu.Entries()[0].action();
  EXPECT_EQ(p->Dyn().GetInt(u"Width"), 44);
  EXPECT_EQ(p->Dyn().GetInt(u"Height"), 30);
  EXPECT_EQ(p->Dyn().GetInt(u"SourceWidth"), 0);

  QMimeData drag;
  p->CallFillDragItem(&drag);
  EXPECT_EQ(qvariant_cast<QImage>(drag.imageData()).size(), QSize(40, 30));
}

TEST(PictureItem, PanelRowsFollowTheSettings) {
  PictureProject f;
  const qint64 key = f.AddMedia(Encode(Quarters(40, 30), "png"), QStringLiteral("a.png"));
  claItemPicture* p = f.Add(key, 0, 0, 100, 100);
  auto keys = [](const claPropertySections& s, int section) {
    QStringList out;
    for (const claPropertyRow& r : s.Section(section)->rows.Rows()) out << (r.key.isEmpty() ? r.captionKey : r.key);
    return out;
  };
  claPropertySections plain;
  p->CallBuildPropertiesSelected(&plain);
  ASSERT_EQ(plain.Count(), 4);  // the item's common section first
  EXPECT_EQ(keys(plain, 2), (QStringList{"FileId", "CalculatePicture", "", "ReflectionSize", "FlipHorizontal",
                                         "FlipVertical", "ShadowColor"}));
  EXPECT_EQ(keys(plain, 3), QStringList{"ImageZoom"});
  EXPECT_EQ(keys(plain, 4), QStringList{"Link"});

  p->Dyn().Assign(u"HasShadow", true);
  p->Dyn().Assign(u"ImageZoom", true);
  p->Dyn().Assign(u"ZoomDescription", false);
  claPropertySections zoom;
  p->CallBuildPropertiesSelected(&zoom);
  EXPECT_EQ(keys(zoom, 2).mid(7), (QStringList{"ShadowAngle", "ShadowOffset", "ShadowBlur", "ShadowOpacity"}));
  EXPECT_EQ(keys(zoom, 3).first(2), (QStringList{"ImageZoom", "ZoomDescription"}));
  EXPECT_EQ(keys(zoom, 3).last(), QStringLiteral("ZoomBackgroundOpacity"));
  EXPECT_EQ(keys(zoom, 4), QStringList{"PicturePropertyZoomAndLinkNotAtOnceMessage"});

  claPropertySections cropping;
  p->CallBuildProperties(&cropping);
  ASSERT_EQ(cropping.Count(), 1);
  EXPECT_EQ(keys(cropping, 1), QStringList{"PicturePropertyEditPictureMessage"});
}

// --- Crop mode through the item's own handlers ---------------------------------------------------

namespace {
struct Cropping {
  PictureProject f;
  claItemPicture* p = nullptr;
  // A 400 x 200 picture shown whole in a 200 x 100 box at (50, 40) of the canvas.
  Cropping() {
    const qint64 key = f.AddMedia(Encode(Quarters(400, 200), "png"), QStringLiteral("photo.png"));
    p = f.Add(key, 50, 40, 200, 100);
    p->Dyn().Assign(u"SourceWidth", qint64(400));
    p->Dyn().Assign(u"SourceHeight", qint64(200));
    Place();
  }
  // What the area's drawing would leave: the content box and the slider under it.
  void Place() {
    p->DrawContentX = p->Dyn().GetInt(u"Left");
    p->DrawContentY = p->Dyn().GetInt(u"Top");
    p->DrawContentWidth = p->Dyn().GetInt(u"Width");
    p->DrawContentHeight = p->Dyn().GetInt(u"Height");
    QImage sink(1000, 600, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(sink, 1.0);
    p->CallUpdateTop(g, p->DrawContentX, p->DrawContentY, p->DrawContentWidth, p->DrawContentHeight, false);
  }
  bool Activate() {
    const bool on = p->CallEditActivate(0, 0);
    Place();
    return on;
  }
  void Drag(int x0, int y0, int x1, int y1) {
    p->CallMouseDown(x0, y0);
    p->CallMouseDrag(x1, y1);
    p->CallMouseUp(x1, y1);
    Place();
  }
};
}  // namespace

TEST(PictureCrop, PositionsClassifyAsTheirZone) {
  Cropping c;
  ASSERT_TRUE(c.Activate());
  EXPECT_EQ(c.p->ScalerWidth, 200);
  EXPECT_EQ(c.p->ScalerLeft, 50);
  struct Row {
    int x, y;
    bool left, right, top, bottom, move, resize;
  };
  // Box: x 50..250, y 40..140; slider band y 150..160, x 45..255.
  const Row rows[] = {
      {49, 40, true, false, false, false, false, false},     {48, 140, true, false, false, false, false, false},
      {47, 90, false, false, false, false, false, false},    {250, 90, false, true, false, false, false, false},
      {251, 90, false, true, false, false, false, false},    {100, 39, false, false, true, false, false, false},
      {100, 140, false, false, false, true, false, false},   {250, 140, false, true, false, true, false, false},
      {100, 90, false, false, false, false, true, false},    {46, 155, false, false, false, false, false, true},
      {254, 159, false, false, false, false, false, true},   {255, 155, false, false, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
    c.p->CheckPos(r.x, r.y);
    EXPECT_EQ(c.p->ActionLeft, r.left);
    EXPECT_EQ(c.p->ActionRight, r.right);
    EXPECT_EQ(c.p->ActionTop, r.top);
    EXPECT_EQ(c.p->ActionBottom, r.bottom);
    EXPECT_EQ(c.p->ActionMove, r.move);
    EXPECT_EQ(c.p->ActionResize, r.resize);
  }
}

TEST(PictureCrop, SliderScaleOfACrop) {
  struct Row {
    double picture, crop;
    qint64 scale;
  };
  const Row rows[] = {{400, 400, 100}, {400, 200, 200}, {300, 100, 300}, {400, 50, 400},
                      {400, 0, 100},  // 0 is the whole picture, not an infinite scale
                      {400, -5, 100}, {400, std::nan(""), 100}, {400, 600, 67}};
  for (const Row& r : rows) EXPECT_EQ(claItemPicture::SliderScale(r.picture, r.crop), r.scale) << r.crop;
}

TEST(PictureCrop, RefusesWithoutPictureOrWithAnSvg) {
  PictureProject f;
  claItemPicture* none = f.Add(0, 0, 0, 10, 10);
  EXPECT_FALSE(none->CallEditActivate(0, 0));
  const qint64 svg = f.AddMedia("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>",
                                QStringLiteral("d.svg"));
  EXPECT_FALSE(f.Add(svg, 0, 0, 10, 10)->CallEditActivate(0, 0));
  Cropping c;
  c.p->Dyn().Assign(u"CalculatePicture", false);
  EXPECT_FALSE(c.p->CallEditActivate(0, 0));
  EXPECT_FALSE(c.f.project.UndoManager()->UndoLock());
}

TEST(PictureCrop, PanStopsAtThePictureEdges) {
  Cropping c;
  c.p->Dyn().Assign(u"SourceWidth", qint64(200));
  c.p->Dyn().Assign(u"SourceHeight", qint64(100));
  ASSERT_TRUE(c.Activate());
  c.Drag(100, 90, 40, 60);  // left and up: the crop moves right and down
  EXPECT_EQ(Num(*c.p, u"SourceLeft"), 60);
  EXPECT_EQ(Num(*c.p, u"SourceTop"), 30);
  c.Drag(100, 90, -900, -900);
  EXPECT_EQ(Num(*c.p, u"SourceLeft"), 200);  // W - SourceWidth
  EXPECT_EQ(Num(*c.p, u"SourceTop"), 100);
  c.Drag(100, 90, 900, 900);
  EXPECT_EQ(Num(*c.p, u"SourceLeft"), 0);
  EXPECT_EQ(Num(*c.p, u"SourceTop"), 0);
}

// Edges move the frame and the crop together; no drag makes a size below one pixel or a number
// that is not finite, however far it goes.
TEST(PictureCrop, EdgesKeepEverySizePositive) {
  Cropping c;
  ASSERT_TRUE(c.Activate());
  c.Drag(251, 90, 201, 90);  // right edge 50 in: display ratio 2 source pixels per pixel
  EXPECT_EQ(c.p->Dyn().GetInt(u"Width"), 150);
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceWidth"), 300);
  c.Drag(49, 90, 99, 90);  // left edge 50 in
  EXPECT_EQ(c.p->Dyn().GetInt(u"Width"), 100);
  EXPECT_EQ(c.p->Dyn().GetInt(u"Left"), 100);
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceWidth"), 200);
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceLeft"), 100);

  c.Drag(99, 90, 5000, 90);    // the left edge far past the right one
  c.Drag(int(c.p->DrawContentX), 140, int(c.p->DrawContentX), -5000);  // the bottom edge far above the top
  for (const char16_t* key : {u"Width", u"Height", u"SourceWidth", u"SourceHeight"}) {
    EXPECT_GE(Num(*c.p, key), 1) << QString::fromUtf16(key).toStdString();
    EXPECT_TRUE(std::isfinite(Num(*c.p, key)));
  }
  c.Drag(c.p->DrawContentX + c.p->DrawContentWidth, 90, 9000, 90);  // outward: stops at the picture
  EXPECT_LE(Num(*c.p, u"SourceWidth"), 400);
  EXPECT_GE(Num(*c.p, u"SourceLeft"), 0);
  EXPECT_LE(Num(*c.p, u"SourceLeft") + Num(*c.p, u"SourceWidth"), 400.0001);
}

TEST(PictureCrop, SliderZoomsWithinOneToFourTimes) {
  Cropping c;
  c.p->Dyn().Assign(u"SourceWidth", qint64(200));
  c.p->Dyn().Assign(u"SourceHeight", qint64(100));
  ASSERT_TRUE(c.Activate());
  const int band = 155;
  c.Drag(60, band, int(c.p->ScalerLeft + c.p->ScalerWidth) + 500, band);  // past the right end
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceWidth"), 100);                   // scale 400
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceHeight"), 50);
  c.Drag(60, band, int(c.p->ScalerLeft + c.p->ScalerWidth / 2), band);  // scale 250
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceWidth"), 160);
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceHeight"), 80);
  // Far left asks for the whole width, whose height would reach the picture's: refused.
  c.Drag(60, band, int(c.p->ScalerLeft) - 500, band);
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceWidth"), 160);
  // A crop of no width at the press stands for the whole picture; the ratio stays finite.
  c.p->Dyn().Assign(u"SourceWidth", qint64(0));
  c.p->Dyn().Assign(u"SourceHeight", qint64(0));
  c.Drag(60, band, int(c.p->ScalerLeft + c.p->ScalerWidth), band);
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceWidth"), 100);
  EXPECT_DOUBLE_EQ(Num(*c.p, u"SourceHeight"), 50);
}

// The whole mode is one undo step from the settings at its start to those at its end.
TEST(PictureCrop, LeavingRecordsOneUndoStep) {
  Cropping c;
  claUndoManager& journal = *c.f.project.UndoManager();
  ASSERT_TRUE(c.Activate());
  EXPECT_TRUE(journal.UndoLock());
  c.Drag(251, 90, 201, 90);
  c.Drag(100, 90, 90, 90);
  c.p->CheckPos(100, 90);
  EXPECT_FALSE(c.p->CallEditDeactivate(-9999999, -9999999));
  EXPECT_FALSE(c.p->Edit);
  EXPECT_FALSE(journal.UndoLock());
  EXPECT_EQ(c.p->Dyn().GetInt(u"Width"), 150);
  EXPECT_EQ(Num(*c.p, u"SourceLeft"), 10);
  journal.Undo();
  EXPECT_EQ(c.p->Dyn().GetInt(u"Width"), 200);
  EXPECT_EQ(Num(*c.p, u"SourceWidth"), 400);
  EXPECT_EQ(Num(*c.p, u"SourceLeft"), 0);
}

TEST(PictureCrop, HandleOrSliderUnderThePointerKeepsTheMode) {
  Cropping c;
  ASSERT_TRUE(c.Activate());
  c.p->CheckPos(251, 90);
  EXPECT_TRUE(c.p->CallEditDeactivate(-9999999, -9999999));
  EXPECT_TRUE(c.p->Edit);
  c.p->CheckPos(100, 90);  // inside: panning does not hold the mode
  EXPECT_FALSE(c.p->CallEditDeactivate(-9999999, -9999999));
  EXPECT_FALSE(c.f.project.UndoManager()->UndoLock());
}

// --- Drawing ---------------------------------------------------------------------------------------

TEST(PictureDrawing, DrawsTheCropMirroredWithShadowAndSlider) {
  Cropping c;
  c.p->Dyn().Assign(u"SourceWidth", qint64(200));  // the left half: red over blue
  c.p->Dyn().Assign(u"SourceHeight", qint64(100));
  c.p->Dyn().Assign(u"FlipHorizontal", true);
  c.p->Dyn().Assign(u"HasShadow", true);
  c.p->Dyn().Assign(u"HasReflection", true);
  ASSERT_TRUE(c.Activate());
  c.Drag(251, 90, 201, 90);  // crop by the right edge
  c.Drag(60, 155, 100, 155);  // and zoom by the slider

  QImage screen(400, 330, QImage::Format_ARGB32_Premultiplied);
  screen.fill(Qt::white);
  {
    claGraphics g(screen, 1.0);
    c.p->CallUpdate(g, c.p->DrawContentX, c.p->DrawContentY, c.p->DrawContentWidth, c.p->DrawContentHeight, false);
    c.p->CallUpdateTop(g, c.p->DrawContentX, c.p->DrawContentY, c.p->DrawContentWidth, c.p->DrawContentHeight, false);
  }
  if (const QByteArray dir = qgetenv("SOLVANTO_SCREENSHOT_DIR"); !dir.isEmpty())
    screen.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("picture-crop.png")));
  // Mirrored: the crop's left (red) stands at the right of the box.
  const int right = int(c.p->DrawContentX + c.p->DrawContentWidth) - 3;
  const int top = int(c.p->DrawContentY) + 3;
  EXPECT_EQ(QColor(screen.pixel(right, top)), QColor(Qt::red));
  EXPECT_EQ(c.p->ShadowX, 3);
  EXPECT_EQ(c.p->ShadowY, 3);
  // The reflection starts right below the box.
  const QColor below(screen.pixel(right, int(c.p->DrawContentY + c.p->DrawContentHeight) + 2));
  EXPECT_NE(below, QColor(Qt::white));
  // The slider's black track under the box.
  EXPECT_EQ(QColor(screen.pixel(int(c.p->ScalerLeft) + 3, int(c.p->DrawContentY + c.p->DrawContentHeight) + 15)),
            QColor(Qt::black));
  EXPECT_GT(Num(*c.p, u"SourceHeight"), 100);  // the slider zoomed out
}

TEST(PictureDrawing, PlaceholderWithoutPictureAndNewRenderingAfterAChange) {
  PictureProject f;
  claItemPicture* none = f.Add(0, 0, 0, 100, 80);
  QImage screen(120, 100, QImage::Format_ARGB32_Premultiplied);
  screen.fill(Qt::white);
  {
    claGraphics g(screen, 1.0);
    none->CallUpdate(g, 0, 0, 100, 80, false);
  }
  const QColor fill(screen.pixel(2, 2));
  EXPECT_GT(fill.blue(), 200);
  EXPECT_LT(fill.red(), 200);

  const qint64 key = f.AddMedia(Encode(Quarters(40, 40), "png"), QStringLiteral("a.png"));
  claItemPicture* p = f.Add(key, 0, 0, 40, 40);
  auto draw = [&] {
    QImage s(40, 40, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(s, 1.0);
    p->CallUpdate(g, 0, 0, 40, 40, false);
    return QColor(s.pixel(1, 1));
  };
  EXPECT_EQ(draw(), QColor(Qt::red));
  p->Dyn().SetValue(u"FlipVertical", true);  // a panel row's write, with no ClearBuffer
  EXPECT_EQ(draw(), QColor(Qt::blue));
}

// Bytes that do not decode show the damaged-file mark on a pale box, where the item once stood empty
// or as the blue placeholder of an item without a picture; the failed decode is remembered, so
// repaints decode nothing, and the library says why.
TEST(PictureDrawing, UndecodableBytesShowTheDamagedMarkAndAreDecodedOnce) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  for (const claUndecodablePicture& bad : claUndecodablePictures()) {
    SCOPED_TRACE(bad.name);
    PictureProject f;
    const qint64 key = f.AddMedia(bad.bytes, QString::fromLatin1(bad.name));
    claItemPicture* p = f.Add(key, 0, 0, 120, 100);
    const qint64 before = claMedia::PictureDecodings();
    QImage screen(120, 100, QImage::Format_ARGB32_Premultiplied);
    for (int repaint = 0; repaint < 3; ++repaint) {
      screen.fill(Qt::white);
      claGraphics g(screen, 1.0);
      p->CallUpdate(g, 0, 0, 120, 100, false);
    }
    EXPECT_EQ(claMedia::PictureDecodings() - before, 1) << "decoded again at a repaint";
    EXPECT_FALSE(f.project.Media().PictureDecodeError(key).isEmpty());
    EXPECT_EQ(QColor(screen.pixel(2, 2)), QColor(235, 235, 235)) << "not the damaged box";
    // The mark stands in the middle at its own size.
    const QImage mark = claMedia::DamagedFileIcon().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect middle((120 - mark.width()) / 2, (100 - mark.height()) / 2, mark.width(), mark.height());
    int differing = 0;
    for (int y = 0; y < mark.height(); ++y)
      for (int x = 0; x < mark.width(); ++x)
        differing += QColor(screen.pixel(middle.x() + x, middle.y() + y)) != QColor(235, 235, 235);
    EXPECT_GT(differing, mark.width()) << "the middle shows no mark";
    // The panel says why in one row below the file.
    claPropertySections panel;
    p->CallBuildPropertiesSelected(&panel);
    const claPropertyRows& rows = panel.Section(2)->rows;
    ASSERT_GE(rows.Rows().size(), 2u);
    const claPropertyRow& why = rows.Rows()[1];
    EXPECT_EQ(why.captionKey, QStringLiteral("PicturePropertyPictureNotDecoded"));
    EXPECT_TRUE(why.caption.contains(f.project.Media().PictureDecodeError(key))) << why.caption.toStdString();
    EXPECT_TRUE(why.caption.contains(QString::fromLatin1(bad.name))) << why.caption.toStdString();
  }
}

// Every setting the drawing is made from, written the way a panel row writes it (no ClearBuffer): the
// item's next drawing shows it, and equals a new item's drawing of the same settings.
TEST(PictureDrawing, EverySettingAPanelRowWritesShowsAtTheNextDrawing) {
  PictureProject f;
  const qint64 key = f.AddMedia(Encode(Quarters(40, 40), "png"), QStringLiteral("a.png"));
  QImage green(40, 40, QImage::Format_RGB32);
  green.fill(Qt::darkGreen);
  const qint64 other = f.AddMedia(Encode(green, "png"), QStringLiteral("b.png"));
  using Write = std::function<void(claDynamicVariables&)>;
  struct Case {
    const char* name;
    Write setup;
    Write change;
  };
  const Write none = [](claDynamicVariables&) {};
  const Write shadow = [](claDynamicVariables& d) {
    d.SetValue(u"HasShadow", true);
    d.SetValue(u"ShadowColor", claColor(0, 0, 0));
    d.SetValue(u"ShadowBlur", qint64(0));
    d.SetValue(u"ShadowOpacity", qint64(80));
    d.SetValue(u"ShadowAngle", qint64(45));
    d.SetValue(u"ShadowOffset", qint64(6));
  };
  const Write reflection = [](claDynamicVariables& d) {
    d.SetValue(u"HasReflection", true);
    d.SetValue(u"ReflectionSize", qint64(20));
  };
  const Case cases[] = {
      {"FileId", none, [&](claDynamicVariables& d) { d.SetValue(u"FileId", other); }},
      {"SourceLeft", [](claDynamicVariables& d) { d.SetValue(u"SourceWidth", 20.0); },
       [](claDynamicVariables& d) { d.SetValue(u"SourceLeft", 20.0); }},
      {"SourceTop", [](claDynamicVariables& d) { d.SetValue(u"SourceHeight", 20.0); },
       [](claDynamicVariables& d) { d.SetValue(u"SourceTop", 20.0); }},
      {"SourceWidth", none, [](claDynamicVariables& d) { d.SetValue(u"SourceWidth", 20.0); }},
      {"SourceHeight", none, [](claDynamicVariables& d) { d.SetValue(u"SourceHeight", 20.0); }},
      {"CalculatePicture", [](claDynamicVariables& d) { d.SetValue(u"FlipHorizontal", true); },
       [](claDynamicVariables& d) { d.SetValue(u"CalculatePicture", false); }},
      {"FlipHorizontal", none, [](claDynamicVariables& d) { d.SetValue(u"FlipHorizontal", true); }},
      {"FlipVertical", none, [](claDynamicVariables& d) { d.SetValue(u"FlipVertical", true); }},
      {"HasShadow", [&](claDynamicVariables& d) { shadow(d); d.SetValue(u"HasShadow", false); },
       [](claDynamicVariables& d) { d.SetValue(u"HasShadow", true); }},
      {"ShadowColor", shadow, [](claDynamicVariables& d) { d.SetValue(u"ShadowColor", claColor(255, 0, 255)); }},
      {"ShadowBlur", shadow, [](claDynamicVariables& d) { d.SetValue(u"ShadowBlur", qint64(4)); }},
      {"ShadowOpacity", shadow, [](claDynamicVariables& d) { d.SetValue(u"ShadowOpacity", qint64(30)); }},
      {"ShadowAngle", shadow, [](claDynamicVariables& d) { d.SetValue(u"ShadowAngle", qint64(135)); }},
      {"ShadowOffset", shadow, [](claDynamicVariables& d) { d.SetValue(u"ShadowOffset", qint64(12)); }},
      {"HasReflection", [&](claDynamicVariables& d) { reflection(d); d.SetValue(u"HasReflection", false); },
       [](claDynamicVariables& d) { d.SetValue(u"HasReflection", true); }},
      {"ReflectionSize", reflection, [](claDynamicVariables& d) { d.SetValue(u"ReflectionSize", qint64(60)); }},
  };
  auto draw = [](claItemPicture* item) {
    QImage screen(120, 150, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    claGraphics g(screen, 1.0);
    item->CallUpdate(g, 30, 30, 40, 40, false);
    return screen;
  };
  auto start = [&](claItemPicture* item, const Case& c) {
    claDynamicVariables& d = item->Dyn();
    d.SetValue(u"SourceLeft", 0.0);
    d.SetValue(u"SourceTop", 0.0);
    d.SetValue(u"SourceWidth", 40.0);
    d.SetValue(u"SourceHeight", 40.0);
    d.SetValue(u"CalculatePicture", true);
    c.setup(d);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claItemPicture* shown = f.Add(key, 0, 0, 40, 40);
    start(shown, c);
    const QImage before = draw(shown);
    c.change(shown->Dyn());
    const QImage after = draw(shown);
    EXPECT_NE(after, before) << "the change did not show";
    claItemPicture* fresh = f.Add(key, 0, 0, 40, 40);
    start(fresh, c);
    c.change(fresh->Dyn());
    EXPECT_EQ(after, draw(fresh)) << "the drawing differs from a new item's of the same settings";
  }
}

// --- Fitting the item to a new picture --------------------------------------------------------------

namespace {
// A GIF of `width` x `height` pixels of colour 1, LZW-coded without compression: a clear code
// before every two pixels keeps every code three bits wide.
QByteArray PlainGif(int width, int height) {
  QByteArray gif("GIF89a", 6);
  auto word = [&gif](int v) {
    gif += char(v & 0xFF);
    gif += char((v >> 8) & 0xFF);
  };
  word(width);
  word(height);
  gif += QByteArray("\x81\x00\x00", 3);                 // global table of 4 colours
  gif += QByteArray("\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff", 12);
  gif += ',';
  word(0);
  word(0);
  word(width);
  word(height);
  gif += '\0';
  gif += char(2);  // minimum code size
  QByteArray data;
  quint32 bits = 0;
  int count = 0;
  auto code = [&](quint32 c) {
    bits |= c << count;
    count += 3;
    while (count >= 8) {
      data += char(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  const qint64 pixels = qint64(width) * height;
  for (qint64 i = 0; i < pixels; ++i) {
    if (i % 2 == 0) code(4);
    code(1);
  }
  code(5);
  if (count > 0) data += char(bits & 0xFF);
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    gif += char(block.size());
    gif += block;
  }
  gif += '\0';
  gif += ';';
  return gif;
}

// An SVG that declares `width` x `height` points, filled red.
QByteArray DeclaredSvg(int width, int height) {
  const QByteArray w = QByteArray::number(width), h = QByteArray::number(height);
  return "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\"><rect width=\"" + w + "\" height=\"" + h + "\" fill=\"red\"/></svg>";
}
}  // namespace

// A new picture in the file row must not leave the old size, natural size and crop behind (a
// stretched, wrongly cropped picture on the page).
TEST(PictureItem, NewPictureFitsSizeNaturalSizeAndCrop) {
  const QByteArray svg = DeclaredSvg(400, 300);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* file;
    bool retina;
    qint64 padding, border;
    bool calculateBefore;
    qint64 width, height, orginalWidth, orginalHeight, sourceWidth, sourceHeight;
    bool calculateAfter;
    bool fitted;
  };
  const std::vector<Case> cases = {
      {"400x300 JPEG, retina", Encode(Quarters(400, 300), "jpeg"), "p.jpg", true, 10, 0, true,
       220, 170, 200, 150, 400, 300, true, true},
      {"400x300 JPEG", Encode(Quarters(400, 300), "jpeg"), "p.jpg", false, 10, 0, true,
       420, 320, 400, 300, 400, 300, true, true},
      {"401x301 PNG, retina: the half pixel is cut", Encode(Quarters(401, 301), "png"), "p.png", true, 0, 0, true,
       200, 150, 200, 150, 401, 301, true, true},
      {"padding and border on every side", Encode(Quarters(401, 301), "png"), "p.png", true, 3, 2, true,
       210, 160, 200, 150, 401, 301, true, true},
      {"SVG: its declared size, no crop size", svg, "d.svg", false, 0, 0, true, 400, 300, 400, 300, 0, 0, false, true},
      {"SVG in a retina project", svg, "d.svg", true, 0, 0, true, 400, 300, 400, 300, 0, 0, false, true},
      {"GIF: full pixels, calculated picture off", PlainGif(40, 30), "a.gif", false, 0, 0, true,
       40, 30, 40, 30, 40, 30, false, true},
      {"a JPEG after a GIF keeps the option off", Encode(Quarters(40, 30), "jpeg"), "p.jpg", false, 0, 0, false,
       40, 30, 40, 30, 40, 30, false, true},
      {"bytes that are no picture change no size", QByteArray("not a picture"), "x.png", false, 10, 0, true,
       77, 66, 55, 44, 33, 22, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureProject f;
    f.project.Dyn().Assign(u"Retina", c.retina);
    const qint64 key = f.AddMedia(c.bytes, QString::fromLatin1(c.file));
    claItemPicture* p = f.Add(key, 0, 0, 77, 66);
    claDynamicVariables& d = p->Dyn();
    for (const char16_t* side : {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"})
      d.Assign(side, c.padding);
    for (const char16_t* side : {u"BorderLeftWidth", u"BorderRightWidth", u"BorderTopWidth", u"BorderBottomWidth"})
      d.Assign(side, c.border);
    d.Assign(u"OrginalWidth", qint64(55));
    d.Assign(u"OrginalHeight", qint64(44));
    d.Assign(u"SourceWidth", qint64(33));
    d.Assign(u"SourceHeight", qint64(22));
    d.Assign(u"SourceLeft", qint64(7));
    d.Assign(u"SourceTop", qint64(8));
    d.Assign(u"CalculatePicture", c.calculateBefore);
    p->BufferPicture = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    p->FitToPicture();
    EXPECT_EQ(d.GetInt(u"Width"), c.width);
    EXPECT_EQ(d.GetInt(u"Height"), c.height);
    EXPECT_EQ(d.GetInt(u"OrginalWidth"), c.orginalWidth);
    EXPECT_EQ(d.GetInt(u"OrginalHeight"), c.orginalHeight);
    EXPECT_EQ(d.GetInt(u"SourceWidth"), c.sourceWidth);
    EXPECT_EQ(d.GetInt(u"SourceHeight"), c.sourceHeight);
    EXPECT_EQ(d.GetInt(u"SourceLeft"), c.fitted ? 0 : 7);
    EXPECT_EQ(d.GetInt(u"SourceTop"), c.fitted ? 0 : 8);
    EXPECT_EQ(d.GetBool(u"CalculatePicture"), c.calculateAfter);
    EXPECT_TRUE(p->BufferPicture.isNull());
  }
}

// Fitting writes through the journal: the step that took the new key takes the fitted keys too,
// and one undo brings every one of them back.
TEST(PictureItem, FittingJoinsTheFileStepAndOneUndoRestoresAll) {
  PictureProject f;
  f.project.Dyn().Assign(u"Retina", false);
  const qint64 first = f.AddMedia(Encode(Quarters(400, 300), "jpeg"), QStringLiteral("first.jpg"));
  const qint64 second = f.AddMedia(PlainGif(20, 40), QStringLiteral("second.gif"));
  claItemPicture* p = f.Add(first, 0, 0, 400, 300);
  claDynamicVariables& d = p->Dyn();
  d.Assign(u"OrginalWidth", qint64(400));
  d.Assign(u"OrginalHeight", qint64(300));
  d.Assign(u"SourceLeft", qint64(12));
  d.Assign(u"SourceWidth", qint64(200));
  d.Assign(u"SourceHeight", qint64(150));
  d.Assign(u"HasPicture", true);
  const QStringList keys = {"FileId", "Width", "Height", "OrginalWidth", "OrginalHeight", "SourceLeft",
                            "SourceTop", "SourceWidth", "SourceHeight", "CalculatePicture"};
  auto snapshot = [&] {
    QStringList out;
    for (const QString& k : keys) out << k + "=" + d.Lookup(k, claValue()).ToString();
    return out;
  };
  const QStringList before = snapshot();
  claUndoManager& journal = *f.project.UndoManager();
  const qsizetype steps = journal.StepNames().size();
  journal.StopStep(QStringLiteral("UndoModification"));
  d.SetValue(u"FileId", second);
  p->FitToPicture();
  EXPECT_EQ(d.GetInt(u"Width"), 20);
  EXPECT_EQ(d.GetInt(u"Height"), 40);
  EXPECT_FALSE(d.GetBool(u"CalculatePicture"));
  ASSERT_EQ(journal.StepNames().size(), steps + 1);
  journal.Undo();
  EXPECT_EQ(snapshot(), before);
  journal.Redo();
  EXPECT_EQ(d.GetInt(u"FileId"), second);
  EXPECT_EQ(d.GetInt(u"SourceWidth"), 20);
}

// The area's edit button enters crop mode, so it stands only where cropping is possible: with the
// calculated picture on and not for an SVG, whose message stands in its place.
TEST(PictureItem, CropButtonOnlyWhereThePictureCanBeCropped) {
  const QByteArray svg = DeclaredSvg(40, 30);
  struct Case {
    const char* name;
    bool svg;
    bool calculate;
    QStringList rowsAfterOption;  // the rows between the calculated-picture box and the separator
  };
  const std::vector<Case> cases = {
      {"a picture", false, true, {"ContexualMenuEditContent"}},
      {"an SVG", true, true, {"PicturePropertyCantCropSvgMessage"}},
      {"a picture without the calculated picture", false, false, {}},
      {"an SVG without the calculated picture", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureProject f;
    const qint64 key = c.svg ? f.AddMedia(svg, QStringLiteral("d.svg"))
                             : f.AddMedia(Encode(Quarters(40, 30), "png"), QStringLiteral("a.png"));
    claItemPicture* p = f.Add(key, 0, 0, 40, 30);
    p->Dyn().Assign(u"CalculatePicture", c.calculate);
    f.area->Selected = {nullptr, p};
    claPropertySections sections;
    f.area->CallBuildProperties(&sections);
    const claPropertyRows* picture = nullptr;
    for (int i = 1; i <= sections.Count(); ++i)
      if (!sections.Section(i)->rows.Rows().empty() && sections.Section(i)->rows[0].key == QLatin1String("FileId"))
        picture = &sections.Section(i)->rows;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ((*picture)[0].kind, claPropertyRow::Kind::FilePicture);
    EXPECT_EQ((*picture)[0].item, p);
    ASSERT_EQ((*picture)[1].key, QStringLiteral("CalculatePicture"));
    QStringList between;
    for (qsizetype i = 2; i < picture->Count() && (*picture)[i].kind != claPropertyRow::Kind::Line; ++i)
      between << (*picture)[i].captionKey;
    EXPECT_EQ(between, c.rowsAfterOption);
  }
}
