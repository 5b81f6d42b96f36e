#include "covers/picture_file.h"

#include "covers/bmp_reader.h"
#include "covers/jpeg_codec.h"
#include "covers/png_codec.h"
#include "covers/resampler.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <new>

namespace jz {
namespace {

enum class TFormat { None, Jpeg, Png, Bmp };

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
  // Only regular files: a folder named like a picture is a candidate too, and
  // a FIFO or device would block or never end.
  const QFileInfo info(path);
  if (info.exists() && !info.isFile())
    return TResult<QByteArray>::Failure(QStringLiteral("\"%1\" ist keine Bilddatei.").arg(path));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return TResult<QByteArray>::Failure(
        QStringLiteral("Die Bilddatei \"%1\" kann nicht gelesen werden (%2).").arg(path, file.errorString()));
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

TResult<TPicture> LoadPictureFile(const QString& path) {
  const QString extension = FileExtension(path);
  const TFormat format = FormatForExtension(extension);
  if (format == TFormat::None)
    return TResult<TPicture>::Failure(QStringLiteral("Unbekannte Bilddatei-Erweiterung (%1)").arg(extension));
  TResult<QByteArray> bytes = ReadPictureBytes(path);
  if (!bytes) return TResult<TPicture>::Failure(bytes.Error());
  TResult<TPicture> picture = Decode(format, bytes.Value());
  if (!picture)
    return TResult<TPicture>::Failure(QStringLiteral("Die Datei \"%1\" ist kein gültiges %2-Bild: %3")
                                          .arg(path, FormatName(format), picture.Error()));
  return picture;
}

bool LoadPictureFromStream(const QByteArray& bytes, const QByteArray& mimeType, TPicture& out) {
  const TFormat format = FormatForMimeType(mimeType);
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
