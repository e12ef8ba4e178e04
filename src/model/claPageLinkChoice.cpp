/*
 * Fills the two popups of the link dialog: the pages of a project, and the elements that a link to
 * the chosen page can address. AddToPagePopup lists the page tree, and PageChanged rebuilds the
 * element rows from the page the dialog reports as selected, so the page has to be selected first.
 * Areas are searched together with the templates they build on, so inherited animations and items
 * are offered too. The class reaches claLink through Install.
 */
#include "claPageLinkChoice.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claLink.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claRedirect.h"
#include "claSpace.h"

#include <QSet>
#include <functional>

namespace {

// Calls `visit` for `area` and each area template its "TemplateArea" chain leads to, once each.
void WalkTemplateChain(claProject* project, claPageArea* area, const std::function<void(claPageArea&)>& visit) {
  // Ends the walk when templates refer to each other: if A names B and B names A, both are visited
  // once and the loop stops at the second A. A "TemplateArea" of 0 ends the chain as well.
  QSet<const claPageArea*> visited;
  while (area && !visited.contains(area)) {
    visited.insert(area);
    visit(*area);
    const qint64 id = area->Dyn().GetInt(u"TemplateArea");
    area = project && id != 0 ? project->GetTemplateArea(id) : nullptr;
  }
}

// Goes depth first, so subpages follow directly after their parent: with page 5 under level 0, the
// row of 5 comes before those of the pages whose "Parent" is 5. The set is shared by the whole
// recursion.
void AddPages(claProject* project, claLink& link, claLinkDialog& dialog, qint64 level, QSet<qint64>& levels) {
  if (levels.contains(level)) return;  // a ring of parents lists each level once
  levels.insert(level);
  const qint64 target = claLink::IntegerValue(claLink::Field(link.Link, 3));
  for (size_t i = 1; i < project->Page.size(); ++i) {
    claPage* page = project->Page[i].get();
    if (!page || page->Dyn().GetInt(u"Parent") != level) continue;
    const qint64 id = page->Dyn().GetInt(u"Id");
    // An external menu link gets no row of its own, but its subpages are still listed below.
    if (!page->Dyn().GetBool(u"IsExternalMenuLink")) {
      dialog.AddPageRow(project->GetListPageName(id), id, true);
      if (target == id) dialog.SetSelectedPage(id);
    }
    if (page->Dyn().GetBool(u"HasSubPages")) AddPages(project, link, dialog, id, levels);
  }
}

}  // namespace

bool claPageLinkChoice::EditorShowsPageOrArea(claProject* project) {
  return project && project->Editor && (project->Editor->Page() || project->Editor->Area());
}

void claPageLinkChoice::AddToPagePopup(claLink& link, claLinkDialog& dialog, qint64 level) {
  if (!link.Base) return;
  QSet<qint64> levels;
  AddPages(link.Base, link, dialog, level, levels);
}

void claPageLinkChoice::PageChanged(claLink& link, claLinkDialog& dialog) {
  claProject* project = link.Base;
  std::vector<claPageArea*> areas;
  dialog.DeleteAllElementRows();
  const QVariant selected = dialog.SelectedPage();
  const qint64 tag = selected.isValid() ? selected.toLongLong() : 0;
  claPage* page = nullptr;
  // The tag -1 stands for whatever the editor shows: its page, or, when it shows none, every
  // template area of the project.
  if (project && tag == -1) {
    claCanvasView* editor = project->Editor;
    page = editor ? editor->Page() : nullptr;
    if (!page)
      for (size_t i = 1; i < project->TemplateArea.size(); ++i) areas.push_back(project->TemplateArea[i].get());
  } else if (project) {
    page = project->GetPage(tag);
  }
  if (page)
    for (size_t i = 1; i < page->Area.size(); ++i) areas.push_back(page->Area[i].get());

  // The value's type tells the rows apart: the numbers 0 and 2 are fixed choices, a string is an
  // animation name or an HtmlId.
  dialog.AddElementRow(Multilingual::GetString(QStringLiteral("EditLinkInternalNoSpecialElement")), qint64(0), true);
  if (!areas.empty()) {
    if (tag != -1 && page && page->Redirect().HasRedirect())
      dialog.AddElementRow(Multilingual::GetString(QStringLiteral("EditLinkDeactivateAllRedirects")), qint64(2), true);
    dialog.AddElementSeparator();
    bool any = false;
    // The call stands before "|| any", as the other order would skip the remaining areas after the
    // first hit.
    for (claPageArea* area : areas) any = FillPageElementPopupAnimation(project, dialog, area) || any;
    if (!any) dialog.AddElementRow(Multilingual::GetString(QStringLiteral("EditLinkNoAnimationOnPage")), QVariant(), false);
    dialog.AddElementSeparator();
    any = false;
    for (claPageArea* area : areas) any = FillPageElementPopupItem(project, dialog, area) || any;
    if (!any) dialog.AddElementRow(Multilingual::GetString(QStringLiteral("EditLinkInternalItemNone")), QVariant(), false);
  }
  dialog.SetSelectedElement(qint64(0));
}

// Keeps ASCII letters, digits, "_" and "-" and drops the rest: "Fade in 2!" becomes "Fadein2".
QString claPageLinkChoice::CleanAnimationName(const QString& name) {
  QString clean;
  clean.reserve(name.size());
  for (QChar c : name) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-') clean += c;
  }
  return clean;
}

bool claPageLinkChoice::FillPageElementPopupAnimation(claProject* project, claLinkDialog& dialog, claPageArea* area) {
  bool added = false;
  WalkTemplateChain(project, area, [&](claPageArea& a) {
    for (const auto& space : a.Space)
      for (size_t i = 1; i < space->Item.size(); ++i) {
        claPageItem& item = *space->Item[i];
        if (item.Type() != u"Animation" || !item.Dyn().HasKey(u"AnimationName")) continue;
        const QString name = CleanAnimationName(item.Dyn().GetString(u"AnimationName"));
        dialog.AddElementRow(Multilingual::GetString(QStringLiteral("EditLinkStartAnimation"), name), name, true);
        added = true;
      }
  });
  return added;
}

// An area's own HtmlId comes before those of its items; elements without one are left out.
bool claPageLinkChoice::FillPageElementPopupItem(claProject* project, claLinkDialog& dialog, claPageArea* area) {
  bool added = false;
  WalkTemplateChain(project, area, [&](claPageArea& a) {
    const QString own = a.Dyn().GetString(u"HtmlId");
    if (!own.isEmpty()) {
      dialog.AddElementRow(Multilingual::GetString(QStringLiteral("EditLinkInternalArea"), own), own, true);
      added = true;
    }
    for (const auto& space : a.Space)
      for (size_t i = 1; i < space->Item.size(); ++i) {
        const QString id = space->Item[i]->Dyn().GetString(u"HtmlId");
        if (id.isEmpty()) continue;
        dialog.AddElementRow(Multilingual::GetString(QStringLiteral("EditLinkInternalItem"), id), id, true);
        added = true;
      }
  });
  return added;
}

void claPageLinkChoice::Install() {
  // Static, because claLink is handed its address and the object must outlive this call.
  static claPageLinkChoice choice;
  claLink::SetPageChoice(&choice);
}
