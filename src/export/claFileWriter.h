#pragma once

#include "claThreadBudget.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class claTextFile;

// Writes the finished files of a build run on threads of its own, while the run goes on with the
// next document: creating, writing, dating and closing a page's file are system calls that took a
// good part of a large site's build on the build's own thread.
//
// A file keeps the name, content and date it had when it was handed over; the writer only does the
// disk's part. Files of one name reach the disk in the order they were handed over (each name has
// its thread), so a later document under a name an earlier one took replaces it as before. The run
// hands over no more than a few files per thread ahead: documents are not kept for the whole site.
//
// Threads: Write and Failed from any thread of the build (a page's commit hands its file over on
// whichever thread commits it); Finish and Wait from the build's thread once nothing hands over. The lanes' threads
// are threads of `budget` while the writer lives, as every thread that works beside the build.
class claFileWriter {
 public:
  // Up to `threads` lanes (at least 1), as many as `budget` has room for. A lane the budget has no
  // room for, or whose thread the system does not start, is left out and its room given back; with
  // none, Write writes each file on the build's thread.
  explicit claFileWriter(int threads, claThreadBudget& budget = claThreadBudget::Process());
  // Waits for every file handed over; a failure then goes unreported (Finish reports it).
  ~claFileWriter();
  claFileWriter(const claFileWriter&) = delete;
  claFileWriter& operator=(const claFileWriter&) = delete;

  // The threads a build of many documents writes with on this machine: the build's own thread and
  // the ones building texts and pictures keep most of the processors; writing waits mostly on the
  // file system.
  static int ThreadsForBuild();

  // Hands over a file that waits for its write (claTextFile::Close). While its lane's queue is
  // full the calling thread writes the file itself, unless a file of the same name is still on
  // the lane's way: then it waits for that one.
  void Write(std::unique_ptr<claTextFile> file);
  // Told, on the thread that wrote it, of each file that reached the disk whole and closed, by
  // its output path. Set before the first Write; a notice may come while later files are made.
  void TellWritten(std::function<void(const QString& file)> written) { mWritten = std::move(written); }
  // Whether a write has failed so far; the run stops at its next check then.
  bool Failed() const;
  // Waits until every file handed over is on the disk (or failed); throws the first failure as it
  // was thrown on its thread (a full disk stays a claFileSystemException with its reason). The
  // writer takes more files afterwards.
  void Finish();
  // As Finish, without the report: for a run that is cancelled or failed already.
  void Wait();

 private:
  struct Lane {
    std::deque<std::unique_ptr<claTextFile>> queue;
    bool busy = false;
    QString busyName;               // the file the lane's thread writes, while busy
    std::vector<QString> outside;   // files of the lane written by the threads that handed them over
    // Whether a file of `name` is on the lane's way (queued, being written, or written outside).
    bool Holds(const QString& name) const;
    std::condition_variable wake;  // work for the lane's thread, or the end
    std::thread thread;
  };
  void Run(Lane& lane);
  std::exception_ptr WriteNow(claTextFile& file);
  void KeepFailure(const std::exception_ptr& error);

  claThreadBudget& mBudget;
  std::function<void(const QString& file)> mWritten;
  mutable std::mutex mLock;
  std::condition_variable mRoom;  // a queue got room, or a lane went idle
  std::vector<std::unique_ptr<Lane>> mLanes;
  bool mStop = false;
  // Files written, left for the build's thread to free (Write, Wait); under mLock.
  std::vector<std::unique_ptr<claTextFile>> mDone;
  std::exception_ptr mFirstError;  // under mLock
  // Set under mLock; read without it after every page.
  std::atomic<bool> mFailed{false};
};
