#include "base/file_names.h"
#include "cli/command_line.h"

#include <QStringList>

#include <clocale>

int main(int argc, char** argv) {
  // No QCoreApplication: the commands need neither an event loop nor the
  // application object (they run in-process without one in the tests), and
  // making one (event dispatcher, locale set-up, library paths) was a sixth
  // of the start-up of a short command such as listing one album. The C
  // library's locale is taken from the environment as the application
  // object would take it.
  std::setlocale(LC_ALL, "");
  jz::cli::ReportCoreErrorsOnStderr();
  // The command line by its bytes, so that file names that are not UTF-8
  // reach the commands intact.
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(jz::DecodeFileName(argv[i]));
  return jz::cli::RunCommandLine(args);
}
