#pragma once

// The whole of jacketizer-cli but the process around it: the program's main
// decodes its arguments and calls these, and in-process tests call them with
// the output captured (TOutputCapture).

#include <QStringList>

namespace jz::cli {

// Runs one command line (without the program name): the tool's usage, help
// and version, "help CMD", or a subcommand. Returns the exit status.
int RunCommandLine(const QStringList& args);

// Errors that the tag library reports go to stderr, or to the output of the
// folder being worked on, naming that folder.
void ReportCoreErrorsOnStderr();

}  // namespace jz::cli
