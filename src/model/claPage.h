#pragma once

#include "claEditorPart.h"
#include "claColor.h"

#include <QString>
#include <QtCore/qcontainerfwd.h>
#include <memory>
#include <vector>

class claPropertyTable;
class claBackground;
class claBinaryStream;
class claBorder;
class claCodeSnippets;
class claCreateWebsite;
class claHtmlFile;
class claCookies;
class claDynamicVariables;
class claCanvasView;
class claFont;
class claGraphics;
class claLink;
class claMedia;
class claMetaTags;
class claPadding;
class claPageArea;
class claProject;
class claPropertySections;
class claPropertiesOpen;
class claRedirect;
class claUsedMedia;

// One page of a site, or a page template: its settings (all in Dyn), its areas in rows, its parts,
// and the editing of whole areas on the canvas.
//
// Outside area editing mode the page handles its areas as blocks: select, drag to reorder, copy,
// cut, paste, duplicate, delete, drop new ones from the palette. In area editing mode
// (EditSeletedArea) it is a relay: every pointer, key, drag and command event goes to the
// selected area and its answer comes back unchanged.
//
// Area lists keep element 0 empty; indexes (SelectedArea, DragArea, PreviousDrag) are positions in
// Area, 0 meaning none. Every change of Area made by the editing is journaled first, inside a step
// the caller opened.
//
// The drawing fields are canvas pixels: the page's own are written by the canvas before the page
// draws, the areas' by Update; between two paints they describe the layout last painted.
class claPage : public claEditorPart {
 public:
  // Stamps "Id", "Parent", "Name" and "ModificationDate" whatever the record held; every other key
  // keeps a value the record already has, else gets its default. A null record gets a fresh one.
  // A page's keys and defaults, in the order its records carry them.
  static const claPropertyTable& KindTable();
  claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
          const QString& name);
  ~claPage() override;
  claPage(const claPage&) = delete;
  claPage& operator=(const claPage&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }
  claProject* Base() const { return mProject; }

  // The parts, all on Dyn except the snippets, which keep a record of their own.
  claBackground& Background() const { return *mBackground; }
  claMetaTags& MetaTags() const { return *mMetaTags; }
  claLink& ExternalMenuLink() const { return *mExternalMenuLink; }
  claRedirect& Redirect() const { return *mRedirect; }
  claFont& PasswordProtectionFont() const { return *mPasswordProtectionFont; }
  claCodeSnippets& Snippets() const { return *mSnippets; }
  claPadding& PasswordProtectionPadding() const { return *mPasswordProtectionPadding; }
  claBackground& PasswordProtectionBackground() const { return *mPasswordProtectionBackground; }
  claBorder& PasswordProtectionBorder() const { return *mPasswordProtectionBorder; }
  claCookies& Cookies() const { return *mCookies; }

  std::vector<std::unique_ptr<claPageArea>> Area;  // [0] empty
  qint64 SelectedArea = 0;                         // index in Area of the selected area; 0 for none
  bool EditSeletedArea = false;                    // area editing mode on the selected area
  // Insertion index of an area dragged over the page: k inserts before area k, n + 1 appends;
  // 0 while nothing is dragged over it.
  qint64 DragArea = 0;
  // While the selected area is moved with the mouse: the index it had before its latest move; 0
  // until the first move of the gesture.
  qint64 PreviousDrag = 0;
  bool AllowDrag = false;  // a press outside area editing mode lets the next drags move the area
  std::shared_ptr<claPropertiesOpen> PropertiesOpen;
  qint64 FixedLinePlaceHolderHeight = 0;

  qint64 DrawContentX = 0;
  qint64 DrawContentY = 0;
  qint64 DrawContentWidth = 0;
  qint64 DrawContentHeight = 0;
  qint64 DrawMarginLeft = 0;
  qint64 DrawMarginRight = 0;
  qint64 DrawMarginTop = 0;
  qint64 DrawMarginBottom = 0;

  // Binds the page, its areas and the parts that read the project to `project`.
  virtual void SetBase(claProject* project);

  // --- Layout and drawing.
  // Lays the areas out in rows from (x, y) within `width` and draws them: every area's boxes,
  // its background band, whether it is in view, then its content.
  virtual void Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 alignment, bool printing);
  // Above the areas: shade, selection frame, insertion bar and distances, or in area editing mode
  // the edited area's own overlay. Sets the ruler origin to the content box the user works in.
  virtual void UpdateTop(claGraphics& g, qint64& originX, qint64& originY, bool printing);
  // The height the page's rows need, rows broken by the template page's (or the page's) "Width".
  virtual qint64 GetPageHeight();
  // The row that starts at `start`: returns its width; sets the alignment offset, its height, whether
  // it is the last row, its last index and whether an area of it stretches its background.
  qint64 CalculateAreaLine(qint64 start, qint64 width, qint64& offset, qint64& height, qint64 alignment,
                           bool& lastRow, qint64& lastIndex, bool& stretch);
  // One distance label with caps, shown when the canvas shows measurements and the gap exceeds 18.
  void DrawDistance(claGraphics& g, qint64 position, qint64 from, qint64 to, bool vertical);

  // --- Selection.
  // The index of the first area whose outer box strictly contains the point; 0 for none.
  qint64 GetPageAreaOfPosition(qint64 x, qint64 y);
  // Where an area `width` wide dropped at (x, y) goes, as DragArea counts: before the whole row
  // under the pointer in its upper half, after it in the lower half, at the end over no area. The
  // new area always forms a row of its own and every row keeps its areas (a row is never torn
  // apart, nor joined by the new one, so no column moves sideways): where the place asked for
  // cannot give that, the nearest row boundary that can (none: the place asked for).
  qint64 DropIndex(qint64 x, qint64 y, qint64 width);
  // The row each area of `widths` (in page order) falls in when the page lays them out `pageWidth`
  // wide: a row takes areas while their widths fit, and at least one.
  static std::vector<qint64> AreaRows(const std::vector<qint64>& widths, qint64 pageWidth);
  // Whether an area `width` wide inserted before `widths[index]` forms a row alone and leaves every
  // other area with the same row-mates.
  static bool LandsAlone(const std::vector<qint64>& widths, qint64 pageWidth, size_t index, qint64 width);
  virtual void ChangeSelection(qint64 index);
  virtual void StartEdit(bool refresh);
  virtual void StopEdit();
  // The selected area (none when SelectedArea names no area).
  claPageArea* SelectedAreaObject() const;

  // --- Area clipboard and deletion; the callers open the undo step.
  void CopyToClipboard();
  void PasteFromClipboard();
  void DeleteSelection();
  // Inserts `area` (bound to the page's project) at `index` as the journal's "ADDAREA"; the
  // caller opened the step. Shared by paste, duplicate and drop.
  void InsertArea(std::unique_ptr<claPageArea> area, qint64 index);

  // --- Record.
  // The page record: store, area count, areas, snippets. An alias given as a "file://" address is
  // stored relative to the project file first.
  virtual void Save(claBinaryStream& stream, bool design);
  // Reads one page record into a page constructed for it. A damaged record (an area count the
  // remaining bytes cannot hold) is a claFormatException and leaves no area of it in the page.
  virtual void Load(claBinaryStream& stream, bool design);
  // The same with the snippets record read or not. Load reads it except while the project reads
  // its own file of format 7 or lower, whose page records end after their areas.
  void Load(claBinaryStream& stream, bool design, bool withSnippets);
  virtual std::unique_ptr<claPageArea> LoadArea(claBinaryStream& stream, bool design);
  // After the whole project was read: areas and parts repair data of older versions.
  virtual void Loaded();

  // A copy for `project` under `parent` and `name`, with its media carried from `source` into
  // `target`. It takes `id` when that is not 0 (and its areas and items keep theirs), else fresh
  // ids from `project`.
  virtual std::unique_ptr<claPage> Duplicate(claProject* project, qint64 parent, claMedia* source, claMedia* target,
                                             qint64 id, const QString& name) const;
  virtual void UseMedia(claUsedMedia& used);
  // Stamps "ModificationDate" with now; no undo record, the document's state untouched.
  virtual void SetModified();

  // The extension of the page's file without the dot: "php" when the page needs server code (a
  // blog or guestbook area, its own or an inherited password protection, a redirect), else the
  // project's "CodeFileSuffix".
  QString GetSuffix() const;
  // The same with the protection above the page taken from the build's page tables.
  QString GetSuffix(const claCreateWebsite& website) const;
  bool UseCookies() const;
  // The same, without asking the items of the areas in `cookieFree` (see claProject::UseCookies).
  bool UseCookies(const QSet<const claPageArea*>* cookieFree) const;

  // --- Export (the build's thread).
  // Fills the assembler with the page's document: prologues, head lines, styles, rows of areas,
  // closing lines and scripts. Writes no file; returns early once the build is cancelled.
  void Export(claHtmlFile& html, claCreateWebsite& website);
  // Copies the file or folder the alias page stands for into `folder` under the page's name, or
  // reports "PageAliasError". A target the user located anew becomes the run's new alias reference
  // for the page (claCreateWebsite::SetPageAlias); the page keeps its own until the job's finish.
  void ExportAlias(const QString& folder, claCreateWebsite& website);
  // The placeholder div that keeps the height of a fixed row free; nothing when none is due.
  void WriteFixedLinePlaceholder(claHtmlFile& html, claCreateWebsite& website);
  // Whether `page` or one of its ancestors is named "mobile" or "mobil"; on true the nearest such
  // page is kept in GuessedMobileStartPage.
  bool GuessPageIsMobile(const claPage* page);
  // The page's desktop or mobile counterpart, or none; `mobile` tells whether this page is mobile.
  claPage* GuessCorrespondingPage(bool& mobile);
  // Whether the page holds content of its own: an item in its main areas (landmark "main", the
  // area's own or its area template's) when it has such areas, else in any of its areas or the
  // area templates they are bound to. What its template page shows is not counted.
  bool HoldsContent() const;
  // The page of the other site that this page's head links to (a phone page's canonical desktop
  // page, a desktop page's alternate phone page), none when the head names none; `mobile` tells
  // which of the two this page is.
  claPage* LinkedCounterpart(claCreateWebsite& website, bool& mobile);
  // The latest modification of the page, its template pages, its areas and the project.
  claDate GetModificationDate();
  bool GetHasCart();
  QString GetSearchIndexContent();
  // The bytes of `text` (UTF-8) as lower-case hexadecimal pairs joined by `separator`.
  static QString StringToHex(const QString& text, const QString& separator);

  claPage* GuessedMobileStartPage = nullptr;  // not owned

  // Breaks the loops of "Parent" references among `pages` (position 0 holds no page) that would
  // make every walk up the tree endless: a page whose parent closes a loop (itself, or a page
  // below it) moves to the top level, its "Parent" set to 0, which breaks that loop. With
  // `missingParents`, a page whose parent is no page of the list moves there too. Answers the
  // positions of the pages moved, in list order. Writes the stores directly: for loading only.
  static std::vector<size_t> MoveParentLoopsToTopLevel(std::vector<std::unique_ptr<claPage>>& pages,
                                                       bool missingParents);

  // Sets every page's "HasSubPages" to whether a page names it as parent (the start page, id 1,
  // always has them). Writes the stores directly: for loading only.
  static void RecomputeHasSubPages(std::vector<std::unique_ptr<claPage>>& pages);

  // Where the project file lies, for storing an alias relative to it; empty while the project has
  // no file (the alias then stays absolute). Set by the document's file handling.
  static QString ProjectFilePath(const claProject* project);

 protected:
  bool Event_DragOver(int x, int y, const QMimeData* drag, int action) override;
  void Event_DropObject(const QMimeData* drag, int action) override;
  void Event_MouseMove(int x, int y) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  bool Event_KeyDown(const QString& key) override;
  void Event_DoubleClick(int x, int y) override;
  void Event_ConstructContexualMenu(claContextMenu* base, int x, int y) override;
  bool Event_DragEnter(const QMimeData* drag, int action) override;
  void Event_DragExit(const QMimeData* drag, int action) override;
  void Event_MouseEnter() override;
  void Event_MouseExit() override;
  void Event_EnableMenuItems() override;
  bool Event_MenuEditCopy() override;
  bool Event_MenuEditClear() override;
  bool Event_MenuEditCut() override;
  bool Event_MenuEditDeselectAll() override;
  bool Event_MenuEditDuplicate() override;
  bool Event_MenuEditPaste() override;
  bool Event_MenuEditSelectAll() override;
  bool Event_MenuFormatBringForward() override;
  bool Event_MenuFormatBringToFront() override;
  bool Event_MenuFormatSendBackward() override;
  bool Event_MenuFormatSendToBack() override;
  bool Event_MenuFormatLock() override;
  bool Event_MenuFormatUnlock() override;
  bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;
  void Event_BuildTools(claTools* tools) override;
  void Event_BuildProperties(claPropertySections* content) override;
  bool Event_MenuEditPasteAndMatchStyle() override;
  bool Event_MenuFormatGroup() override;
  bool Event_MenuFormatUngroup() override;
  bool Event_MenuAlignObjectsBottom() override;
  bool Event_MenuAlignObjectsCenter() override;
  bool Event_MenuAlignObjectsLeft() override;
  bool Event_MenuAlignObjectsMiddle() override;
  bool Event_MenuAlignObjectsRight() override;
  bool Event_MenuAlignObjectsTop() override;
  bool Event_MenuDistributeObjectsEvenly() override;
  bool Event_MenuDistributeObjectsHorizontally() override;
  bool Event_MenuDistributeObjectsVertically() override;
  void Event_ClearBuffer() override;
  void Event_KeyUp(const QString& key) override;

 private:
  claCanvasView* Editor() const;
  // The export's steps.
  claPage& LayoutPage() const;  // the template page, or the page itself
  // The page whose login protects this one in this build: the nearest protected page above, else
  // the page itself when it is protected; none in a preview.
  claPage* ProtectionPage(claCreateWebsite& website);
  void ExportRedirectPrologue(claHtmlFile& html, claCreateWebsite& website);
  void ExportPasswordPrologue(claHtmlFile& html, claCreateWebsite& website, claPage& protection);
  void ExportPasswordEpilogue(claHtmlFile& html, claCreateWebsite& website);
  QString PasswordHash(claCreateWebsite& website, const claPage& protection, const QString& user,
                       const QString& password);
  void ExportHeadLines(claHtmlFile& html, claCreateWebsite& website, const claPage& layout);
  void ExportPageStyles(claHtmlFile& html, claCreateWebsite& website, const claPage& layout);
  bool ExportRows(claHtmlFile& html, claCreateWebsite& website, const claPage& layout);
  QString SuffixFor(bool protectedAbove) const;
  claDate ModificationDateWithin(std::vector<const claPage*>& seen);
  // The selected area while the page is in area editing mode; none otherwise.
  claPageArea* EditedArea() const;
  // Whether the page is the start page or has a parent in the site's page tree.
  bool IsSitePage() const;
  void SetCursorShape(bool openHand);
  void Journaled();  // the canvas's undo and saved state, then the page's modification stamp
  void StopStep(const char* key);
  void RemoveAreaAt(qint64 index);
  void StoreAliasRelative();

  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claLink> mExternalMenuLink;
  std::unique_ptr<claFont> mPasswordProtectionFont;
  std::unique_ptr<claPadding> mPasswordProtectionPadding;
  std::unique_ptr<claBackground> mPasswordProtectionBackground;
  std::unique_ptr<claBorder> mPasswordProtectionBorder;
  std::unique_ptr<claRedirect> mRedirect;
  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claMetaTags> mMetaTags;
  std::unique_ptr<claCodeSnippets> mSnippets;
  std::unique_ptr<claCookies> mCookies;
};
