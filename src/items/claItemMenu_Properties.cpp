/*
 * Lists the settings of a menu item as sections of rows that read and write the item's own keys.
 * The menu type and the base folder come first, then the highlighting and margins. The stored type
 * then decides whether picture or drawer rows follow and which parts of the item add rows of their
 * own. The project supplies the page names and the media list, and the code also runs without one.
 */
#include "claItemMenu.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claMedia.h"
#include "claMenuEntry.h"
#include "claPage.h"
#include "claProject.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"

namespace {
using Kind = claPropertyRow::Kind;
const QString kPictureTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");
}  // namespace

// Rows appear in the order they are appended, so moving a block here moves it on screen. A null
// `properties` builds nothing.
void claItemMenu::Event_BuildPropertiesSelected(claPropertySections* properties) {
  if (!properties) return;
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  // Hands back the appended row so the caller can add entries or limits. Each reference is
  // finished with before the next row is appended, so nothing here relies on it outliving growth
  // of the list.
  auto row = [d](claPropertyRows& rows, Kind kind, const char* captionKey, const char* key) -> claPropertyRow& {
    return rows.Append(claPropertyRow::Bound(kind, d, QString::fromLatin1(captionKey), QString::fromLatin1(key)));
  };
  // Read once, so the sections below match the type stored at this moment; another type shows its
  // rows only after a new build.
  const qint64 type = MenuType();

  claPropertyRows& menu = *properties->AddSection(Multilingual::GetString(QStringLiteral("MenuPropertyMenu")));
  claPropertyRow& types = row(menu, Kind::PopupRebuild, "MenuPropertyMenuType", "MenuType");
  types.project = project;
  // The numbers are the stored values and the order is that of the popup, which is why 5 stands
  // between 1 and 2. Value 5 gets the caption key "MenuPropertyMenuTypeDrawerMenu".
  for (const auto& [value, name] : {std::pair{0, "Simple"}, std::pair{1, "MenuWithSubmenu"}, std::pair{5, "DrawerMenu"},
                                    std::pair{2, "DropdownmenuRight"}, std::pair{3, "DropdownmenuBottom"},
                                    std::pair{4, "PictureMenu"}})
    types.entries.push_back(claPropertyPopupEntry::Choice(
        qint64(value), QStringLiteral("MenuPropertyMenuType") + QString::fromLatin1(name)));
  menu.AddSeperator();

  claPropertyRow& folder = row(menu, Kind::Popup, "MenuPropertyBaseFolder", "BaseFolder");
  const qint64 stored = d->GetInt(u"BaseFolder");
  bool storedOffered = false;
  // Without a project no page is listed, and the stored value becomes the popup's single entry.
  if (project) {
    for (size_t i = 1; i < project->Page.size(); ++i) {
      const claPage* page = project->Page[i].get();
      if (!page) continue;
      const claDynamicVariables& p = page->Dyn();
      // A page is offered when it has sub-pages or is marked as a directory, so an empty directory
      // can be chosen too.
      if (!p.GetBool(u"HasSubPages") && !p.GetBool(u"Directory")) continue;
      const qint64 id = p.GetInt(u"Id");
      claPropertyPopupEntry entry;
      entry.value = id;
      entry.caption = project->GetListPageName(id);
      folder.entries.push_back(std::move(entry));
      storedOffered = storedOffered || id == stored;
    }
  }
  // A folder that lost its sub-pages, or went, keeps its stored value and says so: the popup would
  // otherwise show another folder's name for it.
  if (!storedOffered)
    folder.entries.push_back(claPropertyPopupEntry::Choice(stored, QStringLiteral("MenuPropertyBaseFolderMissing")));

  row(menu, Kind::Checkbox, "MenuPropertyShowBaseFolderAsEntry", "ShowBaseFolderEntry");
  claPropertyRow& highlight = row(menu, Kind::Popup, "MenuPropertyHighlightEntry", "HighlightParentEntry");
  for (const auto& [value, name] : {std::pair{3, "HighlightNothing"}, std::pair{0, "HighlightPage"},
                                    std::pair{1, "HighlightDirectParent"}, std::pair{2, "HighlightEveryParent"}})
    highlight.entries.push_back(claPropertyPopupEntry::Choice(
        qint64(value), QStringLiteral("MenuPropertyHighlightEntry") + QString::fromLatin1(name)));
  row(menu, Kind::Checkbox, "MenuPropertyHighlightItemEntries", "HighlightItemEntries");
  for (const auto& [caption, key] : {std::pair{"MenuPropertyMarginHorizontal", "MarginHorizontal"},
                                     std::pair{"MenuPropertyMarginVertical", "MarginVertical"}}) {
    claPropertyRow& r = row(menu, Kind::Text, caption, key);
    r.textType = claPropertyRow::TypeInteger;
    r.minimum = 0;  // a gap below 0 would lay entries over each other
  }

  // The key `hasKey` drives the row's checkbox, and the same flag is tested below to decide
  // whether the effect rows follow.
  const auto picture = [&](const char* caption, const char* key, const char* hasKey) {
    claPropertyRow& r = row(menu, Kind::File, caption, key);
    r.media = project ? &project->Media() : nullptr;
    r.fileTypes = kPictureTypes;
    r.checkboxKey = QString::fromLatin1(hasKey);
    r.project = project;
  };
  if (type == 4) {
    menu.AddSeperator();
    picture("MenuPropertyCustomButtonPictureLeft", "ImageMenuLeftPictureId", "HasImageMenuLeftPicture");
    if (d->GetBool(u"HasImageMenuLeftPicture")) {
      menu.AppendPart(mImageLeftButtonEffects.get(), false);
      menu.AddSeperator();
    }
    picture("MenuPropertyCustomButtonPictureRight", "ImageMenuRightPictureId", "HasImageMenuRightPicture");
    if (d->GetBool(u"HasImageMenuRightPicture")) menu.AppendPart(mImageRightButtonEffects.get(), false);
  } else if (type == 5) {
    menu.AddSeperator();
    menu.AppendPart(mDrawerBackground.get(), false);
    menu.AddSeperator();
    picture("MenuPropertyCustomButtonPicture", "DrawerMenuPictureId", "HasDrawerMenuPicture");
    if (d->GetBool(u"HasDrawerMenuPicture")) menu.AppendPart(mDrawerEffects.get(), false);
  }

  // A picture menu has one entry part in place of the main and submenu parts, so it ends here.
  if (type == 4) {
    properties->AddSection(Multilingual::GetString(QStringLiteral("MenuPropertyPictureMenuEntry")))
        ->AppendPart(mImageBox.get(), false);
    return;
  }
  properties->AddSection(Multilingual::GetString(QStringLiteral("MenuPropertyMainmenuEntry")))
      ->AppendPart(mMainMenu.get(), false);
  // Type 0 gets the main menu section alone; 1, 2, 3 and 5 get the submenu section as well, 4
  // having returned above.
  if (type >= 1)
    properties->AddSection(Multilingual::GetString(QStringLiteral("MenuPropertySubmenuEntry")))
        ->AppendPart(mSubMenu.get(), false);
}
