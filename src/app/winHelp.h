#pragma once

#include "claWindowMenuWindow.h"

#include <QDir>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebEngineView;
class QTextBrowser;

// The help window: a web view on the help address of the interface language ("HelpHelpUrl" of
// the language file). The address may be a web address, or the name of a page in the data
// folder ("Help/en.html"), so that help works without a network. The title follows the page. A
// page's request for a new window opens that request's own address in the user's browser, and
// only when it is an http, https or mailto address; nothing of the request outlives it. A load
// that fails tells the user why. There is at most one; ShowShared (Help > Help) brings it to the
// front without reloading.
class winHelp : public claWindowMenuWindow {
  Q_OBJECT
 public:
  explicit winHelp(QWidget* parent = nullptr);
  ~winHelp() override;

  // The open help window, or a new one.
  static winHelp* Shared();
  static winHelp* Open() { return sShared.data(); }
  // Shows the shared window and brings it to the front; a new one loads the help address. Without
  // an address to load it beeps and opens nothing; answers whether it opened.
  static bool ShowShared();

  // The help page of `dataFolder` for the language code `language` ("en", "de"): "Help/<code>.html",
  // else the English one; empty when neither is there.
  static QString HelpPage(const QDir& dataFolder, const QString& language);
  // What the window loads: the language file's "HelpHelpUrl" followed by `suffix` when it is an
  // http(s) address; a page of the data folder when it names one that is there; else the shipped
  // page of the language. Invalid when there is nothing to load.
  static QUrl HelpAddress(const QDir& dataFolder, const QString& language, const QString& suffix);
  // Whether a page's new-window request for `url` may go to the user's browser.
  static bool OpensOutside(const QUrl& url);

  QWebEngineView* htmContent() const { return mView; }

 protected:
  void Event_Open() override;
  void Event_Close() override;
  bool Event_DontRememberSize() override { return true; }

 private:
  void Load(const QUrl& address);

  static QPointer<winHelp> sShared;
  QWebEngineView* mView = nullptr;
  QTextBrowser* mBrowser = nullptr;  // where the program has no web engine
};
