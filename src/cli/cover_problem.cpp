/*
 * Finds the reason for a refused cover by going through the checks from cheap to costly and
 * returning at the first that fails: the file's status, its name, its size, then its content. The
 * order matters, as later steps rely on earlier ones: the size limit bounds the read, and the
 * signature picks the decoder. The result is a phrase without the path, which CannotUseCoverText
 * puts in front.
 */
#include "cli/cover_problem.h"

#include "cli/error_texts.h"
#include "base/file_names.h"
#include "covers/bmp_reader.h"
#include "covers/cover_candidates.h"
#include "covers/jpeg_codec.h"
#include "covers/picture_file.h"
#include "covers/png_codec.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz::cli {

QString DescribeCoverProblem(const QString& path) {
  const QByteArray name = EncodeFileName(path);
  struct stat info {};
  // stat follows symbolic links, so a link to a picture counts as a regular file.
  if (::stat(name.constData(), &info) != 0) {
    return errno == ENOENT ? QStringLiteral("no such file")
                           : QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (!S_ISREG(info.st_mode)) return QStringLiteral("not a regular file");
  if (!IsPictureExtension(FileExtension(path)))
    return QStringLiteral("not a picture file name (the extension must be .jpg, .jpeg, .jfif, .png or .bmp)");
  if (info.st_size > kMaxPictureFileBytes) return QStringLiteral("too large for a cover picture");
  // The path may name something else by now than it did at stat; O_NONBLOCK keeps the open from
  // waiting for a writer if it has become a FIFO.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
  QFile file;
  QByteArray bytes;
  // On success QFile owns the descriptor and closes it; on failure it is still ours and is closed
  // below.
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    bytes = file.read(info.st_size);
  } else {
    ::close(fd);
  }
  // A failed open leaves bytes empty and ends here as well, unless the size was 0. An empty file
  // passes, 0 being equal to 0, and gets its own text further down.
  if (bytes.size() != info.st_size) return QStringLiteral("cannot be read completely");
  // By the picture's signature, whatever the extension says.
  TCoreResult<TPicture> decoded = TCoreResult<TPicture>::Failure({});
  QString kind;
  TPictureFormat format = TPictureFormat::None;
  // The signature alone picks the decoder, so a JPEG named "a.png" is decoded as JPEG and reported
  // below for its name, not as a broken PNG.
  if (bytes.startsWith("\xFF\xD8")) {
    kind = QStringLiteral("JPEG");
    format = TPictureFormat::Jpeg;
    decoded = DecodeJpeg(bytes);
  } else if (bytes.startsWith("\x89PNG")) {
    kind = QStringLiteral("PNG");
    format = TPictureFormat::Png;
    decoded = DecodePng(bytes);
  } else if (bytes.startsWith("BM")) {
    kind = QStringLiteral("BMP");
    format = TPictureFormat::Bmp;
    decoded = DecodeBmp(bytes);
  } else {
    return bytes.isEmpty() ? QStringLiteral("an empty file, no picture")
                           : QStringLiteral("not a JPEG, PNG or BMP picture");
  }
  if (!decoded) return QStringLiteral("not a valid %1 picture: %2").arg(kind, EnglishError(decoded.Error()));
  const QString extension = FileExtension(path).toLower();
  if (FormatForExtension(extension) != format) return QStringLiteral("a %1 picture under a %2 name").arg(kind, extension);
  // Reached when the file passed all the checks above, so the text stays general.
  return QStringLiteral("the picture cannot be prepared for embedding");
}

QString CannotUseCoverText(const QString& path) {
  return QStringLiteral("cannot use the cover %1: %2").arg(DisplayFileName(path), DescribeCoverProblem(path));
}

}  // namespace jz::cli
