/*
 * Pins down how tag text becomes a whole number: a table of texts runs through one parameterized
 * test, and a plain test covers the conversion whose fallback the caller picks.
 */
#include "audio/tag_snapshot.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

struct TTrackCase {
  // Decoded as UTF-8 by the test, so escapes here are raw bytes.
  const char* text;
  // Zero where the text does not convert; a negative number is kept, not clamped.
  int track;
};

class ParseTrackNumberTest : public ::testing::TestWithParam<TTrackCase> {};

TEST_P(ParseTrackNumberTest, Parses) {
  // The text is streamed because the cases are otherwise identified only by their index.
  EXPECT_EQ(ParseTrackNumber(QString::fromUtf8(GetParam().text)), GetParam().track) << GetParam().text;
}

// A sign goes before a hex prefix: "-$10" is -(1 * 16 + 0) = -16. Results span a signed 32-bit
// int, and one past either end gives 0 instead of wrapping, in hex too. The minimum is spelled as
// a subtraction since 2147483648 alone does not fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, ParseTrackNumberTest,
                         ::testing::Values(TTrackCase{"7", 7}, TTrackCase{" 7", 7},
                                           // Without a slash nothing is trimmed, and nothing may follow.
                                           TTrackCase{"7 ", 0}, TTrackCase{"\t7", 0},
                                           TTrackCase{"7/12", 7}, TTrackCase{" 7 /12", 7},
                                           // Before a slash controls are trimmed too.
                                           TTrackCase{"\t7\x01/12", 7}, TTrackCase{"/12", 0},
                                           TTrackCase{"A7", 0}, TTrackCase{"", 0}, TTrackCase{"x", 0},
                                           TTrackCase{"$0A", 10}, TTrackCase{"x1f", 31}, TTrackCase{"X1F", 31},
                                           TTrackCase{"0x10", 16}, TTrackCase{"0X10", 16},
                                           TTrackCase{"$", 0}, TTrackCase{"0x", 0}, TTrackCase{"$G", 0},
                                           TTrackCase{"-3", -3}, TTrackCase{"+3", 3}, TTrackCase{"- 3", 0},
                                           TTrackCase{"-$10", -16}, TTrackCase{"007", 7},
                                           TTrackCase{"300", 300}, TTrackCase{"3/4/5", 3},
                                           TTrackCase{"2147483647", 2147483647},
                                           TTrackCase{"-2147483648", -2147483647 - 1},
                                           TTrackCase{"2147483648", 0}, TTrackCase{"-2147483649", 0},
                                           TTrackCase{"$7FFFFFFF", 2147483647}, TTrackCase{"$80000000", 0},
                                           TTrackCase{"99999999999999999999999", 0},
                                           TTrackCase{"\xEF\xBC\x97", 0}));  // a full-width digit 7

TEST(TextToIntDef, GivesTheDefaultOnlyWhenItDoesNotConvert) {
  EXPECT_EQ(TextToIntDef("12", -1), 12);
  EXPECT_EQ(TextToIntDef("", -1), -1);
  EXPECT_EQ(TextToIntDef("1 2", -1), -1);
  // With -1 as the default, a converted zero stays distinct from a failure.
  EXPECT_EQ(TextToIntDef("0", -1), 0);
}

}  // namespace
}  // namespace jz
