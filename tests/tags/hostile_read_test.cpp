// Damaged tags: bytes of well-formed and real tags changed at random (a fixed
// seed, so every run is the same). Nothing may crash or over-read, every
// result must be one the reader documents, and memory and file reads agree.

#include "support/error_capture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace jz {
namespace {

using test::FrameBytes;
using test::FrameBytesWithSizeField;
using test::PictureContent;
using test::TextContent;
using test::TID3Builder;

// fromHex skips characters that are not hex digits, so a typing error here gives fewer bytes
// rather than a failure.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Collects the starting points for the damage: four built tags that between them use the three
// versions and their special layouts, then files from the corpus directory.
std::vector<QByteArray> Seeds() {
  std::vector<QByteArray> seeds;
  seeds.push_back(TID3Builder(2)
                      .Frame("TT2", TextContent("title"))
                      .Frame("PIC", PictureContent(2, "PNG", 3, "d", Hex("ff00ffe0ff")))
                      .Padding(16)
                      .Unsynchronise()
                      .Build());
  // Flag 0x20 announces a group byte, here the 7 before the text. Flag 0x80 marks the picture as
  // compressed, though its content is only filler.
  seeds.push_back(TID3Builder(3)
                      .ExtendedHeader(Hex("000000000000"))
                      .Frame("TIT2", QByteArray(1, char(7)) + TextContent("grouped"), 0, 0x20)
                      .Frame("APIC", QByteArray(40, 'z'), 0, 0x80)
                      .Frame("COMM", test::CommentContent("eng", "d", "t", 1))
                      .Padding(32)
                      .Build());
  // Flags 0x43 combine group byte (0x40), unsynchronisation (0x02) and data length indicator
  // (0x01). The APIC size field 0x18C is a plain 396 that reads as 268 when taken as syncsafe, so
  // the choice between the two sizes is exercised too.
  seeds.push_back(TID3Builder(4)
                      .ExtendedHeader(Hex("0100"))
                      .Frame("TIT2", Unsynchronise(Hex("4300000004") + TextContent("x") + Hex("ffe0")), 0, 0x43)
                      .Frame("TPE1", Hex("0000000401fffe41"), 0, 0x01)
                      .Raw(FrameBytesWithSizeField(4, "APIC", 0x0000018C, QByteArray(396, 'p')))
                      .Text("TALB", "after")
                      .Padding(20)
                      .Footer()
                      .Build());
  // Declares 5000 bytes but holds two small frames, so the tag's end lies beyond the stream even
  // before any damage.
  seeds.push_back(TID3Builder(3).Text("TIT2", "a").Text("TPE1", "b").DeclaredSize(5000).Build());
  const QDir corpus(QStringLiteral(JZ_CORPUS_DIR));
  for (const char* name : {"unsynch.id3", "unsynch24.id3", "broken-tenc.id3", "extended-header.mp3", "w000.mp3",
                           "excessive_alloc.mp3"}) {
    QFile f(corpus.filePath(QString::fromLatin1(name)));
    // A corpus file that cannot be opened is passed over. The generator is shared, so the seeds
    // after it then get other edits.
    if (f.open(QIODevice::ReadOnly)) seeds.push_back(f.readAll());
  }
  return seeds;
}

// Works on its own copy and makes one to four edits, then sometimes cuts the end off. An edit can
// hit the same byte twice or write the value already there.
QByteArray Mutate(QByteArray bytes, std::mt19937& rng) {
  if (bytes.isEmpty()) return bytes;
  static const quint8 kInteresting[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x7F, 0x80, 0xFE, 0xFF, 0x40, 0x20, 0x10};
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // Header bytes and frame headers near the start are hit more often.
    const qsizetype span = (rng() % 2) ? std::min<qsizetype>(bytes.size(), 40) : bytes.size();
    // The early return for empty input keeps span above zero; the remainder would otherwise divide
    // by zero.
    const qsizetype at = qsizetype(rng() % quint32(span));
    // Two edits in three take a value from the table, the third a random byte.
    bytes[at] = char((rng() % 3) ? kInteresting[rng() % std::size(kInteresting)] : quint8(rng()));
  }
  // One input in five is cut. The + 1 lets the new length be anything from 0 to the full size, so
  // empty streams occur as well.
  if (rng() % 5 == 0) bytes.truncate(qsizetype(rng() % quint32(bytes.size() + 1)));
  return bytes;
}

TEST(HostileReadTest, RandomlyDamagedTagsReadSafely) {
  test::TErrorCapture errors;
  test::TTempDir dir;
  // The standard fixes the output of mt19937, and the code takes remainders instead of using
  // library distributions, whose results may differ between implementations. Changing the number
  // or order of rng() calls changes every later round.
  std::mt19937 rng(20261220);
  int round = 0;
  for (const QByteArray& seed : Seeds()) {
    for (int i = 0; i < 400; ++i, ++round) {
      // Each round damages the untouched seed again, so edits do not pile up. The buffer reads
      // from this array, which has to outlive it.
      QByteArray bytes = Mutate(seed, rng);
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::ReadOnly);
      TID3v2Tag tag;
      const TResultCode r = tag.ReadFromStream(buffer);
      ASSERT_TRUE(r == rc::Success || r == rc::ReadError || r == rc::NoTag || r == rc::UnsupportedVersion ||
                  r == rc::CompressedTag || r == rc::OtherError)
          << int(r) << " round " << round;
      EXPECT_GE(tag.Padding(), 0);
      qint64 dataBytes = 0;
      for (const auto& f : tag.Frames()) {
        ASSERT_TRUE(IsValidFrameID(f->FrameID()));
        // The getters called after this have their results dropped; they are run only to parse
        // damaged content.
        dataBytes += f->Data().size();
        (void)f->GetText();
        (void)f->GetLanguageText();
        (void)f->GetPicture();
        (void)f->PictureType();
      }
      // Removing unsynchronisation only shortens data, so the frames together can never hold more
      // than the stream did. A larger sum would mean bytes read twice or made up.
      EXPECT_LE(dataBytes, bytes.size()) << "round " << round;
      if (tag.Exists()) {
        EXPECT_GE(tag.TagSize(), 10);
        // A tag that ends exactly at the end of the stream is not beyond it.
        EXPECT_EQ(tag.LastRead().EndBeyondStream, tag.TagSize() > bytes.size());
      }
      // Only 16 of the 400 rounds per seed go through a real file, which keeps the cost of disk
      // access down.
      if (round % 25 == 0) {
        const QString path = dir.Write("m.mp3", bytes);
        TID3v2Tag fromFile;
        EXPECT_EQ(fromFile.ReadFromFile(path), r) << "round " << round;
        ASSERT_EQ(fromFile.Frames().size(), tag.Frames().size()) << "round " << round;
        for (size_t k = 0; k < tag.Frames().size(); ++k) {
          EXPECT_EQ(fromFile.Frames()[k]->Data(), tag.Frames()[k]->Data());
        }
        EXPECT_EQ(fromFile.Padding(), tag.Padding());
      }
    }
  }
}

TEST(HostileReadTest, HugeDeclaredSizesAllocateNothingExtra) {
  // Every kind of declared size at its maximum in a file of about 1 KiB.
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const QByteArray fill(1000, 'f');
  // The largest syncsafe size, 7f7f7f7f, is 2^28 - 1 bytes, just under 256 MiB; a plain ffffffff
  // is just under 4 GiB. Each is set against roughly 1000 bytes of real content.
  const Case cases[] = {
      {"tag 256 MiB", TID3Builder(3).Raw(fill).DeclaredSizeBytes(Hex("7f7f7f7f")).Build()},
      {"tag size bytes FF", TID3Builder(4).Raw(fill).DeclaredSizeBytes(Hex("ffffffff")).Build()},
      {"unsync tag 256 MiB", TID3Builder(3).Raw(FrameBytes(3, "TIT2", "x")).Padding(900).Unsynchronise()
                                 .DeclaredSizeBytes(Hex("7f7f7f7f")).Build()},
      {"2.2 frame 16 MiB", TID3Builder(2).Raw(FrameBytesWithSizeField(2, "TT2", 0xFFFFFF, fill)).Build()},
      {"2.3 frame 4 GiB", TID3Builder(3).Raw(FrameBytesWithSizeField(3, "TIT2", 0xFFFFFFFF, fill)).Build()},
      {"2.4 frame unsync 256 MiB", TID3Builder(4).Raw(FrameBytesWithSizeField(4, "TIT2", 0x7F7F7F7F, fill, 0, 0x02))
                                       .Build()},
      {"2.4 frame plain 4 GiB", TID3Builder(4).Raw(FrameBytesWithSizeField(4, "TIT2", 0xFFFFFFFF, fill)).Build()},
      {"2.3 ext header 4 GiB", TID3Builder(3).ExtendedHeaderRaw(Hex("ffffffff"), Hex("0000")).Raw(fill).Build()},
      {"2.4 ext header 256 MiB", TID3Builder(4).ExtendedHeaderRaw(Hex("7f7f7f7f"), Hex("0100")).Raw(fill).Build()},
  };
  for (const Case& c : cases) {
    // QBuffer takes a pointer to a non-const array, and the cases are const.
    QByteArray bytes = c.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TID3v2Tag tag;
    const TResultCode r = tag.ReadFromStream(buffer);
    // Narrower than the random test above: OtherError, for one, is a failure here.
    EXPECT_TRUE(r == rc::Success || r == rc::ReadError) << c.name << ' ' << int(r);
    qint64 dataBytes = 0;
    for (const auto& f : tag.Frames()) dataBytes += f->Data().size();
    // Bounds the kept data by the real size, not by the declared one.
    EXPECT_LE(dataBytes, bytes.size()) << c.name;
  }
}

}  // namespace
}  // namespace jz
