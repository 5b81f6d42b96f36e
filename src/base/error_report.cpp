#include "base/error_report.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace jz {
namespace {

void PrintToStderr(const TCoreError& error) {
  const std::string text =
      error.Kind == TErrorKind::UnexpectedError ? error.System.toLocal8Bit().toStdString() : error.DebugString();
  std::fprintf(stderr, "Error: %s\n", text.c_str());
}

// The reporter is shared by every thread that uses the tag library (the CLI
// works on several folders at once), so it is swapped and read under a lock.
std::mutex& ReporterLock() {
  static std::mutex lock;
  return lock;
}

TErrorReporter& CurrentReporter() {
  static TErrorReporter reporter = PrintToStderr;
  return reporter;
}

thread_local std::vector<TCoreError>* tSink = nullptr;

}  // namespace

std::vector<TCoreError>* SetThreadErrorSink(std::vector<TCoreError>* sink) { return std::exchange(tSink, sink); }

TErrorReporter SetErrorReporter(TErrorReporter reporter) {
  if (!reporter) reporter = PrintToStderr;
  const std::lock_guard<std::mutex> guard(ReporterLock());
  return std::exchange(CurrentReporter(), std::move(reporter));
}

void ReportError(const TCoreError& error) {
  if (tSink != nullptr) {
    tSink->push_back(error);
    return;
  }
  // A copy is called outside the lock, so that a reporter may take its time
  // (or report again) without holding up the other threads.
  TErrorReporter reporter;
  {
    const std::lock_guard<std::mutex> guard(ReporterLock());
    reporter = CurrentReporter();
  }
  reporter(error);
}

void ReportError(const QString& outsideText) {
  ReportError(TCoreError(TErrorKind::UnexpectedError).WithSystem(outsideText));
}

}  // namespace jz
