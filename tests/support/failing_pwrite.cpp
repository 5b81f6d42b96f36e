/*
 * Defines a pwrite that fails with EIO while an atomic flag is set and otherwise forwards to the C
 * library.
 */
#include "support/failing_pwrite.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_failPwrite{false};
}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  // RTLD_NEXT skips this definition, which would otherwise find and call itself.
  static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pwrite"));
  if (g_failPwrite.load()) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count, offset);
}

namespace jz::test {

void SetPwriteFailing(bool failing) { g_failPwrite.store(failing); }

}  // namespace jz::test
