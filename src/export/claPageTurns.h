#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

// Pages of a site build exported side by side, each on a thread of its own, must write what a build
// of one page after the other writes. Most of a page's export depends on nothing but the page and
// what the first pass fixed; a few points depend on the pages before it: a name handed out in the
// order of first appearance, an entry of a list the run keeps in order, a question for the user.
// At such a point a page waits for its turn: until every page before it is done. From then until
// it is done itself no later page passes a point, so whatever it does there it does as a build of
// one page after the other would, and the page's commit (its styles, its file) takes its turn too.
//
// A memo answer that a page finds without waiting came from a page before it: a later page can only
// have made it after taking its turn, which needs this page done.
//
// A point that cannot be taken side by side at all (a question whose answer changes the model that
// pages running meanwhile read) throws OneThreadNeeded: the build then builds its pages again, one
// after the other.
//
// Threads: the pages' threads and the build's. A thread outside a page (the build's own, a one-
// thread build, an export outside a build) passes every point at once.
class claPageTurns {
 public:
  // Thrown to a page waiting for its turn when the run stopped (a failure or a cancel before it):
  // the page leaves, and nothing of it is committed.
  struct Stopped {};
  // Thrown where a page meets what only a build of one page after the other may do.
  struct OneThreadNeeded {};

  // The pages are numbered from `first` on in the order the build writes them.
  explicit claPageTurns(size_t first) : mNext(first) {}
  claPageTurns(const claPageTurns&) = delete;
  claPageTurns& operator=(const claPageTurns&) = delete;

  // Makes `page` the current page of the calling thread while it lives.
  class Page {
   public:
    Page(claPageTurns& turns, size_t page);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
  };

  // On a page's thread: waits until every page before the thread's current one is done, and throws
  // Stopped when the run stopped meanwhile. Elsewhere it returns at once.
  static void AwaitTurn();
  // On a page's thread: throws OneThreadNeeded. Elsewhere it returns at once.
  static void OnlyOneAfterTheOther();
  // Whether the calling thread exports a page side by side with others.
  static bool SideBySide();
  // On a page's thread: keeps `step` for the page's commit, in its turn, and answers true; the
  // steps of a page that is never committed (the run stopped before it) are dropped. Elsewhere it
  // answers false, and the caller does the step itself. For what a page adds to a list the run
  // keeps in page order, where waiting for the turn could hold up the pages before it (a page that
  // made a file another page waits for, and reports its failure).
  static bool AtCommit(std::function<void()> step);
  // On a page's thread, in its turn: does the steps kept for its commit, in the order kept.
  static void Commit();
  // On a page's thread: drops the steps kept, for an export of the page again.
  static void Discard();

  // The current page, which has had its turn, is done: the next page may take its turn.
  void Done(size_t page);
  // Stops the run: every page waiting for its turn, and every page that comes to wait, gets Stopped.
  void Stop();
  bool IsStopped() const;

 private:
  void Await(size_t page);

  struct Waiter {
    size_t page;
    std::condition_variable changed;
  };
  mutable std::mutex mMutex;
  // The pages waiting for their turn: a page done wakes only the next, not every page waiting.
  std::vector<Waiter*> mWaiters;
  size_t mNext;  // the page whose turn it is
  bool mStopped = false;
};
