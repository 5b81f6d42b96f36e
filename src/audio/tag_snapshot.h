#pragma once

#include "base/file_identity.h"
#include "base/regular_file.h"

#include <QString>

namespace jz {

class TID3v1Tag;
class TID3v2Tag;
class TMpegInfo;

// Reads both tags and the MPEG stream information of one file through a
// single open of it: the ID3v1 tag, then the ID3v2 tag from offset 0, then
// the stream scan from the first byte behind the ID3v2 tag (or from 0). The
// ID3v2 tag is read without its picture bodies (TReadMode::SkipPictureBodies):
// the record takes only its texts, and such a tag is never written back. The
// file costs one open, one fstat and the reads. The open never blocks and takes regular files only (OpenRegularFile): a
// FIFO, socket, device or folder named like an MP3 file is not read. Never
// fails otherwise: when the file cannot be opened nothing is read and the
// outcome says why; the objects keep whatever they held up to an error.
//
// holdRegion: the ID3v2 tag's region is read into memory at once and kept in
// the tag's read state (TReadState::Region), a read from the file as
// ReadFromFile makes it, for a write that follows (ReadFromRegion).
// identity, when given, receives the open file's identity (its fstat).
TOpenOutcome ReadTagSnapshot(const QString& path, TMpegInfo& mpegInfo, TID3v2Tag& id3v2, TID3v1Tag& id3v1,
                             bool holdRegion = false, TFileIdentity* identity = nullptr);

// The track number of a track text such as "7" or "7/12": the text before
// the first "/" (trimmed of characters up to U+0020), or the whole text
// untrimmed when there is no "/". 0 when it does not convert.
int ParseTrackNumber(const QString& text);

// Integer conversion with a default: optional leading blanks, an optional
// sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x"
// or "0X"; nothing may follow, and the value must fit a signed 32-bit integer.
int TextToIntDef(const QString& text, int fallback);

}  // namespace jz
