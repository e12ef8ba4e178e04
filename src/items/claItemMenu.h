#pragma once

#include "claPageItem.h"
#include "claPropertyKey.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class claBackground;
class claEffects;
class claMenuEntry;
class claPage;
class claPageArea;

// What a menu asks of the page tree: the first page of an id, and the pages directly below an id in
// page-list order. The build answers from its page index, the editor from the project's page tree.
// Parent links of a damaged file may form loops; the menu's walks stop at a page they have met.
class claMenuTree {
 public:
  virtual ~claMenuTree() = default;
  virtual claPage* ById(qint64 id) const = 0;
  virtual const std::vector<claPage*>& ChildrenOf(qint64 id) const = 0;
  // The project's tree as the editor sees it now (main thread).
  static std::unique_ptr<claMenuTree> OfProject(const claProject& project);
};

// The navigation menu: a page item whose entries are the pages of one folder of the page tree, taken
// at drawing and export time. Six kinds ("MenuType": 0 simple, 1 with the sub-level of the shown
// page, 2 and 3 drop-downs opening right and below, 4 a scrolling strip of picture boxes, 5 a
// drawer behind a handle). Three entry styles: "MainMenu" for the first level, "SubMenu" for every
// level below it, "ImageBox" for the picture boxes.
//
// The saved keys "MarginHorizontal" and "MarginVertical" are named the wrong way round: the first is
// the vertical gap between rows, the second the horizontal gap after each entry (RowGap, EntryGap).
// Stored sizes and gaps are kept as typed; the drawing and the export use an entry size of at least
// 1 and gaps of at least 0.
class claItemMenu : public claPageItem {
 public:
  ~claItemMenu() override;

  claMenuEntry& MainMenu() const { return *mMainMenu; }
  claMenuEntry& SubMenu() const { return *mSubMenu; }
  claMenuEntry& ImageBox() const { return *mImageBox; }
  claBackground& DrawerBackground() const { return *mDrawerBackground; }
  claEffects& DrawerEffects() const { return *mDrawerEffects; }
  claEffects& ImageLeftButtonEffects() const { return *mImageLeftButtonEffects; }
  claEffects& ImageRightButtonEffects() const { return *mImageRightButtonEffects; }

  qint64 MenuType() const;
  qint64 RowGap() const;    // "MarginHorizontal", at least 0
  qint64 EntryGap() const;  // "MarginVertical", at least 0

  // Whether `page` is an entry of its level: it has a menu title, and is active or the run a preview
  // (`preview` is true in the editor, which shows every page).
  static bool Qualifies(const claPage& page, bool preview);
  // The lines an entry's label stands in within `width` of the entry's content, as a browser
  // breaks the site's entry: at blanks only, each line as long as fits in the font `g` is set to;
  // a word wider than the entry stands whole on a line of its own, reaching past the entry's side.
  static QStringList LabelLines(claGraphics& g, const QString& title, double width);
  // Each line of a label as the site's entry shows it: its text and where it starts, from the left
  // of the entry's content `width` wide, for the entry's alignment (0 left, 1 centred, 2 right).
  // Words are measured as the page measures them; a line wider than the entry starts at its left
  // edge, as a browser starts a line that does not fit, and the entry cuts what reaches past it.
  struct LabelLine {
    QString text;
    double x = 0, width = 0;
  };
  static std::vector<LabelLine> PlaceLabel(claGraphics& g, const QString& title, double width, qint64 alignment);
  // The entries of the level of `folder`: the folder page first when `withFolder`, then its child
  // pages, in page-list order, that qualify.
  static std::vector<claPage*> LevelEntries(const claMenuTree& tree, qint64 folder, bool withFolder, bool preview);
  // The outer height of every entry of a level of `style` showing `entries`: the style's Height,
  // or more where a label needs more in any look a visitor can meet (its font, which may come from
  // a template, its paddings and borders), laid out as the site's entry lays it out: lines one font
  // size apart, and room below the last for the glyphs that reach past its line (the font's ascent
  // and descent beyond its size). An entry with a picture keeps its layout and asks nothing more.
  // The drawing, the frame's measure and the export use it alike, so a box holds its label in the
  // editor and on the site. Any thread.
  static qint64 EntryHeight(const claMenuEntry& style, const std::vector<claPage*>& entries);

  // The width of the level of `folder` in one row of `style` entries: n entries and a gap after each
  // but the last, 0 for no entry. Counts the entries the level writer writes.
  qint64 CalculateMenuWidth(const claMenuTree& tree, const claMenuEntry& style, qint64 folder, bool withFolder,
                            bool preview) const;
  // The height the first level takes laid out in rows as wide as the item, as the drawing and the
  // export lay it out (a new row wherever the next entry would pass the width; a strip of picture
  // boxes keeps one row), with every page that has a menu title counted, as the editor shows
  // them. 0 for a drawer, which shows only its handle, and for a menu without entries. A level
  // opened below an entry on its page's branch is not counted.
  qint64 EntriesHeight() const;

  // The page's menu picture of media `key` fitted into maxWidth x maxHeight (twice that when
  // `doubleSize`), never enlarged; null for no picture or a bound below 1.
  QImage GetMenuPicture(qint64 key, qint64 maxWidth, qint64 maxHeight, bool doubleSize) const;

  // Whether the entry of `entry` shows as active for `current` on the level of `folder`, by
  // "HighlightParentEntry" (0 the page, 1 also its parent, 2 also every ancestor, 3 none); an
  // entry whose external menu link leads to a page of the site stands for that page.
  bool HighlightEntry(const claMenuTree& tree, const claPage& entry, const claPage* current, qint64 folder) const;
  // Whether the entry links to an anchor (area or item "HtmlId") that is in view on the canvas.
  bool HighlightEntryToItem(const claPage& entry, const claPage* current, const claPageArea* currentArea) const;
  static bool HighlightEntryToItemArea(const QString& anchor, const claPageArea& area);

  // An entry of the last drawing: its page, its box in page units and whether it showed as active.
  // The canvas finds the entry under the pointer in it.
  struct DrawnEntry {
    claPage* page = nullptr;
    qint64 left = 0, top = 0, width = 0, height = 0;
    bool active = false;
  };
  const std::vector<DrawnEntry>& LastDrawing() const { return mLastDrawing; }

  // One level drawn at (x, y) in a band `width` wide; answers its height (0 without entries).
  qint64 DrawMenu(claGraphics& g, const claMenuTree& tree, qint64 folder, bool withFolder, claMenuEntry& style,
                  qint64 x, qint64 y, qint64 width);

  // What the levels of one menu on one page share: the folders of the levels above the one being
  // written, so that a damaged tree's loop ends the recursion, and the link classes of each style,
  // which every level of that style names (registered once a page, not once a level).
  struct ExportWalk {
    std::vector<qint64> path;
    struct Classes {
      const claMenuEntry* style;
      qint64 height;  // the entries' height the classes were made for
      QString link, active;
    };
    std::vector<Classes> classes;
  };
  // One level written into the page; answers its height (0 without entries).
  qint64 ExportMenu(claHtmlFile& html, claCreateWebsite& website, qint64 folder, bool withFolder, qint64 level,
                    const QString& idPrefix, claMenuEntry& style, qint64 left, qint64 top, qint64 availableWidth,
                    ExportWalk& walk);

  // A field of a link value read as a number: the number its text begins with, 0 when none.
  static qint64 LinkNumber(const QString& link, int field);
  static QString LinkField(const QString& link, int field);

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_SetBase(claProject* project) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  // The entries' heights are those their drawing lays out.
  bool Event_SizedByDrawing() const override { return true; }
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;

 private:
  friend class claPageItem;
  claItemMenu();

  // The page settings the levels read for every entry.
  struct PageKeys {
    claPropertyKey id{u"Id"}, parent{u"Parent"}, hasMenuTitle{u"HasMenuTitle"}, active{u"Active"},
        menuTitle{u"MenuTitle"}, hasSubPages{u"HasSubPages"}, hasMenuPicture{u"HasMenuPicture"},
        isExternalMenuLink{u"IsExternalMenuLink"}, useExternalMenuLink{u"UseExternalMenuLink"},
        externalMenuLink{u"ExternalMenuLink"};
  };
  static const PageKeys& Keys();

  // The handle or button picture: the user's media when it gives one, else the built-in picture;
  // `scale` receives the divisor of its pixel size.
  QImage ButtonPicture(qint64 key, const QString& builtIn, double& scale) const;
  void ExportDrawer(claHtmlFile& html, claCreateWebsite& website, const QString& supportFolder,
                    const QString& backgroundCss);
  void ExportButton(claHtmlFile& html, claCreateWebsite& website, const QString& supportFolder, bool left,
                    qint64 contentHeight, qint64 offset);
  // The entry's picture in an entry box `entryHeight` high (EntryHeight).
  QString EntryPicture(claHtmlFile& html, claCreateWebsite& website, const claPage& page, const claMenuEntry& style,
                       qint64 entryHeight);

  // The height the menu needs on the tallest of the pages that show it, when it lives in an area
  // template: a level opens below the entry of the page shown, so a page of a folder with more
  // sub-pages needs more. Only the entries whose level would open are drawn again, each for a page
  // that shows the template (the entry or one of its sub-pages); 0 for a menu of one page.
  qint64 TallestOnSharingPages(const claMenuTree& tree, qint64 folder, bool withFolder, qint64 width);
  // The page and area a drawing is made for, while TallestOnSharingPages measures; else the
  // editor's.
  struct DrawnFor {
    const claPage* page = nullptr;
    const claPageArea* area = nullptr;
  };
  std::optional<DrawnFor> mDrawnFor;

  std::vector<DrawnEntry> mLastDrawing;
  std::unique_ptr<claMenuEntry> mMainMenu;
  std::unique_ptr<claMenuEntry> mSubMenu;
  std::unique_ptr<claMenuEntry> mImageBox;
  std::unique_ptr<claBackground> mDrawerBackground;
  std::unique_ptr<claEffects> mDrawerEffects;
  std::unique_ptr<claEffects> mImageLeftButtonEffects;
  std::unique_ptr<claEffects> mImageRightButtonEffects;
};
