/*
 * Builds a complete MP3 file in memory, once plain and once with an unsynchronised tag, and reads
 * it from a QBuffer and then from devices that hand out 1, 3, 7 or 512 bytes per call. One
 * function runs the ID3v2, ID3v1 and MPEG readers in turn on the same device and gathers their
 * results in a snapshot; the buffer's snapshot is the reference for the others. The order matters,
 * because the MPEG reader starts at the tag size that the ID3v2 reader found.
 */
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/short_read_device.h"
#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mpeg_info.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace jz {
namespace {

// A whole file: a tag with text, a picture and padding (and one unsynchronised
// variant), frames, an ID3v1 tag.
QByteArray FileBytes(bool unsynchronised) {
  test::TID3Builder tag(3);
  tag.Text("TIT2", "Short reads").Text("TPE1", "Device");
  // The long run of FF bytes gives unsynchronisation many places to insert a zero, so small chunks
  // can end between an FF and its zero.
  tag.Frame("APIC", test::PictureContent(3, "image/jpeg", 3, "Front", QByteArray(3000, '\xFF')));
  tag.Padding(700);
  if (unsynchronised) tag.Unsynchronise();
  QByteArray bytes = tag.Build();
  bytes += test::MpegFrames(test::MpegFrameFormat(1, 3, 128, 44100), 40);
  QByteArray v1(128, '\0');
  v1.replace(0, 3, "TAG");
  v1.replace(3, 5, "Title");
  bytes += v1;
  return bytes;
}

struct TSnapshot {
  TResultCode v2 = 0, v1 = 0, mpeg = 0;
  size_t frames = 0;
  qint32 tagSize = 0, padding = 0;
  QString title, v1Title;
  qint64 firstHeader = 0;
  qint32 duration = 0;
};

TSnapshot ReadAll(QIODevice& device) {
  TSnapshot s;
  TID3v2Tag v2;
  s.v2 = v2.ReadFromStream(device);
  s.frames = v2.Frames().size();
  s.tagSize = v2.TagSize();
  s.padding = v2.Padding();
  s.title = v2.Title();
  TID3v1Tag v1;
  s.v1 = v1.ReadFromStream(device);
  s.v1Title = v1.Title();
  // The ID3v1 read may have left the device anywhere; the search for frames has to start right
  // behind the ID3v2 tag.
  device.seek(v2.TagSize());
  TMpegInfo mpeg;
  s.mpeg = mpeg.LoadFromStream(device);
  s.firstHeader = mpeg.FirstHeaderPosition;
  s.duration = mpeg.Duration;
  return s;
}

// Every reader goes on after a short read: a device that delivers a few bytes
// per call gives exactly what a buffer gives.
TEST(ShortReads, EveryReaderSeesTheSameAsFromABuffer) {
  for (bool unsync : {false, true}) {
    QByteArray bytes = FileBytes(unsync);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const TSnapshot expected = ReadAll(buffer);
    // Without these checks two equal failures would pass as agreement. The three frames are TIT2,
    // TPE1 and APIC.
    ASSERT_EQ(expected.v2, rc::Success);
    ASSERT_EQ(expected.frames, 3u);
    ASSERT_EQ(expected.mpeg, rc::Success);
    for (qint64 chunk : {1, 3, 7, 512}) {
      SCOPED_TRACE(testing::Message() << "unsync " << unsync << " chunk " << chunk);
      test::TShortReadDevice device(bytes, chunk);
      const TSnapshot got = ReadAll(device);
      EXPECT_EQ(got.v2, expected.v2);
      EXPECT_EQ(got.frames, expected.frames);
      EXPECT_EQ(got.tagSize, expected.tagSize);
      EXPECT_EQ(got.padding, expected.padding);
      EXPECT_EQ(got.title, "Short reads");
      EXPECT_EQ(got.v1, rc::Success);
      EXPECT_EQ(got.v1Title, "Title");
      EXPECT_EQ(got.mpeg, expected.mpeg);
      EXPECT_EQ(got.firstHeader, expected.firstHeader);
      EXPECT_EQ(got.duration, expected.duration);
    }
  }
}

}  // namespace
}  // namespace jz
