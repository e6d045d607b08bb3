#include "serial/monitor_protocol.h"

#include "serial/deadline.h"
#include "serial/job_host.h"
#include "serial/text_codec.h"

namespace lxa {

bool SendLine(SerialPort& port, const QString& text, TerminalSink* messages) {
  if (!port.IsOpen()) return false;
  QByteArray line = NarrowText(text);
  if (line.size() > kMaxLineBytes) {
    if (messages) {
      messages->AddTerminalLine(
          QStringLiteral("Fehler: Zeile zu lang (%1 Bytes, höchstens %2) – nicht gesendet")
              .arg(line.size())
              .arg(kMaxLineBytes));
    }
    return false;
  }
  line.append("\r\n");
  return WriteBytes(port, line.constData(), static_cast<std::size_t>(line.size()));
}

bool WriteHexLine(SerialPort& port, const std::uint8_t* bytes, int count) {
  if (count < 0 || count > 64) return false;
  char line[2 * 64 + 3];
  static constexpr char kHex[] = "0123456789ABCDEF";
  int n = 0;
  line[n++] = ':';
  for (int i = 0; i < count; ++i) {
    line[n++] = kHex[bytes[i] >> 4];
    line[n++] = kHex[bytes[i] & 0x0F];
  }
  line[n++] = '\r';
  line[n++] = '\n';
  return WriteBytes(port, line, static_cast<std::size_t>(n));
}

bool ReadAvailable(SerialPort& port, Deadline& deadline, QByteArray& bytes) {
  bytes.clear();
  if (!port.IsOpen()) return false;
  bool got = false;
  std::uint8_t block[256];
  for (;;) {
    std::size_t n = 0;
    port.Read(block, sizeof block, n);
    if (n > 0) {
      bytes.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
      got = true;
      deadline.Arm(100);
      continue;
    }
    if (deadline.Expired() || port.WaitReadable(deadline) != PortResult::Ok) break;
  }
  return got;
}

const char* ErrorByteName(std::uint8_t byte) {
  switch (byte) {
    case 0x0E: return "ERR_NACK";
    case 0xFE: return "ERR_COLLISION";
    case 0xFD: return "ERR_TIMEOUT";
    case 0xFC: return "ERR_UNKNOWN";
    case 0xFB: return "ERR_WRONGLINEFORMAT";
    case 0xFA: return "ERR_WRONGCRC";
    case 0xF9: return "ERR_FLASHWRITE";
    case 0xF8: return "ERR_FRAMING";
    case 0xF7: return "ERR_TOMANYBYTES";
    default: return nullptr;
  }
}

bool IsErrorByte(std::uint8_t byte) { return byte == 0x0E || (byte >= 0xF0 && byte <= 0xFE); }

bool ReceiveAnswers(SerialPort& port, Deadline& deadline, TerminalSink& terminal, ReceiveMode mode,
                    int& lines, int wanted, ReceiveEnd* end) {
  std::uint8_t block[256];
  if (mode == ReceiveMode::Drain) {
    std::size_t n = 0;
    while (port.Read(block, sizeof block, n) == PortResult::Ok && n > 0) {
    }
    if (end) *end = ReceiveEnd::Answered;
    return true;
  }
  if (mode == ReceiveMode::CountReads) {
    // A fixed pre-wait of 10 ms, so that a short answer has arrived when the read pass starts.
    Deadline pre;
    pre.Arm(10);
    port.Pause(pre);
  }
  QByteArray text;
  int counted = 0;
  bool paused = false;
  bool failed = false;
  while (port.IsOpen() && counted < wanted && !deadline.Expired() && !failed && !port.StopRequested()) {
    std::size_t n = 0;
    port.Read(block, sizeof block, n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = block[i];
      if ((b >= 0x20 && b != 0xFF) || b == '\r' || b == '\n') text.append(static_cast<char>(b));
      if (b == 0x13) {
        paused = true;
      } else if (b == 0x11) {
        paused = false;
        deadline.Arm(1500);
      } else if (IsErrorByte(b)) {
        failed = true;
      } else if (b == 0x03 || b == '\n') {
        ++counted;
        deadline.Arm(1500);
      }
      if (const char* name = ErrorByteName(b)) text.append(name);
    }
    if (mode == ReceiveMode::CountReads && !paused) ++counted;
    // Nothing new: sleep in poll() until bytes come or the deadline passes.
    if (n == 0 && counted < wanted && !failed) port.WaitReadable(deadline);
  }
  if (!text.isEmpty()) {
    terminal.AppendTerminal(MonitorText(text));
    terminal.RepaintTerminal();
  }
  lines = counted;
  if (end) {
    *end = failed                ? ReceiveEnd::ErrorByte
           : counted >= wanted   ? ReceiveEnd::Answered
           : !port.IsOpen()      ? ReceiveEnd::PortClosed
           : port.StopRequested() ? ReceiveEnd::Stopped
                                 : ReceiveEnd::DeadlinePassed;
  }
  return !failed;
}

StatusWord WaitFailure(ReceiveEnd end) {
  switch (end) {
    case ReceiveEnd::Answered: return 0;
    case ReceiveEnd::ErrorByte: return status::kNotAcknowledged;
    case ReceiveEnd::DeadlinePassed:
    case ReceiveEnd::PortClosed:
    case ReceiveEnd::Stopped: return status::kTimeout;
  }
  return status::kTimeout;
}

}  // namespace lxa
