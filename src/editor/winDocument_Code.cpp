// The code view of the document window, its bar, and the switches between the main pages.
#include "winDocument.h"

#include "Multilingual.h"
#include "claCodeSnippets.h"
#include "claCodeTextArea.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claHost.h"
#include "claHtmlPreview.h"
#include "claHtmlPreviewThread.h"
#include "claMiniButton.h"
#include "claPage.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "winEditCode.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>

namespace {

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

bool EditCodeWithDialog(winDocument& window, QString& code) {
  const std::optional<QString> edited = winEditCode::Edit(code, Text("DocumentNotAllocatedCustomCode"), &window);
  if (!edited) return false;
  code = *edited;
  return true;
}

}  // namespace

std::function<bool(winDocument&, QString&)> winDocument::EditCode;

void winDocument::ShowCode() {
  // Shown again while it holds edits: they go into the snippets first, or the new fill would drop
  // them.
  ParseCode();
  HoldScope hold(*this);
  if (!PrepareForJob()) return;
  canCodeTools->setVisible(true);
  // Nothing in the bar speaks for code that is still being built.
  staCodeExplanation->clear();
  canDeleteCustomCode->setEnabled(false);
  canNotAllocatedCustomCode->setEnabled(false);
  pagMain->setCurrentIndex(1);
  txtCode->LockModified = true;
  tolDesign->setChecked(false);
  tolPreview->setChecked(false);
  tolCode->setChecked(true);

  auto job = std::make_shared<claHtmlPreviewThread>(this, Multilingual::GetString(QStringLiteral("DocumentBuildWebsite")),
                                                    false);
  // A page the site does not build as a page of its own (a template, an alias, an external link,
  // an area on its own) has no code to show: the view shows the start page's, the page a visitor
  // comes to first.
  claPage* shown = canEditor ? canEditor->Page() : nullptr;
  if (canEditor && canEditor->Area()) shown = nullptr;
  job->Page = claHtmlPreviewThread::PageToShow(*this, shown);
  job->Run();
}

void winDocument::ShowDesign() {
  tolCode->setChecked(false);
  tolPreview->setChecked(false);
  tolDesign->setChecked(true);
  pagMain->setCurrentIndex(0);
}

bool winDocument::_ViewCode_Action() {
  ShowCode();
  return true;
}

bool winDocument::_ViewDesign_Action() {
  ShowDesign();
  return true;
}

void winDocument::pagMain_Change(int page) {
  if (isVisible()) repaint();
  ParseCode();
  htmPreview->LoadPage(EmptyPreviewPage());
  SetTitle();
  if (page != 1) {
    // Locked first, so that emptying the view is no edit of the user's.
    txtCode->LockModified = true;
    txtCode->Clear();
  }
}

void winDocument::ParseCode() {
  if (txtCode && txtCode->ParseCodeSnippets()) SetSaveChanged();
}

void winDocument::txtCode_TextChange() {
  if (!txtCode->LockModified) SetSaveChanged();
}

void winDocument::EnableCodeButtons() {
  canDeleteCustomCode->setEnabled(!txtCode->SnippetRuns().isEmpty());
  const QString notAllocated =
      txtCode->Page ? txtCode->Page->Snippets().Dyn().GetString(u"NotAllocatedCode") : QString();
  QPalette palette = staCodeExplanation->palette();
  if (!notAllocated.isEmpty()) {
    palette.setColor(QPalette::WindowText, claCodeTextArea::SnippetColor());
    staCodeExplanation->setText(Text("DocumentCodeExplanationNotAllocated"));
    canNotAllocatedCustomCode->setEnabled(true);
    canNotAllocatedCustomCode->Icon = CodeIcon(true);
  } else {
    palette.setColor(QPalette::WindowText, Qt::black);
    staCodeExplanation->setText(Text("DocumentCodeExplanation"));
    canNotAllocatedCustomCode->setEnabled(false);
    canNotAllocatedCustomCode->Icon = CodeIcon(false);
  }
  staCodeExplanation->setPalette(palette);
  canDeleteCustomCode->repaint();
  canNotAllocatedCustomCode->repaint();
}

void winDocument::canDeleteCustomCode_Action() {
  if (Host().Question(Text("DocumentDeleteCustomCodeQuestion"), Text("DocumentDeleteCustomCodeQuestionExplanation"),
                      QString(), QString()))
    txtCode->RemoveSnippetRuns();
  EnableCodeButtons();
}

void winDocument::canNotAllocatedCustomCode_Action() {
  claPage* page = txtCode->Page;
  if (!page) return;
  claDynamicVariables& record = page->Snippets().Dyn();
  QString code = record.GetString(u"NotAllocatedCode");
  const QString before = code;
  const bool confirmed = EditCode ? EditCode(*this, code) : EditCodeWithDialog(*this, code);
  if (!confirmed || code == before) return;
  // An edit like any other: one step to take back, and the close asks before it is lost.
  if (claUndoManager* journal = Project() ? Project()->UndoManager() : nullptr)
    journal->StopStep(Text("UndoEditCode"));
  record.SetValue(u"NotAllocatedCode", code);
  SetSaveChanged();
  EnableCodeButtons();
}
