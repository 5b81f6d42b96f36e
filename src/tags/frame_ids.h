#pragma once

#include <array>

namespace jz {

// One row of the frame identifier table: identifiers for versions 2.2, 2.3
// and 2.4 ("---"/"----" where the version lacks the frame) and the English name.
struct TID3v2FrameDescriptionData {
  std::array<const char*, 3> IDs;
  const char* Description;
};

constexpr int kFrameDescriptionCount = 91;
extern const std::array<TID3v2FrameDescriptionData, kFrameDescriptionCount> FrameDescriptions;

// Rows the program uses.
enum TFrameRow : int {
  frArtist = 2,
  frTitle = 3,
  frAlbum = 4,
  frYear = 5,
  frGenre = 6,
  frTrack = 7,
  frPicture = 56,
  frComment = 58,
};

}  // namespace jz
