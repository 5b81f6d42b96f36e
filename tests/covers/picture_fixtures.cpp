/*
 * Makes small image files in memory and reads the size and kind of encoded ones. Whole JPEG and
 * PNG pictures go through libjpeg and libpng, while single PNG chunks and Windows bitmaps are put
 * together byte by byte from the caller's field values, consistent or not. PNG fields are written
 * big-endian and BMP fields little-endian, each by its own helper. Nothing is kept between calls.
 */
#include "covers/picture_fixtures.h"

#include "support/jpeg_writer.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace jz::test {

// Red rises from left to right and green from top to bottom; blue is a checkerboard of 7 x 5 pixel
// cells with noise on top. One generator runs through the pixels row by row, so the noise at a
// place depends on the width as well as on the seed.
TPicture MakePattern(int width, int height, std::uint32_t seed) {
  TPicture p;
  p.Allocate(width, height);
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = p.Row(y);
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28);  // 0..15
      // Dividing by width - 1 brings the last column to exactly 255: a width of 5 gives 0, 63,
      // 127, 191, 255. A single column divides by 1 instead of zero.
      row[3 * x + 0] = static_cast<std::uint8_t>((x * 255) / (width > 1 ? width - 1 : 1));
      row[3 * x + 1] = static_cast<std::uint8_t>((y * 255) / (height > 1 ? height - 1 : 1));
      // The largest sum is 160 + 15 * 5 = 235, so the cast to a byte cuts nothing off.
      row[3 * x + 2] = static_cast<std::uint8_t>(((x / 7 + y / 5) % 2) * 160 + noise * 5);
    }
  }
  return p;
}

bool IsJpeg(const QByteArray& b) { return b.size() > 3 && b.startsWith("\xFF\xD8\xFF"); }
bool IsPng(const QByteArray& b) { return b.startsWith("\x89PNG\r\n\x1A\n"); }

// A PNG has its size at bytes 16 to 23, after the signature and the length and type of the first
// chunk. A JPEG is walked segment by segment up to its frame header. Unknown, cut-off or malformed
// data gives 0 x 0.
TImageSize EncodedSize(const QByteArray& b) {
  const auto* d = reinterpret_cast<const unsigned char*>(b.constData());
  if (IsPng(b) && b.size() >= 24)
    return {static_cast<int>((d[16] << 24) | (d[17] << 16) | (d[18] << 8) | d[19]),
            static_cast<int>((d[20] << 24) | (d[21] << 16) | (d[22] << 8) | d[23])};
  if (!IsJpeg(b)) return {};
  qsizetype i = 2;
  // The bound keeps the furthest read, d[i + 8], inside the data.
  while (i + 9 < b.size()) {
    if (d[i] != 0xFF) return {};
    const int marker = d[i + 1];
    const int len = (d[i + 2] << 8) | d[i + 3];
    // 0xC4 and 0xC8 are skipped because they do not start a frame: 0xC4 brings Huffman tables. In
    // a frame header the height comes before the width.
    if ((marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) || (marker >= 0xC9 && marker <= 0xCB))
      return {(d[i + 7] << 8) | d[i + 8], (d[i + 5] << 8) | d[i + 6]};
    // The length counts its own two bytes but not the marker's two: a segment at 2 with length 16
    // is followed by one at 20.
    i += 2 + len;
  }
  return {};
}

namespace {
// One scan for the DC values of all components, then two for each AC coefficient of each
// component: first without the lowest bit, then that bit alone. The refining scan has to come
// second. That makes 1 + 3 * 63 * 2 = 379 scans.
std::vector<TJpegScan> ManyScans() {
  std::vector<TJpegScan> scans;
  scans.push_back({{0, 1, 2}, 0, 0, 0, 0});
  for (int comp = 0; comp < 3; ++comp)
    for (int k = 1; k <= 63; ++k) {
      scans.push_back({{comp}, k, k, 0, 1});
      scans.push_back({{comp}, k, k, 1, 0});
    }
  return scans;
}
}  // namespace

QByteArray JpegBytes(const TPicture& picture, int quality, bool progressive) {
  TJpegLayout layout(picture.Width, picture.Height);
  layout.Quality = quality;
  layout.Progressive = progressive;
  return LibjpegBytes(layout, picture.Pixels);
}

int ManyScanJpegScanCount() { return static_cast<int>(ManyScans().size()); }

QByteArray ManyScanJpeg(int width, int height) {
  TJpegLayout layout(width, height);
  layout.Scans = ManyScans();
  return LibjpegBytes(layout, MakePattern(width, height).Pixels);
}

namespace {
// libpng delivers the file in pieces, so each call appends; the io pointer is the output array set
// in PngBytes.
void PngWriteToArray(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                         static_cast<qsizetype>(length));
}
// Must be passed although it does nothing: given a null flush function, libpng falls back to one
// that takes the io pointer for a FILE.
void PngFlush(png_structp) {}
// A libpng error handler must not return. Ending the process here spares PngBytes a setjmp.
void PngAbort(png_structp, png_const_charp msg) {
  std::fprintf(stderr, "test PNG writer: %s\n", msg);
  std::abort();
}
}  // namespace

QByteArray PngBytes(const TPngLayout& shape, const TPixel16& pixel) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngAbort, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWriteToArray, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(shape.Width), static_cast<png_uint_32>(shape.Height), shape.BitDepth,
               shape.ColorType, shape.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  if (shape.ColorType == PNG_COLOR_TYPE_PALETTE) {
    // A trailing group of fewer than three bytes is dropped: 7 bytes give 2 colours.
    for (std::size_t i = 0; i + 2 < shape.PaletteRgb.size(); i += 3)
      palette.push_back(png_color{shape.PaletteRgb[i], shape.PaletteRgb[i + 1], shape.PaletteRgb[i + 2]});
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!shape.PaletteAlpha.empty())
      png_set_tRNS(png, info, shape.PaletteAlpha.data(), static_cast<int>(shape.PaletteAlpha.size()), nullptr);
  }
  png_write_info(png, info);
  const int channels = shape.ColorType == PNG_COLOR_TYPE_RGB         ? 3
                       : shape.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : shape.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
  const std::size_t rowBits = static_cast<std::size_t>(shape.Width) * static_cast<std::size_t>(channels * shape.BitDepth);
  // Rows are rounded up to whole bytes: 5 grey pixels of 2 bits are 10 bits, so 2 bytes. The zero
  // fill matters, since low depths are ORed in below.
  std::vector<png_byte> image(((rowBits + 7) / 8) * static_cast<std::size_t>(shape.Height));
  std::vector<png_bytep> rows(static_cast<std::size_t>(shape.Height));
  for (int y = 0; y < shape.Height; ++y) {
    png_bytep row = image.data() + ((rowBits + 7) / 8) * static_cast<std::size_t>(y);
    rows[static_cast<std::size_t>(y)] = row;
    std::size_t bit = 0;
    for (int x = 0; x < shape.Width; ++x) {
      const auto p = pixel(x, y);
      std::uint16_t samples[4];
      int n = 0;
      switch (shape.ColorType) {
        case PNG_COLOR_TYPE_RGB: samples[0] = p[0], samples[1] = p[1], samples[2] = p[2], n = 3; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: samples[0] = p[0], samples[1] = p[1], samples[2] = p[2], samples[3] = p[3], n = 4; break;
        case PNG_COLOR_TYPE_GRAY: samples[0] = p[0], n = 1; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: samples[0] = p[0], samples[1] = p[3], n = 2; break;
        default: samples[0] = static_cast<std::uint16_t>(p[0] << 8), n = 1; break;  // palette index in the low byte
      }
      for (int i = 0; i < n; ++i) {
        // Keeps the highest bits: 0xABCD becomes 0xAB at depth 8 and 0xA at depth 4.
        const unsigned v = samples[i] >> (16 - shape.BitDepth);
        if (shape.BitDepth == 16) {
          row[bit / 8] = static_cast<png_byte>(v >> 8);
          row[bit / 8 + 1] = static_cast<png_byte>(v & 0xFF);
        } else if (shape.BitDepth == 8) {
          row[bit / 8] = static_cast<png_byte>(v);
        } else {
          // The leftmost pixel takes the highest bits: at depth 2 the third one starts at bit 4
          // and is shifted by 8 - 2 - 4 = 2.
          row[bit / 8] |= static_cast<png_byte>(v << (8 - shape.BitDepth - bit % 8));
        }
        bit += static_cast<std::size_t>(shape.BitDepth);
      }
    }
  }
  // Takes the whole picture at once, and so can make the seven Adam7 passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::uint32_t Crc32(const QByteArray& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) {
    // Without the cast a signed char such as 0x89 would be sign-extended and flip the upper 24
    // bits too.
    crc ^= static_cast<std::uint8_t>(ch);
    // The subtraction gives a mask of all ones or all zeros, so the polynomial is applied only
    // when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

static void PutBe32(QByteArray& out, std::uint32_t v) {
  out.append(static_cast<char>(v >> 24)).append(static_cast<char>(v >> 16)).append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
}

// The length counts the data alone, but the CRC covers type and data. A bad CRC differs from the
// right one in its lowest bit.
QByteArray PngChunk(const char type[4], const QByteArray& data, bool badCrc) {
  QByteArray out;
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  out += body;
  PutBe32(out, Crc32(body) ^ (badCrc ? 1u : 0u));
  return out;
}

QByteArray PngIhdr(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace) {
  QByteArray d;
  PutBe32(d, width);
  PutBe32(d, height);
  d.append(static_cast<char>(depth)).append(static_cast<char>(colorType)).append('\0').append('\0').append(static_cast<char>(interlace));
  return PngChunk("IHDR", d);
}

QByteArray PngSignature() { return QByteArray("\x89PNG\r\n\x1A\n", 8); }

void PutLe16(QByteArray& out, std::uint16_t v) { out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); }
void PutLe32(QByteArray& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The part after the 14-byte file header is built first, because the file header states its
// length. A 12-byte header has 16-bit sizes and stops after the bit depth.
QByteArray BmpBytes(const TBmpLayout& s) {
  QByteArray header;
  if (s.HeaderSize == 12) {
    PutLe32(header, 12);
    PutLe16(header, static_cast<std::uint16_t>(s.Width));
    PutLe16(header, static_cast<std::uint16_t>(s.Height));
    PutLe16(header, s.Planes);
    PutLe16(header, s.BitsPerPixel);
  } else {
    PutLe32(header, s.HeaderSize);
    PutLe32(header, static_cast<std::uint32_t>(s.Width));
    PutLe32(header, static_cast<std::uint32_t>(s.Height));
    PutLe16(header, s.Planes);
    PutLe16(header, s.BitsPerPixel);
    PutLe32(header, s.Compression);
    PutLe32(header, static_cast<std::uint32_t>(s.Pixels.size()));
    PutLe32(header, 2835);
    PutLe32(header, 2835);
    PutLe32(header, s.ColorsUsed);
    PutLe32(header, 0);
    // V2 and later headers hold the masks themselves.
    std::size_t m = 0;
    // The fields above fill 40 bytes. A longer header grows by four bytes at a time, masks first
    // and then zeros: 108 adds 17 values.
    while (header.size() < static_cast<qsizetype>(s.HeaderSize)) {
      if (m < s.Masks.size() && s.HeaderSize > 40) PutLe32(header, s.Masks[m++]);
      else PutLe32(header, 0);
    }
    if (s.HeaderSize == 40)
      for (std::uint32_t mask : s.Masks) PutLe32(header, mask);
  }
  for (std::uint32_t c : s.Palette) {
    header.append(static_cast<char>(c & 0xFF)).append(static_cast<char>((c >> 8) & 0xFF)).append(static_cast<char>((c >> 16) & 0xFF));
    // Palette entries are blue, green, red, with a fourth byte except after a 12-byte header.
    if (s.HeaderSize != 12) header.append('\0');
  }
  // A given offset is only written into the header and does not move the pixels. By default a
  // 40-byte header without masks or palette gives 14 + 40 = 54.
  const std::uint32_t offset = s.PixelOffset >= 0 ? static_cast<std::uint32_t>(s.PixelOffset)
                                                  : static_cast<std::uint32_t>(14 + header.size());
  QByteArray out("BM");
  PutLe32(out, static_cast<std::uint32_t>(14 + header.size() + s.Pixels.size()));
  PutLe32(out, 0);
  PutLe32(out, offset);
  out += header;
  out += s.Pixels;
  return out;
}

}  // namespace jz::test
