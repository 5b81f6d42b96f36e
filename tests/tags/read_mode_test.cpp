#include "support/id3_builder.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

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
  EXPECT_EQ(skip.LastRead().PaddingNonZeroCount, full.LastRead().PaddingNonZeroCount);
  EXPECT_EQ(skip.LastRead().PaddingNonZeroOffset, full.LastRead().PaddingNonZeroOffset);
  EXPECT_EQ(skip.LastRead().EndBeyondStream, full.LastRead().EndBeyondStream);
  EXPECT_EQ(skip.LastRead().DeclaredEnd, full.LastRead().DeclaredEnd);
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

// Padding with a non-zero byte at each of the given offsets into it.
QByteArray PaddingWith(int size, std::initializer_list<int> nonZeroAt, char value = '\x01') {
  QByteArray bytes(size, '\0');
  for (int at : nonZeroAt) bytes[at] = value;
  return bytes;
}

// The skipping read takes a large tag region in small blocks and passes over
// the picture bytes: what it finds is what the full read finds, whatever the
// sizes of the pictures, frames and padding around the blocks' edges, and
// when the tag is cut by the end of the stream.
TEST(SkipPictureBodies, SameReadAsTheFullReadAroundTheBlockEdges) {
  const auto texts = [](TID3Builder tag) { return tag.Text("TIT2", "Song").Text("TPE1", "Artist").Text("TALB", "Album"); };
  const auto picture = [](int size, char seed) {
    return PictureContent(3, "image/jpeg", 3, "Front", Picture(size, seed));
  };
  struct Case {
    const char* name;
    QByteArray file;
  };
  const QByteArray withPicture = texts(TID3Builder(3)).Frame("APIC", picture(60000, 9)).Raw(PaddingWith(3000, {})).Build();
  const Case cases[] = {
      {"text frames only, just under the whole read", texts(TID3Builder(3)).Text("TXXX", QString(15000, u'a')).Build()},
      {"text frames only, just over it", texts(TID3Builder(3)).Text("TXXX", QString(17000, u'a')).Padding(500).Build()},
      {"a text frame over many blocks behind a picture",
       TID3Builder(3).Frame("APIC", picture(30000, 1)).Text("USLT", QString(40000, u'l')).Padding(100).Build()},
      {"picture first, large padding with late non-zero bytes",
       TID3Builder(4).Frame("APIC", picture(20000, 2)).Raw(PaddingWith(70000, {65535, 65536, 69999})).Build()},
      {"picture last, non-zero byte right behind it",
       texts(TID3Builder(3)).Frame("APIC", picture(35000, 3)).Raw(PaddingWith(8192, {0})).Build()},
      {"two pictures with a text frame between",
       TID3Builder(3)
           .Frame("APIC", picture(30000, 4))
           .Text("TIT2", "Between")
           .Frame("APIC", PictureContent(3, "image/png", 4, "Back", Picture(30000, 5)))
           .Raw(PaddingWith(100, {50}, '\x80'))
           .Build()},
      {"a picture larger than a read-ahead block", texts(TID3Builder(3)).Frame("APIC", picture(150000, 6)).Padding(10).Build()},
      {"picture frame header on a block edge",
       TID3Builder(3).Text("TXXX", QString(4096 - 10 - 10 - 11 - 10 - 3, u'e')).Frame("APIC", picture(20000, 7)).Padding(5).Build()},
      {"tag cut inside the padding", withPicture.left(withPicture.size() - 1000)},
      {"tag cut inside the picture", withPicture.left(30000)},
      {"tag cut inside the picture, audio-like bytes behind",
       TID3Builder(3).Frame("APIC", picture(20000, 8)).Padding(4).DeclaredSize(40000).Build() + FakeAudio()},
      {"2.4 footer behind a picture", TID3Builder(4).Frame("APIC", picture(25000, 10)).Padding(300).Footer().Build()},
      {"unsynchronised as a whole, non-zero padding",
       TID3Builder(3).Frame("APIC", picture(25000, char(0xFF))).Raw(PaddingWith(20000, {3, 19999}, '\xFF')).Unsynchronise().Build()},
  };
  for (const Case& c : cases) ExpectSameFields(c.file + FakeAudio(), c.name);
}

// The padding check counts every non-zero byte and finds the first, at any
// place in and across the words and blocks it is tested in, in both read
// modes, plain and unsynchronised.
TEST(PaddingCheck, CountsEveryNonZeroByteAndFindsTheFirst) {
  struct Case {
    int size;
    std::vector<int> at;
    char value;
  };
  // The first 10 bytes are read as a would-be frame header, the check
  // starts behind them (a non-zero byte among fewer than 10 before the end
  // would be a cut frame header, so every padding here has at least 10).
  const Case cases[] = {
      {10, {0}, '\x01'},        {10, {9}, '\x80'},            {11, {10}, '\x01'},
      {17, {16}, '\x80'},       {18, {17}, '\x01'},           {19, {18}, '\x7F'},
      {74, {73}, '\x01'},       {75, {74}, '\x80'},           {200, {11, 12, 13, 14, 15, 16, 17, 18}, '\x01'},
      {200, {0, 73, 74, 137, 138, 199}, '\xC0'},             {5000, {4105, 4106, 4107}, '\x01'},
      {70000, {65545, 65546}, '\x01'},                        {70000, {69999}, '\x80'},
      {300, {}, '\x01'},        {100, {30, 50}, '\x80'},      {40, {25}, '\x80'},
      // 0xFF: unsynchronised, a 0x00 is put behind each, which the check drops.
      {20, {12, 13}, '\xFF'},  {100, {0, 50}, '\xFF'},   {70000, {65546, 69999}, '\xFF'},
  };
  for (const Case& c : cases) {
    QByteArray padding(c.size, '\0');
    for (int at : c.at) padding[at] = c.value;
    for (bool unsync : {false, true}) {
      TID3Builder tag(3);
      tag.Text("TIT2", "Song").Raw(padding);
      if (unsync) tag.Unsynchronise();
      QByteArray file = tag.Build() + FakeAudio();
      const qint64 paddingStart = 10 + (file.size() - FakeAudio().size() - 10) - c.size;
      for (TReadMode mode : {TReadMode::Full, TReadMode::SkipPictureBodies}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", first " << (c.at.empty() ? -1 : c.at.front())
                                        << ", unsync " << unsync << ", skip " << (mode != TReadMode::Full));
        QBuffer buffer(&file);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        TID3v2Tag read;
        ASSERT_EQ(read.ReadFromStream(buffer, mode), rc::Success);
        EXPECT_EQ(read.Title(), QStringLiteral("Song"));
        EXPECT_EQ(read.LastRead().PaddingNotZero, !c.at.empty());
        EXPECT_EQ(read.LastRead().PaddingNonZeroCount, qint64(c.at.size()));
        // Nothing else in the tag is 0xFF; other padding bytes need no
        // unsynchronising, so their offsets are the same in both forms.
        if (!c.at.empty()) {
          const qint64 first = c.value == '\xFF' ? file.indexOf('\xFF') : paddingStart + c.at.front();
          EXPECT_EQ(read.LastRead().PaddingNonZeroOffset, first);
        }
        EXPECT_EQ(read.Padding(), c.size);
      }
    }
  }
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
