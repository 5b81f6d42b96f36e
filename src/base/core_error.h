#pragma once

#include <QString>

#include <string>
#include <utility>

namespace jz {

// What went wrong in core, named by kind; each front end words it in its own
// language (the window in German, the CLI in English). The comment at each
// kind names the arguments it sets; the others stay empty or 0.
enum class TErrorKind : int {
  None = -1,  // no error: a default TCoreError

  // Playlist writing.
  PlaylistNameNotSupported,    // Path: neither .m3u nor .m3u8
  PlaylistTargetNotRegular,    // Path, Number: the entry's TEntryType
  PlaylistTargetDanglingLink,  // Path: a symbolic link that points at no file
  PlaylistNotCreated,          // Path, SystemError, Number: the failed TSafeFile::TStage, System: the failed step and the system's text
  PlaylistNotWritten,          // Path, SystemError, Number: the failed TSafeFile::TStage, System: as above
  PlaylistEntryLineBreak,      // Path: the record's file, left out of the playlist
  PlaylistEntryNotUtf8,        // Path: the record's file, left out of an .m3u8 playlist

  // Storing a download.
  DownloadTargetIsLink,      // Path
  DownloadTargetNotRegular,  // Path
  DownloadNotWritten,        // Path, SystemError, System

  // HTTP requests. Path is the address as a message may show it (QuoteAddress).
  HttpClientNotCreated,
  AddressNotHttp,           // Path
  AddressHasControl,        // Path: a space, line break, control or non-ASCII character
  AddressHasUserInfo,       // Path
  AddressIsLocal,           // Path, Number: the TLocalHost
  RedirectIsLocal,          // Path, Number: the TLocalHost
  TooManyRedirects,         // Number: the most hops, Path: the last target
  RedirectWithoutLocation,  // Number: the status, System: the server's status line
  HttpStatus,               // Number: the status, System: the server's status line (may be empty)
  AnswerTooLarge,           // Number: the most bytes
  ReadTimeout,              // Number: milliseconds without data
  DeadlineExceeded,         // Number: milliseconds for the whole request, redirects included
  TransferFailed,           // Path, Number: libcurl's code, System: libcurl's own text
  TransferCancelled,        // the user stopped the request

  // Answers of the online sources.
  AnswerTooDeep,      // Number: the most nesting levels
  AnswerNotJson,      // System: Qt's parse error, Number: its byte offset
  AnswerNotObject,    // the top level is no JSON object
  MissingApiKey,      // no valid last.fm API key is set
  NoCoverUrl,         // no source named a picture
  UnknownPictureType, // the picture is neither JPEG nor PNG

  // Reading a picture file.
  PictureExtensionUnknown,  // Path, System: the extension
  PictureNotRegular,        // Path
  PictureNotReadable,       // Path, SystemError, System: the open's errno (ENOENT: no such file); a failed
                            // read sets only System, Qt's text
  PictureFileTooLarge,      // Path

  // Decoding a picture. Format names the decoder; Path is set when the
  // picture came from a file.
  PictureEmpty,
  PictureOutOfMemory,
  PictureFormatUnknown,
  JpegLibrary,       // System: libjpeg's own message
  JpegTooManyScans,  // Number: the most scans
  JpegNoScanlines,   // the decoder delivered no row
  NotPng,
  PngLibrary,        // System: libpng's own message
  PngPixelLayout,    // libpng delivered rows of an unexpected layout
  NotBitmap,
  BitmapHeaderSize,        // Number: the header size
  BitmapHeaderTruncated,
  BitmapPlanes,            // Number: the planes
  BitmapEmbeddedPicture,   // JPEG or PNG data inside a bitmap
  BitmapCompression,       // Number: the compression
  BitmapBitDepth,          // Number: bits per pixel
  BitmapCompressionDepth,  // Number: the compression, Number2: bits per pixel
  BitmapHeight,            // an invalid height
  BitmapTopDownRle,
  PictureSizeUnsupported,  // Number: width, Number2: height
  BitmapMasksPastEnd,
  BitmapMaskTooWide,
  BitmapMasksInvalid,
  BitmapPaletteTooLarge,   // Number: the palette entries
  BitmapPalettePastEnd,
  BitmapPixelsPastEnd,     // the pixel data offset lies past the end
  BitmapPixelsTruncated,
  BitmapRunEndsEarly,
  BitmapRunPastRow,
  BitmapMovePastPicture,

  // Encoding and scaling a picture.
  EncodeNothing,      // Format: an empty picture
  EncodeOutOfMemory,  // Format
  EncodeLibrary,      // Format, System: the library's own message
  ScaleToNothing,     // Number x Number2 to Number3 x Number4
  ScaledTooLarge,     // Number x Number2
  ScaleIncomplete,

  // Writing a tag back into its file. Path is the file when it is known.
  TagReadWithoutPictures,  // the tag was read without its picture bodies
  TagEndBeyondFile,        // Number: the tag's declared end, Number2: the file's size
  TagReadFailed,           // Number: the offset where the read stopped, Number2: the read's result code
  TagPaddingNotZero,       // Number: the offset of the first non-zero padding byte, Number2: how many there are
  TagNotReadFromFile,      // the tag was read from another file, or from no file
  TagNotReadCleanly,
  TagReadEndedWithCode,    // Number2: the read's result code
  TagFileChanged,          // the file changed since it was read
  TagFileNotOpened,        // SystemError, System
  TagWriteFailed,          // SystemError, System
  TagWriteLeftToRecovery,  // SystemError, System: the write and its roll-back failed
  TagTempFileFailed,       // SystemError, System: the failed step and the system's text
  JournalNotWritten,       // SystemError, System: the failed step of writing the journal and the system's text
  JobStopped,              // Number: the signal that stopped the job before the file

  // Opening a file to read it.
  FileNotFound,    // Path: no such file (or a dangling symbolic link)
  FileNotRegular,  // Path: a FIFO, socket, device or folder
  FileNotOpened,   // Path, SystemError, System

  // Unexpected errors of the tag library, shown in its error box.
  FrameTooLarge,       // System: the frame's identifier, Number: its bytes, Number2: the most, Number3: the version's minor number
  TagTooLarge,         // Number: the tag's bytes, Number2: the most
  DeviceNotSeekable,   // a tag can only be written to a device that can seek
  TooManyFrames,       // Number: the most frames read
  FrameSizeTooSmall,   // System: the frame's identifier, Number: its size
  TagOutOfMemory,      // Number: 0 while reading the tag, 1 while reading its frames
  TagUnknownError,     // Number: 0 reading the ID3v2 tag, 1 its header, 2 writing it, 3 reading the ID3v1 tag, 4 its frames
  UnexpectedError,     // System: the error's own text (from outside: a library or the C++ runtime)

  // Not a kind: how many there are. New kinds go above it, so that the
  // tables of both front ends' texts, which run up to it, must cover them.
  Count
};

// The kind of entry a target is when it is not a regular file.
enum class TEntryType : int { Other, Folder, Fifo, Device, Socket };

// Why an address's host counts as local.
enum class TLocalHost : int { None, ThisMachine, PrivateAddress };

struct TCoreError {
  TErrorKind Kind = TErrorKind::None;
  QString Path;     // the file, or the address
  QString System;   // text from outside, shown as it is: the system's error text, a server's status line, a library's message
  QString Format;   // the picture format's name: "JPEG", "PNG", "Bitmap"
  QString Source;   // the online source a request belonged to ("MusicBrainz"); empty otherwise
  qint64 Number = 0;
  qint64 Number2 = 0;
  qint64 Number3 = 0;
  qint64 Number4 = 0;
  int SystemError = 0;  // errno, when the system named the failure

  TCoreError() = default;
  explicit TCoreError(TErrorKind kind) : Kind(kind) {}
  TCoreError(TErrorKind kind, QString path) : Kind(kind), Path(std::move(path)) {}

  // Builder steps, so a failure is one expression.
  TCoreError& WithPath(QString path) { Path = std::move(path); return *this; }
  TCoreError& WithSystem(QString text) { System = std::move(text); return *this; }
  TCoreError& WithNumber(qint64 n, qint64 n2 = 0, qint64 n3 = 0, qint64 n4 = 0) {
    Number = n, Number2 = n2, Number3 = n3, Number4 = n4;
    return *this;
  }
  TCoreError& WithErrno(int error);  // SystemError and its text
  TCoreError& WithFormat(QString format) { Format = std::move(format); return *this; }
  TCoreError& WithSource(QString source) { Source = std::move(source); return *this; }

  bool operator==(const TCoreError&) const = default;
  // Whether this names an error (any kind but None).
  bool IsError() const { return Kind != TErrorKind::None; }

  // The kind's number and the arguments set, for logs and test output; never
  // a text for the user.
  std::string DebugString() const;
};

// The kinds run from 0 to kErrorKindCount - 1.
inline constexpr int kErrorKindCount = static_cast<int>(TErrorKind::Count);

}  // namespace jz
