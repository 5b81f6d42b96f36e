#pragma once

#include "base/result.h"
#include "covers/picture_file.h"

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

// The MIME type a cover is embedded with: none (so re-encoded as JPEG) when
// the extension names none; otherwise that of what the content is, "image/png"
// for a PNG and "image/jpg" for a JPEG, whatever the extension says, and none
// for a bitmap.
QByteArray CoverMimeType(const QString& path, TPictureFormat content);

// Turns a cover candidate into the bytes to embed, once per command. The
// file is read once and decoded once, which checks it at every size: at
// original size the bytes that were decoded (re-encoded as JPEG when there is
// no MIME type); otherwise, when the cover size is smaller than both the
// picture's width and its height, the picture scaled to fit that square,
// else used unscaled as at original size. Without a MIME type the bytes are a
// JPEG labelled "image/jpg".
TCoreResult<TPreparedCover> PrepareCover(const QString& candidatePath, int coverSizeIndex);

}  // namespace jz
