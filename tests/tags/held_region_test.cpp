// A read from a file holds the tag region it read; a later read from that
// region must be the file's read, and must not be made once the file has
// changed. A write that would put back exactly the held region writes
// nothing.

#include "support/id3_builder.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz {
namespace {

using test::FakeAudio;
using test::PatternBytes;
using test::PictureContent;
using test::TID3Builder;
using test::TTempDir;

// The read without a held region: frame by frame from the descriptor.
TResultCode ReadPlain(const QString& path, TID3v2Tag& tag) {
  // The open and fstat checks are EXPECT rather than ASSERT because a fatal assertion can only be
  // used in a function that returns void.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  EXPECT_GE(fd, 0);
  struct stat info {};
  EXPECT_EQ(::fstat(fd, &info), 0);
  // Called this way the read leaves LastRead().Region empty, which the caller checks, so the
  // result can serve as the reference for the reads that do hold a region.
  const TResultCode code = tag.ReadFromDescriptor(fd, info, path, TReadMode::Full, false);
  ::close(fd);
  return code;
}

// Compares what two reads found, not how they got there: Region, FromFile and Path are left out,
// since a plain read and one from a region may differ in them. The tests check those apart.
void ExpectSameRead(const TID3v2Tag& a, TResultCode codeA, const TID3v2Tag& b, TResultCode codeB) {
  EXPECT_EQ(codeA, codeB);
  EXPECT_EQ(a.Exists(), b.Exists());
  EXPECT_EQ(a.Version(), b.Version());
  EXPECT_EQ(a.TagSize(), b.TagSize());
  EXPECT_EQ(a.Padding(), b.Padding());
  EXPECT_EQ(a.Footer(), b.Footer());
  EXPECT_EQ(a.UsePadding(), b.UsePadding());
  EXPECT_EQ(a.LastRead().EndBeyondStream, b.LastRead().EndBeyondStream);
  EXPECT_EQ(a.LastRead().PaddingNotZero, b.LastRead().PaddingNotZero);
  EXPECT_EQ(a.LastRead().ReadEndOffset, b.LastRead().ReadEndOffset);
  EXPECT_EQ(a.LastRead().FooterFlagWithoutFooter, b.LastRead().FooterFlagWithoutFooter);
  EXPECT_TRUE(a.LastRead().Identity.Unchanged(b.LastRead().Identity));
  EXPECT_EQ(a.CleanReadProblem(), b.CleanReadProblem());
  // Fatal, because the loop below indexes both lists by the size of the first. It leaves only this
  // helper; the calling test goes on.
  ASSERT_EQ(a.Frames().size(), b.Frames().size());
  for (size_t i = 0; i < a.Frames().size(); ++i) {
    EXPECT_EQ(a.Frames()[i]->Header(), b.Frames()[i]->Header()) << i;
    EXPECT_EQ(a.Frames()[i]->Data(), b.Frames()[i]->Data()) << i;
  }
}

// Reads each file three ways and compares: frame by frame from the descriptor as the reference,
// then through ReadFromFile, which keeps the region, then from that region alone.
TEST(HeldRegion, ReadsFromTheRegionAreTheFilesReads) {
  struct Case {
    const char* name;
    QByteArray file;
  };
  const QByteArray cover = PatternBytes(30000, 3);
  const Case cases[] = {
      {"2.3 with padding",
       TID3Builder(3).Text("TIT2", "Song").Frame("APIC", PictureContent(3, "image/jpeg", 3, "d", cover)).Padding(4000)
               .Build() +
           FakeAudio()},
      {"2.4 with a footer",
       TID3Builder(4).Text("TIT2", "Song").Padding(30).Footer().Build() + FakeAudio()},
      {"2.4 footer flag without a footer",
       TID3Builder(4).Text("TIT2", "Song").HeaderFlags(0x10).Build() + FakeAudio()},
      {"unsynchronised as a whole",
       TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 3, "u", PatternBytes(3000, char(0xFF))))
               .Unsynchronise()
               .Build() +
           FakeAudio()},
      {"extended header", TID3Builder(3).ExtendedHeader(QByteArray(6, '\0')).Text("TALB", "A").Padding(50).Build()},
      {"declared end beyond the file", TID3Builder(3).Text("TIT2", "Cut").Padding(5000).Build().left(300)},
      {"padding holding data", TID3Builder(3).Text("TIT2", "P").Raw(QByteArray(20, '\0') + "junk").Build()},
      {"no tag", FakeAudio()},
      {"only a header", TID3Builder(3).Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const QString path = dir.Write("a.mp3", c.file);
    TID3v2Tag plain;
    const TResultCode plainCode = ReadPlain(path, plain);
    EXPECT_FALSE(plain.LastRead().Region);

    TID3v2Tag held;
    const TResultCode heldCode = held.ReadFromFile(path);
    ExpectSameRead(held, heldCode, plain, plainCode);
    const std::shared_ptr<const TTagRegion> region = held.LastRead().Region;
    // A region is held exactly when a tag was found, so also for a bare header and for a tag cut
    // off by the end of the file.
    EXPECT_EQ(bool(region), plain.Exists());
    if (!region) continue;
    EXPECT_EQ(region->Path, path);
    // The region stops where the file does. The tag cut to 300 bytes declares more than 5000, so
    // its TagEnd is 300, not TagSize().
    EXPECT_EQ(region->TagEnd, std::min<qint64>(plain.TagSize(), c.file.size()));

    TID3v2Tag again;
    // Starts as an error, so a read that returned true without setting the code would not pass for
    // a successful one.
    TResultCode againCode = rc::OtherError;
    // The return value says only whether the region could be used; the outcome of the read itself
    // comes back through againCode.
    ASSERT_TRUE(again.ReadFromRegion(region, TReadMode::Full, againCode));
    ExpectSameRead(again, againCode, plain, plainCode);
    // A read from the region counts as a read of the file: it carries the same path and origin, as
    // later code would expect from ReadFromFile.
    EXPECT_TRUE(again.LastRead().FromFile);
    EXPECT_EQ(again.LastRead().Path, path);
  }
}

TEST(HeldRegion, NotReadOnceTheFileHasChangedOrWhenItFallsShort) {
  TTempDir dir;
  const QByteArray file = TID3Builder(3).Text("TIT2", "Song").Padding(100).Build() + FakeAudio();
  const QString path = dir.Write("a.mp3", file);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  // Shared ownership keeps the region usable by itself, apart from the tag that read it.
  const std::shared_ptr<const TTagRegion> region = tag.LastRead().Region;
  ASSERT_TRUE(region);

  // Bytes cut short: the read would need more than the region holds.
  auto cut = std::make_shared<TTagRegion>(*region);
  // 15 bytes hold the 10-byte tag header and half of the first frame's header. Path and identity
  // are copied unchanged, so only the lack of bytes can make the read refuse, and the original
  // region stays whole for the checks below.
  cut->Bytes = region->Bytes.left(15);
  TID3v2Tag fromCut;
  TResultCode code = rc::Success;
  // A refused read must leave the tag as if nothing had been read, so that the caller can fall
  // back to reading the file.
  EXPECT_FALSE(fromCut.ReadFromRegion(cut, TReadMode::Full, code));
  EXPECT_TRUE(fromCut.Frames().empty());
  EXPECT_FALSE(fromCut.LastRead().FromFile);

  // Another writer changed the file: its identity is no longer the read's.
  dir.Write("a.mp3", TID3Builder(3).Text("TIT2", "Other").Padding(100).Build() + FakeAudio());
  // The new title is longer than the old one, so the file's size changes as well; the check does
  // not hang on the resolution of its timestamps.
  TID3v2Tag stale;
  EXPECT_FALSE(stale.ReadFromRegion(region, TReadMode::Full, code));
  EXPECT_FALSE(stale.LastRead().FromFile);
  // Gone altogether.
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_FALSE(stale.ReadFromRegion(region, TReadMode::Full, code));
}

TEST(HeldRegion, AWriteOfTheSameBytesOpensNothingAndOneOfOthersWrites) {
  TTempDir dir;
  // Runs without and with padding, because the longer title written below needs more room than the
  // first tag has, while 2000 spare bytes could take it up.
  for (const int padding : {0, 2000}) {
    SCOPED_TRACE(padding);
    const QByteArray file =
        TID3Builder(3).Text("TIT2", "Song").Frame("APIC", PictureContent(3, "image/jpeg", 3, "", PatternBytes(5000, 1)))
            .Padding(padding)
            .Build() +
        FakeAudio();
    const QString path = dir.Write("a.mp3", file);
    TID3v2Tag tag;
    ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
    ASSERT_TRUE(tag.LastRead().Region);
    // NothingToDo, not Success, tells the caller that the tag rendered to the same bytes as the
    // held region.
    EXPECT_EQ(tag.WriteToFile(path), rc::NothingToDo);
    EXPECT_EQ(TTempDir::Read(path), file);

    // A changed text is written, and the written tag holds no region.
    tag.SetTitle(QStringLiteral("Another"));
    EXPECT_EQ(tag.WriteToFile(path), rc::Success);
    // The bytes held from the read no longer match the file after a write; keeping them would let
    // a later write be compared with stale content.
    EXPECT_FALSE(tag.LastRead().Region);
    TID3v2Tag back;
    ASSERT_EQ(back.ReadFromFile(path), rc::Success);
    EXPECT_EQ(back.Title(), QStringLiteral("Another"));
  }
}

}  // namespace
}  // namespace jz
