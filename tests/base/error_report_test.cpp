#include "base/error_report.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace jz {
namespace {

// The CLI uses the tag library from several threads at once: reports from
// all of them arrive, while another thread installs reporters, and each
// report reaches exactly one reporter.
TEST(ErrorReport, ReportsFromSeveralThreadsWhileReportersChange) {
  std::atomic<int> first{0};
  std::atomic<int> second{0};
  const TErrorReporter countFirst = [&first](const TCoreError&) { ++first; };
  const TErrorReporter countSecond = [&second](const TCoreError&) { ++second; };
  const TErrorReporter previous = SetErrorReporter(countFirst);
  constexpr int kThreads = 8;
  constexpr int kReports = 2000;
  std::atomic<bool> reporting{true};
  std::thread swapper([&] {
    bool flip = false;
    while (reporting) SetErrorReporter((flip = !flip) ? countSecond : countFirst);
  });
  std::vector<std::thread> reporters;
  for (int t = 0; t < kThreads; ++t) {
    reporters.emplace_back([] {
      for (int i = 0; i < kReports; ++i) ReportError(QStringLiteral("report %1").arg(i));
    });
  }
  for (std::thread& thread : reporters) thread.join();
  reporting = false;
  swapper.join();
  SetErrorReporter(previous);
  EXPECT_EQ(first + second, kThreads * kReports);
}

}  // namespace
}  // namespace jz
