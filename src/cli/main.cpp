#include "base/file_names.h"
#include "cli/command_line.h"

#include <QStringList>

#include <clocale>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
  // No QCoreApplication: the commands need neither an event loop nor the
  // application object (they run in-process without one in the tests), and
  // making one (event dispatcher, locale set-up, library paths) was a sixth
  // of the start-up of a short command such as listing one album. Of the
  // C library's locale only the character type is taken from the
  // environment: the CLI speaks English, so the system's error texts stay
  // English too, and loading the other categories cost a tenth of such a
  // start.
  std::setlocale(LC_CTYPE, "");
#if defined(__GLIBC__)
  // A run over a library allocates and frees a tag's worth of memory per
  // file on several threads. With the C library's defaults every thread's
  // heap is grown and trimmed again each time, and every such mapping change
  // stops the other threads (their TLB entries are flushed): a re-run spent
  // a tenth of its time so. Heaps keep up to 8 MiB of free memory and grow
  // by at least 1 MiB.
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
  mallopt(M_TOP_PAD, 1 << 20);
#endif
  jz::cli::ReportCoreErrorsOnStderr();
  // The command line by its bytes, so that file names that are not UTF-8
  // reach the commands intact.
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(jz::DecodeFileName(argv[i]));
  return jz::cli::RunCommandLine(args);
}
