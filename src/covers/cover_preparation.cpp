#include "covers/cover_preparation.h"

#include "base/file_names.h"
#include "covers/cover_cache.h"
#include "covers/jpeg_codec.h"
#include "covers/picture_file.h"

namespace jz {
namespace {

// The picture file's content, read and decoded, turned into the bytes to embed.
TCoreResult<TPreparedCover> PrepareFromContent(const QString& candidatePath, TPictureFileContent& content,
                                           int coverSizeIndex) {
  TPreparedCover cover;
  cover.MimeType = CoverMimeType(candidatePath, content.Format);
  const int size = CoverSizeForIndex(coverSizeIndex);
  const TPicture& p = content.Picture;
  cover.Width = p.Width;
  cover.Height = p.Height;
  TCoreStatus status;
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
  if (!status) return TCoreResult<TPreparedCover>::Failure(status.Error());
  if (cover.MimeType.isEmpty()) cover.MimeType = QByteArrayLiteral("image/jpg");
  return cover;
}

// The pixel size that a JPEG's frame header or a PNG's IHDR states, without
// decoding; false when the bytes do not hold one where expected.
bool StatedPictureSize(const QByteArray& bytes, TPictureFormat format, int& width, int& height) {
  const auto at = [&bytes](qsizetype i) { return static_cast<quint8>(bytes[i]); };
  const auto u16 = [&at](qsizetype i) { return (at(i) << 8) | at(i + 1); };
  if (format == TPictureFormat::Png) {
    if (bytes.size() < 24 || bytes.mid(12, 4) != "IHDR") return false;
    const quint32 w = (quint32(at(16)) << 24) | (at(17) << 16) | (at(18) << 8) | at(19);
    const quint32 h = (quint32(at(20)) << 24) | (at(21) << 16) | (at(22) << 8) | at(23);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
  }
  if (format != TPictureFormat::Jpeg) return false;
  // Markers from the start: each segment's length follows its marker, up to
  // the first start-of-frame (C0-CF but C4, C8 and CC), which holds the size.
  qsizetype i = 2;
  while (i + 4 <= bytes.size()) {
    if (at(i) != 0xFF) return false;
    const quint8 marker = at(i + 1);
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;
    const int length = u16(i + 2);
    if (length < 2) return false;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 7 || i + 9 > bytes.size()) return false;
      height = u16(i + 5);
      width = u16(i + 7);
      return width > 0 && height > 0;
    }
    i += 2 + length;
  }
  return false;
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

TCoreResult<TPreparedCover> PrepareCover(const QString& candidatePath, int coverSizeIndex) {
  TCoreResult<TPictureFileContent> file = ReadPictureFile(candidatePath);
  if (!file) return TCoreResult<TPreparedCover>::Failure(file.Error());
  return PrepareFromContent(candidatePath, file.Value(), coverSizeIndex);
}

TLazyCover::TLazyCover(QString candidatePath, int coverSizeIndex, const TCoverCache* cache)
    : path_(std::move(candidatePath)), sizeIndex_(coverSizeIndex), cache_(cache) {}

const TCoreStatus& TLazyCover::Read() {
  if (!read_) {
    TCoreResult<QByteArray> bytes = ReadPictureFileBytes(path_);
    if (bytes) {
      bytes_ = std::move(bytes).Value();
      read_ = TCoreStatus();
    } else {
      read_ = TCoreStatus::Failure(bytes.Error());
    }
  }
  return *read_;
}

const TPreparedCover* TLazyCover::Known() {
  if (!known_) {
    known_.emplace();
    if (!Read()) return nullptr;
    const int size = CoverSizeForIndex(sizeIndex_);
    const TPictureFormat format = PictureFormatOfContent(bytes_);
    const QByteArray own = CoverMimeType(path_, format);
    if (size == 0 && !own.isEmpty()) {
      TPreparedCover cover;
      cover.MimeType = own;
      cover.Bytes = bytes_;
      if (!StatedPictureSize(bytes_, format, cover.Width, cover.Height)) cover.Width = cover.Height = 0;
      *known_ = std::move(cover);
    } else if (cache_ != nullptr) {
      key_ = TCoverCache::Key(bytes_, size, CoverMimeTypeForPath(path_));
      *known_ = cache_->Find(key_);
    }
  }
  return *known_ ? &**known_ : nullptr;
}

const TCoreResult<TPreparedCover>& TLazyCover::Prepared() {
  if (!prepared_) {
    if (!Read()) {
      prepared_ = TCoreResult<TPreparedCover>::Failure(Read().Error());
      return *prepared_;
    }
    TCoreResult<TPictureFileContent> content = DecodePictureFileBytes(path_, bytes_);
    if (!content) {
      prepared_ = TCoreResult<TPreparedCover>::Failure(content.Error());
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
