#pragma once

#include <QString>
#include <any>
#include <memory>
#include <vector>

class QMimeData;
class claPageArea;

// How a new area waits in the drag store: std::any needs a copyable value, and the page that
// receives the drop takes the area out of it (the holder is then empty).
using claParkedArea = std::shared_ptr<std::unique_ptr<claPageArea>>;

// One entry of the tool palette: something the user drags onto what the canvas shows. The drag
// carries only a key of the application's drag store, under which the tool parks the object it
// made, and the tool's own size as the size of the dropped rectangle.
class claTool {
 public:
  claTool(qint64 width, qint64 height) : Width(width), Height(height) {}
  virtual ~claTool() = default;
  claTool(const claTool&) = delete;
  claTool& operator=(const claTool&) = delete;

  qint64 Width;
  qint64 Height;

  // A new object for one drag.
  virtual std::any MakeObject() const = 0;
  // Parks a new object in the drag store and returns the drag data naming it; the palette runs
  // the drag with it through the store, which releases the object whatever the drag's outcome.
  std::unique_ptr<QMimeData> callAction() const;
};

// The palette's content: the tools that what the canvas shows offers, in order. The palette
// control shows them; the shown page or area fills it on every selection change.
class claTools {
 public:
  void ResetTools() { mTools.clear(); }
  void AddTool(std::unique_ptr<claTool> tool) { mTools.push_back(std::move(tool)); }
  const std::vector<std::unique_ptr<claTool>>& Tools() const { return mTools; }

 private:
  std::vector<std::unique_ptr<claTool>> mTools;
};

// Palette entry of a new page area: empty, or following an area template.
class claToolPageArea : public claTool {
 public:
  // `templateArea` may be none: an empty area.
  explicit claToolPageArea(claPageArea* templateArea);
  claPageArea* TemplateArea() const { return mTemplate; }
  std::any MakeObject() const override;

 protected:
  // The new area made without a project, id 0 and an empty name; the drop binds it.
  static std::unique_ptr<claPageArea> NewArea();
  static std::any Park(std::unique_ptr<claPageArea> area);

 private:
  claPageArea* mTemplate;
};

// A slide-show area of several spaces.
class claToolPageAreaMultiSpace : public claToolPageArea {
 public:
  claToolPageAreaMultiSpace() : claToolPageArea(nullptr) {}
  std::any MakeObject() const override;
};

class claToolPageAreaBlog : public claToolPageArea {
 public:
  claToolPageAreaBlog() : claToolPageArea(nullptr) {}
  std::any MakeObject() const override;
};

// A blog area with its newsletter.
class claToolPageAreaNewsletter : public claToolPageArea {
 public:
  claToolPageAreaNewsletter() : claToolPageArea(nullptr) {}
  std::any MakeObject() const override;
};

class claToolPageAreaGuestbook : public claToolPageArea {
 public:
  claToolPageAreaGuestbook() : claToolPageArea(nullptr) {}
  std::any MakeObject() const override;
};
