/*
 * Deadlines kept as nanoseconds on the steady clock; each call reads the clock afresh.
 */
#include "serial/deadline.h"

namespace lxa {

namespace {
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             Deadline::Clock::now().time_since_epoch())
      .count();
}
}  // namespace

void Deadline::Arm(int milliseconds) {
  deadline_ns_ = NowNs() + std::int64_t{milliseconds} * 1'000'000;
}

bool Deadline::Expired() const { return NowNs() >= deadline_ns_; }

int Deadline::RemainingMs() const {
  const std::int64_t left = deadline_ns_ - NowNs();
  if (left <= 0) return 0;
  // Rounds up: 1.5 ms left gives 2 and 1 ns left gives 1, so a poll does not wake before expiry.
  return static_cast<int>((left + 999'999) / 1'000'000);
}

}  // namespace lxa
