// ID3v2 tag read through a device that hands out at most a few bytes per
// read: the result must equal the read from a plain buffer.
#include "base/error_report.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>
#include <QIODevice>

#include <cstdint>
#include <cstdlib>

namespace {

class TShortReadDevice : public QIODevice {
 public:
  TShortReadDevice(const QByteArray& bytes, qint64 chunk) : bytes_(bytes), chunk_(chunk) {}
  bool isSequential() const override { return false; }
  qint64 size() const override { return bytes_.size(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 at = pos();
    if (at >= bytes_.size()) return 0;
    const qint64 n = std::min({maxSize, chunk_, qint64(bytes_.size()) - at});
    std::memcpy(data, bytes_.constData() + at, static_cast<size_t>(n));
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 chunk_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (jz::SetErrorReporter([](const QString&) {}), true);
  (void)quiet;
  if (size < 1) return 0;
  const qint64 chunk = 1 + data[0] % 7;
  QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  jz::TID3v2Tag whole;
  const auto wholeResult = whole.ReadFromStream(buffer);

  TShortReadDevice device(bytes, chunk);
  device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  jz::TID3v2Tag pieces;
  const auto piecesResult = pieces.ReadFromStream(device);

  if (wholeResult != piecesResult || whole.Frames.size() != pieces.Frames.size() || whole.TagSize != pieces.TagSize ||
      whole.Padding != pieces.Padding) {
    std::abort();
  }
  for (size_t i = 0; i < whole.Frames.size(); ++i) {
    if (whole.Frames[i]->Data != pieces.Frames[i]->Data) std::abort();
  }
  return 0;
}
