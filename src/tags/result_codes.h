#pragma once

#include <QtGlobal>

namespace jz {

// The one-byte results of the tag library's read and write operations.
using TResultCode = quint8;

namespace rc {
constexpr TResultCode Success = 0;
constexpr TResultCode FileNotFound = 1;
constexpr TResultCode TempFileNotCreated = 2;    // writing: the temporary file could not be created
constexpr TResultCode CannotOpen = 3;            // reading: open failed; writing: the rename failed
constexpr TResultCode CannotOpenForWrite = 4;
constexpr TResultCode ReadError = 6;             // the data ended before a byte that had to be read
constexpr TResultCode WriteError = 7;            // writing, flushing or syncing failed
constexpr TResultCode AudioCopyShort = 8;        // the old audio data could not be read completely
constexpr TResultCode NoTag = 9;
constexpr TResultCode UnsupportedVersion = 10;
constexpr TResultCode CompressedTag = 11;        // a compressed version 2.2 tag
constexpr TResultCode OtherError = 12;           // reported through ReportError
constexpr TResultCode NoMpegFrame = 13;
constexpr TResultCode NotReadCleanly = 14;       // writing refused: the tag was not read cleanly from this file
constexpr TResultCode SizeOverflow = 15;         // writing refused: a size does not fit its field
}  // namespace rc

}  // namespace jz
