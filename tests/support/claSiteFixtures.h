#pragma once

// In-memory sites for the export's tests and benchmarks, and the page geometry the editor gives
// them, which a browser's rendering of the exported page is compared with.
//
// The builders add to a fresh project (`claProject` as its constructor leaves it): the first page
// they add becomes the start page with id 1, and every id comes from the project's counter. The
// items are placeholders (the item that stands for a type this build cannot show), each with its
// position, size and an opaque background colour, so that an exported page shows them as coloured
// boxes whatever item types exist; their wrappers carry the class "pageItem" + id.
//
// Pointers in the answers are owned by the project.
#include "claColor.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

class claPage;
class claPageArea;
class claPageItem;
class claProject;

class claSiteFixtures {
 public:
  // --- Building blocks.
  // A placeholder item in space `space` of `area` (spaces added up to it), with an opaque colour.
  static claPageItem* AddItem(claProject& project, claPageArea& area, size_t space, qint64 left, qint64 top,
                              qint64 width, qint64 height, claColor color);
  // An item of the factory's `type` (an item kind's own name, "Product") in the first space of
  // `area`, where the build meets it as the editor would have placed it.
  static claPageItem* AddTypedItem(claProject& project, claPageArea& area, const QString& type, qint64 left,
                                   qint64 top, qint64 width, qint64 height);
  // An ordinary area at the end of `page`.
  static claPageArea* AddArea(claProject& project, claPage& page, qint64 width, qint64 height);
  // A page under `parent` (0: the top level); `subPages` marks a folder page.
  static claPage* AddPage(claProject& project, qint64 parent, const QString& name, const QString& title,
                          bool subPages = false);
  static claPage* AddTemplatePage(claProject& project, const QString& name, qint64 width);
  // The link value of a page, as the link dialog stores it.
  static QString PageLink(const claPage& page);
  // The stores of the project, its pages and their areas, as a save writes them: what a build
  // must leave as it found it.
  static QByteArray StoreBytes(const claProject& project);

  // --- Fixture A: one page that shows every kind of area and row, on a template page.
  //   The template page: width 980, margins 20 left and right, 40 top, 25 bottom, rows centred,
  //   first row fixed (the page asks for it too, but a page with a template page takes the
  //   template page's layout).
  //   Row 1: `ordinary` (980 wide) with four items, one of them with a border and padding.
  //   Row 2: `templated`, based on `areaTemplate` (490 wide, margins and a border, holding one item),
  //          with an item of its own; then `stretched` (490 wide, background stretched to the border).
  //   Row 3: `multiSpace` (700 wide), three spaces of items; the back button shows a picture of the
  //          project's media (`buttonPicture`), the forward button the built-in one; page dots on.
  //   Row 4: `blog` (600 wide) and `besideBlog` (380 wide, an ordinary area: a page shows one blog
  //          or guestbook): 700 + 600 does not fit into 980, so the blog opens a new row, which
  //          `besideBlog` fills exactly.
  //   The project has an admin password and the site address "https://example.com", which the
  //   blog's build needs.
  struct FixtureA {
    claPage* page = nullptr;
    claPage* templatePage = nullptr;
    claPageArea* ordinary = nullptr;
    claPageArea* templated = nullptr;
    claPageArea* areaTemplate = nullptr;
    claPageArea* stretched = nullptr;
    claPageArea* multiSpace = nullptr;
    claPageArea* blog = nullptr;
    claPageArea* besideBlog = nullptr;
    qint64 buttonPicture = 0;  // media key
  };
  static FixtureA BuildFixtureA(claProject& project);

  // --- Fixture B: a protected page with redirects.
  //   `plain` ("index", the start page, with every other page below it, so that the site's files
  //   are "index.html", "members/index.php", "members/inside.php", "phone.html" and
  //   "francais.html"); `members`, a folder page protected by a user list of two
  //   users (name TAB password, lines separated by CR) with redirect rule 1 ("devicePhone" to
  //   `phone`) and rule 2 ("languageFr" to `french`) on; `inside`, a sub-page of `members`,
  //   protected through it; `phone` and `french`, plain pages. Every page holds one area with one
  //   item.
  struct FixtureB {
    claPage* plain = nullptr;
    claPage* members = nullptr;
    claPage* inside = nullptr;
    claPage* phone = nullptr;
    claPage* french = nullptr;
    QString userList;  // as stored in "PasswordProtectionPasswordList"
  };
  static FixtureB BuildFixtureB(claProject& project);

  // --- A site of `pages` pages for the export benchmark: the start page, below it folders of one
  // folder page and up to four sub-pages, and a mobile branch of about a fifth of the pages: a page
  // named "mobile" below the start page whose sub-pages carry the names and titles of desktop
  // pages, so that each finds its desktop counterpart. Desktop pages use the template page
  // "Desktop" (1000 wide), mobile pages "Mobile" (380 wide). Every page holds `areas` areas of
  // `items` placeholder items each.
  struct GeneratedSite {
    std::vector<claPage*> desktop;  // the start page first, folder pages among them
    std::vector<claPage*> mobile;   // the "mobile" top page first
    claPage* desktopTemplate = nullptr;
    claPage* mobileTemplate = nullptr;
  };
  static GeneratedSite BuildGeneratedSite(claProject& project, int pages, int areas = 5, int items = 10);

  // --- The editor's layout of a page.
  struct Box {
    qint64 x = 0, y = 0, width = 0, height = 0;
  };
  struct AreaBox {
    const claPageArea* area = nullptr;
    qint64 index = 0;  // position in the page's area list, from 1
    int row = 0;       // from 0
    Box outer;         // margins included
    Box content;       // inside the margins and the border
  };
  struct ItemBox {
    const claPageItem* item = nullptr;
    qint64 id = 0;
    qint64 areaIndex = 0;
    qint64 space = 0;          // the space of the area that holds it (0 for an area template's items)
    bool shown = true;         // in the space the area shows; the other spaces' items show after a change of space
    bool fromTemplate = false;  // an item of the area's template chain, drawn beneath the area's own
    Box box;                   // the outer frame, border and padding included
  };
  struct Geometry {
    qint64 windowWidth = 0;  // the width the layout is made for
    Box pageContent;         // the box the rows fill: layout width by the rows' height
    std::vector<AreaBox> areas;
    std::vector<ItemBox> items;
    const ItemBox* Item(qint64 id) const;
    const AreaBox* Area(const claPageArea* area) const;
  };
  // The boxes in page pixels as the editor lays the page out when it is drawn for printing into a
  // window as wide as the page (its layout width and side margins): the editor's own page origin,
  // then claPage::Update and each item's placement. Items of blog and guestbook areas are not
  // listed (neither the editor nor the export shows them); items of the spaces not shown are placed
  // at the same origin as those shown. Like the editor's drawing, it leaves its figures in the
  // drawing fields of the page, its areas and items (an area template's items: those of the last
  // area based on it).
  static Geometry Layout(claPage& page);

  // --- Comparing with the browser (claBrowserProbe).
  // The probe script that measures every item of the geometry in the page: for the wrapper class of
  // each item ("pageItem" + id), the boxes of all its elements in document order, as
  // {".pageItem12": [box, ...], ...}.
  static QString ItemsScript(const Geometry& geometry);
  // A probe script that runs `body` once for each item of `ids` found in the page, with `item` its
  // wrapper element and `r` its bounding box, and returns the array `out` the body pushes onto; an
  // item the page lacks adds {found: false}.
  static QString EachItemScript(const QList<qint64>& ids, const QString& body);
  // What differs between the editor's boxes and those the script measured, one line each: an item
  // the page lacks, one it hides, one more than `tolerance` pixels off in place or size. Empty when
  // the page shows the items where the editor does. The n-th element of an item's class stands for
  // the item's n-th place in the geometry (an area template's item once for each area based on it).
  // `compared` picks the items to compare; by default those of the spaces shown.
  static QStringList Differences(const Geometry& geometry, const QJsonValue& measured, double tolerance = 1.0,
                                 const std::function<bool(const ItemBox&)>& compared = {});
};
