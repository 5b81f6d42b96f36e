#pragma once

#include "audio/audio_file.h"

#include <QString>

namespace jz {

// The album artist and album that the listed files share.
struct TAlbumIdentity {
  QString Artist;  // "Various artists" when the files disagree
  QString Album;   // "Unknown compilation" when the files disagree
};

TAlbumIdentity GuessAlbumIdentity(const TAudioFileList& files);

}  // namespace jz
