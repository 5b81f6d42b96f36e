#include "covers/picture_file.h"

#include "base/regular_file.h"
#include "covers/bmp_reader.h"
#include "covers/jpeg_codec.h"
#include "covers/png_codec.h"
#include "covers/resampler.h"

#include <QFile>

#include <atomic>
#include <cmath>
#include <new>

namespace jz {
namespace {

using TFormat = TPictureFormat;

std::atomic<int> decodeCount{0};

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

TResult<TPicture> Decode(TFormat format, const QByteArray& bytes) {
  decodeCount.fetch_add(1, std::memory_order_relaxed);
  try {
    switch (format) {
      case TFormat::Jpeg: return DecodeJpeg(bytes);
      case TFormat::Png: return DecodePng(bytes);
      case TFormat::Bmp: return DecodeBmp(bytes);
      case TFormat::None: break;
    }
  } catch (const std::bad_alloc&) {
    return TResult<TPicture>::Failure(QStringLiteral("out of memory"));
  }
  return TResult<TPicture>::Failure(QStringLiteral("unknown format"));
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

TResult<QByteArray> ReadPictureBytes(const QString& path) {
  // Only regular files, opened without blocking: a folder named like a
  // picture is a candidate too, and a FIFO or device would block or never end.
  QFile file;
  const TOpenOutcome opened = OpenRegularFile(file, path, QIODevice::ReadOnly);
  if (opened.Failure == TOpenFailure::NotRegular)
    return TResult<QByteArray>::Failure(QStringLiteral("\"%1\" ist keine Bilddatei.").arg(path));
  if (!opened.Ok())
    return TResult<QByteArray>::Failure(
        QStringLiteral("Die Bilddatei \"%1\" kann nicht gelesen werden (%2).").arg(path, opened.Reason()));
  if (file.size() > kMaxPictureFileBytes)
    return TResult<QByteArray>::Failure(QStringLiteral("Die Bilddatei \"%1\" ist zu groß.").arg(path));
  // Bounded even if the file grows while it is read. The first request is
  // the file's size plus one byte (which notices growth), not the cap: a
  // read allocates all the memory it is given as a limit before it reads.
  const qint64 size = file.size();
  QByteArray bytes = file.read(qMin(size, kMaxPictureFileBytes) + 1);
  if (bytes.size() > size && bytes.size() <= kMaxPictureFileBytes)
    bytes += file.read(kMaxPictureFileBytes + 1 - bytes.size());
  if (file.error() != QFileDevice::NoError)
    return TResult<QByteArray>::Failure(
        QStringLiteral("Die Bilddatei \"%1\" kann nicht gelesen werden (%2).").arg(path, file.errorString()));
  if (bytes.size() > kMaxPictureFileBytes)
    return TResult<QByteArray>::Failure(QStringLiteral("Die Bilddatei \"%1\" ist zu groß.").arg(path));
  return bytes;
}

TStatus Encode(const TPicture& picture, bool png, QByteArray& out) {
  return png ? EncodePng(picture, out) : EncodeJpeg(picture, kCoverJpegQuality, out);
}

}  // namespace

QString FileExtension(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot < 0 || dot < slash) return {};
  return path.mid(dot);
}

TPictureFormat PictureFormatOfContent(const QByteArray& bytes) {
  const auto at = [&bytes](qsizetype i) { return static_cast<quint8>(bytes[i]); };
  if (bytes.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return TFormat::Jpeg;
  if (bytes.size() >= 4 && at(0) == 0x89 && at(1) == 'P' && at(2) == 'N' && at(3) == 'G') return TFormat::Png;
  if (bytes.size() >= 2 && at(0) == 'B' && at(1) == 'M') return TFormat::Bmp;
  return TFormat::None;
}

TResult<TPictureFileContent> ReadPictureFile(const QString& path) {
  const QString extension = FileExtension(path);
  const TFormat named = FormatForExtension(extension);
  if (named == TFormat::None)
    return TResult<TPictureFileContent>::Failure(
        QStringLiteral("Unbekannte Bilddatei-Erweiterung (%1)").arg(extension));
  TResult<QByteArray> bytes = ReadPictureBytes(path);
  if (!bytes) return TResult<TPictureFileContent>::Failure(bytes.Error());
  return DecodePictureFileBytes(path, std::move(bytes).Value());
}

TResult<TPictureFileContent> DecodePictureFileBytes(const QString& path, QByteArray bytes) {
  const TFormat named = FormatForExtension(FileExtension(path));
  TPictureFileContent content;
  content.Bytes = std::move(bytes);
  const TFormat sniffed = PictureFormatOfContent(content.Bytes);
  // Without a known signature the extension's decoder says what is wrong.
  content.Format = sniffed != TFormat::None ? sniffed : named;
  TResult<TPicture> picture = Decode(content.Format, content.Bytes);
  if (!picture)
    return TResult<TPictureFileContent>::Failure(QStringLiteral("Die Datei \"%1\" ist kein gültiges %2-Bild: %3")
                                                     .arg(path, FormatName(content.Format), picture.Error()));
  content.Picture = std::move(picture).Value();
  return content;
}

TResult<QByteArray> ReadPictureFileBytes(const QString& path) {
  const QString extension = FileExtension(path);
  if (FormatForExtension(extension) == TFormat::None)
    return TResult<QByteArray>::Failure(QStringLiteral("Unbekannte Bilddatei-Erweiterung (%1)").arg(extension));
  return ReadPictureBytes(path);
}

int PictureDecodeCount() { return decodeCount.load(std::memory_order_relaxed); }

TResult<TPicture> LoadPictureFile(const QString& path) {
  TResult<TPictureFileContent> content = ReadPictureFile(path);
  if (!content) return TResult<TPicture>::Failure(content.Error());
  return std::move(content.Value().Picture);
}

bool LoadPictureFromStream(const QByteArray& bytes, const QByteArray& mimeType, TPicture& out) {
  const TFormat sniffed = PictureFormatOfContent(bytes);
  const TFormat format = sniffed != TFormat::None ? sniffed : FormatForMimeType(mimeType);
  out.Clear();
  if (format == TFormat::None) return true;
  try {
    TResult<TPicture> picture = Decode(format, bytes);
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
  const double f = rw > rh ? rh : rw;
  // rint rounds halves to the even neighbour in the default rounding mode.
  const double w = std::rint(sourceWidth * f), h = std::rint(sourceHeight * f);
  auto clamp = [](double v) { return v < 0 ? 0 : v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v); };
  return {clamp(w), clamp(h)};
}

TStatus ScaleCoverToStream(const TPicture& picture, const QByteArray& mimeType, QByteArray& out, int maxWidth,
                           int maxHeight) {
  if (picture.IsEmpty()) return {};
  const TScaledSize size = ScaledCoverSize(picture.Width, picture.Height, maxWidth, maxHeight);
  if (size.Width <= 0 || size.Height <= 0)
    return TStatus::Failure(QStringLiteral("Das Bild (%1x%2) lässt sich nicht auf %3x%4 verkleinern: "
                                           "eine Seite wäre 0 Pixel lang.")
                                .arg(picture.Width)
                                .arg(picture.Height)
                                .arg(maxWidth)
                                .arg(maxHeight));
  if (!IsAcceptablePictureSize(static_cast<std::uint64_t>(size.Width), static_cast<std::uint64_t>(size.Height)))
    return TStatus::Failure(QStringLiteral("Das skalierte Bild wäre zu groß (%1x%2).").arg(size.Width).arg(size.Height));
  const TPicture scaled = ResampleArea(picture, size.Width, size.Height);
  if (scaled.IsEmpty()) return TStatus::Failure(QStringLiteral("Das Bild ist unvollständig."));
  return Encode(scaled, mimeType == "image/png", out);
}

TStatus CoverFileToStream(const QString& path, const QByteArray& mimeType, QByteArray& out) {
  if (!mimeType.isEmpty()) {
    TResult<QByteArray> bytes = ReadPictureBytes(path);
    if (!bytes) return TStatus::Failure(bytes.Error());
    out = std::move(bytes).Value();
    return {};
  }
  TResult<TPicture> picture = LoadPictureFile(path);
  if (!picture) return TStatus::Failure(picture.Error());
  return EncodeJpeg(picture.Value(), kCoverJpegQuality, out);
}

}  // namespace jz
