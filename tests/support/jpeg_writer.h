#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace jz::test {

// One scan of a progressive JPEG: the components it carries (indices), the
// spectral range Ss..Se and the successive-approximation bits Ah, Al.
struct TJpegScan {
  std::vector<int> Components;
  int Ss = 0, Se = 63, Ah = 0, Al = 0;
};

// What libjpeg is asked to write: samples row by row, Components bytes a
// pixel (1 greyscale, 3 RGB, 4 CMYK, which libjpeg marks as Adobe). Scans,
// when given, replace the default scan script.
struct TJpegLayout {
  TJpegLayout(int width, int height, int components = 3) : Width(width), Height(height), Components(components) {}

  int Width;
  int Height;
  int Components;
  int Quality = 90;
  bool Progressive = false;
  std::vector<TJpegScan> Scans;
};

// A JPEG file image written by libjpeg, for layouts and scan scripts the
// program's own encoder never writes. Aborts the test program on a libjpeg
// error (the layout is the test's own mistake then).
QByteArray LibjpegBytes(const TJpegLayout& layout, const std::vector<std::uint8_t>& samples);

}  // namespace jz::test
