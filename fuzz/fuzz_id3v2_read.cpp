// ID3v2 tag read from memory, then every text and picture accessor.
#include "base/error_report.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (jz::SetErrorReporter([](const QString&) {}), true);
  (void)quiet;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  jz::TID3v2Tag tag;
  tag.ReadFromStream(buffer);
  (void)tag.Title();
  (void)tag.Artist();
  (void)tag.Album();
  (void)tag.Year();
  (void)tag.Genre();
  (void)tag.Track();
  (void)tag.Comment();
  for (jz::TID3v2Frame* frame : tag.GetAllPictureFrames()) {
    (void)frame->PictureFields();
    (void)frame->PictureType();
  }
  return 0;
}
