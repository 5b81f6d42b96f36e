// ID3v2 tag read from memory, then every text and picture accessor; and a
// read that skips the picture bytes, which must find the same frames and fields.
#include "base/error_report.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (jz::SetErrorReporter([](const jz::TCoreError&) {}), true);
  (void)quiet;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  jz::TID3v2Tag tag;
  const jz::TResultCode result = tag.ReadFromStream(buffer);
  (void)tag.Title();
  (void)tag.Artist();
  (void)tag.Album();
  (void)tag.Year();
  (void)tag.Genre();
  (void)tag.Track();
  (void)tag.Comment();
  for (jz::TID3v2Frame* frame : tag.GetAllPictureFrames()) {
    (void)frame->GetPicture();
    (void)frame->PictureType();
  }

  QBuffer again(&bytes);
  again.open(QIODevice::ReadOnly);
  jz::TID3v2Tag skipping;
  if (skipping.ReadFromStream(again, jz::TReadMode::SkipPictureBodies) != result) std::abort();
  if (skipping.Frames().size() != tag.Frames().size() || skipping.Padding() != tag.Padding()) std::abort();
  for (std::size_t i = 0; i < tag.Frames().size(); ++i) {
    const jz::TID3v2Frame& full = *tag.Frames()[i];
    const jz::TID3v2Frame& skipped = *skipping.Frames()[i];
    if (full.Header() != skipped.Header()) std::abort();
    if (!full.IsPictureFrame()) {
      if (full.Data() != skipped.Data()) std::abort();
      continue;
    }
    const jz::TPictureFields& a = full.GetPicture();
    const jz::TPictureFields& b = skipped.GetPicture();
    if (a.Ok != b.Ok || a.Mime != b.Mime || a.Type != b.Type || a.Description != b.Description ||
        a.Bytes.size() != b.Bytes.size() + skipped.SkippedPictureBytes()) {
      std::abort();
    }
  }
  return 0;
}
