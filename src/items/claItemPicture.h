#pragma once

#include "claPageItem.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class claBackground;
class claEffects;
class claFont;
class claLink;

// The item that shows one picture of the project's media library ("FileId"), cropped to a source
// rectangle in the picture's own pixels ("SourceLeft", "SourceTop", "SourceWidth",
// "SourceHeight"; a size of 0 is the whole side), stretched to the content box and optionally
// mirrored, with a drop shadow, a reflection, swap pictures for mouse-over and mouse-down, an
// image zoom or a link. Every setting is a key of the item's store; the transient fields below are
// the canvas cache and the state of crop mode.
//
// Crop mode is the item's edit mode. While it lasts the item writes its geometry with plain writes
// and holds the project's undo journal locked; leaving it records the net change of the eight
// geometry keys as one undo step. Every stored size stays at least 1 and finite, whatever the
// pointer does.
//
// Threads: drawing and crop mode on the main thread; the export on the build's thread, reading the
// store and the media library only (the document is blocked meanwhile).
class claItemPicture : public claPageItem {
 public:
  ~claItemPicture() override;

  claLink& Link() const { return *mLink; }
  claEffects& Effects() const { return *mEffects; }
  claBackground& ZoomBackground() const { return *mZoomBackground; }
  claFont& ZoomFont() const { return *mZoomFont; }

  // Crop mode's classification of a pointer position (canvas pixels): sets the six action flags and
  // the canvas cursor.
  void CheckPos(qint64 x, qint64 y);
  void DrawSlider(claGraphics& g, qint64 left, qint64 top, qint64 width);

  // The scale the slider shows for a picture `pictureWidth` wide cropped to `sourceWidth`: the
  // picture width in percent of the crop width, rounded, at most 400; 400 for a crop of no width.
  static qint64 SliderScale(double pictureWidth, double sourceWidth);

  // Fits the item to the picture under "FileId", after the file row chose it: outer size (picture
  // plus padding and border), natural size, crop over the whole picture, and the calculated
  // picture off for GIF and SVG. The natural size is half the pixels in a retina project and for an
  // SVG (the library rasterises it at twice its declared size), cut toward zero. Every write goes
  // through the journaled SetValue, so it joins the undo step the caller opened. A key the library
  // does not hold, or a file that does not decode as a picture, leaves every size as it was.
  // Drops the canvas cache either way. The caller settles the new frame among its neighbours
  // (the file's panel row does, as every row: claItemGrowth::Settle).
  void FitToPicture();
  // Placed by a drop without its file: the first file that arrives narrows it, besides, to the
  // content box of the area the canvas shows for editing, by the drop's rule; its top stays where
  // it landed clear. Not stored.
  bool AwaitsFile = false;

  // The calculated main pictures of a build's picture items, decoded, scaled and encoded on a
  // thread pool while the build writes its pages: started by the build's thread before the pages
  // (the document is blocked meanwhile, and the pool reads none of it), each rendering once, each
  // as soon as its item is met. An item of the build that writes one takes it, waiting for it if
  // need be; what the build did not take is waited for when this ends, so that no rendering
  // outlives the run.
  class PreparedRenderings {
   public:
    explicit PreparedRenderings(claCreateWebsite& website);
    // Starts the item's rendering unless the build has it already or the item makes its own.
    void Start(const claItemPicture& item);
    ~PreparedRenderings();
    PreparedRenderings(const PreparedRenderings&) = delete;
    PreparedRenderings& operator=(const PreparedRenderings&) = delete;
    struct Jobs;

   private:
    claCreateWebsite& mWebsite;
    std::unique_ptr<Jobs> mJobs;
  };

  // The picture's crop mode flag, separate from the editor part's Edit.
  bool Edit = false;
  bool ActionResize = false;
  bool ActionMove = false;
  bool ActionLeft = false;
  bool ActionRight = false;
  bool ActionTop = false;
  bool ActionBottom = false;
  bool ActionItemEdited = false;
  qint64 ActionStartX = 0, ActionStartY = 0;
  qint64 ActionStartLeft = 0, ActionStartTop = 0, ActionStartWidth = 0, ActionStartHeight = 0;
  qint64 ActionStartSourceLeft = 0, ActionStartSourceTop = 0, ActionStartSourceWidth = 0, ActionStartSourceHeight = 0;
  qint64 ActionStartDrawContentWidth = 0, ActionStartDrawContentHeight = 0;
  qint64 EditStartLeft = 0, EditStartTop = 0, EditStartWidth = 0, EditStartHeight = 0;
  qint64 EditStartSourceLeft = 0, EditStartSourceTop = 0, EditStartSourceWidth = 0, EditStartSourceHeight = 0;
  qint64 ScalerLeft = 0, ScalerWidth = 0;

  // The canvas cache: the picture as drawn (screen pixels), its shadow and reflection, the content
  // box they were made for, and the shadow's displacement.
  QImage BufferPicture;
  QImage BufferShaddow;
  QImage BufferReflection;
  qint64 LastWidth = 0, LastHeight = 0;
  qint64 ShadowX = 0, ShadowY = 0;

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_UpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) override;
  bool Event_EditActivate(int x, int y) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseMove(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  bool Event_EditDeactivate(int x, int y) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_ItemBuildProperties(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_SetBase(claProject* project) override;
  void Event_ConstructContexualMenu(claContextMenu* menu, int x, int y) override;
  bool Event_IsEditable() override;
  bool Event_DragEnter(const QMimeData* drag, int action) override;
  bool Event_DragOver(int x, int y, const QMimeData* drag, int action) override;
  void Event_FillDragItem(QMimeData* drag) override;
  void Event_Loaded() override;
  QString Event_GetSearchIndexContent() override;
  void Event_ItemClearBuffer() override;

 private:
  // The drop's rule for a picture whose file arrived after it was placed.
  void FitIntoShownArea();
  friend class claPageItem;
  claItemPicture();

  // What the canvas cache was made from; a change of any of them makes the next drawing render again,
  // so that no writer of a setting has to remember to drop the cache.
  QByteArray DrawingInputs() const;
  // The source picture's pixel size (none: 0 x 0).
  QSize SourcePictureSize();
  // Sets the item to the picture's stored size and removes the crop, as one undo step.
  void ResetToOriginalSize();

  std::unique_ptr<claLink> mLink;
  std::unique_ptr<claEffects> mEffects;
  std::unique_ptr<claBackground> mZoomBackground;
  std::unique_ptr<claFont> mZoomFont;
  QByteArray mBufferInputs;
};
