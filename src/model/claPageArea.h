#pragma once

#include "claEditorPart.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtCore/qcontainerfwd.h>
#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

#include "claAlignmentGuide.h"
#include "claColor.h"
#include "claValue.h"
#include "claItemHitIndex.h"
#include "claItemSet.h"
#include "claOnce.h"
class claPropertyTable;
class claBackground;
class claBinaryStream;
class claBorder;
class claButton;
class claCaptcha;
class claContextMenu;
class claCreateWebsite;
class claDynamicVariables;
class claEffects;
class claHtmlFile;
class claItemPictures;
class claFont;
class QImage;
class QRect;
class QSize;
class QRegion;
class QMimeData;
class claFormFields;
class claGraphics;
class claItemPart;
class claMedia;
class claPadding;
class claPageItem;
class claProject;
class claPropertiesOpen;
class claPropertySections;
class claSpace;
class claUsedMedia;

// A horizontal band of a page holding items in one or more spaces; also an area template.
//
// Every saved setting lives in the store (Dyn); the style parts keep none of their own and read
// and write that store under their prefixes. The constructor is the one place that lays the
// settings down, for new areas, areas about to be loaded and copies alike.
//
// The drawing fields are canvas pixels, written by whoever lays the area out before it draws
// (the page, or the canvas when it shows an area template alone).
class claPageArea : public claEditorPart {
 public:
  // An area's keys and defaults, in the order its records carry them.
  static const claPropertyTable& KindTable();
  // A null record gives a fresh store from the kind's table; a record handed in (a copy) gets the
  // keys it lacks and keeps its values, except "Id", "ModificationDate" and "Name", which are always
  // stamped. The project may be null (palette entries bind later with SetBase).
  claPageArea(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, const QString& name);
  ~claPageArea() override;
  claPageArea(const claPageArea&) = delete;
  claPageArea& operator=(const claPageArea&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Project() const { return mProject; }
  claProject* Base() const { return mProject; }

  // The style parts, all on Dyn.
  claBackground& Background() const { return *mBackground; }
  claBorder& Border() const { return *mBorder; }
  claEffects& MultiSpaceLeftButtonEffects() const { return *mMultiSpaceLeftButtonEffects; }
  claEffects& MultiSpaceRightButtonEffects() const { return *mMultiSpaceRightButtonEffects; }
  claCaptcha& Captcha() const { return *mCaptcha; }
  // The blog's and the guestbook's parts are made on first use (see Blog).
  claPadding& BlogPadding() const;
  claFont& BlogFont() const;
  claFont& BlogTeaserFont() const;
  claFont& BlogLinkFont() const;
  claEffects& BlogLinkEffects() const;
  claFont& BlogH1Font() const;
  claEffects& BlogH1Effects() const;
  claPadding& GuestbookPadding() const;
  claFont& GuestbookFont() const;
  claFont& GuestbookLinkFont() const;
  claEffects& GuestbookLinkEffects() const;
  claFormFields& GuestbookFields() const;
  claButton& GuestbookButton() const;

  // Typed readers of the settings read most often.
  qint64 Id() const;
  qint64 Width() const;
  qint64 Height() const;
  qint64 TemplateAreaId() const;
  bool IsBlog() const;
  bool IsGuestbook() const;
  bool IsMultiSpace() const;

  std::vector<std::unique_ptr<claSpace>> Space;  // from index 0: the first space; never empty
  qint64 SpacePos = 0;                           // index of the shown space
  // The item list of the shown space (the space's own list, not a copy).
  std::vector<std::unique_ptr<claPageItem>>& Item();
  std::vector<claPageItem*> Selected;            // [0] empty; items of the shown space
  // The area's own editing flag: the page sets it while it edits the area. It hides the editor
  // part's flag of the same name, which the dispatchers keep.
  bool Edit = false;
  std::shared_ptr<claPropertiesOpen> PropertiesOpen;
  std::vector<std::unique_ptr<claAlignmentGuide>> AlignmentGuide{1};  // [0] empty
  claAlignmentGuide* DragAlignmentGuide = nullptr;
  qint64 DragAlignmentGuideCorrection = 0;
  // The smallest width and height the area is drawn with.
  qint64 MinWidth = 10;
  qint64 MinHeight = 10;
  bool IsInView = false;

  qint64 DrawX = 0;
  qint64 DrawY = 0;
  qint64 DrawWidth = 0;
  qint64 DrawHeight = 0;
  qint64 DrawContentX = 0;
  qint64 DrawContentY = 0;
  qint64 DrawContentWidth = 0;
  qint64 DrawContentHeight = 0;

  // Binds the area, every item of every space and every part to `project`; the blog and
  // guestbook link styles then fall back to the project's link styles (ids -1 to -4).
  void SetBase(claProject* project);

  // Shows space n (below 0: the last; past the last: space 0) with an empty selection. Unless
  // SpacePos is negative it first keeps the list in editing form: one empty space at the end,
  // never two.
  void SkipToSpace(qint64 n);

  // The end of the area's "TemplateArea" chain: the first area on it without a template; the
  // area itself when it has none or an id names no template area. A chain that comes back to an
  // area it passed (a damaged file) ends at the last area before the repeat.
  claPageArea* GetTemplateArea();
  // The project's area templates, in list order, that the area whose "Id" is `editedId` may take
  // without becoming its own template: the area itself and every template whose chain passes
  // through it are left out. A chain that loops without passing it (a damaged file) ends at the
  // repeat, and its template is offered.
  static std::vector<const claPageArea*> ChoosableTemplates(const claProject& project, qint64 editedId);
  // Stamps "ModificationDate" with the current time; no undo step, nothing else marked.
  void SetModified();
  // The latest of the area's own date, its template chain's (with their items) and the dates of
  // the items of the shown space.
  claDate GetModificationDate();
  // The outer height: the template's "Height" grown to the lowest item bottom of every space,
  // plus the template's margins and border widths.
  qint64 GetAreaHeight();
  // The same for the canvas's paint: while a gesture moves or resizes items, from what the items
  // that stay gave once and the moved ones' values, so a step's paint does not walk every item.
  qint64 CanvasAreaHeight();

  // The area record: the store, the last space index, each space's item list, the guides.
  void Save(claBinaryStream& stream, bool design) const;
  // Reads one record into a freshly constructed area of a project. A damaged record (a count
  // that the remaining bytes cannot hold, a negative count) is a claFormatException; the caller
  // discards the area then.
  void Load(claBinaryStream& stream, bool design);
  // After the whole project was read: the items and the parts make their repairs.
  void Loaded();

  // A copy for `project` with its media carried from `source` into `target`. It takes `id` when
  // that is not 0 (and its items keep theirs), else fresh ids from `project`.
  std::unique_ptr<claPageArea> Duplicate(claProject* project, claMedia* source, claMedia* target, qint64 id,
                                         const QString& name) const;

  // Background and border inside the margins of the outer box.
  virtual void UpdateBack(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);
  // The items of the shown space in the content box, rearmost first: each item's size limits,
  // its geometry from its settings, its frame and its content.
  virtual void Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);
  // The area's top layer: the items' editing aids above all items.
  virtual void UpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);

  // Clears the in-place editing of the first selected item and empties the selection; no repaint.
  void DeselectAll();
  // Asks the project's view to rebuild the panel and tools for the selection.
  void SelectionChanged();
  // In-place editing of the first selected item, when it accepts.
  void StartEdit(int x, int y);
  void StopEdit(int x, int y);

  // The build's questions to the area. UseMedia, UseCookies and GetSearchIndexContent visit the
  // items of every space once: the spaces other than the shown one by ascending index, then the
  // shown space; an area template's items are not included (whoever needs them asks the templates).
  //
  // Counts the background, every item, the slide-show button pictures and effects and the
  // guestbook button; the button pictures count whether or not they show, so a picture chosen
  // once stays in the library.
  void UseMedia(claUsedMedia& used);
  // Whether an item needs the cookie notice; stops at the first that does.
  bool UseCookies() const;
  // The same, false at once for an area in `cookieFree`, whose items a build has asked already.
  bool UseCookies(const QSet<const claPageArea*>* cookieFree) const;

  // --- Export into a page document (the page export calls these on the build's thread).
  // Opens the area's two wrapper divs; called on the area's template area with the store of the
  // page's own area and the figures of its row. The caller closes both divs.
  void ExportBack(claHtmlFile& html, claCreateWebsite& website, qint64 left, qint64 top, qint64 contentHeight,
                  const claDynamicVariables& own, qint64 rowWidth, qint64 alignment, const claPageArea* first,
                  const claPageArea* last, bool stretch);
  // The area's content: its blog or guestbook, or its spaces and their items (a slide show for a
  // multi-space area, with its controls and page dots). Returns early once the build is cancelled.
  void Export(claHtmlFile& html, claCreateWebsite& website);
  // The blog or guestbook of the area; width is the area's content width.
  void ExportBlog(claHtmlFile& html, claCreateWebsite& website, qint64 width);
  void ExportGuestbook(claHtmlFile& html, claCreateWebsite& website);
  // The five link-state blocks of a link style registered under one class name (returned).
  QString ExportLinkStyle(claFont& link, claEffects& effects, const QString& prefix, claHtmlFile& html,
                          claCreateWebsite& website);
  // The same five blocks as rule text for `selector`; registers nothing.
  QString GetLinkStyle(const QString& selector, claFont& link, claEffects& effects);
  // The class of `link`'s own text style as it reads over its link template (the face the link
  // states use), registered under `prefix`; the model's fonts keep their parents.
  QString ExportLinkedFontStyle(claFont& link, claEffects& effects, const QString& prefix, claCreateWebsite& website);
  // Whether the shown space of the area or of an area template on its chain holds a shop cart
  // item. A chain that comes back to an area it passed is walked once.
  bool GetHasCart();
  // The items' search texts, each trimmed and preceded by one blank (also when empty), the whole
  // trimmed.
  QString GetSearchIndexContent();

  // The arrows of a slide-show area's default buttons as the program draws them (double
  // resolution); their height places the default buttons of the exported page. Built into the
  // document library, loaded at first use and kept; any thread.
  static QImage picMultiSpaceBack();
  static QImage picMultiSpaceForward();

  // --- Pointer editing of the items (claPageArea_Pointer.cpp, claPageArea_Drop.cpp).
  // The top-most item of the shown space whose last drawn frame (strictly inside) or one of its
  // eight 7 by 7 handle squares holds the canvas point; none otherwise.
  claPageItem* GetPageItemOfPosition(qint64 x, qint64 y);
  // How far a coordinate of the content lies past the first snap target in reach (0: none, or
  // snapping off); the caller subtracts it. With itemDrag the targets are the content's edges and
  // the guides of the area and its templates, else its edges, centre and the items' edges and
  // centres. The item targets of a guide drag are gathered once at its press.
  qint64 GetCorrectionPosX(qint64 pos, bool itemDrag);
  qint64 GetCorrectionPosY(qint64 pos, bool itemDrag);
  // Names the guide under the pointer (the last in reach, 1 pixel either side) for the next press
  // and sets the pointer's shape.
  void SearchDragAlignmentGuide(qint64 x, qint64 y);
  // The item edges gathered for a guide drag, and the live scan they stand for; tests compare them.
  qint64 SnapToItemsGathered(qint64 pos, bool vertical);
  qint64 SnapToItemsScanned(qint64 pos, bool vertical);
  // The geometry of one selected item at the press of the gesture under way. Kept per item, not
  // by position in the selection: a selection that changes during the gesture can neither send a
  // value to another item nor run past the end of a list.
  struct GestureStart {
    claPageItem* item = nullptr;
    qint64 left = 0, top = 0, width = 0, height = 0;
    // Whether the active variant set held its own entry of each key at the press: the release
    // puts back exactly that state before it journals the new values.
    bool hadOverride[4] = {false, false, false, false};
  };
  const std::vector<GestureStart>& GestureStarts() const { return mGestureStart; }
  // The canvas region the last drag step asked to repaint (old and new boxes with their handles);
  // empty when it repainted the whole canvas.
  const QRegion& LastDragRegion() const;

  // --- Item commands: clipboard, duplicates, keys, stacking, locks, groups, align
  // (claPageArea_Commands.cpp). Every command that changes the document checks its own condition
  // (the one menu enabling offers it under) and does nothing, with no undo step, when it fails or
  // would change nothing; otherwise it is one undo step.
  //
  // The Edit and Arrange commands that apply to the selection now, by menu entry name.
  QStringList EnabledCommands() const;
  bool CommandEnabled(const QString& name) const;
  // Removes the selected items of the shown space, journaled; opens no undo step of its own.
  void DeleteSelection();
  // Puts copies of the selected items, with the media they use, on the program's clipboard.
  void CopyToClipboard();
  // Inserts new items made from the clipboard's items on top and selects them, journaled; opens
  // no undo step of its own. False, with nothing changed, when the clipboard holds no items.
  bool PasteFromClipBoard();
  // A new group of the selected items over their box, on top; refused with a message when the
  // group would nest deeper than the item stream reads back.
  virtual void Group();
  // The single selected group's members back in the area at their own positions, on top.
  virtual void Ungroup();
  // Modes 0-5 align left, centre, right, top, middle, bottom; 6-8 distribute horizontally,
  // vertically, both.
  void AlignObjects(int mode);
  // The command's names for the four stacking orders.
  enum class Stacking { ToFront, Forward, Backward, ToBack };
  void Restack(Stacking order);
  void SetLocked(bool locked);
  // An item leaving the area's lists behind the commands' back (an undo or redo): no selection,
  // gesture or key move keeps it.
  void ForgetItem(const claPageItem* item);
  // Journals a keyboard move still under way (its key not yet released) as its undo steps.
  void FinishKeyMove();
  // One item's position on one axis before the keyboard move under way.
  struct KeyMoveStart {
    claPageItem* item = nullptr;
    claValue value;
    bool hadOverride = false;  // the active variant set held its own entry at the first press
  };
  const std::vector<KeyMoveStart>& KeyMoveStarts(bool vertical) const { return vertical ? mKeyMoveTop : mKeyMoveLeft; }
  // --- End of the item commands.

  // --- Drawing on the canvas (claPageArea_Draw.cpp).
  // The items of the shown space with the frames the last drawing pass gave them, for hit tests.
  claItemHitIndex HitIndex;
  // This area followed by the area templates beneath it, each area once: a chain that comes back
  // to an area it passed (a damaged file) ends before the repeat.
  std::vector<claPageArea*> TemplateChain();
  // The canvas box that a change of the item's frame or selection marks must repaint: the frame
  // with its handles, or the turned frame's bounds for a rotated item.
  static QRect ItemRepaintBox(const claPageItem& item);
  // The editor's built-in markers, double resolution, drawn at half their size: the blog and
  // guestbook placeholders and the default slide-show buttons (twice the size of the arrows whose
  // full size is the buttons' click zone). Loaded at first use and kept; any thread.
  static QImage picBlogIcon();
  static QImage picGuestbookIcon();
  static QImage picMenuImageBoxBack();
  static QImage picMenuImageBoxForward();

  // --- Property panel and palette (claPageArea_Properties.cpp).
  // The address of the exported page holding the area (the site's address, the page's folders and
  // file); empty without a site address or outside the site tree (an area template).
  QString ExportedPageAddress() const;
  // The same address without the site's address in front: the page's folders and file.
  QString ExportedPagePath() const;
  // Where the blog's or guestbook's administrator logs in: the page's address with "?admin=1".
  QString AdminLoginAddress() const;

 protected:
  // By the selection: the edited or selected item's sections, a multiple selection's group
  // button, or the area's own sections by its kind.
  void Event_BuildProperties(claPropertySections* content) override;

 private:
  void BuildAreaSection(claPropertySections& content);
  void BuildMultiSpaceSection(claPropertySections& content);
  void BuildBlogSections(claPropertySections& content);
  void BuildGuestbookSections(claPropertySections& content);
  // --- End of the panel members.

 private:
  void DrawItem(claGraphics& g, claPageItem& item, bool printing, double scale);
  // What the drawing pass placed, in its order of visits, so that a partial repaint places again
  // only the items that changed since (claPageArea_Draw.cpp).
  struct Placement {
    const claPageItem* item = nullptr;
    quint64 generation = 0;
    qint64 varSet = 0, minWidth = 0, minHeight = 0, x = 0, y = 0;
    std::array<qint64, 8> fields{};  // the item's drawing fields as placed
    static std::array<qint64, 8> Fields(const claPageItem& item);
  };
  std::vector<Placement> mPlacements;
  bool StillPlaced(size_t at, const claPageItem& item, qint64 x, qint64 y) const;
  void RecordPlacement(size_t at, const claPageItem& item, qint64 x, qint64 y);
  void DrawPlaceholder(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height);
  void DrawSlideShowButtons(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);
  void DrawPageDots(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height);
  void DrawGuides(claGraphics& g, qint64 x, qint64 y, const QSize& canvas);
  void DrawSpaceBadge(claGraphics& g, qint64 x, qint64 y, qint64 width);
  // --- End of the drawing members.

 protected:
  // The events the area answers itself or hands to its item in in-place editing.
  void Event_DoubleClick(int x, int y) override;
  bool Event_DragEnter(const QMimeData* drag, int action) override;
  void Event_DragExit(const QMimeData* drag, int action) override;
  bool Event_DragOver(int x, int y, const QMimeData* drag, int action) override;
  void Event_MouseEnter() override;
  void Event_MouseExit() override;
  void Event_MouseMove(int x, int y) override;
  void Event_BuildTools(claTools* tools) override;
  bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;
  bool Event_MenuEditSelectAll() override;
  bool Event_MenuEditDeselectAll() override;
  bool Event_MenuEditPasteAndMatchStyle() override;
  bool Event_EditActivate(int x, int y) override;
  // Pointer gestures and drops (claPageArea_Pointer.cpp, claPageArea_Drop.cpp).
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  void Event_DropObject(const QMimeData* drag, int action) override;
  bool Event_EditDeactivate(int x, int y) override;
  // While an item is edited in place its keys and clipboard commands are its own; the area's
  // handling of them otherwise belongs to its commands.
  bool Event_KeyDown(const QString& key) override;
  bool Event_MenuEditCut() override;
  bool Event_MenuEditCopy() override;
  bool Event_MenuEditPaste() override;
  void Event_ClearBuffer() override;
  void Event_KeyUp(const QString& key) override;
  // The item commands' handlers (claPageArea_Commands.cpp).
  bool Event_MenuEditClear() override;
  bool Event_MenuEditDuplicate() override;
  void Event_EnableMenuItems() override;
  void Event_ConstructContexualMenu(claContextMenu* base, int x, int y) override;
  bool Event_MenuFormatBringForward() override;
  bool Event_MenuFormatBringToFront() override;
  bool Event_MenuFormatSendBackward() override;
  bool Event_MenuFormatSendToBack() override;
  bool Event_MenuFormatLock() override;
  bool Event_MenuFormatUnlock() override;
  bool Event_MenuFormatGroup() override;
  bool Event_MenuFormatUngroup() override;
  bool Event_MenuAlignObjectsLeft() override;
  bool Event_MenuAlignObjectsCenter() override;
  bool Event_MenuAlignObjectsRight() override;
  bool Event_MenuAlignObjectsTop() override;
  bool Event_MenuAlignObjectsMiddle() override;
  bool Event_MenuAlignObjectsBottom() override;
  bool Event_MenuDistributeObjectsHorizontally() override;
  bool Event_MenuDistributeObjectsVertically() override;
  bool Event_MenuDistributeObjectsEvenly() override;

  // The first selected item while it is edited in place; none otherwise.
  claPageItem* EditedItem() const;
  bool IsSelected(const claPageItem* item) const;
  void ClearDragVariables();

  // Drag state of the pointer and keyboard actions; the old-geometry lists run parallel to
  // Selected (element 0 empty) or hold only element 0.
  bool ActionDrag = false;
  qint64 ActionStartX = 0;
  qint64 ActionStartY = 0;
  bool ActionResizeLeft = false;
  bool ActionResizeTop = false;
  bool ActionResizeRight = false;
  bool ActionResizeBottom = false;
  bool ActionResizeTopLeft = false;
  bool ActionResizeBottomLeft = false;
  bool ActionResizeTopRight = false;
  bool ActionResizeBottomRight = false;
  std::vector<qint64> ActionOldLeft{0};
  std::vector<qint64> ActionOldTop{0};
  std::vector<qint64> ActionOldWidth{0};
  std::vector<qint64> ActionOldHeight{0};
  bool ActionSelect = false;
  qint64 ActionSelectX = 0;
  qint64 ActionSelectY = 0;
  bool ActionItemEdited = false;

 private:
  static void DeclareKeys(claPropertyTable& t);
  // A link style's state effects and fonts under `prefix` (MakeLinkEffects makes their parts).
  static void DeclareLinkEffects(claPropertyTable& t, const QString& prefix);
  void ConstructGeneral();
  void ConstructMultiSpace();
  // The style parts of the blog and of the guestbook, made when first asked for: most areas are
  // neither, and a project of thousands of areas would otherwise hold them all for nothing. A
  // part made late is what it would have been if made with the area: bound to its project, linked
  // to the project's text styles when the area was bound (SetBase), told of the load when the
  // area was loaded. Made once under a guard, since a build's workers may ask an area template at
  // the same time; the parts only read the store, whose area table holds their keys.
  struct BlogParts;
  struct GuestbookParts;
  BlogParts& Blog() const;
  GuestbookParts& Guestbook() const;
  std::unique_ptr<BlogParts> MakeBlog() const;
  std::unique_ptr<GuestbookParts> MakeGuestbook() const;
  // An effects part with its three state fonts (prefix + state), each falling back to `parent`.
  std::unique_ptr<claEffects> MakeLinkEffects(const QString& prefix, claFont* parent) const;
  static void SetLinkParents(claFont& linkFont, claEffects& effects, claProject* project);
  // The blog's and guestbook's export stretches (claPageArea_Blog.cpp).
  void ExportBlogPreview(claHtmlFile& html, claCreateWebsite& website);
  void ExportGuestbookPreview(claHtmlFile& html, claCreateWebsite& website);
  QString BlogEmailStyle();
  QString RequireDataSource(claHtmlFile& html, claCreateWebsite& website, const char16_t* key, const char* captionKey);
  // The export of a slide-show area after its spaces: the two buttons and the page dots
  // (claPageArea_Navigation.cpp). `folder` is the slide-show folder of the site, `spaces` the
  // number of space elements written.
  void ExportNavigationButton(claHtmlFile& html, claCreateWebsite& website, const QString& folder, bool back);
  void ExportPageDots(claHtmlFile& html, qint64 width, qint64 spaces);
  // The parts that are told of loading and of dropped drawings, in that order; null for a part
  // not made yet (nothing to tell it).
  std::array<claItemPart*, 15> NotifiedParts() const;

  // --- Pointer editing state (claPageArea_Pointer.cpp, claPageArea_Drop.cpp).
  struct SnapTarget {
    double pos;     // the target's coordinate in the content
    qint64 order;   // the scan's order: item index times 3 plus near edge 0, centre 1, far edge 2
  };
  // Drops: the closing steps of one drop, the insertion of one new item, a picture file's import
  // and item (the media key's sign: 0 skipped, below 0 the drop stops).
  class DropClosing;
  void InsertDropped(std::unique_ptr<claPageItem> item, DropClosing& closing);
  void FitDropped(claDynamicVariables& d) const;
  qint64 DropPicture(const QString& path, QPoint at, DropClosing& closing);
  // One drag step's parts.
  void DragGuide(qint64 x, qint64 y);
  void DragMoveSelection(qint64 x, qint64 y);
  void DragResizeItem(const GestureStart& start, qint64 x, qint64 y);
  void StartItemDragOut();
  void GatherGuideSnapTargets();
  qint64 SnapAreaTargets(qint64 pos, qint64 extent, bool withCentre, bool* found) const;
  bool SnappingOn() const;
  // The guides of `alignment` of the area, then of its template chain (each area once).
  qint64 SnapToGuides(qint64 pos, qint64 alignment);
  // A guide drag's outcome for the document: created and kept, moved or deleted marks it changed.
  void GuideGestureEnded(bool deleted);
  bool mGuideWasNew = false;
  qint64 mGuidePressPos = 0;
  // The selection's start geometry in selection order, and the boxes the last paint drew.
  void RecordGestureStart();
  std::vector<GestureStart> mGestureStart;
  std::vector<SnapTarget> mGuideSnapX, mGuideSnapY;  // sorted by pos; valid while mGuideSnapValid
  bool mGuideSnapValid = false;
  bool mDraggedOut = false;  // this gesture has run its one system drag
  std::unique_ptr<QRegion> mLastDragRegion;
  // The area's height while the gesture moves or resizes items: what the items that stay give is
  // taken once, so a step reads only the items it changes (claPageArea_Pointer.cpp).
  struct GestureHeight {
    bool valid = false;
    qint64 others = 0;   // the template end's height and the lowest bottom of the items that stay
    qint64 margins = 0;  // the template end's margins and borders
    size_t items = 0;    // the size of the shown item list it was taken for
  };
  GestureHeight mGestureHeight;
  qint64 AreaHeightDuringGesture();
  // Turned and translucent items' pictures, kept from a gesture's press to its release.
  std::unique_ptr<claItemPictures> mItemPictures;

  // --- Item command state (claPageArea_Commands.cpp).
  // The selection as a set, for commands that visit every item of the shown space.
  claItemSet SelectedSet() const;
  // The journal and canvas steps that close a command which changed the shown space.
  void CommandDone(bool refresh, bool selectionChanged);
  // Journals the removal of the selected items (top-most first) and takes them out of the shown
  // space in one pass; answers them in drawing order. The selection is left as it was.
  std::vector<std::unique_ptr<claPageItem>> TakeSelection();
  // Journals and appends new items on top and selects them (after the selection was emptied).
  void InsertOnTop(std::vector<std::unique_ptr<claPageItem>> items);
  // Where new items of the shown space land, the one rule for every way an item appears (a drop,
  // a paste, a duplicate): each frame is first raised to what its content needs (FitNewFrame),
  // then the items move down together, as little as it takes for none of them to cover anything
  // drawn there (claItemGrowth::DrawnWith: the shown items, those of the templates under them, and
  // for an area template the items of the areas that show it). The area grows down to them as
  // for every item. Plain writes of items not yet in the area: their insertion records them.
  void Land(const std::vector<claPageItem*>& items);
  // The clipboard's items made new for this area's project; empty when it holds none.
  std::vector<std::unique_ptr<claPageItem>> MakePasteCopies();
  // Closes a keyboard move under way, then opens the command's undo step.
  void OpenStep(const char* nameKey);
  void ForgetItems(const claItemSet& gone);
  bool AnySelectedLocked() const;
  std::vector<KeyMoveStart> mKeyMoveLeft, mKeyMoveTop;

  claProject* mProject;
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claBorder> mBorder;
  std::unique_ptr<claEffects> mMultiSpaceLeftButtonEffects;
  std::unique_ptr<claEffects> mMultiSpaceRightButtonEffects;
  std::unique_ptr<claCaptcha> mCaptcha;
  mutable std::unique_ptr<BlogParts> mBlog;
  mutable std::unique_ptr<GuestbookParts> mGuestbook;
  mutable claOnce mBlogOnce;
  mutable claOnce mGuestbookOnce;
  bool mLinkParentsBound = false;  // SetBase linked the link styles to the project's text styles
  bool mLoaded = false;            // Loaded told the parts
};
