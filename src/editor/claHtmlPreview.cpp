#include "claHtmlPreview.h"

#include "claHost.h"
#include "claUserInterface.h"
#include "claWebEngineRoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedLayout>

#ifdef SOLVANTO_WEBENGINE
#include <QLoggingCategory>
#include <QMutex>
#include <QQuickWidget>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#endif

namespace {

bool IsEmptyPage(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  const QString empty = claHtmlPreview::EmptyPage();
  return (!empty.isEmpty() && QFileInfo(url.toLocalFile()) == QFileInfo(empty)) ||
         url.path().endsWith(QStringLiteral("/emptyPreview/index.html"));
}

// The title of a local page as the web view would give it: the text of its title element.
QString TitleOfFile(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression title(QStringLiteral("<title[^>]*>([^<]*)</title>"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = title.match(QString::fromUtf8(in.read(64 * 1024)));
  return match.hasMatch() ? match.captured(1).simplified() : QString();
}

#ifdef SOLVANTO_WEBENGINE
// A page the preview asked to open in a new window: its address goes to the system's browser and
// the page itself never loads.
class NewWindowPage : public QWebEnginePage {
 public:
  // In the opener's profile: the engine hands a new window's contents only to a page of the same one.
  NewWindowPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    Host().OpenUrl(url);
    deleteLater();
    return false;
  }
};

Q_LOGGING_CATEGORY(lcPreview, "solvanto.preview")

class PreviewPage : public QWebEnginePage {
 public:
  PreviewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (url.scheme() == u"mailto") {
      Host().OpenUrl(url);
      return false;
    }
    return true;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowPage(profile(), this); }
  // A previewed page's alert shows its text as the program's own message box, which tests answer;
  // the engine's dialog would name the page's address as its title.
  void javaScriptAlert(const QUrl&, const QString& message) override { Host().UserInterface().ShowError(message); }
};
#endif

}  // namespace

#ifdef SOLVANTO_WEBENGINE
// A previewed site is the user's own pages with their code items and the scripts of others: it may
// read the files of the folder it was built into, and no other file of the machine. Called on the
// web engine's IO thread.
class claHtmlPreview::FolderGuard : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void SetFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QMutexLocker lock(&mMutex);
    mFolder = canonical;
  }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile()) return;
    QString folder;
    {
      QMutexLocker lock(&mMutex);
      folder = mFolder;
    }
    const QFileInfo file(url.toLocalFile());
    // A file not there yet has no canonical path: judge it by its folder.
    QString path = file.canonicalFilePath();
    if (path.isEmpty()) path = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'))) return;
    qCWarning(lcPreview) << "The preview may not read" << url.toString();
    info.block(true);
  }

 private:
  QMutex mMutex;
  QString mFolder;
};

#endif

claHtmlPreview::claHtmlPreview(QWidget* parent) : QWidget(parent), mLabel(new QLabel(this)) {
  mLayout = new QStackedLayout(this);
  mLabel->setAlignment(Qt::AlignCenter);
  mLayout->addWidget(mLabel);
#ifdef SOLVANTO_WEBENGINE
  // The web view draws through a Quick widget, which needs its window's native surface to be of
  // the kind the scene graph renders to. Joining a window that is already shown, it makes Qt
  // destroy the window's native window and make another, and the keys and clicks queued for the
  // old one are lost. A Quick widget of the same kind from the start, never shown, fixes the
  // surface before the window is first shown; it costs no engine and no graphics context.
  mSurface = new QQuickWidget(this);
  mSurface->setObjectName(QStringLiteral("preSurface"));
  mSurface->setAttribute(Qt::WA_DontShowOnScreen);
  mSurface->hide();
#endif
}

claHtmlPreview::~claHtmlPreview() {
#ifdef SOLVANTO_WEBENGINE
  // The view's page, and the pages it opened for new windows, must go before their profile.
  delete mView;
  mView = nullptr;
#endif
}

QString claHtmlPreview::EmptyPage() {
  const QDir data = Host().DataFolder();
  if (data.path().isEmpty() || data.path() == u".") return {};
  return data.filePath(QStringLiteral("emptyPreview/index.html"));
}

void claHtmlPreview::showEvent(QShowEvent* event) {
  MakeView();
  QWidget::showEvent(event);
}

void claHtmlPreview::MakeView() {
#ifdef SOLVANTO_WEBENGINE
  if (mView) return;
  // Without room for the engine's threads the pane stays a label that says why (the preview's
  // command refuses before it gets here).
  if (QString reason; !claWebEngineRoom::Enough(0, &reason)) {
    mLabel->setText(reason);
    mLabel->setWordWrap(true);
    return;
  }
  mView = new QWebEngineView(this);
  claWebEngineRoom::ViewMade();
  // Off the record (no storage name). It outlives the pages: the destructor removes the view first.
  auto* profile = new QWebEngineProfile(this);
  mGuard = new FolderGuard(profile);
  profile->setUrlRequestInterceptor(mGuard);
  if (!mFile.isEmpty()) mGuard->SetFolder(QFileInfo(mFile).absolutePath());
  mView->setPage(new PreviewPage(profile, mView));
  connect(mView, &QWebEngineView::loadFinished, this, [this](bool) {
    const QUrl url = mView->url();
    if (!mRequested.isEmpty()) {
      // A fresh view can drop a page asked for while its first page still loads (the empty page
      // each preview starts with), and would show that one for good: the page is asked again,
      // once, when another finished in its stead.
      if (url != mRequested && !mRequestedAgain) {
        mRequestedAgain = true;
        mView->load(mRequested);
        return;
      }
      mRequested.clear();
    }
    Loaded(url);
  });
  connect(mView, &QWebEngineView::titleChanged, this, [this](const QString& title) {
    // A page without a title of its own is titled by its address.
    const QUrl url = mView->url();
    const bool none = title.isEmpty() || title == url.toString() || title == url.toString(QUrl::RemoveScheme) ||
                      title == url.fileName() || IsEmptyPage(url);
    Q_EMIT TitleChanged(none ? QString() : title);
  });
  mLayout->addWidget(mView);
  mLayout->setCurrentWidget(mView);
  if (!mFile.isEmpty()) Request(mFile);
#endif
}

void claHtmlPreview::Request(const QString& file) {
#ifdef SOLVANTO_WEBENGINE
  mRequested = QUrl::fromLocalFile(file);
  mRequestedAgain = false;
  mView->load(mRequested);
#else
  Q_UNUSED(file);
#endif
}

void claHtmlPreview::LoadPage(const QString& file) {
  mFile = file;
  Q_EMIT PageLoaded(file);
#ifdef SOLVANTO_WEBENGINE
  if (mGuard) mGuard->SetFolder(QFileInfo(file).absolutePath());
  if (mView) {
    Request(file);
    return;
  }
#endif
  mLabel->setText(QDir::toNativeSeparators(file));
  mHistory.append(file);
  if (mHistory.size() > kHistoryCapacity) mHistory.remove(0, mHistory.size() - kHistoryCapacity);
  Loaded(QUrl::fromLocalFile(file));
  Q_EMIT TitleChanged(IsEmptyPage(QUrl::fromLocalFile(file)) ? QString() : TitleOfFile(file));
}

void claHtmlPreview::Loaded(const QUrl& url) {
  if (IsEmptyPage(url)) {
    Q_EMIT SetPath(QString());
    // The empty page starts each preview: nothing before it is a page to go back to.
    ResetHistory();
  } else if (url.toString().startsWith(QStringLiteral("file:///"))) {
    // The first page of a preview: the empty page before it is no page to go back to.
    if (PreviousIsEmptyPage()) ResetHistory();
    Q_EMIT SetPath(url.toString());
  }
}

bool claHtmlPreview::PreviousIsEmptyPage() const {
#ifdef SOLVANTO_WEBENGINE
  if (mView) return mView->history()->canGoBack() && IsEmptyPage(mView->history()->backItem().url());
#endif
  return mHistory.size() > 1 && IsEmptyPage(QUrl::fromLocalFile(mHistory[mHistory.size() - 2]));
}

bool claHtmlPreview::CanGoBack() const {
#ifdef SOLVANTO_WEBENGINE
  if (mView) return mView->history()->canGoBack();
#endif
  return mHistory.size() > 1;
}

void claHtmlPreview::GoBack() {
#ifdef SOLVANTO_WEBENGINE
  if (mView) {
    mView->back();
    return;
  }
#endif
  if (mHistory.size() < 2) return;
  mHistory.removeLast();
  mFile = mHistory.last();
  mLabel->setText(QDir::toNativeSeparators(mFile));
  Q_EMIT PageLoaded(mFile);
  Loaded(QUrl::fromLocalFile(mFile));
}

void claHtmlPreview::ResetHistory() {
#ifdef SOLVANTO_WEBENGINE
  if (mView) {
    mView->history()->clear();
    return;
  }
#endif
  mHistory.clear();
  if (!mFile.isEmpty()) mHistory.append(mFile);
}

QWidget* claHtmlPreview::ViewWidget() const {
#ifdef SOLVANTO_WEBENGINE
  return mView;
#else
  return nullptr;
#endif
}

const QStringList& claHtmlPreview::WebEditCommands() {
  static const QStringList names{QStringLiteral("EditCut"), QStringLiteral("EditCopy"), QStringLiteral("EditPaste"),
                                 QStringLiteral("EditClear"), QStringLiteral("EditSelectAll")};
  return names;
}

bool claHtmlPreview::RunWebEditCommand(QWebEngineView* view, const QString& name) {
#ifdef SOLVANTO_WEBENGINE
  if (!view) return false;
  static const struct {
    const char* name;
    QWebEnginePage::WebAction action;
  } kActions[] = {{"EditCut", QWebEnginePage::Cut},
                  {"EditCopy", QWebEnginePage::Copy},
                  {"EditPaste", QWebEnginePage::Paste},
                  {"EditSelectAll", QWebEnginePage::SelectAll}};
  for (const auto& a : kActions)
    if (name.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0) {
      view->triggerPageAction(a.action);
      return true;
    }
  // The engine has no page action that deletes the selection; the page's own command does.
  if (name.compare(u"EditClear", Qt::CaseInsensitive) == 0) {
    view->page()->runJavaScript(QStringLiteral("document.execCommand('delete');"), QWebEngineScript::ApplicationWorld);
    return true;
  }
#else
  (void)view;
  (void)name;
#endif
  return false;
}
