/*
 * Sends command lines and HEX lines to the monitor and collects its answers. Each sender hands one
 * whole line to WriteBytes. ReadAvailable gathers raw bytes until the line goes quiet.
 * ReceiveAnswers drives an AnswerScanner under the caller's deadline, shows the text and tells how
 * the wait ended, which WaitFailure turns into status bits.
 */
#include "serial/monitor_protocol.h"

#include "serial/deadline.h"
#include "serial/job_host.h"
#include "serial/text_codec.h"

namespace lxa {

bool SendLine(SerialPort& port, const QString& text, TerminalSink* messages) {
  if (!port.IsOpen()) return false;
  QByteArray line = NarrowText(text);
  // The limit is checked on the encoded bytes before CR LF is added, so at most 251 bytes go out.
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
  const QByteArray line = HexTextLine(bytes, count);
  if (line.isEmpty()) return false;
  return WriteBytes(port, line.constData(), static_cast<std::size_t>(line.size()));
}

bool ReadAvailable(SerialPort& port, Deadline& deadline, QByteArray& bytes) {
  bytes.clear();
  if (!port.IsOpen()) return false;
  bool got = false;
  std::uint8_t block[256];
  for (;;) {
    std::size_t n = 0;
    // Read's result is not looked at; only an empty block leads to the wait below, and a non-Ok
    // wait ends the gathering.
    port.Read(block, sizeof block, n);
    if (n > 0) {
      bytes.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
      got = true;
      // Each non-empty block gives 100 ms more, so gathering ends at the first 100 ms gap after
      // data.
      deadline.Arm(100);
      continue;
    }
    if (deadline.Expired() || port.WaitReadable(deadline) != PortResult::Ok) break;
  }
  return got;
}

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
  AnswerScanner scanner(mode);
  while (port.IsOpen() && !scanner.Done(wanted) && !deadline.Expired() && !port.StopRequested()) {
    std::size_t n = 0;
    port.Read(block, sizeof block, n);
    // The deadline is re-armed only on XON or a line end, so text without line ends cannot keep
    // the wait alive.
    if (scanner.Feed(block, n)) deadline.Arm(1500);
    // Nothing new: sleep in poll() until bytes come or the deadline passes.
    if (n == 0 && !scanner.Done(wanted)) port.WaitReadable(deadline);
  }
  if (!scanner.Text().isEmpty()) {
    terminal.AppendTerminal(MonitorText(scanner.Text()));
    terminal.RepaintTerminal();
  }
  // lines gets the count even when the wait failed or ran out of time.
  lines = scanner.Counted();
  // The order settles ties: with wanted 1, a block "OK\n" followed by 0x0E reports ErrorByte
  // although lines is 1.
  if (end) {
    *end = scanner.Failed()              ? ReceiveEnd::ErrorByte
           : scanner.Counted() >= wanted ? ReceiveEnd::Answered
           : !port.IsOpen()              ? ReceiveEnd::PortClosed
           : port.StopRequested()        ? ReceiveEnd::Stopped
                                         : ReceiveEnd::DeadlinePassed;
  }
  return !scanner.Failed();
}

StatusWord WaitFailure(ReceiveEnd end) {
  switch (end) {
    case ReceiveEnd::Answered:
      return 0;
    case ReceiveEnd::ErrorByte:
      return status::kNotAcknowledged;
    case ReceiveEnd::DeadlinePassed:
    case ReceiveEnd::PortClosed:
    case ReceiveEnd::Stopped:
      return status::kTimeout;
  }
  // Reached only for a value outside the listed enumerators.
  return status::kTimeout;
}

}  // namespace lxa
