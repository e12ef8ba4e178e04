#include "claHtmlPreviewThread.h"

#include "Multilingual.h"
#include "claCodeTextArea.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claException.h"
#include "claHost.h"
#include "claHtmlPreview.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "winDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QStringDecoder>

namespace {

// Whether `folder` is a build folder of this program run, which a new build may delete. A window
// keeps its folder's path for a whole run; a path that no longer lies in the run's temporary folder
// must not take anything else with it.
bool IsOwnBuildFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QString temp = Host().TempFolder();
  if (temp.isEmpty()) return false;
  const QFileInfo info(folder);
  return info.isDir() && !info.isSymLink() && info.absolutePath() == QFileInfo(temp).absoluteFilePath() &&
         info.fileName().startsWith(QStringLiteral("website_preview_"));
}

}  // namespace

claHtmlPreviewThread::claHtmlPreviewThread(winDocument* document, const QString& caption, bool preview)
    : claPerformThread(document, caption), Preview(preview), mWindow(document) {}

claHtmlPreviewThread::~claHtmlPreviewThread() = default;

claPage* claHtmlPreviewThread::PageToShow(const winDocument& document, claPage* shown) {
  claProject* project = document.Project();
  if (!project) return nullptr;
  if (shown) {
    const claDynamicVariables& d = shown->Dyn();
    if ((d.GetInt(u"Parent") > 0 || d.GetInt(u"Id") == 1) && d.GetString(u"Alias").isEmpty() &&
        !d.GetBool(u"IsExternalMenuLink"))
      return shown;
  }
  return project->Page.size() > 1 ? project->Page[1].get() : nullptr;
}

void claHtmlPreviewThread::Event_ThreadRun() {
  winDocument* window = mWindow.data();  // the window stays open while its job runs
  if (!window || !window->Project()) return;
  if (!window->QuitEdit.WaitCleared(claQuitEdit::kWaitMs)) {
    mEditPending = true;
    return;
  }
  // Only a folder this program run made for a build goes; a failure to delete it is no reason not
  // to build, it goes with the run's temporary folder at quit.
  if (IsOwnBuildFolder(window->PreviewFolder)) QDir(window->PreviewFolder).removeRecursively();

  // Made here, under a name nobody uses, so that no earlier files mix into this build.
  try {
    mFolder = claCreateWebsite::MakeTemporaryBuildFolder(QStringLiteral("website_preview_"), 7);
  } catch (const claFileSystemException& refusal) {
    claSiteBuild::TellRefusal(refusal.Message());
    return;
  }
  claProject& project = *window->Project();
  // The code view shows one page's code as the build generates it and places the snippets itself:
  // without a page of its own it shows the start page, which is then the one built.
  claPage* only = Page;
  if (!Preview && !only && project.Page.size() > 1) only = project.Page[1].get();
  claSiteBuild::Result built =
      claSiteBuild(project, {.folder = mFolder, .kind = Preview ? BuildKind::Preview : BuildKind::CodeView, .only = only},
                   &Progress)
          .Run();
  c = std::move(built.website);
  // A refused build leaves nothing on the disk that refused it, not even its empty folder.
  if (built.ending == claSiteBuild::Ending::Refused) {
    QDir(mFolder).removeRecursively();
    mFolder.clear();
  }
}

void claHtmlPreviewThread::Event_ThreadFinish() {
  winDocument* window = mWindow.data();
  if (!window) return;
  if (!mFolder.isEmpty()) window->PreviewFolder = mFolder;
  if (mEditPending) {
    Host().Error(Multilingual::GetString(QStringLiteral("DocumentBuildEditPending")));
    return;
  }
  if (!c) return;
  c->ApplyToProject();

  // The code view shows the page that was built for it; a preview the page the editor shows.
  claPage* shown = Page ? Page : window->canEditor ? window->canEditor->Page() : nullptr;
  claPage* page = PageToShow(*window, shown);
  if (!page) return;
  // The build writes a page's file only when its rules let it build the page; asking for the file
  // of another page would show nothing or an older file.
  QString file;
  try {
    file = c->GetFileOfPage(page);
  } catch (const claException&) {
    file.clear();  // a name the build refused: the page has no file either
  }
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    Host().Error(Multilingual::GetString(QStringLiteral("DocumentBuildPageNotBuilt"), page->Dyn().GetString(u"Name")));
    return;
  }

  if (External) {
    Host().OpenUrl(QUrl::fromLocalFile(file));
    mShownFile = file;
    return;
  }
  if (window->pagMain && window->pagMain->currentIndex() == 1 && window->txtCode) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
      Host().Error(Multilingual::GetString(QStringLiteral("DocumentBuildPageNotBuilt"), page->Dyn().GetString(u"Name")));
      return;
    }
    // Read in the encoding the build wrote it in; the view holds single line ends, as the code
    // snippets were cut from it.
    QStringDecoder decode(c->Project->GetCodeFileEncoding());
    QString text = decode(in.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    claCodeTextArea& view = *window->txtCode;
    view.Page = page;
    view.SetText(text);
    window->timScrollCode.start();
    view.LockModified = false;
    window->EnableCodeButtons();
    mShownFile = file;
    return;
  }
  if (window->htmPreview) {
    window->htmPreview->LoadPage(file);
    mShownFile = file;
    // Shift held at the end: the folder of the page as well, for a look at the files.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
      Host().RevealFolder(QFileInfo(file).absolutePath());
  }
}
