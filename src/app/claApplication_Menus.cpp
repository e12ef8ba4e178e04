// The menu commands that need no document: they are asked last, after the focused control and
// the window (claMenuBar's routing), on every window's bar.
#include "claApplication.h"

#include "Multilingual.h"
#include "claControlServices.h"
#include "claMenuBar.h"
#include "claNews.h"
#include "claSearchForUpdates.h"
#include "claWindowMenuWindow.h"
#include "winAbout.h"
#include "winDocument.h"
#include "winFind.h"
#include "winHelp.h"
#include "winPreferences.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>

void claApplication::AddMenuHandlers() {
  auto bind = [](const char* name, std::function<bool()> handler) {
    claMenuBar::SetApplicationHandler(QString::fromLatin1(name), std::move(handler));
  };
  // Each document window is asked once; see Quit.
  bind("FileQuit", [this] {
    Quit();
    return true;
  });
  bind("FileNew", [this] {
    NewFile();
    return true;
  });
  bind("FileOpen", [this] {
    const QString folder = claControlServices::StartFolder(PathLastProject(), false);
    const QString file =
        QFileDialog::getOpenFileName(claWindowMenuWindow::FrontmostWindow(), QString(), folder, OpenFileFilter());
    if (!file.isEmpty()) ReadFile(file);
    return true;
  });
  bind("EditPreferences", [] {
    winPreferences::ShowShared();
    return true;
  });
  // Both items are hidden at every enabling pass; their shortcuts still reach these handlers.
  bind("EditFind", [] {
    winFind::ShowShared();
    return true;
  });
  bind("EditFindagain", [] { return true; });
  // The program's own help page, read in its help window: help needs no network.
  bind("HelpHelp", [] {
    winHelp::ShowShared();
    return true;
  });
  bind("HelpTrevaluxSupport", [this] { return OpenHelpAddress(QStringLiteral("HelpSupportUrl"), false); });
  bind("HelpAppManual", [this] { return OpenHelpAddress(QStringLiteral("HelpManualUrl"), true); });
  bind("HelpAppTutorial", [this] { return ShowHelpTutorial(); });
  bind("HelpAppNews", [this] { return OpenHelpAddress(QStringLiteral("HelpNewsUrl"), true); });
  bind("HelpReleaseNotes", [this] { return ShowReleaseNotes(); });
  bind("HelpAboutApp", [this] {
    winAbout::ShowShared(*this);
    return true;
  });
  bind("HelpTrevaluxNews", [this] {
    TrevaluxNews();
    return true;
  });
  bind("HelpSearchForUpdates", [this] {
    new claSearchForUpdates(true, this);
    return true;
  });
  bind("HelpSolvantoMarsk", [this] {
    if (!OpenWebAddress(CommunityAddress)) Inform(Multilingual::GetString(QStringLiteral("AppCommunityUnavailable")));
    return true;
  });
  bind("WindowMinimize", [this] { return WindowMinimize(); });
  bind("WindowZoom", [this] { return WindowZoom(); });
  bind("WindowBringAllToFront", [this] { return WindowBringAllToFront(); });
}

bool claApplication::ShowHelpTutorial() {
  return OpenHelpAddress(QStringLiteral("HelpTutorialUrl"), true) || OpenWebAddress(TutorialAddress + HelpUrlSuffix);
}

QString claApplication::OpenFileFilter() {
  // The extensions carry their dot already.
  return QStringLiteral("Solvanto (*%1 *%2)")
      .arg(winDocument::FileExtension(winDocument::FileType::Project),
           winDocument::FileExtension(winDocument::FileType::Design));
}

bool claApplication::OpenHelpAddress(const QString& key, bool withSuffix) {
  const QString text = Multilingual::GetString(key).trimmed();
  // A language file without the key answers the key itself or nothing.
  if (text.isEmpty() || text == key) return false;
  return OpenWebAddress(withSuffix ? text + HelpUrlSuffix : text);
}

void claApplication::Inform(const QString& text) {
  if (ShowInformation) {
    ShowInformation(text);
    return;
  }
  QMessageBox::information(claWindowMenuWindow::FrontmostWindow(), GetAppName(false), text);
}

void claApplication::TrevaluxNews() {
  // Opens the window at once; the object asks nothing and is done.
  const claNews shown(true);
}

bool claApplication::OpenWebAddress(const QString& address) {
  if (address.trimmed().isEmpty()) return false;
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
    return false;
  if (OpenAddress)
    OpenAddress(url);
  else
    QDesktopServices::openUrl(url);
  return true;
}

bool claApplication::ShowReleaseNotes() {
  // HTML, which every desktop opens (in the browser); an RTF file often has no program for it.
  static const QString kName = QStringLiteral("releaseNotes.html");
  const QString language = Multilingual::LanguageFolder();
  QFile source(QDir(language).filePath(kName));
  if (language.isEmpty() || !source.open(QIODevice::ReadOnly)) {
    Beep();
    return true;
  }
  QByteArray content = source.readAll();
  static const QRegularExpression marker(QStringLiteral("\\{currentBuild\\}"),
                                         QRegularExpression::CaseInsensitiveOption);
  // Latin-1 maps every byte to one character and back, so the file's own encoding passes through.
  QString text = QString::fromLatin1(content);
  text.replace(marker, QString::number(GetNonReleaseVersion()));
  content = text.toLatin1();
  QSaveFile target(QDir(TempFolder()).filePath(kName));
  if (TempFolder().isEmpty() || !target.open(QIODevice::WriteOnly) || target.write(content) != content.size() ||
      !target.commit()) {
    Beep();
    return true;
  }
  const QUrl file = QUrl::fromLocalFile(target.fileName());
  if (OpenAddress)
    OpenAddress(file);
  else
    QDesktopServices::openUrl(file);
  return true;
}

bool claApplication::WindowMinimize() {
  for (QWidget* window : claWindowMenuWindow::WindowsFrontToBack())
    if (claMenuBar::TakesWindowCommands(window)) window->showMinimized();
  return true;
}

bool claApplication::WindowZoom() {
  for (QWidget* window : claWindowMenuWindow::WindowsFrontToBack()) {
    if (!claMenuBar::TakesWindowCommands(window)) continue;
    // Zoom toggles, as a window's zoom button does.
    if (window->isMaximized())
      window->showNormal();
    else
      window->showMaximized();
    break;
  }
  return true;
}

bool claApplication::WindowBringAllToFront() {
  const QList<QWidget*> windows = claWindowMenuWindow::WindowsFrontToBack();
  // Back to front, so the window that was in front ends in front again.
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    QWidget* window = *it;
    if (!claMenuBar::TakesWindowCommands(window)) continue;
    if (window->isMinimized()) window->showNormal();
    window->raise();
  }
  if (!windows.isEmpty() && claMenuBar::TakesWindowCommands(windows.first())) windows.first()->activateWindow();
  return true;
}
