#pragma once

#include <QString>

#include <functional>

namespace jz {

// Receives the text of an unexpected error that the tag library caught and
// turned into its "other error" result code. The window shows it in a box
// captioned "Error", the CLI prints it, tests record it.
using TErrorReporter = std::function<void(const QString& message)>;

// Installs a reporter and returns the previous one. An empty reporter restores
// the default, which prints "Error: <message>" to stderr.
TErrorReporter SetErrorReporter(TErrorReporter reporter);

// Passes a message to the installed reporter. Both functions may be called
// from several threads at once; the reporter is then called concurrently.
void ReportError(const QString& message);

}  // namespace jz
