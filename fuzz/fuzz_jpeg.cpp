// Picture decode of untrusted bytes as a picture frame would hand them over.
#include "covers/picture_file.h"
#include "picture_size_peek.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (jz::fuzz::ClaimedPixels(data, size) > jz::fuzz::kFuzzMaxPixels) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  jz::TPicture picture;
  if (jz::LoadPictureFromStream(bytes, "image/jpeg", picture) && !picture.IsEmpty()) {
    if (picture.Pixels.size() != picture.Stride() * static_cast<std::size_t>(picture.Height)) __builtin_trap();
  }
  return 0;
}
