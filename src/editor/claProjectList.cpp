// The project list: selection, the tree queries, the drop rules and the moves, file drops.
#include "claProjectList.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemView.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageTree.h"
#include "claProject.h"
#include "claProjectPageCommands.h"
#include "claUndoManager.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
const QString kPageTemplates = QStringLiteral("pagetemplate");
const QString kAreaTemplates = QStringLiteral("pagearea");

// Pointer x to the tree level a drop asks for: truncated toward zero, as the marker is drawn at
// the level's icon position.
qint64 LevelFromX(int x) { return qint64(std::trunc((x - 24) / 10.0)); }

template <typename List>
qint64 PositionOfId(const List& list, qint64 id) {
  // Slot 0 is skipped, so a found position is at least 1 and cannot be confused with the -1 for a
  // missing id. Of duplicate ids the first one counts.
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i]->Dyn().GetInt(u"Id") == id) return qint64(i);
  return -1;
}

// The same for the page list, through the tree's index instead of a read of every page's store.
qint64 PagePositionOfId(const claProject& project, qint64 id) {
  const std::vector<size_t>& at = claPageTree::Of(project).PagesOf(id);
  return at.empty() ? -1 : qint64(at.front());
}
}  // namespace

size_t qHash(const claListKey& key, size_t seed) {
  // A group key is hashed by its name and an entry key by its number, so the member that a kind
  // does not use has no influence.
  return key.isGroup ? qHash(key.group, seed) : qHash(key.id, seed ^ 0x9e3779b9u);
}

claProjectList::claProjectList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("canProjectList"));
  setFocusPolicy(Qt::NoFocus);
  setAcceptDrops(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Both template groups start open. A key without a stored state counts as closed in
  // IsWidgetOpen.
  SetStatus(claListKey::Group(kPageTemplates), true);
  SetStatus(claListKey::Group(kAreaTemplates), true);
}

claProjectList::~claProjectList() = default;

void claProjectList::SetProject(claProject* project) {
  // Setting the same project again keeps the selection and a running drag. For another project
  // both are dropped with the rows, as their ids refer to the old one's entries.
  if (project == mProject) return;
  mProject = project;
  ListId = 0;
  mRows.clear();
  mDrawedOrder.assign(1, 0);
  mLaidOut = false;
  ResetDrag();
}

void claProjectList::SetBar(QScrollBar* bar) { mBar = bar; }

void claProjectList::SetField(claProjectListField* field) {
  mField = field;
  if (field) field->ParentProjectList = this;
}

claPage* claProjectList::PageOfId(qint64 id) const {
  if (!mProject || id < 1) return nullptr;
  return claPageTree::Of(*mProject).PageOf(*mProject, id);
}

// ---------------------------------------------------------------------------------------------
// Selection

void claProjectList::Show(qint64 id, bool rebuild) {
  if (!mProject) return;
  // Select opens branches by their HasSubPages flag, so stale flags are cleared before it runs.
  if (rebuild) CorrectHasSubPage();
  Select(id);
  CallChange(false, rebuild);
}

// Moves the selection and emits Change, but unlike Show it does not call the item view. The id
// that is already selected causes nothing.
void claProjectList::Follow(qint64 id) {
  if (!mProject || id == ListId) return;
  Select(id);
  update();
  Q_EMIT Change();
}

// Looks the id up as a page, then as a template page, then as a template area, and opens what
// would hide it in the list. An id found in none of them selects 0, the project entry. Callers do
// the repaint and the signal.
void claProjectList::Select(qint64 id) {
  if (PageOfId(id)) {
    // Every branch above the page opens; the walk is bounded so that looping parent links end it.
    const claPageTree& tree = claPageTree::Of(*mProject);
    qint64 at = id;
    for (size_t steps = 0; steps <= tree.Size(); ++steps) {
      const claPage* p = tree.PageOf(*mProject, at);
      if (!p) break;
      // The walk starts at the page itself, so a selected page that has subpages is opened as
      // well.
      if (p->Dyn().GetBool(u"HasSubPages")) SetStatus(claListKey::Entry(at), true);
      at = p->Dyn().GetInt(u"Parent");
      if (at == 0) break;
    }
    ListId = id;
  } else if (mProject->GetTemplatePage(id)) {
    SetStatus(claListKey::Group(kPageTemplates), true);
    ListId = id;
  } else if (mProject->GetTemplateArea(id)) {
    SetStatus(claListKey::Group(kAreaTemplates), true);
    ListId = id;
  } else {
    ListId = 0;
  }
}

// Unlike Select it opens no branch. With force the change is announced even when the entry was
// already selected, and the selection on the shown page is cleared.
void claProjectList::SetSelection(qint64 id, bool force) {
  const qint64 old = ListId;
  ListId = id;
  if (id != old || force) CallChange(force, true);
}

void claProjectList::CallChange(bool deselectAreas, bool updatePanels) {
  // An id that names nothing (an entry removed meanwhile) falls back to the project entry, so the
  // editor never gets asked for an area template that is not there.
  if (mProject && ListId >= 1 && !PageOfId(ListId) && !mProject->GetTemplatePage(ListId) &&
      !mProject->GetTemplateArea(ListId))
    ListId = 0;
  if (mProject && mProject->ItemView) {
    // updatePanels matters only for the project entry; an id of 1 or more refreshes in any case.
    const bool refresh = ListId >= 1 ? true : updatePanels;
    mProject->ItemView->Show(ListId, refresh);
    if (claPage* page = PageOfId(ListId); page && deselectAreas) {
      if (claPage* shown = mProject->ItemView->ShownPage()) shown->ChangeSelection(0);
    } else if (claPageArea* area = ListId >= 1 ? mProject->GetTemplateArea(ListId) : nullptr) {
      // A template area is deselected whatever deselectAreas says.
      area->DeselectAll();
    }
  }
  update();
  Q_EMIT Change();
}

void claProjectList::CallEditItem() {
  // The date is kept in seconds with a fraction: 1500 ms become 1.5.
  if (mProject) mProject->Dyn().Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  Q_EMIT EditItem();
}

// ---------------------------------------------------------------------------------------------
// Tree queries

qint64 claProjectList::GetPageLevel(qint64 id) const {
  if (!mProject) return 0;
  const claPageTree& tree = claPageTree::Of(*mProject);
  // Counts the pages from id up to the one whose parent is 0, both included: a page directly under
  // a top page has level 2, an unknown id level 0. If parent links form a loop, the count stops at
  // tree.Size().
  qint64 level = 0;
  for (size_t steps = 0; steps < tree.Size(); ++steps) {
    const std::vector<size_t>& at = tree.PagesOf(id);
    if (at.empty()) break;
    ++level;
    id = tree.ParentAt(at.front());
    if (id == 0) break;
  }
  return level;
}

// Finds the page that follows the whole branch of id: its next sibling, or else the next sibling
// of the nearest ancestor that has one. Its own subpages are passed over, and 0 means that nothing
// follows.
qint64 claProjectList::GetNextPage(qint64 id) const {
  if (!mProject) return 0;
  const claPageTree& tree = claPageTree::Of(*mProject);
  for (size_t steps = 0; steps < tree.Size(); ++steps) {
    const std::vector<size_t>& at = tree.PagesOf(id);
    if (at.empty()) return 0;
    const size_t position = at.front();
    const qint64 parent = tree.ParentAt(position);
    const std::vector<size_t>& siblings = tree.ChildrenOf(parent);
    // The search relies on ChildrenOf listing positions in ascending order. With siblings at 2, 5
    // and 9, position 5 leads to 9, while position 9 leads to the end and the loop goes on from
    // the parent.
    const auto next = std::upper_bound(siblings.begin(), siblings.end(), position);
    if (next != siblings.end()) return tree.IdAt(*next);
    if (parent == 0) return 0;
    id = parent;
  }
  return 0;
}

qint64 claProjectList::GetPreviousPage(qint64 id) const {
  if (!mProject) return 0;
  const claPageTree& tree = claPageTree::Of(*mProject);
  const qint64 start = tree.Size() > 1 ? tree.IdAt(1) : 1;
  const std::vector<size_t>& at = tree.PagesOf(id);
  if (at.empty()) return start;
  const std::vector<size_t>& siblings = tree.ChildrenOf(tree.ParentAt(at.front()));
  const auto self = std::lower_bound(siblings.begin(), siblings.end(), at.front());
  // A first sibling gets the id of the list's first page, not that of its parent.
  // GetDropAfterFromPageLevel gives the same answer for a drop as first child, so
  // GetDropAllowedPage can compare the two.
  if (self == siblings.begin()) return start;
  return tree.IdAt(*(self - 1));
}

bool claProjectList::EntryHasWidget(qint64 id) const {
  return mProject && id >= 1 && !claPageTree::Of(*mProject).ChildrenOf(id).empty();
}

bool claProjectList::IsWidgetOpen(const claListKey& key) const { return mWidgetStatus.value(key, false); }

void claProjectList::SetStatus(const claListKey& key, bool open) {
  mWidgetStatus.insert(key, open);
  ++mStatusGeneration;
}

void claProjectList::SetWidgetOpen(const claListKey& key, bool open) {
  SetStatus(key, open);
  update();
}

void claProjectList::CorrectHasSubPage() {
  if (!mProject) return;
  // One pass over the index's parent-to-children map instead of a comparison of every pair.
  const claPageTree& tree = claPageTree::Of(*mProject);
  std::vector<size_t> stale;
  for (size_t i = 1; i < tree.Size(); ++i) {
    const qint64 id = tree.IdAt(i);
    // Flags are cleared here but not set, so code that adds a child must set the parent's flag
    // itself. Page 1 keeps its flag even without children. Positions are collected first, so the
    // index is no longer read once the page stores change.
    if (tree.HasSubPagesAt(i) && id != 1 && tree.ChildrenOf(id).empty()) stale.push_back(i);
  }
  for (size_t i : stale) mProject->Page[i]->Dyn().SetValue(u"HasSubPages", false);
}

// A page counts as below itself, so callers also refuse a move onto the dragged page. A chain that
// reaches an id without a page gives false.
bool claProjectList::IsAtOrBelow(qint64 id, qint64 ancestor) const {
  if (!mProject) return false;
  const claPageTree& tree = claPageTree::Of(*mProject);
  for (size_t steps = 0; steps <= tree.Size(); ++steps) {
    if (id == ancestor) return true;
    const std::vector<size_t>& at = tree.PagesOf(id);
    if (at.empty()) return false;
    id = tree.ParentAt(at.front());
  }
  // A walk longer than the tree went round a loop of parent links: refuse rather than guess.
  return true;
}

qint64 claProjectList::GetPreviousEntryDrawOrder() const {
  // Starting at 1 keeps i - 1 valid. With a drawn order of 0, 1, 5 and ListId 5 the result is 1.
  for (size_t i = 1; i < mDrawedOrder.size(); ++i)
    if (mDrawedOrder[i] == ListId && ListId != 0) return mDrawedOrder[i - 1];
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Drop rules

bool claProjectList::GetDropIntoAllowedPage(const claListKey& target) const {
  const claPage* t = PageOfId(target.Id());
  if (!t) return false;
  const qint64 targetId = t->Dyn().GetInt(u"Id");
  // Dropped files come without a DragId and skip these checks. A dragged page must exist, must not
  // be a child of the target already, and must not go into its own branch, which would close a
  // loop of parent links.
  if (DragId >= 1) {
    const claPage* dragged = PageOfId(DragId);
    if (!dragged) return false;
    if (dragged->Dyn().GetInt(u"Parent") == targetId) return false;
    if (IsAtOrBelow(targetId, DragId)) return false;
  }
  // A page with an Alias takes no subpages, neither moved pages nor dropped files.
  return t->Dyn().GetString(u"Alias").isEmpty();
}

// level comes in as the level the pointer asks for and goes out as the one the drop would use. It
// may be changed even when the answer is false.
bool claProjectList::GetDropAllowedPage(const claListKey& target, qint64& level) const {
  const claPage* t = PageOfId(target.Id());
  if (!t || DragId == 1) return false;
  const qint64 targetId = t->Dyn().GetInt(u"Id");
  const qint64 tl = GetPageLevel(targetId);
  const qint64 next = GetNextPage(targetId);
  // The next page sets the shallowest level and the target the deepest. With tl 3 and nl 2, a
  // request for 5 becomes 3 and one for 0 becomes 2. Without a next page the floor is 2, so a drop
  // below a lone level 1 page makes a subpage of it.
  const qint64 nl = next ? GetPageLevel(next) : 2;
  // Below an open branch the gap lies above its first child, so the child's level is the one
  // possible there.
  if (t->Dyn().GetBool(u"HasSubPages") && IsWidgetOpen(target))
    level = tl + 1;
  else
    level = std::max(nl, std::min(tl, level));
  if (DragId < 1) return true;
  const claPage* dragged = PageOfId(DragId);
  if (!dragged) return false;
  // A place that leaves the page where it is gets refused: behind itself at its own level, or
  // behind its present predecessor under the same parent.
  const qint64 after = GetDropAfterFromPageLevel(targetId, level);
  if (after == DragId && GetPageLevel(DragId) == level) return false;
  const qint64 parent = GetParentIdFromPageLevel(targetId, level);
  if (dragged->Dyn().GetInt(u"Parent") == parent && GetPreviousPage(DragId) == after) return false;
  if (IsAtOrBelow(parent, DragId)) return false;
  return true;
}

namespace {
template <typename List>
bool TemplateDropAllowed(const List& list, const claListKey& target, const QString& group, bool named,
                         qint64 dragId) {
  const bool isGroup = target.isGroup && target.group == group;
  if (!isGroup && !named) return false;
  if (!target.isGroup && target.id == dragId) return false;
  const qint64 i = PositionOfId(list, dragId);
  // The dragged id must be in this very list, so a template area cannot land among the template
  // pages.
  if (i < 1) return false;
  // An entry goes behind the one it is dropped on, or to position 1 from the group heading. With
  // ids 20, 21, 22 at positions 1 to 3, dragging 22 onto 21 would change nothing and is refused,
  // while onto 20 is allowed. The first entry is refused on the heading for the same reason.
  if (i > 1) return isGroup || list[size_t(i - 1)]->Dyn().GetInt(u"Id") != target.id;
  return !isGroup;
}
}  // namespace

bool claProjectList::GetDropAllowedTemplatePage(const claListKey& target) const {
  if (!mProject) return false;
  const bool named = !target.isGroup && mProject->GetTemplatePage(target.id);
  return TemplateDropAllowed(mProject->TemplatePage, target, kPageTemplates, named, DragId);
}

bool claProjectList::GetDropAllowedTemplateArea(const claListKey& target) const {
  if (!mProject) return false;
  const bool named = !target.isGroup && mProject->GetTemplateArea(target.id);
  return TemplateDropAllowed(mProject->TemplateArea, target, kAreaTemplates, named, DragId);
}

// Moving a drop to a shallower level than its target walks up from the target: the page reached
// is the one the drop goes after, its parent the drop's parent. A broken chain goes to the start.
qint64 claProjectList::GetDropAfterFromPageLevel(qint64 id, qint64 level) const {
  if (!mProject) return 0;
  const claPageTree& tree = claPageTree::Of(*mProject);
  const qint64 start = tree.Size() > 1 ? tree.IdAt(1) : 1;
  const qint64 d = level - GetPageLevel(id);
  // A level deeper than the target means that the page becomes the target's first child. Going
  // right behind the first page of the list puts it ahead of its new siblings.
  if (d > 0) return start;
  const size_t at = tree.AncestorPosition(id, -d);
  return at ? tree.IdAt(at) : start;
}

qint64 claProjectList::GetParentIdFromPageLevel(qint64 id, qint64 level) const {
  if (!mProject) return 0;
  const claPageTree& tree = claPageTree::Of(*mProject);
  const qint64 start = tree.Size() > 1 ? tree.IdAt(1) : 1;
  const qint64 d = level - GetPageLevel(id);
  if (d > 0) return id;
  // The same walk as for the anchor, but the result is the parent of the page reached. For a
  // target at level 4 and a drop at level 2, d is -2: two steps up lead to the level 2 page, whose
  // parent is returned.
  const size_t at = tree.AncestorPosition(id, -d);
  return at ? tree.ParentAt(at) : start;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void claProjectList::ResetDrag() {
  DragId = 0;
  DropAfter = claListKey();
  DropInto = false;
  DropLevel = -1;
}

bool claProjectList::MouseDown(int x, int y, bool contextual) {
  // False makes mousePressEvent leave mPressed unset, so the moves and the release that follow are
  // ignored too.
  if (contextual) return false;
  // The two right-most point columns belong to the column splitter.
  if (x >= width() - 2) return false;
  mStartX = x;
  mStartY = y;
  // A rename under way ends when the field loses the focus.
  if (mField && mField->isVisible()) {
    if (QWidget* top = window(); top && top != this) top->setFocus(Qt::MouseFocusReason);
    // The field can still be open here, for instance when this widget is its own window and no
    // focus was moved; then the edit is stopped directly.
    if (mField && mField->isVisible()) mField->StopEdit();
  }
  return true;
}

void claProjectList::MouseDrag(int x, int y) {
  if (!mProject || (mField && mField->isVisible())) return;
  // Sideways movement alone starts no drag and remains a click. The project entry cannot be
  // dragged, as a picked id must be at least 1.
  if (y != mStartY && DragId == 0) {
    const qint64 picked = GetIdFromPosition(y, false, false).Id();
    if (picked >= 1) DragId = picked;
  }
  if (DragId >= 1 && PageOfId(DragId)) {
    const claListKey target = GetIdFromPosition(y, false, true);
    if (GetDropIntoAllowedPage(target)) {
      DropAfter = target;
      DropInto = true;
      SetSelection(DragId, false);
    } else {
      DropAfter = claListKey();
      DropInto = false;
    }
  }
  // The gap between rows comes second: it is considered only when the pointer marks no page to
  // drop into.
  if (!DropInto && DragId >= 1) {
    const claListKey target = GetIdFromPosition(y, true, false);
    bool known = true;
    bool allowed = false;
    if (PageOfId(DragId)) {
      // GetDropAllowedPage corrects DropLevel through its reference, so the level is taken from x
      // again on each move. An x of 47 gives (47 - 24) / 10.0 = 2.3, which asks for level 2.
      DropLevel = LevelFromX(x);
      allowed = GetDropAllowedPage(target, DropLevel);
    } else if (mProject->GetTemplatePage(DragId)) {
      allowed = GetDropAllowedTemplatePage(target);
    } else if (mProject->GetTemplateArea(DragId)) {
      allowed = GetDropAllowedTemplateArea(target);
    } else {
      known = false;
    }
    if (known) {
      if (allowed) {
        DropAfter = target;
        SetSelection(DragId, false);
      } else {
        DropAfter = claListKey();
      }
    }
  }
  update();
}

void claProjectList::MouseUp(int x, int y) {
  if (!(mField && mField->isVisible()) && mProject) {
    if (DragId <= 0) {
      const claListKey hit = GetIdWidgetClick(x, y);
      // A hit on an opening widget toggles that branch and leaves the selection alone; any other
      // click selects the row.
      if ((hit.isGroup && !hit.group.isEmpty()) || (!hit.isGroup && hit.id >= 1)) {
        SetStatus(hit, !IsWidgetOpen(hit));
      } else {
        // The user picked the entry itself: a page shows its own settings, not those of an area
        // selected on it earlier, so that what is typed next goes into the page.
        const qint64 id = GetIdFromPosition(y, false, false).Id();
        SetSelection(id, true);
      }
    } else {
      CarryOutMove();
    }
  }
  // The drag state is cleared whether or not the move took place, so the next press starts with
  // DragId 0.
  ResetDrag();
  update();
  if (mField && mField->isVisible()) mField->update();
}

bool claProjectList::CarryOutMove() {
  if (!mProject || DragId < 1 || DropAfter.IsNone()) return false;
  claUndoManager* journal = mProject->UndoManager();
  // The drop is checked again against the project as it is now: an entry or target removed, or
  // a target that has come to lie below the dragged page, moves nothing and opens no step.
  if (claPage* page = PageOfId(DragId)) {
    auto& pages = mProject->Page;
    if (DropInto) {
      if (!GetDropIntoAllowedPage(DropAfter)) return false;
      claPage* target = PageOfId(DropAfter.Id());
      const qint64 from = PagePositionOfId(*mProject, DragId);
      if (journal) journal->StopStep(Text("UndoMove"));
      // CorrectHasSubPage only clears flags, so the target's flag has to be set here.
      target->Dyn().SetValue(u"HasSubPages", true);
      SetStatus(DropAfter, true);
      page->Dyn().SetValue(u"Parent", target->Dyn().GetInt(u"Id"));
      // The removal is recorded while the list still owns the page; after the std::move the slot
      // holds a null pointer until the erase takes it out.
      if (journal) journal->ChangeRemovePage(*pages[size_t(from)], from);
      std::unique_ptr<claPage> moved = std::move(pages[size_t(from)]);
      pages.erase(pages.begin() + from);
      // After the erase, size() is the index that push_back will use. At the end of the list the
      // page becomes the target's last child.
      const qint64 to = qint64(pages.size());
      if (journal) journal->ChangeAddPage(*moved, to);
      pages.push_back(std::move(moved));
    } else {
      // The check writes the corrected level into this copy, and both lookups below work with that
      // value.
      qint64 level = DropLevel;
      if (!GetDropAllowedPage(DropAfter, level)) return false;
      const qint64 parent = GetParentIdFromPageLevel(DropAfter.Id(), level);
      const qint64 anchor = GetDropAfterFromPageLevel(DropAfter.Id(), level);
      if (anchor == DragId || !PageOfId(anchor)) return false;
      // Both positions are taken before the list changes: the anchor moves up by one when the
      // page leaves from above it.
      const qint64 from = PagePositionOfId(*mProject, DragId);
      const qint64 anchorAt = PagePositionOfId(*mProject, anchor);
      if (journal) journal->StopStep(Text("UndoMove"));
      page->Dyn().SetValue(u"Parent", parent);
      if (journal) journal->ChangeRemovePage(*pages[size_t(from)], from);
      std::unique_ptr<claPage> moved = std::move(pages[size_t(from)]);
      pages.erase(pages.begin() + from);
      // With the page at 2 and the anchor at 5, the erase shifts the anchor to 4 and the page goes
      // to 5. With the page at 6 and the anchor at 3, nothing shifts and it goes to 4.
      const qint64 to = (anchorAt > from ? anchorAt - 1 : anchorAt) + 1;
      if (journal) journal->ChangeAddPage(*moved, to);
      pages.insert(pages.begin() + to, std::move(moved));
    }
    // The former parent may have lost its last subpage, so the flags are corrected after the move.
    CorrectHasSubPage();
    // A page moved under another level is an entry of other menus now: they grow in the move's step.
    claProjectPageCommands::GrowPageListings(*mProject);
  } else {
    const bool isTemplatePage = mProject->GetTemplatePage(DragId) != nullptr;
    const bool isArea = !isTemplatePage && mProject->GetTemplateArea(DragId) != nullptr;
    if (!isTemplatePage && !isArea) return false;
    if (isTemplatePage ? !GetDropAllowedTemplatePage(DropAfter) : !GetDropAllowedTemplateArea(DropAfter)) return false;
    if (journal) journal->StopStep(Text("UndoMove"));
    // Both template lists share this code. The journal has a separate pair of methods for each
    // list, so they are passed in as member pointers.
    auto move = [&](auto& list, auto removeRecord, auto addRecord) {
      const qint64 from = PositionOfId(list, DragId);
      if (journal) (journal->*removeRecord)(*list[size_t(from)], from);
      auto moved = std::move(list[size_t(from)]);
      list.erase(list.begin() + from);
      qint64 to = 1;
      // The target is looked up after the erase, so its position already allows for the gap. When
      // 20 from the list 20, 21, 22 is dropped on 22, the list is 21, 22 by then: 22 stands at 2
      // and 20 goes to 3.
      if (!DropAfter.isGroup) to = PositionOfId(list, DropAfter.id) + 1;
      if (journal) (journal->*addRecord)(*moved, to);
      list.insert(list.begin() + to, std::move(moved));
    };
    if (isTemplatePage)
      move(mProject->TemplatePage, &claUndoManager::ChangeRemoveTemplatePage, &claUndoManager::ChangeAddTemplatePage);
    else
      move(mProject->TemplateArea, &claUndoManager::ChangeRemoveTemplateArea, &claUndoManager::ChangeAddTemplateArea);
  }
  CallEditItem();
  update();
  return true;
}

void claProjectList::DoubleClick(int, int y) {
  if (!mProject || !mField) return;
  const claListKey key = GetIdFromPosition(y, false, false);
  if (key.isGroup || key.id < 1) return;
  const int top = RowTop(key);
  const int textX = RowTextX(key);
  if (top < 0) return;
  // The field runs from the row's text to 5 points before the right edge or the scroll bar. With
  // width 200, textX 44 and a bar of 12 that is 139; the width passed on is at least 20.
  int w = width() - textX - 5;
  if (mBar && mBar->isVisible()) w -= mBar->width();
  QWidget* fieldParent = mField->parentWidget();
  // The row position is in this widget's coordinates, so it is shifted when the field sits in
  // another parent.
  const QPoint origin = fieldParent && fieldParent != this ? mapTo(fieldParent, QPoint(0, 0)) : QPoint(0, 0);
  mField->setGeometry(origin.x() + textX, origin.y() + top + (kRowHeight - mField->height()) / 2, std::max(w, 20),
                      mField->height());
  // Page 1 is excluded, so a double click on it does not hand it to the field for renaming.
  if (claPage* page = PageOfId(key.id); page && key.id != 1) {
    mField->Page = page;
  } else if (claPage* templatePage = mProject->GetTemplatePage(key.id)) {
    mField->TemplatePage = templatePage;
  } else if (claPageArea* area = mProject->GetTemplateArea(key.id)) {
    mField->TemplateArea = area;
  } else {
    return;
  }
  mField->StartEdit();
}

// ---------------------------------------------------------------------------------------------
// File drops

bool claProjectList::DragOverFiles(int x, int y) {
  if (!mProject) return false;
  const claListKey into = GetIdFromPosition(y, false, true);
  if (GetDropIntoAllowedPage(claListKey::Entry(into.Id()))) {
    DropAfter = claListKey::Entry(into.Id());
    DropInto = true;
    // With no entry in hand DragId is 0, so this selects the project entry. Further moves find it
    // selected and announce nothing.
    SetSelection(DragId, false);
  } else {
    DropAfter = claListKey();
    DropInto = false;
    const claListKey after = claListKey::Entry(GetIdFromPosition(y, true, false).Id());
    DropLevel = LevelFromX(x);
    if (GetDropAllowedPage(after, DropLevel)) {
      DropAfter = after;
      SetSelection(DragId, false);
    }
  }
  update();
  return DropInto || DropAfter.Id() > 0;
}

void claProjectList::DragExitFiles() {
  DropAfter = claListKey();
  DropInto = false;
  DropLevel = -1;
}

int claProjectList::DropFiles(const QStringList& paths) {
  // DropAfter is the mark that DragOverFiles left; without one no file is taken.
  if (!mProject || DropAfter.Id() < 1) {
    DragExitFiles();
    return 0;
  }
  // Only what the site can copy as it is becomes an entry: plain files and folders the user may
  // read. Devices, pipes, sockets and vanished items are refused one by one; nothing is opened.
  QStringList items;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    const bool usable = info.exists() && (info.isFile() || info.isDir()) && info.isReadable();
    if (usable)
      items.push_back(QDir::cleanPath(info.absoluteFilePath()));
    else
      Host().Beep();
  }
  claUndoManager* journal = mProject->UndoManager();
  auto& pages = mProject->Page;
  claPage* target = DropInto ? PageOfId(DropAfter.Id()) : nullptr;
  qint64 parent = 0;
  qint64 index = 0;
  if (DropInto) {
    // Emptying the list instead of returning lets the common end of the method reset the mark and
    // repaint.
    if (!target) items.clear();
    else parent = target->Dyn().GetInt(u"Id");
  } else {
    parent = GetParentIdFromPageLevel(DropAfter.Id(), DropLevel);
    // index is the anchor's position and is raised before each insert. With the anchor at 3 the
    // first file goes to 4 and the second to 5, so they keep the order of the drop.
    index = PositionOfId(pages, GetDropAfterFromPageLevel(DropAfter.Id(), DropLevel));
    if (index < 1) items.clear();
  }
  const QString projectFile = ProjectFile ? ProjectFile() : QString();
  qint64 last = 0;
  int made = 0;
  // The names under the parent are read once for the whole drop; each new entry's joins them.
  claProject::AliasNames names = mProject->GetAliasNames(parent);
  for (const QString& item : items) {
    // Outer blanks cannot survive as a file name on every server; they are dropped from the name.
    const QString name = mProject->GetCorrectedAliasName(QFileInfo(item).fileName().trimmed(), names);
    if (name.isEmpty()) {
      Host().Beep();
      continue;
    }
    // The step and the target's flag wait for the first item with a usable name, so a drop in
    // which every item is refused leaves the project unchanged.
    if (made == 0) {
      if (journal) journal->StopStep(Text("UndoInsert"));
      if (target) {
        target->Dyn().SetValue(u"HasSubPages", true);
        SetStatus(DropAfter, true);
      }
    }
    const qint64 id = mProject->GetId();
    auto page = std::make_unique<claPage>(mProject, std::make_unique<claDynamicVariables>(mProject), id, parent, name);
    page->Dyn().Assign(u"Alias", claProjectPageCommands::AliasReference(item, projectFile));
    if (QFileInfo(item).isDir()) page->Dyn().Assign(u"AliasIsFolder", true);
    const qint64 at = DropInto ? qint64(pages.size()) : ++index;
    // The entry is recorded before the insert, because std::move leaves page empty.
    if (journal) journal->ChangeAddPage(*page, at);
    pages.insert(pages.begin() + at, std::move(page));
    last = id;
    ++made;
  }
  if (made > 0) {
    CorrectHasSubPage();
    mProject->Dyn().Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  }
  // The mark is removed after the loop, which still reads DropInto and DropAfter, and before Show
  // updates the list.
  DragExitFiles();
  if (made > 0) {
    Show(last, true);
    // The signal follows Show, so its receivers find the new entry already selected.
    Q_EMIT EditItem();
  }
  update();
  return made;
}

// ---------------------------------------------------------------------------------------------
// Framework events

void claProjectList::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  mPressed = MouseDown(p.x(), p.y(), event->button() != Qt::LeftButton);
  if (mPressed) event->accept();
  else event->ignore();
}

void claProjectList::mouseMoveEvent(QMouseEvent* event) {
  if (!mPressed || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint p = event->position().toPoint();
  MouseDrag(p.x(), p.y());
}

void claProjectList::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends a second release after a double click. mPressed is false by then, so that release
  // does not act as another click.
  if (!mPressed || event->button() != Qt::LeftButton) return;
  mPressed = false;
  const QPoint p = event->position().toPoint();
  MouseUp(p.x(), p.y());
}

void claProjectList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  DoubleClick(int(event->position().x()), int(event->position().y()));
}

void claProjectList::wheelEvent(QWheelEvent* event) {
  // Qt reports eighths of a degree, so a common wheel notch of 120 moves the bar by 15. Turning
  // the wheel away from the user scrolls up.
  if (mBar) mBar->setValue(mBar->value() - event->angleDelta().y() / 8);
  event->accept();
}

namespace {
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile());
  return files;
}
}  // namespace

void claProjectList::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends move events only after the enter event was accepted, so the files are checked here
  // and the position later.
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
  else event->ignore();
}

void claProjectList::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint p = event->position().toPoint();
  // The answer is given anew for each position, so the drop is refused wherever DragOverFiles
  // finds no place.
  if (!LocalFiles(event->mimeData()).isEmpty() && DragOverFiles(p.x(), p.y())) event->acceptProposedAction();
  else event->ignore();
}

void claProjectList::dragLeaveEvent(QDragLeaveEvent* event) {
  DragExitFiles();
  update();
  event->accept();
}

void claProjectList::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  const QPoint p = event->position().toPoint();
  // The designation follows the last position, also when no move event came before the drop.
  DragOverFiles(p.x(), p.y());
  DropFiles(files);
  event->acceptProposedAction();
}
