#pragma once

#include "audio/folder_scan.h"

#include <QChar>
#include <QString>

namespace jz {

// The drive part of a path: a leading letter and colon ("C:"), or two
// delimiters, a server, a delimiter and a share ("\\server\share"); empty
// when the path has neither.
QString DrivePart(const QString& path, QChar delimiter = PathDelimiter());

// The folder part of the path (up to and including its last delimiter)
// without the drive part: C:\Music\A\x.mp3 gives \Music\A\.
QString FolderWithoutDrive(const QString& path, QChar delimiter = PathDelimiter());

// The line a playlist holds for an audio file: the path relative to the
// playlist's folder when the file lies in it or below; the path without its
// drive part when both are on the same drive; otherwise the full path.
QString PlaylistEntryPath(const QString& playlistPath, const QString& audioPath,
                          QChar delimiter = PathDelimiter());

}  // namespace jz
