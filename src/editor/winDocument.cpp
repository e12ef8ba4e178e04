#include "winDocument.h"

#include <QCloseEvent>
#include <QFileInfo>

#include "Multilingual.h"
#include "claHost.h"
#include "claPerformThread.h"
#include "claProject.h"

winDocument::winDocument(QWidget* parent) : QMainWindow(parent) {
  timOpen.setSingleShot(true);
  timAutosave.stop();
  CreateBuildViews();
  // The file open starts once the window's event loop turns, so that the sheet has a window.
  connect(&timOpen, &QTimer::timeout, this, [this] {
    if (PerformThread) PerformThread->Run();
  });
}

winDocument::~winDocument() = default;

void winDocument::SetProject(std::unique_ptr<claProject> project) {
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

void winDocument::closeEvent(QCloseEvent* event) {
  // The job's finish hands its result to this window and the sheet hangs on it: the window stays.
  if (claPerformThread::Busy(this)) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
