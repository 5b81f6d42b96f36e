#include "online/secret_masker.h"

namespace jz {
namespace {

// A fragment this short at the very end of a text is as likely an ordinary
// word's end as the start of the secret; before a cut marker any length counts.
constexpr qsizetype kMinTrailingFragment = 6;

// The length of the longest start of secret that text ends with at `end`.
qsizetype SecretStartBefore(const QString& text, qsizetype end, const QString& secret) {
  for (qsizetype n = std::min(end, secret.size() - 1); n > 0; --n) {
    if (QStringView(text).sliced(end - n, n) == QStringView(secret).first(n)) return n;
  }
  return 0;
}

}  // namespace

QString TSecretMasker::Mask(const QString& text) const {
  if (secret_.isEmpty()) return text;
  const QString mask = QString::fromLatin1(kMask);
  QString out = text;
  out.replace(secret_, mask);
  // Cut excerpts: "...api_key=01234..." keeps the secret's start before the marker.
  const QLatin1String cut("...");
  for (qsizetype at = out.indexOf(cut); at >= 0; at = out.indexOf(cut, at + 1)) {
    const qsizetype n = SecretStartBefore(out, at, secret_);
    if (n > 0) {
      out.replace(at - n, n, mask);
      at += mask.size() - n;
    }
  }
  const qsizetype n = SecretStartBefore(out, out.size(), secret_);
  if (n >= kMinTrailingFragment) out.replace(out.size() - n, n, mask);
  return out;
}

TCoreError TSecretMasker::Mask(TCoreError error) const {
  error.Path = Mask(error.Path);
  error.System = Mask(error.System);
  return error;
}

}  // namespace jz
