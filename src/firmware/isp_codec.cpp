/*
 * Encodes data lines for the boot loader and reads its replies byte by byte. UuLine builds one
 * uuencoded line with a count character. IspAnswerMatcher first counts off the command echo, then
 * compares its buffer against the form the wait mode expects. Once a matcher is done, further
 * bytes leave its answer unchanged.
 */
#include "firmware/isp_codec.h"

#include <optional>
#include <string_view>

namespace lxa {

QByteArray UuLine(const std::uint8_t* bytes, int n) {
  if (n < 1 || n > kUuLineBytes) return {};
  QByteArray line;
  // At most one count character, 60 data characters (15 groups of four for 45 bytes) and CR LF.
  line.reserve(1 + 60 + 2);
  line.append(static_cast<char>(n + 0x20));
  for (int i = 0; i < n; i += 3) {
    std::uint32_t v = 0;
    for (int k = 0; k < 3; ++k) v = v << 8 | (i + k < n ? bytes[i + k] : 0u);
    for (int shift = 18; shift >= 0; shift -= 6) {
      const std::uint32_t part = v >> shift & 0x3F;
      // Zero maps to '`' rather than a space; values 1-63 map to '!' through '_'.
      line.append(static_cast<char>(part == 0 ? 0x60 : part + 0x20));
    }
  }
  line.append("\r\n");
  return line;
}

bool IspAnswerMatcher::Feed(std::uint8_t byte) {
  if (done_) return true;
  buffer_[fill_++] = static_cast<char>(byte);
  if (echoLeft_ > 0) {
    if (fill_ == echoLeft_) {
      fill_ = 0;
      echoLeft_ = 0;
    } else if (fill_ == sizeof buffer_) {
      fill_ = 0;  // an echo longer than the buffer: counted on, never stored past it
      echoLeft_ -= sizeof buffer_;
    }
    return false;
  }
  const std::string_view text(buffer_, fill_);
  std::optional<int> answer;
  switch (mode_) {
    case IspWait::ReturnCode:
      // The first character minus '0', so a reply "1…" yields 1, a failure.
      if (fill_ >= 3) answer = buffer_[0] - '0';
      break;
    case IspWait::OkOrResend:
      if (fill_ >= 4 && text.starts_with("OK")) {
        answer = 0;
      } else if (fill_ >= 8 && text.starts_with("RESEND")) {
        answer = 1;
      }
      break;
    case IspWait::Synchronized:
      if (fill_ >= 14 && text.starts_with("Synchr")) answer = 0;
      break;
    case IspWait::ShowPending:
      break;
  }
  // Ends a reply that never matches, which keeps fill_ from ever indexing past the buffer.
  if (!answer && fill_ == sizeof buffer_) answer = -1;  // a full buffer that never matched
  if (answer) {
    answer_ = *answer;
    done_ = true;
  }
  return done_;
}

}  // namespace lxa
