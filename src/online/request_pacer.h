#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace jz {

// Keeps at least an interval between the end of one request and the start
// of the next (MusicBrainz asks for no more than one request per second).
// The clock and the wait are replaceable, so that tests need not wait.
class TRequestPacer {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;
  using TSleep = std::function<void(std::chrono::milliseconds)>;

  explicit TRequestPacer(std::chrono::milliseconds interval, TNow now = {}, TSleep sleep = {});

  // Before a request: waits for what is left of the interval since the last one ended.
  void BeforeRequest();
  // After a request, whatever its outcome.
  void AfterRequest();

 private:
  std::chrono::milliseconds interval_;
  TNow now_;
  TSleep sleep_;
  std::optional<TClock::time_point> lastEnd_;
};

}  // namespace jz
