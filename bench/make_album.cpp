// make_album FOLDER [--layout mixed|roomy|nopadding] [--files N] [--bytes N] [--no-covers]
//
// Writes the benchmark album (and its covers) into FOLDER, creating it.
// make_album --generator-version prints the version of the bytes it writes.

#include "album_generator.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  using namespace jz::bench;
  if (argc == 2 && !std::strcmp(argv[1], "--generator-version")) {
    std::printf("%d\n", kAlbumGeneratorVersion);
    return 0;
  }
  // The folder comes first: an option there (--help) is never taken for a
  // folder to fill with hundreds of megabytes.
  if (argc < 2 || argv[1][0] == '-') {
    const bool help = argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"));
    std::fprintf(help ? stdout : stderr, "usage: make_album FOLDER [--layout mixed|roomy|nopadding] [--files N] [--bytes N] [--no-covers]\n");
    return help ? 0 : 2;
  }
  TAlbumOptions options;
  bool covers = true;
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--layout") && i + 1 < argc) {
      const char* v = argv[++i];
      if (!std::strcmp(v, "mixed")) {
        options.Layout = TAlbumLayout::Mixed;
      } else if (!std::strcmp(v, "roomy")) {
        options.Layout = TAlbumLayout::Roomy;
      } else if (!std::strcmp(v, "nopadding")) {
        options.Layout = TAlbumLayout::NoPadding;
      } else {
        std::fprintf(stderr, "unknown layout %s\n", v);
        return 2;
      }
    } else if (!std::strcmp(a, "--files") && i + 1 < argc) {
      options.FileCount = std::atoi(argv[++i]);
    } else if (!std::strcmp(a, "--bytes") && i + 1 < argc) {
      options.FileBytes = std::atoll(argv[++i]);
    } else if (!std::strcmp(a, "--no-covers")) {
      covers = false;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", a);
      return 2;
    }
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  if (!WriteAlbum(folder, options)) {
    std::fprintf(stderr, "writing the album failed\n");
    return 1;
  }
  if (covers && !WriteCovers(folder)) {
    std::fprintf(stderr, "writing the covers failed\n");
    return 1;
  }
  return 0;
}
