/*
 * Swaps signal dispositions for the length of a scope and puts the saved ones back afterwards. The
 * handler only stores the signal number in a flag, which the job polls through StopRequested.
 * Scopes may nest: a depth counter makes the outermost one install and restore.
 */
#include "base/stop_signals.h"

#include <csignal>
#include <cstdio>

namespace jz {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
int g_depth = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];
struct sigaction g_previousXfsz;

extern "C" void NoteStop(int signo) {
  g_stopSignal = signo;
}

}  // namespace

TStopSignals::TStopSignals() {
  if (g_depth++ > 0) return;
  // Forgets a stop noted under an earlier scope; a nested scope has returned above and keeps a
  // pending one.
  g_stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a signal never cuts a write short; the loop sees the flag.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &action, &g_previous[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &g_previousXfsz);
}

TStopSignals::~TStopSignals() {
  if (--g_depth > 0) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
  ::sigaction(SIGXFSZ, &g_previousXfsz, nullptr);
}

int TStopSignals::StopRequested() {
  return g_stopSignal;
}

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

const char* SignalName(int signo) {
  switch (signo) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: break;
  }
  // The next unlisted signal on this thread overwrites the text.
  static thread_local char buffer[32];
  std::snprintf(buffer, sizeof buffer, "signal %d", signo);
  return buffer;
}

}  // namespace jz
