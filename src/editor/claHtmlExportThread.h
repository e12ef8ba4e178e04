#pragma once

#include "claExportTarget.h"
#include "claPerformThread.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class claCreateWebsite;
class winDocument;

// Exports the whole site of a document window into a folder the user names in a save dialog,
// then shows that folder.
//
// The export destroys nothing it did not make (claExportTarget keeps the target's rules). A folder
// that holds anything but an earlier export of the site is used only when the user agrees.
class claHtmlExportThread : public claPerformThread {
  Q_OBJECT
 public:
  claHtmlExportThread(winDocument* document, const QString& caption);
  ~claHtmlExportThread() override;

  // The listing file in an exported folder.
  static constexpr const QString& ListingName = claExportTarget::ListingName;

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
  QPointer<winDocument> mWindow;  // the same object as Document(), typed for the handlers
  std::unique_ptr<claExportTarget> mTarget;
  bool mEditPending = false;
  bool mInstalled = false;
};
