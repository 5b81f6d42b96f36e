#include "base/error_report.h"

#include <cstdio>
#include <utility>

namespace jz {
namespace {

void PrintToStderr(const QString& message) {
  std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
}

TErrorReporter& CurrentReporter() {
  static TErrorReporter reporter = PrintToStderr;
  return reporter;
}

}  // namespace

TErrorReporter SetErrorReporter(TErrorReporter reporter) {
  if (!reporter) reporter = PrintToStderr;
  return std::exchange(CurrentReporter(), std::move(reporter));
}

void ReportError(const QString& message) {
  CurrentReporter()(message);
}

}  // namespace jz
