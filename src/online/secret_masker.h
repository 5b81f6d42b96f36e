#pragma once

#include "base/core_error.h"

#include <QString>

namespace jz {

// Hides a secret (the API key) in every text that leaves the lookup:
// every whole occurrence, and the start of it that a cut excerpt leaves
// before its "..." or at the very end of the text.
class TSecretMasker {
 public:
  static constexpr char kMask[] = "<api key>";

  explicit TSecretMasker(QString secret) : secret_(std::move(secret)) {}
  QString Mask(const QString& text) const;
  // The error with its texts from outside (address, server's words) masked.
  TCoreError Mask(TCoreError error) const;

 private:
  QString secret_;
};

}  // namespace jz
