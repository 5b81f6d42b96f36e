#pragma once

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

 private:
  QString secret_;
};

}  // namespace jz
