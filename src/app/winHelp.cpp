#include "winHelp.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claWebEngineRoom.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

QPointer<winHelp> winHelp::sShared;

winHelp::winHelp(QWidget* parent) : claWindowMenuWindow(parent) {
  setObjectName(QStringLiteral("winHelp"));
  SetClosesOnEscape(true);
  setMinimumSize(500, 64);
  setMaximumSize(1000, 32000);
#ifdef SOLVANTO_WEBENGINE
  // The engine ends the process when a thread is refused: without room for its threads the window
  // says why instead.
  if (QString reason; !claWebEngineRoom::Enough(0, &reason)) {
    auto* why = new QLabel(reason, this);
    why->setWordWrap(true);
    why->setMargin(20);
    setCentralWidget(why);
    resize(700, 500);
    AddFileCloseItem();
    return;
  }
  mView = new QWebEngineView(this);
  claWebEngineRoom::ViewMade();
  mView->setObjectName(QStringLiteral("htmContent"));
  setCentralWidget(mView);
  connect(mView, &QWebEngineView::titleChanged, this, [this](const QString& title) { setWindowTitle(title); });
  // The request is answered here and dropped: no new window, and no state that could send a later
  // load of this view elsewhere.
  connect(mView->page(), &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    if (!OpensOutside(url)) return;
    if (App().OpenAddress)
      App().OpenAddress(url);
    else
      QDesktopServices::openUrl(url);
  });
  connect(mView->page(), &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
    // A load the user or the page stopped is no error of the connection.
    if (info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain) return;
    // Some failures come without words; the address and the engine's number still say which.
    QString why = info.errorString();
    if (why.isEmpty()) why = QStringLiteral("%1 (%2)").arg(info.url().toDisplayString()).arg(info.errorCode());
    App().Error(Multilingual::GetString(QStringLiteral("HelpConnectionError"), why));
  });
#else
  mBrowser = new QTextBrowser(this);
  mBrowser->setObjectName(QStringLiteral("htmContent"));
  mBrowser->setOpenExternalLinks(false);
  setCentralWidget(mBrowser);
#endif
  resize(700, 500);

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

QUrl winHelp::HelpAddress(const QDir& dataFolder, const QString& language, const QString& suffix) {
  const QString text = Multilingual::GetString(QStringLiteral("HelpHelpUrl")).trimmed();
  const QUrl web(text + suffix, QUrl::StrictMode);
  const QString scheme = web.scheme().toLower();
  if (web.isValid() && !web.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
    return web;
  // A page of the data folder, named by its path there; the name may not climb out of it.
  if (!text.isEmpty() && web.scheme().isEmpty() && !text.contains(QStringLiteral("..")) && !QDir::isAbsolutePath(text)) {
    const QFileInfo page(dataFolder.filePath(text));
    if (page.isFile() && page.isReadable()) return QUrl::fromLocalFile(page.absoluteFilePath());
  }
  const QString shipped = HelpPage(dataFolder, language);
  return shipped.isEmpty() ? QUrl() : QUrl::fromLocalFile(shipped);
}

bool winHelp::OpensOutside(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid()) return false;
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void winHelp::Load(const QUrl& address) {
#ifdef SOLVANTO_WEBENGINE
  if (mView) mView->load(address);
#else
  mBrowser->setSource(address);
#endif
}

bool winHelp::ShowShared() {
  const bool fresh = !sShared;
  const QUrl address = HelpAddress(App().DataFolder(), App().Language(), App().HelpUrlSuffix);
  if (fresh && address.isEmpty()) {
    App().Beep();
    return false;
  }
  winHelp* window = Shared();
  if (fresh) window->Load(address);
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

void winHelp::Event_Open() { setWindowTitle(Multilingual::GetString(QStringLiteral("HelpTitle"))); }

void winHelp::Event_Close() {
  // Closed is gone, although the object goes a moment later: the next Help > Help makes a new
  // window on the help address.
  if (sShared == this) sShared = nullptr;
}
