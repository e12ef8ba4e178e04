/*
 * Runs one import job in three steps: the start notes which keys the library holds, the worker
 * loop reads each file and has a claGalleryAddFiles store it, and the finish either places the
 * collected keys or takes the new ones out again. The steps share mKeysBefore, mImported and
 * mStopped, so they depend on running in that order. Without a project no file is read.
 */
#include "claGalleryAddFilesThread.h"

#include "claCanvasView.h"
#include "claItemGallery.h"
#include "claMedia.h"
#include "claProject.h"

#include <QDir>
#include <QFileInfo>

claGalleryAddFilesThread::claGalleryAddFilesThread(QObject* document, claItemGallery* gallery, const QString& caption,
                                                   qint64 insertIndex)
    : claPerformThread(document, caption),
      mGallery(gallery),
      mProject(gallery ? gallery->Base() : nullptr),
      mInsertIndex(insertIndex) {}

claGalleryAddFilesThread::~claGalleryAddFilesThread() = default;

bool claGalleryAddFilesThread::IsPictureFile(const QString& file) {
  // Only the last ending counts, in any letter case: "photo.JPG" passes, "photo.png.txt" does not.
  const QString suffix = QFileInfo(file).suffix().toLower();
  return suffix == u"gif" || suffix == u"jpg" || suffix == u"jpeg" || suffix == u"png" || suffix == u"svg";
}

QStringList claGalleryAddFilesThread::PictureFiles(const QString& folder) {
  QStringList files;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
    if (IsPictureFile(name)) files << dir.filePath(name);
  return files;
}

void claGalleryAddFilesThread::Event_ThreadStart() {
  if (mProject)
    for (qint64 key : mProject->Media().Keys()) mKeysBefore.insert(key);
}

void claGalleryAddFilesThread::Event_ThreadRun() {
  Progress.Value = 0;
  // The loop reports the index of the file just done, so three files run from 0 to 2 and the last
  // one reaches the maximum.
  Progress.Maximum = qint64(File.size()) - 1;
  if (!mProject) return;
  for (qsizetype i = 0; i < File.size(); ++i) {
    // Reading and decoding stay off the main thread, which a photo of many pixels would hold up.
    const claMedia::ReadFile read = claMedia::ReadForImport(File[i]);
    claGalleryAddFiles step(mProject->Media(), read);
    if (step.Id < 0) {
      mStopped = true;
      return;
    }
    // An Id of 0 passes both tests: no key is noted, yet the progress still moves on.
    if (step.Id > 0) mImported.push_back(step.Id);
    Progress.Value = qint64(i);
  }
}

void claGalleryAddFilesThread::Event_ThreadFinish() {
  if (!mProject) return;
  claMedia& media = mProject->Media();
  media.AddMediaDone();
  // An error counts as a stop too, and has to be folded in before mStopped chooses between undoing
  // and placing.
  if (Failed()) mStopped = true;
  if (mStopped) {
    // The run's own entries go again; one the library held before belongs to someone else.
    for (qint64 key : mImported)
      if (!mKeysBefore.contains(key)) media.RemoveMedia(key);
  } else if (mGallery && !mImported.empty()) {
    mPlaced = mImported;
    mGallery->PlaceImported(mPlaced);
  }
  if (mProject->Editor) mProject->Editor->Refresh(false);
}

claGalleryAddFiles::claGalleryAddFiles(claMedia& media, const claMedia::ReadFile& file) : Media(media), Item(file) {
  // Called here and not by the base, because only now are the members set and this class's
  // override in force.
  Run();
}

void claGalleryAddFiles::Event_RunInMainThread() { Id = Media.AddMedia(Item, true, false); }
