#pragma once

#include <QHash>
#include <QString>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// Things a build run makes once under a name, whichever page meets them first: a media file, a
// support folder copied from the data folder, a folder of the site, a script named by its item.
// The first to ask claims the name and makes the thing; anyone who asks for the name while it is
// being made waits for that result, and anyone who asks later gets it at once. What is made is a
// pure function of its name in one run, so whoever makes it, the output is the same.
//
// A make that fails answers false after it reported the failure itself (to the run's errors), or
// throws; either way the failure is the claimer's to report, once: later askers get false, or the
// claimer's exception thrown again, without trying anew.
//
// Threads: any; a make runs on its claimer's thread without the table's lock, so makes of
// different names run at the same time and a make may claim other names. A make that asks for its
// own name again would wait for itself: that throws std::logic_error instead.
class claRunClaims {
 public:
  claRunClaims() = default;
  claRunClaims(const claRunClaims&) = delete;
  claRunClaims& operator=(const claRunClaims&) = delete;

  // Makes `name` by `make` (returning whether it made it) unless it is made or being made; answers
  // whether it was made.
  template <class Make> bool Once(const QString& name, Make&& make) {
    switch (Claim(name)) {
      case Turn::Made: return true;
      case Turn::Failed: return false;
      case Turn::Yours: break;
    }
    bool made = false;
    try {
      made = bool(make());
    } catch (...) {
      Settle(name, false, std::current_exception());
      throw;
    }
    Settle(name, made, nullptr);
    return made;
  }

  // Whether `name` was made, by a finished claim or by MarkMade. A claim still running counts as
  // not made: the caller does not wait for it.
  bool IsMade(const QString& name) const;
  // Records `name` as made by its caller, who made it without a claim (a file only the closing
  // steps write). A name claimed already keeps its claim.
  void MarkMade(const QString& name);

  // The names as a set of done files (contains is IsMade, insert is MarkMade), for a site that
  // tests and marks by itself: it makes the thing outside a claim, so nobody else may make that
  // name at the same time (it runs on one thread, as the closing steps do).
  bool contains(const QString& name) const { return IsMade(name); }
  void insert(const QString& name) { MarkMade(name); }

 private:
  enum class Turn { Yours, Made, Failed };
  enum class State { Making, Made, Failed };
  struct Entry {
    State state = State::Making;
    std::thread::id maker;
    std::exception_ptr error;  // the claimer's exception, thrown again to later askers
  };
  // Waits while another thread makes `name`; Yours when the caller is to make it and Settle it.
  Turn Claim(const QString& name);
  void Settle(const QString& name, bool made, std::exception_ptr error);

  mutable std::mutex mLock;
  std::condition_variable mSettled;  // notified whenever a claim is settled
  QHash<QString, Entry> mEntries;    // under mLock
};
