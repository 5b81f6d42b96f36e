#include "support/id3_builder.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::FakeAudio;
using test::PictureContent;
using test::TID3Builder;
using test::TTempDir;

QByteArray Picture(int size, char seed) { return test::PatternBytes(size, seed); }

struct TPictureSeen {
  bool Ok = false;
  QByteArray Mime;
  int Type = -1;
  QString Description;
  qint64 Size = 0;  // the picture bytes, there or skipped
};

TPictureSeen See(const TID3v2Frame& frame) {
  const TPictureFields fields = frame.GetPicture();
  TPictureSeen seen;
  seen.Ok = fields.Ok;
  seen.Mime = fields.Mime;
  seen.Type = fields.Type;
  seen.Description = fields.Description;
  seen.Size = fields.Bytes.size() + frame.SkippedPictureBytes();
  return seen;
}

// Reads bytes in both modes and checks that the skipping read holds the same
// frames, fields and sizes, its pictures without their bytes.
void ExpectSameFields(const QByteArray& file, const char* name) {
  SCOPED_TRACE(name);
  QByteArray a = file, b = file;
  QBuffer fullBuffer(&a), skipBuffer(&b);
  ASSERT_TRUE(fullBuffer.open(QIODevice::ReadOnly));
  ASSERT_TRUE(skipBuffer.open(QIODevice::ReadOnly));
  TID3v2Tag full, skip;
  const TResultCode fullCode = full.ReadFromStream(fullBuffer);
  EXPECT_EQ(skip.ReadFromStream(skipBuffer, TReadMode::SkipPictureBodies), fullCode);
  EXPECT_EQ(skip.TagSize(), full.TagSize());
  EXPECT_EQ(skip.Padding(), full.Padding());
  EXPECT_EQ(skip.LastRead().PaddingNotZero, full.LastRead().PaddingNotZero);
  EXPECT_EQ(skip.LastRead().ReadEndOffset, full.LastRead().ReadEndOffset);
  ASSERT_EQ(skip.Frames().size(), full.Frames().size());
  for (size_t i = 0; i < full.Frames().size(); ++i) {
    const TID3v2Frame& f = *full.Frames()[i];
    const TID3v2Frame& s = *skip.Frames()[i];
    EXPECT_EQ(s.FrameID(), f.FrameID()) << i;
    EXPECT_EQ(s.Header(), f.Header()) << i;
    EXPECT_EQ(f.SkippedPictureBytes(), 0) << i;
    if (!f.IsPictureFrame()) {
      EXPECT_EQ(s.Data(), f.Data()) << i;
      continue;
    }
    const TPictureSeen fs = See(f), ss = See(s);
    EXPECT_EQ(ss.Ok, fs.Ok) << i;
    EXPECT_EQ(ss.Mime, fs.Mime) << i;
    EXPECT_EQ(ss.Type, fs.Type) << i;
    EXPECT_EQ(ss.Description, fs.Description) << i;
    EXPECT_EQ(ss.Size, fs.Size) << i;
    EXPECT_EQ(s.Data().size() + s.SkippedPictureBytes(), f.Data().size()) << i;
    EXPECT_TRUE(f.Data().startsWith(s.Data())) << i;
  }
}

TEST(SkipPictureBodies, ReadsTheSameFieldsWithoutThePictureBytes) {
  const QString longDescription(700, QChar(u'\u00e9'));  // beyond the first bytes read
  const QByteArray big = Picture(200000, 1);
  struct Case {
    const char* name;
    QByteArray file;
  };
  const Case cases[] = {
      {"2.3 pictures between texts",
       TID3Builder(3)
               .Text("TIT2", "Song")
               .Frame("APIC", PictureContent(3, "image/jpeg", 3, "Front", big))
               .Text("TALB", "Album")
               .Frame("APIC", PictureContent(3, "image/png", 4, "Back", Picture(300, 2), 1))
               .Padding(100)
               .Build() +
           FakeAudio()},
      {"2.2", TID3Builder(2).Frame("PIC", PictureContent(2, "JPG", 3, "x", Picture(5000, 3))).Padding(10).Build()},
      {"2.4 utf-8 and utf-16be",
       TID3Builder(4)
           .Frame("APIC", PictureContent(4, "image/jpeg", 3, "\u00e4", Picture(70000, 4), 3))
           .Frame("APIC", PictureContent(4, "image/jpeg", 6, "B", Picture(9, 5), 2))
           .Build()},
      {"long description", TID3Builder(3).Frame("APIC", PictureContent(3, "m", 3, longDescription, big, 1)).Build()},
      {"no picture bytes", TID3Builder(3).Frame("APIC", PictureContent(3, "image/png", 3, "d", {})).Build()},
      {"no description terminator", TID3Builder(3).Frame("APIC", QByteArray("\0image/png\0\3abc", 14)).Build()},
      {"tag unsynchronised as a whole",
       TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 3, "u", Picture(3000, char(0xFF)))).Unsynchronise()
           .Build()},
      {"picture cut by the end of the data",
       TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 3, "cut", big)).Build().left(5000)},
      {"picture frame running into padding",
       TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 3, "f", Picture(40, 6))).Padding(20).Build()},
  };
  for (const Case& c : cases) ExpectSameFields(c.file, c.name);
}

TEST(SkipPictureBodies, PictureBytesAreNotInMemory) {
  const QByteArray file =
      TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 3, "Front", Picture(1 << 20, 7))).Build();
  QByteArray bytes = file;
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromStream(buffer, TReadMode::SkipPictureBodies), rc::Success);
  ASSERT_EQ(tag.Frames().size(), 1u);
  const TID3v2Frame& frame = *tag.Frames()[0];
  EXPECT_EQ(frame.Data().size(), PictureContent(3, "image/jpeg", 3, "Front", {}).size());
  EXPECT_EQ(frame.SkippedPictureBytes(), 1 << 20);
  const TPictureFields fields = frame.GetPicture();
  EXPECT_TRUE(fields.Ok);
  EXPECT_EQ(fields.Description, QStringLiteral("Front"));
  EXPECT_TRUE(fields.Bytes.isEmpty());
  EXPECT_EQ(frame.PictureType(), 3);
}

TEST(SkipPictureBodies, TagReadSoIsNeverWritten) {
  TTempDir dir;
  const QByteArray file =
      TID3Builder(3).Frame("APIC", PictureContent(3, "image/jpeg", 3, "Front", Picture(5000, 8))).Padding(200).Build() +
      FakeAudio();
  const QString path = dir.Write("a.mp3", file);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path, TReadMode::SkipPictureBodies), rc::Success);
  EXPECT_EQ(tag.CleanReadProblem().Kind, TErrorKind::TagReadWithoutPictures);
  tag.SetTitle(QStringLiteral("New"));
  EXPECT_EQ(tag.WriteToFile(path), rc::NotReadCleanly);
  EXPECT_EQ(tag.WriteProblem().Kind, TErrorKind::TagReadWithoutPictures);
  EXPECT_EQ(TTempDir::Read(path), file);

  QByteArray bytes = file;
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
  TID3v2Tag fromStream;
  ASSERT_EQ(fromStream.ReadFromStream(buffer, TReadMode::SkipPictureBodies), rc::Success);
  EXPECT_EQ(fromStream.WriteToStream(buffer), rc::NotReadCleanly);
  EXPECT_EQ(bytes, file);

  // A full read of the same file writes again.
  TID3v2Tag again;
  ASSERT_EQ(again.ReadFromFile(path), rc::Success);
  again.SetTitle(QStringLiteral("New"));
  EXPECT_EQ(again.WriteToFile(path), rc::Success);
}

}  // namespace
}  // namespace jz
