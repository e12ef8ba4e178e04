#pragma once

class claDynamicVariables;
class claPage;
class claPageArea;
class claPageItem;
class claSpace;

// What a search by id found: the page, area, space and item on the way to the object and the
// property store that belongs to it (for a negative id, the project's own). Plain references to
// objects the project owns; fields not on the way stay empty.
struct claEditorSelection {
  claPage* Page = nullptr;
  claPageArea* Area = nullptr;
  claSpace* Space = nullptr;
  claPageItem* Item = nullptr;
  claDynamicVariables* Dyn = nullptr;
};
