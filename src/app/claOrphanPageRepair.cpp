#include "claOrphanPageRepair.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claPage.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUserInterface.h"

#include <QHash>
#include <QSet>
#include <QStringList>

std::function<std::vector<claOrphanPageRepair::Document>()> claOrphanPageRepair::OpenDocuments;

std::vector<size_t> claOrphanPageRepair::FindOrphans(const claProject& project) {
  // The first page carrying an id answers for it, as the project's own lookup does.
  QHash<qint64, const claPage*> byId;
  for (size_t i = 1; i < project.Page.size(); ++i) {
    const claPage* page = project.Page[i].get();
    if (!page) continue;
    const qint64 id = page->Dyn().GetInt(u"Id");
    if (!byId.contains(id)) byId.insert(id, page);
  }

  // Each page's verdict is remembered, so a walk stops at the first page already judged: the pass
  // stays linear in the number of pages even for long chains.
  QHash<const claPage*, bool> connected;
  std::vector<size_t> orphans;
  for (size_t h = project.Page.size(); h-- > 1;) {
    const claPage* start = project.Page[h].get();
    if (!start) continue;
    std::vector<const claPage*> path;
    QSet<const claPage*> onPath;
    bool verdict = false;
    const claPage* p = start;
    while (true) {
      if (auto known = connected.constFind(p); known != connected.cend()) {
        verdict = *known;
        break;
      }
      if (p->Dyn().GetInt(u"Id") == 1) {
        verdict = true;  // the start page is the root, whatever its own parent says
        break;
      }
      if (onPath.contains(p)) {
        verdict = false;  // a loop of parents that never reaches the start page
        break;
      }
      path.push_back(p);
      onPath.insert(p);
      const claPage* parent = byId.value(p->Dyn().GetInt(u"Parent"), nullptr);
      if (!parent) {
        verdict = false;  // the chain ends below a missing parent
        break;
      }
      p = parent;
    }
    for (const claPage* visited : path) connected.insert(visited, verdict);
    if (!verdict) orphans.push_back(h);
  }
  return orphans;
}

void claOrphanPageRepair::Remove(claProject& project, const std::vector<size_t>& positions) {
  if (positions.empty()) return;
  claUndoManager* journal = project.UndoManager();
  if (journal) journal->StopStep(Multilingual::GetString(QStringLiteral("UndoDelete")));
  // Highest position first, so each removal leaves the positions still to come where they were.
  for (size_t h : positions) {
    if (h < 1 || h >= project.Page.size()) continue;
    if (journal) journal->ChangeRemovePage(*project.Page[h], qint64(h));
    project.Page.erase(project.Page.begin() + qsizetype(h));
  }
  if (project.Editor) {
    project.Editor->CallSetUndoStep();
    project.Editor->CallSetSaveChanges();
  }
}

qint64 claOrphanPageRepair::Run(const std::vector<Document>& documents) {
  claUserInterface& ui = App().UserInterface();
  struct Found {
    const Document* document;
    std::vector<size_t> orphans;
  };
  std::vector<Found> found;
  for (const Document& document : documents) {
    if (!document.project) continue;
    std::vector<size_t> orphans = FindOrphans(*document.project);
    if (!orphans.empty()) found.push_back({&document, std::move(orphans)});
  }
  if (found.empty()) {
    ui.ShowError(Multilingual::GetString(QStringLiteral("CleanPagesDone"), QStringLiteral("0")));
    return 0;
  }
  // One line per document, so that the user knows which documents the one answer changes.
  QStringList lines;
  for (const Found& f : found)
    lines << Multilingual::GetString(QStringLiteral("CleanPagesDocumentLine"), f.document->name,
                                     QString::number(f.orphans.size()));
  const bool yes = ui.ShowQuestion(Multilingual::GetString(QStringLiteral("CleanPagesQuestionDocuments"), lines.join(u'\n')),
                                   Multilingual::GetString(QStringLiteral("CleanPagesQuestionExplanation")),
                                   Multilingual::GetString(QStringLiteral("CleanPagesDelete")),
                                   Multilingual::GetString(QStringLiteral("CleanPagesCancel")));
  if (!yes) return 0;
  qint64 total = 0;
  for (const Found& f : found) {
    Remove(*f.document->project, f.orphans);
    total += qint64(f.orphans.size());
  }
  ui.ShowError(Multilingual::GetString(QStringLiteral("CleanPagesDoneDocuments"), lines.join(u'\n')));
  return total;
}

qint64 claOrphanPageRepair::RunOnOpenDocuments() {
  if (!OpenDocuments) return 0;
  return Run(OpenDocuments());
}
