#pragma once

namespace jz {

// While it lives, SIGINT, SIGTERM and SIGHUP no longer end the process at
// once: they are noted, and a job asks StopRequested() between files, so the
// file in hand is finished or rolled back first. SIGXFSZ is ignored, so that
// a write beyond the file size limit fails with EFBIG instead of killing the
// process and leaving its temporary file behind. The previous handlers come
// back when it ends.
class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The signal that asked to stop, or 0.
  static int StopRequested();
};

// Ignores SIGXFSZ for the rest of the process (program starts that may write).
void IgnoreFileSizeSignal();

// "SIGINT", "SIGTERM", "SIGHUP" or "signal N".
const char* SignalName(int signo);

}  // namespace jz
