#pragma once

#include "audio/audio_file.h"
#include "base/result.h"
#include "playlist/playlist_report.h"

#include <QString>

namespace jz {

// The name the save dialog proposes: the first record's Artist, " - " and
// Title; empty when there is no record.
QString ProposedPlaylistName(const TAudioFileList& files);

// Writes the playlist of all records to path; the extension (.m3u or .m3u8,
// any letter case) chooses the encoding. Any other extension, and a target
// that is not a regular file, is refused with an error and nothing is
// written (WritePlaylist). The report names the records the playlist could
// not hold; the window warns about them, the CLI prints them and fails.
TCoreResult<TPlaylistReport> ExportPlaylist(const TAudioFileList& files, const QString& path);

}  // namespace jz
