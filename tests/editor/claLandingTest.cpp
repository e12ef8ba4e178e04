// Every way an item appears or grows lands it at its final size where it covers nothing: a palette
// drop, a picture whose file arrives after its drop, a paste, "Original size" of a picture and of a
// video, each on an empty spot, onto a text and into a header whose title and menu come from a
// shared area. What it would cover stays uncovered in the editor's model and on the exported page
// in a browser, and one Undo takes the landing or the growth back with what it moved.
#include "RecordingCanvasView.h"
#include "support/claContextMenuEntry.h"
#include "ui/ScriptedFileRow.h"

#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claColor.h"
#include "claContextMenu.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claExportPages.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claImportConfirmed.h"
#include "claItemGrowth.h"
#include "claItemPicture.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claMediaDialogs.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertyEditFilePicture.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"
#include "claShopFixture.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claToolItem.h"
#include "claTools.h"
#include "claUndoManager.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using claItemGrowth::Box;
using ScriptedFilePicture = ScriptedFileRow<claPropertyEditFilePicture>;

// A canvas that reports where the pointer let go of a drag.
class DropCanvas : public RecordingCanvasView {
 public:
  // In canvas coordinates; DropTool sets it before the drag is prepared, and a test that drops by
  // hand has to do the same.
  QPoint at;
  QPoint DropPoint() const override { return at; }
};

// The first five ways put a new item on the page, and PictureImported then grows it as well. The
// two original size ways start from an item already in place and only grow it.
enum class Way { PictureImported, Gallery, Form, Shape, Paste, PictureOriginalSize, VideoOriginalSize };
enum class Spot { Empty, OntoText, HeaderBelowMenu };

const char* NameOf(Way w) {
  switch (w) {
    case Way::PictureImported: return "a picture dropped, then its file chosen";
    case Way::Gallery: return "a gallery dropped";
    case Way::Form: return "a form dropped";
    case Way::Shape: return "a shape dropped";
    case Way::Paste: return "a shape pasted";
    case Way::PictureOriginalSize: return "Original size of a picture";
    case Way::VideoOriginalSize: return "Original size of a video";
  }
  // The switch has no default, so a compiler that checks enum switches can report a way that was
  // added without a name.
  return "";
}
const char* NameOf(Spot s) {
  switch (s) {
    case Spot::Empty: return "on an empty spot";
    case Spot::OntoText: return "onto a text";
    case Spot::HeaderBelowMenu: return "into a header with a title and a menu";
  }
  return "";
}

// The palette's entry that makes items of `type`.
std::unique_ptr<claTool> PaletteTool(const QString& type) {
  // A tool does not tell its type, so each one makes its object and the item inside is asked. The
  // object is discarded at the end of the round, and the caller makes a new one through
  // PrepareDrag. The result is null when no tool fits, which the callers assert against.
  for (auto& tool : claToolItem::AreaTools()) {
    std::any made = tool->MakeObject();
    const auto* parked = std::any_cast<claParkedItem>(&made);
    // Three things are checked before the type is read: that the tool made a parked item, that the
    // holder is set and that an item is still in it.
    if (parked && *parked && **parked && (**parked)->Type() == type) return std::move(tool);
  }
  return nullptr;
}

// A page of a header, whose title and menu come from a shared area, above a main area holding a
// text; a second page only lends the clipboard its item.
class Landing : public ::testing::Test {
 public:
  // Declared before the project, which keeps a pointer to it, so that the project is destroyed
  // first.
  DropCanvas canvas;
  std::unique_ptr<claProject> project;
  // This and the pointers below are owned by the project. NewSite replaces the project, so they
  // are valid only until its next call, which sets all of them again.
  claPage* page = nullptr;
  claPageArea* header = nullptr;
  claPageArea* main = nullptr;
  claPageArea* scratch = nullptr;
  // The title and the menu belong to the shared area, not to header, which shows them through its
  // TemplateArea link; text belongs to main.
  claPageItem* title = nullptr;
  claPageItem* menu = nullptr;
  claPageItem* text = nullptr;
  std::shared_ptr<claMediaDialogs> savedDialogs;
  QTemporaryDir folder;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    // The host's dialogs are moved aside before the test's own are installed, so TearDown can put
    // them back for the tests that follow.
    savedDialogs = std::move(Host().MediaDialogs);
    claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  }
  void TearDown() override {
    // Runs before the members are destroyed, so a drag left over from a failed test ends while the
    // project and canvas still exist.
    Host().DragItem().DragEnded();
    Host().MediaDialogs = std::move(savedDialogs);
    claDynamicVariables::SetVarSet(0);
  }

  // Adds a text item to the area's first space and returns a pointer that the area owns. The
  // pointer is taken before the move, since made is empty afterwards.
  claItemText* AddText(claPageArea& area, qint64 left, qint64 top, qint64 width, const QString& words) {
    auto store = std::make_unique<claDynamicVariables>(project.get());
    store->Assign(u"Text", (words + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~16|z~8|t~0~20~0|\\")).toUtf8());
    auto made = claPageItem::New<claItemText>(project.get(), std::move(store), project->GetId());
    claItemText* item = made.get();
    area.Space[0]->Item.push_back(std::move(made));
    item->Dyn().Assign(u"Left", left);
    item->Dyn().Assign(u"Top", top);
    item->Dyn().Assign(u"Width", width);
    // A height of 10 is merely a start; NewSite calls FitAll once all texts are in, and that
    // settles the real height.
    item->Dyn().Assign(u"Height", qint64(10));
    return item;
  }
  void NewSite() {
    // Builds the whole site anew, and the previous project goes with everything the old pointers
    // led to. The order matters: the shared area must exist before header can name its id, all
    // items must be in before FitAll, and the canvas needs page and area before the paint.
    project = std::make_unique<claProject>(&canvas);
    project->Dyn().Assign(u"IdCounter", qint64(100));
    project->Dyn().Assign(u"Retina", false);
    page = claSiteFixtures::AddPage(*project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    claSiteFixtures::AddPage(*project, 0, QStringLiteral("about"), QStringLiteral("About"));
    project->TemplateArea.push_back(std::make_unique<claPageArea>(
        project.get(), std::make_unique<claDynamicVariables>(project.get()), project->GetId(), QStringLiteral("Header")));
    // The list holds pointers, so this reference stays good even if more template areas are added.
    claPageArea& shared = *project->TemplateArea.back();
    shared.Dyn().Assign(u"Width", qint64(980));
    shared.Dyn().Assign(u"Height", qint64(110));
    title = AddText(shared, 20, 10, 500, QStringLiteral("Meadow Bakery"));
    menu = claSiteFixtures::AddTypedItem(*project, shared, QStringLiteral("Menu"), 20, 60, 880, 40);
    header = claSiteFixtures::AddArea(*project, *page, 980, 110);
    // From here on the title and the menu are shown in the header too, although its own item list
    // stays empty.
    header->Dyn().Assign(u"TemplateArea", shared.Id());
    main = claSiteFixtures::AddArea(*project, *page, 980, 300);
    text = AddText(*main, 40, 120, 400,
                   QStringLiteral("Fresh bread every morning, baked from flour of the mill down the road and "
                                  "sold until the shelves are empty."));
    claPage* other = claSiteFixtures::AddPage(*project, 0, QStringLiteral("scratch"), QStringLiteral("Scratch"));
    scratch = claSiteFixtures::AddArea(*project, *other, 980, 400);
    // Fits the frames before a test begins, so that a later FitAll that returns 0 speaks for the
    // landing alone and not for frames that were too small from the start.
    claItemGrowth::FitAll(*project);
    canvas.page = page;
    canvas.area = main;
    Paint();
  }
  // The canvas's paint of the page: every area learns where its content lies.
  void Paint() {
    // DropTool adds an area's DrawContentX and DrawContentY to its point, so a paint has to come
    // before a drop, and again after a change that may have moved areas. The image itself is
    // thrown away.
    page->DrawContentX = 0;
    page->DrawContentY = 0;
    page->DrawContentWidth = 980;
    page->DrawContentHeight = page->GetPageHeight();
    QImage surface(1000, 3000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&surface);
    claGraphics g(painter, 1.0);
    page->Update(g, 0, 0, 980, 0, false);
  }
  claUndoManager& Journal() { return *project->UndoManager(); }

  // Turns the item's outer frame into the Box that claItemGrowth works with, which brings
  // Overlaps, Bottom and comparison.
  static Box FrameOf(const claPageItem& item) {
    const claPageItem::FrameBox f = item.OuterFrame();
    return {f.left, f.top, f.width, f.height};
  }
  // Every item the page shows, by area, each area's template items with its own.
  std::vector<std::vector<claPageItem*>> ShownItems() const {
    std::vector<std::vector<claPageItem*>> out;
    // Areas and items both count from 1, slot 0 being unused. The result counts from 0 and keeps
    // the areas apart, because overlap is judged within one area, where the frames share one
    // origin.
    for (size_t i = 1; i < page->Area.size(); ++i) {
      std::vector<claPageItem*> items;
      for (claPageArea* a : page->Area[i]->TemplateChain())
        for (size_t j = 1; j < a->Item().size(); ++j) items.push_back(a->Item()[j].get());
      out.push_back(items);
    }
    return out;
  }
  // Keyed by id and not by pointer, so that frames from before and after an Undo can be compared
  // even when an item has gone in between.
  std::map<qint64, Box> Frames() const {
    std::map<qint64, Box> out;
    for (const auto& items : ShownItems())
      for (claPageItem* item : items) out[item->Dyn().GetInt(u"Id")] = FrameOf(*item);
    return out;
  }

  // The area and canvas point of a spot, in the area's content coordinates.
  claPageArea& AreaOf(Spot s) { return s == Spot::HeaderBelowMenu ? *header : *main; }
  QPoint PointOf(Spot s) {
    switch (s) {
      // The text covers 40 to 440 across and starts at 120, so this point lies clear to its right
      // and above it.
      case Spot::Empty: return {760, 60};
      case Spot::OntoText: {
        // Read at the time of the call, because fitting has changed the text's height since it was
        // added.
        const Box t = FrameOf(*text);
        return {int(t.left + t.width / 2), int(t.top + t.height / 2)};
      }
      // Ten below the menu. With the menu at its given top of 60 and height of 40 that is y 110,
      // the header's full height, so an item dropped there has no room inside the header as it
      // stands.
      case Spot::HeaderBelowMenu: return {300, int(FrameOf(*menu).Bottom() + 10)};
    }
    return {};
  }
  // Returns void because the ASSERT macros can only leave a void function. They end this function
  // and not its caller, so a caller has to test HasFatalFailure before it uses Dropped.
  void DropTool(const QString& type, Spot s) {
    claPageArea& area = AreaOf(s);
    canvas.area = &area;
    const QPoint p = PointOf(s);
    // PointOf answers in the area's content coordinates and the canvas wants its own, so the
    // area's drawn origin is added.
    canvas.at = QPoint(int(area.DrawContentX) + p.x(), int(area.DrawContentY) + p.y());
    std::unique_ptr<claTool> tool = PaletteTool(type);
    ASSERT_NE(tool, nullptr) << type.toStdString();
    claToolDrag drag = tool->PrepareDrag(canvas.at, false);
    ASSERT_NE(drag.data, nullptr);
    area.CallDropObject(drag.data.get(), 0);
    // Slot 0 of the selection is unused, so one selected item makes a size of 2 and sits at index
    // 1.
    ASSERT_EQ(area.Selected.size(), 2u) << "one new item, selected";
  }
  // Valid only after a drop or paste that left its item selected; with nothing selected there is
  // no index 1.
  claPageItem* Dropped(Spot s) { return AreaOf(s).Selected[1]; }

  QString WritePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    // The size is part of the name, so a second call with the same size writes the same file
    // again.
    const QString path = QDir(folder.path()).filePath(QStringLiteral("photo%1x%2.png").arg(width).arg(height));
    image.save(path);
    return path;
  }
  // The picture's file chosen in its panel row, with the row's hooks as the panel sets them.
  void ChooseFile(claItemPicture& picture, const QString& path) {
    // Asks the picture for its panel sections, as the panel would, and rebuilds the first file row
    // as a scripted one that answers with the path where a user would pick a file.
    claPropertySections sections;
    picture.CallBuildPropertiesSelected(&sections);
    for (qsizetype i = 1; i <= sections.Count(); ++i)
      for (const claPropertyRow& r : sections.Section(i)->rows.Rows()) {
        if (r.kind != claPropertyRow::Kind::FilePicture) continue;
        ScriptedFilePicture row(r.store, r.checkboxKey, r.caption, r.key, r.media, r.fileTypes, r.project,
                                dynamic_cast<claItemPicture*>(r.item));
        row.SetWidth(240);
        // The hooks must be in place before Choose. They carry the item's own reaction to a new
        // file, which this test relies on for the picture's new size.
        if (r.changed) row.AfterChange = r.changed;
        if (r.changing) row.BeforeChange = r.changing;
        row.answer = path;
        row.Choose();
        return;
      }
    // Not fatal, so the caller goes on and its check of the width fails as well.
    ADD_FAILURE() << "no file row";
  }
  // A small item placed where it covers nothing, to be given its original size: beside the title,
  // above the text, or on its own.
  QPoint SmallPlace(Spot s) {
    switch (s) {
      // These are the top left corners of items 100 wide and 40 high. At 540, 20 a picture grown
      // to 400 by 300 ends at 940 of the 980 across and stays right of the text, but reaches down
      // to 320 in an area 300 high.
      case Spot::Empty: return {540, 20};
      // Ends at y 60, well above the text at 120; grown to 300 high in place it would reach 320
      // and cover the text.
      case Spot::OntoText: return {40, 20};
      // Starts right of the title, which ends at 520, and stops at y 50 above the menu at 60, so
      // growth in place would run over the menu.
      case Spot::HeaderBelowMenu: return {640, 10};
    }
    return {};
  }

  // Does the way in the spot; answers the item that appeared or grew.
  claPageItem* Do(Way w, Spot s) {
    // Ways that need more than a drop return their item themselves; the others leave the switch
    // and are answered from the selection at the end. A null answer goes with a recorded failure.
    claPageArea& area = AreaOf(s);
    canvas.area = &area;
    switch (w) {
      case Way::PictureImported: {
        DropTool(QStringLiteral("Picture"), s);
        if (::testing::Test::HasFatalFailure()) return nullptr;
        auto* picture = dynamic_cast<claItemPicture*>(Dropped(s));
        EXPECT_NE(picture, nullptr);
        if (!picture) return nullptr;
        // The drop may have changed the layout, so the page is painted before the file is chosen.
        Paint();
        ChooseFile(*picture, WritePicture(400, 300));
        EXPECT_EQ(FrameOf(*picture).width, 400) << "the picture took its file's size";
        return picture;
      }
      case Way::Gallery: DropTool(QStringLiteral("Gallery"), s); break;
      case Way::Form:
        DropTool(QStringLiteral("Form"), s);
        if (!::testing::Test::HasFatalFailure()) {
          Dropped(s)->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
          Dropped(s)->Dyn().Assign(u"HasPrivacyOptIn", false);
        }
        break;
      case Way::Shape: DropTool(QStringLiteral("Shape"), s); break;
      case Way::Paste: {
        const QPoint p = PointOf(s);
        // The source has the size 300 by 120 and is centred on the target point: for the empty
        // spot at 760, 60 it lies at 610, 0. A paste that kept the source's place would therefore
        // hit the spot.
        claPageItem* source = claSiteFixtures::AddTypedItem(*project, *scratch, QStringLiteral("Shape"), p.x() - 150,
                                                            p.y() - 60, 300, 120);
        // The copy works on the selection of the scratch page, whose slot 0 has to be filled with
        // a null.
        scratch->Selected = {nullptr, source};
        scratch->CallMenuEditCopy();
        // Clears what was selected in the target, so that the count after the paste speaks for the
        // pasted item alone.
        area.DeselectAll();
        area.CallMenuEditPaste();
        EXPECT_EQ(area.Selected.size(), 2u);
        break;
      }
      case Way::PictureOriginalSize: {
        const QPoint p = SmallPlace(s);
        // Built directly and not dropped, so its small frame is exactly the one given and the
        // growth is the single thing under test.
        auto made = claPageItem::New<claItemPicture>(project.get(), nullptr, project->GetId());
        claItemPicture* picture = made.get();
        area.Space[0]->Item.push_back(std::move(made));
        claDynamicVariables& d = picture->Dyn();
        const qint64 key = project->Media().AddMedia(WritePicture(400, 300), true, false, true);
        // Media keys start at 1, so a smaller answer means the file was not taken in.
        EXPECT_GE(key, 1);
        d.Assign(u"HasPicture", true);
        d.Assign(u"FileId", key);
        // The size the menu entry goes by, equal to that of the file written above. The key is
        // spelled this way in the store.
        d.Assign(u"OrginalWidth", 400.0);
        d.Assign(u"OrginalHeight", 300.0);
        d.Assign(u"Left", qint64(p.x()));
        d.Assign(u"Top", qint64(p.y()));
        d.Assign(u"Width", qint64(100));
        d.Assign(u"Height", qint64(40));
        Paint();
        claRunContextMenuEntry(*picture, QStringLiteral("claMenuPictureSetToOrginalSize"));
        EXPECT_EQ(FrameOf(*picture).width, 400);
        return picture;
      }
      case Way::VideoOriginalSize: {
        const QPoint p = SmallPlace(s);
        claPageItem* video = claSiteFixtures::AddTypedItem(*project, area, QStringLiteral("Media"), p.x(), p.y(), 100, 40);
        claDynamicVariables& d = video->Dyn();
        d.Assign(u"Type", qint64(2));
        d.Assign(u"VideoId", QStringLiteral("dQw4w9WgXcQ"));
        // A video names its original size with other keys than a picture does and holds it in
        // whole numbers.
        d.Assign(u"OrgWidth", qint64(320));
        d.Assign(u"OrgHeight", qint64(240));
        Paint();
        claRunContextMenuEntry(*video, QStringLiteral("claMenuMediaSetToOrginalSize"));
        EXPECT_EQ(FrameOf(*video).width, 320);
        return video;
      }
    }
    // For the ways that left the switch. After a fatal failure the selection may be empty, so it
    // is not read then.
    return ::testing::Test::HasFatalFailure() ? nullptr : Dropped(s);
  }
};

}  // namespace

TEST_F(Landing, EveryWayAnItemAppearsOrGrowsLandsClearAtItsFinalSize) {
  SOLVANTO_REQUIRE_CHROMIUM();
  const Way ways[] = {Way::PictureImported, Way::Gallery, Way::Form, Way::Shape,
                      Way::Paste, Way::PictureOriginalSize, Way::VideoOriginalSize};
  const Spot spots[] = {Spot::Empty, Spot::OntoText, Spot::HeaderBelowMenu};
  ASSERT_TRUE(folder.isValid());
  // One browser serves all 21 cases, seven ways in three spots.
  claBrowserProbe browser;
  int built = 0;
  for (const Way w : ways)
    for (const Spot s : spots) {
      SCOPED_TRACE(std::string(NameOf(w)) + " " + NameOf(s));
      // Each case starts from a new site, so nothing an earlier one moved or undid can carry over.
      NewSite();
      const Box menuBefore = FrameOf(*menu), titleBefore = FrameOf(*title);
      // The step the way ends with: the growth for a file or an original size, else the landing.
      const std::map<qint64, Box> beforeLast = Frames();
      const bool grows = w == Way::PictureImported || w == Way::PictureOriginalSize || w == Way::VideoOriginalSize;
      claPageItem* item = Do(w, s);
      if (HasFatalFailure()) return;
      ASSERT_NE(item, nullptr);
      // The landing may have made an area taller and shifted those below it.
      Paint();
      const qint64 id = item->Dyn().GetInt(u"Id");

      // The model: no two items the page shows in one area overlap, the shared ones stayed.
      for (const auto& items : ShownItems())
        for (size_t i = 0; i < items.size(); ++i)
          for (size_t j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(FrameOf(*items[i]).Overlaps(FrameOf(*items[j])))
                << "items " << items[i]->Dyn().GetInt(u"Id") << " and " << items[j]->Dyn().GetInt(u"Id") << " overlap";
      EXPECT_EQ(FrameOf(*menu), menuBefore) << "the shared menu is every page's";
      EXPECT_EQ(FrameOf(*title), titleBefore);
      // FitAll tells how many frames it had to grow, so 0 means the landing already counted with
      // the item's real content and not with a smaller frame that would spread later.
      EXPECT_EQ(claItemGrowth::FitAll(*project), 0) << "the item landed at its final size";

      // The exported page in a browser.
      const QString site = folder.filePath(QStringLiteral("site%1").arg(++built));
      // Declared outside the try block, because the catch reads the reports it gathered.
      claShopHost host;
      claExportedPages pages;
      try {
        pages = claExportPages(*project, site, {page});
      } catch (const claException& e) {
        FAIL() << e.Message().toStdString() << ": " << host.reports.join(u' ').toStdString();
      }
      // One page was handed to the export, so one file comes back; this list counts from 0.
      ASSERT_EQ(pages.files.size(), 1);
      QStringList ids;
      // Frames covers the shared items too, so the title and the menu have to show up in the
      // exported header.
      for (const auto& [shownId, box] : Frames()) ids << QString::number(shownId);
      claBrowserProbe::Options o;
      // Wider than the 980 of the page, so the content fits across the window.
      o.width = 1100;
      // Measures every listed element and compares each pair. The first id without an element ends
      // the script, and 0 stands for none missing. Half a pixel of overlap is let pass, as a
      // browser may place edges on fractions: a right edge at 100.4 against a left edge at 100 is
      // no overlap, as 100 is not below 99.9, while one at 101 is.
      o.script = QStringLiteral(
                     "const ids = [%1];\n"
                     "const frames = [];\n"
                     "for (const id of ids) {\n"
                     "  const e = document.querySelector('.pageItem' + id);\n"
                     "  if (!e) return {missing: id};\n"
                     "  const r = e.getBoundingClientRect();\n"
                     "  frames.push({id: id, l: r.left, t: r.top, r: r.right, b: r.bottom});\n"
                     "}\n"
                     "const overlaps = [];\n"
                     "for (let i = 0; i < frames.length; ++i)\n"
                     "  for (let j = i + 1; j < frames.length; ++j) {\n"
                     "    const a = frames[i], b = frames[j];\n"
                     "    if (a.l < b.r - 0.5 && b.l < a.r - 0.5 && a.t < b.b - 0.5 && b.t < a.b - 0.5)\n"
                     "      overlaps.push(a.id + ' and ' + b.id);\n"
                     "  }\n"
                     "return {missing: 0, overlaps: overlaps};")
                     .arg(ids.join(u','));
      const claBrowserProbe::Result r = browser.OpenFile(pages.files[0], o);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonObject v = r.value.toObject();
      EXPECT_EQ(v.value(QStringLiteral("missing")).toInt(), 0) << "every item is on the page";
      EXPECT_TRUE(v.value(QStringLiteral("overlaps")).toArray().isEmpty())
          << "overlapping in the browser: "
          << QJsonDocument(v.value(QStringLiteral("overlaps")).toArray()).toJson(QJsonDocument::Compact).toStdString();

      // One Undo takes back the last step whole: the landing, or the growth and what it moved.
      if (w == Way::PictureImported) {
        // The drop was a step of its own; the file's step is undone here.
        Journal().Undo();
        const std::map<qint64, Box> now = Frames();
        // Only the file's step was taken back, so the picture from the drop has to be there still.
        EXPECT_TRUE(now.count(id)) << "the drop stays";
        for (const auto& [other, box] : beforeLast) {
          if (now.count(other)) {
            EXPECT_EQ(now.at(other), box) << "item " << other << " is back";
          }
        }
        // Skips the block below, which would undo a second step, the drop.
        continue;
      }
      // From here on only the id may be used, since a landing taken back removes the item that the
      // pointer led to.
      Journal().Undo();
      const std::map<qint64, Box> now = Frames();
      for (const auto& [other, box] : beforeLast) {
        if (other != id) {
          // at throws for a missing id, so an item that vanished with the Undo fails the test too.
          EXPECT_EQ(now.at(other), box) << "item " << other << " is back";
        }
      }
      // An undone growth leaves the item on the page, an undone drop or paste removes it.
      EXPECT_EQ(now.count(id), grows ? 1u : 0u);
    }
}

// Regression: an area template edited on its own is drawn under the own items of every area that
// shows it; a drop into it landed on them. It lands clear of them too.
TEST_F(Landing, ADropIntoASharedAreaLandsClearOfWhatTheAreasShowingItHold) {
  NewSite();
  claPageArea& shared = *project->TemplateArea.back();
  // Placed in the header itself, right of the menu's end at 900, and so not an item of the shared
  // area that receives the drop.
  claPageItem* own = claSiteFixtures::AddItem(*project, *header, 0, 905, 10, 70, 40, claColor(0, 120, 0));
  // No page is shown while a template area is edited alone. Paint draws the page, so the shared
  // area's place is set by hand below; with its origin at 0, 0, canvas and content points are the
  // same.
  canvas.page = nullptr;
  canvas.area = &shared;
  shared.DrawContentX = 0;
  shared.DrawContentY = 0;
  shared.DrawContentWidth = 980;
  shared.DrawContentHeight = 110;
  // The exact centre of the page's own item: 905 + 35 and 10 + 20. A button that stayed where it
  // was let go would cover it.
  canvas.at = QPoint(940, 30);
  std::unique_ptr<claTool> tool = PaletteTool(QStringLiteral("Button"));
  ASSERT_NE(tool, nullptr);
  claToolDrag drag = tool->PrepareDrag(canvas.at, false);
  ASSERT_NE(drag.data, nullptr);
  shared.CallDropObject(drag.data.get(), 0);
  ASSERT_EQ(shared.Selected.size(), 2u);
  const Box dropped = FrameOf(*shared.Selected[1]);
  EXPECT_FALSE(dropped.Overlaps(FrameOf(*own))) << "the page's own item in the header stays uncovered";
  EXPECT_FALSE(dropped.Overlaps(FrameOf(*menu)));
  EXPECT_FALSE(dropped.Overlaps(FrameOf(*title)));
  EXPECT_EQ(FrameOf(*own), Box({905, 10, 70, 40})) << "a drop moves nothing that is there";
}
