#pragma once

#include <QImage>
#include <QString>
#include <QThread>
#include <vector>

// Reads the head of every listed design file (claDesignHead) on a low-priority thread and hands
// each result to the main thread as a queued signal, in list order, then Finished once. It reads
// only its own copy of the file list and touches no widget; a failing file gives an invalid result
// and the walk goes on, so Finished always comes unless the loader was stopped.
//
// `generation` tells the receiver which listing a result belongs to: results of a loader stopped
// by a new listing may still wait in the event queue.
class claDesignsLoadThread : public QThread {
  Q_OBJECT
 public:
  // `files[0]` is the lists' spare entry and is not read.
  claDesignsLoadThread(std::vector<QString> files, quint64 generation, QObject* parent = nullptr);
  ~claDesignsLoadThread() override;

  // Asks the walk to end after the file it reads and waits for it. Safe to call more than once.
  void Stop();

 Q_SIGNALS:
  // `valid` false: the file cannot be read or is of a version this program does not read; a
  // valid head may have a null preview (none stored or not decodable).
  void Loaded(quint64 generation, int index, bool valid, const QString& information, const QImage& preview);
  void Finished(quint64 generation);

 protected:
  void run() override;

 private:
  const std::vector<QString> mFiles;
  const quint64 mGeneration;
};
