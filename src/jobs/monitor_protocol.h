#pragma once
// The monitor's side of the line: command lines out, HEX text lines out, and the answers back
// (text lines ended by LF or ETX, paced by XON/XOFF, with the monitor's error bytes).
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "jobs/status.h"
#include "serial/monitor_bytes.h"
#include "serial/serial_port.h"

namespace lxa {

// The monitor's time for its next answer: every line end and XON re-arms the wait to it.
constexpr int kAnswerMs = 1500;
// The terminal's read ends at the first pause this long after the last byte.
constexpr int kReadPauseMs = 100;

class Deadline;
class TerminalSink;

// Sends one line and CR LF in one write. A line over kMaxLineBytes is refused (nothing is sent);
// when messages is given, a German line says so. So is a line holding a character Windows-1252
// lacks (senders say so before, naming it).
bool SendLine(SerialPort& port, const QString& text, TerminalSink* messages = nullptr);
// Writes HexTextLine(bytes, count) in one write; at most 64 bytes.
bool WriteHexLine(SerialPort& port, const std::uint8_t* bytes, int count);

// Gathers bytes until a pause of 100 ms, or until deadline when nothing comes (the caller arms it
// just before). Every byte value is kept.
bool ReadAvailable(SerialPort& port, Deadline& deadline, QByteArray& bytes);

// Why a wait of the answer receiver ended.
enum class ReceiveEnd {
  Answered,        // the wanted line ends came (CountReads: the read passes were done)
  ErrorByte,       // an error byte came; the line ends of its block still count
  DeadlinePassed,  // the deadline expired first
  PortClosed,      // the device hung up, vanished or failed, or the port was not open
  Stopped,         // the window asked the running job to stop
};

// What one wait waits for: line ends, or read passes (see AnswerScanner).
struct Wanted {
  ReceiveMode mode;
  int count;
};
inline Wanted LineEnds(int count) { return {ReceiveMode::CountLineEnds, count}; }
inline Wanted ReadPasses(int count) { return {ReceiveMode::CountReads, count}; }

// How one wait ended, and the line ends (or read passes) it counted on the way.
struct Answers {
  ReceiveEnd end = ReceiveEnd::Answered;
  int lines = 0;
  std::uint8_t errorByte = 0;  // for ErrorByte: the byte that ended the wait
  QByteArray text;             // what came, as received
  bool Answered() const { return end == ReceiveEnd::Answered; }
};

// The jobs' answer receiver: reads the monitor's answer into an AnswerScanner under deadline (armed
// by the caller; every line end and XON re-arms it to 1500 ms) until the wanted line ends came
// (CountReads: after 10 ms, one read pass, held on while an XOFF is in force), an error byte ended
// it, the deadline passed, or the device said the wait is over (closed, hung up, stopped). What
// came is shown in terminal at the end.
Answers ReceiveAnswers(SerialPort& port, Deadline& deadline, TerminalSink& terminal, Wanted wanted);

// Throws away what is waiting on the port, without waiting, and what a network server holds for
// it (SerialPort::DropPendingInput).
void DropPendingInput(SerialPort& port);

// The jobs' rule for a wait that did not end with its answers: 0x40 for an error byte, 0x20 for no
// answer in time, a port that closed under the wait, or a stop; 0 for Answered.
StatusWord WaitFailure(ReceiveEnd end);

}  // namespace lxa
