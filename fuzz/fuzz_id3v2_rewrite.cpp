// Read a tag, put a changed front cover into it, write the file to memory and
// read it again: the second read must succeed and hold the new picture.
#include "base/error_report.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (jz::SetErrorReporter([](const jz::TCoreError&) {}), true);
  (void)quiet;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadWrite);
  jz::TID3v2Tag tag;
  const auto first = tag.ReadFromStream(buffer);
  if (first != jz::rc::Success && first != jz::rc::NoTag && first != jz::rc::UnsupportedVersion) return 0;
  if (tag.LastRead().EndBeyondStream || tag.LastRead().PaddingNotZero) return 0;

  QByteArray picture("\xFF\xD8\xFF\xE0 fuzz picture", 18);
  picture.append(QByteArray::number(static_cast<qulonglong>(size)));
  bool replaced = false;
  for (jz::TID3v2Frame* frame : tag.GetAllPictureFrames()) {
    if (frame->PictureType() == 3) {
      frame->SetPicture("image/jpg", 3, picture, "fuzz");
      replaced = true;
      break;
    }
  }
  QByteArray source = picture;
  if (!replaced) tag.AddPicture("image/jpg", 3, source, "fuzz");

  if (tag.WriteToStream(buffer) != jz::rc::Success) return 0;  // e.g. a size that no field can hold

  QBuffer again(&bytes);
  again.open(QIODevice::ReadOnly);
  jz::TID3v2Tag reread;
  if (reread.ReadFromStream(again) != jz::rc::Success) std::abort();
  const int index = reread.IndexOfPictureFrame("fuzz");
  if (index < 0) std::abort();
  const jz::TPictureFields got = reread.Frames()[static_cast<size_t>(index)]->GetPicture();
  if (!got.Ok || got.Bytes != picture || got.Type != 3) {
    std::abort();
  }
  return 0;
}
