/*
 * Decodes a BMP file held in memory into rows of red, green and blue bytes. DecodeBmp checks the
 * headers first, then reads the colour masks or the palette, and only then allocates the picture
 * and fills it. Run-length data goes through DecodeRle, other data through a loop over the file's
 * rows; palette pixels of both kinds are written by TPaletteWriter. TReader's accessors do no
 * range checks, so a Has call or an equivalent size check must come before each read. A failed
 * check returns an error instead of a partial picture.
 */
#include "covers/bmp_reader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace jz {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

using TFailure = TCoreResult<TPicture>;

TFailure Refuse(TErrorKind kind, qint64 n = 0, qint64 n2 = 0) {
  return TFailure::Failure(TCoreError(kind).WithNumber(n, n2));
}

class TReader {
 public:
  explicit TReader(const QByteArray& bytes)
      : data_(reinterpret_cast<const std::uint8_t*>(bytes.constData())), size_(static_cast<std::size_t>(bytes.size())) {}
  std::size_t Size() const { return size_; }
  // Written as a subtraction after the offset test, so that a huge offset or count cannot wrap
  // around and pass, as offset + count could.
  bool Has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
  std::uint8_t U8(std::size_t at) const { return data_[at]; }
  // BMP numbers are little-endian; joining single bytes works at odd offsets and on any host byte
  // order.
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8)); }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(data_[at]) | (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[at + 2]) << 16) | (static_cast<std::uint32_t>(data_[at + 3]) << 24);
  }
  const std::uint8_t* At(std::size_t at) const { return data_ + at; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// One channel of a BI_BITFIELDS pixel: a contiguous run of mask bits, scaled
// to 0..255.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  std::uint32_t Max = 0;

  // A zero mask is valid and makes Extract return 0 for that channel. Returns false for a mask
  // with gaps.
  bool Set(std::uint32_t mask) {
    Mask = mask;
    if (mask == 0) return true;
    Shift = std::countr_zero(mask);
    const std::uint32_t bits = mask >> Shift;
    // A run of ones plus one shares no bit with the run: 0x1F & 0x20 is 0. With a gap, as in 0x1B,
    // 0x1B & 0x1C leaves 0x18.
    if ((bits & (bits + 1)) != 0) return false;  // not contiguous
    Max = bits;
    return true;
  }
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (Mask == 0) return 0;
    const std::uint64_t v = (pixel & Mask) >> Shift;
    // Scales with rounding: with a five-bit mask Max is 31, and 16 becomes (4080 + 15) / 31 = 132.
    // The product needs 64 bits because a mask may span all 32. Max cannot be 0 here, as the zero
    // mask has returned already.
    return static_cast<std::uint8_t>((v * 255 + Max / 2) / Max);
  }
};

struct TRgb {
  std::uint8_t R = 0, G = 0, B = 0;
};

// Writes palette colours into the picture rows; bottom-up files fill the last
// row first.
class TPaletteWriter {
 public:
  // Keeps references to the picture and the palette, so both must outlive the writer.
  TPaletteWriter(TPicture& picture, const std::vector<TRgb>& palette, bool bottomUp)
      : picture_(picture), palette_(palette), bottomUp_(bottomUp) {}
  void Put(int fileRow, int x, unsigned index) {
    // In a bottom-up picture of height 10, file row 0 goes to picture row 9.
    const int y = bottomUp_ ? picture_.Height - 1 - fileRow : fileRow;
    // Indices beyond a short palette show black, as the system's bitmaps do.
    const TRgb c = index < palette_.size() ? palette_[index] : TRgb{};
    std::uint8_t* p = picture_.Row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
  }

 private:
  TPicture& picture_;
  const std::vector<TRgb>& palette_;
  bool bottomUp_;
};

// Run-length encoded pixels (BI_RLE8 with 8, BI_RLE4 with 4 bits per pixel).
// Pixels that the data skips stay black. A run past the row, a move past the
// picture or data past the file's end is an error.
std::optional<TErrorKind> DecodeRle(const TReader& r, std::size_t offset, int bitsPerPixel, TPaletteWriter& out, int width,
                  int height) {
  std::size_t at = offset;
  int x = 0, row = 0;
  auto need = [&](std::size_t n) { return r.Has(at, n); };
  while (true) {
    if (!need(2)) return TErrorKind::BitmapRunEndsEarly;
    const unsigned count = r.U8(at), value = r.U8(at + 1);
    at += 2;
    if (count > 0) {
      // x never exceeds width, so the difference is not negative before the cast. The row test
      // comes first because a move can leave row equal to height.
      if (row >= height || static_cast<unsigned>(width - x) < count) return TErrorKind::BitmapRunPastRow;
      for (unsigned i = 0; i < count; ++i, ++x) {
        // With 4 bits per pixel the two halves of the byte alternate, high half first: count 5
        // with value 0x12 gives 1, 2, 1, 2, 1.
        const unsigned index = bitsPerPixel == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F);
        out.Put(row, x, index);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      return std::nullopt;
    } else if (value == 2) {  // move right and up
      if (!need(2)) return TErrorKind::BitmapRunEndsEarly;
      const unsigned dx = r.U8(at), dy = r.U8(at + 1);
      at += 2;
      // Moves may land exactly on the right edge or just past the last row; the first is caught by
      // the next run's width test, the second ends the decoding below.
      if (static_cast<unsigned>(width - x) < dx || static_cast<unsigned>(height - row) < dy)
        return TErrorKind::BitmapMovePastPicture;
      x += static_cast<int>(dx);
      row += static_cast<int>(dy);
    } else {  // literal pixels, padded to a 16-bit boundary
      const unsigned n = value;
      // Five literal pixels at 4 bits take (5 + 1) / 2 = 3 bytes, and the padding makes that 4.
      // The check covers the padding byte as well.
      const std::size_t bytes = bitsPerPixel == 8 ? n : (n + 1) / 2;
      if (!need(bytes + (bytes & 1))) return TErrorKind::BitmapRunEndsEarly;
      if (row >= height || static_cast<unsigned>(width - x) < n) return TErrorKind::BitmapRunPastRow;
      for (unsigned i = 0; i < n; ++i, ++x) {
        const unsigned b = bitsPerPixel == 8 ? r.U8(at + i) : r.U8(at + i / 2);
        const unsigned index = bitsPerPixel == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F);
        out.Put(row, x, index);
      }
      at += bytes + (bytes & 1);
    }
    // Files that end the last line without an end-of-bitmap mark are accepted.
    if (row >= height) return std::nullopt;
  }
}

}  // namespace

TCoreResult<TPicture> DecodeBmp(const QByteArray& bytes) {
  const TReader r(bytes);
  // The 4 bytes beyond the file header hold the info header's own size, which is read before the
  // rest of that header can be checked.
  if (!r.Has(0, kFileHeaderSize + 4) || r.U8(0) != 'B' || r.U8(1) != 'M')
    return Refuse(TErrorKind::NotBitmap);
  const std::uint32_t pixelOffset = r.U32(10);
  const std::uint32_t headerSize = r.U32(14);
  if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > 4096))
    return Refuse(TErrorKind::BitmapHeaderSize, headerSize);
  if (!r.Has(kFileHeaderSize, headerSize)) return Refuse(TErrorKind::BitmapHeaderTruncated);

  const std::size_t h = kFileHeaderSize;
  std::int64_t width = 0, height = 0;
  unsigned planes = 0, bitsPerPixel = 0;
  std::uint32_t compression = kBiRgb, colorsUsed = 0;
  const bool core = headerSize == kCoreHeaderSize;
  // The 12-byte header has unsigned 16-bit dimensions and no compression field, so such a file is
  // always bottom-up and uncompressed.
  if (core) {
    width = r.U16(h + 4);
    height = r.U16(h + 6);
    planes = r.U16(h + 8);
    bitsPerPixel = r.U16(h + 10);
  } else {
    // The cast to a signed type keeps negative values, which the height uses to mark the row
    // order.
    width = static_cast<std::int32_t>(r.U32(h + 4));
    height = static_cast<std::int32_t>(r.U32(h + 8));
    planes = r.U16(h + 12);
    bitsPerPixel = r.U16(h + 14);
    compression = r.U32(h + 16);
    colorsUsed = r.U32(h + 32);
  }
  if (planes != 1) return Refuse(TErrorKind::BitmapPlanes, planes);
  if (compression == kBiJpeg || compression == kBiPng)
    return Refuse(TErrorKind::BitmapEmbeddedPicture);
  if (compression != kBiRgb && compression != kBiRle8 && compression != kBiRle4 && compression != kBiBitfields &&
      compression != kBiAlphaBitfields)
    return Refuse(TErrorKind::BitmapCompression, compression);
  switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Refuse(TErrorKind::BitmapBitDepth, bitsPerPixel);
  }
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
  // Later code relies on this pairing: run-length data implies a palette, and masks are applied
  // only to pixels of 16 or 32 bits.
  if ((compression == kBiRle8 && bitsPerPixel != 8) || (compression == kBiRle4 && bitsPerPixel != 4) ||
      (bitfields && bitsPerPixel != 16 && bitsPerPixel != 32))
    return Refuse(TErrorKind::BitmapCompressionDepth, compression, bitsPerPixel);

  // A negative height marks a top-down bitmap; INT_MIN has no positive twin.
  if (height == std::numeric_limits<std::int32_t>::min())
    return Refuse(TErrorKind::BitmapHeight);
  const bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (rle && !bottomUp) return Refuse(TErrorKind::BitmapTopDownRle);
  // Must precede the stride calculation and the allocation, which use these dimensions. A negative
  // width is passed on as 0.
  if (!IsAcceptablePictureSize(width > 0 ? static_cast<std::uint64_t>(width) : 0,
                               height > 0 ? static_cast<std::uint64_t>(height) : 0))
    return Refuse(TErrorKind::PictureSizeUnsupported, width, height);

  // Colour masks: in the header from V2 on, else right behind a 40-byte header.
  std::size_t tableAt = h + headerSize;
  TChannel red, green, blue;
  if (bitfields) {
    std::uint32_t masks[3];
    // A header of 52 bytes or more contains the three masks itself, and the earlier header check
    // covers reading them.
    if (headerSize >= 52) {
      masks[0] = r.U32(h + 40), masks[1] = r.U32(h + 44), masks[2] = r.U32(h + 48);
    } else {
      const std::size_t masksBytes = compression == kBiAlphaBitfields ? 16 : 12;
      if (!r.Has(tableAt, masksBytes)) return Refuse(TErrorKind::BitmapMasksPastEnd);
      masks[0] = r.U32(tableAt), masks[1] = r.U32(tableAt + 4), masks[2] = r.U32(tableAt + 8);
      // A palette or pixel data may follow, so the table position moves behind the masks; the
      // fourth mask of the alpha form is skipped unread.
      tableAt += masksBytes;
    }
    if (bitsPerPixel == 16 && ((masks[0] | masks[1] | masks[2]) >> 16) != 0)
      return Refuse(TErrorKind::BitmapMaskTooWide);
    if (!red.Set(masks[0]) || !green.Set(masks[1]) || !blue.Set(masks[2]))
      return Refuse(TErrorKind::BitmapMasksInvalid);
  } else if (bitsPerPixel == 16) {
    // Without masks, 16-bit pixels hold five bits per channel, and the top bit is ignored.
    red.Set(0x7C00), green.Set(0x03E0), blue.Set(0x001F);
  } else if (bitsPerPixel == 32) {
    red.Set(0x00FF0000), green.Set(0x0000FF00), blue.Set(0x000000FF);
  }

  std::vector<TRgb> palette;
  if (bitsPerPixel <= 8) {
    const std::uint32_t maxColors = 1u << bitsPerPixel;
    if (colorsUsed > maxColors) return Refuse(TErrorKind::BitmapPaletteTooLarge, colorsUsed);
    // Zero means the full palette for the depth, for instance 16 colours at 4 bits.
    const std::uint32_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
    // Palette entries are blue, green, red, with a fourth, ignored byte except after the 12-byte
    // header.
    const std::size_t entry = core ? 3 : 4;
    if (!r.Has(tableAt, colors * entry)) return Refuse(TErrorKind::BitmapPalettePastEnd);
    palette.resize(colors);
    for (std::uint32_t i = 0; i < colors; ++i) {
      const std::size_t at = tableAt + i * entry;
      palette[i] = TRgb{r.U8(at + 2), r.U8(at + 1), r.U8(at)};
    }
  }
  // This also keeps the subtraction in the truncation check below from wrapping around.
  if (pixelOffset >= r.Size()) return Refuse(TErrorKind::BitmapPixelsPastEnd);

  const int w = static_cast<int>(width), ht = static_cast<int>(height);
  // Rows are padded to 32 bits; all of them must be in the file.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  // A 24-bit row of 5 pixels has 120 bits, so its stride is (120 + 31) / 32 * 4 = 16 bytes, one of
  // them padding.
  const std::uint64_t needed = stride * static_cast<std::uint64_t>(height);
  // Run-length data has no size known in advance, so DecodeRle checks each read itself. For the
  // other formats this one check covers every read in the row loop.
  if (!rle && needed > r.Size() - pixelOffset) return Refuse(TErrorKind::BitmapPixelsTruncated);
  TPicture picture;
  picture.Allocate(w, ht);
  if (rle) {
    TPaletteWriter out(picture, palette, bottomUp);
    if (const std::optional<TErrorKind> error = DecodeRle(r, pixelOffset, static_cast<int>(bitsPerPixel), out, w, ht))
      return Refuse(*error);
    return picture;
  }

  for (int fileRow = 0; fileRow < ht; ++fileRow) {
    const std::uint8_t* src = r.At(pixelOffset + static_cast<std::size_t>(stride) * static_cast<std::size_t>(fileRow));
    std::uint8_t* dst = picture.Row(bottomUp ? ht - 1 - fileRow : fileRow);
    switch (bitsPerPixel) {
      case 1: case 4: case 8: {
        TPaletteWriter out(picture, palette, bottomUp);
        const unsigned perByte = 8 / bitsPerPixel, mask = (1u << bitsPerPixel) - 1;
        for (int x = 0; x < w; ++x) {
          // The leftmost pixel is in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0; at 1 bit, x = 0 shifts by 7.
          const unsigned shift = 8 - bitsPerPixel * (1 + static_cast<unsigned>(x) % perByte);
          out.Put(fileRow, x, (src[static_cast<unsigned>(x) / perByte] >> shift) & mask);
        }
        break;
      }
      case 16:
        for (int x = 0; x < w; ++x, src += 2, dst += 3) {
          const std::uint32_t p = static_cast<std::uint32_t>(src[0] | (src[1] << 8));
          dst[0] = red.Extract(p), dst[1] = green.Extract(p), dst[2] = blue.Extract(p);
        }
        break;
      case 24:
        // The file stores blue first, the picture red first.
        for (int x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        break;
      case 32:
        // Without masks the colour bytes have fixed places, and the fourth byte of each pixel is
        // ignored.
        if (!bitfields) {
          for (int x = 0; x < w; ++x, src += 4, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        } else {
          for (int x = 0; x < w; ++x, src += 4, dst += 3) {
            const std::uint32_t p = static_cast<std::uint32_t>(src[0]) | (static_cast<std::uint32_t>(src[1]) << 8) |
                                    (static_cast<std::uint32_t>(src[2]) << 16) |
                                    (static_cast<std::uint32_t>(src[3]) << 24);
            dst[0] = red.Extract(p), dst[1] = green.Extract(p), dst[2] = blue.Extract(p);
          }
        }
        break;
    }
  }
  return picture;
}

}  // namespace jz
