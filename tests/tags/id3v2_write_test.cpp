// Writing tags back: padding and sizes of in-place writes and rewrites, the
// layout of the written tag, round trips of every version and layout, and
// the fixed point of repeated writes.

#include "base/byte_io.h"
#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"
#include "tags/cluster_size.h"
#include "tags/frame_ids.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace jz {
namespace {

using test::FileRange;
using test::Sha256;
using test::TFixedClusterSize;
using test::TID3Builder;
using test::TTempDir;

// Makes the tag's frames exactly `size` bytes with the header: one frame of
// filler bytes, exact tag sizes without text rules.
void SetWrittenSize(TID3v2Tag& tag, qsizetype size) {
  while (!tag.Frames().empty()) tag.DeleteFrame(tag.Frames().front());
  // The header of a frame is 6 bytes in 2.2 and 10 in the later versions. For a size of 600 in 2.3
  // the filler is 600 - 10 - 10 = 580 bytes. The size must cover both headers, or the filler
  // length turns negative.
  const qsizetype frameHeader = tag.Version() == 2 ? 6 : 10;
  TID3v2Frame& frame = tag.NewFrame(tag.Version() == 2 ? "XXX" : "PRIV");
  frame.SetData(QByteArray(size - 10 - frameHeader, 'x'));
  frame.SetDataSize(-1);
}

// ---- rewrites: padding rounded to the cluster size, the ID3v1 allowance ----

struct TRewriteCase {
  const char* Name;
  // Bytes of audio alone; the 128 bytes of an ID3v1 tag come on top.
  qint64 AudioSize;
  bool Id3v1;
  bool UseClusterSize;
  qint64 Cluster;
  // Expected padding, and below it the expected length of the whole file after the write.
  qint32 Padding;
  qint64 FileSize;
};

// GoogleTest finds this overload through the argument's namespace and shows the case name in
// failures instead of the struct's raw bytes.
void PrintTo(const TRewriteCase& c, std::ostream* os) {
  *os << c.Name;
}

class RewritePadding : public testing::TestWithParam<TRewriteCase> {};

TEST_P(RewritePadding, PaddingMakesTagAudioAndId3v1EndOnAClusterBoundary) {
  const TRewriteCase& c = GetParam();
  // Replaces the file system's cluster size while it is in scope. It has to live until WriteToFile
  // is done, because the padding is worked out there.
  TFixedClusterSize cluster(c.Cluster);
  TTempDir dir;
  const QByteArray audio = test::NoisyBytes(c.AudioSize, 5) + (c.Id3v1 ? test::Id3v1Bytes() : QByteArray());
  const QString path = dir.Write("a.mp3", audio);

  TID3v2Tag tag;
  // NoTag isn't a failure for the write: the tag object stays usable, and the new tag goes in
  // front of the existing bytes.
  ASSERT_EQ(tag.ReadFromFile(path), rc::NoTag);
  ASSERT_TRUE(tag.UsePadding());
  tag.SetUseClusterSize(c.UseClusterSize);
  // Comes after the read, which sets up the tag's frames and would undo it.
  SetWrittenSize(tag, 600);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);

  EXPECT_EQ(tag.WrittenSize(), 600);
  EXPECT_EQ(tag.Padding(), c.Padding);
  // TagSize is the whole space in front of the audio: header, frames and padding.
  EXPECT_EQ(tag.TagSize(), 600 + c.Padding);
  EXPECT_EQ(QFileInfo(path).size(), c.FileSize);
  // Without a length FileRange reads to the end of the file, so this compares the audio and a
  // following ID3v1 tag in one go.
  EXPECT_EQ(Sha256(FileRange(path, tag.TagSize())), Sha256(audio));
  EXPECT_EQ(FileRange(path, 600, c.Padding), QByteArray(c.Padding, '\0'));
  // The header's size covers frames and padding.
  const QByteArray header = FileRange(path, 0, 10);
  // The size field starts at offset 6 and leaves out the 10 header bytes. In the first case it
  // holds 600 + 2792 - 10 = 3382.
  EXPECT_EQ(ReadSyncsafeAt(header.constData() + 6), quint32(tag.TagSize() - 10));
}

// The other paddings follow the same sum. With clusters of 2048, 489 x 2048 - 1 000 728 = 744;
// with 65536, 16 x 65536 - 1 000 728 = 47 848; for the tiny file, without allowance, 4096 - (20 +
// 600) = 3476. The names become part of the test names, where GoogleTest accepts just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RewritePadding,
    testing::Values(
        // 1 000 000 + 600 + 128 = 1 000 728; 4096 x 245 - 1 000 728 = 2792; size + 128 is a multiple of 4096.
        TRewriteCase{"no_id3v1_cluster_4096", 1000000, false, true, 4096, 2792, 1003392},
        // The ID3v1 tag is counted itself: no allowance, same padding, size a multiple of 4096.
        TRewriteCase{"id3v1_cluster_4096", 1000000, true, true, 4096, 2792, 1003520},
        // UseClusterSize off: 2048, whatever the file system says.
        TRewriteCase{"cluster_size_off", 1000000, false, false, 4096, 744, 1001344},
        // A total already on a boundary gets a whole cluster.
        TRewriteCase{"total_on_boundary", 1002792, false, true, 4096, 4096, 1007488},
        TRewriteCase{"large_cluster", 1000000, false, true, 65536, 47848, 1048448},
        // Fewer than 128 bytes in the whole file: no ID3v1 check, no allowance.
        TRewriteCase{"tiny_file", 20, false, true, 4096, 3476, 4096}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

TEST(ClusterPadding, IsBetweenOneByteAndOneCluster) {
  TFixedClusterSize cluster(4096);
  // The last argument is the total length before padding, and the result fills it up to the next
  // boundary. It is at least 1, so a total of 4096 gets 4096 more and not 0.
  EXPECT_EQ(TID3v2Tag::ClusterPadding("x", true, 4095), 1);
  EXPECT_EQ(TID3v2Tag::ClusterPadding("x", true, 4096), 4096);
  EXPECT_EQ(TID3v2Tag::ClusterPadding("x", true, 0), 4096);
  // With the cluster size switched off the step is 2048, although the fixed value is 4096.
  EXPECT_EQ(TID3v2Tag::ClusterPadding("x", false, 2047), 1);
  // A negative total counts as 0. A plain remainder would be -5 and give 4101, more than a
  // cluster.
  EXPECT_EQ(TID3v2Tag::ClusterPadding("x", true, -5), 4096);
}

TEST(ClusterSize, SystemValueIsAPowerOfTwoInRange) {
  TTempDir dir;
  const QString path = dir.Write("a.mp3", "x");
  // The file needn't exist yet, and even its folder may be missing; a usable size has to come back
  // in these cases too.
  for (const QString& p : {path, dir.File("not-yet.mp3"), QString(), QStringLiteral("/no/such/folder/x.mp3")}) {
    const qint64 size = SystemClusterSize(p);
    EXPECT_GE(size, 512);
    EXPECT_LE(size, 65536);
    // A power of two has a single bit set, so it shares no bit with the number below it: 4096 &
    // 4095 is 0.
    EXPECT_EQ(size & (size - 1), 0) << size;
  }
  // Without a path there is no file system to ask, and the default is 2048.
  EXPECT_EQ(SystemClusterSize(QString()), 2048);
}

// ---- in place: the new tag fits into the old one's space ----

struct TInPlaceCase {
  const char* Name;
  // Size of the new tag without padding, as SetWrittenSize makes it.
  qsizetype NewSize;
  bool InPlace;
};

void PrintTo(const TInPlaceCase& c, std::ostream* os) {
  *os << c.Name;
}

class InPlace : public testing::TestWithParam<TInPlaceCase> {};

TEST_P(InPlace, FitsWhenTheOldTagIsLargerByMoreThan30Bytes) {
  const TInPlaceCase& c = GetParam();
  TFixedClusterSize cluster(4096);
  TTempDir dir;
  // An old tag of 4096 bytes ending with padding.
  const QByteArray oldTag = TID3Builder(3).Text("TIT2", "Old").Padding(4096 - 10 - 14).Build();
  // 10 bytes of tag header, 14 for the title frame (10 of header, the encoding byte and three
  // letters) and 4072 of padding. The cases below depend on this exact size.
  ASSERT_EQ(oldTag.size(), 4096);
  const QByteArray audio = test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", oldTag + audio);

  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  // Padding in the tag just read is what turns this on; without it the write wouldn't be done in
  // place for the smaller sizes either.
  ASSERT_TRUE(tag.UsePadding());
  SetWrittenSize(tag, c.NewSize);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);

  // WrittenSize leaves the padding out, so it is the requested size whichever way the file was
  // written.
  EXPECT_EQ(tag.WrittenSize(), c.NewSize);
  EXPECT_EQ(Sha256(FileRange(path, tag.TagSize())), Sha256(audio));
  if (c.InPlace) {
    // Written in place, the audio doesn't move and the file keeps its length; the space left over
    // is filled with zeros, so nothing of the old frames remains behind the new ones.
    EXPECT_EQ(QFileInfo(path).size(), oldTag.size() + audio.size());
    EXPECT_EQ(tag.TagSize(), 4096);
    EXPECT_EQ(tag.Padding(), 4096 - c.NewSize);
    EXPECT_EQ(FileRange(path, c.NewSize, 4096 - c.NewSize), QByteArray(4096 - c.NewSize, '\0'));
  } else {
    const qint64 total = c.NewSize + audio.size();  // the file has an ID3v1 tag
    // The ID3v1 tag is already part of the audio bytes, so no 128 bytes are added and the file
    // itself ends on a cluster boundary.
    EXPECT_EQ(tag.Padding(), 4096 - total % 4096);
    EXPECT_EQ(QFileInfo(path).size() % 4096, 0);
  }
}

// The limit lies between the middle cases: 4096 - 4065 = 31 is more than 30 and fits, 4096 - 4066
// = 30 doesn't.
INSTANTIATE_TEST_SUITE_P(Sizes, InPlace,
                         testing::Values(TInPlaceCase{"much_smaller", 1000, true},
                                         TInPlaceCase{"31_bytes_spare", 4065, true},
                                         TInPlaceCase{"30_bytes_spare", 4066, false},
                                         TInPlaceCase{"larger", 5000, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

// The decision alone: in place only with more than 30 bytes to spare and at
// most 64 KiB plus 1% of the rest left as padding; larger leftovers are given back.
TEST(InPlace, DecisionTable) {
  const struct {
    const char* Name;
    bool UsePadding;
    // OldSize is the space of the old tag, NewSize the new tag without padding, and Rest the bytes
    // behind the tag.
    qint64 OldSize, NewSize, Rest;
    bool InPlace;
  } cases[] = {
      {"no padding wanted", false, 4096, 1000, 1000000, false},
      {"31 bytes spare", true, 4096, 4065, 1000000, true},
      {"30 bytes spare", true, 4096, 4066, 1000000, false},
      {"larger", true, 4096, 5000, 1000000, false},
      {"64 KiB left", true, 65536 + 1000, 1000, 0, true},
      {"one byte more than 64 KiB", true, 65536 + 1001, 1000, 0, false},
      {"1% of a 10 MB file added", true, 65536 + 100000 + 1000, 1000, 10000000, true},
      {"a removed 700 KB picture", true, 700000, 300, 5000000, false},
  };
  // For the 10 MB file the limit is 65536 + 100000 = 165536, exactly what is left over, so it
  // still fits. The removed picture leaves 699 700 bytes against a limit of 65536 + 50000 = 115
  // 536, and the file is rewritten to give them back.
  for (const auto& c : cases) {
    EXPECT_EQ(TID3v2Tag::FitsInPlace(c.UsePadding, c.OldSize, c.NewSize, c.Rest), c.InPlace) << c.Name;
  }
}

TEST(InPlace, TagThatFilledItsSpaceIsRewrittenWithoutPadding) {
  TTempDir dir;
  const QByteArray oldTag = TID3Builder(3).Text("TIT2", "Old title").Text("TPE1", "Artist").Build();
  const QByteArray audio = test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", oldTag + audio);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  // The old tag had no padding, and the tag keeps to that when it is written. That is why no
  // cluster size has to be fixed here.
  ASSERT_FALSE(tag.UsePadding());
  tag.SetTitle("T");  // smaller than before
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  EXPECT_EQ(tag.Padding(), 0);
  EXPECT_EQ(tag.TagSize(), tag.WrittenSize());
  // The file gets shorter by the 8 letters between "Old title" and "T"; the audio moves forward to
  // close the gap.
  EXPECT_EQ(QFileInfo(path).size(), tag.TagSize() + audio.size());
  EXPECT_EQ(FileRange(path, tag.TagSize()), audio);
}

TEST(InPlace, FileOfOnlyATagIsRewrittenWithPadding) {
  TFixedClusterSize cluster(2048);
  TTempDir dir;
  // 10 + 14 + 20 = 44 bytes in all, so the new tag of 300 bytes can't fit and the file is
  // rewritten.
  const QByteArray oldTag = TID3Builder(3).Text("TIT2", "Old").Padding(20).Build();
  const QString path = dir.Write("a.mp3", oldTag);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  SetWrittenSize(tag, 300);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  // Nothing behind the tag; fewer than 128 bytes in the old file: no allowance.
  EXPECT_EQ(tag.TagSize(), 2048);
  // The total is just the 300 bytes of the tag, and 2048 - 300 = 1748 bytes of padding fill the
  // cluster. With the allowance of 128 the file would be 1920 bytes long.
  EXPECT_EQ(QFileInfo(path).size(), 2048);
}

// ---- the layout of the written tag ----

TEST(WrittenTag, EmptyFrameListBecomesOneTitleFrameWithASpace) {
  TTempDir dir;
  const QByteArray oldTag = TID3Builder(3)
                                .Frame("APIC", test::PictureContent(3, "image/png", 3, "", "PNGDATA"))
                                .Padding(100)
                                .Build();
  const QString path = dir.Write("a.mp3", oldTag + test::FakeAudio());
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  for (TID3v2Frame* f : tag.GetAllPictureFrames()) tag.DeleteFrame(f);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  // The replacement frame is added to the tag object too, so memory and file agree after the
  // write.
  ASSERT_EQ(tag.Frames().size(), 1u);
  EXPECT_EQ(FileRange(path, 10, 12), QByteArray("TIT2\0\0\0\x02\0\0\0 ", 12));
  // The frames end at 10 + 12 = 22. Zeros from there to the end of the tag show that no bytes of
  // the deleted picture are left.
  EXPECT_EQ(FileRange(path, 22, tag.TagSize() - 22), QByteArray(tag.TagSize() - 22, '\0'));
}

TEST(WrittenTag, UnsynchronisedTagsAreWrittenPlain) {
  // A tag unsynchronised as a whole (2.3) or per frame (2.4) is written back
  // with flags byte 0 and its frames as they are: FF E0 stays FF E0.
  struct TCase {
    const char* Name;
    QByteArray OldTag;
    QByteArray Expected;  // the frame as written behind the header
  };
  // The literal is cut into pieces because a hex escape takes as many hex digits as follow, and
  // "a" and "c" are hex digits. The length is given because the content starts with a NUL. FF E0
  // and an FF at the end are places where unsynchronisation inserts a zero byte.
  const QByteArray content23 = QByteArray("\x00" "ab\xFF\xE0" "c\xFF", 7);
  const QByteArray content24 = QByteArray("\x01\xFF\xE0", 3);
  // The 2.3 tag is unsynchronised as a whole, the 2.4 one through flag 0x80 in the tag header and
  // 0x02 in the frame's flags. The expected sizes, 7 and 3, are the plain lengths, and the frame
  // flags are cleared: the content 01 FF E0 takes four bytes in the old tag and three in the new
  // one.
  const std::vector<TCase> cases = {
      {"v23", TID3Builder(3).Frame("PRIV", content23).Unsynchronise().Padding(200).Build(),
       QByteArray("PRIV\0\0\0\x07\0\0", 10) + content23},
      {"v24",
       TID3Builder(4).HeaderFlags(0x80).Raw(test::FrameBytes(4, "PRIV", Unsynchronise(content24), 0, 0x02)).Padding(200).Build(),
       QByteArray("PRIV\0\0\0\x03\0\0", 10) + content24},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const QString path = dir.Write("a.mp3", c.OldTag + test::FakeAudio());
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    ASSERT_EQ(tag.Frames().size(), 1u);
    ASSERT_EQ(tag.WriteToFile(path), rc::Success);
    // Byte 5 of the tag header holds its flags.
    EXPECT_EQ(quint8(FileRange(path, 5, 1)[0]), 0x00);
    EXPECT_EQ(FileRange(path, 10, c.Expected.size()), c.Expected);
    // 10 + 17 = 27 bytes for 2.3 and 10 + 13 = 23 for 2.4.
    EXPECT_EQ(tag.WrittenSize(), 10 + c.Expected.size());
    EXPECT_FALSE(tag.Unsynchronised());
    EXPECT_EQ(QFileInfo(path).size(), c.OldTag.size() + test::FakeAudio().size()) << "in place";
  }
}

TEST(WrittenTag, Version24FooterAndExtendedHeaderDisappearInPlace) {
  TTempDir dir;
  const QByteArray oldTag =
      TID3Builder(4).ExtendedHeader(QByteArray("\x01\x00", 2)).Text("TIT2", "Old").Padding(300).Footer().Build();
  const QByteArray audio = test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", oldTag + audio);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  ASSERT_TRUE(tag.Footer());
  // The footer's 10 bytes belong to the tag's space. Were they left out, the audio would seem to
  // start 10 bytes early.
  ASSERT_EQ(tag.TagSize(), oldTag.size());
  tag.SetTitle("New");
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  // The file keeps its length, so the room of the footer and the extended header was reused and
  // the audio stayed where it was.
  EXPECT_EQ(QFileInfo(path).size(), oldTag.size() + audio.size());
  EXPECT_EQ(quint8(FileRange(path, 5, 1)[0]), 0x00);
  EXPECT_EQ(tag.TagSize(), oldTag.size());
  // The footer's place is padding now.
  EXPECT_EQ(FileRange(path, oldTag.size() - 10, 10), QByteArray(10, '\0'));
  EXPECT_EQ(FileRange(path, oldTag.size()), audio);

  // A fresh object reads the file again, so these values come from the written bytes and not from
  // what the first object remembers.
  TID3v2Tag again;
  ASSERT_EQ(again.ReadFromFile(path), rc::Success);
  EXPECT_FALSE(again.Footer());
  EXPECT_FALSE(again.ExtendedHeader());
  EXPECT_EQ(again.Title(), "New");
  EXPECT_EQ(again.TagSize(), oldTag.size());
}

TEST(WrittenTag, MemoryBufferIsRewrittenInMemoryLikeAFile) {
  TFixedClusterSize cluster(2048);
  TTempDir dir;
  // The old tag takes 10 + 14 + 10 = 34 bytes and the new one needs 52, so both writes go through
  // the full rewrite.
  const QByteArray oldFile = TID3Builder(3).Text("TIT2", "Old").Padding(10).Build() + test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", oldFile);

  TID3v2Tag fileTag;
  ASSERT_EQ(fileTag.ReadFromFile(path), rc::Success);
  fileTag.SetTitle("A much longer title than before");
  ASSERT_EQ(fileTag.WriteToFile(path), rc::Success);

  QBuffer buffer;
  buffer.setData(oldFile);
  ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
  TID3v2Tag memoryTag;
  ASSERT_EQ(memoryTag.ReadFromStream(buffer), rc::Success);
  memoryTag.SetTitle("A much longer title than before");
  ASSERT_EQ(memoryTag.WriteToStream(buffer), rc::Success);
  // Equal hashes show that stream and file get the same padding and layout. The fixed cluster size
  // is needed for that, as a buffer has no file system of its own.
  EXPECT_EQ(Sha256(buffer.data()), Sha256(TTempDir::Read(path)));

  // And shorter again, written without padding: the buffer shrinks.
  memoryTag.SetUsePadding(false);
  // With padding off the tag isn't written in place, though it would fit. It shrinks to 10 + 10 +
  // 2 = 22 bytes.
  memoryTag.SetTitle("S");
  ASSERT_EQ(memoryTag.WriteToStream(buffer), rc::Success);
  // The buffer must be cut to the new length, or the end of the old audio would remain behind the
  // moved copy.
  EXPECT_EQ(buffer.data().size(), memoryTag.TagSize() + test::RoundTripAudio().size());
  EXPECT_EQ(buffer.data().mid(memoryTag.TagSize()), test::RoundTripAudio());
}

// ---- round trips of every version and layout ----

class RoundTrip : public testing::TestWithParam<test::TRoundTripCase> {};

// Compares the properties and the one picture. The ASSERT guards the access to pictures[0]; it
// leaves just this helper, so the calling test continues after a failure.
void ExpectTag(const TID3v2Tag& tag, const test::TRoundTripExpect& e) {
  EXPECT_EQ(tag.Title(), e.Title);
  EXPECT_EQ(tag.Artist(), e.Artist);
  EXPECT_EQ(tag.Album(), e.Album);
  EXPECT_EQ(tag.Comment(), e.Comment);
  const auto pictures = tag.GetAllPictureFrames();
  ASSERT_EQ(pictures.size(), 1u);
  const TPictureFields fields = pictures[0]->GetPicture();
  EXPECT_TRUE(fields.Ok);
  EXPECT_EQ(fields.Mime, e.Mime);
  EXPECT_EQ(fields.Type, e.PictureType);
  EXPECT_EQ(fields.Description, e.Description);
  EXPECT_EQ(Sha256(fields.Bytes.toByteArray()), Sha256(e.PictureBytes));
}

TEST_P(RoundTrip, ReadChangeWriteReadGivesTheIntendedFramesAndKeepsTheAudio) {
  const test::TRoundTripCase& c = GetParam();
  TFixedClusterSize cluster(4096);
  TTempDir dir;
  test::TRoundTripExpect before;
  // RoundTripTag returns the tag's bytes and fills in what reading them should give.
  const QByteArray oldTag = test::RoundTripTag(c, &before);
  const QByteArray audio = test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", oldTag + audio);

  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  ASSERT_EQ(tag.Version(), c.Version);
  // Checked before the change, so that a failure further down points to the write and not to the
  // first read.
  ExpectTag(tag, before);

  const test::TRoundTripExpect after = test::RoundTripChange(c);
  tag.SetTitle(after.Title);
  tag.SetAlbum(after.Album);
  // The existing picture frame is filled anew rather than deleted and added, so the number of
  // frames stays the same. Artist and comment aren't set here and have to come through the write
  // as they were.
  tag.GetAllPictureFrames()[0]->SetPicture(after.Mime, after.PictureType, after.PictureBytes, after.Description);
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);

  const qint64 size = QFileInfo(path).size();
  // Cases that grow outgrow the old space and get cluster padding; the others must leave file
  // length and tag size alone.
  if (c.Grow) {
    EXPECT_EQ(size, tag.TagSize() + audio.size());
    EXPECT_EQ(size % 4096, 0);  // the file has an ID3v1 tag
  } else {
    EXPECT_EQ(size, oldTag.size() + audio.size()) << "written in place";
    EXPECT_EQ(tag.TagSize(), oldTag.size());
  }
  EXPECT_EQ(Sha256(FileRange(path, tag.TagSize())), Sha256(audio));

  TID3v2Tag reread;
  ASSERT_EQ(reread.ReadFromFile(path), rc::Success);
  EXPECT_EQ(reread.Version(), c.Version);
  // Written plain whatever the read tag had: every reader reads that form.
  EXPECT_FALSE(reread.Unsynchronised());
  EXPECT_EQ(quint8(FileRange(path, 5, 1)[0]), 0x00);
  // In 2.4 a frame can be unsynchronised by itself, so clear header flags wouldn't prove enough.
  for (const auto& frame : reread.Frames()) EXPECT_FALSE(frame->IsUnsynchronised()) << frame->FrameID().constData();
  EXPECT_FALSE(reread.ExtendedHeader());
  EXPECT_FALSE(reread.Footer());
  EXPECT_EQ(reread.TagSize(), tag.TagSize());
  // The five include frames that ExpectTag doesn't look at, so a lost one is noticed here.
  EXPECT_EQ(reread.Frames().size(), 5u);
  ExpectTag(reread, after);
}

TEST_P(RoundTrip, RepeatedWritesAreAFixedPoint) {
  const test::TRoundTripCase& c = GetParam();
  TFixedClusterSize cluster(4096);
  TTempDir dir;
  test::TRoundTripExpect before;
  const QByteArray audio = test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", test::RoundTripTag(c, &before) + audio);
  {
    // The first write is a real change and brings the file into its final form. Its tag object
    // ends with the block, so the rounds below start from the file alone.
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    const test::TRoundTripExpect after = test::RoundTripChange(c);
    tag.GetAllPictureFrames()[0]->SetPicture(after.Mime, after.PictureType, after.PictureBytes, after.Description);
    ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  }
  const QByteArray first = TTempDir::Read(path);
  for (int round = 0; round < 2; ++round) {
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    // ID and content of each frame are taken as one string before the write, to be compared in
    // order with what is read afterwards.
    std::vector<QByteArray> frames;
    for (const auto& f : tag.Frames()) frames.push_back(f->FrameID() + f->Data());
    const qint32 size = tag.TagSize();
    const QDateTime modified = QFileInfo(path).lastModified();
    // The bytes are there already: nothing is written, the file keeps its mtime.
    ASSERT_EQ(tag.WriteToFile(path), rc::NothingToDo);
    EXPECT_EQ(tag.TagSize(), size);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    TID3v2Tag reread;
    ASSERT_EQ(reread.ReadFromFile(path), rc::Success);
    // Has to stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(reread.Frames().size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(reread.Frames()[i]->FrameID() + reread.Frames()[i]->Data(), frames[i]);
    }
    // Same bytes: same tag size, no second tag in front of the audio, same length.
    EXPECT_EQ(Sha256(TTempDir::Read(path)), Sha256(first)) << "round " << round;
    // The audio must begin right behind the tag; a second tag there would show its own "ID3"
    // instead.
    EXPECT_EQ(FileRange(path, reread.TagSize(), 3), audio.left(3));
  }
}

// A tag that is rewritten rather than written in place (no padding, or a
// cluster padding within the in-place slack) is not rewritten again when the
// new tag region is the same bytes: a second run changes nothing.
TEST(RewrittenTag, TheSameBytesAgainAreNotRewritten) {
  TFixedClusterSize cluster(4096);
  const QByteArray audio = test::RoundTripAudio();
  // Without padding the tag is rewritten at its exact size. With 10 bytes there are fewer than the
  // more than 30 needed in place, so the first write pads up to the cluster. With 100 the tag fits
  // in place and is unchanged from the start.
  for (int padding : {0, 10, 100}) {
    SCOPED_TRACE(padding);
    TTempDir dir;
    TID3Builder builder(3);
    builder.Text("TIT2", "Title").Frame("APIC", test::PictureContent(3, "image/jpeg", 3, "", QByteArray(500, 'j')));
    if (padding > 0) builder.Padding(padding);
    const QString path = dir.Write("a.mp3", builder.Build() + audio);
    {
      // The first write may change the padding; what it wrote is the fixed point.
      TID3v2Tag first;
      ASSERT_EQ(first.ReadFromFile(path), rc::Success);
      const TResultCode code = first.WriteToFile(path);
      // Both codes are right for the first write, depending on whether the padding has to change.
      ASSERT_TRUE(code == rc::Success || code == rc::NothingToDo) << int(code);
    }
    const QByteArray before = TTempDir::Read(path);
    // A fixed time far in the past: a write would set the current time, which can't be mistaken
    // for this one even where file times are coarse.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
      QFile f(path);
      // Qt sets a file time just on an open file. The block closes it before the tag reads the
      // same path.
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    EXPECT_EQ(tag.WriteToFile(path), rc::NothingToDo);
    EXPECT_EQ(TTempDir::Read(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
    // A change is still written.
    tag.SetTitle("Other");
    // "Other" is as long as "Title", so the size stays the same: the decision to write has to come
    // from comparing bytes, not lengths.
    EXPECT_EQ(tag.WriteToFile(path), rc::Success);
    EXPECT_NE(TTempDir::Read(path), before);
  }
}

// RoundTrip's two tests run for each case of the list, which the fixture supplies together with
// the names.
INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip, testing::ValuesIn(test::RoundTripCases()),
                         [](const auto& paramInfo) { return test::RoundTripName(paramInfo.param); });

// ---- sizes that a field cannot hold ----

TEST(SizeLimits, Version22FrameOf16MiBIsRefusedAndTheLargestFittingOneWritten) {
  TTempDir dir;
  // The title frame takes 6 + 1 + 5 = 12 bytes, which places the next frame at offset 10 + 12 =
  // 22.
  const QByteArray original = TID3Builder(2).Text("TT2", "Title").Padding(100).Build() + test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", original);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  QByteArray picture(0xFFFFFF - 5, 'p');  // content 1 + 3 + 1 + 1 + picture = 0xFFFFFF + 1
  tag.AddPicture("image/jpeg", 3, picture, "");
  // One more than a 24-bit size field can hold. The sum above is encoding, three-letter format,
  // picture type and the terminator of the empty description, 6 bytes in front of the picture.
  ASSERT_EQ(tag.Frames().back()->Data().size(), 0xFFFFFF + 1);
  {
    test::TErrorCapture errors;
    EXPECT_EQ(tag.WriteToFile(path), rc::SizeOverflow);
    // Stops the test if nothing was reported, because errors[0] is read next.
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_EQ(errors.errors[0].Kind, TErrorKind::FrameTooLarge) << errors.messages[0].toStdString();
    EXPECT_EQ(errors.errors[0].System, QStringLiteral("PIC"));
    EXPECT_EQ(errors.errors[0].Number, 0xFFFFFF + 1);
    // The error carries the size found and the largest size allowed, 0xFFFFFF.
    EXPECT_EQ(errors.errors[0].Number2, 16777215);
  }
  // The refusal must come before the file is touched, and no temporary file may stay in the
  // folder.
  EXPECT_EQ(TTempDir::Read(path), original);
  EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"});

  // One byte less fits the 24-bit size field exactly.
  TID3v2Frame& frame = *tag.Frames().back();
  // The same tag object is used again: a refused write leaves its frames in place, and shortening
  // the content by a byte is enough to make it valid.
  frame.SetData(frame.Data().chopped(1));
  ASSERT_EQ(tag.WriteToFile(path), rc::Success);
  // The size is a plain 24-bit number here, FF FF FF, and not the syncsafe form with 7 bits to the
  // byte.
  EXPECT_EQ(FileRange(path, 10 + 12, 6), QByteArray("PIC\xFF\xFF\xFF", 6));
}

TEST(SizeLimits, Version24FrameAbove256MiBIsRefused) {
  TTempDir dir;
  const QByteArray original = TID3Builder(4).Text("TIT2", "Title").Padding(100).Build() + test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", original);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  // never touched: refused before rendering
  tag.NewFrame("PRIV").SetData(QByteArray(0x10000000, Qt::Uninitialized));
  test::TErrorCapture errors;
  // A 2.4 frame size is syncsafe: 4 x 7 = 28 bits, at most 0x0FFFFFFF. The content of 0x10000000
  // bytes is one too many.
  EXPECT_EQ(tag.WriteToFile(path), rc::SizeOverflow);
  EXPECT_EQ(errors.messages.size(), 1);
  EXPECT_EQ(TTempDir::Read(path), original);
}

TEST(SizeLimits, TagAbove256MiBIsRefused) {
  TTempDir dir;
  const QByteArray original = TID3Builder(3).Text("TIT2", "Title").Build() + test::RoundTripAudio();
  const QString path = dir.Write("a.mp3", original);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  // Five frames sharing one 60 MiB array: 300 MiB of frames, 60 MiB of memory.
  const QByteArray shared(60 << 20, Qt::Uninitialized);
  // One frame of 62 914 560 bytes fits the 32-bit frame size of 2.3, so no single frame is
  // refused. It is the sum, 300 MiB, that goes beyond the 28 bits of the tag header's size.
  for (int i = 0; i < 5; ++i) tag.NewFrame("PRIV").SetData(shared);
  test::TErrorCapture errors;
  EXPECT_EQ(tag.WriteToFile(path), rc::SizeOverflow);
  ASSERT_EQ(errors.messages.size(), 1);
  // The kind tells this case apart from FrameTooLarge: the whole tag is at fault and not one of
  // its frames.
  EXPECT_EQ(errors.errors[0].Kind, TErrorKind::TagTooLarge) << errors.messages[0].toStdString();
  EXPECT_EQ(TTempDir::Read(path), original);
  EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"});
}

}  // namespace
}  // namespace jz
