#pragma once

#include "base/core_error.h"

#include <QString>

namespace jz {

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
