#include "covers/cover_preparation.h"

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

TResult<TPreparedCover> PrepareCover(const QString& candidatePath, int coverSizeIndex) {
  TPreparedCover cover;
  cover.MimeType = CoverMimeTypeForPath(candidatePath);
  const int size = CoverSizeForIndex(coverSizeIndex);
  TStatus status;
  if (size == 0) {
    status = CoverFileToStream(candidatePath, cover.MimeType, cover.Bytes);
  } else {
    TResult<TPicture> picture = LoadPictureFile(candidatePath);
    if (!picture) return TResult<TPreparedCover>::Failure(picture.Error());
    const TPicture& p = picture.Value();
    // Only ever shrinks: a picture not larger than the size both ways is
    // used as it is.
    if (size < p.Width && size < p.Height)
      status = ScaleCoverToStream(p, cover.MimeType, cover.Bytes, size, size);
    else
      status = CoverFileToStream(candidatePath, cover.MimeType, cover.Bytes);
  }
  if (!status) return TResult<TPreparedCover>::Failure(status.Error());
  if (cover.MimeType.isEmpty()) cover.MimeType = QByteArrayLiteral("image/jpg");
  return cover;
}

}  // namespace jz
