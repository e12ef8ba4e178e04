#pragma once

// Sites with navigation menus for the menu's tests and benchmark. The tree of the fixture site:
//
//   1 Home (start page, folder)
//   ├─ 2 About
//   ├─ 3 Products (folder)
//   │  ├─ 4 Widgets (folder)
//   │  │  └─ 5 Gadget       (UseAbsolutePaths)
//   │  └─ 6 Tools
//   ├─ 7 Contact           external menu link to About, no page element (stands for About)
//   ├─ 8 Blog              external address, new window
//   ├─ 9 Section           menu label (external menu link switched off)
//   ├─ 10 "><script>      a hostile menu title and page title
//   └─ 11 Draft            inactive: left out of exports, shown in previews (last, so that the
//                          entries before it stand where the editor draws them in both)
//
// Every page carries one menu per type on one area, in the order of the types (0 to 5), each with
// the highlight mode and folder entry its row of `kMenus` gives. Ids come from the project's
// counter, so a fresh project gives the same site every time.
#include <QString>
#include <QtGlobal>
#include <vector>

class claItemMenu;
class claPage;
class claPageArea;
class claProject;

class claMenuFixture {
 public:
  struct MenuSpec {
    qint64 type;
    qint64 highlight;
    bool folderEntry;
    qint64 left, top, width, height;
  };
  static const std::vector<MenuSpec> kMenus;

  struct Site {
    std::vector<claPage*> pages;  // in list order, ids 1 to 11
    // Per page, its menus in the order of kMenus.
    std::vector<std::vector<claItemMenu*>> menus;
    qint64 png = 0, jpeg = 0, gif = 0, svg = 0;  // media keys of the menu pictures
  };
  // The fixture site; `withPictures` gives About a PNG, Products a JPEG, Tools a GIF and Blog an
  // SVG menu picture, and the drawer and the picture menu own pictures with swap pictures.
  static Site Build(claProject& project, bool withPictures);

  // A menu of `type` on `area` at the given box, with an id of the project's.
  static claItemMenu* AddMenu(claProject& project, claPageArea& area, qint64 type, qint64 left, qint64 top,
                              qint64 width, qint64 height);

  // The benchmark's site: `folders` folders of `subFolders` folders of `pages` pages below the start
  // page, each page with one drop-down menu (type 3, highlight mode 2) of all pages when
  // `withMenus`. Answers the pages in list order.
  static std::vector<claPage*> BuildGenerated(claProject& project, int folders, int subFolders, int pages,
                                              bool withMenus);

  // Small pictures in the formats a menu picture may have.
  static QByteArray Png(int width, int height, quint32 rgb);
  static QByteArray Jpeg(int width, int height, quint32 rgb);
  static QByteArray Gif(int width, int height);
  static QByteArray Svg(int width, int height);
};
