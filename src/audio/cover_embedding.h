#pragma once

#include "audio/audio_file.h"
#include "base/core_error.h"
#include "tags/result_codes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

namespace jz {

class TID3v2Tag;

// The picture type of a front cover, the only type these operations write.
constexpr quint8 kFrontCoverType = 3;

// What one of the operations below did to a file: its result code and, for
// a refusal, why (the tag's reason for a write refused with 14 or 15, or for
// a read that does not allow writing; the system's error for a file that
// could not be opened); no error when the code says it all.
struct TFileOutcome {
  TFileOutcome() = default;
  TFileOutcome(TResultCode code, TCoreError reason = TCoreError(), TFileIdentity readIdentity = TFileIdentity())
      : Code(code), Reason(std::move(reason)), ReadIdentity(readIdentity) {}

  TResultCode Code = rc::Success;
  TCoreError Reason;
  // For NothingToDo from EmbedCover: the identity of the file whose content
  // was found to hold exactly what would be written.
  TFileIdentity ReadIdentity;
};

// Puts the picture into the file's ID3v2 tag as its front cover. Only a front
// cover is ever replaced: the first picture of type 3 gets the new picture,
// or else a new frame is appended. When another picture frame already holds
// the description, trailing blanks are added to the new one until no other
// frame has it, so that readers keying pictures by description keep both.
//
// A file without an ID3v2 tag gets one only when it holds MPEG audio (else
// NoAudio, or EmptyFile for 0 bytes, the file untouched); the new tag holds
// the texts of the file's ID3v1 tag, when it has one, and the picture. The
// record's fallbacks (the path as title, track 0) are never written.
//
// A write refused because the read had failed gives the read's code.
TFileOutcome EmbedCover(const TAudioFile& record, const QByteArray& mimeType, const QByteArray& pictureBytes);

// The front cover a file holds when EmbedCover is about to replace it.
struct TFrontCoverState {
  bool Present = false;
  QByteArray MimeType;
  QByteArrayView Bytes;  // valid during the supplier's call
  bool SameDescription = false;  // its stored description is the one that would be written
};
// Gives EmbedCover the picture once the file's tag has been read, knowing
// what the file holds: fills mimeType and pictureBytes and returns true, or
// returns false when there is no picture to embed after all.
using TCoverSupplier =
    std::function<bool(const TFrontCoverState& current, QByteArray& mimeType, QByteArray& pictureBytes)>;
// EmbedCover with the picture asked for only after the read (and not at all
// for a file that fails before it). When the supplier has none, the file is
// not touched and the outcome is OtherError.
TFileOutcome EmbedCover(const TAudioFile& record, const TCoverSupplier& supply);

// Deletes every picture frame of the file's ID3v2 tag and writes the tag
// back. Nothing is written when there is nothing to remove: a file without a
// tag gives the read's code (NoTag, or why the read failed; EmptyFile for
// 0 bytes), a tag read cleanly without any picture gives NothingToDo.
TFileOutcome RemoveAllPictures(const TAudioFile& record);

// The file's tag as a write starts from it: read from the region that the
// record's load held (TAudioFile::HeldTagRegion) while the file is unchanged
// since, else from the file.
TResultCode ReadTagForWrite(const TAudioFile& record, TID3v2Tag& tag);

// The description written with the picture: "Artist : Album" when both are
// set, else empty.
QString CoverDescription(const TAudioFile& record);

}  // namespace jz
