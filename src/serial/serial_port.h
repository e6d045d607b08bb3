#pragma once
// The serial port: the one face of a byte device, with non-blocking reads, writes bounded by
// 100 ms, and waits that block in poll(). It knows bytes only; what they mean is the business of
// the layers above it (the monitor's answer protocol, the firmware procedures, the terminal). It
// picks the device by the port's text: a local device (real ports such as /dev/ttyUSB0 and
// pseudo-terminals, local_device.h) or a network device ("rfc2217://HOST:PORT",
// "socket://HOST:PORT", network_device.h), and keeps what is common to both: the open flag, the
// stop signal, the byte counters and the hang-up flag.
//
// Every call on a port says how it went (PortResult), and nothing is read or written while the
// port is not open.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "serial/byte_device.h"

struct termios;

namespace lxa {

class Deadline;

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

// A write that has not gone out within this time returns with what went out.
constexpr int kWriteLimitMs = 100;
// A network port: the name's lookup and the connection together.
constexpr int kConnectLimitMs = 3000;
// A network port over RFC 2217: the time for each answer to a setting.
constexpr int kSettingAnswerMs = 2000;

// How a call on the port went.
enum class PortResult {
  Ok,        // done; a read may still have found nothing
  NotOpen,   // the port is not open: nothing was read or written
  Stopped,   // the stop signal is raised: the call gave up at once
  TimedOut,  // the 100 ms of a write, or the deadline of a wait, passed first
  Vanished,  // the device hung up or went away, and the port has closed itself
  Failed,    // the system refused; LastErrno() says why
};

// Why the last open failed, for the lines that name the device's trouble.
// From BadAddress on they are a network port's: a malformed address, a host name that resolves to
// nothing, a server that refuses the connection, one that does not answer within 3 s, a server
// that refuses the Com Port option, a name server that gave no answer within the 3 s, and one that
// said it cannot answer now. Stopped: a stop ended the open, which is no failure to name.
enum class OpenFailure {
  None,
  NoDevice,
  NotFound,
  PermissionDenied,
  Busy,
  NotATerminal,
  Other,
  BadAddress,
  UnknownHost,
  Refused,
  ConnectTimedOut,
  NoComPort,
  LookupTimedOut,
  LookupUnavailable,
  Stopped,
  // The server took the connection and closed it at once, often with a line of its own
  // (ServerText): a port another client holds, a device it cannot open.
  ClosedByServer,
};

// The line settings and modem lines a network server is asked for.
enum class Setting { Baudrate, DataBits, Parity, StopBits, FlowControl, Dtr, Rts };

// What a port has to say about its last open or settings beside their result, as values; the job
// frame words them. Values are the RFC 2217 codes (parity 1 none, 3 even; control 1 no flow
// control, 8/9 DTR on/off, 11/12 RTS on/off).
struct PortNotice {
  enum class Kind {
    Refused,           // the server set another value than asked (answered)
    NotAnswered,       // no answer within its 2 s
    ModemLinesSilent,  // no answer to DTR and RTS off: the server cannot drive them (said once)
    NoComPort,         // the server refuses the Com Port option
    NotTelnet,         // no Telnet at all came back: perhaps a raw TCP port (socket://)
  };
  Kind kind;
  Setting setting = Setting::Baudrate;
  std::uint32_t asked = 0;
  std::uint32_t answered = 0;
  bool operator==(const PortNotice&) const = default;
};

// What the port's device says about its last open and settings, beside its calls' results.
struct DeviceReport {
  OpenFailure failure = OpenFailure::None;
  int error = 0;  // errno of the last call the system refused
  std::vector<PortNotice> notices;
  QByteArray serverText;  // what a server sent before it closed the connection at the open
};

// Looks a host's addresses up, as getaddrinfo() does. A port looks names up through it on a
// thread of its own, which it leaves behind when its deadline passes or a stop comes.
using HostLookup = int (*)(const char* host, const char* service, const struct addrinfo* hints,
                           struct addrinfo** found);
// Replaces the system's lookup (tests: a name server that does not answer); nullptr restores it.
void SetHostLookup(HostLookup lookup);

struct LineSettings {
  int baud;
  int dataBits;
  char parity;  // 'E' or 'N'
  int stopBits;
  bool operator==(const LineSettings&) const = default;
};

// The entries of the line-settings box, in its order: the text it shows and what it stands for.
struct LineSettingsEntry {
  const char* text;
  LineSettings settings;
};
inline constexpr std::array<LineSettingsEntry, 3> kLineSettingsEntries{{
    {"115200,8,E,1", {115200, 8, 'E', 1}},
    {"460800,8,E,1", {460800, 8, 'E', 1}},
    {"115200,8,N,1", {115200, 8, 'N', 1}},
}};

// The settings of an entry of the box: entries 1 and 2 as the table says; entry 0, no entry (-1)
// and any other the first entry's, which the box shows at first. Only the edges that hold an
// entry's number (the window's box and settings file, lxa-flash's --line) ask; below them the
// settings travel as values.
LineSettings LineSettingsFor(int settingsIndex);
// Raw mode with the speed, data bits, parity and stop bit; no flow control by the driver (the
// answer receiver reads XON/XOFF itself), no parity check, no hang-up on close, reads that return
// at once.
void ConfigureTermios(termios& t, const LineSettings& settings);

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens device for exclusive use (TIOCEXCL and flock), raw, DTR and RTS taken down, with the
  // line settings. A port that is open on the same device, which has not hung up, stays
  // open and only gets the settings: closing and reopening it would pulse DTR and RTS, which resets
  // boards that wire them to the controller.
  //
  // A network port connects (at most 3 s), and over RFC 2217 asks for binary transmission and the
  // Com Port option; the connection is kept the same way while it has not dropped.
  PortResult Open(const QString& device, const LineSettings& settings);
  // Sets the line settings; Ok only when the device took them (its speed reads back). Over
  // RFC 2217 the server must answer each setting within 2 s with the value asked for; a socket://
  // port has its settings fixed by the server and takes any.
  PortResult ApplySettings(const LineSettings& settings);
  // Throws away the input that waits: what has arrived (at most 1 MB, so that a device that never
  // stops sending cannot hold the caller), and over RFC 2217 first what the server has received
  // from the device and not yet sent (PURGE-DATA). The one way every job drops pending input.
  void DropPendingInput();
  void Close();

  // Takes what has arrived, at most max bytes, without waiting; got is 0 when nothing is there.
  PortResult Read(std::uint8_t* buffer, std::size_t max, std::size_t& got);
  // Writes count bytes, bounded by 100 ms; written gets what really went out.
  PortResult Write(const void* data, std::size_t count, std::size_t& written);
  // The same, but it goes out also after a stop was asked: the few bytes that end what a stopped
  // job left open on the device (ESC in a transfer).
  PortResult WriteAfterStop(const void* data, std::size_t count, std::size_t& written);
  // Blocks in poll() until bytes can be read (Ok), the deadline passes or the stop signal is
  // raised. Input the device sent before it hung up still counts.
  PortResult WaitReadable(const Deadline& deadline);
  // Waits for the deadline without reading; ends early when the stop signal is raised.
  PortResult Pause(const Deadline& deadline);
  // True (and the port closed) when the device has hung up and nothing is left to read.
  bool CheckHangUp();
  // True once after each hang-up of the device (the port closed itself).
  bool TakeHangUp();

  // The signal that ends this port's waits and refuses its writes; nullptr for none.
  void SetStopSignal(const StopSignal* stop) { stop_ = stop; }
  bool StopRequested() const;

  // What the port has to say about its last open or settings (a setting the server refused or did
  // not answer, modem lines it does not drive), each once.
  std::vector<PortNotice> TakeNotices();
  // What a server that closed the connection at the open sent before (ClosedByServer), at most a
  // line's worth, as it came.
  const QByteArray& ServerText() const { return report_.serverText; }
  bool IsNetwork() const { return kind_ == Kind::Network; }
  // A socket:// port: the line settings are the server's.
  bool SettingsFixedByServer() const {
    return isOpen_ && device_ && device_->SettingsFixedByServer();
  }

  bool IsOpen() const { return isOpen_; }
  // The device of the last open attempt.
  const QString& Device() const { return name_; }
  // The line settings last applied successfully; none while closed or after a failed setting.
  const std::optional<LineSettings>& AppliedSettings() const { return appliedSettings_; }
  // The port is open and runs with these settings (for a socket:// port: with its server's).
  bool SettingsTaken(const LineSettings& settings) const {
    return isOpen_ && appliedSettings_ == settings;
  }
  OpenFailure LastFailure() const { return report_.failure; }
  int LastErrno() const { return report_.error; }
  // The file descriptor (a network port's socket); -1 while closed.
  int Handle() const { return device_ ? device_->Handle() : -1; }
  // Every byte this port has put on the line since it was made, whichever device it was open on;
  // safe to read from another thread while a job writes.
  std::int64_t BytesWritten() const { return bytesWritten_.load(std::memory_order_relaxed); }
  // Every byte read from the line since the port was made.
  std::int64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }

 private:
  enum class Kind { Local, Network };

  void MarkVanished();
  // What a device call's result means for the port: a device that went away closes it.
  PortResult Took(PortResult result);
  PortResult WriteBounded(const void* data, std::size_t count, std::size_t& written,
                          bool stoppable);

  const StopSignal* stop_ = nullptr;
  DeviceReport report_;
  std::unique_ptr<ByteDevice> device_;
  Kind kind_ = Kind::Local;
  // Set only by a complete Open; read from the window's thread while an open runs elsewhere.
  std::atomic<bool> isOpen_{false};
  QString name_;
  std::optional<LineSettings> appliedSettings_;
  // Set when the device hung up (an adapter pulled out) and the port closed itself; taken by
  // whoever says so, once per hang-up.
  std::atomic<bool> hungUp_{false};
  std::atomic<std::int64_t> bytesWritten_{0};
  std::atomic<std::int64_t> bytesRead_{0};
};

// The port operations under their usual names.
bool ApplyLineSettings(SerialPort& port, const LineSettings& settings);
void ClosePort(SerialPort& port);
// Writes count bytes, bounded by 100 ms; true only when all of them went out. written (when given)
// gets the number of bytes that really went out.
bool WriteBytes(SerialPort& port, const void* data, std::size_t count,
                std::size_t* written = nullptr);

}  // namespace lxa
