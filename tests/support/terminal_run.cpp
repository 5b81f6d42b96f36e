/*
 * Runs a program on a new pseudo-terminal and holds one exchange with it: read up to an awaited
 * text, send the answer, read the rest, collect the exit code. Output and answer both pass through
 * the master side.
 */
#include "support/terminal_run.h"

#include <gtest/gtest.h>

#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jz::test {

TTerminalRun RunOnTerminal(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                           const QByteArray& waitFor, const QByteArray& answer) {
  TTerminalRun run;
  std::vector<QByteArray> argBytes{program.toUtf8()};
  for (const QString& arg : args) argBytes.push_back(arg.toUtf8());
  std::vector<QByteArray> envBytes;
  for (const QString& entry : env.toStringList()) envBytes.push_back(entry.toUtf8());
  // These point into argBytes and envBytes, which must stay unchanged until execve.
  std::vector<char*> argv, envp;
  for (QByteArray& a : argBytes) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (QByteArray& e : envBytes) envp.push_back(e.data());
  envp.push_back(nullptr);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid < 0) return run;
  const auto readSome = [&] {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // On Linux a read from the master fails once the program's side is closed, so an error here is
    // also the normal end.
    if (n <= 0) return false;
    run.Output.append(buffer, n);
    return true;
  };
  while (!waitFor.isEmpty() && !run.Output.contains(waitFor) && readSome()) {
  }
  if (answer.isEmpty()) {
    const char eof = 4;  // Ctrl-D: the end of the input
    EXPECT_EQ(::write(master, &eof, 1), 1);
  } else {
    EXPECT_EQ(::write(master, answer.constData(), static_cast<std::size_t>(answer.size())), answer.size());
  }
  while (readSome()) {
  }
  ::close(master);
  int status = 0;
  // Exit stays -1 when a signal ended the program; 127 can mean that execve failed.
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.Exit = WEXITSTATUS(status);
  return run;
}

}  // namespace jz::test
