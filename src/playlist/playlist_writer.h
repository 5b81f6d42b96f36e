#pragma once

#include "audio/audio_file.h"
#include "audio/folder_scan.h"
#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jz {

// The encoding of a playlist file, chosen by its extension.
enum class TPlaylistEncoding {
  Unsupported,
  Windows1252,  // ".m3u": 8-bit, no byte order mark
  Utf8WithBom,  // ".m3u8"
};

// By the extension of the path, letter case ignored.
TPlaylistEncoding PlaylistEncodingFor(const QString& playlistPath);

// "#EXTM3U", then for each record "#EXTINF:<Duration>,<Artist> - <Title>" and
// its entry path (PlaylistEntryPath).
QStringList PlaylistLines(const TAudioFileList& files, const QString& playlistPath,
                          QChar delimiter = PathDelimiter());

// The lines, each ended by CR LF, in the encoding.
QByteArray EncodePlaylist(const QStringList& lines, TPlaylistEncoding encoding);

// Writes the playlist of the records to playlistPath, creating the file or
// replacing its content. An extension other than .m3u or .m3u8 is refused
// and nothing is written; a failed write gives the system's error text.
TStatus WritePlaylist(const TAudioFileList& files, const QString& playlistPath);

}  // namespace jz
