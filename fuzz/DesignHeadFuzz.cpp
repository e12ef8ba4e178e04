/*
 * Hands each libFuzzer input to the design head entry; only claException is swallowed.
 */
#include "FuzzEntries.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  claFuzz::RunFuzzInput(claFuzz::DesignHead, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
