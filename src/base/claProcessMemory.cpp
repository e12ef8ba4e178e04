#include "claProcessMemory.h"

#include <gnu/libc-version.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugeHeap[] = "glibc.malloc.hugetlb=1";
// Set for the second start: "-" when the first had no tunables, else "=" and their text.
constexpr char kTunablesBefore[] = "SOLVANTO_TUNABLES_BEFORE";

bool BuiltWithSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// The tunable came with glibc 2.35; an older one would start the program again for nothing.
bool LibraryKnowsTunable() {
  int major = 0, minor = 0;
  if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2) return false;
  return major > 2 || (major == 2 && minor >= 35);
}

// Only where the kernel hands huge pages to the programs that ask: with "always" it gives them
// to every program already, with "never" to none.
bool KernelGivesHugePagesWhenAsked() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(in, line) && line.find("[madvise]") != std::string::npos;
}

// Started through the dynamic loader ("ld.so program ..."), the loader is the process's program:
// started again, it would take the program's first argument for the program.
bool StartedThroughLoader() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return true;  // nothing to start again
  path[n] = '\0';
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  return std::strncmp(name, "ld-", 3) == 0 || std::strncmp(name, "ld.so", 5) == 0;
}

bool UnderValgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, "vgpreload");
}

void PutBack(const char* before) {
  if (before[0] == '=')
    ::setenv(kTunables, before + 1, 1);
  else
    ::unsetenv(kTunables);
  ::unsetenv(kTunablesBefore);
}

}  // namespace

void claProcessMemory::PreferHugePages(char** argv) {
  if (const char* before = std::getenv(kTunablesBefore)) {
    const std::string saved = before;  // setenv may free the text getenv gave
    PutBack(saved.c_str());
    return;
  }
  const char* tunables = std::getenv(kTunables);
  if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;  // the user's own choice
  if (!StartsAgainForHugePages()) return;

  const std::string saved = tunables ? std::string("=") + tunables : std::string("-");
  const std::string wanted = tunables && *tunables ? std::string(tunables) + ':' + kHugeHeap : std::string(kHugeHeap);
  if (::setenv(kTunablesBefore, saved.c_str(), 1) != 0) return;
  if (::setenv(kTunables, wanted.c_str(), 1) == 0) ::execv("/proc/self/exe", argv);
  // Not started again: the program goes on as it is, with the environment it had.
  PutBack(saved.c_str());
}

bool claProcessMemory::StartsAgainForHugePages() {
  return !BuiltWithSanitizer() && !UnderValgrind() && LibraryKnowsTunable() && KernelGivesHugePagesWhenAsked() &&
         !StartedThroughLoader();
}

bool claProcessMemory::HeapOnHugePages() {
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inHeap = false;
  while (std::getline(maps, line)) {
    // A mapping's first line starts with its address range ("start-end"), its name last; its
    // flags end the mapping's lines.
    const size_t space = line.find(' ');
    const bool head = space != std::string::npos && space > 0 &&
                      line.find_first_not_of("0123456789abcdef-") == space && line.find('-') < space;
    if (head) {
      inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    } else if (inHeap && line.rfind("VmFlags:", 0) == 0 && (line + ' ').find(" hg ") != std::string::npos) {
      return true;
    }
  }
  return false;
}
