// Drops onto an area through the real canvas: picture files and pictures from outside, text,
// palette tools and items dragged out of another project's canvas; files that are no pictures are
// refused with one message and change nothing.
#include "AreaPointerFixture.h"

#include "claItemGrowth.h"
#include "claItemText.h"
#include "claUndoManager.h"
#include "claMedia.h"
#include "claStyledText.h"
#include "claTestUserInterface.h"
#include "claToolItem.h"
#include "claToolItemText.h"
#include "core/MediaTestSupport.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

claTestUserInterface& TestUserInterface();

namespace {

class AreaDrop : public MediaTest {
 protected:
  // The drag enters the canvas, moves over it and is dropped, as Qt delivers it.
  void Drop(AreaPointerFixture& f, QMimeData& data, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.canvas, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.canvas, &move);
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.canvas, &event);
  }
  static QMimeData* Files(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    data->setText(paths.join('\n'));
    return data;
  }
  static qint64 Int(const claPageItem& item, const char16_t* key) { return item.Dyn().GetInt(key); }
  // The frame height the item's content needs, borders and paddings included.
  static qint64 NeededHeight(claPageItem& item) {
    item.MeasureContent();
    return item.MinHeight + Int(item, u"BorderTopWidth") + Int(item, u"PaddingTop") + Int(item, u"PaddingBottom") +
           Int(item, u"BorderBottomWidth");
  }
  static double Real(const claPageItem& item, const char16_t* key) { return item.Dyn().GetDouble(key); }
};

// The whole text of a text item as plain characters.
QString PlainText(claPageItem& item) {
  auto& text = dynamic_cast<claItemText&>(item);
  text.Initialize();
  return text.Text().GetText(0, text.Text().GetCharCount());
}

// A PNG whose header claims width x height; its one chunk's check sum is right, so only the size is
// wrong with it.
QByteArray PngHeader(quint32 width, quint32 height) {
  auto crc32 = [](const QByteArray& bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
      c ^= quint8(ch);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  auto be32 = [](quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
  };
  QByteArray chunk = QByteArray("IHDR") + be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(crc32(chunk));
}

}  // namespace

TEST_F(AreaDrop, APngFileBecomesAPictureOfNaturalSizeAndItsMediaIsImportedOnce) {
  for (bool retina : {false, true}) {
    AreaPointerFixture f;
    f.project.Dyn().Assign(u"Retina", retina);
    const QString path = WriteFile(QStringLiteral("photo%1.png").arg(retina), Encode(Picture(31, 20), "PNG"));
    std::unique_ptr<QMimeData> data(Files({path}));
    data->setImageData(Picture(5, 5, Qt::blue));  // the file wins over the picture beside it
    const int steps = f.Steps();
    Drop(f, *data, f.Content(50, 60));
    Drop(f, *data, f.Content(200, 60));
    auto& items = f.area->Item();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(f.project.Media().Count(), 1);  // the second drop reuses the entry
    EXPECT_EQ(f.Steps(), steps + 2);
    const claPageItem& first = *items[1];
    EXPECT_EQ(first.Type(), "Picture");
    EXPECT_EQ(Int(first, u"Left"), 50);
    EXPECT_EQ(Int(first, u"Top"), 60);
    const double scale = retina ? 0.5 : 1.0;
    EXPECT_DOUBLE_EQ(Real(first, u"Width"), 31 * scale);
    EXPECT_DOUBLE_EQ(Real(first, u"Height"), 20 * scale);
    EXPECT_EQ(Int(first, u"SourceWidth"), 31);
    EXPECT_EQ(Int(first, u"SourceHeight"), 20);
    EXPECT_TRUE(first.Dyn().GetBool(u"KeepAspectRatio"));
    EXPECT_EQ(Int(first, u"FileId"), Int(*items[2], u"FileId"));
    EXPECT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, items[2].get()}));
    // One undo takes the second item away again.
    f.project.UndoManager()->Undo();
    EXPECT_EQ(f.area->Item().size(), 2u);
  }
}

TEST_F(AreaDrop, APictureFromAnotherProgramIsImportedThroughATemporaryFile) {
  AreaPointerFixture f;
  f.project.Dyn().Assign(u"Retina", false);
  QMimeData data;
  data.setImageData(Picture(12, 8));
  const QDir temp(Host().TempFolder());
  const QStringList before = temp.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  Drop(f, data, f.Content(10, 10));
  ASSERT_EQ(f.area->Item().size(), 2u);
  EXPECT_EQ(Int(*f.area->Item()[1], u"Width"), 12);
  EXPECT_EQ(f.project.Media().Count(), 1);
  EXPECT_EQ(temp.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);  // the file went again
}

// Regression: a dropped text with the run format's separators came back split after a save.
TEST_F(AreaDrop, DroppedTextKeepsItsCharactersThroughSaveAndLoad) {
  AreaPointerFixture f;
  const QString text = QStringLiteral("a|b\\c~d | \\\\ ~~");
  QMimeData data;
  data.setText(text);
  const int steps = f.Steps();
  Drop(f, data, f.Content(30, 40));
  ASSERT_EQ(f.area->Item().size(), 2u);
  claPageItem& item = *f.area->Item()[1];
  EXPECT_EQ(Int(item, u"Width"), 318);
  EXPECT_EQ(Int(item, u"Height"), 170);
  EXPECT_EQ(Int(item, u"Left"), 30);
  EXPECT_EQ(PlainText(item), text);
  EXPECT_EQ(f.Steps(), steps + 1);
  EXPECT_EQ(f.saveChanges, 1);

  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  claProjectFile::Write(f.project, out, false);
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  auto read = claProjectFile::Read(in, false, QStringLiteral("text.svp"));
  ASSERT_TRUE(read.project) << read.error.toStdString();
  claPageArea& loaded = *read.project->TemplateArea.back();
  ASSERT_EQ(loaded.Item().size(), 2u);
  EXPECT_EQ(PlainText(*loaded.Item()[1]), text);
}

TEST_F(AreaDrop, APaletteToolLandsCentredOnThePointerWithItsSize) {
  AreaPointerFixture f;
  claToolItemText tool;
  std::unique_ptr<QMimeData> data = tool.callAction();
  const QString key = claDragItemStore::Keys(*data).first();
  Drop(f, *data, f.Content(400, 300));
  ASSERT_EQ(f.area->Item().size(), 2u);
  const claPageItem& item = *f.area->Item()[1];
  EXPECT_EQ(item.Type(), "Text");
  EXPECT_EQ(Int(item, u"Left"), 400 - 175);
  EXPECT_EQ(Int(item, u"Top"), 300 - 100);
  EXPECT_EQ(Int(item, u"Width"), 350);
  // The tool's height, grown to the text it holds.
  EXPECT_EQ(Int(item, u"Height"), std::max<qint64>(200, NeededHeight(*f.area->Item()[1])));
  EXPECT_GT(Int(item, u"Id"), 0);
  EXPECT_FALSE(Host().DragItem().GetItem(key).has_value());
}

// Regression: a text dropped from the palette kept the tool's height though its text needed more,
// so its last lines hung below the area, cut, until a build fitted it. A dropped frame holds its
// content as it lands, in the drop's one step, and leaves a build nothing to fit.
TEST_F(AreaDrop, ADroppedTextIsFittedAsItLands) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<QMimeData>()> drag;
  } cases[] = {
      {"the palette's text", [] { return claToolItemText().callAction(); }},
      {"text from another program",
       [] {
         auto data = std::make_unique<QMimeData>();
         data->setText(QString(QStringLiteral("Opening hours of the shop, every day of the week but Sunday. ")).repeated(6));
         return data;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaPointerFixture f;
    f.area->Dyn().Assign(u"Height", qint64(500));
    f.Paint();
    const int steps = f.Steps();
    std::unique_ptr<QMimeData> data = c.drag();
    Drop(f, *data, f.Content(400, 250));
    ASSERT_EQ(f.area->Item().size(), 2u);
    claPageItem& item = *f.area->Item()[1];
    const qint64 height = Int(item, u"Height");
    EXPECT_GE(height, NeededHeight(item)) << "the frame holds every line";
    EXPECT_EQ(f.Steps(), steps + 1) << "the drop and its fit are one step";
    f.Paint();
    EXPECT_GE(f.area->DrawContentHeight, Int(item, u"Top") + height) << "the area holds the frame";
    EXPECT_EQ(claItemGrowth::FitAll(f.project), 0) << "nothing is left for a build to fit";
    f.project.UndoManager()->Undo();
    EXPECT_EQ(f.area->Item().size(), 1u) << "one Undo takes the drop back";
  }
}

// Items dragged out of one project's canvas land in another's with their media, at the places
// they had under the pointer; the source keeps them.
// Every entry of the area's palette lands an item of its type with the entry's size;
// a type whose class this build lacks arrives as the placeholder keeping that type.
TEST_F(AreaDrop, EachItemToolLandsAnItemOfItsType) {
  AreaPointerFixture f;
  std::vector<std::unique_ptr<claTool>> tools = claToolItem::AreaTools();
  ASSERT_EQ(tools.size(), 20u);
  for (size_t i = 0; i < tools.size(); ++i) {
    auto& tool = static_cast<claToolItem&>(*tools[i]);
    std::unique_ptr<QMimeData> data = tool.callAction();
    Drop(f, *data, f.Content(300, 200));
    ASSERT_EQ(f.area->Item().size(), i + 2) << tool.ItemType().toStdString();
    const claPageItem& item = *f.area->Item().back();
    EXPECT_EQ(item.Type(), tool.ItemType());
    EXPECT_EQ(Int(item, u"Width"), tool.Width) << tool.ItemType().toStdString();
    EXPECT_EQ(Int(item, u"Height"), tool.Height) << tool.ItemType().toStdString();
    EXPECT_EQ(Int(item, u"Left"), 300 - tool.Width / 2) << tool.ItemType().toStdString();
  }
}

TEST_F(AreaDrop, ItemsFromAnotherProjectsCanvasLandWithTheirMedia) {
  AreaPointerFixture source;
  AreaPointerFixture target;
  std::unique_ptr<QMimeData> picture(Files({WriteFile(QStringLiteral("logo.png"), Encode(Picture(40, 30), "PNG"))}));
  Drop(source, *picture, source.Content(100, 100));
  claPageItem& text = source.Add(300, 100, 120, 60, "Text");
  source.Select({source.area->Item()[1].get(), &text});
  const int steps = target.Steps();
  source.canvas->onDrag = [&](const QMimeData& data) {
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data.formats()) copy->setData(format, data.data(format));
    Drop(target, *copy, target.Content(500, 300));
  };
  source.Press(source.Content(110, 110));
  source.Drag(source.Content(120, 110));
  source.Drag(QPoint(source.Content(120, 110).x(), -3));
  source.Release(QPoint(source.Content(120, 110).x(), -3));
  ASSERT_EQ(source.canvas->drags, 1);
  ASSERT_EQ(target.area->Item().size(), 3u);
  EXPECT_EQ(target.Steps(), steps + 2);
  const claPageItem& pictureCopy = *target.area->Item()[1];
  const claPageItem& textCopy = *target.area->Item()[2];
  EXPECT_EQ(pictureCopy.Type(), "Picture");
  EXPECT_EQ(target.project.Media().Count(), 1);
  EXPECT_FALSE(target.project.Media().GetPicture(Int(pictureCopy, u"FileId"), 0, 0).isNull());
  // Each copy keeps its offset from the pointer: the picture was gripped 10 px into it.
  EXPECT_EQ(Int(pictureCopy, u"Left"), 500 - 10);
  EXPECT_EQ(Int(textCopy, u"Left") - Int(pictureCopy, u"Left"), 200);
  EXPECT_EQ(Int(textCopy, u"Width"), 120);
  EXPECT_GT(Int(textCopy, u"Id"), 0);
  EXPECT_EQ(source.area->Item().size(), 3u);
  EXPECT_EQ(Int(*source.area->Item()[1], u"Left"), 100);
}

TEST_F(AreaDrop, AFileThatIsNoPictureIsRefusedWithOneMessageAndNothingChanges) {
  QTemporaryDir dir;
  const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
  {
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words, not a picture");
  }
  const QString folder = dir.filePath(QStringLiteral("pictures.png"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString loopA = dir.filePath(QStringLiteral("a.png")), loopB = dir.filePath(QStringLiteral("b.png"));
  ASSERT_TRUE(QFile::link(loopB, loopA));
  ASSERT_TRUE(QFile::link(loopA, loopB));
  const QString huge = dir.filePath(QStringLiteral("huge.png"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PngHeader(30000, 30000));
  }
  struct Case {
    const char* name;
    QString path;
  } cases[] = {{"words named .png", notPicture}, {"a folder", folder}, {"a link loop", loopA}, {"30000 x 30000", huge}};
  for (const Case& c : cases) {
    AreaPointerFixture f;
    TestUserInterface().Clear();
    const QByteArray before = f.Bytes();
    const int steps = f.Steps();
    std::unique_ptr<QMimeData> data(Files({c.path}));
    Drop(f, *data, f.Content(10, 10));
    const QStringList messages = TestUserInterface().Messages();
    ASSERT_EQ(messages.size(), 1) << c.name;
    EXPECT_TRUE(messages.first().contains(QFileInfo(c.path).fileName())) << c.name;
    EXPECT_EQ(f.area->Item().size(), 1u) << c.name;
    EXPECT_EQ(f.project.Media().Count(), 0) << c.name;
    EXPECT_EQ(f.Steps(), steps) << c.name;
    EXPECT_EQ(f.saveChanges, 0) << c.name;
    EXPECT_EQ(f.Bytes(), before) << c.name;
    EXPECT_EQ(Dialogs().importRuns, 0) << c.name;
  }
}

TEST_F(AreaDrop, APictureNamedAsAnotherKindIsTakenByItsContent) {
  AreaPointerFixture f;
  f.project.Dyn().Assign(u"Retina", false);
  const QString path = WriteFile(QStringLiteral("scan.png"), Encode(Picture(16, 9), "JPEG"));
  std::unique_ptr<QMimeData> data(Files({path}));
  Drop(f, *data, f.Content(0, 0));
  ASSERT_EQ(f.area->Item().size(), 2u);
  EXPECT_EQ(f.project.Media().GetType(Int(*f.area->Item()[1], u"FileId")), "jpg");
  EXPECT_EQ(Int(*f.area->Item()[1], u"Width"), 16);
}

// Regression: a menu dropped at the top edge of a header lay above the page with most of its
// entries, and a large picture ran past the page's edge. A drop lies inside the area's content box;
// what is wider than the box is narrowed to it, a picture keeping its ratio.
TEST_F(AreaDrop, ADropLiesInsideItsAreaAndWhatIsWiderIsFittedToIt) {
  const QString wide = WriteFile(QStringLiteral("wide.png"), Encode(Picture(1000, 500), "PNG"));
  const struct {
    const char* name;
    qint64 areaWidth, areaHeight;
    std::function<std::unique_ptr<QMimeData>()> drag;
    QPoint at;  // from the content box's origin
    qint64 left, top, width, height;
  } cases[] = {
      {"a menu at the top edge", 800, 100, [] { return claToolItem::AreaTools()[3]->callAction(); }, {300, 5}, 200, 0, 200, 360},
      {"a text tool near the right edge", 800, 500, [] { return claToolItemText().callAction(); }, {790, 250}, 450, 150, 350, 200},
      {"a text tool into a small area", 200, 50, [] { return claToolItemText().callAction(); }, {100, 25}, 0, 0, 200, 200},
      // The import shrinks the picture to 500 x 250 first.
      {"a wide picture file", 300, 500, [&] { return std::unique_ptr<QMimeData>(Files({wide})); }, {100, 100}, 0, 100, 300, 150},
      {"text from another program at the bottom corner", 800, 500,
       [] {
         auto data = std::make_unique<QMimeData>();
         data->setText(QStringLiteral("Opening hours"));
         return data;
       },
       {795, 495}, 482, 330, 318, 170},
      {"a tool beside the area's left edge", 800, 500, [] { return claToolItemText().callAction(); }, {-40, 250}, 0, 150, 350, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaPointerFixture f;
    f.project.Dyn().Assign(u"Retina", false);
    f.area->Dyn().Assign(u"Width", c.areaWidth);
    f.area->Dyn().Assign(u"Height", c.areaHeight);
    f.Paint();
    ASSERT_EQ(f.area->DrawContentWidth, c.areaWidth);
    std::unique_ptr<QMimeData> data = c.drag();
    ASSERT_TRUE(data);
    Drop(f, *data, f.Content(c.at.x(), c.at.y()));
    ASSERT_EQ(f.area->Item().size(), 2u);
    claPageItem& item = *f.area->Item()[1];
    EXPECT_EQ(Int(item, u"Left"), c.left);
    EXPECT_EQ(Int(item, u"Top"), c.top);
    EXPECT_EQ(Int(item, u"Width"), c.width);
    // The drop's height, or what the content needs when that is more.
    EXPECT_EQ(Int(item, u"Height"), std::max(c.height, NeededHeight(item)));
    // The area reaches down to what was dropped into it.
    f.Paint();
    EXPECT_GE(f.area->DrawContentHeight, c.top + c.height);
  }
}

// Whatever is dropped onto what is there lands clear of it: straight down, below what it would
// cover and below what it meets there, at the place across the drop gave it; the area grows down
// to it. A form or a picture once landed where the drop was clamped, over the owner's text.
TEST_F(AreaDrop, ADropLandsBelowWhatItWouldCover) {
  const QString photo = WriteFile(QStringLiteral("photo.png"), Encode(Picture(120, 80), "PNG"));
  const struct {
    const char* name;
    std::function<std::unique_ptr<QMimeData>()> drag;
  } cases[] = {
      {"the palette's form", [] { return claToolItem::AreaTools()[8]->callAction(); }},
      {"the palette's text", [] { return claToolItemText().callAction(); }},
      {"a picture file", [&] { return std::unique_ptr<QMimeData>(Files({photo})); }},
      {"text from another program",
       [] {
         auto data = std::make_unique<QMimeData>();
         data->setText(QStringLiteral("Opening hours"));
         return data;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaPointerFixture f;
    f.project.Dyn().Assign(u"Retina", false);
    claPageItem& upper = f.Add(100, 100, 400, 120);
    claPageItem& lower = f.Add(80, 240, 300, 60);  // where the drop lands once clear of the upper
    claPageItem& aside = f.Add(620, 100, 100, 400);  // outside the drop's column
    f.Paint();
    const int steps = f.Steps();
    std::unique_ptr<QMimeData> data = c.drag();
    Drop(f, *data, f.Content(250, 150));
    ASSERT_EQ(f.area->Item().size(), 5u);
    claPageItem& dropped = *f.area->Item().back();
    const claPageItem::FrameBox d = dropped.OuterFrame();
    for (const claPageItem* other : {&upper, &lower, &aside}) {
      const claPageItem::FrameBox o = other->OuterFrame();
      EXPECT_FALSE(d.left < o.left + o.width && o.left < d.left + d.width && d.top < o.top + o.height &&
                   o.top < d.top + d.height)
          << "the drop covers the item at " << o.left << ", " << o.top;
    }
    EXPECT_EQ(d.top, 300) << "straight below what it would cover";
    EXPECT_EQ(f.Steps(), steps + 1);
    f.Paint();
    EXPECT_GE(f.area->DrawContentHeight, d.top + d.height) << "the area holds the drop";
  }
}
