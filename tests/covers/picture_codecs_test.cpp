// Decoders and encoders: every supported layout decodes to the right RGB, and
// damaged or hostile files are refused without crashing or allocating for
// the size they claim.
#include "covers/bmp_reader.h"
#include "covers/jpeg_codec.h"
#include "covers/picture_fixtures.h"
#include "covers/png_codec.h"
#include "support/jpeg_writer.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace jz {
namespace {

using namespace jz::test;

// Gives the largest difference between two pictures over all channel bytes. A size mismatch
// returns 1000, more than two bytes can differ by (255), so a comparison with a tolerance fails
// instead of passing by accident. The loop is bounded by the first picture's byte count, so equal
// sizes must mean equally long Pixels. The bytes are promoted to int before the subtraction, so a
// negative result does not wrap before abs.
int MaxDifference(const TPicture& a, const TPicture& b) {
  if (a.Width != b.Width || a.Height != b.Height) return 1000;
  int worst = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) worst = std::max(worst, std::abs(a.Pixels[i] - b.Pixels[i]));
  return worst;
}

// Pixels are three bytes each, in R, G, B order, so column x starts 3 * x bytes into its row.
// There is no range check: the caller keeps x and y inside the picture.
std::array<std::uint8_t, 3> PixelAt(const TPicture& p, int x, int y) {
  const std::uint8_t* q = p.Row(y) + 3 * x;
  return {q[0], q[1], q[2]};
}

// ---- JPEG -------------------------------------------------------------

TEST(JpegCodec, RoundTripKeepsSizeAndColours) {
  // Neither 37 nor 23 is a multiple of the 8-sample JPEG block, so the right and bottom blocks are
  // partly filled. The decoded size must still be the picture's own and not the size rounded up to
  // whole blocks.
  const TPicture source = MakePattern(37, 23);
  QByteArray bytes;
  ASSERT_TRUE(EncodeJpeg(source, 95, bytes).Ok());
  EXPECT_TRUE(IsJpeg(bytes));
  EXPECT_EQ(EncodedSize(bytes), (TImageSize{37, 23}));
  const TCoreResult<TPicture> decoded = DecodeJpeg(bytes);
  ASSERT_TRUE(decoded.Ok()) << decoded.Error().DebugString();
  EXPECT_EQ(decoded.Value().Width, 37);
  EXPECT_EQ(decoded.Value().Height, 23);
  // Smooth gradients survive quality 95 closely; the texture channel less so.
  EXPECT_LE(std::abs(PixelAt(decoded.Value(), 18, 11)[0] - PixelAt(source, 18, 11)[0]), 12);
}

TEST(JpegCodec, EncodesBaselineNotProgressive) {
  QByteArray bytes;
  ASSERT_TRUE(EncodeJpeg(MakePattern(16, 16), 90, bytes).Ok());
  // Searching the whole file for the marker works because an FF inside entropy-coded data is
  // followed by a stuffed 00 or a restart marker, so pixel data cannot imitate C0 or C2.
  EXPECT_TRUE(bytes.contains("\xFF\xC0")) << "SOF0 marker";
  EXPECT_FALSE(bytes.contains("\xFF\xC2")) << "no progressive SOF2";
}

TEST(JpegCodec, ProgressiveDecodesButEndlessScansAreRefused) {
  const TPicture source = MakePattern(40, 30);
  const TCoreResult<TPicture> progressive = DecodeJpeg(JpegBytes(source, 95, true));
  ASSERT_TRUE(progressive.Ok()) << progressive.Error().DebugString();
  // The progressive picture is compared with the baseline decoding of the same source, not with
  // the source itself, so the loss both encodings share does not use up the tolerance.
  EXPECT_LE(MaxDifference(progressive.Value(), DecodeJpeg(JpegBytes(source, 95)).Value()), 40);

  // Valid, but every scan adds one bit of one coefficient: hundreds of passes.
  ASSERT_GT(ManyScanJpegScanCount(), kMaxJpegScans);
  // The assertion before this proves that the fixture exceeds the limit; without it a raised
  // kMaxJpegScans would let this file decode for a legitimate reason and the refusal would no
  // longer be tested.
  const TCoreResult<TPicture> refused = DecodeJpeg(ManyScanJpeg(8, 8));
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(refused.Error().Kind, TErrorKind::JpegTooManyScans) << refused.Error().DebugString();
  // The error carries the limit itself, not the number of scans in the file.
  EXPECT_EQ(refused.Error().Number, kMaxJpegScans);
}

TEST(JpegCodec, GreyscaleBecomesRgb) {
  // A 1-component JPEG written directly.
  TJpegLayout grey(8, 8, 1);
  // One 8 x 8 block of a constant value has no detail to lose, and quality 100 keeps the
  // quantisation fine, so 77 comes back within 1.
  grey.Quality = 100;
  const QByteArray bytes = LibjpegBytes(grey, std::vector<std::uint8_t>(8 * 8, 77));
  const TCoreResult<TPicture> p = DecodeJpeg(bytes);
  ASSERT_TRUE(p.Ok()) << p.Error().DebugString();
  const auto px = PixelAt(p.Value(), 3, 3);
  EXPECT_NEAR(px[0], 77, 1);
  // The value may be off by rounding, but the three channels must be exactly equal: one grey
  // sample fills all of them, and a tint would point to a wrong colour conversion.
  EXPECT_EQ(px[0], px[1]);
  EXPECT_EQ(px[1], px[2]);
}

TEST(JpegCodec, AdobeCmykBecomesRgb) {
  // libjpeg writes CMYK with an Adobe marker; Adobe files store inverted
  // ink, so (0, 255, 255, 255) is full cyan and nothing else.
  std::vector<std::uint8_t> samples;
  // Columns 0 to 7 are cyan and columns 8 to 15 grey, so the colour edge falls on the 8-sample
  // block boundary and neither half's block contains the other colour.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool cyan = x < 8;
      // The order is C, M, Y, K, with 255 meaning no ink. The grey half has no coloured ink and K
      // = 128, which gives 255 * 128 / 255 = 128 in the RGB channels. The quint8 casts are needed
      // because a run-time int would be a narrowing conversion inside the braces.
      samples.insert(samples.end(), {quint8(cyan ? 0 : 255), 255, 255, quint8(cyan ? 255 : 128)});
    }
  }
  TJpegLayout cmyk(16, 8, 4);
  cmyk.Quality = 100;
  const QByteArray bytes = LibjpegBytes(cmyk, samples);
  const TCoreResult<TPicture> p = DecodeJpeg(bytes);
  ASSERT_TRUE(p.Ok()) << p.Error().DebugString();
  // One sample from each half, at x = 2 and x = 13, both well away from the edge at x = 8.
  const auto cyan = PixelAt(p.Value(), 2, 4), grey = PixelAt(p.Value(), 13, 4);
  EXPECT_LE(cyan[0], 3);
  EXPECT_GE(cyan[1], 252);
  EXPECT_GE(cyan[2], 252);
  EXPECT_NEAR(grey[0], 128, 3);
  EXPECT_NEAR(grey[1], 128, 3);
}

// Overwrites the dimensions in the SOF0 segment and leaves the compressed data alone, so the
// header claims a size the data does not have. After the marker come two length bytes and one
// precision byte, then the height at +5 and the width at +7, both high byte first. The input must
// be a baseline file: without an FF C0 marker indexOf returns -1 and the offsets mean nothing. The
// array is taken by value, so the caller's copy keeps its real size.
QByteArray WithJpegSize(QByteArray bytes, int width, int height) {
  const qsizetype sof = bytes.indexOf("\xFF\xC0");
  bytes[sof + 5] = static_cast<char>(height >> 8), bytes[sof + 6] = static_cast<char>(height);
  bytes[sof + 7] = static_cast<char>(width >> 8), bytes[sof + 8] = static_cast<char>(width);
  return bytes;
}

TEST(JpegCodec, RefusesDamagedAndHostileFiles) {
  // The damaged variants are derived from this one file. Cutting its last two bytes removes just
  // the EOI marker; libjpeg by itself merely warns about a premature end and carries on, so that
  // case pins the stricter behaviour required here.
  const QByteArray good = JpegBytes(MakePattern(64, 48));
  const QByteArray png = PngBytes({}, [](int, int) { return std::array<std::uint16_t, 4>{1, 2, 3, 4}; });
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"PNG bytes", png},
      {"header only", good.left(200)},
      {"cut in the middle", good.left(good.size() / 2)},
      {"cut before EOI", good.left(good.size() - 2)},
      {"65535 x 65535 claimed", WithJpegSize(good, 65535, 65535)},
      {"0 x 0 claimed", WithJpegSize(good, 0, 0)},
      {"garbage", QByteArray(500, '\x55')},
  };
  for (const TCase& c : cases) {
    const TCoreResult<TPicture> r = DecodeJpeg(c.Bytes);
    EXPECT_FALSE(r.Ok()) << c.Name;
    EXPECT_NE(r.Ok() ? TErrorKind::JpegLibrary : r.Error().Kind, TErrorKind::None) << c.Name;
  }
}

// ---- PNG --------------------------------------------------------------

std::array<std::uint16_t, 4> Rgba16(int x, int y) {
  // The casts wrap modulo 65536, which is intended. In the 7-pixel-wide layouts alpha falls from
  // 65535 at x = 0 to 5535 at x = 5, and at x = 6 the sum -6465 becomes 59071. The odd offsets
  // give the samples low bytes of their own, so 16-bit files are not merely 8-bit values shifted
  // up. Expected calls this same function, so changing the formula keeps both sides in step.
  return {static_cast<std::uint16_t>(x * 9000 + 123), static_cast<std::uint16_t>(y * 11000 + 456),
          static_cast<std::uint16_t>((x + y) * 5000 + 789), static_cast<std::uint16_t>(65535 - x * 12000)};
}

// What a correct decoder makes of Rgba16 at the layout's depth and colour type.
std::array<std::uint8_t, 3> Expected(const TPngLayout& shape, int x, int y) {
  const auto p = Rgba16(x, y);
  // Keeps the top BitDepth bits, as a file of that depth would store them, then stretches them to
  // 0..255 with rounding. For v = 27123 at depth 2 the stored value is 1 and the result (255 + 1)
  // / 3 = 85; at depth 4 it is 6 and (1530 + 7) / 15 = 102. At depth 8 the stretch changes
  // nothing.
  auto to8 = [&](std::uint16_t v) -> unsigned {
    const unsigned s = v >> (16 - shape.BitDepth);
    const unsigned max = (1u << shape.BitDepth) - 1;
    return (s * 255 + max / 2) / max;
  };
  unsigned r = to8(p[0]), g = to8(p[1]), b = to8(p[2]);
  // A grey file has one colour sample, the first of the four, so green and blue follow red.
  if (shape.ColorType == PNG_COLOR_TYPE_GRAY || shape.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) g = b = r;
  // The alpha bit is set in both RGB_ALPHA and GRAY_ALPHA. Over black the background adds nothing,
  // so blending is colour * alpha / 255, rounded. At 8 bits the red of pixel (1, 0) is 35 and its
  // alpha 209, giving (7315 + 127) / 255 = 29.
  if (shape.ColorType & PNG_COLOR_MASK_ALPHA) {
    const unsigned a = to8(p[3]);
    r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
  }
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

struct TPngCase {
  // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores and
  // needs the names to be unique.
  const char* Name;
  int ColorType;
  int BitDepth;
  bool Interlaced;
};

class PngLayouts : public testing::TestWithParam<TPngCase> {};

TEST_P(PngLayouts, DecodeToRgbComposedOverBlack) {
  const TPngCase& c = GetParam();
  TPngLayout shape;
  // With a width of 7, rows of 1, 2 and 4 bits a pixel end inside a byte (7, 14 and 28 bits), so a
  // decoder that mishandles the unused bits shows up. At 7 x 5 all seven interlace passes still
  // contain pixels.
  shape.Width = 7, shape.Height = 5, shape.ColorType = c.ColorType, shape.BitDepth = c.BitDepth, shape.Interlaced = c.Interlaced;
  const TCoreResult<TPicture> p = DecodePng(PngBytes(shape, Rgba16));
  ASSERT_TRUE(p.Ok()) << p.Error().DebugString();
  ASSERT_EQ(p.Value().Width, 7);
  ASSERT_EQ(p.Value().Height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const auto got = PixelAt(p.Value(), x, y), want = Expected(shape, x, y);
      // 16-bit channels are scaled before the alpha is applied: at most 1 off.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], c.BitDepth == 16 ? 1 : 0) << x << "," << y;
    }
}

// PNG allows depths below 8 just for grey and palette pictures, so the RGB and alpha rows stop at
// 8 and 16. Palette pictures are tested separately, because Rgba16 yields colours rather than
// indices and Expected has no palette lookup. One interlaced case uses 4-bit samples, where passes
// have to be unpacked before they can be merged.
INSTANTIATE_TEST_SUITE_P(All, PngLayouts,
                         testing::Values(TPngCase{"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
                                         TPngCase{"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
                                         TPngCase{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
                                         TPngCase{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
                                         TPngCase{"grey1", PNG_COLOR_TYPE_GRAY, 1, false},
                                         TPngCase{"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
                                         TPngCase{"grey4", PNG_COLOR_TYPE_GRAY, 4, false},
                                         TPngCase{"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
                                         TPngCase{"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
                                         TPngCase{"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                                         TPngCase{"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
                                         TPngCase{"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true},
                                         TPngCase{"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
                                         TPngCase{"grey4_interlaced", PNG_COLOR_TYPE_GRAY, 4, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

TEST(PngCodec, AlphaIsComposedOverBlack) {
  TPngLayout shape;
  shape.Width = 2, shape.Height = 1, shape.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The values are 8-bit colours moved into the high byte of the 16-bit samples. They are
  // constants that fit, so the braces accept them without casts.
  const TCoreResult<TPicture> p = DecodePng(PngBytes(shape, [](int x, int) {
    return x == 0 ? std::array<std::uint16_t, 4>{200 << 8, 100 << 8, 50 << 8, 128 << 8}
                  : std::array<std::uint16_t, 4>{255 << 8, 255 << 8, 255 << 8, 0};
  }));
  ASSERT_TRUE(p.Ok());
  // 200 * 128 / 255 = 100.4, 100 * 128 / 255 = 50.2 and 50 * 128 / 255 = 25.1, rounded to 100, 50
  // and 25.
  EXPECT_EQ(PixelAt(p.Value(), 0, 0), (std::array<std::uint8_t, 3>{100, 50, 25}));
  EXPECT_EQ(PixelAt(p.Value(), 1, 0), (std::array<std::uint8_t, 3>{0, 0, 0})) << "fully transparent white is black";
}

TEST(PngCodec, PaletteWithTransparency) {
  TPngLayout shape;
  shape.Width = 3, shape.Height = 1, shape.ColorType = PNG_COLOR_TYPE_PALETTE, shape.BitDepth = 8;
  shape.PaletteRgb = {255, 0, 0, 0, 255, 0, 10, 20, 30};
  shape.PaletteAlpha = {255, 0};  // entry 2 stays opaque
  // For a palette picture the first of the four samples is the palette index, so the three pixels
  // use entries 0, 1 and 2.
  const TCoreResult<TPicture> p = DecodePng(PngBytes(shape, [](int x, int) {
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(x), 0, 0, 0};
  }));
  ASSERT_TRUE(p.Ok()) << p.Error().DebugString();
  EXPECT_EQ(PixelAt(p.Value(), 0, 0), (std::array<std::uint8_t, 3>{255, 0, 0}));
  // Entry 1 is pure green with alpha 0. Black here shows that the palette's transparency is
  // applied and not just its colours.
  EXPECT_EQ(PixelAt(p.Value(), 1, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(PixelAt(p.Value(), 2, 0), (std::array<std::uint8_t, 3>{10, 20, 30}));
}

TEST(PngCodec, EncodesRgb8NonInterlaced) {
  const TPicture source = MakePattern(9, 4);
  QByteArray bytes;
  ASSERT_TRUE(EncodePng(source, bytes).Ok());
  ASSERT_TRUE(IsPng(bytes));
  EXPECT_EQ(EncodedSize(bytes), (TImageSize{9, 4}));
  // These are fixed positions: 8 signature bytes, 8 bytes of chunk length and type, then width at
  // 16 and height at 20. Depth follows at 24, colour type at 25 and the interlace method at 28, so
  // IHDR has to be the first chunk.
  EXPECT_EQ(bytes[24], 8) << "bit depth";
  EXPECT_EQ(bytes[25], 2) << "colour type RGB";
  EXPECT_EQ(bytes[28], 0) << "not interlaced";
  const TCoreResult<TPicture> back = DecodePng(bytes);
  ASSERT_TRUE(back.Ok());
  EXPECT_EQ(MaxDifference(back.Value(), source), 0) << "PNG is lossless";
}

// A minimal valid PNG: IHDR, one IDAT of a 1x1 RGB picture, IEND.
QByteArray TinyPng(const QByteArray& ihdr, const QByteArray& extra = {}) {
  const QByteArray good = PngBytes({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {}, {}},
                                   [](int, int) { return std::array<std::uint16_t, 4>{0x1000, 0x2000, 0x3000, 0}; });
  // indexOf finds the chunk's type; its four length bytes stand in front, so stepping back 4 gives
  // the start of the whole chunk.
  const qsizetype idat = good.indexOf("IDAT") - 4;
  const qsizetype iend = good.indexOf("IEND") - 4;
  // The caller's ihdr is a complete chunk and replaces the real one, while the image data stays
  // that of a 1 x 1 RGB picture. The extra chunk goes before IDAT because a palette must precede
  // the image data to count.
  return PngSignature() + ihdr + extra + good.mid(idat, iend - idat) + good.mid(iend);
}

TEST(PngCodec, RefusesDamagedAndHostileFiles) {
  // Both starting points must decode first: this picture, and TinyPng with a truthful header.
  // Otherwise the refusals below could come from a broken fixture and not from the damage.
  const QByteArray good = PngBytes({64, 48, PNG_COLOR_TYPE_RGB, 8, false, {}, {}}, Rgba16);
  ASSERT_TRUE(DecodePng(good).Ok());
  ASSERT_TRUE(DecodePng(TinyPng(PngIhdr(1, 1, 8, 2))).Ok());
  QByteArray badIdatCrc = good;
  // Four bytes before the IEND type is that chunk's length, so the fifth is the last checksum byte
  // of the IDAT chunk. Flipping a bit guarantees a different value whatever the checksum was.
  badIdatCrc[good.indexOf("IEND") - 5] = static_cast<char>(badIdatCrc[good.indexOf("IEND") - 5] ^ 0x40);
  QByteArray badData = good;
  // Offset 20 from the type is byte 16 of the chunk's data, behind the zlib header and inside the
  // compressed stream. The checksum is not recomputed, so it no longer matches either.
  badData[good.indexOf("IDAT") + 20] = static_cast<char>(badData[good.indexOf("IDAT") + 20] ^ 0xFF);
  QByteArray longPalette;
  // 300 entries of three bytes make 900, still a multiple of 3, so the entry count is the one
  // thing wrong with the palette: PNG allows 256. The colours themselves do not matter.
  for (int i = 0; i < 300 * 3; ++i) longPalette.append(static_cast<char>(i));
  // The oversized pictures are one-pixel files with a false header. A decoder that believed 20000
  // x 20000 would ask for 1.2 GB at three bytes a pixel. In the IHDR checksum case, mid(8, 13)
  // skips the length and type to get the 13 data bytes, from which the chunk is built again.
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"JPEG bytes", JpegBytes(MakePattern(8, 8))},
      {"signature only", PngSignature()},
      {"cut in the image data", good.left(good.indexOf("IDAT") + 30)},
      {"cut before IEND", good.left(good.indexOf("IEND") - 4)},
      {"bad IDAT checksum", badIdatCrc},
      {"corrupt deflate data", badData},
      {"bad ancillary checksum", TinyPng(PngIhdr(1, 1, 8, 2), PngChunk("tEXt", "a\0b", true))},
      {"bad IHDR checksum", PngSignature() + PngChunk("IHDR", PngIhdr(1, 1, 8, 2).mid(8, 13), true)},
      {"0 x 0", TinyPng(PngIhdr(0, 0, 8, 2))},
      {"2^31-1 wide", TinyPng(PngIhdr(0x7FFFFFFF, 1, 8, 2))},
      {"20000 x 20000 (400 megapixels)", TinyPng(PngIhdr(20000, 20000, 8, 2))},
      {"bit depth 3", TinyPng(PngIhdr(1, 1, 3, 0))},
      {"palette of 300 entries", TinyPng(PngIhdr(1, 1, 8, 3), PngChunk("PLTE", longPalette))},
      {"palette type without palette", TinyPng(PngIhdr(1, 1, 8, 3))},
  };
  for (const TCase& c : cases) {
    // Just the refusal is checked here, not its kind; the bitmap table further down also pins the
    // kind.
    const TCoreResult<TPicture> r = DecodePng(c.Bytes);
    EXPECT_FALSE(r.Ok()) << c.Name;
  }
}

// ---- Windows bitmap ---------------------------------------------------

QByteArray Rows(std::initializer_list<std::initializer_list<int>> rows) {
  // Joins the rows as they are and adds no padding. Bitmap rows occupy a multiple of four bytes,
  // so the callers spell out the filler bytes themselves.
  QByteArray out;
  for (const auto& row : rows)
    for (int b : row) out.append(static_cast<char>(b));
  return out;
}

struct TBmpCase {
  const char* Name;
  TBmpLayout Layout;
  // Expected RGB, top row first, two pixels a row, two rows.
  std::array<std::uint8_t, 12> Rgb;
};

// Written as 0xRRGGBB: 1 is red, 2 green, 3 blue. Index 0 is black, which is also the colour of
// pixels that an RLE stream skips, so the two cannot be told apart in the results.
const std::vector<std::uint32_t> kPalette4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

std::vector<TBmpCase> BmpCases() {
  std::vector<TBmpCase> cases;
  // The layout is copied at the call, so the code below can go on changing the same variable for
  // its next case without touching those already added.
  auto add = [&](const char* name, TBmpLayout shape, std::array<std::uint8_t, 12> rgb) { cases.push_back({name, shape, rgb}); };
  // Bottom-up: the first file row is the lowest picture row.
  TBmpLayout s;
  s.BitsPerPixel = 24;
  // Two pixels take 6 bytes and are padded to 8, stored blue, green, red. The first row is red,
  // green and the second blue, white, so blue and white come out on top.
  s.Pixels = Rows({{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}});
  add("24-bit bottom-up", s, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0});
  // A negative height means the top row is stored first: the same bytes now give the two rows in
  // the opposite order.
  s.Height = -2;
  add("24-bit top-down", s, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});

  TBmpLayout p8;
  p8.BitsPerPixel = 8, p8.Palette = kPalette4, p8.ColorsUsed = 4;
  // One index byte a pixel, two pixels and two bytes of padding in each row.
  p8.Pixels = Rows({{1, 2, 0, 0}, {3, 0, 0, 0}});
  add("8-bit palette", p8, {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0});
  // Index 9 is valid for 8 bits but lies outside the four stored entries. It must become black
  // rather than be an error or a read past the palette.
  p8.Pixels = Rows({{1, 9, 0, 0}, {3, 0, 0, 0}});
  add("8-bit index past a short palette is black", p8, {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0});

  TBmpLayout p4;
  p4.BitsPerPixel = 4, p4.Palette = kPalette4, p4.ColorsUsed = 4;
  // The high half of the byte is the left pixel: 0x12 is index 1, then 2, and 0x30 is 3, then 0.
  p4.Pixels = Rows({{0x12, 0, 0, 0}, {0x30, 0, 0, 0}});
  add("4-bit palette", p4, {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0});

  TBmpLayout p1;
  p1.BitsPerPixel = 1, p1.Palette = {0x000000, 0xFFFFFF};
  // The highest bit is the leftmost pixel: 0x80 is white, black and 0x40 is black, white.
  p1.Pixels = Rows({{0x80, 0, 0, 0}, {0x40, 0, 0, 0}});
  add("1-bit palette", p1, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0});

  TBmpLayout core = p1;
  // The 12-byte header has 16-bit dimensions and three-byte palette entries instead of four, so
  // reading the palette with the wrong step would spoil the second colour.
  core.HeaderSize = 12;
  add("1-bit core header", core, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0});

  TBmpLayout r16;
  r16.BitsPerPixel = 16;
  // Little-endian words: 0x7C00 red, 0x03E0 green, 0x001F blue, 0x7FFF white. A full 5-bit channel
  // (31) must reach 255, which a plain shift to 248 would not.
  r16.Pixels = Rows({{0x00, 0x7C, 0xE0, 0x03}, {0x1F, 0x00, 0xFF, 0x7F}});  // 5-5-5
  add("16-bit 5-5-5", r16, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0});

  TBmpLayout b565;
  b565.BitsPerPixel = 16, b565.Compression = 3, b565.Masks = {0xF800, 0x07E0, 0x001F};
  // The last word, 0x0020, is green 1 of 63: 255 / 63 = 4.05, so 4. Full green, 63, must still
  // give 255.
  b565.Pixels = Rows({{0x00, 0xF8, 0xE0, 0x07}, {0x1F, 0x00, 0x20, 0x00}});  // 5-6-5; last: green 1 of 63
  add("16-bit bitfields 5-6-5", b565, {0, 0, 255, 0, 4, 0, 255, 0, 0, 0, 255, 0});

  TBmpLayout r32;
  r32.BitsPerPixel = 32;
  // The fourth byte, 99, is filler: it must neither show up in the colours nor be used as alpha.
  r32.Pixels = Rows({{1, 2, 3, 99, 4, 5, 6, 99}, {7, 8, 9, 99, 10, 11, 12, 99}});
  add("32-bit BGRX", r32, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4});

  TBmpLayout b32 = r32;
  // The masks put red in the lowest byte, so the same pixel bytes as in the case before come out
  // in file order, 1, 2, 3, instead of reversed.
  b32.HeaderSize = 108, b32.Compression = 3, b32.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
  add("32-bit bitfields in a V4 header", b32, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6});

  TBmpLayout rle8;
  // RLE data comes in pairs of count and value. A count of 0 starts an escape: 0 ends the line, 1
  // ends the bitmap, 2 moves by the two bytes that follow, and 3 or more announces that many
  // literal pixels.
  rle8.BitsPerPixel = 8, rle8.Compression = 1, rle8.Palette = kPalette4, rle8.ColorsUsed = 4;
  // Row 0 (bottom): a run of two 1s; row 1: literal 2, 3 (absolute run needs 3+, so a run each).
  rle8.Pixels = Rows({{2, 1, 0, 0, 1, 2, 1, 3, 0, 1}});
  add("RLE8", rle8, {0, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0});

  TBmpLayout rle4;
  rle4.BitsPerPixel = 4, rle4.Compression = 2, rle4.Palette = kPalette4, rle4.ColorsUsed = 4;
  // In RLE4 the value byte holds two indices that alternate along the run, so a count of 2 with
  // 0x12 gives one pixel of 1 and one of 2.
  rle4.Pixels = Rows({{2, 0x12, 0, 0, 0, 2, 0, 0, 0, 1}});  // row 0: 1,2; end of line; move (0, 0); end: row 1 stays black
  add("RLE4 with skipped row", rle4, {0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0});
  return cases;
}

TEST(BmpReader, DecodesEveryLayout) {
  for (const TBmpCase& c : BmpCases()) {
    const TCoreResult<TPicture> p = DecodeBmp(BmpBytes(c.Layout));
    ASSERT_TRUE(p.Ok()) << c.Name << ": " << p.Error().DebugString();
    ASSERT_EQ(p.Value().Width, 2) << c.Name;
    ASSERT_EQ(p.Value().Height, 2) << c.Name;
    // Comparing the complete vectors also checks the length: 12 bytes for 2 x 2 pixels, so the
    // file's row padding must not reach the picture.
    EXPECT_EQ(std::vector<std::uint8_t>(c.Rgb.begin(), c.Rgb.end()), p.Value().Pixels) << c.Name;
  }
}

TEST(BmpReader, RleAbsoluteRunsAndPadding) {
  TBmpLayout s;
  s.Width = 5, s.Height = 1, s.BitsPerPixel = 8, s.Compression = 1, s.Palette = kPalette4, s.ColorsUsed = 4;
  // Absolute run of 3 (padded to an even byte count), then a run of 2, end of bitmap.
  s.Pixels = Rows({{0, 3, 1, 2, 3, 0, 2, 1, 0, 1}});
  const TCoreResult<TPicture> p = DecodeBmp(BmpBytes(s));
  ASSERT_TRUE(p.Ok()) << p.Error().DebugString();
  // Three literals (red, green, blue), then two red pixels from the run. If the padding byte were
  // not skipped, the next pair would be read as 0, 2, a move, and the last two pixels would be
  // wrong.
  const std::vector<std::uint8_t> want = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0};
  EXPECT_EQ(p.Value().Pixels, want);
}

TEST(BmpReader, RefusesDamagedAndHostileFiles) {
  TBmpLayout good;
  good.BitsPerPixel = 24;
  // Two rows of 6 bytes, each padded to 8.
  good.Pixels = QByteArray(16, '\x10');
  ASSERT_TRUE(DecodeBmp(BmpBytes(good)).Ok());
  // Starts from a fresh copy of the valid layout for each case, so one change never carries over
  // into the next.
  auto with = [&](auto change) {
    TBmpLayout s = good;
    change(s);
    return BmpBytes(s);
  };
  TBmpLayout rle;
  rle.BitsPerPixel = 8, rle.Compression = 1, rle.Palette = kPalette4, rle.ColorsUsed = 4;
  auto rleWith = [&](QByteArray data) {
    TBmpLayout s = rle;
    s.Pixels = data;
    return BmpBytes(s);
  };
  // The file header takes 14 bytes, so a cut at 30 falls inside the information header behind it.
  QByteArray truncatedHeader = BmpBytes(good).left(30);
  // The sizes aim at arithmetic limits: INT_MIN has no positive counterpart in 32 bits, and 65536
  // * 65536 is 2^32, which wraps to 0. A negative width is refused, unlike a negative height. Mask
  // 0x5000 has bits 14 and 12 set with a gap between them. In the 2-pixel-wide RLE picture, a run
  // of 3 or a move of 5 leaves the row.
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    // The kind is part of the contract, so the order of the decoder's checks matters: a file with
    // several faults must be reported under the one named here.
    TErrorKind Kind;
  } cases[] = {
      {"empty", QByteArray(), TErrorKind::NotBitmap},
      {"PNG bytes", PngBytes({}, Rgba16), TErrorKind::NotBitmap},
      {"header cut", truncatedHeader, TErrorKind::BitmapHeaderTruncated},
      {"height INT_MIN", with([](TBmpLayout& s) { s.Height = INT32_MIN; }), TErrorKind::BitmapHeight},
      {"height 0", with([](TBmpLayout& s) { s.Height = 0; }), TErrorKind::PictureSizeUnsupported},
      {"width 0", with([](TBmpLayout& s) { s.Width = 0; }), TErrorKind::PictureSizeUnsupported},
      {"width negative", with([](TBmpLayout& s) { s.Width = -2; }), TErrorKind::PictureSizeUnsupported},
      {"size overflow", with([](TBmpLayout& s) { s.Width = 0x7FFFFFFF, s.Height = 0x7FFFFFFF; }), TErrorKind::PictureSizeUnsupported},
      {"65536 x 65536", with([](TBmpLayout& s) { s.Width = 65536, s.Height = 65536; }), TErrorKind::PictureSizeUnsupported},
      {"bit depth 0", with([](TBmpLayout& s) { s.BitsPerPixel = 0; }), TErrorKind::BitmapBitDepth},
      {"bit depth 3", with([](TBmpLayout& s) { s.BitsPerPixel = 3; }), TErrorKind::BitmapBitDepth},
      {"bit depth 5", with([](TBmpLayout& s) { s.BitsPerPixel = 5; }), TErrorKind::BitmapBitDepth},
      {"bit depth 64", with([](TBmpLayout& s) { s.BitsPerPixel = 64; }), TErrorKind::BitmapBitDepth},
      {"two planes", with([](TBmpLayout& s) { s.Planes = 2; }), TErrorKind::BitmapPlanes},
      {"embedded JPEG", with([](TBmpLayout& s) { s.Compression = 4; }), TErrorKind::BitmapEmbeddedPicture},
      {"embedded PNG", with([](TBmpLayout& s) { s.Compression = 5; }), TErrorKind::BitmapEmbeddedPicture},
      {"unknown compression", with([](TBmpLayout& s) { s.Compression = 77; }), TErrorKind::BitmapCompression},
      {"RLE8 with 24 bits", with([](TBmpLayout& s) { s.Compression = 1; }), TErrorKind::BitmapCompressionDepth},
      {"unknown header size", with([](TBmpLayout& s) { s.HeaderSize = 20; }), TErrorKind::BitmapHeaderSize},
      {"pixel data truncated", with([](TBmpLayout& s) { s.Pixels.chop(3); }), TErrorKind::BitmapPixelsTruncated},
      {"pixel offset past the end", with([](TBmpLayout& s) { s.PixelOffset = 100000; }), TErrorKind::BitmapPixelsPastEnd},
      {"palette past the end", with([](TBmpLayout& s) { s.BitsPerPixel = 8, s.ColorsUsed = 200, s.Palette = kPalette4, s.Pixels.clear(); }), TErrorKind::BitmapPalettePastEnd},
      {"too many palette entries", with([](TBmpLayout& s) { s.BitsPerPixel = 8, s.ColorsUsed = 300, s.Palette.assign(300, 0); }), TErrorKind::BitmapPaletteTooLarge},
      {"non-contiguous mask", with([](TBmpLayout& s) { s.BitsPerPixel = 16, s.Compression = 3, s.Masks = {0x5000, 0x03E0, 0x001F}; }), TErrorKind::BitmapMasksInvalid},
      {"16-bit mask wider than the pixel", with([](TBmpLayout& s) { s.BitsPerPixel = 16, s.Compression = 3, s.Masks = {0xFF0000, 0xFF00, 0xFF}; }), TErrorKind::BitmapMaskTooWide},
      {"RLE run past the row", rleWith(Rows({{3, 1, 0, 1}})), TErrorKind::BitmapRunPastRow},
      {"RLE literal past the row", rleWith(Rows({{0, 3, 1, 1, 1, 0, 0, 1}})), TErrorKind::BitmapRunPastRow},
      {"RLE move past the picture", rleWith(Rows({{0, 2, 5, 0, 0, 1}})), TErrorKind::BitmapMovePastPicture},
      {"RLE data ends early", rleWith(Rows({{2, 1, 0}})), TErrorKind::BitmapRunEndsEarly},
      {"RLE literal data past the end", rleWith(Rows({{0, 4, 1}})), TErrorKind::BitmapRunEndsEarly},
      {"top-down RLE", [&] { TBmpLayout s = rle; s.Height = -2; s.Pixels = Rows({{0, 1}}); return BmpBytes(s); }(), TErrorKind::BitmapTopDownRle},
  };
  for (const TCase& c : cases) {
    const TCoreResult<TPicture> r = DecodeBmp(c.Bytes);
    EXPECT_FALSE(r.Ok()) << c.Name;
    // No case expects None, so a file that decodes by mistake fails this check too.
    EXPECT_EQ(r.Ok() ? TErrorKind::None : r.Error().Kind, c.Kind) << c.Name << ": " << r.Error().DebugString();
  }
}

}  // namespace
}  // namespace jz
