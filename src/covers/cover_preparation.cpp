#include "covers/cover_preparation.h"

#include "base/file_names.h"
#include "covers/jpeg_codec.h"
#include "covers/picture_file.h"

namespace jz {

int CoverSizeForIndex(int index) {
  switch (index) {
    case 0: return 0;
    case 1: return 300;
    case 2: return 240;
    case 3: return 128;
    case 4: return 64;
    default: return 128;
  }
}

QByteArray CoverMimeTypeForPath(const QString& path) {
  const QString extension = FileExtension(path).toLower();
  if (extension == u".png") return QByteArrayLiteral("image/png");
  if (extension == u".jpg") return QByteArrayLiteral("image/jpg");
  return {};
}

QByteArray CoverMimeType(const QString& path, TPictureFormat content) {
  if (CoverMimeTypeForPath(path).isEmpty()) return {};
  switch (content) {
    case TPictureFormat::Png: return QByteArrayLiteral("image/png");
    case TPictureFormat::Jpeg: return QByteArrayLiteral("image/jpg");
    case TPictureFormat::Bmp:
    case TPictureFormat::None: break;
  }
  return {};
}

TCoreResult<TPreparedCover> PrepareCover(const QString& candidatePath, int coverSizeIndex) {
  TCoreResult<TPictureFileContent> file = ReadPictureFile(candidatePath);
  if (!file) return TCoreResult<TPreparedCover>::Failure(file.Error());
  TPictureFileContent& content = file.Value();
  TPreparedCover cover;
  cover.MimeType = CoverMimeType(candidatePath, content.Format);
  const int size = CoverSizeForIndex(coverSizeIndex);
  const TPicture& p = content.Picture;
  TCoreStatus status;
  // Only ever shrinks: a picture not larger than the size both ways is used
  // as it is.
  if (size != 0 && size < p.Width && size < p.Height) {
    // The file's bytes are not needed any more: only the raster and its
    // scaled copy are held while scaling.
    content.Bytes = QByteArray();
    status = ScaleCoverToStream(p, cover.MimeType, cover.Bytes, size, size);
  } else if (!cover.MimeType.isEmpty()) {
    cover.Bytes = std::move(content.Bytes);
  } else {
    status = EncodeJpeg(p, kCoverJpegQuality, cover.Bytes);
  }
  if (!status) return TCoreResult<TPreparedCover>::Failure(status.Error());
  if (cover.MimeType.isEmpty()) cover.MimeType = QByteArrayLiteral("image/jpg");
  return cover;
}

}  // namespace jz
