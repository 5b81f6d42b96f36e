#pragma once

// The pixel count that a picture's header claims, read without decoding, so
// that the decoder targets can skip inputs that ask for huge rasters: those
// are refused or allocated by design (up to the decoder's own cap), and each
// would cost the fuzzer a large allocation instead of new coverage.

#include <cstddef>
#include <cstdint>

namespace jz::fuzz {

inline std::uint32_t Be16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
inline std::uint32_t Be32(const std::uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }
inline std::uint32_t Le16(const std::uint8_t* p) { return (std::uint32_t(p[1]) << 8) | p[0]; }
inline std::uint32_t Le32(const std::uint8_t* p) { return (Le16(p + 2) << 16) | Le16(p); }

inline std::uint64_t ClaimedPixels(const std::uint8_t* d, std::size_t n) {
  // PNG: the IHDR chunk follows the 8-byte signature.
  if (n >= 24 && d[0] == 0x89 && d[1] == 'P') return std::uint64_t(Be32(d + 16)) * Be32(d + 20);
  // BMP: core header (16-bit sizes) or info header (32-bit, signed height).
  if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
    if (Le32(d + 14) == 12) return std::uint64_t(Le16(d + 18)) * Le16(d + 20);
    const auto w = std::int32_t(Le32(d + 18)), h = std::int32_t(Le32(d + 22));
    const std::uint64_t aw = w < 0 ? 0 - std::int64_t(w) : w, ah = h < 0 ? 0 - std::int64_t(h) : h;
    return aw * ah;
  }
  // JPEG: the first start-of-frame marker.
  for (std::size_t i = 2; i + 9 <= n; ++i) {
    if (d[i] == 0xFF && d[i + 1] >= 0xC0 && d[i + 1] <= 0xCF && d[i + 1] != 0xC4 && d[i + 1] != 0xC8 &&
        d[i + 1] != 0xCC) {
      return std::uint64_t(Be16(d + i + 5)) * Be16(d + i + 7);
    }
  }
  return 0;
}

inline constexpr std::uint64_t kFuzzMaxPixels = 1u << 22;

}  // namespace jz::fuzz
