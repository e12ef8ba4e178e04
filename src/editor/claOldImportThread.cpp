/*
 * Starts the conversion job for a document window and, at its finish, either shows the converted
 * project with its start page or lets the base class handle a result without project or window.
 */
#include "claOldImportThread.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claPage.h"
#include "claProject.h"
#include "winDocument.h"

claOldImportThread::claOldImportThread(const QString& path, bool design, winDocument* document, const QString& caption)
    : claFileOpenThread(path, design, document, caption) {}

claOldImportThread::~claOldImportThread() = default;

std::shared_ptr<claOldImportThread> claOldImportThread::Open(const QString& path, bool design, winDocument* document) {
  auto job = std::make_shared<claOldImportThread>(path, design, document,
                                                  Multilingual::GetString(QStringLiteral("LoadingFile")));
  HandToWindow(job, document);
  return job;
}

void claOldImportThread::Event_ThreadFinish() {
  // Refused before anything was converted (not readable, not one of ours): as any failed open.
  if (!mResult.project || !mWindow) {
    claFileOpenThread::Event_ThreadFinish();
    return;
  }
  // The flag, the error text and the page test are all taken from mResult before ShowResult runs;
  // mLoaded decides afterwards whether page 1 and the error appear.
  mIncomplete = mResult.incomplete;
  mErrorText = mResult.error;
  const bool hasStart = mResult.project->GetPage(1) != nullptr;
  if (mIncomplete) mWindow->File.clear();
  ShowResult(mDesign || mIncomplete);
  if (!mLoaded) return;
  if (hasStart) mWindow->ShowListEntry(1);
  if (mIncomplete) Host().Error(mErrorText);
}
