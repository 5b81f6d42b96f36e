#pragma once

#include "covers/picture.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace jz::test {

// A deterministic colourful picture: gradients plus a little texture.
TPicture MakePattern(int width, int height, std::uint32_t seed = 1);

// Reads the width and height from a JPEG or PNG file image (0 x 0 when
// neither).
struct TImageSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TImageSize&) const = default;
};
TImageSize EncodedSize(const QByteArray& bytes);
bool IsJpeg(const QByteArray& bytes);
bool IsPng(const QByteArray& bytes);

// A baseline JPEG (via libjpeg) of the picture.
QByteArray JpegBytes(const TPicture& picture, int quality = 90, bool progressive = false);
// A progressive JPEG whose scans each carry one coefficient bit of one
// component: valid, but with `scans`-many passes over the picture.
QByteArray ManyScanJpeg(int width, int height);
int ManyScanJpegScanCount();

// A PNG written by libpng from RGBA pixels with the given colour type, bit
// depth and interlacing. `pixel(x, y)` yields RGBA in 16 bits per channel;
// lower depths take the high bits; palette files use the 8-bit value as index.
struct TPngLayout {
  int Width = 4;
  int Height = 3;
  int ColorType = 2;  // PNG_COLOR_TYPE_*
  int BitDepth = 8;
  bool Interlaced = false;
  std::vector<std::uint8_t> PaletteRgb;   // for palette files
  std::vector<std::uint8_t> PaletteAlpha; // tRNS for palette files
};
using TPixel16 = std::function<std::array<std::uint16_t, 4>(int x, int y)>;
QByteArray PngBytes(const TPngLayout& shape, const TPixel16& pixel);

// A raw PNG chunk with a correct CRC (or a broken one).
QByteArray PngChunk(const char type[4], const QByteArray& data, bool badCrc = false);
QByteArray PngIhdr(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0);
QByteArray PngSignature();
std::uint32_t Crc32(const QByteArray& bytes);

// A Windows bitmap built field by field.
struct TBmpLayout {
  std::uint32_t HeaderSize = 40;
  std::int32_t Width = 2;
  std::int32_t Height = 2;
  std::uint16_t Planes = 1;
  std::uint16_t BitsPerPixel = 24;
  std::uint32_t Compression = 0;
  std::uint32_t ColorsUsed = 0;
  std::vector<std::uint32_t> Masks;  // written right after a 40-byte header
  std::vector<std::uint32_t> Palette; // 0x00RRGGBB
  QByteArray Pixels;                  // already in file layout
  std::int64_t PixelOffset = -1;      // -1: right after the palette
};
QByteArray BmpBytes(const TBmpLayout& shape);
void PutLe16(QByteArray& out, std::uint16_t v);
void PutLe32(QByteArray& out, std::uint32_t v);

}  // namespace jz::test
