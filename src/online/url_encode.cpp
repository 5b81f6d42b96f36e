/*
 * Writes bytes as percent escapes, high half first: the byte 0x2F becomes "%2F".
 */
#include "online/url_encode.h"

namespace jz {

QString UrlEncode(QByteArrayView bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QString out;
  // Each byte yields exactly three characters.
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.append(QLatin1Char('%'));
    out.append(QLatin1Char(kHex[b >> 4]));
    out.append(QLatin1Char(kHex[b & 0x0F]));
  }
  return out;
}

}  // namespace jz
