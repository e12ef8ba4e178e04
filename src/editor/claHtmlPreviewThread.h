#pragma once

#include "claPerformThread.h"

#include <QPointer>
#include <QString>
#include <memory>

class claCreateWebsite;
class claPage;
class winDocument;

// Builds the site of a document window into a fresh temporary folder and shows a page of it: in
// the window's preview view, in the system's browser (External), or, when the window shows its
// code view at the end, as the text of one page's file. Each window keeps one such folder; the
// next preview or code build deletes it.
class claHtmlPreviewThread : public claPerformThread {
  Q_OBJECT
 public:
  // `preview`: a preview build (inactive pages too, no manifest); false for the code view.
  claHtmlPreviewThread(winDocument* document, const QString& caption, bool preview);
  ~claHtmlPreviewThread() override;

  // The page the code view shows; null for a preview. Set before Run.
  claPage* Page = nullptr;
  // Show the result in the system's browser rather than the preview view. Set before Run.
  bool External = false;
  const bool Preview;

  // After the build: its context, null when it was cancelled or failed.
  std::unique_ptr<claCreateWebsite> c;
  // After the finish: the file that was shown, empty when none.
  const QString& ShownFile() const { return mShownFile; }

  // The page whose file the finish shows: `shown` when it is a page of the site with a file of its
  // own (below the start page or the start page itself, no alias, no external link), else the
  // project's start page; null when the project has no page.
  static claPage* PageToShow(const winDocument& document, claPage* shown);

 protected:
  void Event_ThreadRun() override;
  void Event_ThreadFinish() override;

 private:
  QPointer<winDocument> mWindow;  // the same object as Document(), typed for the finish
  QString mFolder;                // this build's folder, made by the worker
  bool mEditPending = false;      // the web text editor did not hand its edit back in time
  QString mShownFile;
};
