/*
 * Builds projects with known contents and checks that a browser shows their items where the editor
 * draws them. The builders append pages, areas and items to the project, which owns them and hands
 * out their ids in the order of the calls. Layout then draws a page once and collects the boxes
 * this leaves in a Geometry. ItemsScript turns that Geometry into a script that measures the same
 * items in the browser, and Differences compares the script's result with the Geometry. The order
 * of the boxes in the Geometry matters up to that last step, because items that occur more than
 * once are matched by it.
 */
#include "claSiteFixtures.h"

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

namespace {

// Distinct opaque colours, so that a screenshot tells the boxes apart.
claColor Palette(int n) {
  static const claColor colors[] = {
      claColor(0xd3, 0x2f, 0x2f), claColor(0x38, 0x8e, 0x3c), claColor(0x19, 0x76, 0xd2), claColor(0xf5, 0x7c, 0x00),
      claColor(0x7b, 0x1f, 0xa2), claColor(0x00, 0x83, 0x8f), claColor(0xc2, 0x18, 0x5b), claColor(0x5d, 0x40, 0x37),
      claColor(0x45, 0x5a, 0x64), claColor(0xaf, 0xb4, 0x2b)};
  // Wraps around, so 10 gives the colour of 0 again and callers can pass a running count; n must
  // not be negative.
  return colors[n % 10];
}

void SetMargins(claPageArea& area, qint64 left, qint64 top, qint64 right, qint64 bottom) {
  claDynamicVariables& d = area.Dyn();
  d.Assign(u"MarginLeft", left);
  d.Assign(u"MarginTop", top);
  d.Assign(u"MarginRight", right);
  d.Assign(u"MarginBottom", bottom);
}

void SetBorder(claDynamicVariables& d, qint64 width, claColor color) {
  for (QStringView side : {u"Left", u"Top", u"Right", u"Bottom"}) {
    // The variable's name is put together for each side, such as BorderLeftWidth and
    // BorderLeftColor, so all four sides get the same border.
    d.Assign(QStringLiteral("Border%1Width").arg(side), width);
    d.Assign(QStringLiteral("Border%1Color").arg(side), color);
  }
}

void SetBackground(claDynamicVariables& d, claColor color) {
  d.Assign(u"HasBackgroundColor", true);
  d.Assign(u"BackgroundColor", color);
}

QByteArray ArrowPicture() {
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  // Fills a triangle that points left: row 16 is filled from x = 8 to 23, row 0 only from 16 to
  // 23. The rest stays transparent.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (x >= 8 + std::abs(16 - y) / 2 && x < 24) picture.setPixel(x, y, qRgba(0x21, 0x21, 0x21, 0xff));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

namespace {
// `item` in space `space` of `area` with its frame and an id of the project's.
claPageItem* Placed(claProject& project, claPageArea& area, size_t space, std::unique_ptr<claPageItem> item,
                    qint64 left, qint64 top, qint64 width, qint64 height) {
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Id", project.GetId());
  d.Assign(u"Left", left);
  d.Assign(u"Top", top);
  d.Assign(u"Width", width);
  d.Assign(u"Height", height);
  claPageItem* raw = item.get();
  // The space is not created here: the caller has to make sure that this index exists. The pointer
  // was taken above because the move leaves item empty.
  area.Space[space]->Item.push_back(std::move(item));
  return raw;
}
}  // namespace

// Adds spaces until the wanted index exists, so space 2 on an area with one space creates two
// more. A test can therefore fill the spaces in any order.
claPageItem* claSiteFixtures::AddItem(claProject& project, claPageArea& area, size_t space, qint64 left, qint64 top,
                                      qint64 width, qint64 height, claColor color) {
  while (area.Space.size() <= space) area.Space.push_back(std::make_unique<claSpace>(&area));
  // A type name no build knows: the item stays the placeholder whatever item types arrive later.
  auto item = claItemFactory::Create(QStringLiteral("FixtureBox"), &project,
                                     std::make_unique<claDynamicVariables>(&project));
  claPageItem* placed = Placed(project, area, space, std::move(item), left, top, width, height);
  SetBackground(placed->Dyn(), color);
  return placed;
}

// Puts an item of a real type into space 0, which must exist already, since no space is added
// here. The factory gets no variables of ours, and CallSetBase runs only after the item has its id
// and frame and is in the area.
claPageItem* claSiteFixtures::AddTypedItem(claProject& project, claPageArea& area, const QString& type, qint64 left,
                                           qint64 top, qint64 width, qint64 height) {
  claPageItem* item = Placed(project, area, 0, claItemFactory::Create(type, &project, nullptr), left, top, width, height);
  item->CallSetBase(&project);
  return item;
}

// Joins the stored variables of the project, then of each page followed by its areas, so two
// projects can be compared byte by byte. Both loops start at 1 and leave out entry 0 of their
// lists. Template pages, template areas and items are not visited.
QByteArray claSiteFixtures::StoreBytes(const claProject& project) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  claBinaryStream stream(&buffer);
  project.Dyn().Save(stream, false);
  for (size_t i = 1; i < project.Page.size(); ++i) {
    project.Page[i]->Dyn().Save(stream, false);
    for (size_t a = 1; a < project.Page[i]->Area.size(); ++a) project.Page[i]->Area[a]->Dyn().Save(stream, false);
  }
  // Flushed before the buffer is read, so that bytes the stream may still hold are part of the
  // result.
  stream.Flush();
  return buffer.data();
}

// The area goes to the end of the page's list, so the order of the calls is the order in which
// Layout walks the areas.
claPageArea* claSiteFixtures::AddArea(claProject& project, claPage& page, qint64 width, qint64 height) {
  auto area = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
  area->Dyn().Assign(u"Width", width);
  area->Dyn().Assign(u"Height", height);
  claPageArea* raw = area.get();
  page.Area.push_back(std::move(area));
  return raw;
}

// parent is the id of the page above, not its place in the list, and 0 puts the page at the top.
// subPages only sets the flag: the caller keeps it in step with the pages it really adds below.
claPage* claSiteFixtures::AddPage(claProject& project, qint64 parent, const QString& name, const QString& title,
                                  bool subPages) {
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), parent, name));
  claPage* page = project.Page.back().get();
  page->Dyn().Assign(u"Title", title);
  page->Dyn().Assign(u"HasSubPages", subPages);
  return page;
}

// Template pages live in a list of their own but take their ids from the same counter as
// everything else. A page uses one by holding its id in TemplatePage.
claPage* claSiteFixtures::AddTemplatePage(claProject& project, const QString& name, qint64 width) {
  project.TemplatePage.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, name));
  claPage* page = project.TemplatePage.back().get();
  page->Dyn().Assign(u"Width", width);
  return page;
}

// A link is a row of fields separated by tabs with the page's id in the third: page 7 gives 0, 0,
// 7, 0. The target must exist before a link to it can be made.
QString claSiteFixtures::PageLink(const claPage& page) {
  return QStringLiteral("0\t0\t%1\t0").arg(page.Dyn().GetInt(u"Id"));
}

// Makes one page, laid out by a template page 980 wide, with an area for each case that Layout has
// to handle. The widths of the neighbours templated and stretched (490 + 490), and of blog and
// besideBlog (600 + 380), add up to the template's width.
claSiteFixtures::FixtureA claSiteFixtures::BuildFixtureA(claProject& project) {
  FixtureA f;
  f.page = AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Every kind of area"));
  f.templatePage = AddTemplatePage(project, QStringLiteral("Layout"), 980);
  claDynamicVariables& layout = f.templatePage->Dyn();
  layout.Assign(u"MarginLeft", qint64(20));
  layout.Assign(u"MarginRight", qint64(20));
  layout.Assign(u"MarginTop", qint64(40));
  layout.Assign(u"MarginBottom", qint64(25));
  layout.Assign(u"Alignment", qint64(1));
  layout.Assign(u"FixFirstRow", true);
  // Layout takes the margins, width and alignment from the page this id names, not from the page
  // itself.
  f.page->Dyn().Assign(u"TemplatePage", f.templatePage->Dyn().GetInt(u"Id"));
  f.page->Dyn().Assign(u"FixFirstRow", true);

  f.ordinary = AddArea(project, *f.page, 980, 120);
  SetBackground(f.ordinary->Dyn(), claColor(0xff, 0xf8, 0xe1));
  AddItem(project, *f.ordinary, 0, 20, 20, 200, 80, Palette(0));
  AddItem(project, *f.ordinary, 0, 260, 10, 150, 100, Palette(1));
  // This box has a border of 3 and a padding of 6 on each side, so the comparison also covers an
  // item with more than a plain background.
  claPageItem* framed = AddItem(project, *f.ordinary, 0, 450, 30, 300, 60, Palette(2));
  SetBorder(framed->Dyn(), 3, claColor(0, 0, 0));
  for (QStringView side : {u"PaddingLeft", u"PaddingTop", u"PaddingRight", u"PaddingBottom"})
    framed->Dyn().Assign(side, qint64(6));
  AddItem(project, *f.ordinary, 0, 800, 0, 160, 120, Palette(3));

  // Built by hand because AddArea appends to a page, while a template belongs to the project's own
  // list. Its item shows up in the Geometry under the area that uses the template, ahead of that
  // area's own items.
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("Band")));
  f.areaTemplate = project.TemplateArea.back().get();
  f.areaTemplate->Dyn().Assign(u"Width", qint64(490));
  f.areaTemplate->Dyn().Assign(u"Height", qint64(150));
  SetMargins(*f.areaTemplate, 10, 5, 10, 5);
  SetBorder(f.areaTemplate->Dyn(), 2, claColor(0x42, 0x42, 0x42));
  SetBackground(f.areaTemplate->Dyn(), claColor(0xe3, 0xf2, 0xfd));
  AddItem(project, *f.areaTemplate, 0, 10, 10, 100, 50, Palette(4));
  f.templated = AddArea(project, *f.page, 490, 150);
  f.templated->Dyn().Assign(u"TemplateArea", f.areaTemplate->Dyn().GetInt(u"Id"));
  AddItem(project, *f.templated, 0, 150, 20, 200, 100, Palette(5));

  f.stretched = AddArea(project, *f.page, 490, 180);
  f.stretched->Dyn().Assign(u"StretchBackgroundToBorder", true);
  SetBackground(f.stretched->Dyn(), claColor(0xe8, 0xf5, 0xe9));
  AddItem(project, *f.stretched, 0, 40, 40, 120, 120, Palette(6));

  f.multiSpace = AddArea(project, *f.page, 700, 200);
  claDynamicVariables& slides = f.multiSpace->Dyn();
  slides.Assign(u"MultiSpace", true);
  slides.Assign(u"MultiSpaceShowPages", true);
  f.buttonPicture = project.Media().InsertMedia(ArrowPicture(), QStringLiteral("back.png"), QImage(), QString());
  slides.Assign(u"MultiSpaceHasLeftPicture", true);
  slides.Assign(u"MultiSpaceLeftPictureId", f.buttonPicture);
  // Two items go to space 0, two to space 1 and one to space 2; AddItem creates the later spaces
  // as they are needed.
  AddItem(project, *f.multiSpace, 0, 60, 20, 250, 150, Palette(7));
  AddItem(project, *f.multiSpace, 0, 380, 40, 250, 110, Palette(8));
  AddItem(project, *f.multiSpace, 1, 100, 30, 500, 140, Palette(9));
  AddItem(project, *f.multiSpace, 1, 20, 10, 60, 60, Palette(0));
  AddItem(project, *f.multiSpace, 2, 200, 50, 300, 100, Palette(1));
  // Space 0 is the one shown. Layout still records the items of spaces 1 and 2, but as not shown,
  // and Differences passes over those unless its caller chooses otherwise.
  f.multiSpace->SpacePos = 0;

  // Gets no items: Layout records the box of a blog area but never looks for items in it.
  f.blog = AddArea(project, *f.page, 600, 300);
  f.blog->Dyn().Assign(u"Blog", true);
  // Named here, not by the language table's default, which a test may not have loaded.
  f.blog->Dyn().Assign(u"BlogDataSource", QStringLiteral("blog"));
  // A page shows one blog or guestbook: the area beside the blog is an ordinary one.
  f.besideBlog = AddArea(project, *f.page, 380, 300);
  // What a blog's build asks for: the password of its owner's login and the site's address.
  project.Dyn().Assign(u"AdminPassword", QStringLiteral("Fixture-Admin-1"));
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
  return f;
}

// Makes a small tree: members, phone and french hang below the start page, and inside hangs below
// members. The members page has both the redirects and the password protection, so the pages it
// leads to are created before its variables are set.
claSiteFixtures::FixtureB claSiteFixtures::BuildFixtureB(claProject& project) {
  FixtureB f;
  // Every other page hangs below the start page, as in any project: a second page at the top would
  // be no part of the site's tree, and would take the start page's place in the output folder.
  f.plain = AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Welcome"), true);
  const qint64 start = f.plain->Dyn().GetInt(u"Id");
  f.members = AddPage(project, start, QStringLiteral("members"), QStringLiteral("Members"), true);
  f.inside = AddPage(project, f.members->Dyn().GetInt(u"Id"), QStringLiteral("inside"), QStringLiteral("Inside"));
  f.phone = AddPage(project, start, QStringLiteral("phone"), QStringLiteral("On the phone"));
  f.french = AddPage(project, start, QStringLiteral("francais"), QStringLiteral("En fran\u00e7ais"));
  int color = 0;
  // Each page gets one area with one box in its own colour, which tells the pages apart in a
  // screenshot. None has a template page, so each is laid out by its own variables.
  for (claPage* page : {f.plain, f.members, f.inside, f.phone, f.french}) {
    claPageArea* area = AddArea(project, *page, 1000, 200);
    AddItem(project, *area, 0, 100, 50, 300, 100, Palette(color++));
  }

  claDynamicVariables& d = f.members->Dyn();
  // Redirects are numbered variables, and the 1 or 2 at the end ties a redirect's switch, type and
  // link together.
  d.Assign(u"HasRedirect1", true);
  d.Assign(u"RedirectType1", QStringLiteral("devicePhone"));
  d.Assign(u"RedirectLink1", PageLink(*f.phone));
  d.Assign(u"HasRedirect2", true);
  d.Assign(u"RedirectType2", QStringLiteral("languageFr"));
  d.Assign(u"RedirectLink2", PageLink(*f.french));
  // The name and the password of a user are separated by a tab, and users by a carriage return.
  // The text is kept in the result so that a test can use the same list.
  f.userList = QStringLiteral("anna\tAnna-Pass-1\rbernd\tBernd-Pass-2");
  d.Assign(u"HasPasswordProtection", true);
  d.Assign(u"PasswordProtectionType", qint64(1));
  d.Assign(u"PasswordProtectionPasswordList", f.userList);
  return f;
}

// Makes a site of exactly pages pages, split between a desktop and a mobile tree. With 10 pages,
// 10 / 5 + 1 = 3 are mobile and 7 are desktop; below 3 pages there is no mobile tree. With 0 pages
// only the two template pages are made.
claSiteFixtures::GeneratedSite claSiteFixtures::BuildGeneratedSite(claProject& project, int pages, int areas,
                                                                     int items) {
  GeneratedSite site;
  // The start page comes first, so that it gets id 1.
  // Every other page hangs below it (see Fixture B).
  claPage* start =
      pages > 0 ? AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), pages > 1) : nullptr;
  const qint64 startId = start ? start->Dyn().GetInt(u"Id") : 0;
  site.desktopTemplate = AddTemplatePage(project, QStringLiteral("Desktop"), 1000);
  site.mobileTemplate = AddTemplatePage(project, QStringLiteral("Mobile"), 380);
  const qint64 desktopTemplateId = site.desktopTemplate->Dyn().GetInt(u"Id");
  const qint64 mobileTemplateId = site.mobileTemplate->Dyn().GetInt(u"Id");

  const int mobileCount = pages >= 3 ? pages / 5 + 1 : 0;  // the "mobile" top page and its sub-pages
  const int desktopCount = pages - mobileCount;

  auto fill = [&](claPage& page, qint64 width) {
    // Two rows of five items per area, spaced evenly over the width.
    const qint64 gap = 10, itemWidth = (width - 6 * gap) / 5, itemHeight = 60;
    for (int a = 0; a < areas; ++a) {
      // The height holds two rows: 2 * 60 + 3 * 10 = 150. At width 1000 a box is (1000 - 60) / 5 =
      // 188 wide, so item 7 lies in column 2 of the second row, at 406, 80. Item 10 returns to the
      // place of item 0.
      claPageArea* area = AddArea(project, page, width, 2 * itemHeight + 3 * gap);
      for (int i = 0; i < items; ++i)
        AddItem(project, *area, 0, gap + (i % 5) * (itemWidth + gap), gap + (i / 5 % 2) * (itemHeight + gap),
                itemWidth, itemHeight, Palette(a + i));
    }
  };

  qint64 folder = 0;
  int inFolder = 0;
  // A new folder starts once the last one has four pages. For 7 desktop pages this gives the start
  // page, folder_1, page_2 to page_5 and folder_6. The number in a name is the index in
  // site.desktop, which the mobile pages rely on below.
  for (int n = 0; n < desktopCount; ++n) {
    claPage* page = nullptr;
    if (n == 0) {
      page = start;
    } else if (folder == 0 || inFolder == 4) {
      page = AddPage(project, startId, QStringLiteral("folder_%1").arg(n), QStringLiteral("Folder %1").arg(n), true);
      folder = page->Dyn().GetInt(u"Id");
      inFolder = 0;
    } else {
      page = AddPage(project, folder, QStringLiteral("page_%1").arg(n), QStringLiteral("Page %1").arg(n));
      ++inFolder;
    }
    page->Dyn().Assign(u"TemplatePage", desktopTemplateId);
    fill(*page, 1000);
    site.desktop.push_back(page);
  }

  if (mobileCount > 0) {
    claPage* root = AddPage(project, startId, QStringLiteral("mobile"), QStringLiteral("Mobile"), true);
    site.mobile.push_back(root);
    const qint64 rootId = root->Dyn().GetInt(u"Id");
    // Paired by equal name and title with the desktop pages after the start page, in order.
    for (int n = 1; n < mobileCount; ++n) {
      // Refers to the page object itself, which the project holds by unique_ptr, so it stays good
      // while AddPage makes the project's list grow. All twins hang directly below the mobile
      // root, even those of pages inside a folder.
      const claPage& twin = *site.desktop[size_t(n)];  // desktopCount > mobileCount - 1 for every count
      site.mobile.push_back(AddPage(project, rootId, twin.Dyn().GetString(u"Name"), twin.Dyn().GetString(u"Title")));
    }
    for (claPage* page : site.mobile) {
      page->Dyn().Assign(u"TemplatePage", mobileTemplateId);
      fill(*page, 380);
    }
  }
  return site;
}

// Gives the first box with this id, or null. An item of an area template has one box for each area
// that uses the template, so the others have to be looked up in items.
const claSiteFixtures::ItemBox* claSiteFixtures::Geometry::Item(qint64 id) const {
  for (const ItemBox& b : items)
    if (b.id == id) return &b;
  return nullptr;
}

// Compares the area's address, so it has to be an area of the page that was laid out; otherwise
// the result is null.
const claSiteFixtures::AreaBox* claSiteFixtures::Geometry::Area(const claPageArea* area) const {
  for (const AreaBox& b : areas)
    if (b.area == area) return &b;
  return nullptr;
}

// Draws the page once at the position the editor would use and collects the boxes of its areas and
// items. It writes to the page and its items on the way: their Draw fields hold this layout
// afterwards.
claSiteFixtures::Geometry claSiteFixtures::Layout(claPage& page) {
  claProject* project = page.Project();
  // The page's origin as the editor computes it for printing (no ruler, no scrolling) in a window
  // that is exactly as wide as the page.
  claPage* layout = project ? project->GetTemplatePage(page.Dyn().GetInt(u"TemplatePage")) : nullptr;
  // A page without a template page is laid out by its own margins, width and alignment.
  if (!layout) layout = &page;
  const claDynamicVariables& L = layout->Dyn();
  const qint64 ML = L.GetInt(u"MarginLeft"), MR = L.GetInt(u"MarginRight");
  const qint64 MT = L.GetInt(u"MarginTop"), MB = L.GetInt(u"MarginBottom");
  const qint64 W = L.GetInt(u"Width");
  const qint64 alignment = L.GetInt(u"Alignment");

  Geometry g;
  g.windowWidth = ML + W + MR;
  const double A = double(g.windowWidth);
  qint64 contentX = 0;
  // For fixture A the window is 20 + 980 + 20 = 1020 wide, and centring gives max((1020 - 980) *
  // 0.5, 20) = 20. Uneven margins make a difference: with 10 on the left and 50 on the right, the
  // centred content starts at 30. An alignment other than 0, 1 or 2 leaves it at 0.
  switch (alignment) {
    case 0: contentX = ML; break;
    case 1: contentX = qint64(std::max((A - W) * 0.5, double(ML))); break;
    case 2: contentX = qint64(std::max(A - W - MR, double(ML))); break;
    default: break;
  }
  page.DrawContentX = contentX;
  page.DrawContentY = MT;
  page.DrawContentWidth = W;
  page.DrawMarginLeft = ML;
  page.DrawMarginRight = MR;
  page.DrawMarginTop = MT;
  page.DrawMarginBottom = MB;
  const qint64 height = page.GetPageHeight();
  page.DrawContentHeight = height;
  g.pageContent = Box{contentX, MT, W, height};

  // The drawing itself matters only for the fields it leaves; a small picture keeps it cheap.
  QImage canvas(int(std::min<qint64>(g.windowWidth, 4096)), int(std::clamp<qint64>(MT + height + MB, 1, 4096)),
                QImage::Format_ARGB32_Premultiplied);
  // The canvas is at most 4096 on a side. What a larger page draws beyond that is clipped by the
  // painter, but the boxes are read from the Draw fields and not from the pixels.
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  claGraphics graphics(painter, 1.0);
  // Has to come before the loop below, which reads the positions this call leaves in the areas and
  // in the items of the shown spaces.
  page.Update(graphics, contentX, MT, W, alignment, true);

  int row = -1;
  qint64 rowY = -1;
  for (size_t i = 1; i < page.Area.size(); ++i) {
    claPageArea& area = *page.Area[i];
    // Areas with the same top edge form a row: tops of 40, 160, 160 and 340 give rows 0, 1, 1 and
    // 2. Only neighbours in the list are compared, so the areas of a row have to follow each
    // other.
    if (area.DrawY != rowY) {
      ++row;
      rowY = area.DrawY;
    }
    g.areas.push_back(AreaBox{&area, qint64(i), row, Box{area.DrawX, area.DrawY, area.DrawWidth, area.DrawHeight},
                              Box{area.DrawContentX, area.DrawContentY, area.DrawContentWidth, area.DrawContentHeight}});
    const claDynamicVariables& own = area.Dyn();
    // The area's own box is already recorded at this point; only its items are left out.
    if (own.GetBool(u"Blog") || own.GetBool(u"Guestbook")) continue;

    auto place = [&](claPageItem& item, qint64 space, bool shown, bool fromTemplate) {
      // The shown space's items were placed by the page's drawing; the others are placed here by the
      // same step at the same origin.
      if (!shown || fromTemplate) item.Draw(graphics, area.DrawContentX, area.DrawContentY, true);
      // The box is copied at once. An item of an area template is a single object drawn again for
      // each area that uses the template, and the next drawing replaces its position.
      g.items.push_back(ItemBox{&item, item.Dyn().GetInt(u"Id"), qint64(i), space, shown, fromTemplate,
                                Box{item.DrawX, item.DrawY, item.DrawWidth, item.DrawHeight}});
    };
    // The template chain's items lie beneath the area's own, the deepest template's first.
    std::vector<claPageArea*> chain;
    // Ends the walk when templates refer to each other in a circle: a template seen before, or the
    // area itself, cannot be inserted a second time.
    std::unordered_set<const claPageArea*> seen{&area};
    for (claPageArea* t = project ? project->GetTemplateArea(area.Dyn().GetInt(u"TemplateArea")) : nullptr;
         t && seen.insert(t).second; t = project->GetTemplateArea(t->Dyn().GetInt(u"TemplateArea")))
      chain.push_back(t);
    for (auto t = chain.rbegin(); t != chain.rend(); ++t) {
      auto& items = (*t)->Item();
      // Recorded as shown and in space 0, so Differences compares template items unless its caller
      // chooses otherwise.
      for (size_t k = 1; k < items.size(); ++k) place(*items[k], 0, true, true);
    }
    // A position outside the list falls back to space 0: with three spaces, 5 or -1 both mean the
    // first.
    const qint64 shownSpace = area.SpacePos >= 0 && size_t(area.SpacePos) < area.Space.size() ? area.SpacePos : 0;
    for (size_t s = 0; s < area.Space.size(); ++s) {
      auto& items = area.Space[s]->Item;
      for (size_t k = 1; k < items.size(); ++k) place(*items[k], qint64(s), qint64(s) == shownSpace, false);
    }
  }
  return g;
}

// The set asks for each id once, even if the item has several boxes, because the class selector
// finds all of its elements. The script calls a function boxes that it does not define, so whoever
// runs it has to supply one. Differences looks up the results under the same .pageItem keys.
QString claSiteFixtures::ItemsScript(const Geometry& geometry) {
  std::set<qint64> ids;
  for (const ItemBox& item : geometry.items) ids.insert(item.id);
  QString script = QStringLiteral("const result = {};\n");
  for (qint64 id : ids) script += QStringLiteral("result['.pageItem%1'] = boxes('.pageItem%1');\n").arg(id);
  return script + QStringLiteral("return result;\n");
}

// Runs body once for each item found, with id, item and its rectangle r at hand; body pushes its
// own results onto out. An item that is not in the page adds {found: false} instead. The parts are
// joined with + and not with arg, so a %1 in body stays as written.
QString claSiteFixtures::EachItemScript(const QList<qint64>& ids, const QString& body) {
  QStringList list;
  for (const qint64 id : ids) list << QString::number(id);
  return QStringLiteral("const out = [];\nfor (const id of [") + list.join(u',') +
         QStringLiteral("]) {\n"
                        "  const item = document.querySelector('.pageItem' + id);\n"
                        "  if (!item) { out.push({found: false}); continue; }\n"
                        "  const r = item.getBoundingClientRect();\n") +
         body + QStringLiteral("\n}\nreturn out;");
}

// Gives one line of text for each item that is missing, hidden or out of place; an empty list
// means that the page matches. Without a compared function only shown items are checked, and with
// one it alone decides.
QStringList claSiteFixtures::Differences(const Geometry& geometry, const QJsonValue& measured, double tolerance,
                                         const std::function<bool(const ItemBox&)>& compared) {
  QStringList differences;
  const QJsonObject all = measured.toObject();
  auto text = [](const Box& b) { return QStringLiteral("(%1, %2, %3 x %4)").arg(b.x).arg(b.y).arg(b.width).arg(b.height); };
  std::map<qint64, int> occurrence;
  for (const ItemBox& item : geometry.items) {
    // Counted before the test that may skip the item, so a skipped box still uses up its element.
    // If item 7 has two boxes, the second is always held against the second element measured,
    // whether or not the first was compared.
    const int n = occurrence[item.id]++;
    if (compared ? !compared(item) : !item.shown) continue;
    const QString name = QStringLiteral("item %1 (area %2, space %3)").arg(item.id).arg(item.areaIndex).arg(item.space);
    // An id without a result gives an empty array, so the item is reported as not in the page.
    const QJsonArray seen = all.value(QStringLiteral(".pageItem%1").arg(item.id)).toArray();
    if (n >= seen.size()) {
      differences << name + QStringLiteral(": not in the page, the editor shows it at ") + text(item.box);
      continue;
    }
    const QJsonObject b = seen[n].toObject();
    // Rounded for the message only. The comparison uses the measured values: with a tolerance of
    // 0.5 and a model value of 100, 100.4 passes while 100.6 is reported, and printed as 101.
    const Box browser{qint64(std::lround(b.value(QStringLiteral("x")).toDouble())),
                      qint64(std::lround(b.value(QStringLiteral("y")).toDouble())),
                      qint64(std::lround(b.value(QStringLiteral("width")).toDouble())),
                      qint64(std::lround(b.value(QStringLiteral("height")).toDouble()))};
    // A result without the visible key counts as hidden. The position of a hidden item is not
    // compared, so it gives one line at most.
    if (!b.value(QStringLiteral("visible")).toBool()) {
      differences << name + QStringLiteral(": hidden in the page, the editor shows it at ") + text(item.box);
      continue;
    }
    const auto off = [&](const char* key, qint64 model) {
      // A deviation equal to the tolerance still passes, so a tolerance of 0 asks for exact
      // values.
      return std::abs(b.value(QLatin1String(key)).toDouble() - double(model)) > tolerance;
    };
    if (off("x", item.box.x) || off("y", item.box.y) || off("width", item.box.width) || off("height", item.box.height))
      differences << name + QStringLiteral(": the page shows it at ") + text(browser) + QStringLiteral(", the editor at ") +
                         text(item.box);
  }
  return differences;
}
