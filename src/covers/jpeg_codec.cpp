#include "covers/jpeg_codec.h"

#include "covers/decoder_support.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

namespace jz {
namespace {

// libjpeg's own error handler ends the process; this one jumps back to the
// caller with the message instead.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  // Set instead of Message when this code itself refused the data.
  TDecoderRefusal Refusal;

  // libjpeg's own words ("Premature end of JPEG file") unless refused here.
  TCoreError Error() const { return Refusal.Error(TErrorKind::JpegLibrary, QString::fromLocal8Bit(Message)); }
};

void JumpOnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings that only describe harmless oddities of otherwise complete data.
bool IsHarmlessWarning(int code) {
  return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
         code == JWRN_BOGUS_ICC;
}

// A corrupt-data warning means libjpeg is about to fill the rest of the
// picture with grey: treat it as the error it is. Trace messages are ignored.
void JumpOnCorruptData(j_common_ptr cinfo, int level) {
  if (level < 0 && !IsHarmlessWarning(cinfo->err->msg_code)) JumpOnError(cinfo);
}

void SilentOutput(j_common_ptr) {}

struct TScanLimit {
  jpeg_progress_mgr Manager;
};

void CheckScanCount(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    err->Refusal.Refuse(TErrorKind::JpegTooManyScans, kMaxJpegScans);
    std::longjmp(err->Jump, 1);
  }
}

void InstallErrorManager(TJpegError& err) {
  jpeg_std_error(&err.Manager);
  err.Manager.error_exit = JumpOnError;
  err.Manager.emit_message = JumpOnCorruptData;
  err.Manager.output_message = SilentOutput;
  err.Message[0] = '\0';
  err.Refusal = {};
}

// Runs the decoder; kept apart from DecodeJpeg so that no object with a
// destructor lives in the frame that longjmp returns to.
bool DecodeInto(jpeg_decompress_struct& cinfo, TJpegError& err, const QByteArray& bytes,
                TPicture& picture, std::vector<JSAMPLE>& cmykRow) {
  if (setjmp(err.Jump)) {
    return false;
  }
  jpeg_create_decompress(&cinfo);
  TScanLimit limit{};
  limit.Manager.progress_monitor = CheckScanCount;
  cinfo.progress = &limit.Manager;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!IsAcceptablePictureSize(cinfo.image_width, cinfo.image_height)) {
    err.Refusal.Refuse(TErrorKind::PictureSizeUnsupported, cinfo.image_width, cinfo.image_height);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  picture.Allocate(width, height);
  if (cmyk) cmykRow.resize(static_cast<std::size_t>(width) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW row = cmyk ? cmykRow.data() : picture.Row(y);
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
      err.Refusal.Refuse(TErrorKind::JpegNoScanlines);
      return false;
    }
    // Adobe CMYK JPEGs store inverted ink values; multiplying by K gives RGB.
    if (cmyk) ScaleRowByFourthByte(cmykRow.data(), picture.Row(y), width);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

bool EncodeInto(jpeg_compress_struct& cinfo, TJpegError& err, const TPicture& picture, int quality,
                unsigned char** buffer, unsigned long* size) {
  if (setjmp(err.Jump)) {
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.Width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.Height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.Row(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

TCoreResult<TPicture> DecodeJpeg(const QByteArray& bytes) {
  using TOut = TCoreResult<TPicture>;
  if (bytes.isEmpty()) return TOut::Failure(TCoreError(TErrorKind::PictureEmpty));
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJpegError err;
  InstallErrorManager(err);
  cinfo.err = &err.Manager;
  TPicture picture;
  std::vector<JSAMPLE> cmykRow;
  bool ok = false;
  bool outOfMemory = false;
  try {
    ok = DecodeInto(cinfo, err, bytes, picture, cmykRow);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  jpeg_destroy_decompress(&cinfo);
  if (outOfMemory) return TOut::Failure(TCoreError(TErrorKind::PictureOutOfMemory));
  if (!ok) return TOut::Failure(err.Error());
  return picture;
}

TCoreStatus EncodeJpeg(const TPicture& picture, int quality, QByteArray& out) {
  const QString format = QStringLiteral("JPEG");
  if (picture.IsEmpty() || picture.Pixels.size() < picture.Stride() * static_cast<std::size_t>(picture.Height))
    return TCoreStatus::Failure(TCoreError(TErrorKind::EncodeNothing).WithFormat(format));
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJpegError err;
  InstallErrorManager(err);
  cinfo.err = &err.Manager;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeInto(cinfo, err, picture, quality, &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  if (ok) out = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  if (!ok) {
    return TCoreStatus::Failure(
        TCoreError(TErrorKind::EncodeLibrary).WithFormat(format).WithSystem(QString::fromLocal8Bit(err.Message)));
  }
  return {};
}

}  // namespace jz
