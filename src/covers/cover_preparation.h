#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

namespace jz {

// The picture bytes that the embed command writes into every chosen file,
// with their MIME type ("image/jpg" or "image/png").
struct TPreparedCover {
  QByteArray MimeType;
  QByteArray Bytes;
};

// The cover size of the size choice: 0 original size, 1 300, 2 240, 3 128,
// 4 64, any other 128. 0 means "no scaling".
int CoverSizeForIndex(int index);

// The MIME type named by the candidate's extension, lower-cased: ".png"
// "image/png", ".jpg" "image/jpg", anything else none (empty).
QByteArray CoverMimeTypeForPath(const QString& path);

// Turns a cover candidate into the bytes to embed, once per command: at
// original size the file itself (re-encoded as JPEG when its extension names
// no MIME type); otherwise the picture is decoded and, when the cover size is
// smaller than both its width and its height, scaled to fit that square,
// else used unscaled as at original size. Without a MIME type from the
// extension the bytes are a JPEG labelled "image/jpg".
TResult<TPreparedCover> PrepareCover(const QString& candidatePath, int coverSizeIndex);

}  // namespace jz
