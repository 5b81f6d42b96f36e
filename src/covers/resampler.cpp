#include "covers/resampler.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace jz {
namespace {

// The source pixels one output pixel covers along one axis, with integer
// weights. In units where a source pixel is `outCount` long and an output
// pixel `inCount` long, both lie on the same integer grid, so the overlaps
// are exact integers that add up to `inCount` for every output pixel.
struct TSpan {
  int First = 0;
  int Count = 0;
  std::size_t WeightAt = 0;  // index of the first weight in the weight table
};

struct TAxis {
  std::vector<TSpan> Spans;
  std::vector<std::uint32_t> Weights;
};

TAxis MakeAxis(int inCount, int outCount) {
  TAxis axis;
  axis.Spans.resize(static_cast<std::size_t>(outCount));
  const std::uint64_t in = static_cast<std::uint64_t>(inCount), out = static_cast<std::uint64_t>(outCount);
  for (std::uint64_t o = 0; o < out; ++o) {
    const std::uint64_t begin = o * in, end = (o + 1) * in;
    const std::uint64_t first = begin / out, last = (end - 1) / out;
    TSpan& span = axis.Spans[o];
    span.First = static_cast<int>(first);
    span.Count = static_cast<int>(last - first + 1);
    span.WeightAt = axis.Weights.size();
    for (std::uint64_t i = first; i <= last; ++i) {
      const std::uint64_t lo = std::max(i * out, begin), hi = std::min((i + 1) * out, end);
      axis.Weights.push_back(static_cast<std::uint32_t>(hi - lo));
    }
  }
  return axis;
}

// round(num / den) for the small quotients here (at most 255), via a
// floating-point estimate that is then corrected to the exact integer.
class TRoundingDivider {
 public:
  explicit TRoundingDivider(std::uint64_t divisor) : divisor_(divisor), inverse_(1.0 / static_cast<double>(divisor)) {}
  std::uint8_t operator()(std::uint64_t sum) const {
    // floor((2 * sum + divisor) / (2 * divisor)), i.e. halves round up.
    const std::uint64_t num = 2 * sum + divisor_, den = 2 * divisor_;
    std::uint64_t q = static_cast<std::uint64_t>(static_cast<double>(sum) * inverse_ + 0.5);
    if (q * den > num) --q;
    else if ((q + 1) * den <= num) ++q;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(q, 255));
  }

 private:
  std::uint64_t divisor_;
  double inverse_;
};

// Adds the source rows [first, first + count) into `sum`, unweighted.
template <typename TSum>
void AddRows(const TPicture& source, int first, int count, std::vector<TSum>& sum) {
  std::fill(sum.begin(), sum.end(), TSum{0});
  TSum* s = sum.data();
  const std::size_t n = sum.size();
  int j = first;
  // Two rows a pass halve the traffic on the sums.
  for (; j + 1 < first + count; j += 2) {
    const std::uint8_t* a = source.Row(j);
    const std::uint8_t* b = source.Row(j + 1);
    for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<TSum>(s[k] + a[k] + b[k]);
  }
  if (j < first + count) {
    const std::uint8_t* a = source.Row(j);
    for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<TSum>(s[k] + a[k]);
  }
}

// TAcc holds a column sum (at most 255 * sh), TPix a pixel's whole weighted
// sum (at most 255 * sw * sh).
template <typename TAcc, typename TPix>
void Resample(const TPicture& source, TPicture& target) {
  const int sw = source.Width, sh = source.Height, tw = target.Width, th = target.Height;
  const TAxis columns = MakeAxis(sw, tw);
  const TAxis rows = MakeAxis(sh, th);
  const std::size_t rowValues = static_cast<std::size_t>(sw) * 3;
  std::vector<TAcc> acc(rowValues);
  // Rows wholly inside an output row all weigh th; they are summed plainly
  // first (16 bits hold up to 257 of them), so that only the two partial
  // rows at the edges need multiplying.
  std::vector<std::uint16_t> sum16;
  std::vector<TAcc> sumWide;
  const TRoundingDivider divide(static_cast<std::uint64_t>(sw) * static_cast<std::uint64_t>(sh));

  for (int y = 0; y < th; ++y) {
    // Vertical pass: the weighted sum of the source rows this output row
    // covers, for every source column (total weight sh).
    const TSpan& rs = rows.Spans[static_cast<std::size_t>(y)];
    TAcc* a = acc.data();
    const TAcc w0 = rows.Weights[rs.WeightAt];
    const std::uint8_t* r0 = source.Row(rs.First);
    if (rs.Count == 1) {
      for (std::size_t k = 0; k < rowValues; ++k) a[k] = w0 * r0[k];
    } else {
      const TAcc wl = rows.Weights[rs.WeightAt + static_cast<std::size_t>(rs.Count) - 1];
      const std::uint8_t* rl = source.Row(rs.First + rs.Count - 1);
      const int inner = rs.Count - 2;
      const TAcc full = static_cast<TAcc>(th);
      if (inner == 0) {
        for (std::size_t k = 0; k < rowValues; ++k) a[k] = w0 * r0[k] + wl * rl[k];
      } else if (inner <= 257) {
        sum16.resize(rowValues);
        AddRows(source, rs.First + 1, inner, sum16);
        const std::uint16_t* s = sum16.data();
        for (std::size_t k = 0; k < rowValues; ++k) a[k] = w0 * r0[k] + wl * rl[k] + full * s[k];
      } else {
        sumWide.resize(rowValues);
        AddRows(source, rs.First + 1, inner, sumWide);
        const TAcc* s = sumWide.data();
        for (std::size_t k = 0; k < rowValues; ++k) a[k] = w0 * r0[k] + wl * rl[k] + full * s[k];
      }
    }
    // Horizontal pass over the sums (total weight sw * sh).
    std::uint8_t* dst = target.Row(y);
    for (int x = 0; x < tw; ++x, dst += 3) {
      const TSpan& cs = columns.Spans[static_cast<std::size_t>(x)];
      const std::uint32_t* w = columns.Weights.data() + cs.WeightAt;
      const TAcc* p = a + static_cast<std::size_t>(cs.First) * 3;
      TPix r = 0, g = 0, b = 0;
      for (int i = 0; i < cs.Count; ++i, p += 3) {
        const TPix wi = w[i];
        r += wi * p[0];
        g += wi * p[1];
        b += wi * p[2];
      }
      dst[0] = divide(r);
      dst[1] = divide(g);
      dst[2] = divide(b);
    }
  }
}

}  // namespace

TPicture ResampleArea(const TPicture& source, int width, int height) {
  TPicture target;
  if (source.IsEmpty() || width <= 0 || height <= 0) return target;
  if (source.Pixels.size() < source.Stride() * static_cast<std::size_t>(source.Height)) return target;
  target.Allocate(width, height);
  // 32-bit sums wherever they cannot overflow (pictures up to 16 megapixels
  // for the pixel sums), which the compiler handles faster than 64-bit ones.
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t columnMax = static_cast<std::uint64_t>(source.Height) * 255;
  const std::uint64_t pixelMax = columnMax * static_cast<std::uint64_t>(source.Width);
  if (pixelMax <= kMax32)
    Resample<std::uint32_t, std::uint32_t>(source, target);
  else if (columnMax <= kMax32)
    Resample<std::uint32_t, std::uint64_t>(source, target);
  else
    Resample<std::uint64_t, std::uint64_t>(source, target);
  return target;
}

}  // namespace jz
