/*
 * Exercises a single ID3v2 frame in versions 2.2, 2.3 and 2.4: its header bytes, flags and size
 * field, and the way stored content is split into group byte, data length indicator and data. Most
 * read tests build raw bytes with the support helpers, pass them through ReadFrame and compare
 * status, data and, in several, the bytes rendered back. Version decides nearly everything, since
 * header length, size encoding and flag masks differ, so many tests are tables with a version
 * column. The frame identifier table and stream truncation are checked at the end.
 */
#include "base/byte_io.h"
#include "support/id3_builder.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_frame.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::FrameBytes;
using test::FrameBytesWithSizeField;

// Keeps zero bytes, which a plain string literal turned into a QByteArray would end at.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Reads one frame from bytes that start with its identifier.
struct TReadResult {
  std::unique_ptr<TID3v2Frame> Frame;
  TFrameReadStatus Status;
  // Position in the buffer after the read, counted from the frame's first byte, so a wholly
  // consumed frame gives header length plus stored size.
  qint64 EndPos;
};

// A negative frameAreaEnd means that the frame area ends with the bytes. The identifier goes to
// the constructor, not to the read.
TReadResult ReadFrame(quint8 version, const QByteArray& bytes, qint64 frameAreaEnd = -1) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  const int idLength = version == 2 ? 3 : 4;
  auto frame = std::make_unique<TID3v2Frame>(bytes.left(idLength), version);
  // ReadFromStream expects the identifier to be consumed already and goes on with the size field,
  // so the position has to be set past it first.
  buffer.seek(idLength);
  const TFrameReadStatus status = frame->ReadFromStream(buffer, frameAreaEnd < 0 ? bytes.size() : frameAreaEnd);
  return {std::move(frame), status, buffer.pos()};
}

// An identifier of the wrong length for the version, or with lower case letters, is replaced by a
// placeholder of X characters in the right length, so the header keeps its layout.
TEST(ID3v2FrameTest, ConstructorBuildsHeaderAndReplacesInvalidIdentifiers) {
  TID3v2Frame f("TIT2", 3);
  EXPECT_EQ(f.Header(), QByteArray("TIT2") + QByteArray(6, '\0'));
  EXPECT_TRUE(f.Readable());
  EXPECT_EQ(f.CodePage().Number, 0u);
  EXPECT_EQ(f.CodePage().Description, "System default");

  struct Case {
    const char* id;
    quint8 version;
    const char* expected;
  };
  for (const Case& c : {Case{"TT2", 3, "XXXX"}, Case{"tit2", 4, "XXXX"}, Case{"APIC", 2, "XXX"},
                        Case{"TT2", 2, "TT2"}, Case{"W000", 3, "W000"}, Case{"TIT", 4, "XXXX"}}) {
    TID3v2Frame g(c.id, c.version);
    EXPECT_EQ(g.FrameID(), QByteArray(c.expected)) << c.id;
    EXPECT_EQ(g.Header().left(g.FrameID().size()), QByteArray(c.expected));
    // Version 2.2 has 3 identifier and 3 size bytes; the later ones have 4 and 4 plus 2 flag
    // bytes.
    EXPECT_EQ(g.Header().size(), c.version == 2 ? 6 : 10);
  }
}

TEST(ID3v2FrameTest, HelpersSyncsafeAndIds) {
  // Seven bits count per byte: 2 * 128 + 1 = 257.
  EXPECT_EQ(ReadSyncsafeAt("\x00\x00\x02\x01"), 257u);
  EXPECT_EQ(ReadSyncsafeAt("\x00\x00\x00\xFF"), 0xFFu);  // top bits kept, ORed
  // 0x3D * 16384 + 4 * 128 + 0x40 = 999424 + 512 + 64 = 1000000.
  EXPECT_EQ(SyncsafeBytes(1000000), (std::array<char, 4>{0x00, 0x3D, 0x04, 0x40}));
  // A frame's size field adds the bytes instead: where a top bit overlaps the
  // next byte's bits the two differ, and each keeps its own reading.
  EXPECT_EQ(ReadSyncsafeAt("\x00\x01\x80\x00"), 0x4000u);
  // Here 1 * 16384 and 0x80 * 128 are both 16384. Added they give 0x8000, the size of the content;
  // ORed, as in the line before, they would give 0x4000.
  const QByteArray overlapping = FrameBytesWithSizeField(4, "TIT2", 0x00018000, QByteArray(0x8000, 'x'));
  auto r = ReadFrame(4, overlapping);
  EXPECT_EQ(r.Frame->StoredSize(), 0x8000u);
  EXPECT_EQ(r.Frame->Data().size(), 0x8000);
  // Only the characters are judged, not the length, so code that needs a certain length has to
  // check it separately.
  EXPECT_TRUE(IsValidFrameID(""));
  EXPECT_TRUE(IsValidFrameID("W000"));
  EXPECT_FALSE(IsValidFrameID("TiT2"));
  EXPECT_FALSE(IsValidFrameID(QByteArray("TIT\0", 4)));
}

// A zero is inserted after FF when the next byte is 00 or at least E0, or when FF comes last. FF
// DF therefore stays as it is, and FF 00 must grow so that its own zero survives the removal.
TEST(ID3v2FrameTest, UnsynchronisationScheme) {
  struct Case {
    const char* in;
    const char* out;
    bool changed;
  };
  for (const Case& c : {Case{"ffe041ff", "ff00e041ff00", true}, Case{"ff41", "ff41", false},
                        Case{"ff00", "ff0000", true}, Case{"", "", false}, Case{"ffdf", "ffdf", false}}) {
    // Starts as the opposite of the expected value, so the call has to write the flag in both
    // cases.
    bool changed = !c.changed;
    EXPECT_EQ(Unsynchronise(Hex(c.in), &changed), Hex(c.out)) << c.in;
    EXPECT_EQ(changed, c.changed) << c.in;
    EXPECT_EQ(RemoveUnsynchronisation(Hex(c.out)), Hex(c.in)) << c.out;
  }
  // Only one zero is dropped after an FF; the second belongs to the data.
  EXPECT_EQ(RemoveUnsynchronisation(Hex("ff0000")), Hex("ff00"));
  EXPECT_EQ(RemoveUnsynchronisation(Hex("ff00ff00")), Hex("ffff"));
}

TEST(ID3v2FrameTest, SetDataSizePerVersion) {
  TID3v2Frame v2("TT2", 2);
  // 70000 is 0x011170, written as three plain bytes in 2.2.
  v2.SetDataSize(70000);
  EXPECT_EQ(v2.Header().mid(3, 3), Hex("011170"));
  TID3v2Frame v3("TIT2", 3);
  v3.SetDataSize(0x01020304);
  EXPECT_EQ(v3.Header().mid(4, 4), Hex("01020304"));
  TID3v2Frame v4("TIT2", 4);
  v4.SetDataSize(1000000);
  EXPECT_EQ(v4.Header().mid(4, 4), Hex("003d0440"));
  EXPECT_EQ(v4.StoredSize(), 1000000u);
  v4.SetData("abc");
  // A negative size stands for the length of the current data, here the 3 bytes of "abc".
  v4.SetDataSize(-1);
  EXPECT_EQ(v4.StoredSize(), 3u);
}

// Byte 8 of the header holds the status flags and byte 9 the format flags. A mask of 0 means that
// the version lacks the flag: setting it must change nothing and testing it must give false.
TEST(ID3v2FrameTest, FlagMasksPerVersion) {
  struct Case {
    TFrameFlag flag;
    quint8 version;
    int byte;
    quint8 mask;
  };
  const Case cases[] = {
      {TFrameFlag::TagAlterPreservation, 3, 8, 0x80}, {TFrameFlag::TagAlterPreservation, 4, 8, 0x40},
      {TFrameFlag::FileAlterPreservation, 3, 8, 0x40}, {TFrameFlag::FileAlterPreservation, 4, 8, 0x20},
      {TFrameFlag::ReadOnly, 3, 8, 0x20},              {TFrameFlag::ReadOnly, 4, 8, 0x10},
      {TFrameFlag::ReservedStatus, 3, 8, 0x1F},        {TFrameFlag::ReservedStatus, 4, 8, 0x8F},
      {TFrameFlag::Compression, 3, 9, 0x80},           {TFrameFlag::Compression, 4, 9, 0x08},
      {TFrameFlag::Encryption, 3, 9, 0x40},            {TFrameFlag::Encryption, 4, 9, 0x04},
      {TFrameFlag::GroupingIdentity, 3, 9, 0x20},      {TFrameFlag::GroupingIdentity, 4, 9, 0x40},
      {TFrameFlag::Unsynchronisation, 3, 9, 0x00},     {TFrameFlag::Unsynchronisation, 4, 9, 0x02},
      {TFrameFlag::DataLengthIndicator, 3, 9, 0x00},   {TFrameFlag::DataLengthIndicator, 4, 9, 0x01},
      {TFrameFlag::ReservedFormat, 3, 9, 0x1F},        {TFrameFlag::ReservedFormat, 4, 9, 0xB0},
  };
  for (const Case& c : cases) {
    TID3v2Frame f("TIT2", c.version);
    f.SetFlag(c.flag);
    EXPECT_EQ(quint8(f.Header()[c.byte]), c.mask) << int(c.flag) << " v" << int(c.version);
    // The other flag byte must stay untouched.
    EXPECT_EQ(quint8(f.Header()[c.byte == 8 ? 9 : 8]), 0);
    EXPECT_EQ(f.TestFlag(c.flag), c.mask != 0);
    f.ClearFlag(c.flag);
    EXPECT_EQ(f.Header(), QByteArray("TIT2") + QByteArray(6, '\0'));
  }
  // A 2.2 header is only 6 bytes long and has no flag bytes, so SetFlag must not reach for bytes 8
  // and 9.
  TID3v2Frame v2("TT2", 2);
  for (TFrameFlag flag : kAllFrameFlags) {
    v2.SetFlag(flag);
    EXPECT_FALSE(v2.TestFlag(flag));
  }
  EXPECT_EQ(v2.Header(), QByteArray("TT2") + QByteArray(3, '\0'));
}

TEST(ID3v2FrameTest, ResetFlagsAfterChangeKeepsPreservationAndGroup) {
  TID3v2Frame f("TIT2", 4);
  // ReservedStatus is left out, so the status byte is 0x40 + 0x20 + 0x10 = 0x70, while the format
  // flags fill their byte to 0xFF.
  for (TFrameFlag flag : {TFrameFlag::TagAlterPreservation, TFrameFlag::FileAlterPreservation, TFrameFlag::ReadOnly,
                          TFrameFlag::Compression, TFrameFlag::Encryption, TFrameFlag::GroupingIdentity,
                          TFrameFlag::Unsynchronisation, TFrameFlag::DataLengthIndicator,
                          TFrameFlag::ReservedFormat}) {
    f.SetFlag(flag);
  }
  ASSERT_EQ(quint8(f.Header()[8]), 0x70);
  ASSERT_EQ(quint8(f.Header()[9]), 0xFF);
  // Changing the content resets the flags by itself: the two preservation bits (0x60) and the
  // grouping bit (0x40) stay; read-only and the flags describing the old stored form go.
  f.SetText("x");
  EXPECT_EQ(quint8(f.Header()[8]), 0x60);
  EXPECT_EQ(quint8(f.Header()[9]), 0x40);
  TID3v2Frame g("TIT2", 3);
  for (TFrameFlag flag : kAllFrameFlags) g.SetFlag(flag);
  ASSERT_EQ(quint8(g.Header()[8]), 0xFF);
  ASSERT_EQ(quint8(g.Header()[9]), 0xFF);
  // The same rule called directly for 2.3, where the kept bits are 0x80 + 0x40 and 0x20.
  g.ResetFlagsAfterChange();
  EXPECT_EQ(quint8(g.Header()[8]), 0xC0);
  EXPECT_EQ(quint8(g.Header()[9]), 0x20);
}

// The stored size of 11 counts the group byte. Reading moves it to GroupID(), leaving 10 bytes of
// data, and Render must put it back in front.
TEST(ID3v2FrameTest, GroupByteSplitOffAndWrittenBack) {
  const QByteArray stored = QByteArray(1, char(0x07)) + "0123456789";
  auto r = ReadFrame(3, FrameBytes(3, "TIT2", stored, 0, 0x20));
  ASSERT_EQ(r.Status, TFrameReadStatus::Ok);
  EXPECT_EQ(r.Frame->GroupID(), 0x07);
  EXPECT_EQ(r.Frame->Data(), QByteArray("0123456789"));
  EXPECT_EQ(r.Frame->Render(), FrameBytes(3, "TIT2", stored, 0, 0x20));
}

// Nothing is decompressed: the frame counts as unreadable, its getters give empty values, and the
// stored bytes are rendered unchanged so that rewriting a tag does not lose them.
TEST(ID3v2FrameTest, CompressedFrameKeptAsStored) {
  const QByteArray stored(100, 'z');
  const QByteArray bytes = FrameBytes(3, "APIC", stored, 0, 0x80);
  auto r = ReadFrame(3, bytes);
  ASSERT_EQ(r.Status, TFrameReadStatus::Ok);
  EXPECT_FALSE(r.Frame->Readable());
  EXPECT_EQ(r.Frame->Data(), stored);
  EXPECT_EQ(r.Frame->Render(), bytes);
  const TPictureFields fields = r.Frame->GetPicture();
  EXPECT_FALSE(fields.Ok);
  EXPECT_TRUE(fields.Bytes.isEmpty());
  EXPECT_EQ(r.Frame->PictureType(), 0);
  EXPECT_EQ(r.Frame->GetText(), QString());
}

TEST(ID3v2FrameTest, V24UnsynchronisedFrame) {
  auto r = ReadFrame(4, FrameBytes(4, "TIT2", Hex("01ff00e0"), 0, 0x02));
  ASSERT_EQ(r.Status, TFrameReadStatus::Ok);
  EXPECT_EQ(r.Frame->Data(), Hex("01ffe0"));
  TID3v2Frame& f = *r.Frame;
  // Data is held without the inserted zeros, so a plain render must also clear flag 0x02, or a
  // reader would remove zeros that were never added.
  EXPECT_EQ(f.Render(), FrameBytes(4, "TIT2", Hex("01ffe0"), 0, 0x00));
  EXPECT_EQ(f.RenderUnsynchronised(), FrameBytes(4, "TIT2", Hex("01ff00e0"), 0, 0x02));
  f.SetData("plain");
  // With nothing to insert, the flag stays clear even in the unsynchronised form.
  EXPECT_EQ(f.RenderUnsynchronised(), FrameBytes(4, "TIT2", "plain", 0, 0x00));

  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // A lone FF at the end of the data also gets a zero after it, so the two forms differ: FF 00
  // with the flag, then FF without it, one after the other in the same buffer.
  f.SetData(Hex("ff"));
  EXPECT_TRUE(f.WriteUnsynchronisedToStream(buffer));
  EXPECT_TRUE(f.WriteToStream(buffer));
  EXPECT_EQ(out, FrameBytes(4, "TIT2", Hex("ff00"), 0, 0x02) + FrameBytes(4, "TIT2", Hex("ff"), 0, 0x00));
}

TEST(ID3v2FrameTest, DataLengthIndicatorSplitOffAndDropped) {
  auto r = ReadFrame(4, FrameBytes(4, "TIT2", Hex("0000000500") + "abcd", 0, 0x01));
  ASSERT_EQ(r.Status, TFrameReadStatus::Ok);
  EXPECT_EQ(r.Frame->DataLengthIndicator(), (std::array<quint8, 4>{0, 0, 0, 5}));
  EXPECT_EQ(r.Frame->Data(), QByteArray(1, '\0') + "abcd");
  // The four indicator bytes are not written back; the flag goes with them and the size drops from
  // 9 to 5.
  EXPECT_EQ(r.Frame->Render(), FrameBytes(4, "TIT2", QByteArray(1, '\0') + "abcd", 0, 0x00));
}

TEST(ID3v2FrameTest, V24UnsyncDliAndGroupTogether) {
  // Group byte FF, DLI, then content FF E0: stored unsynchronised.
  const QByteArray plain = Hex("ff00000003") + Hex("41ffe0");
  const QByteArray stored = Unsynchronise(plain);
  // Unsynchronisation covers the group byte and the indicator too, so it has to be removed before
  // they are split off. The 8 plain bytes are stored as 10, because both FF bytes get a zero, and
  // EndPos becomes 20.
  auto r = ReadFrame(4, FrameBytes(4, "TXXX", stored, 0, 0x43));
  ASSERT_EQ(r.Status, TFrameReadStatus::Ok);
  EXPECT_EQ(r.Frame->GroupID(), 0xFF);
  EXPECT_EQ(r.Frame->Data(), Hex("41ffe0"));
  EXPECT_EQ(r.EndPos, 10 + stored.size());
}

TEST(ID3v2FrameTest, ShortAndMalformedContent) {
  struct Case {
    const char* name;
    quint8 version;
    QByteArray bytes;
    TFrameReadStatus expected;
  };
  // ShortContent means that the size runs past the frame area, Malformed that the bytes the flags
  // call for do not fit in the content. The large sizes guard the arithmetic: 0xFFFFFFF6 plus a
  // 10-byte header wraps to 0 in 32 bits, and 0x80000000 is negative as a signed value. A header
  // cut short counts as size 0 and still reads as Ok.
  const Case cases[] = {
      {"content past end", 3, FrameBytesWithSizeField(3, "TIT2", 20, "abc"), TFrameReadStatus::ShortContent},
      {"size FFFFFFFF", 3, FrameBytesWithSizeField(3, "TIT2", 0xFFFFFFFF, "abc"), TFrameReadStatus::ShortContent},
      {"size 80000000", 3, FrameBytesWithSizeField(3, "TIT2", 0x80000000, "abc"), TFrameReadStatus::ShortContent},
      {"size FFFFFFF6", 3, FrameBytesWithSizeField(3, "TIT2", 0xFFFFFFF6, "abc"), TFrameReadStatus::ShortContent},
      {"v2.2 24-bit past end", 2, FrameBytesWithSizeField(2, "TT2", 0xFFFFFF, "abc"), TFrameReadStatus::ShortContent},
      {"group byte exceeds size 0", 3, FrameBytes(3, "TIT2", "", 0, 0x20), TFrameReadStatus::Malformed},
      {"dli exceeds size 3", 4, FrameBytes(4, "TIT2", "abc", 0, 0x01), TFrameReadStatus::Malformed},
      {"group+dli exceed size 4", 4, FrameBytes(4, "TIT2", "abcd", 0, 0x41), TFrameReadStatus::Malformed},
      // Unsync + DLI + group whose de-unsynchronised content is shorter than those 5 bytes.
      {"unsync dli group short", 4, FrameBytes(4, "TIT2", Hex("ff0000"), 0, 0x43), TFrameReadStatus::Malformed},
      {"unsync content past end", 4, FrameBytesWithSizeField(4, "TIT2", 0x7F, Hex("ff00"), 0, 0x02), TFrameReadStatus::ShortContent},
      {"compressed past end", 3, FrameBytesWithSizeField(3, "APIC", 50, "abc", 0, 0x80), TFrameReadStatus::ShortContent},
      {"header cut short, size 0", 3, QByteArray("TIT2") + Hex("0000"), TFrameReadStatus::Ok},
      {"exact", 3, FrameBytes(3, "TIT2", "abc"), TFrameReadStatus::Ok},
      {"empty v2.2", 2, FrameBytes(2, "TT2", ""), TFrameReadStatus::Ok},
  };
  for (const Case& c : cases) {
    auto r = ReadFrame(c.version, c.bytes);
    EXPECT_EQ(int(r.Status), int(c.expected)) << c.name;
    if (c.expected != TFrameReadStatus::Ok) {
      // A failed read leaves no partial data behind.
      EXPECT_TRUE(r.Frame->Data().isEmpty()) << c.name;
    }
  }
}

TEST(ID3v2FrameTest, MalformedGivesMessage) {
  // The grouping flag calls for one byte, but the size is 0.
  QByteArray bytes = FrameBytes(3, "TIT2", "", 0, 0x20);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(4);
  TID3v2Frame f("TIT2", 3);
  TCoreError message;
  // The third argument is optional; when given, it receives the kind of error and the frame's
  // identifier.
  EXPECT_EQ(f.ReadFromStream(buffer, bytes.size(), &message), TFrameReadStatus::Malformed);
  EXPECT_EQ(message.Kind, TErrorKind::FrameSizeTooSmall);
  EXPECT_EQ(message.System, QStringLiteral("TIT2"));
}

struct TNonSyncsafeCase {
  const char* name;
  QByteArray after;  // what follows the frame of 0x8C bytes (plain size field 00 00 00 8C)
  qint64 expectedDataSize;
};

TEST(ID3v2FrameTest, V24PlainSizeUsedOnlyWhenSyncsafeDoesNotFit) {
  // Size field 00 00 00 8C: plain 140, syncsafe sum 140 as well -- so use
  // 00 00 01 8C: plain 396, syncsafe 1*128 + 140 = 268.
  const QByteArray content(396, 'c');
  const TNonSyncsafeCase cases[] = {
      {"frame after plain size", FrameBytes(4, "TALB", "x"), 396},
      {"zero after plain size", QByteArray(8, '\0'), 396},
      {"area end after plain size", QByteArray(), 396},
      {"garbage after both", QByteArray("zzzzzzzz"), 268},
  };
  // In these cases only filler follows at 268, so the plain size is taken if a frame, zeros or the
  // end of the area comes at 396. When neither position fits, the syncsafe size stays.
  for (const TNonSyncsafeCase& c : cases) {
    const QByteArray bytes = FrameBytesWithSizeField(4, "APIC", 0x0000018C, content) + c.after;
    auto r = ReadFrame(4, bytes);
    ASSERT_EQ(r.Status, TFrameReadStatus::Ok) << c.name;
    EXPECT_EQ(r.Frame->Data().size(), c.expectedDataSize) << c.name;
  }
  // The syncsafe size wins when the bytes after it begin a frame.
  QByteArray mixed = FrameBytesWithSizeField(4, "APIC", 0x0000018C, QByteArray(268, 'c'));
  mixed += FrameBytes(4, "TIT2", QByteArray(118, 'd'));  // 396 - 268 = 128 bytes follow: a frame header
  // The second frame fills the 128 bytes with 10 of header and 118 of content. The lower case
  // filler at 396 cannot begin a frame, so only the syncsafe size fits.
  auto r = ReadFrame(4, mixed + QByteArray(30, 'q'));
  ASSERT_EQ(r.Status, TFrameReadStatus::Ok);
  EXPECT_EQ(r.Frame->Data().size(), 268);
}

TEST(ID3v2FrameTest, FrameIDForTable) {
  TID3v2Tag tag;
  struct Case {
    int row;
    quint8 version;
    const char* id;
  };
  // Dashes stand for a row that has no identifier in that version.
  for (const Case& c : {Case{56, 2, "PIC"}, Case{56, 3, "APIC"}, Case{56, 4, "APIC"}, Case{5, 2, "TYE"},
                        Case{5, 3, "TYER"}, Case{5, 4, "TDRC"}, Case{36, 3, "----"}, Case{36, 2, "---"},
                        Case{85, 4, "TIPL"}, Case{90, 2, "TSI"}, Case{0, 3, "XXXX"}, Case{1, 2, "XMP"}}) {
    const TID3v2Tag versioned(c.version);
    EXPECT_EQ(versioned.FrameIDFor(TFrameRow{c.row}), QByteArray(c.id)) << c.row;
  }
  // An unknown version gives an empty result, as does a row outside 0 to 90; a caller has to
  // expect it.
  EXPECT_TRUE(TID3v2Tag(5).FrameIDFor(TFrameRow::Title).isEmpty());
  EXPECT_EQ(tag.Version(), 3);
  EXPECT_TRUE(tag.FrameIDFor(TFrameRow{91}).isEmpty());
  EXPECT_TRUE(tag.FrameIDFor(TFrameRow{-1}).isEmpty());
  EXPECT_STREQ(FrameDescriptions[0].Description, "Unknown/experimental Frame");
  EXPECT_STREQ(FrameDescriptions[1].Description, "TagForge experimental Frame");
  EXPECT_STREQ(FrameDescriptions[56].Description, "Attached picture");
  EXPECT_STREQ(FrameDescriptions[58].Description, "Comments");
  // Every identifier fits its version: valid characters and the right length, or the dash form.
  for (const auto& row : FrameDescriptions) {
    // Column 0 is version 2.2, 1 is 2.3 and 2 is 2.4.
    for (int v = 0; v < 3; ++v) {
      const QByteArray id(row.IDs[size_t(v)]);
      EXPECT_EQ(id.size(), v == 0 ? 3 : 4) << row.Description;
      EXPECT_TRUE(IsValidFrameID(id) || id == "---" || id == "----") << row.Description;
    }
  }
}

TEST(ID3v2FrameTest, TruncateAtPositionOnBuffer) {
  QByteArray bytes("0123456789");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadWrite);
  // The position decides what is kept: the bytes before it stay, those from it on are cut off.
  buffer.seek(4);
  TruncateAtPosition(buffer);
  EXPECT_EQ(bytes, QByteArray("0123"));
}

}  // namespace
}  // namespace jz
