#pragma once

#include "claEditorPart.h"
#include "claMeasureMemo.h"

class claPropertyTable;

#include <QString>
#include <memory>
#include <vector>

class QMimeData;
class claBackground;
class claBorder;
class claCreateWebsite;
class claDynamicVariables;
class claGraphics;
class claHtmlFile;
class claMedia;
class claPadding;
class claProject;
class claPropertiesOpen;
struct claPropertyRow;
class claPropertySections;
class claUsedMedia;

// The base of every page item type. An item keeps every saved setting in its store (Dyn), the
// keys of its background, border and padding parts included (empty prefix). The item types take
// part only by handling the Event_ handlers, which the Call operations raise around the common
// work; none of them replaces a Call operation.
//
// Items are made in two steps, the object and then Constructor, because the construct events
// must reach the item type's handlers; New does both.
//
// "Width" and "Height" are the outer frame, borders and paddings included; the drawing fields
// are canvas pixels set by the container before each drawing.
class claPageItem : public claEditorPart {
 public:
  ~claPageItem() override;

  template <class T>
  static std::unique_ptr<T> New(claProject* project, std::unique_ptr<claDynamicVariables> store, qint64 id) {
    std::unique_ptr<T> item(new T());
    item->Constructor(project, std::move(store), id);
    return item;
  }

  // Binds the item to `project` and `store` (a fresh one from the type's kind table when none is
  // given; one handed in gets the rows it lacks and keeps its values) and stamps "Id" and
  // "ModificationDate" whatever the store held.
  void Constructor(claProject* project, std::unique_ptr<claDynamicVariables> store, qint64 id);

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Base() const { return mBase; }
  // The outer frame in page units: "Left", "Top", "Width", "Height" (borders and paddings inside).
  struct FrameBox {
    qint64 left, top, width, height;
  };
  FrameBox OuterFrame() const;
  claBackground& Background() const { return *mBackground; }
  claBorder& Border() const { return *mBorder; }
  claPadding& Padding() const { return *mPadding; }
  // The type name of the item's class, as written in front of its record.
  const QString& Type() const { return mType; }

  // Geometry of the last drawing pass, canvas pixels; not saved.
  qint64 DrawY = 0;
  qint64 DrawX = 0;
  qint64 DrawContentY = 0;
  qint64 DrawContentX = 0;
  qint64 DrawContentWidth = 0;
  qint64 DrawContentHeight = 0;
  qint64 DrawWidth = 0;
  qint64 DrawHeight = 0;
  // The smallest content size the item type accepts; recomputed by the type before drawing.
  qint64 MinWidth = 1;
  qint64 MinHeight = 1;
  // The open sections of the item's panel, kept for the item's life; default section 2, the
  // first section of the item's type.
  std::shared_ptr<claPropertiesOpen> PropertiesOpen;
  // The content editing button the item's area made for the panel it builds now; empty when the
  // item cannot start editing (not editable, or already editing). Items that edit in place put it
  // into one of their sections.
  std::shared_ptr<claPropertyRow> EditStartButton;
  // The edit button of a panel built for the item without its area: starts editing as the area's
  // command does, with no click position.
  claPropertyRow OwnEditButton();
  // The wrapper the item is being drawn in, while it is drawn (DrawPlaced); null otherwise, since
  // the wrapper lives only as long as the paint that made it. Not owned.
  claGraphics* Graphics = nullptr;
  bool IsInView = false;

  // The items a group holds (element 0 empty), so that the item stream reaches them without the
  // base knowing the group's class; none for every other type.
  virtual std::vector<std::unique_ptr<claPageItem>>* GroupItems() { return nullptr; }

  // The largest side of a frame the canvas draws, borders and paddings included: a picture or a
  // widget cannot be larger.
  static constexpr qint64 kMaxFrameSide = 32000;
  // The tallest content the item's frame can hold within kMaxFrameSide, after its own borders and
  // paddings; what a content height reported from outside (the web text editor) is kept under.
  qint64 MaxContentHeight() const;

  void CallUpdate(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);
  void CallUpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing);
  // Border along the frame, background inside the border; the padding lies inside the background.
  void UpdateBackground(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height);
  void CallSetBase(claProject* project);
  // A copy for `project` with its media carried from `source` into `target`; a null `source` is
  // the library of the item's own project, which holds its keys. The copy keeps `id` when it is
  // not 0 (or there is no project), else it takes the project's next id. Throws when the item's
  // type makes no copy.
  std::unique_ptr<claPageItem> CallDuplicate(claProject* project, claMedia* source, claMedia* target, qint64 id);
  // The panel of a selected item: the common section, then the type's sections.
  void CallBuildPropertiesSelected(claPropertySections* properties);
  void CallUseMedia(claUsedMedia* used);
  // After the record was read: the type's conversions, a fresh id for an item read with "Id" 0,
  // and the identifiers that reach the exported page reduced to their safe characters.
  void CallLoad(bool design);
  void CallSave(bool design);
  bool CallIsEditable() { return Event_IsEditable(); }
  // Raises the item's frame to what its content needs; see the source for the variant-set rule.
  void CallCalculateMinMax();
  // What the content needs now (MinWidth, MinHeight): the type's rule (Event_CalculateMinMax), and
  // for a type whose needs only its drawing lays out (Event_SizedByDrawing) that drawing into a
  // scratch picture, at the place the canvas last drew the item. The one measure behind the
  // canvas's frame, an edit's growth and a build's frames; an answer the measure memo holds for
  // the same inputs (Event_MeasureInputs) is taken instead of measuring again. Main thread, or a
  // thread of claItemGrowth::MeasuredSideBySide.
  void MeasureContent();
  // MeasureContent for an item whose needs are a function of its own content, its fonts and its
  // width alone (an answer the memo keeps durably: no state of the canvas, no other page or
  // item): answers whether it measured; any other item is left as it is. Any thread, for an item
  // no other thread reads meanwhile (claItemGrowth::MeasuredSideBySide).
  bool MeasureAlone();
  // A container's drawing of the item at its content origin (x, y): Place, then DrawPlaced.
  void Draw(claGraphics& g, qint64 x, qint64 y, bool printing);
  // Sets the drawing fields from the settings with the content origin at (x, y). The frame is
  // drawn at least as large as the content needs; drawing never writes that back into the store
  // (CallCalculateMinMax does, where an edit asks for it).
  void Place(qint64 x, qint64 y);
  // The frame's border and background, then the content, into g at the place Place left.
  void DrawPlaced(claGraphics& g, bool printing);
  // After an edit of the item's own content (its fields, its text, the pages its menu lists, its
  // width): MeasureContent says what the content needs, and a frame smaller than that is raised
  // through the journaled SetValue, so the
  // growth joins the undo step the edit opened and one Undo takes both back. What lies below the
  // item moves down by as much in the same step (claItemGrowth), and the area follows its lowest
  // item (claPageArea::GetAreaHeight), as for a drop; a widening takes only the room beside the
  // frame (claItemGrowth::RoomFor). The frame of the active variant set is the one raised; a
  // frame is never made smaller. The drawing
  // fields stay at the place the canvas last drew the item. Main thread. Answers whether the
  // frame grew.
  bool GrowToContent();
  // A new item's frame, before it joins a document (a drop): raised at once to what its content
  // needs, as plain settings the insertion then records, so that it lands whole and pushes
  // nothing. Answers whether it grew.
  bool FitNewFrame();
  void SetModified();
  void CallFillDragItem(QMimeData* drag) { Event_FillDragItem(drag); }
  QString CallGetSearchIndexContent();
  void CallLoaded();
  bool CallUseCookies() { return Event_UseCookies(); }
  // The undo journal puts back a text and its selection (the run format); false when the item
  // holds no text.
  bool CallApplyText(const QString& styledText, qint64 selFrom, qint64 selTo) {
    return Event_ApplyText(styledText, selFrom, selTo);
  }
  // Writes the item into the document `file` assembles: a positioned wrapper element with the
  // item's box (classes registered in the build's registry), the content element holding what the
  // type writes, and the page script's mouse hooks of the item's animations. Whatever a store read,
  // a part, the registry or the type throws ends the call and reaches the build; what was written
  // stays.
  void CallExport(claHtmlFile& file, claCreateWebsite& website);

  // The keys every item has, in the order its records carry them: an item type's kind table holds
  // them and then the type's own.
  static void DeclareCommon(claPropertyTable& t);

  // The identifier rule of "HtmlId" and animation names: every run of characters other than ASCII
  // letters, digits, "_" and "-" removed.
  static QString CleanIdentifier(const QString& text);

 protected:
  claPageItem();

  // Set by the type's Construct handler.
  void SetType(const QString& type) { mType = type; }

  // The item type's kind table (DeclareCommon's rows, then the type's); the common rows alone for
  // a type that declares none.
  virtual const claPropertyTable& Event_Table() const;
  // True while the item is constructed over a store made for it from its kind table, not one
  // handed in (a copy, a record).
  bool StoreIsNew() const { return mStoreIsNew; }

  // The item events, raised only by the operations above.
  virtual void Event_Construct() {}
  virtual std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
    return nullptr;
  }
  // Writes the item's own markup inside its content element; the size is that of the content box.
  virtual void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) {}
  virtual void Event_BuildPropertiesSelected(claPropertySections* properties) {}
  virtual void Event_UseMedia(claUsedMedia* used) {}
  virtual void Event_SetBase(claProject* project) {}
  virtual void Event_Load(bool design) {}
  virtual void Event_Save(bool design) {}
  virtual void Event_UpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {}
  virtual void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {}
  virtual bool Event_IsEditable() { return false; }
  // The item's own BuildProperties and ClearBuffer events: the base handles the editor part's
  // events of those names and hands them on through these.
  virtual void Event_ItemBuildProperties(claPropertySections* properties) {}
  // The type's one rule of what its content needs: sets MinWidth and MinHeight, the content box
  // (borders and paddings excluded) the content fits in. A type whose content wraps lays it out
  // in ContentWidthWithin(MinWidth). Raised by the canvas's placing of the item before each
  // drawing, by an edit's growth and by a build's fitting, so it must be cheap when nothing changed.
  virtual void Event_CalculateMinMax() {}
  // The content-box width the content takes when its frame has the room (a caption on the lines
  // its owner typed), read after Event_CalculateMinMax; MinWidth is the least it can be drawn in
  // (the caption wrapped). An edit's growth widens the frame towards it only as far as the room
  // beside the frame goes. MinWidth for a type that cannot lay its content out narrower.
  virtual qint64 Event_WidestNeed() { return MinWidth; }
  // True for a type whose needs are known only once its drawing laid the content out (its drawing
  // sets MinWidth or MinHeight): MeasureContent draws it into a scratch picture.
  virtual bool Event_SizedByDrawing() const { return false; }
  // What the type's measure (MeasureContent) is a pure function of, for the measure memo: the
  // type adds every input besides its own settings (the fonts, the templates, what else of the
  // project it shows) and answers how long an answer may be kept; Keep::None, the default,
  // measures every time. The item's settings (but its place, height and identity), its type and
  // the active variant set are added by the caller.
  virtual claMeasureMemo::Keep Event_MeasureInputs(claMeasureMemo::Inputs&) { return claMeasureMemo::Keep::None; }
  // The width of the content box the frame gives the content once its width holds `minWidth`:
  // the stored "Width" (through the active variant set), raised to the borders, paddings and
  // `minWidth`, less the borders and paddings.
  qint64 ContentWidthWithin(qint64 minWidth) const;
  virtual void Event_FillDragItem(QMimeData* drag) {}
  virtual QString Event_GetSearchIndexContent() { return QString(); }
  virtual void Event_Loaded() {}
  virtual void Event_ItemClearBuffer() {}
  virtual bool Event_UseCookies() { return false; }
  // Raised with the item's store bound, before the kind table's keys the store lacks are added.
  virtual void Event_ConstructBefore() {}
  virtual bool Event_ApplyText(const QString& styledText, qint64 selFrom, qint64 selTo) { return false; }

  void Event_BuildProperties(claPropertySections* properties) final;
  void Event_ClearBuffer() final;

 private:
  // MeasureContent without the memo.
  void MeasureContentNow();
  bool MeasureRemembered(claMeasureMemo::Keep least);
  // The digest of the item's settings as the measure memo reads them, made again after a write.
  const QByteArray& SettingsDigest();
  struct SettingsDigestCache {
    const void* store = nullptr;
    quint64 generation = 0;
    QByteArray digest;
  } mSettingsDigest;
  struct Frame {
    qint64 left, top, width, height;
    qint64 borderLeft, borderTop, borderRight, borderBottom;
    qint64 paddingLeft, paddingTop, paddingRight, paddingBottom;
    bool keepAspectRatio;
  };
  Frame ReadFrame() const;
  // Has the rows of the selected item's panel, from section `first` on, grow the item after a
  // change (claPageItem_Properties.cpp).
  void GrowAfterRows(claPropertySections& properties, qsizetype first);
  // The size-limit correction on a frame just read; answers whether it changed the frame. Only
  // with `write` does the correction reach the store.
  bool ApplyLimits(Frame& frame, bool write);
  void LimitsChanged();

  // The frame of the last drawing and what it was read under: a repaint of an unchanged item
  // reads none of its settings again.
  struct FrameCache {
    Frame frame;
    quint64 generation = 0;
    qint64 varSet = 0;
    qint64 minWidth = 0, minHeight = 0;
    bool valid = false;
  } mFrameCache;

  claProject* mBase = nullptr;
  std::unique_ptr<claDynamicVariables> mDyn;
  bool mStoreIsNew = false;
  std::unique_ptr<claBackground> mBackground;
  std::unique_ptr<claBorder> mBorder;
  std::unique_ptr<claPadding> mPadding;
  QString mType;
};
