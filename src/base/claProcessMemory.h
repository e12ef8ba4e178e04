#pragma once

// How the process's heap is laid out in memory.
//
// A page of ten thousand items holds tens of megabytes of records, objects and texts in small
// allocations, one item's beside the next. An export walks all of them in order; on 4 KB pages
// every item lies on a page of its own, more than the processor's address cache holds, and each
// one waits on a walk of the page tables first (two of them on a virtual machine). On 2 MB pages
// the processor finds them at once, and a small page's export loses nothing.
//
// glibc puts its heap on the kernel's transparent huge pages when its "glibc.malloc.hugetlb=1"
// tunable is set, which it reads only while the program starts.
namespace claProcessMemory {

// Call first in main, before any thread or object exists: starts the program again with the
// tunable set, where the kernel offers huge pages to programs that ask, the C library knows the
// tunable, the program was not started through the dynamic loader, and neither the user's
// environment names it nor a tool (valgrind, a sanitizer) manages the heap itself. The second
// start puts the environment back as it was, so that the programs it starts see what it saw.
// Returns (without starting again) in every other case, a failed start included.
void PreferHugePages(char** argv);

// Whether PreferHugePages starts the program again here when the environment does not name the
// tunable.
bool StartsAgainForHugePages();

// Whether the heap is advised to the kernel as huge pages (its mapping carries the "hg" flag).
bool HeapOnHugePages();

}  // namespace claProcessMemory
