// Malformed tags in front of audio: a footer flag without a footer, a frame
// header cut by the tag's end, and the cause that a read names when the tag
// may not be written back. A write never touches the audio behind the tag.

#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/tag_write_fixture.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::FileRange;
using test::FrameBytesWithSizeField;
using test::Sha256;
using test::TextContent;
using test::TID3Builder;
using test::TTempDir;

// What lies behind the tags here: MPEG frames and an ID3v1 tag.
QByteArray Audio() { return test::FakeAudio(4) + test::Id3v1Bytes(); }

// Each case is read, written in place, then written again with a tag too large for its room, and
// the bytes behind the tag are compared after both writes. A reader that counted ten bytes for a
// footer that is only announced would report a tag size reaching into the audio, and the first
// write would overwrite its start.
TEST(MalformedTag, FooterFlagWithoutFooterLeavesTheBytesBehindTheTagAlone) {
  struct Case {
    const char* name;
    QByteArray tag;
    QByteArray audio;
    bool footer;
    // With a real footer the expected value is 210, the 200 zero bytes plus the ten bytes the
    // footer takes up.
    qint32 padding;
  };
  // In an ID3v2.4 header, flag 0x10 announces a footer. Here it is set although no footer bytes
  // follow the padding.
  const QByteArray noFooter = TID3Builder(4).Text("TIT2", "Title").Padding(200).HeaderFlags(0x10).Build();
  const QByteArray withFooter = TID3Builder(4).Text("TIT2", "Title").Padding(200).Footer().Build();
  const Case cases[] = {
      {"flag without footer, audio behind", noFooter, Audio(), false, 200},
      {"flag without footer, nothing behind", noFooter, QByteArray(), false, 200},
      {"flag without footer, a 3DI cut short", noFooter, QByteArray("3D"), false, 200},
      {"flag with its footer", withFooter, Audio(), true, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const QString path = dir.Write("a.mp3", c.tag + c.audio);
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    EXPECT_EQ(tag.Footer(), c.footer);
    EXPECT_EQ(tag.TagSize(), c.tag.size());
    EXPECT_EQ(tag.Padding(), c.padding);
    EXPECT_EQ(tag.LastRead().FooterFlagWithoutFooter, !c.footer);
    EXPECT_FALSE(tag.LastRead().EndBeyondStream);
    EXPECT_FALSE(tag.LastRead().PaddingNotZero);
    // The missing footer is noted in LastRead but does not count as an unclean read, so the writes
    // below must go through.
    EXPECT_FALSE(tag.CleanReadProblem().IsError());

    // In place: the tag region is written, the audio behind it stays.
    tag.SetTitle("New");
    ASSERT_EQ(tag.WriteToFile(path), rc::Success);
    // An in-place write keeps the tag's length, so the size of the original tag is still the
    // offset where the audio starts.
    EXPECT_EQ(FileRange(path, c.tag.size()), c.audio);

    // Rewritten with a picture that does not fit: the audio follows the new tag.
    QByteArray picture(4000, 'p');
    // 4000 picture bytes exceed the 200 or 210 bytes of padding, so the tag has to grow and the
    // audio has to move.
    tag.AddPicture("image/jpeg", 3, picture, "Front");
    ASSERT_EQ(tag.WriteToFile(path), rc::Success);
    TID3v2Tag again;
    ASSERT_EQ(again.ReadFromFile(path), rc::Success);
    EXPECT_EQ(again.Title(), "New");
    EXPECT_EQ(again.GetAllPictureFrames().size(), 1u);
    // The audio has moved, so its offset comes from reading the new tag and no longer from c.tag.
    EXPECT_EQ(FileRange(path, again.TagSize()), c.audio);
  }
}

// Seeking past the end of a writable QBuffer fills the gap with zero bytes. A reader that seeks to
// the declared end to look for a footer would therefore enlarge the caller's array, which the
// buffer uses directly.
TEST(MalformedTag, LookingForAFooterBeyondTheEndLeavesAWritableBufferAlone) {
  QByteArray bytes = TID3Builder(4).Text("TIT2", "Title").HeaderFlags(0x10).DeclaredSize(5000).Build();
  const QByteArray before = bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadWrite);
  TID3v2Tag tag;
  EXPECT_EQ(tag.ReadFromStream(buffer), rc::Success);
  EXPECT_FALSE(tag.Footer());
  // The declared size is kept although the buffer is shorter: 10 header bytes + 5000 = 5010.
  EXPECT_EQ(tag.TagSize(), 5010);
  EXPECT_EQ(bytes, before);
}

// Bytes left over after the last frame that are too few for a frame header are padding if all are
// zero. Otherwise they are a damaged frame: the read reports an error and the tag may not be
// written back.
TEST(MalformedTag, FrameHeaderCutByTheTagsEndIsAReadErrorAndNotWrittenOver) {
  struct Case {
    const char* name;
    QByteArray tag;
    TResultCode result;
    qint32 padding;  // for a clean read
  };
  // A frame header takes ten bytes in 2.3 and 2.4 but six in 2.2, so five bytes are too few there
  // as well. The 2.4 case with nine zero bytes expects 19, because the footer's ten bytes count as
  // padding.
  const Case cases[] = {
      {"2.3 header of 5 bytes", TID3Builder(3).Text("TIT2", "Title").Raw("TPE1\x00").Build(), rc::ReadError, 0},
      {"2.3 identifier of 3 bytes", TID3Builder(3).Text("TIT2", "Title").Raw("TPE").Build(), rc::ReadError, 0},
      {"2.3 one stray byte", TID3Builder(3).Text("TIT2", "Title").Raw("\x01").Build(), rc::ReadError, 0},
      {"2.2 header of 5 bytes", TID3Builder(2).Text("TT2", "Title").Raw(QByteArray("TP1\0\0", 5)).Build(),
       rc::ReadError, 0},
      {"2.4 header cut by the footer",
       TID3Builder(4).Text("TIT2", "Title").Raw(QByteArray("TALB\0\0\0", 7)).Footer().Build(), rc::ReadError, 0},
      {"2.3 unsynchronised tag",
       TID3Builder(3).Text("TIT2", "Title").Raw(QByteArray("TPE1\0\0", 6)).Unsynchronise().Build(), rc::ReadError, 0},
      {"2.3 nine zero bytes", TID3Builder(3).Text("TIT2", "Title").Padding(9).Build(), rc::Success, 9},
      {"2.3 one zero byte", TID3Builder(3).Text("TIT2", "Title").Padding(1).Build(), rc::Success, 1},
      {"2.2 five zero bytes", TID3Builder(2).Text("TT2", "Title").Padding(5).Build(), rc::Success, 5},
      {"2.4 nine zero bytes before the footer", TID3Builder(4).Text("TIT2", "Title").Padding(9).Footer().Build(),
       rc::Success, 19},
      {"2.3 unsynchronised, nine zero bytes", TID3Builder(3).Text("TIT2", "Title").Padding(9).Unsynchronise().Build(),
       rc::Success, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const QByteArray file = c.tag + Audio();
    const QString path = dir.Write("a.mp3", file);
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), c.result);
    // The frame in front of the damage is kept and readable even when the read as a whole fails.
    ASSERT_EQ(tag.Frames().size(), 1u);
    EXPECT_EQ(tag.Title(), "Title");
    tag.SetTitle("New title");
    if (c.result != rc::Success) {
      EXPECT_EQ(tag.WriteToFile(path), rc::NotReadCleanly);
      // The refusal must come before anything is written, so the whole file is compared and not
      // just the audio.
      EXPECT_EQ(Sha256(TTempDir::Read(path)), Sha256(file));
      continue;
    }
    EXPECT_EQ(tag.Padding(), c.padding);
    EXPECT_TRUE(tag.UsePadding());
    EXPECT_FALSE(tag.LastRead().PaddingNotZero);
    // "New title" is four characters longer than "Title". With one byte of padding that cannot
    // fit, so this write also covers a tag that has to grow.
    ASSERT_EQ(tag.WriteToFile(path), rc::Success);
    TID3v2Tag again;
    ASSERT_EQ(again.ReadFromFile(path), rc::Success);
    EXPECT_EQ(again.Title(), "New title");
    EXPECT_EQ(FileRange(path, again.TagSize()), Audio());
  }
}

TEST(MalformedTag, CleanReadProblemNamesTheCause) {
  test::TErrorCapture errors;
  const QByteArray title = test::FrameBytes(3, "TIT2", TextContent("Title"));  // 16 bytes, at offset 10
  // Padding of which 3 bytes are not zero, the first 20 bytes into it.
  const QByteArray dirtyPadding =
      TID3Builder(3).Raw(title).Raw(QByteArray(20, '\0') + QByteArray("ab\0c", 4)).Padding(30).Build();
  // Unsynchronised: the offset is the file's, FF 00 pairs before it counted.
  const QByteArray unsync = TID3Builder(3)
                                .Frame("PRIV", QByteArray::fromHex("ffe0ffe0ff00"))
                                .Raw(QByteArray(7, '\0') + "Z")
                                .Padding(12)
                                .Unsynchronise()
                                .Build();
  // Without unsynchronisation Z would stand at 33: tag header 10, frame header 10, content 6,
  // zeros 7. A zero byte inserted behind each of the three FF bytes moves it to 36, and that file
  // offset is what the problem must name.
  ASSERT_GT(unsync.indexOf('Z'), 10 + 10 + 6 + 7);
  struct Case {
    const char* name;
    QByteArray bytes;
    TResultCode result;
    TCoreError problem;  // its Path left empty: the file's path, or none when read from memory
  };
  // For padding the two numbers are the offset of the first nonzero byte and how many there are,
  // for a tag beyond the file its declared end and the file's size. For a failed read the first is
  // the offset where the failing part starts.
  const auto problem = [](TErrorKind kind, qint64 number, qint64 number2) {
    return TCoreError(kind).WithNumber(number, number2);
  };
  // The title frame ends at 10 + 16 = 26, where the damaged frames start; the dirty padding begins
  // there too, so its first nonzero byte is at 26 + 20 = 46. The frame that runs into the footer
  // claims 12 bytes and has 2, and the footer's ten make up exactly the rest, so only a reader
  // that stops before the footer notices.
  const Case cases[] = {
      {"clean", TID3Builder(3).Raw(title).Padding(100).Build() + Audio(), rc::Success, TCoreError()},
      {"no tag", Audio(), rc::NoTag, TCoreError()},
      {"empty file", QByteArray(), rc::NoTag, TCoreError()},
      {"padding with data", dirtyPadding + Audio(), rc::Success,
       problem(TErrorKind::TagPaddingNotZero, 46, 3)},
      {"unsynchronised padding with data", unsync + Audio(), rc::Success,
       problem(TErrorKind::TagPaddingNotZero, unsync.indexOf('Z'), 1)},
      {"declared end beyond the file", TID3Builder(3).Raw(title).DeclaredSize(5000).Build(), rc::Success,
       problem(TErrorKind::TagEndBeyondFile, 5010, 26)},
      {"frame content past the tag's end",
       TID3Builder(3).Raw(title).Raw(FrameBytesWithSizeField(3, "TCON", 50, "ab")).Padding(10).Build() + Audio(),
       rc::ReadError, problem(TErrorKind::TagReadFailed, 26, 6)},
      {"frame content running into the footer",
       TID3Builder(4).Raw(test::FrameBytes(4, "TIT2", TextContent("Title")))
               .Raw(FrameBytesWithSizeField(4, "TCON", 12, "ab"))
               .Footer()
               .Build() +
           Audio(),
       rc::ReadError, problem(TErrorKind::TagReadFailed, 26, 6)},
      {"frame header cut by the tag's end", TID3Builder(3).Raw(title).Raw("TPE1\x01").Build() + Audio(), rc::ReadError,
       problem(TErrorKind::TagReadFailed, 26, 6)},
      {"malformed frame", TID3Builder(3).Raw(title).Frame("TPE1", "", 0, 0x20).Build() + Audio(), rc::OtherError,
       problem(TErrorKind::TagReadFailed, 26, 12)},
      {"extended header past the tag's end",
       TID3Builder(3).ExtendedHeaderRaw(test::BigEndian32(0xFFFFFFF0), QByteArray(2, '\0')).Padding(20).Build() +
           Audio(),
       rc::ReadError, problem(TErrorKind::TagReadFailed, 10, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const QString path = dir.Write("a.mp3", c.bytes);
    TID3v2Tag tag;
    EXPECT_EQ(tag.ReadFromFile(path), c.result);
    TCoreError expected = c.problem;
    // A clean result carries no path, so the path is added only where a problem is expected.
    if (expected.IsError()) expected.Path = path;
    EXPECT_EQ(tag.CleanReadProblem().DebugString(), expected.DebugString());
    // The same from memory.
    QByteArray copy = c.bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // A separate object makes sure that nothing from the file read, its path above all, shows up
    // in the result from memory.
    TID3v2Tag fromMemory;
    EXPECT_EQ(fromMemory.ReadFromStream(buffer), c.result);
    EXPECT_EQ(fromMemory.CleanReadProblem().DebugString(), c.problem.DebugString());
  }
}

}  // namespace
}  // namespace jz
