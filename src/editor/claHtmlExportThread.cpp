#include "claHtmlExportThread.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claExportTarget.h"
#include "claUserInterface.h"
#include "claFinishedNote.h"
#include "claHost.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claSystemServices.h"
#include "winDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

claHtmlExportThread::claHtmlExportThread(winDocument* document, const QString& caption)
    : claPerformThread(document, caption), mWindow(document) {}

claHtmlExportThread::~claHtmlExportThread() = default;

QString claHtmlExportThread::RefusalKey(const QString& target, const QString& projectFile) {
  return claExportTarget::RefusalKey(target, projectFile);
}

void claHtmlExportThread::Event_ThreadStart() {
  winDocument* window = mWindow.data();
  if (!window || !window->Project()) return;

  QString start;
  if (!window->File.isEmpty() && QFileInfo::exists(window->File))
    start = QFileInfo(window->File).absolutePath();
  else if (!Host().PathLastProject().isEmpty())
    start = Host().PathLastProject();
  if (!start.isEmpty() && !QFileInfo(start).isDir()) start.clear();
  const QString name = window->SuggestionName.section(QLatin1Char('.'), 0, 0);
  // A folder of an earlier export of this site is offered to export into again.
  const qint64 websiteId = window->Project()->Dyn().GetInt(u"WebsiteId");
  const QString chosen = Host().UserInterface().ChooseExportFolder(
      start, Multilingual::GetString(QStringLiteral("DocumentBuildWebsiteName"), name),
      [websiteId](const QString& folder) { return claExportTarget::HoldsExportOf(folder, websiteId); });
  if (chosen.isEmpty()) return;
  const QString target = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());

  const QString refusal = RefusalKey(target, window->File);
  if (!refusal.isEmpty()) {
    Host().Error(Multilingual::GetString(refusal, QDir::toNativeSeparators(target)));
    return;
  }
  auto folder = std::make_unique<claExportTarget>(target, window->Project()->Dyn().GetInt(u"WebsiteId"));
  const bool onlyThisSite = folder->HoldsOnlyThisSite();
  // Told before anything is asked: it may be why the folder holds files.
  if (!folder->KeptAside().isEmpty()) Host().Error(folder->KeptAsideText());
  if (!onlyThisSite) {
    // Somebody else's files: they stay, and only with the user's word does the export go in.
    if (!Host().Question(Multilingual::GetString(QStringLiteral("ProjectExportFolderNotEmpty"),
                                                 QDir::toNativeSeparators(target)),
                         Multilingual::GetString(QStringLiteral("ProjectExportFolderNotEmptyExplanation")),
                         Multilingual::GetString(QStringLiteral("ProjectExportAction")),
                         Multilingual::GetString(QStringLiteral("ButtonCancel"))))
      return;
    folder->Consent();
  }
  mTarget = std::move(folder);
  Folder = target;
}

void claHtmlExportThread::Event_ThreadRun() {
  winDocument* window = mWindow.data();
  if (!window || !window->Project() || Folder.isEmpty()) return;
  if (!window->QuitEdit.WaitCleared(claQuitEdit::kWaitMs)) {
    mEditPending = true;
    return;
  }
  QString staging;
  try {
    staging = mTarget->MakeStaging();
  } catch (const claFileSystemException& refusal) {
    claSiteBuild::TellRefusal(refusal.Message());
    return;
  }
  try {
    claExportTarget* target = mTarget.get();
    CreateWebsite = claSiteBuild(*window->Project(),
                                 {.folder = staging,
                                  .target = Folder,
                                  .kind = BuildKind::Export,
                                  .websiteName = QFileInfo(Folder).fileName(),
                                  .discard = [target] { target->DiscardStaging(); }},
                                 &Progress)
                        .Run()
                        .website;
  } catch (const std::bad_alloc&) {
    // Gone before the job's end says that nothing was changed, with no memory asked for.
    mTarget->DiscardStaging();
    throw;
  }
  // A cancelled build has removed its folder already; a failed one leaves half a site, which has
  // no place beside the user's files.
  if (!CreateWebsite) mTarget->DiscardStaging();
}

void claHtmlExportThread::Event_ThreadFinish() {
  if (mEditPending) {
    Host().Error(Multilingual::GetString(QStringLiteral("DocumentBuildEditPending")));
    return;
  }
  if (!CreateWebsite) {
    if (mTarget) mTarget->DiscardStaging();
    return;
  }
  CreateWebsite->ApplyToProject();
  mInstalled = mTarget->Install();
  mTarget->DiscardStaging();
  if (!mInstalled) return;
  // The site is in place without what the build could not do, and with what it built as it found
  // it (a damaged picture); the user learns what that was.
  QStringList told = CreateWebsite->Errors() + CreateWebsite->Warnings();
  if (const QString ended = mTarget->EndedText(); !ended.isEmpty()) told.append(ended);
  if (!told.isEmpty()) Host().Error(told.join(u'\n'));
  Host().RevealFolder(Folder);
  Host().SetPathLastProject(QFileInfo(Folder).absolutePath());
  // The folder's showing in a file manager is not to be relied on (a desktop may have none): the
  // window says that the export is done and where it went.
  const QString shown = QDir::toNativeSeparators(Folder);
  if (winDocument* window = mWindow.data())
    claFinishedNote::Show(*window, Multilingual::GetString(QStringLiteral("ExportFinishedMessage"), shown), Folder);
  const std::shared_ptr<claUserNotifications> notifications = Host().UserNotifications();
  if (notifications && notifications->Available()) {
    claUserNotification message;
    message.Title = Multilingual::GetString(QStringLiteral("ExportFinishedNotificationTitle"));
    message.Text = Multilingual::GetString(QStringLiteral("ExportFinishedMessage"), shown);
    message.ActionCaption = Multilingual::GetString(QStringLiteral("FinishedNoteOpenFolder"));
    message.ActionAddress = QUrl::fromLocalFile(Folder).toString();
    notifications->SendNotification(message);
  }
}
