#pragma once

// Pieces of the tests that bound memory in a child process (RLIMIT_AS,
// getrusage): whether the build runs under AddressSanitizer, whose shadow
// memory and quarantine make such bounds meaningless, and the process's
// current address-space size.

#include <QtGlobal>

#include <cstdio>

#include <unistd.h>

namespace jz::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The process's current address-space size in bytes, 0 when unknown.
inline qint64 AddressSpaceBytes() {
  unsigned long long pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
  std::fclose(f);
  return qint64(pages) * ::sysconf(_SC_PAGESIZE);
}

}  // namespace jz::test
