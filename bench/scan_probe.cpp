// scan_probe FOLDER [THREADS]
//
// The listing's folder scan inside a fresh process, as `jacketizer-cli list`
// pays for it: the time of the first ScanAudioFiles (cold: the first call of
// every function, the first touch of every page) and of a second one right
// behind it (warm), in microseconds on one line. THREADS (default: as
// ScanAudioFiles chooses) loads on that many threads. Run it many times in a
// row and take the medians; bench/README.md says how.

#include "audio/folder_scan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_probe FOLDER [THREADS]\n");
    return 2;
  }
  QString folder = QString::fromLocal8Bit(argv[1]);
  if (!folder.endsWith(u'/')) folder += u'/';
  const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
  const auto scan = [&] {
    const auto start = std::chrono::steady_clock::now();
    // A step as the folder job gives one, so that its cost counts too.
    const jz::TScanStep step = [](int, int, const QString&) { return true; };
    const jz::TAudioFileList files = threads > 0 ? jz::ScanAudioFilesOnThreads(folder, jz::kMaxListedFiles, step, threads)
                                                 : jz::ScanAudioFiles(folder, jz::kMaxListedFiles, step);
    const auto took = std::chrono::steady_clock::now() - start;
    return std::make_pair(std::chrono::duration<double, std::micro>(took).count(), files.size());
  };
  const auto cold = scan();
  const auto warm = scan();
  std::printf("%.0f %.0f %zu\n", cold.first, warm.first, cold.second);
  return 0;
}
