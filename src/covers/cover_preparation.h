#pragma once

#include "base/result.h"
#include "covers/picture_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace jz {

// The picture bytes that the embed command writes into every chosen file,
// with their MIME type ("image/jpg" or "image/png").
struct TPreparedCover {
  QByteArray MimeType;
  QByteArray Bytes;
  // The picture's size in pixels; 0 x 0 where it is not known without
  // decoding (TLazyCover::Known at original size).
  int Width = 0;
  int Height = 0;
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

class TCoverCache;

// The cover of a job prepared only when a file needs it: a run over files
// that already hold it reads the picture file but never decodes it.
class TLazyCover {
 public:
  // cache may be null (nothing remembered between runs); it must outlive
  // this object.
  TLazyCover(QString candidatePath, int coverSizeIndex, const TCoverCache* cache = nullptr);

  // Reads the picture file, once, without decoding it; a failure (the file
  // cannot be read, or its extension names no picture) says why and means
  // the cover cannot be used.
  const TCoreStatus& Read();
  // What PrepareCover would give, when that is known without decoding: at
  // original size, the file's bytes when both their signature and the
  // file's extension name a MIME type (with the size their JPEG frame header
  // or PNG header states, 0 x 0 when it states none); otherwise a
  // sound cache entry for these bytes. Null when neither, or when the file
  // could not be read. Only good for comparing with what a file holds: an
  // unknown picture is checked by Prepared before it is written anywhere.
  const TPreparedCover* Known();
  // PrepareCover's result from the bytes Read took (decoded and checked
  // here), made once; a success is stored in the cache.
  const TCoreResult<TPreparedCover>& Prepared();
  // Prepared was needed (and so the picture decoded).
  bool WasPrepared() const { return prepared_.has_value(); }

 private:
  QString path_;
  int sizeIndex_;
  const TCoverCache* cache_;
  std::optional<TCoreStatus> read_;
  QByteArray bytes_;
  QByteArray key_;  // the cache key of bytes_, once computed
  std::optional<std::optional<TPreparedCover>> known_;
  std::optional<TCoreResult<TPreparedCover>> prepared_;
};

}  // namespace jz
