/*
 * Works out the line a playlist stores for an audio file. PlaylistEntryPath first compares the
 * drive parts, ignoring letter case, and then the folders without them; these two comparisons
 * decide how much of the audio path is kept.
 */
#include "playlist/playlist_paths.h"

namespace jz {
namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

QString NamePart(const QString& path, QChar delimiter) { return path.mid(path.lastIndexOf(delimiter) + 1); }

}  // namespace

QString DrivePart(const QString& path, QChar delimiter) {
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':') return path.left(2);
  if (path.size() >= 3 && path[0] == delimiter && path[1] == delimiter && path[2] != delimiter) {
    const qsizetype afterServer = path.indexOf(delimiter, 2);
    // A server without a share, such as "\\server" or "\\server\", counts as no drive.
    if (afterServer < 0 || afterServer + 1 >= path.size() || path[afterServer + 1] == delimiter) return QString();
    const qsizetype afterShare = path.indexOf(delimiter, afterServer + 1);
    return afterShare < 0 ? path : path.left(afterShare);
  }
  return QString();
}

QString FolderWithoutDrive(const QString& path, QChar delimiter) {
  QString folder = path.left(path.lastIndexOf(delimiter) + 1);
  const QString drive = DrivePart(path, delimiter);
  // For a bare "\\server\share" the drive is the whole path but the folder only "\\server\", so
  // nothing is removed.
  if (!drive.isEmpty() && folder.startsWith(drive)) folder.remove(0, drive.size());
  return folder;
}

QString PlaylistEntryPath(const QString& playlistPath, const QString& audioPath, QChar delimiter) {
  if (DrivePart(playlistPath, delimiter).toUpper() != DrivePart(audioPath, delimiter).toUpper()) return audioPath;
  const QString playlistFolder = FolderWithoutDrive(playlistPath, delimiter);
  const QString audioFolder = FolderWithoutDrive(audioPath, delimiter);
  const QString name = NamePart(audioPath, delimiter);
  // The folder names compare with letter case respected, as the file system may.
  if (audioFolder.startsWith(playlistFolder, Qt::CaseSensitive)) {
    return audioFolder.mid(playlistFolder.size()) + name;
  }
  return audioFolder + name;
}

}  // namespace jz
