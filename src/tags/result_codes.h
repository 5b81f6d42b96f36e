#pragma once

#include <QtGlobal>

namespace jz {

// The one-byte results of the tag library's read and write operations.
using TResultCode = quint8;

namespace rc {
constexpr TResultCode Success = 0;
constexpr TResultCode FileNotFound = 1;          // the file does not exist (writing: nothing is created)
constexpr TResultCode TempFileNotCreated = 2;    // writing: the temporary file beside the original could not be
                                                 // created (for example the folder is not writable)
constexpr TResultCode CannotOpen = 3;            // reading: open failed; writing: renaming the temporary file
                                                 // over the original failed
constexpr TResultCode CannotOpenForWrite = 4;    // writing: the file cannot be opened for writing
constexpr TResultCode ReadError = 6;             // the data ended before a byte that had to be read
constexpr TResultCode WriteError = 7;            // writing, flushing or syncing failed (the temporary file of a
                                                 // rewrite, or the tag region of an in-place write)
constexpr TResultCode AudioCopyShort = 8;        // writing: the old data (audio, or the old tag header) could
                                                 // not be read completely
constexpr TResultCode NoTag = 9;
constexpr TResultCode UnsupportedVersion = 10;
constexpr TResultCode CompressedTag = 11;        // a compressed version 2.2 tag
constexpr TResultCode OtherError = 12;           // reported through ReportError
constexpr TResultCode NoMpegFrame = 13;
// Writing refused, the file untouched: this tag object did not read this file
// cleanly (its last read was not ReadFromFile of this path ending with 0, 9 or
// 10; or the file's size or modification time changed since; or the tag's
// declared end lies beyond the end of the file; or the bytes taken for padding
// are not all zero). An object that never read anything is refused too.
constexpr TResultCode NotReadCleanly = 14;
// Writing refused, the file untouched, the reason reported through
// ReportError: a size does not fit its field (a version 2.2 frame above
// 16 MiB - 1, a 2.4 frame or the whole tag above 256 MiB - 1).
constexpr TResultCode SizeOverflow = 15;
// Nothing was written: the file already holds exactly what the write would
// put there (or a removal found nothing to remove). Counted as unchanged.
constexpr TResultCode NothingToDo = 16;
// Not opened: the path names a FIFO, socket, device or folder, not a regular
// file. Nothing is read from it or written to it, and nothing blocks.
constexpr TResultCode NotRegularFile = 17;
// Writing refused, the file untouched: the file holds neither an ID3v2 tag
// nor MPEG audio, so it is no MP3 file to give a tag.
constexpr TResultCode NoAudio = 18;
// Writing refused, the file untouched: the file is empty (0 bytes).
constexpr TResultCode EmptyFile = 19;
}  // namespace rc

}  // namespace jz
