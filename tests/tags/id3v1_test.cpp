#include "tags/id3v1_tag.h"

#include "support/error_capture.h"
#include "support/fault_device.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace jz {
namespace {

// A 128-byte ID3v1 record; fields are padded with the given byte.
struct TRecord {
  QByteArray id = "TAG";
  QByteArray title, artist, album, year, comment;
  char titlePad = '\0', artistPad = '\0';
  int byte125 = -1, byte126 = -1;  // -1: leave the comment's bytes
  quint8 genre = 255;

  QByteArray Bytes() const {
    auto field = [](QByteArray v, int n, char pad) {
      v = v.left(n);
      return v + QByteArray(n - v.size(), pad);
    };
    QByteArray r = id.left(3) + field(title, 30, titlePad) + field(artist, 30, artistPad) + field(album, 30, '\0') +
                   field(year, 4, '\0') + field(comment, 30, '\0');
    if (byte125 >= 0) r[125] = char(byte125);
    if (byte126 >= 0) r[126] = char(byte126);
    r.append(char(genre));
    return r;
  }
};

struct TRead {
  TResultCode result;
  std::unique_ptr<TID3v1Tag> tag = std::make_unique<TID3v1Tag>();
};

TRead Read(const QByteArray& bytes) {
  TRead r;
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
  r.result = r.tag->ReadFromStream(buffer);
  return r;
}

TRecord SongRecord() {
  TRecord r;
  r.title = "Song";
  r.artist = "Band";
  r.artistPad = ' ';
  r.year = "1999";
  r.comment = "abcdefghijklmnopqrstuvwxyz01";  // 28 characters
  r.byte125 = 0;
  r.byte126 = 7;
  r.genre = 17;
  return r;
}

TEST(Id3v1, Version11Record) {
  const TRead r = Read(QByteArray(5000, 'x') + SongRecord().Bytes());
  ASSERT_EQ(r.result, rc::Success);
  EXPECT_TRUE(r.tag->Exists);
  EXPECT_TRUE(r.tag->IsVersion11);
  EXPECT_EQ(r.tag->Title(), "Song");
  EXPECT_EQ(r.tag->Artist(), "Band");
  EXPECT_EQ(r.tag->Track(), "7");
  EXPECT_EQ(r.tag->Genre(), "Rock");
  EXPECT_EQ(r.tag->Year(), QByteArray("1999"));
  EXPECT_EQ(r.tag->Comment(), "abcdefghijklmnopqrstuvwxyz01");
  EXPECT_EQ(r.tag->Album(), "");
}

TEST(Id3v1, Version10RecordKeepsAllThirtyCommentBytes) {
  TRecord rec = SongRecord();
  rec.byte126 = 0;
  TRead r = Read(rec.Bytes());
  ASSERT_EQ(r.result, rc::Success);
  EXPECT_FALSE(r.tag->IsVersion11);
  EXPECT_EQ(r.tag->Track(), "0");
  EXPECT_EQ(r.tag->Comment(), "abcdefghijklmnopqrstuvwxyz01");
  // A full 30-byte comment with a non-zero byte 125 is ID3v1.0 too.
  rec.comment = "abcdefghijklmnopqrstuvwxyz0123";
  rec.byte125 = rec.byte126 = -1;
  r = Read(rec.Bytes());
  EXPECT_FALSE(r.tag->IsVersion11);
  EXPECT_EQ(r.tag->Comment(), "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(r.tag->Track(), "0");
}

TEST(Id3v1, TrackIsDecimalWithoutLeadingZeros) {
  TRecord rec = SongRecord();
  rec.byte126 = 255;
  EXPECT_EQ(Read(rec.Bytes()).tag->Track(), "255");
  EXPECT_EQ(Read(rec.Bytes()).tag->TrackNumber(), 255);
}

struct TGenreCase {
  int number;
  const char* name;
};

class Id3v1GenreTest : public ::testing::TestWithParam<TGenreCase> {};

TEST_P(Id3v1GenreTest, Name) {
  TRecord rec = SongRecord();
  rec.genre = quint8(GetParam().number);
  EXPECT_EQ(Read(rec.Bytes()).tag->Genre(), QString::fromUtf8(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Table, Id3v1GenreTest,
                         ::testing::Values(TGenreCase{0, "Blues"}, TGenreCase{17, "Rock"}, TGenreCase{79, "Hard Rock"},
                                           TGenreCase{80, "Folk"}, TGenreCase{125, "Dance Hall"},
                                           TGenreCase{126, ""},  // the list holds "Goa" here
                                           TGenreCase{147, ""}, TGenreCase{148, ""}, TGenreCase{255, ""}));

TEST(Id3v1, NoTagGivesClearValues) {
  const TRead r = Read(QByteArray(4000, 'a'));
  EXPECT_EQ(r.result, rc::NoTag);
  EXPECT_FALSE(r.tag->Exists);
  EXPECT_FALSE(r.tag->IsVersion11);
  EXPECT_EQ(r.tag->Title(), "");
  EXPECT_EQ(r.tag->Artist(), "");
  EXPECT_EQ(r.tag->Album(), "");
  EXPECT_EQ(r.tag->Comment(), "");
  EXPECT_EQ(r.tag->Track(), "0");
  EXPECT_EQ(r.tag->Year(), QByteArray(4, '\0'));
  EXPECT_EQ(r.tag->Genre(), "Blues");  // genre number 0; callers test Exists first
}

// Streams of every short size, and sizes around the record's length.
TEST(Id3v1, StreamSizes) {
  const QByteArray rec = SongRecord().Bytes();
  for (int n = 0; n <= 10; ++n) {
    const TRead r = Read(rec.left(n));
    EXPECT_EQ(r.result, rc::ReadError) << n;
    EXPECT_FALSE(r.tag->Exists) << n;
  }
  EXPECT_EQ(Read(QByteArray(100, 'T')).result, rc::ReadError);
  EXPECT_EQ(Read(rec.left(127)).result, rc::ReadError);
  EXPECT_EQ(Read(rec.right(127)).result, rc::ReadError);
  EXPECT_EQ(Read(rec).result, rc::Success);
  EXPECT_EQ(Read("x" + rec).result, rc::Success);
  // 129 bytes with the record at the start: its last 128 bytes are no tag.
  EXPECT_EQ(Read(rec + "x").result, rc::NoTag);
  // A size the caller knows stands for the stream's own: the tag is the 128
  // bytes before it.
  QByteArray longer = rec + "x";
  QBuffer buffer(&longer);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  TID3v1Tag tag;
  EXPECT_EQ(tag.ReadFromStream(buffer, rec.size()), rc::Success);
  EXPECT_EQ(tag.Title(), "Song");
  EXPECT_EQ(tag.ReadFromStream(buffer, 127), rc::ReadError);
}

TEST(Id3v1, IdentifierIsExact) {
  for (const char* id : {"tag", "Tag", "TAg", "TA\0", " TA"}) {
    TRecord rec = SongRecord();
    rec.id = QByteArray(id, 3);
    const TRead r = Read(rec.Bytes());
    EXPECT_EQ(r.result, rc::NoTag) << id;
    EXPECT_FALSE(r.tag->Exists);
    EXPECT_EQ(r.tag->Title(), "");
  }
}

// "TAG" somewhere else inside the last 128 bytes is not a tag; "TAG" at their
// start is taken as one, whatever follows (audio that happens to hold it).
TEST(Id3v1, TagByChance) {
  QByteArray audio(1000, char(0x55));
  audio.replace(1000 - 100, 3, "TAG");
  EXPECT_EQ(Read(audio).result, rc::NoTag);
  QByteArray chance(1000, char(0x55));
  chance.replace(1000 - 128, 3, "TAG");
  const TRead r = Read(chance);
  EXPECT_EQ(r.result, rc::Success);
  EXPECT_TRUE(r.tag->Exists);
  EXPECT_TRUE(r.tag->IsVersion11 == false);
  EXPECT_EQ(r.tag->Title(), QString(30, QChar(0x55)));
  EXPECT_EQ(r.tag->Genre(), "Bebob");  // genre number 0x55 = 85
}

TEST(Id3v1, TextDecodingAndTrimming) {
  TRecord rec = SongRecord();
  rec.title = "abcdefghijklmnopqrstuvwxyzABCD";  // fills all 30 bytes
  rec.artist = QByteArray("  A\0B \t", 7);        // inner NUL stays, controls and blanks trimmed
  rec.album = "\x80 caf\xE9 \x9C";                // Windows-1252
  const TRead r = Read(rec.Bytes());
  EXPECT_EQ(r.tag->Title(), "abcdefghijklmnopqrstuvwxyzABCD");
  EXPECT_EQ(r.tag->Artist(), QString::fromUtf8("A\0B", 3));
  EXPECT_EQ(r.tag->Album(), QString::fromUtf8("€ café œ"));
}

// A field of zeros is empty in every code page; one whose first byte is
// zero but not the rest still decodes what follows.
TEST(Id3v1, ZeroFieldsAreEmptyInEveryCodePage) {
  TRecord rec = SongRecord();
  rec.title = {};
  rec.artist = QByteArray("\0\0late", 7);
  rec.artistPad = '\0';
  for (quint32 codePage : {0u, 1251u, 437u, 4242u}) {
    SCOPED_TRACE(codePage);
    TRead r = Read(rec.Bytes());
    r.tag->UseCodePage = codePage != 0;
    r.tag->CodePage.Number = codePage;
    EXPECT_TRUE(r.tag->Title().isEmpty());
    EXPECT_FALSE(r.tag->Title().isNull());
    EXPECT_EQ(r.tag->Artist(), "late");
    EXPECT_EQ(r.tag->Album(), QString());
  }
  TID3v1Tag none;  // no tag read: every field is zeros
  EXPECT_TRUE(none.Title().isEmpty());
  EXPECT_TRUE(none.Comment().isEmpty());
}

TEST(Id3v1, CodePageSettingWithFallback) {
  TRecord rec = SongRecord();
  rec.title = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
  const QByteArray bytes = rec.Bytes();
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  TID3v1Tag tag;
  EXPECT_FALSE(tag.UseCodePage);
  EXPECT_EQ(tag.CodePage.Number, 0u);
  ASSERT_EQ(tag.ReadFromStream(buffer), rc::Success);
  EXPECT_EQ(tag.Title(), QString::fromUtf8("Ïðèâåò"));  // default: Windows-1252
  tag.UseCodePage = true;
  tag.CodePage.Number = 1251;
  EXPECT_EQ(tag.Title(), QString::fromUtf8("Привет"));
  tag.CodePage.Number = 4242;  // unknown: falls back to the default
  EXPECT_EQ(tag.Title(), QString::fromUtf8("Ïðèâåò"));
  tag.Clear();
  EXPECT_TRUE(tag.UseCodePage);  // Clear leaves the setting alone
  EXPECT_EQ(tag.CodePage.Number, 4242u);
  EXPECT_FALSE(tag.Exists);
}

TEST(Id3v1, ReadingAgainClearsTheLastTag) {
  test::TTempDir dir;
  const QString with = dir.Write("with.mp3", QByteArray(300, 'a') + SongRecord().Bytes());
  const QString without = dir.Write("without.mp3", QByteArray(300, 'a'));
  TID3v1Tag tag;
  QFile a(with), b(without);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  ASSERT_TRUE(a.seek(17));  // the position on entry does not matter
  ASSERT_EQ(tag.ReadFromStream(a), rc::Success);
  EXPECT_EQ(tag.Title(), "Song");
  EXPECT_EQ(tag.ReadFromStream(b), rc::NoTag);
  EXPECT_FALSE(tag.Exists);
  EXPECT_EQ(tag.Title(), "");
  EXPECT_EQ(tag.Track(), "0");
}

TEST(Id3v1, RaisedErrorIsReportedAsOtherError) {
  test::TErrorCapture errors;
  test::TFaultDevice device(QByteArray(1000, '\0'));
  device.ReadThrows = "disk on fire";
  ASSERT_TRUE(device.open(QIODevice::ReadOnly));
  TID3v1Tag tag;
  EXPECT_EQ(tag.ReadFromStream(device), rc::OtherError);
  EXPECT_FALSE(tag.Exists);
  ASSERT_EQ(errors.messages.size(), 1);
  EXPECT_EQ(errors.messages.first(), "disk on fire");
}

}  // namespace
}  // namespace jz
