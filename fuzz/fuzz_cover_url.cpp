// The cover address extraction from an album answer.
#include "online/cover_downloader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static jz::TCoverDownloader downloader{jz::TOnlineSettings{}};
  const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)downloader.ExtractCoverUrl(answer);
  return 0;
}
