#include "online/cover_downloader.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace jz {
namespace {

struct TExtractCase {
  const char* name;
  const char* answer;
  const char* address;
  int warnings;  // "Keine Cover-URL gefunden." raised by the extraction itself
};

class ExtractCoverUrlTest : public ::testing::TestWithParam<TExtractCase> {};

TEST_P(ExtractCoverUrlTest, FindsTheAddressByPlainTextSearch) {
  TOnlineSettings settings;
  TCoverDownloader downloader(settings);
  std::vector<TCoreError> warnings;
  downloader.OnWarning = [&](TCoverDownloader&, const TCoreError& warning) { warnings.push_back(warning); };
  EXPECT_EQ(downloader.ExtractCoverUrl(QString::fromUtf8(GetParam().answer)), QString::fromUtf8(GetParam().address));
  EXPECT_EQ(warnings, std::vector<TCoreError>(GetParam().warnings, TCoreError(TErrorKind::NoCoverUrl)));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExtractCoverUrlTest,
    ::testing::Values(
        TExtractCase{"Empty", "", "", 0},
        TExtractCase{"ExtraLargeAfterLarge",
                     "<image size=\"large\">http://a/l.jpg</image><image size=\"extralarge\">http://a/xl.jpg</image>",
                     "http://a/xl.jpg", 0},
        TExtractCase{"ExtraLargeBeforeLarge",
                     "<image size=\"extralarge\">http://a/xl.jpg</image><image size=\"large\">http://a/l.jpg</image>",
                     "http://a/xl.jpg", 0},
        TExtractCase{"LargeOnly", "<image size=\"medium\">m</image><image size=\"large\">http://a/l.png</image>",
                     "http://a/l.png", 0},
        // An empty extralarge element wins over a full large one.
        TExtractCase{"EmptyExtraLarge",
                     "<image size=\"extralarge\"></image><image size=\"large\">http://a/l.jpg</image>", "", 0},
        TExtractCase{"NoMarker", "<lfm status=\"failed\"><error code=\"6\">Album not found</error></lfm>", "", 1},
        TExtractCase{"MarkerOtherCase", "<IMAGE SIZE=\"LARGE\">http://a/l.jpg</IMAGE>", "", 1},
        TExtractCase{"Unterminated", "<image size=\"extralarge\">http://a/xl.jpg", "", 0},
        // The end searched from the marker on, so an earlier "</image>" does not count.
        TExtractCase{"EndBeforeMarker", "</image><image size=\"large\">http://a/l.jpg</image>", "http://a/l.jpg", 0},
        // Used unchanged: not trimmed, references not decoded.
        TExtractCase{"Untrimmed", "<image size=\"large\"> http://a/l.jpg\n</image>", " http://a/l.jpg\n", 0},
        TExtractCase{"Reference", "<image size=\"large\">http://a/x?a=1&amp;b=2.jpg</image>",
                     "http://a/x?a=1&amp;b=2.jpg", 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace jz
