// The page commands of the project panel: the window hands them its selection, its changed mark
// and its chooser; the commands themselves live with the model.
#include "winDocument.h"

#include "claContextMenu.h"
#include "claHost.h"
#include "claItemView.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectList.h"
#include "claProjectPageCommands.h"

namespace {
// Adapter that claProjectPageCommands works through: each call is forwarded to the window, so
// nothing is cached here and a command reads the selection as it stands at that moment. It holds
// the window by reference and must not outlive it.
class WindowPageCommandView : public claPageCommandView {
 public:
  explicit WindowPageCommandView(winDocument& window) : mWindow(window) {}
  qint64 ListId() const override { return mWindow.ListId(); }
  qint64 PreviousEntryDrawOrder() const override { return mWindow.PreviousEntryDrawOrder(); }
  void ShowListEntry(qint64 id) override { mWindow.ShowListEntry(id); }
  void InvalidateList() override { mWindow.InvalidateProjectList(); }
  void SetSaveChanged() override { mWindow.SetSaveChanged(); }
  QString ProjectFile() const override { return mWindow.File; }
  QString ChooseAliasItem(bool folder) override {
    // A set hook replaces the host's chooser entirely, and its answer is returned unchanged.
    if (winDocument::ChooseAliasItem) return winDocument::ChooseAliasItem(mWindow, folder);
    bool changed = false;
    return Host().GetFolderItemFromSaveInfo(QString(), mWindow.File, mWindow.Project(), changed, QString(), folder);
  }

 private:
  winDocument& mWindow;
};

// Runs one command against the current project, or does nothing without one. View and commands
// live on this stack frame, so a command must not keep a reference to either for later.
template <typename Command>
void RunPageCommand(winDocument& window, Command&& command) {
  claProject* project = window.Project();
  if (!project) return;
  WindowPageCommandView view(window);
  claProjectPageCommands commands(*project, view);
  command(commands);
}
}  // namespace

std::function<QString(winDocument&, bool)> winDocument::ChooseAliasItem;

void winDocument::canAddPage_ConstructingMenu(claContextMenu& menu) {
  // The handler captures the window itself, so it must not be called once the window is gone.
  claProjectPageCommands::BuildAddMenu(menu, [this](qint64 tag) { canAddPage_MenuAction(tag); });
}

void winDocument::canAddPage_MenuAction(qint64 tag) {
  RunPageCommand(*this, [tag](claProjectPageCommands& commands) { commands.Add(tag); });
}

void winDocument::canDuplicate_Action() {
  RunPageCommand(*this, [](claProjectPageCommands& commands) { commands.Duplicate(); });
}

void winDocument::canRemove_Action() {
  RunPageCommand(*this, [](claProjectPageCommands& commands) { commands.Remove(); });
}

void winDocument::canActivate_Action() {
  RunPageCommand(*this, [](claProjectPageCommands& commands) { commands.ToggleActivate(); });
}

// While a list exists its own id counts; mListId answers only without one.
qint64 winDocument::ListId() const { return canProjectList ? canProjectList->ListId : mListId; }

// Sets both ids, so ListId() gives the same answer with or without a list. It emits no signal;
// ShowListEntry does that.
void winDocument::SetListId(qint64 id) {
  mListId = id;
  if (canProjectList) canProjectList->ListId = id;
}

qint64 winDocument::PreviousEntryDrawOrder() const {
  const claProject* project = Project();
  if (!project) return 0;
  // What the user saw last decides; a list never laid out has shown nothing yet.
  if (canProjectList && canProjectList->HasLayout()) return canProjectList->GetPreviousEntryDrawOrder();
  return claProjectPageCommands::PreviousEntryExpanded(*project, ListId());
}

void winDocument::ShowListEntry(qint64 id) {
  claProject* project = Project();
  // A list still holding another project is passed over, and the window settles the selection
  // itself below.
  if (canProjectList && project && canProjectList->Project() == project) {
    canProjectList->Show(id, true);  // the list's Change tells ProjectListSelected
    // Reads back the id the list ended on, which need not be the one asked for.
    mListId = canProjectList->ListId;
    return;
  }
  // An id that is no page, template page or template area of the project selects 0, and the signal
  // then carries 0 too.
  const bool known = project && (project->GetPage(id) || project->GetTemplatePage(id) || project->GetTemplateArea(id));
  SetListId(known ? id : 0);
  if (project && project->ItemView) project->ItemView->Show(mListId, true);
  Q_EMIT ProjectListSelected(mListId);
}

void winDocument::InvalidateProjectList() {
  // update() only schedules a repaint, so several calls in a row cost one paint.
  if (canProjectList) canProjectList->update();
  Q_EMIT ProjectListInvalidated();
}
