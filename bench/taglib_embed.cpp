// taglib_embed FOLDER PICTURE
//
// The peer's side of the whole-process embed benchmark: puts the picture
// file's bytes (an already prepared cover) as the front cover into the ID3v2
// tag of the first 101 "*.mp3" entries of the folder with TagLib, replacing
// the first front cover or adding one, with the description "Artist : Album",
// and saves each file in its own ID3v2 version without touching other tags.

#include "taglib_jobs.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool IsMp3(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 4 && strcasecmp(name + n - 4, ".mp3") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: taglib_embed FOLDER PICTURE\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  const TagLib::ByteVector picture(bytes.data(), static_cast<unsigned int>(bytes.size()));
  std::string folder = argv[1];
  if (folder.empty() || folder.back() != '/') folder += '/';
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    std::perror(argv[1]);
    return 1;
  }
  int listed = 0, failed = 0;
  while (dirent* entry = readdir(dir)) {
    if (!IsMp3(entry->d_name)) continue;
    if (!jz::bench::TagLibEmbed(folder + entry->d_name, "image/jpg", picture)) ++failed;
    if (++listed == 101) break;
  }
  closedir(dir);
  if (failed) std::fprintf(stderr, "%d file(s) failed\n", failed);
  return failed ? 1 : 0;
}
