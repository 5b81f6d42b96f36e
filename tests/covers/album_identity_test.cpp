/*
 * Checks how one artist and one album are guessed from the tags of several tracks. A table of
 * value lists goes through GuessAlbumIdentity twice, as artists and as albums, because the same
 * values can give different answers. Separate tests pin FuzzyEqual and CommonValue directly, above
 * all the positions they hand back through their last argument. Those positions count from 1, and
 * 0 stands for no difference.
 */
#include "covers/album_identity.h"

#include <gtest/gtest.h>

#include <vector>

namespace jz {
namespace {

// Makes as many records as the longer list has and fills the shorter one up with "Same", so a test
// can vary one field alone. Two empty lists give no records.
TAudioFileList Records(const std::vector<const char*>& artists, const std::vector<const char*>& albums) {
  TAudioFileList files;
  const std::size_t n = std::max(artists.size(), albums.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto r = std::make_unique<TAudioFile>();
    r->Artist = QString::fromUtf8(i < artists.size() ? artists[i] : "Same");
    r->Album = QString::fromUtf8(i < albums.size() ? albums[i] : "Same");
    files.push_back(std::move(r));
  }
  return files;
}

// One list of values with two expectations, since artists and albums are judged differently: "A",
// "B", "C", "D" have no common artist but pass as the album "A".
struct TGuessCase {
  // Ends up in the gtest test name through the lambda below, so it must be unique and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<const char*> values;
  const char* artist;  // the guess when the values are the artists
  const char* album;   // the guess when the values are the albums
};

class AlbumIdentityTest : public ::testing::TestWithParam<TGuessCase> {};

TEST_P(AlbumIdentityTest, ArtistsAndAlbums) {
  const TGuessCase& c = GetParam();
  // Sized like the values so that the Empty case has no records at all; a single "Same" here would
  // create one and hide the fallback names.
  const std::vector<const char*> same(c.values.size(), "Same");
  EXPECT_EQ(GuessAlbumIdentity(Records(c.values, same)).Artist, QString::fromUtf8(c.artist));
  EXPECT_EQ(GuessAlbumIdentity(Records(same, c.values)).Album, QString::fromUtf8(c.album));
}

// Where a cut applies, the guess is the shared beginning plus " ... ". "Greatest Hits CD1" and
// "CD2" first differ at character 17, so 16 characters stay; "Vol. " keeps its own space, hence
// the two spaces in "Vol.  ... ".
INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumIdentityTest,
    ::testing::Values(
        TGuessCase{"Empty", {}, "Various artists", "Unknown compilation"},
        TGuessCase{"One", {"Nova"}, "Nova", "Nova"},
        TGuessCase{"OneMayDisagree", {"Nova", "Nova", "Orbit"}, "Nova", "Nova"},
        TGuessCase{"ShorterLength", {"Band", "Band feat. Guest", "Band"}, "Band", "Band"},
        TGuessCase{"TwoAlwaysAgree", {"Beta", "Alpha Beta"}, "Beta", "Beta"},
        TGuessCase{"CaseOfTheShortestFirst", {"the lanterns", "The Lanterns", "The Lanterns"}, "the lanterns",
                   "the lanterns"},
        TGuessCase{"SecondAttemptOfThree", {"Delta", "Orbit", "Sky"}, "Delta", "Delta"},
        TGuessCase{"FourDisagree", {"Delta", "Orbit", "Sky", "Echo"}, "Various artists", "Unknown compilation"},
        TGuessCase{"OneEmpty", {"Nova", "", "Nova", "Nova"}, "Various artists", "Unknown compilation"},
        // Albums tolerate one differing character; the cut keeps the shared beginning.
        TGuessCase{"TwoDiscs", {"Greatest Hits CD1", "Greatest Hits CD2"}, "Greatest Hits CD1",
                   "Greatest Hits CD ... "},
        TGuessCase{"Years", {"Live 1999", "Live 2000", "Live 2001", "Live 2002"}, "Live 200 ... ",
                   "Live 200 ... "},
        TGuessCase{"Volumes", {"Vol. A1", "Vol. B2", "Vol. C3", "Vol. D4", "Vol. E5"}, "Vol.  ... ",
                   "Vol.  ... "},
        TGuessCase{"SingleLetters", {"A", "B", "C", "D"}, "Various artists", "A"},
        TGuessCase{"UnicodeCase", {"Ärzte", "ÄRZTE", "ärzte"}, "Ärzte", "Ärzte"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The strays sit at indexes 26 to 29, just past the last record that counts.
TEST(AlbumIdentity, OnlyTheFirst26RecordsCount) {
  std::vector<const char*> artists(26, "Nova");
  artists.insert(artists.end(), {"Orbit", "Sky", "Echo", "Delta"});
  std::vector<const char*> albums(26, "Gold");
  albums.insert(albums.end(), {"", "", "", ""});
  const TAlbumIdentity identity = GuessAlbumIdentity(Records(artists, albums));
  EXPECT_EQ(identity.Artist, "Nova");
  EXPECT_EQ(identity.Album, "Gold");

  // Index 25 is the 26th record. One empty value there is enough for the fallback, which shows
  // that the limit is not lower than 26 either.
  artists[25] = "";
  EXPECT_EQ(GuessAlbumIdentity(Records(artists, albums)).Artist, "Various artists");
}

// The values are out of alphabetical order, so sorting the caller's list would show up as well as
// editing a record.
TEST(AlbumIdentity, NothingIsChanged) {
  TAudioFileList files = Records({"b", "a"}, {"y", "x"});
  GuessAlbumIdentity(files);
  EXPECT_EQ(files[0]->Artist, "b");
  EXPECT_EQ(files[1]->Album, "x");
}

// Only the length of the shorter text is compared, so "abc" equals "ABCdef" and an empty text
// equals anything. ß is one character and does not match "SS", which makes position 5 the first
// difference in the last case.
struct TFuzzyCase {
  const char* a;
  const char* b;
  int tolerance;
  int firstDifferenceIn;
  bool equal;
  int firstDifferenceOut;
};

class FuzzyEqualTest : public ::testing::TestWithParam<TFuzzyCase> {};

TEST_P(FuzzyEqualTest, Compares) {
  const TFuzzyCase& c = GetParam();
  // FuzzyEqual reads and writes this argument, so it needs a copy that can change.
  int first = c.firstDifferenceIn;
  EXPECT_EQ(FuzzyEqual(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.tolerance, first), c.equal);
  EXPECT_EQ(first, c.firstDifferenceOut);
}

INSTANTIATE_TEST_SUITE_P(Cases, FuzzyEqualTest,
                         ::testing::Values(TFuzzyCase{"", "anything", 0, 0, true, 0},
                                           TFuzzyCase{"abc", "ABCdef", 0, 0, true, 0},
                                           TFuzzyCase{"abc", "abd", 0, 0, false, 3},
                                           TFuzzyCase{"abc", "abd", 1, 0, true, 3},
                                           TFuzzyCase{"abc", "xyz", 1, 0, false, 1},
                                           // A difference found earlier is kept.
                                           TFuzzyCase{"abc", "xbc", 1, 7, true, 7},
                                           TFuzzyCase{"straße", "STRASSE", 0, 0, false, 5}));

TEST(CommonValue, CutOfTheAcceptedPass) {
  // Starts at -1 so that the 0 expected for an empty list proves the call wrote it.
  int cut = -1;
  EXPECT_EQ(CommonValue({}, 0, cut), "");
  EXPECT_EQ(cut, 0);
  // The last pass compares Live 2000 with Live 2001 and 2002: first difference at 9.
  EXPECT_EQ(CommonValue({"Live 1999", "Live 2000", "Live 2001", "Live 2002"}, 1, cut), "Live 2000");
  EXPECT_EQ(cut, 9);
  // No shared value: the beginning with the marker, and the cut is cleared.
  EXPECT_EQ(CommonValue({"Vol. A1", "Vol. B2", "Vol. C3", "Vol. D4", "Vol. E5"}, 1, cut), "Vol.  ... ");
  EXPECT_EQ(cut, 0);
  // No shared value and a short beginning: nothing.
  EXPECT_EQ(CommonValue({"Delta", "Orbit", "Sky", "Echo"}, 0, cut), "");
}

}  // namespace
}  // namespace jz
