#pragma once

#include "claPerformThread.h"

#include <QPointer>
#include <QString>
#include <memory>

class claCreateWebsite;
class winDocument;

// Builds the site of a document window for publishing into a fresh temporary folder, writes the
// "updating" twin of its manifest, and hands the folder to a publish window: the quick re-publish
// window when that was asked for (`update`) and the project's last target is among the earlier
// publish targets, else the publish dialog. The folder goes when the window has closed.
class claHtmlPublishThread : public claPerformThread {
  Q_OBJECT
 public:
  claHtmlPublishThread(winDocument* document, const QString& caption, bool update);
  ~claHtmlPublishThread() override;

  static const QString UpdatingManifestName;

  // Quick re-publish asked for; cleared by the finish when no remembered target is found.
  bool Update;
  // After the build: its context and folder; the context is null when the build was cancelled or
  // failed.
  std::unique_ptr<claCreateWebsite> c;
  QString f;
  // After the finish: whether an upload finished.
  bool Published() const { return mPublished; }

 protected:
  void Event_ThreadRun() override;
  void Event_ThreadFinish() override;

 private:
  void HandOver(winDocument& window);

  QPointer<winDocument> mWindow;  // the same object as Document(), typed for the finish
  bool mEditPending = false;
  bool mPublished = false;
};
