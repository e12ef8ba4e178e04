#pragma once

#include <QImage>
#include <QMimeData>
#include <QRect>
#include <QString>
#include <any>
#include <memory>
#include <vector>

class claCanvasView;
class claPage;
class claPageArea;
class claPageItem;
class claProject;
class claTools;

// How a new area waits in the drag store: std::any needs a copyable value, and the page that
// receives the drop takes the area out of it (the holder is then empty).
using claParkedArea = std::shared_ptr<std::unique_ptr<claPageArea>>;
// The same for a new page item.
using claParkedItem = std::shared_ptr<std::unique_ptr<claPageItem>>;

// What a palette entry hands the control that runs its drag: the drag data naming the parked
// object, the dragged rectangle in the coordinates of the press, and the drag picture (null for
// none). `data` is null when the entry made no object: then nothing is parked and no drag runs.
struct claToolDrag {
  std::unique_ptr<QMimeData> data;
  QRect rect;
  QImage picture;
  QString key;
};

// One entry of the tool palette: something the user drags onto what the canvas shows. The drag
// carries only a key of the application's drag store, under which the entry parks the object it
// made, and the entry's size as the size of the dropped rectangle.
//
// A concrete entry sets its picture, caption and starting size in its constructor (the entry's
// opening), may size the drag from the current document in Event_SetSize (it then has a Parent),
// and makes one new, unattached object per drag in MakeObject (the entry's Action).
class claTool {
 public:
  claTool(qint64 width = 100, qint64 height = 100) : Width(width), Height(height) {}
  virtual ~claTool() = default;
  claTool(const claTool&) = delete;
  claTool& operator=(const claTool&) = delete;

  // The dragged rectangle's size, which the drop target gives the new object.
  qint64 Width;
  qint64 Height;
  // The palette draws it at half its pixel size; null shows the palette's loading picture.
  QImage Icon;
  QString HelpTag;
  // The palette holding the entry; set by claTools::AddTool.
  claTools* Parent = nullptr;
  // A ready drag picture; when set it is used as it is and nothing is rendered.
  QImage DragPic;

  // The entry's Action: a new object for one drag, detached from every project; empty for none.
  virtual std::any MakeObject() = 0;

  // Sizes the drag, makes and parks the object and chooses the drag picture; `at` is the press
  // point, on which the rectangle is centred. Errors of the entry propagate, and nothing stays
  // parked after them. Drawing a page item's picture needs the palette's document.
  claToolDrag PrepareDrag(QPoint at, bool withPicture = true);
  // The drag data alone, for drops delivered without a running drag.
  std::unique_ptr<QMimeData> callAction() { return PrepareDrag(QPoint(), false).data; }

  // The project of the document the palette belongs to; none before the entry is added.
  claProject* EditorProject() const;

 protected:
  // Raised first at every drag; may set Width, Height and DragPic from the current document.
  virtual void Event_SetSize() {}
};

// The palette's content: the entries that what the canvas shows offers, in order, with the hover
// state the palette control keeps for them. The shown page or area fills it on every selection
// change; the control reads it.
class claTools {
 public:
  // The canvas whose document the entries make objects for; set by the window.
  claCanvasView* Editor = nullptr;
  // What the pointer is over: an entry number or a clip number, from 1; 0 for none.
  qint64 SelectedTool = 0;
  qint64 SelectedClip = 0;

  // A rebuilt list starts without hover: numbers of the old list would name other entries.
  void ResetTools() {
    mTools.clear();
    SelectedTool = 0;
    SelectedClip = 0;
  }
  void AddTool(std::unique_ptr<claTool> tool) {
    tool->Parent = this;
    mTools.push_back(std::move(tool));
  }
  const std::vector<std::unique_ptr<claTool>>& Tools() const { return mTools; }
  // Entry `n` counted from 1; none outside the list.
  claTool* Tool(qint64 n) const { return n >= 1 && n <= qint64(mTools.size()) ? mTools[size_t(n - 1)].get() : nullptr; }
  // The page the canvas shows; none without a canvas.
  claPage* Page() const;

 private:
  std::vector<std::unique_ptr<claTool>> mTools;
};

// Palette entry of a new page area: empty, or following an area template. An empty area is as
// wide as the shown page and 500 high; a template entry shows and drags a picture of its template
// and keeps the template's size.
class claToolPageArea : public claTool {
 public:
  // `templateArea` may be none: an empty area.
  explicit claToolPageArea(claPageArea* templateArea);
  claPageArea* TemplateArea() const { return mTemplate; }
  std::any MakeObject() override;

  // How big a template's palette picture is: within 68 x 68, proportions kept, never enlarged.
  static QSize ThumbnailSize(qint64 width, qint64 height);
  // How many template pictures were drawn in this run (a palette rebuild reuses unchanged ones).
  static qint64 TemplateRenderCount();

 protected:
  claToolPageArea(const char* icon, const char* helpKey);
  void Event_SetSize() override;
  // The new area made without a project, id 0 and an empty name; the drop binds it.
  static std::unique_ptr<claPageArea> NewArea();
  static std::any Park(std::unique_ptr<claPageArea> area);
  // A white picture of the entry's size.
  QImage WhiteDragPicture() const;

 private:
  void RenderTemplate();
  claPageArea* mTemplate = nullptr;
};

// A slide-show area of several spaces.
class claToolPageAreaMultiSpace : public claToolPageArea {
 public:
  claToolPageAreaMultiSpace();
  std::any MakeObject() override;
};

// The areas whose kind shows as one marker in the middle of their drag picture.
class claToolPageAreaMarked : public claToolPageArea {
 public:
  std::any MakeObject() override;

 protected:
  claToolPageAreaMarked(const char* icon, const char* helpKey, const char16_t* marker,
                        std::vector<const char16_t*> keys);

 private:
  const char16_t* mMarker;
  std::vector<const char16_t*> mKeys;
};

class claToolPageAreaBlog : public claToolPageAreaMarked {
 public:
  claToolPageAreaBlog();
};

// A blog area with its newsletter.
class claToolPageAreaNewsletter : public claToolPageAreaMarked {
 public:
  claToolPageAreaNewsletter();
};

class claToolPageAreaGuestbook : public claToolPageAreaMarked {
 public:
  claToolPageAreaGuestbook();
};
