#pragma once
// Deadlines on the monotonic clock. One shared instance bounds the serial reads, the terminal poll
// and every job's waits; callers that need a wait of their own keep a private Deadline.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace lxa {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  Deadline() = default;
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  void Arm(int milliseconds);
  bool Expired() const;
  // Milliseconds left, rounded up, 0 once expired: the timeout for the next poll().
  int RemainingMs() const;

 private:
  // Nanoseconds since the clock's epoch; atomic because the window thread and a job arm it in turn.
  std::atomic<std::int64_t> deadline_ns_{0};
};

// The one process-wide deadline.
Deadline& SharedDeadline();

inline void ArmDeadline(Deadline& deadline, int milliseconds) { deadline.Arm(milliseconds); }
inline bool DeadlineExpired(const Deadline& deadline) { return deadline.Expired(); }

}  // namespace lxa
