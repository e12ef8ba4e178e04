// Opening project files and making new documents.
#include "claApplication.h"

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claFileTypes.h"
#include "claFileOpenThread.h"
#include "claOldImportThread.h"
#include "claPage.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claWindowsOneInstance.h"
#include "winDesigns.h"
#include "winDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The format version in the file's header; -1 with `error` set when the header cannot be read.
qint32 HeaderVersion(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = Multilingual::GetString(QStringLiteral("ProjectFileOpenError"), QFileInfo(path).fileName(),
                                    file.errorString());
    return -1;
  }
  try {
    claBinaryStream stream(&file);
    // Another kind of file must not be told to be of a newer version.
    if (!claProjectFile::IsHeaderText(stream.ReadPString())) {
      error = Multilingual::GetString(QStringLiteral("ProjectFileNotSolvanto"), QFileInfo(path).fileName());
      return -1;
    }
    return stream.ReadInt32();
  } catch (const std::exception& e) {
    error = Multilingual::GetString(QStringLiteral("ProjectFileDamaged"), QFileInfo(path).fileName(),
                                    QString::fromUtf8(e.what()));
    return -1;
  }
}

// `name` with the project extension, made free in `folder` by a number: "Shop.svp", "Shop 1.svp".
QString FreeProjectName(const QDir& folder, const QString& baseName) {
  const QString extension = winDocument::FileExtension(winDocument::FileType::Project);
  QString name = baseName + extension;
  // Bounded: a folder with this many copies of one design is no reason to loop for ever.
  for (int n = 1; QFileInfo::exists(folder.filePath(name)) && n < 100000; ++n)
    name = baseName + QLatin1Char(' ') + QString::number(n) + extension;
  return QFileInfo::exists(folder.filePath(name)) ? QString() : name;
}

}  // namespace

void claApplication::OpenDocumentEvent(const QString& file) {
  if (mStarted) {
    ReadFile(file);
    return;
  }
  mFileToOpen.append(file);
}

bool claApplication::InstallDesign(const QString& file) {
  const QFileInfo info(file);
  if (!Question(Multilingual::GetString(QStringLiteral("AppDesignInstallQuestion"), info.fileName()),
                Multilingual::GetString(QStringLiteral("AppDesignInstallExplanation")),
                Multilingual::GetString(QStringLiteral("AppDesignInstallButton")),
                Multilingual::GetString(QStringLiteral("ButtonCancel"))))
    return false;
  auto fail = [this, &info](const QString& reason) {
    Error(Multilingual::GetString(QStringLiteral("AppDesignInstallError"), info.fileName(), reason));
    return false;
  };
  const QDir designs(mDesignsFolder);
  if (mDesignsFolder.isEmpty() || !designs.mkpath(QStringLiteral(".")))
    return fail(QDir::toNativeSeparators(mDesignsFolder));
  const QString name = FreeProjectName(designs, info.completeBaseName());
  if (name.isEmpty()) return fail(QDir::toNativeSeparators(mDesignsFolder));
  // A copy: the user's file stays where it was, under its own name. QFile::copy writes a
  // temporary beside the target and renames it, so a failed copy leaves no half design.
  QFile source(file);
  if (!source.copy(designs.filePath(name))) return fail(source.errorString());
  // A chooser that is showing lists the new design at once.
  for (winDocument* w : winDocument::DocumentWindows())
    if (winDesigns* chooser = w->Designs) chooser->RefreshDesigns();
  return true;
}

void claApplication::SetWindowsOneInstance(std::unique_ptr<claWindowsOneInstance> guard) {
  mWindowsOneInstance = std::move(guard);
}

QString claApplication::GetNewFilenameSuggestion() {
  ++mNewFileCounter;
  return Multilingual::GetString(QStringLiteral("AppUntitledProject"), QString::number(mNewFileCounter));
}

winDocument* claApplication::NewFile() {
  auto* window = new winDocument;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->SuggestionName = GetNewFilenameSuggestion();
  // The opening makes the window's project and leaves the window blank.
  window->show();
  claProject* project = window->Project();
  if (!project) {
    // The window could not be built; its opening told the user why.
    window->close();
    return nullptr;
  }
  // A new site starts with its first page; the design chooser that timDesigns shows builds the rest.
  auto page = std::make_unique<claPage>(project, std::make_unique<claDynamicVariables>(project), project->GetId(), 0,
                                        QString());
  // The first page is the start of the site, not a change of the user's.
  page->Dyn().Assign(u"HasSubPages", true);
  const qint64 id = page->Dyn().GetInt(u"Id");
  project->Page.push_back(std::move(page));
  window->InvalidateProjectList();
  window->ShowListEntry(id);
  window->SetContentsChanged(false);
  window->SetTitle();
  window->DesignsFolder = mDesignsFolder;
  window->DesignMobile = Preferences().DesignMobile;
  window->MoreDesignsLink = Preferences().ServicesAddress + QStringLiteral("/designs/");
  connect(window, &winDocument::DesignMobileChanged, this, [this](bool value) { Preferences().DesignMobile = value; });
  connect(window, &winDocument::DesignFileChosen, this,
          [this, window](const QString& design) { ReadFile(design, true, window, 0); });
  window->timDesigns.start();
  return window;
}

winDocument* claApplication::ReadFile(const QString& file, bool asDesign, winDocument* target, qint64 autosaveId) {
  const QFileInfo info(file);
  if (!target) {
    if (winDocument* open = winDocument::WindowOfFile(info.absoluteFilePath())) {
      open->show();
      open->raise();
      open->activateWindow();
      return nullptr;
    }
  }
  // Before the header is read: opening a pipe would wait on its writer with every window frozen.
  if (const QString refusal = claProjectFile::OpenRefusal(file); !refusal.isEmpty()) {
    Host().Error(refusal);
    return nullptr;
  }
  QString error;
  const qint32 version = HeaderVersion(file, error);
  // A design file opened from elsewhere is offered for the designs folder, and only a readable
  // one of a version this program reads. One in the designs folder opens like a project, under
  // its own name.
  const bool design = !asDesign && MainTypes::Design().Matches(info.fileName());
  const bool inDesigns = !mDesignsFolder.isEmpty() && QDir::cleanPath(info.absolutePath()) ==
                                                          QDir::cleanPath(QDir(mDesignsFolder).absolutePath());
  if (design && !inDesigns && error.isEmpty() && version <= claProjectFile::kFormatVersion) {
    InstallDesign(info.absoluteFilePath());
    return nullptr;
  }
  if (version < 0 && !error.isEmpty()) {
    Host().Error(error);
    return nullptr;
  }
  if (version > claProjectFile::kFormatVersion) {
    Host().Error(Multilingual::GetString(QStringLiteral("AppOpenHigerVersionError"), info.fileName()));
    return nullptr;
  }

  winDocument* window = target;
  if (!window) {
    for (winDocument* w : winDocument::DocumentWindows()) {
      if (w->File.isEmpty() && w->BlankWindow) {
        window = w;
        // Its chooser gives way: cancelled, but the window stays for the file.
        if (winDesigns* chooser = w->Designs) {
          chooser->DontCloseParent = true;
          chooser->Action(chooser->CancelButton());
        }
        break;
      }
    }
  }
  if (!window) {
    window = new winDocument;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Shown by the load job once the file was read; a failed read closes it unseen.
  }
  if (autosaveId >= 1) window->AutosaveId = autosaveId;

  if (!asDesign) {
    // The next Open dialog starts here, unless the file lies in one of the program's own folders
    // (the autosave copies).
    QDir parent = info.absoluteDir();
    const QString parentPath = QDir::toNativeSeparators(parent.absolutePath());
    if (parent.cdUp()) {
      const QString prefFolder = Preferences().PrefFolder;
      const bool own = !prefFolder.isEmpty() &&
                       QDir::cleanPath(parent.absolutePath()) == QDir::cleanPath(QDir(prefFolder).absolutePath());
      if (!own) SetPathLastProject(parentPath);
    }
  }
  if (version <= 1)
    claOldImportThread::Open(info.absoluteFilePath(), asDesign, window);
  else
    claFileOpenThread::Open(info.absoluteFilePath(), asDesign, window);
  return window;
}
