#pragma once

#include <QString>

#include <functional>

namespace jz {

// How a long job over files tells its progress and learns that it should
// stop. Both parts may be unset; they are called on the job's own thread.
struct TJobProgress {
  // Before each file: the files done so far, the job's total and the path.
  std::function<void(int done, int total, const QString& file)> Step;
  // Asked before each file (after Step); true stops the job there, so a file
  // is never left half-done.
  std::function<bool()> Cancelled;
};

// Reports the file and tells whether the job may go on with it; always true
// without a progress.
inline bool ContinueJob(const TJobProgress* progress, int done, int total, const QString& file) {
  if (!progress) return true;
  if (progress->Step) progress->Step(done, total, file);
  return !(progress->Cancelled && progress->Cancelled());
}

}  // namespace jz
