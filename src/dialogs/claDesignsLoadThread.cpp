/*
 * Reads the files' heads one after another in the thread and emits each result under its
 * generation number; stopping takes effect between files.
 */
#include "claDesignsLoadThread.h"

#include "claDesignHead.h"

claDesignsLoadThread::claDesignsLoadThread(std::vector<QString> files, quint64 generation, QObject* parent)
    : QThread(parent), mFiles(std::move(files)), mGeneration(generation) {}

// Destroying a running QThread is fatal, so the destructor waits first.
claDesignsLoadThread::~claDesignsLoadThread() { Stop(); }

void claDesignsLoadThread::Stop() {
  requestInterruption();
  wait();
}

void claDesignsLoadThread::run() {
  for (size_t m = 1; m < mFiles.size(); ++m) {
    if (isInterruptionRequested()) return;
    const claDesignHead head = claDesignHead::Read(mFiles[m]);
    Q_EMIT Loaded(mGeneration, int(m), head.valid, head.information, head.preview);
  }
  Q_EMIT Finished(mGeneration);
}
