#include "winDocument.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "Multilingual.h"
#include "claAutosaveQuit.h"
#include "claDocumentAutosave.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "claProjectFile.h"

namespace {
claDocumentAutosave* gAutosave = nullptr;

QList<winDocument*>& OpenWindows() {
  static QList<winDocument*> windows;
  return windows;
}

QString Text(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }

winDocument::SaveAnswer AskWithMessageBox(winDocument& window) {
  QMessageBox box(&window);
  box.setIcon(QMessageBox::Warning);
  box.setWindowModality(Qt::WindowModal);
  box.setText(Text("DocumentSaveMessage", window.SuggestionName.isEmpty() && !window.File.isEmpty()
                                               ? QFileInfo(window.File).fileName()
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

QString ChooseWithFileDialog(winDocument& window) {
  const QString name = window.SuggestionName.isEmpty() ? QStringLiteral("Website") : window.SuggestionName;
  QString path = QFileDialog::getSaveFileName(&window, QString(), name + QStringLiteral(".svp"),
                                              QStringLiteral("Solvanto (*.svp)"));
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".svp");
  return path;
}
}  // namespace

std::function<winDocument::SaveAnswer(winDocument&)> winDocument::AskSaveChanges;
std::function<QString(winDocument&)> winDocument::ChooseSaveFile;

winDocument::winDocument(QWidget* parent) : QMainWindow(parent) {
  timOpen.setSingleShot(true);
  timAutosave.stop();
  connect(&timAutosave, &QTimer::timeout, this, &winDocument::timAutosave_Action);
  SetTitle();  // the changed mark needs its place in the title from the start
  CreateBuildViews();
  CreateMenus();
  // The file open starts once the window's event loop turns, so that the sheet has a window.
  connect(&timOpen, &QTimer::timeout, this, [this] {
    if (PerformThread) PerformThread->Run();
  });
}

winDocument::~winDocument() { OpenWindows().removeAll(this); }

void winDocument::SetProject(std::unique_ptr<claProject> project) {
  if (mProject && mProject->BaseWindow == this) mProject->BaseWindow = nullptr;
  mProject = std::move(project);
  if (mProject) mProject->BaseWindow = this;
}

void winDocument::SetContentsChanged(bool changed) {
  setWindowModified(changed);
}

void winDocument::SetSaveChanged() {
  SetContentsChanged(true);
  AutosaveContentChanged = true;
}

void winDocument::SetTitle() {
  const QString name = File.isEmpty() ? SuggestionName : QFileInfo(File).fileName();
  // "[*]" is where Qt shows the changed mark.
  setWindowTitle(name + QStringLiteral("[*]"));
}

void winDocument::SetAutosave(claDocumentAutosave* autosave) { gAutosave = autosave; }
claDocumentAutosave* winDocument::Autosave() { return gAutosave; }
const QList<winDocument*>& winDocument::DocumentWindows() { return OpenWindows(); }

void winDocument::Event_Open() {
  if (!OpenWindows().contains(this)) OpenWindows().append(this);
  if (!gAutosave) return;
  AutosaveId = gAutosave->NewAutosaveId();
  const int period = gAutosave->AutosavePeriod();
  if (period > 0) {
    timAutosave.setSingleShot(false);
    timAutosave.start(period);
  } else {
    timAutosave.stop();
  }
}

void winDocument::timAutosave_Action() {
  if (!AutosaveContentChanged || !gAutosave || !mProject) return;
  // A job works on the project (a load, a build): the model is not the editor's to read now.
  if (claPerformThread::Busy(this)) return;
  if (gAutosave->Save(*this)) AutosaveContentChanged = false;
}

bool winDocument::Event_CancelClose() {
  if (gAutosave && gAutosave->CancelQuit(*this)) return true;
  // This close request is the one a stopped write was waiting for: nothing is pending any more,
  // so a later save or write of the window does not close it behind the user's back.
  QuitAfterSave = false;
  QuitAfterSaveApplication = false;
  if (!ContentsChanged()) return false;
  const SaveAnswer answer = AskSaveChanges ? AskSaveChanges(*this) : AskWithMessageBox(*this);
  switch (answer) {
    case SaveAnswer::Save:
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
  OpenWindows().removeAll(this);
  timAutosave.stop();
  // The autosave writer holds its own bytes, so the project can go with its window right after.
  if (gAutosave) gAutosave->RemoveWindow(*this);
  SetProject(nullptr);
}

void winDocument::closeEvent(QCloseEvent* event) {
  // The job's finish hands its result to this window and the sheet hangs on it: the window stays.
  if (claPerformThread::Busy(this) || Event_CancelClose()) {
    event->ignore();
    return;
  }
  event->accept();
  Event_Close();
}

bool winDocument::Save() {
  if (!mProject) return false;
  QString file = File;
  if (file.isEmpty()) {
    file = ChooseSaveFile ? ChooseSaveFile(*this) : ChooseWithFileDialog(*this);
    if (file.isEmpty()) return false;
  }
  const QByteArray bytes = WriteFile1(false, false);
  if (bytes.isEmpty()) return false;
  return WriteFile2(file, bytes, false, false);
}

QByteArray winDocument::WriteFile1(bool copy, bool design) {
  if (!mProject) return {};
  try {
    // A new write must run whole: a stop asked of an earlier write is not meant for this one.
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

bool winDocument::WriteFile2(const QString& file, const QByteArray& bytes, bool copy, bool design) {
  Q_UNUSED(design);
  const bool saved = claProjectFile::SaveBytes(bytes, file) == claProjectFile::SaveResult::Saved;
  if (saved && !copy) {
    File = QFileInfo(file).absoluteFilePath();
    SuggestionName = QFileInfo(file).completeBaseName();
    if (mProject) mProject->File = File;
    SetContentsChanged(false);
    SetTitle();
  }
  RequestPendingClose();
  return saved;
}

void winDocument::RequestPendingClose() {
  if (!QuitAfterSave) return;
  AutosaveQuit = std::make_shared<claAutosaveQuit>(this);
  AutosaveQuit->Run();
}

void winDocument::ShowWebsitePublishedMessage(bool update, const QString& address) {
  const std::shared_ptr<claUserNotifications> notifications = Host().UserNotifications();
  if (notifications && notifications->Available()) {
    claUserNotification message;
    message.Title = Multilingual::GetString(update ? QStringLiteral("PublishFinishNotificationTitleUpdate")
                                                   : QStringLiteral("PublishFinishNotificationTitle"));
    message.Text = Multilingual::GetString(update ? QStringLiteral("PublishFinishNotificationMessageUpdate")
                                                  : QStringLiteral("PublishFinishNotificationMessage"));
    message.ActionCaption = Multilingual::GetString(QStringLiteral("PublishFinishNotificationAction"));
    message.ActionAddress = Multilingual::GetString(QStringLiteral("DocumentBuildShowcaseLink"));
    notifications->SendNotification(message);
  }
  // A publish that is not an update shows its result window here as well (with `address`, the
  // hosting result); those windows come with the publish dialogs.
  Q_UNUSED(address);
}
