#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class claContextMenu;
class claPage;
class claProject;

// What the page commands need of the window that shows the project: its project list (the
// selection, the entry drawn above the selection at the last paint, selecting an entry and
// repainting), its changed mark, its file and the chooser of the file or folder an external entry
// stands for. The document window implements it; tests answer it themselves.
class claPageCommandView {
 public:
  virtual ~claPageCommandView() = default;
  // The id of the selected entry of the project list: 0 the project entry, else a page, template
  // page or area template.
  virtual qint64 ListId() const = 0;
  // The id of the entry the list drew directly above the selected one; 0 when there is none.
  virtual qint64 PreviousEntryDrawOrder() const = 0;
  // Selects the entry in the list and shows it in the editor.
  virtual void ShowListEntry(qint64 id) = 0;
  virtual void InvalidateList() = 0;
  virtual void SetSaveChanged() = 0;
  // The project file; empty while the document was never saved.
  virtual QString ProjectFile() const = 0;
  // The file (or with `folder`, the folder) an external entry stands for; empty when cancelled.
  virtual QString ChooseAliasItem(bool folder) = 0;
};

// The page commands of the project panel: adding an entry of one of six kinds, duplicating,
// removing and switching pages on and off with the pages below them.
//
// Each command is one named undo step that one Undo takes back whole. A command that would change
// nothing (a cancelled chooser, a selection that names nothing) opens no step, leaves the
// project's modification date alone and does not mark the document changed.
//
// The page tree lives only in the pages' "Parent" keys. The commands walk it through the index the
// project keeps (claPageTree: id to pages, parent to children), which checks itself against the
// page list instead of reading every page again, so a subtree of k pages costs about k steps
// however large the site is; and every walk remembers the pages it has met, so parent links that
// form a loop (a damaged file) end the walk instead of running forever.
class claProjectPageCommands {
 public:
  // The kinds the add menu offers, in the menu's order; the values are the menu's tags.
  enum AddKind : qint64 {
    AddPage = 1,
    AddTemplatePage = 2,
    AddAreaTemplate = 3,
    AddMenuLink = 4,
    AddExternalFile = 5,
    AddExternalFolder = 6,
  };

  claProjectPageCommands(claProject& project, claPageCommandView& view) : mProject(project), mView(view) {}
  ~claProjectPageCommands();
  claProjectPageCommands(const claProjectPageCommands&) = delete;
  claProjectPageCommands& operator=(const claProjectPageCommands&) = delete;

  // Fills the add menu: the six kinds with separators between their groups; choosing one runs
  // `action` with its tag.
  static void BuildAddMenu(claContextMenu& menu, const std::function<void(qint64 tag)>& action);

  // --- The commands. Each answers whether it changed the project.
  // Adds a new entry of the kind `tag` at the end of its list, placed in the page tree after the
  // selected entry, and selects it. An external entry first asks for its file or folder.
  bool Add(qint64 tag);
  // Copies the selected page with every page below it, or the selected template page or area
  // template, and selects the copy.
  bool Duplicate();
  // Removes the selected page with every page below it, or the selected template page or area
  // template, and selects the entry drawn above it. The start page stays: a site without it could
  // not be saved and opened again.
  bool Remove();
  // Switches the selected page off, or on when it is off, with every page below it. The start
  // page is always built, so it is not switched.
  bool ToggleActivate();

  // --- The parts of the commands, journaled into the step the caller opened; no date, no mark.
  // Copies the page `id` under `parent` with copies of the pages below it and appends them to the
  // page list, each after the copies of its own sub-pages. The copy the user asked for
  // (`topLevel`) takes the default page name free under its parent (the start page's copy goes
  // below the start page); the copies below it keep their names. Null when no page has `id`.
  claPage* DuplicatePage(qint64 id, qint64 parent, bool topLevel);
  // Removes every page with `id` and then, depth first, every page below it.
  void RemovePage(qint64 id);
  // Sets "Active" of `page` and of every page below it, the page first, then its sub-pages depth
  // first in page-list order. Only pages marked "HasSubPages" hand the value further down.
  void ToggleActivatePage(claPage& page, bool active);
  // Clears "HasSubPages" of every page but the start page that no page names as its parent any
  // more, through the editing path so that the open step takes it back.
  void ClearStaleSubPageMarks();

  // Raises every menu of the project (pages, template pages, area templates; every space) to hold
  // the entries it lists now, through claPageItem::GrowToContent, into the step the caller opened:
  // a page added, copied, moved or given a menu title would otherwise be listed outside its
  // menu's frame, under the next area. Answers whether a menu grew.
  static bool GrowPageListings(claProject& project);

  // The reference an external entry keeps to `item`: its path relative to the folder of the
  // project file, or while there is no project file (or it is gone) the item's "file:" address,
  // which becomes relative when the project is first saved.
  static QString AliasReference(const QString& item, const QString& projectFile);
  // The entry drawn directly above `id` in the project list when every disclosure is open: the
  // project entry, the page tree depth first in page-list order, then the template pages and the
  // area templates below their group headlines, which count as 0. 0 when `id` is not listed.
  static qint64 PreviousEntryExpanded(const claProject& project, qint64 id);

 private:
  void Open(const char* undoKey);
  void Finish();
  qint64 ParentForNewEntry(bool directoryCounts) const;

  claProject& mProject;
  claPageCommandView& mView;
  // Pages taken out of the list, kept until the list has selected another entry.
  std::vector<std::unique_ptr<claPage>> mRemoved;
};
