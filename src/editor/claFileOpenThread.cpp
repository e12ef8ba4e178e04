#include "claFileOpenThread.h"

#include "Multilingual.h"
#include "claAllocator.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claEditor.h"
#include "claFitFrames.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claSafeFile.h"
#include "claStartLayout.h"
#include "winDocument.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

claFileOpenThread::claFileOpenThread(const QString& path, bool design, winDocument* document, const QString& caption)
    : claPerformThread(document, caption), mPath(path), mDesign(design), mWindow(document) {}

claFileOpenThread::~claFileOpenThread() = default;

std::shared_ptr<claFileOpenThread> claFileOpenThread::Open(const QString& path, bool design, winDocument* document) {
  auto job = std::make_shared<claFileOpenThread>(path, design, document,
                                                 Multilingual::GetString(QStringLiteral("LoadingFile")));
  HandToWindow(job, document);
  return job;
}

void claFileOpenThread::HandToWindow(const std::shared_ptr<claFileOpenThread>& job, winDocument* document) {
  document->PerformThread = job;
  document->timOpen.start(0);
}

QString claFileOpenThread::SuggestionNameOf(const QString& path) {
  return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
}

void claFileOpenThread::Event_ThreadRun() {
  claAllocator::HeavyThread allocating;
  const QString name = QFileInfo(mPath).fileName();
  if (const QString refusal = claProjectFile::OpenRefusal(mPath); !refusal.isEmpty()) {
    mResult.error = refusal;
    return;
  }
  QFile file(mPath);
  if (!file.open(QIODevice::ReadOnly)) {
    mResult.error = Multilingual::GetString(QStringLiteral("ProjectFileOpenError"), name, file.errorString());
    return;
  }
  // The file as it was read, for the saves to tell whether another writer replaced it since; the
  // record holds only when the file stayed the same throughout the read.
  const claFileIdentity before = claFileIdentity::Of(mPath);
  mResult = claProjectFile::Read(file, mDesign, name, &Progress);
  const claFileIdentity after = claFileIdentity::Of(mPath);
  if (after.SameIdentity(before)) mRecord = after;
  // What killed saves of this file left beside it goes once the file itself proved whole; beside a
  // file that cannot be read, such a copy may be all the user has.
  if (mResult.project && !mResult.incomplete) claSafeFile::RemoveStaleTemporaries(mPath);
}

void claFileOpenThread::Event_ThreadFinish() {
  // A conversion that stopped part-way is no project of the file: a window reverting to it keeps
  // what it shows.
  if (mResult.incomplete) mResult.project.reset();
  // A file another copy of the program has open opens here only when the user says so.
  if (mResult.project && !mDesign && mWindow && !mWindow->TakeFileLock(mPath)) {
    mResult.project.reset();
    mResult.error.clear();
  }
  if (!mResult.project) {
    // A failure that escaped the read was already reported through the program error dialog.
    mErrorText = mResult.error;
    if (!mErrorText.isEmpty()) Host().Error(mErrorText);
    // A window made for this file has nothing to show and goes; one being reverted keeps its
    // project. Else the window would stay hidden for good, and the start window that takes over
    // when nothing else is open would never come.
    if (mWindow && !mWindow->isVisible()) {
      // The job holds the window busy until its finish returned, and a busy window refuses to
      // close: it closes once the job ended.
      winDocument* window = mWindow;
      connect(
          this, &claPerformThread::Finished, window,
          [window] {
            if (!window->isVisible()) window->close();
          },
          Qt::SingleShotConnection);
    }
    return;
  }
  if (mDesign) {
    claMetaTags::SetNewSiteLanguage(*mResult.project);
    claStartLayout::SpeakUserLanguage(*mResult.project);
  }
  ShowResult(mDesign);
  // A read project, a design of the design chooser's new window as much as a reopened site, shows
  // its start page, opened, as a new site does: the project entry alone shows an empty canvas.
  if (mLoaded && mWindow) {
    const claProject* project = mWindow->Project();
    if (project && project->Page.size() > 1 && project->Page[1]) mWindow->ShowListEntry(project->Page[1]->Dyn().GetInt(u"Id"));
  }
}

void claFileOpenThread::ShowResult(bool untitled) {
  if (!mWindow) return;
  // A window reverting to its file shows pages of the project that goes now: the canvas lets go
  // of them first.
  if (mWindow->canEditor && mWindow->Project()) {
    mWindow->canEditor->SetItem(nullptr, nullptr, true);
    mWindow->canEditor->SetProject(nullptr);
  }
  // A design is the template of a new site: the window stays untitled under its suggested name,
  // so that no save writes over the design.
  if (!untitled) mResult.project->File = mPath;
  mWindow->SetProject(std::move(mResult.project));
  if (!untitled) {
    mWindow->File = mPath;
    mWindow->SuggestionName = SuggestionNameOf(mPath);
    mWindow->NoteFileRead(mPath, mRecord);
  }
  mWindow->SetContentsChanged(false);
  mWindow->AutosaveContentChanged = false;
  mWindow->BlankWindow = false;
  // A file of an earlier format is overwritten only after a question at its first save.
  mWindow->OldVersionFileOverwriteWarning = !untitled && mResult.version < claProjectFile::kFormatVersion;
  mWindow->SetTitle();
  if (!untitled) {
    mWindow->setWindowFilePath(mPath);
    if (winDocument::AddToRecentMenu) winDocument::AddToRecentMenu(mPath);
  }
  // A window that was showing already (a revert, a design read into a new window) would keep
  // drawing the list of the project that went.
  mWindow->InvalidateProjectList();
  mWindow->show();
  mLoaded = true;
  // A repair of the read shows as a change, and the user learns once what the read repaired or
  // ignored.
  if (claProject* project = mWindow->Project()) {
    if (project->ChangedByLoad) mWindow->SetSaveChanged();
    // The frames as this machine lays their content out (its fonts, a design's labels renewed in
    // this language): the editor shows, and a save keeps, the page a build writes. A frame that
    // grew marks the document changed, as a build's fitting does: the document no longer is the
    // file, and a close without the question would leave the file to be corrected at every open.
    // The page shown first is fitted now, the rest while the window answers.
    mWindow->FitOpenedFrames();
    // What the read repaired in a design (its tax rows named in this language among them) is the
    // program's own file made ready for a new site, nothing the user has to know.
    const QStringList notes = std::exchange(project->LoadNotes, {});
    if (!notes.isEmpty() && !untitled) Host().Error(notes.join(u'\n'));
  }
}
