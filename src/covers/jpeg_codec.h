#pragma once

#include "base/result.h"
#include "covers/picture.h"

#include <QByteArray>

namespace jz {

// Most scans a progressive JPEG may have; real files have about ten, forged
// ones thousands, each of which costs a pass over the whole coefficient buffer.
inline constexpr int kMaxJpegScans = 256;

// Decodes a complete JPEG file image into an RGB picture. Greyscale and CMYK
// pictures are converted to RGB. Truncated or corrupt data is an error, never
// a partly grey picture.
TCoreResult<TPicture> DecodeJpeg(const QByteArray& bytes);

// Encodes the picture as a baseline colour JPEG of the given quality (1..100).
// `out` is replaced only on success.
TCoreStatus EncodeJpeg(const TPicture& picture, int quality, QByteArray& out);

}  // namespace jz
