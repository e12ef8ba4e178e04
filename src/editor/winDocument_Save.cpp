// Saving, the title and changed state, the close guard and the design export of the document window.
#include "winDocument.h"

#include "claMenuBar.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLockFile>
#include <QProgressDialog>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>

#include "Multilingual.h"
#include "claAutosaveQuit.h"
#include "claControlServices.h"
#include "claDocumentAutosave.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claFileOpenThread.h"
#include "claHost.h"
#include "claUserInterface.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claRecordSnapshot.h"
#include "claSafeFile.h"
#include "claSnapshotSave.h"
#include "claTools.h"
#include "winDesignExport.h"

namespace {
QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}


winDocument::SaveAnswer AskWithMessageBox(winDocument& window) {
  QMessageBox box(&window);
  box.setIcon(QMessageBox::Warning);
  box.setWindowModality(Qt::WindowModal);
  box.setText(Text("DocumentSaveMessage", window.SuggestionName.isEmpty() ? window.DocumentName()
                                                                          : window.SuggestionName));
  box.setInformativeText(Text("DocumentSaveExplanation"));
  QPushButton* save = box.addButton(Text("ButtonSave"), QMessageBox::AcceptRole);
  QPushButton* dontSave = box.addButton(Text("ButtonDontSave"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(Text("ButtonCancel"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return winDocument::SaveAnswer::Save;
  if (box.clickedButton() == dontSave) return winDocument::SaveAnswer::DontSave;
  return winDocument::SaveAnswer::Cancel;
}

QString ChooseWithFileDialog(winDocument& window, const QString& folder, const QString& fileName,
                             winDocument::FileType type) {
  const QString extension = winDocument::FileExtension(type);
  const QString filter = type == winDocument::FileType::Design ? QStringLiteral("Solvanto Design (*.svd)")
                                                               : QStringLiteral("Solvanto (*.svp)");
  const QString start = QDir(claControlServices::StartFolder(folder, false)).filePath(fileName);
  QString path = QFileDialog::getSaveFileName(&window, QString(), start, filter);
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += extension;
  return path;
}

// Where a path points, as the file system names it; a file that does not exist yet by its folder's.
QString CanonicalPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : QDir(folder).filePath(info.fileName());
}

// The text item being edited in the web text editor: the first selected item of the canvas's area.
claItemText* WebEditedText(const claEditor* canvas) {
  if (!canvas) return nullptr;
  claPageArea* area = canvas->Page() ? canvas->Page()->SelectedAreaObject() : canvas->Area();
  if (!area || area->Selected.size() < 2) return nullptr;
  auto* text = dynamic_cast<claItemText*>(area->Selected[1]);
  return text && text->EditedInWebEditor() ? text : nullptr;
}
}  // namespace

std::function<winDocument::SaveAnswer(winDocument&)> winDocument::AskSaveChanges;
std::function<QString(winDocument&, const QString&, const QString&, winDocument::FileType)>
    winDocument::ChooseSaveFile;
std::function<bool(winDocument&, QString&, QImage&)> winDocument::EditDesignInfo;
std::function<void(const QString&)> winDocument::AddToRecentMenu;

QString winDocument::FileExtension(FileType type) {
  return type == FileType::Design ? QStringLiteral(".svd") : QStringLiteral(".svp");
}

int winDocument::AutosaveTimerPeriod(int askedMs) { return askedMs <= 0 ? 0 : std::max(askedMs, kAutosaveMinimumMs); }

winDocument* winDocument::WindowOfFile(const QString& file) {
  if (file.isEmpty()) return nullptr;
  const QString wanted = CanonicalPath(file);
  for (winDocument* window : DocumentWindows())
    if (!window->File.isEmpty() && CanonicalPath(window->File) == wanted) return window;
  return nullptr;
}

// --- Title and changed state ------------------------------------------------------------------------

QString winDocument::DocumentName() const {
  return File.isEmpty() ? SuggestionName : QFileInfo(File).fileName();
}

void winDocument::SetContentsChanged(bool changed) { setWindowModified(changed); }

void winDocument::SetSaveChanged() {
  SetContentsChanged(true);
  BlankWindow = false;
  AutosaveContentChanged = true;
  ++SaveChanges;
}

void winDocument::SetTitle() {
  const QString name = DocumentName();
  QString title = name;
  if (pagMain && pagMain->currentIndex() == 2) {
    if (!PreviewTitle.isEmpty()) title = name + QStringLiteral(" - ") + PreviewTitle;
  } else if (canEditor) {
    const claPage* page = canEditor->Page();
    const claPageArea* area = canEditor->Area();
    if (!page && area) {
      title = Text("DocumentTitle", name, area->Dyn().GetString(u"Name"));
    } else if (page && !page->Dyn().GetBool(u"IsExternalMenuLink") && !page->Dyn().GetBool(u"DisableContent")) {
      const qint64 id = page->Dyn().GetInt(u"Id");
      if (mProject && mProject->GetPage(id))
        title = Text("DocumentTitle", name, page->Dyn().GetString(u"Title"));
      else
        title = Text("DocumentTitle", name, page->Dyn().GetString(u"Name"));
    }
  }
  // Qt shows the changed mark where "[*]" stands; one in a name is doubled to stay plain text.
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(title + QStringLiteral("[*]"));
}

// --- Saving -------------------------------------------------------------------------------------------

bool winDocument::Save() { return Save(File, false, SuggestionName, FileType::Project, false, false); }

bool winDocument::Save(const QString& file, bool copy, const QString& suggestedName, FileType type, bool design,
                       bool saveAs) {
  if (!StartSave(file, copy, suggestedName, type, design, saveAs)) return false;
  return WaitForSave();
}

bool winDocument::StartSave(const QString& file, bool copy, const QString& suggestedName, FileType type, bool design,
                            bool saveAs) {
  if (!mProject) return false;
  // One write at a time: the next snapshot must not overtake the file of the one before.
  if (mSaving) WaitForSave();
  // A save writes the document fitted: with the fit of the open half done the file would hold
  // frames too small, and the changed mark would clear over them.
  if (!FinishOpenedFramesFor(Text("DocumentFitBeforeSave"))) return false;
  // The code view's edits belong in the file, as in an export: parsed before the bytes are taken.
  if (pagMain && pagMain->currentIndex() == 1) ParseCode();
  QString target = file;
  bool chosen = false;
  if (saveAs || target.isEmpty()) {
    QString folder;
    if (!file.isEmpty() && QFileInfo::exists(file))
      folder = QFileInfo(file).absolutePath();
    else if (!Host().PathLastProject().isEmpty())
      folder = Host().PathLastProject();
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder.clear();
    const QString name = (suggestedName.isEmpty() ? QStringLiteral("Website") : suggestedName) + FileExtension(type);
    target = ChooseSaveFile ? ChooseSaveFile(*this, folder, name, type) : ChooseWithFileDialog(*this, folder, name, type);
    if (target.isEmpty()) return false;
    chosen = true;
  }
  // Two windows on one file would each overwrite the other's document at their next save.
  if (winDocument* other = WindowOfFile(target); other && other != this) {
    Host().Error(Text("DocumentFileOpenInOtherWindow", QFileInfo(target).fileName()));
    return false;
  }
  // A new file of the document is locked before it is written, as an opened one is.
  mNewFileLock.reset();
  const bool newFile = !copy && (File.isEmpty() || CanonicalPath(target) != CanonicalPath(File));
  if (newFile) {
    std::swap(mFileLock, mNewFileLock);
    const QString held = std::exchange(mFileLockPath, QString());
    const bool locked = TakeFileLock(target);
    std::swap(mFileLock, mNewFileLock);
    mFileLockPath = held;
    if (!locked) return false;
  }
  if (OldVersionFileOverwriteWarning && !Host().GetAllowOverwiteEarlierVersionFile(QFileInfo(target).fileName()))
    return false;
  OldVersionFileOverwriteWarning = false;
  // The newest text of an item edited in place lives in the editor page until it is handed over;
  // the file must hold it, so the save waits for it (a bounded time) before taking its bytes.
  if (claItemText* edited = WebEditedText(canEditor)) edited->FetchEditorText();
  SaveRequest request{target, copy, design, chosen, type, suggestedName, 0};
  // The file the user picked (its dialog asked before replacing one) or a copy is written as
  // asked; the document's own file only while it is still the one this document read or wrote.
  return StartSnapshotSave(std::move(request), chosen || copy);
}

bool winDocument::StartSnapshotSave(SaveRequest request, bool overwrite) {
  std::unique_ptr<claRecordSnapshot> snapshot;
  try {
    // A new write must run whole: a stop asked of an earlier write is not meant for this one.
    mProject->CancelSave = false;
    if (!request.copy) mProject->Media().DeleteNotUsedMedia();
    snapshot = claProjectFile::Snapshot(*mProject, request.design);
  } catch (const std::exception& e) {
    Host().Error(Text("ProjectSaveException") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    mNewFileLock.reset();
    return false;
  }
  request.changes = SaveChanges;
  claSnapshotSave::Request write{std::move(snapshot), request.target, FileRecord, overwrite};
  mSaveRequest = std::move(request);
  mSaving = std::make_unique<claSnapshotSave>(std::move(write));
  connect(mSaving.get(), &claSnapshotSave::Finished, this, &winDocument::SaveEnded);
  mSaving->Start();
  return true;
}

QByteArray winDocument::WriteFile1(bool copy, bool design) {
  if (!mProject) return {};
  try {
    mProject->CancelSave = false;
    if (!copy) mProject->Media().DeleteNotUsedMedia();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    claProjectFile::Write(*mProject, buffer, design);
    return bytes;
  } catch (const std::exception& e) {
    Host().Error(Text("ProjectSaveException") + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    return {};
  }
}

bool winDocument::WaitForSave() {
  // The window keeps painting and answering meanwhile (what the user gives it waits), and a
  // sheet shows how far the write is once the wait is one the user can notice.
  HoldScope hold(*this);
  while (mSaving) {
    if (!mSaving->Running()) {
      SaveEnded();
      continue;
    }
    QEventLoop loop;
    connect(mSaving.get(), &claSnapshotSave::Finished, &loop, &QEventLoop::quit);
    QTimer sheetTimer;
    sheetTimer.setSingleShot(true);
    connect(&sheetTimer, &QTimer::timeout, this, &winDocument::ShowSaveSheet);
    sheetTimer.start(300);
    claSnapshotSave* waited = mSaving.get();
    loop.exec();
    // Finished also reached SaveEnded, which may have started the next write (an overwrite the
    // user chose, a save as): the loop waits for that one too.
    if (mSaving.get() == waited) SaveEnded();
  }
  if (mSaveSheet) mSaveSheet->close();
  return mLastSaveSaved;
}

void winDocument::SaveEnded() {
  if (!mSaving || mSaving->Running()) return;
  // The save may end inside its own signal: it goes once the signal has returned.
  claSnapshotSave* save = mSaving.release();
  save->deleteLater();
  const SaveRequest request = mSaveRequest;
  const claSnapshotSave::Result result = save->Outcome();
  const QString name = QFileInfo(request.target).fileName();
  mLastSaveSaved = false;
  switch (result.end) {
    case claSnapshotSave::End::Saved: {
      mLastSaveSaved = true;
      if (request.copy) break;
      const QFileInfo info(request.target);
      if (AddToRecentMenu) AddToRecentMenu(info.absoluteFilePath());
      SuggestionName = info.fileName().section(QLatin1Char('.'), 0, 0);
      // What the user changed while the bytes were written is not in the file.
      if (SaveChanges == request.changes) SetContentsChanged(false);
      File = info.absoluteFilePath();
      FileRecord = result.written;
      if (mNewFileLock) {
        mFileLock = std::move(mNewFileLock);
        mFileLockPath = LockFileOf(File);
      }
      setWindowFilePath(File);
      if (mProject) mProject->File = File;
      if (request.chosen) Host().SetPathLastProject(QDir::toNativeSeparators(info.absolutePath()));
      SetTitle();
      break;
    }
    case claSnapshotSave::End::Failed: {
      mNewFileLock.reset();
      Host().Error(Text("ProjectFileSaveError", name, result.reason));
      break;
    }
    case claSnapshotSave::End::ChangedOnDisk: {
      mNewFileLock.reset();
      enum { kSaveAs, kReopen, kOverwrite, kCancel };
      const int answer = Host().UserInterface().ShowButtons(
          Text("DocumentFileChangedOnDisk", name), Text("DocumentFileChangedOnDiskExplanation"),
          {Text("DocumentFileChangedSaveAs"), Text("DocumentFileChangedReopen"), Text("DocumentFileChangedOverwrite"),
           Text("ButtonCancel")});
      // Found at the rename, the bytes written were kept whole beside the other writer's file
      // until the user chose: every answer writes them anew (Save As, Overwrite) or lets them go
      // (Reopen, Cancel, which keeps them in the window and its recovery copy), so the copy goes.
      if (!result.kept.isEmpty()) claSafeFile::RemoveKept(result.kept, result.keptIdentity);
      if (answer == kSaveAs) {
        StartSave(request.target, request.copy, SuggestionName, request.type, request.design, true);
      } else if (answer == kReopen && !File.isEmpty()) {
        claFileOpenThread::Open(File, false, this);
      } else if (answer == kOverwrite && mProject) {
        StartSnapshotSave(request, true);
      }
      break;
    }
  }
  RequestPendingClose();
  if (!mSaving && mSaveAgain) {
    mSaveAgain = false;
    StartSave(File, false, SuggestionName, FileType::Project, false, false);
  }
  if (!mSaving) {
    if (mSaveSheet) mSaveSheet->close();
    RunWaitingLater();
  }
}

QString winDocument::LockFileOf(const QString& path) {
  const QFileInfo info(CanonicalPath(path));
  return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

bool winDocument::TakeFileLock(const QString& path) {
  const QString lockPath = LockFileOf(path);
  if (mFileLock && mFileLockPath == lockPath) return true;
  auto lock = std::make_unique<QLockFile>(lockPath);
  // Only a lock whose process is gone is stale: an open may last for days.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    if (lock->error() == QLockFile::LockFailedError) {
      qint64 pid = 0;
      QString host, program;
      lock->getLockInfo(&pid, &host, &program);
      if (!Host().Question(Text("DocumentFileOpenElsewhere", QFileInfo(path).fileName(),
                                QStringLiteral("%1 (%2)").arg(host).arg(pid)),
                           Text("DocumentFileOpenElsewhereExplanation"), Text("DocumentFileOpenAnyway"),
                           Text("ButtonCancel")))
        return false;
    }
    // Opened all the same, or in a folder where no lock can be made: the save's comparison with
    // the file on disk still keeps another writer's work.
    lock.reset();
  }
  mFileLock = std::move(lock);
  mFileLockPath = mFileLock ? lockPath : QString();
  return true;
}

bool winDocument::FinishOpenedFramesFor(const QString& what) {
  if (!FittingOpenedFrames() || mFinishingFit || !mFitLater) return true;
  // The window holds what the user gives it meanwhile (a command waits, none is lost); the sheet
  // itself blocks nothing but offers Stop.
  HoldScope hold(*this);
  QProgressDialog sheet(what, Text("ButtonStop"), 0, 1, this);
  sheet.setObjectName(QStringLiteral("fitSheet"));
  sheet.setWindowModality(Qt::NonModal);
  sheet.setMinimumDuration(0);
  sheet.setAutoClose(false);
  sheet.setAutoReset(false);
  sheet.show();
  mFinishingFit = true;
  while (mFitLater && !mFitLater->Done() && !sheet.wasCanceled()) {
    mFitLater->Step();
    if (!mFitLater) break;
    sheet.setMaximum(int(std::max<qsizetype>(1, mFitLater->Total())));
    sheet.setValue(int(mFitLater->Fitted()));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  mFinishingFit = false;
  if (!mFitLater) return false;  // the document went meanwhile
  if (!mFitLater->Done()) return false;
  mFitLater->Finish();  // ends it: its end marks the document as the fit left it
  return true;
}

void winDocument::RequestPendingClose() {
  if (!QuitAfterSave) return;
  AutosaveQuit = std::make_shared<claAutosaveQuit>(this);
  AutosaveQuit->Run();
}

bool winDocument::_FileSave_Action() {
  // A Save while one writes is carried out once it has ended, with what the document holds then.
  if (mSaving) {
    mSaveAgain = true;
    return false;
  }
  StartSave(File, false, SuggestionName, FileType::Project, false, false);
  return false;
}

bool winDocument::_FileSaveAs_Action() {
  StartSave(File, false, SuggestionName, FileType::Project, false, true);
  return false;
}

bool winDocument::_FileRevertToSaved_Action() {
  if (File.isEmpty() || !mProject || claPerformThread::Busy(this)) return false;
  // Reverting throws away every change since the last save; that is the user's call, not the menu's.
  if (ContentsChanged() && !Host().Question(Text("DocumentRevertMessage", DocumentName()),
                                            Text("DocumentRevertExplanation"), Text("DocumentRevertButton"),
                                            Text("ButtonCancel")))
    return false;
  claFileOpenThread::Open(File, false, this);
  return false;
}

// --- Design export --------------------------------------------------------------------------------------

bool winDocument::_ExportDesign_Action() {
  if (!mProject) return false;
  QString information = mProject->Information;
  QImage picture = mProject->PreviewPicture;
  const bool confirmed = EditDesignInfo ? EditDesignInfo(*this, information, picture)
                                        : winDesignExport::Run(this, mProject.get(), information, picture);
  if (!confirmed) return false;
  // The design file carries the new text and picture; the project keeps them only when that file
  // was written, so a cancelled or failed export changes nothing.
  const QString oldInformation = mProject->Information;
  const QImage oldPicture = mProject->PreviewPicture;
  mProject->Information = information;
  mProject->PreviewPicture = picture;
  if (Save(File, true, SuggestionName.section(QLatin1Char('.'), 0, 0), FileType::Design, true, true)) {
    SetSaveChanged();
  } else {
    mProject->Information = oldInformation;
    mProject->PreviewPicture = oldPicture;
  }
  return false;
}

// --- Closing and the autosave timer ------------------------------------------------------------------------

void winDocument::timAutosave_Action() {
  claDocumentAutosave* autosave = Autosave();
  if (!AutosaveContentChanged || !autosave || !mProject) return;
  // A job works on the project (a load, a build), or the fit of the open is still writing it:
  // the model is not the copy's to read now.
  if (claPerformThread::Busy(this) || FittingOpenedFrames()) return;
  // The copy is to hold what the user sees: the code view's text counts once it is parsed, as a
  // save takes it.
  if (pagMain && pagMain->currentIndex() == 1) ParseCode();
  if (autosave->Save(*this)) AutosaveContentChanged = false;
}

bool winDocument::SaveRecoveryCopy() {
  claDocumentAutosave* autosave = Autosave();
  if (!AutosaveContentChanged || !autosave || !mProject || autosave->AutosavePeriod() <= 0) return false;
  if (claPerformThread::Busy(this) || FittingOpenedFrames()) return false;
  if (pagMain && pagMain->currentIndex() == 1) ParseCode();
  return autosave->SaveNow(*this);
}

bool winDocument::PrepareForJob() {
  if (!FinishOpenedFramesFor(Text("DocumentFitBeforeJob"))) return false;
  if (pagMain && pagMain->currentIndex() == 1) ParseCode();
  EndInPlaceEdit();
  SaveRecoveryCopy();
  return true;
}

bool winDocument::Event_CancelClose() {
  // A close waits for the save that writes (closeEvent keeps it for the save's end): what the
  // question below asks depends on its end.
  if (mSaving) WaitForSave();
  if (claDocumentAutosave* autosave = Autosave(); autosave && autosave->SessionEnding()) {
    // The desktop session ends the program and nobody can answer the question: what the file
    // does not hold goes into the recovery copy, which the next start opens again.
    QuitAfterSave = false;
    QuitAfterSaveApplication = false;
    FinishOpenedFrames();
    // The code view's edits count once they are parsed, as a save takes them.
    if (pagMain && pagMain->currentIndex() == 1) ParseCode();
    if (mProject && ContentsChanged()) {
      if (!autosave->KeepForNextStart(*this))
        Host().Error(Text("DocumentRecoveryCopyNotWritten", DocumentName()));
    }
    return false;
  }
  if (claDocumentAutosave* autosave = Autosave(); autosave && autosave->CancelQuit(*this)) return true;
  // This close request is the one a stopped write was waiting for: nothing is pending any more,
  // so a later save or write of the window does not close it behind the user's back.
  QuitAfterSave = false;
  QuitAfterSaveApplication = false;
  // Whether the document is changed is known once its fit has ended.
  FinishOpenedFrames();
  if (!ContentsChanged()) return false;
  const SaveAnswer answer = AskSaveChanges ? AskSaveChanges(*this) : AskWithMessageBox(*this);
  switch (answer) {
    case SaveAnswer::Save:
      // A save that failed or was cancelled keeps the window and its changes.
      return !Save();
    case SaveAnswer::DontSave:
      return false;
    case SaveAnswer::Cancel:
      break;
  }
  return true;
}

void winDocument::Event_Close() {
  if (mClosed) return;
  mClosed = true;
  LeaveDocumentWindows();
  timAutosave.stop();
  // The canvas lets go of the page before the project goes, ending any in-place edit on it.
  if (canEditor) {
    canEditor->SetItem(nullptr, nullptr, true);
    if (claTools* tools = canEditor->Tools()) tools->ResetTools();
    canEditor->SetProject(nullptr);
  }
  if (mProject && mProject->Editor == canEditor) mProject->Editor = nullptr;
  // The autosave writer holds its own bytes, so the project can go with its window right after.
  if (claDocumentAutosave* autosave = Autosave()) autosave->RemoveWindow(*this);
  SetProject(nullptr);
  // The file is let go once its last save is on the disk.
  StopFileDigest();
  if (mSaving) WaitForSave();
  mFileLock.reset();
  mFileLockPath.clear();
  // What waited for a job or a save of this window can no longer run: the user is told.
  if (!mRunningWaiting) RefuseWaiting();
}

void winDocument::closeEvent(QCloseEvent* event) {
  // The job's finish hands its result to this window and the sheet hangs on it: the window stays
  // until the job has ended, and the close (or the quit it is part of) is carried out then, once,
  // after what was given before it. A save that writes keeps the close for its end likewise,
  // under a sheet that shows how far it is.
  if (!mRunningWaiting && (HoldsInput() || mSaving)) {
    HoldClose();
    // No job's sheet is up: the save's tells what the close waits for.
    if (mSaving && mHolds == 0 && !claPerformThread::Busy(this)) ShowSaveSheet();
    event->ignore();
    return;
  }
  if (Event_CancelClose()) {
    event->ignore();
    return;
  }
  event->accept();
  // The base takes the window out of the Window menu and raises Event_Close; a window that was
  // never shown has no entry there and is closed here.
  claWindowMenuWindow::closeEvent(event);
  Event_Close();
}
