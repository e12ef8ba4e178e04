#include "claProjectPageCommands.h"

#include "Multilingual.h"
#include "claContextMenu.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemMenu.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageTree.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
QString Text(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }

// How many entries are still in a list at each position while entries leave it, so that the
// position an entry has at the moment it leaves comes in log time.
class PresentCount {
 public:
  explicit PresentCount(size_t size) : mTree(size + 1, 0) {
    for (size_t i = 1; i <= size; ++i) {
      mTree[i] += 1;
      const size_t up = i + (i & (~i + 1));
      if (up <= size) mTree[up] += mTree[i];
    }
  }
  // Entries still present at positions 1 to `position`: the entry's position now.
  qint64 Upto(size_t position) const {
    qint64 sum = 0;
    for (size_t i = position; i > 0; i -= i & (~i + 1)) sum += mTree[i];
    return sum;
  }
  void Remove(size_t position) {
    for (size_t i = position; i < mTree.size(); i += i & (~i + 1)) mTree[i] -= 1;
  }

 private:
  std::vector<qint64> mTree;
};

claDate Now() { return claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0}; }
}  // namespace

claProjectPageCommands::~claProjectPageCommands() = default;

void claProjectPageCommands::BuildAddMenu(claContextMenu& menu, const std::function<void(qint64 tag)>& action) {
  auto add = [&](const char* key, qint64 tag) {
    menu.AddEntry(QString::fromLatin1(key), Text(key), [action, tag] { action(tag); });
  };
  add("DocumentAddPage", AddPage);
  menu.AddSeparator();
  add("DocumentAddPageTemplate", AddTemplatePage);
  add("DocumentAddAreaTemplate", AddAreaTemplate);
  add("DocumentAddMenuLink", AddMenuLink);
  menu.AddSeparator();
  add("DocumentAddExternalFile", AddExternalFile);
  add("DocumentAddExternalFolder", AddExternalFolder);
}

void claProjectPageCommands::Open(const char* undoKey) {
  if (claUndoManager* journal = mProject.UndoManager()) journal->StopStep(Text(undoKey));
}

void claProjectPageCommands::Finish() {
  mProject.Dyn().Assign(u"ModificationDate", Now());
  mView.SetSaveChanged();
  mView.InvalidateList();
}

namespace {
// The page a new page takes its layout from: the selected page when it is an ordinary one of the
// site, else the start page; null when there is none.
const claPage* LayoutReference(claProject& project, qint64 listId) {
  const auto ordinary = [](const claPage* p) {
    if (!p) return false;
    const claDynamicVariables& d = p->Dyn();
    return !d.GetBool(u"IsExternalMenuLink") && d.GetString(u"Alias").isEmpty() && !d.GetBool(u"DisableContent");
  };
  const claPage* selected = claPageTree::Of(project).PageOf(project, listId);
  if (ordinary(selected)) return selected;
  const claPage* start = project.Page.size() > 1 ? project.Page[1].get() : nullptr;
  return ordinary(start) ? start : nullptr;
}

// A new page is laid out as the pages beside it: the same template page, and in the same order
// an area for each of the reference's areas that follows an area template, so that the site's
// shared header, menu and footer are on it at once. Their own content stays with the reference.
void TakeLayout(claProject& project, claPage& page, const claPage& reference) {
  const claDynamicVariables& from = reference.Dyn();
  if (project.GetTemplatePage(from.GetInt(u"TemplatePage")))
    page.Dyn().Assign(u"TemplatePage", from.GetInt(u"TemplatePage"));
  for (size_t i = 1; i < reference.Area.size(); ++i) {
    const claDynamicVariables& own = reference.Area[i]->Dyn();
    const qint64 shared = own.GetInt(u"TemplateArea");
    if (shared == 0 || !project.GetTemplateArea(shared)) continue;
    auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId(),
                                              QString());
    area->Dyn().Assign(u"Width", own.Value(u"Width"));
    area->Dyn().Assign(u"Height", own.Value(u"Height"));
    area->Dyn().Assign(u"TemplateArea", shared);
    page.Area.push_back(std::move(area));
  }
}
}  // namespace

qint64 claProjectPageCommands::ParentForNewEntry(bool directoryCounts) const {
  const claPage* selected = claPageTree::Of(mProject).PageOf(mProject, mView.ListId());
  if (!selected) return 1;
  const claDynamicVariables& d = selected->Dyn();
  if (d.GetBool(u"HasSubPages") || (directoryCounts && d.GetBool(u"Directory"))) return d.GetInt(u"Id");
  return d.GetInt(u"Parent");
}

QString claProjectPageCommands::AliasReference(const QString& item, const QString& projectFile) {
  const QString path = QDir::cleanPath(QFileInfo(item).absoluteFilePath());
  // The readers of the reference (the export, the page's save) take a relative path as a plain
  // path, so it is written unencoded; the "file:" address is the encoded form they all accept.
  if (!projectFile.isEmpty() && QFileInfo::exists(projectFile))
    return QDir(QFileInfo(projectFile).absolutePath()).relativeFilePath(path);
  return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

bool claProjectPageCommands::Add(qint64 tag) {
  if (tag < AddPage || tag > AddExternalFolder) return false;
  const bool external = tag == AddExternalFile || tag == AddExternalFolder;
  QString item;
  if (external) {
    item = mView.ChooseAliasItem(tag == AddExternalFolder);
    if (item.isEmpty()) return false;
    item = QDir::cleanPath(QFileInfo(item).absoluteFilePath());
  }

  qint64 parent = 0;
  QString name;
  switch (tag) {
    case AddPage:
      parent = ParentForNewEntry(true);
      name = mProject.GetDefaultNamePage(parent);
      break;
    case AddTemplatePage:
      name = mProject.GetDefaultNameTemplatePage();
      break;
    case AddAreaTemplate:
      name = mProject.GetDefaultNameTemplateArea();
      break;
    case AddMenuLink:
      parent = ParentForNewEntry(false);
      name = mProject.GetDefaultNamePage(parent, Text("ProjectDeafultMenuLinkName"));
      break;
    default:
      parent = ParentForNewEntry(false);
      name = mProject.GetCorrectedAliasName(QFileInfo(item).fileName(), parent);
      if (name.isEmpty()) {
        // No variant of the name can be a file name of the site (too long, or not a name at all).
        Host().Error(Text("DocumentAddExternalNameError", QFileInfo(item).fileName()));
        return false;
      }
      break;
  }

  Open("UndoInsert");
  claUndoManager* journal = mProject.UndoManager();
  const qint64 id = mProject.GetId();
  if (tag == AddAreaTemplate) {
    auto area = std::make_unique<claPageArea>(&mProject, std::make_unique<claDynamicVariables>(&mProject), id, name);
    area->Dyn().Assign(u"Width", qint64(1000));
    area->Dyn().Assign(u"Height", qint64(500));
    const qint64 position = qint64(mProject.TemplateArea.size());
    if (journal) journal->ChangeAddTemplateArea(*area, position);
    mProject.TemplateArea.push_back(std::move(area));
  } else {
    auto page = std::make_unique<claPage>(&mProject, std::make_unique<claDynamicVariables>(&mProject), id, parent,
                                          name);
    claDynamicVariables& d = page->Dyn();
    if (tag == AddPage) {
      if (const claPage* reference = LayoutReference(mProject, mView.ListId())) TakeLayout(mProject, *page, *reference);
    } else if (tag == AddMenuLink) {
      d.Assign(u"IsExternalMenuLink", true);
      d.Assign(u"MenuTitle", Text("PageDefaultMenuLinkMenuTitle"));
    } else if (external) {
      d.Assign(u"Alias", AliasReference(item, mView.ProjectFile()));
      if (tag == AddExternalFolder) d.Assign(u"AliasIsFolder", true);
    }
    auto& list = tag == AddTemplatePage ? mProject.TemplatePage : mProject.Page;
    const qint64 position = qint64(list.size());
    if (journal) {
      if (tag == AddTemplatePage)
        journal->ChangeAddTemplatePage(*page, position);
      else
        journal->ChangeAddPage(*page, position);
    }
    list.push_back(std::move(page));
  }
  ClearStaleSubPageMarks();
  // A new entry of a menu grows the menu, and the area it sits in, in the same step.
  claItemMenu::GrowProjectMenus(mProject);
  mView.ShowListEntry(id);
  Finish();
  return true;
}

bool claProjectPageCommands::Duplicate() {
  const qint64 id = mView.ListId();
  claMedia* media = &mProject.Media();
  claUndoManager* journal = mProject.UndoManager();
  qint64 copyId = 0;
  if (claPage* page = claPageTree::Of(mProject).PageOf(mProject, id)) {
    Open("UndoDuplicate");
    copyId = DuplicatePage(id, page->Dyn().GetInt(u"Parent"), true)->Dyn().GetInt(u"Id");
  } else if (claPage* templatePage = mProject.GetTemplatePage(id)) {
    Open("UndoDuplicate");
    auto copy = templatePage->Duplicate(&mProject, 0, media, media, 0, mProject.GetDefaultNameTemplatePage());
    copyId = copy->Dyn().GetInt(u"Id");
    if (journal) journal->ChangeAddTemplatePage(*copy, qint64(mProject.TemplatePage.size()));
    mProject.TemplatePage.push_back(std::move(copy));
  } else if (claPageArea* area = mProject.GetTemplateArea(id)) {
    Open("UndoDuplicate");
    auto copy = area->Duplicate(&mProject, media, media, 0, mProject.GetDefaultNameTemplateArea());
    copyId = copy->Dyn().GetInt(u"Id");
    if (journal) journal->ChangeAddTemplateArea(*copy, qint64(mProject.TemplateArea.size()));
    mProject.TemplateArea.push_back(std::move(copy));
  } else {
    return false;
  }
  ClearStaleSubPageMarks();
  claItemMenu::GrowProjectMenus(mProject);
  mView.ShowListEntry(copyId);
  Finish();
  return true;
}

claPage* claProjectPageCommands::DuplicatePage(qint64 id, qint64 parent, bool topLevel) {
  const claPageTree& tree = claPageTree::Of(mProject);
  claPage* page = tree.PageOf(mProject, id);
  if (!page) return nullptr;
  // The copy of the start page goes below the start page, beside the pages it copies.
  const qint64 topParent = topLevel && id == 1 ? 1 : parent;
  const QString topName = topLevel ? mProject.GetDefaultNamePage(topParent) : page->Dyn().GetString(u"Name");
  claMedia* media = &mProject.Media();
  claUndoManager* journal = mProject.UndoManager();

  // Depth first without recursion, so that a deep tree cannot exhaust the stack. A copy is made
  // (and takes its id) when its page is reached, and joins the list after the copies of its own
  // sub-pages. Copies are appended behind the pages the index holds, so they are never walked, and
  // the index is not asked again until the walk is over.
  struct Frame {
    qint64 sourceId;
    std::unique_ptr<claPage> copy;
    std::vector<size_t> children;
    size_t next;
  };
  auto frame = [&](const claPage& source, qint64 sourceId, qint64 copyParent, const QString& name) {
    auto copy = source.Duplicate(&mProject, copyParent, media, media, 0, name);
    std::vector<size_t> children;
    if (copy->Dyn().GetBool(u"HasSubPages")) children = tree.ChildrenOf(sourceId);
    return Frame{sourceId, std::move(copy), std::move(children), 0};
  };
  std::unordered_set<const claPage*> visited{page};
  std::vector<Frame> stack;
  stack.push_back(frame(*page, id, topParent, topName));
  claPage* top = nullptr;
  while (!stack.empty()) {
    Frame& current = stack.back();
    if (current.next < current.children.size()) {
      const size_t at = current.children[current.next++];
      claPage& child = *mProject.Page[at];
      // A page naming itself as its parent is no sub-page of its own; a page met before closes a
      // loop of parent links.
      if (tree.IdAt(at) == current.sourceId || !visited.insert(&child).second) continue;
      const qint64 copyParent = current.copy->Dyn().GetInt(u"Id");
      stack.push_back(frame(child, tree.IdAt(at), copyParent, child.Dyn().GetString(u"Name")));
      continue;
    }
    std::unique_ptr<claPage> copy = std::move(current.copy);
    stack.pop_back();
    if (journal) journal->ChangeAddPage(*copy, qint64(mProject.Page.size()));
    top = copy.get();
    mProject.Page.push_back(std::move(copy));
  }
  return top;
}

bool claProjectPageCommands::Remove() {
  const qint64 id = mView.ListId();
  if (id == 0 || id == 1) return false;
  claPage* page = claPageTree::Of(mProject).PageOf(mProject, id);
  claPage* templatePage = page ? nullptr : mProject.GetTemplatePage(id);
  claPageArea* area = page || templatePage ? nullptr : mProject.GetTemplateArea(id);
  if (!page && !templatePage && !area) return false;
  // The list's draw order is the one of its last paint, so it is asked before anything goes.
  const qint64 previous = mView.PreviousEntryDrawOrder();
  Open("UndoDelete");
  claUndoManager* journal = mProject.UndoManager();
  // Removed entries live until the list has selected another one: the editor may still show them.
  std::vector<std::unique_ptr<claPageArea>> goneAreas;
  if (page) {
    RemovePage(id);
  } else if (templatePage) {
    auto& list = mProject.TemplatePage;
    for (size_t n = list.size() - 1; n >= 1; --n) {
      if (list[n]->Dyn().GetInt(u"Id") != id) continue;
      if (journal) journal->ChangeRemoveTemplatePage(*list[n], qint64(n));
      mRemoved.push_back(std::move(list[n]));
      list.erase(list.begin() + qsizetype(n));
      break;
    }
  } else {
    auto& list = mProject.TemplateArea;
    for (size_t n = list.size() - 1; n >= 1; --n) {
      if (list[n]->Dyn().GetInt(u"Id") != id) continue;
      if (journal) journal->ChangeRemoveTemplateArea(*list[n], qint64(n));
      goneAreas.push_back(std::move(list[n]));
      list.erase(list.begin() + qsizetype(n));
      break;
    }
  }
  ClearStaleSubPageMarks();
  mView.ShowListEntry(previous);
  Finish();
  mRemoved.clear();
  return true;
}

void claProjectPageCommands::RemovePage(qint64 id) {
  auto& pages = mProject.Page;
  const claPageTree& tree = claPageTree::Of(mProject);
  claUndoManager* journal = mProject.UndoManager();
  PresentCount present(pages.size() - 1);
  std::vector<char> removed(pages.size(), 0);
  std::vector<char> queued(pages.size(), 0);

  // The pages of an id leave from the last position down; then the pages below them, each with
  // its whole subtree before the next, the one at the highest position first. Each record holds
  // the position at the moment of its removal, so replaying the records backwards rebuilds the
  // list exactly.
  std::vector<qint64> pending{id};
  while (!pending.empty()) {
    const qint64 current = pending.back();
    pending.pop_back();
    const std::vector<size_t>& same = tree.PagesOf(current);
    for (auto at = same.rbegin(); at != same.rend(); ++at) {
      if (removed[*at]) continue;
      if (journal) journal->ChangeRemovePage(*pages[*at], present.Upto(*at));
      present.Remove(*at);
      removed[*at] = 1;
    }
    // Pushed lowest first, so that the highest position is taken first. A page already waiting
    // is not queued twice: parent links in a loop cannot make the walk go round.
    for (size_t at : tree.ChildrenOf(current)) {
      if (removed[at] || queued[at] || tree.IdAt(at) == current) continue;
      queued[at] = 1;
      pending.push_back(tree.IdAt(at));
    }
  }

  size_t kept = 1;
  for (size_t i = 1; i < pages.size(); ++i) {
    if (removed[i])
      mRemoved.push_back(std::move(pages[i]));
    else
      pages[kept++] = std::move(pages[i]);
  }
  pages.resize(kept);
}

bool claProjectPageCommands::ToggleActivate() {
  claPage* page = claPageTree::Of(mProject).PageOf(mProject, mView.ListId());
  if (!page || page->Dyn().GetInt(u"Id") == 1) return false;
  const bool active = page->Dyn().GetBool(u"Active");
  Open(active ? "UndoDeactivate" : "UndoActivate");
  ToggleActivatePage(*page, !active);
  Finish();
  return true;
}

void claProjectPageCommands::ToggleActivatePage(claPage& page, bool active) {
  // The editing path records every page's own earlier value, so an Undo brings back a mix of
  // active and inactive pages exactly as it was.
  page.Dyn().SetValue(u"Active", active);
  if (!page.Dyn().GetBool(u"HasSubPages")) return;
  // Only "Active" is written below, which leaves the tree as it is: the index stays valid.
  const claPageTree& tree = claPageTree::Of(mProject);
  struct Frame {
    const claPage* page;
    std::vector<size_t> children;
    size_t next;
  };
  std::unordered_set<const claPage*> visited{&page};
  std::vector<Frame> stack;
  stack.push_back({&page, tree.ChildrenOf(page.Dyn().GetInt(u"Id")), 0});
  while (!stack.empty()) {
    Frame& current = stack.back();
    if (current.next >= current.children.size()) {
      stack.pop_back();
      continue;
    }
    const size_t at = current.children[current.next++];
    claPage& child = *mProject.Page[at];
    if (&child == current.page || !visited.insert(&child).second) continue;
    child.Dyn().SetValue(u"Active", active);
    if (child.Dyn().GetBool(u"HasSubPages")) stack.push_back({&child, tree.ChildrenOf(tree.IdAt(at)), 0});
  }
}

void claProjectPageCommands::ClearStaleSubPageMarks() {
  const claPageTree& tree = claPageTree::Of(mProject);
  std::vector<size_t> stale;
  for (size_t i = 1; i < tree.Size(); ++i) {
    const qint64 id = tree.IdAt(i);
    if (tree.HasSubPagesAt(i) && id != 1 && tree.ChildrenOf(id).empty()) stale.push_back(i);
  }
  // Written after the pass: each write makes the index read that page again at its next use.
  for (size_t i : stale) mProject.Page[i]->Dyn().SetValue(u"HasSubPages", false);
}

qint64 claProjectPageCommands::PreviousEntryExpanded(const claProject& project, qint64 id) {
  if (id == 0) return 0;
  qint64 previous = 0;  // the project entry heads the list
  const claPageTree& tree = claPageTree::Of(project);
  std::vector<char> drawn(project.Page.size(), 0);
  // The page tree, depth first from the pages at the top (parent 0), children in page-list order.
  for (size_t root : tree.ChildrenOf(0)) {
    if (drawn[root]) continue;
    std::vector<size_t> stack{root};
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      if (drawn[at]) continue;
      drawn[at] = 1;
      if (tree.IdAt(at) == id) return previous;
      previous = tree.IdAt(at);
      const std::vector<size_t>& children = tree.ChildrenOf(tree.IdAt(at));
      for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (!drawn[*child]) stack.push_back(*child);
    }
  }
  previous = 0;  // the template pages' headline
  for (size_t i = 1; i < project.TemplatePage.size(); ++i) {
    const qint64 own = project.TemplatePage[i]->Dyn().GetInt(u"Id");
    if (own == id) return previous;
    previous = own;
  }
  previous = 0;  // the area templates' headline
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) {
    const qint64 own = project.TemplateArea[i]->Dyn().GetInt(u"Id");
    if (own == id) return previous;
    previous = own;
  }
  return 0;
}
