#include "base/file_names.h"
#include "cli/command_line.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
  // A core application only for Qt's path and text handling; no event loop.
  QCoreApplication app(argc, argv);
  jz::cli::ReportCoreErrorsOnStderr();
  // The command line by its bytes, so that file names that are not UTF-8
  // reach the commands intact.
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(jz::DecodeFileName(argv[i]));
  return jz::cli::RunCommandLine(args);
}
