#include "winDocument.h"

#include <QBuffer>
#include <QPointer>
#include <atomic>
#include <system_error>
#include <thread>
#include <QLockFile>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>

#include "Multilingual.h"
#include "claAutosaveQuit.h"
#include "claDocumentAutosave.h"
#include "claEditor.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSnapshotSave.h"
#include "claFileIdentity.h"
#include "claWindowButton.h"

namespace {
claDocumentAutosave* gAutosave = nullptr;

QList<winDocument*>& OpenWindows() {
  static QList<winDocument*> windows;
  return windows;
}

[[maybe_unused]] QString Text(const char* key, const QString& p1 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1);
}

}  // namespace

winDocument::winDocument(QWidget* parent) : claWindowMenuWindow(parent) {
  timOpen.setSingleShot(true);
  timAutosave.stop();
  connect(&timAutosave, &QTimer::timeout, this, &winDocument::timAutosave_Action);
  SetTitle();  // the changed mark needs its place in the title from the start
  CreateBuildViews();
  CreateControls();
  CreateMenus();
  InstallCommandHold();
  // The file open starts once the window's event loop turns, so that the sheet has a window
  // (timOpen_Action).
}

struct winDocument::FileDigest {
  std::atomic<bool> stop{false};
  std::thread thread;
};

void winDocument::StopFileDigest() {
  if (!mFileDigest) return;
  mFileDigest->stop = true;
  if (mFileDigest->thread.joinable()) mFileDigest->thread.join();
  mFileDigest.reset();
}

void winDocument::NoteFileRead(const QString& path, const claFileIdentity& read) {
  StopFileDigest();
  FileRecord = read;
  if (!read.Known()) return;
  auto digest = std::make_unique<FileDigest>();
  FileDigest* running = digest.get();
  QPointer<winDocument> self(this);
  try {
    digest->thread = std::thread([running, self, path, read] {
      const QByteArray bytes = claFileIdentity::DigestOf(path, &running->stop);
      if (bytes.isEmpty() || !claFileIdentity::Of(path).SameIdentity(read)) return;
      // The window waits for this thread before it goes, so it is there when the call runs.
      QMetaObject::invokeMethod(
          self.data(),
          [self, read, bytes] {
            if (self && self->FileRecord.SameIdentity(read) && self->FileRecord.digest.isEmpty())
              self->FileRecord.digest = bytes;
          },
          Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    // No thread: the record keeps no digest, and a file whose identity moved counts as changed.
    return;
  }
  mFileDigest = std::move(digest);
}

winDocument::~winDocument() {
  ::OpenWindows().removeAll(this);
  StopFileDigest();
  mFitLater.reset();
  DetachProject();  // the canvas goes after the project: it must not keep the project's pages
}

void winDocument::SetProject(std::unique_ptr<claProject> project) {
  mFitLater.reset();
  if (mFitProgress) mFitProgress->hide();
  DetachProject();
  if (mProject && mProject->BaseWindow == this) mProject->BaseWindow = nullptr;
  mProject = std::move(project);
  if (mProject) mProject->BaseWindow = this;
  AttachProject();
  if (mProject && mProject->ChangedByLoad) SetSaveChanged();
}

bool winDocument::event(QEvent* event) {
  if (event->type() == claPerformThread::StartedEvent() || event->type() == claPerformThread::EndedEvent()) {
    // Every job's worker, whoever started the job (a build, a gallery's files, a reopen), meets a
    // document whose fit has ended; its sheet is up already and shows the window busy.
    if (event->type() == claPerformThread::StartedEvent()) FinishOpenedFrames();
    if (canEditor) {
      if (event->type() == claPerformThread::StartedEvent())
        canEditor->Freeze();
      else
        canEditor->Thaw();
    }
    // What was given while the job ran, once the finish's call has returned.
    if (event->type() == claPerformThread::EndedEvent()) RunWaitingLater();
    return true;
  }
  return claWindowMenuWindow::event(event);
}

void winDocument::FitOpenedFrames() {
  mFitLater.reset();
  claProject* project = mProject.get();
  if (!project) return;
  const claPage* shown = canEditor && canEditor->Page() ? canEditor->Page()
                         : project->Page.size() > 1 ? project->Page[1].get()
                                                    : nullptr;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  mFitLater = std::make_unique<claFitFrames::Later>(
      *project, shown,
      [this, started](qsizetype done, qsizetype total) {
        // A fit the user would not notice shows nothing; one the user waits for shows at once.
        if ((!mFinishingFit && started->elapsed() < 300) || total <= 0) return;
        if (!mFitProgress) {
          mFitProgress = new QProgressBar(canProjectArea ? canProjectArea : static_cast<QWidget*>(this));
          mFitProgress->setObjectName(QStringLiteral("fitProgress"));
          mFitProgress->setTextVisible(false);
        }
        mFitProgress->setRange(0, int(total));
        mFitProgress->setValue(int(done));
        PlaceFitProgress();
        // While the fit is finished the event loop does not turn: the bar paints itself.
        if (mFinishingFit && mFitProgress->isVisible()) mFitProgress->repaint();
      },
      [this](int grown) {
        if (mFitProgress) mFitProgress->hide();
        if (grown > 0) SetSaveChanged();
        if (canEditor) canEditor->Refresh(false);
      },
      [this] { return claPerformThread::Busy(this); });
  mFitLater->Start();
}

void winDocument::FinishOpenedFrames() {
  if (!FittingOpenedFrames() || mFinishingFit) return;
  mFinishingFit = true;
  mFitLater->Finish();
  mFinishingFit = false;
}

void winDocument::PlaceFitProgress() {
  if (!mFitProgress) return;
  QWidget* strip = mFitProgress->parentWidget();
  QRect buttons;
  for (QWidget* button : {static_cast<QWidget*>(canAddPage), static_cast<QWidget*>(canDuplicate),
                          static_cast<QWidget*>(canRemove), static_cast<QWidget*>(canActivate)})
    if (button && button->parentWidget() == strip) buttons |= button->geometry();
  constexpr int kGap = 6, kHeight = 10;
  QRect place;
  if (buttons.isValid()) {
    place = QRect(buttons.right() + 1 + kGap, buttons.center().y() - kHeight / 2,
                  strip->width() - buttons.right() - 1 - 2 * kGap, kHeight);
  } else {
    place = QRect(kGap, strip->height() - kHeight - kGap, 160, kHeight);
  }
  // A column too narrow for a bar beside the buttons shows none.
  if (place.width() < 24 || !strip->isVisible()) {
    mFitProgress->hide();
    return;
  }
  mFitProgress->setGeometry(place);
  mFitProgress->show();
  mFitProgress->raise();
}

void winDocument::SetAutosave(claDocumentAutosave* autosave) { gAutosave = autosave; }
claDocumentAutosave* winDocument::Autosave() { return gAutosave; }
const QList<winDocument*>& winDocument::DocumentWindows() { return ::OpenWindows(); }

void winDocument::JoinDocumentWindows() {
  if (!::OpenWindows().contains(this)) ::OpenWindows().append(this);
}
void winDocument::LeaveDocumentWindows() { ::OpenWindows().removeAll(this); }

void winDocument::Event_Open() {
  // Callers that set a window up before they show it open it themselves; the show is then no
  // second opening (a second autosave id would orphan the first one's files).
  if (mOpenDone) return;
  mOpenDone = true;
  JoinDocumentWindows();
  OpenShell();
  if (!gAutosave) return;
  AutosaveId = gAutosave->NewAutosaveId();
  const int period = AutosaveTimerPeriod(gAutosave->AutosavePeriod());
  if (period > 0) {
    timAutosave.setSingleShot(false);
    timAutosave.start(period);
  } else {
    timAutosave.stop();
  }
}
