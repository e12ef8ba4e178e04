#pragma once

#include <QString>
#include <QtGlobal>

class claProject;

// The content a new project starts with when the user picks a built-in layout in the design
// chooser: a template page, area templates with their sizes and margins, and on the first page one
// area per place of the layout, bound to its template; optionally a mobile start page (a folder
// page "mobile" on a template page of its own, a menu link page, an area template with one area,
// and a phone redirect on the first page).
//
// Keys are written by plain assignment: building a new project's start is no user edit, so nothing
// reaches the undo journal. Ids come from the project's counter in the order the objects are made.
//
// All or nothing: every object is made and filled before any list of the project or key of its
// first page is touched, and the counter goes back to where it stood when a step throws, so a
// failure leaves the project exactly as it was. The error passes to the caller.
class claStartLayout {
 public:
  static constexpr qint64 kLayouts = 5;

  // Builds layout `layout` (0 to kLayouts - 1; any other number builds no layout) and, when
  // `mobile`, the mobile start page. The project must hold its first page (entry 1 of Page).
  static void Build(claProject& project, qint64 layout, bool mobile);

  // A phone site for a project made from a design: the mobile start page as Build makes it (the
  // folder page "mobile" on its own template page, the menu link page, the phone redirect on the
  // first page), and on it a header of its own above the mobile area: the design's main heading
  // and a copy of the design's menu, one entry a row across the phone's width, reaching the same
  // pages as the design's menu. The header and the mobile area take the colours of the design's
  // header and main area, and their landmarks. Without a menu or heading in the design the header
  // holds what there is. All or nothing, as Build: a failure leaves the project as it was.
  static void AddMobileToDesign(claProject& project);

  // A design is written in the language of whoever made it; a new site made from it speaks the
  // user's. The texts the program gave the design (the names of its template page and area
  // templates, the pages' default title and menu title, the start page's welcome) are recognised
  // in every language the program has and replaced by the current table's words. Texts the design's
  // author wrote stay as they are. Plain assignment, as Build: no undo step.
  static void SpeakUserLanguage(claProject& project);

  // The link value of an internal link to the page `pageId` in the same window, as menu links and
  // redirects store it: kind, new window, page, page element, joined by TAB.
  static QString PageLink(qint64 pageId);
};
