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

// The picture formats the program decodes.
enum class TPictureFormat { None, Jpeg, Png, Bmp };

// The format that a file name's extension (FileExtension) names: .jpg,
// .jpeg, .jfif, .png or .bmp in any letter case; None for any other.
TPictureFormat FormatForExtension(const QString& extension);
// The format that a picture frame's MIME type names: the full types
// (image/jpeg, image/jpg, image/png, image/bmp) exactly, the three-letter
// forms of ID3v2.2 (JPG, PNG, BMP) in any letter case; None for any other.
TPictureFormat FormatForMimeType(const QByteArray& mime);

// The format that the bytes' signature names: JPEG FF D8 FF, PNG 89 50 4E 47,
// Windows bitmap "BM"; None for anything else. Pictures are decoded by what
// they are, whatever their file name or MIME type says (a PNG saved as
// folder.jpg is common).
TPictureFormat PictureFormatOfContent(const QByteArray& bytes);

// A picture file read once: the bytes as read, the format they were decoded
// as, and the picture. Whoever embeds the file's own bytes embeds these, the
// ones that were checked by decoding.
struct TPictureFileContent {
  QByteArray Bytes;
  TPictureFormat Format = TPictureFormat::None;
  TPicture Picture;
};

// Reads a picture file (regular files only, never blocking) and decodes it.
// Only names ending in .jpg/.jpeg/.jfif, .png or .bmp (ignoring case) are
// picture files; the decoder is chosen by the content's signature, and by the
// extension when the content has none of the three. Fails for any other
// extension, an unreadable file or content that does not decode (the
// decoder's kind with Path and Format set).
TCoreResult<TPictureFileContent> ReadPictureFile(const QString& path);

// ReadPictureFile's decoding of bytes already read from the file at path
// (its extension chooses the decoder when the signature names none).
TCoreResult<TPictureFileContent> DecodePictureFileBytes(const QString& path, QByteArray bytes);

// ReadPictureFile's bytes alone, read the same way and refused for the same
// extensions, without decoding them.
TCoreResult<QByteArray> ReadPictureFileBytes(const QString& path);

// How many pictures this process has decoded so far (every decoder call
// counts, failed ones too); tests use it to see that a job decoded nothing.
int PictureDecodeCount();

// ReadPictureFile's picture alone.
TCoreResult<TPicture> LoadPictureFile(const QString& path);

// Decodes picture bytes of a tag's picture frame into `out`. Bytes with a
// JPEG, PNG or bitmap signature are decoded as what they are, whatever the
// MIME type. Otherwise the MIME type names the decoder: JPEG for
// "image/jpeg", "image/jpg" or "JPG" in any case; PNG for "image/png" or
// "PNG" in any case; bitmap for "image/bmp" or "BMP" in any case; any other
// MIME type empties `out` and gives true. A decoding failure empties `out`
// and gives false. Never throws.
bool LoadPictureFromStream(const QByteArray& bytes, const QByteArray& mimeType, TPicture& out);

// Shrinks the picture to fit maxWidth x maxHeight with its aspect ratio kept
// (output size rounded half to even) by area averaging, and replaces `out`
// with it encoded as PNG (RGB, 8 bits, not interlaced) when the MIME type is
// exactly "image/png", else as JPEG quality 90. An empty picture leaves `out`
// as it was; a size that rounds to 0 either way is an error.
TCoreStatus ScaleCoverToStream(const TPicture& picture, const QByteArray& mimeType, QByteArray& out, int maxWidth,
                           int maxHeight);

// The unscaled cover: with a MIME type the file's bytes unchanged, without one
// the decoded picture re-encoded as JPEG quality 90. `out` keeps its content
// when reading or decoding fails.
TCoreStatus CoverFileToStream(const QString& path, const QByteArray& mimeType, QByteArray& out);

// The output size ScaleCoverToStream uses; {0, 0} for an empty source.
struct TScaledSize {
  int Width = 0;
  int Height = 0;
};
TScaledSize ScaledCoverSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight);

}  // namespace jz
