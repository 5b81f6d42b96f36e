// MPEG scan from memory, from the first byte's value as start position.
#include "tags/mpeg_info.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(data[0] % 64);
  jz::TMpegInfo info;
  info.LoadFromStream(buffer);
  return 0;
}
