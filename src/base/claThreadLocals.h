#pragma once

#include <new>

// The objects a thread keeps for itself whose type has a destructor.
//
// glibc records the destructor of a C++ thread_local object the first time a thread meets the
// object, with an allocation of its own, and a failed one ends the process ("failed to register
// TLS destructor: out of memory") rather than throwing a bad_alloc the work could end on; meeting
// them all as a thread starts only moves the abort to the start. So the program keeps no such
// object: a claThreadLocal is a slot of plain thread storage (a pointer, which needs no record),
// filled by `new` on the thread's first use, which throws std::bad_alloc as any allocation does,
// and emptied as the thread ends through one key of the thread library, made once for the
// process, whose record needs no memory. The main thread's objects stay until the process ends.
//
// Declared at namespace scope, each one a slot of a fixed table:
//
//   claThreadLocal<std::vector<int>> tSeen;
//   std::vector<int>& seen = *tSeen;
namespace claThreadLocals {

// A slot of the table, taken during the static start of a library; aborts when the table is full
// (a program error the first test run shows).
int Take(void (*destroy)(void*));
// The calling thread's object in `slot`, null before its first use.
void*& Slot(int slot);
// Makes sure the calling thread's objects are destroyed as it ends; throws std::bad_alloc when the
// thread library has no room for that.
void KeepUntilTheEnd();

}  // namespace claThreadLocals

template <class T>
class claThreadLocal {
 public:
  // `make` gives the value each thread starts with; default-constructed without.
  explicit claThreadLocal(T (*make)() = nullptr) : mMake(make), mSlot(claThreadLocals::Take(&Destroy)) {}
  claThreadLocal(const claThreadLocal&) = delete;
  claThreadLocal& operator=(const claThreadLocal&) = delete;

  // The calling thread's object, made on its first use there; throws std::bad_alloc without room.
  T& operator*() const {
    void*& slot = claThreadLocals::Slot(mSlot);
    if (!slot) {
      claThreadLocals::KeepUntilTheEnd();
      slot = mMake ? new T(mMake()) : new T();
    }
    return *static_cast<T*>(slot);
  }
  T* operator->() const { return &**this; }

 private:
  static void Destroy(void* object) { delete static_cast<T*>(object); }
  T (*mMake)();
  int mSlot;
};
