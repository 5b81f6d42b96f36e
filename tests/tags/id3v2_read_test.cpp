/*
 * Checks how an ID3v2 tag is read: header, extended header, frames, padding and the result code
 * for broken input. Test bytes are put together by TID3Builder or by hand, then read through
 * ReadBoth, which runs the file and the memory path and compares them by a TSummary. Some tests
 * use ReadBuffer alone or read from a device directly, where one read or a special device is
 * needed. The later tests reuse one tag for several reads to show which state a read or Clear
 * replaces and which settings stay.
 */
#include "support/error_capture.h"
#include "support/fault_device.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::FrameBytes;
using test::FrameBytesWithSizeField;
using test::TextContent;
using test::TID3Builder;

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

constexpr quint32 kHuge = 0x0FFFFFFF;  // the largest syncsafe tag size, 256 MiB

// What a read found, comparable between devices.
struct TSummary {
  TResultCode Result = rc::Success;
  bool Exists = false;
  int Version = 0;
  qint32 TagSize = 0;
  qint32 Padding = 0;
  bool UsePadding = false;
  bool EndBeyondStream = false;
  bool PaddingNotZero = false;
  QList<QByteArray> Ids;
  QList<QByteArray> Data;

  // The defaulted comparison covers all members, so a field added here and filled in Summarise
  // takes part in the file against memory check without further work.
  bool operator==(const TSummary&) const = default;
};

// The result code is passed in because the caller has just received it from the read; everything
// else is taken from the tag's state afterwards. Ids and Data are filled in step, so the same
// index in both lists means the same frame.
TSummary Summarise(const TID3v2Tag& tag, TResultCode result) {
  TSummary s;
  s.Result = result;
  s.Exists = tag.Exists();
  s.Version = tag.Version();
  s.TagSize = tag.TagSize();
  s.Padding = tag.Padding();
  s.UsePadding = tag.UsePadding();
  s.EndBeyondStream = tag.LastRead().EndBeyondStream;
  s.PaddingNotZero = tag.LastRead().PaddingNotZero;
  for (const auto& f : tag.Frames()) {
    s.Ids.append(f->FrameID());
    s.Data.append(f->Data());
  }
  return s;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of TSummary. It prints the frame IDs but not their contents.
void PrintTo(const TSummary& s, std::ostream* os) {
  *os << "{result " << int(s.Result) << ", exists " << s.Exists << ", v" << s.Version << ", size " << s.TagSize
      << ", padding " << s.Padding << ", usePadding " << s.UsePadding << ", beyond " << s.EndBeyondStream
      << ", notZero " << s.PaddingNotZero << ", frames";
  for (const auto& id : s.Ids) *os << ' ' << id.constData();
  *os << '}';
}

// Pass a tag to look at more than the summary, or to read into a tag that already has state or
// settings; with null a temporary one is used.
TSummary ReadBuffer(const QByteArray& bytes, TID3v2Tag* out = nullptr) {
  TID3v2Tag local;
  TID3v2Tag& tag = out ? *out : local;
  // QBuffer works on a byte array it does not own and wants a non-const pointer. The copy is
  // declared before the buffer so that it outlives it.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  // Summarise takes the tag by reference and the read is finished before its body runs, so the
  // summary shows the state after the read whatever the order in which the arguments are
  // evaluated.
  return Summarise(tag, tag.ReadFromStream(buffer));
}

// Reads from memory and from a file and checks both agree.
TSummary ReadBoth(const QByteArray& bytes, TID3v2Tag* out = nullptr) {
  test::TTempDir dir;
  const QString path = dir.Write("t.mp3", bytes);
  // The file read uses a fresh tag of its own, while the memory read goes into the caller's. A tag
  // passed in with leftover state would show up as a difference between the two.
  TID3v2Tag fileTag;
  const TSummary fromFile = Summarise(fileTag, fileTag.ReadFromFile(path));
  const TSummary fromBuffer = ReadBuffer(bytes, out);
  EXPECT_EQ(fromFile, fromBuffer);
  return fromBuffer;
}

TEST(ID3v2ReadTest, HeaderResults) {
  struct Case {
    const char* name;
    QByteArray bytes;
    TResultCode result;
    bool exists;
    qint32 tagSize;
    int version;
  };
  // Input that stops inside a possible "ID3" header is a read error, while input that starts with
  // other bytes has no tag. A compressed 2.2 tag is refused but still counts as existing, with 10
  // + 20 = 30 bytes. Size bytes 00 00 02 01 carry seven bits each: 2 * 128 + 1 = 257, plus the
  // 10-byte header gives 267. The explicit lengths are needed because the literals contain zero
  // bytes.
  const Case cases[] = {
      {"empty file", QByteArray(), rc::NoTag, false, 0, 3},
      {"9 bytes", QByteArray("ID3\x03\x00\x00\x00\x00\x00", 9), rc::ReadError, false, 0, 3},
      {"6 bytes of text", QByteArray("notes\n"), rc::NoTag, false, 0, 3},
      {"2 bytes of a cut header", QByteArray("ID"), rc::ReadError, false, 0, 3},
      {"lower case id3", QByteArray("id3\x03\x00\x00\x00\x00\x00\x00", 10), rc::NoTag, false, 0, 3},
      {"other bytes", QByteArray(10, 'x'), rc::NoTag, false, 0, 3},
      {"version 5", QByteArray("ID3\x05\x00\x00\x00\x00\x00\x00", 10), rc::UnsupportedVersion, false, 0, 3},
      {"version 1", QByteArray("ID3\x01\x00\x00\x00\x00\x00\x00", 10), rc::UnsupportedVersion, false, 0, 3},
      {"compressed 2.2", TID3Builder(2).HeaderFlags(0x40).Padding(20).Build(), rc::CompressedTag, true, 30, 2},
      {"size 257", QByteArray("ID3\x03\x00\x00", 6) + Hex("00000201") + QByteArray(257, '\0'), rc::Success, true, 267,
       3},
      {"bare header", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10), rc::Success, true, 10, 4},
  };
  for (const Case& c : cases) {
    TID3v2Tag tag;
    const TSummary s = ReadBoth(c.bytes, &tag);
    EXPECT_EQ(s.Result, c.result) << c.name;
    EXPECT_EQ(s.Exists, c.exists) << c.name;
    EXPECT_EQ(s.TagSize, c.tagSize) << c.name;
    EXPECT_EQ(s.Version, c.version) << c.name;
    EXPECT_TRUE(s.Ids.isEmpty()) << c.name;
  }
}

TEST(ID3v2ReadTest, FilesOfZeroToTenBytes) {
  const QByteArray full("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
  for (int n = 0; n <= 10; ++n) {
    // Lengths 1 to 9 cut the header, even after a single "I", and must not pass for a file without
    // a tag. Ten bytes are a complete header with size 0, which is a valid empty tag.
    const TSummary s = ReadBoth(full.left(n));
    // An empty file holds no tag.
    EXPECT_EQ(s.Result, n == 0 ? rc::NoTag : (n < 10 ? rc::ReadError : rc::Success)) << n;
    EXPECT_EQ(s.Exists, n == 10) << n;
  }
}

TEST(ID3v2ReadTest, HeaderFlagsPerVersion) {
  struct Case {
    quint8 version;
    quint8 flags;
    bool unsync, compressed, extended, experimental, footer, unknown;
  };
  // The same bit means different things by version: 0x20 is unknown in 2.2 but experimental in
  // 2.3, and 0x10 is unknown in 2.3 but announces a footer in 2.4. 0xA0 combines 0x80 and 0x20.
  // Bit 0x40 is left out here; the compressed tag and extended header tests cover it.
  const Case cases[] = {
      {2, 0x80, true, false, false, false, false, false},  {2, 0x20, false, false, false, false, false, true},
      {3, 0x20, false, false, false, true, false, false},  {3, 0x10, false, false, false, false, false, true},
      {3, 0x01, false, false, false, false, false, true},  {4, 0x10, false, false, false, false, true, false},
      {4, 0x08, false, false, false, false, false, true},  {4, 0xA0, true, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    // The size bytes 00000014 announce 20 bytes of body, which the zeros supply. The ten bytes
    // after them lie outside the declared size and serve as the footer for the 2.4 row with 0x10.
    QByteArray bytes = QByteArray("ID3") + char(c.version) + char(0) + char(c.flags) + Hex("00000014") +
                       QByteArray(20, '\0') + QByteArray("3DI") + QByteArray(7, '\0');  // a footer where one belongs
    TID3v2Tag tag;
    ReadBuffer(bytes, &tag);
    EXPECT_EQ(tag.Unsynchronised(), c.unsync) << int(c.version) << ' ' << int(c.flags);
    EXPECT_EQ(tag.Compressed(), c.compressed);
    EXPECT_EQ(tag.ExtendedHeader(), c.extended);
    EXPECT_EQ(tag.Experimental(), c.experimental);
    EXPECT_EQ(tag.Footer(), c.footer);
    EXPECT_EQ(tag.UnknownFlags(), c.unknown) << int(c.version) << ' ' << int(c.flags);
  }
}

TEST(ID3v2ReadTest, FooterAddsTenToTagSize) {
  QByteArray bytes = QByteArray("ID3\x04\x00\x10", 6) + test::SyncsafeBytes(1000) + QByteArray(1000, '\0') +
                     QByteArray("3DI\x04\x00\x10", 6) + test::SyncsafeBytes(1000);
  TID3v2Tag tag;
  const TSummary s = ReadBoth(bytes, &tag);
  EXPECT_EQ(s.Result, rc::Success);
  // The size field counts neither header nor footer: 10 + 1000 + 10 = 1020.
  EXPECT_EQ(s.TagSize, 1020);
  EXPECT_TRUE(tag.Footer());

  // Frames, padding and footer built together.
  const QByteArray built = TID3Builder(4).Text("TIT2", "Hi").Padding(50).Footer().Build();
  TID3v2Tag t2;
  const TSummary s2 = ReadBoth(built, &t2);
  EXPECT_EQ(s2.Result, rc::Success);
  EXPECT_EQ(s2.TagSize, built.size());
  EXPECT_EQ(s2.Ids, QList<QByteArray>{"TIT2"});
  EXPECT_EQ(s2.Padding, 60);  // the footer is counted into the space after the frames
  // The footer's "3DI" is not zero, yet it must not raise PaddingNotZero although its ten bytes
  // are part of the 60 above.
  EXPECT_FALSE(s2.PaddingNotZero);
}

TEST(ID3v2ReadTest, ExtendedHeaderIsSkipped) {
  // 2.3: size field 6 does not count itself: the first frame is at 20.
  const QByteArray v3 = TID3Builder(3).ExtendedHeader(Hex("000000000000")).Text("TIT2", "A").Build();
  // Checks the built bytes before the reader sees them: 10 header bytes, 4 size bytes and 6 bytes
  // of extended header put the frame at 20.
  ASSERT_EQ(v3.mid(20, 4), QByteArray("TIT2"));
  TID3v2Tag t3;
  EXPECT_EQ(ReadBoth(v3, &t3).Ids, QList<QByteArray>{"TIT2"});
  EXPECT_TRUE(t3.ExtendedHeader());
  // 2.4: syncsafe size 6 counts the whole header: the first frame is at 16.
  const QByteArray v4 = TID3Builder(4).ExtendedHeader(Hex("0100")).Text("TIT2", "A").Build();
  // Here the 6 includes the 4 size bytes, so two more bytes follow and the frame starts at 10 + 6.
  ASSERT_EQ(v4.mid(16, 4), QByteArray("TIT2"));
  EXPECT_EQ(ReadBoth(v4).Ids, QList<QByteArray>{"TIT2"});
}

TEST(ID3v2ReadTest, BrokenExtendedHeaders) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The first four tags are complete in the file, so it is the extended size itself that must be
  // rejected. 0xFFFFFFF0 would be -16 as a signed 32-bit number and could pass a careless bounds
  // check. The last row declares 100 bytes and supplies two.
  const Case cases[] = {
      {"2.4 size runs past tag end",
       TID3Builder(4).ExtendedHeaderRaw(test::SyncsafeBytes(5000), Hex("0100")).Padding(20).Build()},
      {"2.4 size below 6 moves back", TID3Builder(4).ExtendedHeaderRaw(test::SyncsafeBytes(2), Hex("0100")).Padding(20).Build()},
      {"2.3 size runs past tag end",
       TID3Builder(3).ExtendedHeaderRaw(test::BigEndian32(0xFFFFFFF0), Hex("0000")).Padding(20).Build()},
      {"2.3 size 0 moves back", TID3Builder(3).ExtendedHeaderRaw(test::BigEndian32(0), Hex("0000")).Padding(20).Build()},
      {"extended header cut short", QByteArray("ID3\x03\x00\x40", 6) + Hex("00000064") + Hex("0000")},
  };
  for (const Case& c : cases) {
    const TSummary s = ReadBoth(c.bytes);
    EXPECT_EQ(s.Result, rc::ReadError) << c.name;
    // The ten-byte header was valid, so the tag exists even though its frames could not be
    // reached.
    EXPECT_TRUE(s.Exists) << c.name;
    EXPECT_TRUE(s.Ids.isEmpty()) << c.name;
  }
}

TEST(ID3v2ReadTest, FramesPaddingAndEnd) {
  struct Case {
    const char* name;
    QByteArray bytes;
    TResultCode result;
    int frames;
    qint32 padding;
    bool usePadding;
    bool beyond;
    bool notZero;
  };
  const QByteArray three = FrameBytes(3, "TIT2", TextContent("a")) + FrameBytes(3, "TPE1", TextContent("b")) +
                           FrameBytes(3, "TALB", TextContent("c"));
  const QByteArray lowerId = FrameBytes(3, "TiT2", TextContent("x"));
  // Padding is what lies between the last frame and the declared end, whatever its bytes are:
  // "\x01garbage" is 8 bytes and 10 zeros follow, so 18. If the file ends right after a frame,
  // padding is 0 despite a larger declared size; two stray bytes "TI" are enough to make the whole
  // declared rest count. A frame that runs past the file or tag end gives a read error, but the
  // three before it stay. In the tag-end row the 100 extra zeros would satisfy the frame's 50
  // bytes, so the tag limit alone must stop it.
  const Case cases[] = {
      {"three frames and 500 zeros", TID3Builder(3).Raw(three).Padding(500).Build(), rc::Success, 3, 500, true, false,
       false},
      {"frames fill the tag", TID3Builder(3).Raw(three).Build(), rc::Success, 3, 0, false, false, false},
      {"lower-case id ends the frames", TID3Builder(3).Raw(three).Raw(lowerId).Build(), rc::Success, 3,
       qint32(lowerId.size()), true, false, true},
      {"garbage after frames", TID3Builder(3).Raw(three).Raw("\x01garbage").Padding(10).Build(), rc::Success, 3, 18,
       true, false, true},
      {"header size beyond the file", TID3Builder(3).Raw(three).DeclaredSize(100000).Build(), rc::Success, 3, 0, false,
       true, false},
      {"id cut short at end beyond", TID3Builder(3).Raw(three).Raw("TI").DeclaredSize(100000).Build(), rc::Success, 3,
       qint32(100010 - 10 - three.size()), true, true, true},
      {"frame content past the file end",
       TID3Builder(3).Raw(three).Raw(FrameBytesWithSizeField(3, "TCON", 50, "ab")).DeclaredSize(5000).Build(),
       rc::ReadError, 3, 0, false, true, false},
      {"frame content past the tag end",
       TID3Builder(3).Raw(three).Raw(FrameBytesWithSizeField(3, "TCON", 50, "ab")).Build() + QByteArray(100, '\0'),
       rc::ReadError, 3, 0, false, false, false},
      {"2.2 frames", TID3Builder(2).Frame("TT2", TextContent("t")).Frame("TP1", TextContent("p")).Padding(3).Build(),
       rc::Success, 2, 3, true, false, false},
      {"zero-size frames", TID3Builder(4).Frame("TIT2", "").Frame("TPE1", "").Build(), rc::Success, 2, 0, false, false,
       false},
  };
  for (const Case& c : cases) {
    const TSummary s = ReadBoth(c.bytes);
    EXPECT_EQ(s.Result, c.result) << c.name;
    EXPECT_EQ(s.Ids.size(), c.frames) << c.name;
    EXPECT_EQ(s.Padding, c.padding) << c.name;
    EXPECT_EQ(s.UsePadding, c.usePadding) << c.name;
    EXPECT_EQ(s.EndBeyondStream, c.beyond) << c.name;
    EXPECT_EQ(s.PaddingNotZero, c.notZero) << c.name;
  }
}

TEST(ID3v2ReadTest, TagLevelUnsynchronisation) {
  // A FF 00 pair inside the content is read as FF.
  const QByteArray content = TextContent("") + Hex("ffe0ff");
  const QByteArray bytes = TID3Builder(3).Frame("TIT2", content).Frame("TPE1", TextContent("x")).Padding(20)
                               .Unsynchronise().Build();
  // Makes sure the builder really inserted a zero after the FF; otherwise the test would pass
  // without any decoding.
  ASSERT_TRUE(bytes.contains(Hex("ff00e0")));
  TID3v2Tag tag;
  const TSummary s = ReadBoth(bytes, &tag);
  EXPECT_EQ(s.Result, rc::Success);
  ASSERT_EQ(s.Ids, (QList<QByteArray>{"TIT2", "TPE1"}));
  EXPECT_EQ(s.Data[0], content);
  EXPECT_EQ(s.Padding, 20);
  EXPECT_TRUE(tag.Unsynchronised());

  // Version 2.2 as well.
  const QByteArray v2 = TID3Builder(2).Frame("TT2", Hex("00ff00")).Unsynchronise().Build();
  // The content itself holds FF 00, so the stored form needs FF 00 00. Decoding must drop one zero
  // and keep the other.
  EXPECT_EQ(ReadBoth(v2).Data, QList<QByteArray>{Hex("00ff00")});
}

TEST(ID3v2ReadTest, UnsynchronisedTagBeyondTheFileCountsVirtualZeros) {
  // Declared 256 MiB (the largest syncsafe size) in a tiny file: nothing is
  // allocated for the missing bytes, the padding counts them.
  const QByteArray frames = FrameBytes(3, "TIT2", TextContent("Hi"));
  const QByteArray bytes = TID3Builder(3).Raw(frames).Unsynchronise().DeclaredSize(kHuge).Build();
  TID3v2Tag tag;
  const TSummary s = ReadBoth(bytes, &tag);
  EXPECT_EQ(s.Result, rc::Success);
  EXPECT_EQ(s.Ids, QList<QByteArray>{"TIT2"});
  // The whole declared body of 268435455 bytes less the frame counts as padding. This differs from
  // the plain tag in FramesPaddingAndEnd, where a file that ends after its last frame reports 0.
  EXPECT_EQ(s.Padding, qint32(kHuge - frames.size()));
  EXPECT_TRUE(s.UsePadding);
  EXPECT_TRUE(s.EndBeyondStream);
  EXPECT_FALSE(s.PaddingNotZero);

  // A frame whose content would come from beyond the end: 6.
  const QByteArray cut = TID3Builder(3).Raw(FrameBytesWithSizeField(3, "TIT2", 40, "ab")).Unsynchronise()
                             .DeclaredSize(1000).Build();
  EXPECT_EQ(ReadBoth(cut).Result, rc::ReadError);
}

TEST(ID3v2ReadTest, V24FrameLevelUnsynchronisation) {
  // Format flag 0x02 marks this frame alone as unsynchronised; the tag header does not say so.
  // Removing the zero after FF turns 01 ff 00 fe into encoding 1 with the byte order mark FF FE,
  // and 48 00 69 00 then reads as "Hi".
  const QByteArray bytes = TID3Builder(4).Frame("TIT2", Hex("01ff00fe48006900"), 0, 0x02).Build();
  TID3v2Tag tag;
  EXPECT_EQ(ReadBoth(bytes, &tag).Result, rc::Success);
  EXPECT_EQ(tag.Title(), "Hi");
}

TEST(ID3v2ReadTest, V24NonSyncsafeFrameSizes) {
  // Plain 32-bit sizes with a byte >= 0x80: the next frame follows the plain size.
  const QByteArray big(0x90, 'p');  // 00 00 00 90: syncsafe sum 144 as well; use 0x190 below
  // The size is stored as 00 00 01 90. Read plainly it is 400; summed in steps of seven bits it
  // would be 128 + 144 = 272, and the next frame would be looked for inside the picture bytes.
  const QByteArray picture(0x190, 'p');
  const QByteArray bytes = TID3Builder(4)
                               .Raw(FrameBytesWithSizeField(4, "APIC", 0x190, picture))
                               .Text("TIT2", "Sunshine")
                               .Padding(16)
                               .Build();
  TID3v2Tag tag;
  const TSummary s = ReadBoth(bytes, &tag);
  EXPECT_EQ(s.Result, rc::Success);
  ASSERT_EQ(s.Ids, (QList<QByteArray>{"APIC", "TIT2"}));
  EXPECT_EQ(s.Data[0].size(), 0x190);
  EXPECT_EQ(tag.Title(), "Sunshine");
  (void)big;
}

TEST(ID3v2ReadTest, MalformedFrameGivesCode12AndKeepsEarlierFrames) {
  test::TErrorCapture errors;
  // Format flag 0x20 in version 2.3 promises a group byte, but TPE1 has no content to take it
  // from. Reading stops there, so the well-formed TALB behind it is not picked up either.
  const QByteArray bytes = TID3Builder(3).Text("TIT2", "a").Frame("TPE1", "", 0, 0x20).Text("TALB", "b").Build();
  TID3v2Tag tag;
  const TSummary s = ReadBoth(bytes, &tag);
  EXPECT_EQ(s.Result, rc::OtherError);
  EXPECT_EQ(s.Ids, QList<QByteArray>{"TIT2"});
  EXPECT_EQ(errors.messages.size(), 2);  // one per read (file and memory)
  EXPECT_EQ(tag.LastRead().Result, rc::OtherError);
}

TEST(ID3v2ReadTest, FrameFloodIsCapped) {
  test::TErrorCapture errors;
  // A frame without content is just its ten-byte header, which keeps the input small for so many
  // frames.
  const QByteArray tiny = FrameBytes(3, "TXXX", "");
  QByteArray frames;
  const int count = TID3v2Tag::kMaxFrameCount + 10;
  frames.reserve(qsizetype(count) * tiny.size());
  for (int i = 0; i < count; ++i) frames += tiny;
  const QByteArray bytes = TID3Builder(3).Raw(frames).Build();
  TID3v2Tag tag;
  // Read from memory alone, so that exactly one error can be expected below; ReadBoth would report
  // two.
  const TSummary s = ReadBuffer(bytes, &tag);
  EXPECT_EQ(s.Result, rc::OtherError);
  EXPECT_EQ(tag.Frames().size(), size_t(TID3v2Tag::kMaxFrameCount));
  ASSERT_EQ(errors.messages.size(), 1);
  EXPECT_EQ(errors.errors[0].Kind, TErrorKind::TooManyFrames) << errors.messages[0].toStdString();
  EXPECT_EQ(errors.errors[0].Number, 65536);

  // Exactly the cap is still a clean read.
  QByteArray exact = frames.left(qsizetype(TID3v2Tag::kMaxFrameCount) * tiny.size());
  // The four zeros behind the last permitted frame must be seen as padding and not as one frame
  // too many.
  EXPECT_EQ(ReadBuffer(TID3Builder(3).Raw(exact).Padding(4).Build()).Result, rc::Success);
}

TEST(ID3v2ReadTest, HostileFrameSizesInV23) {
  // Sizes chosen for 32-bit arithmetic: as signed numbers they are -1, the smallest value and -10.
  // 0xFFFFFFF6 plus the ten header bytes wraps to 0, so a reader that adds them in 32 bits would
  // take the frame for an empty step. The huge declared tag size keeps the tag limit as high as it
  // can go.
  for (quint32 size : {0xFFFFFFFFu, 0x80000000u, 0xFFFFFFF6u}) {
    const QByteArray bytes = TID3Builder(3).Text("TIT2", "ok").Raw(FrameBytesWithSizeField(3, "APIC", size, "abc"))
                                 .DeclaredSize(kHuge).Build();
    const TSummary s = ReadBoth(bytes);
    EXPECT_EQ(s.Result, rc::ReadError) << size;
    EXPECT_EQ(s.Ids, QList<QByteArray>{"TIT2"}) << size;
    EXPECT_TRUE(s.EndBeyondStream);
  }
}

TEST(ID3v2ReadTest, V24UnsyncDliGroupShorterThanThoseBytes) {
  test::TErrorCapture errors;
  // 0x43 combines grouping (0x40), unsynchronisation (0x02) and data length indicator (0x01).
  // Group byte and indicator need 1 + 4 = 5 bytes, but ff 00 00 decodes to just two, so the frame
  // is malformed rather than cut off by the end of the stream.
  const QByteArray bytes = TID3Builder(4).Text("TIT2", "a").Frame("TPE1", Hex("ff0000"), 0, 0x43).Build();
  const TSummary s = ReadBoth(bytes);
  EXPECT_EQ(s.Result, rc::OtherError);
  EXPECT_EQ(s.Ids, QList<QByteArray>{"TIT2"});
}

TEST(ID3v2ReadTest, ReadFromFileResultsAndState) {
  test::TTempDir dir;
  const QString first = dir.Write("a.mp3", TID3Builder(3).Text("TIT2", "First").Padding(10).Build());
  // One tag goes through all the steps below, so each check also shows what the read before it
  // left behind.
  TID3v2Tag tag;
  EXPECT_EQ(tag.ReadFromFile(first), rc::Success);
  EXPECT_EQ(tag.FileName(), first);
  EXPECT_TRUE(tag.LastRead().FromFile);
  EXPECT_EQ(tag.LastRead().Path, first);
  EXPECT_EQ(tag.LastRead().FileSize, QFileInfo(first).size());
  EXPECT_EQ(tag.LastRead().Modified, QFileInfo(first).lastModified());
  EXPECT_EQ(tag.LastRead().Result, rc::Success);

  // Missing file: 1, the frames of the other file stay, FileName unchanged.
  EXPECT_EQ(tag.ReadFromFile(dir.File("missing.mp3")), rc::FileNotFound);
  // A file that cannot be opened as a tag source must not cost the user the frames already loaded;
  // they are replaced once a later read gets going.
  EXPECT_EQ(tag.Title(), "First");
  EXPECT_EQ(tag.FileName(), first);

  // A folder is not a regular file: 17, frames stay, FileName set.
  EXPECT_EQ(tag.ReadFromFile(dir.Path()), rc::NotRegularFile);
  EXPECT_EQ(tag.Title(), "First");
  EXPECT_EQ(tag.FileName(), dir.Path());

  // ReadFromStream directly: not from a file.
  QByteArray bytes = TID3Builder(3).Text("TIT2", "Mem").Build();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  EXPECT_EQ(tag.ReadFromStream(buffer), rc::Success);
  EXPECT_FALSE(tag.LastRead().FromFile);
  // LastRead describes the latest read, so the path of an earlier file must not linger after a
  // read from memory.
  EXPECT_TRUE(tag.LastRead().Path.isEmpty());
  EXPECT_EQ(tag.Title(), "Mem");

  // The file is opened read-only: a read-only file reads fine.
  QFile::setPermissions(first, QFileDevice::ReadOwner);
  EXPECT_EQ(tag.ReadFromFile(first), rc::Success);
  EXPECT_EQ(tag.Title(), "First");
}

TEST(ID3v2ReadTest, ClearAndReuse) {
  TID3v2Tag tag;
  // A new tag and a cleared one differ here: UsePadding starts as false, while Clear below leaves
  // it true.
  EXPECT_FALSE(tag.UsePadding());
  EXPECT_EQ(tag.Version(), 3);
  EXPECT_TRUE(tag.UseClusterSize());
  EXPECT_EQ(tag.CodePage().Description, "System default");
  test::TTempDir dir;
  const QString path = dir.Write("a.mp3", TID3Builder(4).Text("TIT2", "x").Footer().Build());
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  EXPECT_EQ(tag.Version(), 4);
  EXPECT_TRUE(tag.Footer());
  // Set after the read so that Clear has a setting to preserve. Clear drops what came from the
  // file, but keeps the user's settings and the file name.
  tag.SetAlwaysWriteUnicode(true);
  tag.Clear();
  EXPECT_EQ(tag.Version(), 3);
  EXPECT_EQ(tag.TagSize(), 0);
  EXPECT_FALSE(tag.Exists());
  EXPECT_TRUE(tag.UsePadding());
  EXPECT_FALSE(tag.Footer());
  EXPECT_TRUE(tag.Frames().empty());
  EXPECT_EQ(tag.FileName(), path);
  EXPECT_TRUE(tag.AlwaysWriteUnicode());

  // A file without a tag leaves the cleared state with version 3.
  ReadBuffer(TID3Builder(2).Text("TT2", "x").Build(), &tag);
  // The 2.2 tag is read first to move the version away from its default; otherwise the 3 expected
  // after the failed read would prove nothing.
  EXPECT_EQ(tag.Version(), 2);
  EXPECT_EQ(ReadBuffer(QByteArray(200, 'x'), &tag).Result, rc::NoTag);
  EXPECT_EQ(tag.Version(), 3);
  EXPECT_TRUE(tag.Frames().empty());
}

TEST(ID3v2ReadTest, SettingsAreCopiedIntoReadFrames) {
  TID3v2Tag tag;
  tag.SetAlwaysWriteUnicode(true);
  tag.SetUseCodePage(true);
  tag.SetCodePage(GreekCodePages()[0]);
  // The settings are made before the read, so the frames it creates must take them over from the
  // tag.
  ReadBuffer(TID3Builder(3).Text("TIT2", "x").Text("TPE1", "y").Build(), &tag);
  ASSERT_EQ(tag.Frames().size(), 2u);
  for (const auto& f : tag.Frames()) {
    EXPECT_TRUE(f->AlwaysWriteUnicode());
    EXPECT_TRUE(f->UseCodePage());
    EXPECT_EQ(f->CodePage().Number, 1253u);
  }
  // Changing the setting after the read must reach the frames that already exist, not just those
  // read later.
  tag.SetUseCodePage(false);
  for (const auto& f : tag.Frames()) EXPECT_FALSE(f->UseCodePage());
}

TEST(ID3v2ReadTest, ReadHeaderAloneGivesTagSizeAndPosition) {
  QByteArray bytes = TID3Builder(3).ExtendedHeader(Hex("000000000000")).Text("TIT2", "x").Padding(100).Build();
  bytes += test::FakeAudio(1);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TID3v2Tag tag;
  EXPECT_EQ(tag.ReadHeader(buffer), rc::Success);
  // The size ends where the tag ends: the 417 bytes taken off are the audio appended after it.
  EXPECT_EQ(tag.TagSize(), bytes.size() - 417);
  // ReadHeader also passes the extended header, 4 + 6 bytes behind the 10 of the tag header, and
  // leaves the device at the first frame without reading any.
  EXPECT_EQ(buffer.pos(), 20);
  EXPECT_TRUE(tag.Frames().empty());
}

}  // namespace
}  // namespace jz

namespace jz {
namespace {

TEST(ID3v2ReadTest, FailedDeviceReadIsAReadErrorNotTheEnd) {
  const QByteArray plain = TID3Builder(3).Text("TIT2", "a").Text("TPE1", "b").Padding(100).Build();
  const QByteArray unsync = TID3Builder(3).Text("TIT2", "a").Text("TPE1", "b").Padding(100).Unsynchronise().Build();
  // Both forms are tried because an unsynchronised tag has to be decoded while it is read, and a
  // device failure must come through that step too.
  for (const QByteArray& source : {plain, unsync}) {
    // 5 falls inside the tag header and 12 inside the first frame's header; 25 and 40 lie further
    // on. The tag is longer than 110 bytes, so no limit reaches its end and Success would mean a
    // failed read was taken for the end of the data.
    for (qint64 failAfter : {5, 12, 25, 40}) {
      // Reads fail after failAfter bytes, like a file whose read system call
      // fails in the middle.
      test::TFaultDevice device(source);
      device.ReadByteLimit = failAfter;
      // Unbuffered stops QIODevice from reading ahead into its own buffer, so the failure comes at
      // the byte the reader has actually asked for.
      device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
      TID3v2Tag tag;
      EXPECT_EQ(tag.ReadFromStream(device), rc::ReadError) << failAfter;
      EXPECT_EQ(tag.LastRead().Result, rc::ReadError);
    }
  }
}

}  // namespace
}  // namespace jz
