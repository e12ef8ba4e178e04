#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// Pages of a site build exported side by side, each on a thread of its own, must write what a build
// of one page after the other writes. Most of a page's export depends on nothing but the page and
// what the first pass fixed; a few points depend on the pages before it: a name handed out in the
// order of first appearance, an entry of a list the run keeps in order, a question for the user.
// At such a point a page waits for its turn: until every page before it is committed. From then
// until it is committed itself no later page passes a point, so whatever it does there it does as a
// build of one page after the other would.
//
// A page's commit (its styles, its file, what it kept for the list the run keeps in page order)
// does not make its thread wait: the page hands it over (Finished) and its thread goes on with the
// next page. The commits are done in page order by the thread that finishes the page the next
// commit waits for, one commit at a time, so a thread waits only at a point of the export, or when
// it has run too far ahead of the commits (the pages held for their commit are the build's memory).
//
// A memo answer that a page finds without waiting came from a page before it: a later page can only
// have made it after taking its turn, which needs this page committed.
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

  // The pages are numbered from `first` on in the order the build writes them. A thread waits
  // before a page (AwaitRoom) while it is `ahead` pages or more past the next page to commit.
  explicit claPageTurns(size_t first, size_t ahead = 64);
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

  // On a page's thread: waits until every page before the thread's current one is committed, and
  // throws Stopped when the run stopped meanwhile. Elsewhere it returns at once.
  static void AwaitTurn();
  // On a page's thread: throws OneThreadNeeded. Elsewhere it returns at once.
  static void OnlyOneAfterTheOther();
  // Whether the calling thread exports a page side by side with others.
  static bool SideBySide();
  // On a page's thread: keeps `step` for the page's commit, in its turn, and answers true; the
  // steps of a page that is never committed (the run stopped before it) are dropped. Elsewhere it
  // answers false, and the caller does the step itself. For what a page adds to a list the run
  // keeps in page order.
  static bool AtCommit(std::function<void()> step);
  // In a page's commit (or on its thread, in its turn): does the steps kept for it, in the order kept.
  static void Commit();
  // On a page's thread or in its commit: drops the steps kept, for an export of the page again.
  static void Discard();

  // On a page's thread, its export done: hands over the page's commit with the steps it kept, and
  // returns without waiting for its turn. `commit` runs in the page's turn, on the thread that
  // finishes the page before it or on this one, as the page's commit: the page is current, its
  // steps are kept (Commit does them), and AwaitTurn passes. What it throws stops the run and is
  // kept as its failure (Failure). `drop` runs instead for a page of a run stopped before its turn;
  // it must not throw.
  //
  // `merge`, where given, is the part of the commit that may go ahead of the commits of the pages
  // before it, as long as it follows their merges: the thread that commits takes the pages handed
  // over in a row, merges them one after the other between the `begin` and `end` of MergeRuns,
  // outside any page, and then commits them. A merge that answers false ends the row's merges;
  // that page's commit and those after it do it themselves. It must not throw.
  void Finished(std::function<void()> commit, std::function<void()> drop = {}, std::function<bool()> merge = {});
  // What the thread that commits does around each row of merges (a lock of what they change, taken
  // once for the row); before any page is handed over.
  void MergeRuns(std::function<void()> begin, std::function<void()> end);
  // Before a thread takes `page`: waits while `page` is too far ahead of the next page to commit;
  // throws Stopped when the run stopped.
  void AwaitRoom(size_t page);
  // The current page, which has had its turn and committed itself, is done: the next page may
  // take its turn.
  void Done(size_t page);
  // Stops the run: every page waiting for its turn, and every page that comes to wait, gets Stopped;
  // the pages handed over and not committed are dropped.
  void Stop();
  bool IsStopped() const;
  // The first failure of a commit, or null.
  std::exception_ptr Failure() const;

 private:
  struct Handed {
    std::function<void()> commit, drop;
    std::vector<std::function<void()>> steps;
    std::function<bool()> merge;
  };
  // Merges what it can of `row` (pages from mNext on, in order), outside the lock.
  void Merge(std::vector<std::pair<size_t, Handed>>& row);
  // Waits until the page whose turn it is reaches `page`.
  void Await(size_t page);
  // With the lock held and this thread the only one to commit: commits the pages handed over
  // whose turn has come, one after the other; leaves the lock held.
  void CommitReady(std::unique_lock<std::mutex>& lock);
  // With the lock held: the pages handed over, taken out for their drops after a stop.
  std::vector<Handed> TakeHanded();
  void Advance();  // the page whose turn it is done, under the lock

  struct Waiter {
    size_t page;
    std::condition_variable changed;
  };
  mutable std::mutex mMutex;
  // The pages waiting for their turn: a page done wakes only those whose turn came.
  std::vector<Waiter*> mWaiters;
  size_t mNext;  // the page whose turn it is
  const size_t mAhead;
  bool mStopped = false;
  bool mCommitting = false;       // a thread does the commits of the pages handed over
  std::map<size_t, Handed> mHanded;  // finished pages waiting for their turn, by number
  std::exception_ptr mFailure;
  std::function<void()> mMergeBegin, mMergeEnd;
};
