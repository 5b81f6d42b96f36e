// The keyless sources' requests and answers: pure functions on canned text.
#include "cli/error_texts.h"
#include "online/cover_lookup.h"
#include "online/itunes.h"
#include "online/json_answer.h"
#include "online/musicbrainz.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

struct TEscapeCase {
  const char* text;
  const char* escaped;
};

class LuceneEscapeTest : public ::testing::TestWithParam<TEscapeCase> {};

TEST_P(LuceneEscapeTest, EverySpecialCharacterGetsABackslash) {
  EXPECT_EQ(LuceneEscape(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().escaped));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LuceneEscapeTest,
    ::testing::Values(TEscapeCase{"Believe", "Believe"}, TEscapeCase{"", ""},
                      TEscapeCase{"Say \"Hi\"", "Say \\\"Hi\\\""}, TEscapeCase{"Op. 3: Live", "Op. 3\\: Live"},
                      TEscapeCase{"AC/DC", "AC\\/DC"}, TEscapeCase{"a\\b", "a\\\\b"},
                      TEscapeCase{"Sigur Rós – Ágætis byrjun", "Sigur Rós – Ágætis byrjun"},
                      TEscapeCase{"+-&|!(){}[]^~*?", "\\+\\-\\&\\|\\!\\(\\)\\{\\}\\[\\]\\^\\~\\*\\?"},
                      TEscapeCase{"Rock && Roll || Not", "Rock \\&\\& Roll \\|\\| Not"}));

TEST(MusicBrainzRequestTest, TheQueryNamesAlbumAndArtistAndIsEncodedWhole) {
  EXPECT_EQ(MusicBrainzQuery("AC/DC", "Back \"In\" Black"), "release:\"Back \\\"In\\\" Black\" AND artist:\"AC\\/DC\"");
  EXPECT_EQ(MusicBrainzSearchAddress("https://mb.example/ws/2/", "A", QString::fromUtf8("é")),
            "https://mb.example/ws/2/release/?query=%72%65%6C%65%61%73%65%3A%22%C3%A9%22%20%41%4E%44%20%61%72%74%69%73"
            "%74%3A%22%41%22&fmt=json&limit=5");
  EXPECT_EQ(CoverArtArchiveFrontAddress("https://caa.example/", "22222222-2222-4222-8222-222222222222"),
            "https://caa.example/release/22222222-2222-4222-8222-222222222222/front-500");
}

struct TReleasesCase {
  const char* name;
  QByteArray answer;
  std::vector<QString> ids;  // accepted, in order
  const char* error;         // part of the error, or nullptr
};

class MusicBrainzAnswerTest : public ::testing::TestWithParam<TReleasesCase> {};

TEST_P(MusicBrainzAnswerTest, ReleasesScoringNinetyAndAboveInTheAnswersOrder) {
  const auto got = ParseMusicBrainzReleases(GetParam().answer);
  if (GetParam().error) {
    ASSERT_FALSE(got);
    EXPECT_TRUE(cli::EnglishError(got.Error()).contains(GetParam().error)) << cli::EnglishError(got.Error()).toStdString();
    return;
  }
  ASSERT_TRUE(got) << cli::EnglishError(got.Error()).toStdString();
  std::vector<QString> ids;
  for (const auto& r : got.Value()) ids.push_back(r.Id);
  EXPECT_EQ(ids, GetParam().ids);
}

QByteArray Release(const char* id, const char* score) {
  return QByteArray("{\"id\":\"") + id + "\",\"score\":" + score + "}";
}

constexpr char kA[] = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";
constexpr char kB[] = "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb";

INSTANTIATE_TEST_SUITE_P(
    Answers, MusicBrainzAnswerTest,
    ::testing::Values(
        TReleasesCase{"Order", "{\"releases\":[" + Release(kB, "95") + "," + Release(kA, "100") + "]}", {kB, kA}, nullptr},
        TReleasesCase{"ScoreBelowNinety", "{\"releases\":[" + Release(kA, "89") + "," + Release(kB, "90") + "]}", {kB},
                      nullptr},
        TReleasesCase{"ScoreAsText", "{\"releases\":[" + Release(kA, "\"100\"") + "]}", {kA}, nullptr},
        TReleasesCase{"NoScore", "{\"releases\":[{\"id\":\"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa\"}]}", {}, nullptr},
        TReleasesCase{"UpperCaseIdLowered", "{\"releases\":[" + Release("AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA", "100") + "]}",
                      {kA}, nullptr},
        // An id that could change the archive's path is never taken.
        TReleasesCase{"PathInId", "{\"releases\":[" + Release("../../etc/passwd-aaaa-aaaa-aaaaaaaaaaaa", "100") + "]}",
                      {}, nullptr},
        TReleasesCase{"NoReleases", "{\"count\":0}", {}, nullptr},
        TReleasesCase{"NotJson", "<html/>", {}, "not valid JSON"},
        TReleasesCase{"NotAnObject", "[1,2]", {}, "not a JSON object"},
        TReleasesCase{"TooDeep", "{\"a\":" + QByteArray(40, '[') + QByteArray(40, ']') + "}", {}, "nested deeper"},
        // Brackets inside strings are no nesting.
        TReleasesCase{"BracketsInStrings",
                      "{\"title\":\"" + QByteArray(40, '[') + "\",\"releases\":[" + Release(kA, "100") + "]}", {kA},
                      nullptr}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(MusicBrainzAnswerLimitTest, OnlyTheFirstResultsAreLookedAt) {
  QByteArray answer = "{\"releases\":[";
  for (int i = 0; i < kMaxJsonResults; ++i) answer += Release(kA, "10") + ",";
  answer += Release(kB, "100") + "]}";
  const auto got = ParseMusicBrainzReleases(answer);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got.Value().empty());
}

TEST(ItunesRequestTest, TheTermIsArtistAndAlbum) {
  EXPECT_EQ(ItunesSearchAddress("https://itunes.example/search", "Cher", "Believe"),
            "https://itunes.example/search?term=%43%68%65%72%20%42%65%6C%69%65%76%65&media=music&entity=album&limit=5");
  EXPECT_EQ(ItunesSearchAddress("https://itunes.example/search?country=de", "A", "B"),
            "https://itunes.example/search?country=de&term=%41%20%42&media=music&entity=album&limit=5");
}

TEST(ItunesAnswerTest, ResultsWithArtworkInOrder) {
  const auto got = ParseItunesResults(
      "{\"resultCount\":3,\"results\":[{\"artistName\":\"Cher\",\"collectionName\":\"Living Proof\","
      "\"artworkUrl100\":\"https://a/1/100x100bb.jpg\"},{\"artistName\":\"Cher\",\"collectionName\":\"No art\"},"
      "{\"artistName\":\"Cher\",\"collectionName\":\"Believe\",\"artworkUrl100\":\"https://a/2/100x100bb.jpg\"}]}");
  ASSERT_TRUE(got) << cli::EnglishError(got.Error()).toStdString();
  ASSERT_EQ(got.Value().size(), 2u);
  EXPECT_EQ(got.Value()[0].Album, "Living Proof");
  EXPECT_EQ(got.Value()[1].Album, "Believe");
  EXPECT_EQ(got.Value()[1].Artwork, "https://a/2/100x100bb.jpg");
  EXPECT_FALSE(ParseItunesResults("{\"results\":").Ok());
}

struct TArtworkCase {
  const char* given;
  const char* large;
};

class LargeArtworkTest : public ::testing::TestWithParam<TArtworkCase> {};

TEST_P(LargeArtworkTest, TheTrailingSizeBecomesTwelveHundred) {
  EXPECT_EQ(LargeArtworkAddress(GetParam().given), GetParam().large);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LargeArtworkTest,
    ::testing::Values(
        TArtworkCase{"https://is1.example/image/thumb/Music/v4/ab/cd/source/100x100bb.jpg",
                     "https://is1.example/image/thumb/Music/v4/ab/cd/source/1200x1200bb.jpg"},
        TArtworkCase{"https://is1.example/a/100x100bb.png", "https://is1.example/a/1200x1200bb.png"},
        TArtworkCase{"https://is1.example/a/100x100bb", "https://is1.example/a/1200x1200bb"},
        // Only the last segment's size counts.
        TArtworkCase{"https://is1.example/100x100bb/a/60x60bb.jpg", "https://is1.example/100x100bb/a/60x60bb.jpg"},
        TArtworkCase{"https://is1.example/a/x100x100bb.jpg", "https://is1.example/a/x100x100bb.jpg"},
        TArtworkCase{"https://is1.example/a/100x100bb.jpg?x=1", "https://is1.example/a/100x100bb.jpg?x=1"}));

TEST(PictureBytesTest, TheSignatureDecidesTheType) {
  EXPECT_EQ(PictureTypeOfBytes("\xFF\xD8\xFF\xE0rest"), 1);
  EXPECT_EQ(PictureTypeOfBytes(QByteArray("\x89PNG\r\n\x1A\n", 8)), 2);
  EXPECT_EQ(PictureTypeOfBytes("GIF89a"), 0);
  EXPECT_EQ(PictureTypeOfBytes("<html>"), 0);
  EXPECT_EQ(PictureTypeOfBytes(""), 0);
}

}  // namespace
}  // namespace jz
