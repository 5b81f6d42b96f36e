#include "online/url_encode.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

struct TEncodeCase {
  QByteArray input;
  const char* expected;
};

class UrlEncodeTest : public ::testing::TestWithParam<TEncodeCase> {};

TEST_P(UrlEncodeTest, EncodesEveryByteAsTwoUppercaseHexDigits) {
  EXPECT_EQ(UrlEncode(GetParam().input), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, UrlEncodeTest,
    ::testing::Values(TEncodeCase{"abc", "%61%62%63"}, TEncodeCase{"ac/dc", "%61%63%2F%64%63"},
                      TEncodeCase{" ", "%20"}, TEncodeCase{"\xC3\xA9", "%C3%A9"}, TEncodeCase{"", ""},
                      TEncodeCase{QByteArray("\x00\xFF~-_.", 6), "%00%FF%7E%2D%5F%2E"},
                      TEncodeCase{"&=?#%+", "%26%3D%3F%23%25%2B"}));

}  // namespace
}  // namespace jz
