#include "covers/cover_preparation.h"

#include "covers/cover_cache.h"
#include "covers/jpeg_codec.h"
#include "covers/picture_file.h"

namespace jz {
namespace {

// The picture file's content, read and decoded, turned into the bytes to embed.
TResult<TPreparedCover> PrepareFromContent(const QString& candidatePath, TPictureFileContent& content,
                                           int coverSizeIndex) {
  TPreparedCover cover;
  cover.MimeType = CoverMimeType(candidatePath, content.Format);
  const int size = CoverSizeForIndex(coverSizeIndex);
  const TPicture& p = content.Picture;
  cover.Width = p.Width;
  cover.Height = p.Height;
  TStatus status;
  // Only ever shrinks: a picture not larger than the size both ways is used
  // as it is.
  if (size != 0 && size < p.Width && size < p.Height) {
    // The file's bytes are not needed any more: only the raster and its
    // scaled copy are held while scaling.
    content.Bytes = QByteArray();
    status = ScaleCoverToStream(p, cover.MimeType, cover.Bytes, size, size);
    const TScaledSize scaled = ScaledCoverSize(p.Width, p.Height, size, size);
    cover.Width = scaled.Width;
    cover.Height = scaled.Height;
  } else if (!cover.MimeType.isEmpty()) {
    cover.Bytes = std::move(content.Bytes);
  } else {
    status = EncodeJpeg(p, kCoverJpegQuality, cover.Bytes);
  }
  if (!status) return TResult<TPreparedCover>::Failure(status.Error());
  if (cover.MimeType.isEmpty()) cover.MimeType = QByteArrayLiteral("image/jpg");
  return cover;
}

}  // namespace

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

TResult<TPreparedCover> PrepareCover(const QString& candidatePath, int coverSizeIndex) {
  TResult<TPictureFileContent> file = ReadPictureFile(candidatePath);
  if (!file) return TResult<TPreparedCover>::Failure(file.Error());
  return PrepareFromContent(candidatePath, file.Value(), coverSizeIndex);
}

TLazyCover::TLazyCover(QString candidatePath, int coverSizeIndex, const TCoverCache* cache)
    : path_(std::move(candidatePath)), sizeIndex_(coverSizeIndex), cache_(cache) {}

const TStatus& TLazyCover::Read() {
  if (!read_) {
    TResult<QByteArray> bytes = ReadPictureFileBytes(path_);
    if (bytes) {
      bytes_ = std::move(bytes).Value();
      read_ = TStatus();
    } else {
      read_ = TStatus::Failure(bytes.Error());
    }
  }
  return *read_;
}

const TPreparedCover* TLazyCover::Known() {
  if (!known_) {
    known_.emplace();
    if (!Read()) return nullptr;
    const int size = CoverSizeForIndex(sizeIndex_);
    const QByteArray own = CoverMimeType(path_, PictureFormatOfContent(bytes_));
    if (size == 0 && !own.isEmpty()) {
      TPreparedCover cover;
      cover.MimeType = own;
      cover.Bytes = bytes_;
      *known_ = std::move(cover);
    } else if (cache_ != nullptr) {
      key_ = TCoverCache::Key(bytes_, size, CoverMimeTypeForPath(path_));
      *known_ = cache_->Find(key_);
    }
  }
  return *known_ ? &**known_ : nullptr;
}

const TResult<TPreparedCover>& TLazyCover::Prepared() {
  if (!prepared_) {
    if (!Read()) {
      prepared_ = TResult<TPreparedCover>::Failure(Read().Error());
      return *prepared_;
    }
    TResult<TPictureFileContent> content = DecodePictureFileBytes(path_, bytes_);
    if (!content) {
      prepared_ = TResult<TPreparedCover>::Failure(content.Error());
      return *prepared_;
    }
    prepared_ = PrepareFromContent(path_, content.Value(), sizeIndex_);
    const int size = CoverSizeForIndex(sizeIndex_);
    // The original size with a MIME type needs no entry: the file's own bytes
    // are what is embedded.
    const bool ownBytes = size == 0 && !CoverMimeType(path_, content.Value().Format).isEmpty();
    if (*prepared_ && cache_ != nullptr && !ownBytes) {
      if (key_.isEmpty()) key_ = TCoverCache::Key(bytes_, size, CoverMimeTypeForPath(path_));
      cache_->Store(key_, prepared_->Value());
    }
  }
  return *prepared_;
}

}  // namespace jz
