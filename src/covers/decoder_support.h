#pragma once

// Pieces that the JPEG and PNG decoders share.

#include "base/core_error.h"

#include <QString>

#include <cstdint>

namespace jz {

// Each 4-byte pixel's first three bytes scaled by its fourth (c * k / 255,
// rounded) into a 3-byte pixel: Adobe CMYK's inverted inks by K, straight
// alpha composed over black.
inline void ScaleRowByFourthByte(const std::uint8_t* in, std::uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    const unsigned k = in[3];
    out[0] = static_cast<std::uint8_t>((in[0] * k + 127) / 255);
    out[1] = static_cast<std::uint8_t>((in[1] * k + 127) / 255);
    out[2] = static_cast<std::uint8_t>((in[2] * k + 127) / 255);
  }
}

// What a decoder refused itself (a picture too large, too many scans), as
// against what the library reported. Plain fields: set right before the
// longjmp that ends the decode.
struct TDecoderRefusal {
  bool Refused = false;
  TErrorKind Kind{};
  unsigned Number = 0, Number2 = 0;

  void Refuse(TErrorKind kind, unsigned n = 0, unsigned n2 = 0) {
    Refused = true;
    Kind = kind;
    Number = n;
    Number2 = n2;
  }
  // The refusal with its numbers, else the library's error kind with the
  // library's own words (the front ends frame them).
  TCoreError Error(TErrorKind libraryKind, const QString& libraryMessage) const {
    if (Refused) return TCoreError(Kind).WithNumber(Number, Number2);
    return TCoreError(libraryKind).WithSystem(libraryMessage);
  }
};

}  // namespace jz
