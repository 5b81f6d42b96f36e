#pragma once

#include "base/core_error.h"

#include <QString>

#include <functional>
#include <vector>

namespace jz {

// Receives an unexpected error that the tag library caught and turned into
// its "other error" result code. The window shows it in a box captioned
// "Error", the CLI prints it, tests record it.
using TErrorReporter = std::function<void(const TCoreError& error)>;

// Installs a reporter and returns the previous one. An empty reporter restores
// the default, which prints "Error: <kind and arguments>" to stderr.
TErrorReporter SetErrorReporter(TErrorReporter reporter);

// Passes an error to the installed reporter. Both functions may be called
// from several threads at once; the reporter is then called concurrently.
void ReportError(const TCoreError& error);
// An error's own text from outside (an exception's message) as UnexpectedError.
void ReportError(const QString& outsideText);

// While a sink is set on a thread, what that thread reports is appended to it
// instead of reaching the reporter; returns the sink set before (nullptr:
// none). A folder scan that loads records on helper threads gathers their
// reports so and passes them on in the records' order on its own thread.
std::vector<TCoreError>* SetThreadErrorSink(std::vector<TCoreError>* sink);

}  // namespace jz
