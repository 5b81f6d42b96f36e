// taglib_list FOLDER
//
// The peer's side of the whole-process listing benchmark: what the folder
// listing shows (artist, title, album, file name, playing time) for the
// first 101 "*.mp3" entries of the folder, read with TagLib's FileRef with
// audio properties, one line per file on stdout.

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

bool IsMp3(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 4 && strcasecmp(name + n - 4, ".mp3") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: taglib_list FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.empty() || folder.back() != '/') folder += '/';
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    std::perror(argv[1]);
    return 1;
  }
  int listed = 0;
  while (dirent* entry = readdir(dir)) {
    if (!IsMp3(entry->d_name)) continue;
    const std::string path = folder + entry->d_name;
    TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
    std::string artist, title, album;
    int seconds = 0;
    if (!ref.isNull() && ref.tag()) {
      artist = ref.tag()->artist().to8Bit(true);
      title = ref.tag()->title().to8Bit(true);
      album = ref.tag()->album().to8Bit(true);
    }
    if (!ref.isNull() && ref.audioProperties()) seconds = ref.audioProperties()->lengthInSeconds();
    std::printf("%s\t%s\t%s\t%s\t%d:%02d\n", artist.c_str(), title.c_str(), album.c_str(), entry->d_name, seconds / 60,
                seconds % 60);
    if (++listed == 101) break;
  }
  closedir(dir);
  return 0;
}
