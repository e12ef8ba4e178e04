/*
 * Declares the saved settings of the navigation menu, builds the parts that work on them, and
 * answers which pages a level shows, how much room they take and which entry is highlighted. Seven
 * parts share the item's one variable store, each under its own key prefix. Event_Construct
 * creates them, and the later events use them without a null test, so it has to run first. Pages
 * come in through claMenuTree; LevelEntries filters them, and both size calculations start from
 * its result. The highlight methods read an entry's external menu link through LinkField and
 * LinkNumber.
 */
#include "claItemMenu.h"

#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claMedia.h"
#include "claMenuEntry.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageTree.h"
#include "claProject.h"
#include "claPropertyTable.h"
#include "claUsedMedia.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {
// Serves both as the declared default and as the value given to the drawer's claBackground, so the
// two agree.
const claColor kDrawerColour(0x2c, 0x32, 0x3f);

// The three picture settings of a handle or button: whether the user's picture is shown, the
// picture, and its swap pictures, which are keys of the effects part under `prefix`.
void DeclarePicture(claPropertyTable& t, const QString& prefix, const char16_t* hasKey) {
  // The flag's key has Has in front of the prefix and is therefore passed whole. The other keys
  // are prefix plus suffix: DrawerMenuPicture and Id give DrawerMenuPictureId, the key read when
  // media is counted or duplicated.
  t.Add(hasKey, false);
  t.Add(prefix, u"Id", qint64(0));
  t.Add(prefix, u"HoverPicture", qint64(0));
  t.Add(prefix, u"ActivePicture", qint64(0));
  claEffects::Declare(t, prefix);
}

// The prefixes given here must match those in Event_Construct, since a part finds its settings by
// prefix. The sub-level style departs from the entry defaults in its colours, the picture box in
// its size.
void DeclareMenu(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"BaseFolder", qint64(1));
  t.Add(u"MenuType", qint64(1));
  t.Add(u"MarginHorizontal", qint64(0));
  t.Add(u"MarginVertical", qint64(0));
  t.Add(u"ShowBaseFolderEntry", true);
  t.Add(u"HighlightParentEntry", qint64(1));
  t.Add(u"HighlightItemEntries", true);
  claMenuEntry::Declare(t, QStringLiteral("MainMenu"), claMenuEntry::Defaults());
  claMenuEntry::Defaults sub;
  sub.background = claColor(0xd9, 0xd9, 0xd9);
  sub.hover = claColor(0xa8, 0xa8, 0xa8);
  sub.active = claColor(0x78, 0x90, 0xed);
  sub.visited = claColor(0x9e, 0x6e, 0xfa);
  claMenuEntry::Declare(t, QStringLiteral("SubMenu"), sub);
  claMenuEntry::Defaults box;
  box.width = 130;
  box.height = 140;
  claMenuEntry::Declare(t, QStringLiteral("ImageBox"), box);
  DeclarePicture(t, QStringLiteral("DrawerMenuPicture"), u"HasDrawerMenuPicture");
  DeclarePicture(t, QStringLiteral("ImageMenuLeftPicture"), u"HasImageMenuLeftPicture");
  DeclarePicture(t, QStringLiteral("ImageMenuRightPicture"), u"HasImageMenuRightPicture");
  claBackground::Declare(t, QStringLiteral("Drawer"), true, kDrawerColour, false);
}

// The project's tree for the editor: the page tree's positions turned into pages once per id asked.
class ProjectTree final : public claMenuTree {
 public:
  // Keeps references to the project and its page tree and owns neither, so it must not outlive the
  // project.
  explicit ProjectTree(const claProject& project) : mProject(project), mTree(claPageTree::Of(project)) {}
  claPage* ById(qint64 id) const override { return mTree.PageOf(mProject, id); }
  const std::vector<claPage*>& ChildrenOf(qint64 id) const override {
    auto it = mChildren.find(id);
    if (it != mChildren.end()) return it->second;
    // The list is stored before it is filled, so an id without children is remembered as well.
    // References into an unordered_map survive later insertions, so a caller may hold one list
    // while asking for another. Positions past the end of the page list are skipped.
    std::vector<claPage*>& pages = mChildren[id];
    for (size_t position : mTree.ChildrenOf(id))
      if (position < mProject.Page.size()) pages.push_back(mProject.Page[position].get());
    return pages;
  }

 private:
  const claProject& mProject;
  const claPageTree& mTree;
  mutable std::unordered_map<qint64, std::vector<claPage*>> mChildren;
};
}  // namespace

// Each call starts with an empty cache. A tree kept across changes to the project would go on
// answering with child lists, and page pointers, from before the change.
std::unique_ptr<claMenuTree> claMenuTree::OfProject(const claProject& project) {
  return std::make_unique<ProjectTree>(project);
}

const claItemMenu::PageKeys& claItemMenu::Keys() {
  static const PageKeys keys;
  return keys;
}

// Constructor and destructor are defined here because the header just forward-declares the parts,
// and unique_ptr needs their complete types to destroy them.
claItemMenu::claItemMenu() = default;
claItemMenu::~claItemMenu() = default;

const claPropertyTable& claItemMenu::Event_Table() const {
  static const claOwnerKind kind(&DeclareMenu);
  return kind.Table();
}

void claItemMenu::Event_Construct() {
  SetType(QStringLiteral("Menu"));
  claDynamicVariables* d = &Dyn();
  claProject* p = Base();
  mMainMenu = std::make_unique<claMenuEntry>(d, QStringLiteral("MainMenu"), p);
  mSubMenu = std::make_unique<claMenuEntry>(d, QStringLiteral("SubMenu"), p);
  mImageBox = std::make_unique<claMenuEntry>(d, QStringLiteral("ImageBox"), p);
  mDrawerEffects = std::make_unique<claEffects>(d, QStringLiteral("DrawerMenuPicture"), p);
  mImageLeftButtonEffects = std::make_unique<claEffects>(d, QStringLiteral("ImageMenuLeftPicture"), p);
  mImageRightButtonEffects = std::make_unique<claEffects>(d, QStringLiteral("ImageMenuRightPicture"), p);
  mDrawerBackground = std::make_unique<claBackground>(d, QStringLiteral("Drawer"), p, true, kDrawerColour, true, false);
}

std::unique_ptr<claPageItem> claItemMenu::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  // The constructor is private, which make_unique could not reach. The variables are copied first;
  // the calls below then replace the media ids in that copy, because an id is valid only in its
  // own library. Id 7 in the source may be 3 in the target.
  std::unique_ptr<claItemMenu> copy(new claItemMenu());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  claDynamicVariables& c = copy->Dyn();
  mMainMenu->Duplicate(c, source, target);
  mSubMenu->Duplicate(c, source, target);
  mImageBox->Duplicate(c, source, target);
  const auto picture = [&](const char16_t* key) {
    const qint64 id = Dyn().GetInt(key);
    // Written straight into the copy, which no journal watches yet.
    c.Assign(key, source ? source->DuplicateMedia(target, id) : qint64(0));
  };
  picture(u"DrawerMenuPictureId");
  mDrawerEffects->Duplicate(c, source, target);
  mDrawerBackground->Duplicate(c, source, target);
  picture(u"ImageMenuLeftPictureId");
  mImageLeftButtonEffects->Duplicate(c, source, target);
  picture(u"ImageMenuRightPictureId");
  mImageRightButtonEffects->Duplicate(c, source, target);
  return copy;
}

// The parts were handed the project when they were made, so a change of project must reach all
// seven.
void claItemMenu::Event_SetBase(claProject* project) {
  mMainMenu->CallSetBase(project);
  mSubMenu->CallSetBase(project);
  mImageBox->CallSetBase(project);
  mDrawerBackground->CallSetBase(project);
  mDrawerEffects->CallSetBase(project);
  mImageLeftButtonEffects->CallSetBase(project);
  mImageRightButtonEffects->CallSetBase(project);
}

void claItemMenu::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  // A chosen picture stays in the library while its key is stored, whatever the switches say.
  mMainMenu->CallUseMedia(used);
  mSubMenu->CallUseMedia(used);
  mImageBox->CallUseMedia(used);
  // The item itself stores three picture ids beside those of its parts. A new picture key has to
  // be added here and in Event_Duplicate.
  used->Count(Dyn().GetInt(u"DrawerMenuPictureId"));
  mDrawerBackground->CallUseMedia(used);
  mDrawerEffects->CallUseMedia(used);
  used->Count(Dyn().GetInt(u"ImageMenuLeftPictureId"));
  mImageLeftButtonEffects->CallUseMedia(used);
  used->Count(Dyn().GetInt(u"ImageMenuRightPictureId"));
  mImageRightButtonEffects->CallUseMedia(used);
}

void claItemMenu::Event_Loaded() {
  mDrawerBackground->CallLoaded();
  mDrawerEffects->CallLoaded();
  mImageBox->CallLoaded();
  mImageLeftButtonEffects->CallLoaded();
  mImageRightButtonEffects->CallLoaded();
  mMainMenu->CallLoaded();
  mSubMenu->CallLoaded();
}

qint64 claItemMenu::MenuType() const { return Dyn().GetInt(u"MenuType"); }
qint64 claItemMenu::RowGap() const { return std::max<qint64>(0, Dyn().GetInt(u"MarginHorizontal")); }
qint64 claItemMenu::EntryGap() const { return std::max<qint64>(0, Dyn().GetInt(u"MarginVertical")); }

bool claItemMenu::Qualifies(const claPage& page, bool preview) {
  const claDynamicVariables& d = page.Dyn();
  return d.GetBool(Keys().hasMenuTitle) && (preview || d.GetBool(Keys().active));
}

// The folder's own page must qualify like its children. An id without a page adds no folder entry,
// but its children are still asked for.
std::vector<claPage*> claItemMenu::LevelEntries(const claMenuTree& tree, qint64 folder, bool withFolder, bool preview) {
  std::vector<claPage*> entries;
  if (withFolder)
    if (claPage* page = tree.ById(folder); page && Qualifies(*page, preview)) entries.push_back(page);
  for (claPage* page : tree.ChildrenOf(folder))
    if (Qualifies(*page, preview)) entries.push_back(page);
  return entries;
}

qint64 claItemMenu::CalculateMenuWidth(const claMenuTree& tree, const claMenuEntry& style, qint64 folder,
                                       bool withFolder, bool preview) const {
  const qint64 n = qint64(LevelEntries(tree, folder, withFolder, preview).size());
  if (n == 0) return 0;
  // Three entries of width 100 with a gap of 10 give 3 * 110 - 10 = 320. Without the return above,
  // an empty level would come out as minus one gap.
  return n * (style.Width() + EntryGap()) - EntryGap();
}

qint64 claItemMenu::EntriesHeight() const {
  const qint64 type = MenuType();
  if (type == 5 || !Base()) return 0;
  const std::unique_ptr<claMenuTree> tree = claMenuTree::OfProject(*Base());
  const qint64 folder = Dyn().GetInt(u"BaseFolder");
  // A base folder whose page no longer exists counts as a menu without entries.
  if (!tree->ById(folder)) return 0;
  const claMenuEntry& style = type == 4 ? *mImageBox : *mMainMenu;
  const std::vector<claPage*> entries = LevelEntries(*tree, folder, Dyn().GetBool(u"ShowBaseFolderEntry"), true);
  const qint64 ew = style.Width(), eh = EntryHeight(style, entries);
  const qint64 width = Dyn().GetInt(u"Width"), rowGap = RowGap(), entryGap = EntryGap();
  qint64 cursor = 0, rowTop = 0, rowHeight = 0;
  bool found = false;
  // All entries of a level share one box size, so the loop just counts them. With width 250,
  // entries 100 by 30, entry gap 10 and row gap 5, the third entry would end at 320 and opens a
  // second row at 35, for a height of 65.
  for (size_t n = entries.size(); n > 0; --n) {
    found = true;
    if (width < cursor + ew && type != 4) {
      cursor = 0;
      rowTop += rowHeight + rowGap;
      rowHeight = 0;
    }
    rowHeight = eh;
    cursor += ew + entryGap;
  }
  return found ? eh + rowTop : 0;
}

QImage claItemMenu::GetMenuPicture(qint64 key, qint64 maxWidth, qint64 maxHeight, bool doubleSize) const {
  if (key < 1 || maxWidth < 1 || maxHeight < 1 || !Base()) return {};
  const QImage picture = Base()->Media().GetPicture(key, 0, 0);
  if (picture.isNull() || picture.width() < 1 || picture.height() < 1) return {};
  const qint64 f = doubleSize ? 2 : 1;
  const double mw = double(f * maxWidth), mh = double(f * maxHeight);
  // One factor for both sides keeps the proportions, and the 1.0 prevents enlarging. A 400 x 200
  // picture for 100 x 100 with doubleSize has limits of 200, so the factor is 0.5 and the result
  // 200 x 100.
  const double factor = std::min({1.0, mw / picture.width(), mh / picture.height()});
  if (factor >= 1.0) return picture.copy();
  // A very flat or narrow picture could round down to 0 pixels on one side, which would give a
  // null image.
  const int w = std::max(1, int(picture.width() * factor));
  const int h = std::max(1, int(picture.height() * factor));
  return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Fields are separated by tabs and counted from 1. Empty fields keep their place, and a number out
// of range gives an empty string.
QString claItemMenu::LinkField(const QString& link, int field) {
  const QStringList fields = link.split(u'\t');
  return field >= 1 && field <= fields.size() ? fields[field - 1] : QString();
}

// Takes an optional sign and the digits and dots after it, then drops the fraction: "12abc" gives
// 12 and "3.9" gives 3. Text such as "-" or "1.2.3" does not convert and gives 0.
qint64 claItemMenu::LinkNumber(const QString& link, int field) {
  const QString text = LinkField(link, field).trimmed();
  qsizetype end = 0;
  if (end < text.size() && (text[end] == u'-' || text[end] == u'+')) ++end;
  while (end < text.size() && (text[end].isDigit() || text[end] == u'.')) ++end;
  bool ok = false;
  const double value = text.left(end).toDouble(&ok);
  // The bound lies below the largest qint64, about 9.22e18, because converting a double outside
  // that range is undefined.
  return ok && std::isfinite(value) && std::abs(value) < 9e18 ? qint64(value) : 0;
}

namespace {
// The page element of a page link: "0" (or nothing) is none, "1" and "2" are special elements,
// anything else names an anchor.
bool NamesNoElement(const QString& element) { return element.isEmpty() || element == u"0"; }
bool NamesAnchor(const QString& element) {
  return !NamesNoElement(element) && element != u"1" && element != u"2";
}
}  // namespace

bool claItemMenu::HighlightEntry(const claMenuTree& tree, const claPage& entryPage, const claPage* current,
                                 qint64 folder) const {
  if (!current) return false;
  const PageKeys& k = Keys();
  const claPage* entry = &entryPage;
  const claDynamicVariables& e = entry->Dyn();
  // An entry whose link has kind 0 and names no element is judged as the page in field 3. If no
  // such page exists, the entry keeps standing for itself.
  if (e.GetBool(k.isExternalMenuLink) && e.GetBool(k.useExternalMenuLink)) {
    const QString link = e.GetString(k.externalMenuLink);
    if (LinkNumber(link, 1) == 0 && NamesNoElement(LinkField(link, 4)))
      if (const claPage* target = tree.ById(LinkNumber(link, 3))) entry = target;
  }
  static const claPropertyKey kMode(u"HighlightParentEntry");
  const qint64 mode = Dyn().GetInt(kMode);
  if (entry == current && mode != 3) return true;
  const qint64 entryId = entry->Dyn().GetInt(k.id);
  switch (mode) {
    case 1:
      // The folder's page is the parent of every page on the level, so without the first test it
      // would light up beside any of them. It still lights when it is the current page, through
      // the check above.
      return entryId != folder && current->Dyn().GetInt(k.parent) == entryId;
    case 2: {
      // A loop of parents in a damaged file ends the walk at the first page met again. Trees are
      // shallow: the pages met are few.
      std::vector<const claPage*> seen{current};
      const claPage* p = current;
      for (;;) {
        // With current page 9 below 5 below 2, the walk meets 5 and then 2, so both entries light
        // up, where mode 1 lights 5 alone. Running out of parents ends it with false.
        p = tree.ById(p->Dyn().GetInt(k.parent));
        if (!p || std::find(seen.begin(), seen.end(), p) != seen.end()) return false;
        seen.push_back(p);
        if (p == entry && entryId != folder) return true;
      }
    }
    default:
      return false;
  }
}

// The area's own id is tried before those of its items. An anchor counts only while its area or
// item is in view, and letter case does not matter.
bool claItemMenu::HighlightEntryToItemArea(const QString& anchor, const claPageArea& area) {
  if (area.IsInView && area.Dyn().GetString(u"HtmlId").compare(anchor, Qt::CaseInsensitive) == 0) return true;
  for (const auto& item : const_cast<claPageArea&>(area).Item())
    if (item && item->IsInView && item->Dyn().GetString(u"HtmlId").compare(anchor, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool claItemMenu::HighlightEntryToItem(const claPage& entry, const claPage* current, const claPageArea* area) const {
  const claDynamicVariables& e = entry.Dyn();
  if (!e.GetBool(u"IsExternalMenuLink") || !e.GetBool(u"UseExternalMenuLink")) return false;
  const QString link = e.GetString(u"ExternalMenuLink");
  const QString element = LinkField(link, 4);
  if (LinkNumber(link, 1) != 0 || !NamesAnchor(element)) return false;
  const qint64 target = LinkNumber(link, 3);
  // A target of -1 fits whichever page is shown. Any other id must be that of the current page, so
  // without a current page just -1 gets past this test.
  if (target != -1 && (!current || current->Dyn().GetInt(u"Id") != target)) return false;
  // With a current page all its areas are searched and the area argument is ignored; that argument
  // serves when there is no page.
  if (current) {
    for (const auto& a : current->Area)
      if (a && HighlightEntryToItemArea(element, *a)) return true;
    return false;
  }
  return area && HighlightEntryToItemArea(element, *area);
}
