#pragma once
// Deadlines on the monotonic clock. Each job keeps one that bounds its waits and that the
// monitor's answers re-arm (JobContext::deadline); a wait of its own keeps a private one.
#include <chrono>
#include <cstdint>

namespace lxa {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  Deadline() = default;
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // The deadline is milliseconds from now.
  void Arm(int milliseconds);
  bool Expired() const;
  // Milliseconds left, rounded up, 0 once expired: the timeout for the next poll().
  int RemainingMs() const;

 private:
  std::int64_t deadline_ns_ = 0;  // nanoseconds since the clock's epoch
};

}  // namespace lxa
