#pragma once

#include "claWindowMenuWindow.h"

#include <QPointer>
#include <QString>

class QUrl;
class QWebEngineView;

// The maker's news page in a web view. Pages of the news site stay in the window; a link
// elsewhere goes to the desktop's program for it (only web and mail addresses), and the page
// shown so far stays. There is at most one window; it opens at 830 x 600 whatever size other
// windows remember.
class winNews : public claWindowMenuWindow {
  Q_OBJECT
 public:
  explicit winNews(QWidget* parent = nullptr);
  ~winNews() override;

  // The open news window, or a new one, shown and brought to the front.
  static winNews* Shared();
  // Shows the window and loads `address` in place of the page shown.
  void Load(const QString& address);

  QWebEngineView* htmNews() const { return mView; }

  // Whether `address` belongs to the news site under `prefix` (scheme, host and port compared as
  // parsed, letter case ignored, the path compared as a prefix): only these load in the window.
  static bool IsNewsAddress(const QUrl& address, const QUrl& prefix);
  // A link away from the news site: web and mail addresses go to the desktop; anything else (a
  // file, a custom scheme a page could launch) opens nothing. Answers whether it went out.
  static bool HandOver(const QUrl& address);

  // What the view is told to load, and what a link that left the site was (tests).
  QString LastLoaded() const { return mLastLoaded; }

  // A link the page is about to follow: true when the window loads it.
  bool htmNews_CancelLoad(const QUrl& address);
  // The page could not be loaded: told with the view's reason; the window stays.
  void htmNews_Error(const QString& message);

 protected:
  void Event_Open() override;
  bool Event_DontRememberSize() override { return true; }

 private:
  static QPointer<winNews> sShared;
  QWebEngineView* mView = nullptr;
  QString mLastLoaded;
};
