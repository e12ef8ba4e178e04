#pragma once

#include "claPerformThread.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class claCreateWebsite;
class winDocument;

// Exports the whole site of a document window into a folder the user names in a save dialog,
// then shows that folder.
//
// The export destroys nothing it did not make. It builds into a new folder beside the target and
// moves the result in only when the build is complete, so a cancelled or failed build leaves the
// target as it was. In the target it writes a listing of what it put there (ListingName, with the
// site's WebsiteId); the next export of the same site replaces exactly those files. A folder that
// holds anything else is used only when the user agrees, and the folder of the project file and
// the folders above it are never a target.
class claHtmlExportThread : public claPerformThread {
  Q_OBJECT
 public:
  claHtmlExportThread(winDocument* document, const QString& caption);
  ~claHtmlExportThread() override;

  // The listing file in an exported folder.
  static const QString ListingName;

  // The target folder; empty when the dialog was cancelled or the choice refused.
  QString Folder;
  // After the build: its context, null when it was cancelled or failed.
  std::unique_ptr<claCreateWebsite> CreateWebsite;
  // After the finish: whether the target now holds the new export.
  bool Installed() const { return mInstalled; }

  // Why `target` cannot take an export of the project saved in `projectFile` (may be empty): the
  // localisation key of the message, or empty when it can.
  static QString RefusalKey(const QString& target, const QString& projectFile);

 protected:
  void Event_ThreadStart() override;
  void Event_ThreadRun() override;
  void Event_ThreadFinish() override;

 private:
  bool Install();

  QPointer<winDocument> mWindow;  // the same object as Document(), typed for the handlers
  qint64 mWebsiteId = 0;
  bool mConsented = false;   // the user agreed to export into a folder holding other files
  QSet<QString> mOldListing;  // what the site's previous export put into the target, relative
  QString mStaging;          // the build folder beside the target
  bool mEditPending = false;
  bool mInstalled = false;
};
