// The page commands of the project panel: the window hands them its selection, its changed mark
// and its chooser; the commands themselves live with the model.
#include "winDocument.h"

#include "claContextMenu.h"
#include "claHost.h"
#include "claItemView.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectPageCommands.h"

namespace {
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
    if (winDocument::ChooseAliasItem) return winDocument::ChooseAliasItem(mWindow, folder);
    bool changed = false;
    return Host().GetFolderItemFromSaveInfo(QString(), mWindow.File, mWindow.Project(), changed, QString(), folder);
  }

 private:
  winDocument& mWindow;
};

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

qint64 winDocument::PreviousEntryDrawOrder() const {
  const claProject* project = Project();
  return project ? claProjectPageCommands::PreviousEntryExpanded(*project, mListId) : 0;
}

void winDocument::ShowListEntry(qint64 id) {
  claProject* project = Project();
  const bool known = project && (project->GetPage(id) || project->GetTemplatePage(id) || project->GetTemplateArea(id));
  mListId = known ? id : 0;
  if (project && project->ItemView) project->ItemView->Show(mListId, true);
  Q_EMIT ProjectListSelected(mListId);
}

void winDocument::InvalidateProjectList() { Q_EMIT ProjectListInvalidated(); }
