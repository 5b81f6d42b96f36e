// Reading a large tag holds its frames once plus what one frame needs: no
// copy of the whole tag region, none per frame, none for undoing
// unsynchronisation. Checked in a child under an address-space limit.

#include "support/child_process.h"
#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/memory_limits.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace jz {
namespace {

using test::AddressSpaceBytes;
using test::kSanitized;

constexpr qint64 kMiB = 1 << 20;
constexpr int kPictures = 8;
constexpr qint64 kPictureBytes = 16 * kMiB;

enum class TLayout { Plain23, Unsynchronised23, FrameUnsynchronised24 };

struct TCase {
  const char* name;
  TLayout layout;
};

// Writes a tag of kPictures picture frames (and audio behind it) piece by
// piece, so that the test itself never holds it. Pictures are full of FF E0
// pairs, which unsynchronisation turns into FF 00 E0. Returns the tag's size.
qint64 WriteLargeTag(const QString& path, TLayout layout) {
  const quint8 version = layout == TLayout::FrameUnsynchronised24 ? 4 : 3;
  const bool unsync = layout != TLayout::Plain23;
  const QByteArray prefix = test::PictureContent(version, "image/jpeg", 3, "", QByteArray());
  const QByteArray pattern = unsync ? QByteArray("pq\xFF\x00\xE0", 5) : QByteArray("pq\xFF\xE0", 4);
  const qint64 patternCount = kPictureBytes / 4;
  const qint64 stored = prefix.size() + patternCount * pattern.size();  // content as it is in the file
  const qint64 content = prefix.size() + kPictureBytes;                  // content as read
  QByteArray header;
  if (version == 4) {
    header = QByteArray("APIC") + test::SyncsafeBytes(quint32(stored)) + QByteArray("\x00\x02", 2);
  } else {
    header = QByteArray("APIC") + test::BigEndian32(quint32(content)) + QByteArray(2, '\0');
  }
  const qint64 padding = 1000;
  const qint64 body = kPictures * (header.size() + stored) + padding;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return -1;
  file.write(QByteArray("ID3") + char(version) + char(0) + char(layout == TLayout::Unsynchronised23 ? 0x80 : 0) +
             test::SyncsafeBytes(quint32(body)));
  const QByteArray chunk = pattern.repeated(qsizetype(kMiB / 4));
  for (int i = 0; i < kPictures; ++i) {
    file.write(header + prefix);
    for (qint64 left = patternCount; left > 0; left -= kMiB / 4) file.write(chunk);
  }
  file.write(QByteArray(qsizetype(padding), '\0'));
  file.write(test::FakeAudio(4));
  return file.error() == QFileDevice::NoError ? 10 + body : -1;
}

TEST(TagMemoryLimit, LargeTagReadsWithinItsFramesOncePlusOneFrame) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit here";
  if (AddressSpaceBytes() == 0) GTEST_SKIP() << "no /proc/self/statm";
  test::TErrorCapture errors;
  const TCase cases[] = {
      {"2.3", TLayout::Plain23},
      {"2.3 unsynchronised as a whole", TLayout::Unsynchronised23},
      {"2.4 frames unsynchronised", TLayout::FrameUnsynchronised24},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TTempDir dir;
    const QString path = dir.File("large.mp3");
    const qint64 tagSize = WriteLargeTag(path, c.layout);
    ASSERT_GT(tagSize, kPictures * kPictureBytes);
    const int status = test::RunInChild([&] {
      // The tag once, one more frame, and room for the program's own needs.
      const rlim_t limit = rlim_t(AddressSpaceBytes() + tagSize + kPictureBytes + 64 * kMiB);
      const struct rlimit rl{limit, limit};
      if (::setrlimit(RLIMIT_AS, &rl) != 0) return 3;
      TID3v2Tag tag;
      const TResultCode r = tag.ReadFromFile(path);
      if (r != rc::Success) return 100 + r;
      if (tag.Frames().size() != size_t(kPictures)) return 2;
      for (const auto& frame : tag.Frames()) {
        if (frame->Data().size() < kPictureBytes || !frame->Data().endsWith(QByteArray("pq\xFF\xE0", 4))) return 2;
      }
      return tag.CleanReadProblem().IsError() ? 4 : 0;
    });
    EXPECT_EQ(status, 0) << "100 + code: the read failed under the limit, 2: wrong frames, 4: not clean";
  }
}

}  // namespace
}  // namespace jz
