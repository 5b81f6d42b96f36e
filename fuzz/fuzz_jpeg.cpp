// The JPEG decoder on untrusted bytes, called directly: the picture loaders pick
// a decoder by the bytes' signature, so through them the fuzzer would wander
// off into the other formats' decoders (and slow down tenfold).
#include "covers/jpeg_codec.h"
#include "picture_size_peek.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (jz::fuzz::ClaimedPixels(data, size) > jz::fuzz::kFuzzMaxPixels) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const jz::TCoreResult<jz::TPicture> picture = jz::DecodeJpeg(bytes);
  if (picture && !picture.Value().IsEmpty()) {
    const jz::TPicture& p = picture.Value();
    if (p.Pixels.size() != p.Stride() * static_cast<std::size_t>(p.Height)) __builtin_trap();
  }
  return 0;
}
