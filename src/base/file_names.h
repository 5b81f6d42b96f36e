#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

namespace jz {

// File names as the program holds them. On Linux a name is a string of bytes
// that need not be valid UTF-8 (old Latin-1 libraries hold "caf\xe9.mp3").
// Qt's own conversion turns such bytes into U+FFFD, after which the file can
// no longer be opened. Here every byte that is not part of a valid UTF-8
// sequence is kept as a lone surrogate U+DC80..U+DCFF ("surrogate escape"),
// so that DecodeFileName and EncodeFileName round-trip every name exactly.
//
// Every path that reaches the operating system goes through EncodeFileName;
// a path shown to the user or written into a text goes through
// DisplayFileName. Windows keeps Qt's conversion (names there are UTF-16).

// The bytes to hand to the operating system for a path.
QByteArray EncodeFileName(const QString& path);
// A path as the operating system delivered it, undecodable bytes escaped.
QString DecodeFileName(QByteArrayView bytes);
// The path for display: every escaped byte (and any other lone surrogate)
// shown as U+FFFD.
QString DisplayFileName(const QString& path);
// True when the path holds escaped bytes, that is, it cannot be written as
// UTF-8 text without losing them.
bool HasEscapedBytes(const QString& path);

// The platform's path delimiter ('/' here, '\\' on Windows).
QChar PathDelimiter();

// The program's folder among the user's caches: $XDG_CACHE_HOME/jacketizer,
// or ~/.cache/jacketizer when XDG_CACHE_HOME is unset or not absolute; empty
// when neither is known.
QString UserCacheFolder();
// The file name part of a path: the text after its last '/' or platform
// delimiter, the whole path when it holds neither.
QString FileNamePart(const QString& path);
// The text from the last dot of the path's file name part to its end (dot
// included), or the empty text when the name has no dot.
QString FileExtension(const QString& path);

}  // namespace jz
