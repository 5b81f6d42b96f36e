#pragma once

#include "audio/audio_file.h"
#include "audio/folder_scan.h"
#include "base/result.h"
#include "playlist/playlist_report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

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
// its entry path (PlaylistEntryPath). Every info line is one line: control
// characters (CR, LF, tab, the other C0 and C1 controls, U+2028, U+2029)
// become blanks and unpaired surrogates U+FFFD. An entry path is taken as
// it is (BuildPlaylist checks whether a file can hold it); one that begins
// with '#' gets "." and the delimiter before it, so that no reader takes it
// for a comment.
QStringList PlaylistLines(const TAudioFileList& files, const QString& playlistPath,
                          QChar delimiter = PathDelimiter());

// The lines, each ended by CR LF, in the encoding.
QByteArray EncodePlaylist(const QStringList& lines, TPlaylistEncoding encoding);

// A playlist's bytes and the records left out of it, in list order.
struct TPlaylistText {
  QByteArray Bytes;
  std::vector<TPlaylistOmission> LeftOut;
};

// The playlist of the records in the encoding (PlaylistLines, EncodePlaylist),
// one line per entry. An entry path that holds CR or LF would break into
// lines and is left out; so is, in an .m3u8 playlist, a path whose name is
// not valid UTF-8. An .m3u entry goes in Windows-1252 when that code page
// holds it exactly, else as the file name's own bytes, so that it still
// names the file.
TPlaylistText BuildPlaylist(const TAudioFileList& files, const QString& playlistPath, TPlaylistEncoding encoding,
                            QChar delimiter = PathDelimiter());

// Writes the playlist of the records to playlistPath, creating the file or
// replacing its content durably (TSafeFile). Refused, nothing written: an
// extension other than .m3u or .m3u8; a target that exists and is not a
// regular file (folder, FIFO, device, socket), which stays as it is; a
// symbolic link that points at no file. A symbolic link to a regular file
// is followed: the file it points to is replaced, the link stays. A failed
// write gives the system's error text. Every error's Path is the playlist
// path as shown (DisplayFileName).
TCoreResult<TPlaylistReport> WritePlaylist(const TAudioFileList& files, const QString& playlistPath);

}  // namespace jz
