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

// Rows of FrameDescriptions. The named ones are those the program uses; any
// other row (0 to kFrameDescriptionCount - 1) is TFrameRow{n}.
enum class TFrameRow : int {
  Artist = 2,
  Title = 3,
  Album = 4,
  Year = 5,
  Genre = 6,
  Track = 7,
  Picture = 56,
  Comment = 58,
};

}  // namespace jz
