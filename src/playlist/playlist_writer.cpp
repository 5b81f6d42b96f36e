#include "playlist/playlist_writer.h"

#include "base/file_names.h"
#include "base/safe_file.h"
#include "base/text_codec.h"
#include "playlist/playlist_paths.h"

#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

namespace jz {
namespace {

// A text on one line: controls that a reader may take for a line end, or
// that do not belong in a text line, become blanks; an unpaired surrogate
// has no UTF-8 form and becomes U+FFFD.
QString OneLine(const QString& text) {
  QString out = DisplayFileName(text);
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = u' ';
  }
  return out;
}

QByteArray LineBytes(const QString& line, TPlaylistEncoding encoding) {
  return (encoding == TPlaylistEncoding::Utf8WithBom ? line.toUtf8() : EncodeWindows1252(line)) + "\r\n";
}

// Why the entry cannot be a line of the playlist; nothing when it can.
std::optional<TErrorKind> EntryProblem(const QString& entry, TPlaylistEncoding encoding) {
  if (entry.contains(u'\r') || entry.contains(u'\n')) return TErrorKind::PlaylistEntryLineBreak;
  if (encoding == TPlaylistEncoding::Utf8WithBom && HasEscapedBytes(entry)) return TErrorKind::PlaylistEntryNotUtf8;
  return std::nullopt;
}

QByteArray EntryBytes(const QString& entry, TPlaylistEncoding encoding) {
  if (encoding == TPlaylistEncoding::Utf8WithBom) return entry.toUtf8() + "\r\n";
  // Windows-1252 where it holds the path exactly; else the file system's own
  // bytes of the name, which still name the file ('?' would name none).
  const QByteArray cp1252 = EncodeWindows1252(entry);
  if (DecodeWindows1252(cp1252) == entry) return cp1252 + "\r\n";
  return EncodeFileName(entry) + "\r\n";
}

// What is at the target, when it is something a playlist must not replace
// or write through; nothing when the target is absent or a regular file
// (directly or through a symbolic link).
std::optional<TCoreError> TargetProblem(const QString& path, const QString& shown) {
  const QByteArray name = EncodeFileName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0) return std::nullopt;
  if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0) {
    return TCoreError(TErrorKind::PlaylistTargetDanglingLink, shown);
  }
  if (S_ISREG(st.st_mode)) return std::nullopt;
  const TEntryType type = S_ISDIR(st.st_mode)                          ? TEntryType::Folder
                          : S_ISFIFO(st.st_mode)                       ? TEntryType::Fifo
                          : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? TEntryType::Device
                          : S_ISSOCK(st.st_mode)                       ? TEntryType::Socket
                                                                       : TEntryType::Other;
  return TCoreError(TErrorKind::PlaylistTargetNotRegular, shown).WithNumber(static_cast<int>(type));
}

}  // namespace

TPlaylistEncoding PlaylistEncodingFor(const QString& playlistPath) {
  const QString suffix = QFileInfo(playlistPath).suffix().toLower();
  if (suffix == u"m3u") return TPlaylistEncoding::Windows1252;
  if (suffix == u"m3u8") return TPlaylistEncoding::Utf8WithBom;
  return TPlaylistEncoding::Unsupported;
}

QStringList PlaylistLines(const TAudioFileList& files, const QString& playlistPath, QChar delimiter) {
  QStringList lines{QStringLiteral("#EXTM3U")};
  for (const auto& file : files) {
    lines.append(QStringLiteral("#EXTINF:") + QString::number(file->Duration) + u',' +
                 OneLine(file->Artist + QStringLiteral(" - ") + file->Title));
    QString entry = PlaylistEntryPath(playlistPath, file->FileName, delimiter);
    // A line that begins with '#' is a comment or directive to every reader.
    if (entry.startsWith(u'#')) entry = QStringLiteral(".") + delimiter + entry;
    lines.append(entry);
  }
  return lines;
}

QByteArray EncodePlaylist(const QStringList& lines, TPlaylistEncoding encoding) {
  if (encoding == TPlaylistEncoding::Unsupported) return QByteArray();
  QByteArray out = encoding == TPlaylistEncoding::Utf8WithBom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  for (const QString& line : lines) out += LineBytes(line, encoding);
  return out;
}

TPlaylistText BuildPlaylist(const TAudioFileList& files, const QString& playlistPath, TPlaylistEncoding encoding,
                            QChar delimiter) {
  TPlaylistText out;
  if (encoding == TPlaylistEncoding::Unsupported) return out;
  const QStringList lines = PlaylistLines(files, playlistPath, delimiter);
  out.Bytes = EncodePlaylist({lines.front()}, encoding);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const QString& info = lines[static_cast<qsizetype>(1 + 2 * i)];
    const QString& entry = lines[static_cast<qsizetype>(2 + 2 * i)];
    if (const std::optional<TErrorKind> problem = EntryProblem(entry, encoding)) {
      out.LeftOut.push_back({files[i]->FileName, TCoreError(*problem, OneLinePath(files[i]->FileName))});
      continue;
    }
    out.Bytes += LineBytes(info, encoding);
    out.Bytes += EntryBytes(entry, encoding);
  }
  return out;
}

QString OneLinePath(const QString& path) { return OneLine(path); }

TCoreResult<TPlaylistReport> WritePlaylist(const TAudioFileList& files, const QString& playlistPath) {
  using TOut = TCoreResult<TPlaylistReport>;
  const QString shown = DisplayFileName(playlistPath);
  const TPlaylistEncoding encoding = PlaylistEncodingFor(playlistPath);
  if (encoding == TPlaylistEncoding::Unsupported) {
    return TOut::Failure(TCoreError(TErrorKind::PlaylistNameNotSupported, shown));
  }
  if (std::optional<TCoreError> problem = TargetProblem(playlistPath, shown)) return TOut::Failure(*problem);
  TPlaylistText text = BuildPlaylist(files, playlistPath, encoding);
  // Written beside the target and renamed over it, so that a failed write
  // leaves an existing playlist as it was.
  TSafeFile file(playlistPath);
  const auto failure = [&](TErrorKind kind) {
    TCoreError error = TCoreError(kind, shown).WithSystem(file.ErrorString());
    error.SystemError = file.ErrorNumber();
    error.Number = static_cast<int>(file.FailedStage());
    return TOut::Failure(std::move(error));
  };
  if (!file.Open()) return failure(TErrorKind::PlaylistNotCreated);
  if (!file.Write(text.Bytes) || !file.Commit()) return failure(TErrorKind::PlaylistNotWritten);
  TPlaylistReport report;
  report.LeftOut = std::move(text.LeftOut);
  return report;
}

}  // namespace jz
