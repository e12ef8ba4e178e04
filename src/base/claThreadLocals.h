#pragma once

// The objects a thread keeps for itself (thread_local) whose type has a destructor.
//
// glibc records such an object's destructor the first time a thread meets the object, with an
// allocation of its own, and a failed one ends the process ("failed to register TLS destructor:
// out of memory") rather than throwing a bad_alloc the work could end on. Short of memory, the
// first page a thread of the build meets after the memory ran out would take the process down.
// So every such object of the program is known here, and a thread meets them all at its start,
// while it has room for the records (claOutOfMemory::ThreadReadyForQt, and the main thread as the
// program starts): from then on using them allocates nothing of glibc's.
//
// An object is made known beside its definition, at namespace scope:
//
//   thread_local std::vector<int> tSeen;
//   const claThreadLocals::Known kSeen([] { claThreadLocals::Meet(&tSeen); });
namespace claThreadLocals {

// Registers `meet`, which touches one object; made during the static start of its library.
class Known {
 public:
  explicit Known(void (*meet)());
};

// Touches `object`: the thread makes it, and glibc records its destructor, now.
void Meet(const void* object);

// Meets every known object on the calling thread. Any thread; allocates what the objects'
// constructors and glibc's records take.
void MeetAll();

// How many objects are known (for the tests).
int Count();

}  // namespace claThreadLocals
