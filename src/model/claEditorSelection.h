#pragma once

class claDynamicVariables;
class claPage;
class claPageArea;
class claPageItem;
class claSpace;

// What a search by id found: the page, area, space and item on the way to the object and the
// property store that belongs to it. Plain references, owned by the project.
struct claEditorSelection {
  claPage* Page = nullptr;
  claPageArea* Area = nullptr;
  claSpace* Space = nullptr;
  claPageItem* Item = nullptr;
  claDynamicVariables* Dyn = nullptr;
};
