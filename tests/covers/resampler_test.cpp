// The area resampler against a plain double-precision reference.
#include "covers/picture_fixtures.h"
#include "covers/resampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jz {
namespace {

// Each output pixel: the integral of the source over the output pixel's
// rectangle divided by its area, with plain doubles (unrounded).
std::vector<double> ReferenceArea(const TPicture& src, int tw, int th) {
  std::vector<double> out(static_cast<std::size_t>(tw) * th * 3);
  const double sx = static_cast<double>(src.Width) / tw, sy = static_cast<double>(src.Height) / th;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      double sum[3] = {0, 0, 0}, area = 0;
      for (int j = static_cast<int>(std::floor(y0)); j < src.Height && j < y1; ++j)
        for (int i = static_cast<int>(std::floor(x0)); i < src.Width && i < x1; ++i) {
          const double w = (std::min<double>(i + 1, x1) - std::max<double>(i, x0)) *
                           (std::min<double>(j + 1, y1) - std::max<double>(j, y0));
          if (w <= 0) continue;
          for (int c = 0; c < 3; ++c) sum[c] += w * src.Row(j)[3 * i + c];
          area += w;
        }
      for (int c = 0; c < 3; ++c) out[(static_cast<std::size_t>(y) * tw + x) * 3 + c] = sum[c] / area;
    }
  return out;
}

struct TSizeCase {
  int Sw, Sh, Tw, Th;
};

class AreaResampler : public testing::TestWithParam<TSizeCase> {};

TEST_P(AreaResampler, MatchesDoublePrecisionReferenceWithinOne) {
  const TSizeCase c = GetParam();
  const TPicture source = test::MakePattern(c.Sw, c.Sh, static_cast<std::uint32_t>(c.Sw * 31 + c.Sh));
  const TPicture got = ResampleArea(source, c.Tw, c.Th);
  const std::vector<double> want = ReferenceArea(source, c.Tw, c.Th);
  ASSERT_EQ(got.Width, c.Tw);
  ASSERT_EQ(got.Height, c.Th);
  ASSERT_EQ(got.Pixels.size(), want.size());
  double worst = 0;
  int worstRounded = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    worst = std::max(worst, std::abs(got.Pixels[i] - want[i]));
    worstRounded = std::max(worstRounded, std::abs(got.Pixels[i] - static_cast<int>(std::lround(want[i]))));
  }
  EXPECT_LE(worstRounded, 1);
  // In fact the exact mean, correctly rounded: never more than a half away
  // (the slack covers the double reference's own error at exact halves).
  EXPECT_LE(worst, 0.5 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Ratios, AreaResampler,
                         testing::Values(TSizeCase{640, 480, 300, 225}, TSizeCase{500, 400, 300, 240},
                                         TSizeCase{1000, 1001, 300, 300}, TSizeCase{365, 600, 182, 300},
                                         TSizeCase{301, 301, 300, 300}, TSizeCase{7, 5, 3, 2},
                                         TSizeCase{97, 13, 10, 1}, TSizeCase{13, 97, 1, 10},
                                         TSizeCase{1, 1, 1, 1}, TSizeCase{3, 3, 7, 5},  // enlarging
                                         TSizeCase{256, 256, 64, 64}, TSizeCase{1500, 17, 300, 3},
                                         TSizeCase{3, 700, 2, 2}));  // > 257 whole rows per output row

TEST(AreaResamplerExact, AveragesCoveredPixels) {
  TPicture src;
  src.Allocate(3, 1);
  const std::uint8_t values[] = {0, 0, 0, 90, 90, 90, 255, 255, 255};
  std::copy(std::begin(values), std::end(values), src.Pixels.begin());
  // 3 -> 2: output 0 covers pixel 0 and half of pixel 1: (0 + 45) / 1.5 = 30.
  const TPicture out = ResampleArea(src, 2, 1);
  ASSERT_EQ(out.Width, 2);
  EXPECT_EQ(out.Pixels[0], 30);
  EXPECT_EQ(out.Pixels[3], 200);  // (45 + 255) / 1.5
  // 3 -> 1: the plain mean 115.
  EXPECT_EQ(ResampleArea(src, 1, 1).Pixels[0], 115);
}

TEST(AreaResamplerExact, ConstantStaysConstantAndBadInputGivesEmpty) {
  TPicture src;
  src.Allocate(123, 77);
  std::fill(src.Pixels.begin(), src.Pixels.end(), 201);
  const TPicture out = ResampleArea(src, 31, 19);
  for (std::uint8_t v : out.Pixels) ASSERT_EQ(v, 201);
  EXPECT_TRUE(ResampleArea(src, 0, 5).IsEmpty());
  EXPECT_TRUE(ResampleArea(TPicture{}, 5, 5).IsEmpty());
  TPicture inconsistent = src;
  inconsistent.Pixels.resize(10);
  EXPECT_TRUE(ResampleArea(inconsistent, 5, 5).IsEmpty());
}

TEST(AreaResamplerExact, SumsDoNotOverflowForVeryTallPictures) {
  // 255 * height no longer fits 32 bits: the wide accumulators take over.
  TPicture tall;
  tall.Allocate(1, 17'000'000);
  std::fill(tall.Pixels.begin(), tall.Pixels.end(), 255);
  tall.Row(0)[0] = 0;  // one dark pixel changes no rounded mean
  const TPicture out = ResampleArea(tall, 1, 3);
  ASSERT_EQ(out.Height, 3);
  for (std::uint8_t v : out.Pixels) EXPECT_EQ(v, 255);
}

}  // namespace
}  // namespace jz
