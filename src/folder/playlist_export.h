#pragma once

#include "audio/audio_file.h"
#include "base/result.h"

#include <QString>

namespace jz {

// The name the save dialog proposes: the first record's Artist, " - " and
// Title; empty when there is no record.
QString ProposedPlaylistName(const TAudioFileList& files);

// Writes the playlist of all records to path; the extension (.m3u or .m3u8,
// any letter case) chooses the encoding. Any other extension is refused with
// an error and nothing is written.
TStatus ExportPlaylist(const TAudioFileList& files, const QString& path);

}  // namespace jz
