#pragma once
// The byte device behind SerialPort: one small interface with two implementations in files of
// their own, the local device (local_device.h: termios, a real port or a pseudo-terminal) and the
// network device (network_device.h: a TCP connection, raw or with Telnet and RFC 2217). SerialPort
// picks one by the port's text and keeps what is common to both: the open flag, the stop signal,
// the byte counters and the hang-up flag.
//
// A device knows bytes only. What it has to say beside a call's result goes into the port's
// DeviceReport as values (why an open failed, what a server refused); the job frame words them.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace lxa {

class Deadline;
class StopSignal;
struct LineSettings;
enum class PortResult;

// What a device says about its last open and settings beside its calls' results (serial_port.h).
struct DeviceReport;

class ByteDevice {
 public:
  virtual ~ByteDevice() = default;

  // Opens name for exclusive use and applies settings. Ok when the device is open; settings gets
  // the settings' own result. On failure the device is closed and the report says why.
  virtual PortResult Open(const QString& name, const LineSettings& settings,
                          PortResult& settingsResult) = 0;
  // The device is still there for a port that stays open on the same name.
  virtual bool StillUp() = 0;
  virtual PortResult Apply(const LineSettings& settings) = 0;
  // A device that asks a server for its settings: the same settings again are not asked for.
  virtual bool KeepsSettings() const { return false; }
  // The line settings are the server's and none asked for reach the device (socket://).
  virtual bool SettingsFixedByServer() const { return false; }
  // Takes what has arrived, at most max bytes, without waiting.
  virtual PortResult Read(std::uint8_t* buffer, std::size_t max, std::size_t& got) = 0;
  // Writes count bytes within kWriteLimitMs; written gets the caller's bytes that went out. A write
  // that is not stoppable goes out also while the stop signal is raised.
  virtual PortResult Write(const std::uint8_t* data, std::size_t count, std::size_t& written,
                           bool stoppable) = 0;
  // Blocks until bytes can be read (Ok), the deadline passes or the stop signal is raised.
  virtual PortResult WaitReadable(const Deadline& deadline) = 0;
  // The device has hung up and nothing is left to read.
  virtual bool HungUp() = 0;
  // Asks a server to throw away what it holds from the device; nothing to do on others.
  virtual void PurgeRemoteInput() {}
  virtual void Close() = 0;
  // The descriptor (a network device's socket); -1 while closed.
  virtual int Handle() const = 0;
};

// One poll() on fd for events beside the stop signal (none when stop is nullptr), bounded by
// deadline; an interrupted poll is asked again. Ok with fd's events, TimedOut, Stopped, or Failed
// with error set.
PortResult PollWithStop(int fd, short events, const Deadline& deadline, const StopSignal* stop,
                        short& revents, int& error);

}  // namespace lxa
