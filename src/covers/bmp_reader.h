#pragma once

#include "base/result.h"
#include "covers/picture.h"

#include <QByteArray>

namespace jz {

// Decodes a Windows bitmap file image (BITMAPCOREHEADER, BITMAPINFOHEADER and
// its V2 to V5 extensions): 1, 4, 8, 16, 24 and 32 bits per pixel, BI_RGB,
// BI_RLE4, BI_RLE8 and BI_BITFIELDS, bottom-up and top-down, with palette.
// Everything else, and any field that points past the data, is an error.
TCoreResult<TPicture> DecodeBmp(const QByteArray& bytes);

}  // namespace jz
