#pragma once

#include "base/result.h"
#include "covers/picture.h"

#include <QByteArray>

namespace jz {

// Decodes a complete PNG file image of any colour type, bit depth and
// interlacing into an RGB picture; an alpha channel is composed over black.
// A truncated file, a bad checksum or a missing end chunk is an error.
TCoreResult<TPicture> DecodePng(const QByteArray& bytes);

// Encodes the picture as PNG: RGB, 8 bits per channel, not interlaced.
// `out` is replaced only on success.
TCoreStatus EncodePng(const TPicture& picture, QByteArray& out);

}  // namespace jz
