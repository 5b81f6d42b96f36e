// ID3v2 tag read through a device that hands out at most a few bytes per
// read: the result must equal the read from a plain buffer.
#include "base/error_report.h"
#include "support/short_read_device.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (jz::SetErrorReporter([](const jz::TCoreError&) {}), true);
  (void)quiet;
  if (size < 1) return 0;
  const qint64 chunk = 1 + data[0] % 7;
  QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  jz::TID3v2Tag whole;
  const auto wholeResult = whole.ReadFromStream(buffer);

  jz::test::TShortReadDevice device(bytes, chunk);
  jz::TID3v2Tag pieces;
  const auto piecesResult = pieces.ReadFromStream(device);

  if (wholeResult != piecesResult || whole.Frames().size() != pieces.Frames().size() ||
      whole.TagSize() != pieces.TagSize() || whole.Padding() != pieces.Padding()) {
    std::abort();
  }
  for (size_t i = 0; i < whole.Frames().size(); ++i) {
    if (whole.Frames()[i]->Data() != pieces.Frames()[i]->Data()) std::abort();
  }
  return 0;
}
