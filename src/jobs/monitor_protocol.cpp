#include "jobs/monitor_protocol.h"

#include <QCoreApplication>

#include "jobs/job_host.h"
#include "serial/deadline.h"
#include "serial/text_codec.h"

namespace lxa {

bool SendLine(SerialPort& port, const QString& text, TerminalSink* messages) {
  if (!port.IsOpen()) return false;
  // No line goes out with a character left out or replaced: it would be another command.
  if (FirstOutsideWindows1252(text) >= 0) return false;
  QByteArray line = NarrowText(text);
  if (line.size() > kMaxLineBytes) {
    if (messages) {
      messages->AddTerminalLine(
          QCoreApplication::translate(
              "lxa::MonitorProtocol",
              "Fehler: Zeile zu lang (%1 Bytes, höchstens %2) – nicht gesendet")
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
    port.Read(block, sizeof block, n);
    if (n > 0) {
      bytes.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
      got = true;
      deadline.Arm(kReadPauseMs);
      continue;
    }
    if (deadline.Expired() || port.WaitReadable(deadline) != PortResult::Ok) break;
  }
  return got;
}

namespace {

// The end of a wait that the device ended before its answers came.
ReceiveEnd EndOfWait(PortResult result) {
  switch (result) {
    case PortResult::Stopped:
      return ReceiveEnd::Stopped;
    case PortResult::TimedOut:
    case PortResult::Ok:
      return ReceiveEnd::DeadlinePassed;
    case PortResult::NotOpen:
    case PortResult::Vanished:
    case PortResult::Failed:
      return ReceiveEnd::PortClosed;
  }
  return ReceiveEnd::PortClosed;
}

// One step of a wait before reading: the port's state and the deadline, in this order.
PortResult BeforeRead(const SerialPort& port, const Deadline& deadline) {
  if (!port.IsOpen()) return PortResult::NotOpen;
  if (port.StopRequested()) return PortResult::Stopped;
  if (deadline.Expired()) return PortResult::TimedOut;
  return PortResult::Ok;
}

}  // namespace

Answers ReceiveAnswers(SerialPort& port, Deadline& deadline, TerminalSink& terminal,
                       Wanted wanted) {
  if (wanted.mode == ReceiveMode::CountReads) {
    // A fixed pre-wait of 10 ms, so that a short answer has arrived when the read pass starts.
    Deadline pre;
    pre.Arm(10);
    port.Pause(pre);
  }
  AnswerScanner scanner(wanted.mode);
  PortResult result = PortResult::Ok;
  std::uint8_t block[256];
  while (!scanner.Done(wanted.count)) {
    result = BeforeRead(port, deadline);
    if (result != PortResult::Ok) break;
    std::size_t n = 0;
    result = port.Read(block, sizeof block, n);
    if (result != PortResult::Ok) break;
    if (scanner.Feed(block, n)) deadline.Arm(kAnswerMs);
    if (n > 0 || scanner.Done(wanted.count)) continue;
    // Nothing new: sleep in poll() until bytes come, the deadline passes or the device ends it.
    result = port.WaitReadable(deadline);
    if (result != PortResult::Ok && result != PortResult::TimedOut) break;
  }
  if (!scanner.Text().isEmpty()) {
    terminal.AppendTerminal(MonitorText(scanner.Text()));
    terminal.RepaintTerminal();
  }
  Answers answers;
  answers.lines = scanner.Counted();
  answers.errorByte = scanner.ErrorByte();
  answers.text = scanner.Text();
  answers.end = scanner.Failed()                    ? ReceiveEnd::ErrorByte
                : scanner.Counted() >= wanted.count ? ReceiveEnd::Answered
                                                    : EndOfWait(result);
  return answers;
}

void DropPendingInput(SerialPort& port) { port.DropPendingInput(); }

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
  return status::kTimeout;
}

}  // namespace lxa
