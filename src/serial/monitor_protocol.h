#pragma once
// The monitor's side of the line: command lines out, HEX text lines out, and the answers back
// (text lines ended by LF or ETX, paced by XON/XOFF, with the monitor's error bytes).
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "serial/monitor_bytes.h"
#include "serial/serial_port.h"
#include "serial/status.h"

namespace lxa {

class Deadline;
class TerminalSink;

// Longest line SendLine takes, in bytes after encoding and without CR LF.
constexpr int kMaxLineBytes = 249;

// Sends one line and CR LF in one write. A line over kMaxLineBytes is refused (nothing is sent);
// when messages is given, a German line says so.
bool SendLine(SerialPort& port, const QString& text, TerminalSink* messages = nullptr);
// Writes HexTextLine(bytes, count) in one write; at most 64 bytes.
bool WriteHexLine(SerialPort& port, const std::uint8_t* bytes, int count);

// Gathers bytes until a pause of 100 ms, or until deadline when nothing comes (the caller arms it
// just before). Every byte value is kept.
bool ReadAvailable(SerialPort& port, Deadline& deadline, QByteArray& bytes);

// Why a wait of the answer receiver ended.
enum class ReceiveEnd {
  Answered,        // the wanted line ends came (CountReads: the read pass was done); Drain always
  ErrorByte,       // an error byte came; the line ends of its block still count
  DeadlinePassed,  // the deadline expired first
  PortClosed,      // the device hung up or vanished, or the port was not open
  Stopped,         // the window asked the running job to stop
};
// The jobs' answer receiver: reads the monitor's answer into an AnswerScanner under deadline (armed
// by the caller; every line end and XON re-arms it to 1500 ms) until wanted line ends came (Drain:
// throws away what is waiting; CountReads: after 10 ms, one read pass, held on while an XOFF is in
// force), an error byte ended it, or the deadline passed. What came is shown in terminal at the
// end. False only when an error byte arrived; end (when given) tells the other ways apart.
bool ReceiveAnswers(SerialPort& port, Deadline& deadline, TerminalSink& terminal, ReceiveMode mode,
                    int& lines, int wanted, ReceiveEnd* end = nullptr);
// The status bits of a wait that did not end with its answers: 0x40 for an error byte, 0x20 for
// no answer in time or a port that closed under the wait; 0 for Answered.
StatusWord WaitFailure(ReceiveEnd end);

}  // namespace lxa
