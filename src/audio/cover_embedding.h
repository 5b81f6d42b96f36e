#pragma once

#include "audio/audio_file.h"
#include "tags/result_codes.h"

#include <QByteArray>

namespace jz {

// The picture type of a front cover, the only type these operations write.
constexpr quint8 kFrontCoverType = 3;

// Puts the picture into the file's ID3v2 tag as its front cover: replaces the
// first picture of type 3, or else sets or adds one through AddPicture. A file
// without a tag gets one filled from the record's texts. Returns the write's
// result code; when the write was refused because the read had failed, the
// read's code, which names the cause.
TResultCode EmbedCover(const TAudioFile& record, const QByteArray& mimeType, const QByteArray& pictureBytes);

// Deletes every picture frame of the file's ID3v2 tag and writes the tag
// back (also when it held no picture). A file without a tag is not written:
// the result is then the read's code (NoTag, or why the read failed).
TResultCode RemoveAllPictures(const TAudioFile& record);

// The description written with the picture: "Artist : Album" when both are
// set, else empty.
QString CoverDescription(const TAudioFile& record);

}  // namespace jz
