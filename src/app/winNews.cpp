/*
 * Keeps the news view on one site and sends other links out. Load gives an address to the view;
 * NewsPage puts main-frame navigations to htmNews_CancelLoad, which lets those under the news
 * prefix through and passes the rest to HandOver. Links that ask for a new window take the same
 * route through a short-lived Catcher page. Without the web engine there is no view, and Load
 * hands its address straight to HandOver.
 */
#include "winNews.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claNews.h"
#include "claWebEngineRoom.h"

#include <QLabel>
#include <QUrl>

#ifdef SOLVANTO_WEBENGINE
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

QPointer<winNews> winNews::sShared;

#ifdef SOLVANTO_WEBENGINE
namespace {
// Decides every navigation of the news view's main frame by the window's link rule.
class NewsPage : public QWebEnginePage {
 public:
  NewsPage(winNews* window, QObject* parent) : QWebEnginePage(parent), mWindow(window) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Frames embedded in a news page load freely; under the link rule, a frame from another host
    // would open in the user's browser by itself.
    if (!isMainFrame) return true;
    return mWindow ? mWindow->htmNews_CancelLoad(url) : false;
  }
  // A link that asks for a new window is judged like any other; the new window never opens.
  QWebEnginePage* createWindow(WebWindowType) override { return new Catcher(mWindow, this); }

 private:
  // createWindow is not told the address, so this page poses as the new window until its first
  // navigation request brings it. A news address then loads in the existing window.
  class Catcher : public QWebEnginePage {
   public:
    Catcher(winNews* window, QObject* parent) : QWebEnginePage(parent), mWindow(window) {}

   protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
      if (mWindow && mWindow->htmNews_CancelLoad(url)) mWindow->Load(url.toString());
      // Deferred, because the engine is still inside a call on this page.
      deleteLater();
      return false;
    }

   private:
    QPointer<winNews> mWindow;
  };
  QPointer<winNews> mWindow;
};
}  // namespace
#endif

winNews::winNews(QWidget* parent) : claWindowMenuWindow(parent) {
  setObjectName(QStringLiteral("winNews"));
  SetClosesOnEscape(true);
  setWindowTitle(QStringLiteral("Trevalux News"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(500, 300);
  setMaximumSize(32000, 32000);
  resize(830, 600);
#ifdef SOLVANTO_WEBENGINE
  // The engine ends the process when a thread is refused: without room for its threads the window
  // says why instead.
  if (QString reason; !claWebEngineRoom::Enough(0, &reason)) {
    auto* why = new QLabel(reason, this);
    why->setWordWrap(true);
    why->setMargin(20);
    setCentralWidget(why);
    AddFileCloseItem();
    // mView stays null from here on, which is why Load tests it.
    return;
  }
  mView = new QWebEngineView(this);
  claWebEngineRoom::ViewMade();
  mView->setObjectName(QStringLiteral("htmNews"));
  auto* page = new NewsPage(this, mView);
  mView->setPage(page);
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
        info.errorDomain() != QWebEngineLoadingInfo::NoErrorDomain)
      htmNews_Error(info.errorString());
  });
  setCentralWidget(mView);
#endif
  AddFileCloseItem();
}

winNews::~winNews() = default;

winNews* winNews::Shared() {
  // Loads nothing itself: a new window stays blank until Load is called.
  if (!sShared) sShared = new winNews;
  sShared->show();
  sShared->raise();
  sShared->activateWindow();
  return sShared;
}

void winNews::Event_Open() { setWindowTitle(Multilingual::GetString(QStringLiteral("NewsTitle"))); }

void winNews::Load(const QString& address) {
  show();
  raise();
  activateWindow();
  mLastLoaded = address;
#ifdef SOLVANTO_WEBENGINE
  if (mView) mView->setUrl(QUrl(address));
#else
  HandOver(QUrl(address));
#endif
}

bool winNews::IsNewsAddress(const QUrl& address, const QUrl& prefix) {
  if (!address.isValid() || !prefix.isValid() || prefix.host().isEmpty()) return false;
  if (address.scheme().compare(prefix.scheme(), Qt::CaseInsensitive) != 0) return false;
  if (address.host().compare(prefix.host(), Qt::CaseInsensitive) != 0) return false;
  // The schemes are equal by now, so one default serves both sides: an https address with port 443
  // written out matches a prefix without a port, one with 8443 does not.
  const int defaultPort = prefix.scheme().compare(u"http", Qt::CaseInsensitive) == 0 ? 80 : 443;
  if (address.port(defaultPort) != prefix.port(defaultPort)) return false;
  if (!address.userInfo().isEmpty()) return false;
  return address.path().startsWith(prefix.path(), Qt::CaseInsensitive);
}

bool winNews::HandOver(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  if (scheme == u"mailto") {
    if (App().OpenAddress)
      App().OpenAddress(address);
    else
      App().OpenUrl(address);
    // Counts as gone out whatever the call did; for web addresses the answer is OpenWebAddress's
    // own.
    return true;
  }
  if (scheme == u"http" || scheme == u"https") return App().OpenWebAddress(address.toString());
  return false;
}

bool winNews::htmNews_CancelLoad(const QUrl& address) {
  if (IsNewsAddress(address, QUrl(claNews::NewsPrefix()))) return true;
  // The answer is ignored: whether or not something opened, the view must not follow the link.
  HandOver(address);
  return false;
}

void winNews::htmNews_Error(const QString& message) {
  App().Error(Multilingual::GetString(QStringLiteral("NewsConnectionError"), message));
}
