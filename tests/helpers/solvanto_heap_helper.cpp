// A program that asks for huge pages as the program's own start does, then says what its heap
// and its environment are: "huge=<0|1> tunables=<text|-> marker=<text|->".
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "claProcessMemory.h"

int main(int, char** argv) {
  claProcessMemory::PreferHugePages(argv);
  // Enough small allocations to grow the heap well past its first pages.
  std::vector<void*> blocks;
  for (int i = 0; i < 20000; ++i) blocks.push_back(std::malloc(200));
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const char* marker = std::getenv("SOLVANTO_TUNABLES_BEFORE");
  std::printf("huge=%d tunables=%s marker=%s\n", claProcessMemory::HeapOnHugePages() ? 1 : 0, tunables ? tunables : "-",
              marker ? marker : "-");
  for (void* b : blocks) std::free(b);
  return 0;
}
