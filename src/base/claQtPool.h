#pragma once

// Qt's global thread pool, on which Qt scales and converts large pictures in pieces and then waits
// for every piece. Qt counts a pool thread that the system refused to start (an address-space
// cap, a task limit) as running: the piece handed to it is never run, that wait never ends, and
// neither does the pool's own wait for its threads when the program ends.
namespace claQtPool {

// Settles the pool to one thread, started here and kept for the rest of the process: later pieces
// queue for that thread, and no thread start can fail under them. It returns once that thread
// runs (its start, which Qt cannot survive short of memory, is behind it). Every site build settles the
// pool before its work, and so does the command line before anything else.
//
// Answers false, and leaves the pool as it is, when the system gives no thread now (a later call
// tries again); false for good should the pool's own start be refused after all. Any thread; once
// settled, a call answers at once.
bool Settle();

// Whether a start of the pool's own was refused in this process: the pool counts a thread that
// never ran, and the application's end, which waits for the pool's threads, would wait for ever.
// A run that sees it ends its process without that wait.
bool Refused();

// For a run that can end at once with its reason (the command line): `end` runs, on the thread
// that handed a piece to the pool, when the pool could not start a thread for it, instead of that
// thread's waiting for ever. With it a build goes on when Settle fails, on the threads there are,
// as far as Qt asks nothing of its pool. Async-signal-safe code only (other threads may hold
// locks). Main thread, before the work; null: none.
void SetLastResort(void (*end)());
bool HasLastResort();

// Held while the thread starts a QThread of its own whose refused start it handles itself: that
// refusal is no piece of the pool's.
class OwnStart {
 public:
  OwnStart();
  ~OwnStart();
  OwnStart(const OwnStart&) = delete;
  OwnStart& operator=(const OwnStart&) = delete;
};

}  // namespace claQtPool
