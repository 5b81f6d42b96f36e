#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jz {

// Pictures whose header claims more pixels than this are refused before any
// large allocation: no cover needs it, and a forged header must not make us
// reserve gigabytes.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

// A decoded picture: its size and an RGB raster (8 bits per channel, three
// bytes per pixel, rows top to bottom without padding). The window shows the
// raster directly; an empty picture is 0 x 0 with no pixels.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;

  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
  std::size_t Stride() const { return static_cast<std::size_t>(Width) * 3; }
  std::uint8_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::uint8_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Stride(); }

  // Makes the picture width x height (both > 0, checked by the caller) with
  // every pixel black.
  void Allocate(int width, int height) {
    Width = width;
    Height = height;
    Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  }
  void Clear() {
    Width = 0;
    Height = 0;
    Pixels.clear();
    Pixels.shrink_to_fit();
  }
};

// True when width x height is a picture size we accept (both positive, at most
// kMaxPicturePixels pixels).
inline bool IsAcceptablePictureSize(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
         width * height <= kMaxPicturePixels;
}

}  // namespace jz
