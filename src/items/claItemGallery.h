#pragma once

#include "claPageItem.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class claBackground;
class claBorder;
class claFont;
class claGalleryAddFilesThread;
class claPadding;

// The item that shows pictures of the project's media library as a grid of equal thumbnail boxes
// and opens the large pictures in one of four presentations on the exported site: classic pages
// (one page per picture), a lightbox, an image zoom or a slide show in an area above the grid.
//
// The picture list lives in SourceId while the item is in memory (element 0 is never a picture);
// its stored form is the key "SourceMedia", the decimal ids separated by single blanks, written by
// SaveContent when the item is saved or in-place editing ends, and read back by LoadContent.
//
// Settings are read through Read(), which clamps what a record or the panel may hold (sizes at
// least 1, gaps and borders at least 0, opacity 0 to 100, the presentation 0 to 3); the editor and
// the export read the same values and neither writes them back.
//
// In-place editing (Edit) holds the project's undo journal locked; every way out of it (a click
// elsewhere, Escape, another page, closing the window) runs FinishEditing, which releases the lock
// and records the session's change of "SourceMedia" as one "UndoModification" step.
//
// Threads: model, drawing and editing on the main thread; the export on the build's thread,
// reading the store, the list and the media library only (the document is blocked meanwhile).
// The picture import's worker never touches SourceId: its keys are placed on the main thread.
class claItemGallery : public claPageItem {
 public:
  ~claItemGallery() override;

  // The settings as the editor and the export use them.
  struct Settings {
    qint64 iconWidth = 120, iconHeight = 120, iconMode = 0;
    qint64 marginHorizontal = 10;  // between two rows (a vertical distance)
    qint64 marginVertical = 10;    // between two boxes of a row (a horizontal distance)
    qint64 showType = 1;           // 0 classic pages, 1 lightbox, 2 image zoom, 3 slide show
    bool hasDiashow = true;
    qint64 diashowSpeed = 10;
    bool showDescription = true;
    qint64 slideShowAreaHeight = 250;
    qint64 showBackgroundOpacity = 80;
    bool hasIconLimit = false;
    qint64 iconLimit = 5;
    qint64 paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
    qint64 borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;

    qint64 BoxWidth() const { return paddingLeft + iconWidth + paddingRight; }
    qint64 BoxHeight() const { return paddingTop + iconHeight + paddingBottom; }
    qint64 BoxOuterWidth() const { return borderLeft + BoxWidth() + borderRight; }
    qint64 BoxOuterHeight() const { return borderTop + BoxHeight() + borderBottom; }
    qint64 ColumnPitch() const { return BoxOuterWidth() + marginVertical; }
    qint64 RowPitch() const { return BoxOuterHeight() + marginHorizontal; }
    // Boxes that fit side by side in `contentWidth`; at least 1.
    qint64 Columns(qint64 contentWidth) const;
    // Whether the box of 1-based `index` is hidden by the thumbnail limit (never in the zoom).
    bool LimitHides(qint64 index) const { return showType != 2 && hasIconLimit && iconLimit < index; }
  };
  Settings Read() const;

  claPadding& IconPadding() const { return *mIconPadding; }
  claBorder& IconBorder() const { return *mIconBorder; }
  claBackground& IconBackground() const { return *mIconBackground; }
  claBackground& ShowBackground() const { return *mShowBackground; }
  claFont& ShowFont() const { return *mShowFont; }

  // The picture list: media ids at 1 to Count().
  std::vector<qint64> SourceId{0};
  qint64 Count() const { return qint64(SourceId.size()) - 1; }
  // Inserts `mediaId` so that it becomes entry `index` (1-based; beyond the end appends).
  void InsertAt(qint64 index, qint64 mediaId);
  void RemoveAt(qint64 index);
  // Removes the last entry that holds `mediaId`; nothing when none does.
  void DeleteItem(qint64 mediaId);
  void SaveContent();
  // Outside in-place editing the list follows "SourceMedia": after an Undo or Redo put another
  // text there, the list is read again. Called by every handler that reads the list, except the
  // export: the site build syncs every gallery of its pages before the first page, as a gallery
  // shown on many pages may be exported for several at once.
  void SyncList();

  // In-place editing state.
  bool ActionItemEdited = false;
  QString EditSourceMedia;
  qint64 IconDrawWidth = 0;
  qint64 IconDrawHeight = 0;
  qint64 DragSpace = 0;
  qint64 DragDontDraw = 0;
  QString LastDragItemId;

  // The deactivate path: releases the undo lock and records the session's change as one step.
  // Safe to call when not editing (does nothing).
  void FinishEditing();

  // The 1-based index of the picture under the canvas point, 0 for none.
  qint64 GetIndexFromMousePosition(qint64 x, qint64 y, bool boxesOnly, bool closeWidgetOnly) const;
  void CheckCursor(qint64 x, qint64 y);

  // The one thumbnail renderer. Without a target it answers a new picture (the fitted size when
  // the aspect ratio is kept, exactly width x height when cutting or stretching); with a target it
  // draws into it at (left, top) and answers a null picture. `retina` is the project's setting.
  static QImage DrawIcon(const QImage& source, const QString& mediaType, qint64 left, qint64 top, qint64 width,
                         qint64 height, qint64 iconMode, claGraphics* target, bool retina);

  // The clipboard: copies the picture into the clipboard's own library; pastes before `index`
  // (0 or less appends). Paste answers false when the clipboard holds no gallery picture.
  void CopyToClipboard(qint64 mediaId);
  bool PasteFromClipboard(qint64 index);

  // What the last contextual menu over a picture was opened for; the Edit commands take it once.
  struct ClickData {
    qint64 index = 0;
    qint64 mediaId = 0;
  };

  // The pictures a finished import brings (main thread): placed at the front in file order.
  void PlaceImported(const std::vector<qint64>& keys);

  // Marks the list changed: the edit flag, the document, the item's date and a repaint.
  void ListChanged();

  // The in-place editing panel's buttons. They change SourceId only; the session's end records
  // the list as its one undo step. Main thread.
  // Imports `file` on its own (no series) and puts it first. False, with list, flag and series
  // untouched, when the library took no key (refused, skipped, stopped).
  bool AddOnePicture(const QString& file);
  // Starts the import of the GIF, JPEG, PNG and SVG files directly in `folder`, in name order, and
  // marks the list changed (also for a folder without pictures). Answers the running job.
  std::shared_ptr<claGalleryAddFilesThread> AddFromFolder(const QString& folder);
  // Removes every picture (the media entries stay in the library) and marks the list changed.
  void DeleteAll();

  // A media name up to its first "." (the whole name without one): what thumbnails are named from.
  static QString NameStem(const QString& mediaName);

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_ConstructBefore() override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_ItemBuildProperties(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_SetBase(claProject* project) override;
  void Event_Load(bool design) override;
  void Event_Save(bool design) override;
  bool Event_IsEditable() override { return true; }
  void Event_CalculateMinMax() override;
  QString Event_GetSearchIndexContent() override;
  void Event_Loaded() override;
  void Event_ItemClearBuffer() override;

  bool Event_EditActivate(int x, int y) override;
  bool Event_EditDeactivate(int x, int y) override;
  bool Event_KeyDown(const QString& key) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseMove(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  bool Event_DragEnter(const QMimeData* drag, int action) override;
  bool Event_DragOver(int x, int y, const QMimeData* drag, int action) override;
  void Event_DragExit(const QMimeData* drag, int action) override;
  void Event_DropObject(const QMimeData* drag, int action) override;
  void Event_ConstructContexualMenu(claContextMenu* menu, int x, int y) override;
  void Event_EnableMenuItems() override;
  bool Event_MenuEditClear() override;
  bool Event_MenuEditCopy() override;
  bool Event_MenuEditCut() override;
  bool Event_MenuEditPaste() override;
  bool Event_MenuEditDuplicate() override;

 private:
  friend class claPageItem;
  claItemGallery();

  void LoadContent();
  // Whether the drag is one this gallery started (its private data names LastDragItemId).
  bool IsOwnDrag(const QMimeData* drag) const;
  ClickData TakeClick();

  // Presentation set-ups: each answers the link classes of the thumbnails.
  QString ExportLightGallery(claHtmlFile& html, claCreateWebsite& website, const Settings& s);
  QString ExportZoomGallery(claHtmlFile& html, claCreateWebsite& website, const Settings& s);
  QString ExportSlideShow(claHtmlFile& html, claCreateWebsite& website, const Settings& s);
  QString OverlayStyle(claHtmlFile& html, claCreateWebsite& website, const Settings& s);
  struct ClassicPage;
  void ExportGalleryPage(claCreateWebsite& website, const ClassicPage& page, const Settings& s);

  std::unique_ptr<claBackground> mShowBackground;
  std::unique_ptr<claFont> mShowFont;
  std::unique_ptr<claPadding> mIconPadding;
  std::unique_ptr<claBackground> mIconBackground;
  std::unique_ptr<claBorder> mIconBorder;
  ClickData mClick;
  // The stored text the list was last read from or written to, and the store's generation then.
  QString mListText;
  quint64 mListGeneration = 0;
};
