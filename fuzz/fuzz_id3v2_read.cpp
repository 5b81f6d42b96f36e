// ID3v2 tag read from memory, then every text and picture accessor; a read
// that skips the picture bytes, which must find the same frames and fields;
// and the same bytes as a file, read through a view that holds only a part
// of them in memory, by the file read that holds the tag region, and again
// from that region: each must be the memory read.
#include "base/error_report.h"
#include "base/file_view.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void RequireSameRead(const jz::TID3v2Tag& a, jz::TResultCode ra, const jz::TID3v2Tag& b, jz::TResultCode rb) {
  if (ra != rb || a.Exists() != b.Exists() || a.TagSize() != b.TagSize() || a.Padding() != b.Padding() ||
      a.Frames().size() != b.Frames().size() || a.LastRead().PaddingNotZero != b.LastRead().PaddingNotZero ||
      a.LastRead().EndBeyondStream != b.LastRead().EndBeyondStream ||
      a.LastRead().ReadEndOffset != b.LastRead().ReadEndOffset) {
    std::abort();
  }
  for (std::size_t i = 0; i < a.Frames().size(); ++i) {
    if (a.Frames()[i]->Header() != b.Frames()[i]->Header() || a.Frames()[i]->Data() != b.Frames()[i]->Data())
      std::abort();
  }
}

// The bytes as a file of their own, and the reads from it.
void ReadAsFile(const QByteArray& bytes, const jz::TID3v2Tag& fromMemory, jz::TResultCode result) {
  const int fd = ::memfd_create("fuzz", 0);
  if (fd < 0) return;
  if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
    ::close(fd);
    return;
  }
  // A view that holds some of the bytes (the count taken from the data) and
  // reads the rest from the file.
  const qsizetype held = bytes.isEmpty() ? 0 : qsizetype(quint8(bytes.back())) * qsizetype(bytes.size()) / 255;
  jz::TFileView view(fd, bytes.size(), bytes.left(held));
  jz::TID3v2Tag throughView;
  RequireSameRead(throughView, throughView.ReadFromStream(view), fromMemory, result);

  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    jz::TID3v2Tag fromFile;
    RequireSameRead(fromFile, fromFile.ReadFromDescriptor(fd, info, path, jz::TReadMode::Full, true), fromMemory,
                    result);
    if (const auto region = fromFile.LastRead().Region) {
      jz::TID3v2Tag fromRegion;
      jz::TResultCode code = 0;
      if (fromRegion.ReadFromRegion(region, jz::TReadMode::Full, code)) {
        RequireSameRead(fromRegion, code, fromMemory, result);
      }
    }
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (jz::SetErrorReporter([](const jz::TCoreError&) {}), true);
  (void)quiet;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  jz::TID3v2Tag tag;
  const jz::TResultCode result = tag.ReadFromStream(buffer);
  (void)tag.Title();
  (void)tag.Artist();
  (void)tag.Album();
  (void)tag.Year();
  (void)tag.Genre();
  (void)tag.Track();
  (void)tag.Comment();
  for (jz::TID3v2Frame* frame : tag.GetAllPictureFrames()) {
    (void)frame->GetPicture();
    (void)frame->PictureType();
  }

  QBuffer again(&bytes);
  again.open(QIODevice::ReadOnly);
  jz::TID3v2Tag skipping;
  if (skipping.ReadFromStream(again, jz::TReadMode::SkipPictureBodies) != result) std::abort();
  if (skipping.Frames().size() != tag.Frames().size() || skipping.Padding() != tag.Padding()) std::abort();
  for (std::size_t i = 0; i < tag.Frames().size(); ++i) {
    const jz::TID3v2Frame& full = *tag.Frames()[i];
    const jz::TID3v2Frame& skipped = *skipping.Frames()[i];
    if (full.Header() != skipped.Header()) std::abort();
    if (!full.IsPictureFrame()) {
      if (full.Data() != skipped.Data()) std::abort();
      continue;
    }
    const jz::TPictureFields& a = full.GetPicture();
    const jz::TPictureFields& b = skipped.GetPicture();
    if (a.Ok != b.Ok || a.Mime != b.Mime || a.Type != b.Type || a.Description != b.Description ||
        a.Bytes.size() != b.Bytes.size() + skipped.SkippedPictureBytes()) {
      std::abort();
    }
  }
  ReadAsFile(bytes, tag, result);
  return 0;
}
