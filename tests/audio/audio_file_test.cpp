/*
 * Writes small MP3 files with chosen ID3v2 and ID3v1 tags into a temporary folder, loads them into
 * a TAudioFile and compares the fields of the record. One parameterised suite settles, field by
 * field, which tag a value comes from; the other covers paths that give no readable MP3. Single
 * tests add the values of a new record, the cut of the track number, the file extensions and the
 * place where the search for audio begins. Tests that need a file make their own folder, so none
 * depends on another.
 */
#include "audio/audio_file.h"

#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace jz {
namespace {

using test::TID3Builder;
using test::TId3v1Fields;

// The expected Title "$PATH" stands for the file's full path.
struct TPrecedenceCase {
  const char* name;
  std::vector<std::pair<QByteArray, QString>> id3v2;  // frame id and text; "COMM" is a comment frame
  std::optional<TId3v1Fields> id3v1;
  // From here on the values that the loaded record must have, the artist before the title.
  const char* artist;
  const char* title;
  const char* album;
  const char* year;
  const char* genre;
  int track;
  const char* comment;
};

class PrecedenceTest : public ::testing::TestWithParam<TPrecedenceCase> {};

TEST_P(PrecedenceTest, PicksEachField) {
  const TPrecedenceCase& c = GetParam();
  QByteArray id3v2;
  // An empty list means a file with no ID3v2 tag at all, not one with an empty tag.
  if (!c.id3v2.empty()) {
    TID3Builder builder(3);
    for (const auto& [id, text] : c.id3v2) {
      // A comment frame carries a language and a description before its text, so it is not built
      // like the plain text frames.
      if (id == "COMM") {
        builder.Frame("COMM", test::CommentContent("eng", "", text));
      } else {
        builder.Text(id, text);
      }
    }
    id3v2 = builder.Padding(64).Build();
  }
  const QByteArray id3v1 = c.id3v1 ? test::Id3v1Bytes(*c.id3v1) : QByteArray();
  test::TTempDir dir;
  const QString path = dir.Write("song.mp3", test::Mp3Bytes(id3v2, id3v1));

  TAudioFile record;
  record.LoadFile(path);
  const QString title = QString::fromUtf8(c.title);
  EXPECT_EQ(record.FileName, path);
  EXPECT_EQ(record.Artist, QString::fromUtf8(c.artist));
  // The folder is made at run time, so the table cannot hold the path and uses the placeholder.
  EXPECT_EQ(record.Title, title == "$PATH" ? path : title);
  EXPECT_EQ(record.Album, QString::fromUtf8(c.album));
  EXPECT_EQ(record.Year, QString::fromUtf8(c.year));
  EXPECT_EQ(record.Genre, QString::fromUtf8(c.genre));
  EXPECT_EQ(record.Track, c.track);
  EXPECT_EQ(record.Comment, QString::fromUtf8(c.comment));
  // The audio is the same in every row, so no combination of tags around it may change its length.
  EXPECT_EQ(record.Duration, 10);
}

// The title comes first here, but the artist comes first among the expected values of a row:
// V1("T1", "B", ...) is title T1 by artist B, which a row expects as "B", "T1".
TId3v1Fields V1(QByteArray title, QByteArray artist, QByteArray album, QByteArray year, QByteArray comment,
                quint8 track, quint8 genre) {
  return TId3v1Fields{title, artist, album, year, comment, track, genre};
}

// The track is cut to 8 bits before the tags are weighed: 300 - 256 leaves 44, while 256 leaves 0,
// which counts as no track. Genre 17 reads as Rock, also as the reference "(17)"; 200 and 255 read
// as empty. The literal "\x80" "12" is split because a hex escape takes in every hex digit that
// follows it. The last argument names each test after its row, so names must be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrecedenceTest,
    ::testing::Values(
        TPrecedenceCase{"NoTags", {}, std::nullopt, "", "$PATH", "", "", "", 0, ""},
        TPrecedenceCase{"Id3v2Wins",
                        {{"TPE1", "A"}, {"TIT2", "T2"}, {"TALB", "L2"}, {"TYER", "2001"}, {"TCON", "Jazz"},
                         {"TRCK", "4"}, {"COMM", "c2"}},
                        V1("T1", "B", "L1", "1999", "c1", 5, 17), "A", "T2", "L2", "2001", "Jazz", 4, "c2"},
        TPrecedenceCase{"Id3v1FillsTheGaps",
                        {{"TSSE", "encoder"}},
                        V1("T1", "B", "L1", "1999", "c1", 5, 17), "B", "T1", "L1", "1999", "Rock", 5, "c1"},
        TPrecedenceCase{"Id3v1Only", {}, V1("T1", "B", "L1", "1999", "c1", 0, 17), "B", "T1", "L1", "1999",
                        "Rock", 0, "c1"},
        // Without an ID3v1 tag the genre stays empty: not "Other", not genre 0.
        TPrecedenceCase{"NoGenre", {{"TIT2", "T"}}, std::nullopt, "", "T", "", "", "", 0, ""},
        // An existing ID3v1 tag gives its genre even when that is empty (number above 125).
        TPrecedenceCase{"Id3v1GenreEmpty", {}, V1("", "", "", "", "", 0, 200), "", "$PATH", "", "", "", 0, ""},
        TPrecedenceCase{"GenreReference", {{"TCON", "(17)"}}, std::nullopt, "", "$PATH", "", "", "Rock", 0, ""},
        TPrecedenceCase{"TrackOfTotal", {{"TRCK", "3/12"}}, std::nullopt, "", "$PATH", "", "", "", 3, ""},
        // 256 has no low 8 bits, so the ID3v1 track replaces it.
        TPrecedenceCase{"TrackLowBitsZero", {{"TRCK", "256"}}, V1("", "", "", "", "", 5, 255), "", "$PATH", "",
                        "", "", 5, ""},
        TPrecedenceCase{"TrackWraps", {{"TRCK", "300"}}, std::nullopt, "", "$PATH", "", "", "", 44, ""},
        TPrecedenceCase{"TrackNotANumber", {{"TRCK", "x"}}, std::nullopt, "", "$PATH", "", "", "", 0, ""},
        TPrecedenceCase{"TrackFromId3v1", {{"TRCK", "x"}}, V1("", "", "", "", "", 9, 255), "", "$PATH", "", "",
                        "", 9, ""},
        TPrecedenceCase{"YearTrimmed", {}, V1("", "", "", " 99 ", "", 0, 255), "", "$PATH", "", "99", "", 0, ""},
        TPrecedenceCase{"YearOfNuls", {}, V1("", "", "", QByteArray(4, '\0'), "", 0, 255), "", "$PATH", "", "",
                        "", 0, ""},
        TPrecedenceCase{"YearWindows1252", {}, V1("", "", "", "\x80" "12", "", 0, 255), "", "$PATH", "",
                        "\xE2\x82\xAC" "12", "", 0, ""},
        // The tag reader trims texts, so a title of blanks is no value and the
        // ID3v1 title is taken.
        TPrecedenceCase{"BlankTitle", {{"TIT2", " "}}, V1("T1", "", "", "", "", 0, 255), "", "T1", "", "", "", 0,
                        ""},
        TPrecedenceCase{"EmptyFrameIsNoValue", {{"TPE1", ""}}, V1("", "B", "", "", "", 0, 255), "B", "$PATH", "",
                        "", "", 0, ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(AudioFile, FreshRecord) {
  TAudioFile record;
  // Only the starting value: a file loaded without any genre ends up with an empty one instead.
  EXPECT_EQ(record.Genre, "Other");
  EXPECT_TRUE(record.Title.isEmpty());
  EXPECT_TRUE(record.FileName.isEmpty());
  EXPECT_EQ(record.Track, 0);
  EXPECT_EQ(record.Duration, 0);
}

// The stored value is the input modulo 256, with nothing clamped or refused: 300 - 256 = 44, 256
// becomes 0 and -1 wraps to 255.
TEST(AudioFile, TrackKeepsTheLowEightBits) {
  TAudioFile record;
  const std::pair<long long, int> cases[] = {{300, 44}, {256, 0}, {-1, 255}, {255, 255}, {5, 5}};
  for (const auto& [value, stored] : cases) {
    record.SetTrack(value);
    EXPECT_EQ(record.Track, stored) << value;
  }
}

TEST(AudioFile, UnsupportedExtensionKeepsTheCreationValues) {
  test::TTempDir dir;
  // The bytes are a valid MP3 with a title, so only the extension can be the reason that nothing
  // is loaded.
  const QString path = dir.Write("song.wav", test::Mp3Bytes(TID3Builder(3).Text("TIT2", "T").Build()));
  TAudioFile record;
  record.LoadFile(path);
  EXPECT_TRUE(record.FileName.isEmpty());
  EXPECT_TRUE(record.Title.isEmpty());
  // The fallback for unreadable files empties the genre, so the kept "Other" shows that it did not
  // run either.
  EXPECT_EQ(record.Genre, "Other");
  EXPECT_EQ(record.Duration, 0);
}

TEST(AudioFile, ExtensionsInAnyCase) {
  test::TTempDir dir;
  for (const char* name : {"a.MP3", "b.Mp2", "c.mp1"}) {
    const QString path = dir.Write(name, test::Mp3Bytes(TID3Builder(3).Text("TIT2", "T").Build()));
    TAudioFile record;
    record.LoadFile(path);
    // The title proves that the tag was read, the duration that the audio was found.
    EXPECT_EQ(record.Title, "T") << name;
    EXPECT_EQ(record.Duration, 10) << name;
  }
}

struct TFallbackCase {
  const char* name;
  const char* entry;  // what to put at the path: "missing", "folder" or "text"
};

class FallbackTest : public ::testing::TestWithParam<TFallbackCase> {};

TEST_P(FallbackTest, NameAsTitleAndEmptyMetadata) {
  test::TTempDir dir;
  // Only builds the path; in the "missing" case nothing is created there.
  const QString path = dir.File(QString::fromUtf8(GetParam().name));
  // Held as a QByteArray so that == compares the text and not two pointers.
  const QByteArray entry = GetParam().entry;
  if (entry == "folder") {
    ASSERT_TRUE(QDir().mkdir(path));
  }
  if (entry == "text") dir.Write(GetParam().name, QByteArray("just some text, no MPEG frame header\n").repeated(40));
  TAudioFile record;
  // Set before the load, because a comment that was empty all along could not show whether the
  // fallback touches it.
  record.Comment = "kept";
  record.LoadFile(path);
  EXPECT_EQ(record.FileName, path);
  // The bare file name, unlike a readable file without a title, which gets its full path.
  EXPECT_EQ(record.Title, QString::fromUtf8(GetParam().name));
  EXPECT_TRUE(record.Artist.isEmpty());
  EXPECT_TRUE(record.Album.isEmpty());
  EXPECT_TRUE(record.Year.isEmpty());
  EXPECT_TRUE(record.Genre.isEmpty());  // the fallback empties the genre
  EXPECT_EQ(record.Track, 0);
  EXPECT_EQ(record.Duration, 0);
  EXPECT_EQ(record.Comment, "kept");  // the fallback leaves it
}

// The tests are named by the entry, since a dot as in "song.mp3" is not allowed in a gtest name.
INSTANTIATE_TEST_SUITE_P(Cases, FallbackTest,
                         ::testing::Values(TFallbackCase{"song.mp3", "missing"}, TFallbackCase{"live.mp3", "folder"},
                                           TFallbackCase{"x.mp3", "text"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.entry); });

TEST(AudioFile, StreamScanStartsBehindTheTag) {
  // Frames of another bitrate inside the tag: a scan from 0 would take them
  // for the audio and give about 40 seconds.
  const QByteArray fakeFrames = test::MpegFrames(test::MpegFrameFormat(1, 3, 32, 44100), 8);
  // The explicit length 2 keeps the zero byte that ends the owner text of a PRIV frame; without it
  // the literal would stop after the x.
  const QByteArray tag = TID3Builder(3).Text("TIT2", "T").Frame("PRIV", QByteArray("x\0", 2) + fakeFrames).Padding(4096).Build();
  test::TTempDir dir;
  const QString path = dir.Write("a.mp3", test::Mp3Bytes(tag));
  TAudioFile record;
  record.LoadFile(path);
  EXPECT_EQ(record.Title, "T");
  EXPECT_EQ(record.Duration, 10);
}

}  // namespace
}  // namespace jz
