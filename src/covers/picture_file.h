#pragma once

#include "base/result.h"
#include "covers/picture.h"

#include <QByteArray>
#include <QString>

namespace jz {

// JPEG quality of every JPEG the program writes.
inline constexpr int kCoverJpegQuality = 90;
// Largest picture file read into memory (a 100-megapixel 24-bit bitmap is
// about 300 MB).
inline constexpr qint64 kMaxPictureFileBytes = 512ll << 20;

// The text from the last dot of the path's file name to its end (dot
// included), or the empty text when the name has no dot.
QString FileExtension(const QString& path);

// Decodes a picture file; the format is chosen by the extension alone,
// ignoring case: .jpg/.jpeg/.jfif JPEG, .png PNG, .bmp Windows bitmap.
// Fails for any other extension, an unreadable file or content that is not a
// valid picture of that format.
TResult<TPicture> LoadPictureFile(const QString& path);

// Decodes picture bytes named by a picture frame's MIME type into `out`.
// JPEG for "image/jpeg", "image/jpg" or "JPG" in any case; PNG for
// "image/png" or "PNG" in any case; bitmap for "image/bmp" or "BMP" in any
// case. Any other MIME type empties `out` and gives true; a decoding failure
// empties it and gives false. Never throws.
bool LoadPictureFromStream(const QByteArray& bytes, const QByteArray& mimeType, TPicture& out);

// Shrinks the picture to fit maxWidth x maxHeight with its aspect ratio kept
// (output size rounded half to even) by area averaging, and replaces `out`
// with it encoded as PNG (RGB, 8 bits, not interlaced) when the MIME type is
// exactly "image/png", else as JPEG quality 90. An empty picture leaves `out`
// as it was; a size that rounds to 0 either way is an error.
TStatus ScaleCoverToStream(const TPicture& picture, const QByteArray& mimeType, QByteArray& out, int maxWidth,
                           int maxHeight);

// The unscaled cover: with a MIME type the file's bytes unchanged, without one
// the decoded picture re-encoded as JPEG quality 90. `out` keeps its content
// when reading or decoding fails.
TStatus CoverFileToStream(const QString& path, const QByteArray& mimeType, QByteArray& out);

// The output size ScaleCoverToStream uses; {0, 0} for an empty source.
struct TScaledSize {
  int Width = 0;
  int Height = 0;
};
TScaledSize ScaledCoverSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight);

}  // namespace jz
