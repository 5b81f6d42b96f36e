/*
 * Proposes a playlist name from the first record's artist and title, and leaves the writing itself
 * to WritePlaylist.
 */
#include "folder/playlist_export.h"

#include "playlist/playlist_writer.h"

namespace jz {

QString ProposedPlaylistName(const TAudioFileList& files) {
  if (files.empty()) return QString();
  return files.front()->Artist + QStringLiteral(" - ") + files.front()->Title;
}

TCoreResult<TPlaylistReport> ExportPlaylist(const TAudioFileList& files, const QString& path) {
  return WritePlaylist(files, path);
}

}  // namespace jz
