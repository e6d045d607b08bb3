#pragma once
// The one serial link to the monitor: a thin termios layer with non-blocking reads, writes bounded
// by 100 ms, and the two read loops (the terminal's poll read and the jobs' answer receiver).
// Works the same on real ports (/dev/ttyUSB0, /dev/ttyS0) and on pseudo-terminals.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "serial/status.h"

struct termios;

namespace lxa {

class Deadline;
class TerminalSink;

// Tells a wait to end at once: raised when the window closes under a running job. Every wait on the
// port polls its descriptor beside the port's, so raising it wakes a blocked wait immediately.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  void Raise();
  void Clear();
  bool IsRaised() const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Why the last OpenPort failed, for the extra lines the window writes after the status report.
enum class OpenFailure { None, NoDevice, NotFound, PermissionDenied, Busy, NotATerminal, Other };

struct SerialPort {
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  int handle = -1;        // file descriptor; not valid after a failed open
  int portNumber = 0;     // the number n of COMn, as last read from the port field
  bool isOpen = false;    // set only by a complete OpenPort; reads and writes do nothing while clear
  QString device;         // device path of the last open attempt
  int appliedSettings = -2;  // settings index last applied successfully (-2: none)
  OpenFailure lastFailure = OpenFailure::None;
  int lastErrno = 0;
  StopSignal* stop = nullptr;  // when set and raised: waits end, writes fail
  // Set when the device hung up (an adapter pulled out) and the port closed itself; taken by
  // whoever says so (TakeHangUp), once per hang-up.
  std::atomic<bool> hungUp{false};
};

struct LineSettings {
  int baud;
  int dataBits;
  char parity;  // 'E' or 'N'
  int stopBits;
};
// Entry 1 gives 460800 8E1, entry 2 115200 8N1, entry 0 and no entry (-1) or any other 115200 8E1.
LineSettings LineSettingsFor(int settingsIndex);
// Raw mode with the entry's speed, data bits, parity and stop bit; no flow control by the driver
// (the answer receiver reads XON/XOFF itself), no parity check, no hang-up on close, reads that
// return at once.
void ConfigureTermios(termios& t, int settingsIndex);

// The entry's text, "115200,8,E,1" and so on.
QString LineSettingsText(int settingsIndex);
// What the port is: its device and the line settings it runs with, or that it is not open.
QString PortDescription(const SerialPort& port);

// The decimal number at the start of the port field: blanks skipped, optional sign, digits.
// 0 when the text holds no number.
int ReadPortNumber(const QString& fieldText);
// The device the port field names: a path starting with '/' as it stands, a bare device name
// ("ttyUSB0", "serial/by-id/...") below /dev/, otherwise COMn as /dev/ttyS<n-1>, where the text is
// the number n or "COMn". Empty when it names nothing.
QString DevicePath(const QString& fieldText);

// Window text to the bytes on the wire: characters below U+0020 dropped, the rest encoded as
// Windows-1252, a character that code page lacks sent as '?'. No byte below 0x20 comes out.
QByteArray NarrowText(const QString& text);
// Bytes from the monitor to window text, Windows-1252, one character per byte.
QString MonitorText(const QByteArray& bytes);

bool OpenPort(SerialPort& port, const QString& portFieldText, int settingsIndex, bool closeFirst);
bool ApplyLineSettings(SerialPort& port, int settingsIndex);
void ClosePort(SerialPort& port);
// Reopens the port and reports the outcome in the terminal (nothing on success). Returns the word
// that was reported.
StatusWord ReopenPort(SerialPort& port, TerminalSink& terminal, const QString& portFieldText,
                      int settingsIndex);

// Longest line SendLine takes, in bytes after encoding and without CR LF.
constexpr int kMaxLineBytes = 249;

// Sends one line and CR LF in one write. A line over kMaxLineBytes is refused (nothing is sent);
// when messages is given, a German line says so.
bool SendLine(SerialPort& port, const QString& text, TerminalSink* messages = nullptr);
// Writes count bytes, bounded by 100 ms; true only when all of them went out. written (when given)
// gets the number of bytes that really went out.
bool WriteBytes(SerialPort& port, const void* data, std::size_t count, std::size_t* written = nullptr);
// ':' + two upper-case hex digits per byte + CR LF; at most 64 bytes.
bool WriteHexLine(SerialPort& port, const std::uint8_t* bytes, int count);

// Non-blocking read of what has arrived, at most max bytes; 0 when nothing is there. A vanished
// device (EIO, ENXIO, hang-up) closes the port.
std::size_t ReadSome(SerialPort& port, std::uint8_t* buffer, std::size_t max);
// Blocks in poll() until bytes can be read, the deadline passes or the stop signal is raised.
// True when bytes are there.
bool WaitReadable(SerialPort& port, const Deadline& deadline);
// True (and the port closed) when the device has hung up and nothing is left to read.
bool PortHungUp(SerialPort& port);
// True once after each hang-up of the device (see SerialPort::hungUp).
bool TakeHangUp(SerialPort& port);
// The line that says the connection to the device is lost.
QString ConnectionLostLine(const QString& device);
// True when the port's stop signal has been raised.
bool StopRequested(const SerialPort& port);

// The terminal's poll read: gathers bytes until a pause of 100 ms (SharedDeadline is armed with
// 1 ms by the caller just before). Every byte value is kept.
bool ReadAvailable(SerialPort& port, QByteArray& bytes);

enum class ReceiveMode { Drain = 0, CountLineEnds = 1, CountReads = 2 };
// Why a wait of the answer receiver ended.
enum class ReceiveEnd {
  Answered,        // the wanted line ends came (CountReads: the read pass was done); Drain always
  ErrorByte,       // an error byte came; the line ends of its block still count
  DeadlinePassed,  // SharedDeadline expired first
  PortClosed,      // the device hung up or vanished, or the port was not open
  Stopped,         // the window asked the running job to stop
};
// The jobs' answer receiver; see the .cpp for the rules. False only when an error byte arrived;
// end (when given) tells the other ways the wait can end apart.
bool ReceiveAnswers(SerialPort& port, TerminalSink& terminal, ReceiveMode mode, int& lines,
                    int wanted, ReceiveEnd* end = nullptr);
// The status bits of a wait that did not end with its answers: 0x40 for an error byte, 0x20 for
// no answer in time or a port that closed under the wait; 0 for Answered.
StatusWord WaitFailure(ReceiveEnd end);
// The name the terminal shows after a monitor error byte ("ERR_NACK", ...), or nullptr.
const char* ErrorByteName(std::uint8_t byte);
bool IsErrorByte(std::uint8_t byte);

}  // namespace lxa
