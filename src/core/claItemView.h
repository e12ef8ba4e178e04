#pragma once

#include <QtGlobal>

class claPage;
class claPageArea;

// What the search by id needs of the document window to bring a found object into view: the
// project list with its canvas. The window's canvas implements it; tests answer it themselves.
class claItemView {
 public:
  virtual ~claItemView() = default;

  // The project list selects the entry of `id` (a page, page template or area template; any
  // other id selects the project entry) and the canvas shows that object, or nothing.
  virtual void Show(qint64 id, bool refresh) = 0;
  // The page or page template the canvas shows; none while it shows an area template or nothing.
  virtual claPage* ShownPage() const = 0;
  // The selected area of `page` enters editing mode, in which its items can be selected.
  virtual void StartEdit(claPage& page, bool refresh) = 0;
  // `area` shows its space `index` and its selection is emptied.
  virtual void SkipToSpace(claPageArea& area, qint64 index) = 0;
  // The property panel and the tool palette follow the selection; repainted only when `refresh`.
  virtual void UpdateSelection(bool refresh) = 0;
};
