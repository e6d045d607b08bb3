// What the monitor and its boot loader answer, as bytes from the serial line.
//
// Input: a first byte that chooses the reader, then the answer.
//   even: the monitor's answer scanner; (first >> 1) % 3 is the receive mode. The second byte cuts
//         the answer into blocks of (second % 16) + 1 bytes, with an empty read between two blocks
//         when its top bit is set. The scanner must not care where the port cut the answer: text,
//         failure and (but when counting reads) the lines counted are those of the answer fed as
//         one block.
//   odd:  the boot loader's answer matcher; (first >> 1) % 4 is the awaited answer, the next two
//         bytes (little-endian) the length of the echo in front of it. Whatever comes, the matcher
//         is done once the echo and a full answer buffer went by, and its answer is one the awaited
//         kind can have.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "firmware/isp_codec.h"
#include "fuzz_check.h"
#include "serial/monitor_bytes.h"

namespace {

using lxa::fuzz::Require;

void ScanAnswer(lxa::ReceiveMode mode, std::uint8_t cut, const std::uint8_t* bytes, std::size_t n) {
  lxa::AnswerScanner whole(mode);
  whole.Feed(bytes, n);

  lxa::AnswerScanner pieces(mode);
  const std::size_t block = (cut & 0x0F) + 1u;
  const bool emptyReads = (cut & 0x80) != 0;
  for (std::size_t at = 0; at < n; at += block) {
    if (emptyReads && at > 0) pieces.Feed(bytes + at, 0);
    pieces.Feed(bytes + at, std::min(block, n - at));
  }
  Require(pieces.Text() == whole.Text(), "the text does not depend on the blocks");
  Require(pieces.Failed() == whole.Failed(), "a failure does not depend on the blocks");
  Require(pieces.Paused() == whole.Paused(), "a pause does not depend on the blocks");
  if (mode != lxa::ReceiveMode::CountReads) {
    Require(pieces.Counted() == whole.Counted(), "the lines counted do not depend on the blocks");
  }
  Require(whole.Text().size() <= static_cast<qsizetype>(n) * 20,
          "the text grows by a bounded amount per byte");
}

void MatchAnswer(lxa::IspWait mode, std::size_t echo, const std::uint8_t* bytes, std::size_t n) {
  lxa::IspAnswerMatcher matcher(mode, echo);
  for (std::size_t i = 0; i < n; ++i) {
    const bool wasDone = matcher.Done();
    const int answer = matcher.Answer();
    const bool done = matcher.Feed(bytes[i]);
    Require(done == matcher.Done(), "Feed tells whether the answer is complete");
    if (wasDone) Require(done && matcher.Answer() == answer, "a complete answer stays as it was");
    if (i + 1 >= echo + lxa::kIspAnswerCapacity) {
      Require(done, "a full buffer after the echo ends the answer");
    }
  }
  if (!matcher.Done()) return;
  const int answer = matcher.Answer();
  switch (mode) {
    case lxa::IspWait::ShowPending:
      Require(answer == -1, "nothing is awaited: only a full buffer ends the wait");
      break;
    case lxa::IspWait::OkOrResend:
      Require(answer == 0 || answer == 1 || answer == -1, "OK, RESEND or a failure");
      break;
    case lxa::IspWait::Synchronized:
      Require(answer == 0 || answer == -1, "synchronized or a failure");
      break;
    case lxa::IspWait::ReturnCode:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t first = data[0];
  if ((first & 1) == 0) {
    if (size < 2) return 0;
    const auto mode = static_cast<lxa::ReceiveMode>((first >> 1) % 3);
    ScanAnswer(mode, data[1], data + 2, size - 2);
  } else {
    if (size < 3) return 0;
    const auto mode = static_cast<lxa::IspWait>((first >> 1) % 4);
    const std::size_t echo = data[1] | std::size_t{data[2]} << 8;
    MatchAnswer(mode, echo, data + 3, size - 3);
  }
  return 0;
}
