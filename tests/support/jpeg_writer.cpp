/*
 * Compresses the caller's samples into a JPEG held in memory, using libjpeg. It checks the sample
 * count, translates the layout's scans into libjpeg's records, configures the compressor and feeds
 * it one row at a time. A failed check or a libjpeg error ends the process, so a return means a
 * finished image.
 */
#include "support/jpeg_writer.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace jz::test {
namespace {

void AbortOnError(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  std::fprintf(stderr, "test JPEG writer: %s\n", message);
  // libjpeg requires that error_exit does not return to it.
  std::abort();
}

J_COLOR_SPACE ColorSpaceOf(int components) {
  switch (components) {
    case 1: return JCS_GRAYSCALE;
    case 4: return JCS_CMYK;
    default: return JCS_RGB;
  }
}

}  // namespace

QByteArray LibjpegBytes(const TJpegLayout& layout, const std::vector<std::uint8_t>& samples) {
  const std::size_t rowBytes = std::size_t(layout.Width) * std::size_t(layout.Components);
  if (layout.Width <= 0 || layout.Height <= 0 || samples.size() < rowBytes * std::size_t(layout.Height)) {
    std::fprintf(stderr, "test JPEG writer: %zu samples for %d x %d x %d\n", samples.size(), layout.Width,
                 layout.Height, layout.Components);
    std::abort();
  }
  // The compressor keeps only a pointer to these records, so they must live until compression
  // finishes.
  std::vector<jpeg_scan_info> scans;
  for (const TJpegScan& s : layout.Scans) {
    jpeg_scan_info info{};
    info.comps_in_scan = static_cast<int>(s.Components.size());
    // The bound protects the fixed-size index array; comps_in_scan keeps the real count.
    for (std::size_t i = 0; i < s.Components.size() && i < MAX_COMPS_IN_SCAN; ++i)
      info.component_index[i] = s.Components[i];
    info.Ss = s.Ss, info.Se = s.Se, info.Ah = s.Ah, info.Al = s.Al;
    scans.push_back(info);
  }

  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // Must be set before jpeg_create_compress, which can already report errors.
  c.err = jpeg_std_error(&err);
  err.error_exit = AbortOnError;
  jpeg_create_compress(&c);
  // A null buffer makes jpeg_mem_dest allocate one, which is freed below after copying.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(layout.Width);
  c.image_height = static_cast<JDIMENSION>(layout.Height);
  c.input_components = layout.Components;
  c.in_color_space = ColorSpaceOf(layout.Components);
  // Needs the input colour space set, and resets other parameters, so quality and scans come after
  // it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, layout.Quality, TRUE);
  if (layout.Progressive) jpeg_simple_progression(&c);
  // Comes after jpeg_simple_progression so that explicit scans replace its script.
  if (!scans.empty()) {
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + rowBytes * c.next_scanline);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  return out;
}

}  // namespace jz::test
