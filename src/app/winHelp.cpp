#include "winHelp.h"

#include "Multilingual.h"
#include "claApplication.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

QPointer<winHelp> winHelp::sShared;

winHelp::winHelp(QWidget* parent) : claWindowMenuWindow(parent) {
  setObjectName(QStringLiteral("winHelp"));
  mBrowser = new QTextBrowser(this);
  mBrowser->setObjectName(QStringLiteral("hvwHelp"));
  // Every link goes through FollowLink: the page is data, and a link in it must not open a file
  // or a scheme the user did not ask for.
  mBrowser->setOpenLinks(false);
  mBrowser->setOpenExternalLinks(false);
  connect(mBrowser, &QTextBrowser::anchorClicked, this, &winHelp::FollowLink);
  setCentralWidget(mBrowser);
  resize(640, 560);

  // The menu bar lives in the main window on this desktop, so this window carries its own File >
  // Close item (its shortcut), handled by the base like every Window-menu window's.
  AddFileCloseItem();
}

winHelp::~winHelp() = default;

winHelp* winHelp::Shared() {
  if (!sShared) sShared = new winHelp;
  return sShared;
}

QString winHelp::HelpPage(const QDir& dataFolder, const QString& language) {
  const QDir help(dataFolder.filePath(QStringLiteral("Help")));
  for (const QString& code : {language.toLower(), QStringLiteral("en")}) {
    // A code is a folder name's part, but it is still checked before it becomes a file name.
    if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('.'))) continue;
    const QFileInfo page(help.filePath(code + QStringLiteral(".html")));
    if (page.isFile() && page.isReadable()) return page.absoluteFilePath();
  }
  return {};
}

bool winHelp::ShowShared() {
  const QString page = HelpPage(App().DataFolder(), App().Language());
  if (page.isEmpty()) {
    App().Beep();
    return false;
  }
  winHelp* window = Shared();
  window->mFolder = QFileInfo(page).absolutePath();
  window->mBrowser->setSource(QUrl::fromLocalFile(page));
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

void winHelp::Event_Open() { setWindowTitle(Multilingual::GetString(QStringLiteral("HelpTitle"))); }

void winHelp::FollowLink(const QUrl& link) {
  if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https")) {
    App().OpenWebAddress(link.toString());
    return;
  }
  const QUrl target = mBrowser->source().resolved(link);
  if (!target.isLocalFile()) return;
  const QFileInfo file(target.toLocalFile());
  if (!file.isFile() || file.canonicalPath() != QFileInfo(mFolder).canonicalFilePath()) return;
  mBrowser->setSource(target);
}
