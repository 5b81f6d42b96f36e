/*
 * Reads picture files, decodes picture bytes into RGB pictures, and turns pictures back into JPEG
 * or PNG cover bytes. A file to be decoded passes an extension check, a bounded read, a signature
 * test and then one decoder, which Decode picks and calls. Bytes from a tag enter at the signature
 * test, with the MIME type instead of the extension as fallback. Scaling starts from a picture
 * already decoded and touches no file. The only state shared between calls is the atomic decode
 * counter.
 */
#include "covers/picture_file.h"

#include "base/file_names.h"
#include "base/io_util.h"
#include "base/regular_file.h"
#include "covers/bmp_reader.h"
#include "covers/jpeg_codec.h"
#include "covers/png_codec.h"
#include "covers/resampler.h"

#include <QFile>

#include <atomic>
#include <cmath>
#include <new>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

using TFormat = TPictureFormat;

std::atomic<int> decodeCount{0};

}  // namespace

// The extension is compared with its leading dot, so "jpg" without one gives None.
TFormat FormatForExtension(const QString& extension) {
  const QString e = extension.toLower();
  if (e == u".jpg" || e == u".jpeg" || e == u".jfif") return TFormat::Jpeg;
  if (e == u".png") return TFormat::Png;
  if (e == u".bmp") return TFormat::Bmp;
  return TFormat::None;
}

TFormat FormatForMimeType(const QByteArray& mime) {
  const QByteArray upper = mime.toUpper();
  if (mime == "image/jpeg" || mime == "image/jpg" || upper == "JPG") return TFormat::Jpeg;
  if (mime == "image/png" || upper == "PNG") return TFormat::Png;
  if (mime == "image/bmp" || upper == "BMP") return TFormat::Bmp;
  return TFormat::None;
}

namespace {

TCoreResult<TPicture> Decode(TFormat format, const QByteArray& bytes) {
  // Counted before the decoder runs, so a failed decode and a format of None count too. Relaxed
  // order is enough because no other data depends on the number.
  decodeCount.fetch_add(1, std::memory_order_relaxed);
  try {
    switch (format) {
      case TFormat::Jpeg: return DecodeJpeg(bytes);
      case TFormat::Png: return DecodePng(bytes);
      case TFormat::Bmp: return DecodeBmp(bytes);
      case TFormat::None: break;
    }
  } catch (const std::bad_alloc&) {
    return TCoreResult<TPicture>::Failure(TCoreError(TErrorKind::PictureOutOfMemory));
  }
  // Reached for None, for instance when DecodePictureFileBytes gets a path and bytes that both
  // name no format.
  return TCoreResult<TPicture>::Failure(TCoreError(TErrorKind::PictureFormatUnknown));
}

QString FormatName(TFormat format) {
  switch (format) {
    case TFormat::Jpeg: return QStringLiteral("JPEG");
    case TFormat::Png: return QStringLiteral("PNG");
    case TFormat::Bmp: return QStringLiteral("Bitmap");
    case TFormat::None: break;
  }
  return {};
}

TCoreResult<QByteArray> ReadPictureBytes(const QString& path) {
  using TOut = TCoreResult<QByteArray>;
  // Only regular files, opened without blocking: a folder named like a
  // picture is a candidate too, and a FIFO or device would block or never end.
  TOpenOutcome opened;
  struct stat info {};
  const int fd = OpenRegularDescriptor(path, false, info, opened);
  // Tested before the descriptor, so that a folder or FIFO is reported as such and not as a plain
  // open failure.
  if (opened.Failure == TOpenFailure::NotRegular) return TOut::Failure(TCoreError(TErrorKind::PictureNotRegular, path));
  if (fd < 0) return TOut::Failure(TCoreError(TErrorKind::PictureNotReadable, path).WithErrno(opened.Errno));
  const qint64 size = static_cast<qint64>(info.st_size);
  // Refused by the stated size first, before a buffer of that size is allocated.
  if (size > kMaxPictureFileBytes) {
    ::close(fd);
    return TOut::Failure(TCoreError(TErrorKind::PictureFileTooLarge, path));
  }
  // Bounded even if the file grows while it is read. The first request is
  // the file's size plus one byte (which notices growth), not the cap.
  QByteArray bytes(static_cast<qsizetype>(size + 1), Qt::Uninitialized);
  // For a file stated as 1000 bytes this asks for 1001. Getting 1000 means the end was reached;
  // getting 1001 means the file grew, and reading goes on from offset 1001 up to one byte past the
  // cap.
  qint64 got = PreadFully(fd, bytes.data(), size + 1, 0);
  if (got > size) {
    bytes.resize(static_cast<qsizetype>(kMaxPictureFileBytes + 1));
    const qint64 more = PreadFully(fd, bytes.data() + got, kMaxPictureFileBytes + 1 - got, got);
    // A failed second read makes the whole read fail, so a file cut off in the middle is not
    // passed on as complete.
    got = more < 0 ? -1 : got + more;
  }
  // Saved before close, which may overwrite errno.
  const int readError = errno;
  ::close(fd);
  if (got < 0) return TOut::Failure(TCoreError(TErrorKind::PictureNotReadable, path).WithErrno(readError));
  bytes.resize(static_cast<qsizetype>(got));
  // Catches a file that was within the cap when opened but grew past it during the read. The one
  // byte requested beyond the cap is what shows this.
  if (bytes.size() > kMaxPictureFileBytes) return TOut::Failure(TCoreError(TErrorKind::PictureFileTooLarge, path));
  return bytes;
}

TCoreStatus Encode(const TPicture& picture, bool png, QByteArray& out) {
  return png ? EncodePng(picture, out) : EncodeJpeg(picture, kCoverJpegQuality, out);
}

}  // namespace

TPictureFormat PictureFormatOfContent(const QByteArray& bytes) {
  // The cast matters where char is signed: 0xFF would otherwise compare as -1 and no JPEG would
  // match. Each size test stands before the indexing it guards, so empty or very short input ends
  // in None.
  const auto at = [&bytes](qsizetype i) { return static_cast<quint8>(bytes[i]); };
  if (bytes.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return TFormat::Jpeg;
  if (bytes.size() >= 4 && at(0) == 0x89 && at(1) == 'P' && at(2) == 'N' && at(3) == 'G') return TFormat::Png;
  if (bytes.size() >= 2 && at(0) == 'B' && at(1) == 'M') return TFormat::Bmp;
  return TFormat::None;
}

TCoreResult<TPictureFileContent> ReadPictureFile(const QString& path) {
  using TOut = TCoreResult<TPictureFileContent>;
  const QString extension = FileExtension(path);
  const TFormat named = FormatForExtension(extension);
  // Checked before the file is opened, so a file with another extension is never read.
  if (named == TFormat::None)
    return TOut::Failure(TCoreError(TErrorKind::PictureExtensionUnknown, path).WithSystem(extension));
  TCoreResult<QByteArray> bytes = ReadPictureBytes(path);
  if (!bytes) return TOut::Failure(bytes.Error());
  return DecodePictureFileBytes(path, std::move(bytes).Value());
}

TCoreResult<TPictureFileContent> DecodePictureFileBytes(const QString& path, QByteArray bytes) {
  using TOut = TCoreResult<TPictureFileContent>;
  const TFormat named = FormatForExtension(FileExtension(path));
  TPictureFileContent content;
  content.Bytes = std::move(bytes);
  const TFormat sniffed = PictureFormatOfContent(content.Bytes);
  // Without a known signature the extension's decoder says what is wrong.
  content.Format = sniffed != TFormat::None ? sniffed : named;
  TCoreResult<TPicture> picture = Decode(content.Format, content.Bytes);
  if (!picture) {
    // The decoder's kind, with the file and the format it was read as.
    TCoreError error = picture.Error();
    // The format named is that of the decoder that ran, not of the extension: a damaged PNG saved
    // as folder.jpg is reported as PNG.
    return TOut::Failure(error.WithPath(path).WithFormat(FormatName(content.Format)));
  }
  content.Picture = std::move(picture).Value();
  return content;
}

// Gives the first half of ReadPictureFile; DecodePictureFileBytes is the second and needs the same
// path, since the extension is its fallback.
TCoreResult<QByteArray> ReadPictureFileBytes(const QString& path) {
  const QString extension = FileExtension(path);
  if (FormatForExtension(extension) == TFormat::None)
    return TCoreResult<QByteArray>::Failure(
        TCoreError(TErrorKind::PictureExtensionUnknown, path).WithSystem(extension));
  return ReadPictureBytes(path);
}

int PictureDecodeCount() { return decodeCount.load(std::memory_order_relaxed); }

TCoreResult<TPicture> LoadPictureFile(const QString& path) {
  TCoreResult<TPictureFileContent> content = ReadPictureFile(path);
  if (!content) return TCoreResult<TPicture>::Failure(content.Error());
  return std::move(content.Value().Picture);
}

bool LoadPictureFromStream(const QByteArray& bytes, const QByteArray& mimeType, TPicture& out) {
  const TFormat sniffed = PictureFormatOfContent(bytes);
  const TFormat format = sniffed != TFormat::None ? sniffed : FormatForMimeType(mimeType);
  // Emptied before any return, so a picture from an earlier call cannot remain after a failure or
  // an unknown format.
  out.Clear();
  if (format == TFormat::None) return true;
  try {
    TCoreResult<TPicture> picture = Decode(format, bytes);
    if (!picture) return false;
    out = std::move(picture).Value();
    return true;
  } catch (...) {
    // Out of memory and the like: the picture is simply not shown.
    out.Clear();
    return false;
  }
}

TScaledSize ScaledCoverSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight) {
  if (sourceWidth <= 0 || sourceHeight <= 0) return {};
  const double rw = static_cast<double>(maxWidth) / sourceWidth;
  const double rh = static_cast<double>(maxHeight) / sourceHeight;
  // The smaller ratio makes both sides fit. 600 x 400 into 300 x 300 gives 0.5 and 0.75, so 0.5 is
  // used and the result is 300 x 200. The factor is not capped at 1: 100 x 100 into the same
  // square gives 300 x 300.
  const double f = rw > rh ? rh : rw;
  // rint rounds halves to the even neighbour in the default rounding mode.
  const double w = std::rint(sourceWidth * f), h = std::rint(sourceHeight * f);
  // Converting a double outside the range of int is undefined behaviour, so the value is limited
  // first.
  auto clamp = [](double v) { return v < 0 ? 0 : v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v); };
  return {clamp(w), clamp(h)};
}

TCoreStatus ScaleCoverToStream(const TPicture& picture, const QByteArray& mimeType, QByteArray& out, int maxWidth,
                           int maxHeight) {
  if (picture.IsEmpty()) return {};
  const TScaledSize size = ScaledCoverSize(picture.Width, picture.Height, maxWidth, maxHeight);
  // A very narrow picture can end here: 1000 x 1 into 300 x 300 has the factor 0.3, and its height
  // rounds to 0.
  if (size.Width <= 0 || size.Height <= 0)
    return TCoreStatus::Failure(
        TCoreError(TErrorKind::ScaleToNothing).WithNumber(picture.Width, picture.Height, maxWidth, maxHeight));
  // Must come before ResampleArea, because the output size depends on the limits passed in and not
  // only on the source, which may be tiny.
  if (!IsAcceptablePictureSize(static_cast<std::uint64_t>(size.Width), static_cast<std::uint64_t>(size.Height)))
    return TCoreStatus::Failure(TCoreError(TErrorKind::ScaledTooLarge).WithNumber(size.Width, size.Height));
  const TPicture scaled = ResampleArea(picture, size.Width, size.Height);
  if (scaled.IsEmpty()) return TCoreStatus::Failure(TCoreError(TErrorKind::ScaleIncomplete));
  return Encode(scaled, mimeType == "image/png", out);
}

TCoreStatus CoverFileToStream(const QString& path, const QByteArray& mimeType, QByteArray& out) {
  if (!mimeType.isEmpty()) {
    // This path neither decodes the bytes nor looks at the extension; only the regular-file and
    // size rules of ReadPictureBytes apply.
    TCoreResult<QByteArray> bytes = ReadPictureBytes(path);
    if (!bytes) return TCoreStatus::Failure(bytes.Error());
    out = std::move(bytes).Value();
    return {};
  }
  TCoreResult<TPicture> picture = LoadPictureFile(path);
  if (!picture) return TCoreStatus::Failure(picture.Error());
  return EncodeJpeg(picture.Value(), kCoverJpegQuality, out);
}

}  // namespace jz
