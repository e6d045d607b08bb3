#pragma once
// The boot loader's byte rules, without a device: the UU-encoded data line, and the matcher of
// its answers with the echo of the command in front of them.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace lxa {

// Characters the answer buffer holds.
constexpr int kIspAnswerCapacity = 128;
// Data bytes one UU line carries at most.
constexpr int kUuLineBytes = 45;

// The answer awaited after a command.
enum class IspWait { ShowPending = 0, ReturnCode = 1, OkOrResend = 2, Synchronized = 3 };

// One UU-encoded line of n (1..45) data bytes: the count character, four characters per three
// bytes (a zero group as '`'; the padding of the last group is zero), CR LF. Empty for any other n.
QByteArray UuLine(const std::uint8_t* bytes, int n);

// Matches the boot loader's answer, byte by byte. First the echo of the command and its line end
// go by (echoLength characters, counted, not compared); then the awaited answer is gathered:
//   ReturnCode    a line of 3 characters or more: the first digit is the answer (0 is success);
//   OkOrResend    "OK" and 2 more characters (0), or "RESEND" and 2 more (1);
//   Synchronized  14 characters beginning "Synchr" (0).
// The answer buffer holds kIspAnswerCapacity characters; an answer that fills it without a match is
// a failure (-1). Nothing is stored beyond it, whatever comes.
class IspAnswerMatcher {
 public:
  IspAnswerMatcher(IspWait mode, std::size_t echoLength) : mode_(mode), echoLeft_(echoLength) {}
  // Takes one byte; true once the answer is complete.
  bool Feed(std::uint8_t byte);
  bool Done() const { return done_; }
  // The answer once Done(); 0 before.
  int Answer() const { return answer_; }

 private:
  IspWait mode_;
  std::size_t echoLeft_;
  char buffer_[kIspAnswerCapacity];
  std::size_t fill_ = 0;
  bool done_ = false;
  int answer_ = 0;
};

}  // namespace lxa
