#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test
// process itself: dropped privileges, resource limits, being killed.

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace jz::test {

// Runs body in a forked child and returns its exit status, or 1000 + the
// signal that ended it (-1 when the child could not be started or waited for).
inline int RunInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  if (pid < 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace jz::test
