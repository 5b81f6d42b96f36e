#include "online/request_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace jz {
namespace {

using namespace std::chrono_literals;

// A clock that only moves when told to, and when the pacer sleeps.
struct TFakeTime {
  TRequestPacer::TClock::time_point now{};
  std::vector<std::chrono::milliseconds> slept;
  TRequestPacer Pacer(std::chrono::milliseconds interval) {
    return TRequestPacer(
        interval, [this] { return now; },
        [this](std::chrono::milliseconds ms) {
          slept.push_back(ms);
          now += ms;
        });
  }
};

struct TPaceCase {
  const char* name;
  std::vector<std::chrono::milliseconds> requestTimes;  // how long each request takes
  std::vector<std::chrono::milliseconds> gaps;          // time passing after each request
  std::vector<std::chrono::milliseconds> slept;
};

class RequestPacerTest : public ::testing::TestWithParam<TPaceCase> {};

TEST_P(RequestPacerTest, WaitsWhatIsLeftOfTheIntervalSinceTheLastEnd) {
  TFakeTime time;
  TRequestPacer pacer = time.Pacer(1000ms);
  for (size_t i = 0; i < GetParam().requestTimes.size(); ++i) {
    pacer.BeforeRequest();
    time.now += GetParam().requestTimes[i];
    pacer.AfterRequest();
    time.now += GetParam().gaps[i];
  }
  EXPECT_EQ(time.slept, GetParam().slept);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RequestPacerTest,
    ::testing::Values(TPaceCase{"FirstRequestAtOnce", {50ms}, {0ms}, {}},
                      TPaceCase{"BackToBack", {50ms, 50ms, 50ms}, {0ms, 0ms, 0ms}, {1000ms, 1000ms}},
                      TPaceCase{"PartlyWaited", {50ms, 50ms}, {300ms, 0ms}, {700ms}},
                      TPaceCase{"LongGapNoWait", {50ms, 50ms}, {1500ms, 0ms}, {}},
                      // A slow request does not shorten the pause after it.
                      TPaceCase{"SlowRequest", {3000ms, 10ms}, {0ms, 0ms}, {1000ms}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace jz
