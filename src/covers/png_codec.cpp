#include "covers/png_codec.h"

#include "covers/decoder_support.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace jz {
namespace {

// Largest single ancillary chunk (compressed text, ICC profile) we keep in
// memory, and how many such chunks we cache, against decompression bombs.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxPngCachedChunks = 1000;
// libpng's own limit on either side; the pixel count is checked on top.
constexpr png_uint_32 kMaxPngSide = 1'000'000;

struct TPngState {
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Offset = 0;
  char Message[200] = {};
  QByteArray* Output = nullptr;
  // Set instead of Message when this code itself refused the data.
  TDecoderRefusal Refusal;

  // libpng's own words unless refused here.
  TCoreError Error() const { return Refusal.Error(TErrorKind::PngLibrary, QString::fromLatin1(Message)); }
};

void JumpOnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
  std::snprintf(state->Message, sizeof state->Message, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
  if (length > state->Size - state->Offset) png_error(png, "unexpected end of file");
  std::memcpy(out, state->Data + state->Offset, length);
  state->Offset += length;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
  state->Output->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void FlushNothing(png_structp) {}

// Runs libpng; no object with a destructor lives in this frame, which is
// where png_longjmp lands.
bool DecodeInto(png_structp png, png_infop info, TPngState& state, TPicture& picture,
                std::vector<png_byte>& rgba, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &state, ReadFromMemory);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_chunk_cache_max(png, kMaxPngCachedChunks);
  // A checksum error in any chunk, ancillary ones included, rejects the file.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!IsAcceptablePictureSize(width, height)) {
    state.Refusal.Refuse(TErrorKind::PictureSizeUnsupported, static_cast<unsigned>(width),
                         static_cast<unsigned>(height));
    return false;
  }
  // Everything becomes 8-bit RGB, plus alpha where the file has any.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const std::size_t expected = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  if (rowBytes != expected || png_get_bit_depth(png, info) != 8) {
    state.Refusal.Refuse(TErrorKind::PngPixelLayout);
    return false;
  }
  picture.Allocate(static_cast<int>(width), static_cast<int>(height));
  // With alpha, the straight alpha is composed over black (ScaleRowByFourthByte).
  if (!alpha) {
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, picture.Row(static_cast<int>(y)), nullptr);
  } else if (passes == 1) {
    rgba.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, rgba.data(), nullptr);
      ScaleRowByFourthByte(rgba.data(), picture.Row(static_cast<int>(y)), static_cast<int>(width));
    }
  } else {
    // Interlaced with alpha: the passes refine the whole picture, so it is
    // kept at four bytes a pixel until the last pass.
    rgba.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + rowBytes * y;
    png_read_image(png, rows.data());
    for (png_uint_32 y = 0; y < height; ++y)
      ScaleRowByFourthByte(rows[y], picture.Row(static_cast<int>(y)), static_cast<int>(width));
  }
  // Reads up to IEND, so that a file cut after the image data or a bad
  // checksum behind it is still noticed.
  png_read_end(png, nullptr);
  return true;
}

bool EncodeInto(png_structp png, png_infop info, const TPicture& picture) {
  if (setjmp(png_jmpbuf(png))) return false;
  auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
  png_set_write_fn(png, state, WriteToMemory, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.Height; ++y) png_write_row(png, picture.Row(y));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

TCoreResult<TPicture> DecodePng(const QByteArray& bytes) {
  using TOut = TCoreResult<TPicture>;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.constData(), kSignature, 8) != 0)
    return TOut::Failure(TCoreError(TErrorKind::NotPng));
  TPngState state;
  state.Data = reinterpret_cast<const unsigned char*>(bytes.constData());
  state.Size = static_cast<std::size_t>(bytes.size());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, JumpOnError, IgnoreWarning);
  if (!png) return TOut::Failure(TCoreError(TErrorKind::PictureOutOfMemory));
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return TOut::Failure(TCoreError(TErrorKind::PictureOutOfMemory));
  }
  TPicture picture;
  std::vector<png_byte> rgba;
  std::vector<png_bytep> rows;
  bool ok = false;
  bool outOfMemory = false;
  try {
    ok = DecodeInto(png, info, state, picture, rgba, rows);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (outOfMemory) return TOut::Failure(TCoreError(TErrorKind::PictureOutOfMemory));
  if (!ok) return TOut::Failure(state.Error());
  return picture;
}

TCoreStatus EncodePng(const TPicture& picture, QByteArray& out) {
  const QString format = QStringLiteral("PNG");
  if (picture.IsEmpty() || picture.Pixels.size() < picture.Stride() * static_cast<std::size_t>(picture.Height))
    return TCoreStatus::Failure(TCoreError(TErrorKind::EncodeNothing).WithFormat(format));
  QByteArray encoded;
  TPngState state;
  state.Output = &encoded;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, JumpOnError, IgnoreWarning);
  if (!png) return TCoreStatus::Failure(TCoreError(TErrorKind::EncodeOutOfMemory).WithFormat(format));
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return TCoreStatus::Failure(TCoreError(TErrorKind::EncodeOutOfMemory).WithFormat(format));
  }
  const bool ok = EncodeInto(png, info, picture);
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    return TCoreStatus::Failure(
        TCoreError(TErrorKind::EncodeLibrary).WithFormat(format).WithSystem(QString::fromLatin1(state.Message)));
  }
  out = std::move(encoded);
  return {};
}

}  // namespace jz
