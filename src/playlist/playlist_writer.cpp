#include "playlist/playlist_writer.h"

#include "base/text_codec.h"
#include "playlist/playlist_paths.h"

#include <QFileInfo>
#include <QSaveFile>

namespace jz {

TPlaylistEncoding PlaylistEncodingFor(const QString& playlistPath) {
  const QString suffix = QFileInfo(playlistPath).suffix().toLower();
  if (suffix == u"m3u") return TPlaylistEncoding::Windows1252;
  if (suffix == u"m3u8") return TPlaylistEncoding::Utf8WithBom;
  return TPlaylistEncoding::Unsupported;
}

QStringList PlaylistLines(const TAudioFileList& files, const QString& playlistPath, QChar delimiter) {
  QStringList lines{QStringLiteral("#EXTM3U")};
  for (const auto& file : files) {
    lines.append(QStringLiteral("#EXTINF:") + QString::number(file->Duration) + u',' + file->Artist +
                 QStringLiteral(" - ") + file->Title);
    lines.append(PlaylistEntryPath(playlistPath, file->FileName, delimiter));
  }
  return lines;
}

QByteArray EncodePlaylist(const QStringList& lines, TPlaylistEncoding encoding) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  switch (encoding) {
    case TPlaylistEncoding::Windows1252:
      return EncodeWindows1252(text);
    case TPlaylistEncoding::Utf8WithBom:
      return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TPlaylistEncoding::Unsupported:
      break;
  }
  return QByteArray();
}

TStatus WritePlaylist(const TAudioFileList& files, const QString& playlistPath) {
  const TPlaylistEncoding encoding = PlaylistEncodingFor(playlistPath);
  if (encoding == TPlaylistEncoding::Unsupported) {
    return TStatus::Failure(QStringLiteral("Not a playlist file name (.m3u or .m3u8): %1").arg(playlistPath));
  }
  const QByteArray bytes = EncodePlaylist(PlaylistLines(files, playlistPath), encoding);
  // Written beside the target and renamed over it, so that a failed write
  // leaves an existing playlist as it was.
  QSaveFile file(playlistPath);
  if (!file.open(QIODevice::WriteOnly)) {
    return TStatus::Failure(QStringLiteral("Cannot create %1: %2").arg(playlistPath, file.errorString()));
  }
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return TStatus::Failure(QStringLiteral("Cannot write %1: %2").arg(playlistPath, error));
  }
  if (!file.commit()) {
    return TStatus::Failure(QStringLiteral("Cannot write %1: %2").arg(playlistPath, file.errorString()));
  }
  return TStatus();
}

}  // namespace jz
