// ID3v1 read from memory and every text accessor.
#include "base/error_report.h"
#include "tags/id3v1_tag.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs on the first input only, so the silent reporter is set once per process.
  static const bool quiet = (jz::SetErrorReporter([](const jz::TCoreError&) {}), true);
  (void)quiet;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  jz::TID3v1Tag tag;
  // The input's length picks the mode: 128 bytes leave the code page off, 129 turn it on.
  tag.UseCodePage = size % 2 == 1;
  tag.CodePage.Number = 1251;
  // No outcome is checked here, so the accessors also run after a failed read.
  tag.ReadFromStream(buffer);
  (void)tag.Title();
  (void)tag.Artist();
  (void)tag.Album();
  (void)tag.Comment();
  (void)tag.Genre();
  (void)tag.Track();
  (void)tag.Year();
  return 0;
}
