/*
 * Decodes the monitor's answer bytes without a device: two byte classifiers, a scanner whose Feed
 * uses both to build the shown text and the wait's counters block by block, and a formatter for
 * loader lines.
 */
#include "serial/monitor_bytes.h"

namespace lxa {

const char* ErrorByteName(std::uint8_t byte) {
  switch (byte) {
    case 0x0E:
      return "ERR_NACK";
    case 0xFE:
      return "ERR_COLLISION";
    case 0xFD:
      return "ERR_TIMEOUT";
    case 0xFC:
      return "ERR_UNKNOWN";
    case 0xFB:
      return "ERR_WRONGLINEFORMAT";
    case 0xFA:
      return "ERR_WRONGCRC";
    case 0xF9:
      return "ERR_FLASHWRITE";
    case 0xF8:
      return "ERR_FRAMING";
    case 0xF7:
      return "ERR_TOMANYBYTES";
    default:
      return nullptr;
  }
}

// 0xF0 to 0xF6 fail a wait like the named bytes do, but ErrorByteName gives them no name, so
// nothing is added to the text.
bool IsErrorByte(std::uint8_t byte) { return byte == 0x0E || (byte >= 0xF0 && byte <= 0xFE); }

bool AnswerScanner::Feed(const std::uint8_t* bytes, std::size_t n) {
  bool rearm = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    // The named bytes 0xF7 to 0xFE pass this filter, so the text holds the raw byte and then its
    // name.
    if ((b >= 0x20 && b != 0xFF) || b == '\r' || b == '\n') text_.append(static_cast<char>(b));
    if (b == 0x13) {
      paused_ = true;
    } else if (b == 0x11) {
      paused_ = false;
      rearm = true;
    } else if (IsErrorByte(b)) {
      // Only the first error byte is kept; later ones in this or later blocks leave it unchanged.
      if (!failed_) errorByte_ = b;
      failed_ = true;
    } else if (b == 0x03 || b == '\n') {
      ++counted_;
      rearm = true;
    }
    if (const char* name = ErrorByteName(b)) text_.append(name);
  }
  // Counted once per call, after the whole block, so a block that ends under XOFF adds nothing.
  if (mode_ == ReceiveMode::CountReads && !paused_) ++counted_;
  return rearm;
}

QByteArray HexTextLine(const std::uint8_t* bytes, int count) {
  if (count < 0 || count > 64) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray line;
  line.reserve(2 * count + 3);
  line.append(':');
  for (int i = 0; i < count; ++i) {
    // For bytes 0x1A, 0xF0 the line is ":1AF0\r\n", 7 characters.
    line.append(kHex[bytes[i] >> 4]);
    line.append(kHex[bytes[i] & 0x0F]);
  }
  line.append("\r\n");
  return line;
}

}  // namespace lxa
