/*
 * Spaces requests by the time since the last AfterRequest call, so each request has to stand
 * between BeforeRequest and AfterRequest. The first one never waits.
 */
#include "online/request_pacer.h"

#include <thread>

namespace jz {

TRequestPacer::TRequestPacer(std::chrono::milliseconds interval, TNow now, TSleep sleep)
    : interval_(interval), now_(std::move(now)), sleep_(std::move(sleep)) {
  if (!now_) now_ = [] { return TClock::now(); };
  if (!sleep_) sleep_ = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
}

void TRequestPacer::BeforeRequest() {
  if (!lastEnd_) return;
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - *lastEnd_);
  // With an interval of 1000 ms and 400 ms gone, this waits 600 ms.
  if (since < interval_) sleep_(interval_ - since);
}

void TRequestPacer::AfterRequest() { lastEnd_ = now_(); }

}  // namespace jz
