#pragma once

#include "claWindowMenuWindow.h"

#include <QDir>
#include <QPointer>
#include <QString>

class QTextBrowser;
class QUrl;

// The help window: the program's own help page of the interface language, from the data folder's
// "Help" folder, read in the window itself, so help is there without a network or a browser.
// There is at most one; ShowShared (the Help > Help command) brings it to the front.
class winHelp : public claWindowMenuWindow {
  Q_OBJECT
 public:
  explicit winHelp(QWidget* parent = nullptr);
  ~winHelp() override;

  // The open help window, or a new one.
  static winHelp* Shared();
  // Shows the shared window with the help page and brings it to the front. Without a help page
  // (a data folder without one) it beeps and opens nothing; answers whether it opened.
  static bool ShowShared();

  // The help page of `dataFolder` for the language code `language` ("en", "de"): "Help/<code>.html",
  // else the English one; empty when neither is there.
  static QString HelpPage(const QDir& dataFolder, const QString& language);

  QTextBrowser* Browser() const { return mBrowser; }

 protected:
  void Event_Open() override;

 private:
  // A link of the page: another page or place of the help folder opens here; a web address goes
  // to the user's browser; anything else opens nothing.
  void FollowLink(const QUrl& link);

  static QPointer<winHelp> sShared;
  QTextBrowser* mBrowser = nullptr;
  QString mFolder;  // the help folder the page came from; links do not leave it
};
